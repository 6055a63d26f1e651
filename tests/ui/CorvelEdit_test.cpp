/*
 * Drives TCorvelEdit with real keys, input-method events, pastes and focus changes inside a
 * three-control dialog. It also checks the free rule functions the edit uses, which take text and
 * settings and return the outcome without any widget. The cases cover the characters each edit
 * style accepts, sign toggling and zero keys, and display formats applied while typing or on
 * leaving. They also cover a length limit counted in CP932 bytes, the auto-next result, key styles
 * that move the focus, input-method state, paste blocking, kana capture, and brush, alignment and
 * mouse events. Every widget check builds a fresh EditRow, so focus and settings start from
 * scratch.
 */
#include "ui/CorvelEdit.h"

#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zr;

namespace {

// A dialog with three controls in tab order: before, the edit under test, after.
struct EditRow : QDialog {
    // The controls are stacked in creation order, which is also their tab order. The dialog is
    // waited on until it is the active window, so that focus changes take effect, and then the
    // edit takes the focus.
    EditRow() {
        before = new QLineEdit(this);
        edit = new TCorvelEdit(this);
        after = new QLineEdit(this);
        before->setGeometry(0, 0, 80, 22);
        edit->setGeometry(0, 30, 160, 22);
        after->setGeometry(0, 60, 80, 22);
        show();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        edit->setFocus();
    }
    QLineEdit* before;
    TCorvelEdit* edit;
    QLineEdit* after;
};

// This is what an input method sends when it finishes: a commit string with no composition, which
// reaches the edit without any key event.
void commit(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

// A composition in progress with no formatting attributes. An empty string ends the composition,
// as the input-method test shows.
void preedit(QWidget* w, const QString& text) {
    QInputMethodEvent e(text, {});
    QCoreApplication::sendEvent(w, &e);
}

// Types each character as a key of its own (QTest's key clicks take only Latin-1).
void typeText(QWidget* w, const QString& text) {
    // Key_unknown carries the character as the event text, so the edit sees only the text of the
    // key.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Clears any selection and puts the caret at the end so that typed keys append. With empty keys it
// only places the caret.
void typeAtEnd(TCorvelEdit* e, const QString& keys) {
    e->deselect();
    e->setCursorPosition(static_cast<int>(e->text().size()));
    QTest::keyClicks(e, keys);
}

// Exactly 40 one-byte characters, which is the full limit in the length test.
const QString k40Ascii = QString(40, QLatin1Char('x'));

} // namespace

TEST(TCorvelEditRules, CharactersAllowedByStyle) {
    struct Case {
        TEditStyle style;
        bool digit, minus, point, letter, kana;
    } cases[] = {
        {esNone, true, true, true, true, true},
        {esNumeric, true, false, false, false, false},
        {esFloat, true, false, true, false, false},
        {esNumericMinus, true, true, false, false, false},
        {esFloatMinus, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        EXPECT_EQ(CorvelCharAllowed(c.style, U'7'), c.digit);
        EXPECT_EQ(CorvelCharAllowed(c.style, U'-'), c.minus);
        EXPECT_EQ(CorvelCharAllowed(c.style, U'.'), c.point);
        EXPECT_EQ(CorvelCharAllowed(c.style, U'a'), c.letter);
        EXPECT_EQ(CorvelCharAllowed(c.style, U'あ'), c.kana);
        // 8, 9 and 27 are Backspace, Tab and Escape, which pass in every style.
        for (char32_t always : {8, 9, 27})
            EXPECT_TRUE(CorvelCharAllowed(c.style, always));

        // The same through the widget: typed, and committed by the input method.
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->EditStyle = c.style;
        struct Typed {
            QString start, key;
            bool allowed;
            QString after;
        } typed[] = {
            {"", "7", c.digit, "7"},
            {"", "-", c.minus, "-"},
            {"1", ".", c.point, "1."},
            {"", "a", c.letter, "a"},
        };
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.key.toStdString());
            e->setText(t.start);
            typeAtEnd(e, t.key);
            // A refused key leaves the start text untouched.
            EXPECT_EQ(e->text(), t.allowed ? t.after : t.start);
        }
        e->setText("");
        commit(e, QStringLiteral("あ"));
        EXPECT_EQ(e->text(), c.kana ? QStringLiteral("あ") : QString()) << "committed";
        e->setText("12");
        // Empty keys only move the caret to the end, so Backspace removes the last digit.
        typeAtEnd(e, "");
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "1") << "Backspace";
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_TRUE(row.after->hasFocus()) << "Tab passes and moves on";
        e->setFocus();
        // Escape must neither change the text nor raise OnChange.
        QSignalSpy changed(e, &TCorvelEdit::OnChange);
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_EQ(e->text(), "1") << "Esc types nothing";
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST(TCorvelEditRules, MinusTogglesTheSignOfANonZeroAmount) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    e->EditStyle = esNumericMinus;
    // A minus on a non-zero amount toggles the sign instead of being typed. The separators are
    // dropped, so 1,234 becomes -1234 with the caret at the end (5). A second minus with the caret
    // at 1 gives 1234, and the caret moves to 4.
    e->setText("1,234");
    typeAtEnd(e, "-");
    EXPECT_EQ(e->text(), "-1234");
    EXPECT_EQ(e->cursorPosition(), 5);
    e->setCursorPosition(1);
    QTest::keyClicks(e, "-");
    EXPECT_EQ(e->text(), "1234");
    EXPECT_EQ(e->cursorPosition(), 4) << "the caret goes to the end";
    // With amount 0, or with empty text, the minus is typed normally, here replacing the selected
    // text.
    for (const char* zero : {"0", ""}) {
        SCOPED_TRACE(zero);
        e->setText(zero);
        e->selectAll();
        QTest::keyClicks(e, "-");
        EXPECT_EQ(e->text(), "-") << "with amount 0 the minus is typed";
    }
    TCorvelSettings s;
    s.EditStyle = esFloatMinus;
    // The same rule without a widget. CorvelKeyPress answers Replace with the new text for 12.5.
    // It answers Type, meaning the key is typed normally, for 0 and for text that reads as no
    // number.
    const TCorvelKeyOutcome o = CorvelKeyPress({"12.5", 4, 4, 0}, U'-', false, s, {});
    EXPECT_EQ(o.kind, TCorvelKeyOutcome::Replace);
    EXPECT_EQ(o.text, "-12.5");
    EXPECT_EQ(CorvelKeyPress({"0", 1, 1, 0}, U'-', false, s, {}).kind, TCorvelKeyOutcome::Type);
    EXPECT_EQ(CorvelKeyPress({"abc", 3, 3, 0}, U'-', false, s, {}).kind, TCorvelKeyOutcome::Type)
        << "an unreadable text is amount 0";
}

// Zero keys make one key type 00 (SetZero2Key) or 000 (SetZero3Key) in numeric styles. So + bound
// to two zeros turns 3 into 300, and / bound to three zeros turns 5 into 5000. In esFloat the
// point stays a point even when bound, and it is refused in empty text or when the text already
// has one. A minus bound to two zeros is still a minus where minus is allowed, and types 00 only
// where it is refused. esNone ignores all bindings.
TEST(TCorvelEditRules, ZeroKeysAndTheDecimalPoint) {
    struct Case {
        const char* name;
        TEditStyle style;
        TZeroKey zero2, zero3;
        const char* start;
        const char* keys;
        const char* after;
    } cases[] = {
        {"zkDot types 000", esNumericMinus, zkNone, zkDot, "12", ".", "12000"},
        {"point in esFloat", esFloat, zkNone, zkDot, "12", ".", "12."},
        {"point into empty", esFloat, zkNone, zkNone, "", ".", ""},
        {"second point", esFloat, zkNone, zkNone, "1.5", ".", "1.5"},
        {"zkPlus types 00", esNumeric, zkPlus, zkNone, "3", "+", "300"},
        {"zkMinus stays minus", esNumericMinus, zkMinus, zkNone, "", "-", "-"},
        {"zkMinus where minus is refused", esNumeric, zkMinus, zkNone, "4", "-", "400"},
        {"zkSlash three", esFloat, zkNone, zkSlash, "5", "/", "5000"},
        {"no zero keys in esNone", esNone, zkPlus, zkDot, "a", "+.", "a+."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->EditStyle = c.style;
        e->SetZero2Key(c.zero2);
        e->SetZero3Key(c.zero3);
        e->setText(c.start);
        typeAtEnd(e, c.keys);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.after));
    }
}

