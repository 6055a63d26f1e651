// The restore of a received backup over a data set (stand-alone, the embedded engine, copies of the
// builder's data sets): the comparison and its box, the combined-kind refusals, the trial restore of a
// backup without information, a target without database, the shared receive folder, a data set in use
// elsewhere, and the catalogue row written afterwards. The received file is made here the way a send makes
// it: a backup of a data set by the engine with the information trailer of the backup thread.
#include "common/file_digest.h"
#include "common/test_server_user.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/demo_root.h"
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "common/built_data_root.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/fb/transaction.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace zr {
namespace {

namespace fs = std::filesystem;

// What the send writes behind its backup.
struct Trailer {
    std::string shougou = "ザルミ商事株式会社";
    std::string kishu = "2024/04/01";
    std::string kimatu = "2025/03/31";
    int siwake = 0;
    int totalSiwake = 0;
    int gassan = 0;
};

using test::fileSha256;

class RestoreReceivedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_NO_THROW(root = test::UseDemoRoot("corp12,cloud", tmp.path().toStdString()));
        sysDir = SysDef.SysDir;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        form = new TfmDataTusin();
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
        form->FSyoriType = 21;
        form->FTargetFolder = folder(1);
        form->FBackupFileName = "vuzaz.fbk";
        comR = tusin::ReceiveWorkFolder();
        fs::remove_all(comR);
        fs::create_directories(comR);
    }
    void TearDown() override {
        delete form.data();
        DM = nullptr;
        dm.reset();
        fs::remove_all(comR);
    }

    std::string folder(int rec) const {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", rec);
        return sysDir + "/" + name;
    }
    std::string database(int rec) const { return folder(rec) + "/rarev.uvu"; }
    std::string value(int rec, const std::string& sql) const { return test::QueryOnDatabase(database(rec), sql); }
    // The data module's catalogue transaction is left open by the catalogue read, as the receive
    // leaves it until its end: committed first, so that another connection sees what was written.
    std::string catalogue(const std::string& sql) const {
        fb::commitQuietly(dm->IBTransactionDEF);
        return test::QueryOnDatabase(sysDir + "/vqaccdef.fdb", sql);
    }
    // What a restore would change: the company and the number of assets.
    std::string contents(int rec) const {
        return value(rec, "SELECT SHOUGOU || '|' || (SELECT COUNT(*) FROM KS_SISAN) FROM ACCDEF1 WHERE REC=1");
    }

    // The received backup of data set `rec` in "ComR", with the trailer when one is given.
    void receive(int rec, const std::optional<Trailer>& t) {
        const std::string file = comR + "/vuzaz.fbk";
        // One backup per data set and test; each case gets a copy with its own trailer.
        const std::string bare = tmp.path().toStdString() + "/bare" + std::to_string(rec) + ".fbk";
        if (!fs::exists(bare)) {
            ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", database(rec), bare, false));
        }
        fs::copy_file(bare, file, fs::copy_options::overwrite_existing);
        if (t) {
            TBackupRestoreThread thread;
            thread.SHOUGOU = t->shougou;
            thread.KISHU = t->kishu;
            thread.KIMATU = t->kimatu;
            thread.SIWAKE = t->siwake;
            thread.TOTALSIWAKE = t->totalSiwake;
            thread.DATAVARSION = "12.0.0";
            thread.GASSAN = t->gassan;
            thread.WriteBackupInfo(file);
        }
    }
    static int status(const std::string& dataFolder) {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadIniFile("", dataFolder, rec);
        return rec.STATUS;
    }

    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root, sysDir, comR;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
};

