// The version check from a version text: which slots are pending, what the step list shows, and how
// the dialog dresses itself for the system database and for a data set.
#include "common/data/saved_globals.h"
#include "data/z5AppInfo.h"
#include "dbupdate/DbUpdateBox.h"
#include "ui/xCheckBox.h"
#include "ui/xPlButton.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace zr::check_test {
namespace {

// Each test gets a new TDbUpdateBox, built only after the app title and OemKind are set. TearDown
// destroys the box before putting the title back. savedTitle_ is taken when the fixture is
// constructed, which is before SetUp overwrites the title.
class DbUpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        z5AppInfo::AppInfo.ZaimuAppTitle = "コルベル財務";
        OemKind = 0;
        box = std::make_unique<TDbUpdateBox>();
    }
    void TearDown() override {
        box.reset();
        z5AppInfo::AppInfo.ZaimuAppTitle = savedTitle_;
    }

    // Collects the text of column Index from every top-level row of the step list, from top to
    // bottom.
    std::vector<std::string> Column(int Index) const {
        std::vector<std::string> Out;
        for (int i = 0; i < box->ListView1()->topLevelItemCount(); ++i)
            Out.push_back(box->ListView1()->topLevelItem(i)->text(Index).toStdString());
        return Out;
    }

    test::SavedGlobals globals_;
    std::string savedTitle_ = z5AppInfo::AppInfo.ZaimuAppTitle;
    std::unique_ptr<TDbUpdateBox> box;
};

// The data-set target is 12.0.0. "12.0.0", "13.0.0" and "12.x.0" (read as 12.0.0) need nothing, so
// no slot is chosen and the list keeps its two earlier rows. An older version starts at the first
// slot past it: "11.0.1" starts at 56, with rows for slots 56 and 57. Texts that do not split into
// three numbers start at slot 0 and list all 58 slots. BackupCount equals Rows for recent versions
// but falls behind for old ones: 49 of 52 from "0.2.0".
TEST_F(DbUpdateCheckTest, DataSetVersionTextDecidesThePendingSlots) {
    struct Case {
        std::string Text;
        bool UpdateNeeded;
        std::int32_t FirstIndex, LastIndex;
        int Rows; // -1: the list keeps the rows it had
        std::int32_t BackupCount;
    };
    const std::vector<Case> Cases = {
        {"12.0.0", false, -1, -1, -1, 0},
        {"13.0.0", false, -1, -1, -1, 0},
        {"12.x.0", false, -1, -1, -1, 0},
        {"11.1.0", true, 57, 57, 1, 1},
        {"11.0.1", true, 56, 57, 2, 2},
        {"3.0.2", true, 24, 57, 34, 34},
        {"1.0.4", true, 19, 57, 39, 39},
        {"0.2.0", true, 6, 57, 52, 49},
        {"0.1.0", true, 0, 57, 58, 54},
        {"12.0", true, 0, 57, 58, 54},
        {"abc", true, 0, 57, 58, 54},
        {"12.0.0.1", true, 0, 57, 58, 54},
    };
    // A list left over from an earlier check, to see that a current database leaves it alone.
    const std::string Earlier = "11.0.1";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Filling the list first with the two rows of "11.0.1" means that a case which leaves the
        // list alone shows up as those two rows.
        box->CheckDbUpdate(1, Earlier);
        ASSERT_EQ(box->ListView1()->topLevelItemCount(), 2);
        box->CheckDbUpdate(1, C.Text);
        EXPECT_EQ(box->UpdateNeeded, C.UpdateNeeded);
        EXPECT_EQ(box->FirstIndex, C.FirstIndex);
        EXPECT_EQ(box->LastIndex, C.LastIndex);
        EXPECT_EQ(box->BackupCount, C.BackupCount);
        EXPECT_EQ(box->ListView1()->topLevelItemCount(), C.Rows < 0 ? 2 : C.Rows);
        // The target stays 12.0.0 whatever text was read.
        EXPECT_EQ(std::tie(box->NewMajor, box->NewMinor1, box->NewMinor2), std::make_tuple(12, 0, 0));
        EXPECT_EQ(box->CurList, &box->UserList);
        EXPECT_EQ(box->Mode, 1);
    }
}

