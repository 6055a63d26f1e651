// The communication settings dialog: the ID's display and storage rules, then the dialog on copies of
// the builder's relay and cloud-shared data sets (embedded engine): what it loads and stores in each
// mode, its refusals at the start, the entry rules, the cloud-share setting of a data folder and the
// area choice against the loopback membership fake, and the login page.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinSteps.h"
#include "comm/z5TusinSettei.h"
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
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"
#include "ui/uAccInterface.h"
#include "ui/xEdit.h"
#include "ui/xMaskEdit.h"
#include "ui/xPlButton.h"
#include "ui/xRadioButton.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <filesystem>

namespace zr {
namespace {

namespace testenv = zr::net::testenv;

// Full text of the question box shown when the dialog is left with an incomplete ID. It starts
// with the kIdRule sentence, and its lines are joined by CRLF. Tests compare whole box texts
// against it, so any change in the dialog's wording must be made here as well.
const std::string kIncompleteClose =
    "通信ＩＤを設定する場合はスペース無しの英数12桁で入力して下さい。(-を含めると14桁)\r\n"
    "通信ＩＤが設定されていないため中継サーバーを使ったデータの送受信はできません。\r\n通信設定を終了しますか？";
// The rule sentence on its own. It is shown as a separate box when the area choice is refused for
// an incomplete ID.
const std::string kIdRule = "通信ＩＤを設定する場合はスペース無しの英数12桁で入力して下さい。(-を含めると14桁)";

// ---- the rules ------------------------------------------------------------------------------------------

TEST(TusinSetteiRules, IdShownStoredAndComplete) {
    // Each case pairs a stored twelve-character value with its expected display. An empty display
    // means IdForDisplay rejects the value: eleven characters, an embedded blank, empty, or all
    // blanks. A valid value such as "abcd12345678" is split 4-4-4 with hyphens.
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"abcd12345678", "abcd-1234-5678"}, {"abcd1234567", ""},  {"abcd 2345678", ""},
                 {"", ""},                         {"            ", ""}, {"WXYZ98765432", "WXYZ-9876-5432"}};
    // The stored value is printed in brackets on failure, so leading or trailing blanks stay
    // visible.
    for (const Case& c : cases)
        EXPECT_EQ(tusin::IdForDisplay(c.stored), c.shown) << "[" << c.stored << "]";

    // IdComplete works on the hyphenated display form. Any blank in a position fails it, whether a
    // single trailing blank or the whole empty mask.
    EXPECT_TRUE(tusin::IdComplete("abcd-1234-5678"));
    EXPECT_FALSE(tusin::IdComplete("abcd-1234-567 "));
    EXPECT_FALSE(tusin::IdComplete("    -    -    "));
    // IdForStorage drops the hyphens but keeps blanks, so the stored width stays twelve. An empty
    // mask stores twelve spaces, and a partial "ab" is padded with ten.
    EXPECT_EQ(tusin::IdForStorage("abcd-1234-5678"), "abcd12345678");
    EXPECT_EQ(tusin::IdForStorage("    -    -    "), std::string(12, ' '));
    EXPECT_EQ(tusin::IdForStorage("ab  -    -    "), "ab" + std::string(10, ' '));
}

