// The main form's creation (command line, application information, installed product version, pages
// and texts), its refusals and what the calling program hears from each, the Cancel button and the
// close box, and the destruction that gives the caller its result.
#include "app/AppStartup.h"
#include "app/ExportWizardForm.h"
#include "app/wizard_fixture.h"
#include "app/logon_double.h"
#include "common/damaged_files.h"
#include "common/one_box.h"
#include "data/uAccDM.h"
#include "data/uAccFunction2Folder.h"
#include "platform/desktop_setup.h"
#include "platform/netdrive.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zr {
namespace {

using test::WizardEnvTest;

const char* const kFullTitle = "連結納税のザルミ（平成25年度版 以降） from コルベル財務１２（減価償却）";

class WizardCreateTest : public WizardEnvTest {
protected:
    std::unique_ptr<TForm1> create(const std::vector<std::string>& args) {
        return std::make_unique<TForm1>(args, exeFile());
    }
    std::vector<std::string> pages(TForm1& f) {
        std::vector<std::string> out;
        for (const QString& p : f.Wizard1->Pages())
            out.push_back(p.toStdString());
        return out;
    }
};

TEST_F(WizardCreateTest, StandAloneKeepsTheFilePageAndSendsNothing) {
    {
        auto f = create({});
        EXPECT_FALSE(f->HasCaller);
        EXPECT_EQ(f->ResultCode, 2);
        EXPECT_EQ(pages(*f), (std::vector<std::string>{"page1", "page2", "page4", "page5"}));
        EXPECT_EQ(f->Wizard1->ActivePage().toStdString(), "page1");
        EXPECT_EQ(f->windowTitle().toStdString(), kFullTitle);
        EXPECT_EQ(f->Memo1a->toPlainText().toStdString(),
                  "『コルベル財務１２』から『連結納税のザルミ（減価償却）』へデータを連動させるための\n中間ファイルを作成します。");
        EXPECT_EQ(f->Memo1b->toPlainText().toStdString(),
                  "『コルベル財務１２』が起動している場合は終了してください。\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。");
        EXPECT_EQ(f->Label2a->text().toStdString(), "連動元となる対象データを「データ選択を開く」ボタンを押して指定します。");
        EXPECT_EQ(f->Label4a->text().toStdString(), "連動先となる『連結納税のザルミ（減価償却）』で使用する中間ファイルを指定します。");
        ASSERT_TRUE(f->Export);
        EXPECT_TRUE(f->Export->StandAlone);
        EXPECT_EQ(f->Edit4a->text().toStdString(), "") << "no file remembered yet";
        EXPECT_TRUE(OnMenuCallback && OnSyoriKidou && OnDataHasonCheck);
    }
    EXPECT_TRUE(link.log.empty());
    EXPECT_FALSE(OnMenuCallback || OnSyoriKidou || OnDataHasonCheck) << "the hooks go with the form";
    EXPECT_TRUE(ui->boxes().empty());
}

// Start-up sets up the network drives: the drive table from AppInfo.ini's NetDrive lines, the mounts
// from the file ZARUMI_MOUNTINFO names.
TEST_F(WizardCreateTest, StartUpLoadsTheNetworkDrives) {
    const std::string share = tmp / "mnt/z";
    std::filesystem::create_directories(share);
    std::ofstream(tmp / "mountinfo") << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                     << "95 22 0:52 / " << share << " rw,relatime - cifs //fileserv/kaikei rw\n";
    test::writeCp932(programDir + "/AppInfo.ini", test::appInfoText() + "[NetDrive]\r\nZ=" + share + "\r\n");
    test::ScopedEnv mounts("ZARUMI_MOUNTINFO", tmp / "mountinfo");
    auto f = create({});
    ASSERT_TRUE(f->Export) << "the start-up went through";
    EXPECT_EQ(netdrive::driveTable().letterOf(share + "/zuvudizizav/sv0001"), std::optional<char>('Z'));
    EXPECT_EQ(uAccFunction2::GetUNCPath(share + "/zuvudizizav/sv0001"), "//fileserv/kaikei/zuvudizizav/sv0001");
    EXPECT_TRUE(netdrive::isReachable(share + "/zuvudizizav/sv0001"));
    EXPECT_TRUE(ui->boxes().empty());
}

// The texts and places of the form's own controls.
TEST_F(WizardCreateTest, FormLayoutAndFixedTexts) {
    auto f = create({});
    EXPECT_EQ(f->size(), QSize(677, 439));
    const std::pair<std::string, std::string> texts[] = {
        {f->Button1->text().toStdString(), "< 戻る(&B)"},
        {f->Button2->text().toStdString(), "次へ(&N) >"},
        {f->btnCancel->text().toStdString(), "ｷｬﾝｾﾙ"},
        {f->btnDataSentaku->CaptionA.Caption(), "データ選択を開く"},
        {f->Label2c->text().toStdString(), "対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"},
        {f->GroupBox4a->title().toStdString(), "中間ﾌｧｲﾙ"},
        {f->BitBtn4a->text().toStdString(), "参照"},
        {f->Label4b->text().toStdString(), "中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"},
        {f->Memo5a->toPlainText().toStdString(), "以上で設定が完了しました。\n内容を確認し、よろしければ[完了]をクリックしてください。"},
    };
    for (const auto& [shown, expected] : texts)
        EXPECT_EQ(shown, expected);
    for (QPushButton* b : {f->Button1, f->Button2, f->btnCancel})
        EXPECT_EQ(b->size(), QSize(77, 25)) << b->objectName().toStdString();
    EXPECT_EQ(f->Button1->pos(), QPoint(370, 404));
    EXPECT_EQ(f->Button2->pos(), QPoint(466, 404));
    EXPECT_EQ(f->btnCancel->pos(), QPoint(586, 404));
    EXPECT_FALSE(f->BitBtn4a->focusPolicy() & Qt::TabFocus) << "not a tab stop";
    EXPECT_TRUE(f->Memo5b->isReadOnly());
    EXPECT_EQ(f->listDataInfo->columnWidth(0), 150);
    EXPECT_EQ(f->listDataInfo->columnWidth(1), 261);
    EXPECT_TRUE(f->DataInfoEmpty());
    EXPECT_EQ(f->listDataInfo->rowCount(), 1) << "one empty row";
}

// The summary memo's "ＭＳ ゴシック" is drawn with IPAGothic once the program's font table is in place, and
// its padded columns line up: every half-width character one width, a full-width one two.
TEST_F(WizardCreateTest, SummaryMemoDrawsWithTheFixedPitchIpaFont) {
    InstallFontSubstitutions();
    auto f = create({});
    const QFontInfo info(f->Memo5b->font());
    EXPECT_EQ(info.family(), QStringLiteral("IPAGothic"));
    const QFontMetrics m(f->Memo5b->font());
    const int half = m.horizontalAdvance(u' ');
    for (const QString& text : {QStringLiteral("会社名"), QStringLiteral("【連動元情報】")})
        EXPECT_EQ(m.horizontalAdvance(text), 2 * half * text.size()) << text.toStdString();
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral(" 会計年度      : ")), half * 17);
}

