/*
 * Checks the box service in two forms. The scripted double installed by ScopedScriptedUi answers
 * every box reached through ui() from a queue and records it; an unscripted box, an answer of the
 * wrong kind or an answer left unused is reported as a non-fatal failure, and the box answers as a
 * cancel. The Qt service is driven by a zero timer queued before each call; the timer runs inside
 * the modal loop and presses keys or buttons on the box that is up. Between these sit table tests
 * of the record initialisers, the button list and the file-filter conversion.
 */
#include "platform/uiservice.h"
#include "platform/uiservice_double.h"
#include "platform/uiservice_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

using namespace zr;

namespace {

// One call of each kind of box, as the program's code would make it.
struct BoxCall {
    // The kind name the double puts at the start of its failure message for this box.
    const char* name;
    std::function<int()> show; // returns the modal result (or 1/2 for accepted/cancelled dialogs)
    const char* caption;
    // The text as the failure message quotes it, with the framework box's lines joined by an
    // escaped CR.
    const char* text;
};

// Each lambda calls the global ui(), so the service installed when the lambda runs answers it, not
// the one in place when the list is built.
std::vector<BoxCall> everyKindOfBox() {
    return {
        {"message box", [] { return ui().messageBox(MsgDlgType::Warning, "このフォルダには財務データがありません。\r", mbYes); },
         "警告", "このフォルダには財務データがありません。"},
        {"framework message box",
         [] {
             // Kind 2 gives the Information type, whose caption the expected entry carries.
             TMessage2InfoRec info;
             InitMessage2InfoRec(2, info);
             info.Lines[0].Text = "一行目";
             info.Lines[1].Text = "二行目";
             // Both lines appear in the failure message, joined by an escaped CR.
             return ui().messageBox2(info);
         },
         "情報", "一行目\\r二行目"},
        {"message dialog",
         [] {
             TMessageInfoRec info;
             InitMessageInfoRec(info);
             info.Kind = 1;
             info.Caption = "選択データの状態";
             info.Message = "このデータは使用中のため処理が行えません。";
             return ui().messageDialog(info);
         },
         "選択データの状態", "このデータは使用中のため処理が行えません。"},
        {"input dialog",
         [] {
             InputDlgRequest r;
             r.InputKind = 1;
             r.CaptionText = "パスワード入力";
             r.MessageText = "パスワードを入力して下さい。";
             // Only the modal result is compared, not the typed value.
             return ui().inputDialog(r).result;
         },
         "パスワード入力", "パスワードを入力して下さい。"},
        {"input box",
         [] {
             std::string v;
             // A refused box maps to 2, which the test then expects to equal mrCancel like every
             // other box's answer.
             return ui().inputBox({"名前", "名前を入力", "", false}, v) ? 1 : 2;
         },
         "名前", "名前を入力"},
        {"file dialog",
         [] {
             FileDialogRequest r;
             r.title = "ファイルの選択";
             // File and folder dialogs have no text of their own, so their expected text is empty.
             return ui().fileDialog(r).accepted ? 1 : 2;
         },
         "ファイルの選択", ""},
        {"folder dialog",
         [] {
             std::string f;
             // The second field is the starting folder; f receives the chosen one.
             return ui().folderDialog({"フォルダを選択して下さい", "/tmp", ""}, f) ? 1 : 2;
         },
         "フォルダを選択して下さい", ""},
    };
}

} // namespace

TEST(UiDouble, AnUnscriptedBoxFailsTheTestWithItsCaptionAndText) {
    for (const auto& call : everyKindOfBox()) {
        SCOPED_TRACE(call.name);
        // Starts at -1 so that a result never assigned cannot pass as mrCancel.
        int result = -1;
        // The failure message names the box's kind, caption and exact text ("\r" shown as "\\r").
        const std::string expected = std::string(call.name) + " \"" + call.caption + "\": \"" + call.text;
        // The scope lives inside the checked block, so its own end-of-scope check also runs there;
        // the macro expects exactly one non-fatal failure from the block.
        EXPECT_NONFATAL_FAILURE(
            {
                ScopedScriptedUi scripted;
                result = call.show();
            },
            expected);
        // A box the script did not answer still returns, and it returns as a cancel.
        EXPECT_EQ(result, mrCancel);
    }
}

TEST(UiDouble, TheTestMainRefusesBoxesOutsideAnyScript) {
    // No ScopedScriptedUi here: the binary's own double is in place, so nothing waits for a click.
    int result = -1;
    // The test binary installs its own double, which puts "unscripted" before the same kind,
    // caption and text message.
    EXPECT_NONFATAL_FAILURE(result = ui().messageBox(MsgDlgType::Error, "保存できません。", mbOK),
                            "unscripted message box \"エラー\": \"保存できません。\"");
    EXPECT_EQ(result, mrCancel);
}

