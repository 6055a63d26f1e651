// The list of the other logged-on operators on a system database made by the data-root builder: who is
// listed and with which name, the answer of Execute, its keys, its failure on a broken database and the
// window its form style gives.
#include "ui/WebMenuL.h"

#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/one_box.h"
#include "common/press_key.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"
#include "ui/PluginFormHost.h"
#include "common/forms_test_support.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace zr;
namespace fs = std::filesystem;

namespace {

// SetUp makes this the current operator at WS-01; a logon row with this key from WS-01, alone in
// the table, leaves the list empty.
constexpr std::int32_t kAdminOpCode = 100000010; // the demo's administrator, group 10000, code 10

// The function-local static builds the data root once per test binary; if the build throws, the
// next call tries again, and SetUp's ASSERT_NO_THROW fails that test.
const std::string& menuRoot() {
    static const std::string root = test::BuiltDataRoot("corp12");
    return root;
}

// Each test runs on its own copy of the built system database with the logon list emptied, the
// globals set to the administrator at WS-01 and a connected TDM published through DM.
class WebMenuLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An outside FIREBIRD setting wins; only without one is the build's firebird folder used.
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        std::string root;
        ASSERT_NO_THROW(root = menuRoot());
        // Tests insert rows and drop tables, so they work on a copy in the per-test folder and
        // never on the shared root.
        sysPath = tmp.path().toStdString() + "/vqaccdef.fdb";
        fs::copy_file(root + "/data/vqaccdef.fdb", sysPath);
        // The list then holds only the rows each test inserts.
        exec("DELETE FROM LOGONUSERLIST");
        SysDef.OpCode = kAdminOpCode;
        SysDef.PcName = "WS-01";
        SysDef.LogFolder = tmp.path().toStdString();
        // Every test starts without a menu callback and with a zero IBErrorEnding.
        OnMenuCallback = nullptr;
        IBErrorEnding = 0;
        ending = std::make_unique<ScopedService<uAccFunction::IIBErrorEnding>>(
            std::make_unique<test::RecordingEnding>());
        dm = std::make_unique<TDM>();
        // The path is set before connect, and DM is published only once the connection is open.
        test::SetTestDatabase(dm->IBDatabaseDEF, sysPath);
        dm->IBDatabaseDEF.connect();
        DM = dm.get();
        RegisterWebMenuL();
    }
    void TearDown() override {
        // Forms that freed themselves with deleteLater are destroyed here, while the data module
        // they were made with still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DM = nullptr;
        dm.reset();
        ending.reset();
    }

    void exec(const std::string& sql) { test::ExecOnDatabase(sysPath, sql); }
    // One logon: the key, the group and the operator's own code, the computer.
    void logon(std::int32_t key, std::int32_t group, std::int32_t code, const std::string& pc) {
        // Numbers go in as decimal text and the computer as a quoted literal: logon(100000011,
        // 10000, 11, "WS-A") gives VALUES (100000011,10000,11,'WS-A').
        exec("INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (" + std::to_string(key) + "," +
             std::to_string(group) + "," + std::to_string(code) + ",'" + pc + "')");
    }
    // One string per row from the first three cells joined by '|', e.g. "3|77|" for row 3, code 77
    // and an empty name.
    static std::vector<std::string> gridRows(const TPerfectGrid& g) {
        std::vector<std::string> rows;
        for (int r = 0; r < g.Rows(); ++r)
            rows.push_back(g.CellText(r, 0) + "|" + g.CellText(r, 1) + "|" + g.CellText(r, 2));
        return rows;
    }
    // A missing log gives an empty string; the log's CP932 bytes are converted to UTF-8 before a
    // test searches them.
    std::string errorLog() const {
        QFile f(tmp.path() + "/ErrFbAccess.log");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        return cp932::toUtf8(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }

    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string sysPath;
    ScopedScriptedUi ui;
    std::unique_ptr<ScopedService<uAccFunction::IIBErrorEnding>> ending;
    std::unique_ptr<TDM> dm;
};

