#include "common/race_child.h"

#include "platform/child_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <filesystem>

#include <unistd.h>

namespace zr::test {

QProcessEnvironment killableChildEnvironment(const std::string& lockFolder) {
    std::filesystem::create_directories(lockFolder);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", QString::fromStdString(lockFolder));
    return env;
}

bool RaceChild::start(const QProcessEnvironment& env, const char* filter, const char* ready) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The engine opens its lock files and databases without close-on-exec.
    process.setChildProcessModifier([ownGroup = group] {
        if (ownGroup)
            ::setpgid(0, 0);
        KeepOpenFilesFromChild();
    });
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!process.waitForStarted(30000))
        return false;
    return waitFor(ready);
}

bool RaceChild::waitFor(const char* word) {
    // A child's set-up may stay silent for minutes on a loaded machine (a sanitized child copying its
    // data root beside three others did for over one): silence alone is no end, only the child's end or
    // the limit is.
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(word) && process.state() == QProcess::Running && clock.elapsed() < 300000) {
        process.waitForReadyRead(1000);
        out += process.readAll();
    }
    out += process.readAll();
    return out.contains(word);
}

bool RaceChild::kill() {
    if (group && process.processId() > 0)
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    else
        process.kill();
    return process.waitForFinished(30000) || process.state() == QProcess::NotRunning;
}

std::string RaceChild::finish() {
    if (!process.waitForFinished(120000))
        process.kill();
    process.waitForFinished(30000);
    out += process.readAll();
    const auto at = out.indexOf("RESULT ");
    return at < 0 ? std::string() : out.mid(at + 7, 1).toStdString();
}

} // namespace zr::test
