// The cash-book sends of kinds 3, 7 and 9 and the master send of kind 5 (stand-alone, the embedded
// engine, the builder's cash-book company) against the loopback membership and relay FTP fakes: the
// folder each kind fills, the registration, the marks of the cash journal entries before or after the
// send, the refusals by what the rows hold, the deletion a master send asks for, a refused upload, and
// the comparison window before a send overwrites another company's or period's data.
#include "comm/z5DataTusin.h"

#include "comm/cash_book_rows.h"
#include "comm/demo_root.h"
#include "comm/z5DataTusinCashSendRules.h"
#include "comm/z5HikakuMess2.h"
#include "common/net_test_env.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction2.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = net::testenv;

using test::cashbook::kPassword;
using test::cashbook::Row;
using test::cashbook::whenWindowShows;

// The end box of a cash-book send. It differs from kMasterSent only in its last character, a
// full-width space here against an ASCII space there, so an exact comparison of the box tells
// which of the two sends ran.
const std::string kCashSent = "　\r\n送信処理が終了しました。\r\n　";
const std::string kMasterSent = "　\r\n送信処理が終了しました。\r\n ";
// The plain question shown when, of the compared fields, only the password differs: the heading
// line, a blank line, then the password line, with no comparison window.
const std::string kOverwriteOnlyPassword =
    "中継サーバーに下記相違点のあるデータが存在します。このまま送信して上書きしてもいいですか？\r\n\r\nパスワードが違います。";

// Kinds 7 and 9 share folder 1, kind 3 uses folder 2 and the master send (kind 5) folder 3. Any
// other kind, such as 4 or 1, maps to 0.
TEST(CashSendRules, FolderOfAKind) {
    const std::pair<int, int> cases[] = {{3, 2}, {5, 3}, {7, 1}, {9, 1}, {4, 0}, {1, 0}};
    for (const auto& [kind, folder] : cases)
        EXPECT_EQ(tusin::CashSendFolder(kind), folder) << kind;
}

