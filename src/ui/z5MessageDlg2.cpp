/*
 * Builds and runs the rich message box. A catalogue maps message numbers to a kind, buttons, a
 * caption and coloured lines, and Message2CatalogueEntry copies one entry into a TMessage2InfoRec.
 * TMessageBox2 turns that record into its layout in three steps: SetMessageID reloads the record
 * from the catalogue, SetMessageInfo fills the labels, icon and buttons and sizes the panels, and
 * Setup adds the agreement panel below them. Each button keeps its result in a dynamic property
 * that is read back on click. Label clicks reach linkClick through the event filter, which finds
 * the line's URL by the index stored on each label.
 */
#include "ui/z5MessageDlg2.h"

#include "ui/z5HtmlHelp.h"
#include "ui_z5MessageDlg2.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <initializer_list>

namespace zr {

namespace {

// A line given without a colour gets 0.
struct CatalogueLine {
    const char* text;
    TColor color = 0;
};

// The lines go into Info.Lines from index 0, in the order written.
struct CatalogueEntry {
    std::int32_t number;
    MsgDlgType type;
    MsgDlgButtons buttons;
    const char* caption;
    std::initializer_list<CatalogueLine> lines;
};

constexpr TColor kRed = 0x0000FF;

// This is the shared third line of the three deletion messages, and each of them adds one more red
// line to finish the sentence.
const char* const kUtiwakeLast3 =
    "一時的に内訳書より削除したい場合は、残高を0円に訂正して印刷方法の[0円の明細を省略する]にチェックを";

// The catalogue is searched linearly by number, and the first entry that matches wins.
const std::initializer_list<CatalogueEntry> kCatalogue = {
    {0x1010, MsgDlgType::Confirmation, mbOK | mbCancel, "確認",
     {{"このデータはお使いのプログラムより新しいプログラムでデータ更新が行われています。"},
      {"データを使用するにはプログラムのバージョンアップが必要となります。"},
      {"続行してもよろしいですか？"},
      {"（ウィルス対策ソフトをご利用中の場合は、該当ソフトを終了してください。）"}}},
    {0x1011, MsgDlgType::Information, mbOK, "情報",
     {{"このデータは「データの更新」処理を行うことが禁止されています。"},
      {"データを選択したい場合は、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き"},
      {"[データの更新: 禁止する]項目のチェックを外してください。"},
      {"または、過去バージョンのプログラムを起動し選択してください。"}}},
    {0x1012, MsgDlgType::Information, mbOK, "情報",
     {{"このデータは「仕訳の入力」が禁止されています。"},
      {"仕訳を入力するには、「データ選択」画面の[情報]ボタンを押し「データの詳細情報」画面を開き"},
      {"[仕訳の入力: 禁止する]項目のチェックを外してください。"}}},
    {0x1020, MsgDlgType::Information, mbOK, "情報",
     {{"このデータは現金出納帳システムと通信しています。マスター情報の変更は、事前に現金出納帳システムから"},
      {"送られた最新のデータを受信し、現金出納帳システム側の処理をストップさせてから行ってください。"},
      {"マスター情報の変更後には必ず「現金出納帳マスター送信」を実行してください。"}}},
    // A question icon under an error caption with a single OK: kept as the message has always looked.
    {0x1030, MsgDlgType::Confirmation, mbOK, "エラー",
     {{"データ使用後検証の結果、このデータは破損している恐れがあります。"},
      {"データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。"},
      {"ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"}}},
    {0x2014, MsgDlgType::Information, mbOK, "情報",
     {{"過年度明細の取り込みが行われていません。"},
      {"このデータに対して過年度明細を取り込むには以下の方法があります。"},
      {"１）「過年度残高登録」の[仕訳取込]より過年度明細を取り込みます。"},
      {"２）「繰越残高調整」で過年度明細を繰り越します。（前期のみ）"}}},
    {0x10001010, MsgDlgType::Information, mbOK, "情報",
     {{"この仕訳は他システムから作成された自動仕訳のため、訂正・削除を行うことはできません。"}}},
    {0x10001011, MsgDlgType::Information, mbOK, "情報",
     {{"この仕訳は他処理から作成された自動仕訳のため、自科目訂正を行うことはできません。"}}},
    {0x10002010, MsgDlgType::Confirmation, mbOK | mbCancel, "確認",
     {{"会計データと連動する項目を「上書き入力」に切り替えます。"}, {"よろしいですか？"}}},
    {0x10002011, MsgDlgType::Confirmation, mbOK | mbCancel, "確認",
     {{"会計データと連動する項目を「自動取得」に切り替えます。"},
      {"よろしいですか？"},
      {"注意）上書き入力した項目は、会計データの集計値により書き換えられます。", kRed}}},
    {0x10003010, MsgDlgType::Confirmation, mbOK | mbCancel, "内訳書の削除",
     {{"選択行の内訳を削除します、よろしいですか？"},
      {"注意）削除を行うと、内訳に記述してある名称などの情報は科目情報を取り込んでも記述されません。", kRed},
      {kUtiwakeLast3, kRed},
      {"入れてください。", kRed}}},
    {0x10003011, MsgDlgType::Confirmation, mbOK | mbCancel, "内訳書の削除",
     {{"選択行の内訳を削除します、よろしいですか？"},
      {"注意）削除を行うと、内訳に記述してある金融機関名などの情報は科目情報を取り込んでも記述されません。", kRed},
      {kUtiwakeLast3, kRed},
      {"入れてください。", kRed}}},
    {0x10003012, MsgDlgType::Confirmation, mbOK | mbCancel, "内訳書の削除",
     {{"選択行の内訳を削除します、よろしいですか？"},
      {"注意）削除を行うと、内訳に記述してある借入先などの情報は科目情報を取り込んでも記述されません。", kRed},
      {kUtiwakeLast3, kRed},
      {"入れてください。", kRed}}},
    {0x10004010, MsgDlgType::Information, mbOK, "情報",
     {{"「基本設定」の「消費税＞一括税抜処理区分」に[処理する]が選択されているため、消費税処理区分を[税込]へは変更出来ません。"}}},
};

// A clicked link label keeps this colour until SetMessageInfo resets the labels.
constexpr TColor kVisitedLink = 0x800080;
// These are dynamic property names: one holds each label's line index, read by linkClick, and one
// holds each button's modal result, read on click.
const char* const kLineIndex = "Tag";
const char* const kButtonResult2 = "ModalResult";

// Custom, and any value not listed, sets none, so the caller clears the image and the returned
// pixmap is only a placeholder.
QStyle::StandardPixmap iconOf(MsgDlgType type, bool& none) {
    none = false;
    switch (type) {
    case MsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom: break;
    }
    none = true;
    return QStyle::SP_MessageBoxInformation;
}

// QLabel paints its text in the WindowText role, so replacing that role recolours just this label.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

// Returns true when every byte is a space or a control character. An empty text counts as well,
// because all_of holds on an empty range. Bytes are read unsigned, so UTF-8 bytes above 0x7F never
// count as blank.
bool blankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

} // namespace

// Only the entry's own lines are written, and any later lines keep what Info held. Each written
// line has its URL cleared, so a catalogue line is not a link.
bool Message2CatalogueEntry(std::int32_t Number, TMessage2InfoRec& Info) {
    for (const CatalogueEntry& e : kCatalogue) {
        if (e.number != Number)
            continue;
        Info.DlgType = e.type;
        Info.Buttons = e.buttons;
        Info.Caption = e.caption;
        std::size_t i = 0;
        for (const CatalogueLine& line : e.lines) {
            Info.Lines[i].Text = line.text;
            Info.Lines[i].Color = line.color;
            Info.Lines[i].URL.clear();
            ++i;
        }
        return true;
    }
    return false;
}

int ShowMessageBox2(TMessage2InfoRec& Info) { return ui().messageBox2(Info); }

TMessageBox2::TMessageBox2(QWidget* parent) : TPlainForm(parent), ui_(std::make_unique<Ui::TMessageBox2>()) {
    ui_->setupUi(this);
    // This is the plain form's border with stay-on-top added.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setPosition(poScreenCenter);
    setFont(QApplication::font("QMessageBox"));
    labels_ = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5,
               ui_->Label6, ui_->Label7, ui_->Label8, ui_->Label9, ui_->Label10};
    // Each label gets its index and this form as its event filter, so a click on a link reaches
    // eventFilter, and linkClick can find the line from the index.
    for (int i = 0; i < 10; ++i) {
        labels_[static_cast<std::size_t>(i)]->setProperty(kLineIndex, i);
        labels_[static_cast<std::size_t>(i)]->installEventFilter(this);
    }
    buttons_ = {ui_->btnButton1, ui_->btnButton2, ui_->btnButton3};
    for (QPushButton* b : buttons_)
        connect(b, &QPushButton::clicked, this, [this, b] { btnButton1Click(b); });
    // These starting results only last until SetMessageInfo gives the shown buttons their own
    // results.
    ui_->btnButton1->setProperty(kButtonResult2, 1);
    ui_->btnButton2->setProperty(kButtonResult2, 2);
    ui_->btnButton3->setProperty(kButtonResult2, 2);
    connect(ui_->btnAgree, &QCheckBox::clicked, this, [this] { btnAgreeClick(); });
    noAutoDefaultButtons();
}

