#pragma once
// Ending the program on SIGINT, SIGTERM or SIGHUP as its Cancel would: open boxes and dialogs are
// answered as by Esc, then the main form closes with the result "cancelled", so the close-down gives the
// data set back with its status written, removes the logon record and tells a caller 1.
//
// All of it runs from the window thread's event loop, never inside the signal handler, and only where
// the program is at rest: a step waits while any handler of the program is still running below it (a
// box asked from inside a handler is answered, the handler then ends by itself), while the window
// thread waits for a worker, and while a wait loop of the program runs. So nothing is torn away from
// under code that is still using it.
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace zr::app {

// The window thread as a step of the ending sees it.
struct TEndingState {
    int LoopDeliveries = 0;  // events the innermost event loop is delivering now, the step's own included
    int LoopLevel = 0;       // event loops running on the window thread
    int ModalWindows = 0;    // modal windows on the screen
    bool MainShown = false;  // the main form is on the screen
};

enum class TEndingStep {
    Wait,         // something is still running below the event loop: try again later
    AnswerModal,  // answer the topmost modal window as by Esc
    CloseMain,    // close the main form
};

TEndingStep NextEndingStep(const TEndingState& State);

// The application object of the program: it keeps account of the events being delivered on the window
// thread and of the event loop each came from, so that the ending can tell the event loop at rest from
// one whose handler is still running.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
    // Events being delivered on the calling thread now by its innermost event loop (one event handed on
    // inside the program, from a window to its control, counts again).
    static int LoopDeliveries();
};

class TSignalEnding : public QObject {
public:
    // LoopDeliveries: the events the window thread's innermost loop is delivering
    // (TApplication::LoopDeliveries).
    explicit TSignalEnding(std::function<int()> LoopDeliveries, QObject* parent = nullptr);

    // The main form, and how its run is marked as cancelled (the result a Cancel gives).
    void setMainForm(QWidget* Main, std::function<void()> MarkCancelled);
    // A terminating signal arrived: the ending starts (a second request changes nothing).
    void request();
    bool requested() const { return requested_; }

private:
    void step();
    void answer(QWidget* modal);

    std::function<int()> loopDeliveries_;
    QPointer<QWidget> main_;
    std::function<void()> markCancelled_;
    bool requested_ = false;
    bool closed_ = false;
    QTimer timer_;
    // Dialogs already answered once: a dialog that stays open after its Esc is ended without its checks.
    std::vector<QPointer<QWidget>> answered_;
};

} // namespace zr::app
