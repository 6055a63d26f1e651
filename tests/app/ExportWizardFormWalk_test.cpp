// The wizard on real data sets: the walk through its pages stand-alone and with a caller, the page
// checks and the summary, the export run with its result, the data-set choice with its refusals, and
// what the close-down leaves behind (status file, logon record, wizard settings file).
#include "app/wizard_data_fixture.h"
#include "common/build_dirs.h"

#include "common/one_box.h"
#include "data/uAccDM.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "ui/xAnimeProgressDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace zr {
namespace {

using test::selection;
using test::WizardDataTest;
using test::readBytes;
using test::summaryLines;

// The hand-written intermediate file of the builder's corp12 (one element per line there, none here).
// FunctionId: the caller's parameter (1 stand-alone).
std::string goldenCorp12(int FunctionId = 1) {
    std::string text = readBytes(ZR_SOURCE_DIR + "/tests/export/golden/fixture_corp12.xml");
    std::erase(text, '\n');
    const std::string id = "<FUNCTIONID>1</FUNCTIONID>";
    text.replace(text.find(id), id.size(), "<FUNCTIONID>" + std::to_string(FunctionId) + "</FUNCTIONID>");
    return cp932::fromUtf8(text);
}

const std::vector<std::string> kSelectionParams = {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                                   "DataVerMajor=12", "FormStyle=2"};
const std::vector<std::string> kCorp12Info = {"データ区分=法人", "会社名=デモ株式会社", "会計年度=1期",
                                              "会計期間=2024/04/01 ～ 2025/03/31"};

class WizardWalkTest : public WizardDataTest {
protected:
    int logons() { return logonRowCount(); }
    std::string settings(const std::string& key) {
        return IniFile(dataRoot + "/ini/Zarumi.ini").readString("RENKETUNOUZEI_G", key, "<none>");
    }
};

TEST_F(WizardWalkTest, StandAloneWalkWritesTheFileAndLeavesTheDataSetFree) {
    start();
    ASSERT_EQ(page(), "page1");
    next();
    ASSERT_EQ(page(), "page2");

    // Next before any choice: the warning, and the wizard stays.
    ui->answer(mrOk);
    next();
    EXPECT_EQ(page(), "page2");
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。"}));

    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    ASSERT_EQ(selection().params.size(), 1u);
    EXPECT_EQ(selection().params[0], kSelectionParams);
    EXPECT_EQ(form->DataInfoLines(), kCorp12Info);
    EXPECT_TRUE(form->DataConnected);
    EXPECT_EQ(statusOf(1), "2") << "marked in use while the wizard holds it";
    EXPECT_EQ(SysDef.DataVersion, "12.0.0");

    next();
    ASSERT_EQ(page(), "page4");
    struct FileCase {
        std::string text;
        std::string warning;   // empty: accepted
    } cases[] = {
        {"", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {tmp / "out/", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {"/x.xml", "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ui->clear();
        ui->answer(mrOk);
        form->Edit4a->setText(QString::fromStdString(c.text));
        next();
        EXPECT_EQ(page(), "page4");
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = c.warning}));
        EXPECT_EQ(form->Button2->text().toStdString(), "次へ(&N) >");
    }
    ui->clear();
    std::filesystem::create_directories(tmp / "out");
    const std::string file = tmp / "out/rendo.xml";
    form->Edit4a->setText(QString::fromStdString(file));
    next();
    ASSERT_EQ(page(), "page5");
    EXPECT_EQ(form->Button2->text().toStdString(), "完了(&F)");
    EXPECT_EQ(summaryLines(*form),
              (std::vector<std::string>{"【連動元情報】", " 会社名        : デモ株式会社", " 会計年度      : 1 期",
                                        " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日", "", "【中間ﾌｧｲﾙ】",
                                        " " + file}));

    ui->answer(mrOk);
    next();
    // The written file's name on a second line.
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = "中間ファイルが作成されました。\r" + file}));
    EXPECT_EQ(form->ResultCode, 0);
    EXPECT_FALSE(form->isVisible()) << "the wizard closed itself";
    EXPECT_EQ(form->xAnimeProgressDialog1->Handle(), nullptr) << "the progress window is gone";
    EXPECT_TRUE(readBytes(file) == goldenCorp12()) << "the file differs from the golden file";

    // The close-down gave the data set back and logged off; the settings file follows the form.
    EXPECT_FALSE(form->DataConnected);
    EXPECT_EQ(statusOf(1), "1");
    EXPECT_EQ(logons(), 0);
    finish();
    EXPECT_EQ(settings("KOMONSAKI"), "デモ株式会社");
    EXPECT_EQ(settings("EXPORTFILE"), file);
    EXPECT_TRUE(link.log.empty());
}