// The style the dialog keeps from its parameters is the style its window has.
TEST(TusinSetteiRules, FormStyleIsAppliedToTheWindow) {
    // Each FormStyle parameter line with the style the form must report. The numbers are the
    // parameter values exactly as the host passes them.
    const struct {
        const char* line;
        TFormStyle style;
    } cases[] = {
        {"FormStyle=0", TFormStyle::fsMDIChild},
        {"FormStyle=1", TFormStyle::fsMDIForm},
        {"FormStyle=2", TFormStyle::fsNormal},
        {"FormStyle=7", TFormStyle::fsStayOnTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh form for every case, so a style from an earlier case cannot carry over.
        TfrmTusinSettei form;
        form.SetParams({"SyoriType=1", c.line});
        EXPECT_EQ(form.FormStyle, c.style);
        // Checks the window flags the widget really has, not only the stored FormStyle property.
        EXPECT_EQ(form.windowFlags(), PluginFormWindowFlags(c.style));
    }
}

TEST(TusinSetteiRules, CaptionAndPageByModeAndConnection) {
    // SetteiPageOf picks the caption and help page from mode and connection. Modes 5 and 6 get the
    // cloud-share page except with connection 2, where they fall back to the general page. Mode 2
    // keeps its cash-book page for any connection. The unlisted modes 0 and 7 get the general
    // page.
    struct Case {
        int mode, connection;
        std::string caption, page;
    } cases[] = {{1, 0, "通信設定", "tsusin05.html"},          {2, 0, "現金出納帳通信設定", "tsusin08.html"},
                 {5, 0, "クラウドシェア設定", "cloudshare.html"}, {6, 1, "クラウドシェア設定", "cloudshare.html"},
                 {0, 0, "通信設定", "tsusin05.html"},          {7, 0, "通信設定", "tsusin05.html"},
                 {2, 2, "現金出納帳通信設定", "tsusin08.html"}, {5, 2, "通信設定", "tsusin05.html"},
                 {6, 2, "通信設定", "tsusin05.html"},          {1, 2, "通信設定", "tsusin05.html"}};
    for (const Case& c : cases) {
        // Called directly: no form or data set is needed for this choice.
        const tusin::TSetteiPage p = tusin::SetteiPageOf(c.mode, c.connection);
        EXPECT_EQ(p.Caption, c.caption) << c.mode << "/" << c.connection;
        EXPECT_EQ(p.Page, c.page) << c.mode << "/" << c.connection;
    }
}

TEST(TusinSetteiRules, LoginPageFromTheSettingElseTheServiceHost) {
    z5AppInfo::TAppInfoRec info;
    info.WebVelmoraServer = "velmora.example.jp";
    EXPECT_EQ(tusin::VelmoraLoginUrl(info), "https://velmora.example.jp/");
    info.WebVelmoraServer = "127.0.0.1:8443";
    EXPECT_EQ(tusin::VelmoraLoginUrl(info), "https://127.0.0.1/");
    info.VelmoraLoginUrl = "https://login.example.jp/start";
    EXPECT_EQ(tusin::VelmoraLoginUrl(info), "https://login.example.jp/start");
}

// ---- the dialog on a data set ------------------------------------------------------------------------

class FixedInternet : public IInternetState {
public:
    // Reports a fixed connection state, so the login-page test can be online or offline without
    // touching the network.
    explicit FixedInternet(bool online) : online_(online) {}
    bool Connected() override { return online_; }

private:
    bool online_;
};

// Records every navigation target instead of opening it, and returns 0 for each.
class RecordingNavigator : public IHyperlinkNavigator {
public:
    int Navigate(const std::string& Target) override {
        targets.push_back(Target);
        return 0;
    }
    std::vector<std::string> targets;
};

// The fixture builds a temporary root holding a relay data set and a cloud-shared one. It connects
// a data module to the definition database, and it saves and restores the global app info around
// each test.
class TusinSetteiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The relay and cloud folders below are taken as 0001 and 0002 under the system directory
        // that this call sets up.
        ASSERT_NO_THROW(test::UseDemoRoot("relay,cloud", tmp.path().toStdString()));
        relay = SysDef.SysDir + "/0001";
        cloud = SysDef.SysDir + "/0002";
        // Copied so TearDown can restore it, because several tests change server and login fields
        // in the global AppInfo.
        savedAppInfo = z5AppInfo::AppInfo;
        dm = std::make_unique<TDM>();
        // The code under test reaches the data module through the global DM, so it must point at
        // this fixture's module.
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        // The menu callback answers code 10 with otherWindows and every other code with 0. Setting
        // otherWindows to 1 makes the dialog see other open windows and refuse to start.
        OnMenuCallback = [this](std::int32_t code, const std::string&) { return code == 10 ? otherWindows : 0; };
    }
    void TearDown() override {
        // The form goes first while the module still exists. The QPointer is null if the dialog
        // already deleted itself, and deleting null does nothing.
        delete form.data();
        // Only a connected data set is disconnected. DM is then cleared before the module is
        // destroyed, so the global never points at a freed module.
        if (DM && DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM = nullptr;
        dm.reset();
        z5AppInfo::AppInfo = savedAppInfo;
    }

    // The database file inside a data folder.
    static std::string db(const std::string& folder) { return folder + "/rarev.uvu"; }
    // Queries the file directly, not through DM, so it reads what the dialog actually wrote to
    // disk.
    static std::string value(const std::string& folder, const std::string& sql) {
        return test::QueryOnDatabase(db(folder), sql);
    }

    // The data set opened as a menu program opens it before a form, after `sql` ran on it.
    void open(const std::string& folder, const std::string& sql = {}) {
        // Any earlier data set is disconnected first. The SQL runs on the file before the connect,
        // so the module's read and fnGetAccInfo load the prepared values into AccInf.
        if (DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        if (!sql.empty())
            test::ExecOnDatabase(db(folder), sql);
        SysDef.DataDir = folder;
        ASSERT_TRUE(DM->fnAccDatConnected("", folder, 1));
        ASSERT_TRUE(DM->fnGetAccInfo());
    }

    // The dialog in `mode` through the plug-in host's calls, `act` run on it once it is shown.
    int run(int mode, const std::function<void(TfrmTusinSettei&)>& act) {
        // The previous dialog is deleted before a new one is made, so each run starts from a
        // freshly loaded form.
        delete form.data();
        form = new TfrmTusinSettei();
        form->SetParams({"SyoriType=" + std::to_string(mode)});
        QPointer<TfrmTusinSettei> f = form;
        // The modal hook is queued before Execute, because Execute(true) blocks in the modal loop
        // until the dialog closes. The QPointer skips the action if the form is already gone.
        test::onNextModal([f, act](QWidget*) {
            if (f)
                act(*f);
        });
        return form->Execute(true);
    }

    // Sends real key clicks after focusing, so the edit's key filtering and masking apply, unlike
    // setText.
    static void type(QWidget* edit, const QString& text) {
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, text);
    }

    // Declared first, so it is destroyed after every other member. Tests change globals such as
    // OemKind, SysDef and ConnectMode.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string relay, cloud;
    int otherWindows = 0;
    z5AppInfo::TAppInfoRec savedAppInfo;
    // Scripted message boxes: answers are queued with answer(), and each box shown is recorded in
    // boxes().
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    // A QPointer, so TearDown and run see null if the dialog has deleted itself.
    QPointer<TfrmTusinSettei> form;
};

