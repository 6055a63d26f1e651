// The data-set send end to end on a copy of the builder's cloud-shared data set (stand-alone, the
// embedded engine), through the loopback membership fake and the real FTP fake: the backup step with
// its status marks and trailer, the cloud-share send (requests, folder, the transfer file as the
// receiver opens it, the cloud time), the wait window step by step, every failure with the server's
// earlier copy left as it was, and the relay-server send with its list row and the analysis upload.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5DataTusinSendFile.h"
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
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <lhasa.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = net::testenv;

constexpr const char* kRelayPassword = "relay-pw";
constexpr const char* kEarlierCopy = "the area's earlier transfer file";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

bool emptyFolder(const std::string& folder) {
    std::error_code ec;
    return !fs::exists(folder, ec) || fs::is_empty(folder, ec);
}

// The member names liblhasa lists.
std::vector<std::string> membersOf(const std::string& archive) {
    std::vector<std::string> names;
    std::string name = archive;
    LHAInputStream* stream = lha_input_stream_from(name.data());
    if (!stream)
        return names;
    LHAReader* reader = lha_reader_new(stream);
    while (LHAFileHeader* h = lha_reader_next_file(reader))
        names.push_back(std::string(h->path ? h->path : "") + (h->filename ? h->filename : ""));
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return names;
}

// What the send's wait window shows at one moment.
struct WaitShot {
    int width = 0, height = 0;
    std::string title;
    struct Box {
        std::string caption;
        bool checked = false, visible = false;
        QColor color;
    };
    std::array<Box, 6> boxes;   // 1 .. 5
};

// Records every pause; at each one it runs the test's look, and it lets the backup thread's time pass.
class LookingClock : public tusin::TStepClock {
public:
    void Pause(int Milliseconds) override {
        Pauses.push_back(Milliseconds);
        if (Look)
            Look(Milliseconds);
    }
    std::vector<int> Pauses;
    std::function<void(int)> Look;
};

struct LeftOverRow;

class DataTusinSendTest : public ::testing::Test {
protected:
    void runLeftOver(const std::vector<LeftOverRow>& rows);

    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        ASSERT_NO_THROW(root = test::UseDemoRoot("cloud", base));
        sysDir = SysDef.SysDir;
        folder = sysDir + "/0001";
        ASSERT_TRUE(fs::exists(folder + "/rarev.uvu"));
        // An ID of this test's own, so runs side by side never meet at the fakes.
        id = "SD" + testenv::uniqueToken();
        test::ExecOnDatabase(folder + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1");
        changeMember([&](QJsonObject& account) {
            QJsonObject area{{"name", "ザルミ商事"},     {"term", "5"},           {"start", "2024/04/01"},
                             {"end", "2025/03/31"},     {"send_time", "2024/05/01 10:00:00"},
                             {"receive_time", "0000/00/00 00:00:00"}, {"password", "abc123"},
                             {"version", "1200"},       {"share", "1"}};
            account["relay_password"] = kRelayPassword;
            account["areas"] = QJsonObject{{"3", area}};
            account["now"] = "2026/12/13 09:00:00";
        });
        SysDef.BaseFolder = base;
        SysDef.TempFolder = base + "/temp";
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TusinFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.WebVelmoraFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 10;

        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        ASSERT_TRUE(dm->fnAccDatConnected("", folder, 1));
        ASSERT_TRUE(dm->fnGetAccInfo());
        ASSERT_EQ(AccInf.WEB_HOLDER, id);
        ASSERT_EQ(AccInf.CLOUD_LINE, 3);

        form = new TfmDataTusin();
        clock = new LookingClock();
        form->Clock.reset(clock);
        homes = testenv::fake("ZR_NET_FTP_HOMES");
        // Lines of the shared logs written before this case are not this case's.
        httpsFrom = testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG")).size();
        ftpFrom = testenv::readLog(testenv::fake("ZR_NET_FTP_LOG")).size();
    }