TEST(UiDouble, AnswersFromTheQueueInOrderAndRecordsEachBox) {
    ScopedScriptedUi scripted;
    // Answers are taken strictly in order, one per box, and each must fit the kind of box that
    // takes it.
    scripted->answer(mrYes).answerInput("abc").answer(mrNo).answerFile("/tmp/x.csv", 2).answerFolder("/srv/d");

    // mbYes | mbNo is recorded as the result list {mrYes, mrNo}.
    EXPECT_EQ(ui().messageBox(MsgDlgType::Confirmation, "分散入力用のデータを追加します。\rよろしいですか？",
                              mbYes | mbNo),
              mrYes);
    InputDlgRequest in;
    in.CaptionText = "データ名";
    in.MessageText = "名前を入力して下さい。";
    // The recorded request keeps "old"; only the answer carries the scripted "abc".
    in.ValueText = "old";
    const InputDlgAnswer got = ui().inputDialog(in);
    EXPECT_EQ(got.result, mrOk);
    EXPECT_EQ(got.ValueText, "abc");

    TMessage2InfoRec info;
    // Kind 3 sets Confirmation with OK and Cancel, which is why the record shows those two buttons
    // and that caption.
    InitMessage2InfoRec(3, info);
    info.Lines[0] = {"削除します。", clRed, ""};
    // The third line stays empty and adds nothing to the recorded text.
    info.Lines[1] = {"よろしいですか？", 0, ""};
    EXPECT_EQ(ui().messageBox2(info), mrNo);

    FileDialogRequest fr;
    fr.save = true;
    fr.title = "ファイル出力";
    fr.filter = "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT";
    const FileDialogAnswer fa = ui().fileDialog(fr);
    EXPECT_TRUE(fa.accepted);
    EXPECT_EQ(fa.fileName, "/tmp/x.csv");
    // filterIndex comes from the second argument given to answerFile.
    EXPECT_EQ(fa.filterIndex, 2);

    std::string folder = "/home";
    // The same string serves as the start and as the output, yet the record still shows the
    // starting folder.
    EXPECT_TRUE(ui().folderDialog({"", folder, ""}, folder));
    EXPECT_EQ(folder, "/srv/d");

    const auto& boxes = scripted->boxes();
    // One record per box, in call order.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].kind, BoxKind::MessageBox);
    EXPECT_EQ(boxes[0].type, MsgDlgType::Confirmation);
    EXPECT_EQ(boxes[0].caption, "確認");
    EXPECT_EQ(boxes[0].text, "分散入力用のデータを追加します。\rよろしいですか？");
    EXPECT_EQ(boxes[0].buttons, (std::vector<int>{mrYes, mrNo}));
    EXPECT_EQ(boxes[1].kind, BoxKind::InputDialog);
    EXPECT_EQ(boxes[1].caption, "データ名");
    EXPECT_EQ(boxes[1].inputDialog.ValueText, "old");
    EXPECT_EQ(boxes[2].kind, BoxKind::MessageBox2);
    EXPECT_EQ(boxes[2].caption, "確認");
    EXPECT_EQ(boxes[2].text, "削除します。\rよろしいですか？");
    EXPECT_EQ(boxes[2].buttons, (std::vector<int>{mrOk, mrCancel}));
    EXPECT_EQ(boxes[2].message2.Lines[0].Color, clRed);
    EXPECT_EQ(boxes[3].fileDialog.filter, fr.filter);
    EXPECT_TRUE(boxes[3].fileDialog.save);
    EXPECT_EQ(boxes[4].folderDialog.folder, "/home");
}

TEST(UiDouble, CancelFitsEveryBox) {
    ScopedScriptedUi scripted;
    // A cancel fits any kind of box: one each for a message box, an input box and an input dialog.
    scripted->cancel().cancel().cancel();
    EXPECT_EQ(ui().messageBox(MsgDlgType::Information, "x", mbOK | mbCancel), mrCancel);
    std::string value = "keep";
    // A cancelled input box returns false and leaves the value as it was.
    EXPECT_FALSE(ui().inputBox({"c", "p", value, true}, value));
    EXPECT_EQ(value, "keep");
    InputDlgRequest dates;
    dates.InputKind = 4;
    dates.Date1 = 45000;
    dates.Date2 = 45100;
    // The cancelled dialog hands back the dates it was given.
    const InputDlgAnswer a = ui().inputDialog(dates);
    EXPECT_EQ(a.result, mrCancel);
    EXPECT_EQ(a.Date1, 45000);
    EXPECT_EQ(a.Date2, 45100);
}