// Currency holds the value times 10000, so 12345000 is 1234.5. Rounding is half away from zero at
// the format's last digit: 5000 (0.5) gives 1, 4999 gives 0, and -50 (-0.005) gives -0.01. A
// negative that rounds to zero prints 0 with no sign. Optional # digits print nothing for 0, so
// #,### gives empty text, and 000 pads 7 to 007.
TEST(TCorvelEditRules, DisplayFormat) {
    struct Case {
        const char* format;
        Currency value;
        const char* text;
    } cases[] = {
        {"#,##0", 12345000, "1,235"},      // 1234.5 rounds half away from zero
        {"#,##0", -12345000, "-1,235"},
        {"#,##0", -4000, "0"},             // -0.4: never "-0"
        {"#,##0", 0, "0"},
        {"#,##0", 12345678901230000, "1,234,567,890,123"},
        {"#,##0", 4999, "0"},
        {"#,##0", 5000, "1"},
        {"0", 12345000, "1235"},
        {"#,##0.00", 12345000, "1,234.50"},
        {"#,##0.##", 12345000, "1,234.5"},
        {"#,##0.##", -12346, "-1.23"},
        {"#,##0.##", -50, "-0.01"},
        {"#,##0.##", -49, "0"},
        {"0.000000", 15, "0.001500"},
        {"#,###", 0, ""},
        {"000", 70000, "007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
    // CorvelApplyOutputFormat reads the text as a number and then formats it. Commas anywhere are
    // ignored, so 1,2,3,4 is 1234. Empty text, a lone minus, letters and a 20-digit number all
    // read as 0.
    TCorvelSettings s;
    s.EditStyle = esNumericMinus;
    s.OutputFormat = "#,##0";
    struct Text {
        const char* in;
        const char* out;
    } texts[] = {{"1234.5", "1,235"}, {"-1234.5", "-1,235"}, {"-0.4", "0"}, {"abc", "0"},
                 {"1,2,3,4", "1,234"}, {"", "0"}, {"-", "0"}, {"99999999999999999999", "0"}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.in);
        EXPECT_EQ(CorvelApplyOutputFormat(t.in, s), QString::fromUtf8(t.out));
    }
    // With AllowBlank, empty text stays empty instead of becoming 0, and esNone returns its text
    // unformatted.
    s.AllowBlank = true;
    EXPECT_EQ(CorvelApplyOutputFormat("", s), "");
    s.EditStyle = esNone;
    EXPECT_EQ(CorvelApplyOutputFormat("1234", s), "1234") << "esNone keeps its text";
}

TEST(TCorvelEdit, CommaFormatsWhileTypingWithTheCaretAfterTheLastDigit) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    e->EditStyle = esNumericMinus;
    e->OutputFormat = "#,##0";
    // With SetComma the format is applied after every key and the caret is put after the last
    // digit. So the fourth digit shows 1,234 with the caret at 5, and Backspace there leaves 123
    // with the caret at 3.
    e->SetComma(true);
    e->SetMaxLength(11);
    e->setText("");
    const char* shown[] = {"1", "12", "123", "1,234"};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(e, static_cast<char>('1' + i));
        EXPECT_EQ(e->text(), shown[i]);
        EXPECT_EQ(e->cursorPosition(), e->text().size());
    }
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "123");
    EXPECT_EQ(e->cursorPosition(), 3);

    // Eleven digits fit while the separators are shown; a twelfth is refused.
    e->setText("");
    QTest::keyClicks(e, "123456789012");
    EXPECT_EQ(e->text(), "12,345,678,901");
    // A committed digit is refused like a typed one, so the limit holds for input-method text as
    // well.
    commit(e, "5");
    EXPECT_EQ(e->text(), "12,345,678,901");
    e->selectAll();
    QTest::keyClicks(e, "9");
    EXPECT_EQ(e->text(), "9") << "a selection makes room";
}

