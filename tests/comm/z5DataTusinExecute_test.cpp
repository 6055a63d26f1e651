// The data communication form as its hosts open it: Execute's refusals and the steps of the automatic
// kinds, the modal lists (relay-server areas, the server check's cash-book rows, the cloud-share areas)
// with their keys, and the deletions, on copies of the builder's relay and cloud data sets (embedded
// engine) against the loopback membership and FTP fakes. The form is reached through its widgets and
// results; the transfers of F12 are stood in for by the form's step members where a case is about the
// list rather than the transfer.
//
// Each case works under communication IDs of its own, so that cases and other test processes share the
// fake without meeting.
#include "comm/z5DataTusin.h"
#include "comm/z5TusinSetteiPas.h"
#include "comm/demo_root.h"
#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/press_key.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"
#include "ui/xEdit.h"
#include "ui/z5PlainForm.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace zr {
namespace {

namespace testenv = zr::net::testenv;

// Each message text is compared whole, so the leading full-width space and the CRLF and
// trailing-space framing are part of what the form must produce; a change to the padding alone
// fails every comparison that uses these.
const std::string kNoId = "　\r\n通信IDが設定されてません。通信設定で設定して下さい。\r\n ";
const std::string kNoPassword = "　\r\nパスワードが設定されてません。通信設定で設定して下さい。\r\n ";
const std::string kSendQuestion = "  \r\n中継サーバーにデータを送信します。\r\n ";
const std::string kNotYet = "［現金出納帳］この機能はまだ利用できません。";
const std::string kNoServer = "　\r\nサーバーに接続出来ません。\r\n ";

// An X display of the test's own, for the top-level window the cash-book version-up would show.
class OwnDisplay {
public:
    // Xvfb is started with -displayfd 1, so it writes the display number it picked to standard
    // output; that avoids choosing a number that another process might already hold. If the start
    // or the read fails within the 10 second waits, name stays empty, and the test asserts on
    // that.
    OwnDisplay() {
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!server_.waitForStarted(10000))
            return;
        QByteArray out;
        // The number may arrive in pieces, so output is gathered until a newline shows up; each
        // wait is bounded by 10 seconds and ends the loop when it runs out.
        while (!out.contains('\n') && server_.waitForReadyRead(10000))
            out += server_.readAllStandardOutput();
        // The trimmed number gets a colon in front, so an output of "42\n" gives the display name
        // ":42".
        if (out.contains('\n'))
            name = ":" + out.trimmed().toStdString();
    }
    // The client connection is closed before the server is terminated, and the destructor then
    // waits up to 10 seconds for the Xvfb process to end.
    ~OwnDisplay() {
        if (conn_)
            xcb_disconnect(conn_);
        server_.terminate();
        server_.waitForFinished(10000);
    }
    // A mapped top-level window with this name (WM_NAME), kept until the display goes.
    void openWindow(const std::string& title) {
        // The connection is kept in conn_ and only closed by the destructor, because the window
        // lives exactly as long as the client that created it.
        conn_ = xcb_connect(name.c_str(), nullptr);
        // The window goes on the first screen that the setup reports, as a child of that screen's
        // root.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        const xcb_window_t w = xcb_generate_id(conn_);
        // The window is 100 by 100 at the origin, with no border and an empty value mask; only its
        // existence and its name are needed.
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        // WM_NAME is written as an 8-bit STRING made of the title's bytes exactly as given, so a
        // search by name must compare the same bytes.
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(conn_, w);
        xcb_flush(conn_);
        // The get-input-focus round trip makes the server handle every request sent before it, so
        // the window is mapped before openWindow returns; the reply is only freed.
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    std::string name;

private:
    QProcess server_;
    xcb_connection_t* conn_ = nullptr;
};

// Every case uses its own temporary copy of the demo data sets and its own pair of communication
// IDs, and points the application settings at the loopback fakes; TearDown restores what SetUp
// changed.
class DataTusinExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the guard for the network fakes. The derived fixture checks IsSkipped after
        // calling this SetUp, so this guard can end the case before anything else is set up.
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        // The demo root with the two data sets is built in the temporary directory; the relay set
        // is folder 0001 and the cloud-share set is folder 0002 under SysDir.
        ASSERT_NO_THROW(test::UseDemoRoot("relay,cloud", tmp.path().toStdString()));
        relay = SysDef.SysDir + "/0001";
        cloud = SysDef.SysDir + "/0002";
        // The whole AppInfo record is copied here because the following lines and some cases
        // change its fields; TearDown writes it back.
        savedAppInfo = z5AppInfo::AppInfo;
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        // A short read timeout keeps the cases that override the service with a silent answer
        // short.
        z5AppInfo::AppInfo.NetReadTimeout = 3;
        // The global DM points at the fixture's module. TearDown clears DM before dm is reset, so
        // the global never refers to a freed module.
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        // The two IDs share one unique token but differ in their first letter, so a search for
        // "sFName=" followed by one ID never matches the other ID's requests.
        token = testenv::uniqueToken();
        holder = "R" + token;
        cashHolder = "C" + token;
        // The menu callback answers code 10 with otherWindows and every other code with 0; a case
        // sets otherWindows to 1 to make it look as if another window besides the menu is open.
        OnMenuCallback = [this](std::int32_t code, const std::string&) { return code == 10 ? otherWindows : 0; };
    }
    void TearDown() override {
        // form is a QPointer, so after the form has freed itself this deletes a null pointer and
        // does nothing.
        delete form.data();
        if (DM && DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(SysDef.DataDir, 1, 0);
        DM = nullptr;
        dm.reset();
        z5AppInfo::AppInfo = savedAppInfo;
        // Both IDs are removed from the shared membership fake, so nothing of this case remains
        // for other cases or processes.
        testenv::forgetMemberIds({holder, cashHolder});
    }

    static std::string db(const std::string& folder) { return folder + "/rarev.uvu"; }

    // The data set under this case's IDs, connected as a menu program connects it before a form.
    void open(const std::string& folder, const std::string& extraSql = {}) {
        // The data set is disconnected before its file is written to, and then reconnected below,
        // so the connection reads the updated rows.
        if (DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(SysDef.DataDir, 1, 0);
        // The case's IDs are written on every open, so an earlier case that blanked a holder is
        // undone here. extraSql runs after these updates, so a case can still blank or change them
        // again.
        test::ExecOnDatabase(db(folder), "UPDATE ACCDEF1 SET WEB_HOLDER='" + holder + "' WHERE REC=1");
        test::ExecOnDatabase(db(folder), "UPDATE TUSIN_ID SET HOLDER='" + cashHolder + "', PASWORD='xyz789' WHERE REC=1");
        if (!extraSql.empty())
            test::ExecOnDatabase(db(folder), extraSql);
        SysDef.DataDir = folder;
        // The steps follow the order a menu program uses: connect the data set, read its
        // accounting information, then load the communication ID.
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
        ASSERT_TRUE(DM->fnGetAccInfo());
        DM->GetTusinID(1, 1);
    }

    static void changeIds(const std::function<void(QJsonObject&)>& change) { testenv::changeMemberIds(change); }
    // The service knows both IDs; the data set's areas hold what is given.
    void putAccount(const QJsonObject& areas = {}, const QJsonObject& overrides = {}) {
        // The holder gets the given areas and service overrides. cashHolder is always reset to
        // empty areas, so cash-book areas from an earlier step don't carry over.
        changeIds([&](QJsonObject& all) {
            all[QString::fromStdString(holder)] =
                QJsonObject{{"relay_password", "relay-pw"}, {"areas", areas}, {"overrides", overrides}};
            all[QString::fromStdString(cashHolder)] = QJsonObject{{"relay_password", "relay-pw"}, {"areas", QJsonObject{}}};
        });
    }
    QJsonObject areas() {
        // The fake's state file is read fresh on each call. A missing ID or a missing areas entry
        // gives an empty object.
        QFile file(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object().value("ids").toObject()
            .value(QString::fromStdString(holder)).toObject().value("areas").toObject();
    }
    // The request lines the fake logged for an ID, oldest first, from "Scode=" to before " HTTP/1.0".
    std::vector<std::string> requests(const std::string& who) {
        // Only the first line of each logged request is kept. For example, "GET
        // /x?Scode=1720&sFName=C1 HTTP/1.0" gives "Scode=1720&sFName=C1".
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            std::string line = record.value("request").toString().toStdString();
            line = line.substr(0, line.find("\r\n"));
            if (line.find("sFName=" + who) == std::string::npos)
                continue;
            const auto from = line.find("Scode=");
            found.push_back(line.substr(from, line.rfind(" HTTP/") - from));
        }
        return found;
    }
    std::vector<std::string> allRequests() {
        // The holder's requests come first and then the cash-book ID's, so the order is by ID and
        // not by time; the callers only test whether the result is empty.
        std::vector<std::string> r = requests(holder);
        for (const std::string& c : requests(cashHolder))
            r.push_back(c);
        return r;
    }

    TfmDataTusin& make(int kind) {
        // Any earlier form is freed before the new one is made, so only one form exists at a time
        // and the form QPointer always refers to the newest one.
        delete form.data();
        form = new TfmDataTusin();
        // The form gets a recording step clock in place of its default clock before SetParams is
        // called.
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
        form->SetParams({"SyoriType=" + std::to_string(kind), "FormStyle=2"});
        return *form;
    }

    // Runs `act` once the list form is shown, activated (as the window manager would) and loaded (no
    // wait window left).
    void whenListReady(const std::function<void(TfmDataTusin&)>& act) {
        // The poll runs every 20 milliseconds until the form is visible, active and no wait window
        // is left; only then does act run, once.
        auto* poll = new QTimer();
        poll->setInterval(20);
        // busy stops a timeout that arrives while an earlier one is still in progress from
        // starting a second pass.
        auto busy = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, [this, poll, act, busy] {
            if (*busy || !form || !form->isVisible())
                return;
            *busy = true;
            // The form is activated and the check is repeated on the next tick instead of
            // continuing, because the activation has to be processed by the event loop first.
            if (!form->isActiveWindow()) {
                QApplication::setActiveWindow(form);
                *busy = false;
                return;
            }
            // A visible TfmWaitMess means the list is still loading, so the poll gives up this
            // tick and tries again later.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("zr::TfmWaitMess")) {
                    *busy = false;
                    return;
                }
            // The timer is stopped before act runs, so act runs only once even though the keys it
            // presses can start nested event loops.
            poll->stop();
            poll->deleteLater();
            act(*form);
            test::guardAgainstHanging(form);
        });
        poll->start();
    }

    TPerfectGrid& grid() { return test::widget<TPerfectGrid>(*form, "PerfectGrid1"); }
    // The cell texts are read left to right; by default there are 8 columns, and the relay list
    // cases ask for 7.
    std::vector<std::string> row(int r, int cols = 8) {
        std::vector<std::string> cells;
        for (int c = 0; c < cols; ++c)
            cells.push_back(grid().CellText(r, c));
        return cells;
    }
    std::vector<std::string> headers(int cols = 8) {
        std::vector<std::string> h;
        for (int c = 0; c < cols; ++c)
            h.push_back(grid().HeaderText(c));
        return h;
    }
    TxPlButton& key(const char* name) { return test::widget<TxPlButton>(*form, name); }
    std::string hint() { return test::widget<QPlainTextEdit>(*form, "HintArea").toPlainText().toStdString(); }

    // Members are destroyed in the reverse of the order they are declared, so globals, declared
    // first, is destroyed last, after the temporary directory and the other members.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string relay, cloud, token, holder, cashHolder;
    int otherWindows = 0;
    z5AppInfo::TAppInfoRec savedAppInfo;
    // The message boxes the form shows are recorded in boxes() and answered from the queue that
    // answer() fills, in order; clear() empties both between cases.
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    // The QPointer becomes null when the form is freed, which lets TearDown and the isNull checks
    // work whether or not the form has freed itself.
    QPointer<TfmDataTusin> form;
};

