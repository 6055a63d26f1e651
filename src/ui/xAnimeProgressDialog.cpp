#include "ui/xAnimeProgressDialog.h"

#include "platform/paths.h"
#include "platform/worker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace zr {

namespace {

// Posted to the progress window when it shows in a modal run; the handler runs OnShow.
const QEvent::Type kRunShowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 100;
constexpr int kDots = 8;

// The animation file of the program folder is the program's own: the busy indicator stands in for it,
// so it needs no file (none is shipped, and nothing here would play one).
bool isProgramAnimation(const QString& file) {
    return file == QString::fromStdString(paths::programDir() + "/" + kProgramAnimationFile);
}

void centreOnScreen(QWidget* w, QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = screen->availableGeometry();
    const QSize size = w->frameGeometry().size();
    w->move(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2);
}

} // namespace

// ---- TxBusyIndicator --------------------------------------------------------------------------

TxBusyIndicator::TxBusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kDots;
        update();
    });
}

void TxBusyIndicator::setActive(bool active) {
    if (active && hasAnimation())
        timer_->start();
    else
        timer_->stop();
    update();
}

bool TxBusyIndicator::active() const { return timer_->isActive(); }

void TxBusyIndicator::paintEvent(QPaintEvent*) {
    if (!hasAnimation())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0 - 4;
    const double dot = std::max(2.0, radius / 4);
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2 * M_PI * i / kDots;
        const int age = (step_ - i + kDots) % kDots; // 0: the bright dot
        const int shade = active() ? std::min(200, 40 + age * 22) : 160;
        p.setBrush(QColor(shade, shade, shade));
        p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
    }
}

// ---- TxProgressForm ---------------------------------------------------------------------------

TxProgressForm::TxProgressForm(TxAnimeProgressDialog* owner, QWidget* parent)
    : QDialog(parent), owner_(owner) {}

void TxProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (isModal() && owner_->OnShow)
        QCoreApplication::postEvent(this, new QEvent(kRunShowEvent));
}

bool TxProgressForm::event(QEvent* event) {
    if (event->type() == kRunShowEvent) {
        RunShowHandler();
        return true;
    }
    return QDialog::event(event);
}

void TxProgressForm::RunShowHandler() {
    owner_->runShowHandler();
    done(1);
    owner_->formClosed();
}

void TxProgressForm::closeEvent(QCloseEvent* event) {
    if (closing_)
        event->accept();
    else
        event->ignore();
}

// ---- TxAnimeProgressDialog --------------------------------------------------------------------

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* owner) : QObject(owner) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() {
    if (parent_)
        parent_->setEnabled(true);
    freeForm();
}

void TxAnimeProgressDialog::setCaption(const QString& value) {
    caption_ = value;
    if (form_)
        form_->setWindowTitle(value);
}

void TxAnimeProgressDialog::setInfoLabel(const QString& value) {
    info_ = value;
    if (form_ && label_) {
        label_->setText(value);
        form_->repaint(); // the caller keeps working on this thread: paint now, not later
        Wait(1);
    }
}

void TxAnimeProgressDialog::setLabelPosition(TxLabelPosition value) {
    labelPosition_ = value;
    if (form_)
        ArrangeControls();
}

void TxAnimeProgressDialog::setCommonAVI(TCommonAVI value) {
    commonAVI_ = value;
    if (form_ && anime_)
        anime_->setCommonAVI(value);
}

void TxAnimeProgressDialog::setAviFile(const QString& value) {
    aviFile_ = value;
    if (!form_)
        return;
    if (!aviFile_.isEmpty() && !QFileInfo::exists(aviFile_) && !isProgramAnimation(aviFile_))
        aviFile_.clear();
    if (anime_)
        anime_->setFileName(aviFile_);
}

bool TxAnimeProgressDialog::AnimeActive() const { return anime_ && anime_->active(); }

void TxAnimeProgressDialog::setAnimeActive(bool value) {
    if (anime_)
        anime_->setActive(value);
}

