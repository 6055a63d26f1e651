#include "e2e/e2e_support.h"
#include "common/build_dirs.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::e2e {

namespace fs = std::filesystem;

namespace {

struct Xvfb {
    pid_t pid = 0;
    std::string display;
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Read up to the line break; a signal (a child process of an earlier step ending) may interrupt
        // the read, and closing the pipe early would make Xvfb give up.
        char buf[32] = {};
        std::size_t got = 0;
        while (got < sizeof buf - 1 && !std::memchr(buf, '\n', got)) {
            const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        close(fds[0]);
        if (std::memchr(buf, '\n', got))
            display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::string binaryDir() { return ZR_BINARY_DIR; }

std::string run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int* exitCode,
                const QByteArray& input = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput().toStdString();
}

QProcessEnvironment displayEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display()));
    return env;
}

} // namespace

const std::string& display() {
    static Xvfb xvfb;
    if (xvfb.display.empty())
        ADD_FAILURE() << "Xvfb did not start";
    return xvfb.display;
}

bool buildDataRoot(const std::string& base, const QStringList& builderArgs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", QString::fromStdString(binaryDir() + "/firebird"));
    env.insert("FIREBIRD_LOCK", QString::fromStdString(binaryDir() + "/firebird/lock"));
    int rc = -1;
    run("python3",
        QStringList{QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root",
                    QString::fromStdString(base + "/quenda/zuvudizizav"), "--program-dir",
                    QString::fromStdString(base + "/program"), "--registry-file",
                    QString::fromStdString(base + "/registry.ini")} +
            builderArgs,
        env, &rc);
    return rc == 0;
}

const std::string& demoBase() {
    static const std::string base = [] {
        const std::string b = QDir::tempPath().toStdString() + "/zr-e2e-" + std::to_string(getpid());
        if (!buildDataRoot(b, {"--sets", "corp12,corp11"}))
            ADD_FAILURE() << "the data-root builder failed";
        return b;
    }();
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(base, ec);
        }
    } cleanup;
    return base;
}

std::string demoDataRoot() { return demoBase() + "/quenda/zuvudizizav"; }

QProcessEnvironment programEnvironment(const std::string& runDir, const std::string& base) {
    QProcessEnvironment env = displayEnvironment();
    fs::create_directories(runDir + "/run");
    fs::permissions(runDir + "/run", fs::perms::owner_all);
    auto set = [&](const char* k, const std::string& v) { env.insert(k, QString::fromStdString(v)); };
    env.insert("QT_QPA_PLATFORM", "xcb");
    set("FIREBIRD", binaryDir() + "/firebird");
    set("FIREBIRD_LOCK", binaryDir() + "/firebird/lock");
    set("ZARUMI_DATA_ROOT", base);
    set("ZARUMI_PROGRAM_DIR", base + "/program");
    set("ZARUMI_REGISTRY", base + "/registry.ini");
    set("ZARUMI_DOCUMENTS", runDir + "/docs");
    set("ZARUMI_TEMP", runDir);
    set("XDG_RUNTIME_DIR", runDir + "/run");
    return env;
}

std::string programPath() { return binaryDir() + "/src/zarumi_rendo"; }
std::string callerPath() { return binaryDir() + "/tools/zarumi_test_caller"; }

std::string xdotool(const QStringList& args, int* exitCode) {
    return run("xdotool", args, displayEnvironment(), exitCode);
}

std::optional<std::string> waitForWindow(const std::string& nameRegex, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int rc = 0;
        const std::string out = xdotool({"search", "--onlyvisible", "--name", QString::fromStdString(nameRegex)}, &rc);
        if (rc == 0 && !out.empty())
            return out.substr(0, out.find('\n'));
        QThread::msleep(50);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

bool waitForWindowGone(const std::string& nameRegex, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int rc = 0;
        const std::string out = xdotool({"search", "--onlyvisible", "--name", QString::fromStdString(nameRegex)}, &rc);
        if (out.empty())
            return true;
        QThread::msleep(50);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string windowName(const std::string& window) {
    std::string n = xdotool({"getwindowname", QString::fromStdString(window)});
    while (!n.empty() && n.back() == '\n')
        n.pop_back();
    return n;
}

std::optional<WindowGeometry> windowGeometry(const std::string& window) {
    int rc = 0;
    const std::string out = xdotool({"getwindowgeometry", "--shell", QString::fromStdString(window)}, &rc);
    if (rc != 0)
        return std::nullopt;
    std::map<std::string, int> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    if (!values.count("X") || !values.count("WIDTH"))
        return std::nullopt;
    return WindowGeometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

void keys(const std::string& window, const std::vector<std::string>& keyNames) {
    xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    for (const auto& k : keyNames)
        xdotool({"key", "--delay", "20", QString::fromStdString(k)});
}

void typeText(const std::string& window, const std::string& text) {
    xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    xdotool({"type", "--delay", "20", QString::fromStdString(text)});
}

void requestClose(const std::string& window) {
    xcb_connection_t* c = xcb_connect(display().c_str(), nullptr);
    auto atom = [&](const char* name) {
        auto r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = static_cast<xcb_window_t>(std::stoul(window));
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, ev.window, 0, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

void logIn(const std::string& loginWindow) {
    typeText(loginWindow, "10");
    keys(loginWindow, {"Tab"});
    typeText(loginWindow, "zarumi");
    keys(loginWindow, {"Return", "Return"});
}

std::string isql(const std::string& database, const std::string& sql) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", QString::fromStdString(binaryDir() + "/firebird"));
    env.insert("FIREBIRD_LOCK", QString::fromStdString(binaryDir() + "/firebird/lock"));
    env.insert("ISC_USER", "CORVEL");
    env.insert("ISC_PASSWORD", "tamrox");
    return run("isql-fb", {"-q", "-ch", "UTF8", QString::fromStdString(database)}, env, nullptr,
               QByteArray::fromStdString("SET HEADING OFF;\n" + sql + "\n"));
}

std::vector<std::string> lines(const QByteArray& output) {
    std::vector<std::string> out;
    for (const QByteArray& l : output.split('\n'))
        if (!l.trimmed().isEmpty())
            out.push_back(l.trimmed().toStdString());
    return out;
}

} // namespace zr::e2e
