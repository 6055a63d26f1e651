#include "platform/fb/environment.h"

#include <ibase.h>

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

// src/icu_lookup: the short cut for the engine's search of the Unicode library, loaded by this program.
extern "C" const char* zr_icu_lookup_library();

namespace zr::fb {

void configureEnvironment(const std::string& root)
{
    std::string lock = root + "/lock";
    std::error_code ec;
    std::filesystem::create_directories(lock, ec);
    ::setenv("FIREBIRD", root.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
}

std::string configuredRoot()
{
    const char* r = std::getenv("FIREBIRD");
    return r ? r : "";
}

QProcessEnvironment toolEnvironment(const std::string& user, const std::string& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK"})
        if (const char* v = std::getenv(name))
            env.insert(name, QString::fromUtf8(v));
    env.insert("ISC_USER", QString::fromUtf8(user));
    env.insert("ISC_PASSWORD", QString::fromUtf8(password));
    // The tools' engine searches for the Unicode library as this process's did; they get the same short
    // cut. A path the loader would split (a blank or a colon in it) is left out: the tools then search.
    if (const char* lookup = zr_icu_lookup_library(); lookup && !std::strpbrk(lookup, " :")) {
        const QString inherited = env.value("LD_PRELOAD");
        const QString own = QString::fromUtf8(lookup);
        if (!inherited.split(QRegularExpression("[ :]"), Qt::SkipEmptyParts).contains(own))
            env.insert("LD_PRELOAD", inherited.isEmpty() ? own : own + ":" + inherited);
    }
    return env;
}

namespace {

int refuseSignalShutdown(const int reason, const int, void*)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void keepAttachmentsOnSignal()
{
    // The library keeps one entry per callback, so a second registration adds nothing.
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
}

bool detachStandardInput()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Descriptor 0 stays open across exec, as standard input is (dup2 does not copy close-on-exec).
    if (fd == STDIN_FILENO)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    const bool ok = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    ::close(fd);
    return ok;
}

int endWithEngineShutdown(const int code, const std::chrono::milliseconds limit, const std::function<void()>& shutdown)
{
    // On a thread of its own, so that a shutdown that never returns cannot keep the process alive.
    std::packaged_task<void()> task(shutdown);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) == std::future_status::ready) {
        worker.join();
        return code;
    }
    std::fprintf(stderr, "the database engine did not shut down within %lld ms; the process ends without it\n",
                 static_cast<long long>(limit.count()));
    std::fflush(nullptr);
    worker.detach();
    ::_exit(code);
}

int endWithEngineShutdown(const int code, const std::chrono::milliseconds limit)
{
    return endWithEngineShutdown(code, limit, [limit] {
        fb_shutdown(static_cast<unsigned>(limit.count()), fb_shutrsn_app_stopped);
    });
}

static std::string toolPath(const char* variable, const char* fallback)
{
    const char* v = std::getenv(variable);
    return v && *v ? v : fallback;
}

std::string gbakPath() { return toolPath("ZR_GBAK", "/usr/bin/gbak"); }
std::string isqlPath() { return toolPath("ZR_ISQL", "/usr/bin/isql-fb"); }

} // namespace zr::fb