TEST_F(WebMenuLTest, OnlyTheCurrentOperatorClosesRightAfterShowingAndAnswersNothing) {
    logon(kAdminOpCode, 10000, 10, "WS-01");
    QPointer<TfmWebMenuL> form = new TfmWebMenuL;
    // The count is known before Execute, so construction already reads the list.
    EXPECT_EQ(form->Count(), 0);
    form->SetParams({"FormStyle=2"});
    test::guardAgainstHanging(form);
    bool shown = false;
    // The zero-delay timer fires inside Execute's event loop, so it records whether the form
    // showed before closing.
    QTimer::singleShot(0, form.data(), [&] { shown = form->isVisible(); });
    EXPECT_EQ(form->Execute(true), 0);
    EXPECT_TRUE(shown) << "it appears first";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the form frees itself";
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(DM->IBTransactionDEF.active()) << "the transaction started here is ended";
}

TEST_F(WebMenuLTest, OtherLogonsAreListedWithTheirNamesAndTheKeysOfTheForm) {
    logon(kAdminOpCode, 10000, 10, "WS-01");
    // One operator from two computers (the logon key differs), and an operator without a row.
    logon(100000011, 10000, 11, "WS-A");
    // Same group and code as the row above with another key, so operator 11 fills rows 1 and 2.
    logon(100009911, 10000, 11, "WS-B");
    logon(100000077, 10000, 77, "WS-C");
    QPointer<TfmWebMenuL> form = new TfmWebMenuL;
    form->SetParams({"SyoriType=3", "FormStyle=2"});
    EXPECT_EQ(form->SyoriType(), 3);
    EXPECT_EQ(form->windowTitle().toStdString(), "ログインユーザー");
    EXPECT_EQ(form->size(), QSize(357, 361));

    std::vector<std::string> rows, hint;
    bool afterEsc = false, afterF1 = false;
    // Runs while Execute shows the form modally: it reads the grid, hint and buttons, checks that
    // Esc and F1 leave the form open, and closes with F12, which makes Execute answer 1.
    test::onNextModal([&](QWidget* w) {
        auto& f = *static_cast<TfmWebMenuL*>(w);
        const auto& g = test::widget<TPerfectGrid>(f, "PerfectGrid1");
        rows = gridRows(g);
        EXPECT_EQ(g.HeaderText(0), "No");
        EXPECT_EQ(g.HeaderText(1), "コード");
        EXPECT_EQ(g.HeaderText(2), "オペレータ名");
        EXPECT_EQ(g.ColWidth(0), 50);
        EXPECT_EQ(g.ColWidth(1), 70);
        EXPECT_EQ(g.ColWidth(2), 154);
        EXPECT_EQ(g.ColAlign(0), TPerfectGrid::TAlign::Center);
        EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(g.ThruBorderColor, 0x008000u);
        EXPECT_EQ(g.geometry(), QRect(32, 24, 295, 193));
        hint = {};
        for (const QString& line : test::widget<QPlainTextEdit>(f, "HintArea").toPlainText().split('\n'))
            hint.push_back(line.toStdString());
        EXPECT_EQ(test::widget<TxPlButton>(f, "F12").CaptionA.Caption(), "F12:閉じる");
        EXPECT_TRUE(test::widget<TxPlButton>(f, "ESC").isHidden());
        EXPECT_TRUE(test::widget<TxPlButton>(f, "F1").isHidden());
        test::pressKey(f, "Esc");
        afterEsc = f.isVisible();
        test::pressKey(f, "F1");
        afterF1 = f.isVisible();
        test::pressKey(f, "F12");
    });
    EXPECT_EQ(form->Execute(true), 1);
    // Rows are numbered from 1 in list order; code 77 has no name, so its name cell is empty.
    EXPECT_EQ(rows, (std::vector<std::string>{"1|11|デモ担当者", "2|11|デモ担当者", "3|77|"}));
    EXPECT_EQ(hint, (std::vector<std::string>{"他のオペレーターがコルベル財務を利用中のため、バ", "ージョンアップができません。",
                                              "他のオペレータの利用がない状態で、管理者権限に",
                                              "て、バージョンアップを実行してください。"}));
    EXPECT_TRUE(afterEsc) << "Esc does not close the list";
    EXPECT_TRUE(afterF1) << "F1 does nothing";
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(WebMenuLTest, TheF12ButtonClosesWithResultOne) {
    logon(100000011, 10000, 11, "WS-A");
    TfmWebMenuL* form = new TfmWebMenuL;
    form->ManualFree = true;
    int result = 0;
    result = test::execWith<TfmWebMenuL>(*form, [](TfmWebMenuL& f) {
        QTest::mouseClick(&test::widget<TxPlButton>(f, "F12"), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(form->isHidden());
    delete form;
}

TEST_F(WebMenuLTest, OnlyTheFirst99OtherLogonsAreListed) {
    exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 101) DO BEGIN "
         "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (200000000 + :I, 20000, :I, 'WS'); "
         "I = I + 1; END END");
    TfmWebMenuL form;
    // The count stops at kMaxLogons; LoginUsers has one slot more because entry 0 stays unused, so
    // 1 + 99 = 100.
    EXPECT_EQ(form.Count(), TfmWebMenuL::kMaxLogons);
    EXPECT_EQ(form.LoginUsers().size(), 100u);
    EXPECT_EQ(form.LoginUsers()[0].OperatorCode, 0) << "entry 0 stays empty";
}

TEST_F(WebMenuLTest, AnOpenMenuScreenKeepsTheListClosed) {
    logon(100000011, 10000, 11, "WS-A");
    // The callback answers 1 only for code 10; with that answer the list does not open, and a
    // warning with a single Yes button, answered in advance, is shown instead.
    OnMenuCallback = [](std::int32_t Code, const std::string&) -> std::int32_t { return Code == 10 ? 1 : 0; };
    QPointer<TfmWebMenuL> form = new TfmWebMenuL;
    ui->answer(mrYes);
    EXPECT_EQ(form->Execute(true), 1);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。",
                               .buttons = std::vector<int>{mrYes}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(WebMenuLTest, ABrokenLogonListIsReportedAndNothingOpens) {
    // The procedure goes first, then the table; with both gone the logon list cannot be read.
    exec("DROP PROCEDURE LOGONUSERTEST");
    exec("DROP TABLE LOGONUSERLIST");
    ui->answer(mrOk);
    // The form's creation fails, so the host answers -1 and its error box names the missing table.
    EXPECT_EQ(OpenPluginForm(kWebMenuLFormID, 1, "SyoriType=3"), -1);
    // The reporter logs it; the host shows the error the form's creation ended with.
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .textContains = "LOGONUSERLIST"}));
    const std::string log = errorLog();
    EXPECT_NE(log.find("TfmWebMenuL.fnDBConect_OP"), std::string::npos) << log;
    EXPECT_FALSE(DM->IBTransactionDEF.active());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmWebMenuL*>(w) && w->isVisible()) << "the form is not shown";
}