    void TearDown() override {
        delete form.data();
        if (dm && dm->IBDatabaseDAT.connected())
            dm->IBDatabaseDAT.disconnect();
        DM = nullptr;
        dm.reset();
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject ids = state.value("ids").toObject();
            ids.remove(QString::fromStdString(id));
            state["ids"] = ids;
        });
        setFtpFaults({});
        changeVelmora(std::nullopt);
        std::error_code ec;
        fs::remove_all(homes + "/" + id, ec);
        z5AppInfo::AppInfo = savedAppInfo;
    }

    // ---- the fakes ----
    void changeMember(const std::function<void(QJsonObject&)>& change) {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject ids = state.value("ids").toObject();
            QJsonObject account = ids.value(QString::fromStdString(id)).toObject();
            change(account);
            ids[QString::fromStdString(id)] = account;
            state["ids"] = ids;
        });
    }
    void override(const std::string& code, const QJsonObject& how) {
        changeMember([&](QJsonObject& account) {
            QJsonObject overrides = account.value("overrides").toObject();
            overrides[QString::fromStdString(code)] = how;
            account["overrides"] = overrides;
        });
    }
    // The ID's FTP login with faults of the fake; none: the membership service's own login.
    void setFtpFaults(const std::vector<std::string>& faults) {
        testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject users = state.value("users").toObject();
            if (faults.empty()) {
                users.remove(QString::fromStdString(id));
            } else {
                QJsonArray list;
                for (const std::string& f : faults)
                    list.append(QString::fromStdString(f));
                users[QString::fromStdString(id)] = QJsonObject{{"passwords", QJsonArray{kRelayPassword}}, {"faults", list}};
            }
            state["users"] = users;
        });
    }
    void changeVelmora(const std::optional<QJsonObject>& account) {
        testenv::updateState(testenv::fake("ZR_NET_HTTPS_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("velmora").toObject();
            if (account)
                all[QString::fromStdString(id)] = *account;
            else
                all.remove(QString::fromStdString(id));
            state["velmora"] = all;
        });
    }

    // This case's membership requests, as their request lines.
    std::vector<std::string> memberRequests() const {
        std::vector<std::string> lines;
        const auto log = testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"));
        for (std::size_t i = httpsFrom; i < log.size(); ++i) {
            const std::string raw = log[i].value("request").toString().toStdString();
            const std::string line = raw.substr(0, raw.find("\r\n"));
            if (line.find("Scode=") != std::string::npos && line.find("sFName=" + id) != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const std::string& line : memberRequests())
            out.push_back(line.substr(line.find("Scode=") + 6, 4));
        return out;
    }
    std::string requestOf(const std::string& code) const {
        for (const std::string& line : memberRequests())
            if (line.find("Scode=" + code + "&") != std::string::npos)
                return line;
        return "";
    }
    // This case's FTP commands of the ID, "CMD arg".
    std::vector<std::string> ftpCommands() const {
        std::vector<std::string> out;
        const auto log = testenv::readLog(testenv::fake("ZR_NET_FTP_LOG"));
        for (std::size_t i = ftpFrom; i < log.size(); ++i)
            if (log[i].value("user").toString().toStdString() == id)
                out.push_back(log[i].value("command").toString().toStdString() + " " +
                              log[i].value("arg").toString().toStdString());
        return out;
    }
    std::string remote(const std::string& name) const { return homes + "/" + id + "/03/" + name; }

    // ---- the form ----
    // The cloud-share send as its caller prepares it.
    void prepareCloudSend() {
        form->FSyoriType = 20;
        form->FTargetFolder = folder;
        form->FBackupFileName = "vuzaz.fbk";
        form->FWaitCaption = "クラウドシェア送信中";
        form->FAutoMode = false;
        ASSERT_TRUE(form->CheckDataVersion(true));
        ASSERT_TRUE(form->GetServerInfo());
    }
    // The relay-server send with the list on row 2 (area 3).
    void prepareRelaySend() {
        form->FSyoriType = 1;
        SysDef.DataDir = folder;
        form->FBackupFileName = "vqacc.fbk";
        TPerfectGrid* grid = form->PerfectGrid1();
        grid->SetRows(10);
        grid->SetCurCell(2, 1);
        ASSERT_TRUE(form->GetServerInfo());
    }
    int status() const {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadIniFile("", folder, rec);
        return rec.STATUS;
    }
    static std::string cloudTime(const std::string& dataFolder) {
        return test::QueryOnDatabase(dataFolder + "/rarev.uvu",
                                     "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1 WHERE REC=1");
    }
    WaitShot shot() const {
        WaitShot s;
        auto* w = form->findChild<TfmWaitMess*>();
        if (!w)
            return s;
        s.width = w->width();
        s.height = w->height();
        s.title = w->windowTitle().toStdString();
        for (int i = 1; i <= 5; ++i) {
            QCheckBox* b = w->CheckBox(i);
            s.boxes[i] = {b->text().toStdString(), b->isChecked(), b->isVisibleTo(w),
                          b->palette().color(QPalette::WindowText)};
        }
        return s;
    }

    test::SavedGlobals globals;
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    QTemporaryDir tmp;
    std::string base, root, sysDir, folder, id, homes;
    std::size_t httpsFrom = 0, ftpFrom = 0;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
    LookingClock* clock = nullptr;
};