// ---- Execute's refusals ------------------------------------------------------------------------------

TEST_F(DataTusinExecuteTest, RefusalsOneBoxEachAndNoRequest) {
    // The version-up window must be findable by name, so this case gets an X server of its own
    // rather than using whatever display the process was given.
    OwnDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    // The window search goes over the display the process was given.
    setenv("DISPLAY", display.name.c_str(), 1);
    // This is an ID made of twelve spaces; the form has to treat it as missing, just as it treats
    // an empty ID.
    const std::string blank12(12, ' ');
    struct Case {
        const char* name;
        int kind;
        bool onCloud;
        std::string sql;                       // set-up on the data set
        std::function<void()> more;            // other set-up
        // The answer is empty only for the version-up case, which expects no box at all.
        std::optional<int> answer;             // the answer to the one box
        std::string box;                       // "" none
        // The result Execute must return: -1 for every refusal except kind 6 without a cash-book
        // ID, which returns 0.
        int result;
    } cases[] = {
        {"receive on a cloud-share set", 2, true, "", nullptr, mrOk, "クラウドシェアデータでデータ受信は実行できません。", -1},
        {"send without ID", 1, false, "UPDATE ACCDEF1 SET WEB_HOLDER='" + blank12 + "' WHERE REC=1", nullptr, mrOk, kNoId, -1},
        {"send without password", 1, false, "UPDATE ACCDEF1 SET PASWORD='' WHERE REC=1", nullptr, mrOk, kNoPassword, -1},
        {"cash-book send with other windows", 3, true, "", [this] { otherWindows = 1; }, mrOk,
         "　\r\n現在メニュー以外の画面を表示中なので、データ通信処理は行えません。\r\n ", -1},
        {"kind 7 with other windows passes to the question", 7, true, "", [this] { otherWindows = 1; }, mrNo,
         kSendQuestion, -1},
        {"kind 6 without cash-book ID", 6, true, "UPDATE TUSIN_ID SET HOLDER='' WHERE REC=1", nullptr, mrOk, kNoId, 0},
        {"kind 4 without cash-book ID", 4, true, "UPDATE TUSIN_ID SET HOLDER='' WHERE REC=1", nullptr, mrOk, kNoId, -1},
        {"kind 4 without cash-book password", 4, true, "UPDATE TUSIN_ID SET PASWORD='' WHERE REC=1", nullptr, mrOk,
         kNoPassword, -1},
        {"approved journal", 3, true,
         "INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, SHONIN_OPCODE) VALUES (1, 1, 0, 1, 5)", nullptr, mrOk,
         "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。", -1},
        {"combined send", 3, true, "", [] { AccInf.GassanKbn = 1; }, mrOk,
         "現在選択中のデータは合算データのため、現金出納帳の送信処理は行えません。\r\n ", -1},
        {"combined receive", 4, true, "", [] { AccInf.GassanKbn = 1; }, mrOk,
         "現在選択中のデータは合算データのため、現金出納帳の受信処理は行えません。\r\n ", -1},
        {"send declined", 5, true, "", nullptr, mrNo, kSendQuestion, -1},
        // Last: the window stays while the display lives.
        {"version-up window open", 3, true, "", [&display] { display.openWindow("現金出納帳バージョンアップ"); },
         std::nullopt, "", -1},
    };
    // All cases run on the same two data sets one after another. open() rewrites the IDs each
    // time, and the end of the loop body undoes the journal insert and the blanked password.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        otherWindows = 0;
        open(c.onCloud ? cloud : relay, c.sql);
        // Both IDs are made known to the service, so an empty request log shows that the refusal
        // happened before any request was sent, not that a request failed.
        putAccount();
        if (c.more)
            c.more();
        if (c.answer)
            (*ui).answer(*c.answer);
        // Execute(true) is expected to return before the form is shown, which the isVisible check
        // below confirms.
        EXPECT_EQ(make(c.kind).Execute(true), c.result);
        if (c.box.empty())
            EXPECT_TRUE((*ui).boxes().empty());
        else
            EXPECT_TRUE(IsOneBox(*ui, {.text = c.box}));
        EXPECT_TRUE(allRequests().empty());
        EXPECT_FALSE(form->isVisible());
        // Every case on a fresh copy of what it changed.
        if (!c.sql.empty() && c.sql.rfind("INSERT", 0) == 0)
            test::ExecOnDatabase(db(cloud), "DELETE FROM SIWAKE");
        // The data set's password is written back to the per-set value used throughout: abc123 for
        // the cloud set and rel123 for the relay set. This undoes the case that blanked it.
        test::ExecOnDatabase(db(c.onCloud ? cloud : relay),
                             "UPDATE ACCDEF1 SET PASWORD='" + std::string(c.onCloud ? "abc123" : "rel123") + "' WHERE REC=1");
    }
}

