/*
 * Drives the period panel widgets through Qt. It builds 16-cell, 12-cell and button panels, finds
 * their cells by object name, sends keys and mouse events, and checks state, the mouseUp,
 * mouseDown and dblClick signals, and the colours actually painted, sampled from grabbed images.
 * Strip puts a panel between two line edits in an active dialog so focus can leave either way. The
 * KikanSetup tests fill panels on forms by object name: from a context value, from the global
 * AccInf through the installed service, and from a generated form file.
 */
#include "data/uAccRecord.h"
#include "ui/date_cases.h"
#include "platform/desktop_setup.h"
#include "platform/service.h"
#include "ui/KikanSetup.h"
#include "ui/SDI.h"
#include "ui/xKikanPanel.h"
#include "ui_kikan_panels_form.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zr;
using namespace zr::kikan;

namespace {

using test::d;

// Compared for exact equality with pixels of grabbed images.
const QColor kNavy(0, 0, 128);
const QColor kOrange(255, 128, 64);  // $4080FF
const QColor kSilver(192, 192, 192);

// A dialog with the panel between two edits, shown and active, the panel focused.
template <class Panel>
struct Strip : QDialog {
    // The dialog is shown and made active before the panel is focused, so sent keys reach the
    // panel and focus moves to before or after can be observed.
    Strip() {
        before = new QLineEdit(this);
        panel = new Panel(this);
        after = new QLineEdit(this);
        before->setGeometry(0, 0, 80, 22);
        panel->move(0, 30);
        after->setGeometry(0, 60, 80, 22);
        show();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        panel->setFocus(Qt::TabFocusReason);
    }
    QLineEdit* before;
    Panel* panel;
    QLineEdit* after;
};

TKikanCell* cell(QWidget* panel, int index) {
    // Object names count from one, so index 0 is "No1". The lookup gives null when there is no
    // such child, which several callers assert against.
    return panel->findChild<TKikanCell*>(QStringLiteral("No%1").arg(index + 1));
}

// The colour the strip shows at the middle of a cell's left edge (clear of its caption).
QColor shown(const QImage& strip, QWidget* panel, int index) {
    // One pixel in from the left edge, at the vertical centre.
    const QRect r = cell(panel, index)->geometry();
    return strip.pixelColor(r.left() + 1, r.center().y());
}

// The caption's ink: the cell's pixel that lies farthest from its background (the text is smoothed
// into the background, so its pure colour may show nowhere).
QColor ink(const QImage& strip, QWidget* panel, int index) {
    // Scans every pixel of the cell and keeps the one with the largest sum of absolute RGB
    // differences from the sampled background.
    const QRect r = cell(panel, index)->geometry();
    const QColor back = shown(strip, panel, index);
    QColor far = back;
    int best = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = strip.pixelColor(x, y);
            const int dist = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                             std::abs(c.blue() - back.blue());
            if (dist > best) {
                best = dist;
                far = c;
            }
        }
    return far;
}

// The key alone, with the modifiers held: no press or release of the modifiers themselves.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // No Shift release is ever sent, so a Shift-extended selection stays unsettled until a test
    // releases Key_Shift itself.
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &release);
}

// Converted to RGB32 so that pixelColor is compared on plain 8-bit channels, whatever format the
// grab came in.
QImage grabOf(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The colour expected on enabled, unselected cells and on disabled ones.
QColor buttonFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

// Closing day 99, April 2024 to March 2025. The entry defaults to the start, and a later entry
// disables the months before it.
void setAprilMarch(TxKikanPanelBase& p, TDate entry = d(2024, 4, 1)) { p.SetKikan(99, d(2024, 4, 1), d(2025, 3, 31), entry); }

} // namespace

// A fresh 16-cell panel shows the calendar year fully selected, is 242 by 22, and gives each cell
// a Tag, as a member and as a property, equal to its index. The ink check accepts any light,
// neutral pixel, since smoothed white text may never reach pure white.
TEST(TxKikanPanel16, DefaultShowsTheCalendarYearAllSelected) {
    TxKikanPanel16 p;
    const char* want[] = {"1", "2", "3", "・", "4", "5", "6", "・", "7", "8", "9", "・", "10", "11", "12", "決"};
    for (int i = 0; i < 16; ++i) {
        TKikanCell* c = cell(&p, i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->Caption(), want[i]) << i;
        EXPECT_EQ(c->Tag, i);
        EXPECT_EQ(c->property("Tag").toInt(), i);
        EXPECT_EQ(p.CellCode(i), i);
    }
    EXPECT_EQ(p.Stno(), 0);
    EXPECT_EQ(p.Edno(), 15);
    EXPECT_EQ(p.LastNo(), 15);
    EXPECT_EQ(p.property("LastNo").toInt(), 15);
    EXPECT_EQ(p.size(), QSize(242, 22));
    EXPECT_TRUE(p.KESSAN());
    EXPECT_TRUE(p.KikanMove());
    EXPECT_EQ(p.focusPolicy(), Qt::TabFocus);

    p.show();
    const QImage strip = grabOf(&p);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(shown(strip, &p, i), kNavy) << i;
        const QColor text = ink(strip, &p, i);
        EXPECT_GE(text.red(), 128) << "white caption in cell " << i;
        EXPECT_EQ(text.red(), text.green()) << i;
    }
}

