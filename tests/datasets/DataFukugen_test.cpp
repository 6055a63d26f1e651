// The restore of a data set (F7) on the builder's catalogue with its combined data set, and the start-up
// settlement of what a cut-off restore leaves in a data set's folder.
#include "common/built_data_root.h"
#include "common/file_digest.h"
#include "start_as_program.h"
#include "state_at_box.h"
#include "worker_fixture.h"
#include "workers_seam.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccModes.h"
#include "platform/cp932.h"
#include "platform/service.h"
#include "datasets/z5FileOperationDlgEx1.h"
#include "common/kill_runs.h"
#include "common/race_child.h"
#include "common/slow_suites.h"

#include <QProcess>
#include <QRadioButton>
#include <QSysInfo>
#include <QThread>


#include "data/uAccDataSetSwap.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuBox.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCryptographicHash>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

using test::fileSha256;

class DataFukugenTest : public WorkerTest<SeamWorkers> {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        SysDef.IniFolder = root + "/ini";
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.IniFolder);
        fs::create_directories(SysDef.TempFolder);
        places = tmp.path().toStdString() + "/places";
    }
    // The dialog with the row of Folder current; an empty Folder: the first row without a data set.
    void open(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) {
            return folder.empty() ? !rec.PASNAME.empty() && !fs::exists(rec.PASNAME + "/rarev.uvu")
                                  : rec.PASNAME == folder;
        });
        ASSERT_TRUE(box) << "no row for " << folder;
    }
    // A backup of Folder's data set with its trailer, saved by the dialog into Place.
    void save(const std::string& folder, const std::string& place) {
        open(folder);
        ASSERT_EQ(box->DataHozon(place), 1);
        box.reset();
    }
    // Folder's backup standing for a combined data set of another company: its trailer says kind 1.
    void saveAsCombined(const std::string& folder, const std::string& place) {
        save(folder, place);
        std::ifstream in(place + "/vqacc.fbk", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        in.close();
        std::string bytes = s.str();
        const auto at = bytes.rfind("GASSAN=0\r\n");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 7] = '1';
        std::ofstream(place + "/vqacc.fbk", std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string current(const char* column) {
        const TDataListRec* rec = box->RowRecord(box->PerfectGrid1->CurRow());
        if (!rec)
            return "";
        return value(std::string("SELECT ") + column + " FROM DATALIST WHERE REC=" + std::to_string(rec->REC));
    }
    std::string places;
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }

    std::string company(const std::string& folder) {
        const std::string db = folder + "/rarev.uvu";
        return test::QueryOnDatabase(mode == 0 ? db : SysDef.HostName + ":" + db, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    }
    // The restore of corp12's backup onto corp11 failing in the restore itself: its failure's box comes
    // before the restore lets go. While the box is up the data set still says "復元中" (stand-alone), the
    // row is still held (client/server, DATALOCK) and the progress window shown; Held is the DATALOCK
    // the row has meanwhile.
    void failureBoxBeforeTheRestoreLetsGo(const std::string& held) {
        const std::string place = places + "/corp12";
        save(corp12, place);
        open(corp11);
        workers->beforeRun = [&](TBackupRestoreThread& t) {
            if (t.Mode == 1 && t.DatabaseFile == corp11 + "/rarev.uvu")
                std::ofstream(t.BackupFile, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
        };
        const std::string failed = "データベースの復元に失敗しました。\rデータベースの復元処理を中止しました。";
        const std::string lockSql = "SELECT DATALOCK FROM DATALIST WHERE PASNAME='" + corp11 + "'";
        LookingScriptedUi looking;
        ScopedService<UiService> lookingScope{looking};
        std::vector<std::string> seen;   // state, row lock and window at the failure's box
        looking.look = [&](const std::string& text) {
            if (text == failed)
                seen = {status(corp11), value(lockSql),
                        box->xAnimeProgressDialog1->Showing() ? "progress shown" : "progress closed"};
        };
        looking.answer(mrOk).answer(mrOk).answer(mrYes);   // agreed; the engine's report; the run's failure
        const std::string before = company(corp11);
        EXPECT_EQ(box->DataFukugen(place), -1);
        EXPECT_EQ(seen, (std::vector<std::string>{mode == 0 ? "5" : "1", held, "progress shown"}));
        EXPECT_EQ(looking.pendingAnswers(), 0u);
        EXPECT_EQ(company(corp11), before);
        EXPECT_EQ(status(corp11), "1");
        EXPECT_EQ(value(lockSql), "0");
        EXPECT_FALSE(box->xAnimeProgressDialog1->Showing());
    }
    void seedHistory(const std::string& place) {
        std::ofstream(SysDef.IniFolder + "/history.ini", std::ios::binary)
            << cp932::fromUtf8("[Other]\r\nKEEP=1\r\n\r\n[DataBackFolder]\r\nHIST1=" + place + "\r\n");
    }
};

// F7 onto an empty row: no collation, the folder made, the row and the data set corp12's; the user's
// backup untouched and nothing left in the work folder.
TEST_F(DataFukugenTest, ARestoreIntoAnEmptyRowMakesItTheBackupsDataSet) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    const std::string fbkSha = fileSha256(place + "/vqacc.fbk");
    const std::string code = value("SELECT DATACODE FROM DATALIST WHERE PASNAME='" + corp12 + "'");
    open("");
    const std::string folder = box->GetRowDataPath(box->PerfectGrid1->CurRow());
    fs::remove_all(folder);
    EXPECT_EQ(box->DataFukugen(place), 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(fs::exists(folder + "/rarev.uvu"));
    EXPECT_EQ(current("DATACODE"), code);
    EXPECT_EQ(current("DATA_STATUS"), "0");
    EXPECT_EQ(status(folder), "1");
    EXPECT_EQ(fileSha256(place + "/vqacc.fbk"), fbkSha);
    for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
        for (const std::string& folder : {SysDef.TempFolder, fukugen::LocalWorkFolder()})
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << folder << "/" << name;
}

// Another company's backup onto the combined data set, agreed: the members go once the new database
// stands; a backup that fails to restore leaves the members, their rows and the database.
TEST_F(DataFukugenTest, TheMembersOfACombinedTargetGoOnlyWithASuccessfulRestore) {
    const std::string place = places + "/corp11";
    saveAsCombined(corp11, place);
    const std::string broken = places + "/broken";
    fs::create_directories(broken);
    {
        // A copy with its body spoilt: the collation reads the trailer, the restore fails.
        std::ifstream in(place + "/vqacc.fbk", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string bytes = s.str();
        for (std::size_t i = 4096; i < 65536 && i < bytes.size() / 2; ++i)
            bytes[i] = 'x';
        std::ofstream(broken + "/vqacc.fbk", std::ios::binary) << bytes;
    }
    struct Case {
        const char* label;
        std::string source;
        int result;
    };
    for (const Case& c : {Case{"the restore fails", broken, -1}, Case{"the restore succeeds", place, 1}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        open(combined);
        ui->answer(mrOk);   // the collation box: agreed
        if (c.result != 1)
            ui->answer(mrOk).answer(mrYes);   // the engine's report and the thread's warning
        EXPECT_EQ(box->DataFukugen(c.source), c.result);
        ASSERT_FALSE(ui->boxes().empty());
        EXPECT_EQ(ui->boxes()[0].messageInfo.Caption, "データ照合チェックの結果");
        const bool membersStay = c.result != 1;
        EXPECT_EQ(fs::exists(combined + "/001"), membersStay);
        EXPECT_EQ(fs::exists(combined + "/002"), membersStay);
        EXPECT_EQ(memberRows(), membersStay ? "2" : "0");
        EXPECT_FALSE(fs::exists(combined + "/" + dataswap::kMembersIntent));
        EXPECT_EQ(status(combined), "1");
        if (c.result == 1) {
            EXPECT_EQ(current("SHOUGOU").empty(), false);
        }
        box.reset();
    }
}

// A restore onto the combined data set cut off after its intent was written: at the next start the
// members go only when the restored database stands in the folder.
TEST_F(DataFukugenTest, StartUpFinishesOrDropsTheMembersIntentOfACutOffRestore) {
    struct Case {
        const char* label;
        std::string company;   // the company the intent records
        bool membersGo;
    };
    for (const Case& c : {Case{"the old database is still there", "別会社株式会社", false},
                          Case{"the restored database stands", "合算商事株式会社", true}}) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(fs::exists(combined + "/001/rarev.uvu"));
        dataswap::WriteMembersIntent(combined, {c.company, std::stoi(combinedRec), {combined + "/001", combined + "/002"}});
        // A cut-off worker's state and a member folder half retired.
        IniFile(combined + "/vqacc.ini").writeString("DATASTS", "STATUS", "5");
        fs::create_directories(combined + "/.003.del-1-1");
        DM->RecoverRestores();
        EXPECT_FALSE(fs::exists(combined + "/" + dataswap::kMembersIntent));
        EXPECT_FALSE(fs::exists(combined + "/.003.del-1-1"));
        EXPECT_EQ(status(combined), "1");
        EXPECT_EQ(fs::exists(combined + "/001"), !c.membersGo);
        EXPECT_EQ(fs::exists(combined + "/002"), !c.membersGo);
        EXPECT_TRUE(fs::exists(combined + "/abc"));
        EXPECT_EQ(memberRows(), c.membersGo ? "0" : "2");
        EXPECT_TRUE(fs::exists(combined + "/rarev.uvu"));
    }
}

// Work states that only a running worker holds are set back at start-up, and the status file's summary
// is read again from the database (the worker may have replaced it); the others stay as they are.
TEST_F(DataFukugenTest, StartUpSetsBackOnlyTheWorkStatesOfWorkers) {
    const std::string held = company(corp11);
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(s);
        IniFile statusFile(corp11 + "/vqacc.ini");
        statusFile.writeString("DATASTS", "STATUS", std::to_string(s));
        statusFile.writeString("DATAINFO", "SHOUGOU", "置き換え前商事");
        DM->RecoverRestores();
        const bool work = s >= 4 && s <= 8;
        EXPECT_EQ(status(corp11), work ? "1" : std::to_string(s));
        EXPECT_EQ(IniFile(corp11 + "/vqacc.ini").readString("DATAINFO", "SHOUGOU", ""), work ? held : "置き換え前商事");
    }
}

// The refusals before anything is written: each ends with its own box and leaves the target as it was.
TEST_F(DataFukugenTest, RefusalsLeaveTheTargetAsItWas) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    const std::string empty = places + "/empty";
    fs::create_directories(empty);
    const std::string before = company(corp11);
    struct Case {
        const char* label;
        std::function<int()> run;   // the restore as the case sets it up
        std::string text;           // the box it ends with
        int result;
    };
    const std::vector<Case> cases{
        {"no backup in the place", [&] { return box->DataFukugen(empty); },
         "この場所には、バックアップファイル(vqacc.fbk)がありませんでした。", 0},
        {"a cloud-share row in cloud mode",
         [&] {
             RunMode = rmAccounting;
             box->RowRecord(box->PerfectGrid1->CurRow())->CLOUD = 1;
             return box->DataFukugen(place);
         },
         "クラウドシェアデータのため復元処理は行えません。", 0},
        {"the work folder cannot take the copy",
         [&] {
             // A folder that is not empty where the copy should go: the copy fails.
             fs::create_directories(fukugen::LocalWorkFolder() + "/vqacc.fbk/x");
             return box->DataFukugen(place);
         },
         "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        open(corp11);
        ui->answer(mrOk);
        EXPECT_EQ(c.run(), c.result);
        EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = c.text}));
        EXPECT_EQ(company(corp11), before);
        EXPECT_EQ(status(corp11), "1");
        box.reset();
        RunMode = 0;
        fs::remove_all(fukugen::LocalWorkFolder() + "/vqacc.fbk");
    }
}