const QColor kBlue(0, 0, 255), kGrey(128, 128, 128), kBlack(0, 0, 0);

// ---- the backup step --------------------------------------------------------------------------------

TEST_F(DataTusinSendTest, BackupMarksTheFolderWhileItRunsAndWritesTheTrailer) {
    form->FSyoriType = 20;
    form->FTargetFolder = folder;
    form->FBackupFileName = "vuzaz.fbk";
    form->FDataVersion = {12, 0, 0};
    // The send work folder lies in the process's private folder, not in a shared temporary folder.
    EXPECT_EQ(TfmDataTusin::SendWorkFolder(), paths::privateWorkDir() + "/ComS");
    fs::create_directories(TfmDataTusin::SendWorkFolder());
    const std::string backup = TfmDataTusin::SendWorkFolder() + "/vuzaz.fbk";
    fs::remove(backup);

    int during = -1;
    QTimer::singleShot(0, [&] { during = status(); });
    EXPECT_TRUE(form->BackupForSend(true));
    EXPECT_EQ(during, 4);
    EXPECT_EQ(status(), 1);
    EXPECT_TRUE(ui->boxes().empty());
    TBackupRestoreThread reader;
    ASSERT_TRUE(reader.ReadBackupInfo(backup, false));
    EXPECT_EQ(reader.SHOUGOU, AccInf.SHOUGOU);
    EXPECT_EQ(reader.KISHU, "2024/04/01");
    EXPECT_EQ(reader.KIMATU, "2025/03/31");
    EXPECT_EQ(reader.DATAVARSION, "12.0.0");
    EXPECT_EQ(reader.GASSAN, 0);
    fs::remove(backup);
}

TEST_F(DataTusinSendTest, AFailedBackupShowsTheThreadsWarningAndEndsFree) {
    form->FSyoriType = 20;
    form->FBackupFileName = "vuzaz.fbk";
    // A folder whose database is no database.
    const std::string broken = sysDir + "/0998";
    writeFile(broken + "/rarev.uvu", std::string(4096, 'x'));
    form->FTargetFolder = broken;
    fs::create_directories(TfmDataTusin::SendWorkFolder());

    int during = -1;
    QTimer::singleShot(0, [&] {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadIniFile("", broken, rec);
        during = rec.STATUS;
    });
    // The engine's report of the refused backup, the thread's warning, the step's error.
    (*ui).answer(mrOk).answer(mrYes).answer(mrYes);
    EXPECT_FALSE(form->BackupForSend(true));
    EXPECT_EQ(during, 4);
    TDataInfomation info;
    TDataInfomationRec rec;
    info.ReadIniFile("", broken, rec);
    EXPECT_EQ(rec.STATUS, 1);
    const auto& boxes = ui->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].text.find("is not a valid database"), std::string::npos) << boxes[0].text;
    // The thread's warning, then the step's own error, each with one Yes button.
    const RecordedBox& warning = boxes[1];
    EXPECT_EQ(warning.type, MsgDlgType::Warning);
    EXPECT_EQ(warning.text, "データベースの保存に失敗しました。\rデータベースの保存処理を中止しました。");
    EXPECT_EQ(warning.buttons, std::vector<int>{mrYes});
    EXPECT_EQ(boxes.back().type, MsgDlgType::Error);
    EXPECT_EQ(boxes.back().text, "データの保存に失敗しました。\r保存処理を中止しました。");
    EXPECT_EQ(boxes.back().buttons, std::vector<int>{mrYes});
    EXPECT_FALSE(fs::exists(TfmDataTusin::SendWorkFolder() + "/vuzaz.fbk"));
}