TEST_F(WizardWalkTest, BareFileNameGoesToTheDocumentsFolder) {
    start();
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    form->Edit4a->setText("rendo.xml");
    next();
    ASSERT_EQ(page(), "page5");
    const std::string expected = form->DocumentsFolder + "/rendo.xml";
    EXPECT_EQ(form->Export->ExportFile, expected);
    EXPECT_EQ(summaryLines(*form).back(), " " + expected);
}

// A name with a folder part but no leading "/" is the Documents folder's too: the file goes there, and a
// folder of the same name in the working folder gets nothing.
TEST_F(WizardWalkTest, NameWithAFolderPartGoesBelowTheDocumentsFolder) {
    const std::filesystem::path decoy = std::filesystem::current_path() / "sub";
    ASSERT_FALSE(std::filesystem::exists(decoy)) << "left over: " << decoy;
    std::filesystem::create_directories(decoy);
    struct RemoveDecoy {
        std::filesystem::path path;
        ~RemoveDecoy() { std::filesystem::remove_all(path); }
    } removeDecoy{decoy};
    start();
    std::filesystem::create_directories(form->DocumentsFolder + "/sub");
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    form->Edit4a->setText("sub/out");
    next();
    ASSERT_EQ(page(), "page5");
    const std::string expected = form->DocumentsFolder + "/sub/out.xml";
    EXPECT_EQ(form->Export->ExportFile, expected);
    EXPECT_EQ(summaryLines(*form).back(), " " + expected);
    ui->answer(mrOk);
    next();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = "中間ファイルが作成されました。\r" + expected}));
    EXPECT_TRUE(std::filesystem::is_regular_file(expected));
    EXPECT_TRUE(std::filesystem::is_empty(decoy)) << "the working folder's \"sub\" got the file";
    finish();
}

TEST_F(WizardWalkTest, CallerWalkHasNoFilePageNoSuccessBoxAndHearsZero) {
    const std::string file = tmp / "caller.xml";
    start({"77,1025,7," + file});
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    ASSERT_EQ(page(), "page5");
    EXPECT_EQ(summaryLines(*form),
              (std::vector<std::string>{"【連動元情報】", " 会社名        : デモ株式会社", " 会計年度      : 1 期",
                                        " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日"}));
    next();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(readBytes(file) == goldenCorp12(7)) << "the file differs from the golden file";
    finish();
    EXPECT_EQ(link.log, (std::vector<std::string>{"DISABLE 77", "ACTIVATE 77", "ENABLE 77", "RESULT 77 1025 7 0"}));
    EXPECT_EQ(settings("KOMONSAKI"), "デモ株式会社");
    EXPECT_EQ(settings("EXPORTFILE"), "<none>") << "a caller's file is not remembered";
}

// The export's own refusals: without depreciable assets it stays open (a later cancel gives 1); a
// failure closes with 2.
struct ExportCase {
    const char* name;
    const char* sql;
    std::vector<std::string> texts;
    std::vector<MsgDlgType> types;
    bool staysOpen;
    std::string result;
};