TEST_F(RestoreReceivedTest, AnotherCompanyIsShownAndDecliningKeepsTheData) {
    receive(2, Trailer{});
    const std::string before = contents(1);
    (*ui).answer(mrCancel);
    EXPECT_FALSE(form->RestoreReceived(true));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果",
                               .text = "以下の項目に違いが検出されました。"}));
    const TMessageInfoRec& box = (*ui).boxes()[0].messageInfo;
    EXPECT_EQ(box.Kind, 2);
    EXPECT_EQ(box.Color, clRed);
    EXPECT_EQ(box.AgreeText, "データ復元処理の続行に同意します。");
    EXPECT_EQ(box.Position, poScreenCenter);
    EXPECT_EQ(box.Details, (std::vector<std::string>{"会社名に違いがありました。", "　【復元元】：ザルミ商事株式会社",
                                                     "　【復元先】：デモ株式会社", ""}));
    EXPECT_EQ(contents(1), before);
    EXPECT_FALSE(form->FReceiveDone);
    EXPECT_TRUE(form->FKeptDatabase.empty());
    EXPECT_EQ(status(folder(1)), 1);
}

TEST_F(RestoreReceivedTest, AgreeingRestoresAndWritesTheCatalogueRow) {
    receive(2, Trailer{});
    (*ui).answer(mrOk);
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_EQ((*ui).boxes().size(), 1u);
    EXPECT_TRUE(form->FReceiveDone);
    EXPECT_EQ(value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
    EXPECT_EQ(value(1, "SELECT COUNT(*) FROM KS_SISAN"), value(2, "SELECT COUNT(*) FROM KS_SISAN"));
    // The row of the data folder takes the received registered name; the other rows stay.
    EXPECT_EQ(catalogue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "ザルミ商事");
    EXPECT_EQ(catalogue("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "ザルミ商事");
    EXPECT_EQ(status(folder(1)), 1);
    // The data set in use waits beside it until the receive ends.
    ASSERT_FALSE(form->FKeptDatabase.empty());
    EXPECT_TRUE(fs::exists(form->FKeptDatabase));
    form->DropKeptDatabase();
    EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
}

TEST_F(RestoreReceivedTest, AFailureAfterTheRestorePutsTheKeptDataSetBack) {
    // As a receive does: the data set is kept before anything attaches to it.
    const std::string dbHash = fileSha256(database(1));
    const std::string iniHash = fileSha256(folder(1) + "/vqacc.ini");
    ASSERT_TRUE(form->KeepDataSet(folder(1)));
    receive(2, Trailer{});
    (*ui).answer(mrOk);
    ASSERT_TRUE(form->RestoreReceived(true));
    ASSERT_EQ(contents(1), contents(2));
    ASSERT_EQ(catalogue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "ザルミ商事");
    EXPECT_TRUE(form->PutBackKeptDatabase());
    EXPECT_EQ(fileSha256(database(1)), dbHash);
    EXPECT_EQ(fileSha256(folder(1) + "/vqacc.ini"), iniHash);
    EXPECT_EQ(catalogue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "デモ株式会社");
    EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
    EXPECT_FALSE(fs::exists(folder(1) + "/vqacc.ini.rcv_"));
}

// A receive cut off earlier left its kept copy: the next receive puts that data set back before it keeps
// it again, and never overwrites a kept copy that has to stay.
TEST_F(RestoreReceivedTest, AnEarlierReceivesKeptCopyIsSettledBeforeTheDataSetIsKeptAgain) {
    const std::string kept = database(1) + ".rcv_";
    fs::copy_file(database(2), kept);   // the data set as it was before the cut-off receive
    ASSERT_NE(contents(1), contents(2));
    const std::string asItWas = contents(2);
    ASSERT_TRUE(form->KeepDataSet(folder(1)));
    EXPECT_EQ(contents(1), asItWas);
    EXPECT_EQ(form->FKeptDatabase, folder(1) + "/.rarev.uvu.old-0-1");
    form->DropKeptDatabase();
    EXPECT_FALSE(fs::exists(kept));

    const std::string before = contents(1);
    std::ofstream(kept) << "not a database";
    EXPECT_FALSE(form->KeepDataSet(folder(1)));
    EXPECT_TRUE(form->FKeptDatabase.empty());
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
    EXPECT_EQ(contents(1), before);
}

TEST_F(RestoreReceivedTest, FewerJournalsAreADifferenceMoreAreNone) {
    test::ExecOnDatabase(database(1), "INSERT INTO SISETUMST (SCODE, SNAME, SIWAKECOUNT) VALUES ('99', 'x', 1234)");
    TDataInfomation reader;
    reader.UpdateIniFile(folder(1), "");
    TDataInfomationRec local;
    reader.ReadIniFile("", folder(1), local);
    ASSERT_GE(local.TOTALSIWAKE, 1234);
    // The received copy claims the same company and period.
    Trailer same;
    same.shougou = local.SHOUGOU;
    same.kishu = local.KISHU;
    same.kimatu = local.KIMATU;

    same.totalSiwake = local.TOTALSIWAKE + 1;
    receive(1, same);
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_TRUE((*ui).boxes().empty());
    form->DropKeptDatabase();

    same.totalSiwake = local.TOTALSIWAKE - 1;
    receive(1, same);
    (*ui).answer(mrCancel);
    EXPECT_FALSE(form->RestoreReceived(true));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog}));
    const auto comma = [](int n) {
        std::string s = std::to_string(n);
        for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
            s.insert(static_cast<std::size_t>(i), ",");
        return s;
    };
    EXPECT_EQ((*ui).boxes()[0].messageInfo.Details,
              (std::vector<std::string>{"仕訳件数(修正・削除仕訳含む)が減っています。",
                                        "　【復元元】：" + comma(local.TOTALSIWAKE - 1) + " 件",
                                        "　【復元先】：" + comma(local.TOTALSIWAKE) + " 件", ""}));
}

