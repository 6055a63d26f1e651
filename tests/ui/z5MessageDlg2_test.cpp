/*
 * Exercises TMessageBox2, a box of ten text lines with up to three visible buttons, an optional
 * agreement tick box, coloured or linked lines and a message catalogue keyed by MessageID. It also
 * tests ShowMessageBox2, which routes that box through the UI service. Each case builds a
 * TMessage2InfoRec with infoWithLines and lets Prepared call SetMessageInfo and then Setup. It
 * then inspects the laid-out widgets, or runs the box modally with execWith and reads the modal
 * result and GetAgreed. The last tests swap in a scripted service or FormsUiService to check that
 * the answer and the Agreed flag reach the caller, and that the program's boxes open with a
 * visible focus frame.
 */
#include "ui/z5MessageDlg2.h"

#include "common/one_box.h"
#include "platform/uiservice_double.h"
#include "ui/FormsUiService.h"
#include "ui/z5HtmlHelp.h"
#include "ui/z5InputDlg.h"
#include "ui/z5MessageDlg.h"
#include "common/forms_test_support.h"
#include "common/ui/navigator_double.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

using namespace zr;
using zr::test::clickCheckBox;
using zr::test::execWith;

namespace {

// InitMessage2InfoRec first sets the defaults for the given kind, then the texts fill Lines from
// index 0 upward.
TMessage2InfoRec infoWithLines(std::uint8_t kind, std::initializer_list<const char*> lines) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(kind, info);
    std::size_t i = 0;
    for (const char* l : lines)
        info.Lines[i++].Text = l;
    return info;
}

// The info must be set before Setup lays out the widgets, so every test receives a box that is
// already filled and sized.
struct Prepared {
    TMessageBox2 box;
    explicit Prepared(const TMessage2InfoRec& info) {
        box.SetMessageInfo(info);
        box.Setup();
    }
};

// Only three button slots exist; the shown ones are collected in slot order, so index 0 is the
// leftmost visible button.
std::vector<QPushButton*> visibleButtons(const TMessageBox2& box) {
    std::vector<QPushButton*> out;
    for (int i = 0; i < 3; ++i)
        if (!box.button(i)->isHidden())
            out.push_back(box.button(i));
    return out;
}

// All ten labels are read, used or not, so comparing the whole list also proves the unused labels
// are empty.
std::vector<std::string> labelTexts(const TMessageBox2& box) {
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i)
        out.push_back(box.label(i)->text().toStdString());
    return out;
}

// Presses and releases a key on the form's focused control (the form itself when none has focus).
void keyUpDown(QWidget* form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(target, key, mods);
}

} // namespace

// Each entry of messageButtons is shown alone: its bit must give exactly one visible button with
// the entry's caption, and clicking it ends the box with the entry's result. An entry whose result
// is mrNone leaves the box open, so the test rejects it and expects mrCancel.
TEST(TMessageBox2, EveryButtonShowsItsCaptionAndEndsWithItsResult) {
    for (const MsgButtonInfo& b : messageButtons()) {
        SCOPED_TRACE(b.caption);
        TMessage2InfoRec info = infoWithLines(2, {"本文"});
        info.Buttons = b.bit;
        Prepared p(info);
        auto shown = visibleButtons(p.box);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->text().toStdString(), b.caption);
        const int result = execWith<TMessageBox2>(p.box, [&](TMessageBox2& box) {
            QTest::mouseClick(box.button(0), Qt::LeftButton);
            if (box.isVisible()) // the help button has no result and leaves the box open
                box.reject();
        });
        EXPECT_EQ(result, b.result == mrNone ? int(mrCancel) : b.result);
    }
}