void TxAnimeProgressDialog::Execute(QWidget* Form) {
    formGiven_ = Form;
    if (Form)
        parent_ = Form->window();

    if (!form_)
        form_ = new TxProgressForm(this, parent_);
    else if (parent_ && form_->parentWidget() != parent_)
        form_->setParent(parent_);
    if (parent_ && Form)
        form_->setFont(Form->font());

    form_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form_->setWindowTitle(caption_);
    form_->setFixedSize(kClientWidth, kClientHeight);
    centreOnScreen(form_, parent_ ? parent_->screen() : nullptr);

    // Every run builds its controls anew.
    delete anime_;
    delete label_;
    delete cancelButton_;
    anime_ = new TxBusyIndicator(form_);
    anime_->setCommonAVI(commonAVI_);
    if (!aviFile_.isEmpty())
        setAviFile(aviFile_);
    anime_->setGeometry(20, 16, 32, 32);
    label_ = new QLabel(info_, form_);
    label_->setGeometry(60, 24, 300, label_->fontMetrics().height());

    cancelled_ = false;
    if (cancelBtnShow_) {
        cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), form_);
        cancelButton_->setAutoDefault(false);
        cancelButton_->setGeometry(152, 67, 76, 23);
        connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    }
    ArrangeControls();
    showing_ = true;
    PlayAnime(true);

    if (OnShow) {
        pendingException_ = nullptr;
        form_->setModal(true);
        try {
            form_->exec();
        } catch (...) {
            freeForm();
            throw;
        }
        freeForm();
        // What the closed window left to paint is painted; input meanwhile is dropped.
        PauseWindowThread(50);
        if (pendingException_)
            std::rethrow_exception(std::exchange(pendingException_, nullptr));
        return;
    }
    if (parent_) {
        parent_->setEnabled(false);
        form_->setEnabled(true); // a window of its own: it stays usable under its disabled owner
        form_->show();
        PlaceOverParent(parent_); // once shown, so that its frame counts

    } else {
        form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form_->show();
        centreOnScreen(form_, nullptr);
    }
    // Painted before the caller's work begins; input meanwhile is dropped.
    PauseWindowThread(50);
}

int TxAnimeProgressDialog::Close() {
    if (parent_)
        parent_->setEnabled(true);
    showing_ = false;
    freeForm();
    return 0;
}

void TxAnimeProgressDialog::freeForm() {
    if (!form_)
        return;
    form_->allowClose();
    if (form_->isModal() && form_->isVisible()) {
        // Closed from inside the modal run: end the run; Execute frees the window afterwards.
        form_->done(1);
        return;
    }
    delete form_;
}

bool TxAnimeProgressDialog::Wait(int Milliseconds) {
    // One sleep: polling the clock would only burn the processor for the same wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, Milliseconds)));
    return true;
}

void TxAnimeProgressDialog::ArrangeControls() {
    if (!form_)
        return;
    const int labelHeight = label_ ? label_->height() : 0;
    const bool right = labelPosition_ == TxLabelPosition::xlpRight;
    QRect animeRect(20, 16, 32, 32);
    QRect labelRect = right ? QRect(60, 24, 300, labelHeight) : QRect(20, 52, 300, labelHeight);
    if (!cancelBtnShow_) {
        const int half = form_->height() / 2;
        animeRect.moveTop(half - 20);
        labelRect.moveTop(right ? half - 8 : half + 20);
    }
    if (anime_)
        anime_->setGeometry(animeRect);
    if (label_)
        label_->setGeometry(labelRect);
    form_->repaint();
}

void TxAnimeProgressDialog::PlaceOverParent(QWidget* parent) {
    const QRect r = parent->frameGeometry();
    if (r.width() == 0 && r.height() == 0) {
        centreOnScreen(form_, nullptr);
        form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return;
    }
    QRect source = r;
    if (formGiven_) {
        if (formGiven_->window()->windowFlags() & Qt::WindowStaysOnTopHint)
            return; // a window that stays on top keeps the progress window where it is
    } else if (parent->normalGeometry().isValid()) {
        source = parent->normalGeometry();
    }
    // Centred over the owner on the owner's own screen, and kept inside that screen.
    QScreen* screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize size = form_->frameGeometry().size();
    int left = source.left() + (source.width() - size.width()) / 2;
    int top = source.top() + (source.height() - size.height()) / 2;
    if (screen) {
        const QRect avail = screen->availableGeometry();
        left = std::clamp(left, avail.left(), std::max(avail.left(), avail.right() + 1 - size.width()));
        top = std::clamp(top, avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height()));
    }
    form_->move(left, top);
}

void TxAnimeProgressDialog::PlayAnime(bool active) {
    if (!form_)
        return;
    if (anime_ && anime_->hasAnimation())
        anime_->setActive(active);
    form_->repaint();
}

void TxAnimeProgressDialog::runShowHandler() {
    try {
        if (OnShow)
            OnShow(form_);
    } catch (...) {
        // Kept until the modal run has ended: nothing may unwind through the event loop.
        pendingException_ = std::current_exception();
    }
}

void TxAnimeProgressDialog::formClosed() {
    if (OnClose)
        OnClose(this);
}

} // namespace zr