TEST(TCorvelEdit, WithoutCommaTheFormatIsShownOnLeavingAndRemovedOnEntering) {
    // Without comma the formatted text is shown only while the edit lacks focus. Entering by mouse
    // strips the separators and selects all, and leaving formats the text again. Leaving with
    // empty text gives 0 unless AllowBlank keeps it empty.
    for (bool allowBlank : {false, true}) {
        SCOPED_TRACE(allowBlank);
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->EditStyle = esNumeric;
        e->OutputFormat = "#,##0";
        e->AllowBlank = allowBlank;
        row.after->setFocus();
        // The text is set while the focus is elsewhere, so the entering step has separators to
        // remove.
        e->setText("1,234");
        e->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(e->text(), "1234");
        EXPECT_EQ(e->selectedText(), "1234");
        row.after->setFocus();
        EXPECT_EQ(e->text(), "1,234");
        e->setFocus();
        e->clear();
        row.after->setFocus();
        EXPECT_EQ(e->text(), allowBlank ? "" : "0");
    }
}

TEST(TCorvelEdit, LengthCountsCp932BytesAndCutsAtACharacterBoundary) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    // SetMaxLength counts CP932 bytes, one for ASCII and two for hiragana. So 40 x's are full, 20
    // of あ fill the limit, and the 21st is refused.
    e->SetMaxLength(40);
    QTest::keyClicks(e, k40Ascii + "y");
    EXPECT_EQ(e->text(), k40Ascii);
    e->clear();
    for (int i = 0; i < 21; ++i)
        commit(e, QStringLiteral("あ"));
    EXPECT_EQ(e->text(), QString(20, QChar(u'あ')));
    // 38 bytes leave room for one two-byte character, so of あいう only あ enters (38 + 2 = 40). With
    // 39 bytes, あ would make 41 and nothing enters.
    e->setText(QString(38, QLatin1Char('x')));
    commit(e, QStringLiteral("あいう"));
    EXPECT_EQ(e->text(), QString(38, QLatin1Char('x')) + QStringLiteral("あ"));
    e->setText(QString(39, QLatin1Char('x')));
    commit(e, QStringLiteral("あ"));
    EXPECT_EQ(e->text(), QString(39, QLatin1Char('x'))) << "half a character never enters";

    // A paste keeps what fits of the pasted text where the caret was.
    QApplication::clipboard()->setText(QStringLiteral("漢字かなカナ"));
    // 30 x's and END take 33 bytes, which leaves 7. 漢, 字 and か take 6, and な would make 8, so
    // these three are inserted at the caret before END.
    e->setText(QString(30, QLatin1Char('x')) + "END");
    e->setCursorPosition(30);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text().toStdString(), (QString(30, QLatin1Char('x')) + QStringLiteral("漢字か") + "END").toStdString());

    // CorvelFitEdit compares the text before and after an edit and cuts the inserted part to what
    // fits the byte limit. It returns the kept text with the caret after the kept insertion. In
    // aXYZb with limit 4 only XY fit, giving aXYb with the caret at 3. When no inserted character
    // fits, the old text comes back with the caret at the insertion point.
    struct Fit {
        const char* before;
        const char* after;
        int limit;
        const char* kept;
        int caret;
    } fits[] = {
        {"ab", "aXYZb", 4, "aXYb", 3},
        {"", "あいうえおか", 10, "あいうえお", 5},
        {"sv12345678", "sv123456789", 10, "sv12345678", 10},
        {"ab", "ab", 1, "ab", 2}, // over the limit already: left alone when nothing was inserted
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.after);
        const TCorvelFit r = CorvelFitEdit(QString::fromUtf8(f.before), QString::fromUtf8(f.after), f.limit, false);
        EXPECT_EQ(r.text, QString::fromUtf8(f.kept));
        EXPECT_EQ(r.caret, f.caret);
    }
    // ｱ is a one-byte half-width katakana, 漢 takes two and a takes one, making 4. CorvelFitBytes
    // keeps whole characters only: with 2 bytes, a takes one and あ would need bytes 2 and 3, so
    // only a remains.
    EXPECT_EQ(CorvelByteCount(QStringLiteral("ｱ漢a")), 4);
    EXPECT_EQ(CorvelFitBytes(QStringLiteral("aあb"), 2), "a");
}