// The data root's "temp" chosen in the location dialog is refused and the dialog shown again.
TEST_F(DataFukugenTest, TheWorkFolderChosenAsThePlaceIsRefusedAndTheDialogShownAgain) {
    seedHistory(SysDef.TempFolder);
    open(corp11);
    ui->answer(mrOk);
    int shown = 0;
    onLocationDialog([&](TFileOperationBox& d) {
        ++shown;
        onLocationDialog([&](TFileOperationBox& again) {
            ++shown;
            pressCancel(again);
        });
        pressOk(d);
    });
    EXPECT_EQ(box->DataFukugen(""), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = "このフォルダは選択出来ません。他の場所を選んで下さい。"}));
    EXPECT_EQ(status(corp11), "1");
}

// A backup without trailer is compared through a trial restore (the same collation box); a file that
// is no backup fails the trial with the thread's message and leaves the target.
TEST_F(DataFukugenTest, ABackupWithoutTrailerIsComparedThroughATrialRestore) {
    const std::string bare = places + "/bare";
    fs::create_directories(bare);
    ASSERT_TRUE(DM->BackupFDB(ProtocolLocal, "", corp12 + "/rarev.uvu", bare + "/vqacc.fbk", false));
    const std::string junk = places + "/junk";
    fs::create_directories(junk);
    std::ofstream(junk + "/vqacc.fbk", std::ios::binary) << std::string(70000, 'x');
    const std::string before = company(corp11);
    const std::string theirs = company(corp12);
    ASSERT_NE(before, theirs);

    open(corp11);
    ui->answer(mrCancel);   // the collation box: not agreed
    EXPECT_EQ(box->DataFukugen(bare), -1);
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "データ照合チェックの結果"}));
    const auto& details = ui->boxes()[0].messageInfo.Details;
    ASSERT_GE(details.size(), 3u);
    EXPECT_EQ(details[0], "会社名に違いがありました。");
    EXPECT_EQ(details[1], "　【復元元】：" + theirs);
    EXPECT_EQ(details[2], "　【復元先】：" + before);
    EXPECT_EQ(company(corp11), before);
    box.reset();

    ui->clear();
    open(corp11);
    ui->answer(mrOk).answer(mrYes);   // the engine's report, the thread's warning
    EXPECT_EQ(box->DataFukugen(junk), -1);
    ASSERT_FALSE(ui->boxes().empty());
    const RecordedBox& warning = ui->boxes().back();
    EXPECT_EQ(warning.type, MsgDlgType::Warning);
    EXPECT_EQ(warning.buttons, (std::vector<int>{mrYes}));
    EXPECT_NE(warning.text.find('\r'), std::string::npos) << warning.text;
    for (const RecordedBox& b : ui->boxes())
        EXPECT_NE(b.caption, "データ照合チェックの結果");
    EXPECT_EQ(company(corp11), before);
    EXPECT_EQ(status(corp11), "1");
    for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
        for (const std::string& folder : {SysDef.TempFolder, fukugen::LocalWorkFolder()})
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << folder << "/" << name;
}

