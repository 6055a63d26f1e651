// The save of a data set (F6) on the builder's catalogue: the location dialog with its history, the
// backup "vqacc.fbk" with its trailer, the state "保存中" while the backup runs, the refusals that write
// nothing, a backup that fails, and a folder the caller gives.
#include "common/file_digest.h"
#include "catalog_fixture.h"
#include "state_at_box.h"
#include "workers_seam.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5FileOperationDlg.h"
#include "platform/cp932.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "common/print/render_test_support.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test::fileSha256;

class DataHozonTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.JobLevel = 9;   // the administrator may use every data set
        SysDef.IniFolder = root + "/ini";
        SysDef.TempFolder = root + "/temp";
        SysDef.DocumentsFolder = tmp.path().toStdString() + "/docs/zarumi";
        fs::create_directories(SysDef.IniFolder);
        fs::create_directories(SysDef.TempFolder);
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
        places = tmp.path().toStdString() + "/places";
        workersMaker = std::make_unique<ScopedService<Maker<IDataSentakuActions>>>(
            makerFn<IDataSentakuActions>([this] {
                auto* w = new SeamWorkers;
                workers = w;
                return w;
            }));
        ASSERT_TRUE(connect(mode));
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        workersMaker.reset();
        CatalogTest::TearDown();
    }
    void open(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == folder; });
        ASSERT_TRUE(box) << "no row for " << folder;
    }
    // The places of the history file, most recent first.
    void seedHistory(const std::vector<std::string>& list) {
        std::string text = "[Other]\r\nKEEP=1\r\n\r\n[DataBackFolder]\r\n";
        for (std::size_t i = 0; i < list.size(); ++i)
            text += "HIST" + std::to_string(i + 1) + "=" + list[i] + "\r\n";
        std::ofstream(SysDef.IniFolder + "/history.ini", std::ios::binary) << cp932::fromUtf8(text);
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    // The trailer's lines of a backup file ("" when it has none).
    std::string trailer(const std::string& file) {
        const std::string bytes = readBytes(file);
        const auto at = bytes.rfind("## TorveliZone");
        return at == std::string::npos ? std::string() : cp932::toUtf8(bytes.substr(at));
    }
    // KS_SISAN's rows in the database the backup restores to (its trailer cut off a copy first).
    std::string restoredAssets(const std::string& fbk) {
        const std::string copy = tmp.path().toStdString() + "/restore.fbk";
        fs::copy_file(fbk, copy, fs::copy_options::overwrite_existing);
        TBackupRestoreThread reader;
        EXPECT_TRUE(reader.ReadBackupInfo(copy, true));
        const std::string db = tmp.path().toStdString() + "/restored/rarev.uvu";
        fs::create_directories(fs::path(db).parent_path());
        fs::remove(db);
        const std::string out = test::runTool(
            "gbak", {"-c", "-user", "CORVEL", "-password", "tamrox", QString::fromStdString(copy), QString::fromStdString(db)});
        (void)out;
        std::string count;
        test::WithTestDatabase(db, [&](fb::Database& d, fb::Transaction& t) {
            fb::Statement q(d, t);
            q.setSql("SELECT COUNT(*) FROM KS_SISAN");
            q.open();
            count = q.field(0u).asString();
            q.close();
        });
        return count;
    }

    byte mode = 0;   // set before SetUp: the connect mode
    std::string corp12, corp11, places;
    std::unique_ptr<TDataSentakuBox> box;
    SeamWorkers* workers = nullptr;
    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
};

// F6 on corp12 into a new folder chosen from the history: made with its parents, the backup restores to
// corp12's assets and ends in corp12's trailer, the data set is "保存中" while the thread runs.
TEST_F(DataHozonTest, SavesTheRowIntoANewFolderWithItsTrailer) {
    const std::string target = places + "/a/b/new";
    seedHistory({target, places + "/other"});
    open(corp12);
    std::string during;
    workers->beforeRun = [&](TBackupRestoreThread&) { during = status(corp12); };
    std::string caption, message;
    QColor colour;
    onLocationDialog([&](TFileOperationBox& d) {
        caption = d.windowTitle().toStdString();
        auto* label = d.findChild<QLabel*>("lblMain");
        message = label->text().toStdString();
        colour = label->palette().color(QPalette::WindowText);
        pressOk(d);
    });
    EXPECT_EQ(box->DataHozon(""), 1);
    EXPECT_EQ(caption, "データの保存");
    EXPECT_EQ(message, "選択中のデータを保存します。");
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_EQ(during, "4");
    EXPECT_EQ(status(corp12), "1");
    EXPECT_TRUE(ui->boxes().empty());
    const std::string fbk = target + "/vqacc.fbk";
    ASSERT_TRUE(fs::exists(fbk));
    EXPECT_EQ(trailer(fbk), "## TorveliZone\r\nSHOUGOU=デモ株式会社\r\nKISHU=2024/04/01\r\nKIMATU=2025/03/31\r\n"
                            "SIWAKE=0\r\nTOTALSIWAKE=0\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n");
    EXPECT_EQ(restoredAssets(fbk), "15");
    // Only the new backup stands in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vqacc.fbk"});
    // The place used is the first of the history now; other sections stay.
    const IniFile history(SysDef.IniFolder + "/history.ini");
    EXPECT_EQ(history.readString("DataBackFolder", "HIST1", ""), target);
    EXPECT_EQ(history.readString("DataBackFolder", "HIST2", ""), places + "/other");
    EXPECT_EQ(history.readString("Other", "KEEP", ""), "1");
}