// Every caption of the default strip stands in its cell with room on either side, as drawn: the wizard's
// 296-pixel strip at 96 dots per inch (a 13-pixel font), the same at 144 (its 20-pixel font) with the
// strip scaled as the base form scales, and unscaled; the 12-cell strip likewise.
TEST(KikanPanels, EveryCaptionOfTheDefaultStripFitsItsCell) {
    struct Case {
        const char* title;
        int cells;
        int width;
        int height;
        int fontPixels;
    };
    const Case cases[] = {
        {"16 cells, 96 dpi", 16, 296, 22, 13},
        {"16 cells, 144 dpi, strip scaled", 16, 444, 33, 20},
        {"16 cells, 144 dpi, strip as designed", 16, 296, 22, 20},
        {"12 cells, 96 dpi", 12, 242, 22, 13},
        {"12 cells, 144 dpi, strip scaled", 12, 363, 33, 20},
    };
    InstallFontSubstitutions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget host;
        QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
        f.setPixelSize(c.fontPixels);
        host.setFont(f);
        host.resize(c.width + 40, c.height + 20);
        // Both kinds share the base class, so one loop serves both. The host owns the panel
        // through its Qt parent and deletes it at the end of each case.
        TxKikanPanelBase* panel = c.cells == 16 ? static_cast<TxKikanPanelBase*>(new TxKikanPanel16(&host))
                                                : new TxKikanPanel12(&host);
        panel->setGeometry(10, 10, c.width, c.height);
        host.show();
        const QImage shot = host.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        int twoDigit = 0;
        for (int i = 0; i < c.cells; ++i) {
            TKikanCell* k = cell(panel, i);
            ASSERT_NE(k, nullptr);
            const QString caption = QString::fromStdString(k->Caption());
            if (caption.isEmpty())
                continue;
            twoDigit += caption.size() == 2 ? 1 : 0;
            // CaptionRect is the drawn caption's rectangle within the cell. Requiring 4 pixels to
            // spare leaves room on both sides.
            const double drawn = k->CaptionRect().width();
            EXPECT_LE(drawn + 4, k->width()) << "cell " << i << " \"" << caption.toStdString() << "\" is " << drawn
                                             << " pixels wide in a cell of " << k->width();
            // Its font is the strip's, made no smaller than it needs to be to fit.
            EXPECT_LE(QFontInfo(k->font()).pixelSize(), c.fontPixels);
            EXPECT_GE(QFontInfo(k->font()).pixelSize(), 8);
        }
        // Only 10, 11 and 12 have two characters, so a count of 3 shows those captions were
        // reached and checked.
        EXPECT_EQ(twoDigit, 3) << "the default year shows \"10\" \"11\" \"12\"";
    }
}