TEST(TCorvelEdit, AutoNextCtlsSaysWhyTheEditWantsToMoveOn) {
    {
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->EditStyle = esNumeric;
        e->SetMaxLength(4);
        // With acMaxLength alone, the key that reaches the limit moves the focus on.
        e->AutoNextCtls = {acMaxLength};
        QTest::keyClicks(e, "123");
        EXPECT_TRUE(e->hasFocus());
        QTest::keyClicks(e, "4");
        EXPECT_EQ(e->text(), "1234");
        EXPECT_TRUE(row.after->hasFocus()) << "the fourth digit moves on";
    }
    {
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->EditStyle = esNumeric;
        e->SetMaxLength(4);
        // Adding acSendEnter keeps the focus in the edit and records the reasons in
        // AutoNextCtls_Result. Backspace clears them.
        e->AutoNextCtls = {acMaxLength, acSendEnter};
        QTest::keyClicks(e, "1234");
        EXPECT_EQ(e->text(), "1234");
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(e->AutoNextCtls_Result(), (TAutoNextCtls{acMaxLength, acSendEnter}));
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_TRUE(e->AutoNextCtls_Result().empty());
        QTest::keyClicks(e, "99");
        EXPECT_EQ(e->text(), "1239") << "a fifth digit is refused";
    }
    {
        EditRow row;
        TCorvelEdit* e = row.edit;
        // acTabKey consumes Tab and reports it together with acSendEnter, while Shift+Tab still
        // moves back.
        e->AutoNextCtls = {acTabKey};
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_TRUE(e->hasFocus());
        EXPECT_EQ(e->AutoNextCtls_Result(), (TAutoNextCtls{acTabKey, acSendEnter}));
        QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(row.before->hasFocus()) << "Shift+Tab moves back";
    }
    {
        EditRow row;
        TCorvelEdit* e = row.edit;
        e->AutoNextCtls = {acDownKey};
        // With acDownKey and ksDown in the key styles, Down is captured and reported instead of
        // moving the focus. Losing the focus clears the result.
        e->KeyStyles = {ksEnter, ksDown};
        QTest::keyClick(e, Qt::Key_Down);
        EXPECT_TRUE(e->hasFocus()) << "Down is consumed";
        EXPECT_EQ(e->AutoNextCtls_Result(), (TAutoNextCtls{acDownKey, acSendEnter}));
        row.after->setFocus();
        EXPECT_TRUE(e->AutoNextCtls_Result().empty()) << "leaving empties the result";
    }
    // A full-width character (CP932 lead byte 0x82) empties the result as Backspace does.
    TCorvelSettings s;
    // CorvelKeyPress takes the previous result as its last argument and returns the new one, and
    // each of these three characters clears a full result.
    const TAutoNextCtls full{acMaxLength, acSendEnter};
    EXPECT_TRUE(CorvelKeyPress({"", 0, 0, 0}, U'１', false, s, full).result.empty());
    EXPECT_TRUE(CorvelKeyPress({"", 0, 0, 0}, U'あ', false, s, full).result.empty());
    EXPECT_EQ(CorvelKeyPress({"", 0, 0, 0}, U'漢', false, s, full).result, TAutoNextCtls{})
        << "any other character takes the max-length flags out";
}