// Arriving on the data page with nothing listed puts the keyboard on the selection button; Next there
// without a choice warns and leaves it there.
TEST_F(WizardCreateTest, DataPageFocusesTheSelectionButton) {
    // The first show's login is not this test's matter.
    auto logon = std::make_unique<ScopedService<ILogonDialog>>(
        std::make_unique<test::ScriptedLogon>([] { return false; }));
    auto f = create({});
    f->show();
    QCoreApplication::processEvents();
    logon.reset();
    QApplication::setActiveWindow(f.get());
    f->Button2->setFocus();
    QCoreApplication::processEvents();
    f->Wizard1->Next(f->Button2);
    ASSERT_EQ(f->Wizard1->ActivePage().toStdString(), "page2");
    EXPECT_TRUE(f->btnDataSentaku->hasFocus());
    f->Button2->setFocus();
    ui->answer(mrOk);
    f->Wizard1->Next(f->Button2);
    EXPECT_EQ(f->Wizard1->ActivePage().toStdString(), "page2");
    EXPECT_TRUE(f->btnDataSentaku->hasFocus());
}

TEST_F(WizardCreateTest, CallerDisablesItsWindowDropsTheFilePageAndHearsTheResult) {
    {
        auto f = create({"4194311,1025,7,/tmp/out.xml"});
        EXPECT_TRUE(f->HasCaller);
        EXPECT_EQ(f->CallerWnd, 4194311);
        EXPECT_EQ(f->CallerMsg, 1025);
        EXPECT_EQ(f->CallerParam, 7);
        EXPECT_EQ(pages(*f), (std::vector<std::string>{"page1", "page2", "page5"}));
        EXPECT_EQ(f->Memo1a->toPlainText().toStdString(),
                  "『コルベル財務１２』から『連結納税のザルミ（減価償却）』へデータの連動を行います。");
        ASSERT_TRUE(f->Export);
        EXPECT_EQ(f->Export->ExportFile, "/tmp/out.xml");
        EXPECT_EQ(f->Export->FunctionParam, 7);
        EXPECT_FALSE(f->Export->StandAlone);
        EXPECT_EQ(f->Edit4a, nullptr) << "the file page and its edit are gone";
        EXPECT_EQ(link.log, std::vector<std::string>{"DISABLE 4194311"});
        f->ResultCode = 0;
    }
    EXPECT_EQ(link.log, (std::vector<std::string>{"DISABLE 4194311", "ACTIVATE 4194311", "ENABLE 4194311",
                                                  "RESULT 4194311 1025 7 0"}));
}