// The captions of a strip read as separate numbers at the strips' own size (242 pixels, as made) and at
// the wizard's: neighbouring captions stand at least twice as far apart as the digits inside "10", and
// the digits of the narrow sixteen-cell strip keep the height of the strip's font.
TEST(KikanPanels, NeighbouringCaptionsStandApartAndDigitsKeepTheirHeight) {
    struct Case {
        const char* title;
        int cells;
        int width;
        int fontPixels;
    };
    const Case cases[] = {
        {"16 cells as made", 16, 242, 12}, {"16 cells as made, 13-pixel font", 16, 242, 13},
        {"16 cells, the wizard's", 16, 296, 13}, {"12 cells as made", 12, 242, 12},
        {"12 cells as made, 13-pixel font", 12, 242, 13},
    };
    InstallFontSubstitutions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget host;
        QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
        f.setPixelSize(c.fontPixels);
        host.setFont(f);
        host.resize(c.width + 40, 42);
        TxKikanPanelBase* panel = c.cells == 16 ? static_cast<TxKikanPanelBase*>(new TxKikanPanel16(&host))
                                                : new TxKikanPanel12(&host);
        panel->setGeometry(10, 10, c.width, 22);
        host.show();
        // The digits of the strip's own font, and the gap between the two digits of "10" as drawn.
        const QFontMetricsF own(f);
        // A digit caption drawn shorter than this, less one pixel, counts as lowered.
        const double digitHeight = own.tightBoundingRect(QStringLiteral("0")).height();
        TKikanCell* ten = nullptr;
        QRectF previous;
        for (int i = 0; i < c.cells; ++i) {
            TKikanCell* k = cell(panel, i);
            ASSERT_NE(k, nullptr);
            if (k->Caption() == "10")
                ten = k;
            if (k->Caption().empty() || k->Caption() == "・")
                continue;
            // The ink is moved into panel coordinates so neighbouring cells can be compared.
            const QRectF ink = k->CaptionRect().translated(k->geometry().topLeft());
            ASSERT_FALSE(ink.isEmpty()) << i;
            EXPECT_TRUE(QRectF(k->geometry()).contains(ink)) << "cell " << i << " does not hold its caption";
            // For cell 0 this reads cell 0 itself, but the i > 0 guard skips the check. After a
            // separator the check is skipped too, while previous still holds the caption before
            // it.
            const std::string& before = cell(panel, i - (i > 0 ? 1 : 0))->Caption();
            if (i > 0 && !before.empty() && before != "・") {
                EXPECT_GE(ink.left() - previous.right(), 5.0) << "cells " << i - 1 << " and " << i;
            }
            previous = ink;
            if (k->Caption()[0] >= '0' && k->Caption()[0] <= '9') {
                EXPECT_GE(ink.height(), digitHeight - 1) << "cell " << i << " \"" << k->Caption() << "\" is lowered: " << ink.height() << " pixels of " << digitHeight;
            }
        }
        ASSERT_NE(ten, nullptr);
        // Inside "10": the ink of "1" ends and that of "0" begins, both narrowed as the caption is.
        const QFontMetricsF fm(ten->font());
        const double whole = fm.tightBoundingRect(QStringLiteral("10")).width();
        // The caption may be drawn narrower than its font would set it. The gap inside "10" is
        // scaled by the same drawn-to-natural ratio.
        const double scale = ten->CaptionRect().width() / whole;
        const double inner = (whole - fm.tightBoundingRect(QStringLiteral("1")).width() -
                              fm.tightBoundingRect(QStringLiteral("0")).width()) * scale;
        // In the 16-cell strip, 10 stands at cell 12 after the separator at 11, so 11 is cell 13.
        // In the 12-cell strip it is cell 10.
        TKikanCell* eleven = cell(panel, c.cells == 16 ? 13 : 10);
        ASSERT_EQ(eleven->Caption(), "11");
        const double between = eleven->CaptionRect().translated(eleven->geometry().topLeft()).left() -
                               ten->CaptionRect().translated(ten->geometry().topLeft()).right();
        EXPECT_GE(between, 2 * inner) << "\"10\" \"11\" stand " << between << " apart, the digits of \"10\" " << inner;
    }
}

// StMonthNo and EdMonthNo report codes, not indices: in the six-month period Edno is 7, but
// EdMonthNo is 15, CellCode(7).
TEST(TxKikanPanel16, SetKikanAppliesTheYearAndItsSelection) {
    TxKikanPanel16 p;
    setAprilMarch(p);
    EXPECT_EQ(cell(&p, 0)->Caption(), "4");
    EXPECT_EQ(cell(&p, 12)->Caption(), "1");
    EXPECT_EQ(p.StMonthNo(), 0);
    EXPECT_EQ(p.EdMonthNo(), 15);

    // Six months with the settlement: cell 7 is the settlement in the standard year.
    p.SetKikan(99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1));
    EXPECT_EQ(cell(&p, 7)->Caption(), "決");
    EXPECT_EQ(p.CellCode(7), 15);
    EXPECT_EQ(p.LastNo(), 7);
    EXPECT_EQ(p.Edno(), 7);
    EXPECT_EQ(p.EdMonthNo(), 15);
    for (int i = 8; i < 16; ++i) {
        EXPECT_FALSE(cell(&p, i)->isEnabled()) << i;
        EXPECT_EQ(cell(&p, i)->Caption(), "") << i;
    }

    // Without it, cell 7 is blank and the last selectable cell is 6, yet Edno 7 is taken (up to LastNo).
    p.setKESSAN(false);
    EXPECT_EQ(cell(&p, 7)->Caption(), "");
    EXPECT_FALSE(cell(&p, 7)->isEnabled());
    EXPECT_EQ(p.LastSelectable(), 6);
    EXPECT_EQ(p.LastNo(), 7);
    p.setEdno(7);
    EXPECT_EQ(p.Edno(), 7);
    p.setEdno(12);
    EXPECT_EQ(p.Edno(), 7) << "Edno stops at LastNo";
    p.setStno(12);
    EXPECT_EQ(p.Stno(), 12) << "Stno is stored as given";

    p.setKESSAN(true);
    EXPECT_EQ(cell(&p, 7)->Caption(), "決");
    EXPECT_TRUE(cell(&p, 7)->isEnabled());
    EXPECT_EQ(p.LastSelectable(), 7);

    // Fifteen months: the settlement cell is the strip's last, and KESSAN never reaches past it.
    p.SetKikan(99, d(2024, 4, 1), d(2025, 6, 30), d(2024, 4, 1));
    EXPECT_EQ(p.LastSelectable(), 15);
    EXPECT_EQ(p.LastNo(), 16);
    p.setKESSAN(false);
    p.setKESSAN(true);
    EXPECT_EQ(p.LastSelectable(), 15);
}