// With Yes, No and OK the slots follow that order. Enter and Esc act only when the key is
// released, so after the press the box must still be visible. Shift+Esc and closing the window
// also give mrCancel.
TEST(TMessageBox2, YesNoOkResultsAndEscAndCloseBoxGiveCancel) {
    TMessage2InfoRec info = infoWithLines(3, {"続行しますか？"});
    info.Buttons = mbYes | mbNo | mbOK;
    struct Case {
        const char* name;
        std::function<void(TMessageBox2&)> act;
        int result;
    } cases[] = {
        {"はい", [](TMessageBox2& b) { QTest::mouseClick(b.button(0), Qt::LeftButton); }, mrYes},
        {"いいえ", [](TMessageBox2& b) { QTest::mouseClick(b.button(1), Qt::LeftButton); }, mrNo},
        {"OK", [](TMessageBox2& b) { QTest::mouseClick(b.button(2), Qt::LeftButton); }, mrOk},
        {"Enter on the focused first button, on key-up",
         [](TMessageBox2& b) {
             QWidget* focus = b.focusWidget();
             EXPECT_EQ(focus, b.button(0));
             QTest::keyPress(focus, Qt::Key_Return);
             EXPECT_TRUE(b.isVisible()) << "acted on key-down";
             QTest::keyRelease(focus, Qt::Key_Return);
         },
         mrYes},
        {"Esc, on key-up",
         [](TMessageBox2& b) {
             QTest::keyPress(b.focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(b.isVisible()) << "acted on key-down";
             QTest::keyRelease(b.focusWidget(), Qt::Key_Escape);
         },
         mrCancel},
        {"Shift+Esc", [](TMessageBox2& b) { keyUpDown(&b, Qt::Key_Escape, Qt::ShiftModifier); }, mrCancel},
        {"close box", [](TMessageBox2& b) { b.close(); }, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepared p(info);
        EXPECT_EQ(execWith(p.box, c.act), c.result);
    }
}

// Five buttons are requested, but only three appear, in the order checked below, and the All and
// Help buttons are left out. With no buttons at all, Esc still cancels.
TEST(TMessageBox2, OnlyTheThreeLowestButtonsAreShownAndNoneForAnEmptySet) {
    TMessage2InfoRec info = infoWithLines(0, {"本文"});
    info.Buttons = mbNo | mbCancel | mbRetry | mbAll | mbHelp;
    Prepared three(info);
    auto shown = visibleButtons(three.box);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("ｷｬﾝｾﾙ(&C)"));
    EXPECT_EQ(shown[2]->text(), QStringLiteral("再試行(&R)"));

    info.Buttons = 0;
    Prepared none(info);
    EXPECT_TRUE(visibleButtons(none.box).empty());
    EXPECT_EQ(execWith<TMessageBox2>(none.box, [](TMessageBox2& b) { keyUpDown(&b, Qt::Key_Escape); }), mrCancel);
}

// The client width is 530 and each button is 75 by 25 with 10 between neighbours, centred as a
// group. One button: (530 − 75) / 2 = 227. For two buttons the gap straddles the centre 265,
// giving 180 and 275. For three, the middle one sits at 227 and the others 85 to each side, at 142
// and 312.
TEST(TMessageBox2, ButtonsStandCentredWithGapsOfTen) {
    struct Case {
        MsgDlgButtons buttons;
        std::vector<int> lefts; // client width 530 (500 at least, plus 30)
    } cases[] = {
        {mbOK, {(530 - 75) / 2}},
        {mbOK | mbCancel, {265 - 10 - 75, 265 + 10}},
        {mbYes | mbNo | mbCancel, {227 - 10 - 75, 227, 227 + 75 + 10}},
    };
    for (const Case& c : cases) {
        TMessage2InfoRec info = infoWithLines(2, {"短い"});
        info.Buttons = c.buttons;
        Prepared p(info);
        ASSERT_EQ(p.box.width(), 530);
        auto shown = visibleButtons(p.box);
        ASSERT_EQ(shown.size(), c.lefts.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->x(), c.lefts[i]) << i;
            EXPECT_EQ(shown[i]->size(), QSize(75, 25));
        }
    }
}

// The text panel ends at the top of the label two past the last used line, 24 pixels per line,
// with 72 as the least. So one line gives 72, two give 96 and eight give 240, and 265 is reached
// once the ninth or tenth line is used; the bottom panel adds 38.
TEST(TMessageBox2, HeightFollowsTheUsedLinesAndWidthTheWidestLine) {
    struct Case {
        int used;
        int clientPanel; // then the bottom panel's 38
    } cases[] = {{0, 72}, {1, 72}, {2, 96}, {5, 168}, {8, 240}, {9, 265}, {10, 265}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        for (int i = 0; i < c.used; ++i)
            info.Lines[static_cast<std::size_t>(i)].Text = "行";
        Prepared p(info);
        EXPECT_EQ(p.box.height(), c.clientPanel + 38);
    }

    TMessage2InfoRec wide;
    InitMessage2InfoRec(2, wide);
    for (auto& line : wide.Lines)
        line.Text = std::string(60, 'W') + "とても長い一行のメッセージがここに続きます";
    wide.Lines[6].Text += "さらに長く";
    Prepared p(wide);
    const int widestRight = p.box.label(6)->geometry().right() + 1;
    ASSERT_GT(widestRight, 500);
    EXPECT_EQ(p.box.width(), widestRight + 30);
    EXPECT_EQ(p.box.height(), 265 + 38);
}