// The backup begins with a transaction of the form's own on the data set in use and ends it; the
// journal counts run in the data module's transaction and still report their own errors.
TEST_F(DataTusinSendTest, BackupHoldsTheFormsTransactionWhileTheCountsReportTheirOwnErrors) {
    form->FSyoriType = 20;
    form->FTargetFolder = folder;
    form->FBackupFileName = "vuzaz.fbk";
    form->FDataVersion = {12, 0, 0};
    fs::create_directories(TfmDataTusin::SendWorkFolder());
    // Transactions of the data module's connection other than the one asking.
    auto othersOnTheConnection = [this] {
        fb::Transaction t(dm->IBDatabaseDAT);
        fb::Statement q(dm->IBDatabaseDAT, t);
        t.start();
        q.setSql("SELECT COUNT(*) AS N FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.open();
        const int n = q.field("N").asInteger() - 1;
        q.close();
        t.commit();
        return n;
    };
    ASSERT_FALSE(dm->IBTransactionDAT.active());
    int during = -1;
    QTimer::singleShot(0, [&] { during = othersOnTheConnection(); });
    EXPECT_TRUE(form->BackupForSend(true));
    EXPECT_EQ(during, 1) << "the form's transaction while the backup runs";
    EXPECT_EQ(othersOnTheConnection(), 0) << "ended with the backup";
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    EXPECT_TRUE(ui->boxes().empty());

    // A count that cannot be read is reported under its own name, and no backup is made.
    fs::remove(TfmDataTusin::SendWorkFolder() + "/vuzaz.fbk");
    // The journal's triggers and the repair procedure keep the count, so they go first.
    for (const char* ddl : {"DROP TRIGGER SIWAKE_AFTER_INSERT", "DROP TRIGGER SIWAKE_AFTER_UPDATE",
                            "DROP PROCEDURE SP_SIWAKE_REPAIR", "ALTER TABLE SISETUMST DROP SIWAKECOUNT"})
        test::ExecOnDatabase(folder + "/rarev.uvu", ddl);
    (*ui).answer(mrYes);
    EXPECT_FALSE(form->BackupForSend(true));
    std::ifstream log(root + "/log/ErrFbAccess.log", std::ios::binary);
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("TDM.GetYukouSiwakeCount"), std::string::npos);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = "データの保存に失敗しました。\r保存処理を中止しました。"}));
    EXPECT_FALSE(fs::exists(TfmDataTusin::SendWorkFolder() + "/vuzaz.fbk"));
    EXPECT_EQ(status(), 1);
}

// ---- the cloud-share send --------------------------------------------------------------------------

