/*
 * Drives the era date edit inside a real, shown dialog and checks its layout, how it shows and
 * reads values in era or western reckoning, its input checks with their message boxes and focus
 * moves, its key and focus handling, its colours and its check on leaving. It then checks that
 * form setup passes the era setting and the era table to every such edit, and that a silent abort
 * from a button handler keeps a dialog open. Each fixture test builds a fresh window with a field
 * before and after the edit, and installs a fixed clock so results that depend on today do not
 * change. Message boxes are answered by a scripted UI service installed for the scope of each
 * check, and the tests read back the boxes it recorded.
 */
#include "ui/CorvelExDateEdit.h"
#include "ui/date_cases.h"

#include "common/one_box.h"
#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "platform/service.h"
#include "platform/system_colors.h"
#include "platform/uiservice_double.h"
#include "ui/KikanSetup.h"
#include "ui/SDI.h"
#include "ui/SilentAbort.h"
#include "ui/xPlButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace zr;

namespace {

using test::dt;

// Clock service whose Today is fixed when it is built, so year guesses in the edit do not depend
// on the real date.
class FixedClock : public IExDateClock {
public:
    explicit FixedClock(TDate today) : today_(today) {}
    TDate Today() override { return today_; }

private:
    TDate today_;
};

// A window with a field before and after one era date edit, shown and active, today in mid-2026.
class ExDateEditTest : public ::testing::Test {
public:
    // The window is shown and the test waits until it is active, because later focus checks need
    // an active window; the era table is loaded before the show so the era box already holds the
    // platform eras.
    void SetUp() override {
        window.resize(600, 200);
        before = new QLineEdit(&window);
        before->setObjectName("before");
        before->setGeometry(0, 0, 80, 24);
        edit = new TCorvelExDateEdit(&window);
        edit->move(0, 40);
        after = new QLineEdit(&window);
        after->setObjectName("after");
        after->setGeometry(0, 120, 80, 24);
        edit->LoadEraTable(ExPlatformEras());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Parts are found by object name among the edit's children; findChild returns nullptr when no
    // child has that name, so a renamed part crashes the test where it is first used.
    QLineEdit* field(const char* name) const { return edit->findChild<QLineEdit*>(name); }
    QComboBox* eraBox() const { return edit->findChild<QComboBox*>("EraBox"); }
    QWidget* part(const char* name) const { return edit->findChild<QWidget*>(name); }
    // Types the parts of a date as the operator would.
    void typeDate(const char* era, const char* y, const char* m, const char* dd) {
        // Picks the era by its shown text and sets the field texts directly rather than with key
        // events, so the edit's key filtering plays no part; an era missing from the box gives
        // index -1, an empty choice.
        eraBox()->setCurrentIndex(eraBox()->findText(QString::fromUtf8(era)));
        for (auto [name, text] : {std::pair{"YearField", y}, {"MonthField", m}, {"DayField", dd}}) {
            field(name)->setText(QString::fromUtf8(text));
        }
    }

    // Declared before the window so the clock service is installed before any widget exists, and
    // removed only after the window and its edit are destroyed, since members are destroyed in
    // reverse order.
    ScopedService<IExDateClock> clock{std::make_unique<FixedClock>(date::encode(2026, 6, 15))};
    QDialog window;
    QLineEdit* before = nullptr;
    TCorvelExDateEdit* edit = nullptr;
    QLineEdit* after = nullptr;
};

// First x past the right edge of w in its parent's coordinates; the layout checks compare each
// neighbour's position against it.
int right(const QWidget* w) { return w->x() + w->width(); }

} // namespace

// Row height is the font height plus 8. The year field starts 2 pixels inside the era box, and
// each next field starts 3 pixels inside the label before it; for example, a label ending at x=100
// puts the next field at x=97.
TEST_F(ExDateEditTest, TheDefaultEditShowsEraYearMonthDayInOneRowOverlappingByThreePixels) {
    const QFontMetrics fm(edit->font());
    const int h = fm.height() + 8;
    QWidget* era = part("EraBox");
    EXPECT_EQ(era->geometry(), QRect(0, 0, fm.horizontalAdvance("0000") + 26, h));
    EXPECT_EQ(part("YearField")->x(), right(era) - 2);
    const char* order[] = {"Year", "Month", "Day"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(order[i]);
        QWidget* f = part((std::string(order[i]) + "Field").c_str());
        auto* l = edit->findChild<TCorvelExDateEditLabel*>((std::string(order[i]) + "Label").c_str());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->y(), 0);
        EXPECT_EQ(f->height(), h);
        EXPECT_EQ(f->width(), fm.horizontalAdvance("00") + 16);
        EXPECT_EQ(l->x(), right(f));
        EXPECT_EQ(l->width(), fm.horizontalAdvance(l->Caption()) + 14);
        if (i < 2) {
            EXPECT_EQ(part((std::string(order[i + 1]) + "Field").c_str())->x(), right(l) - 3);
        }
    }
    EXPECT_EQ(edit->findChild<TCorvelExDateEditLabel*>("YearLabel")->Caption(), QStringLiteral("年"));
    EXPECT_EQ(edit->findChild<TCorvelExDateEditLabel*>("DayLabel")->Caption(), QStringLiteral("日"));
    EXPECT_EQ(edit->size(), QSize(right(part("DayLabel")), h));
    // Era years take two digits; switching to both reckonings widens the year field to four and
    // puts the western entry first in the box.
    EXPECT_EQ(field("YearField")->maxLength(), 2);
    for (const char* hidden : {"AmPmBox", "HourField", "HourLabel", "MinuteField", "SecondField"})
        EXPECT_FALSE(part(hidden)->isVisible()) << hidden;