// AgreeMode 1 with a non-blank text shows the tick box, adds 32 to the height, starts with the
// focus on the box, and disables the first button until the box is ticked. GetAgreed reports the
// box's last state even when Esc cancels. Mode 2 shows the box ticked from Agreed with no gating,
// and a text of spaces only hides the box and gates nothing.
TEST(TMessageBox2, AgreementBoxGatesTheFirstButtonInModeOneOnly) {
    TMessage2InfoRec info = infoWithLines(3, {"規約に同意しますか？"});
    info.AgreeMode = 1;
    info.AgreeText = "内容を確認しました";
    {
        Prepared p(info);
        EXPECT_FALSE(p.box.agreePanel()->isHidden());
        EXPECT_EQ(p.box.agreeBox()->text(), QStringLiteral("内容を確認しました"));
        EXPECT_EQ(p.box.height(), 72 + 32 + 38);
        EXPECT_FALSE(p.box.button(0)->isEnabled());
        int result = execWith<TMessageBox2>(p.box, [](TMessageBox2& b) {
            EXPECT_EQ(b.focusWidget(), b.agreeBox());
            clickCheckBox(b.agreeBox());
            EXPECT_TRUE(b.button(0)->isEnabled());
            clickCheckBox(b.agreeBox());
            EXPECT_FALSE(b.button(0)->isEnabled());
            clickCheckBox(b.agreeBox());
            QTest::mouseClick(b.button(0), Qt::LeftButton);
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_TRUE(p.box.GetAgreed());
    }
    {
        // Esc still reports the box's final state.
        Prepared p(info);
        int result = execWith<TMessageBox2>(p.box, [](TMessageBox2& b) {
            clickCheckBox(b.agreeBox());
            keyUpDown(&b, Qt::Key_Escape);
        });
        EXPECT_EQ(result, mrCancel);
        EXPECT_TRUE(p.box.GetAgreed());
    }
    {
        info.AgreeMode = 2; // box without gating, ticked from the start
        info.Agreed = true;
        Prepared p(info);
        EXPECT_FALSE(p.box.agreePanel()->isHidden());
        EXPECT_TRUE(p.box.agreeBox()->isChecked());
        EXPECT_TRUE(p.box.button(0)->isEnabled());
    }
    {
        info.AgreeMode = 1; // a blank text means no box, and nothing gated
        info.AgreeText = "  ";
        info.Agreed = false;
        Prepared p(info);
        EXPECT_TRUE(p.box.agreePanel()->isHidden());
        EXPECT_TRUE(p.box.button(0)->isEnabled());
    }
}

TEST(TMessageBox2, EveryUsedLineLiesInsideTheTextPanelWhateverTheGaps) {
    struct Case {
        std::vector<int> lines; // 1-based
        int clientPanel;        // top of the label two after the last used one
    } cases[] = {{{1, 4}, 144}, {{1, 3, 8}, 240}, {{2}, 72}, {{4}, 144}, {{1, 2, 3, 4, 5, 6, 7, 8}, 240},
                 {{1, 9}, 265}, {{10}, 265}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lines));
        TMessage2InfoRec info;
        InitMessage2InfoRec(2, info);
        for (int n : c.lines)
            info.Lines[static_cast<std::size_t>(n - 1)].Text = "行";
        Prepared p(info);
        EXPECT_EQ(p.box.height(), c.clientPanel + 38);
        const QWidget* panel = p.box.label(0)->parentWidget();
        for (int n : c.lines) {
            const QRect r = p.box.label(n - 1)->geometry();
            EXPECT_LE(r.bottom(), panel->height() - 1) << "line " << n << " is cut off";
        }
    }
}