// Each case runs on a copy of the demo cash-book root in a temporary folder, under a communication
// ID made from a unique token so that parallel test processes do not meet in the shared fakes.
// form is the data communication form that the sends run on.
class CashBookSendTest : public ::testing::Test {
protected:
    // The order matters. The service address, FTP port and CA file go into AppInfo before the form
    // exists, and the system database is connected before DataDir points at folder 0001. The ID is
    // written into TUSIN_ID while the data set is not yet connected, so the connect and
    // fnGetAccInfo that follow read it. The assert then checks that entry 1 of the set's
    // communication passwords is the one the helper rows use.
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_NO_THROW(root = test::UseDemoRoot("cashbook", tmp.path().toStdString()));
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TusinFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 10;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        SysDef.DataDir = SysDef.SysDir + "/0001";
        id = "CS" + testenv::uniqueToken();
        test::ExecOnDatabase(database(), "UPDATE TUSIN_ID SET HOLDER='" + id + "' WHERE REC=1");
        ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(dm->fnGetAccInfo());
        ASSERT_EQ(AccInf.TusinPassword[1], kPassword);
        home = testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;
        form = new TfmDataTusin();
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
        form->FBackupFileName = CommBackupFileName;
    }
    // The form is deleted first, while the data module still exists. The ID is removed from the
    // membership fake and the FTP users only when a case registered it. Then its FTP home is
    // deleted and AppInfo is restored from the copy taken at construction.
    void TearDown() override {
        delete form.data();
        DM = nullptr;
        dm.reset();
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

    // The data set's database file in folder 0001, where the tests read and reset the journal with
    // direct SQL.
    std::string database() const { return SysDef.DataDir + "/rarev.uvu"; }
    // The cash-book ID on the service with these rows (row r is area r + 1) and a file in each filled
    // row's folder; FTP faults of its log-in.
    void registerRows(const std::map<int, Row>& rows, const QJsonArray& faults = {}) {
        // This is set first, so TearDown removes the ID even if a later step fails. Every area
        // gets the same term, end date, send and receive times and version; only the name, start
        // and password come from the Row.
        registered = true;
        QJsonObject areas;
        for (const auto& [row, r] : rows) {
            areas[QString::number(row + 1)] =
                QJsonObject{{"name", QString::fromStdString(r.name)}, {"term", "1"},
                            {"start", QString::fromStdString(r.start)}, {"end", "2025/03/31"},
                            {"send_time", "2024/06/01 08:00:00"}, {"receive_time", "0000/00/00 00:00:00"},
                            {"password", QString::fromStdString(r.password)}, {"version", "1200"}, {"share", ""}};
            // Row r's earlier file goes to folder "0" + (r + 1). For example, row 1 goes to
            // home/02/vqacc.wen, the folder a kind 3 send fills, and the refused-upload test
            // compares against this content.
            const std::string remote = home + "/0" + std::to_string(row + 1) + "/vqacc.wen";
            fs::create_directories(fs::path(remote).parent_path());
            std::ofstream(remote, std::ios::binary) << "earlier file of row " << row;
        }
        // The member account's relay password is the same text that the FTP user below is given as
        // its password.
        testenv::changeMemberIds([&](QJsonObject& ids) {
            ids[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"}, {"areas", areas}};
        });
        testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject users = state.value("users").toObject();
            users[QString::fromStdString(id)] = QJsonObject{{"passwords", QJsonArray{"relay-pw"}}, {"faults", faults}};
            state["users"] = users;
        });
    }
    // The requests of this ID with `code`, as their raw text.
    std::vector<std::string> requests(const std::string& code) const {
        std::vector<std::string> found;
        // The log is shared by every test that uses the fake and grows across cases, so callers
        // compare counts taken before and after. A request is kept when its raw text holds both
        // sFName=<this ID> and Scode=<code> anywhere.
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            if (raw.find("sFName=" + id) != std::string::npos && raw.find("Scode=" + code) != std::string::npos)
                found.push_back(raw);
        }
        return found;
    }
    // Returns "?" when the name is absent. The value runs to the next &, space, CR or LF, or to
    // the end. For example, in "...&fSname=02&fPa=..." the name fSname gives "02".
    static std::string param(const std::string& raw, const std::string& name) {
        const auto at = raw.find(name + "=");
        if (at == std::string::npos)
            return "?";
        const auto end = raw.find_first_of("& \r\n", at);
        return raw.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
    }
    // Returns the content of the folder's vqacc.wen, or an empty string when the file does not
    // exist, since a stream that failed to open yields no characters.
    std::string remote(int folder) const {
        std::ifstream in(home + "/0" + std::to_string(folder) + "/vqacc.wen", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // RESERVE1 and the link key of the valid and deleted cash entries' debit lines.
    std::string marks() const {
        return test::QueryOnDatabase(database(), "SELECT LIST(V, ' ') FROM (SELECT REC || ':' || COALESCE(RESERVE1, 0) "
                                                 "|| ':' || COALESCE(LINKKEY, '') || ':' || COALESCE(LINKKUB, 0) AS V FROM "
                                                 "SIWAKE WHERE TAISHAKU=1 ORDER BY REC)");
    }
    // FSyoriType is set first, then GetServerInfo loads the relay areas into the form's client
    // (the FAreaTable read in the era case). Kind 5 goes to MasterSend and every other kind goes
    // to CashBookSend with the kind.
    std::int32_t send(int kind) {
        form->FSyoriType = kind;
        EXPECT_TRUE(form->GetServerInfo());
        return kind == 5 ? form->MasterSend() : form->CashBookSend(kind);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const RecordedBox& b : (*ui).boxes())
            out.push_back(b.text);
        return out;
    }

    test::SavedGlobals globals;
    // Copied when the fixture is constructed, before SetUp changes the server settings, and
    // written back in TearDown.
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    QTemporaryDir tmp;
    std::string root, id, home;
    bool registered = false;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    // A QPointer, so it reads null if the form is deleted elsewhere; TearDown deletes it
    // explicitly.
    QPointer<TfmDataTusin> form;
};