TEST_F(DataTusinSendTest, CloudSendPutsTheTransferFileAndRegistersItsTime) {
    prepareCloudSend();
    // The service's clock moves on after the start request: the registration answers a later time.
    bool moved = false;
    clock->Look = [&](int ms) {
        if (ms == 480 && !moved && !requestOf("1833").empty()) {
            moved = true;
            changeMember([](QJsonObject& account) { account["now"] = "2026/12/13 09:05:30"; });
        }
    };
    EXPECT_FALSE(form->SendData());
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().front().text;

    // Start, the list again, the registration of area 3 with the data set's password and version.
    EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1833", "1723", "1823"}));
    const std::string done = requestOf("1823");
    EXPECT_NE(done.find("&fSname=03&"), std::string::npos) << done;
    EXPECT_NE(done.find("&fPa=abc123&"), std::string::npos) << done;
    EXPECT_NE(done.find("&fYobi=1200"), std::string::npos) << done;

    const std::vector<std::string> ftp = ftpCommands();
    const auto has = [&](const std::string& c) { return std::find(ftp.begin(), ftp.end(), c) != ftp.end(); };
    EXPECT_TRUE(has("CWD /03")) << ::testing::PrintToString(ftp);
    // Put beside the relay name, checked there, and renamed into place.
    EXPECT_TRUE(has("STOR vuzaz.wen.part")) << ::testing::PrintToString(ftp);
    EXPECT_TRUE(has("SIZE vuzaz.wen.part")) << ::testing::PrintToString(ftp);
    EXPECT_TRUE(has("RNTO vuzaz.wen")) << ::testing::PrintToString(ftp);
    EXPECT_FALSE(fs::exists(remote("vuzaz.wenbak")));
    EXPECT_FALSE(fs::exists(remote("vuzaz.wen.part")));

    // The receiver's way back: decrypt with the prefix and the password, one member, the trailer.
    const std::string work = base + "/open";
    fs::create_directories(work);
    ASSERT_NO_THROW(file_cipher::DecryptFile(remote("vuzaz.wen"), work + "/vuzaz.lzh",
                                             std::string(tusin::kTransferPassPrefix) + "abc123"));
    EXPECT_EQ(membersOf(work + "/vuzaz.lzh"), std::vector<std::string>{"vuzaz.fbk"});
    ASSERT_EQ(lha::extractMember(work + "/vuzaz.lzh", "vuzaz.fbk", work), lha::Result::Ok);
    const std::string backup = readFile(work + "/vuzaz.fbk");
    const auto trailer = backup.rfind("## TorveliZone");
    ASSERT_NE(trailer, std::string::npos);
    const std::string tail = backup.substr(trailer);
    EXPECT_NE(tail.find("DATAVARSION=12.0.0\r\n"), std::string::npos) << tail;
    EXPECT_NE(tail.find("GASSAN=0\r\n"), std::string::npos) << tail;
    EXPECT_THROW(file_cipher::DecryptFile(remote("vuzaz.wen"), work + "/other.lzh", "abc123"), file_cipher::CipherError);

    // The data set keeps the registration's time; nothing is left in the work folder.
    EXPECT_EQ(cloudTime(folder).substr(0, 19), "2026-12-13 09:05:30");
    EXPECT_TRUE(emptyFolder(TfmDataTusin::SendWorkFolder()));
    EXPECT_EQ(status(), 1);
}

