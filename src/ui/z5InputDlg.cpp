/*
 * Builds one dialog with four input panels that share one place, and shows only the panel for
 * InputKind. Assign copies a request and Setup fills and configures the shown panel; showEvent
 * then focuses it. btnOKClick checks the entry and writes ValueText or the dates back before
 * ending with mrOk. An event filter on the text input swallows keys and input-method commits that
 * the key filter rejects, and with the input method disabled also clipboard gestures. limitBytes
 * trims edits past the CP932 byte limit, and releasing F12 presses OK.
 */
#include "ui/z5InputDlg.h"

#include "data/uAccFunction.h"
#include "ui/SilentAbort.h"
#include "ui_z5InputDlg.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zr {

namespace {

const QString kFusejiHint =
    QStringLiteral("パスワードを伏字にせず入力します。|チェックを入れるとパスワードを伏字にしないで入力が行えます。");
const QString kOKHint = QStringLiteral("内容を確定します。|内容を確定します。");
const QString kCancelHint = QStringLiteral("画面を閉じます。|画面を閉じます。");
const char* const kEmptyText = "入力してから[OK]ボタンを押して下さい。";
const char* const kEmptyChoice = "入力または選択してから[OK]ボタンを押して下さい。";
constexpr int kAmountDigits = 11;
constexpr int kMaxAmountDigits = 15;

// The tooltip gets the first part of the pair that splitHint returns and the status tip gets the
// second; showHint later copies the status tip into HintArea.
void setHint(QWidget* w, const QString& hint) {
    const auto [shortHint, longHint] = splitHint(hint);
    w->setToolTip(shortHint);
    w->setStatusTip(longHint);
}

// A text counts as blank when nothing is left after uAccFunction::TrimZenkaku; only btnOKClick's
// Required check and the amount's default use this.
bool isBlank(const QString& text) { return uAccFunction::TrimZenkaku(ss(text)).empty(); }

// The character a key press types, as the framework's key filter sees it; 0 for keys that type none.
char32_t inputTypedChar(const QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Backspace)
        return 8;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return 13;
    // Ctrl with a letter gives the control code 1 to 26, e.g. Ctrl+C gives 3, so such keys are
    // judged as control characters, not as letters.
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    // Otherwise the first code point of the typed text is used; keys that type nothing, such as
    // the arrows, give 0.
    const QList<uint> ucs = e->text().toUcs4();
    return ucs.isEmpty() ? 0 : static_cast<char32_t>(ucs.front());
}

} // namespace

InputDlgAnswer ShowInputDlgBox(const InputDlgRequest& Request) { return ui().inputDialog(Request); }

bool InputKeyAccepted(std::int32_t KeyFilter, char32_t Key) {
    // Enter is checked before any filter range, so it passes even filter 10.
    if (Key == 13)
        return true;
    const bool digit = Key >= U'0' && Key <= U'9';
    const bool letter = (Key >= U'A' && Key <= U'Z') || (Key >= U'a' && Key <= U'z');
    switch (KeyFilter) {
    // Example: under 10, '7', '-', '.' and Backspace pass but 'a' and a full-width '７' do not,
    // since only ASCII ranges are tested.
    case 10: return Key == 8 || Key == U'-' || Key == U'.' || digit;
    case 20: return Key == 8 || letter;
    case 30: return Key == 8 || digit || letter;
    // Filter 40 only excludes, so Backspace, letters and any non-ASCII character pass.
    case 40: return std::u32string_view(U"\"*,/:;<>?\\|").find(Key) == std::u32string_view::npos;
    default: return true;
    }
}

TInputDlgBox::TInputDlgBox(QWidget* parent) : TPlainForm(parent), ui_(std::make_unique<Ui::TInputDlgBox>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setPosition(poOwnerFormCenter);
    ui_->F1->hide();
    ui_->txtInput->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The amount: right-aligned, 11 digits, a minus that toggles the sign, "." types "000", "#,##0"
    // while typing; Enter moves on, Up back; no input method.
    TCorvelEdit* amount = ui_->txtKingaku;
    amount->SetAlignment(Qt::AlignRight);
    amount->SetMaxLength(kAmountDigits);
    amount->EditStyle = esNumericMinus;
    amount->OutputFormat = "#,##0";
    amount->SetComma(true);
    amount->KeyStyles = TKeyStyles{ksEnter, ksUp};
    amount->SetImeMode(imDisable);
    amount->SetZero3Key(zkDot);
    // The dates: year-month-day with era entry and four-digit Western years, either may be empty; the
    // era set-up the base dialog gives every era date edit.
    for (TCorvelExDateEdit* edit : {ui_->txtHizuke1, ui_->txtHizuke2}) {
        edit->SetEditStyle(desYearMonthDay);
        edit->SetYeardigit(yddigit4);
        edit->CanEmpty = true;
        edit->DialogCaption = "日付時刻入力";
    }
    SetupExDateEdits(*this);
    // Only the text input and the list's line edit get byte trimming; the amount keeps its digit
    // limit from Setup.
    limitBytes(ui_->txtInput);
    limitBytes(ui_->cmbInput->lineEdit());
    // The list starts with its input method off; Setup turns it on unless InputImeMode is
    // imDisable.
    ui_->cmbInput->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Sends the text input's events through eventFilter, where filterTextInput applies the key
    // filter and the clipboard rules.
    ui_->txtInput->installEventFilter(this);
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    connect(ui_->btnFuseji, &QCheckBox::clicked, this, [this] { btnFusejiClick(); });
    noAutoDefaultButtons();
}

