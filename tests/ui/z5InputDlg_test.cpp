/*
 * Drives TInputDlgBox through Qt test events to pin down how it behaves for each InputKind the
 * cases use: plain text (0), masked password (1), list choice (2), amount (3) and a pair of dates
 * (4). Each test sets public fields such as InputKind, MaxLen, Required or ValueText, then calls
 * Setup to build the widgets. It then either pokes the widgets directly or runs the dialog modally
 * with execWith, whose callback plays the user and ends with OK, F12, Esc or a close. Results come
 * back in ValueText, Date1 and Date2 and in the modal code, while refusals are answered by
 * ScopedScriptedUi and checked with IsOneBox.
 */
#include "ui/z5InputDlg.h"

#include "common/one_box.h"
#include "data/uAccDateCmp.h"
#include "platform/uiservice_double.h"
#include "ui/FormsUiService.h"
#include "common/forms_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace zr;
using zr::test::clickCheckBox;
using zr::test::execWith;

namespace {

// Imitates an input method finishing its composition: the event carries only a commit string, so
// text reaches the widget without any key events, which is how the tests feed kana and kanji and
// check that filters and limits also hold for composed text.
void commitText(QWidget* edit, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(edit, &e);
}

} // namespace

// Each row pairs a key filter number with the keys typed one by one and the text expected to
// survive. The same box is then checked against a committed kana and against Backspace, which must
// shorten "12" to "1" under every filter shown.
TEST(InputKeyFilter, TypedKeysAndCommittedTextPassOrAreDropped) {
    struct Case {
        std::int32_t filter;
        const char* typed;  // typed one key at a time
        const char* kept;
        bool committedKept; // "あ" committed by the input method
    } cases[] = {
        {0, "aZ9-.:/\\", "aZ9-.:/\\", true},
        {10, "a1-2.5Zx", "1-2.5", false},
        {20, "ab1-C.z", "abCz", false},
        {30, "a1-B_2 ", "a1B2", false},
        {40, "a\"b*c,d/e:f;g<h>i?j\\k|l m.1", "abcdefghijkl m.1", true},
        {99, "a/1", "a/1", true},
    };
    // A fresh box per row keeps one filter's state from leaking into the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TInputDlgBox box;
        box.InputKind = 0;
        box.SetKeyFilter(c.filter);
        box.Setup();
        QTest::keyClicks(box.txtInput(), QString::fromUtf8(c.typed));
        EXPECT_EQ(box.txtInput()->text(), QString::fromUtf8(c.kept));
        // Clearing first makes the committed-text check independent of whatever the typed keys
        // left behind.
        box.txtInput()->clear();
        commitText(box.txtInput(), QStringLiteral("あ"));
        EXPECT_EQ(box.txtInput()->text(), c.committedKept ? QStringLiteral("あ") : QString());
        // setText bypasses the filter, so the Backspace check starts from known digits even under
        // filter 20, which refuses digits when typed.
        box.txtInput()->setText(QStringLiteral("12"));
        QTest::keyClick(box.txtInput(), Qt::Key_Backspace);
        EXPECT_EQ(box.txtInput()->text(), QStringLiteral("1")) << "Backspace";
    }
    // InputKeyAccepted is also asked directly with raw character codes: 13 is the Enter character
    // and 8 the Backspace character, both accepted under these filters.
    EXPECT_TRUE(InputKeyAccepted(10, 13));
    EXPECT_TRUE(InputKeyAccepted(20, 13));
    EXPECT_TRUE(InputKeyAccepted(40, 8));
    EXPECT_FALSE(InputKeyAccepted(10, 22)); // Ctrl+V types a control character
}