// ---- the automatic kinds up to the server information ---------------------------------------------------

TEST_F(DataTusinExecuteTest, AutomaticKindsAskTheServerAndKeepTheirHistory) {
    // The cash-book ID's rows are empty: the receives find nothing to receive.
    const std::string nothing = "　\r\n受信データがありません。\r\n ";
    // The sends go on to the relay server, which this fixture does not reach: only the send's own
    // message follows, and the flow ends with 1.
    const std::string noFtp = "　\r\nサーバーの接続に失敗しました。\r\n ";
    // asks and box together decide how many boxes are expected: the question, the final message,
    // both, or neither (kind 6).
    struct Case {
        int kind;
        bool asks;              // the send question comes first
        const char* history;    // job name of the history, "" none
        int result;
        std::string box;        // the last box; "" none after the server information
    } cases[] = {{3, true, "現金出納帳送信", 1, noFtp}, {5, true, "マスター送信", 1, noFtp},
                 {4, false, "現金出納帳受信", 0, nothing}, {6, false, "", 0, ""},
                 {7, true, "", 1, noFtp},               {9, true, "", 1, noFtp},
                 {10, false, "", 0, nothing}};
    // One data set is used for all kinds, so history rows accumulate; each count is taken by job
    // name, and kinds without history look up "-", which no row has.
    open(cloud);
    putAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        (*ui).clear();
        // Answers are used in order: Yes to the send question first, then OK to the final message
        // box.
        if (c.asks)
            (*ui).answer(mrYes);
        if (!c.box.empty())
            (*ui).answer(mrOk);
        // The count before Execute lets the check below require exactly one new list request
        // (Scode=1720) under the cash-book ID for each kind.
        const auto before = requests(cashHolder).size();
        EXPECT_EQ(make(c.kind).Execute(true), c.result);
        ASSERT_EQ((*ui).boxes().size(), (c.asks ? 1u : 0u) + (c.box.empty() ? 0u : 1u));
        if (!c.box.empty()) {
            EXPECT_EQ((*ui).boxes().back().text, c.box);
        }
        // The cash-book kinds ask for the list under the cash-book ID.
        const auto asked = requests(cashHolder);
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.back().substr(0, 10), "Scode=1720");
        const std::string ended = test::QueryOnDatabase(
            db(cloud), "SELECT COUNT(*) FROM OPHIST WHERE STATE='正常終了' AND JOBNAME='" +
                           std::string(*c.history ? c.history : "-") + "'");
        EXPECT_EQ(ended, *c.history ? "1" : "0");
        // None of the automatic kinds writes an OPINF row.
        EXPECT_EQ(test::QueryOnDatabase(db(cloud), "SELECT COUNT(*) FROM OPINF"), "0");
        // After Execute the caption is the history's job name, or "データ通信" for the kinds without
        // history.
        EXPECT_EQ(form->windowTitle().toStdString(), *c.history ? c.history : "データ通信");
    }
    // A refusal before the wait window writes no history.
    (*ui).clear();
    (*ui).answer(mrNo);
    const std::string before = test::QueryOnDatabase(db(cloud), "SELECT COUNT(*) FROM OPHIST");
    EXPECT_EQ(make(3).Execute(true), -1);
    EXPECT_EQ(test::QueryOnDatabase(db(cloud), "SELECT COUNT(*) FROM OPHIST"), before);
}

TEST_F(DataTusinExecuteTest, ServerFailureEndsTheAutomaticKindWithZero) {
    // putAccount is not called, so the cash-book ID is unknown to the service.
    open(cloud);
    (*ui).answer(mrYes).answer(mrOk);
    // The cash-book ID is unknown to the service: it answers 920.
    EXPECT_EQ(make(3).Execute(true), 0);
    ASSERT_EQ((*ui).boxes().size(), 2u);
    EXPECT_EQ((*ui).boxes()[0].text, kSendQuestion);
    // The second box is the error for the failed list request, not the not-yet-available message.
    EXPECT_NE((*ui).boxes()[1].text, kNotYet);
}