// A MessageID found in the catalogue replaces the caller's caption, type, lines and buttons and
// also removes the agreement box. An ID not in the catalogue gives an empty information box with
// OK. Every case must also show an icon.
TEST(TMessageBox2, CatalogueMessagesShowTheirLinesWordForWord) {
    struct Case {
        std::int32_t id;
        MsgDlgType type;
        const char* caption;
        MsgDlgButtons buttons;
        std::vector<std::string> lines;
    } cases[] = {
        {0x1010, MsgDlgType::Confirmation, "確認", mbOK | mbCancel,
         {"このデータはお使いのプログラムより新しいプログラムでデータ更新が行われています。",
          "データを使用するにはプログラムのバージョンアップが必要となります。", "続行してもよろしいですか？",
          "（ウィルス対策ソフトをご利用中の場合は、該当ソフトを終了してください。）"}},
        {0x1011, MsgDlgType::Information, "情報", mbOK,
         {"このデータは「データの更新」処理を行うことが禁止されています。",
          "データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き",
          "[データの更新: 禁止する]項目のチェックを外してください。",
          "または、過去バージョンのプログラムを起動し選択してください。"}},
        {0x1012, MsgDlgType::Information, "情報", mbOK,
         {"このデータは「仕訳の入力」が禁止されています。",
          "仕訳を入力するには、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き",
          "[仕訳の入力: 禁止する]項目のチェックを外してください。"}},
        {0x1020, MsgDlgType::Information, "情報", mbOK,
         {"このデータは現金出納帳システムと通信しています。マスター情報の変更は、事前に現金出納帳システムから",
          "送られた最新のデータを受信し、現金出納帳システム側の処理をストップさせてから行ってください。",
          "マスター情報の変更後には必ず「現金出納帳マスター送信」を実行してください。"}},
        {0x1030, MsgDlgType::Confirmation, "エラー", mbOK,
         {"データ使用後検証の結果、このデータは破損している恐れがあります。",
          "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。",
          "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"}},
        {0x2014, MsgDlgType::Information, "情報", mbOK,
         {"過年度明細の取り込みが行われていません。", "このデータに対して過年度明細を取り込むには以下の方法があります。",
          "１）「過年度残高登録」の[仕訳取込]より過年度明細を取り込みます。",
          "２）「繰越残高調整」で過年度明細を繰り越します。（前期のみ）"}},
        {268439568, MsgDlgType::Information, "情報", mbOK,
         {"この仕訳は他システムから作成された自動仕訳のため、訂正・削除を行うことはできません。"}},
        {268439569, MsgDlgType::Information, "情報", mbOK,
         {"この仕訳は他処理から作成された自動仕訳のため、自科目訂正を行うことはできません。"}},
        {268443664, MsgDlgType::Confirmation, "確認", mbOK | mbCancel,
         {"会計データと連動する項目を「上書き入力」に切り替えます。", "よろしいですか？"}},
        {268443665, MsgDlgType::Confirmation, "確認", mbOK | mbCancel,
         {"会計データと連動する項目を「自動取得」に切り替えます。", "よろしいですか？",
          "注意）上書き入力した項目は、会計データの集計値により書き換えられます。"}},
        {268447760, MsgDlgType::Confirmation, "内訳書の削除", mbOK | mbCancel,
         {"選択行の内訳を削除します、よろしいですか？",
          "注意）削除を行うと、内訳に記述してある名称などの情報は科目情報を取り込んでも記述されません。",
          "一時的に内訳書より削除したい場合は、残高を0円に訂正して印刷方法の[0円の明細を省略する]にチェックを",
          "入れてください。"}},
        {268447761, MsgDlgType::Confirmation, "内訳書の削除", mbOK | mbCancel,
         {"選択行の内訳を削除します、よろしいですか？",
          "注意）削除を行うと、内訳に記述してある金融機関名などの情報は科目情報を取り込んでも記述されません。",
          "一時的に内訳書より削除したい場合は、残高を0円に訂正して印刷方法の[0円の明細を省略する]にチェックを",
          "入れてください。"}},
        {268447762, MsgDlgType::Confirmation, "内訳書の削除", mbOK | mbCancel,
         {"選択行の内訳を削除します、よろしいですか？",
          "注意）削除を行うと、内訳に記述してある借入先などの情報は科目情報を取り込んでも記述されません。",
          "一時的に内訳書より削除したい場合は、残高を0円に訂正して印刷方法の[0円の明細を省略する]にチェックを",
          "入れてください。"}},
        {268451856, MsgDlgType::Information, "情報", mbOK,
         {"「基本設定」の「消費税＞一括税抜処理区分」に[処理する]が選択されているため、消費税処理区分を[税込]へは変更出来ません。"}},
        {0x7777, MsgDlgType::Information, "情報", mbOK, {}}, // not in the catalogue: an empty information box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The caller's lines, buttons and agreement box give way to the catalogue entry.
        TMessage2InfoRec info = infoWithLines(0, {"呼び出し側の行", "二行目", "三行目", "四", "五"});
        info.Buttons = mbYes | mbNo;
        info.AgreeMode = 1;
        info.AgreeText = "同意する";
        info.MessageID = c.id;
        Prepared p(info);
        EXPECT_EQ(p.box.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(p.box.info().DlgType, c.type);
        EXPECT_EQ(p.box.info().MessageID, c.id);
        std::vector<std::string> expected = c.lines;
        // Padding to ten lets the expected list cover the unused labels as empty strings.
        expected.resize(10);
        EXPECT_EQ(labelTexts(p.box), expected);
        auto shown = visibleButtons(p.box);
        auto wanted = buttonsOf(c.buttons);
        ASSERT_EQ(shown.size(), wanted.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->text().toStdString(), wanted[i].caption);
        EXPECT_TRUE(p.box.agreePanel()->isHidden());
        EXPECT_TRUE(p.box.button(0)->isEnabled());
        EXPECT_FALSE(p.box.image()->pixmap().isNull());
    }
}

// Colours are stored as 0xBBGGRR. The catalogue's 0x0000FF paints label 2 red, while a caller's
// 0xFF0000 paints blue and 0x008000 green; a line without a colour stays black.
TEST(TMessageBox2, ColoursAreStoredBlueGreenRed) {
    TMessage2InfoRec info;
    info.MessageID = 0x10002011;
    Prepared p(info);
    EXPECT_EQ(p.box.info().Lines[2].Color, 0x0000FFu);
    EXPECT_EQ(p.box.label(2)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(p.box.label(0)->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    TMessage2InfoRec own = infoWithLines(2, {"青", "緑"});
    own.Lines[0].Color = 0xFF0000;
    own.Lines[1].Color = 0x008000;
    Prepared q(own);
    EXPECT_EQ(q.box.label(0)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(q.box.label(1)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

// Kind 4 shows no icon.
TEST(TMessageBox2, CustomKindHasNoIcon) {
    Prepared p(infoWithLines(4, {"アイコンなし"}));
    EXPECT_TRUE(p.box.image()->pixmap().isNull());
}

// Ctrl+C copies without closing the box. The text is a rule of 27 hyphens, the kind 1 caption,
// another rule, then all ten lines each ended by CRLF, so the eight unused lines add bare CRLFs.
TEST(TMessageBox2, CtrlCCopiesCaptionAndAllTenLines) {
    TMessage2InfoRec info = infoWithLines(1, {"一行目", "二行目"});
    Prepared p(info);
    QApplication::clipboard()->clear();
    execWith<TMessageBox2>(p.box, [](TMessageBox2& b) {
        QTest::keyClick(b.focusWidget(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(b.isVisible());
        b.reject();
    });
    const QString rule(27, u'-');
    QString expected = rule + "\r\nエラー\r\n" + rule + "\r\n一行目\r\n二行目\r\n";
    for (int i = 2; i < 10; ++i)
        expected += "\r\n";
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

// A line with a URL becomes a link with a pointing-hand cursor, an underline and blue text.
// Clicking a plain label opens nothing, while clicking the link hands its URL to the navigator
// service, recorded here by RecordingNavigator, and turns it purple.
TEST(TMessageBox2, LinkLineOpensItsAddressAndTurnsPurple) {
    std::vector<std::string> opened;
    auto browser = std::make_unique<ScopedService<IHyperlinkNavigator>>(
        std::make_unique<test::RecordingNavigator>(opened));
    TMessage2InfoRec info = infoWithLines(2, {"詳しくは", "サポートページ"});
    info.Lines[1].URL = "https://support.example.invalid/page";
    Prepared p(info);
    QLabel* link = p.box.label(1);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseClick(p.box.label(0), Qt::LeftButton); // not a link
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(link, Qt::LeftButton);
    browser.reset();
    EXPECT_EQ(opened, std::vector<std::string>{"https://support.example.invalid/page"});
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x80, 0, 0x80));
}

// The scripted service answers mrOk with the agreement ticked. ShowMessageBox2 writes that back
// into info.Agreed, and the recorded box text joins the used lines with a carriage return.
TEST(ShowMessageBox2, GoesThroughTheUiServiceWhichRecordsAndAnswers) {
    ScopedScriptedUi scripted;
    scripted->answer(mrOk, true);
    TMessage2InfoRec info = infoWithLines(3, {"送信します。", "よろしいですか？"});
    info.AgreeMode = 1;
    info.AgreeText = "同意する";
    EXPECT_EQ(ShowMessageBox2(info), mrOk);
    EXPECT_TRUE(info.Agreed);
    ASSERT_TRUE(IsOneBox(*scripted, {.kind = BoxKind::MessageBox2,
                                     .caption = "確認",
                                     .text = "送信します。\rよろしいですか？"}));
}

// Under FormsUiService the real TMessageBox2 is shown. Ticking the box and then pressing the
// second button gives mrCancel and still reports Agreed to the caller.
TEST(ShowMessageBox2, TheProgramsServiceShowsTheFrameworkBox) {
    FormsUiService service;
    auto inForce = std::make_unique<ScopedService<UiService>>(service);
    TMessage2InfoRec info = infoWithLines(3, {"確認します"});
    info.AgreeMode = 1;
    info.AgreeText = "同意する";
    bool sawFrameworkBox = false;
    zr::test::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<TMessageBox2*>(w);
        sawFrameworkBox = box != nullptr;
        if (!box) {
            w->close();
            return;
        }
        clickCheckBox(box->agreeBox());
        QTest::mouseClick(box->button(1), Qt::LeftButton); // cancel
    });
    const int result = ShowMessageBox2(info);
    inForce.reset();
    EXPECT_TRUE(sawFrameworkBox);
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(info.Agreed);
}

// The program's boxes are answered by keys: each opens with the focus on its first control and that
// focus drawn at once, not only after a Tab (the refusal "権限" question, the in-use dialog, the date
// pair of "期間入力").
TEST(ShowMessageBox2, TheProgramsBoxesOpenWithTheFocusFrameShown) {
    // Each show call opens a modal box, and its focused control must carry both HasFocus and
    // KeyboardFocusChange in its style state, the flag that styles use to decide whether to draw
    // the focus frame.
    FormsUiService service;
    ScopedService<UiService> inForce(service);
    TMessage2InfoRec question = infoWithLines(3, {"このデータを扱う権限がありません。", "データ選択画面を開き、別のデータを選択しますか？"});
    question.Buttons = mbOK | mbCancel;
    TMessageInfoRec inUse;
    InitMessageInfoRec(inUse);
    inUse.Kind = 1;
    inUse.Caption = "選択データの状態";
    inUse.Message = "このデータは使用中のため処理が行えません。";
    InputDlgRequest pair;
    pair.InputKind = 4;
    pair.CaptionText = "期間入力";
    pair.MessageText = "期間を入力して下さい。";
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"権限", [&] { service.messageBox2(question); }},
        {"in use", [&] { service.messageDialog(inUse); }},
        {"期間入力", [&] { service.inputDialog(pair); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        zr::test::onNextModal([&](QWidget* w) {
            // Pending events are processed first so the focus has settled before it is read.
            QApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            seen = true;
            EXPECT_TRUE(focused && focused->window() == w) << "no focus inside the box";
            if (focused) {
                QStyleOption option;
                option.initFrom(focused);
                EXPECT_TRUE(option.state & QStyle::State_HasFocus);
                EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange)
                    << focused->metaObject()->className() << " opens without its focus frame";
            }
            // Closing each box ends its modal call so the loop can go on to the next case.
            w->close();
        });
        c.show();
        EXPECT_TRUE(seen);
    }
}
