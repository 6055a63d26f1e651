// The data-damage check behind the framework hook, on the builder's data sets: a sound, a damaged and a
// held database; and the cloud-share exchange around the choice and the close-down.
#include "app/wizard_data_fixture.h"
#include "common/build_dirs.h"

#include "common/one_box.h"
#include "common/backup_test_support.h"
#include "data/uAccDM.h"
#include "data/uAccServices.h"
#include "platform/ini_file.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <fstream>

namespace zr {
namespace {

using test::selection;
using test::WizardDataTest;

const char* const kDamagedText = "データ検証の結果、このデータは破損している恐れがあります。\r"
                                 "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
                                 "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";

struct DamageCase {
    const char* name;
    bool damage;         // spoil a data page first
    bool held;           // another process holds the database during the check
    bool silent;
    const char* host;
    bool sound;          // the hook's answer
    bool box;
    const char* dataStatus;
    const char* folderStatus;
};

class DamageCheckTest : public WizardDataTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageCheckTest, MarksOnlyADatabaseFoundDamaged) {
    const DamageCase& c = GetParam();
    start();
    const std::string db = folder(1) + "/rarev.uvu";
    if (c.damage) {
        ASSERT_TRUE(testdm::backuptest::damageDataPage(db));
    }
    std::unique_ptr<testdm::backuptest::Holder> holder;
    if (c.held) {
        holder = std::make_unique<testdm::backuptest::Holder>(db);
        ASSERT_TRUE(holder->attached()) << holder->output();
    }
    ASSERT_TRUE(OnDataHasonCheck) << "the main form installed its check";
    if (c.box)
        ui->answer(mrOk);
    // Forced, as the data module's callers that insist on a check call it.
    EXPECT_EQ(DM->DataHasonCheck(c.host, folder(1), c.silent ? 1 : 0, 1), c.sound ? 1 : 0);
    holder.reset();