// ---- the modal path ------------------------------------------------------------------------------------

TEST_F(DataTusinExecuteTest, ModalListRefusedWhileOtherWindowsAreOpen) {
    open(relay);
    putAccount();
    // With another window open, the modal relay list is refused with a box that has only a Yes
    // button, and no request is sent.
    otherWindows = 1;
    (*ui).answer(mrYes);
    EXPECT_EQ(make(1).Execute(true), -1);
    EXPECT_TRUE(IsOneBox(*ui, {.text = "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_TRUE(allRequests().empty());
}

TEST_F(DataTusinExecuteTest, ServerCheckShowsTheThreeCashBookRowsNarrowed) {
    open(cloud);
    putAccount();
    std::string caption;
    std::vector<std::string> labels;
    // The captured values start as the opposite of what is expected, so an act that never runs
    // cannot pass the checks by accident.
    bool f12Shown = true;
    int width = 0, col5 = -1, gridWidth = 0, hintWidth = 0, screenWidth = 0;
    whenListReady([&](TfmDataTusin& f) {
        caption = f.windowTitle().toStdString();
        for (int r = 0; r < grid().Rows(); ++r)
            labels.push_back(grid().CellText(r, 0));
        f12Shown = key("F12").isVisible();
        width = f.width();
        // The width is compared against the screen's available width because the form is narrowed
        // to fit the screen.
        screenWidth = f.screen()->availableGeometry().width();
        gridWidth = grid().width();
        hintWidth = test::widget<QPlainTextEdit>(f, "HintArea").width();
        col5 = grid().ColWidth(5);
        test::pressKey(f, "Esc");

    });
    // Closing the server check with Esc makes Execute return -1, unlike the relay list, which
    // returns 0 after Esc.
    EXPECT_EQ(make(8).Execute(true), -1);
    EXPECT_EQ(caption, "サーバー確認");
    EXPECT_EQ(labels, (std::vector<std::string>{"受信", "送信", "全送信"}));
    EXPECT_FALSE(f12Shown);
    // 863 wide at 96 dots per inch, within the screen.
    EXPECT_EQ(width, std::min(863, screenWidth));
    EXPECT_EQ(gridWidth, 822);
    EXPECT_EQ(hintWidth, 822);
    // Column 5 has width 0, which hides it in the three-row cash-book list.
    EXPECT_EQ(col5, 0);
    const auto asked = requests(cashHolder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Scode=1720"), std::string::npos);
    // The single request is the list request (1720) with sTRKubn=2.
    EXPECT_NE(asked[0].find("sTRKubn=2"), std::string::npos);
    EXPECT_TRUE((*ui).boxes().empty());
}

// ---- the relay-server list ---------------------------------------------------------------------------------

QJsonObject zarumiArea(const char* share = "") {
    // This is one area as the membership fake stores it. The version "0812" is shown as "8.12", a
    // receive time of all zeros is shown as "-", and the password matches the relay set's rel123.
    return QJsonObject{{"name", "ザルミ商事"},          {"term", "5"},
                       {"start", "2024/04/01"},        {"end", "2025/03/31"},
                       {"send_time", "2024/05/01 10:00:00"}, {"receive_time", "0000/00/00 00:00:00"},
                       {"password", "rel123"},         {"version", "0812"},
                       {"share", share}};
}

TEST_F(DataTusinExecuteTest, RelayListShowsTheTenAreasByKind) {
    open(relay);
    // Only area 3 holds data, so the list must still show all ten rows, with the other nine left
    // blank apart from their number.
    putAccount(QJsonObject{{"3", zarumiArea()}});
    struct Case {
        int kind;
        const char* caption;
        const char* hintStart;
        std::uint32_t oddRows;
    } cases[] = {{1, "データ送信", "［F12］を押すと現在利用中のデータが中継先サーバー", static_cast<std::uint32_t>(SysDef.ClientColor2)},
                 {2, "データ受信", "［F12］を押すと選択したデータを受信して", 0xFFD9BB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::vector<std::string>> rows;
        std::string caption, text;
        std::uint32_t odd = 0;
        whenListReady([&](TfmDataTusin& f) {
            for (int r = 0; r < grid().Rows(); ++r)
                rows.push_back(row(r, 7));
            caption = f.windowTitle().toStdString();
            text = hint();
            odd = grid().OddRowBackColor;
            test::pressKey(f, "Esc");
        });
        // Esc closes the relay list and Execute returns 0.
        EXPECT_EQ(make(c.kind).Execute(true), 0);
        ASSERT_EQ(rows.size(), 10u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "", "", "", "", "", ""}));
        // Row index 2 is area 3: the term 5 is shown with "期", the period is shown as start "～"
        // end, and the last send is compared to the minute.
        EXPECT_EQ(rows[2][0], "3");
        EXPECT_EQ(rows[2][1], "ザルミ商事");
        EXPECT_EQ(rows[2][2], "5期");
        EXPECT_EQ(rows[2][3], "2024/04/01 ～ 2025/03/31");
        EXPECT_EQ(rows[2][4].substr(0, 16), "2024/05/01 10:00");
        EXPECT_EQ(rows[2][5], "-");
        EXPECT_EQ(rows[2][6], "8.12");
        EXPECT_EQ(rows[9][0], "10");
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text.rfind(c.hintStart, 0), 0u) << text;
        EXPECT_EQ(odd, c.oddRows);
        EXPECT_TRUE((*ui).boxes().empty());
    }
}

TEST_F(DataTusinExecuteTest, RelayListAfterAFailedRequestOrWithoutCatalogueRows) {
    // No putAccount happens before this first part, so the list request fails; the box is answered
    // OK and the grid is built from the table as it stood.
    open(relay);
    // The ID is unknown to the service: its message, and the list from the table as it stood (empty).
    int rows = -1;
    whenListReady([&](TfmDataTusin& f) {
        rows = grid().Rows();
        test::pressKey(f, "Esc");
    });
    (*ui).answer(mrOk);
    EXPECT_EQ(make(1).Execute(true), 0);
    EXPECT_EQ(rows, 10);
    EXPECT_TRUE(IsOneBox(*ui, {.text = "　\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "}));

    // No catalogue row of the operator's group: an empty list without F12 and F5.
    (*ui).clear();
    putAccount(QJsonObject{{"3", zarumiArea()}});
    // Group 4242 has no catalogue rows, so the same list comes up empty and both F12 and F5 are
    // disabled.
    SysDef.GroupId = 4242;
    bool f12 = true, f5 = true;
    whenListReady([&](TfmDataTusin& f) {
        rows = grid().Rows();
        f12 = key("F12").isEnabled();
        f5 = key("F5").isEnabled();
        test::pressKey(f, "Esc");
    });
    EXPECT_EQ(make(1).Execute(true), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(f12);
    EXPECT_FALSE(f5);
}

// ---- F12 of the relay-server list ---------------------------------------------------------------------------

TEST_F(DataTusinExecuteTest, TransferFromTheListClosesOnlyWhenItSucceeded) {
    open(relay);
    putAccount(QJsonObject{{"3", zarumiArea()}});
    struct Case {
        const char* name;
        int kind;
        // The step's return value means true for failed or refused and false for done. A thrown
        // exception closes the list and shows an error box with the exception's message.
        std::function<bool(TfmDataTusin&)> step;   // true: failed or refused
        bool closes;
        std::string box;
        int result;
    } cases[] = {
        {"send succeeds", 1, [](TfmDataTusin&) { return false; }, true, "", 0},
        {"send fails", 1, [](TfmDataTusin&) { return true; }, false, "", 0},
        {"send throws", 1, [](TfmDataTusin&) -> bool { throw std::runtime_error("転送が切れました"); }, true,
         "送信処理中にエラーになりました。\r\nException error , with message : 転送が切れました", 0},
        // The stand-in does what a successful restore does to the form.
        {"receive succeeds", 2, [](TfmDataTusin& f) { f.FReceiveDone = true; return false; }, true, "", 1},
        {"receive declined", 2, [](TfmDataTusin&) { return true; }, false, "", 0},
        {"receive throws", 2, [](TfmDataTusin&) -> bool { throw std::runtime_error("x"); }, true,
         "受信処理中にエラーになりました。\r\nException error , with message : x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // SendStep and ReceiveStep are both set to the case's step, so one setting covers both
        // kinds. ManualFree is set on every form these cases keep using after Execute.
        TfmDataTusin& f = make(c.kind);
        f.SendStep = f.ReceiveStep = [&f, &c] { return c.step(f); };
        f.ManualFree = true;
        bool openAfter = false;
        int steps = 0;
        whenListReady([&](TfmDataTusin& shown) {
            // Two Down keys move the cursor from row 0 to row 2, which is area 3, the only row
            // holding data.
            QTest::keyClick(&grid(), Qt::Key_Down);
            QTest::keyClick(&grid(), Qt::Key_Down);
            EXPECT_EQ(grid().CurRow(), 2);
            // steps shows that act ran exactly once, so the expectations below come from a single
            // F12.
            ++steps;
            test::pressKey(shown, "F12");
            // The list counts as closed by F12 only if it is hidden right after the key. If it is
            // still shown, Esc closes it so Execute can return.
            openAfter = shown.isVisible();
            if (openAfter)
                test::pressKey(shown, "Esc");
        });
        if (!c.box.empty())
            (*ui).answer(mrOk);
        // Only a successful receive, one that sets FReceiveDone, makes Execute return 1; every
        // other case returns 0.
        EXPECT_EQ(f.Execute(true), c.result);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(openAfter, !c.closes);
        if (c.box.empty())
            EXPECT_TRUE((*ui).boxes().empty());
        else
            EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = c.box}));
    }
    // A second receive on the form whose first one succeeded answers by its own receive.
    (*ui).clear();
    TfmDataTusin& f = make(2);
    f.ManualFree = true;
    // The first Execute on this form sets FReceiveDone and returns 1. The second Execute on the
    // same form has a step that fails and is closed with Esc, and it returns 0, so the 1 is not
    // carried over.
    f.ReceiveStep = [&f] { f.FReceiveDone = true; return false; };
    whenListReady([](TfmDataTusin& shown) { test::pressKey(shown, "F12"); });
    EXPECT_EQ(f.Execute(true), 1);
    f.ReceiveStep = [] { return true; };
    whenListReady([](TfmDataTusin& shown) {
        test::pressKey(shown, "F12");
        test::pressKey(shown, "Esc");
    });
    EXPECT_EQ(f.Execute(true), 0);
}

// The real send from the list: done, it closes the list; refused by the relay server, the list stays.
TEST_F(DataTusinExecuteTest, RealSendClosesTheListOnlyWhenTheFileArrived) {
    // The real send needs a base folder for its files, the FTP fake's port, and a longer read
    // timeout than the fixture's 3.
    SysDef.BaseFolder = tmp.path().toStdString();
    z5AppInfo::AppInfo.TusinFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
    z5AppInfo::AppInfo.NetReadTimeout = 10;
    open(relay);
    const std::string ask = "　\r\n中継サーバーの No.3 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    // The area-3 folder is "03", so the sent file is expected at the FTP home for the holder,
    // under 03/vqacc.wen.
    const std::string home = testenv::fake("ZR_NET_FTP_HOMES") + "/" + holder + "/03/vqacc.wen";
    struct Case {
        const char* name;
        bool storRefused;
        std::string lastBox;
        bool closes;
    } cases[] = {{"stor refused", true, "　\r\nデータの送信に失敗しました。\r\n ", false},
                 {"sent", false, "　\r\nデータ送信処理が終了しました。\r\n ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        putAccount();
        // The stor-refused case registers the holder with the FTP fake with a "stor" fault; the
        // sent case removes the holder's entry, so no fault is set for it.
        testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
            QJsonObject users = state.value("users").toObject();
            if (c.storRefused)
                users[QString::fromStdString(holder)] =
                    QJsonObject{{"passwords", QJsonArray{"relay-pw"}}, {"faults", QJsonArray{"stor"}}};
            else
                users.remove(QString::fromStdString(holder));
            state["users"] = users;
        });
        (*ui).answer(mrYes).answer(c.closes ? mrYes : mrOk);
        bool openAfter = false;
        whenListReady([&](TfmDataTusin& f) {
            QTest::keyClick(&grid(), Qt::Key_Down);
            QTest::keyClick(&grid(), Qt::Key_Down);
            test::pressKey(f, "F12");
            openAfter = f.isVisible();
            if (openAfter)
                test::pressKey(f, "Esc");
        });
        EXPECT_EQ(make(1).Execute(true), 0);
        std::vector<std::string> texts;
        for (const RecordedBox& b : (*ui).boxes())
            texts.push_back(b.text);
        EXPECT_EQ(texts, (std::vector<std::string>{ask, c.lastBox}));
        EXPECT_EQ(openAfter, !c.closes);
        // The file exists only when the list closed, which ties closing the list to the file
        // having arrived.
        EXPECT_EQ(std::filesystem::exists(home), c.closes);
    }
    // The holder's FTP entry is removed after the loop, so the shared FTP fake keeps no state from
    // this case.
    testenv::updateState(testenv::fake("ZR_NET_FTP_STATE"), [&](QJsonObject& state) {
        QJsonObject users = state.value("users").toObject();
        users.remove(QString::fromStdString(holder));
        state["users"] = users;
    });
}