TEST(UiDouble, AnAnswerOfTheWrongKindFailsAndCancels) {
    // script queues one answer. show returns a modal result; for print and set-up dialogs,
    // accepted maps to mrOk and refused to mrCancel, so every case compares against mrCancel.
    struct Case { const char* name; std::function<void(ScriptedUiService&)> script; std::function<int()> show; };
    const Case cases[] = {
        {"file answer for a message box", [](ScriptedUiService& s) { s.answerFile("/tmp/f"); },
         [] { return ui().messageBox(MsgDlgType::Warning, "本文", mbOK); }},
        {"message answer for an input dialog", [](ScriptedUiService& s) { s.answer(mrOk); },
         [] { InputDlgRequest r; r.MessageText = "本文"; return ui().inputDialog(r).result; }},
        {"text answer for a date pair", [](ScriptedUiService& s) { s.answerInput("x"); },
         [] { InputDlgRequest r; r.InputKind = 4; r.MessageText = "本文"; return ui().inputDialog(r).result; }},
        {"print answer for a set-up dialog", [](ScriptedUiService& s) { s.answerPrintAsOffered(); },
         [] { return ui().printerSetupDialog({}).accepted ? int(mrOk) : int(mrCancel); }},
        {"set-up answer for a print dialog", [](ScriptedUiService& s) { s.answerPrinterSetup({}); },
         [] { return ui().printDialog({}).accepted ? int(mrOk) : int(mrCancel); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        // The double's message for an answer that does not fit the box contains this phrase, and
        // the box then answers as a cancel.
        EXPECT_NONFATAL_FAILURE(
            {
                ScopedScriptedUi scripted;
                c.script(*scripted);
                result = c.show();
            },
            "does not fit the");
        EXPECT_EQ(result, mrCancel);
    }
}

TEST(UiDouble, PrintAndSetUpDialogsAnswerFromTheQueue) {
    ScopedScriptedUi scripted;
    PrintDialogAnswer chosen;
    chosen.printerIndex = 1;
    chosen.range = PrintRangeKind::PageNumbers;
    chosen.fromPage = 2;
    chosen.toPage = 3;
    chosen.copies = 4;
    PrinterSetupAnswer setup;
    setup.orientation = 1;
    setup.paper = 8;
    // Four answers: the request echoed back, an explicit choice, a set-up answer and a cancel.
    scripted->answerPrintAsOffered().answerPrint(chosen).answerPrinterSetup(setup).cancel();
    PrintDialogRequest request;
    request.printers = {"queue", "PDF"};
    request.printerIndex = 0;
    request.maxPage = 9;
    request.toPage = 9;
    request.copies = 2;
    request.collate = true;
    // Echoed as offered, the request's printer, last page, copies and collate come back accepted,
    // and the range comes back as all pages.
    const PrintDialogAnswer offered = ui().printDialog(request);
    EXPECT_TRUE(offered.accepted);
    EXPECT_EQ(offered.printerIndex, 0);
    EXPECT_EQ(offered.range, PrintRangeKind::AllPages);
    EXPECT_EQ(offered.toPage, 9);
    EXPECT_EQ(offered.copies, 2);
    EXPECT_TRUE(offered.collate);
    // The explicit answer replaces the offered values.
    const PrintDialogAnswer answered = ui().printDialog(request);
    EXPECT_TRUE(answered.accepted);
    EXPECT_EQ(answered.printerIndex, 1);
    EXPECT_EQ(answered.fromPage, 2);
    EXPECT_EQ(answered.copies, 4);
    const PrinterSetupAnswer s = ui().printerSetupDialog({});
    EXPECT_TRUE(s.accepted);
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.paper, 8);
    // The fourth answer cancels this print dialog.
    EXPECT_FALSE(ui().printDialog(request).accepted);
    // The cancelled box is recorded too; the set-up dialog was the third call.
    ASSERT_EQ(scripted->boxes().size(), 4u);
    EXPECT_EQ(scripted->boxes()[0].kind, BoxKind::PrintDialog);
    EXPECT_EQ(scripted->boxes()[0].printDialog.maxPage, 9);
    EXPECT_EQ(scripted->boxes()[2].kind, BoxKind::PrinterSetupDialog);
}

TEST(UiDouble, UnusedAnswersFailAtTheEndOfTheScope) {
    // Two answers for one box: the scope's destructor reports the unused one inside the checked
    // block.
    EXPECT_NONFATAL_FAILURE(
        {
            ScopedScriptedUi scripted;
            scripted->answer(mrOk).answer(mrYes);
            ui().messageBox(MsgDlgType::Information, "一つだけ", mbOK);
        },
        "1 scripted UI answer(s) never used");
}

TEST(UiDouble, TheScopePutsThePreviousServiceBack) {
    // Each scope installs a fresh double and, when destroyed, reinstates the service it replaced,
    // so nested scopes unwind in reverse order.
    UiService* before = installedUiService();
    {
        ScopedScriptedUi outer;
        UiService* outerService = installedUiService();
        EXPECT_NE(outerService, before);
        {
            ScopedScriptedUi inner;
            EXPECT_NE(installedUiService(), outerService);
        }
        EXPECT_EQ(installedUiService(), outerService);
    }
    EXPECT_EQ(installedUiService(), before);
}

TEST(UiDouble, TheAgreementStateComesBackInTheRecord) {
    ScopedScriptedUi scripted;
    // The second argument of answer sets the agreement state that is written back into the
    // caller's record.
    scripted->answer(mrOk, true).answer(mrCancel);
    TMessage2InfoRec info;
    InitMessage2InfoRec(3, info);
    info.Lines[0].Text = "続行しますか？";
    info.AgreeMode = 1;
    info.AgreeText = "同意する";
    EXPECT_EQ(ui().messageBox2(info), mrOk);
    // The caller's record receives the agreement given with the answer.
    EXPECT_TRUE(info.Agreed);
    info.Agreed = true;
    EXPECT_EQ(ui().messageBox2(info), mrCancel); // no agreement given: the state stays as it was
    EXPECT_TRUE(info.Agreed);
    // The record keeps the request's agreement mode.
    EXPECT_EQ(scripted->boxes()[0].message2.AgreeMode, 1);
}

TEST(MessageRecords, InitMessage2InfoRecResetsPerKind) {
    // Kinds 0 to 3 pick the type, caption and buttons; 4 and anything above it fall back to Custom
    // with no caption.
    struct Case { std::uint8_t kind; MsgDlgType type; const char* caption; MsgDlgButtons buttons; };
    const Case cases[] = {
        {0, MsgDlgType::Warning, "警告", mbOK},
        {1, MsgDlgType::Error, "エラー", mbOK},
        {2, MsgDlgType::Information, "情報", mbOK},
        {3, MsgDlgType::Confirmation, "確認", mbOK | mbCancel},
        {4, MsgDlgType::Custom, "", mbOK},
        {200, MsgDlgType::Custom, "", mbOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TMessage2InfoRec info;
        info.MessageID = 4113;
        info.Caption = "old";
        info.Buttons = mbYes | mbNo | mbAbort;
        // Every field gets a non-default value first, so the reset of each one is visible.
        for (auto& line : info.Lines)
            line = {"text", clRed, "https://example.invalid/"};
        info.AgreeMode = 1;
        info.AgreeText = "同意";
        info.Agreed = true;

        InitMessage2InfoRec(c.kind, info);
        // MessageID is cleared whatever the kind.
        EXPECT_EQ(info.MessageID, 0);
        EXPECT_EQ(info.DlgType, c.type);
        EXPECT_EQ(info.Caption, c.caption);
        EXPECT_EQ(info.Buttons, c.buttons);
        for (const auto& line : info.Lines) {
            EXPECT_EQ(line.Text, "");
            EXPECT_EQ(line.Color, 0u);
            EXPECT_EQ(line.URL, "");
        }
        EXPECT_EQ(info.AgreeMode, 0);
        EXPECT_EQ(info.AgreeText, "");
        EXPECT_FALSE(info.Agreed);
        // With every line empty, the joined text is empty too.
        EXPECT_EQ(info.text(), "");
    }
}

TEST(MessageRecords, InitMessageInfoRecDefaults) {
    TMessageInfoRec info;
    info.Kind = 2;
    info.Position = poScreenCenter;
    info.Caption = "c";
    info.Message = "m";
    info.Color = 0;
    info.Details = {"a", "b"};
    info.AgreeText = "x";
    // Every field is overwritten: kind, position, caption, message, colour, details and agreement
    // text.
    InitMessageInfoRec(info);
    EXPECT_EQ(info.Kind, 0);
    EXPECT_EQ(info.Position, poOwnerFormCenter);
    EXPECT_EQ(info.Caption, "");
    EXPECT_EQ(info.Message, "");
    EXPECT_EQ(info.Color, 0x0000FFu);
    EXPECT_TRUE(info.Details.empty());
    EXPECT_EQ(info.AgreeText, "");
}

TEST(MessageRecords, ButtonsInBitOrderWithCaptionsAndResults) {
    struct Case { MsgDlgButtons set; std::size_t limit; std::vector<int> results; };
    // Results follow bit order, not the order written, so Cancel comes after Yes and No. limit
    // caps the count, mbHelp gives mrNone and an empty set gives no buttons.
    const Case cases[] = {
        {mbOK, 3, {mrOk}},
        {mbOK | mbCancel, 3, {mrOk, mrCancel}},
        {mbCancel | mbYes | mbNo, 3, {mrYes, mrNo, mrCancel}},
        {mbYes | mbNo | mbOK | mbCancel | mbHelp, 3, {mrYes, mrNo, mrOk}}, // only the three lowest bits
        {mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll | mbYesToAll | mbHelp, 11,
         {mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone}},
        {0, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        std::vector<int> got;
        for (const auto& b : buttonsOf(c.set, c.limit))
            got.push_back(b.result);
        EXPECT_EQ(got, c.results);
    }
    // The caption table follows the same order as the bits: entry 0 is Yes and entry 3 is Cancel.
    EXPECT_STREQ(messageButtons()[0].caption, "はい(&Y)");
    EXPECT_STREQ(messageButtons()[3].caption, "ｷｬﾝｾﾙ(&C)");
    EXPECT_STREQ(messageButtons()[8].caption, "すべていいえ");
}

// ---- The Qt implementation, driven offscreen: a timer presses a button of the modal box. ----
namespace {

// Runs `show` while a zero timer acts on the active modal box once it is up.
template <typename Show>
int withModal(Show show, std::function<void(QMessageBox*)> act) {
    // The zero timer is queued before show() starts its modal loop, so it fires inside that loop
    // while the box is up.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Any other modal widget is closed so that show() returns instead of waiting forever.
        if (!box) {
            ADD_FAILURE() << "no modal message box";
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        act(box);
    });
    // Blocks until act, or the fallback close, ends the box.
    return show();
}

// Matches the whole caption, mnemonic ampersand included, and returns null when no push button has
// it.
QPushButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// The print dialog offers exactly the printers the program prints to (the queues and its PDF folder
// printer) and answers no file of its own: a PDF is written only by the PDF printer, under a new name.
TEST(QtUi, PrintDialogOffersTheProgramsPrintersAndNoFile) {
    QtUiService qt;
    PrintDialogRequest request;
    request.printers = {"office-laser", "PDF"};
    // Index 1 must come up preselected, as the PDF entry.
    request.printerIndex = 1;
    request.minPage = 1;
    request.maxPage = 5;
    request.toPage = 5;
    request.copies = 2;
    struct Case { const char* name; bool accept; };
    for (const Case c : {Case{"OK", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(c.name);
        QStringList offered;
        QString chosen;
        QTimer::singleShot(0, [&] {
            QWidget* dlg = QApplication::activeModalWidget();
            // The dialog's widgets are found by object name; a missing combo fails the test and
            // closes the dialog so the call returns.
            auto* printers = dlg ? dlg->findChild<QComboBox*>("printerCombo") : nullptr;
            if (!printers) {
                ADD_FAILURE() << "no print dialog with the program's printers";
                if (dlg)
                    dlg->close();
                return;
            }
            for (int i = 0; i < printers->count(); ++i)
                offered << printers->itemText(i);
            chosen = printers->currentText();
            // Setting both page boxes makes the accepted answer report a page-number range.
            dlg->findChild<QSpinBox*>("fromPage")->setValue(2);
            dlg->findChild<QSpinBox*>("toPage")->setValue(3);
            // Return accepts and Escape rejects, as a user would do by keyboard.
            QTest::keyClick(dlg, c.accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        const PrintDialogAnswer a = qt.printDialog(request);
        EXPECT_EQ(offered, QStringList({"office-laser", "PDF"}));
        EXPECT_EQ(chosen, "PDF");
        EXPECT_EQ(a.accepted, c.accept);
        if (c.accept) {
            EXPECT_EQ(a.printerIndex, 1);
            EXPECT_EQ(a.range, PrintRangeKind::PageNumbers);
            EXPECT_EQ(a.fromPage, 2);
            EXPECT_EQ(a.toPage, 3);
            EXPECT_EQ(a.copies, 2);
            // Even with the PDF printer chosen, the answer names no output file.
            EXPECT_TRUE(a.outputFile.empty());
        }
    }
}

} // namespace

TEST(QtUi, MessageBoxShowsLineBreaksAndAnswersThePressedButton) {
    QtUiService qt;
    QString shownText, shownTitle;
    QStringList captions;
    // The last argument makes No the default button, while Yes is the one clicked.
    const int result = withModal(
        [&] { return qt.messageBox(MsgDlgType::Confirmation, "一行目\r二行目\r\n三行目", mbYes | mbNo, "", mrNo); },
        [&](QMessageBox* box) {
            shownText = box->text();
            shownTitle = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            EXPECT_EQ(box->defaultButton(), buttonWithText(box, QStringLiteral("いいえ(&N)")));
            buttonWithText(box, QStringLiteral("はい(&Y)"))->click();
        });
    EXPECT_EQ(result, mrYes);
    // A lone CR and a CRLF each become one line break.
    EXPECT_EQ(shownText, QStringLiteral("一行目\n二行目\n三行目"));
    EXPECT_EQ(shownTitle, QStringLiteral("確認"));
    EXPECT_TRUE(captions.contains(QStringLiteral("はい(&Y)")));
    EXPECT_TRUE(captions.contains(QStringLiteral("いいえ(&N)")));
}

// A box breaks its text only where the text does: each line of a long question lies on one line of the
// label (at the test display's 96 dpi), in the plain, the framework and the message-dialog boxes.
TEST(QtUi, BoxesBreakLinesOnlyWhereTheTextDoes) {
    QtUiService qt;
    // A full-width space before the first break and a space after the last put blank lines around
    // the question, and these are part of the text.
    const std::string ask = "　\r\n中継サーバーの No.10 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    const std::string deleted = "　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ";
    struct Case {
        const char* name;
        std::function<int()> show;
        QStringList lines;
    };
    TMessage2InfoRec framework;
    InitMessage2InfoRec(3, framework);
    framework.Caption = "確認";
    framework.Lines[0].Text = "中継サーバーの No.10 フォルダに、現在利用中のデータを送信します。実行しますか？";
    framework.Lines[1].Text = "選択した中継サーバーのデータを削除します。";
    framework.Buttons = mbYes | mbNo;
    TMessageInfoRec dialog;
    InitMessageInfoRec(dialog);
    dialog.Caption = "確認";
    dialog.Kind = 1;
    dialog.Message = "現在利用中のデータを中継サーバーの選択したフォルダに送信します。よろしいですか？";
    // The expected lines of the two plain boxes are displayText of the question split at its
    // breaks; the other two list their texts directly.
    const Case cases[] = {
        {"send question", [&] { return qt.messageBox(MsgDlgType::Confirmation, ask, mbYes | mbNo); },
         displayText(ask).split(u'\n')},
        {"delete question", [&] { return qt.messageBox(MsgDlgType::Confirmation, deleted, mbYes | mbNo); },
         displayText(deleted).split(u'\n')},
        {"framework box", [&] { return qt.messageBox2(framework); },
         {QString::fromStdString(framework.Lines[0].Text), QString::fromStdString(framework.Lines[1].Text)}},
        {"message dialog", [&] { return qt.messageDialog(dialog); }, {QString::fromStdString(dialog.Message)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withModal(c.show, [&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            // The width checks rely on the 96 dpi the test display is expected to report.
            EXPECT_EQ(label->logicalDpiX(), 96);
            const QFontMetrics fm(label->font());
            // Each expected line must fit within the label's width, or the label would wrap it.
            for (const QString& line : c.lines)
                EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width())
                    << line.toStdString() << " in a label " << label->contentsRect().width() << " wide";
            // Nothing more than the text's own lines.
            EXPECT_LE(label->contentsRect().height(), fm.lineSpacing() * (c.lines.size() + 1));
            // Escape closes each box so the next case can run.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
        });
    }
}

TEST(QtUi, EscapeGivesCancelEvenWithoutACancelButton) {
    QtUiService qt;
    // Only OK is offered, yet Escape still answers mrCancel.
    const int result = withModal([&] { return qt.messageBox(MsgDlgType::Information, "x", mbOK); },
                                 [](QMessageBox* box) {
                                     QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                     QApplication::sendEvent(box, &esc);
                                 });
    EXPECT_EQ(result, mrCancel);
}

TEST(QtUi, FrameworkBoxGatesTheFirstButtonWithTheAgreementAndReturnsItsState) {
    QtUiService qt;
    TMessage2InfoRec info;
    InitMessage2InfoRec(3, info);
    info.Buttons = mbYes | mbNo | mbOK | mbCancel; // four bits: three buttons
    info.Lines[0].Text = "続行しますか？";
    info.AgreeMode = 1;
    info.AgreeText = "同意する";
    int buttonCount = 0;
    bool enabledBefore = true, enabledAfter = false;
    const int result = withModal([&] { return qt.messageBox2(info); }, [&](QMessageBox* box) {
        // The framework box is capped at three buttons: Yes, No and OK, the three lowest bits.
        buttonCount = int(box->buttons().size());
        QPushButton* yes = buttonWithText(box, QStringLiteral("はい(&Y)"));
        // Yes, the first button, stays disabled until the agreement box is ticked.
        enabledBefore = yes->isEnabled();
        box->checkBox()->setChecked(true);
        enabledAfter = yes->isEnabled();
        yes->click();
    });
    EXPECT_EQ(buttonCount, 3);
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(result, mrYes);
    // The ticked box comes back as Agreed in the caller's record.
    EXPECT_TRUE(info.Agreed);
}

TEST(QtUi, AgreementModeWithABlankTextShowsNoBox) {
    QtUiService qt;
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.AgreeMode = 1;
    // An ASCII space and a full-width space: a text made only of spaces counts as blank.
    info.AgreeText = " 　";
    bool hasCheckBox = true, okEnabled = false;
    const int result = withModal([&] { return qt.messageBox2(info); }, [&](QMessageBox* box) {
        hasCheckBox = box->checkBox() != nullptr;
        QPushButton* ok = buttonWithText(box, QStringLiteral("OK(&O)"));
        okEnabled = ok->isEnabled();
        ok->click();
    });
    EXPECT_FALSE(hasCheckBox);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(result, mrOk);
}

TEST(QtUi, MessageDialogKindOneHasASingleOk) {
    QtUiService qt;
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Caption = "情報";
    info.Message = "現在、他のオペレータがシステムを利用中です。";
    // The details add no buttons; only one OK is shown.
    info.Details = {"利用中のオペレータ", ""};
    QStringList captions;
    const int result = withModal([&] { return qt.messageDialog(info); }, [&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        box->buttons().front()->click();
    });
    // This OK caption carries no mnemonic, unlike the message box buttons.
    EXPECT_EQ(captions, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(result, mrOk);
}

// A box is answered by keys: it opens with its default button focused and that focus drawn, before any
// Tab (the plain box, the framework box and the message dialog of a refusal alike).
TEST(QtUi, BoxesOpenWithTheFocusFrameOnTheirDefaultButton) {
    QtUiService qt;
    TMessage2InfoRec info2;
    InitMessage2InfoRec(2, info2);
    info2.Caption = "権限";
    info2.Lines[0].Text = "このデータを扱う権限がありません。";
    info2.Buttons = mbOK;
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Caption = "選択データの状態";
    info.Message = "このデータは使用中のため処理が行えません。";
    struct Case {
        const char* name;
        std::function<int()> show;
    };
    const Case cases[] = {
        {"message box", [&] { return qt.messageBox(MsgDlgType::Confirmation, "続けますか？", mbYes | mbNo, "", mrNo); }},
        {"framework box", [&] { return qt.messageBox2(info2); }},
        {"message dialog", [&] { return qt.messageDialog(info); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withModal(c.show, [](QMessageBox* box) {
            // Lets the focus settle before it is read.
            QApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            // Falls back to the first push button when the box sets no default.
            QPushButton* expected = box->defaultButton() ? box->defaultButton() : box->findChild<QPushButton*>();
            EXPECT_EQ(focused, expected) << "focus on " << (focused ? focused->metaObject()->className() : "nothing");
            if (focused) {
                QStyleOption option;
                option.initFrom(focused);
                EXPECT_TRUE(option.state & QStyle::State_HasFocus);
                // KeyboardFocusChange is the state the style needs to draw the focus frame; with
                // HasFocus alone the button holds focus but shows no frame.
                EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange) << "the focus frame is not drawn";
            }
            // reject closes the box without a button press.
            box->reject();
        });
    }
}

TEST(QtUi, FileFiltersBecomeQtNameFilters) {
    struct Case { const char* filter; std::vector<std::string> qt; };
    // Each Qt filter is the description, one space, and the patterns in brackets, with semicolons
    // turned into spaces. A trailing semicolon leaves no empty pattern, a description already
    // ending in a space gets no second one, and an empty filter gives no name filters.
    const Case cases[] = {
        {"すべてのﾌｧｲﾙ(*.*)|*.*", {"すべてのﾌｧｲﾙ(*.*) (*.*)"}},
        {"ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT",
         {"ＣＳＶシート(*.csv) (*.CSV)", "テキストファイル(*.txt) (*.TXT)"}},
        {"印刷（プレビュー）ファイルの保存 |*.qlp;", {"印刷（プレビュー）ファイルの保存 (*.qlp)"}},
        {"a|*.a;*.b", {"a (*.a *.b)"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(qtNameFilters(c.filter), c.qt);
    }
}

TEST(UiDouble, ColourDialogAnswersAndGivesTheCustomColoursBack) {
    ScopedScriptedUi scripted;
    std::array<TColor, 16> offered{};
    offered.fill(0xFFFFFF);
    offered[3] = 0x123456;
    std::array<TColor, 16> changed = offered;
    changed[0] = 0x0000FF;
    // The first answer keeps the offered custom colours, the second also replaces them, and the
    // third cancels.
    scripted->answerColor(0x00FF00).answerColor(0xFF0000, changed).cancel();
    ColorDialogRequest request;
    request.color = 0x808080;
    request.customColors = offered;
    const ColorDialogAnswer kept = ui().colorDialog(request);
    EXPECT_TRUE(kept.accepted);
    EXPECT_EQ(kept.color, 0x00FF00u);
    EXPECT_EQ(kept.customColors, offered);
    const ColorDialogAnswer edited = ui().colorDialog(request);
    EXPECT_EQ(edited.color, 0xFF0000u);
    EXPECT_EQ(edited.customColors, changed);
    const ColorDialogAnswer cancelled = ui().colorDialog(request);
    EXPECT_FALSE(cancelled.accepted);
    // A cancel hands back the offered custom colours unchanged.
    EXPECT_EQ(cancelled.customColors, offered);
    ASSERT_EQ(scripted->boxes().size(), 3u);
    EXPECT_EQ(scripted->boxes()[0].kind, BoxKind::ColorDialog);
    // The record keeps the request's colour and custom colours, not the answer's.
    EXPECT_EQ(scripted->boxes()[0].colorDialog.color, 0x808080u);
    EXPECT_EQ(scripted->boxes()[0].colorDialog.customColors[3], 0x123456u);
}

TEST(QtUi, ColourDialogStartsWithTheColoursGivenAndAnswersInBlueGreenRed) {
    QtUiService qt;
    ColorDialogRequest request;
    request.color = 0x0000FF; // red
    request.customColors.fill(0xFFFFFF);
    request.customColors[5] = 0x00FF00;
    struct Case { const char* name; bool accept; };
    for (const Case c : {Case{"OK", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(c.name);
        QColor shown;
        QColor customShown;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no modal colour dialog";
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            shown = dlg->currentColor();
            // Custom colours live in QColorDialog's process-wide store, so they are read through
            // the static call.
            customShown = QColorDialog::customColor(5);
            // The user puts blue into the first custom slot and picks it.
            QColorDialog::setCustomColor(0, QColor(0, 0, 255));
            dlg->setCurrentColor(QColor(0, 0, 255));
            if (c.accept)
                dlg->accept();
            else
                dlg->reject();
        });
        const ColorDialogAnswer a = qt.colorDialog(request);
        // 0x0000FF in the request shows as QColor(255, 0, 0), because the low byte holds red.
        EXPECT_EQ(shown, QColor(255, 0, 0));
        EXPECT_EQ(customShown, QColor(0, 255, 0));
        EXPECT_EQ(a.accepted, c.accept);
        // The picked blue QColor(0, 0, 255) answers 0xFF0000; a cancel answers the request's own
        // colour.
        EXPECT_EQ(a.color, c.accept ? 0xFF0000u : 0x0000FFu);
        // Slot 0 reads back the blue put there before the accept or the reject.
        EXPECT_EQ(a.customColors[0], 0xFF0000u);
        EXPECT_EQ(a.customColors[5], 0x00FF00u);
        EXPECT_EQ(a.customColors[15], 0xFFFFFFu);
    }
}

// After a box the window it opened over has the keyboard again: no window manager hands it back, and
// without it the login's code edit shows no caret after "コードまたはパスワードが違います。".
TEST(QtUi, TheOwnerHasTheKeyboardBackAfterABox) {
    QtUiService qt;
    TMessage2InfoRec info2;
    InitMessage2InfoRec(1, info2);
    info2.Lines[0].Text = "違います。";
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Message = "違います。";
    struct Case {
        const char* name;
        std::function<int()> show;
    };
    const Case cases[] = {
        {"message box", [&] { return qt.messageBox(MsgDlgType::Error, "違います。", mbOK); }},
        {"framework box", [&] { return qt.messageBox2(info2); }},
        {"message dialog", [&] { return qt.messageDialog(info); }},
    };
    QWidget owner;
    // A visible owner window that is made active before each box.
    owner.resize(200, 100);
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.activateWindow();
        // Activation arrives through events, so they are processed before the check.
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &owner);
        withModal(c.show, [](QMessageBox* box) { box->buttons().front()->click(); });
        // Events are processed again so that any activation change after the box has landed before
        // the check.
        QApplication::processEvents();
        // The owner must be active again with no window manager handing activation back.
        EXPECT_EQ(QApplication::activeWindow(), &owner);
    }
}
