#include "app/SignalEnding.h"

#include <QDialog>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace zr::app {

namespace {

// The event loop level of every delivery running on this thread, outermost first.
thread_local std::vector<int> deliveryLevels;

int modalWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            ++count;
    return count;
}

} // namespace

TEndingStep NextEndingStep(const TEndingState& s) {
    // Another delivery of the innermost loop below the step is a handler still running (processing events
    // itself, say): it must end first.
    if (s.LoopLevel < 1 || s.LoopDeliveries != 1)
        return TEndingStep::Wait;
    // The loops above the main one all belong to modal windows: the topmost one is waiting for an answer.
    // A loop without a modal window of its own (a wait for a worker, a pause) is left to run out.
    if (s.ModalWindows > 0 && s.ModalWindows >= s.LoopLevel - 1)
        return TEndingStep::AnswerModal;
    if (s.LoopLevel == 1 && s.MainShown)
        return TEndingStep::CloseMain;
    return TEndingStep::Wait;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    deliveryLevels.push_back(QThread::currentThread()->loopLevel());
    struct Leave {
        ~Leave() { deliveryLevels.pop_back(); }
    } leave;
    return QApplication::notify(receiver, event);
}

int TApplication::LoopDeliveries() {
    const int level = QThread::currentThread()->loopLevel();
    return static_cast<int>(std::count(deliveryLevels.begin(), deliveryLevels.end(), level));
}

TSignalEnding::TSignalEnding(std::function<int()> LoopDeliveries, QObject* parent)
    : QObject(parent), loopDeliveries_(std::move(LoopDeliveries)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

void TSignalEnding::setMainForm(QWidget* Main, std::function<void()> MarkCancelled) {
    main_ = Main;
    markCancelled_ = std::move(MarkCancelled);
    if (requested_ && markCancelled_)
        markCancelled_();
}

void TSignalEnding::request() {
    if (requested_)
        return;
    requested_ = true;
    // Marked at once: a login or a box answered by the ending closes the form on its own way.
    if (markCancelled_)
        markCancelled_();
    timer_.start();
}

void TSignalEnding::step() {
    if (closed_)
        return;
    TEndingState state;
    state.LoopDeliveries = loopDeliveries_ ? loopDeliveries_() : 0;
    state.LoopLevel = QThread::currentThread()->loopLevel();
    state.ModalWindows = modalWindows();
    state.MainShown = main_ && main_->isVisible();
    switch (NextEndingStep(state)) {
    case TEndingStep::Wait:
        return;
    case TEndingStep::AnswerModal: {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            const auto tops = QApplication::topLevelWidgets();
            const auto it = std::find_if(tops.rbegin(), tops.rend(), [](QWidget* w) { return w->isVisible() && w->isModal(); });
            modal = it == tops.rend() ? nullptr : *it;
        }
        if (modal)
            answer(modal);
        return;
    }
    case TEndingStep::CloseMain:
        closed_ = true;
        timer_.stop();
        main_->close();
        return;
    }
}

void TSignalEnding::answer(QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) {
        modal->close();
        return;
    }
    answered_.erase(std::remove(answered_.begin(), answered_.end(), nullptr), answered_.end());
    if (std::find(answered_.begin(), answered_.end(), modal) == answered_.end()) {
        answered_.emplace_back(modal);
        dialog->reject();
        return;
    }
    // Its Esc did not close it (a close check that asked again and was refused): end it as it stands.
    dialog->QDialog::done(QDialog::Rejected);
}

} // namespace zr::app