// ---- the cloud-share list --------------------------------------------------------------------------------

class CloudAreaListTest : public DataTusinExecuteTest {
protected:
    // If the base SetUp skipped or failed, this setup stops, so no database or fake work runs.
    void SetUp() override {
        DataTusinExecuteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        open(cloud);
        // Area 3 is in use (share "2") and has the cloud set's own password abc123. Area 5 is free
        // (share "1"), with another name and password. Area 6 and the rest are empty.
        QJsonObject inUse = zarumiArea("2");
        inUse["password"] = "abc123";
        inUse["receive_time"] = "2024/06/01 09:00:00";
        QJsonObject free = zarumiArea("1");
        free["name"] = "別会社";
        free["password"] = "other9";
        putAccount(QJsonObject{{"3", inUse}, {"5", free}});
    }
    // The list of a cloud-share choice with `act` on it once loaded.
    int choose(int kind, const std::function<void(TfmDataTusin&)>& act) {
        TfmDataTusin& f = make(kind);
        whenListReady(act);
        // Kind 25 calls CloudShareAreaSelect and any other kind calls
        // CloudShareAreaSelectNextYear, each on the cloud set; the call returns once the list has
        // closed.
        return kind == 25 ? f.CloudShareAreaSelect(cloud) : f.CloudShareAreaSelectNextYear(cloud);
    }
    // The cursor is moved with arrow keys, at most 10 presses each way, so the form's own
    // row-change handling runs; the loops stop as soon as CurRow reaches target.
    void goToRow(TfmDataTusin&, int target) {
        for (int n = 0; n < 10 && grid().CurRow() < target; ++n)
            QTest::keyClick(&grid(), Qt::Key_Down);
        for (int n = 0; n < 10 && grid().CurRow() > target; ++n)
            QTest::keyClick(&grid(), Qt::Key_Up);
    }
};