// Entry in June disables April and May, cells 0 and 1, paints them button face and moves Stno to
// 2, while Edno stays at 15.
TEST(TxKikanPanel16, EntryStartDisablesTheMonthsBefore) {
    Strip<TxKikanPanel16> s;
    TxKikanPanel16& p = *s.panel;
    setAprilMarch(p, d(2024, 6, 1));
    EXPECT_FALSE(cell(&p, 0)->isEnabled());
    EXPECT_FALSE(cell(&p, 1)->isEnabled());
    EXPECT_TRUE(cell(&p, 2)->isEnabled());
    EXPECT_EQ(p.Stno(), 2);
    const QImage strip = grabOf(&p);
    EXPECT_EQ(shown(strip, &p, 0), buttonFace());
    EXPECT_EQ(shown(strip, &p, 1), buttonFace());
    EXPECT_EQ(shown(strip, &p, 2), kNavy);
    // Left stops at the first open month.
    QTest::keyClick(&p, Qt::Key_Left);
    EXPECT_EQ(p.Stno(), 2);
    EXPECT_EQ(p.Edno(), 15);
}

// The default 242 pixels give ten 15-pixel cells and six 14-pixel cells, as in the rules test.
// Resizing to 300 snaps the panel to 296 and lays every cell out at 18 pixels, hit rectangles
// included: left at X − 4, right at 18 × (index + 1).
TEST(TxKikanPanel16, LayoutSnapsTheStripToWholeCells) {
    TxKikanPanel16 p;
    // Laid out at 242 before any size change: fourteen pixels a cell, the first ten one wider.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cell(&p, i)->width(), i < 10 ? 15 : 14) << i;
    EXPECT_EQ(p.CellBoxes()[1].Hit, (TRect{15, 3, 28, 19}));
    p.show();
    p.resize(300, 22);
    EXPECT_EQ(p.width(), 296);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cell(&p, i)->geometry(), QRect(4 + 18 * i, 3, 18, 16)) << i;
        EXPECT_EQ(p.CellBoxes()[i].Hit, (TRect{18 * i, 3, 18 * i + 18, 19})) << i;
    }
}

// Each case uses a fresh Strip and sends keys with modifiers held. Worked: with entry in June,
// Right moves the selection to 3 and Shift+Left makes 2 the moving end. While Shift is held, Stno
// and Edno read 3 and 2. Once Shift is released they read 2 and 3, while Anchor and MovingEnd stay
// 3 and 2 either way.
TEST(TxKikanPanel16, KeysMoveTheSelectionAndTellTheOwner) {
    struct Case {
        const char* name;
        bool kikanMove;
        TDate entry;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        bool releaseShift;
        int anchor, moving, stno, edno;
    } cases[] = {
        {"Right from cell 0", true, d(2024, 4, 1), {{Qt::Key_Right, Qt::NoModifier}}, false, 1, 1, 1, 1},
        {"Left at the first cell", true, d(2024, 4, 1), {{Qt::Key_Left, Qt::NoModifier}}, false, 0, 15, 0, 15},
        {"Shift+Right twice, Shift held", true, d(2024, 4, 1),
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         false, 1, 3, 1, 3},
        {"Shift+Right twice, Shift released", true, d(2024, 4, 1),
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         true, 1, 3, 1, 3},
        {"Shift+Left past the anchor, Shift held", true, d(2024, 6, 1),
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Left, Qt::ShiftModifier}}, false, 3, 2, 3, 2},
        {"Shift+Left past the anchor, Shift released", true, d(2024, 6, 1),
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Left, Qt::ShiftModifier}}, true, 3, 2, 2, 3},
        {"Shift+Left stops at the entry start", true, d(2024, 6, 1),
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}},
         false, 3, 2, 3, 2},
        {"without ranges Shift+Right moves the cell", false, d(2024, 4, 1),
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, true, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip<TxKikanPanel16> s;
        TxKikanPanel16& p = *s.panel;
        p.setKikanMove(c.kikanMove);
        setAprilMarch(p, c.entry);
        QSignalSpy ups(&p, &TxKikanPanelBase::mouseUp);
        for (const auto& [k, mods] : c.keys)
            key(&p, k, mods);
        if (c.releaseShift)
            QTest::keyRelease(&p, Qt::Key_Shift);
        EXPECT_EQ(p.Anchor(), c.anchor);
        EXPECT_EQ(p.MovingEnd(), c.moving);
        EXPECT_EQ(p.Stno(), c.stno);
        EXPECT_EQ(p.Edno(), c.edno);
        EXPECT_TRUE(p.KBDMOUSE);
        // Key moves set KBDMOUSE but emit nothing. mouseUp waits until the focus leaves.
        EXPECT_EQ(ups.count(), 0) << "no word to the owner while the focus stays";
        // The selection shows in navy from the anchor to the moving end, either way round.
        const QImage strip = grabOf(&p);
        // A leftward selection, anchor 3 with moving end 2, still paints cells 2 and 3, so the
        // bounds are the min and the max.
        const int lo = std::min(c.anchor, c.moving), hi = std::max(c.anchor, c.moving);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(shown(strip, &p, i) == kNavy, i >= lo && i <= hi) << "cell " << i;

        // Leaving after a change by the keys tells the owner once.
        s.after->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(ups.count(), 1);
        EXPECT_FALSE(p.KBDMOUSE);
    }
}