class WizardExportFailureTest : public WizardWalkTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(WizardExportFailureTest, ShowsTheExportsMessageAndSetsTheResult) {
    const ExportCase& c = GetParam();
    exec(folder(1) + "/rarev.uvu", c.sql);
    const std::string file = tmp / "caller.xml";
    start({"77,1025,7," + file});
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    for (std::size_t i = 0; i < c.texts.size(); ++i)
        ui->answer(mrOk);
    next();
    ASSERT_EQ(ui->boxes().size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        // An empty text: the database error report, whose wording belongs to the engine.
        if (!c.texts[i].empty()) {
            EXPECT_EQ(ui->boxes()[i].text, c.texts[i]);
        }
        EXPECT_EQ(ui->boxes()[i].type, c.types[i]);
    }
    EXPECT_EQ(form->isVisible(), c.staysOpen);
    EXPECT_EQ(page(), "page5");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The run's progress window: its texts, no cancel button, gone with the form enabled again.
    EXPECT_EQ(form->xAnimeProgressDialog1->Caption().toStdString(), "連動データの作成中");
    EXPECT_EQ(form->xAnimeProgressDialog1->InfoLabel().toStdString(), "連動データの作成中です…");
    EXPECT_FALSE(form->xAnimeProgressDialog1->CancelBtnShow());
    EXPECT_FALSE(form->xAnimeProgressDialog1->Showing());
    EXPECT_TRUE(form->isEnabled());
    if (c.staysOpen) {
        ui->answer(mrYes);
        form->btnCancelClick();
    }
    finish();
    EXPECT_EQ(link.log.back(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WizardExportFailureTest,
    ::testing::Values(
        ExportCase{"no_assets", "DELETE FROM KS_SISAN", {"対象の減価償却資産が登録されていません。\r\r"},
                   {MsgDlgType::Information}, true, "RESULT 77 1025 7 1"},
        ExportCase{"assets_unreadable", "ALTER TABLE KS_SISAN DROP MEISYOU",
                   {"", "減価償却資産の取得に失敗しました。\r\r", "中間ファイルの作成に失敗しました。\r"},
                   {MsgDlgType::Error, MsgDlgType::Error, MsgDlgType::Error}, false, "RESULT 77 1025 7 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file in a folder that does not exist, and no file at all (the caller gave three fields).
class UnwritableFileTest : public WizardWalkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnwritableFileTest, IsReportedAndTheWizardStaysOpen) {
    const std::string file = *GetParam() ? tmp / GetParam() : std::string();
    start({file.empty() ? std::string("77,1025,7") : "77,1025,7," + file});
    EXPECT_EQ(form->Export->ExportFile, file);
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    ui->answer(mrOk);
    next();
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error}));
    // The operator reads the reason in the product's words: no English besides the path itself.
    std::string shown = ui->boxes().back().text;
    if (const auto at = shown.find(file); !file.empty() && at != std::string::npos)
        shown.erase(at, file.size());
    EXPECT_EQ(shown.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos) << shown;
    EXPECT_NE(shown.find("（"), std::string::npos) << "the reason follows in brackets: " << shown;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ResultCode, 2) << "unchanged";
    EXPECT_EQ(form->xAnimeProgressDialog1->Handle(), nullptr);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(!file.empty() && std::filesystem::exists(file));
    // Closed afterwards by the operator: cancelled.
    ui->answer(mrYes);
    form->btnCancelClick();
    finish();
    EXPECT_EQ(link.log.back(), "RESULT 77 1025 7 1");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableFileTest, ::testing::Values("missing/folder/out.xml", ""),
                         [](const auto& info) { return std::string(*info.param ? "missing_folder" : "no_file"); });

// A data set whose catalogue row says 12 while its database is at 11.1.0.
TEST_F(WizardWalkTest, OldDataVersionAsksAndOkReopensTheSelection) {
    start();
    next();
    selection().answers = {{mrOk, folder(2)}, {mrOk, folder(1)}};
    ui->answer(mrOk);
    form->btnDataSentakuClick();
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .type = MsgDlgType::Confirmation,
                               .text = "このプログラムで処理できるデータバージョンに達していません。\r"
                                       "データバージョン:12.0.0以降のデータを選択して下さい。\r"
                                       "データ選択画面を開き、別のデータを選択しますか？",
                               .buttons = std::vector<int>{mrOk, mrCancel}}));
    EXPECT_EQ(selection().params.size(), 2u) << "the selection opened again";
    EXPECT_EQ(form->DataInfoLines(), kCorp12Info);
    EXPECT_EQ(SysDef.DataDir, folder(1));
    EXPECT_EQ(statusOf(2), "1") << "the refused data set was given back";
    EXPECT_EQ(statusOf(1), "2");
}

// After the version question answered OK, Esc in the reopened selection goes back to the last data set
// that passed the checks, or, without one, leaves the data page with none: the refused data set is
// never opened again (that asked the same question again and again).
class OldDataVersionEscTest : public WizardWalkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OldDataVersionEscTest, DoesNotCheckTheRefusedDataSetAgain) {
    const bool goodFirst = GetParam();   // a good data set was chosen before the refused one
    start();
    next();
    if (goodFirst) {
        selection().answers = {{mrOk, folder(1)}};
        form->btnDataSentakuClick();
        ASSERT_EQ(form->DataInfoLines(), kCorp12Info);
    }
    selection().answers = {{mrOk, folder(2)}, {mrCancel, folder(2)}};
    ui->answer(mrOk);
    form->btnDataSentakuClick();
    EXPECT_EQ(ui->boxes().size(), 1u) << "the question once";
    EXPECT_TRUE(selection().answers.empty());
    EXPECT_EQ(statusOf(2), "1") << "the refused data set was given back";
    if (goodFirst) {
        EXPECT_EQ(form->DataInfoLines(), kCorp12Info);
        EXPECT_EQ(SysDef.DataDir, folder(1));
        EXPECT_TRUE(form->DataConnected);
    } else {
        EXPECT_TRUE(form->DataInfoEmpty());
        EXPECT_EQ(SysDef.DataDir, "");
        EXPECT_FALSE(form->DataConnected);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OldDataVersionEscTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "after_a_good_one" : "first_choice"); });