// A backup without trailer of a data set that keeps My Number information, onto another such data set:
// what the trial restore read (its My Number use) goes on to the real restore, which restores it.
TEST_F(DataFukugenTest, WhatTheTrialRestoreReadGoesOnToTheRestore) {
    for (const std::string& folder : {corp11, corp12})
        test::ExecAllOnDatabase(folder + "/rarev.uvu",
                                {"DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='＃USE'",
                                 "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '＃USE', '整数', '1')"});
    const std::string bare = places + "/bare";
    fs::create_directories(bare);
    ASSERT_TRUE(DM->BackupFDB(ProtocolLocal, "", corp12 + "/rarev.uvu", bare + "/vqacc.fbk", false));
    open(corp11);
    int useMyNumber = -1;
    workers->beforeRun = [&](TBackupRestoreThread& t) {
        if (t.DatabaseFile == corp11 + "/rarev.uvu")
            useMyNumber = t.USEMYNUMBER;
    };
    ui->answer(mrOk);   // the collation box: agreed
    EXPECT_EQ(box->DataFukugen(bare), 1);
    EXPECT_EQ(useMyNumber, 1);
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "データ照合チェックの結果"}));
    EXPECT_EQ(company(corp11), company(corp12));
    EXPECT_EQ(status(corp11), "1");
}

// A damaged row: one question, no collation, restored and sound again.
TEST_F(DataFukugenTest, ADamagedRowIsRestoredAfterOneQuestionWithoutCollation) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE PASNAME='" + corp11 + "'");
    open(corp11);
    ui->answer(mrOk);
    EXPECT_EQ(box->DataFukugen(place), 1);
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "このデータは破損データのため、データ間の照合チェックは行わずに復元を行います。\r"
                                       "よろしいですか？"}));
    EXPECT_EQ(company(corp11), company(corp12));
    EXPECT_EQ(current("DATA_STATUS"), "0");
    EXPECT_EQ(status(corp11), "1");
}