TEST_F(CloudAreaListTest, OpensOnTheOwnAreaWithTheKeysOfEachRow) {
    std::vector<std::string> head, own, freeRow;
    int current = -1;
    std::vector<std::pair<bool, bool>> keys;   // F4, F5 on rows 3, 5, 6
    int result = choose(25, [&](TfmDataTusin& f) {
        head = headers();
        current = grid().CurRow();
        own = row(2);
        freeRow = row(4);
        // Row indexes 2, 4 and 5 are areas 3, 5 and 6. In use allows F4 only, free allows F5 only,
        // and empty allows neither.
        for (int r : {2, 4, 5}) {
            goToRow(f, r);
            keys.push_back({key("F4").isEnabled(), key("F5").isEnabled()});
        }
        test::pressKey(f, "Esc");
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(head, (std::vector<std::string>{"No.", "状況", "データ名", "年度", "会計期間", "使用開始日時",
                                              "最終更新日時", "バージョン"}));
    // The list opens with the cursor on row index 2, the set's own area 3.
    EXPECT_EQ(current, 2);
    EXPECT_EQ(own[1], "使用中");
    EXPECT_EQ(own[2], "ザルミ商事");
    EXPECT_EQ(own[6], "-");
    EXPECT_EQ(freeRow[1], "未使用");
    EXPECT_EQ(freeRow[5], "-");
    EXPECT_EQ(freeRow[6].substr(0, 10), "2024/05/01");
    EXPECT_EQ(keys, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}}));
    EXPECT_FALSE(form->isVisible());
    // Leaving with Esc selects no area.
    EXPECT_FALSE(form->AreaSelected());

    // A set without area opens on row 1.
    test::ExecOnDatabase(db(cloud), "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    open(cloud);
    current = -1;
    choose(25, [&](TfmDataTusin& f) {
        current = grid().CurRow();
        test::pressKey(f, "Esc");
    });
    EXPECT_EQ(current, 0);
}