TEST(TCorvelEdit, KeyStylesMoveTheFocus) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    // ksEnter moves on with Return and ksUp moves back with Up. Without ksLeft and ksRight those
    // keys only move the caret, here from 0 to 1.
    e->KeyStyles = {ksEnter, ksUp};
    e->setText("abc");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(row.after->hasFocus()) << "Enter";
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Up);
    EXPECT_TRUE(row.before->hasFocus()) << "Up";
    e->setFocus();
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Left);
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->cursorPosition(), 1) << "Left and Right edit";

    // With ksLeft and ksRight the arrows leave the edit only at its edges. Left at position 0 goes
    // back and Right at the end goes on, but a selection keeps Right inside the edit.
    e->KeyStyles = {ksEnter, ksLeft, ksRight};
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_TRUE(e->hasFocus());
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_TRUE(row.before->hasFocus()) << "Left at the start";
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(e->hasFocus()) << "a selection keeps Right in the edit";
    e->setCursorPosition(3);
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_TRUE(row.after->hasFocus()) << "Right at the end";
}

TEST(TCorvelEdit, InputMethodCompositionAndPaste) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    // OnImeStatusChange is raised when a composition starts and when it ends, not on each change.
    // Start and commit give 2, and a new composition ended by an empty preedit brings the count to
    // 4.
    QSignalSpy spy(e, &TCorvelEdit::OnImeStatusChange);
    preedit(e, QStringLiteral("や"));
    EXPECT_TRUE(e->ImeOnFlg());
    EXPECT_EQ(spy.count(), 1);
    preedit(e, QStringLiteral("やま"));
    EXPECT_EQ(spy.count(), 1) << "a running composition raises nothing";
    commit(e, QStringLiteral("山田"));
    EXPECT_FALSE(e->ImeOnFlg());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(e->text(), QStringLiteral("山田"));
    preedit(e, QStringLiteral("か"));
    preedit(e, QString());
    EXPECT_FALSE(e->ImeOnFlg()) << "an emptied composition ends it";
    EXPECT_EQ(spy.count(), 4);

    // SetImeMode clears the widget's input-method attribute for imDisable and sets it for imHira.
    // The mode is disabled again before the paste checks.
    e->SetImeMode(imDisable);
    EXPECT_FALSE(e->testAttribute(Qt::WA_InputMethodEnabled));
    e->SetImeMode(imHira);
    EXPECT_TRUE(e->testAttribute(Qt::WA_InputMethodEnabled));
    e->SetImeMode(imDisable);

    QApplication::clipboard()->setText("PASTE");
    QApplication::clipboard()->setText("PASTE", QClipboard::Selection);
    // The middle-button paste is checked only where the platform has a selection clipboard, which
    // was filled on the line above.
    const bool selectionClipboard = QApplication::clipboard()->supportsSelection();
    // KillPaste blocks every route checked here: Ctrl+V, Shift+Insert, the middle button and the
    // context menu, which then does not open at all. Without KillPaste, each route pastes PASTE.
    for (bool kill : {true, false}) {
        SCOPED_TRACE(kill);
        e->KillPaste = kill;
        const QString expected = kill ? QString() : QStringLiteral("PASTE");
        e->clear();
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), expected) << "Ctrl+V";
        e->clear();
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(e->text(), expected) << "Shift+Insert";
        if (selectionClipboard) {
            e->clear();
            QTest::mouseClick(e, Qt::MiddleButton);
            EXPECT_EQ(e->text(), expected) << "middle button";
        }
        e->clear();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(e, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu != nullptr, !kill) << "context menu";
        if (menu) {
            // The paste entry is found by its text with the mnemonic ampersand removed.
            for (QAction* a : menu->actions())
                if (a->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste")))
                    a->trigger();
            menu->close();
            EXPECT_EQ(e->text(), expected) << "context menu paste";
        }
    }
}