// A data set that shares a cloud area, saved and restored into another row: the restored copy names
// no area, already in the database that takes the target's place (a kill right after it leaves the
// same) and afterwards in its status file.
TEST_F(DataFukugenTest, ARestoredCopyOfACloudShareDataSetSharesNoArea) {
    const std::string place = places + "/cloud";
    test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
    IniFile(corp12 + "/vqacc.ini").writeString("DATAINFO", "CLOUD_SHARE", "1");
    save(corp12, place);
    open(corp11);
    std::string lineAtSwap;
    workers->afterRun = [&](TBackupRestoreThread& t) {
        if (t.DatabaseFile == corp11 + "/rarev.uvu")
            lineAtSwap = test::QueryOnDatabase(t.DatabaseFile, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1");
    };
    ui->answer(mrOk);   // the collation box: agreed
    EXPECT_EQ(box->DataFukugen(place), 1);
    EXPECT_EQ(lineAtSwap, "0");
    EXPECT_EQ(test::QueryOnDatabase(corp11 + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
    EXPECT_EQ(IniFile(corp11 + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", ""), "0");
    EXPECT_EQ(test::QueryOnDatabase(corp12 + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
}

// What the restore writes into the restored data set is in the database that takes the target's place
// (a kill right after the swap leaves it so): the list name as the catalogue shows it and the combined-
// data kind the rule gives. Afterwards the status file describes the new data set, not the one replaced.
TEST_F(DataFukugenTest, TheRestoredDataSetsInformationIsInItBeforeItTakesThePlace) {
    const std::string plain = places + "/plain", asCombined = places + "/combined";
    const std::string listName = "復元見出し";
    test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET ENTTEXT='　" + listName + "　' WHERE REC=1");
    save(corp12, plain);
    saveAsCombined(corp11, asCombined);
    const auto listNameOf = [](const std::string& folder) {
        return test::QueryOnDatabase(folder + "/rarev.uvu", "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
    };
    struct Case {
        const char* label;
        std::string target, source;
        std::string company, listName, kind;   // of the backup's data set; the kind the rule gives
    };
    const std::vector<Case> cases{
        {"a plain backup onto a plain data set", corp11, plain, company(corp12), listName, "0"},
        {"a combined backup onto the combined data set", combined, asCombined, company(corp11), listNameOf(corp11), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        open(c.target);
        const std::string database = c.target + "/rarev.uvu";
        std::string nameAtSwap, kindAtSwap;
        workers->afterRun = [&](TBackupRestoreThread& t) {
            if (t.DatabaseFile != database)
                return;
            nameAtSwap = test::QueryOnDatabase(database, "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
            kindAtSwap = test::QueryOnDatabase(
                database, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'");
        };
        ui->answer(mrOk);   // the collation box: agreed
        ASSERT_EQ(box->DataFukugen(c.source), 1);
        EXPECT_EQ(nameAtSwap, c.listName);
        EXPECT_EQ(kindAtSwap, c.kind);
        const IniFile statusFile(c.target + "/vqacc.ini");
        EXPECT_EQ(statusFile.readString("DATAINFO", "SHOUGOU", ""), c.company);
        EXPECT_EQ(statusFile.readString("DATAINFO", "DATALISTNAME", ""), c.listName);
        EXPECT_EQ(statusFile.readString("DATAINFO", "GASSANKBN", ""), c.kind);
        EXPECT_EQ(current("ENTTEXT"), c.listName);
        workers->afterRun = nullptr;
        box.reset();
    }
}

// "プログラムの既定の保存先の場所より復元する": the backup in the data set's own folder.
TEST_F(DataFukugenTest, TheDefaultPlaceRestoresTheBackupInTheDataSetsOwnFolder) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    fs::copy_file(place + "/vqacc.fbk", corp11 + "/vqacc.fbk");
    open(corp11);
    onLocationDialog([](TFileOperationBox& d) {
        d.findChild<QRadioButton*>("btnSelect2")->click();
        pressOk(d);
    });
    ui->answer(mrOk);   // the collation box: agreed
    EXPECT_EQ(box->DataFukugen(""), 1);
    EXPECT_EQ(company(corp11), company(corp12));
    EXPECT_TRUE(fs::exists(corp11 + "/vqacc.fbk"));
    EXPECT_EQ(status(corp11), "1");
}

TEST_F(DataFukugenTest, TheFailureBoxIsShownBeforeTheRestoreLetsGoOfTheDataSet) {
    failureBoxBeforeTheRestoreLetsGo("0");
}

// ---- client/server ----------------------------------------------------------------------------------

// A client of the test server: the data root in the server's data area, its work area the server's.
class DataFukugenServerTest : public DataFukugenTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("fukugen");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        mode = 1;
        DataFukugenTest::SetUp();
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        DataFukugenTest::TearDown();
        server.reset();
    }
    std::string datalock() {
        return value("SELECT DATALOCK FROM DATALIST WHERE PASNAME='" + corp11 + "'");
    }
    // This computer's own data root in At beside the server's: its catalogue names its own folders, its
    // settings the server the program logs in to.
    std::string makeLocalRoot(const std::string& at) {
        fs::copy(test::BuiltDataRoot(""), at, fs::copy_options::recursive);
        const std::string localSys = at + "/data/vqaccdef.fdb";
        for (const char* table : {"DATALIST", "DATALIST_EX", "CHILD_DATALIST"})
            test::ExecOnDatabase(localSys, std::string("UPDATE ") + table + " SET PASNAME=REPLACE(PASNAME, '" +
                                               builtRoot + "/data', '" + at + "/data')");
        IniFile settings(at + "/vqzaimu.ini");
        settings.writeString("SERVER", "HOSTNAME", SysDef.HostName);
        settings.writeString("SERVER", "SYSDIR", sysDir);
        return at;
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

// The default place on the server: the trial restore in the operator's server work folder (made for the
// checks and removed), the restore on the server, the row held by the operator while the thread runs.
TEST_F(DataFukugenServerTest, TheDefaultPlaceRestoresOnTheServerThroughItsWorkFolder) {
    const std::string bare = corp11 + "/vqacc.fbk";   // the data set's own backup: no trailer is read
    ASSERT_TRUE(DM->BackupFDB(ProtocolTCP, SysDef.HostName, corp12 + "/rarev.uvu", bare, false));
    const std::string work = fukugen::ServerWorkFolder();
    // The operator's, this computer's and this process's own: a second instance of the operator has another.
    ASSERT_EQ(work, server->workFolder + "/10-" + QSysInfo::machineHostName().toStdString() + "-" +
                        std::to_string(::getpid()));
    struct Run {
        std::string database;
        std::string host;
        int remote;
        std::string lock;
        bool workThere;
    };
    std::vector<Run> runs;
    open(corp11);
    workers->beforeRun = [&](TBackupRestoreThread& t) {
        runs.push_back({t.DatabaseFile, t.HostName, t.RemoteMode, datalock(), fs::is_directory(work)});
    };
    onLocationDialog([](TFileOperationBox& d) {
        d.findChild<QRadioButton*>("btnSelect2")->click();
        pressOk(d);
    });
    ui->answer(mrOk);   // the collation box: agreed
    EXPECT_EQ(box->DataFukugen(""), 1);
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "データ照合チェックの結果"}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].database, work + "/rarev.uvu");
    EXPECT_TRUE(runs[0].workThere);
    EXPECT_EQ(runs[1].database, corp11 + "/rarev.uvu");
    EXPECT_FALSE(runs[1].workThere);
    for (const Run& r : runs) {
        EXPECT_EQ(r.host, SysDef.HostName);
        EXPECT_EQ(r.remote, 0);
        EXPECT_EQ(r.lock, "10");
    }
    EXPECT_EQ(datalock(), "0");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(company(corp11), company(corp12));
    EXPECT_EQ(status(corp11), "1");
}

// The status file the data set's folder on the server holds names the restored data set afterwards, as
// the stand-alone restore leaves its own: the summary the restored database gives, the data set free,
// every other line as it was.
TEST_F(DataFukugenServerTest, TheStatusFileOnTheServerNamesTheRestoredDataSet) {
    const std::string bare = corp11 + "/vqacc.fbk";
    ASSERT_TRUE(DM->BackupFDB(ProtocolTCP, SysDef.HostName, corp12 + "/rarev.uvu", bare, false));
    const std::string statusFile = corp11 + "/vqacc.ini";
    ASSERT_TRUE(fs::exists(statusFile));
    IniFile(statusFile).writeString("OTHER", "KEEP", "1");
    const std::string theirs = company(corp12);
    ASSERT_EQ(IniFile(statusFile).readString("DATAINFO", "SHOUGOU", ""), company(corp11));
    ASSERT_NE(company(corp11), theirs);
    open(corp11);
    onLocationDialog([](TFileOperationBox& d) {
        d.findChild<QRadioButton*>("btnSelect2")->click();
        pressOk(d);
    });
    ui->answer(mrOk);   // the collation box: agreed
    ASSERT_EQ(box->DataFukugen(""), 1);
    const IniFile ini(statusFile);
    const auto db = [&](const char* column) {
        return test::QueryOnDatabase(SysDef.HostName + ":" + corp11 + "/rarev.uvu",
                                     std::string("SELECT ") + column + " FROM ACCDEF1 WHERE REC=1");
    };
    struct Key {
        const char* section;
        const char* key;
        std::string value;
    } keys[] = {
        {"DATAINFO", "SHOUGOU", theirs},
        {"DATAINFO", "DATALISTNAME", db("ENTTEXT")},
        {"DATAINFO", "CODE", db("SCODE1")},
        {"DATASTS", "STATUS", "1"},
        {"OTHER", "KEEP", "1"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(std::string(k.section) + "." + k.key);
        EXPECT_EQ(ini.readString(k.section, k.key, "(none)"), k.value);
    }
    EXPECT_FALSE(ini.valueExists("DATASTS", "OPCODE"));
    // The copy the change was made on stays in no folder of the server's data set.
    for (const auto& e : fs::directory_iterator(corp11))
        EXPECT_EQ(e.path().filename().string().find(".vqacc.ini"), std::string::npos) << e.path();
}

// A process killed while its trial restore's folder stood on the server: the next start removes that folder
// (named in the dead process's own work folder) along with the dead process's own work folder; a living
// process's server folder stays.
TEST_F(DataFukugenServerTest, TheNextStartSweepsADeadProcesssServerWorkFolder) {
    const std::string localRoot = makeLocalRoot(tmp.path().toStdString() + "/local");
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted(30000));
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(30000));
    ASSERT_GT(deadPid, 0);
    (void)fukugen::LocalWorkFolder();   // this process's own folder, which stays
    const std::string deadLocal = paths::tempDir() + "/zarumi-rendo-" + std::to_string(deadPid) + "-gone01";
    const std::string deadServer = server->workFolder + "/10-elsewhere-" + std::to_string(deadPid);
    const std::string livingServer = server->workFolder + "/10-elsewhere-living";
    for (const std::string& folder : {deadLocal, deadServer, livingServer})
        fs::create_directories(folder);
    fs::copy_file(corp11 + "/rarev.uvu", deadServer + "/rarev.uvu");
    fs::copy_file(corp11 + "/rarev.uvu", deadLocal + "/rarev.uvu");
    writeFileAtomically(deadLocal + "/server-work", deadServer + "\n");
    writeFileAtomically(fukugen::LocalWorkFolder() + "/server-work", livingServer + "\n");
    {
        // The recovery every start makes before its login, in stand-alone mode: the server is out of
        // reach, so the dead folder keeps only the note naming the server's folder.
        SCOPED_TRACE("before the login");
        DM->IBDatabaseDEF.disconnect();
        ConnectMode = cmStandAlone;
        DM->RecoverRestores();
        EXPECT_TRUE(fs::exists(deadLocal + "/server-work"));
        EXPECT_FALSE(fs::exists(deadLocal + "/rarev.uvu"));
        EXPECT_TRUE(fs::exists(deadServer + "/rarev.uvu"));
    }
    // The program's start in client/server work removes both.
    ASSERT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
    EXPECT_FALSE(fs::exists(deadServer));
    EXPECT_FALSE(fs::exists(deadLocal));
    EXPECT_TRUE(fs::is_directory(livingServer));
    EXPECT_TRUE(fs::is_directory(fukugen::LocalWorkFolder()));
}

// A backup without trailer in a place of this computer: the trial restore runs with this computer's
// engine in its own work folder and its information is read there, so the collation lists the difference.
TEST_F(DataFukugenServerTest, ABackupWithoutTrailerHereIsComparedThroughATrialRestoreHere) {
    const std::string onServer = corp11 + "/vqacc.fbk";
    ASSERT_TRUE(DM->BackupFDB(ProtocolTCP, SysDef.HostName, corp12 + "/rarev.uvu", onServer, false));
    const std::string bare = places + "/bare";
    fs::create_directories(bare);
    fs::copy_file(onServer, bare + "/vqacc.fbk");
    fs::remove(onServer);
    const std::string before = company(corp11), theirs = company(corp12);
    ASSERT_NE(before, theirs);
    std::vector<std::pair<std::string, std::string>> runs;   // host and database of each thread run
    open(corp11);
    workers->beforeRun = [&](TBackupRestoreThread& t) { runs.emplace_back(t.HostName, t.DatabaseFile); };
    ui->answer(mrCancel);   // the collation box: not agreed
    EXPECT_EQ(box->DataFukugen(bare), -1);
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "データ照合チェックの結果"}));
    const auto& details = ui->boxes()[0].messageInfo.Details;
    ASSERT_GE(details.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(details.begin(), details.begin() + 4),
              (std::vector<std::string>{"会社名に違いがありました。", "　【復元元】：" + theirs, "　【復元先】：" + before, ""}));
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::string>>{{"", fukugen::LocalWorkFolder() + "/rarev.uvu"}}));
    EXPECT_EQ(company(corp11), before);
    EXPECT_EQ(datalock(), "0");
    for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
        for (const std::string& folder : {SysDef.TempFolder, fukugen::LocalWorkFolder()})
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << folder << "/" << name;
}

TEST_F(DataFukugenServerTest, TheFailureBoxIsShownBeforeTheRestoreLetsGoOfTheRow) {
    failureBoxBeforeTheRestoreLetsGo("10");
}

// Another operator's data set is refused in client/server work.
TEST_F(DataFukugenServerTest, ADataSetInAnotherOperatorsUseIsRefused) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    fb::Database other;
    test::SetTestDatabase(other, SysDef.HostName + ":" + corp11 + "/rarev.uvu");
    ASSERT_NO_THROW(other.connect());
    const std::string before = company(corp11);
    open(corp11);
    ui->answer(mrOk);
    EXPECT_EQ(box->DataFukugen(place), 0);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = "このデータは他のオペレータが使用中のため復元処理は行えません。"}));
    EXPECT_EQ(datalock(), "0");
    other.disconnect();
    EXPECT_EQ(company(corp11), before);
}