    edit->SetGengo(rsBoth);
    EXPECT_EQ(field("YearField")->maxLength(), 4);
    EXPECT_EQ(field("YearField")->width(), fm.horizontalAdvance("0000") + 20);
    EXPECT_EQ(eraBox()->itemText(0), QStringLiteral("西暦"));
}

TEST_F(ExDateEditTest, TheOtherStylesLayOutTheirParts) {
    // RowHeight is read once, before any style change, and used as the height of each row in the
    // checks below.
    const int h = edit->RowHeight();
    // Date and time on two rows.
    edit->SetEditStyle(desYearMonthDayHMS);
    // A negative space width puts the time on a second row 4 pixels below the date; a positive one
    // keeps a single row with that gap after the day label.
    edit->SetSpaceWidth(-4);
    EXPECT_EQ(part("HourField")->pos(), QPoint(0, h + 4));
    EXPECT_EQ(part("SecondLabel")->y(), h + 4);
    EXPECT_EQ(edit->height(), 2 * h + 4);
    EXPECT_GE(edit->width(), right(part("DayLabel")));
    // On one row the time follows the day label after the space.
    edit->SetSpaceWidth(7);
    EXPECT_EQ(part("HourField")->pos(), QPoint(right(part("DayLabel")) + 7, 0));
    EXPECT_EQ(edit->height(), h);

    // AM/PM, hour and minute.
    edit->SetEditStyle(desHourMinute);
    edit->SetEditAmpm(true);
    QWidget* ampm = part("AmPmBox");
    EXPECT_TRUE(ampm->isVisible());
    EXPECT_EQ(ampm->pos(), QPoint(0, 0));
    EXPECT_EQ(part("HourField")->x(), right(ampm) - 2);
    EXPECT_EQ(part("HourLabel")->x(), right(part("HourField")));
    EXPECT_EQ(part("MinuteField")->x(), right(part("HourLabel")) - 3);
    EXPECT_EQ(edit->width(), right(part("MinuteLabel")));
    for (const char* hidden : {"EraBox", "YearField", "DayLabel", "SecondField", "SecondLabel"})
        EXPECT_FALSE(part(hidden)->isVisible()) << hidden;

    // Year and month: the labels sit 2 pixels into their fields, the day is the first and hidden.
    edit->SetEditStyle(desYearMonth);
    // In this style the day field is hidden but holds 1.
    EXPECT_EQ(part("YearLabel")->x(), right(part("YearField")) - 2);
    EXPECT_FALSE(part("DayField")->isVisible());
    EXPECT_EQ(field("DayField")->text(), QStringLiteral("1"));
}

