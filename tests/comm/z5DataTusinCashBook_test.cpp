// The cash-book receive of kinds 4, 6 and 10 (stand-alone, the embedded engine, the builder's cash-book
// sets) against the loopback membership and relay FTP fakes: the row each kind takes, the refusals
// before anything is fetched, the questions, the receive and replacement of the master row with the
// deletion of the received row, and a download cut in half. The rows are the cash-book ID's areas 1 to
// 3, each holding the sender's data set as its relay send leaves it (backup with its trailer, archive,
// file cipher under the cash-book password).
#include "comm/z5DataTusin.h"

#include "comm/cash_book_rows.h"
#include "comm/demo_root.h"
#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5HikakuMess2.h"
#include "common/net_test_env.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "common/forms_test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = net::testenv;

using test::cashbook::kPassword;
using test::cashbook::Row;
using test::cashbook::whenWindowShows;

// Box texts are compared exactly, including the leading full-width space, the CRLFs and the
// trailing space.
const std::string kNothing = "　\r\n受信データがありません。\r\n ";
const std::string kWrongPassword = "　\r\nパスワードが違います。\r\n ";
const std::string kStart = "　\r\nこれよりデータを受信します。\r\n ";
const std::string kDownloadFailed = "　\r\nデータの受信に失敗しました。\r\n ";

class CashBookReceiveTest : public ::testing::Test {
protected:
    // The test needs the loopback fakes, and every server address, port and CA file comes from
    // them.
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_NO_THROW(root = test::UseDemoRoot("cashbook,cashpeer", tmp.path().toStdString()));
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TusinFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 10;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        SysDef.DataDir = folder(1);
        // The open set starts with CLOUD_LINE 3, so the receive test can see it reset to 0.
        exec(1, "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
        // A fresh ID per test keeps member entries, FTP users and home folders apart from other
        // runs.
        id = "CB" + testenv::uniqueToken();
        // The ID of this test in both sets: the open set's is read again after an import.
        for (int rec : {1, 2})
            exec(rec, "UPDATE TUSIN_ID SET HOLDER='" + id + "' WHERE REC=1");
        ASSERT_TRUE(dm->fnAccDatConnected("", folder(1), 0));
        ASSERT_TRUE(dm->fnGetAccInfo());
        // These are set after fnGetAccInfo, so they override whatever the load read for index 1.
        AccInf.TusinHolder[1] = id;
        AccInf.TusinPassword[1] = kPassword;
        home = testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;
        form = new TfmDataTusin();
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
        // Leftovers from an earlier receive in the work folder would otherwise be present before
        // the test runs.
        fs::remove_all(tusin::ReceiveWorkFolder());
    }
    void TearDown() override {
        // The QPointer is null if the form is already gone, and deleting null is harmless.
        delete form.data();
        DM = nullptr;
        dm.reset();
        // Only an ID that registerRows put on the fakes is removed from the member list and the
        // FTP users.
        if (registered) {
            testenv::forgetMemberIds({id});
            testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
                QJsonObject users = state.value("users").toObject();
                users.remove(QString::fromStdString(id));
                state["users"] = users;
            });
        }
        fs::remove_all(home);
        z5AppInfo::AppInfo = savedAppInfo;
    }

    // The name pads with "000", giving 0001 and 0002 for the two sets.
    std::string folder(int rec) const { return SysDef.SysDir + "/000" + std::to_string(rec); }
    std::string database(int rec) const { return folder(rec) + "/rarev.uvu"; }
    std::string value(int rec, const std::string& sql) const { return test::QueryOnDatabase(database(rec), sql); }
    void exec(int rec, const std::string& sql) const { test::ExecOnDatabase(database(rec), sql); }
    // Only debit lines (TAISHAKU 1) are listed, giving one memo per entry in SWKREC order. The
    // result is read through its own connection.
    std::string journals(int rec) const {
        return value(rec, "SELECT LIST(V, '/') FROM (SELECT TEKTEXT AS V FROM SIWAKE WHERE TAISHAKU=1 ORDER BY SWKREC)");
    }

    // The cash-book ID on the service with these rows (row r is area r + 1), each filled row's file
    // on the relay server; FTP faults of its log-in.
    void registerRows(const std::map<int, Row>& rows, const QJsonArray& faults = {}) {
        // The flag is set first, so TearDown cleans up even when a later assertion stops the
        // registration.
        registered = true;
        QJsonObject areas;
        for (const auto& [row, r] : rows) {
            // Rows are zero-based but areas and folders are one-based: row 2 becomes area "3" and
            // folder "/03". Only name, start and password vary with the Row.
            areas[QString::number(row + 1)] =
                QJsonObject{{"name", QString::fromStdString(r.name)}, {"term", "1"},
                            {"start", QString::fromStdString(r.start)}, {"end", "2025/03/31"},
                            {"send_time", "2024/06/01 08:00:00"}, {"receive_time", "0000/00/00 00:00:00"},
                            {"password", QString::fromStdString(r.password)}, {"version", "1200"}, {"share", ""}};
            putTransferFile(row);
        }
        testenv::changeMemberIds([&](QJsonObject& ids) {
            ids[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"}, {"areas", areas}};
        });
        testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject users = state.value("users").toObject();
            // The FTP user's password matches the member entry's relay password. Faults such as
            // "retr_half" are handed to the fake server for this user.
            users[QString::fromStdString(id)] = QJsonObject{{"passwords", QJsonArray{"relay-pw"}}, {"faults", faults}};
            state["users"] = users;
        });
    }
    // The sender's data set ("cashpeer") as its send leaves it in the row's folder.
    void putTransferFile(int row) {
        const std::string work = tmp.path().toStdString() + "/send";
        // The work folder is shared by every row's file, so it is emptied before each backup.
        fs::remove_all(work);
        fs::create_directories(work);
        const std::string backup = work + "/vqacc.fbk";
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", database(2), backup, false));
        TBackupRestoreThread trailer;
        trailer.SHOUGOU = "現金商事株式会社";
        trailer.KISHU = "2024/04/01";
        trailer.KIMATU = "2025/03/31";
        trailer.DATAVARSION = "12.0.0";
        trailer.WriteBackupInfo(backup);
        const std::string archive = work + "/transfer.lzh";
        ASSERT_EQ(lha::createArchive(archive, backup), lha::Result::Ok);
        // For row 2 the remote file is home + "/03/vqacc.wen". Its key is the transfer prefix
        // followed by the cash-book password.
        const std::string remote = home + "/0" + std::to_string(row + 1) + "/vqacc.wen";
        fs::create_directories(fs::path(remote).parent_path());
        file_cipher::EncryptFile(archive, remote, std::string(tusin::kTransferPassPrefix) + kPassword, 1000);
    }
    // The deletions the service heard for this ID, as their area parameters.
    std::vector<std::string> deletions() const {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            if (raw.find("sFName=" + id) == std::string::npos || raw.find("Scode=1750") == std::string::npos)
                continue;
            const auto at = raw.find("fSname=");
            found.push_back(at == std::string::npos ? "?" : raw.substr(at + 7, 2));
        }
        return found;
    }
    std::int32_t receive(int kind) {
        // The kind goes into FSyoriType before server info is loaded and the receive starts.
        form->FSyoriType = kind;
        EXPECT_TRUE(form->GetServerInfo());
        return form->CashBookReceive(kind);
    }

    test::SavedGlobals globals;
    // The copy is taken at construction, before SetUp changes the server settings, and TearDown
    // restores it.
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    QTemporaryDir tmp;
    std::string root, id, home;
    bool registered = false;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
};