// A row that another operator holds (data lock, status 3) is refused with the state's message, as in
// stand-alone work, and the row stays theirs.
TEST_F(DataFukugenServerTest, ARowAnotherOperatorHoldsIsRefusedWithItsState) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    const std::string before = company(corp11);
    exec("UPDATE DATALIST SET DATALOCK=11 WHERE PASNAME='" + corp11 + "'");
    open(corp11);
    ui->answer(mrOk);
    EXPECT_EQ(box->DataFukugen(place), 0);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "選択データの状態",
                               .text = "このデータはデータロック中のため処理が行えません。"}));
    EXPECT_EQ(datalock(), "11");
    EXPECT_EQ(company(corp11), before);
}

// A backup with fewer journals than the server's copy of the data set: the collation reads the target's
// own counts (the row is held by this operator only afterwards) and lists the decrease.
TEST_F(DataFukugenServerTest, FewerJournalsThanTheServersCopyNeedTheAgreement) {
    const std::string place = places + "/corp11";
    save(corp11, place);
    const std::string db = SysDef.HostName + ":" + corp11 + "/rarev.uvu";
    const std::string before = test::QueryOnDatabase(db, "SELECT COALESCE(SUM(SIWAKECOUNT), 0) FROM SISETUMST");
    test::ExecOnDatabase(db, "UPDATE SISETUMST SET SIWAKECOUNT=COALESCE(SIWAKECOUNT, 0)+5");
    const std::string after = test::QueryOnDatabase(db, "SELECT COALESCE(SUM(SIWAKECOUNT), 0) FROM SISETUMST");
    ASSERT_NE(before, after) << "no journal counter to raise";
    open(corp11);
    ui->answer(mrCancel);   // the collation box: not agreed
    EXPECT_EQ(box->DataFukugen(place), -1);
    ASSERT_TRUE(IsOneBox(*ui, {.caption = "データ照合チェックの結果"}));
    EXPECT_EQ(ui->boxes()[0].messageInfo.Details,
              (std::vector<std::string>{"仕訳件数(修正・削除仕訳含む)が減っています。", "　【復元元】：" + before + " 件",
                                        "　【復元先】：" + after + " 件", ""}));
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COALESCE(SUM(SIWAKECOUNT), 0) FROM SISETUMST"), after);
    EXPECT_EQ(datalock(), "0");
}