// The builder's journal: entry 1 valid (REC 1), 2 deleted (REC 3), 3 valid and linked (REC 5).
TEST_F(CashBookSendTest, EachKindFillsItsFolderAndMarksTheEntries) {
    struct Case {
        int kind;
        int folder;
        std::vector<std::string> boxes;
        std::string marks;   // of the debit lines after the send
    };
    // In both strings each debit line reads REC:RESERVE1:LINKKEY:LINKKUB. After a cash send,
    // RESERVE1 is 0 on all three lines. The master send leaves RESERVE1 set and the link values
    // full, for example REC 5 as 5:5:5:10.
    const std::string linkKeys = "1:0:1:10 3:0::0 5:0::1";          // link keys after the send
    const std::string full = "1:1:1:10 3:3::0 5:5:5:10";             // full marking before it
    // Kind 7 is expected to show no box at all, so no answer is queued for it. The other kinds
    // queue one OK for their end box.
    const Case cases[] = {
        {3, 2, {kCashSent}, linkKeys},
        {9, 1, {kCashSent}, linkKeys},
        {7, 1, {}, linkKeys},
        {5, 3, {kMasterSent}, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        (*ui).clear();
        // The data set is disconnected before the marks of the lines with LINKREC 0 are reset by
        // direct SQL, then reconnected. Each kind therefore starts from the same unmarked journal,
        // whatever the previous case left.
        dm->IBDatabaseDAT.disconnect();
        test::ExecOnDatabase(database(), "UPDATE SIWAKE SET RESERVE1=0, LINKKEY='', LINKKUB=0 WHERE LINKREC=0");
        ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
        // The home is emptied and the ID is registered with no areas, so no earlier file exists.
        // Any vqacc.wen found afterwards was written by this send.
        fs::remove_all(home);
        registerRows({});
        // The count is taken before the send because the request log keeps every earlier case's
        // requests.
        const auto registrations = requests("1810").size();
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            (*ui).answer(mrOk);
        EXPECT_EQ(send(c.kind), 1);
        EXPECT_EQ(texts(), c.boxes);
        // The uploaded file must exceed 1000 bytes, and none of the other folders among 1 to 3 may
        // hold a file.
        EXPECT_GT(remote(c.folder).size(), 1000u);
        for (int other : {1, 2, 3}) {
            if (other != c.folder) {
                EXPECT_FALSE(fs::exists(home + "/0" + std::to_string(other) + "/vqacc.wen")) << other;
            }
        }
        const std::vector<std::string> done = requests("1810");
        // The send must add exactly one request with code 1810. It names the kind's folder as "0"
        // plus its number ("02" for kind 3) and carries the set's password, 1200 in fYobi and some
        // fSg value. No request with code 1820 may appear for this ID at all.
        ASSERT_EQ(done.size(), registrations + 1);
        EXPECT_EQ(param(done.back(), "fSname"), "0" + std::to_string(c.folder));
        EXPECT_EQ(param(done.back(), "fPa"), kPassword);
        EXPECT_EQ(param(done.back(), "fYobi"), "1200");
        EXPECT_NE(param(done.back(), "fSg"), "?");
        EXPECT_TRUE(requests("1820").empty());
        EXPECT_EQ(marks(), c.marks);
    }
}

TEST_F(CashBookSendTest, RowsThatRefuseOrAskBeforeTheSend) {
    // Each Row differs from the default in one field: otherPassword in its password, nextYear in
    // its period start.
    Row otherPassword;
    otherPassword.password = "other1";
    Row nextYear;
    nextYear.start = "2025/04/01";
    struct Case {
        const char* name;
        int kind;
        std::map<int, Row> rows;
        std::vector<int> answers;
        std::vector<std::string> boxes;
        std::int32_t result;
        std::vector<std::string> deleted;   // fSname of the deletions heard
        bool sent;
    };
    const std::string masterQuestion =
        "中継サーバーに現金出納帳データが存在します。\r\nこのままマスター送信をすると、削除されます。続行しますか？";
    // Row r is area r + 1: row 0 is folder 1 (kinds 7 and 9), row 1 is folder 2 (kind 3) and row 2
    // is folder 3 (master). So the master send over row 0 is refused, and kind 3 over row 2 in the
    // same period is refused. Kind 9 over row 2 with another start goes on, and the agreed master
    // send over row 1 asks to delete folder "02".
    const Case cases[] = {
        {"master send over cash-book data", 5, {{0, Row{}}}, {mrOk},
         {"　\r\n受信処理を行ってから、マスター送信して下さい。\r\n "}, -1, {}, false},
        {"cash-book send over master data of this period", 3, {{2, Row{}}}, {mrOk},
         {"　\r\n中継サーバーに未受信の全データが存在しますので送信できません。\r\n "}, -1, {}, false},
        {"cash-book send over master data of another period", 9, {{2, nextYear}}, {mrOk}, {kCashSent}, 1, {}, true},
        {"equal row sends without asking", 3, {{1, Row{}}}, {mrOk}, {kCashSent}, 1, {}, true},
        {"password alone differs, declined", 3, {{1, otherPassword}}, {mrNo}, {kOverwriteOnlyPassword}, -1, {}, false},
        {"password alone differs, agreed", 7, {{0, otherPassword}}, {mrYes}, {kOverwriteOnlyPassword}, 1, {}, true},
        {"master send over accounting data, declined", 5, {{1, Row{}}}, {mrNo}, {masterQuestion}, -1, {}, false},
        {"master send over accounting data, agreed", 5, {{1, Row{}}}, {mrYes, mrOk}, {masterQuestion, kMasterSent}, 1,
         {"02"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        fs::remove_all(home);
        registerRows(c.rows);
        // Deletions (code 1750) and code-1810 requests are counted before the send. Only the
        // deletions logged after the count are compared, in order, with the case's list.
        const auto deletionsBefore = requests("1750").size();
        const auto sendsBefore = requests("1810").size();
        for (int a : c.answers)
            (*ui).answer(a);
        EXPECT_EQ(send(c.kind), c.result);
        EXPECT_EQ(texts(), c.boxes);
        std::vector<std::string> deleted;
        const std::vector<std::string> heard = requests("1750");
        for (std::size_t i = deletionsBefore; i < heard.size(); ++i)
            deleted.push_back(param(heard[i], "fSname"));
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(requests("1810").size(), sendsBefore + (c.sent ? 1 : 0));
    }
}

// The FTP user gets the fault "stor". The send must still end with 1, show one box other than the
// success text, leave folder 2's earlier file unchanged and make no 1810 request. Two answers are
// queued, and one must stay unused, which shows that only one box was asked; clear drops it before
// TearDown.
TEST_F(CashBookSendTest, RefusedUploadLeavesTheFolderAndTellsOnlyThePipelinesMessage) {
    registerRows({{1, Row{}}}, QJsonArray{"stor"});
    const std::string before = remote(2);
    (*ui).answer(mrOk).answer(mrOk);
    EXPECT_EQ(send(3), 1);
    const std::vector<std::string> boxes = texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0], kCashSent);
    EXPECT_EQ(remote(2), before);
    EXPECT_TRUE(requests("1810").empty());
    EXPECT_EQ((*ui).pendingAnswers(), 1u);
    (*ui).clear();
}

// Label 3 is the password line, labels 4 to 6 the name lines and labels 7 to 9 the period lines. A
// case hides the groups whose field does not differ, then checks the remaining labels, the first
// button and the window height against fixed positions. For example, dropping the password line
// moves label 4 from 87 to 69 and the buttons from 226 to 220.
TEST_F(CashBookSendTest, ComparisonWindowLayouts) {
    struct Case {
        const char* name;
        bool password, name_, period;
        std::vector<int> hidden;
        std::vector<std::pair<int, int>> tops;
        int buttons, height;
    };
    const Case cases[] = {
        {"all differ", true, true, true, {}, {{3, 63}, {4, 87}, {5, 108}, {6, 124}, {7, 151}, {8, 172}, {9, 188}}, 226, 302},
        {"password and name", true, true, false, {7, 8, 9}, {{4, 89}, {5, 110}, {6, 126}}, 170, 250},
        {"password and period", true, false, true, {4, 5, 6}, {{7, 89}, {8, 110}, {9, 126}}, 170, 250},
        {"name and period", false, true, true, {3}, {{4, 69}, {5, 90}, {6, 106}, {7, 133}, {8, 154}, {9, 170}}, 220, 300},
        {"name", false, true, false, {3, 7, 8, 9}, {{4, 69}, {5, 90}, {6, 106}}, 150, 230},
        {"period", false, false, true, {3, 4, 5, 6}, {{7, 69}, {8, 90}, {9, 106}}, 150, 230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is the default with only the flagged fields changed. It is registered as row 1,
        // the folder that a kind 3 send compares with.
        Row r;
        if (c.password)
            r.password = "other1";
        if (c.name_)
            r.name = "別の会社";
        if (c.period)
            r.start = "2023/04/01";
        fs::remove_all(home);
        registerRows({{1, r}});
        // The kind and server info are set up as a send would set them, then CompareRelayData(1)
        // is called directly. The callback checks the window as shown, and clicking Button1 makes
        // the call return 1.
        form->FSyoriType = 3;
        ASSERT_TRUE(form->GetServerInfo());
        bool shown = false;
        whenWindowShows([&](TfmHikakuMess2& w) {
            shown = true;
            EXPECT_EQ(w.Label(1)->text(), QStringLiteral("中継サーバーに下記相違点のあるデータが存在します。"));
            EXPECT_EQ(w.Label(2)->text(), QStringLiteral("このまま送信して上書きしてもいいですか？"));
            for (int label : c.hidden)
                EXPECT_FALSE(w.Label(label)->isVisible()) << "Label" << label;
            for (const auto& [label, top] : c.tops) {
                EXPECT_TRUE(w.Label(label)->isVisible()) << "Label" << label;
                EXPECT_EQ(w.Label(label)->y(), top) << "Label" << label;
            }
            EXPECT_EQ(w.Button1()->y(), c.buttons);
            EXPECT_EQ(w.height(), c.height);
            EXPECT_EQ(w.Label(5)->text(), QStringLiteral("現在利用中の商号　：　現金商事株式会社"));
            EXPECT_EQ(w.Label(6)->text(), QString::fromStdString("中継サーバーの商号：　" + r.name));
            EXPECT_EQ(w.Label(8)->text(), QStringLiteral("現在利用中の会計期間　：　2024/04/01 ～ 2025/03/31"));
            EXPECT_EQ(w.Label(9)->text(), QString::fromStdString("中継サーバーの会計期間：　" + r.start + " ～ 2025/03/31"));
            w.Button1()->click();
        });
        EXPECT_EQ(form->CompareRelayData(1), 1);
        EXPECT_TRUE(shown);
    }
    // With the era display the set's dates are in the era form and the row's are its era texts.
    SysDef.WarekiDisp = 1;
    fs::remove_all(home);
    Row other;
    other.name = "別の会社";
    other.start = "2023/04/01";
    registerRows({{1, other}});
    ASSERT_TRUE(form->GetServerInfo());
    const tusin::TAreaRow& row = form->Client().FAreaTable[1];
    ASSERT_NE(row[tusin::acPeriodStartText].substr(0, 10), "2023/04/01");
    bool shown = false;
    whenWindowShows([&](TfmHikakuMess2& w) {
        shown = true;
        EXPECT_EQ(w.Label(8)->text(), QString::fromStdString("現在利用中の会計期間　：　" +
                                                             uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, AccInf.KISHU) +
                                                             " ～ " +
                                                             uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, AccInf.KIMATU)));
        EXPECT_EQ(w.Label(9)->text(), QString::fromStdString("中継サーバーの会計期間：　" + row[tusin::acPeriodStartText] +
                                                             " ～ " + row[tusin::acPeriodEndText]));
        EXPECT_NE(w.Label(8)->text(), QStringLiteral("現在利用中の会計期間　：　2024/04/01 ～ 2025/03/31"));
        w.Button2()->click();
    });
    EXPECT_EQ(form->CompareRelayData(1), -1);
    EXPECT_TRUE(shown);
    SysDef.WarekiDisp = 0;

    // Nothing differs: no window, 2; the plain question when only the password differs.
    fs::remove_all(home);
    // A default row differs in nothing here, so CompareRelayData returns 2 and shows neither the
    // window nor a box.
    registerRows({{1, Row{}}});
    ASSERT_TRUE(form->GetServerInfo());
    EXPECT_EQ(form->CompareRelayData(1), 2);
    EXPECT_TRUE((*ui).boxes().empty());
}

} // namespace
} // namespace zr