// Enter moves focus to the next edit and emits one mouseUp with LeftButton and zeros as its third
// and fourth arguments. Up moves focus back without emitting, since nothing changed. A focus-out
// for ActiveWindowFocusReason neither emits nor clears KBDMOUSE.
TEST(TxKikanPanel16, EnterUpAndFocusChangesMoveTheFocusAndTellTheOwner) {
    Strip<TxKikanPanel16> s;
    TxKikanPanel16& p = *s.panel;
    QSignalSpy ups(&p, &TxKikanPanelBase::mouseUp);

    // Focus in and out without a change: no word, and the panel's own colour follows the focus.
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(128, 128, 128));
    s.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ups.count(), 0);
    EXPECT_EQ(p.palette().color(QPalette::Window), buttonFace());

    p.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&p, Qt::Key_Right);
    QTest::keyClick(&p, Qt::Key_Return);
    // Enter has already told the owner, so the focus loss that follows must not add a second
    // signal.
    EXPECT_EQ(ups.count(), 1) << "Enter tells the owner once, leaving adds nothing";
    EXPECT_TRUE(s.after->hasFocus());
    ASSERT_EQ(ups.count(), 1);
    EXPECT_EQ(ups.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(ups.at(0).at(2).toInt(), 0);
    EXPECT_EQ(ups.at(0).at(3).toInt(), 0);

    p.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&p, Qt::Key_Up);
    EXPECT_TRUE(s.before->hasFocus()) << "Up goes back";
    EXPECT_EQ(ups.count(), 1);

    // The window losing the keyboard is no leaving.
    p.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&p, Qt::Key_Right);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&p, &away);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_TRUE(p.KBDMOUSE);
}

TEST(TxKikanPanel16, MouseSelectsARangeOfCells) {
    Strip<TxKikanPanel16> s;
    TxKikanPanel16& p = *s.panel;
    setAprilMarch(p);
    // 232 is SnapWidth(16, 242). The drag offsets below assume these 14-pixel cells.
    ASSERT_EQ(p.width(), 232);  // fourteen-pixel cells
    s.after->setFocus();
    QSignalSpy ups(&p, &TxKikanPanelBase::mouseUp);
    QSignalSpy downs(&p, &TxKikanPanelBase::mouseDown);
    QSignalSpy dbl(&p, &TxKikanPanelBase::dblClick);

    TKikanCell* pressed = cell(&p, 2);
    // Pressing a cell takes the focus from the edit, starts a selection and emits mouseDown.
    QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(p.hasFocus());
    EXPECT_TRUE(p.Selecting());
    EXPECT_EQ(downs.count(), 1);
    // The drag reaches the pressed cell in its own coordinates: 45 pixels right lies over cell 5.
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 8), pressed->mapToGlobal(QPointF(45, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pressed, &move);
    // Cell 2's hit starts at 28, so 28 + 45 = 73 falls in cell 5, as in HitCell's table.
    EXPECT_EQ(p.MovingEnd(), 5);
    const QImage during = grabOf(&p);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shown(during, &p, i) == kNavy, i >= 2 && i <= 5) << i;
    // Releasing stores the range 2–5, ends the selection and emits mouseUp once.
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, QPoint(45, 8));
    EXPECT_EQ(p.Stno(), 2);
    EXPECT_EQ(p.Edno(), 5);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_FALSE(p.Selecting());

    // A press past the last selectable cell keeps the range and starts no selection.
    p.SetKikan(99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1));
    p.setKESSAN(false);
    p.setStno(1);
    p.setEdno(3);
    p.CellMouseDown(cell(&p, 7), Qt::LeftButton, {}, 3, 3);
    EXPECT_FALSE(p.Selecting());
    EXPECT_EQ(p.Anchor(), 1);
    EXPECT_EQ(p.MovingEnd(), 3);
    p.CellMouseUp(cell(&p, 7), Qt::LeftButton, {}, 3, 3);
    EXPECT_EQ(p.Stno(), 1);
    EXPECT_EQ(p.Edno(), 3);

    // A right button neither selects nor ends one, but the owner hears of its press.
    const int before = ups.count();
    // Neither the range nor the mouseUp count changes on a right click.
    QTest::mouseClick(cell(&p, 4), Qt::RightButton, {}, QPoint(3, 8));
    EXPECT_EQ(p.Stno(), 1);
    EXPECT_EQ(ups.count(), before);

    QTest::mouseDClick(cell(&p, 4), Qt::LeftButton, {}, QPoint(3, 8));
    EXPECT_EQ(dbl.count(), 1);
}