TEST_F(DataTusinSendTest, CloudSendWindowShowsEachStep) {
    prepareCloudSend();
    form->FAutoMode = true;
    std::vector<WaitShot> shots;
    clock->Look = [&](int ms) {
        if (ms == 480)
            shots.push_back(shot());
    };
    EXPECT_FALSE(form->SendData());
    EXPECT_TRUE(ui->boxes().empty());
    // An automatic send reads the list with the automatic request.
    EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1833", "1724", "1823"}));
    EXPECT_EQ(form->findChild<TfmWaitMess*>(), nullptr);

    // After the window opened, after the backup, after the archiver, after the encryption, before the
    // size check.
    ASSERT_EQ(shots.size(), 5u);
    for (const WaitShot& s : shots) {
        EXPECT_EQ(s.width, 435);
        EXPECT_EQ(s.height, 194);
        EXPECT_EQ(s.title, "クラウドシェア送信中");
        EXPECT_FALSE(s.boxes[5].visible);
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(s.boxes[i].visible) << i;
    }
    struct Want {
        const char* caption;
        bool checked;
        QColor color;
    };
    const auto expect = [&](const WaitShot& s, int box, const Want& w, int at) {
        EXPECT_EQ(s.boxes[box].caption, w.caption) << "pause " << at << " box " << box;
        EXPECT_EQ(s.boxes[box].checked, w.checked) << "pause " << at << " box " << box;
        EXPECT_EQ(s.boxes[box].color, w.color) << "pause " << at << " box " << box;
    };
    expect(shots[0], 1, {"送信用データ保存　実行中", true, kBlue}, 0);
    expect(shots[0], 2, {"送信用データ圧縮", false, kBlack}, 0);
    expect(shots[0], 3, {"送信用データ暗号化", false, kBlack}, 0);
    expect(shots[0], 4, {"クラウドへデータ送信", false, kBlack}, 0);
    for (int at : {1, 2}) {
        expect(shots[at], 1, {"送信用データ保存　終了", true, kGrey}, at);
        expect(shots[at], 2, {"送信用データ圧縮　実行中", true, kBlue}, at);
        expect(shots[at], 3, {"送信用データ暗号化", false, kBlack}, at);
    }
    for (int at : {3, 4}) {
        expect(shots[at], 2, {"送信用データ圧縮　終了", true, kGrey}, at);
        expect(shots[at], 3, {"送信用データ暗号化　終了", true, kGrey}, at);
        expect(shots[at], 4, {"クラウドへデータ送信　実行中", true, kBlue}, at);
    }
    EXPECT_EQ(std::count(clock->Pauses.begin(), clock->Pauses.end(), 480), 5);
}

// One failure of a cloud-share send: what the fakes do, what the send shows.
struct FailureRow {
    const char* name;
    const char* refusedRequest;            // a request the service answers "555", or ""
    std::vector<std::string> ftpFaults;    // faults of the ID's FTP login
    std::string text;
    int button;
    bool taken;         // the start request answered "000"
    bool uploadBegun;
};

const std::string kSizeCheckFailed =
    "送信処理に失敗しました。ウイルス対策ソフトを実行中の場合は、終了してから再度送信を行ってください。";

// One row each, so that each stays a short test of its own.
const FailureRow kFailures[] = {
    {"StartRefused", "1833", {}, "　\r\n送信開始処理サーバーエラー(555)\r\n ", mrOk, false, false},
    {"LoginRefused", "", {"login"}, "　\r\nサーバーの接続に失敗しました。\r\n ", mrOk, true, false},
    {"FolderRefused", "", {"cwd"}, "　\r\n転送先のディレクトリが存在しません。\r\n ", mrOk, true, false},
    {"TruncatedUpload", "", {"truncate"}, kSizeCheckFailed, mrYes, true, true},
    {"NoSizeCommand", "", {"no_size"}, kSizeCheckFailed, mrYes, true, true},
    {"PutRefused", "", {"stor"}, "　\r\nデータの送信に失敗しました。\r\n ", mrOk, true, true},
    {"RegistrationRefused", "1823", {}, "　\r\nサーバーエラー(555)\r\n ", mrOk, true, true},
};

class DataTusinSendFailureTest : public DataTusinSendTest, public ::testing::WithParamInterface<FailureRow> {};