TEST_F(TusinSetteiTest, LoadsTheIdOfEachModeWithItsCaptionAndControls) {
    struct Case {
        const char* name;
        int mode;
        std::string sql;
        byte oem;
        std::string id, password, caption;
        bool cloudControls, checkBox;
    } cases[] = {
        {"twelve", 1, "UPDATE ACCDEF1 SET WEB_HOLDER='abcd12345678', PASWORD='pw1' WHERE REC=1", 0, "abcd-1234-5678",
         "pw1", "通信設定", false, true},
        {"eleven", 1, "UPDATE ACCDEF1 SET WEB_HOLDER='abcd1234567' WHERE REC=1", 0, "", "pw1", "通信設定", false, true},
        {"embedded blank", 1, "UPDATE ACCDEF1 SET WEB_HOLDER='abcd 2345678' WHERE REC=1", 0, "", "pw1", "通信設定",
         false, true},
        {"cash book", 2, "UPDATE TUSIN_ID SET HOLDER='efgh56781234', PASWORD='xyz789' WHERE REC=1", 0,
         "efgh-5678-1234", "xyz789", "現金出納帳通信設定", false, false},
        {"distributor", 1, "UPDATE ACCDEF1 SET WEB_HOLDER='abcd12345678' WHERE REC=1", 1, "abcd-1234-5678", "pw1",
         "通信設定", false, false},
        {"distributor cash book", 2, "", 1, "efgh-5678-1234", "xyz789", "現金出納帳通信設定", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // The OemKind 1 cases hide the check box and URL button, just as the cash-book mode does.
        OemKind = c.oem;
        open(relay, c.sql);
        // When the expected ID is empty, closing asks about the incomplete ID. The queued Yes lets
        // F12 end the dialog.
        if (c.id.empty())
            (*ui).answer(mrYes);   // the incomplete ID at the close
        std::string id, password, caption, hint;
        // The flags start true, so an action that never ran makes the visibility checks fail.
        bool check = true, url = true, radio = true, label = true, kyouyu = true;
        run(c.mode, [&](TfrmTusinSettei& f) {
            id = ss(f.txtConID()->displayText());
            password = ss(f.txtConPasswd()->text());
            caption = ss(f.windowTitle());
            check = f.CheckBox1()->isVisible();
            url = f.xURLButton()->isVisible();
            radio = f.RadioButton1()->isVisible() || f.RadioButton2()->isVisible();
            label = f.Label5()->isVisible();
            kyouyu = f.btnKyouyu()->isVisible();
            test::pressKey(f, "F12");
        });
        // A blank mask shows underscores in every position of the 4-4-4 layout.
        std::string shown = c.id.empty() ? "____-____-____" : c.id;
        EXPECT_EQ(id, shown);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(check, c.checkBox);
        // In every case the URL button's visibility follows the check box's.
        EXPECT_EQ(url, c.checkBox);
        // The radio buttons, the area label and the share button belong to the cloud-share modes
        // and stay hidden in modes 1 and 2.
        EXPECT_FALSE(radio || label || kyouyu);
    }
}

// The memo keeps the two lines the dialog sets while the focus moves between the edits, and the ID edit
// shows a whole ID, none of it scrolled away, with the example beside it clear of it.
TEST_F(TusinSetteiTest, TheHintStaysAndTheWholeIdShows) {
    struct Case {
        const char* name;
        int mode;
        std::string sql;
        QString hint;
    } cases[] = {
        {"data communication", 1, "UPDATE ACCDEF1 SET WEB_HOLDER='RELA12345678', PASWORD='pw1' WHERE REC=1",
         QString::fromUtf8("通信ＩＤとパスワードは通信相手と同一の設定を行います。\n"
                           "この設定は、現在利用中のデータのみ有効となります。")},
        {"cash book", 2, "UPDATE TUSIN_ID SET HOLDER='RELA12345678', PASWORD='pw2' WHERE REC=1",
         QString::fromUtf8("現金出納帳用の通信ＩＤとパスワードをセットします。\n"
                           "この設定は、現在利用中のデータのみ有効となります。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        open(relay, c.sql);
        QString shownId, hintAtOpen, hintAfterMoves;
        int room = 0, needed = 0, exampleLeft = 0, editRight = 0;
        run(c.mode, [&](TfrmTusinSettei& f) {
            TxMaskEdit* edit = f.txtConID();
            shownId = edit->displayText();
            hintAtOpen = f.HintArea()->toPlainText();
            // Moving the focus to the password and back must not replace the two-line hint set at
            // open.
            f.txtConPasswd()->setFocus(Qt::TabFocusReason);
            edit->setFocus(Qt::TabFocusReason);
            // Delivers the focus events before the hint is read again.
            QApplication::processEvents();
            hintAfterMoves = f.HintArea()->toPlainText();
            QStyleOptionFrame opt;
            opt.initFrom(edit);
            opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
            const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
            // The room left for text: the edit's contents rectangle minus its text margins, minus
            // a further 2 * 2 + 1 pixels.
            room = inner.width() - edit->textMargins().left() - edit->textMargins().right() - 2 * 2 - 1;
            // The pixel width of the whole displayed ID in the edit's font. It must fit within
            // room, or part of the ID would be scrolled out of view.
            needed = QFontMetrics(edit->font()).horizontalAdvance(edit->displayText());
            // The example label must start to the right of the edit's right edge, so the two never
            // overlap.
            exampleLeft = f.findChild<QLabel*>(QStringLiteral("Label2"))->x();
            editRight = edit->geometry().right();
            test::pressKey(f, "F12");
        });
        EXPECT_EQ(shownId.toStdString(), "RELA-1234-5678");
        EXPECT_EQ(hintAtOpen.toStdString(), c.hint.toStdString());
        EXPECT_EQ(hintAfterMoves.toStdString(), c.hint.toStdString());
        EXPECT_LE(needed, room) << "the ID needs " << needed << " pixels, the edit shows " << room;
        EXPECT_GT(exampleLeft, editRight);
    }
}

TEST_F(TusinSetteiTest, StoresWhatEachModeEditsAndItsCopies) {
    struct Case {
        const char* name;
        int mode;
        QString id, password;
        bool tick;
        std::string query, stored, kubun;
    } cases[] = {
        {"empty id", 1, "", "abc123", false, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1",
         std::string(12, ' ') + "|abc123", "0"},
        {"ticked", 1, "wxyz98765432", "p2", true, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1",
         "wxyz98765432|p2", "1"},
        // The cash book's dialog leaves the switch as the data module's read created it.
        {"cash book empty", 2, "", "q9", false, "SELECT '[' || HOLDER || ']|' || PASWORD FROM TUSIN_ID WHERE REC=1",
         "[]|q9", "0"},
        {"cash book", 2, "EFGH56781234", "xyz789", false,
         "SELECT '[' || HOLDER || ']|' || PASWORD FROM TUSIN_ID WHERE REC=1", "[EFGH56781234]|xyz789", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // Removes the settings rows, so the cloud switch row read below was written by this run or
        // created by the module's read.
        open(relay, "DELETE FROM ACCREG WHERE AGROUP='通信設定'");
        if (c.id.isEmpty())
            (*ui).answer(mrYes);
        run(c.mode, [&](TfrmTusinSettei& f) {
            // Both edits are cleared and then typed into, so entry passes through the same key
            // filtering a user's typing would.
            f.txtConID()->clear();
            f.txtConPasswd()->clear();
            type(f.txtConID(), c.id);
            type(f.txtConPasswd(), c.password);
            // The check box is clicked only when its state differs from the case, so it ends
            // ticked exactly when the case says so.
            if (f.CheckBox1()->isChecked() != c.tick)
                test::clickCheckBox(f.CheckBox1());
            test::pressKey(f, "F12");
        });
        EXPECT_EQ(value(relay, c.query), c.stored);
        // The expected in-memory ID for an empty entry differs by mode. Mode 1 holds twelve
        // spaces, matching what it stores. Mode 2 holds an empty string, matching the "[]" it
        // stores.
        const std::string id = c.id.isEmpty() ? (c.mode == 2 ? "" : std::string(12, ' ')) : c.id.toStdString();
        if (c.mode == 2) {
            // Mode 2 writes entry 1 of the cash-book arrays. The other modes write the data set's
            // WEB_HOLDER and PASWORD.
            EXPECT_EQ(AccInf.TusinHolder[1], id);
            EXPECT_EQ(AccInf.TusinPassword[1], c.password.toStdString());
        } else {
            EXPECT_EQ(AccInf.WEB_HOLDER, id);
            EXPECT_EQ(AccInf.PASWORD, c.password.toStdString());
        }
        const std::string kubun =
            value(relay, "SELECT ATYPE || ':' || ATEXT FROM ACCREG WHERE AGROUP='通信設定' AND ACODE='クラウド区分'");
        // The type label and the text are joined. The text is "1" only in the ticked case, and "0"
        // for cash book, where the dialog leaves the value the read created.
        EXPECT_EQ(kubun, "整数:" + c.kubun);
    }
}

TEST_F(TusinSetteiTest, AMissingTableIsReportedAndNothingHalfWritten) {
    // With TUSIN_ID dropped, the loaded values cannot be stored. Two error boxes are answered with
    // OK, and the incomplete-ID close is answered with Yes.
    open(relay, "DROP TABLE TUSIN_ID");
    const std::string before = value(relay, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1");
    (*ui).answer(mrOk).answer(mrOk).answer(mrYes);
    // Keeps the dialog so its visibility can be checked after run returns.
    QPointer<TfrmTusinSettei> f;
    run(2, [&](TfrmTusinSettei& d) {
        f = &d;
        type(d.txtConPasswd(), "abc");
        test::pressKey(d, "F12");
    });
    ASSERT_EQ((*ui).boxes().size(), 3u);
    EXPECT_NE((*ui).boxes()[0].text.find("通信設定"), std::string::npos);
    EXPECT_NE((*ui).boxes()[1].text.find("クラウドシェア通信設定"), std::string::npos);
    EXPECT_EQ((*ui).boxes()[2].text, kIncompleteClose);
    // Nothing of the failed store reached ACCDEF1, and the typed password never reached memory.
    EXPECT_EQ(value(relay, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1"), before);
    EXPECT_NE(AccInf.TusinPassword[1], "abc");
    // Lets a pending close or deletion happen before visibility is checked. The pointer may then
    // be null.
    QApplication::processEvents();
    EXPECT_TRUE(f.isNull() || !f->isVisible());
}

TEST_F(TusinSetteiTest, StartRefusalsAndTheCloudSharedSet) {
    // A cloud-shared set: the ID and password stay as they are, the switch is still stored.
    open(cloud);
    // Taken before the dialog runs, to prove that the cloud-shared set's ID and password are left
    // untouched.
    const std::string before = value(cloud, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1");
    (*ui).answer(mrOk);
    bool idEnabled = true, passwordEnabled = true;
    // The ID and password edits are disabled on a cloud-shared set, but the check box still works,
    // and its value "1" is stored on close.
    run(1, [&](TfrmTusinSettei& f) {
        idEnabled = f.txtConID()->isEnabled();
        passwordEnabled = f.txtConPasswd()->isEnabled();
        test::clickCheckBox(f.CheckBox1());
        test::pressKey(f, "F12");
    });
    ASSERT_FALSE((*ui).boxes().empty());
    EXPECT_EQ((*ui).boxes()[0].text, "クラウドシェアデータでは、通信ID及びパスワードは変更できません。");
    EXPECT_FALSE(idEnabled);
    EXPECT_FALSE(passwordEnabled);
    EXPECT_EQ(value(cloud, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1"), before);
    EXPECT_EQ(value(cloud, "SELECT ATEXT FROM ACCREG WHERE AGROUP='通信設定' AND ACODE='クラウド区分'"), "1");

    struct Case {
        const char* name;
        int mode;
        std::function<void()> prepare;
        std::string box;   // the text, or the start of the text
    } cases[] = {
        {"approved entries", 2,
         [&] { open(relay, "INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, SHONIN_OPCODE) VALUES (1, 1, 0, 1, 5)"); },
         "現在ご利用中のデータは承認済み仕訳が含まれます。\r\n現金出納帳通信処理は行えません。"},
        {"other windows", 1, [&] { otherWindows = 1; },
         "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。"},
        {"data set gone", 2,
         [&] {
             // otherWindows is reset, so only the missing 0099 folder causes this refusal.
             otherWindows = 0;
             SysDef.DataDir = SysDef.SysDir + "/0099";
         },
         "ユーザーデータベースの接続処理に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        c.prepare();
        (*ui).answer(mrOk);
        // Built without run: no modal action is queued, because the dialog must not be shown at
        // all.
        delete form.data();
        form = new TfrmTusinSettei();
        form->SetParams({"SyoriType=" + std::to_string(c.mode)});
        // Every refusal ends Execute with -1 after exactly one box.
        EXPECT_EQ(form->Execute(true), -1);
        ASSERT_EQ((*ui).boxes().size(), 1u);
        // Only the case's text length is compared, so longer box texts still match on their start.
        EXPECT_EQ((*ui).boxes()[0].text.substr(0, c.box.size()), c.box);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(TusinSetteiTest, EntryRulesEscapeAndTheIncompleteIdAtClose) {
    open(relay, "UPDATE ACCDEF1 SET WEB_HOLDER='abcd12345678', PASWORD='pw1' WHERE REC=1");
    std::string idAfterKeys, passwordAfterKeys, seven, afterEsc, passwordAfterEsc;
    bool openAfterEsc = false, openAfterNo = false, focusOnId = false, focusOnPassword = false;
    (*ui).answer(mrYes).answer(mrNo).answer(mrYes);
    run(1, [&](TfrmTusinSettei& f) {
        // The dialog is activated so key presses and focus changes reach its edits.
        QApplication::setActiveWindow(&f);
        // Characters outside the letters and digits change nothing.
        f.txtConID()->setFocus(Qt::OtherFocusReason);
        // With the cursor at 0, a hyphen, a blank and a wide character are sent. None of them may
        // change the loaded ID.
        f.txtConID()->setCursorPosition(0);
        QTest::keyClicks(f.txtConID(), "-");
        QTest::keyClicks(f.txtConID(), " ");
        // A key event with key code 0 that carries a full-width character as its text, the way
        // composed input arrives.
        QKeyEvent wideId(QEvent::KeyPress, 0, Qt::NoModifier, "あ");
        QApplication::sendEvent(f.txtConID(), &wideId);
        f.txtConPasswd()->setFocus(Qt::OtherFocusReason);
        // end(false) puts the cursor after the loaded password without selecting it, so the
        // refused keys would have been appended.
        f.txtConPasswd()->end(false);
        for (const char* t : {"-", " "})
            QTest::keyClicks(f.txtConPasswd(), t);
        QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, "あ");
        QApplication::sendEvent(f.txtConPasswd(), &wide);
        idAfterKeys = ss(f.txtConID()->displayText());
        passwordAfterKeys = ss(f.txtConPasswd()->text());
        // Six characters at most.
        f.txtConPasswd()->clear();
        // Seven letters typed, but only six are kept.
        QTest::keyClicks(f.txtConPasswd(), "abcdefg");
        seven = ss(f.txtConPasswd()->text());
        // A pasted blank is refused on leaving the edit.
        f.txtConPasswd()->clear();
        // Pasting bypasses the key filter. The blank is caught when Tab leaves the edit: the rule
        // box is shown and the focus stays on the password.
        QGuiApplication::clipboard()->setText("ab c");
        f.txtConPasswd()->paste();
        QTest::keyClick(f.txtConPasswd(), Qt::Key_Tab);
        focusOnPassword = QApplication::focusWidget() == f.txtConPasswd();
        // ESC undoes the edits and the dialog stays.
        f.txtConID()->setText("zzzz-9999-8888");
        test::pressKey(f, "Esc");
        openAfterEsc = f.isVisible();
        afterEsc = ss(f.txtConID()->displayText());
        passwordAfterEsc = ss(f.txtConPasswd()->text());
        // An incomplete ID: No keeps the dialog on the ID, Yes closes it.
        f.txtConID()->setText("abcd-12");
        test::pressKey(f, "F12");
        openAfterNo = f.isVisible();
        focusOnId = QApplication::focusWidget() == f.txtConID();
        test::pressKey(f, "F12");
    });
    EXPECT_EQ(idAfterKeys, "abcd-1234-5678");
    EXPECT_EQ(passwordAfterKeys, "pw1");
    EXPECT_EQ(seven, "abcdef");
    EXPECT_TRUE(focusOnPassword);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(afterEsc, "abcd-1234-5678");
    EXPECT_EQ(passwordAfterEsc, "pw1");
    EXPECT_TRUE(openAfterNo);
    EXPECT_TRUE(focusOnId);
    ASSERT_EQ((*ui).boxes().size(), 3u);
    EXPECT_EQ((*ui).boxes()[0].text, "パスワードはスペース（空白）なしの英数６桁以内で入力して下さい。");
    EXPECT_EQ((*ui).boxes()[1].text, kIncompleteClose);
    EXPECT_EQ((*ui).boxes()[2].text, kIncompleteClose);
    // The values stored are those of the edit at the close (the refused close had stored them too).
    EXPECT_EQ(value(relay, "SELECT '[' || WEB_HOLDER || ']' FROM ACCDEF1 WHERE REC=1"), "[abcd12      ]");
}

TEST_F(TusinSetteiTest, EscapeThenF12StoresTheLoadedValues) {
    open(relay, "UPDATE TUSIN_ID SET HOLDER='efgh56781234', PASWORD='xyz789' WHERE REC=1");
    // This local shadows the fixture's open() for the rest of the test body.
    bool open = false;
    run(2, [&](TfrmTusinSettei& f) {
        // Edited values that Esc must discard, so F12 stores the values loaded from TUSIN_ID.
        f.txtConID()->setText("zzzz-9999-8888");
        f.txtConPasswd()->setText("other");
        test::pressKey(f, "Esc");
        open = f.isVisible();
        test::pressKey(f, "F12");
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(value(relay, "SELECT HOLDER || '|' || PASWORD FROM TUSIN_ID WHERE REC=1"), "efgh56781234|xyz789");
    EXPECT_EQ(AccInf.TusinHolder[1], "efgh56781234");
}

TEST_F(TusinSetteiTest, EscapeNeverBringsBackWhatAnEarlierDialogLoaded) {
    // The ID and password one dialog loaded are that dialog's: a later dialog on a data set without
    // them puts back nothing on Esc, not the other data set's password.
    open(relay, "UPDATE TUSIN_ID SET HOLDER='efgh56781234', PASWORD='xyz789' WHERE REC=1");
    // The first dialog loads the relay set's cash-book ID and password. run deletes it before the
    // second dialog is made.
    run(2, [&](TfrmTusinSettei& f) { test::pressKey(f, "F12"); });
    // The cloud set has no cash-book row at all, so the second dialog loads nothing.
    open(cloud, "DELETE FROM TUSIN_ID");
    (*ui).answer(mrYes);
    std::string id, password;
    run(2, [&](TfrmTusinSettei& f) {
        test::pressKey(f, "Esc");
        id = ss(f.txtConID()->text());
        password = ss(f.txtConPasswd()->text());
        test::pressKey(f, "F12");
    });
    EXPECT_EQ(password, "");
    // npos means the ID text holds only blanks and hyphens, or is empty.
    EXPECT_EQ(id.find_first_not_of(" -"), std::string::npos) << id;
    // Without an ID the close asks, as on any data set without one.
    ASSERT_EQ((*ui).boxes().size(), 1u);
    EXPECT_EQ((*ui).boxes()[0].text, kIncompleteClose);
}

TEST_F(TusinSetteiTest, LoginPageOnlyWhenOnline) {
    // The login URL is built from the global AppInfo, which TearDown restores.
    open(relay);
    z5AppInfo::AppInfo.WebVelmoraServer = "velmora.example.jp";
    for (bool online : {false, true}) {
        SCOPED_TRACE(online);
        (*ui).clear();
        RecordingNavigator navigator;
        // Both services are replaced only for one loop pass. The navigator is used by reference
        // and the internet state is owned.
        ScopedService<IHyperlinkNavigator> nav{navigator};
        ScopedService<IInternetState> internet{std::make_unique<FixedInternet>(online)};
        // Offline, one information box is shown and must be answered.
        if (!online)
            (*ui).answer(mrOk);
        run(1, [&](TfrmTusinSettei& f) {
            // The button's slot is called directly, bypassing focus and the mouse.
            f.xURLButtonClick();
            test::pressKey(f, "F12");
        });
        if (online) {
            EXPECT_TRUE((*ui).boxes().empty());
            // Online, the only target is the URL derived from the server host.
            EXPECT_EQ(navigator.targets, std::vector<std::string>{"https://velmora.example.jp/"});
        } else {
            EXPECT_TRUE(IsOneBox(*ui, {.text = "インターネットに接続されていません。"}));
            EXPECT_TRUE(navigator.targets.empty());
        }
    }
}

// ---- the cloud-share setting of a data folder ------------------------------------------------------------

TEST_F(TusinSetteiTest, CloudShareSetteiRefusalsAndCancel) {
    // The data module's own message when a connection fails. It is compared only by its start.
    const std::string kConnectFailed = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n ";
    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> boxes;
        int result;
        bool shown;
    } cases[] = {
        {"no folder", "", {}, 1, false},
        // The data module reports the failed connection itself first.
        {"no database", SysDef.SysDir + "/0099",
         {"ユーザーデータベースの接続処理に失敗しました。", kConnectFailed, "データに接続できません。"}, 9, false},
        {"close box", cloud, {}, 9, true},
    };
    // One dialog is reused for all cases, so each call must reset whatever an earlier call left in
    // it.
    TfrmTusinSettei dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // One OK is queued for every box the case expects.
        for (std::size_t n = 0; n < c.boxes.size(); ++n)
            (*ui).answer(mrOk);
        bool shown = false;
        if (c.shown)
            test::onNextModal([&](QWidget*) {
                shown = true;
                dialog.close();
            });
        EXPECT_EQ(dialog.CloudShareSettei(c.folder), c.result);
        std::vector<std::string> texts;
        // The loop stops at both counts, so a count mismatch cannot index past either list. The
        // count is checked separately below.
        for (std::size_t n = 0; n < (*ui).boxes().size() && n < c.boxes.size(); ++n)
            texts.push_back((*ui).boxes()[n].text.substr(0, c.boxes[n].size()));
        EXPECT_EQ((*ui).boxes().size(), c.boxes.size());
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(shown, c.shown);
        // In every case CloudShareSettei leaves the data set disconnected.
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        if (c.shown) {
            // Lets the close finish before the visibility check.
            QTest::qWait(0);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.windowTitle().toStdString(), "クラウドシェア設定");
        }
    }
    // Nothing of the cancelled dialog was stored.
    EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
}

// Bytes of a file, or "" when it is missing.
std::string fileBytes(const std::string& path) {
    // An unreadable or missing file gives an empty string.
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// "localhost/<port>" of the test command's Firebird server, or "".
std::string testServerHost() {
    // Read from the environment file in the build directory that the test command writes.
    return testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env")["ZR_FB_SERVER"];
}

TEST_F(TusinSetteiTest, CloudShareSetteiRefusesADataSetInUseOrWithoutABranch) {
    const std::string host = testServerHost();
    ASSERT_FALSE(host.empty()) << "no Firebird test server: run the tests through tools/test.sh";
    // The folder's status file before the call. Neither refusal may change it.
    const std::string status = fileBytes(cloud + "/vqacc.ini");
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> prepare;
        std::string box;
        MsgDlgType type;
    } cases[] = {
        // Client/server, with another client attached to the data set through the server.
        {"in use", [host](const std::string&) {
             // Client/server mode through the test server. The second connection opened below
             // makes the data set appear in use.
             ConnectMode = 1;
             SysDef.HostName = host;
         },
         "このデータは他のオペレータが使用中です。 ", MsgDlgType::Information},
        // An operator limited to branches, none of them licensed: only the refusal, no connection error.
        {"no usable branch", [](const std::string& folder) {
             // An operator limited to branches whose OPDEFSISETU rows are deleted, so no branch is
             // left to use.
             SysDef.OpCode = 4711;
             SysDef.JobLevel = 1;
             SysDef.AllSisetu = 0;
             SysDef.AllSisetuSystem = 0;
             test::ExecOnDatabase(folder + "/rarev.uvu", "DELETE FROM OPDEFSISETU WHERE OPCODE=4711");
         },
         "データに接続できません。", MsgDlgType::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the globals that prepare changed at the end of each case.
        test::SavedGlobals saved;
        // The module is destroyed and rebuilt after prepare, so it connects with the changed
        // globals. DM is cleared first so it never dangles.
        DM = nullptr;
        dm.reset();
        c.prepare(cloud);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        fb::Database other;
        // Only the client/server case needs the other attachment.
        if (ConnectMode == 1) {
            test::SetTestDatabase(other, host + ":" + db(cloud));
            other.connect();
        }
        (*ui).clear();
        (*ui).answer(mrOk);
        // The dialog must not come up; should it, it is closed so that the test fails instead of hanging.
        // The timer is this case's own: it goes with the case and never fires into the next test.
        bool shown = false;
        // A zero-delay single shot fires once a modal loop processes events. It records and closes
        // any modal widget rather than hang.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shown = true;
                w->close();
            }
        });
        closer.start(0);
        TfrmTusinSettei dialog;
        // Both refusals return 9.
        EXPECT_EQ(dialog.CloudShareSettei(cloud), 9);
        EXPECT_TRUE(IsOneBox(*ui, {.type = c.type, .text = c.box, .buttons = std::vector<int>{mrOk}}));
        EXPECT_FALSE(shown);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(fileBytes(cloud + "/vqacc.ini"), status);
        if (other.connected())
            other.disconnect();
        // The module is released before the next case, and CLOUD_LINE is read straight from the
        // file.
        DM = nullptr;
        dm.reset();
        EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
    }
    // A fresh, unconnected module, so TearDown's DM check has an object to ask.
    dm = std::make_unique<TDM>();
    DM = dm.get();
}

TEST_F(TusinSetteiTest, CloudShareSetteiReleaseAndDroppedArea) {
    struct Case {
        const char* name;
        std::function<void(TfrmTusinSettei&)> act;
        std::vector<int> answers;
        int result;
        std::string line;
        int area;
        bool send;
    } cases[] = {
        {"release confirmed",
         [](TfrmTusinSettei& f) {
             f.RadioButton2()->setChecked(true);
             test::pressKey(f, "F12");
         },
         {mrYes}, 0, "0", 0, true},
        {"release declined",
         [](TfrmTusinSettei& f) {
             f.RadioButton2()->setChecked(true);
             test::pressKey(f, "F12");
             EXPECT_TRUE(f.isVisible());
             EXPECT_EQ(QApplication::focusWidget(), f.RadioButton2());
             test::pressKey(f, "Esc");
         },
         {mrNo}, 9, "3", 3, false},
        {"kept", [](TfrmTusinSettei& f) { test::pressKey(f, "F12"); }, {}, 0, "3", 3, false},
        {"id changed",
         [](TfrmTusinSettei& f) {
             // A different ID drops the area to 0 without any question and without sending.
             f.txtConID()->setText("wxyz-9876-5432");
             test::pressKey(f, "F12");
         },
         {}, 0, "0", 0, false},
    };
    TfrmTusinSettei dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // Each case starts from area 3, which the dialog shows preselected on RadioButton1.
        test::ExecOnDatabase(db(cloud), "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
        for (int a : c.answers)
            (*ui).answer(a);
        test::onNextModal([&](QWidget*) {
            // The dialog is activated so the key presses below reach it.
            QApplication::setActiveWindow(&dialog);
            EXPECT_TRUE(dialog.RadioButton1()->isChecked());
            EXPECT_EQ(dialog.Label5()->text().toStdString(), "領域選択：　　 No. 3");
            c.act(dialog);
        });
        EXPECT_EQ(dialog.CloudShareSettei(cloud), c.result);
        if (!c.answers.empty()) {
            EXPECT_EQ((*ui).boxes().at(0).text, "クラウドシェアを解除します。よろしいですか？");
        }
        EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), c.line);
        // FNewCloudLine and FCloudSend are what the call hands back to its caller, apart from the
        // stored line.
        EXPECT_EQ(dialog.FNewCloudLine, c.area);
        EXPECT_EQ(dialog.FCloudSend, c.send);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
}

TEST_F(TusinSetteiTest, AreaSelectionRefusalsKeepTheDialogOpen) {
    struct Case {
        const char* name;
        bool use;
        QString id, password;
        std::string box;
    } cases[] = {
        {"not used", false, "wxyz-9876-5432", "abc123", "「クラウドシェアを利用する」を選択してください。"},
        {"incomplete id", true, "wxyz-9876-54", "abc123", kIdRule},
        {"no password", true, "wxyz-9876-5432", "", "「パスワード」が入力されていません。"},
    };
    TfrmTusinSettei dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        (*ui).answer(mrOk);
        // Leaving with an incomplete ID asks whether to end all the same.
        if (!tusin::IdComplete(c.id.toStdString()))
            (*ui).answer(mrYes);
        bool open = false;
        test::onNextModal([&](QWidget*) {
            (c.use ? dialog.RadioButton1() : dialog.RadioButton2())->setChecked(true);
            dialog.txtConID()->setText(c.id);
            dialog.txtConPasswd()->setText(c.password);
            // Called directly. Each refusal must leave the dialog open, and FIdSaved stays false,
            // so the ID was not stored.
            dialog.btnKyouyuClick();
            open = dialog.isVisible();
            dialog.ESCClick();
        });
        EXPECT_EQ(dialog.CloudShareSettei(cloud), 9);
        EXPECT_TRUE(open);
        EXPECT_FALSE(dialog.FIdSaved);
        ASSERT_FALSE((*ui).boxes().empty());
        EXPECT_EQ((*ui).boxes()[0].text, c.box);
        // One box when the ID is complete, and two when the end question follows the refusal.
        EXPECT_EQ((*ui).boxes().size(), tusin::IdComplete(c.id.toStdString()) ? 1u : 2u);
    }
    EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
}

TEST_F(TusinSetteiTest, NextYearModeAsksForAnAreaAndNeverWritesTheLine) {
    // Area 0 in next-year mode: RadioButton1 is still preset, but no area is chosen.
    open(cloud, "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    (*ui).answer(mrNo).answer(mrYes);
    bool preset = false, openAfterNo = false, focusOnButton = false;
    run(6, [&](TfrmTusinSettei& f) {
        QApplication::setActiveWindow(&f);
        preset = f.RadioButton1()->isChecked();
        // The first F12 asks whether to close without an area. No keeps the dialog with the focus
        // on the share button, and the second F12 answered Yes ends it.
        test::pressKey(f, "F12");
        openAfterNo = f.isVisible();
        focusOnButton = QApplication::focusWidget() == f.btnKyouyu();
        test::pressKey(f, "F12");
    });
    EXPECT_TRUE(preset);
    EXPECT_TRUE(openAfterNo);
    EXPECT_TRUE(focusOnButton);
    ASSERT_EQ((*ui).boxes().size(), 2u);
    EXPECT_EQ((*ui).boxes()[0].text, "クラウドシェア領域を選択してください。\r\n選択せずに、画面を閉じますか？");
    EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
}


// ---- the area choice against the membership fake ------------------------------------------------------

class TusinSetteiAreaTest : public TusinSetteiTest {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        TusinSetteiTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it is checked
        // again here before the fake is set up.
        if (HasFatalFailure())
            return;
        // The relay server is pointed at the local HTTPS fake, trusting its CA file, with a
        // 10-second read timeout.
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetReadTimeout = 10;
        // The zeros make the token at least eleven characters long. For a token "42" the ID is
        // "S00000000042": always twelve characters and unique per run.
        const std::string token = "000000000000" + testenv::uniqueToken();
        id = "S" + token.substr(token.size() - 11);
        // Area 3 holds the data set itself; the other nine are empty.
        QJsonObject own{{"name", "ザルミ商事"},   {"term", "5"},
                        {"start", "2024/04/01"}, {"end", "2025/03/31"},
                        {"send_time", "2024/05/01 10:00:00"}, {"receive_time", "0000/00/00 00:00:00"},
                        {"password", "abc123"},  {"version", "1200"},
                        {"share", "1"}};
        // The member is registered with area 3 holding this data set, and areas 1 to 10 other than
        // 3 left empty.
        testenv::changeMemberIds([&](QJsonObject& all) {
            all[QString::fromStdString(id)] =
                QJsonObject{{"relay_password", "relay-pw"}, {"areas", QJsonObject{{"3", own}}}};
        });
    }
    void TearDown() override {
        // The member is removed from the shared fake, so it does not outlive the test.
        testenv::forgetMemberIds({id});
        TusinSetteiTest::TearDown();
    }

    // Runs `act` on the area list once it is shown, activated and loaded (no wait window left).
    static void whenListReady(TfmDataTusin& list, const std::function<void(TfmDataTusin&)>& act) {
        // A recording clock is installed before the list runs, so its steps do not depend on the
        // wall clock.
        list.Clock = std::make_unique<tusin::TRecordingStepClock>();
        QPointer<TfmDataTusin> form(&list);
        auto* poll = new QTimer();
        poll->setInterval(20);
        // Polls every 20 ms, and acts only once the list is visible and active and no wait window
        // remains. Until then each tick returns and polling continues.
        QObject::connect(poll, &QTimer::timeout, [form, poll, act] {
            if (!form || !form->isVisible())
                return;
            if (!form->isActiveWindow()) {
                // The list is activated, and the action waits for the next tick.
                QApplication::setActiveWindow(form);
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("zr::TfmWaitMess"))
                    return;
            // Stopped before the action, so it runs once. The timer is deleted later because this
            // is its own timeout handler.
            poll->stop();
            poll->deleteLater();
            act(*form);
            test::guardAgainstHanging(form);
        });
        poll->start();
    }

    std::string id;
};

TEST_F(TusinSetteiAreaTest, ChosenAreaIsStoredAndHandedBack) {
    struct Case {
        const char* name;
        int row;                 // -1: Esc in the list
        std::vector<int> answers;
        int result, area;
        bool send;
        std::string line;
    } cases[] = {
        {"empty area", 5, {mrOk}, 0, 6, true, "6"},
        {"own area", 2, {}, 0, 3, false, "3"},
        // Without a choice the flag follows the name the list reports, here that of the own area it opened on.
        {"escape in the list", -1, {}, 9, 3, false, "3"},
    };
    TfrmTusinSettei dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        // Every case starts on area 3 with the ID and password emptied, so storing them is visible
        // below.
        test::ExecOnDatabase(db(cloud), "UPDATE ACCDEF1 SET CLOUD_LINE=3, WEB_HOLDER='', PASWORD='' WHERE REC=1");
        for (int a : c.answers)
            (*ui).answer(a);
        int kind = 0;
        std::string inUse;
        // The dialog calls this hook with the area list before running it. The list's work is
        // driven from whenListReady.
        dialog.PrepareAreaList = [&](TfmDataTusin& list) {
            whenListReady(list, [&](TfmDataTusin& l) {
                // This mode's list reports kind 25, and the next-year mode reports 26.
                kind = l.FSyoriType;
                inUse = AccInf.WEB_HOLDER + "|" + AccInf.PASWORD;
                auto& grid = test::widget<TPerfectGrid>(l, "PerfectGrid1");
                if (c.row < 0) {
                    test::pressKey(l, "Esc");
                    return;
                }
                // At most ten steps each way, so a grid that will not move cannot loop forever.
                for (int n = 0; n < 10 && grid.CurRow() < c.row; ++n)
                    QTest::keyClick(&grid, Qt::Key_Down);
                for (int n = 0; n < 10 && grid.CurRow() > c.row; ++n)
                    QTest::keyClick(&grid, Qt::Key_Up);
                test::pressKey(l, "F12");
            });
        };
        bool openAfterList = false;
        std::string storedBeforeList;
        test::onNextModal([&](QWidget*) {
            dialog.RadioButton1()->setChecked(true);
            // The fake member ID in the mask's 4-4-4 form.
            dialog.txtConID()->setText(qs(id.substr(0, 4) + "-" + id.substr(4, 4) + "-" + id.substr(8, 4)));
            dialog.txtConPasswd()->setText("abc123");
            dialog.btnKyouyuClick();
            openAfterList = dialog.isVisible();
            if (openAfterList)
                dialog.ESCClick();
        });
        EXPECT_EQ(dialog.CloudShareSettei(cloud), c.result);
        EXPECT_EQ(kind, 25);
        EXPECT_EQ(inUse, id + "|abc123") << "the open data set's values when the list asks the service";
        // Choosing an area ends the dialog too. After Esc in the list the dialog is still open and
        // is left with ESCClick.
        EXPECT_EQ(openAfterList, c.row < 0);
        EXPECT_EQ(dialog.FNewCloudLine, c.area);
        EXPECT_EQ(dialog.FCloudSend, c.send);
        // The ID and password were stored before the list asked the service with them.
        EXPECT_EQ(value(cloud, "SELECT WEB_HOLDER || '|' || PASWORD FROM ACCDEF1 WHERE REC=1"), id + "|abc123");
        EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), c.line);
        if (!c.answers.empty()) {
            EXPECT_EQ((*ui).boxes().at(0).text, "お手元のデータをアップロードしてクラウドシェアを開始します。");
        }
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
}

// The next year's mode lists the areas of its own kind; leaving the list and the dialog changes no line.
TEST_F(TusinSetteiAreaTest, NextYearModeListsItsOwnKind) {
    // Area 0 with no stored ID or password, in next-year mode.
    open(cloud, "UPDATE ACCDEF1 SET CLOUD_LINE=0, WEB_HOLDER='', PASWORD='' WHERE REC=1");
    (*ui).answer(mrYes);
    int kind = 0;
    run(6, [&](TfrmTusinSettei& f) {
        f.PrepareAreaList = [&](TfmDataTusin& list) {
            whenListReady(list, [&](TfmDataTusin& l) {
                kind = l.FSyoriType;
                test::pressKey(l, "Esc");
            });
        };
        f.txtConID()->setText(qs(id.substr(0, 4) + "-" + id.substr(4, 4) + "-" + id.substr(8, 4)));
        f.txtConPasswd()->setText("abc123");
        f.btnKyouyuClick();
        QApplication::setActiveWindow(&f);
        // The F12 is pressed only while the dialog is still open after the list.
        if (f.isVisible())
            test::pressKey(f, "F12");
    });
    // Next-year mode opens its list with kind 26.
    EXPECT_EQ(kind, 26);
    EXPECT_EQ(value(cloud, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
}

} // namespace
} // namespace zr