TInputDlgBox::~TInputDlgBox() = default;

QLabel* TInputDlgBox::lblMain() const { return ui_->lblMain; }
QLineEdit* TInputDlgBox::txtInput() const { return ui_->txtInput; }
QCheckBox* TInputDlgBox::btnFuseji() const { return ui_->btnFuseji; }
QComboBox* TInputDlgBox::cmbInput() const { return ui_->cmbInput; }
TCorvelEdit* TInputDlgBox::txtKingaku() const { return ui_->txtKingaku; }
TCorvelExDateEdit* TInputDlgBox::txtHizuke1() const { return ui_->txtHizuke1; }
TCorvelExDateEdit* TInputDlgBox::txtHizuke2() const { return ui_->txtHizuke2; }
QPlainTextEdit* TInputDlgBox::HintArea() const { return ui_->HintArea; }
QPushButton* TInputDlgBox::btnOK() const { return ui_->btnOK; }
QPushButton* TInputDlgBox::btnCancel() const { return ui_->btnCancel; }

// Kinds 0 and 1, and any unknown kind, share the text panel.
QWidget* TInputDlgBox::inputPanel() const {
    switch (InputKind) {
    case 2: return ui_->pnlCombo;
    case 3: return ui_->pnlKingaku;
    case 4: return ui_->pnlDate;
    default: return ui_->pnlText;
    }
}

// Nothing on screen changes until Setup runs; the key filter goes straight into keyFilter_.
void TInputDlgBox::Assign(const InputDlgRequest& r) {
    InputKind = r.InputKind;
    CaptionText = r.CaptionText;
    MessageText = r.MessageText;
    MessageColor = r.MessageColor;
    ValueText = r.ValueText;
    Date1 = r.Date1;
    MinDate1 = r.MinDate1;
    MaxDate1 = r.MaxDate1;
    Date2 = r.Date2;
    MinDate2 = r.MinDate2;
    MaxDate2 = r.MaxDate2;
    HintText = r.HintText;
    MaxLen = r.MaxLen;
    InputImeMode = r.InputImeMode;
    Required = r.Required;
    keyFilter_ = r.KeyFilter;
    Items = r.Items;
}