// Its message, the area freed once it was taken, the work folder empty, and the area's earlier file
// as it was, with no kept copy left.
TEST_P(DataTusinSendFailureTest, CloudSendFailureLeavesTheServerAsItWas) {
    const FailureRow& row = GetParam();
    writeFile(remote("vuzaz.wen"), kEarlierCopy);
    prepareCloudSend();
    if (*row.refusedRequest)
        override(row.refusedRequest, {{"result", "555"}});
    setFtpFaults(row.ftpFaults);

    (*ui).answer(row.button);
    EXPECT_TRUE(form->SendData());
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = row.text, .buttons = std::vector<int>{row.button}}));
    const std::string freed = requestOf("1730");
    if (row.taken) {
        EXPECT_NE(freed.find("&fSname=03&fShare=1"), std::string::npos) << freed;
    } else {
        EXPECT_EQ(freed, "");
        EXPECT_TRUE(ftpCommands().empty()) << ::testing::PrintToString(ftpCommands());
    }
    EXPECT_EQ(readFile(remote("vuzaz.wen")), kEarlierCopy);
    EXPECT_FALSE(fs::exists(remote("vuzaz.wenbak")));
    EXPECT_FALSE(fs::exists(remote("vuzaz.wen.part")));
    if (row.uploadBegun) {
        const std::vector<std::string> ftp = ftpCommands();
        EXPECT_NE(std::find(ftp.begin(), ftp.end(), "STOR vuzaz.wen.part"), ftp.end()) << ::testing::PrintToString(ftp);
    }
    EXPECT_TRUE(emptyFolder(TfmDataTusin::SendWorkFolder()));
    EXPECT_TRUE(form->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Rows, DataTusinSendFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// A kept copy of an earlier send that was left on the server is replaced, whether the server's rename
// overwrites it or refuses to: the send ends with the new file and no kept copy, a failed one with the
// earlier file and no kept copy.
struct LeftOverRow {
    const char* name;
    std::vector<std::string> faults;
    bool registrationRefused;
};

void DataTusinSendTest::runLeftOver(const std::vector<LeftOverRow>& rows) {
    for (const LeftOverRow& row : rows) {
        SCOPED_TRACE(row.name);
        changeMember([](QJsonObject& account) { account.remove("overrides"); });
        setFtpFaults(row.faults);
        if (row.registrationRefused)
            override("1823", {{"result", "555"}});
        writeFile(remote("vuzaz.wen"), kEarlierCopy);
        writeFile(remote("vuzaz.wenbak"), "a copy an interrupted send left");
        ui->clear();
        prepareCloudSend();
        if (row.registrationRefused)
            (*ui).answer(mrOk);
        EXPECT_EQ(form->SendData(), row.registrationRefused);
        EXPECT_FALSE(fs::exists(remote("vuzaz.wenbak")));
        if (row.registrationRefused) {
            EXPECT_EQ(readFile(remote("vuzaz.wen")), kEarlierCopy);
        } else {
            EXPECT_TRUE(ui->boxes().empty());
            EXPECT_NO_THROW(file_cipher::DecryptFile(remote("vuzaz.wen"), base + "/check.lzh",
                                                     std::string(tusin::kTransferPassPrefix) + "abc123"));
        }
    }
}

TEST_F(DataTusinSendTest, ALeftOverKeptCopyIsReplacedBySendWhereTheRenameOverwrites) {
    runLeftOver({{"rename overwrites", {}, false}});
}

TEST_F(DataTusinSendTest, ALeftOverKeptCopyIsReplacedBySendWhereTheServerRefusesToOverwrite) {
    runLeftOver({{"rename refuses to overwrite", {"rename_keep"}, false}});
}

TEST_F(DataTusinSendTest, ALeftOverKeptCopyIsGoneAfterAFailedSend) {
    runLeftOver({{"rename refuses to overwrite, registration refused", {"rename_keep"}, true}});
}

// ---- the relay-server send -------------------------------------------------------------------------

TEST_F(DataTusinSendTest, RelaySendAsksFirstAndFillsItsRow) {
    prepareRelaySend();
    const std::string ask = "　\r\n中継サーバーの No.3 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    (*ui).answer(mrNo);
    EXPECT_TRUE(form->SendData());
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation, .text = ask, .buttons = std::vector<int>{mrYes, mrNo}}));
    EXPECT_EQ(codes(), std::vector<std::string>{"1720"});
    EXPECT_TRUE(ftpCommands().empty());

    ui->clear();
    (*ui).answer(mrYes).answer(mrYes);
    EXPECT_FALSE(form->SendData());
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].text, "　\r\nデータ送信処理が終了しました。\r\n ");
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Information);
    EXPECT_EQ(codes(), (std::vector<std::string>{"1720", "1820"}));
    EXPECT_NE(requestOf("1820").find("&fSname=03&"), std::string::npos);
    EXPECT_TRUE(fs::exists(remote("vqacc.wen")));
    // The relay-server send's file holds the backup under the system's name.
    const std::string work = base + "/open";
    fs::create_directories(work);
    ASSERT_NO_THROW(file_cipher::DecryptFile(remote("vqacc.wen"), work + "/vqacc.lzh",
                                             std::string(tusin::kTransferPassPrefix) + "abc123"));
    EXPECT_EQ(membersOf(work + "/vqacc.lzh"), std::vector<std::string>{"vqacc.fbk"});

    const tusin::TAreaRow& r = form->Client().FAreaTable[2];
    EXPECT_EQ(r[tusin::acSendTime], "2026/12/13 09:00");
    EXPECT_EQ(r[tusin::acReceiveTime], "-");
    EXPECT_EQ(r[tusin::acReceiveTimeText], "-");
    TPerfectGrid* grid = form->PerfectGrid1();
    EXPECT_EQ(grid->CellText(2, 1), AccInf.ENTTEXT);
    EXPECT_EQ(grid->CellText(2, 2), "5期");
    EXPECT_EQ(grid->CellText(2, 3), "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(grid->CellText(2, 4), "2026/12/13 09:00");
    EXPECT_EQ(grid->CellText(2, 5), "-");
    EXPECT_EQ(grid->CellText(2, 6), "20版");
    EXPECT_TRUE(emptyFolder(TfmDataTusin::SendWorkFolder()));
}