// The refusals: nothing is written, the data set's state stays, the worker answers 0.
TEST_F(DataHozonTest, RefusalsWriteNothing) {
    const std::string existing = places + "/existing";
    fs::create_directories(existing);
    std::ofstream(existing + "/vqacc.fbk", std::ios::binary) << "an older backup";
    const std::string existingSha = fileSha256(existing + "/vqacc.fbk");
    struct Case {
        const char* name;
        std::string folder;                     // the row
        std::vector<std::string> history;       // the places offered, the first chosen
        std::function<void()> prepare;
        bool dialog;                            // the location dialog comes up
        ExpectedBox expected;
    };
    const std::vector<Case> cases = {
        {"temp folder", corp12, {SysDef.TempFolder}, {}, true,
         {.kind = BoxKind::MessageBox2, .text = "このフォルダは選択出来ません。他の場所を選んで下さい。"}},
        {"folder that cannot be made", corp12, {"/proc/zr-no-such/x"}, {}, true,
         {.kind = BoxKind::MessageBox2, .text = "バックアップフォルダの作成に失敗しました。"}},
        {"existing backup, cancelled", corp12, {existing}, {}, true,
         {.kind = BoxKind::MessageBox2,
          .text = "この場所には、同じ名前のバックアップファイルが既に存在します。\r上書きしますか？"}},
        {"no data file", corp11, {existing}, [&] { fs::remove(corp11 + "/rarev.uvu"); }, false,
         {.type = MsgDlgType::Warning, .text = "このフォルダには財務データがありません。\r"}},
        {"in use, stand-alone", sysDir + "/0003", {existing},
         [&] {
             IniFile ini(sysDir + "/0003/vqacc.ini");
             ini.writeString("DATASTS", "STATUS", "2");
         },
         false, {.kind = BoxKind::MessageDialog, .textContains = "このデータは使用中のため処理が行えません。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        seedHistory(c.history);
        if (c.prepare)
            c.prepare();
        const std::string before = status(c.folder);
        open(c.folder);
        ui->answer(mrCancel);
        if (c.dialog) {
            onLocationDialog([&](TFileOperationBox& d) {
                pressOk(d);
                // The temp folder brings the dialog back: then it is cancelled.
                if (c.history[0] == SysDef.TempFolder)
                    onLocationDialog(pressCancel);
            });
        }
        EXPECT_EQ(box->DataHozon(""), 0);
        EXPECT_TRUE(IsOneBox(*ui, c.expected));
        EXPECT_EQ(status(c.folder), before);
        EXPECT_FALSE(fs::exists(SysDef.TempFolder + "/vqacc.fbk"));
        EXPECT_EQ(fileSha256(existing + "/vqacc.fbk"), existingSha);
        box.reset();
    }
}

// A backup that fails (the database replaced by garbage after the checks): the thread's message and its
// detail in a warning box, -1, and the data set free again.
TEST_F(DataHozonTest, FailedBackupShowsTheThreadsMessageAndFreesTheDataSet) {
    const std::string target = places + "/failed";
    seedHistory({target});
    open(corp12);
    workers->beforeRun = [&](TBackupRestoreThread&) {
        std::ofstream(corp12 + "/rarev.uvu", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    };
    onLocationDialog(pressOk);
    ui->answer(mrOk).answer(mrYes);
    EXPECT_EQ(box->DataHozon(""), -1);
    // The backup's own report of the engine's error, then the thread's outcome.
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Error);
    const RecordedBox& last = ui->boxes().back();
    EXPECT_EQ(last.type, MsgDlgType::Warning);
    EXPECT_EQ(last.text, "データベースの保存に失敗しました。\rデータベースの保存処理を中止しました。");
    EXPECT_EQ(last.buttons, std::vector<int>{mrYes});
    EXPECT_EQ(status(corp12), "1");
    EXPECT_FALSE(fs::exists(target + "/vqacc.fbk"));
}

// The failure's box comes before the save lets go: while it is up the data set still says "保存中" and
// the progress window is still shown; afterwards the data set is free and the window gone.
TEST_F(DataHozonTest, TheFailureBoxIsShownBeforeTheSaveLetsGoOfTheDataSet) {
    const std::string target = places + "/failed";
    open(corp12);
    workers->beforeRun = [&](TBackupRestoreThread&) {
        std::ofstream(corp12 + "/rarev.uvu", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    };
    const std::string failed = "データベースの保存に失敗しました。\rデータベースの保存処理を中止しました。";
    LookingScriptedUi looking;
    ScopedService<UiService> lookingScope{looking};
    std::vector<std::string> seen;   // state and window at the failure's box
    looking.look = [&](const std::string& text) {
        if (text == failed)
            seen = {status(corp12), box->xAnimeProgressDialog1->Showing() ? "progress shown" : "progress closed"};
    };
    looking.answer(mrOk).answer(mrYes);   // the engine's report, then the run's failure
    EXPECT_EQ(box->DataHozon(target), -1);
    EXPECT_EQ(seen, (std::vector<std::string>{"4", "progress shown"}));
    EXPECT_EQ(looking.pendingAnswers(), 0u);
    EXPECT_EQ(status(corp12), "1");
    EXPECT_FALSE(box->xAnimeProgressDialog1->Showing());
}

// A folder the caller gives: an older backup there is replaced without a question; the data root's
// "temp" is refused.
TEST_F(DataHozonTest, CallerGivenFolderReplacesAnOlderBackupWithoutAsking) {
    const std::string target = places + "/given";
    fs::create_directories(target);
    std::ofstream(target + "/vqacc.fbk", std::ios::binary) << "an older backup";
    open(corp11);
    EXPECT_EQ(box->DataHozon(target + "/"), 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_NE(trailer(target + "/vqacc.fbk").find("SHOUGOU=旧版商事株式会社\r\n"), std::string::npos);
    EXPECT_EQ(restoredAssets(target + "/vqacc.fbk"), "2");

    ui->answer(mrOk);
    EXPECT_EQ(box->DataHozon(SysDef.TempFolder), 0);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = "このフォルダは選択出来ません。他の場所を選んで下さい。"}));
    EXPECT_FALSE(fs::exists(SysDef.TempFolder + "/vqacc.fbk"));
}

// ---- client/server ----------------------------------------------------------------------------------

// A client of the test server: the data root lies in the server's data area, the transfer's work files
// in its work area; the places saved to are this computer's.
class DataHozonServerTest : public DataHozonTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("hozon");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        mode = 1;
        DataHozonTest::SetUp();
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        DataHozonTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

// A data set another operator has open is saved only after the question, and then through the
// file-manager transfer into a folder of this computer, with the data set's trailer.
TEST_F(DataHozonServerTest, ADataSetInAnotherOperatorsUseIsSavedAfterTheQuestion) {
    fb::Database other;   // the other operator's session
    other.setName(SysDef.HostName + ":" + corp12 + "/rarev.uvu");
    other.addParam("user_name=CORVEL");
    other.addParam("password=tamrox");
    ASSERT_NO_THROW(other.connect());
    const std::string statusBefore = status(corp12);
    struct Case {
        const char* name;
        int answer;      // to the question
        int result;
        bool saved;
    };
    for (const Case& c : {Case{"ok", mrOk, 1, true}, Case{"cancel", mrCancel, 0, false}}) {
        SCOPED_TRACE(c.name);
        ui->clear();
        const std::string target = places + "/" + c.name;
        seedHistory({target});
        open(corp12);
        int remote = -1;
        workers->beforeRun = [&](TBackupRestoreThread& t) { remote = t.RemoteMode; };
        ui->answer(c.answer);
        if (c.saved)
            onLocationDialog(pressOk);
        EXPECT_EQ(box->DataHozon(""), c.result);
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = "このデータは他のオペレータが使用中です。保存しますか？"}));
        EXPECT_EQ(ui->boxes()[0].buttons, (std::vector<int>{mrOk, mrCancel}));
        EXPECT_EQ(status(corp12), statusBefore);
        EXPECT_TRUE(other.connected());
        const std::string fbk = target + "/vqacc.fbk";
        EXPECT_EQ(fs::exists(fbk), c.saved);
        if (c.saved) {
            EXPECT_EQ(remote, 1);
            // The server wrote the backup into its own work area; the client took it from the transfer.
            EXPECT_TRUE(fs::exists(TBackupRestoreThread::TransferWorkFile()));
            EXPECT_EQ(trailer(fbk), "## TorveliZone\r\nSHOUGOU=デモ株式会社\r\nKISHU=2024/04/01\r\nKIMATU=2025/03/31\r\n"
                                    "SIWAKE=0\r\nTOTALSIWAKE=0\r\nDATAVARSION=12.0.0\r\nGASSAN=0\r\nUSEMYNUMBER=0\r\n");
            EXPECT_EQ(restoredAssets(fbk), "15");
        } else {
            EXPECT_EQ(remote, -1) << "no backup ran";
            EXPECT_FALSE(fs::exists(target));
        }
        box.reset();
    }
}

TEST(DataHozonRules, TheTempFolderIsKnownWhateverItsSpelling) {
    struct Case {
        const char* folder;
        bool temp;
    };
    for (const Case& c : {Case{"/r/temp", true}, Case{"/r/temp/", true}, Case{"/r/./temp", true},
                          Case{"/r/x/../temp", true}, Case{"/R/TEMP", true}, Case{"/r/temp2", false},
                          Case{"/r", false}, Case{"", false}, Case{"　", false}}) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(hozon::IsTempFolder(c.folder, "/r/temp"), c.temp);
    }
}

} // namespace
} // namespace zr::testcat