// With rows 1 and 2 present, kind 10 takes row 2 and returns 2. Only area 03 is deleted on the
// service and on the relay server, and row 1's file stays. The open set then holds the sender's
// journals and company name, and CLOUD_LINE is back from 3 to 0.
TEST_F(CashBookReceiveTest, MasterRowReplacesTheDataSetAndIsDeletedOnTheServer) {
    registerRows({{1, Row{}}, {2, Row{}}});
    (*ui).answer(mrYes);   // the start question
    EXPECT_EQ(receive(10), 2);
    ASSERT_EQ((*ui).boxes().size(), 1u) << (*ui).boxes().back().text;
    EXPECT_EQ((*ui).boxes()[0].text, kStart);
    EXPECT_EQ(deletions(), std::vector<std::string>{"03"});
    EXPECT_FALSE(fs::exists(home + "/03/vqacc.wen"));
    EXPECT_TRUE(fs::exists(home + "/02/vqacc.wen"));
    dm->IBDatabaseDAT.disconnect();
    EXPECT_EQ(journals(1), "切手代/事務用品/交通費");
    EXPECT_EQ(value(1, "SELECT ENTTEXT || '|' || CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "現金商事|0");
    EXPECT_FALSE(fs::exists(folder(1) + "/rarev.f00"));
}

// No case may send a deletion or change the open set's journals.
TEST_F(CashBookReceiveTest, RefusalsAndAnswersThatEndBeforeAnythingIsFetched) {
    struct Case {
        const char* name;
        int kind;
        std::map<int, Row> rows;
        std::vector<int> answers;   // message boxes
        std::function<void(TfmHikakuMess2&)> window;   // the comparison window shown
        std::vector<std::string> boxes;
        std::int32_t result;
    };
    // The two variant rows differ from the default only in company name or only in password.
    Row otherName;
    otherName.name = "別の会社";
    Row otherPassword;
    otherPassword.password = "other1";
    // The expected geometry here matches the layouts in the rules test: tops 49/70/86, button 130
    // and height 210 for a single difference without label 2.
    const auto expectLayout = [](TfmHikakuMess2& w, bool label2, std::vector<std::pair<int, int>> tops, int button,
                                 int height) {
        EXPECT_EQ(w.Label(2)->isVisible(), label2);
        for (const auto& [label, top] : tops)
            EXPECT_EQ(w.Label(label)->y(), top) << "Label" << label;
        EXPECT_EQ(w.Button1()->y(), button);
        EXPECT_EQ(w.height(), height);
    };
    const Case cases[] = {
        {"kind 4 without row 0", 4, {{1, Row{}}}, {mrOk}, {}, {kNothing}, 0},
        {"kind 6 without rows", 6, {}, {}, {}, {}, 0},
        {"another password", 10, {{1, otherPassword}}, {mrOk}, {}, {kWrongPassword}, -1},
        {"another company on row 0", 4, {{0, otherName}}, {},
         [&](TfmHikakuMess2& w) {
             EXPECT_EQ(w.Label(1)->text(), QStringLiteral("中継サーバーのデータと下記相違点があるため受信出来ません。"));
             EXPECT_EQ(w.Label(6)->text(), QStringLiteral("中継サーバーの商号：　別の会社"));
             EXPECT_FALSE(w.Button2()->isVisible());
             expectLayout(w, false, {{4, 49}, {5, 70}, {6, 86}}, 130, 210);
             w.Button1()->click();
         },
         {}, -1},
        {"master of another company, declined", 10, {{2, otherName}}, {},
         [&](TfmHikakuMess2& w) {
             EXPECT_EQ(w.Label(1)->text(), QStringLiteral("商号が違いますが、受信を続行しますか？"));
             expectLayout(w, false, {{4, 49}, {5, 70}, {6, 86}}, 130, 210);
             w.Button2()->click();
         },
         {}, -1},
        {"no at the start question", 10, {{1, Row{}}}, {mrNo}, {}, {kStart}, 0},
    };
    // One snapshot serves every case, so each case must also leave the set as the earlier cases
    // found it.
    const std::string before = journals(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // The relay files and the registration are rebuilt per case, so an earlier case's rows
        // never linger.
        fs::remove_all(home);
        registerRows(c.rows);
        for (int a : c.answers)
            (*ui).answer(a);
        bool shown = false;
        if (c.window)
            whenWindowShows([&](TfmHikakuMess2& w) {
                shown = true;
                c.window(w);
            });
        EXPECT_EQ(receive(c.kind), c.result);
        EXPECT_EQ(shown, static_cast<bool>(c.window));
        std::vector<std::string> texts;
        for (const RecordedBox& b : (*ui).boxes())
            texts.push_back(b.text);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_TRUE(deletions().empty());
        EXPECT_EQ(journals(1), before);
    }
}

// The fake FTP server cuts the download in half. The answers cover the start question and the two
// failure boxes. The result is -1, nothing is deleted and the relay file remains. The open set
// keeps its own journals, but CLOUD_LINE still reads 0 rather than the 3 set in SetUp.
TEST_F(CashBookReceiveTest, DownloadCutInHalfLeavesTheDataSetAndTheRow) {
    registerRows({{2, Row{}}}, QJsonArray{"retr_half"});
    (*ui).answer(mrYes).answer(mrOk).answer(mrOk);
    EXPECT_EQ(receive(10), -1);
    std::vector<std::string> texts;
    for (const RecordedBox& b : (*ui).boxes())
        texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{kStart, kDownloadFailed, "　\r\n受信処理が正常に終了していません。\r\n "}));
    EXPECT_TRUE(deletions().empty());
    EXPECT_TRUE(fs::exists(home + "/03/vqacc.wen"));
    dm->IBDatabaseDAT.disconnect();
    EXPECT_EQ(journals(1), "会議費/取消した支払/振替の現金");
    EXPECT_EQ(value(1, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
}

} // namespace
} // namespace zr