TEST(TCorvelEdit, KanaCollectsTypedCharactersAsKatakana) {
    // KanaMode collects typed characters as katakana. kmZenkaku turns half-width ｶﾞｽ into
    // full-width ガス, joining the voiced mark, and turns letters and digits into full width.
    // kmHankaku keeps half-width, and kmNone collects nothing.
    struct Case {
        TKanaMode mode;
        const char* typed;
        const char* kana;
    } cases[] = {
        {kmZenkaku, "ｶﾞｽ", "ガス"},
        {kmHankaku, "ｱｲ", "ｱｲ"},
        {kmZenkaku, "ab1", "ａｂ１"},
        {kmNone, "ｱｲ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EditRow row;
        row.edit->KanaMode = c.mode;
        typeText(row.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(row.edit->Kana(), c.kana);
    }
    // Characters typed during a composition are not the reading of typed text.
    EditRow row;
    row.edit->KanaMode = kmHankaku;
    // While a composition runs, a typed key is not collected.
    preedit(row.edit, QStringLiteral("ｱ"));
    QTest::keyClicks(row.edit, "x");
    EXPECT_EQ(row.edit->Kana(), "");
    // CorvelKanaOf caps the reading. 1100 half-width letters keep 1024, and 600 letters in full
    // width keep 512, each taking three bytes in the UTF-8 result.
    EXPECT_EQ(CorvelKanaOf(std::string(1100, 'a'), kmHankaku), std::string(1024, 'a'));
    EXPECT_EQ(CorvelKanaOf(std::string(600, 'a'), kmZenkaku).size(), 512u * 3) << "512 full-width letters";
}

TEST(TCorvelEdit, TransparentClearsTheBrushAndAlignmentIsKept) {
    EditRow row;
    TCorvelEdit* e = row.edit;
    // The brush starts solid, and SetBrush paints the palette's Base colour. Transparency clears
    // the brush and makes Base fully transparent, and turning it off brings the yellow back.
    EXPECT_EQ(e->Brush().style(), Qt::SolidPattern);
    e->SetBrush(QBrush(Qt::yellow));
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::yellow));
    e->SetTransparent(true);
    EXPECT_EQ(e->Brush().style(), Qt::NoBrush);
    EXPECT_EQ(e->palette().color(QPalette::Base).alpha(), 0);
    e->SetTransparent(false);
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::yellow));
    e->SetAlignment(Qt::AlignRight);
    EXPECT_EQ(e->Alignment(), Qt::AlignRight);

    // The mouse entering and leaving raise their events with the cursor in client coordinates.
    QSignalSpy entered(e, &TCorvelEdit::OnMouseEnter);
    QSignalSpy left(e, &TCorvelEdit::OnMouseLeave);
    // The cursor is first placed inside the edit, because the event's third argument is compared
    // with the live cursor position minus the edit's global origin.
    QCursor::setPos(e->mapToGlobal(QPoint(7, 5)));
    QEnterEvent enter(QPointF(7, 5), QPointF(7, 5), QPointF(e->mapToGlobal(QPoint(7, 5))));
    QCoreApplication::sendEvent(e, &enter);
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(2).toPoint(), QCursor::pos() - e->mapToGlobal(QPoint(0, 0)));
    // A plain Leave event raises OnMouseLeave once.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(e, &leave);
    EXPECT_EQ(left.count(), 1);
}
