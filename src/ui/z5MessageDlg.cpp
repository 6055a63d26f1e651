/*
 * Shows a message with optional detail lines and an agreement box, and lays it out at each Setup
 * from the size the designer gave it. Each button carries its modal result in a "ModalResult"
 * property, which buttonClick hands to setModalResult; this lets Setup relabel and remap the
 * buttons for each Kind. Kind 1 leaves one button, Kinds 2 and 3 show the agreement box, and only
 * Kind 2 ties OK to it.
 */
#include "ui/z5MessageDlg.h"

#include "ui_z5MessageDlg.h"

namespace zr {

namespace {
const char* const kButtonResult = "ModalResult";
}

int ShowMessageBox(const TMessageInfoRec& Info) { return ui().messageDialog(Info); }

TMessageBox::TMessageBox(QWidget* parent) : TPlainForm(parent), ui_(std::make_unique<Ui::TMessageBox>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setPosition(poOwnerFormCenter);
    // Kept once, so each Setup measures from the design size and not from a size an earlier call
    // shrank.
    designSize_ = size();
    MessageColor = clWindowText;
    connect(ui_->cboxAgree, &QCheckBox::clicked, this, [this] { cboxAgreeClick(); });
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] { buttonClick(ui_->btnOK); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { buttonClick(ui_->btnCancel); });
    noAutoDefaultButtons();
}

TMessageBox::~TMessageBox() = default;

QLabel* TMessageBox::lblMain() const { return ui_->lblMain; }
QPlainTextEdit* TMessageBox::MessageArea() const { return ui_->MessageArea; }
QCheckBox* TMessageBox::cboxAgree() const { return ui_->cboxAgree; }
QPushButton* TMessageBox::btnOK() const { return ui_->btnOK; }
QPushButton* TMessageBox::btnCancel() const { return ui_->btnCancel; }

void TMessageBox::Setup() {
    AgreeVisible = Kind == 2 || Kind == 3;
    int height = designSize_.height();
    const int width = designSize_.width();

    // Both buttons are reset on every call, so a Kind 1 layout does not carry over into a later
    // Setup.
    ui_->btnOK->setVisible(true);
    ui_->btnOK->setText(QStringLiteral("OK"));
    ui_->btnOK->setProperty(kButtonResult, int(mrOk));
    ui_->btnCancel->setVisible(true);
    ui_->btnCancel->setText(QStringLiteral("キャンセル"));
    ui_->btnCancel->setProperty(kButtonResult, int(mrCancel));
    if (Kind == 1) {
        // With Kind 1 only the cancel button stays; it is labelled OK and answers mrOk.
        ui_->btnOK->setVisible(false);
        ui_->btnCancel->setText(QStringLiteral("OK"));
        ui_->btnCancel->setProperty(kButtonResult, int(mrOk));
    }

    setWindowTitle(qs(CaptionText));
    ui_->lblMain->setText(qs(MessageText));
    QPalette p = ui_->lblMain->palette();
    p.setColor(QPalette::WindowText, toQColor(MessageColor));
    ui_->lblMain->setPalette(p);

    QStringList lines;
    for (const auto& d : Details)
        lines << qs(d);
    ui_->MessageArea->setPlainText(lines.join(u'\n'));
    const int memoHeight = 156;
    ui_->MessageArea->setVisible(!Details.empty());
    // Example: with no details a design 300 high loses 156 rows, which leaves 144, a client panel
    // of 103 and the agreement box at 85.
    if (Details.empty())
        height -= memoHeight;

    const int bottomHeight = 41;
    const int clientPanel = height - bottomHeight;
    ui_->pnlClient->setGeometry(0, 0, width, clientPanel);
    ui_->pnlBottom->setGeometry(0, clientPanel, width, bottomHeight);
    // The agreement box stays at the foot of the client panel, so that it is still reachable when the
    // detail list is hidden and the panel shrinks.
    ui_->cboxAgree->move(ui_->cboxAgree->x(), clientPanel - 18);
    ui_->cboxAgree->setVisible(AgreeVisible);
    ui_->cboxAgree->setText(qs(AgreeText));
    ui_->cboxAgree->setChecked(Agreed);

    // Kind 2 needs the box checked; every other kind leaves OK enabled.
    ui_->btnOK->setEnabled(Kind != 2 || ui_->cboxAgree->isChecked());
    setFixedSize(width, height);
    setResult(mrNone);
}

void TMessageBox::cboxAgreeClick() {
    // Agreed follows each click, so the caller can read the last state after the dialog closes.
    Agreed = ui_->cboxAgree->isChecked();
    if (Kind == 2)
        ui_->btnOK->setEnabled(Agreed);
}

void TMessageBox::buttonClick(QPushButton* button) { setModalResult(button->property(kButtonResult).toInt()); }

void TMessageBox::showEvent(QShowEvent* event) {
    TPlainForm::showEvent(event);
    // Cancel takes the focus, and with Kind 1 that is the single OK button.
    ui_->btnCancel->setFocus();
    SetScreenCursorDefault();
}

} // namespace zr