TEST_F(RestoreReceivedTest, ABackupWithoutInformationIsComparedFromItsTrialRestore) {
    receive(2, std::nullopt);
    const std::string before = contents(1);
    (*ui).answer(mrCancel);
    EXPECT_FALSE(form->RestoreReceived(true));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog}));
    EXPECT_EQ((*ui).boxes()[0].messageInfo.Details[1], "　【復元元】：ザルミ商事株式会社");
    EXPECT_TRUE(fs::exists(root + "/temp/rarev.uvu"));
    EXPECT_EQ(contents(1), before);

    (*ui).clear();
    (*ui).answer(mrOk);
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_EQ(value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
}

TEST_F(RestoreReceivedTest, AFolderWithoutDatabaseRestoresWithoutComparison) {
    const std::string fresh = sysDir + "/0009";
    form->FTargetFolder = fresh;
    receive(2, Trailer{});
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_EQ(test::QueryOnDatabase(fresh + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
    EXPECT_TRUE(form->FKeptDatabase.empty());
}

TEST_F(RestoreReceivedTest, CombinedDataSetsRefuseOtherKindsAndOrdinaryOnesTakeAny) {
    const std::string before = contents(1);
    struct Case {
        int open, received;
        const char* warning;
    } cases[] = {
        {1, 0, "現在の処理データは、合算データですが、受信したデータは、通常データなので、復元出来ません。"},
        {1, 2, "現在の処理データは、合算データですが、受信したデータは、合算本支店データなので、復元出来ません。"},
        {1, 10, "現在の処理データは、合算データですが、受信したデータは、分散データなので、復元出来ません。"},
        {2, 0, "現在の処理データは、合算本支店データですが、受信したデータは、通常データなので、復元出来ません。"},
        {2, 1, "現在の処理データは、合算本支店データですが、受信したデータは、合算データなので、復元出来ません。"},
        {2, 10, "現在の処理データは、合算本支店データですが、受信したデータは、分散データなので、復元出来ません。"},
    };
    Trailer same;
    same.shougou = "デモ株式会社";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.open) + " <- " + std::to_string(c.received));
        (*ui).clear();
        AccInf.GassanKbn = static_cast<byte>(c.open);
        same.gassan = c.received;
        receive(1, same);
        (*ui).answer(mrYes);
        EXPECT_FALSE(form->RestoreReceived(true));
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = c.warning, .buttons = std::vector<int>{mrYes}}));
        EXPECT_EQ(contents(1), before);
    }
    // Every kind is covered by the rule's table; here the one furthest from an ordinary data set.
    for (int received : {10}) {
        SCOPED_TRACE(received);
        (*ui).clear();
        AccInf.GassanKbn = 0;
        same.gassan = received;
        receive(1, same);
        EXPECT_TRUE(form->RestoreReceived(true));
        EXPECT_TRUE((*ui).boxes().empty());
        form->DropKeptDatabase();
    }
}