TEST_F(WebMenuLTest, FormStyleGivesTheWindowKind) {
    struct Case {
        std::vector<std::string> params;
        TFormStyle style;
        Qt::WindowType type;
        bool onTop;
    };
    // Missing or 0 gives an MDI child as a tool window, 1 an MDI form, 2 a normal dialog, and
    // another number such as 9 a dialog that stays on top.
    const Case cases[] = {
        {{}, TFormStyle::fsMDIChild, Qt::Tool, false},
        {{"FormStyle=0"}, TFormStyle::fsMDIChild, Qt::Tool, false},
        {{"FormStyle=1"}, TFormStyle::fsMDIForm, Qt::Window, false},
        {{"FormStyle=2"}, TFormStyle::fsNormal, Qt::Dialog, false},
        {{"FormStyle=9"}, TFormStyle::fsStayOnTop, Qt::Dialog, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.params));
        TfmWebMenuL form;
        form.SetParams(c.params);
        EXPECT_EQ(form.FormStyle(), c.style);
        EXPECT_EQ(form.windowType(), c.type);
        EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowTitleHint));
        // Params returns the list as given, and without a SyoriType line it reads 0.
        EXPECT_EQ(form.Params(), c.params);
        EXPECT_EQ(form.SyoriType(), 0);
    }
}

} // namespace