TEST_F(ExDateEditTest, ValuesAreShownAndReadInTheirReckoning) {
    // 2019-05-01 is shown as year 1 of the era that begins that day, while the date typed next,
    // the day before, reads back under the previous era as year 31.
    edit->SetDateTime(dt(2019, 5, 1));
    EXPECT_EQ(eraBox()->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(field("YearField")->text(), QStringLiteral("1"));
    EXPECT_EQ(field("MonthField")->text(), QStringLiteral("5"));
    EXPECT_EQ(field("DayField")->text(), QStringLiteral("1"));

    typeDate("平成", "31", "4", "30");
    EXPECT_DOUBLE_EQ(edit->DateTime(), dt(2019, 4, 30));
    EXPECT_EQ(eraBox()->currentText(), QStringLiteral("平成"));

    // Western years with two digits take this century.
    edit->SetEditGengo(false);
    edit->SetYeardigit(yddigit2);
    EXPECT_EQ(field("YearField")->text(), QStringLiteral("19"));
    field("YearField")->setText("24");
    EXPECT_DOUBLE_EQ(edit->DateTime(), dt(2024, 4, 30));

    // An empty edit reads as 0.
    for (const char* f : {"YearField", "MonthField", "DayField"})
        field(f)->clear();
    // With CanEmpty as constructed, three empty fields read as 0 and raise no error.
    EXPECT_EQ(edit->DateTime(), 0);

    // A limit set later limits the value at once, silently.
    edit->SetEditGengo(true);
    edit->SetGengo(rsWareki);
    edit->SetDateTime(dt(2019, 5, 15));
    // Trace: 2019-05-15 is below the minimum 2020-01-01, so the fields move to era year 2, month
    // 1, and the read gives the minimum itself.
    edit->SetMinDate(dt(2020, 1, 1));
    EXPECT_EQ(field("YearField")->text(), QStringLiteral("2"));
    EXPECT_EQ(field("MonthField")->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(edit->DateTime(), dt(2020, 1, 1));
}

TEST_F(ExDateEditTest, TheEraBoxOffersTheErasBetweenTheLimits) {
    // The limits 2000 to 2024 span two eras, so only those two stay in the box, newest first; the
    // western entry, when shown, comes before them.
    edit->SetMinDate(dt(2000, 1, 1));
    edit->SetMaxDate(dt(2024, 1, 1));
    QStringList items;
    for (int i = 0; i < eraBox()->count(); ++i)
        items << eraBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{"令和", "平成"}));
    edit->SetGengo(rsBoth);
    items.clear();
    for (int i = 0; i < eraBox()->count(); ++i)
        items << eraBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{"西暦", "令和", "平成"}));
}