// Every refusal during creation ends at once with exit status 2; a caller whose window was disabled
// is enabled again and told 2.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string appInfo;    // "-": no AppInfo.ini
    std::string version;    // "-": no product in the registry
    std::string message;
    std::vector<std::string> callerLog;
};

class WizardRefusalTest : public WizardCreateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WizardRefusalTest, EndsAtOnceWithItsMessage) {
    const Refusal& r = GetParam();
    if (r.appInfo == "-")
        std::filesystem::remove(programDir + "/AppInfo.ini");
    else if (!r.appInfo.empty())
        test::writeCp932(programDir + "/AppInfo.ini", r.appInfo);
    if (r.version == "-")
        test::writeCp932(registry, "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV11]\r\nProduct=コルベル財務１１\r\nVersion=11.5.0\r\n");
    else if (!r.version.empty())
        test::writeCp932(registry, test::registryText(r.version));
    ui->answer(mrOk);
    try {
        create(r.args);
        ADD_FAILURE() << "the creation went on";
    } catch (const app::TStartupHalt& halt) {
        EXPECT_EQ(halt.ExitCode, 2);
    }
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = r.message, .buttons = std::vector<int>{mrOk}}));
    EXPECT_EQ(link.log, r.callerLog);
}

const std::vector<std::string> kCallerEnded = {"DISABLE 77", "ACTIVATE 77", "ENABLE 77", "RESULT 77 1025 7 2"};