TEST_F(DbUpdateCheckTest, VersionTextSplitsIntoThreeNumbers) {
    struct Case {
        std::string Text;
        std::int32_t Major, Minor1, Minor2;
    };
    const std::vector<Case> Cases = {
        {"11.0.1", 11, 0, 1}, {"12.x.0", 12, 0, 0}, {"12.0", 0, 0, 0},
        {"abc", 0, 0, 0},     {"12.0.0.1", 0, 0, 0}, {"7.-1.3", 7, -1, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        box->DbMajor = box->DbMinor1 = box->DbMinor2 = 99;
        box->SetDbVersionFromText(C.Text);
        EXPECT_EQ(std::tie(box->DbMajor, box->DbMinor1, box->DbMinor2), std::tie(C.Major, C.Minor1, C.Minor2));
    }
}

TEST_F(DbUpdateCheckTest, PendingStepsAreListedWithTheFirstSelected) {
    box->CheckDbUpdate(1, "3.0.2");
    const std::vector<std::string> Versions = Column(0);
    std::vector<std::string> Expected;
    // The expected versions are taken from UserList itself, starting at slot 24, the first pending
    // slot for "3.0.2". So the list must show the pending slots in the list's own order.
    for (std::size_t i = 24; i < box->UserList.size(); ++i) {
        const TDbUpdateListRec& Rec = box->UserList[i];
        Expected.push_back(std::to_string(Rec.Major) + "." + std::to_string(Rec.Minor1) + "." +
                           std::to_string(Rec.Minor2));
    }
    EXPECT_EQ(Versions, Expected);
    ASSERT_EQ(Versions.size(), 34u);
    EXPECT_EQ(Versions.front(), "3.0.3");
    EXPECT_EQ(Versions.back(), "12.0.0");
    const std::vector<std::string> Titles = Column(1);
    EXPECT_EQ(Titles.front(), "科目設定プログラムの改修 他");
    EXPECT_EQ(Titles[1], "現金出納帳の送受信処理の改修");
    EXPECT_EQ(Titles.back(), "データの参照専用化 他");
    // The state column is blank because no step has run yet.
    for (const std::string& State : Column(2))
        EXPECT_EQ(State, "");
    // The first row is made current, and the description shows its slot's text.
    ASSERT_NE(box->ListView1()->currentItem(), nullptr);
    EXPECT_EQ(box->ListView1()->indexOfTopLevelItem(box->ListView1()->currentItem()), 0);
    EXPECT_EQ(box->RichEdit1()->toPlainText().toStdString(),
              "１）医療法人用の科目設定の更新プログラムを改修します。\n２）医療法人用の残高集計プログラムを改修します。");

    // Another row shows its own slot's text.
    box->ListView1()->setCurrentItem(box->ListView1()->topLevelItem(33));
    // Making the last row (slot 57) current replaces the description with that slot's text,
    // trailing newline included.
    EXPECT_EQ(box->RichEdit1()->toPlainText().toStdString(),
              "１）データを参照専用として設定可能になりました。\n２）取引明細ファイルのインポートで販売管理ファイルの"
              "取り込みが可能となりました。\n３）青色申告決算書（一般用）の税制改正に対応しました。\n");
}

// Mode 0 checks against SysList, whose 18 slots end at 17. Even "11.0.1" needs an update here,
// with one row at slot 17. "12" has only one part, so it counts as 0.0.0 and lists every slot,
// with 10 backups.
TEST_F(DbUpdateCheckTest, SystemListFromItsVersionText) {
    struct Case {
        std::string Text;
        std::int32_t FirstIndex;
        int Rows;
        std::int32_t BackupCount;
    };
    const std::vector<Case> Cases = {
        {"11.0.1", 17, 1, 1}, {"5.0.0", 10, 8, 6}, {"0.3.1", 1, 17, 9}, {"0.0.0", 0, 18, 10}, {"12", 0, 18, 10},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        box->CheckDbUpdate(0, C.Text);
        EXPECT_TRUE(box->UpdateNeeded);
        EXPECT_EQ(box->FirstIndex, C.FirstIndex);
        EXPECT_EQ(box->LastIndex, 17);
        EXPECT_EQ(box->ListView1()->topLevelItemCount(), C.Rows);
        EXPECT_EQ(box->BackupCount, C.BackupCount);
        EXPECT_EQ(box->CurList, &box->SysList);
    }
}

// Mode 1 follows mode 0 and mode 0 follows mode 1, so the last case shows that mode 0 undoes what
// mode 1 showed. In mode 1, OK starts disabled at x 280 beside Cancel at 380, and it is enabled
// only while the agreement box is checked. In mode 0, OK sits alone at 380 and is enabled.
TEST_F(DbUpdateCheckTest, EachModeDressesTheDialog) {
    struct Case {
        std::uint8_t Mode;
        std::string Title1, Title2, Title3;
        bool AgreeShown, CancelShown, RedShown, GreenShown, OkEnabled;
        int OkLeft;
    };
    const std::vector<Case> Cases = {
        {0, "システムデータの更新を行います。", "", "", false, false, true, false, true, 380},
        {1, "会計データの更新を行います。", "バックアップを取得せずに、この処理を行うと元に戻すことが出来ません。",
         "必ずバックアップを取得後に実行することを強く推奨します。", true, true, false, true, false, 280},
        {0, "システムデータの更新を行います。", "", "", false, false, true, false, true, 380},
    };
    box->cboxAgree()->setChecked(false);
    for (const Case& C : Cases) {
        SCOPED_TRACE("mode " + std::to_string(C.Mode));
        box->CheckDbUpdate(C.Mode, "11.0.1");
        EXPECT_EQ(box->lblTitle1()->text().toStdString(), C.Title1);
        EXPECT_EQ(box->lblTitle2()->text().toStdString(), C.Title2);
        EXPECT_EQ(box->lblTitle3()->text().toStdString(), C.Title3);
        // isHidden is used because the box is never shown, and isVisible would be false for every
        // child of a hidden window.
        EXPECT_EQ(!box->cboxAgree()->isHidden(), C.AgreeShown);
        EXPECT_EQ(!box->btnCancel()->isHidden(), C.CancelShown);
        EXPECT_EQ(!box->ImageRed()->isHidden(), C.RedShown);
        EXPECT_EQ(!box->ImageGrn()->isHidden(), C.GreenShown);
        EXPECT_EQ(box->btnOk()->isEnabled(), C.OkEnabled);
        EXPECT_EQ(box->btnOk()->x(), C.OkLeft);
        if (C.Mode == 1) {
            EXPECT_FALSE(box->cboxAgree()->isChecked());
            EXPECT_EQ(box->btnCancel()->x(), 380);
            EXPECT_EQ(box->lblTitle2()->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_EQ(box->lblTitle3()->palette().color(QPalette::WindowText), QColor(Qt::red));
            box->cboxAgree()->click();
            EXPECT_TRUE(box->btnOk()->isEnabled());
            box->cboxAgree()->click();
            EXPECT_FALSE(box->btnOk()->isEnabled());
        }
        // The three columns and their widths are the same in both modes.
        ASSERT_EQ(box->ListView1()->columnCount(), 3);
        const QTreeWidgetItem* Header = box->ListView1()->headerItem();
        EXPECT_EQ(Header->text(0).toStdString(), "Ver.");
        EXPECT_EQ(Header->text(1).toStdString(), "説明");
        EXPECT_EQ(Header->text(2).toStdString(), "状況");
        EXPECT_EQ(box->ListView1()->columnWidth(0), 60);
        EXPECT_EQ(box->ListView1()->columnWidth(1), 280);
        EXPECT_EQ(box->ListView1()->columnWidth(2), 80);
    }
    EXPECT_FALSE(box->isVisible());
}

// While the steps run, the progress panel stands over the list: it paints its own background, so the rows
// below never show through "データの更新中です…"; the description keeps each line whole and its
// horizontal scroll bar reaches the rest of a long one.
TEST_F(DbUpdateCheckTest, ProgressPanelHidesTheListAndTheDescriptionScrolls) {
    box->CheckDbUpdate(1, "3.0.2");
    box->show();
    // Selecting every row and making a late row current puts the list's highlight colours wherever
    // the list could show through the panel.
    box->ListView1()->selectAll();
    box->ListView1()->setCurrentItem(box->ListView1()->topLevelItem(33));
    QWidget* Panel = box->pnlProgress();
    Panel->show();
    Panel->raise();
    QApplication::processEvents();

    const QImage Shot = box->grab().toImage();
    const QColor Face = Panel->palette().color(QPalette::Window);
    // If the list and the panel shared a colour, pixels from the list could not be told apart from
    // the panel.
    ASSERT_NE(box->ListView1()->palette().color(QPalette::Base), Face) << "the check needs the list to differ";
    const QPoint At = Panel->mapTo(box.get(), QPoint(0, 0));
    // The strips above the label and below the bar, inside the panel's frame.
    int Foreign = 0;
    // The test scans two strips, each four pixels high: one starting three pixels below the
    // panel's top and one ten pixels above its bottom. Each strip is inset four pixels from the
    // sides to leave out the frame.
    for (const int Top : {3, Panel->height() - 10})
        for (int y = Top; y < Top + 4; ++y)
            for (int x = 4; x < Panel->width() - 4; ++x)
                if (Shot.pixelColor(At + QPoint(x, y)) != Face)
                    ++Foreign;
    EXPECT_EQ(Foreign, 0) << "pixels of the list inside the progress panel";

    const QTextEdit* Description = box->RichEdit1();
    // Each paragraph of slot 57's text must lay out as a single line, so long lines are reached by
    // scrolling rather than wrapped.
    for (QTextBlock Block = Description->document()->begin(); Block.isValid(); Block = Block.next()) {
        SCOPED_TRACE(Block.text().toStdString());
        ASSERT_NE(Block.layout(), nullptr);
        EXPECT_LE(Block.layout()->lineCount(), 1) << "the line is wrapped";
    }
    EXPECT_GT(Description->horizontalScrollBar()->maximum(), 0) << "the scroll bar does nothing";
}

// An index of -1 for both FirstIndex and LastIndex means that no check has run yet.
TEST_F(DbUpdateCheckTest, FreshBoxIsUnrunAndHidesItsProgress) {
    EXPECT_FALSE(box->UpdateNeeded);
    EXPECT_FALSE(box->UpdateDone);
    EXPECT_EQ(box->FirstIndex, -1);
    EXPECT_EQ(box->LastIndex, -1);
    EXPECT_EQ(box->BackupCount, 0);
    EXPECT_TRUE(box->pnlProgress()->isHidden());
    EXPECT_EQ(box->windowTitle().toStdString(), "データベースの更新");
    EXPECT_EQ(box->objectName().toStdString(), "TDBUPDATEBOX");
    EXPECT_EQ(box->cboxAgree()->text().toStdString(), "データの更新に同意します。");
}

} // namespace
} // namespace zr::check_test