    ASSERT_EQ(ui->boxes().size(), c.box ? 1u : 0u);
    if (c.box) {
        EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Error);
        EXPECT_EQ(ui->boxes()[0].text, kDamagedText);
    }
    EXPECT_EQ(SysDef.DataHasonState, c.sound ? 0 : 1);
    EXPECT_EQ(query(sysDb(), "SELECT DATA_STATUS FROM DATALIST WHERE REC=1"), c.dataStatus);
    EXPECT_EQ(query(sysDb(), "SELECT COUNT(*) FROM DATALIST WHERE DATA_STATUS=1"), std::string(c.dataStatus) == "1" ? "1" : "0")
        << "no other row is marked";
    EXPECT_EQ(statusOf(1), c.folderStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageCheckTest,
    ::testing::Values(DamageCase{"sound", false, false, false, "", true, false, "0", "1"},
                      DamageCase{"damaged", true, false, false, "", false, true, "1", "10"},
                      DamageCase{"damaged_loopback_host", true, false, false, "127.0.0.1", false, true, "1", "10"},
                      DamageCase{"damaged_silent", true, false, true, "", false, false, "1", "10"},
                      DamageCase{"held_elsewhere", false, true, false, "", true, false, "0", "1"},
                      DamageCase{"damaged_but_held", true, true, false, "", true, false, "0", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged member of a combined data set marks its own catalogue row, not its parent's.
TEST_F(WizardDataTest, DamagedMemberOfACombinedDataSetMarksTheMemberRow) {
    start();
    const std::string member = folder(1) + "/0002";
    std::filesystem::create_directories(member);
    std::filesystem::copy_file(folder(1) + "/rarev.uvu", member + "/rarev.uvu");
    ASSERT_TRUE(testdm::backuptest::damageDataPage(member + "/rarev.uvu"));
    exec(sysDb(), "INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME) VALUES (1, 2, 10000, '" + member + "')");
    EXPECT_EQ(DM->DataHasonCheck("", member, 1, 1), 0);
    EXPECT_TRUE(ui->boxes().empty()) << "silent";
    EXPECT_EQ(SysDef.DataHasonState, 1);
    EXPECT_EQ(query(sysDb(), "SELECT DATA_STATUS FROM CHILD_DATALIST WHERE REC=1 AND ROWNO=2"), "1");
    EXPECT_EQ(query(sysDb(), "SELECT DATA_STATUS FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(IniFile(member + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "10");
    EXPECT_EQ(statusOf(1), "1") << "the parent's status file is untouched";
}

// The cloud-share transfers of the data communication, recorded.
struct TusinLog {
    std::vector<std::string> calls;
    std::int32_t receiveAnswer = 0;
    std::int32_t sendAnswer = 0;
    std::vector<std::string> windowsDuringSend;   // titles of the windows on screen while the upload runs
};

std::vector<std::string> visibleWindowTitles() {
    std::vector<std::string> titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            titles.push_back(w->windowTitle().toStdString());
    return titles;
}

class RecordingTusin : public IDataTusin {
public:
    explicit RecordingTusin(TusinLog& log) : log_(log) {}
    std::int32_t CloudShareReceive(const std::string& Folder, std::int32_t Mode, std::int32_t Option) override {
        log_.calls.push_back("receive " + Folder + " " + std::to_string(Mode) + " " + std::to_string(Option));
        return log_.receiveAnswer;
    }
    std::int32_t CloudShareSend(const std::string& Folder, const std::string& Extra, std::int32_t Mode) override {
        log_.calls.push_back("send " + Folder + " [" + Extra + "] " + std::to_string(Mode));
        log_.windowsDuringSend = visibleWindowTitles();
        return log_.sendAnswer;
    }
    std::int32_t CloudShareReceiveKyoyu(const std::string& Folder, std::int32_t Auto) override {
        log_.calls.push_back("receive-kyoyu " + Folder + " " + std::to_string(Auto));
        return 1;
    }
    std::int32_t CloudShareRelease(const std::string& Folder) override {
        log_.calls.push_back("release " + Folder);
        return 1;
    }
    std::string ReceiveFolder() const override { return {}; }

private:
    TusinLog& log_;
};

class CloudShareTest : public WizardDataTest {
protected:
    void SetUp() override {
        WizardDataTest::SetUp();
        tusinMaker = std::make_unique<ScopedService<Maker<IDataTusin>>>(
            makerFn<IDataTusin>([this] { return std::make_unique<RecordingTusin>(tusin); }));
    }
    void TearDown() override {
        WizardDataTest::TearDown();
        tusinMaker.reset();
    }
    std::unique_ptr<ScopedService<Maker<IDataTusin>>> tusinMaker;
    void chooseAndClose(int rec) {
        start();
        next();
        selection().answers = {{mrOk, folder(rec)}};
        form->btnDataSentakuClick();
        EXPECT_TRUE(form->DataConnected);
        form->close();
    }
    TusinLog tusin;
};

TEST_F(CloudShareTest, DataSetWithoutCloudAreaNeverCallsTheTransfers) {
    chooseAndClose(1);
    EXPECT_TRUE(tusin.calls.empty());
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(CloudShareTest, CloudDataSetIsReceivedOnChoiceAndSentOnClose) {
    exec(folder(1) + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=1");
    chooseAndClose(1);
    EXPECT_EQ(tusin.calls, (std::vector<std::string>{"receive " + folder(1) + " 1 0", "send " + folder(1) + " [] 1"}));
    EXPECT_EQ(statusOf(1), "1");
    // The closing wizard's progress window stays on screen while the upload runs, and goes with it.
    const std::string progress = "クラウドシェア送信中";
    EXPECT_NE(std::find(tusin.windowsDuringSend.begin(), tusin.windowsDuringSend.end(), progress),
              tusin.windowsDuringSend.end());
    const auto after = visibleWindowTitles();
    EXPECT_EQ(std::find(after.begin(), after.end(), progress), after.end());
}

// An upload that fails at the close still gives the data set back and logs the operator off.
TEST_F(CloudShareTest, FailedSendAtCloseStillReleasesTheDataSet) {
    exec(folder(1) + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=1");
    tusin.sendAnswer = 4;
    chooseAndClose(1);
    EXPECT_EQ(tusin.calls, (std::vector<std::string>{"receive " + folder(1) + " 1 0", "send " + folder(1) + " [] 1"}));
    EXPECT_FALSE(form->DataConnected);
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(statusOf(1), "1");
    EXPECT_EQ(logonRowCount(), 0);
}

TEST_F(CloudShareTest, FailedReceiveOpensTheSelectionAgain) {
    exec(folder(1) + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=1");
    tusin.receiveAnswer = 3;
    start();
    next();
    selection().answers = {{mrOk, folder(1)}, {mrCancel, ""}};
    form->btnDataSentakuClick();
    EXPECT_EQ(tusin.calls, std::vector<std::string>{"receive " + folder(1) + " 1 0"});
    EXPECT_TRUE(selection().answers.empty()) << "the selection opened again";
    EXPECT_FALSE(form->DataConnected);
    EXPECT_TRUE(form->DataInfoEmpty());
    EXPECT_EQ(SysDef.DataDir, "");
}

// The builder's cloud-share data set as it stands: its own area line brings the exchange, no test edit.
class BuiltCloudSetTest : public CloudShareTest {
protected:
    BuiltCloudSetTest() { builtSets = "cloud"; }
};

TEST_F(BuiltCloudSetTest, ChoosingItReceivesItsFolderAndClosingSendsIt) {
    ASSERT_EQ(query(folder(1) + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
    chooseAndClose(1);
    EXPECT_EQ(tusin.calls, (std::vector<std::string>{"receive " + folder(1) + " 1 0", "send " + folder(1) + " [] 1"}));
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(statusOf(1), "1");
}

TEST_F(CloudShareTest, DistributorVariantSkipsTheExchange) {
    exec(folder(1) + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=1");
    start();
    OemKind = 1;
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    EXPECT_TRUE(form->DataConnected);
    form->close();
    EXPECT_TRUE(tusin.calls.empty());
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// Row 1 as shared data: the catalogue names a shared folder, the data folder is its local working copy.
class SharedDataTest : public WizardDataTest {
protected:
    void SetUp() override {
        WizardDataTest::SetUp();
        exec(sysDb(), "UPDATE DATALIST SET NETDRIVE=1, KYOYULOCK=0, PASNAME='" + (tmp / "share/0001") + "' WHERE REC=1");
    }
};

TEST_F(SharedDataTest, NotFetchedWithoutTheAutomaticSettingSaysSoAndOpensTheSelectionAgain) {
    start();
    SysDef.KyoyuDataAuto = 0;
    next();
    selection().answers = {{mrOk, folder(1)}, {mrCancel, ""}};
    ui->answer(mrOk);
    form->btnDataSentakuClick();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "このデータは共有取得が行われていません。データ選択画面を開きます。"}));
    EXPECT_EQ(selection().params.size(), 2u);
    EXPECT_EQ(statusOf(1), "1") << "the refused data set is not left marked in use";
    EXPECT_EQ(SysDef.DataDir, "");
    EXPECT_FALSE(form->DataConnected);
    EXPECT_TRUE(form->DataInfoEmpty());
}

// The automatic fetch from a shared folder that is not there: the catalogue control says the share may
// be down or its area gone, and nothing is opened.
TEST_F(SharedDataTest, AutomaticFetchFromAnUnreachableShareSaysSoAndOpensNothing) {
    start();
    SysDef.KyoyuDataAuto = 1;
    next();
    selection().answers = {{mrOk, folder(1)}, {mrCancel, ""}};
    ui->answer(mrOk);
    form->btnDataSentakuClick();
    ASSERT_TRUE(IsOneBox(*ui, {.text = "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。\r"
                                       "共有データパス: " + (tmp / "share/0001")}));
    EXPECT_FALSE(form->DataConnected);
    EXPECT_EQ(statusOf(1), "1");
    EXPECT_TRUE(form->DataInfoEmpty());
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// Row 1 as shared data already fetched into its local working folder.
class FetchedSharedDataTest : public WizardDataTest {
protected:
    void SetUp() override {
        WizardDataTest::SetUp();
        exec(sysDb(), "UPDATE DATALIST SET NETDRIVE=1, KYOYULOCK=1, PASNAME='" + (tmp / "share/0001") + "' WHERE REC=1");
    }
    void chooseFetched() {
        start();
        SysDef.KyoyuDataAuto = 1;
        next();
        selection().answers = {{mrOk, folder(1)}};
        form->btnDataSentakuClick();
        ASSERT_TRUE(form->DataConnected) << "fetched data opens without another fetch";
        EXPECT_TRUE(ui->boxes().empty());
    }
};

// The close stores the fetched data set back into its shared folder without a word: the shared folder
// holds the database afterwards, the catalogue row is no longer fetched, the data set is free.
TEST_F(FetchedSharedDataTest, CloseStoresTheDataBackIntoTheSharedFolder) {
    chooseFetched();
    const std::string shared = tmp / "share/0001";
    EXPECT_FALSE(std::filesystem::exists(shared + "/rarev.uvu"));
    form->close();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(query(sysDb(), "SELECT KYOYULOCK FROM DATALIST WHERE REC=1"), "0");
    ASSERT_TRUE(std::filesystem::exists(shared + "/rarev.uvu"));
    EXPECT_EQ(query(shared + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), "デモ株式会社");
    EXPECT_TRUE(std::filesystem::exists(shared + "/vqacc.ini"));
    EXPECT_EQ(logonRowCount(), 0);
}

TEST_F(FetchedSharedDataTest, DamagedDataIsNotStoredBackAndNothingIsSaid) {
    chooseFetched();
    SysDef.DataHasonState = 1;
    form->close();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(statusOf(1), "1");
    EXPECT_EQ(logonRowCount(), 0);
}

} // namespace
} // namespace zr

namespace zr {
namespace {

std::string testServer() {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ZR_FB_SERVER=", 0) == 0)
            return line.substr(13);
    return {};
}

// The catalogue row's lock of a cloud-shared data set: written only in client/server use, through the
// test server that holds the system database.
class CloudLockTest : public WizardDataTest {
protected:
    std::string dataLock() {
        std::string v;
        fb::TransactionScope tx(DM->IBTransactionDEF);
        DM->IBSQLDEF.setSql("SELECT DATALOCK FROM DATALIST WHERE REC=1");
        DM->IBSQLDEF.open();
        v = DM->IBSQLDEF.eof() ? std::string() : DM->IBSQLDEF.field("DATALOCK").asString();
        DM->IBSQLDEF.close();
        tx.commit();
        return v;
    }
};

TEST_F(CloudLockTest, ClientServerTakesAndReleasesTheRowLockStandAloneWritesNothing) {
    const std::string host = testServer();
    if (host.empty())
        FAIL() << "no Firebird test server: run the tests through tools/test.sh";
    start();
    SysDef.DataDir = folder(1);
    // Stand-alone: nothing to write, and nothing written.
    EXPECT_TRUE(SetCloudDataLock(true));
    EXPECT_EQ(dataLock(), "0");

    DM->IBDatabaseDEF.disconnect();
    ConnectMode = 1;
    SysDef.HostName = host;
    ASSERT_TRUE(DM->fnAccDefConnected(host, 1));
    EXPECT_TRUE(SetCloudDataLock(true));
    EXPECT_EQ(dataLock(), "10") << "the operator's code without the group";
    EXPECT_TRUE(SetCloudDataLock(false));
    EXPECT_EQ(dataLock(), "0");

    SysDef.DataDir = "　 ";
    EXPECT_FALSE(SetCloudDataLock(true)) << "no data set";
    EXPECT_TRUE(ui->boxes().empty());
    ConnectMode = 0;
}

} // namespace
} // namespace zr