INSTANTIATE_TEST_SUITE_P(
    Cases, WizardRefusalTest,
    ::testing::Values(
        Refusal{"two_arguments", {"77,1025,7,/tmp/a", "b.xml"}, "", "", "不正な引数が渡されました。\r\rアプリケーションを強制終了します。", {}},
        Refusal{"no_appinfo", {}, "-", "", "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。", {}},
        Refusal{"no_appinfo_caller", {"77,1025,7,/tmp/out.xml"}, "-", "",
                "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。", kCallerEnded},
        Refusal{"no_oem", {"77,1025,7,/tmp/out.xml"}, "[Application]\r\nSince=2009\r\n", "",
                "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。", kCallerEnded},
        Refusal{"version_too_old", {"77,1025,7,/tmp/out.xml"}, "", "11.9.9",
                "このアプリケーションはインストールされている「コルベル財務」のバージョンに対応していません。\r"
                "バージョン:12.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。", kCallerEnded},
        Refusal{"product_missing", {}, "", "-",
                "このアプリケーションはインストールされている「コルベル財務」のバージョンに対応していません。\r"
                "バージョン:12.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged registry stand-in or application information file never ends the program without a
// word: the creation either goes on (the damage left a readable file) or ends with one box, after
// which the caller's window is enabled again and told 2. Where the file cannot be read at all, the box
// names the file; a readable file without the product gives the version message.
TEST_F(WizardCreateTest, DamagedSettingsFilesEndWithAMessageAndTheCallerHearsTwo) {
    const std::string versionMessage = app::VersionRefusedMessage("コルベル財務", "12.0.0");
    const std::string unreadableRegistry = app::DamagedSettingsFileMessage(registry);
    const std::string appInfoUnreadable =
        "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。";
    const std::string appInfoNoValue =
        "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。";
    struct Case {
        std::string file;
        std::string good;
        // kind -> the box expected ("" for a creation that goes on)
        std::map<std::string, std::string> expected;
    } cases[] = {
        {registry, test::registryText("12.0.0"),
         {{"empty", versionMessage}, {"random", versionMessage}, {"utf8", unreadableRegistry},
          {"cut", unreadableRegistry}, {"nul", unreadableRegistry}}},
        {programDir + "/AppInfo.ini", test::appInfoText(),
         {{"empty", appInfoNoValue}, {"random", appInfoNoValue}, {"utf8", appInfoUnreadable},
          {"cut", appInfoUnreadable}, {"nul", appInfoUnreadable}}},
    };
    for (const Case& c : cases) {
        for (const test::DamagedFile& d : test::damagedVersionsOf(c.good)) {
            SCOPED_TRACE(c.file + " " + d.kind);
            test::writeCp932(programDir + "/AppInfo.ini", test::appInfoText());
            test::writeCp932(registry, test::registryText("12.0.0"));
            std::ofstream(c.file, std::ios::binary | std::ios::trunc) << d.bytes;
            ui->clear();
            link.log.clear();
            const std::string& message = c.expected.at(d.kind);
            if (!message.empty())
                ui->answer(mrOk);
            try {
                create({"77,1025,7,/tmp/out.xml"});
                EXPECT_TRUE(message.empty()) << "the creation went on";
            } catch (const app::TStartupHalt& halt) {
                EXPECT_EQ(halt.ExitCode, 2);
                ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = message, .buttons = std::vector<int>{mrOk}}));
                EXPECT_EQ(link.log, kCallerEnded);
            }
        }
    }
}

TEST_F(WizardCreateTest, UnreadableNumberFailsTheInitialisationAndTheReadableWindowHearsIt) {
    ui->answer(mrOk).answer(mrYes);
    {
        auto f = create({"77,abc,7,/tmp/out.xml"});
        EXPECT_FALSE(f->Export);
        EXPECT_TRUE(link.log.empty()) << "the window was not disabled yet";
        EXPECT_FALSE(f->InitApplication());
        EXPECT_EQ(DM, nullptr);
    }
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].text, "'abc' は有効な整数値ではありません");
    EXPECT_EQ(ui->boxes()[1].text, "アプリケーションの初期化に失敗しました。\rを終了します。");
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
    EXPECT_EQ(link.log, (std::vector<std::string>{"ACTIVATE 77", "ENABLE 77", "RESULT 77 0 0 2"}));
}