// ---- killed at any moment ----------------------------------------------------------------------------

// A restore run in a child process on a data root this test made and killed at points spread over the
// whole run. After each kill and the next start-up the target holds the old database or the new one,
// whole, and nothing a cut-off step leaves is left. Base: the stand-alone or the client/server fixture.
template <class Base>
class FukugenKill : public Base {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_FUKUGEN_CHILD_ROOT"))
            this->givenRoot = given;
        Base::SetUp();
        if constexpr (std::is_base_of_v<DataFukugenServerTest, Base>) {
            if (this->HasFatalFailure())
                return;
            // In client/server work this computer's data root is not the server's: the next start
            // settles what the server holds only after its login.
            const char* given = std::getenv("ZR_FUKUGEN_CHILD_LOCAL");
            localRoot = given ? std::string(given) : this->makeLocalRoot(this->tmp.path().toStdString() + "/local");
            SysDef.DataRoot = localRoot;
            SysDef.TempFolder = localRoot + "/temp";
            fs::create_directories(SysDef.TempFolder);
        }
    }
    // The next start of the program after a kill: in client/server work as the program starts, with
    // the login on this computer's data root.
    void nextStart() {
        if (localRoot.empty()) {
            DM->RecoverRestores();
            return;
        }
        ASSERT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
        // What the fixture had that the start set otherwise.
        SysDef.IniFolder = this->root + "/ini";
        if constexpr (std::is_base_of_v<DataFukugenServerTest, Base>)
            SysDef.BackupWorkFolder = this->server->workFolder;
    }
    // A killed run's hold on a data set on the server is an attachment of its own, which ends when the
    // server has seen the connection go: on a loaded machine some seconds after the kill. A start before
    // that rightly leaves the data set to the start after it; the next start is the one after.
    static void waitUntilTheServerLetsGo(const std::string& folder) {
        QElapsedTimer clock;
        clock.start();
        while (!TDataSetWrite::Take(cmClientServer, folder + "/rarev.uvu")) {
            ASSERT_LT(clock.elapsed(), 120000) << "the server still holds the killed run's data set";
            QThread::msleep(100);
        }
    }
    // The private work folders of the process Pid left here.
    static std::vector<std::string> workFoldersOf(qint64 pid) {
        std::vector<std::string> found;
        const std::string prefix = "zarumi-rendo-" + std::to_string(pid) + "-";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(paths::tempDir(), ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(e.path().string());
        return found;
    }
    std::string localRoot;   // client/server: this computer's data root
    // Lets go of every database the test holds, as a program that has ended would.
    void release() {
        this->box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DM->IBDatabaseDAT.disconnect();
        DM->IBDatabaseDEF.disconnect();
        DM->IBFileMan.disconnect();
    }
    // What the catalogue row of Folder names: its list name and company.
    std::string namingRow(const std::string& folder) {
        return this->value("SELECT COALESCE(ENTTEXT, '') || '|' || COALESCE(SHOUGOU, '') FROM DATALIST WHERE PASNAME='" +
                           folder + "'");
    }
    // What the status file of Folder names (on the server too, its folder is in reach here).
    static std::string namingStatus(const std::string& folder) {
        const IniFile ini(folder + "/vqacc.ini");
        return ini.readString("DATAINFO", "DATALISTNAME", "") + "|" + ini.readString("DATAINFO", "SHOUGOU", "");
    }
    // What a cut-off step may leave in Folder.
    static std::vector<std::string> leftovers(const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            for (const char* mark : {".new-", ".old-", ".del-", ".rs_", ".sv_"})
                if (name.find(mark) != std::string::npos)
                    found.push_back(e.path().string());
            if (name == dataswap::kMembersIntent)
                found.push_back(e.path().string());
        }
        return found;
    }
    // The child's part: the restore of the given place into Target, agreed to.
    void childRestore(const std::string& target) {
        const char* place = std::getenv("ZR_FUKUGEN_CHILD_PLACE");
        if (!place || this->givenRoot.empty())
            GTEST_SKIP() << "runs only as the child of a restore kill test";
        this->open(target);
        if (std::getenv("ZR_FUKUGEN_CHILD_HOLD_AFTER_SWAP")) {
            // Held just after the restored database took the target's place, before the run goes on.
            this->workers->afterRun = [target](TBackupRestoreThread& t) {
                if (t.Mode != 1 || t.ResultOK != 1 || t.DatabaseFile != target + "/rarev.uvu")
                    return;
                std::fputs("SWAPPED\n", stdout);
                std::fflush(stdout);
                for (;;)
                    QThread::msleep(1000);
            };
        }
        this->ui->answer(mrOk);   // the collation box: agreed
        std::fputs("RESTORING\n", stdout);
        std::fflush(stdout);
        const int result = this->box->DataFukugen(place);
        std::printf("RESULT %d\n", result == 1 ? 1 : 0);
        std::fflush(stdout);
    }
    // The runs of Child (the test that calls childRestore) restoring Place into Target, whose database
    // is OldCompany's and becomes NewCompany's; Check(old) adds the checks of the caller after each
    // kill and start-up.
    void killRuns(const char* child, const std::string& place, const std::string& target, const std::string& oldCompany,
                  const std::string& newCompany, const std::function<void(bool old)>& check) {
        ASSERT_NE(oldCompany, newCompany);
        // The row and the status file as they name the old data set; the uninterrupted run gives them as
        // they name the new one.
        const std::string oldRow = namingRow(target), oldStatus = namingStatus(target);
        ASSERT_NE(oldRow.find(oldCompany), std::string::npos) << oldRow;
        std::string newRow, newStatus;
        release();
        const std::string pristine = this->tmp.path().toStdString() + "/pristine";
        fs::copy(this->root, pristine, fs::copy_options::recursive);
        const std::string pristineLocal = this->tmp.path().toStdString() + "/pristine-local";
        if (!localRoot.empty())
            fs::copy(localRoot, pristineLocal, fs::copy_options::recursive);

        QTemporaryDir locks;
        int started = 0;
        qint64 childPid = 0;
        // The last run, whose slice mostly lies past the end, is killed just after the swap instead.
        const int heldRun = test::CaseCount("ZR_KILL_RUNS", 6) - 1;
        bool hold = false;
        int oldKept = 0;
        int newStands = 0;
        KillRuns runs;
        runs.reset = [&] {
            fs::remove_all(this->root);
            fs::copy(pristine, this->root, fs::copy_options::recursive);
            if (!localRoot.empty()) {
                fs::remove_all(localRoot);
                fs::copy(pristineLocal, localRoot, fs::copy_options::recursive);
            }
        };
        runs.start = [&](test::RaceChild& c) {
            auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
            env.insert("ZR_FUKUGEN_CHILD_ROOT", QString::fromStdString(this->root));
            env.insert("ZR_FUKUGEN_CHILD_PLACE", QString::fromStdString(place));
            if (!localRoot.empty())
                env.insert("ZR_FUKUGEN_CHILD_LOCAL", QString::fromStdString(localRoot));
            if (hold)
                env.insert("ZR_FUKUGEN_CHILD_HOLD_AFTER_SWAP", "1");
            const bool ready = c.start(env, child, hold ? "SWAPPED" : "RESTORING");
            childPid = c.process.processId();
            return ready;
        };
        runs.onRun = [&](int run) { hold = run == heldRun; };
        runs.afterWhole = [&] {
            EXPECT_EQ(this->company(target), newCompany) << "the uninterrupted restore did not replace the database";
            newRow = namingRow(target);
            newStatus = namingStatus(target);
            EXPECT_NE(newRow.find(newCompany), std::string::npos) << newRow;
            EXPECT_NE(newStatus.find(newCompany), std::string::npos) << newStatus;
            release();
        };
        runs.afterKill = [&] {
            if (!localRoot.empty())
                waitUntilTheServerLetsGo(target);
            nextStart();
            // The killed run's copies of the books here went with its work folder.
            EXPECT_EQ(workFoldersOf(childPid), std::vector<std::string>{});

            std::string held;
            ASSERT_NO_THROW(held = this->company(target)) << "the data set does not open";
            const bool old = held == oldCompany;
            EXPECT_TRUE(old || held == newCompany) << held;
            (old ? oldKept : newStands)++;
            EXPECT_EQ(leftovers(target), std::vector<std::string>{});
            // The catalogue row and the status file name the company whose books are in the folder.
            EXPECT_EQ(namingRow(target), old ? oldRow : newRow) << held;
            EXPECT_EQ(namingStatus(target), old ? oldStatus : newStatus) << held;
            check(old);
            ASSERT_TRUE(this->connect(this->mode));
            this->open(target);
            release();
        };
        RunKilledAnywhere(runs);
        this->RecordProperty("old_kept", oldKept);
        this->RecordProperty("new_stands", newStands);
    }
};