TEST_F(DataTusinSendTest, RelaySendWithTheAnalysisSettingUploadsTheSelectedArea) {
    prepareRelaySend();
    form->FCloudKind = 1;
    fs::create_directories(base + "/init");
    std::ofstream(base + "/init/velmora_empty_data.sql") << "CREATE TABLE T1 (A INT);\n";
    std::ofstream(base + "/init/velmora_empty_index.sql") << "CREATE INDEX I1 ON T1 (A);\n";
    // The analysis service takes the dump and then refuses its completion.
    changeVelmora(QJsonObject{{"1100", QJsonObject{{"status", "922"}}}});
    std::vector<WaitShot> shots;
    clock->Look = [&](int ms) {
        if (ms == 480)
            shots.push_back(shot());
    };
    (*ui).answer(mrYes).answer(mrYes);
    EXPECT_TRUE(form->SendData());
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
    EXPECT_EQ(ui->boxes()[1].text.rfind("経営ベルモラクラウドデータを送信できません。 エラー : 922 ", 0), 0u)
        << ui->boxes()[1].text;
    // The data set reached the relay server all the same.
    EXPECT_TRUE(fs::exists(remote("vqacc.wen")));
    EXPECT_EQ(codes(), (std::vector<std::string>{"1720", "1820"}));
    bool area3 = false;
    for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG")))
        if (record.value("request").toString().toStdString().find("pmd=1100&fnm=" + id + "&dno=3&") != std::string::npos)
            area3 = true;
    EXPECT_TRUE(area3);

    ASSERT_GE(shots.size(), 6u);
    for (const WaitShot& s : shots) {
        EXPECT_EQ(s.height, 206);
        EXPECT_TRUE(s.boxes[5].visible);
        EXPECT_EQ(s.boxes[4].caption.substr(0, 36), "中継サーバーへデータ送信");
    }
    const WaitShot& last = shots.back();
    EXPECT_EQ(last.boxes[4].caption, "中継サーバーへデータ送信　終了");
    EXPECT_EQ(last.boxes[5].caption, "経営ベルモラクラウドへデータ送信　実行中");
    EXPECT_EQ(last.boxes[5].color, kBlue);
    EXPECT_TRUE(emptyFolder(TfmDataTusin::SendWorkFolder()));
}

} // namespace
} // namespace zr
