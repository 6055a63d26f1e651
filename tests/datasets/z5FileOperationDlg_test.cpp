// The location dialogs: the history rules as tables, "history.ini" read and written by the dialog
// (CP932, CR LF, other sections untouched), the browse button of every kind, the OK decision with its
// refusals, the default-place choice of TFileOperationBoxEx1, hints and keys.
#include "common/one_box.h"
#include "common/press_key.h"
#include "data/uAccFunction2Folder.h"
#include "datasets/z5FileOperationDlg.h"
#include "datasets/z5FileOperationDlgEx1.h"
#include "datasets/z5FileOperationRules.h"
#include "platform/cp932.h"
#include "common/test_support.h"
#include "settings_fixture.h"
#include "common/forms_test_support.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>

#include <filesystem>
#include <memory>

namespace zr::test {
namespace {

using Places = std::vector<std::string>;

// ---- the rules ---------------------------------------------------------------------------------

TEST(FileOperationRules, PlacesOfTheSection) {
    const struct {
        std::string text;
        Places places;
    } cases[] = {
        {"", {}},
        {"HIST1=/a\r\nHIST2=/b/c\r\n", {"/a", "/b/c"}},
        {"HIST2=/b\r\nHIST1=/a\r\n", {"/b", "/a"}},                 // file order, not key order
        {"HIST1=/x=y\r\n", {"/x=y"}},                                // the value is all after the first "="
        {"HIST1=\r\nHIST2=　\r\nHIST3=/c\r\n", {"/c"}},             // no place, no entry
        {"HIST1=/a\nHIST2=/b", {"/a", "/b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fileop::HistoryPlaces(c.text), c.places);
    }
}

TEST(FileOperationRules, ComboPlacesAndTheWrittenLines) {
    // Ten places are more than the eight lines the history keeps, so this list shows the cap:
    // eleven places stay in the list after use, but only eight become lines.
    const Places ten = {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"};
    const struct {
        const char* name;
        Places list;
        std::string place;   // the place used ("" = only the combo's items are looked at)
        std::string defaultFolder;
        Places items;        // the combo's items for the list
        Places after;        // the list after the place was used
        std::vector<std::string> lines;
    } cases[] = {
        {"empty history", {}, "/d", "/d", {"/d"}, {"/d"}, {"HIST1=/d"}},
        {"default added at the end", {"/a", "/b"}, "/a", "/d", {"/a", "/b", "/d"}, {"/a", "/b"},
         {"HIST1=/a", "HIST2=/b"}},
        {"default already listed", {"/a", "/d"}, "/d", "/d", {"/a", "/d"}, {"/d", "/a"}, {"HIST1=/d", "HIST2=/a"}},
        {"no default, no empty item", {"/a"}, "/a", "", {"/a"}, {"/a"}, {"HIST1=/a"}},
        {"a listed place moves to the front", {"/a", "/b", "/c"}, "/c", "/d", {"/a", "/b", "/c", "/d"},
         {"/c", "/a", "/b"}, {"HIST1=/c", "HIST2=/a", "HIST3=/b"}},
        {"the same place with a trailing delimiter", {"/a", "/b/"}, "/b", "/d", {"/a", "/b/", "/d"}, {"/b", "/a"},
         {"HIST1=/b", "HIST2=/a"}},
        {"a new place goes in front", {"/a", "/b"}, "/n", "/d", {"/a", "/b", "/d"}, {"/n", "/a", "/b"},
         {"HIST1=/n", "HIST2=/a", "HIST3=/b"}},
        {"eight are written of more", ten, "/n", "/d", {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10", "/d"},
         {"/n", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"},
         {"HIST1=/n", "HIST2=/1", "HIST3=/2", "HIST4=/3", "HIST5=/4", "HIST6=/5", "HIST7=/6", "HIST8=/7"}},
        {"a blank place changes nothing", {"/a"}, "  ", "/d", {"/a", "/d"}, {"/a"}, {"HIST1=/a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ComboPlaces gives the combo's items as the list in its own order, with the default
        // folder added at the end unless the list already holds it; an empty default adds nothing,
        // so the combo never gets an empty item.
        EXPECT_EQ(fileop::ComboPlaces(c.list, c.defaultFolder), c.items);
        // PlaceInFront puts the used place first and drops its other entry, matching "/b/" to "/b"
        // so a trailing delimiter makes no duplicate; a blank place leaves the list as it was.
        const Places after = fileop::PlaceInFront(c.list, c.place);
        EXPECT_EQ(after, c.after);
        // HistoryLines numbers the list from HIST1 and stops at HIST8, so of the eleven places in
        // the last case only "/n" and "/1" to "/7" are written.
        EXPECT_EQ(fileop::HistoryLines(after), c.lines);
    }
}

TEST(FileOperationRules, WhatAnOkAccepts) {
    using fileop::TAcceptStep;
    // Stands for a check that lets the folder through; it adds a last delimiter, and the expected
    // UsedPlace still has none, so the delimiter is dropped after the check.
    const auto keep = [](std::string& f) {
        f = uAccFunction2::IncludeLastDelimiter(f);
        return true;
    };
    // Stands for a check that turns the folder down; every result field must then stay empty.
    const auto refuse = [](std::string&) { return false; };
    // Stands for a check that swaps the folder; the new value, trailing delimiter and all, becomes
    // "/home/me/Documents" in UsedPlace, and a file kind joins the file name onto it.
    const auto replace = [](std::string& f) {
        f = "/home/me/Documents/";
        return true;
    };
    const struct {
        const char* name;
        std::int32_t kind;
        std::string place, fileName;
        fileop::TFolderCheck check;
        TAcceptStep step;
        std::string used, result;
    } cases[] = {
        {"folder", 3, "/a/b", "", keep, TAcceptStep::Accepted, "/a/b", "/a/b"},
        {"folder with delimiters", 2, "/a/b//", "", keep, TAcceptStep::Accepted, "/a/b", "/a/b"},
        {"the root", 3, "/", "", keep, TAcceptStep::Accepted, "/", "/"},
        {"file", 0, "/a/", " x.fbk　", keep, TAcceptStep::Accepted, "/a", "/a/x.fbk"},
        {"file in the root", 1, "/", "y.txt", keep, TAcceptStep::Accepted, "/", "/y.txt"},
        {"a folder ignores the file name", 2, "/a", "x", keep, TAcceptStep::Accepted, "/a", "/a"},
        {"no file name", 0, "/a", "", keep, TAcceptStep::NeedFileName, "", ""},
        {"blanks only", 1, "/a", " 　", keep, TAcceptStep::NeedFileName, "", ""},
        {"no place", 3, "", "", keep, TAcceptStep::NoPlace, "", ""},
        {"refused", 3, "/", "", refuse, TAcceptStep::FolderRefused, "", ""},
        {"replaced", 3, "/", "", replace, TAcceptStep::Accepted, "/home/me/Documents", "/home/me/Documents"},
        {"replaced, a file", 1, "/", "z.txt", replace, TAcceptStep::Accepted, "/home/me/Documents",
         "/home/me/Documents/z.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fileop::TAcceptResult r = fileop::AcceptPlace({c.kind, c.place, c.fileName}, c.check);
        EXPECT_EQ(r.Step, c.step);
        EXPECT_EQ(r.UsedPlace, c.used);
        EXPECT_EQ(r.ResultPath, c.result);
    }
}

// ---- the dialogs -------------------------------------------------------------------------------

// The save-location check that a drive-root policy makes replace the root by the Documents folder.
template <class Box>
class RootRefusingBox : public Box {
protected:
    // Passes the folder to the save-folder check with policy 1. In the replaced-place case this
    // makes the root give way to the folder in ZARUMI_DOCUMENTS, after a warning is answered.
    bool CheckFolder(std::string& Folder) override { return uAccFunction2::detail::checkSaveFolder(Folder, 1); }
};

class FileOperationBoxTest : public SettingsTest {
protected:
    // Each test gets its own ini folder under the fixture's root, so history.ini starts absent.
    // The Documents folder path is only named here and is never created.
    void SetUp() override {
        SettingsTest::SetUp();
        SysDef.IniFolder = root + "/ini";
        std::filesystem::create_directories(SysDef.IniFolder);
        historyPath = SysDef.IniFolder + "/history.ini";
        docs = root + "/docs";
    }

    // The fields the save of a data set gives.
    void saveFields(TFileOperationBox& box) const {
        // Kind 3 is a folder kind, so the file name controls stay hidden for the save.
        box.OperationKind = TFileOperationBox::okSaveFolder;
        // The history file is read and written only while this is true; the test with it false
        // expects OK to leave history.ini as it was.
        box.ShowHistoryDelete = true;
        box.HistoryFileName = "history.ini";
        box.HistorySection = "DataBackFolder";
        box.CaptionText = "データの保存";
        box.MessageText = "選択中のデータを保存します。";
        box.MessageColor = clRed;
        box.LocationLabel = "保存先の場所:";
        box.DefaultFolder = docs;
        // A hint is a short part and a long part split by "|"; the memo shows the long part of the
        // focused control.
        box.LocationHint = "場所の短いヒント|場所の長いヒント";
    }
    // The places the dialog offers, in order.
    static Places items(const TFileOperationBox& box) {
        Places out;
        // Reads the items in display order, so the comparisons also check order, not just
        // membership.
        auto* combo = box.findChild<QComboBox*>("cmbFileSelect");
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    static QComboBox* combo(const QWidget& box) { return box.findChild<QComboBox*>("cmbFileSelect"); }
    static QPushButton* button(const QWidget& box, const char* name) { return box.findChild<QPushButton*>(name); }
    static void click(const QWidget& box, const char* name) { button(box, name)->click(); }
    // history.ini is kept in CP932, so the UTF-8 test text is converted before it is written and
    // after it is read back.
    void seed(const std::string& utf8) const { writeFile(historyPath, cp932::fromUtf8(utf8)); }
    std::string history() const { return cp932::toUtf8(readFile(historyPath)); }

    std::string historyPath, docs;
};

// Acceptance: the history of the save's location dialog, one case a row.
TEST_F(FileOperationBoxTest, HistoryOfTheSaveLocation) {
    // Points the Documents folder at a folder under root, so the root-refusing case has a known
    // replacement path.
    ScopedEnv documents("ZARUMI_DOCUMENTS", root + "/mydocs");
    // Places with characters that only CP932 spells this way ("～", "－", "①").
    const std::string p1 = "/backup/顧客～保存", p2 = "/backup/第－２", p3 = "/backup/①";
    // Sections around [DataBackFolder] must survive byte for byte. A rewrite expects them first
    // and the rewritten section last.
    const std::string other = "[Other]\r\nKEY=値\r\n", last = "[Last]\r\nX=1\r\n";
    std::string ten, tenPlaces;
    // HIST1 to HIST10 holding /backup/1 to /backup/10, so the combo offers eleven places with the
    // default at index 10.
    for (int i = 1; i <= 10; ++i)
        ten += "HIST" + std::to_string(i) + "=/backup/" + std::to_string(i) + "\r\n";
    // Choosing index 10, the default, puts docs first and keeps /backup/1 to /backup/7 behind it,
    // eight lines in all. /backup/8 to /backup/10 are dropped from the file.
    std::string written8 = "HIST1=" + docs + "\r\n";
    for (int i = 1; i <= 7; ++i)
        written8 += "HIST" + std::to_string(i + 1) + "=/backup/" + std::to_string(i) + "\r\n";

    // Show only opens the dialog. Ok and OkReplaced press OK, the second with a box that refuses
    // the root. Delete and DeleteCancelled press 履歴削除 and answer its confirmation with OK or
    // Cancel.
    enum class Act { Show, Ok, Delete, DeleteCancelled, OkReplaced };
    const struct {
        const char* name;
        std::optional<std::string> before; // history.ini (none: no file)
        Act act;
        int index;                         // the place chosen first
        Places shown;                      // the places offered
        std::optional<std::string> after;  // history.ini afterwards (none: no file)
        Places left;                       // the places offered afterwards
        std::string result;                // ResultPath after an accepted OK
    } cases[] = {
        {"no file: only the default folder", std::nullopt, Act::Show, 0, {docs}, std::nullopt, {docs}, ""},
        {"no section: only the default folder", other + last, Act::Show, 0, {docs}, other + last, {docs}, ""},
        {"the places in file order, the default at the end", other + "[DataBackFolder]\r\nHIST1=" + p1 + "\r\nHIST2=" + p2 + "\r\n",
         Act::Show, 0, {p1, p2, docs}, std::nullopt, {p1, p2, docs}, ""},
        {"a place of the list moves to HIST1 without a duplicate",
         other + "[DataBackFolder]\r\nHIST1=" + p1 + "\r\nHIST2=" + p2 + "\r\nHIST3=" + p3 + "\r\n" + last, Act::Ok, 2,
         {p1, p2, p3, docs}, other + last + "[DataBackFolder]\r\nHIST1=" + p3 + "\r\nHIST2=" + p1 + "\r\nHIST3=" + p2 + "\r\n",
         {p3, p1, p2, docs}, p3},
        {"ten places: HIST1 to HIST8 are written", other + "[DataBackFolder]\r\n" + ten + last, Act::Ok, 10,
         {"/backup/1", "/backup/2", "/backup/3", "/backup/4", "/backup/5", "/backup/6", "/backup/7", "/backup/8",
          "/backup/9", "/backup/10", docs},
         other + last + "[DataBackFolder]\r\n" + written8, {}, docs},
        {"delete: one line, the place shown", "[DataBackFolder]\r\nHIST1=" + p1 + "\r\nHIST2=" + p2 + "\r\nHIST3=" + p3 + "\r\n",
         Act::Delete, 1, {p1, p2, p3, docs}, "[DataBackFolder]\r\nHIST1=" + p2 + "\r\n", {p2, docs}, ""},
        {"delete cancelled: nothing changes", "[DataBackFolder]\r\nHIST1=" + p1 + "\r\nHIST2=" + p2 + "\r\n",
         Act::DeleteCancelled, 1, {p1, p2, docs}, "[DataBackFolder]\r\nHIST1=" + p1 + "\r\nHIST2=" + p2 + "\r\n",
         {p1, p2, docs}, ""},
        {"a replaced place is recorded as replaced", "[DataBackFolder]\r\nHIST1=/\r\nHIST2=" + p1 + "\r\n",
         Act::OkReplaced, 0, {"/", p1, docs},
         "[DataBackFolder]\r\nHIST1=" + root + "/mydocs\r\nHIST2=/\r\nHIST3=" + p1 + "\r\n", {}, root + "/mydocs"},
    };
    // Each row starts from its own file state and a fresh dialog; the recorded message boxes are
    // cleared so the box checks see only this row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first lets rows without "before" test the no-file case, whatever an
        // earlier row wrote.
        std::filesystem::remove(historyPath);
        if (c.before)
            seed(*c.before);
        ui->clear();
        std::unique_ptr<TFileOperationBox> box;
        // Only the replaced row needs the root-refusing check; the others use the dialog's own
        // CheckFolder.
        if (c.act == Act::OkReplaced)
            box = std::make_unique<RootRefusingBox<TFileOperationBox>>();
        else
            box = std::make_unique<TFileOperationBox>();
        saveFields(*box);
        box->Setup(1);
        box->show();
        EXPECT_EQ(items(*box), c.shown);
        // Whatever the history holds, the first offered place is selected when the dialog opens.
        EXPECT_EQ(combo(*box)->currentIndex(), 0);
        combo(*box)->setCurrentIndex(c.index);
        switch (c.act) {
        case Act::Show: break;
        case Act::Ok:
            click(*box, "btnOK");
            EXPECT_EQ(box->result(), mrOk);
            EXPECT_TRUE(ui->boxes().empty());
            break;
        case Act::OkReplaced:
            // The answer is queued before the click because the warning box is shown during the OK
            // handling.
            ui->answer(mrYes);
            click(*box, "btnOK");
            EXPECT_EQ(box->result(), mrOk);
            EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning}));
            break;
        case Act::Delete:
        case Act::DeleteCancelled:
            // Queues the answer to the delete confirmation, which is modal and shown inside the
            // click.
            ui->answer(c.act == Act::Delete ? mrOk : mrCancel);
            click(*box, "btnHistDelete");
            EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .type = MsgDlgType::Confirmation,
                                       .text = "履歴を削除します。よろしいですか？", .buttons = std::vector<int>{mrOk, mrCancel}}));
            EXPECT_TRUE(box->isVisible()) << "the dialog stays open";
            // After a delete, or a cancelled one, the place that was shown is still the current
            // text.
            EXPECT_EQ(combo(*box)->currentText().toStdString(), c.shown[c.index]);
            if (c.act == Act::Delete) {
                EXPECT_EQ(items(*box), Places{c.shown[c.index]}) << "the place shown is the one left";
            }
            break;
        }
        // Three outcomes are checked: the expected new content, still no file when none was
        // seeded, or the seeded bytes unchanged.
        if (c.after) {
            ASSERT_TRUE(std::filesystem::exists(historyPath));
            EXPECT_EQ(readFile(historyPath), cp932::fromUtf8(*c.after)) << history();
        } else if (!c.before) {
            EXPECT_FALSE(std::filesystem::exists(historyPath));
        } else {
            EXPECT_EQ(readFile(historyPath), cp932::fromUtf8(*c.before));
        }
        if (!c.result.empty()) {
            EXPECT_EQ(box->ResultPath, c.result);
        }
        // Reused, the dialog offers what it remembered.
        if (!c.left.empty()) {
            // Setup again on the same object must offer the places the dialog remembered, without
            // the delete or OK being repeated.
            box->hide();
            box->Setup(1);
            EXPECT_EQ(items(*box), c.left);
        }
    }
}

TEST_F(FileOperationBoxTest, HistoryNeedsFolderFileAndSection) {
    // A history with /a exists, so each row shows whether the dialog reads and writes it.
    seed("[DataBackFolder]\r\nHIST1=/a\r\n");
    const struct {
        const char* name;
        std::string folder, file, section;
        bool used;
    } cases[] = {
        {"all three", SysDef.IniFolder, "history.ini", "DataBackFolder", true},
        {"no folder", "", "history.ini", "DataBackFolder", false},
        {"no file", SysDef.IniFolder, "", "DataBackFolder", false},
        {"no section", SysDef.IniFolder, "history.ini", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFileOperationBox box;
        // Checked before saveFields, so this is the value the constructor gives HistoryFolder.
        EXPECT_EQ(box.HistoryFolder, SysDef.IniFolder) << "the ini folder is the default";
        saveFields(box);
        // Emptying any one of the folder, file or section must switch off both reading and writing
        // the history.
        box.HistoryFolder = c.folder;
        box.HistoryFileName = c.file;
        box.HistorySection = c.section;
        box.Setup(1);
        box.show();
        // Without history only the default folder is offered; with it, /a comes first and docs
        // last.
        EXPECT_EQ(items(box), (c.used ? Places{"/a", docs} : Places{docs}));
        // The last item is always docs here, so OK uses the default folder in every row.
        combo(box)->setCurrentIndex(combo(box)->count() - 1);
        click(box, "btnOK");
        EXPECT_EQ(box.result(), mrOk);
        EXPECT_EQ(box.ResultPath, docs);
        // Only the row with all three fields rewrites the file, docs in front of /a.
        EXPECT_EQ(history(), c.used ? "[DataBackFolder]\r\nHIST1=" + docs + "\r\nHIST2=/a\r\n"
                                    : std::string("[DataBackFolder]\r\nHIST1=/a\r\n"));
        // HistoryList is updated in memory even when no file is used, so the dialog still
        // remembers the place used.
        EXPECT_EQ(box.HistoryList, (c.used ? Places{docs, "/a"} : Places{docs}));
        // Restores the seed that the "all three" row rewrote, so later rows start from the same
        // file.
        seed("[DataBackFolder]\r\nHIST1=/a\r\n");
    }
}

TEST_F(FileOperationBoxTest, OkWithoutTheDeleteButtonWritesNoHistory) {
    seed("[DataBackFolder]\r\nHIST1=/a\r\n");
    TFileOperationBox box;
    saveFields(box);
    // Hiding the delete button must also switch off the history write on OK, while the places are
    // still read.
    box.ShowHistoryDelete = false;
    box.Setup(1);
    box.show();
    EXPECT_FALSE(button(box, "btnHistDelete")->isVisible());
    // Index 1 is docs, after /a from the file.
    combo(box)->setCurrentIndex(1);
    click(box, "btnOK");
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_EQ(box.ResultPath, docs);
    EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=/a\r\n");
}

TEST_F(FileOperationBoxTest, WhatSetupShows) {
    // Kinds 0 and 1 are file kinds and 2 and 3 are folder kinds. The same saveFields are reused
    // with only the kind changed.
    for (std::int32_t kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        TFileOperationBox box;
        saveFields(box);
        box.OperationKind = kind;
        box.DefaultFileName = "vqacc.fbk";
        box.FileNameHint = "名前の短いヒント|名前の長いヒント";
        // Ties the delete button's visibility to the flag per kind, so both shown and hidden are
        // checked.
        box.ShowHistoryDelete = kind != 1;
        box.Setup(1);
        box.show();
        // The window must be active before focusWidget and the hint memo reflect the starting
        // focus.
        QApplication::setActiveWindow(&box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        // Only file kinds show the file name label and field, and only they take DefaultFileName.
        const bool file = kind < 2;
        EXPECT_EQ(box.windowTitle(), "データの保存");
        auto* main = box.findChild<QLabel*>("lblMain");
        EXPECT_EQ(main->text(), "選択中のデータを保存します。");
        EXPECT_EQ(main->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(box.findChild<QLabel*>("lblFileSelect")->text(), "保存先の場所:");
        EXPECT_EQ(box.findChild<QLabel*>("lblFileName")->isVisible(), file);
        auto* name = box.findChild<QLineEdit*>("txtFileName");
        EXPECT_EQ(name->isVisible(), file);
        EXPECT_EQ(name->text().toStdString(), file ? "vqacc.fbk" : "");
        EXPECT_EQ(button(box, "btnHistDelete")->isVisible(), kind != 1);
        EXPECT_FALSE(combo(box)->isEditable());
        EXPECT_EQ(combo(box)->maxVisibleItems(), 10);
        // The place list has the first focus, which is why its long hint is the one in the memo.
        EXPECT_EQ(box.focusWidget(), combo(box));
        EXPECT_EQ(button(box, "btnSansyo")->text(), "参照");
        EXPECT_EQ(button(box, "btnHistDelete")->text(), "履歴削除");
        // The hints.
        EXPECT_EQ(TBSDI::Hint(combo(box)), "場所の短いヒント|場所の長いヒント");
        EXPECT_EQ(TBSDI::Hint(button(box, "btnSansyo")), "場所の短いヒント|場所の長いヒント");
        EXPECT_EQ(TBSDI::Hint(button(box, "btnHistDelete")), "履歴を削除します。|履歴を削除します。");
        EXPECT_EQ(TBSDI::Hint(name), "名前の短いヒント|名前の長いヒント");
        EXPECT_EQ(TBSDI::Hint(button(box, "btnOK")), "処理を確定します。");
        EXPECT_EQ(TBSDI::Hint(button(box, "btnCancel")), "処理をキャンセルします。");
        // The long hint of the focused place reaches the hint memo.
        EXPECT_EQ(box.findChild<QPlainTextEdit*>("HintArea")->toPlainText().toStdString(), "場所の長いヒント");
    }
}

TEST_F(FileOperationBoxTest, BrowseByKind) {
    // A real file, so the open case can find a.fbk in the current place and the "no such file"
    // case cannot find z.fbk.
    const std::string in = root + "/in";
    std::filesystem::create_directories(in);
    writeFile(in + "/a.fbk", "x");
    // What the recorded dialog answers: a file, a folder, or a cancel.
    enum class Answer { File, Folder, Cancel };
    const struct {
        const char* name;
        std::int32_t kind;
        std::string fileName;
        std::string filterName, ext;
        Answer answer;
        std::string chosen;
        BoxKind dialog;
        FileDialogRequest request; // file kinds: what the dialog was asked
        std::string folderAsked;   // folder kinds: the folder offered
        std::string place, name_;  // the place and file name afterwards
    } cases[] = {
        {"open, the file exists", 0, "a.fbk", "バックアップ", "FBK", Answer::File, "/other/b.fbk", BoxKind::FileDialog,
         {false, "ファイルの選択", "バックアップ (*.fbk)|*.FBK|すべてのﾌｧｲﾙ(*.*)|*.*", 1, docs, in + "/a.fbk", "FBK"}, "",
         "/other", "b.fbk"},
        {"open, no such file", 0, "z.fbk", "", "fbk", Answer::File, in + "/a.fbk", BoxKind::FileDialog,
         {false, "ファイルの選択", "すべてのﾌｧｲﾙ(*.*)|*.*", 1, in, "", "fbk"}, "", in, "a.fbk"},
        {"open, cancelled", 0, "a.fbk", "", "", Answer::Cancel, "", BoxKind::FileDialog,
         {false, "ファイルの選択", "すべてのﾌｧｲﾙ(*.*)|*.*", 1, docs, in + "/a.fbk", ""}, "", in, "a.fbk"},
        {"save", 1, "new.txt", "テキスト", "txt", Answer::File, "/out/c.txt", BoxKind::FileDialog,
         {true, "ファイルの選択", "テキスト (*.txt)|*.TXT|すべてのﾌｧｲﾙ(*.*)|*.*", 1, docs, in + "/new.txt", "txt"}, "",
         "/out", "c.txt"},
        {"save into the root", 1, "new.txt", "", "", Answer::File, "/c.txt", BoxKind::FileDialog,
         {true, "ファイルの選択", "すべてのﾌｧｲﾙ(*.*)|*.*", 1, docs, in + "/new.txt", ""}, "", "/", "c.txt"},
        {"folder", 2, "", "", "", Answer::Folder, "/chosen/place/", BoxKind::FolderDialog, {}, in, "/chosen/place", ""},
        {"folder to save", 3, "", "", "", Answer::Folder, in, BoxKind::FolderDialog, {}, in, in, ""},
        {"folder, cancelled", 3, "", "", "", Answer::Cancel, "", BoxKind::FolderDialog, {}, in, in, ""},
    };
    // saveFields is not called, so each row depends only on the kind, default folder, filter and
    // extension set here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        TFileOperationBox box;
        box.OperationKind = c.kind;
        box.DefaultFolder = docs;
        box.FilterName = c.filterName;
        box.DefaultExt = c.ext;
        box.Setup(1);
        // Puts "in" first in the combo by hand, so browsing starts from "in" with no history
        // involved.
        combo(box)->insertItem(0, QString::fromStdString(in));
        combo(box)->setCurrentIndex(0);
        box.findChild<QLineEdit*>("txtFileName")->setText(QString::fromStdString(c.fileName));
        if (c.answer == Answer::File)
            ui->answerFile(c.chosen);
        else if (c.answer == Answer::Folder)
            ui->answerFolder(c.chosen);
        else
            ui->cancel();
        // For the open kind with an existing file, the dialog is asked for the full path in
        // fileName and starts in the default folder. With no such file it starts in the place with
        // no file name. The filter lists the given name with the upper-case extension before the
        // all-files entry, or the all-files entry alone.
        click(box, "btnSansyo");
        ASSERT_EQ(ui->boxes().size(), 1u);
        const RecordedBox& seen = ui->boxes()[0];
        EXPECT_EQ(seen.kind, c.dialog);
        // File kinds record a file dialog request; folder kinds record the folder dialog's title
        // and the folder it starts in.
        if (c.dialog == BoxKind::FileDialog) {
            EXPECT_EQ(seen.fileDialog.save, c.request.save);
            EXPECT_EQ(seen.fileDialog.title, c.request.title);
            EXPECT_EQ(seen.fileDialog.filter, c.request.filter);
            EXPECT_EQ(seen.fileDialog.initialDir, c.request.initialDir);
            EXPECT_EQ(seen.fileDialog.fileName, c.request.fileName);
            EXPECT_EQ(seen.fileDialog.defaultExt, c.request.defaultExt);
        } else {
            EXPECT_EQ(seen.folderDialog.title, "フォルダの選択");
            EXPECT_EQ(seen.folderDialog.folder, c.folderAsked);
        }
        // A chosen file is split into folder and name, "/other/b.fbk" into "/other" and "b.fbk",
        // and "/c.txt" into "/" and "c.txt". A chosen folder loses its trailing delimiter. A
        // cancel leaves the place as it was.
        EXPECT_EQ(combo(box)->currentText().toStdString(), c.place);
        EXPECT_EQ(combo(box)->currentIndex(), 0) << "a new place is put at the top";
        // Only file kinds show the file name, so only they are checked for it.
        if (c.kind < 2) {
            EXPECT_EQ(box.findChild<QLineEdit*>("txtFileName")->text().toStdString(), c.name_);
        }
        EXPECT_TRUE(std::filesystem::exists(in)) << "browsing writes nothing";
    }
}

// As the operator saves: the place list has the focus, Down to the second place, F12.
TEST_F(FileOperationBoxTest, DownAndF12ChooseTheNextPlace) {
    // Two places, so Down from the first one reaches /backup/B, the second one offered.
    seed("[DataBackFolder]\r\nHIST1=/backup/A\r\nHIST2=/backup/B\r\n");
    TFileOperationBox box;
    saveFields(box);
    box.Setup(1);
    // execWith runs the dialog modally and calls the lambda while it is open; r is the result it
    // returns with.
    const int r = execWith<TFileOperationBox>(box, [](TFileOperationBox& d) {
        QApplication::setActiveWindow(&d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ASSERT_EQ(d.focusWidget(), combo(d));
        // The combo is not editable, so Down selects the next item.
        QTest::keyClick(combo(d), Qt::Key_Down);
        // F12 takes the OK path, including the history write that puts /backup/B first.
        pressKey(d, "F12");
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(box.ResultPath, "/backup/B");
    EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=/backup/B\r\nHIST2=/backup/A\r\n");
}

// The save and the restore by keys alone: the place list opens with a visible focus frame and the
// location hint whole in the memo, Tab visits every control (参照 and 履歴削除 too), Return in the place
// list moves on to 参照, Return there browses, and F12 takes the folder chosen.
TEST_F(FileOperationBoxTest, AnotherFolderByKeysAlone) {
    // The long part holds CR LF line breaks and is long enough that the memo must show it whole.
    const std::string hint =
        "ﾃﾞｰﾀを保存する場所を選択します。変更する場合は［参照］を押してください。|"
        "ﾃﾞｰﾀを保存する場所を選択します。\r\n"
        "前回保存又は復元を行った場所を初期値として表示しています。それ以前の場所もリストから選択できます。"
        "その他の場所を指定する場合は［参照］を押してください。\r\n"
        "［OK］を押すと処理を実行します。";
    const std::string chosen = root + "/elsewhere";
    const struct {
        const char* name;
        bool restore; // TFileOperationBoxEx1 with folder kind 2, else the save's TFileOperationBox, kind 3
        std::vector<std::string> cycle;
    } cases[] = {
        {"save", false, {"cmbFileSelect", "btnSansyo", "btnHistDelete", "btnOK", "btnCancel", "cmbFileSelect"}},
        // The two choices are one stop of the cycle, as a group of radio buttons is.
        {"restore", true,
         {"cmbFileSelect", "btnSansyo", "btnHistDelete", "btnSelect2", "btnOK", "btnCancel", "cmbFileSelect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        std::filesystem::remove(historyPath);
        // The restore uses the Ex1 class through the base-class reference, so the same checks
        // cover both dialogs.
        std::unique_ptr<TFileOperationBox> owned(c.restore ? new TFileOperationBoxEx1 : new TFileOperationBox);
        TFileOperationBox& box = *owned;
        saveFields(box);
        // okFolder is kind 2; without this the restore would keep the save's kind 3.
        if (c.restore)
            box.OperationKind = TFileOperationBox::okFolder;
        // Replaces saveFields' short hint with the long one for the memo checks.
        box.LocationHint = hint;
        box.Setup(1);
        const int r = execWith<TFileOperationBox>(box, [&](TFileOperationBox& d) {
            QApplication::setActiveWindow(&d);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            // Focus must already be on the place list when the dialog opens, before any key is
            // pressed.
            ASSERT_EQ(QApplication::focusWidget(), combo(d));
            QStyleOptionComboBox opt;
            opt.initFrom(combo(d));
            EXPECT_TRUE(opt.state & QStyle::State_HasFocus);
            EXPECT_TRUE(opt.state & QStyle::State_KeyboardFocusChange) << "the place list shows no focus frame";

            auto* memo = d.findChild<QPlainTextEdit*>("HintArea");
            // The memo's plain text begins with the long part, its CR LF read back as a single
            // newline.
            EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("ﾃﾞｰﾀを保存する場所を選択します。\n前回")))
                << memo->toPlainText().toStdString();
            EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "the hint is cut";
            EXPECT_GE(QFontInfo(memo->font()).pixelSize(), QFontInfo(d.font()).pixelSize())
                << "the hint only fits in a smaller font than the dialog's";

            // Each Tab must land on the next name in the cycle; the list ends back on
            // cmbFileSelect, so the cycle is closed.
            for (std::size_t i = 1; i < c.cycle.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.cycle[i]) << "Tab " << i;
            }
            ASSERT_EQ(QApplication::focusWidget(), combo(d));
            // Return in the place list must move focus to 参照, not accept the dialog.
            QTest::keyClick(combo(d), Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), button(d, "btnSansyo")) << "Return in the place list";
            // Queued before the Return on 参照, because the folder dialog is shown during that key.
            ui->answerFolder(chosen);
            // Sent to the dialog, so the key reaches the focused 参照 button and opens the folder
            // dialog.
            pressKey(d, "Return");
            EXPECT_EQ(combo(d)->currentText().toStdString(), chosen);
            pressKey(d, "F12");
        });
        EXPECT_EQ(r, mrOk);
        EXPECT_EQ(box.ResultPath, chosen);
        // Only the folder dialog may be recorded: no warning and no other box on the way to OK.
        ASSERT_EQ(ui->boxes().size(), 1u);
        EXPECT_EQ(ui->boxes()[0].kind, BoxKind::FolderDialog);
        // The file was removed at the start of the row, so the chosen folder is the only line
        // written.
        EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=" + chosen + "\r\n");
    }
}

TEST_F(FileOperationBoxTest, F12AcceptsAndEscCancels) {
    // Both keys are sent straight after the dialog opens, with docs the only place offered.
    for (const char* key : {"F12", "Esc"}) {
        SCOPED_TRACE(key);
        std::filesystem::remove(historyPath);
        TFileOperationBox box;
        saveFields(box);
        box.Setup(1);
        // The captured key is pressed inside the modal run; it ends the dialog with OK or Cancel.
        const int r = execWith<TFileOperationBox>(box, [key](TFileOperationBox& d) { pressKey(d, key); });
        const bool ok = std::string(key) == "F12";
        EXPECT_EQ(r, ok ? mrOk : mrCancel);
        // A cancel leaves ResultPath empty. An accept gives the default folder, the only item.
        EXPECT_EQ(box.ResultPath, ok ? docs : "");
        // Only the accepted run creates history.ini.
        EXPECT_EQ(std::filesystem::exists(historyPath), ok);
        if (ok) {
            EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=" + docs + "\r\n");
        }
        EXPECT_FALSE(box.isVisible());
    }
}

// Acceptance: the default-place choice, the file name refusal and the result's form.
TEST_F(FileOperationBoxTest, DefaultPlaceChoiceOfTheRestore) {
    // /a is in the history, so it is offered first and docs second.
    seed("[DataBackFolder]\r\nHIST1=/a\r\n");
    TFileOperationBoxEx1 box;
    saveFields(box);
    box.OperationKind = TFileOperationBox::okFolder;
    box.SetSelect1Caption("保存先の場所を選択して復元する");
    box.SetSelect2Caption("プログラムの既定の保存先の場所より復元する");
    // Choice 1 is the chosen place, with the place controls enabled. Choice 2 is the program's
    // default place, with them disabled.
    box.SetChoice(1);
    box.Setup(1);
    box.show();
    auto* select1 = box.findChild<QRadioButton*>("btnSelect1");
    auto* select2 = box.findChild<QRadioButton*>("btnSelect2");
    EXPECT_EQ(select1->text(), "保存先の場所を選択して復元する");
    EXPECT_EQ(select2->text(), "プログラムの既定の保存先の場所より復元する");
    // The expected height and the radio button at the file name's y are those of a folder kind,
    // where the choice takes the file name's row.
    EXPECT_EQ(box.height(), 327);
    EXPECT_EQ(select2->y(), box.findChild<QLineEdit*>("txtFileName")->y()) << "the choice takes the file name's place";
    const std::vector<QWidget*> placeControls = {box.findChild<QLabel*>("lblFileSelect"), combo(box),
                                                 button(box, "btnSansyo"), button(box, "btnHistDelete")};
    for (QWidget* w : placeControls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    // A click on either radio button must switch the place controls, the same as SetChoice does.
    select2->click();
    for (QWidget* w : placeControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    select1->click();
    for (QWidget* w : placeControls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // SetChoice also checks the matching radio button, not just the enabled state.
    box.SetChoice(2);
    EXPECT_TRUE(select2->isChecked());
    for (QWidget* w : placeControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // With choice 2 the OK sets SourceChoice to scDefaultPlace, writes no history and shows no
    // box.
    click(box, "btnOK");
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_EQ(box.SourceChoice, TFileOperationBoxEx1::scDefaultPlace);
    EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=/a\r\n") << "no history is written";
    EXPECT_TRUE(ui->boxes().empty());

    // The chosen place again, on the same dialog.
    box.SetChoice(1);
    // Setup again after SetChoice(1), so the reused dialog goes back to offering the chosen place.
    box.Setup(1);
    box.show();
    // Index 1 is docs after /a, so the chosen-place OK writes docs in front of /a.
    combo(box)->setCurrentIndex(1);
    click(box, "btnOK");
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_EQ(box.SourceChoice, TFileOperationBoxEx1::scChosenPlace);
    EXPECT_EQ(box.ResultPath, docs);
    EXPECT_EQ(history(), "[DataBackFolder]\r\nHIST1=" + docs + "\r\nHIST2=/a\r\n");
}

TEST_F(FileOperationBoxTest, FileKindsWithoutAFileNameStayOpen) {
    // Only the file kinds 0 and 1 demand a file name.
    for (std::int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ui->clear();
        // The Ex1 dialog is used, so its radio buttons sit below the file name row rather than in
        // it.
        TFileOperationBoxEx1 box;
        saveFields(box);
        box.OperationKind = kind;
        box.Setup(1);
        box.show();
        EXPECT_EQ(box.findChild<QRadioButton*>("btnSelect2")->y(), 186) << "below the file name";
        // Only an ASCII space and a full-width space, so the name is blank after trimming.
        box.findChild<QLineEdit*>("txtFileName")->setText(" 　");
        // Queues the answer to the information box that OK raises for a blank name.
        ui->answer(mrYes);
        click(box, "btnOK");
        EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Information,
                                   .text = "ファイル名を入力または[参照]ボタンより選択して下さい。\r",
                                   .buttons = std::vector<int>{mrYes}}));
        EXPECT_TRUE(box.isVisible());
        // The refusal leaves ModalResult at mrNone, so the dialog stays open and no result path or
        // history is made.
        EXPECT_EQ(box.ModalResult, mrNone);
        EXPECT_EQ(box.ResultPath, "");
        EXPECT_FALSE(std::filesystem::exists(historyPath));
    }
}

TEST_F(FileOperationBoxTest, ResultPathNeverEndsInADelimiter) {
    const struct {
        std::int32_t kind;
        std::string place, fileName, result;
    } cases[] = {
        {2, "/a/b/", "", "/a/b"},
        {3, "/a/b//", "", "/a/b"},
        {0, "/a/b/", " x.fbk　", "/a/b/x.fbk"},
        {1, "/a/b", "y.txt", "/a/b/y.txt"},
        {1, "/", "z.txt", "/z.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place + " " + c.fileName);
        TFileOperationBoxEx1 box;
        box.OperationKind = c.kind;
        // No history fields are set here, so the default folder is the place used and its
        // delimiters show up in the result.
        box.DefaultFolder = c.place;
        // DefaultFileName fills the file name field for kinds 0 and 1. The folder kinds ignore it.
        box.DefaultFileName = c.fileName;
        box.Setup(1);
        box.show();
        // The default choice of a fresh Ex1 is the chosen place, as SourceChoice is expected to be
        // scChosenPlace.
        click(box, "btnOK");
        EXPECT_EQ(box.result(), mrOk);
        EXPECT_EQ(box.SourceChoice, TFileOperationBoxEx1::scChosenPlace);
        EXPECT_EQ(box.ResultPath, c.result);
    }
}

TEST_F(FileOperationBoxTest, RestoreChoiceHints) {
    TFileOperationBoxEx1 box;
    box.Setup(1);
    // Setup alone, with no fields set, is enough to give both radio buttons their fixed hints.
    EXPECT_EQ(TBSDI::Hint(box.findChild<QRadioButton*>("btnSelect1")),
              "選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。|選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。");
    EXPECT_EQ(TBSDI::Hint(box.findChild<QRadioButton*>("btnSelect2")),
              "ｼｽﾃﾑが随所で行う自動ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀを復元し、ﾃﾞｰﾀを元に戻す場合に選択します。|"
              "「仕訳の全削除」、「仕訳のｲﾝﾎﾟｰﾄ」は処理実行時に実行前ﾃﾞｰﾀをﾊﾞｯｸｱｯﾌﾟするように設定されています。\r\n"
              "［OK］を押すと現在のﾃﾞｰﾀをこれらの処理を実行する前の状態に戻す事ができます。\r\n"
              "尚、ﾊﾞｯｸｱｯﾌﾟを取らずにこれらの処理を実行することも出来ますので、確実に実行前の状態に戻せるとは限りません。");
    EXPECT_EQ(TBSDI::Hint(box.findChild<QPushButton*>("btnOK")), "処理を確定します。");
}

} // namespace
} // namespace zr::test