// Another company's backup onto the combined data set: the old database with both members or the new
// one without members.
using DataFukugenKillTest = FukugenKill<DataFukugenTest>;

// Run only as the child of the test below.
TEST_F(DataFukugenKillTest, ChildRestore) { childRestore(combined); }

TEST_F(DataFukugenKillTest, ARestoreOntoTheCombinedSetKilledAnywhereLeavesTheOldOrTheNew) {
    const std::string place = places + "/corp11";
    saveAsCombined(corp11, place);
    const std::string oldCompany = company(combined), newCompany = company(corp11);
    killRuns("DataFukugenKillTest.ChildRestore", place, combined, oldCompany, newCompany, [&](bool old) {
        EXPECT_EQ(DM->ValidateFDB(ProtocolLocal, "", combined + "/rarev.uvu"), TValidateResult::Sound)
            << test::ValidationReport(combined + "/rarev.uvu");
        // The status file describes the data set that stands.
        EXPECT_EQ(IniFile(combined + "/vqacc.ini").readString("DATAINFO", "SHOUGOU", ""), old ? oldCompany : newCompany);
        EXPECT_EQ(fs::exists(combined + "/001"), old);
        EXPECT_EQ(fs::exists(combined + "/002"), old);
        EXPECT_EQ(memberRows(), old ? "2" : "0");
        EXPECT_EQ(status(combined), "1");
    });
}

