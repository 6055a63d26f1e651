// The selection dialog's update mark with the real update dialog behind it: rows whose update is
// prohibited ask the dialog's version check, which the dialog owns for its whole life and never shows.
#include "catalog_fixture.h"

#include "datasets/DataSentakuBox.h"
#include "ui/PerfectGrid.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace col = sentakucol;

// The update dialogs alive: (all, shown).
std::pair<int, int> updateBoxes() {
    // Counts every top-level widget named TDBUPDATEBOX, and how many of those are visible, so the
    // test can check for none, one hidden, or one shown.
    int all = 0, shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TDBUPDATEBOX") {
            ++all;
            shown += w->isVisible() ? 1 : 0;
        }
    return {all, shown};
}

// Looks for the grid row whose value in column -1 equals rec, skipping rows with an empty No cell;
// returns -1 when none matches, which the caller's ASSERT_GE catches.
int rowOf(const TDataSentakuBox& b, int rec) {
    for (int r = 0; r < b.PerfectGrid1->Rows(); ++r)
        if (!b.PerfectGrid1->CellText(r, col::No).empty() && b.PerfectGrid1->CellValue(r, -1) == rec)
            return r;
    return -1;
}

class SentakuUpdateMarkTest : public CatalogTest {
protected:
    // Returns early after a fatal base failure, so RunMode and OemKind are set only on a prepared
    // catalogue.
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        OemKind = 0;
    }
};

TEST_F(SentakuUpdateMarkTest, ProhibitedRowsOlderThanTheLastStepTurnGrey) {
    struct Case {
        int Rec;
        int UpdateLock;
        std::string Version; // major, minor, revision of the catalogue row
        std::uint32_t Grey;  // 1: drawn grey
        int Mark;            // column 13 afterwards
    };
    // Rows 1 and 4 are prohibited and below 12.0.0, so they are grey with mark 1; row 2 is
    // prohibited but at 12.0.0, and row 3 is not prohibited, so both stay unmarked.
    const std::vector<Case> Cases = {
        {1, 1, "11, 1, 0", 1, 1},
        {2, 1, "12, 0, 0", 0, 0},
        {3, 0, "11, 1, 0", 0, 0},
        {4, 1, "3, 0, 2", 1, 1},
    };
    for (const Case& C : Cases) {
        std::string v = C.Version;
        // For "11, 1, 0", a=2 and b=5, giving "11", " 1" and " 0", which go into the SQL as
        // numbers.
        const auto a = v.find(','), b = v.find(',', a + 1);
        exec("UPDATE DATALIST SET UPDATE_LOCK=" + std::to_string(C.UpdateLock) + ", VER_MAJOR=" + v.substr(0, a) +
             ", VER_MINOR1=" + v.substr(a + 1, b - a - 1) + ", VER_MINOR2=" + v.substr(b + 1) +
             " WHERE REC=" + std::to_string(C.Rec));
    }
    ASSERT_TRUE(connect(0));
    EXPECT_EQ(updateBoxes(), std::make_pair(0, 0));
    {
        // Creating the selection dialog is enough to bring one hidden update dialog into being.
        auto box = std::make_unique<TDataSentakuBox>();
        EXPECT_EQ(updateBoxes(), std::make_pair(1, 0)) << "one update dialog from the dialog's creation";
        box->SetParams({"SyoriType=0"});
        box->PrepareSyoriType(true);
        box->show();
        QApplication::processEvents();
        TPerfectGrid& g = *box->PerfectGrid1;
        for (const Case& C : Cases) {
            SCOPED_TRACE("REC " + std::to_string(C.Rec));
            const int r = rowOf(*box, C.Rec);
            ASSERT_GE(r, 0);
            // Rows that are not grey keep the grid's own ForeColor.
            EXPECT_EQ(g.RowForeColor(r), C.Grey ? 0x808080u : static_cast<std::uint32_t>(g.ForeColor));
            EXPECT_EQ(g.CellValue(r, col::DbUpdate), C.Mark);
        }
        EXPECT_EQ(updateBoxes(), std::make_pair(1, 0)) << "the update dialog is never shown";
        box->reject();
        box.reset();
    }
    // Runs pending deferred deletions so the final count sees widgets freed with the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(updateBoxes(), std::make_pair(0, 0)) << "freed with the dialog";
}

} // namespace
} // namespace zr::testcat