TEST_F(ExDateEditTest, AWrongInputShowsItsBoxFocusesThePartAndAbortsSilently) {
    // Each case types a wrong input and then reads the value under a scripted UI that answers OK.
    // It expects the error code, an information box with the given caption and text as checked by
    // IsOneBox, and the focus on the part to correct.
    struct Case {
        const char* name;
        std::function<void(ExDateEditTest&)> type;
        std::uint16_t code;
        const char* message;
        const char* focus;
    } cases[] = {
        {"month 13", [](ExDateEditTest& t) { t.typeDate("令和", "6", "13", "1"); }, exErrDate,
         "日付が正しくありません（変換できません）．　　", "YearField"},
        {"only the day empty", [](ExDateEditTest& t) { t.typeDate("令和", "6", "4", ""); }, exErrEmptyDay,
         "空白の入力欄があります．　　", "DayField"},
        {"all empty, CanEmpty off",
         [](ExDateEditTest& t) {
             // With CanEmpty off, an all-empty edit is an error rather than a read of 0; the loop
             // turns it back on for the next case.
             t.edit->CanEmpty = false;
             t.typeDate("令和", "", "", "");
         },
         exErrAllEmpty, "入力欄が全て空白です．　　", "EraBox"},
        {"minute 60",
         [](ExDateEditTest& t) {
             t.edit->SetEditStyle(desHourMinute);
             t.field("HourField")->setText("10");
             t.field("MinuteField")->setText("60");
         },
         exErrTime, "時刻の入力可能な値は23時59分59秒までです．　　", "MinuteField"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the date style, with CanEmpty on and the focus outside the edit,
        // so the focus check shows that the edit moved it.
        edit->SetEditStyle(desYearMonthDay);
        edit->CanEmpty = true;
        after->setFocus();
        c.type(*this);
        // A new scripted UI is made for each case and removed at the end of the iteration, so each
        // case sees only its own boxes.
        ScopedScriptedUi scripted;
        scripted->answer(mrOk);
        EXPECT_THROW(edit->DateTime(), ESilentAbort);
        EXPECT_EQ(edit->ErrorCode(), c.code);
        EXPECT_TRUE(IsOneBox(*scripted, {.type = MsgDlgType::Information, .caption = "日付時刻入力", .text = c.message}));
        EXPECT_EQ(QApplication::focusWidget(), part(c.focus));
    }
    // Without DisplayError no box, the focus all the same.
    edit->DisplayError = false;
    edit->SetEditStyle(desYearMonthDay);
    // February 30 fails conversion just like month 13, and the focus goes to the year field as in
    // that case.
    typeDate("令和", "6", "2", "30");
    after->setFocus();
    EXPECT_THROW(edit->DateTime(), ESilentAbort);
    EXPECT_EQ(QApplication::focusWidget(), part("YearField"));
}

TEST_F(ExDateEditTest, AssignedValuesThatCannotBeShownAndMidnightTimes) {
    {
        ScopedScriptedUi scripted;
        scripted->answer(mrOk);
        // NaN cannot be shown as a date, so assigning it gives the bad-value code with its box and
        // aborts silently.
        EXPECT_THROW(edit->SetDateTime(std::numeric_limits<double>::quiet_NaN()), ESilentAbort);
        EXPECT_EQ(edit->ErrorCode(), exErrBadValue);
        EXPECT_TRUE(IsOneBox(*scripted, {.caption = "日付時刻入力", .text = "正しくない日付時刻型の値がセットされました．　　"}));
    }
    edit->SetEditStyle(desHourMinute);
    // In the hour-minute style, 9:30 on any day shows its time; a value with no time part,
    // midnight, shows empty fields and reads back as 0.
    edit->SetDateTime(dt(2024, 4, 1) + date::encodeTime(9, 30, 0));
    EXPECT_EQ(field("HourField")->text(), QStringLiteral("9"));
    EXPECT_EQ(field("MinuteField")->text(), QStringLiteral("30"));
    edit->SetDateTime(dt(2024, 4, 1));
    EXPECT_EQ(field("HourField")->text(), QString());
    EXPECT_EQ(field("MinuteField")->text(), QString());
    EXPECT_EQ(edit->DateTime(), 0);
}

TEST_F(ExDateEditTest, KeysActOnThePartsAsOneControl) {
    QLineEdit* year = field("YearField");
    year->setFocus();
    // Only digits get through, so a1/b2 leaves 12; Backspace still acts on the filtered text.
    QTest::keyClicks(year, "a1/b2");
    EXPECT_EQ(year->text(), QStringLiteral("12"));
    QTest::keyClick(year, Qt::Key_Backspace);
    EXPECT_EQ(year->text(), QStringLiteral("1"));
    // Committed text of an input method is filtered like typed keys.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あ3"));
    QCoreApplication::sendEvent(year, &commit);
    EXPECT_EQ(year->text(), QStringLiteral("13"));

    // A letter does not choose an era; Delete empties the box and says so once.
    eraBox()->setFocus();
    // Index 1 is chosen first so that Delete has something to empty.
    eraBox()->setCurrentIndex(1);
    QTest::keyClicks(eraBox(), "r");
    EXPECT_EQ(eraBox()->currentIndex(), 1);
    QSignalSpy changes(edit, &TCorvelExDateEdit::OnChange);
    // Delete sets index -1 and raises OnChange once with the era box as sender; a second Delete on
    // the empty box raises nothing more.
    QTest::keyClick(eraBox(), Qt::Key_Delete);
    EXPECT_EQ(eraBox()->currentIndex(), -1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QWidget*>(), eraBox());
    QTest::keyClick(eraBox(), Qt::Key_Delete);
    EXPECT_EQ(changes.count(), 1);

    // Down opens the list; Enter in it chooses and moves on.
    QTest::keyClick(eraBox(), Qt::Key_Down);
    ASSERT_TRUE(eraBox()->view()->isVisible());
    QTest::keyClick(eraBox()->view(), Qt::Key_Down);
    // Return in the open list closes it, takes the highlighted era and moves the focus on to the
    // year field.
    QTest::keyClick(eraBox()->view(), Qt::Key_Return);
    EXPECT_FALSE(eraBox()->view()->isVisible());
    EXPECT_EQ(eraBox()->currentText(), QStringLiteral("平成"));
    EXPECT_EQ(QApplication::focusWidget(), year);

    // Enter moves on from the day, Shift+Enter back; with EnterNext off the focus stays.
    QLineEdit* day = field("DayField");
    day->setFocus();
    // Enter passes the focus out of the edit to the next widget in tab order; Shift+Enter moves
    // back to the previous part.
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), after);
    day->setFocus();
    QTest::keyClick(day, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), field("MonthField"));
    edit->EnterNext = false;
    day->setFocus();
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), day);

    // Keys come out of the edit with the part as sender.
    QSignalSpy presses(edit, &TCorvelExDateEdit::OnKeyPress);
    // A digit key is reported through OnKeyPress, with the part that received it, not the edit, as
    // the first argument.
    QTest::keyClick(day, Qt::Key_5);
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(0).value<QWidget*>(), day);
}

