#pragma once
// SIGINT, SIGTERM and SIGHUP as events of the window thread. The handler itself only writes the
// signal's number into a pipe (all a signal handler may safely do); the window thread's event loop reads
// it and emits received(), so whatever the program does about the signal runs as ordinary code.
//
// Install the handlers before the first database call: the database client then finds them and calls
// them from its own handler as well (keepAttachmentsOnSignal in fb/environment.h keeps the client from
// shutting its attachments down on the same signal).
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace zr {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // The signals this class takes over from their default action (which ends the process at once).
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

    // Installs the handlers once per process; a signal that arrives before an instance exists waits in
    // the pipe and is reported by the first instance made on the window thread.
    static void installHandlers();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPending();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zr