// An operator without rights to the chosen data set: the question, and Cancel leaves nothing open.
TEST_F(WizardWalkTest, DataSetWithoutRightsAsksAndCancelLeavesNothingOpen) {
    start();
    SysDef.AllSisetuSystem = 0;
    SysDef.AllSisetu = 0;
    SysDef.JobLevel = 1;   // the demo data sets hold no rights row for the operator
    next();
    selection().answers = {{mrOk, folder(1)}};
    ui->answer(mrCancel);
    form->btnDataSentakuClick();
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "このデータを扱う権限がありません。\rデータ選択画面を開き、別のデータを選択しますか？"}));
    EXPECT_TRUE(form->DataInfoEmpty());
    EXPECT_FALSE(form->DataConnected);
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(statusOf(1), "1");
}

TEST_F(WizardWalkTest, OldDataVersionCancelledLeavesNoDataSetOpen) {
    start();
    next();
    selection().answers = {{mrOk, folder(2)}};
    ui->answer(mrCancel);
    form->btnDataSentakuClick();
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_TRUE(form->DataInfoEmpty());
    EXPECT_FALSE(form->DataConnected);
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(statusOf(2), "1");
    ui->answer(mrOk);
    next();
    EXPECT_EQ(page(), "page2") << "no data set: the page check refuses";
}

// A refused data set given up with Cancel does not become the previous one: a later cancelled
// selection reopens the data set that was good.
TEST_F(WizardWalkTest, RefusedAndGivenUpDataSetIsNotReopenedLater) {
    start();
    next();
    selection().answers = {{mrOk, folder(1)}, {mrOk, folder(2)}, {mrCancel, ""}};
    form->btnDataSentakuClick();
    ASSERT_EQ(form->DataInfoLines(), kCorp12Info);
    ui->answer(mrCancel);
    form->btnDataSentakuClick();
    EXPECT_TRUE(form->DataInfoEmpty());
    EXPECT_EQ(form->PrevDataFolder, folder(1));
    form->btnDataSentakuClick();
    EXPECT_EQ(ui->boxes().size(), 1u) << "only the version question of the refused data set";
    EXPECT_EQ(SysDef.DataDir, folder(1));
    EXPECT_TRUE(form->DataConnected);
    EXPECT_EQ(form->DataInfoLines(), kCorp12Info);
    EXPECT_EQ(statusOf(1), "2");
    EXPECT_EQ(statusOf(2), "1");
}

TEST_F(WizardWalkTest, SecondChoiceCancelledReopensThePreviousDataSet) {
    start();
    next();
    selection().answers = {{mrOk, folder(3)}, {mrCancel, ""}};
    form->btnDataSentakuClick();
    EXPECT_EQ(form->DataInfoLines(),
              (std::vector<std::string>{"データ区分=医療法人", "会計年度=1期", "会計期間=2024/04/01 ～ 2025/03/31"}))
        << "no company row for a medical corporation";
    std::string statusWhileChoosing;
    selection().whenOpened = [&] { statusWhileChoosing = statusOf(3); };
    form->btnDataSentakuClick();
    EXPECT_EQ(statusWhileChoosing, "1") << "given back before the dialog opened";
    EXPECT_EQ(selection().params.size(), 2u);
    EXPECT_EQ(SysDef.DataDir, folder(3));
    EXPECT_TRUE(form->DataConnected);
    EXPECT_EQ(form->DataInfoLines().size(), 3u);
    EXPECT_EQ(statusOf(3), "2");
    next();
    ASSERT_EQ(page(), "page4");
    form->Edit4a->setText(QString::fromStdString(tmp / "m.xml"));
    next();
    EXPECT_EQ(summaryLines(*form)[1], " 会社名        : 医療法人デモ会") << "the summary still names the company";
}