TEST_F(RestoreReceivedTest, TheSharedReceiveGoesIntoTheTemporaryReceiveFolder) {
    form->FSyoriType = 22;
    const std::string shared = root + "/temp/receive";
    fs::create_directories(shared);
    std::ofstream(shared + "/left-over.txt") << "x";
    const std::string before = contents(1);
    const std::string row = catalogue("SELECT ENTTEXT || '|' || PASNAME FROM DATALIST WHERE REC=1");
    receive(2, Trailer{});
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_EQ(test::QueryOnDatabase(shared + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"),
              "ザルミ商事株式会社");
    EXPECT_FALSE(fs::exists(shared + "/left-over.txt"));
    EXPECT_EQ(contents(1), before);
    EXPECT_EQ(catalogue("SELECT ENTTEXT || '|' || PASNAME FROM DATALIST WHERE REC=1"), row);
}

TEST_F(RestoreReceivedTest, ADataSetInUseElsewhereIsNotTouched) {
    receive(2, Trailer{});
    const std::string before = contents(1);
    fb::Database other;
    test::SetTestDatabase(other, database(1));
    other.connect();
    (*ui).answer(mrOk);
    EXPECT_FALSE(form->RestoreReceived(true));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "このデータは他のオペレータが使用中です。 ",
                               .buttons = std::vector<int>{mrOk}}));
    other.disconnect();
    EXPECT_EQ(contents(1), before);
}

// A catalogue that cannot be read stops a cloud-share restore before anything is touched, and the
// error reaches the caller (whose box says the receive failed) instead of passing for a refusal.
TEST_F(RestoreReceivedTest, AnUnreadableCatalogueIsPassedOnAndNothingIsRestored) {
    receive(2, Trailer{});
    const std::string before = contents(1);
    fb::commitQuietly(dm->IBTransactionDEF);
    test::ExecOnDatabase(sysDir + "/vqaccdef.fdb", "ALTER TABLE DATALIST DROP VER_TEXT");
    (*ui).answer(mrOk);
    EXPECT_ANY_THROW(form->RestoreReceived(true));
    EXPECT_EQ(contents(1), before);
    EXPECT_FALSE(form->FReceiveDone);
    for (const auto& box : (*ui).boxes())
        EXPECT_NE(box.text, "データの復元に失敗しました。\r復元処理を中止しました。");
}

// The relay-server receive's restore brings its list back: raised and shown again.
TEST_F(RestoreReceivedTest, ARelayReceivesRestoreShowsTheListAgain) {
    form->FSyoriType = 2;
    SysDef.DataDir = folder(1);
    form->FBackupFileName = "vuzaz.fbk";
    TPerfectGrid* grid = form->PerfectGrid1();
    if (grid->Rows() < 10)
        grid->SetRows(10);
    grid->setCurrentCell(2, 1);
    receive(2, Trailer{});
    ASSERT_FALSE(form->isVisible());
    (*ui).answer(mrOk);
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_TRUE(form->isVisible());
    form->DropKeptDatabase();
}