TMessageBox2::~TMessageBox2() = default;

QCheckBox* TMessageBox2::agreeBox() const { return ui_->btnAgree; }
QWidget* TMessageBox2::agreePanel() const { return ui_->pnlAgree; }
QLabel* TMessageBox2::image() const { return ui_->Image1; }

// Converts design pixels at 96 dpi by integer division: at 144 dpi, scaled(41) is 41*144/96 = 61.
int TMessageBox2::scaled(int pixels) const { return pixels * logicalDpiX() / 96; }

// A number of zero leaves info_ as it is, so a record given to SetMessageInfo stays. Any other
// number resets info_ and refills it from the catalogue. If the number is not in the catalogue,
// only the reset record with its MessageID remains.
void TMessageBox2::SetMessageID(std::int32_t Number) {
    messageID_ = Number;
    if (Number == 0)
        return;
    InitMessage2InfoRec(2, info_);
    info_.MessageID = Number;
    Message2CatalogueEntry(Number, info_);
}

// If the record has a non-zero MessageID, it is refilled from that catalogue entry, and its own
// caption and lines are dropped.
void TMessageBox2::SetMessageInfo(const TMessage2InfoRec& Info) {
    info_ = Info;
    SetMessageID(info_.MessageID);

    const QColor plain = toQColor(clWindowText);
    // Clears everything an earlier message left (text, cursor, font styles, colour, link flag),
    // because one box may be filled more than once.
    for (QLabel* l : labels_) {
        l->clear();
        l->unsetCursor();
        QFont f = l->font();
        f.setUnderline(false);
        f.setBold(false);
        f.setItalic(false);
        l->setFont(f);
        setTextColor(l, plain);
        l->setProperty("link", false);
    }
    setWindowTitle(qs(info_.Caption));

    const int icon = scaled(41);
    ui_->Image1->setGeometry(scaled(24), scaled(16), icon, icon);
    bool noIcon = false;
    const QStyle::StandardPixmap sp = iconOf(info_.DlgType, noIcon);
    if (noIcon)
        ui_->Image1->clear();
    else
        ui_->Image1->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(icon, icon));

    int used = 0;
    int lastUsed = -1;
    int widest = 0;
    // used counts the non-empty lines, and lastUsed keeps the highest such index; together they
    // size the client panel below.
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        QLabel* l = labels_[i];
        const TMessage2CaptionRec& line = info_.Lines[i];
        l->setText(qs(line.Text));
        setTextColor(l, toQColor(line.Color));
        if (!line.Text.empty()) {
            ++used;
            lastUsed = static_cast<int>(i);
        }
        // A URL line is drawn blue and underlined with a pointing cursor, which replaces its own
        // colour.
        if (!line.URL.empty()) {
            l->setProperty("link", true);
            l->setCursor(Qt::PointingHandCursor);
            setTextColor(l, toQColor(clBlue));
            QFont f = l->font();
            f.setUnderline(true);
            l->setFont(f);
        }
        // The labels size themselves to their text, as the form's labels always have.
        l->setGeometry(scaled(80), scaled(24 + 24 * static_cast<int>(i)), l->sizeHint().width(),
                       l->sizeHint().height());
        // right()+1 is the outer edge: at 96 dpi, a label at x 80 that is 600 wide ends at 680.
        widest = std::max(widest, l->geometry().right() + 1);
    }
    // At 96 dpi, labels ending at 680 give a width of 710; shorter labels give the minimum of 500
    // plus 30, which is 530.
    const int clientWidth = std::max(widest, scaled(500)) + scaled(30);

    // The panel ends two labels after the last used line, not after as many lines as are used: a
    // message that leaves line 2 and 3 empty still shows its line 4.
    int clientPanelHeight = scaled(265);
    // At 96 dpi label i sits at y 24+24i. With no lines or one line the height is label 2's y, 72.
    // With a last line at index 3 it is label 5's y, 144. With a last line at index 8 or 9 no
    // label lies two below, so 265 stays.
    if (used < 2 && lastUsed < 2)
        clientPanelHeight = labels_[2]->y();
    else if (lastUsed + 2 < static_cast<int>(labels_.size()))
        clientPanelHeight = labels_[static_cast<std::size_t>(lastUsed + 2)]->y();
    const int bottomHeight = scaled(38);
    ui_->pnlClient->setGeometry(0, 0, clientWidth, clientPanelHeight);
    ui_->pnlBottom->setGeometry(0, clientPanelHeight, clientWidth, bottomHeight);
    // The agreement panel shares the bottom panel's top, but only Setup shows it, and Setup then
    // pushes the bottom panel down.
    ui_->pnlAgree->setGeometry(0, clientPanelHeight, clientWidth, scaled(32));
    // Because the size is fixed here, TPlainForm::showEvent finds the minimum equal to the maximum
    // and leaves the size alone.
    setFixedSize(clientWidth, clientPanelHeight + bottomHeight);

    // All buttons are hidden first, so a box reused with fewer buttons shows no stale one.
    for (QPushButton* b : buttons_)
        b->hide();
    const std::vector<MsgButtonInfo> shown = buttonsOf(info_.Buttons, 3);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        buttons_[i]->setText(qs(shown[i].caption));
        buttons_[i]->setProperty(kButtonResult2, shown[i].result);
        buttons_[i]->show();
    }
    const int bw = scaled(75), bh = scaled(25), top = scaled(7), gap = scaled(10);
    const int half = clientWidth / 2;
    // At 96 dpi, with a width of 530 and buttons 75 wide: one button sits at x 227; two sit at 180
    // and 275; three sit at 142, 227 and 312. Any other count leaves the buttons where they were.
    switch (shown.size()) {
    case 1: buttons_[0]->setGeometry((clientWidth - bw) / 2, top, bw, bh); break;
    case 2:
        buttons_[0]->setGeometry(half - gap - bw, top, bw, bh);
        buttons_[1]->setGeometry(half + gap, top, bw, bh);
        break;
    case 3: {
        const int mid = (clientWidth - bw) / 2;
        buttons_[0]->setGeometry(mid - gap - bw, top, bw, bh);
        buttons_[1]->setGeometry(mid, top, bw, bh);
        buttons_[2]->setGeometry(mid + bw + gap, top, bw, bh);
        break;
    }
    default: break;
    }

    // These come from the parameter. When Setup passes info_, they are the values left after any
    // catalogue reload.
    agreeMode_ = Info.AgreeMode;
    agreeText_ = Info.AgreeText;
    agreed_ = Info.Agreed;
}