void TInputDlgBox::Setup() {
    setWindowTitle(qs(CaptionText));
    ui_->lblMain->setText(qs(MessageText));
    QPalette p = ui_->lblMain->palette();
    p.setColor(QPalette::WindowText, toQColor(MessageColor));
    ui_->lblMain->setPalette(p);

    const QString hint = qs(HintText);
    // A byte limit of N holds at most N characters; the bytes themselves are counted on each change.
    const int maxLength = MaxLen > 0 ? MaxLen : 32767;
    textLimit_ = MaxLen > 0 ? MaxLen : 0;
    QWidget* shown = inputPanel();
    // Every panel is moved onto the text panel's rectangle, so whichever one is shown sits in the
    // same place.
    for (QWidget* panel : {ui_->pnlText, ui_->pnlCombo, ui_->pnlKingaku, ui_->pnlDate}) {
        panel->setGeometry(ui_->pnlText->geometry());
        panel->setVisible(panel == shown);
    }
    switch (InputKind) {
    case 2:
        ui_->cmbInput->clear();
        for (const auto& item : Items)
            ui_->cmbInput->addItem(qs(item));
        // Setting the edit text after filling the list keeps ValueText even when no item matches
        // it.
        ui_->cmbInput->setEditText(qs(ValueText));
        setHint(ui_->cmbInput, hint);
        ui_->cmbInput->lineEdit()->setMaxLength(maxLength);
        ui_->cmbInput->setAttribute(Qt::WA_InputMethodEnabled, InputImeMode != imDisable);
        break;
    case 3:
        ui_->txtKingaku->setText(qs(ValueText));
        setHint(ui_->txtKingaku, hint);
        // Money holds 15 integer digits; a longer amount would read as 0.
        ui_->txtKingaku->SetMaxLength(MaxLen > 0 ? std::min(MaxLen, kMaxAmountDigits) : kAmountDigits);
        break;
    case 4: {
        auto setDate = [&](TCorvelExDateEdit* edit, double date, double min, double max) {
            edit->SetEditGengo(true);
            edit->SetGengo(rsWareki);
            // A value that is no date leaves the edit empty (its box has been shown).
            RunAbortable([&] {
                edit->SetMinDate(min);
                edit->SetMaxDate(max);
                edit->SetDateTime(date);
            });
            setHint(edit, hint);
            // The parts show it from their first focus on (the hint line reads the focused part).
            for (QWidget* part : edit->findChildren<QWidget*>())
                setHint(part, hint);
        };
        setDate(ui_->txtHizuke1, Date1, MinDate1, MaxDate1);
        setDate(ui_->txtHizuke2, Date2, MinDate2, MaxDate2);
        break;
    }
    default:
        ui_->txtInput->setText(qs(ValueText));
        setHint(ui_->txtInput, hint);
        ui_->txtInput->setMaxLength(maxLength);
        ui_->txtInput->setAttribute(Qt::WA_InputMethodEnabled, InputImeMode != imDisable);
        ui_->txtInput->setContextMenuPolicy(InputImeMode == imDisable ? Qt::NoContextMenu : Qt::DefaultContextMenu);
        ui_->txtInput->setEchoMode(QLineEdit::Normal);
        // The unmask box is hidden for plain text and shown again only for a password. For a
        // password Required is forced on, so a blank one is refused.
        ui_->btnFuseji->hide();
        if (InputKind == 1) {
            Required = true;
            ui_->btnFuseji->show();
            // Applies the box's current state: while it is unchecked the text is masked as a
            // password.
            btnFusejiClick();
        }
        break;
    }
    SetKeyFilter(keyFilter_);
    setHint(ui_->btnFuseji, kFusejiHint);
    setHint(ui_->btnOK, kOKHint);
    setHint(ui_->btnCancel, kCancelHint);
    // Clears any result left from an earlier showing, so a reused dialog starts undecided.
    setResult(mrNone);
}

void TInputDlgBox::SetKeyFilter(std::int32_t Value) { keyFilter_ = Value; }