TEST_F(ExDateEditTest, TheEditPassesItsFocusOnAndTabWalksTheParts) {
    // Focus given to the edit goes to its first shown part: the era box, or the year field when
    // the era box is off. A disabled edit does not take the focus, so it stays on the field
    // before.
    edit->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), eraBox());
    QTest::keyClick(eraBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), field("YearField"));
    edit->SetEditGengo(false);
    before->setFocus();
    edit->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), field("YearField"));
    edit->setEnabled(false);
    before->setFocus();
    edit->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(ExDateEditTest, ColoursFollowTheEnabledStateAndTheFocus) {
    // Disabled parts get the system gray-text colour as background and white text; enabled ones
    // get a white background.
    const QColor gray = ColorToQColor(clGrayText, edit->palette());
    edit->setEnabled(false);
    for (const char* name : {"EraBox", "YearField", "MonthField", "DayField"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(part(name)->palette().color(QPalette::Base), gray);
        EXPECT_EQ(part(name)->palette().color(QPalette::Text), QColor(Qt::white));
    }
    EXPECT_FALSE(eraBox()->isEnabled());
    edit->setEnabled(true);
    EXPECT_EQ(field("YearField")->palette().color(QPalette::Base), QColor(Qt::white));
    // FocusedColor is in BGR order, so 0x80FFFF gives red FF, green FF, blue 80; only the part
    // that holds the focus is painted in it.
    edit->FocusedColor = 0x80FFFF; // $00BBGGRR: a light yellow
    field("MonthField")->setFocus();
    EXPECT_EQ(field("MonthField")->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
    field("DayField")->setFocus();
    EXPECT_EQ(field("MonthField")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(field("DayField")->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x80));
}

TEST_F(ExDateEditTest, ExitCheckChecksWhenTheFocusLeavesTheEdit) {
    // ExitCheck validates only when the focus leaves the edit as a whole; moves between its own
    // parts raise no box.
    edit->ExitCheck = true;
    typeDate("令和", "6", "13", "1");
    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    field("DayField")->setFocus();
    field("YearField")->setFocus(); // within the edit: no check
    // Lets any queued focus handling run before the boxes are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(scripted->boxes().size(), 0u);
    {
        // A window opened above the form (a box, say) takes the focus without leaving the edit.
        QDialog above;
        above.show();
        above.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&above));
        QCoreApplication::processEvents();
        EXPECT_EQ(scripted->boxes().size(), 0u);
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Leaving for the after field runs the check on month 13: the box is shown and the focus is
    // pulled back to the year field, which QTRY_COMPARE waits for while it processes events.
    after->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field("YearField")));
    EXPECT_TRUE(IsOneBox(*scripted, {.text = "日付が正しくありません（変換できません）．　　"}));
}