void TMessageBox2::Setup() {
    // Call this after the fields are set and before the box is shown. It rebuilds the layout at
    // base height, which also undoes an earlier agreement panel.
    SetMessageID(messageID_);
    SetMessageInfo(info_);
    ui_->pnlAgree->hide();
    ui_->btnButton1->setEnabled(true);
    // An empty or all-blank agreement text turns the box off, whatever mode was asked for.
    if (blankText(agreeText_))
        agreeMode_ = 0;
    // Mode 1 gates the first button on the check box, and any other non-zero mode only shows the
    // box. At 96 dpi, a one-line box 110 high grows by 32 to 142, and its bottom panel moves from
    // y 72 to 104.
    if (agreeMode_ != 0) {
        const int h = height();
        ui_->pnlAgree->show();
        ui_->btnAgree->setText(qs(agreeText_));
        ui_->btnAgree->setChecked(agreed_);
        if (agreeMode_ == 1)
            ui_->btnButton1->setEnabled(agreed_);
        const int agreeHeight = ui_->pnlAgree->height();
        ui_->pnlBottom->move(0, ui_->pnlBottom->y() + agreeHeight);
        setFixedSize(width(), h + agreeHeight);
    }
    // Clears any result left from an earlier run of the same box.
    setResult(mrNone);
}