TEST_F(RestoreReceivedTest, AMissingReceivedFileAndARefusedRestore) {
    (*ui).answer(mrYes);
    EXPECT_FALSE(form->RestoreReceived(true));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "この場所には、バックアップファイル(vuzaz.fbk)がありませんでした。\r",
                               .buttons = std::vector<int>{mrYes}}));

    // A file that is no backup: the trial restore fails with the thread's warning and nothing else.
    (*ui).clear();
    std::ofstream(comR + "/vuzaz.fbk") << std::string(4096, 'x');
    const std::string before = contents(1);
    (*ui).answer(mrOk).answer(mrYes);
    EXPECT_FALSE(form->RestoreReceived(true));
    EXPECT_EQ(contents(1), before);
    // The engine's report, then the thread's warning; the refused trial is no failed restore.
    ASSERT_EQ((*ui).boxes().size(), 2u);
    EXPECT_EQ((*ui).boxes()[1].type, MsgDlgType::Warning);
    EXPECT_EQ((*ui).boxes()[1].text, "データベースの復元に失敗しました。\rデータベースの復元処理を中止しました。");
    EXPECT_EQ((*ui).boxes()[1].buttons, std::vector<int>{mrYes});
}

TEST_F(RestoreReceivedTest, TheComparisonsReadTheirRecordsAndRefuseEmptyOnes) {
    TDataInfomationRec empty;
    TDataInfomation::ClearDataInfoRec(empty);
    (*ui).answer(mrOk);
    EXPECT_FALSE(form->CompareDataInfo("復元", empty, folder(1)));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "復元処理元のデータ情報が不正です。\r"}));

    (*ui).clear();
    const std::string missing = sysDir + "/0042";
    EXPECT_TRUE(form->CompareDataInfo("復元", empty, missing));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_TRUE(form->CompareDataInfo("復元", empty, missing));   // a folder without database
    EXPECT_TRUE((*ui).boxes().empty());

    (*ui).answer(mrOk);
    EXPECT_FALSE(form->CompareRestoredData("復元", "127.0.0.1", folder(1), ""));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "復元処理元のデータパスが不正です。\r"}));
    (*ui).clear();
    (*ui).answer(mrOk);
    EXPECT_FALSE(form->CompareRestoredData("復元", "127.0.0.1", "", folder(2)));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "復元処理先のデータパスが不正です。"}));

    // The same data set on both sides: nothing differs.
    (*ui).clear();
    EXPECT_TRUE(form->CompareRestoredData("復元", "127.0.0.1", folder(1), folder(1)));
    EXPECT_TRUE((*ui).boxes().empty());
}

} // namespace
} // namespace zr