TEST(SetupExDateEdits, EveryEraDateEditOfAFormTakesTheEraSettingAndTheTable) {
    const TGengoArray table = ExPlatformEras();
    // When the era setting is on, the edits start with the era box off, so the result shows the
    // setup changed them; b sits inside a panel to show that edits below the form's direct
    // children are reached too.
    for (bool wareki : {true, false}) {
        SCOPED_TRACE(wareki);
        QDialog form;
        auto* panel = new QWidget(&form);
        auto* a = new TCorvelExDateEdit(&form);
        auto* b = new TCorvelExDateEdit(panel);
        if (wareki) {
            a->SetEditGengo(false);
            b->SetEditGengo(false);
        }
        SetupExDateEdits(form, wareki, table);
        for (TCorvelExDateEdit* e : {a, b}) {
            EXPECT_EQ(e->EditGengo(), wareki);
            EXPECT_EQ(e->Gengo(), wareki ? rsWareki : rsSeireki);
            EXPECT_TRUE(e->UseWarekiTable());
            EXPECT_EQ(e->ShownEras().size(), table.size());
            EXPECT_EQ(e->EraBox()->itemText(0), wareki ? QStringLiteral("令和") : QStringLiteral("西暦"));
            // The era box is hidden exactly when western display is chosen.
            EXPECT_EQ(e->EraBox()->isHidden(), !wareki);
        }
    }
}

TEST(SetupExDateEdits, TheFormsSetUpGivesEveryEraDateEditTheOperatorsEraDisplayAndTheSystemsTable) {
    // A system era table of its own, so that the edits show it was this one they loaded.
    const TSystemDef savedSysDef = SysDef;
    const TGengoArray savedTable = uAccDateCmp::GengoArray;
    uAccDateCmp::GengoArray = ExPlatformEras();
    // One extra era starting in 2030 is put first, giving six shown eras; it is first in the box
    // in era mode and second, after the western entry, otherwise.
    uAccDateCmp::GengoArray.insert(uAccDateCmp::GengoArray.begin(), {"新元", "N", date::encode(2030, 1, 1), 2030});
    {
        // The real TKikanSetup is installed as the IKikanSetup service for the scope of the loop,
        // and each form runs SetupKikanControls with it.
        ScopedService<IKikanSetup> setup(std::make_unique<TKikanSetup>());
        for (int wareki : {1, 0}) {
            SCOPED_TRACE(wareki);
            // With WarekiDisp at 1 the edits are expected to end in era mode; at 0, in western
            // mode.
            SysDef.WarekiDisp = wareki;
            TBSDI form(nullptr, bsDialog);
            auto* a = new TCorvelExDateEdit(&form);
            auto* b = new TCorvelExDateEdit(new QWidget(&form));
            form.SetupKikanControls();
            for (TCorvelExDateEdit* e : {a, b}) {
                EXPECT_EQ(e->EditGengo(), wareki == 1);
                EXPECT_EQ(e->Gengo(), wareki ? rsWareki : rsSeireki);
                EXPECT_EQ(e->ShownEras().size(), 6u);
                EXPECT_EQ(e->EraBox()->itemText(wareki ? 0 : 1), QStringLiteral("新元"));
            }
        }
    }
    uAccDateCmp::GengoArray = savedTable;
    SysDef = savedSysDef;
}

TEST(SilentAbort, AButtonWhoseHandlerAbortsLeavesTheDialogOpenWithoutAResult) {
    // The OK button's click handler throws ESilentAbort; the abort must leave the dialog open with
    // no modal result, both for a click and for F12, which is tied to the button through
    // F12Button.
    TBSDI form(nullptr, bsDialog);
    auto* ok = new TxPlButton(&form);
    ok->ModalResult = mrOk;
    int runs = 0;
    ok->OnClick = [&runs](QObject*) {
        ++runs;
        throw ESilentAbort();
    };
    form.F12Button = ok;
    form.InitOK = true;
    // The checks run from a zero-delay timer so that they happen inside exec's event loop while
    // the dialog is modal; done(mrCancel) then ends it so exec returns.
    QTimer::singleShot(0, &form, [&] {
        ok->Click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult, mrNone);
        QTest::keyClick(&form, Qt::Key_F12);
        EXPECT_TRUE(form.isVisible());
        form.done(mrCancel);
    });
    EXPECT_EQ(form.exec(), mrCancel);
    // Two runs: one from the click and one from F12.
    EXPECT_EQ(runs, 2);
}