// Without ranges, a drag from cell 2 over cell 5 leaves only the pressed cell selected.
TEST(TxKikanPanel16, DragWithoutRangesKeepsOneCell) {
    Strip<TxKikanPanel16> s;
    TxKikanPanel16& p = *s.panel;
    p.setKikanMove(false);
    setAprilMarch(p);
    TKikanCell* pressed = cell(&p, 2);
    QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(5, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 8), pressed->mapToGlobal(QPointF(45, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pressed, &move);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, QPoint(45, 8));
    EXPECT_EQ(p.Stno(), 2);
    EXPECT_EQ(p.Edno(), 2);
}

// The painted strip follows CellColours: closed months in orange, the selection 2–5 in navy, cell
// 6 in button face. Disabled, the selection turns silver and the rest button face, with grey
// captions whose red equals their blue.
TEST(TxKikanPanel16, ClosedMonthsAndADisabledPanelHaveTheirOwnColours) {
    TxKikanPanel16 p;
    setAprilMarch(p);
    p.setStno(2);
    p.setEdno(5);
    p.setKakuteiMode(true);
    p.setKakuteiMNo(4);
    p.show();
    QImage strip = grabOf(&p);
    const QColor want[] = {kOrange, kOrange, kNavy, kNavy, kNavy, kNavy, buttonFace()};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(shown(strip, &p, i), want[i]) << i;
    const QColor closedInk = ink(strip, &p, 0);
    EXPECT_GE(closedInk.blue(), 150) << "closed months in white";

    p.setEnabled(false);
    strip = grabOf(&p);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(shown(strip, &p, i), i >= 2 && i <= 5 ? kSilver : buttonFace()) << i;
    const QColor grey = ink(strip, &p, 2);
    EXPECT_LT(grey.red(), 192) << "grey captions";
    EXPECT_EQ(grey.red(), grey.blue());
}

// The 12-cell setters normalise their input. setEdno clamps to LastNo, and setEdno(2) followed by
// setStno(4) comes back ordered as 2 and 4, with the anchor and moving end matching. A negative
// start becomes 0. StMonNo reports codes: setStno(3) gives 4, cell 3's code, and EdMonNo 14 is
// cell 11's code.
TEST(TxKikanPanel12, SetKikanAndItsNormalisingSetters) {
    TxKikanPanel12 p;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cell(&p, i)->Caption(), std::to_string(i + 1)) << i;
    EXPECT_EQ(p.LastNo(), 11);

    setAprilMarch(p);
    const char* april[] = {"4", "5", "6", "7", "8", "9", "10", "11", "12", "1", "2", "3"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cell(&p, i)->Caption(), april[i]) << i;
    p.setStno(3);
    EXPECT_EQ(p.StMonNo(), 4);
    EXPECT_EQ(p.EdMonNo(), 14);

    p.SetKikan(99, d(2024, 4, 1), d(2024, 9, 30), d(2024, 4, 1));
    for (int i = 6; i < 12; ++i) {
        EXPECT_FALSE(cell(&p, i)->isEnabled()) << i;
        EXPECT_EQ(cell(&p, i)->Caption(), "") << i;
    }
    EXPECT_EQ(p.LastNo(), 5);
    p.setEdno(9);
    EXPECT_EQ(p.Edno(), 5);
    p.setEdno(2);
    p.setStno(4);
    EXPECT_EQ(p.Stno(), 2);
    EXPECT_EQ(p.Edno(), 4);
    EXPECT_EQ(p.Anchor(), 2);
    EXPECT_EQ(p.MovingEnd(), 4);
    p.setStno(-3);
    EXPECT_EQ(p.Stno(), 0);

    p.show();
    p.resize(300, 22);
    EXPECT_EQ(p.width(), 296);  // 12 × 24 + 8
}