TEST_F(CloudAreaListTest, WithoutIdTheListIsNotShown) {
    // The holder is blanked here and the set is reconnected by hand, because open() would write
    // the holder back.
    test::ExecOnDatabase(db(cloud), "UPDATE ACCDEF1 SET WEB_HOLDER='' WHERE REC=1");
    SysDef.DataDir = cloud;
    DM->AccDatDisconnect(cloud, 1, 0);
    ASSERT_TRUE(DM->fnAccDatConnected("", cloud, 1));
    ASSERT_TRUE(DM->fnGetAccInfo());
    (*ui).answer(mrOk);
    // Without an ID, CloudShareAreaSelect returns 1 after a single box and never shows the list.
    EXPECT_EQ(make(25).CloudShareAreaSelect(cloud), 1);
    EXPECT_EQ((*ui).boxes().size(), 1u);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CloudAreaListTest, ChoiceByKindAndRow) {
    struct Case {
        const char* name;
        // row is the grid row index, and area is the area number it holds, which is one more than
        // the index: row 4 is area 5.
        int kind, row;
        std::string box;   // "" none
        bool chosen;
        int area;
        std::string areaName;
    } cases[] = {
        {"password differs", 25, 4, "クラウド領域のデータと現在選択中のデータのパスワードが一致しません。", false, 5, "別会社"},
        {"next year on data", 26, 2, "翌年度更新処理中の場合は、空白行を選択してください。", false, 3, "ザルミ商事"},
        {"next year on empty", 26, 5, "", true, 6, ""},
        {"start on empty", 25, 5, "お手元のデータをアップロードしてクラウドシェアを開始します。", true, 6, ""},
        {"own area", 25, 2, "", true, 3, "ザルミ商事"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        if (!c.box.empty())
            (*ui).answer(c.chosen ? mrOk : mrYes);
        bool openAfter = false;
        const int result = choose(c.kind, [&](TfmDataTusin& f) {
            goToRow(f, c.row);
            test::pressKey(f, "F12");
            openAfter = f.isVisible();
            if (openAfter)
                test::pressKey(f, "Esc");
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(openAfter, !c.chosen);
        EXPECT_EQ(form->AreaSelected(), c.chosen);
        // SelectedArea follows the cursor's row even when the choice is refused: row 4 still gives
        // 5 and "別会社".
        EXPECT_EQ(form->SelectedArea(), c.area);
        EXPECT_EQ(form->SelectedAreaName(), c.areaName);
        if (c.box.empty())
            EXPECT_TRUE((*ui).boxes().empty());
        else
            EXPECT_TRUE(IsOneBox(*ui, {.text = c.box}));
        // Hidden, not freed: the caller reads the choice.
        EXPECT_FALSE(form.isNull());
        EXPECT_FALSE(form->isVisible());
    }
}

// F4 on the area in use: the password dialog, then the release.
TEST_F(CloudAreaListTest, ReleaseOfTheAreaInUse) {
    struct Case {
        const char* name;
        bool confirm;
        QJsonObject override1730;
        std::string box;
        bool released;
    } cases[] = {
        {"right password", true, {}, "使用中を解除しました。", true},
        {"escape", false, {}, "", false},
        {"server error", true, QJsonObject{{"result", "555"}}, "　\r\nサーバーエラー(555)\r\n ", false},
        {"no answer", true, QJsonObject{{"silent", true}}, kNoServer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        QJsonObject inUse = zarumiArea("2");
        inUse["password"] = "abc123";
        inUse["receive_time"] = "2024/06/01 09:00:00";
        // The request log keeps growing across cases, so each case counts its release requests
        // before and after: a 1730 request for folder 03 with fShare=1.
        const auto releases = [this] {
            const auto asked = requests(holder);
            return std::count_if(asked.begin(), asked.end(), [](const std::string& r) {
                return r.rfind("Scode=1730", 0) == 0 && r.find("fSname=03") != std::string::npos &&
                       r.find("fShare=1") != std::string::npos;
            });
        };
        const auto releasesBefore = releases();
        // Area 3 is put back in use for each case, and the case's 1730 override is applied only
        // when the case has one.
        putAccount(QJsonObject{{"3", inUse}}, c.override1730.isEmpty() ? QJsonObject{}
                                                                       : QJsonObject{{"1730", c.override1730}});
        if (!c.box.empty())
            (*ui).answer(c.released ? mrYes : mrOk);
        std::string caption, check, firstHint;
        std::vector<std::string> after;
        bool f4 = true, f5 = false;
        choose(25, [&](TfmDataTusin& f) {
            // The handler is registered before F4 is pressed, so it catches the password dialog
            // that F4 opens; the escape case clicks ESC, and the others check the box, type the
            // set's password and click OK.
            test::onNextModal([&](QWidget* w) {
                auto& dialog = *qobject_cast<TfmTusinSettiPas*>(w);
                caption = dialog.windowTitle().toStdString();
                check = dialog.CheckBox1()->text().toStdString();
                firstHint = dialog.HintArea()->toPlainText().split('\n').front().toStdString();
                if (!c.confirm) {
                    dialog.ESC()->Click();
                    return;
                }
                dialog.CheckBox1()->setChecked(true);
                dialog.txtConPasswd()->setText(QStringLiteral("abc123"));
                dialog.btnOK()->Click();
            });
            test::pressKey(f, "F4");
            after = row(2);
            f4 = key("F4").isEnabled();
            f5 = key("F5").isEnabled();
            test::pressKey(f, "Esc");
        });
        EXPECT_EQ(caption, "解除");
        EXPECT_EQ(check, "解除処理を実行します");
        EXPECT_EQ(firstHint, "「解除処理を実行します」をチェックして、パスワードを入力します。");
        if (c.box.empty())
            EXPECT_TRUE((*ui).boxes().empty());
        else
            EXPECT_TRUE(IsOneBox(*ui, {.text = c.box}));
        // A release turns the row to unused: the start time becomes "-", the last update shows the
        // send time, F4 is disabled and F5 is enabled.
        EXPECT_EQ(after[1], c.released ? "未使用" : "使用中");
        EXPECT_EQ(after[5].substr(0, 10), c.released ? "-" : "2024/06/01");
        EXPECT_EQ(after[6].substr(0, 10), c.released ? "2024/05/01" : "-");
        EXPECT_EQ(f4, !c.released);
        EXPECT_EQ(f5, c.released);
        EXPECT_EQ(areas().value("3").toObject().value("share").toString().toStdString(),
                  c.released ? "1" : "2");
        // The server-error and silent cases still send their one request; only escaping the dialog
        // sends none.
        EXPECT_EQ(releases() - releasesBefore, c.confirm ? 1 : 0);
    }
}

// ---- deletions -------------------------------------------------------------------------------------------

// The password dialog that opens next is confirmed with this password.
void confirmNextPassword(const char* password) {
    // The pointer is captured, not the text, so password must stay valid until the dialog opens;
    // both callers pass literals.
    test::onNextModal([password](QWidget* w) {
        auto& dialog = *qobject_cast<TfmTusinSettiPas*>(w);
        dialog.CheckBox1()->setChecked(true);
        dialog.txtConPasswd()->setText(QString::fromLatin1(password));
        dialog.btnOK()->Click();
    });
}

// Commands the FTP fake logged for a user.
int ftpCommands(const std::string& user) {
    // The whole FTP log is read; the IDs are unique to each case, so the count covers only this
    // case's commands.
    int n = 0;
    for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_FTP_LOG")))
        n += record.value("user").toString().toStdString() == user;
    return n;
}

struct DeleteCase {
    const char* name;
    int row;
    // These are queued in this order to answer the boxes as they come.
    std::vector<int> answers;       // to the boxes, in order
    QJsonObject overrides;          // of the service
    std::string confirmPassword;    // typed into the password dialog; "" no dialog expected
    std::vector<std::string> boxes;
    const char* request;            // the deletion's request, "" none
    bool emptied;
};

TEST_F(DataTusinExecuteTest, RelayDeletionFromTheList) {
    const std::string ask = "　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ";
    const std::string done = "　\r\n中継サーバーのデータを削除しました。\r\n ";
    const DeleteCase cases[] = {
        {"empty row", 0, {mrYes}, {}, "", {"　\r\n選択したフォルダには、データは存在しません。\r\n "}, "", false},
        {"declined", 2, {mrNo}, {}, "", {ask}, "", false},
        {"server error", 2, {mrYes, mrOk}, QJsonObject{{"1750", QJsonObject{{"result", "555"}}}}, "",
         {ask, "　\r\nサーバーエラー(555)\r\n "}, "", false},
        {"no answer", 2, {mrYes, mrOk}, QJsonObject{{"1750", QJsonObject{{"silent", true}}}}, "", {ask, kNoServer}, "",
         false},
        {"deleted", 2, {mrYes, mrYes}, {}, "", {ask, done}, "fSname=03", true},
    };
    // The file is created again in each case, so its absence afterwards shows that the service
    // emptied the folder.
    open(relay);
    const std::string home = testenv::fake("ZR_NET_FTP_HOMES") + "/" + holder + "/03";
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // Area 3 is reset with the case's overrides, so a row emptied by the "deleted" case
        // doesn't carry into another case.
        putAccount(QJsonObject{{"3", zarumiArea()}}, c.overrides);
        std::filesystem::create_directories(home);
        QFile file(QString::fromStdString(home + "/vqacc.wen"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        for (int a : c.answers)
            (*ui).answer(a);
        const auto before = requests(holder).size();
        std::vector<std::string> cells;
        whenListReady([&](TfmDataTusin& f) {
            for (int n = 0; n < c.row; ++n)
                QTest::keyClick(&grid(), Qt::Key_Down);
            test::pressKey(f, "F5");
            cells = row(c.row, 7);
            test::pressKey(f, "Esc");
        });
        EXPECT_EQ(make(1).Execute(true), 0);
        std::vector<std::string> texts;
        for (const RecordedBox& b : (*ui).boxes())
            texts.push_back(b.text);
        EXPECT_EQ(texts, c.boxes);
        auto asked = requests(holder);
        asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
        // The deletion is expected as "&sFName=" followed by the ID, then "&fSname=03", so the
        // holder and the folder are checked together.
        const std::string deletion = *c.request ? "&sFName=" + holder + "&" + c.request : "";
        const bool requested = std::any_of(asked.begin(), asked.end(), [](const std::string& r) {
            return r.rfind("Scode=1750", 0) == 0;
        });
        // A 1750 request is sent only for the row holding data and only after a Yes; on the empty
        // row index 0 the Yes answers the no-data box and nothing is sent.
        EXPECT_EQ(requested, c.row == 2 && c.answers.front() == mrYes);
        if (*c.request) {
            EXPECT_NE(std::find_if(asked.begin(), asked.end(),
                                   [&](const std::string& r) {
                                       return r.rfind("Scode=1750", 0) == 0 && r.find(deletion) != std::string::npos;
                                   }),
                      asked.end());
        }
        if (c.row == 2) {
            EXPECT_EQ(cells[1], c.emptied ? "" : "ザルミ商事");
        }
        // The version cell reads "8.12" while area 3 still holds data, and is empty once deleted
        // and on the empty row.
        EXPECT_EQ(cells[6], c.emptied || c.row == 0 ? "" : "8.12");
        EXPECT_EQ(areas().contains("3"), !c.emptied);
        // The service cleans the area's folder; the program sends no FTP command.
        EXPECT_EQ(std::filesystem::exists(home + "/vqacc.wen"), !c.emptied);
        EXPECT_EQ(ftpCommands(holder), 0);
    }
}

TEST_F(CloudAreaListTest, CloudDeletionAsksForThePasswordOfAFreeArea) {
    const std::string done = "　\r\nクラウドシェアのデータを削除しました。\r\n ";
    // Area 3 in use, area 5 free with the password "other9".
    std::vector<std::string> boxes;
    std::vector<std::string> cells;
    bool f5 = true;
    choose(25, [&](TfmDataTusin& f) {
        goToRow(f, 2);
        (*ui).answer(mrOk);
        // F5 is disabled on a row in use; its click on such a row is refused.
        test::pressKey(f, "F5");
        key("F5").setEnabled(true);
        key("F5").Click();
        goToRow(f, 4);
        // The dialog asks for the free area's own password, other9, not the set's password; Yes
        // then answers the deletion-done box.
        confirmNextPassword("other9");
        (*ui).answer(mrYes);
        test::pressKey(f, "F5");
        cells = row(4);
        f5 = key("F5").isEnabled();
        test::pressKey(f, "Esc");
    });
    for (const RecordedBox& b : (*ui).boxes())
        boxes.push_back(b.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"現在使用中のため削除できません。 ", done}));
    // Only the number is left in the deleted row, and F5 is disabled on it, since an empty row has
    // nothing to delete.
    EXPECT_EQ(cells, (std::vector<std::string>{"5", "", "", "", "", "", "", ""}));
    EXPECT_FALSE(f5);
    EXPECT_FALSE(areas().contains("5"));
    EXPECT_TRUE(areas().contains("3"));
    const auto asked = requests(holder);
    // The cloud deletion is a single 1753 request; like the relay deletion, it sends no FTP
    // command.
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](const std::string& r) { return r.rfind("Scode=1753", 0) == 0; }),
              1);
    EXPECT_EQ(ftpCommands(holder), 0);
    // Deleting another area leaves the name of the set's own area as the chosen name.
    EXPECT_EQ(form->SelectedAreaName(), "ザルミ商事");

    // The set's own area, once free: deleting it forgets the chosen area's name.
    (*ui).clear();
    QJsonObject own = zarumiArea("1");
    own["password"] = "abc123";
    putAccount(QJsonObject{{"3", own}});
    // The list opens on the set's own area, so F5 acts on area 3 without moving the cursor; its
    // password is the set's abc123.
    choose(25, [&](TfmDataTusin& f) {
        confirmNextPassword("abc123");
        (*ui).answer(mrYes);
        test::pressKey(f, "F5");
        test::pressKey(f, "Esc");
    });
    EXPECT_TRUE(IsOneBox(*ui, {.text = done}));
    EXPECT_EQ(form->SelectedAreaName(), "");
}

