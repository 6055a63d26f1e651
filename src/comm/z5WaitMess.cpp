/*
 * Shows a wait window the operator cannot close, because the close event is ignored and Esc is
 * swallowed. It is centred on its screen and runs a busy animation that a 100 ms timer keeps
 * going. TfmWaitMess adds five check boxes that report the steps of a transfer as waiting, running
 * or finished, each state with its own text colour. CreateAnimation must come after the form is
 * laid out, because it places the animation from the window's height and starts the timer.
 */
#include "comm/z5WaitMess.h"

#include "ui/xAnimeProgressDialog.h"
#include "platform/x11_frame.h"
#include "ui/z5PlainForm.h"
#include "ui_z5WaitMess.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace zr {

TWaitWindow::TWaitWindow(QWidget* Owner) : QDialog(Owner) {
    // No caption text and no border icons; the caller decides when the window goes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TWaitWindow::~TWaitWindow() = default;

void TWaitWindow::CreateAnimation() {
    animate_ = new TxBusyIndicator(this);
    animate_->setObjectName(QStringLiteral("Animate"));
    animate_->setFileName(QString::fromLatin1(kProgramAnimationFile));
    animate_->setGeometry(40, 16, 32, 32);
    // The move overrides the vertical position just set: a 120-high window puts the animation at y
    // 40.
    animate_->move(40, height() / 2 - 20);
    timer_->start();
}

void TWaitWindow::SetFontColor(QCheckBox* Box, TColor Color) {
    QPalette p = Box->palette();
    p.setColor(QPalette::WindowText, toQColor(Color));
    // Both roles are set so the colour shows whichever one the style draws check box text with.
    p.setColor(QPalette::ButtonText, toQColor(Color));
    Box->setPalette(p);
}

void TWaitWindow::Timer1Timer() {
    // The timer only starts in CreateAnimation, but this guard also covers a timer started with no
    // animation.
    if (!animate_)
        return;
    if (!animate_->active())
        animate_->setActive(true);
    animate_->update();
}

void TWaitWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The animation is started again whenever the window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && animate_)
        animate_->setActive(true);
}

void TWaitWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void TWaitWindow::showEvent(QShowEvent* event) {
    if (QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    QDialog::showEvent(event);
    // The flags above leave the toolkit writing the program's name as the title and a window manager
    // drawing close and minimise buttons; the native window is told otherwise before it maps.
    ShowBareFrame(*this);
}

void TWaitWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TfmWaitMess::TfmWaitMess(QWidget* Owner) : TWaitWindow(Owner), ui_(std::make_unique<Ui::TfmWaitMess>()) {
    ui_->setupUi(this);
    // The boxes show the transfer's progress; the operator does not tick them.
    for (int i = 1; i <= 5; ++i)
        CheckBox(i)->setAttribute(Qt::WA_TransparentForMouseEvents);
    CreateAnimation();
}

TfmWaitMess::~TfmWaitMess() = default;

// Box numbers run 1 to 5; any other gives nullptr, which the Mark methods do not check for.
QCheckBox* TfmWaitMess::CheckBox(int Index) const {
    switch (Index) {
    case 1: return ui_->CheckBox1;
    case 2: return ui_->CheckBox2;
    case 3: return ui_->CheckBox3;
    case 4: return ui_->CheckBox4;
    case 5: return ui_->CheckBox5;
    default: return nullptr;
    }
}

void TfmWaitMess::MarkRunning(int Box, const char* Caption) {
    QCheckBox* b = CheckBox(Box);
    b->setText(QString::fromUtf8(Caption));
    b->setChecked(true);
    SetFontColor(b, TWaitWindow::StepRunning);
    b->setFocus(Qt::OtherFocusReason);
    // Repaints at once, so the step shows while the caller is still busy and not yet back in the
    // event loop.
    repaint();
}

void TfmWaitMess::MarkFinished(int Box, const char* Caption) {
    QCheckBox* b = CheckBox(Box);
    b->setText(QString::fromUtf8(Caption));
    // The box stays ticked; only the caption and colour change.
    SetFontColor(b, TWaitWindow::StepDone);
    repaint();
}

void TfmWaitMess::MarkWaiting(int Box, const char* Caption) {
    QCheckBox* b = CheckBox(Box);
    b->setText(QString::fromUtf8(Caption));
    b->setChecked(false);
    SetFontColor(b, 0x000000);
}

} // namespace zr