bool TMessageBox2::GetAgreed() const { return agreed_; }

// Each button reports the result stored in its property. A result of 0 would leave the box open.
void TMessageBox2::btnButton1Click(QPushButton* button) { setModalResult(button->property(kButtonResult2).toInt()); }

// Keeps agreed_ in step with the check box, so GetAgreed reports its last state.
void TMessageBox2::btnAgreeClick() {
    agreed_ = ui_->btnAgree->isChecked();
    if (agreeMode_ == 1)
        ui_->btnButton1->setEnabled(agreed_);
}

void TMessageBox2::linkClick(QLabel* label) {
    const int index = label->property(kLineIndex).toInt();
    HyperlinkNavigate(info_.Lines[static_cast<std::size_t>(index)].URL);
    setTextColor(label, toQColor(kVisitedLink));
}

// A link acts only when the left button is released inside the label, so dragging off the label
// cancels the click. Everything else, key releases included, goes on to the plain form's filter.
bool TMessageBox2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (label && label->property("link").toBool() && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            linkClick(label);
            return true;
        }
    }
    return TPlainForm::eventFilter(watched, event);
}

// The text is a 27-dash rule, the title and another rule, then all ten labels with CRLF after
// each. A one-line box therefore ends in nine empty lines.
QString TMessageBox2::clipboardText() const {
    const QString rule(27, u'-');
    const QString crlf = QStringLiteral("\r\n");
    QString text = rule + crlf + windowTitle() + crlf + rule + crlf;
    for (const QLabel* l : labels_)
        text += l->text() + crlf;
    return text;
}

void TMessageBox2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        QApplication::clipboard()->setText(clipboardText());
        event->accept();
        return;
    }
    TPlainForm::keyPressEvent(event);
}

// This runs after the base class has fixed the form and placed it. In mode 1 the check box gets
// the focus because it gates button 1; otherwise button 1 gets the focus if it can take it.
void TMessageBox2::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    if (agreeMode_ == 1)
        ui_->btnAgree->setFocus();
    else if (ui_->btnButton1->isEnabled() && ui_->btnButton1->isVisible())
        ui_->btnButton1->setFocus();
}

} // namespace zr