// The server check's F5 deletes a cash-book folder under the cash-book ID.
TEST_F(DataTusinExecuteTest, CashBookDeletionFromTheServerCheck) {
    open(cloud);
    putAccount();
    // Only the cash-book ID gets an area, area 2 in folder "02", so the list request and the
    // deletion both go out under cashHolder.
    changeIds([&](QJsonObject& all) {
        QJsonObject account = all.value(QString::fromStdString(cashHolder)).toObject();
        account["areas"] = QJsonObject{{"2", zarumiArea()}};
        all[QString::fromStdString(cashHolder)] = account;
    });
    (*ui).answer(mrYes);
    std::string name;
    whenListReady([&](TfmDataTusin& f) {
        // One Down key moves to row index 1, where F5 deletes folder 02; Yes answers the done box.
        QTest::keyClick(&grid(), Qt::Key_Down);
        test::pressKey(f, "F5");
        name = grid().CellText(1, 1);
        test::pressKey(f, "Esc");
    });
    EXPECT_EQ(make(8).Execute(true), -1);
    EXPECT_TRUE(IsOneBox(*ui, {.text = "　\r\n中継サーバーのデータを削除しました。\r\n "}));
    EXPECT_EQ(name, "");
    const auto asked = requests(cashHolder);
    // Exactly two requests are made under the cash-book ID: the list request and then the 1750
    // deletion of folder 02.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("Scode=1750", 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find("&sFName=" + cashHolder + "&fSname=02"), std::string::npos) << asked[1];
}

// Called from code (the cash-book flows): only the request, and on failure only the error box.
TEST_F(DataTusinExecuteTest, CashBookDeletionFromCodeShowsOnlyAFailure) {
    open(cloud);
    putAccount();
    // The form is made but never executed or shown; DeleteCashBookData is called on it directly.
    TfmDataTusin& f = make(3);
    // When it succeeds, the call shows no box and sends one 1750 request for folder 02 under the
    // cash-book ID.
    f.DeleteCashBookData(1);
    EXPECT_TRUE((*ui).boxes().empty());
    auto asked = requests(cashHolder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Scode=1750", 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("&sFName=" + cashHolder + "&fSname=02"), std::string::npos) << asked[0];

    // Forcing result 555 on 1750 for the cash-book ID makes the second call fail.
    changeIds([&](QJsonObject& all) {
        QJsonObject account = all.value(QString::fromStdString(cashHolder)).toObject();
        account["overrides"] = QJsonObject{{"1750", QJsonObject{{"result", "555"}}}};
        all[QString::fromStdString(cashHolder)] = account;
    });
    (*ui).answer(mrOk);
    // On failure, the only box is an error-type box with the server error code; it is answered OK.
    f.DeleteCashBookData(0);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = "　\r\nサーバーエラー(555)\r\n "}));
}

} // namespace
} // namespace zr