void TInputDlgBox::btnFusejiClick() {
    ui_->txtInput->setEchoMode(ui_->btnFuseji->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TInputDlgBox::btnOKClick() {
    // A required entry left blank: the operator is told so and goes back to the input.
    auto refused = [this](QWidget* input, const QString& text, const char* message) {
        // Not required, or not blank: the caller goes on to read the value.
        if (!Required || !isBlank(text))
            return false;
        ui().messageBox(MsgDlgType::Information, message, mbOK);
        input->setFocus();
        return true;
    };
    switch (InputKind) {
    case 2:
        if (refused(ui_->cmbInput, ui_->cmbInput->currentText(), kEmptyChoice))
            return;
        ValueText = ss(ui_->cmbInput->currentText());
        break;
    case 3: {
        const QString text = ui_->txtKingaku->text();
        // The amount has no Required check; a blank amount comes back as "0".
        ValueText = isBlank(text) ? std::string("0") : ss(text);
        break;
    }
    case 4: {
        // A wrong date has shown its box and holds the focus: the dialog stays open.
        double date1 = 0, date2 = 0;
        if (!RunAbortable([&] {
                date1 = ui_->txtHizuke1->DateTime();
                date2 = ui_->txtHizuke2->DateTime();
            }))
            return;
        // Both dates are read into locals first, so a failure on the second one leaves Date1 and
        // Date2 as they were.
        Date1 = date1;
        Date2 = date2;
        break;
    }
    default:
        if (refused(ui_->txtInput, ui_->txtInput->text(), kEmptyText))
            return;
        ValueText = ss(ui_->txtInput->text());
        break;
    }
    // Reached only when every check passed; each refusal returns earlier and keeps the dialog
    // open.
    setModalResult(mrOk);
}

void TInputDlgBox::limitBytes(QLineEdit* edit) {
    // The text before and after the last change: an edit that passes the limit keeps what fits of
    // the inserted text, whether it was typed, committed by the input method or pasted.
    auto texts = std::make_shared<std::pair<QString, QString>>();
    connect(edit, &QLineEdit::textChanged, this, [texts](const QString& t) {
        // first keeps the text before the latest change and second the latest text; the setText
        // below also passes through here.
        texts->first = texts->second;
        texts->second = t;
    });
    connect(edit, &QLineEdit::textEdited, this, [this, edit, texts] {
        // Only user edits reach this lambda; the setText below emits textChanged but not
        // textEdited, so trimming does not re-enter. Example: with a limit of 4, "ab" plus a
        // pasted "あい" makes 6 bytes and is trimmed, while "abc" at 3 bytes passes.
        if (textLimit_ <= 0 || CorvelByteCount(edit->text()) <= textLimit_)
            return;
        // Qt may tell of the edit before or after the change notification.
        const QString& before = texts->second == edit->text() ? texts->first : texts->second;
        const TCorvelFit fit = CorvelFitEdit(before, edit->text(), textLimit_, false);
        edit->setText(fit.text);
        edit->setCursorPosition(fit.caret);
    });
}

void TInputDlgBox::showHint(QWidget* focused) {
    // Widgets outside the dialog are ignored; HintArea shows the long hint that setHint stored as
    // the status tip.
    if (focused && isAncestorOf(focused))
        ui_->HintArea->setPlainText(focused->statusTip());
}

void TInputDlgBox::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    // Focus goes to the panel that Setup showed, so typing can start at once.
    switch (InputKind) {
    case 2: ui_->cmbInput->setFocus(); break;
    case 3: ui_->txtKingaku->setFocus(); break;
    case 4: ui_->txtHizuke1->setFocus(); break;
    default: ui_->txtInput->setFocus(); break;
    }
    SetScreenCursorDefault();
}

bool TInputDlgBox::f12Up(QKeyEvent* event) {
    // F12 presses OK, as on the framework's other dialogs (its focus first, so the entry is left).
    if (event->key() != Qt::Key_F12 || event->modifiers() != Qt::NoModifier)
        return false;
    // Every F12 release without modifiers is consumed, even an auto-repeat or one with OK hidden
    // or disabled, so it never reaches TPlainForm.
    event->accept();
    if (!event->isAutoRepeat() && ui_->btnOK->isVisible() && ui_->btnOK->isEnabled()) {
        ui_->btnOK->setFocus();
        // click() emits clicked, which runs btnOKClick through the constructor's connection.
        ui_->btnOK->click();
    }
    return true;
}

void TInputDlgBox::keyReleaseEvent(QKeyEvent* event) {
    if (!f12Up(event))
        TPlainForm::keyReleaseEvent(event);
}

bool TInputDlgBox::filterTextInput(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // With the input method disabled the edit takes nothing from the clipboard: no context menu,
        // no middle-button paste.
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // Returning true swallows the event; right and middle buttons still work while the input
        // method is allowed.
        return InputImeMode == imDisable && (button == Qt::RightButton || button == Qt::MiddleButton);
    }
    case QEvent::ContextMenu: return InputImeMode == imDisable;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // With the input method disabled the paste shortcut is swallowed, before and apart from
        // any key filter.
        if (InputImeMode == imDisable && key->matches(QKeySequence::Paste))
            return true;
        // Filter 0 lets every key through.
        if (keyFilter_ == 0)
            return false;
        const char32_t c = inputTypedChar(key);
        // A key that types nothing (0) always passes; any other key is swallowed when the filter
        // rejects it.
        return c != 0 && !InputKeyAccepted(keyFilter_, c);
    }
    case QEvent::InputMethod: {
        // forwarding_ lets the rebuilt event below through unfiltered instead of filtering it a
        // second time.
        if (keyFilter_ == 0 || forwarding_)
            return false;
        auto* im = static_cast<QInputMethodEvent*>(event);
        QString kept;
        for (char32_t c : im->commitString().toUcs4())
            if (InputKeyAccepted(keyFilter_, c))
                kept += QString::fromUcs4(&c, 1);
        // Example: under filter 10 a commit of "１2" keeps "2"; a commit that is unchanged goes
        // through as it is.
        if (kept == im->commitString())
            return false;
        // The preedit and its attributes are kept and only the commit string is replaced; the
        // original event is then swallowed.
        QInputMethodEvent filtered(im->preeditString(), im->attributes());
        filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
        forwarding_ = true;
        QCoreApplication::sendEvent(ui_->txtInput, &filtered);
        forwarding_ = false;
        return true;
    }
    default: return false;
    }
}

bool TInputDlgBox::eventFilter(QObject* watched, QEvent* event) {
    // Text-input filtering comes first, so a swallowed event never reaches the F12 or hint
    // handling.
    if (watched == ui_->txtInput && filterTextInput(event))
        return true;
    // F12 is checked on any watched widget, not only the dialog, so it presses OK from the child
    // that holds the focus.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType() && f12Up(static_cast<QKeyEvent*>(event)))
        return true;
    // A focus change updates HintArea, and the event still goes on to TPlainForm.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType())
        showHint(static_cast<QWidget*>(watched));
    return TPlainForm::eventFilter(watched, event);
}

} // namespace zr
