// The data-set receive end to end (stand-alone, the embedded engine, copies of the builder's data sets)
// against the loopback membership and relay FTP fakes: a cloud-share receive that replaces the data set
// in use and records the server time, the refusals before anything is requested, the failures of every
// step (after which the data set in use is byte for byte as before and the area is released only when
// this receive took it), the combined-data settings the received data set keeps, and the wait window's
// step boxes. The transfer file is made here from a backup of another data set with the backup thread's
// trailer, the LHA writer and the file cipher under the transfer's pass phrase.
#include "common/file_digest.h"
#include "common/test_server_user.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WaitMess.h"
#include "comm/demo_root.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/fb/environment.h"
#include "platform/fb/transaction.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = net::testenv;

const std::string ServiceNow = "2024/06/10 09:15:30";
const std::string Password = "abc123";

using test::fileSha256;

// A step clock that also notes the wait window's step boxes at every pause.
struct BoxState {
    std::string caption;
    bool checked;
    TColor color;
    bool visible;
};
class WatchingClock : public tusin::TStepClock {
public:
    void Pause(int Milliseconds) override {
        Pauses.push_back(Milliseconds);
        if (Milliseconds != tusin::StepPauseMilliseconds)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<TfmWaitMess*>(w); wait && wait->isVisible()) {
                std::vector<BoxState> boxes;
                for (int i = 1; i <= 5; ++i) {
                    QCheckBox* b = wait->CheckBox(i);
                    const QColor c = b->palette().color(QPalette::WindowText);
                    boxes.push_back({b->text().toStdString(), b->isChecked(),
                                     static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16)),
                                     b->isVisibleTo(wait)});
                }
                Windows.push_back({wait->width(), wait->height()});
                Steps.push_back(boxes);
            }
    }
    std::vector<int> Pauses;
    std::vector<std::vector<BoxState>> Steps;
    std::vector<std::pair<int, int>> Windows;
};

// What a transfer file is made of, and what is wrong with it.
struct Make {
    std::optional<std::string> shougou{};   // the trailer's company (the data set's own when empty)
    std::string member{};                   // the archive's member; the backup name when empty
    bool flipByte = false;
    bool garbage = false;                 // a backup the restore refuses
    bool empty = false;
    int gassan = 0;
};

class ReceiveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_NO_THROW(root = test::UseDemoRoot("corp12,cloud", tmp.path().toStdString()));
        sysDir = SysDef.SysDir;
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TusinFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 10;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        form = new TfmDataTusin();
        auto clock = std::make_unique<WatchingClock>();
        watch = clock.get();
        form->Clock = std::move(clock);
        comR = tusin::ReceiveWorkFolder();
        fs::remove_all(comR);

        // The data set in use: folder 1, its communication values as the caller read them.
        id = "RV" + testenv::uniqueToken();
        AccInf.WEB_HOLDER = id;
        AccInf.PASWORD = Password;
        AccInf.CLOUD_LINE = 3;
        home = testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;
    }
    void TearDown() override {
        delete form.data();
        DM = nullptr;
        dm.reset();
        fs::remove_all(comR);
        if (!testenv::fake("ZR_NET_MEMBER_STATE").empty() && registered) {
            changeService([&](QJsonObject& ids) { ids.remove(QString::fromStdString(id)); });
            testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
                QJsonObject users = state.value("users").toObject();
                users.remove(QString::fromStdString(id));
                state["users"] = users;
            });
        }
        fs::remove_all(home);
        z5AppInfo::AppInfo = savedAppInfo;
    }

    std::string folder(int rec) const {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", rec);
        return sysDir + "/" + name;
    }
    std::string database(int rec) const { return folder(rec) + "/rarev.uvu"; }
    // A database as this test reaches it: through the server that holds it, when one does.
    std::string reach(const std::string& path) const { return serverHost.empty() ? path : serverHost + ":" + path; }
    std::string value(int rec, const std::string& sql) const { return test::QueryOnDatabase(reach(database(rec)), sql); }
    void exec(int rec, const std::string& sql) const { test::ExecOnDatabase(reach(database(rec)), sql); }
    std::string catalogueRow(int rec) const {
        fb::commitQuietly(dm->IBTransactionDEF);
        return test::QueryOnDatabase(reach(sysDir + "/vqaccdef.fdb"),
                                     "SELECT ENTTEXT || '|' || PASNAME || '|' || NENDO FROM DATALIST WHERE REC=" +
                                         std::to_string(rec));
    }

    void changeService(const std::function<void(QJsonObject&)>& change) {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("ids").toObject();
            change(all);
            state["ids"] = all;
        });
    }
    // The service knows the ID with area 3 holding data sent with `sendPassword`; `overrides` per code.
    void registerId(const std::string& sendPassword = Password, const QJsonObject& overrides = {}) {
        registered = true;
        const QJsonObject area{{"name", "ザルミ商事"},        {"term", "5"},
                               {"start", "2024/04/01"},      {"end", "2025/03/31"},
                               {"send_time", "2024/06/01 08:00:00"}, {"receive_time", "0000/00/00 00:00:00"},
                               {"password", QString::fromStdString(sendPassword)}, {"version", "1200"},
                               {"share", "1"}};
        changeService([&](QJsonObject& ids) {
            ids[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"},
                                                          {"now", QString::fromStdString(ServiceNow)},
                                                          {"areas", QJsonObject{{"3", area}}},
                                                          {"overrides", overrides}};
        });
    }
    void ftpFaults(const QJsonArray& faults) {
        testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject users = state.value("users").toObject();
            users[QString::fromStdString(id)] = QJsonObject{{"passwords", QJsonArray{"relay-pw"}}, {"faults", faults}};
            state["users"] = users;
        });
    }

    // The transfer file of data set `rec` on the server, as a send leaves it in area 3.
    void putTransferFile(int rec, bool relay, const Make& m = Make{}) {
        const std::string work = tmp.path().toStdString() + "/send";
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string backupName = m.member.empty() ? (relay ? "vqacc.fbk" : "vuzaz.fbk") : m.member;
        const std::string backup = work + "/" + backupName;
        if (m.garbage) {
            std::ofstream(backup) << std::string(8192, 'x');
        } else {
            ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", database(rec), backup, false));
        }
        TBackupRestoreThread trailer;
        trailer.SHOUGOU = m.shougou.value_or(value(rec, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"));
        trailer.KISHU = "2024/04/01";
        trailer.KIMATU = "2025/03/31";
        trailer.DATAVARSION = "12.0.0";
        trailer.GASSAN = m.gassan;
        trailer.WriteBackupInfo(backup);
        const std::string archive = work + "/transfer.lzh";
        ASSERT_EQ(lha::createArchive(archive, backup), lha::Result::Ok);
        const std::string name = relay ? "vqacc.wen" : "vuzaz.wen";
        fs::create_directories(home + "/03");
        const std::string remote = home + "/03/" + name;
        if (m.empty) {
            std::ofstream(remote, std::ios::trunc).flush();
            return;
        }
        file_cipher::EncryptFile(archive, remote, std::string(tusin::kTransferPassPrefix) + Password, 1000);
        if (m.flipByte) {
            std::fstream f(remote, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(static_cast<std::streamoff>(fs::file_size(remote) / 2));
            const char c = static_cast<char>(f.get() ^ 0x5a);
            f.seekp(static_cast<std::streamoff>(fs::file_size(remote) / 2));
            f.put(c);
        }
    }

    // Data set `rec` sent into area 3 by the send procedure as its own operator sends it: the data set
    // open, its values read, a form of its own; the receiver's values are back afterwards.
    void sendToArea(int rec) {
        exec(rec, "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "', PASWORD='" + Password + "', CLOUD_LINE=3 WHERE REC=1");
        const TACCINF receiverInfo = AccInf;
        ASSERT_TRUE(dm->fnAccDatConnected(SysDef.HostName, folder(rec), 1));
        ASSERT_TRUE(dm->fnGetAccInfo());
        {
            QPointer<TfmDataTusin> sender = new TfmDataTusin();
            sender->Clock = std::make_unique<WatchingClock>();
            sender->FSyoriType = 20;
            sender->FTargetFolder = folder(rec);
            sender->FBackupFileName = "vuzaz.fbk";
            ASSERT_TRUE(sender->CheckDataVersion(true));
            ASSERT_TRUE(sender->GetServerInfo());
            EXPECT_FALSE(sender->SendData());
            delete sender.data();
        }
        EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().front().text;
        ASSERT_TRUE(fs::exists(home + "/03/vuzaz.wen"));
        EXPECT_EQ(value(rec, "SELECT CAST(CLOUD_TIME AS VARCHAR(30)) FROM ACCDEF1 WHERE REC=1").substr(0, 19),
                  "2024-06-10 09:15:30");
        dm->IBDatabaseDAT.disconnect();
        AccInf = receiverInfo;
    }

    // The whole way: data set 2 (one asset more) sent into area 3 by the send procedure, then received
    // over data set 1, which holds the sent assets, name and server time afterwards; nothing is left in
    // the work folders or beside the data set.
    void sendAndReceiveOverAnother() {
        registerId();
        exec(1, "DELETE FROM KS_SISAN WHERE REC IN (SELECT FIRST 1 REC FROM KS_SISAN)");
        const std::string sentAssets = value(2, "SELECT COUNT(*) FROM KS_SISAN");
        ASSERT_NE(value(1, "SELECT COUNT(*) FROM KS_SISAN"), sentAssets);
        const std::string sentName = value(2, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
        sendToArea(2);
        if (HasFatalFailure())
            return;

        cloudReceive();
        (*ui).answer(mrOk);   // the comparison: another company
        EXPECT_FALSE(form->ReceiveData());
        EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果"}));
        EXPECT_EQ(value(1, "SELECT COUNT(*) FROM KS_SISAN"), sentAssets);
        EXPECT_EQ(value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), sentName);
        EXPECT_EQ(value(1, "SELECT CAST(CLOUD_TIME AS VARCHAR(30)) FROM ACCDEF1 WHERE REC=1").substr(0, 19),
                  "2024-06-10 09:15:30");
        EXPECT_EQ(catalogueRow(1).substr(0, catalogueRow(1).find('|')),
                  catalogueRow(2).substr(0, catalogueRow(2).find('|')));
        EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1833", "1723", "1823", "1723", "1833"}));
        EXPECT_TRUE(workFolderEmpty());
        EXPECT_TRUE(fs::is_empty(TfmDataTusin::SendWorkFolder()) || !fs::exists(TfmDataTusin::SendWorkFolder()));
        EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
        EXPECT_TRUE(form->FReceiveDone);
    }

    // The wait window after each step: 435 x 194, four boxes stepping from running (blue) to finished
    // (grey) and waiting ones black and unchecked, no fifth; `download` names box 1.
    void expectStepBoxes(const std::string& download) const {
        ASSERT_EQ(watch->Steps.size(), 5u);
        for (const auto& size : watch->Windows)
            EXPECT_EQ(size, std::make_pair(435, 194));
        const std::string running = download + "　実行中", done = download + "　終了";
        const std::vector<std::vector<std::string>> captions = {
            {running, "受信データ暗号解読", "受信データ圧縮解凍", "受信データ復元・照合"},
            {done, "受信データ暗号解読　実行中", "受信データ圧縮解凍", "受信データ復元・照合"},
            {done, "受信データ暗号解読　終了", "受信データ圧縮解凍　実行中", "受信データ復元・照合"},
            {done, "受信データ暗号解読　終了", "受信データ圧縮解凍　終了", "受信データ復元・照合　実行中"},
            {done, "受信データ暗号解読　終了", "受信データ圧縮解凍　終了", "受信データ復元　終了"},
        };
        for (std::size_t step = 0; step < captions.size(); ++step) {
            SCOPED_TRACE(step);
            for (std::size_t box = 0; box < 4; ++box) {
                const BoxState& b = watch->Steps[step][box];
                EXPECT_EQ(b.caption, captions[step][box]);
                const bool finished = b.caption.find("終了") != std::string::npos;
                const bool active = b.caption.find("実行中") != std::string::npos;
                EXPECT_EQ(b.checked, finished || active);
                EXPECT_EQ(b.color, finished ? TColor(0x808080) : active ? TColor(0xFF0000) : TColor(0));
            }
            EXPECT_FALSE(watch->Steps[step][4].visible);
        }
    }

    // The cloud-share receive of data set 1 as the cloud-share operation starts it.
    void cloudReceive() {
        form->FSyoriType = 21;
        form->FTargetFolder = folder(1);
        ASSERT_TRUE(form->GetServerInfo());
    }
    void relayReceive() {
        form->FSyoriType = 2;
        SysDef.DataDir = folder(1);
        ASSERT_TRUE(form->GetServerInfo());
        TPerfectGrid* grid = form->PerfectGrid1();
        if (grid->Rows() < 10)
            grid->SetRows(10);
        grid->SetCellText(2, 1, "ザルミ商事");
        grid->setCurrentCell(2, 1);
    }

    // The requests of this test's ID, by code.
    std::vector<std::string> codes() const {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            if (raw.find("&sFName=" + id) == std::string::npos)
                continue;
            const auto at = raw.find("Scode=");
            if (at != std::string::npos)
                found.push_back(raw.substr(at + 6, 4));
        }
        return found;
    }
    bool workFolderEmpty() const {
        std::error_code ec;
        return !fs::exists(comR, ec) || fs::is_empty(comR, ec);
    }

    test::SavedGlobals globals;
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    QTemporaryDir tmp;
    std::string root, sysDir, comR, id, home;
    std::string serverHost;   // "host/port" when the data sets lie on the test server
    bool registered = false;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
    WatchingClock* watch = nullptr;
};

TEST_F(ReceiveDataTest, ACloudShareReceiveReplacesTheDataSetInUse) {
    registerId();
    putTransferFile(2, false);
    cloudReceive();
    (*ui).answer(mrOk);   // the comparison: another company
    EXPECT_FALSE(form->ReceiveData());
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果"}));

    EXPECT_EQ(value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "ザルミ商事株式会社");
    EXPECT_EQ(value(1, "SELECT COUNT(*) FROM KS_SISAN"), value(2, "SELECT COUNT(*) FROM KS_SISAN"));
    EXPECT_EQ(value(1, "SELECT CAST(CLOUD_TIME AS VARCHAR(30)) FROM ACCDEF1 WHERE REC=1").substr(0, 19),
              "2024-06-10 09:15:30");
    EXPECT_EQ(catalogueRow(1).substr(0, catalogueRow(1).find('|')), "ザルミ商事");
    EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1833"}));
    EXPECT_TRUE(workFolderEmpty());
    EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
    EXPECT_TRUE(form->FReceiveDone);

    expectStepBoxes("クラウドからデータ受信");
}

// The whole way: data set 2 sent into area 3 by the send procedure, then received over data set 1.
TEST_F(ReceiveDataTest, ADataSetSentToItsAreaComesBackWholeOverAnother) {
    sendAndReceiveOverAnother();
}

// The relay-server receive: asked first, the data set replaced, the service told with 1830, whose time
// the area's row and its grid cell show, the end announced; its wait window steps as the cloud one's
// does with box 1 naming the relay server.
TEST_F(ReceiveDataTest, ARelayReceiveReplacesTheDataSetAndStepsItsBoxes) {
    registerId();
    putTransferFile(2, true);
    relayReceive();
    (*ui).answer(mrYes).answer(mrOk).answer(mrYes);
    EXPECT_FALSE(form->ReceiveData());
    ASSERT_EQ((*ui).boxes().size(), 3u);
    EXPECT_EQ((*ui).boxes()[0].text,
              "　\r\n受信処理を開始します。現在利用中のデータが中継サーバーのデータで上書きされます。実行しますか？\r\n ");
    EXPECT_EQ((*ui).boxes()[1].kind, BoxKind::MessageDialog);
    EXPECT_EQ((*ui).boxes()[2].type, MsgDlgType::Information);
    EXPECT_EQ((*ui).boxes()[2].text, "　\r\nデータ受信処理が終了しました。\r\n ");
    EXPECT_EQ(value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), value(2, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"));
    EXPECT_EQ(codes(), (std::vector<std::string>{"1720", "1830"}));
    EXPECT_EQ(form->Client().FAreaTable[2][tusin::acReceiveTime], "2024/06/10 09:15");
    EXPECT_EQ(form->PerfectGrid1()->CellText(2, 5), form->Client().FAreaTable[2][tusin::acReceiveTimeText]);
    EXPECT_FALSE(form->PerfectGrid1()->CellText(2, 5).empty());
    EXPECT_TRUE(workFolderEmpty());
    EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
    expectStepBoxes("中継サーバーからデータ受信");
}

TEST_F(ReceiveDataTest, RefusalsRequestNothingAndFetchNothing) {
    registerId("another");
    putTransferFile(2, false);
    cloudReceive();
    (*ui).answer(mrOk);
    EXPECT_TRUE(form->ReceiveData());
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "　\r\nクラウドデータと現在利用中のデータではパスワードが一致しません。\r\n "}));

    relayReceive();
    struct Case {
        const char* name;
        std::string cell;
        std::string sendPassword;
        std::vector<int> answers;
        ExpectedBox last;
    } cases[] = {
        {"empty row", "", Password, {mrOk},
         {.type = MsgDlgType::Information, .text = "　\r\n選択したフォルダには、データは存在しません。\r\n "}},
        {"another password", "ザルミ商事", "another", {mrOk},
         {.type = MsgDlgType::Warning, .text = "　\r\n選択したデータと現在利用中のデータではパスワードが一致しません。\r\n "}},
        {"no to the question", "ザルミ商事", Password, {mrNo},
         {.type = MsgDlgType::Confirmation,
          .text = "　\r\n受信処理を開始します。現在利用中のデータが中継サーバーのデータで上書きされます。実行しますか？\r\n ",
          .buttons = std::vector<int>{mrYes, mrNo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        form->PerfectGrid1()->SetCellText(2, 1, c.cell);
        form->Client().FAreaTable[2][tusin::acSendPassword] = c.sendPassword;
        for (int a : c.answers)
            (*ui).answer(a);
        EXPECT_TRUE(form->ReceiveData());
        EXPECT_TRUE(IsOneBox(*ui, c.last));
    }
    EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1720"}));
    EXPECT_FALSE(fs::exists(comR + "/vuzaz.wen"));
    EXPECT_FALSE(fs::exists(comR + "/vqacc.wen"));
}

TEST_F(ReceiveDataTest, AFailedReceiveLeavesTheDataSetAsItWas) {
    struct Case {
        const char* name;
        bool relay;
        Make make;
        QJsonObject overrides;
        QJsonArray ftp;
        std::vector<int> answers;
        ExpectedBox last;
        bool released;
    } cases[] = {
        {"remote size 0", false, {.empty = true}, {}, {}, {mrOk},
         {.type = MsgDlgType::Warning, .text = "　\r\nダウンロードファイルが見つかりません。\r\n "}, true},
        {"retrieval stops halfway", false, {}, {}, {"retr_half"}, {mrOk},
         {.type = MsgDlgType::Error, .text = "　\r\nデータの受信に失敗しました。\r\n "}, true},
        {"one flipped byte", false, {.flipByte = true}, {}, {}, {mrYes},
         {.type = MsgDlgType::Error, .text = "　\r\n暗号解読失敗\r\n ", .buttons = std::vector<int>{mrYes}}, true},
        {"archive without the member", false, {.member = "other.fbk"}, {}, {}, {mrYes},
         {.type = MsgDlgType::Error, .text = "　\r\n解凍失敗\r\n ", .buttons = std::vector<int>{mrYes}}, true},
        {"restore refused", false, {.shougou = "デモ株式会社", .garbage = true}, {}, {}, {mrOk, mrYes, mrYes},
         {.type = MsgDlgType::Error, .text = "データの復元に失敗しました。\r復元処理を中止しました。"}, true},
        {"relay completion refused", true, {}, QJsonObject{{"1830", QJsonObject{{"result", "555"}}}}, {},
         {mrYes, mrOk, mrOk}, {.type = MsgDlgType::Error, .text = "　\r\n完了処理サーバーエラー(555)\r\n "}, false},
        {"start refused", false, {}, QJsonObject{{"1833", QJsonObject{{"result", "555"}}}}, {}, {mrOk},
         {.type = MsgDlgType::Error, .text = "　\r\n受信開始処理サーバーエラー(555)\r\n "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        registerId(Password, c.overrides);
        ftpFaults(c.ftp);
        fs::remove_all(home);
        putTransferFile(2, c.relay, c.make);
        const std::string before = fileSha256(database(1));
        const std::string status = fileSha256(folder(1) + "/vqacc.ini");
        const std::string row = catalogueRow(1);
        const std::size_t requestsBefore = codes().size();
        if (c.relay)
            relayReceive();
        else
            cloudReceive();
        for (int a : c.answers)
            (*ui).answer(a);
        EXPECT_TRUE(form->ReceiveData());
        ASSERT_FALSE((*ui).boxes().empty());
        const RecordedBox& last = (*ui).boxes().back();
        EXPECT_EQ(last.type, *c.last.type);
        EXPECT_EQ(last.text, *c.last.text);
        if (c.last.buttons) {
            EXPECT_EQ(last.buttons, *c.last.buttons);
        }
        EXPECT_EQ(fileSha256(database(1)), before);
        EXPECT_EQ(fileSha256(folder(1) + "/vqacc.ini"), status);
        EXPECT_EQ(catalogueRow(1), row);
        EXPECT_TRUE(workFolderEmpty());
        EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
        const std::vector<std::string> all = codes();
        const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(requestsBefore), all.end());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "1730"), c.released ? 1 : 0);
    }
}

TEST_F(ReceiveDataTest, TheCombinedDataSettingsTheReceivedDataSetKeeps) {
    const auto setKind = [&](int rec, const std::string& kind, const std::string& count) {
        test::ExecOnDatabase(database(rec), "DELETE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE IN ('合算データ区分','合算データ数')");
        if (kind.empty())
            return;   // a data set without the settings' rows
        test::ExecOnDatabase(database(rec), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ区分', '整数', '" + kind + "')");
        test::ExecOnDatabase(database(rec), "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '合算データ数', '整数', '" + count + "')");
    };
    const auto kindOf = [&](int rec) {
        return value(rec, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'") + "/" +
               value(rec, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'");
    };
    struct Case {
        const char* localKind;
        const char* localCount;
        const char* receivedKind;
        const char* receivedCount;
        const char* after;
    } cases[] = {
        {"1", "3", "0", "0", "1/3"},
        {"0", "0", "10", "4", "0/0"},
        // Without the rows: the kind row the data layer adds when it reads the restored data set takes the
        // saved kind, the count has no row to take it; the receive still completes.
        {"2", "5", "", "", "2/"},
    };
    registerId();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.localKind) + " <- " + c.receivedKind);
        (*ui).clear();
        setKind(1, c.localKind, c.localCount);
        setKind(2, c.receivedKind, c.receivedCount);
        putTransferFile(2, false, {.shougou = value(1, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1")});
        cloudReceive();
        EXPECT_FALSE(form->ReceiveData());
        EXPECT_TRUE((*ui).boxes().empty());
        EXPECT_EQ(kindOf(1), c.after);
    }
}

} // namespace
} // namespace zr

// ---- client/server: the data sets on the private Firebird server ------------------------------------

namespace zr {
namespace {

// A value of the test server's settings ("" when the test command started no server).
std::string serverValue(const std::string& key) {
    return net::testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env")[key];
}

// The same data root, copied into the server's data folder and reached through the server: the
// catalogue names the copies, the file work goes through the server's file procedures.
class ReceiveDataServerTest : public ReceiveDataTest {
protected:
    void SetUp() override {
        ReceiveDataTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string host = serverValue("ZR_FB_SERVER");
        const std::string data = serverValue("ZR_FB_SERVER_DATA");
        const std::string work = serverValue("ZR_FB_SERVER_WORK");
        ASSERT_FALSE(host.empty() || data.empty() || work.empty())
            << "no Firebird test server: run the tests through tools/test.sh";
        delete form.data();
        dm->IBDatabaseDEF.disconnect();
        const std::string name = "rcvd" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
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
        serverHost = host;
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        for (int rec : {1, 2})
            test::ExecOnDatabase(reach(sysDir + "/vqaccdef.fdb"), "UPDATE DATALIST SET PASNAME='" + folder(rec) +
                                                                      "' WHERE REC=" + std::to_string(rec));
        form = new TfmDataTusin();
        auto clock = std::make_unique<WatchingClock>();
        watch = clock.get();
        form->Clock = std::move(clock);
    }
    void TearDown() override {
        ReceiveDataTest::TearDown();
        if (!serverRoot.empty())
            fs::remove_all(serverRoot);
        if (!SysDef.BackupWorkFolder.empty())
            fs::remove_all(SysDef.BackupWorkFolder);
    }

    static inline int counter = 0;
    std::string serverRoot;
};

TEST_F(ReceiveDataServerTest, ADataSetSentToItsAreaComesBackWholeOverAnother) {
    // The sent data set is a distributed one; in client/server mode the received one is ordinary.
    for (const char* row : {"'合算データ区分', '整数', '10'", "'合算データ数', '整数', '4'"})
        exec(2, std::string("UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', ") + row +
                    ") MATCHING (AGROUP, ACODE)");
    sendAndReceiveOverAnother();
    EXPECT_EQ(value(1, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'") + "/" +
                  value(1, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'"),
              "0/0");
    EXPECT_EQ(value(2, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'"), "10");
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// Another workstation on the data set: the restore refuses, and nothing of this receive stays beside
// the data set, which is as it was.
TEST_F(ReceiveDataServerTest, AnotherAttachmentStopsTheReceiveAndLeavesNothingBeside) {
    registerId();
    sendToArea(2);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t requestsBefore = codes().size();
    cloudReceive();
    fb::Database other;
    test::SetTestDatabase(other, reach(database(1)));
    other.connect();
    const std::string before = value(1, "SELECT SHOUGOU || '|' || (SELECT COUNT(*) FROM KS_SISAN) FROM ACCDEF1");
    (*ui).answer(mrOk);
    EXPECT_TRUE(form->ReceiveData());
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "このデータは他のオペレータが使用中です。 ",
                               .buttons = std::vector<int>{mrOk}}));
    other.disconnect();
    EXPECT_EQ(value(1, "SELECT SHOUGOU || '|' || (SELECT COUNT(*) FROM KS_SISAN) FROM ACCDEF1"), before);
    EXPECT_FALSE(fs::exists(database(1) + ".rcv_"));
    EXPECT_TRUE(workFolderEmpty());
    // The area this receive took is released.
    const std::vector<std::string> all = codes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(requestsBefore), all.end()),
              (std::vector<std::string>{"1723", "1833", "1730"}));
}

} // namespace
} // namespace zr
