#include "comm/z5DataTusinSteps.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <chrono>
#include <thread>

namespace zr::tusin {

TEscKeySwallower::TEscKeySwallower() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TEscKeySwallower::~TEscKeySwallower() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TEscKeySwallower::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}

void TRealStepClock::Pause(int Milliseconds) {
    if (Milliseconds <= 0)
        return;
    RunBlocking([Milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); });
}

} // namespace zr::tusin