// The summary from the export object's values: a fiscal year of 0 or below shows a hyphen; stand-alone
// the file block follows, a full path as typed, any other name (a bare one or one with a folder part)
// placed in the documents folder, never the working folder; a name without an extension given ".xml".
TEST_F(WizardCreateTest, SummaryLines) {
    struct Case {
        std::int32_t year;
        std::string yearLine;
        std::string edit;
        std::string file;      // not starting with "/": below the documents folder
    };
    const Case cases[] = {
        {3, " 会計年度      : 3 期", "/srv/out/a.xml", "/srv/out/a.xml"},
        {0, " 会計年度      : - 期", "a.xml", "a.xml"},
        {-1, " 会計年度      : - 期", "sub/a.xml", "sub/a.xml"},
        {3, " 会計年度      : 3 期", "./a.xml", "./a.xml"},
        {3, " 会計年度      : 3 期", "sub/rendo", "sub/rendo.xml"},
        // A name without an extension gets the file page's own, the one its filter shows.
        {3, " 会計年度      : 3 期", "a", "a.xml"},
        {3, " 会計年度      : 3 期", "/srv/out/rendo", "/srv/out/rendo.xml"},
        {3, " 会計年度      : 3 期", "/srv/out.d/rendo", "/srv/out.d/rendo.xml"},
        {3, " 会計年度      : 3 期", "/srv/out/rendo.txt", "/srv/out/rendo.txt"},
    };
    auto f = create({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        f->Export->KomonsakiName = "テスト商事";
        f->Export->FiscalYearNo = c.year;
        f->Export->PeriodFrom = 45383;   // 2024-04-01
        f->Export->PeriodTo = 45747;     // 2025-03-31
        f->Edit4a->setText(QString::fromStdString(c.edit));
        f->MakeSummary();
        const std::string file = c.file.front() == '/' ? c.file : f->DocumentsFolder + "/" + c.file;
        EXPECT_EQ(f->Memo5b->toPlainText().toStdString(),
                  "【連動元情報】\n 会社名        : テスト商事\n" + c.yearLine +
                      "\n 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日\n\n【中間ﾌｧｲﾙ】\n " + file);
        EXPECT_EQ(f->Export->ExportFile, file);
    }
}

// Losing the remembered names at the end does not keep the caller from hearing the result.
TEST_F(WizardCreateTest, SettingsFileThatCannotBeWrittenStillGivesTheResult) {
    std::string settings;
    {
        auto f = create({"77,1025,7,/tmp/out.xml"});
        ASSERT_TRUE(f->Export);
        settings = f->Export->SettingsFileName();
        std::filesystem::create_directories(settings);   // a folder where the file should go
        f->ResultCode = 0;
    }
    EXPECT_TRUE(std::filesystem::is_directory(settings));
    EXPECT_EQ(link.log, (std::vector<std::string>{"DISABLE 77", "ACTIVATE 77", "ENABLE 77", "RESULT 77 1025 7 0"}));
}

// The login on first show: refused or cancelled, the program stops without a box of its own and a
// caller hears 2.
TEST_F(WizardCreateTest, LoginNotMadeStopsWithoutAWordAndTheCallerHearsTwo) {
    int logons = 0;
    auto logon = std::make_unique<ScopedService<ILogonDialog>>(std::make_unique<test::ScriptedLogon>([&] {
        ++logons;
        return false;
    }));
    {
        auto f = create({"77,1025,7,/tmp/out.xml"});
        ASSERT_TRUE(f->InitApplication());
        f->show();
        for (int i = 0; i < 100 && logons == 0; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(logons, 1);
        EXPECT_EQ(SysDef.AppTitle, "ザルミ連動コンポーネント") << "set when the form is first shown";
        EXPECT_FALSE(f->LoggedIn);
        EXPECT_FALSE(DM->IBDatabaseDEF.connected());
        f->hide();
        f->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(logons, 1) << "the login runs once";
        delete DM;
        DM = nullptr;
    }
    logon.reset();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(link.log.back(), "RESULT 77 1025 7 2");
}

// The data page's check copies the open data set into the export object; the income kind follows
// the data type and, for individuals, the code type.
TEST_F(WizardCreateTest, DataPageCheckCopiesTheDataSetIntoTheExport) {
    struct Case {
        std::int32_t dataType, codeType, syotoku;
    };
    const Case cases[] = {{1, 0, 0}, {3, 2, 0}, {2, 0, 1}, {2, 2, 3}, {2, 4, 4}, {2, 3, 1}};
    auto f = create({});
    f->AddDataInfo("データ区分", "法人");
    SysDef.DataDir = "/srv/data/0001";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType));
        AccInf = TACCINF{};
        AccInf.DATATYPE = c.dataType;
        AccInf.CODETYPE = c.codeType;
        AccInf.SHOUGOU = "テスト商事";
        AccInf.NENDO = 4;
        AccInf.KISHU = 45383;
        AccInf.KIMATU = 45747;
        AccInf.SIME = 31;
        AccInf.KaisiCell = 2;
        AccInf.KimatuCell = 14;
        AccInf.TAXDEFUH = 1;
        AccInf.TAXKANNI = 1;
        AccInf.TAXJIGYOU = 3;
        f->Export->TsumiageFlag = 9;
        ASSERT_TRUE(f->CheckSelectedData());
        const TComDataExport& ex = *f->Export;
        EXPECT_EQ(ex.SelectedDataPath, "/srv/data/0001");
        EXPECT_EQ(ex.KomonsakiName, "テスト商事");
        EXPECT_EQ(ex.FiscalYearNo, 4);
        EXPECT_EQ(ex.PeriodFrom, 45383);
        EXPECT_EQ(ex.PeriodTo, 45747);
        EXPECT_EQ(ex.SimeDay, 31);
        EXPECT_EQ(ex.StartIndex, 2);
        EXPECT_EQ(ex.EndIndex, 14);
        EXPECT_EQ(ex.LastIndex, 14);
        EXPECT_EQ(ex.TaxExcluded, 1);
        EXPECT_EQ(ex.KanniFlag, 1);
        EXPECT_EQ(ex.TaxJigyou, 3);
        EXPECT_EQ(ex.TsumiageFlag, 0);
        EXPECT_EQ(ex.HoujinKojin, c.dataType);
        EXPECT_EQ(ex.CodeType, c.codeType);
        EXPECT_EQ(ex.SyotokuSyurui, c.syotoku);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(WizardCreateTest, InitialisationSetsTheFullTitle) {
    auto f = create({});
    ASSERT_TRUE(f->InitApplication());
    EXPECT_EQ(app::ApplicationTitle(), kFullTitle);
    EXPECT_EQ(SysDef.DataRoot, dataRoot);
    EXPECT_TRUE(std::filesystem::exists(dataRoot + "/vqzaimu.ini"));
    delete DM;
    DM = nullptr;
}

TEST_F(WizardCreateTest, CancelAsksAndOnlyYesEndsWithResultOne) {
    {
        auto f = create({"77,1025,7,/tmp/out.xml"});
        f->show();
        ui->answer(mrNo);
        f->btnCancelClick();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->ResultCode, 2);
        ui->answer(mrYes);
        f->btnCancelClick();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->ResultCode, 1);
        ASSERT_EQ(ui->boxes().size(), 2u);
        for (const auto& box : ui->boxes()) {
            EXPECT_EQ(box.type, MsgDlgType::Information);
            EXPECT_EQ(box.text, "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r");
            EXPECT_EQ(box.buttons, (std::vector<int>{mrYes, mrNo}));
        }
    }
    EXPECT_EQ(link.log.back(), "RESULT 77 1025 7 1");
}

// (A close request from outside, which gives 1, needs a window system: see the whole-program tests.)
TEST_F(WizardCreateTest, TheProgramsOwnCloseKeepsTheResult) {
    auto f = create({});
    f->show();
    f->ResultCode = 0;   // as after a written file
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->ResultCode, 0);
}

} // namespace
} // namespace zr
