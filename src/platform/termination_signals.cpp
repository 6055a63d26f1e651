/*
 * Turns termination signals into a Qt signal through a self-pipe. The handler writes the signal
 * number as one byte to the write end, and a socket notifier on the read end lets readPending emit
 * received for each byte on the window thread.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace zr {

namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber) {
    // errno is saved and restored so the interrupted code never sees the write's errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending request; this one adds nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

void TerminationSignals::installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Nonblocking ends keep the handler from stalling on a full pipe and readPending from
        // waiting on an empty one; without a pipe no handler is installed.
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int s : kSignals)
            ::sigaction(s, &action, nullptr);
    });
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    installHandlers();
    if (pipeFds[0] < 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPending(); });
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readPending() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
    }
}

} // namespace zr
