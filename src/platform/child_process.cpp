/*
 * Keeps the program's open descriptors out of the tools it starts: the child-side hook marks every
 * descriptor from 3 upward close-on-exec, and PrepareHiddenTool installs that hook, together with
 * a kill on the parent's death, on a QProcess.
 */
#include "platform/child_process.h"

#include <QProcess>

#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#define ZR_OWN_CLOSE_RANGE_CLOEXEC
#endif

namespace zr {

void KeepOpenFilesFromChild() noexcept
{
#ifdef SYS_close_range
    // Starts at 3 so standard input, output and error stay inherited; a result of 0 means the
    // kernel marked the whole range at once.
    if (::syscall(SYS_close_range, 3U, UINT_MAX, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // Older kernels: one descriptor at a time, up to the process's limit.
    rlimit limit{};
    int last = 65536;
    // A soft limit of 1024 scans descriptors 3 to 1023; an unlimited limit, or one of 1048576 or
    // more, falls back to scanning up to 65536.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 1048576)
        last = static_cast<int>(limit.rlim_cur);
    for (int fd = 3; fd < last; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

void PrepareHiddenTool(QProcess& tool, const QProcessEnvironment& environment)
{
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        KeepOpenFilesFromChild();
    });
}

} // namespace zr

// Compiled together with other sources: the fallback stays in this one.
#ifdef ZR_OWN_CLOSE_RANGE_CLOEXEC
#undef CLOSE_RANGE_CLOEXEC
#undef ZR_OWN_CLOSE_RANGE_CLOEXEC
#endif