namespace zr {
namespace {

TEST_F(RestoreReceivedTest, TheCatalogueRowOfAStandAloneDataFolder) {
    const std::string sys = sysDir + "/vqaccdef.fdb";
    test::ExecOnDatabase(sys, "UPDATE OR INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, PASNAME) VALUES (12, 10000, "
                              "'old', '" + sysDir + "/0012') MATCHING (REC)");
    test::ExecOnDatabase(sys, "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME) VALUES (12, 1, 10000, "
                              "'old', '" + sysDir + "/0012/03')");
    test::ExecOnDatabase(sys, "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME) VALUES (12, 2, 10000, "
                              "'old', '" + sysDir + "/0012/003')");
    struct Case {
        std::string folder;
        const char* gassan;
        std::string written;   // the query that reads the written name back; empty: nothing written
        std::optional<ExpectedBox> box;
    } cases[] = {
        {sysDir + "/0012", "0", "SELECT ENTTEXT FROM DATALIST WHERE REC=12", std::nullopt},
        {sysDir + "/0012/03", "10", "SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=12 AND ROWNO=1", std::nullopt},
        {sysDir + "/0012/003", "10", "SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=12 AND ROWNO=2", std::nullopt},
        {sysDir + "/0012/0003x", "10", "",
         ExpectedBox{.type = MsgDlgType::Error, .text = "C_DATALISTが更新出来ません。(1)", .buttons = std::vector<int>{mrYes}}},
        {sysDir + "/0012/04", "10", "",
         ExpectedBox{.type = MsgDlgType::Error, .text = "C_DATALISTが更新出来ません。(2)", .buttons = std::vector<int>{mrYes}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        (*ui).clear();
        if (c.box)
            (*ui).answer(mrYes);
        form->FGassanKbn = c.gassan;
        TDataSentakuRec row;
        row.REC = 1;   // the row's own number is not what is written to
        row.PASNAME = c.folder;
        row.ENTTEXT = "新しい名前";
        row.NENDO = 7;
        row.KISHU = date::encode(2024, 4, 1);
        row.KIMATU = date::encode(2025, 3, 31);
        form->FDataRows.assign(1, row);
        EXPECT_NO_THROW(form->UpdateDataListRecord(0));
        if (c.box) {
            EXPECT_TRUE(IsOneBox(*ui, *c.box));
        } else {
            EXPECT_TRUE((*ui).boxes().empty());
        }
        if (!c.written.empty()) {
            EXPECT_EQ(catalogue(c.written), "新しい名前");
        }
    }
    // Nothing else was written.
    EXPECT_EQ(catalogue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "デモ株式会社");
    // A blank folder is refused before anything is written.
    form->FDataRows[0].PASNAME = " 　";
    try {
        form->UpdateDataListRecord(0);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "データフォルダパスが不正です。\r処理を中止します。");
    }
}

} // namespace
} // namespace zr

// ---- client/server: the data sets on the private Firebird server ------------------------------------

namespace zr {
namespace {

// A value of the test server's settings ("" when the test command started no server).
std::string serverSetting(const std::string& key) {
    return net::testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env")[key];
}

class RestoreReceivedServerTest : public RestoreReceivedTest {
protected:
    void SetUp() override {
        RestoreReceivedTest::SetUp();
        if (HasFatalFailure())
            return;
        host = serverSetting("ZR_FB_SERVER");
        const std::string data = serverSetting("ZR_FB_SERVER_DATA");
        const std::string work = serverSetting("ZR_FB_SERVER_WORK");
        ASSERT_FALSE(host.empty() || data.empty() || work.empty())
            << "no Firebird test server: run the tests through tools/test.sh";
        // The received backup is made here, before the server holds anything of the copy.
        receive(2, Trailer{});
        delete form.data();
        dm->IBDatabaseDEF.disconnect();
        const std::string name = "recv" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        serverRoot = data + "/" + name;
        fs::copy(root, serverRoot, fs::copy_options::recursive);
        test::shareWithTestServer(serverRoot);
        root = serverRoot;
        sysDir = root + "/data";
        SysDef.DataRoot = root;
        SysDef.SysDir = sysDir;
        SysDef.TempFolder = root + "/temp";
        SysDef.BackupWorkFolder = work + "/" + name;
        SysDef.HostName = host;
        ConnectMode = 1;
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        // The catalogue names the copies' folders.
        for (int rec : {1, 2})
            serverExec(sysDir + "/vqaccdef.fdb",
                       "UPDATE DATALIST SET PASNAME='" + folder(rec) + "' WHERE REC=" + std::to_string(rec));
        form = new TfmDataTusin();
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
        form->FSyoriType = 21;
        form->FTargetFolder = folder(1);
        form->FBackupFileName = "vuzaz.fbk";
    }
    void TearDown() override {
        RestoreReceivedTest::TearDown();
        if (!serverRoot.empty())
            fs::remove_all(serverRoot);
        if (!SysDef.BackupWorkFolder.empty())
            fs::remove_all(SysDef.BackupWorkFolder);
    }

    // Through the server, which holds the files.
    void serverExec(const std::string& path, const std::string& sql) {
        fb::Database db;
        test::SetTestDatabase(db, host + ":" + path);
        db.connect();
        fb::Transaction t(db);
        t.start();
        fb::Statement s(db, t);
        s.setSql(sql);
        s.execute();
        t.commit();
    }
    std::string serverQuery(const std::string& path, const std::string& sql) {
        fb::Database db;
        test::SetTestDatabase(db, host + ":" + path);
        db.connect();
        fb::Transaction t(db);
        t.start();
        fb::Statement s(db, t);
        s.setSql(sql);
        s.open();
        const std::string v = s.eof() ? std::string() : s.field(0u).asString();
        s.close();
        t.commit();
        return v;
    }