// A required entry made only of a half-width, a full-width and a half-width space counts as empty.
// OK then raises one information box and leaves the dialog open with the focus back in the text
// input, and only after real characters are typed does OK close it. The stored value keeps the
// leading spaces, so the blank test does not alter what is returned.
TEST(TInputDlgBox, ARequiredEmptyEntryIsRefusedAndTheDialogStaysOpen) {
    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    TInputDlgBox box;
    box.InputKind = 1;
    box.CaptionText = "パスワード入力";
    box.MessageText = "パスワードを入力して下さい。";
    box.Setup();
    // Kind 1 has Required true after Setup although this test never sets it.
    EXPECT_TRUE(box.Required);
    const int result = execWith<TInputDlgBox>(box, [](TInputDlgBox& b) {
        EXPECT_EQ(b.focusWidget(), b.txtInput());
        b.txtInput()->setText(QStringLiteral(" 　 "));
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(b.isVisible());
        EXPECT_EQ(b.focusWidget(), b.txtInput());
        QTest::keyClicks(b.txtInput(), "pw");
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(box.ValueText, " 　 pw");
    ASSERT_TRUE(IsOneBox(*scripted, {.type = MsgDlgType::Information,
                                     .text = "入力してから[OK]ボタンを押して下さい。",
                                     .buttons = std::vector<int>{mrOk}}));
}

// For kind 1 the tick box is shown and each click switches the echo mode between Password and
// Normal. The default kind hides the box and echoes normally.
TEST(TInputDlgBox, PasswordIsMaskedUntilTheBoxIsTicked) {
    TInputDlgBox box;
    box.InputKind = 1;
    box.Setup();
    EXPECT_FALSE(box.btnFuseji()->isHidden());
    EXPECT_EQ(box.txtInput()->echoMode(), QLineEdit::Password);
    clickCheckBox(box.btnFuseji());
    EXPECT_EQ(box.txtInput()->echoMode(), QLineEdit::Normal);
    clickCheckBox(box.btnFuseji());
    EXPECT_EQ(box.txtInput()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box.btnFuseji()->toolTip(), QStringLiteral("パスワードを伏字にせず入力します。"));

    TInputDlgBox text;
    text.Setup();
    EXPECT_TRUE(text.btnFuseji()->isHidden());
    EXPECT_EQ(text.txtInput()->echoMode(), QLineEdit::Normal);
}

// Table run over every kind. setup fills fields before Setup, act plays the user inside the modal
// loop, and check reads the fields written back once OK is clicked.
TEST(TInputDlgBox, EachKindShowsItsInputAndReturnsItsValue) {
    struct Case {
        const char* name;
        std::function<void(TInputDlgBox&)> setup;
        std::function<void(TInputDlgBox&)> act;
        std::function<void(const TInputDlgBox&)> check;
    } cases[] = {
        {"text",
         [](TInputDlgBox& b) { b.ValueText = "共有"; b.MaxLen = 6; },
         [](TInputDlgBox& b) {
             // End puts the caret after the preset text so new input is appended. With MaxLen 6
             // counted in CP932 bytes, "共有" already uses 4 and "デ" takes the last 2, so the rest
             // of the committed text and every typed letter are refused.
             QTest::keyClick(b.txtInput(), Qt::Key_End);
             commitText(b.txtInput(), QStringLiteral("データ"));
             QTest::keyClicks(b.txtInput(), "ABCDE");
         },
         [](const TInputDlgBox& b) { EXPECT_EQ(b.ValueText, "共有デ"); /* six CP932 bytes */ }},
        {"list choice",
         [](TInputDlgBox& b) { b.InputKind = 2; b.Items = {"本社", "支店"}; b.ValueText = "本社"; },
         [](TInputDlgBox& b) {
             // The combo lists Items in order, so index 1 picks the second entry.
             EXPECT_EQ(b.cmbInput()->count(), 2);
             b.cmbInput()->setCurrentIndex(1);
         },
         [](const TInputDlgBox& b) { EXPECT_EQ(b.ValueText, "支店"); }},
        {"blank amount", [](TInputDlgBox& b) { b.InputKind = 3; b.ValueText = ""; }, [](TInputDlgBox&) {},
         [](const TInputDlgBox& b) { EXPECT_EQ(b.ValueText, "0"); }},
        {"amount",
         [](TInputDlgBox& b) { b.InputKind = 3; },
         [](TInputDlgBox& b) { QTest::keyClicks(b.txtKingaku(), "12a5-"); },
         [](const TInputDlgBox& b) { EXPECT_EQ(b.ValueText, "-125"); }},
        {"date pair",
         [](TInputDlgBox& b) { b.InputKind = 4; b.Date1 = 45383; b.Date2 = 45747; },
         [](TInputDlgBox& b) {
             // Field 2 is the day part of the end edit. Replacing it with 30 lowers the end serial
             // by one day, while the start date stays as preset.
             QLineEdit* day = b.txtHizuke2()->Field(2);
             day->selectAll();
             QTest::keyClicks(day, "30");
         },
         [](const TInputDlgBox& b) {
             EXPECT_EQ(b.Date1, 45383); // 2024/04/01
             EXPECT_EQ(b.Date2, 45746);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInputDlgBox box;
        c.setup(box);
        box.Setup();
        // The regular expression picks the four panels by object name, and only the one that
        // inputPanel reports for this kind may be visible.
        for (QWidget* other : box.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^pnl(Text|Combo|Kingaku|Date)$"))))
            EXPECT_EQ(other->isHidden(), other != box.inputPanel()) << other->objectName().toStdString();
        // OK is clicked after each act, so every case must end with mrOk. The amount rows show
        // that a blank amount is returned as "0", and that typing "12a5-" drops the letter while
        // the trailing minus makes the value "-125".
        const int result = execWith<TInputDlgBox>(box, [&](TInputDlgBox& b) {
            c.act(b);
            QTest::mouseClick(b.btnOK(), Qt::LeftButton);
        });
        EXPECT_EQ(result, mrOk);
        c.check(box);
    }
}

// For a list choice the editable combo text is judged too. A full-width space alone is refused
// with the choice wording of the message, the dialog stays open, and Cancel then ends it with
// mrCancel.
TEST(TInputDlgBox, ARequiredEmptyChoiceIsRefused) {
    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    TInputDlgBox box;
    box.InputKind = 2;
    box.Required = true;
    box.Items = {"本社"};
    box.Setup();
    const int result = execWith<TInputDlgBox>(box, [](TInputDlgBox& b) {
        b.cmbInput()->setEditText(QStringLiteral("　"));
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(b.isVisible());
        QTest::mouseClick(b.btnCancel(), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrCancel);
    ASSERT_TRUE(IsOneBox(*scripted, {.text = "入力または選択してから[OK]ボタンを押して下さい。"}));
}

// Esc on the focused control and closing the window both end the modal run with mrCancel.
TEST(TInputDlgBox, EscAndTheCloseBoxCancel) {
    for (bool esc : {true, false}) {
        TInputDlgBox box;
        box.Setup();
        EXPECT_EQ(execWith<TInputDlgBox>(box,
                                         [esc](TInputDlgBox& b) {
                                             if (esc)
                                                 QTest::keyClick(b.focusWidget(), Qt::Key_Escape);
                                             else
                                                 b.close();
                                         }),
                  mrCancel);
    }
}

// With InputImeMode imDisable the text input refuses each paste route tried here: Ctrl+V, the
// middle-button paste, and the context menu, which is switched off. A box with default settings
// still pastes the clipboard text.
TEST(TInputDlgBox, WithTheInputMethodDisabledTheTextInputTakesNoPaste) {
    QGuiApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    TInputDlgBox box;
    box.InputImeMode = imDisable;
    box.Setup();
    QTest::keyClick(box.txtInput(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.txtInput()->text(), QString());
    QTest::mouseClick(box.txtInput(), Qt::MiddleButton);
    EXPECT_EQ(box.txtInput()->text(), QString());
    EXPECT_EQ(box.txtInput()->contextMenuPolicy(), Qt::NoContextMenu);

    TInputDlgBox open;
    open.Setup();
    QTest::keyClick(open.txtInput(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(open.txtInput()->text(), QStringLiteral("貼り付け"));
}

// ShowInputDlgBox is called twice. The scripted service answers with a value and records one box
// carrying the request's caption. Under FormsUiService the real dialog opens modally, and
// onNextModal plays the user.
TEST(ShowInputDlgBox, GoesThroughTheUiServiceAndTheProgramsServiceShowsTheDialog) {
    InputDlgRequest request;
    request.InputKind = 0;
    request.CaptionText = "名称入力";
    request.MessageText = "共有データの名称を入力して下さい。";
    request.KeyFilter = 40;
    {
        ScopedScriptedUi scripted;
        scripted->answerInput("決算用");
        const InputDlgAnswer a = ShowInputDlgBox(request);
        EXPECT_EQ(a.result, mrOk);
        EXPECT_EQ(a.ValueText, "決算用");
        ASSERT_TRUE(IsOneBox(*scripted, {.caption = "名称入力"}));
    }
    FormsUiService service;
    auto inForce = std::make_unique<ScopedService<UiService>>(service);
    zr::test::onNextModal([](QWidget* w) {
        auto* box = qobject_cast<TInputDlgBox*>(w);
        // Any other window is closed at once so that a wrong dialog cannot leave the modal call
        // waiting.
        if (!box) {
            ADD_FAILURE() << "not the framework's input dialog";
            w->close();
            return;
        }
        // KeyFilter 40 from the request reaches the dialog: the slash typed alone and the one
        // inside the committed text are both dropped, leaving "決算用".
        EXPECT_EQ(box->KeyFilter(), 40);
        box->activateWindow(); // focus events, and with them the hint line, come to the active window
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        commitText(box->txtInput(), QStringLiteral("決算"));
        QTest::keyClicks(box->txtInput(), "/");
        commitText(box->txtInput(), QStringLiteral("用/"));
        // Return in the text input moves the focus to OK instead of accepting, and the hint area
        // then shows OK's hint. The second Return, pressed on OK, accepts.
        QTest::keyClick(box->txtInput(), Qt::Key_Return); // on to OK
        EXPECT_EQ(box->focusWidget(), box->btnOK());
        EXPECT_EQ(box->HintArea()->toPlainText(), QStringLiteral("内容を確定します。"));
        QTest::keyClick(box->btnOK(), Qt::Key_Return);
    });
    const InputDlgAnswer a = ShowInputDlgBox(request);
    // The override of the UI service ends right after the dialog has returned.
    inForce.reset();
    EXPECT_EQ(a.result, mrOk);
    EXPECT_EQ(a.ValueText, "決算用");
}

// Kind 3 shows a TCorvelEdit. check asserts its signed numeric style, the #,##0 output with
// commas, the dot key mapping, the Enter and Up key styles, right alignment, the 円 unit label,
// that the input method is off, and that it has the focus. Each row types keys, optionally commits
// text, and accepts with F12.
TEST(TInputDlgBox, TheAmountIsTheNumericEditWithItsResourceSettings) {
    auto check = [](TInputDlgBox& b) {
        EXPECT_FALSE(b.findChild<QWidget*>("pnlKingaku")->isHidden());
        for (const char* other : {"pnlText", "pnlCombo", "pnlDate"})
            EXPECT_TRUE(b.findChild<QWidget*>(other)->isHidden()) << other;
        EXPECT_EQ(b.focusWidget(), b.txtKingaku());
        TCorvelEdit* e = b.txtKingaku();
        EXPECT_EQ(e->Alignment(), Qt::AlignRight);
        EXPECT_EQ(b.findChild<QLabel*>("lblKingakuTani")->text(), QStringLiteral("円"));
        EXPECT_EQ(e->EditStyle, esNumericMinus);
        EXPECT_EQ(e->OutputFormat, "#,##0");
        EXPECT_TRUE(e->Comma());
        EXPECT_EQ(e->Zero3Key(), zkDot);
        EXPECT_EQ(e->KeyStyles, (TKeyStyles{ksEnter, ksUp}));
        EXPECT_FALSE(e->testAttribute(Qt::WA_InputMethodEnabled));
    };
    struct Case {
        const char* name;
        const char* typed;
        const char* committed;
        const char* value;
        int maxLen;
    } cases[] = {
        {"digits", "1234567", "", "1,234,567", 0},
        {"blank", "", "", "0", 0},
        {"minus toggles", "1234-", "", "-1,234", 0},
        {"minus twice", "1234--", "", "1,234", 0},
        {"letters and full-width digits refused", "12a3", "１", "123", 0},
        {"point types 000", "5.", "", "5,000", 0},
        {"eleven digits by default", "123456789012", "", "12,345,678,901", 0},
        {"a limit of 4", "123456", "", "1,234", 4},
        {"no more than fifteen", "12345678901234567", "", "123,456,789,012,345", 40},
    };
    // The rows set out the rules. A blank entry gives 0, and each minus toggles the sign. A point
    // types 000, so "5." becomes 5,000. MaxLen 0 allows eleven digits, so the twelfth digit of
    // 123456789012 is dropped. MaxLen 4 keeps 1,234, and even MaxLen 40 stops at fifteen digits.
    // The value keeps the comma formatting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInputDlgBox box;
        box.InputKind = 3;
        box.MaxLen = c.maxLen;
        box.Setup();
        const int result = execWith<TInputDlgBox>(box, [&](TInputDlgBox& b) {
            check(b);
            QTest::keyClicks(b.txtKingaku(), c.typed);
            if (*c.committed)
                commitText(b.txtKingaku(), QString::fromUtf8(c.committed));
            // F12 accepts the dialog from the amount edit, as the mrOk result shows.
            QTest::keyClick(b.txtKingaku(), Qt::Key_F12);
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(box.ValueText, c.value);
    }
    // Esc cancels even with digits already typed.
    TInputDlgBox esc;
    esc.InputKind = 3;
    esc.Setup();
    EXPECT_EQ(execWith<TInputDlgBox>(esc, [](TInputDlgBox& b) {
                  QTest::keyClicks(b.txtKingaku(), "12");
                  QTest::keyClick(b.txtKingaku(), Qt::Key_Escape);
              }),
              mrCancel);

    // Through the program's UI service.
    FormsUiService service;
    auto inForce = std::make_unique<ScopedService<UiService>>(service);
    // The same checks hold when the box is shown by FormsUiService, and the value returned to the
    // caller keeps its comma.
    zr::test::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<TInputDlgBox*>(w);
        if (!box) {
            ADD_FAILURE() << "not the framework's input dialog";
            w->close();
            return;
        }
        check(*box);
        QTest::keyClicks(box->txtKingaku(), "98765");
        QTest::keyClick(box->txtKingaku(), Qt::Key_F12);
    });
    InputDlgRequest request;
    request.InputKind = 3;
    request.ValueText = "";
    const InputDlgAnswer a = ShowInputDlgBox(request);
    inForce.reset();
    EXPECT_EQ(a.result, mrOk);
    EXPECT_EQ(a.ValueText, "98,765");
}

// MaxLen counts CP932 bytes: ASCII letters take one byte and kana take two. So ten bytes hold ten
// letters or five kana, and "abcdefghi" plus "あ" would need eleven, so the kana is refused whole.
// The same limit applies to the password input and to the combo's edit.
TEST(TInputDlgBox, TextLengthCountsCp932Bytes) {
    struct Case {
        int kind;
        const char* typed;
        const char* committed;
        const char* value;
    } cases[] = {
        {0, "sv123456789", "", "sv12345678"},
        {0, "", "あいうえおか", "あいうえお"},
        {0, "abcdefghi", "あ", "abcdefghi"},
        {1, "pass123456789", "", "pass123456"},
        {2, "sv123456789", "", "sv12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + c.committed);
        TInputDlgBox box;
        box.InputKind = c.kind;
        box.MaxLen = 10;
        box.Setup();
        // Keys go to the combo itself, but committed text is sent to its line edit.
        QWidget* input = c.kind == 2 ? static_cast<QWidget*>(box.cmbInput()) : box.txtInput();
        const int result = execWith<TInputDlgBox>(box, [&](TInputDlgBox&) {
            QTest::keyClicks(input, c.typed);
            if (*c.committed)
                commitText(c.kind == 2 ? static_cast<QWidget*>(box.cmbInput()->lineEdit()) : input,
                           QString::fromUtf8(c.committed));
            QTest::keyClick(input, Qt::Key_F12);
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(box.ValueText, c.value);
    }
    // A paste keeps what fits where the caret was.
    QGuiApplication::clipboard()->setText(QStringLiteral("あいうえお"));
    TInputDlgBox box;
    box.MaxLen = 10;
    box.Setup();
    // "abcdef" uses six of the ten bytes, so four remain. "あい" fits at the caret and "うえお" is
    // dropped, which leaves the caret after the inserted part at position 5.
    box.txtInput()->setText(QStringLiteral("abcdef"));
    box.txtInput()->setCursorPosition(3);
    QTest::keyClick(box.txtInput(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.txtInput()->text(), QStringLiteral("abcあいdef"));
    EXPECT_EQ(box.txtInput()->cursorPosition(), 5);
}

// Kind 4 shows two era date edits. The test installs the default era table and puts back the
// previous one when it ends.
TEST(TInputDlgBox, TheDatePairIsTwoEraDateEditsThatKeepTheDialogOpenOnAWrongDate) {
    // The system's era table, as the login loads it.
    const TGengoArray saved = uAccDateCmp::GengoArray;
    // Keeps a reference to the saved copy and writes it back into the global in its destructor, so
    // the table is restored however the test leaves this scope.
    struct Restore {
        const TGengoArray& saved;
        ~Restore() { uAccDateCmp::GengoArray = saved; }
    } restore{saved};
    uAccDateCmp::SetDefaultGengo();
    const double apr1 = date::encode(2024, 4, 1);
    TInputDlgBox box;
    box.InputKind = 4;
    box.CaptionText = "期間入力";
    box.HintText = "期間を入力します。|開始日と終了日を入力します。";
    box.Date1 = apr1;
    box.MinDate1 = date::encode(2024, 1, 1);
    box.MaxDate1 = date::encode(2024, 12, 31);
    box.Setup();
    // Both edits share one setup: year, month and day with an editable era, four-digit years,
    // empty allowed, and the caption used for their date error box.
    for (TCorvelExDateEdit* e : {box.txtHizuke1(), box.txtHizuke2()}) {
        EXPECT_EQ(e->EditStyle(), desYearMonthDay);
        EXPECT_TRUE(e->EditGengo());
        EXPECT_EQ(e->Gengo(), rsWareki);
        EXPECT_EQ(e->Yeardigit(), yddigit4);
        EXPECT_TRUE(e->CanEmpty);
        EXPECT_EQ(e->DialogCaption, "日付時刻入力");
    }
    // MinDate1 and MaxDate1 bound only the start edit, and its era list shrinks to the eras inside
    // that range. The preset start date fills the year, month and day fields, while the end edit
    // starts blank.
    TCorvelExDateEdit* from = box.txtHizuke1();
    EXPECT_EQ(from->MinDate(), box.MinDate1);
    EXPECT_EQ(from->MaxDate(), box.MaxDate1);
    EXPECT_EQ(from->EraBox()->count(), 1); // only 令和 lies between the limits
    EXPECT_EQ(from->EraBox()->currentText(), QStringLiteral("令和"));
    EXPECT_EQ(from->Field(0)->text(), QStringLiteral("6"));
    EXPECT_EQ(from->Field(1)->text(), QStringLiteral("4"));
    EXPECT_EQ(from->Field(2)->text(), QStringLiteral("1"));
    EXPECT_EQ(box.txtHizuke2()->Field(0)->text(), QString());

    ScopedScriptedUi scripted;
    scripted->answer(mrOk);
    const int result = execWith<TInputDlgBox>(box, [](TInputDlgBox& b) {
        b.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
        // The focus opens on the start edit's era box, and the hint area shows the part of
        // HintText after the bar.
        EXPECT_EQ(QApplication::focusWidget(), b.txtHizuke1()->EraBox());
        EXPECT_EQ(b.HintArea()->toPlainText(), QStringLiteral("開始日と終了日を入力します。"));
        TCorvelExDateEdit* to = b.txtHizuke2();
        // Month 13 cannot be converted, so OK raises the date error box, the dialog stays open,
        // and the focus goes to the end edit's first field. Changing the month to 3 and pressing
        // F12 then accepts.
        to->EraBox()->setCurrentIndex(0);
        QTest::keyClicks(to->Field(0), "7");
        QTest::keyClicks(to->Field(1), "13");
        QTest::keyClicks(to->Field(2), "31");
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(b.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), to->Field(0));
        to->Field(1)->setText(QStringLiteral("3"));
        QTest::keyClick(to->Field(1), Qt::Key_F12);
    });
    EXPECT_EQ(result, mrOk);
    // Date1 keeps its preset value because only the end date was edited.
    EXPECT_EQ(box.Date1, apr1);
    EXPECT_EQ(box.Date2, date::encode(2025, 3, 31));
    ASSERT_TRUE(IsOneBox(*scripted, {.type = MsgDlgType::Information, .caption = "日付時刻入力",
                                     .text = "日付が正しくありません（変換できません）．　　"}));

    // Both empty: 0 and 0.
    TInputDlgBox empty;
    empty.InputKind = 4;
    empty.Date1 = empty.Date2 = 123; // what a previous use left
    empty.Setup();
    // Serial 0 empties each edit, and OK then writes 0 to both fields, replacing the leftover 123.
    empty.txtHizuke1()->SetDateTime(0);
    empty.txtHizuke2()->SetDateTime(0);
    EXPECT_EQ(execWith<TInputDlgBox>(empty, [](TInputDlgBox& b) { QTest::mouseClick(b.btnOK(), Qt::LeftButton); }),
              mrOk);
    EXPECT_EQ(empty.Date1, 0);
    EXPECT_EQ(empty.Date2, 0);
}