// The button panel starts at 80 by 22 with four numbered buttons all selected. Entry in May
// disables the first quarter and selects 1–3, or 1 alone without ranges. Two buttons are 36 pixels
// each: (80 − 8) / 2.
TEST(TxKikanPanel4, QuartersAndHalvesOfTheEntry) {
    TxKikanPanel4 p;
    EXPECT_EQ(p.size(), QSize(80, 22));
    EXPECT_EQ(p.BtnCnt(), 4);
    EXPECT_EQ(p.Stno(), 0);
    EXPECT_EQ(p.Edno(), 3);
    EXPECT_EQ(p.FirstSelectable(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell(&p, i)->Caption(), std::to_string(i + 1));

    p.SetKikan(99, d(2024, 1, 1), d(2024, 12, 31), d(2024, 5, 1));
    EXPECT_FALSE(cell(&p, 0)->isEnabled());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(cell(&p, i)->isEnabled()) << i;
    EXPECT_EQ(p.Stno(), 1);
    EXPECT_EQ(p.Edno(), 3);

    p.setKikanMove(false);
    p.SetKikan(99, d(2024, 1, 1), d(2024, 12, 31), d(2024, 5, 1));
    EXPECT_EQ(p.Stno(), 1);
    EXPECT_EQ(p.Edno(), 1);

    TxKikanPanel4 halves;
    halves.setBtnCnt(2);
    EXPECT_EQ(cell(&halves, 0)->Caption(), "上");
    EXPECT_EQ(cell(&halves, 1)->Caption(), "下");
    EXPECT_FALSE(cell(&halves, 2)->isVisibleTo(&halves));
    EXPECT_EQ(halves.Edno(), 1);
    halves.SetKikan(99, d(2024, 1, 1), d(2024, 12, 31), d(2024, 7, 1));
    EXPECT_FALSE(cell(&halves, 0)->isEnabled());
    EXPECT_TRUE(cell(&halves, 1)->isEnabled());
    EXPECT_EQ(halves.Stno(), 1);
    EXPECT_EQ(halves.Edno(), 1);
    halves.show();
    const QImage strip = grabOf(&halves);
    EXPECT_EQ(shown(strip, &halves, 0), buttonFace());
    EXPECT_EQ(shown(strip, &halves, 1), kNavy);
    EXPECT_EQ(cell(&halves, 1)->width(), 36);

    // 3 is no button count.
    halves.setBtnCnt(3);
    // The refused count leaves the two buttons, their captions and the selection as they were.
    EXPECT_EQ(halves.BtnCnt(), 2);
    EXPECT_EQ(cell(&halves, 0)->Caption(), "上");
    EXPECT_EQ(halves.Stno(), 1);
}

// After the Shift moves settle at 1–2, each plain Right moves the anchor one button: 1 → 2 → 3,
// then it wraps back to the first selectable button, 1. Enter emits mouseUp and moves the focus
// on, as on the strips.
TEST(TxKikanPanel4, KeysStayBetweenTheEntryStartAndTheLastButton) {
    Strip<TxKikanPanel4> s;
    TxKikanPanel4& p = *s.panel;
    p.SetKikan(99, d(2024, 1, 1), d(2024, 12, 31), d(2024, 5, 1));
    QTest::keyClick(&p, Qt::Key_Left);
    EXPECT_EQ(p.Stno(), 1) << "Left from the first selectable button stays there";
    EXPECT_EQ(p.Edno(), 1);
    key(&p, Qt::Key_Right, Qt::ShiftModifier);
    key(&p, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyRelease(&p, Qt::Key_Shift);
    EXPECT_EQ(p.Stno(), 1);
    EXPECT_EQ(p.Edno(), 3);
    key(&p, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyRelease(&p, Qt::Key_Shift);
    EXPECT_EQ(p.Edno(), 2);
    QTest::keyClick(&p, Qt::Key_Right);
    QTest::keyClick(&p, Qt::Key_Right);
    QTest::keyClick(&p, Qt::Key_Right);
    EXPECT_EQ(p.Stno(), 1) << "Right past the last button starts again at the first selectable";
    QSignalSpy ups(&p, &TxKikanPanelBase::mouseUp);
    QTest::keyClick(&p, Qt::Key_Return);
    EXPECT_EQ(ups.count(), 1);
    EXPECT_TRUE(s.after->hasFocus());
}

namespace {
// A framework form holding the named panels.
struct PanelForm : TBSDI {
    // Panels are found by these object names. Only the 16- and 12-cell panels get the range mode;
    // the button panels keep their own.
    explicit PanelForm(bool kikanMove) {
        p16 = new TxKikanPanel16(this);
        p16->setObjectName("KikanPanel16");
        p12 = new TxKikanPanel12(this);
        p12->setObjectName("KikanPanel12");
        p4 = new TxKikanPanel4(this);
        p4->setObjectName("KikanPanel4");
        p2 = new TxKikanPanel4(this);
        p2->setObjectName("KikanPanel2");
        p2->setBtnCnt(2);
        for (TxKikanPanelBase* p : {static_cast<TxKikanPanelBase*>(p16), static_cast<TxKikanPanelBase*>(p12)})
            p->setKikanMove(kikanMove);
    }
    TxKikanPanel16* p16;
    TxKikanPanel12* p12;
    TxKikanPanel4* p4;
    TxKikanPanel4* p2;
};
// July is month 3 of this year: cell 4 of the 16-cell strip and cell 3 of the 12-cell strip, the
// Stno values expected below.
const TKikanContext kFourth{99, d(2024, 4, 1), d(2025, 3, 31), d(2024, 7, 1), 4};
} // namespace

// With ranges, the 16- and 12-cell panels select from the entry month to their last cell; without
// them, the entry cell alone. The button panels' Edno stays on their last button in both cases,
// since PanelForm leaves their range mode alone.
TEST(KikanSetup, SetsTheNamedPanelsFromTheOpenDataSet) {
    struct Case {
        bool kikanMove;
        int stno16, edno16, stno12, edno12;
    } cases[] = {{true, 4, 15, 3, 11}, {false, 4, 4, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kikanMove ? "ranges" : "single cells");
        PanelForm form(c.kikanMove);
        SetupKikanPanels(form, kFourth);
        EXPECT_EQ(form.p16->Stno(), c.stno16);
        EXPECT_EQ(form.p16->Edno(), c.edno16);
        EXPECT_EQ(cell(form.p16, 0)->Caption(), "4");
        EXPECT_EQ(form.p16->Period().Entry, d(2024, 7, 1));
        EXPECT_EQ(form.p12->Stno(), c.stno12);
        EXPECT_EQ(form.p12->Edno(), c.edno12);
        EXPECT_EQ(cell(form.p12, 0)->Caption(), "4");
        // The button panels only take the period: entry in July is the third quarter, the second half.
        EXPECT_EQ(form.p4->Stno(), 1);
        EXPECT_EQ(form.p4->Edno(), 3);
        EXPECT_EQ(form.p2->Stno(), 0);
        EXPECT_EQ(form.p2->Edno(), 1);
        EXPECT_EQ(form.p2->Period().Start, d(2024, 4, 1));
    }
}

// Nothing is created on a form without panels. A widget of another class under a panel's name is
// left as it is, and so is a panel whose class does not match its name, which keeps its default
// year and Stno 0.
TEST(KikanSetup, PassesOverMissingPanelsAndOtherClasses) {
    TBSDI empty;
    auto* edit = new QLineEdit("x", &empty);
    const qsizetype children = empty.findChildren<QObject*>().size();
    SetupKikanPanels(empty, kFourth);
    EXPECT_EQ(empty.findChildren<QObject*>().size(), children) << "nothing to find, nothing made";
    EXPECT_EQ(edit->text(), "x");

    TBSDI form;
    auto* label = new QLabel("x", &form);
    label->setObjectName("KikanPanel16");
    auto* twelve = new TxKikanPanel12(&form);
    twelve->setObjectName("KikanPanel4");  // a 12-cell panel under the 4-button name
    SetupKikanPanels(form, kFourth);
    EXPECT_EQ(label->text(), "x");
    EXPECT_EQ(twelve->Period().Start, TxKikanPanel12().Period().Start) << "left with its default year";
    EXPECT_EQ(twelve->Stno(), 0);

    // Through the form's own set-up, with the service installed: the open data set's values.
    const TACCINF saved = AccInf;
    AccInf.SIME = 20;
    AccInf.KISHU = d(2024, 4, 21);
    AccInf.KIMATU = d(2025, 4, 20);
    AccInf.KAISI = d(2024, 4, 21);
    AccInf.KAISINO = 2;
    {
        ScopedService<IKikanSetup> setup(std::make_unique<TKikanSetup>());
        PanelForm withService(true);
        withService.SetupKikanControls();
        // Closing day 20 from 2024/4/21 makes the first closing month end in May, so cell 0 reads
        // "5".
        EXPECT_EQ(cell(withService.p16, 0)->Caption(), "5");
        EXPECT_EQ(withService.p16->Stno(), 1);
        EXPECT_EQ(withService.p12->Stno(), 1);
    }
    AccInf = saved;
}

// After setupUi the panels carry the form's properties: range mode and settlement off on the
// 16-cell panel (so LastSelectable is 14), KakuteiMode on the 12-cell panel, and two buttons on
// KikanPanel2. With ranges off, setup selects only the entry cell 4.
TEST(KikanSetup, PanelsPromotedInAFormFileTakeTheirProperties) {
    QDialog form;
    Ui::KikanPanelsForm ui;
    ui.setupUi(&form);
    EXPECT_FALSE(ui.KikanPanel16->KikanMove());
    EXPECT_FALSE(ui.KikanPanel16->KESSAN());
    EXPECT_EQ(ui.KikanPanel16->LastSelectable(), 14) << "the settlement cell taken out of the default year";
    EXPECT_EQ(ui.KikanPanel16->BackColor(), 0x0000FFu);
    EXPECT_TRUE(ui.KikanPanel12->KakuteiMode());
    EXPECT_EQ(ui.KikanPanel2->BtnCnt(), 2);

    SetupKikanPanels(form, kFourth);
    EXPECT_EQ(ui.KikanPanel16->Stno(), 4);
    EXPECT_EQ(ui.KikanPanel16->Edno(), 4);
    EXPECT_EQ(cell(ui.KikanPanel16, 15)->Caption(), "") << "without the settlement";
    EXPECT_EQ(ui.KikanPanel12->Stno(), 3);
    EXPECT_EQ(ui.KikanPanel2->Stno(), 0);
    form.show();
    const QImage strip = grabOf(ui.KikanPanel16);
    // BackColor 0x0000FF paints as pure red, so the low byte of the value is the red channel.
    EXPECT_EQ(shown(strip, ui.KikanPanel16, 4), QColor(255, 0, 0)) << "the form's own selection colour";
}