// A data set that connects but whose basic information cannot be read: the question, and whatever
// the answer, the data set is not left marked in use.
struct UnreadableCase {
    const char* name;
    int answer;                                   // to the question
    std::vector<int> choices;                     // catalogue rows chosen in the selection, in order
    bool opened;                                  // corp12 is open afterwards
};

class UnreadableDataSetTest : public WizardWalkTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableDataSetTest, AsksAndGivesTheDataSetBack) {
    const UnreadableCase& c = GetParam();
    exec(folder(3) + "/rarev.uvu", "DELETE FROM ACCDEF1");
    start();
    next();
    for (int rec : c.choices)
        selection().answers.push_back({mrOk, folder(rec)});
    ui->answer(mrOk).answer(c.answer);   // the read's error report, then the question
    form->btnDataSentakuClick();
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].kind, BoxKind::MessageBox2);
    EXPECT_EQ(ui->boxes()[1].text, "データの接続に失敗しました。\rデータ選択画面を開き、別のデータを選択しますか？");
    EXPECT_EQ(statusOf(3), "1") << "the unreadable data set is free again";
    EXPECT_EQ(form->DataConnected, c.opened);
    EXPECT_EQ(DM->IBDatabaseDAT.connected(), c.opened);
    EXPECT_EQ(form->DataInfoLines(), c.opened ? kCorp12Info : std::vector<std::string>{});
    EXPECT_EQ(statusOf(1), c.opened ? "2" : "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableDataSetTest,
                         ::testing::Values(UnreadableCase{"another_chosen", mrOk, {3, 1}, true},
                                           UnreadableCase{"given_up", mrCancel, {3}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A data set whose database cannot be opened: the engine's report, the question, and OK lets the
// operator choose another.
TEST_F(WizardWalkTest, DataSetThatCannotBeOpenedAsksAndOkChoosesAnother) {
    std::filesystem::remove(folder(3) + "/rarev.uvu");
    start();
    next();
    selection().answers = {{mrOk, folder(3)}, {mrOk, folder(1)}};
    ui->answer(mrOk).answer(mrOk);   // the connection's error report, then the question
    form->btnDataSentakuClick();
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].kind, BoxKind::MessageBox2);
    EXPECT_EQ(ui->boxes()[1].text, "データの接続に失敗しました。\rデータ選択画面を開き、別のデータを選択しますか？");
    EXPECT_EQ(statusOf(3), "1") << "nothing was marked";
    EXPECT_EQ(form->DataInfoLines(), kCorp12Info);
    EXPECT_EQ(statusOf(1), "2");
}

TEST_F(WizardWalkTest, FirstChoiceCancelledLeavesNothingChosen) {
    start();
    next();
    SysDef.DataDir = folder(1);   // the operator's last data set, preset at login
    selection().answers = {{mrCancel, ""}};
    form->btnDataSentakuClick();
    EXPECT_EQ(SysDef.DataDir, "");
    EXPECT_EQ(form->PrevDataFolder, "");
    EXPECT_TRUE(form->DataInfoEmpty());
    EXPECT_FALSE(form->DataOpened);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr

namespace zr {
namespace {

class FileDialogTest : public test::WizardEnvTest {};

TEST_F(FileDialogTest, ReferButtonAsksForTheFileAndTakesTheChoice) {
    TForm1 f({}, exeFile());
    ui->answerFile(tmp / "chosen.xml");
    f.BitBtn4aClick();
    ASSERT_TRUE(IsOneBox(*ui, {}));
    const FileDialogRequest& r = ui->boxes()[0].fileDialog;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "中間ﾌｧｲﾙの指定");
    EXPECT_EQ(r.initialDir, f.DocumentsFolder);
    EXPECT_EQ(r.filter, "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*");
    EXPECT_EQ(r.defaultExt, "xml");
    EXPECT_EQ(r.fileName, "") << "no file of that name yet";
    EXPECT_EQ(f.Edit4a->text().toStdString(), tmp / "chosen.xml");

    // An existing file is offered as it is; a cancelled dialog changes nothing.
    std::ofstream(tmp / "chosen.xml") << "x";
    ui->cancel();
    f.BitBtn4aClick();
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].fileDialog.fileName, tmp / "chosen.xml");
    EXPECT_EQ(f.Edit4a->text().toStdString(), tmp / "chosen.xml");
}

} // namespace
} // namespace zr