    static inline int counter = 0;
    std::string host, serverRoot;
};

TEST_F(RestoreReceivedServerTest, TheCatalogueTableFollowsTheSystemDataFolder) {
    const std::string sys = sysDir + "/vqaccdef.fdb";
    const std::string elsewhere = root + "/elsewhere/0001";
    serverExec(sys, "UPDATE OR INSERT INTO DATAPLACEMAN (REC, ORDERKBN, NAME, PATH) VALUES (77, 0, 'x', '" + root +
                        "/elsewhere') MATCHING (REC)");
    serverExec(sys, "UPDATE OR INSERT INTO DATALIST_EX (DATAPLACEREC, REC, GROUPID, ENTTEXT, PASNAME) VALUES (77, 1, "
                    "10000, 'old', '" + elsewhere + "') MATCHING (DATAPLACEREC, REC)");
    struct Case {
        std::string folder;
        std::string query;
    } cases[] = {
        {folder(1), "SELECT ENTTEXT FROM DATALIST WHERE REC=1"},
        {elsewhere, "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=77 AND REC=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TDataSentakuRec row;
        row.PASNAME = c.folder;
        row.ENTTEXT = "新しい名前";
        row.KISHU = date::encode(2024, 4, 1);
        row.KIMATU = date::encode(2025, 3, 31);
        form->FDataRows.assign(1, row);
        EXPECT_NO_THROW(form->UpdateDataListRecord(0));
        fb::commitQuietly(dm->IBTransactionDEF);
        EXPECT_EQ(serverQuery(sys, c.query), "新しい名前");
    }
    EXPECT_EQ(serverQuery(sys, "SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "ザルミ商事");
    EXPECT_TRUE((*ui).boxes().empty());
}

TEST_F(RestoreReceivedServerTest, AnotherAttachmentStopsTheRestoreAndARoundTripReplacesTheDataSet) {
    const std::string target = folder(1) + "/rarev.uvu";
    {
        fb::Database other;
        test::SetTestDatabase(other, host + ":" + target);
        other.connect();
        (*ui).answer(mrOk);
        EXPECT_FALSE(form->RestoreReceived(true));
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "このデータは他のオペレータが使用中です。 ",
                                   .buttons = std::vector<int>{mrOk}}));
    }
    EXPECT_EQ(serverQuery(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "デモ株式会社");

    (*ui).clear();
    (*ui).answer(mrOk);   // the comparison: another company
    EXPECT_TRUE(form->RestoreReceived(true));
    EXPECT_EQ(serverQuery(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
    fb::commitQuietly(dm->IBTransactionDEF);
    EXPECT_EQ(serverQuery(sysDir + "/vqaccdef.fdb", "SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "ザルミ商事");
    ASSERT_FALSE(form->FKeptDatabase.empty());
    form->DropKeptDatabase();
    EXPECT_FALSE(fs::exists(target + ".rcv_"));
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// The start-up recovery of a cut-off receive on the server: the kept copy is put back through the
// server's file procedures.
TEST_F(RestoreReceivedServerTest, ACutOffReceivesKeptCopyIsPutBackThroughTheServer) {
    const std::string target = folder(1) + "/rarev.uvu";
    ASSERT_TRUE(dm->FCopy(folder(2) + "/rarev.uvu", target + ".rcv_", 1));
    ASSERT_EQ(serverQuery(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "デモ株式会社");
    // The catalogue names only the copies' folders (its other rows name the builder's, off the server).
    serverExec(sysDir + "/vqaccdef.fdb", "DELETE FROM DATALIST WHERE REC > 2");
    dm->IBDatabaseDEF.disconnect();
    dm->RecoverRestores();
    EXPECT_EQ(serverQuery(target, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
    EXPECT_FALSE(fs::exists(target + ".rcv_"));
    EXPECT_TRUE((*ui).boxes().empty());
}

} // namespace
} // namespace zr