// Run only as the child of the test below: the restore of ZR_FUKUGEN_CHILD_PLACE into
// ZR_FUKUGEN_CHILD_TARGET, agreed to; once agreed it says so with its work folder and waits until the
// file ZR_FUKUGEN_CHILD_GATE exists before the restore runs.
TEST_F(DataFukugenKillTest, ChildGatedRestore) {
    const char* target = std::getenv("ZR_FUKUGEN_CHILD_TARGET");
    const char* gate = std::getenv("ZR_FUKUGEN_CHILD_GATE");
    const char* place = std::getenv("ZR_FUKUGEN_CHILD_PLACE");
    if (!target || !gate || !place || givenRoot.empty())
        GTEST_SKIP() << "runs only as the child of a two-instance restore test";
    open(target);
    workers->beforeRun = [&](TBackupRestoreThread& t) {
        if (t.DatabaseFile != std::string(target) + "/rarev.uvu")
            return;
        std::printf("AGREED %s\n", fukugen::LocalWorkFolder().c_str());
        std::fflush(stdout);
        for (int i = 0; !fs::exists(gate) && i < 6000; ++i)
            QThread::msleep(20);
    };
    ui->answer(mrOk);   // the collation box: agreed
    std::fputs("RESTORING\n", stdout);
    std::fflush(stdout);
    const int result = box->DataFukugen(place);
    std::printf("RESULT %d\n", result == 1 ? 1 : 0);
    std::fflush(stdout);
}

// Two instances restore at once, each another company's backup into its own row, both agreed before
// either runs: each row gets the backup its operator agreed to, and a pair killed before the swap leaves
// both rows as they were and no copy of the books behind (after the next start).
TEST_F(DataFukugenKillTest, TwoInstancesRestoringAtOnceEachRestoreTheirOwnBackup) {
    const std::string toCorp11 = places + "/from12", toCorp12 = places + "/from11";
    save(corp12, toCorp11);
    save(corp11, toCorp12);
    const std::string c11 = company(corp11), c12 = company(corp12);
    ASSERT_NE(c11, c12);
    release();
    const std::string pristine = tmp.path().toStdString() + "/pristine";
    fs::copy(root, pristine, fs::copy_options::recursive);
    QTemporaryDir locks;
    int round = 0;
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed before the swap" : "both run to their end");
        fs::remove_all(root);
        fs::copy(pristine, root, fs::copy_options::recursive);
        const std::string gate = tmp.path().toStdString() + "/gate" + std::to_string(++round);
        // One engine lock folder for both: they share the catalogue.
        auto env = test::killableChildEnvironment(locks.path().toStdString() + "/pair-" + std::to_string(round));
        env.insert("ZR_FUKUGEN_CHILD_ROOT", QString::fromStdString(root));
        env.insert("ZR_FUKUGEN_CHILD_GATE", QString::fromStdString(gate));
        test::RaceChild a, b;
        std::vector<std::string> workFolders;
        for (auto [child, place, target] : {std::tuple{&a, toCorp11, corp11}, std::tuple{&b, toCorp12, corp12}}) {
            env.insert("ZR_FUKUGEN_CHILD_PLACE", QString::fromStdString(place));
            env.insert("ZR_FUKUGEN_CHILD_TARGET", QString::fromStdString(target));
            ASSERT_TRUE(child->start(env, "DataFukugenKillTest.ChildGatedRestore", "RESTORING")) << child->out.toStdString();
            ASSERT_TRUE(child->waitFor("AGREED ")) << child->out.toStdString();
            const std::string out = child->out.toStdString();
            const auto at = out.find("AGREED ") + 7;
            workFolders.push_back(out.substr(at, out.find('\n', at) - at));
        }
        if (kill) {
            for (test::RaceChild* c : {&a, &b}) {
                c->process.kill();
                c->process.waitForFinished(30000);
            }
            DM->RecoverRestores();   // the next start
            EXPECT_EQ(company(corp11), c11);
            EXPECT_EQ(company(corp12), c12);
        } else {
            std::ofstream(gate) << "go";
            EXPECT_EQ(a.finish(), "1") << a.out.toStdString();
            EXPECT_EQ(b.finish(), "1") << b.out.toStdString();
            EXPECT_EQ(company(corp11), c12);
            EXPECT_EQ(company(corp12), c11);
        }
        for (const std::string& folder : workFolders)
            EXPECT_FALSE(fs::exists(folder)) << folder;
        for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
            EXPECT_FALSE(fs::exists(SysDef.TempFolder + "/" + name)) << name;
        EXPECT_EQ(leftovers(corp11), std::vector<std::string>{});
        EXPECT_EQ(leftovers(corp12), std::vector<std::string>{});
        if (HasFailure())
            break;
    }
}

// A backup of this computer restored onto a data set of the server: the server's database is the old one
// or the new one, and the row is free or still held by this operator (a killed restore's hold is
// released through the lock column).
using DataFukugenServerKillTest = FukugenKill<DataFukugenServerTest>;

// Run only as the child of the test below.
TEST_F(DataFukugenServerKillTest, ChildRestore) { childRestore(corp11); }

TEST_F(DataFukugenServerKillTest, ARestoreOnTheServerKilledAnywhereLeavesTheOldOrTheNew) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    killRuns("DataFukugenServerKillTest.ChildRestore", place, corp11, company(corp11), company(corp12), [&](bool) {
        const std::string lock = datalock();
        EXPECT_TRUE(lock == "0" || lock == "10") << lock;
    });
}

} // namespace
} // namespace zr::testcat
