#include "e2e/e2e_support.h"
#include "e2e/e2e_screen.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/cache_lock.h"
#include "common/net_test_env.h"
#include "common/test_server_user.h"
#include "platform/ini_file.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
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

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A display of its own with a window manager on it: a separate Xvfb, so that the tests of the bare
// display never meet the manager. The manager is ended and reaped before its display.
struct ManagedXvfb {
    Xvfb xvfb;
    pid_t manager = 0;
    std::string display;
    std::string failure;
    ManagedXvfb() {
        if (xvfb.display.empty()) {
            failure = "its Xvfb did not start";
            return;
        }
        manager = fork();
        if (manager == 0) {
            setenv("DISPLAY", xvfb.display.c_str(), 1);
            // The packaged configuration: no desktop session, no user's own settings.
            execlp("openbox", "openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // The manager is at work once it names itself on the root window (the extended hints' check).
        xcb_connection_t* c = xcb_connect(xvfb.display.c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ready = false;
        while (!ready && std::chrono::steady_clock::now() < end) {
            auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
            if (!ready) {
                int status = 0;
                if (waitpid(manager, &status, WNOHANG) == manager) {
                    manager = 0;
                    break;
                }
                usleep(50000);
            }
        }
        xcb_disconnect(c);
        if (ready)
            display = xvfb.display;
        else
            failure = manager ? "openbox did not take the display within 20 s" : "openbox did not start (tools/setup.sh installs it)";
    }
    ~ManagedXvfb() {
        if (manager > 0) {
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    }
};

// The display the helpers speak to; the bare one unless a test chose another (UseDisplay).
std::string& chosenDisplay() {
    static std::string chosen;
    return chosen;
}

std::string binaryDir() { return ZR_BINARY_DIR; }

// A tool that overruns its time is ended and fails the test: its half-done work (a data root cut off
// half-way) must never pass for a result.
std::string run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int* exitCode,
                const QByteArray& input = {}, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(static_cast<int>(std::chrono::milliseconds(timeout).count()))) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": not ended within "
                      << timeout.count() << " s";
        p.kill();
        p.waitForFinished(10000);
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

QProcessEnvironment displayEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(currentDisplay()));
    return env;
}

} // namespace

const std::string& display() {
    static Xvfb xvfb;
    if (xvfb.display.empty())
        ADD_FAILURE() << "Xvfb did not start";
    return xvfb.display;
}

const std::string& windowManagerDisplay() {
    static ManagedXvfb managed;
    if (managed.display.empty())
        ADD_FAILURE() << "no display with a window manager: " << managed.failure;
    return managed.display;
}

const std::string& currentDisplay() {
    return chosenDisplay().empty() ? display() : chosenDisplay();
}

UseDisplay::UseDisplay(const std::string& d) : before_(chosenDisplay()) { chosenDisplay() = d; }
UseDisplay::~UseDisplay() { chosenDisplay() = before_; }

bool buildDataRoot(const std::string& base, const QStringList& builderArgs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", QString::fromStdString(binaryDir() + "/firebird"));
    env.insert("FIREBIRD_LOCK", QString::fromStdString(binaryDir() + "/firebird/lock"));
    int rc = -1;
    run(QString::fromStdString(::zr::test::python3()),
        QStringList{QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root",
                    QString::fromStdString(base + "/quenda/zuvudizizav"), "--program-dir",
                    QString::fromStdString(base + "/program"), "--registry-file",
                    QString::fromStdString(base + "/registry.ini")} +
            builderArgs,
        // The builder makes every database through the engine: minutes on a loaded machine.
        env, &rc, {}, std::chrono::seconds(300));
    return rc == 0;
}

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A built root kept in the build folder: `path`, which names the folder it was built in (`builtAt`).
// With `rootOnly` it is the data root itself, its program folder and registry file inside it (the
// other test binaries' layout); otherwise it holds the whole layout of demoBase().
struct Pristine {
    std::string path, builtAt;
    bool rootOnly = false;
};

// The builder's root for these arguments, built once per version of the builder and the schema
// scripts and kept in the build folder, so that the e2e processes of the binary (ctest runs several)
// copy it instead of building it again. Built under a private name and renamed into place; the file
// "built-at" names the folder it was built in, which its settings and catalogue still name. Empty
// when the builder failed.
std::string cachedRoot(const QStringList& builderArgs) {
    std::string key = ::zr::test::BuilderSourceText();
    std::vector<fs::path> scripts;
    for (const auto& e : fs::directory_iterator(ZR_SOURCE_DIR + "/schema"))
        scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& script : scripts)
        key += script.filename().string() + "\n" + fileText(script);
    key += "\n--args=" + builderArgs.join('\n').toStdString();
    const fs::path cache = fs::path(binaryDir()) / "test-db-cache";
    const fs::path path = cache / ("e2e-root-" + std::to_string(std::hash<std::string>{}(key)));
    if (fs::exists(path / "built-at"))
        return path.string();
    const test::CacheBuildLock lock(cache, path.filename().string());
    if (fs::exists(path / "built-at"))
        return path.string();
    QTemporaryDir work(QString::fromStdString((cache / "building-XXXXXX").string()));
    const std::string base = work.path().toStdString() + "/base";
    if (!work.isValid() || !buildDataRoot(base, builderArgs))
        return {};
    std::ofstream(base + "/built-at", std::ios::binary) << base;
    std::error_code ec;
    fs::rename(base, path, ec);
    // Another process may have kept its root first; it was built from the same sources.
    return ec && !fs::exists(path / "built-at") ? std::string() : path.string();
}

// The root the other test binaries share for the same builder arguments (data sets, shared layout,
// oldest versions), so that a test run builds it once for all of them; nothing when the arguments
// ask for more than that cache takes, an empty path when the builder failed.
std::optional<std::string> sharedBuiltRoot(const QStringList& builderArgs) {
    std::string sets, systemAt, setsAt;
    bool shared = false;
    for (qsizetype i = 0; i < builderArgs.size(); ++i) {
        const QString& arg = builderArgs[i];
        const bool valued = arg == "--sets" || arg == "--system-at" || arg == "--sets-at";
        if (arg == "--shared") {
            shared = true;
            continue;
        }
        // An empty --sets means no data set, where the shared cache's empty sets mean the default ones.
        if (!valued || i + 1 == builderArgs.size() || builderArgs[i + 1].isEmpty())
            return std::nullopt;
        const std::string value = builderArgs[++i].toStdString();
        (arg == "--sets" ? sets : arg == "--system-at" ? systemAt : setsAt) = value;
    }
    try {
        return test::BuiltDataRoot(sets, shared, false, systemAt, setsAt);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return std::string();
    }
}

// The folder a data root was built in, as its connection settings name its system folder ("<root>/data").
std::string builtIn(const std::string& root) {
    const std::string dir = IniFile(root + "/vqzaimu.ini").readString("LOCAL", "SYSDIR", "");
    return dir.size() > 5 && dir.ends_with("/data") ? dir.substr(0, dir.size() - 5) : std::string();
}

Pristine pristineRoot(const QStringList& builderArgs) {
    if (const auto shared = sharedBuiltRoot(builderArgs))
        return {*shared, shared->empty() ? std::string() : builtIn(*shared), true};
    const std::string path = cachedRoot(builderArgs);
    return {path, path.empty() ? std::string() : fileText(path + "/built-at"), false};
}

} // namespace

bool copyBuiltRoot(const std::string& base, const QStringList& builderArgs) {
    const Pristine pristine = pristineRoot(builderArgs);
    if (pristine.path.empty() || pristine.builtAt.empty())
        return false;
    const std::string root = base + "/quenda/zuvudizizav";
    // What the copy's files and rows name instead of the folder the root was built in.
    const std::string movedTo = pristine.rootOnly ? root : base;
    std::error_code ec;
    if (pristine.rootOnly) {
        fs::create_directories(base + "/quenda", ec);
        fs::copy(pristine.path, root, fs::copy_options::recursive, ec);
        if (!ec)
            fs::rename(root + "/program", base + "/program", ec);
        if (!ec)
            fs::rename(root + "/registry.ini", base + "/registry.ini", ec);
    } else {
        fs::copy(pristine.path, base, fs::copy_options::recursive, ec);
        fs::remove(base + "/built-at");
    }
    if (ec)
        return false;
    const std::string& builtAt = pristine.builtAt;
    for (const std::string& file : {root + "/vqzaimu.ini", root + "/mountinfo", base + "/program/AppInfo.ini",
                                    base + "/registry.ini"}) {
        if (!fs::exists(file))
            continue;
        std::string text = fileText(file);
        for (std::size_t at; (at = text.find(builtAt)) != std::string::npos;)
            text.replace(at, builtAt.size(), movedTo);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // The catalogue's paths moved and what still names the old place counted in one engine start (each
    // start of isql-fb costs most of a second); an old system database (the builder's --system-at) lacks
    // some of the tables, which the block passes by.
    std::string block = "SET TERM ^ ;\nEXECUTE BLOCK RETURNS (LEFT_ROWS INTEGER) AS\nDECLARE N INTEGER;\nBEGIN\n"
                        "LEFT_ROWS = 0;\n";
    const auto literal = [](const std::string& text) { return "''" + text + "''"; };
    for (const char* column : {"DATALIST.PASNAME", "CHILD_DATALIST.PASNAME", "SERVERDATALIST.PASNAME",
                               "CHILD_SERVERDATALIST.PASNAME", "DATALIST_EX.PASNAME", "DATAPLACEMAN.PATH",
                               "SYSDEF.DATADIR"}) {
        const std::string c = column;
        const std::string table = c.substr(0, c.find('.')), field = c.substr(c.find('.') + 1);
        block += "IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='" + table + "')) THEN BEGIN\n"
                 "EXECUTE STATEMENT 'UPDATE " + table + " SET " + field + "=REPLACE(" + field + ", " + literal(builtAt) +
                 ", " + literal(movedTo) + ")';\nEXECUTE STATEMENT 'SELECT COUNT(*) FROM " + table + " WHERE " + field +
                 " CONTAINING " + literal(builtAt) + "' INTO :N;\nLEFT_ROWS = LEFT_ROWS + N;\nEND\n";
    }
    block += "SUSPEND;\nEND^\nSET TERM ; ^\nCOMMIT;";
    if (lines(QByteArray::fromStdString(isql(root + "/data/vqaccdef.fdb", block))) != std::vector<std::string>{"0"})
        return false;
    // The copy keeps the cache's private modes; the test server's own user must reach its databases.
    zr::test::shareWithTestServer(base);
    return true;
}

const std::string& builtRootOnce(const std::string& name, const QStringList& builderArgs) {
    static struct Roots {
        std::map<std::string, std::string> made;
        ~Roots() {
            for (const auto& [n, base] : made) {
                std::error_code ec;
                fs::remove_all(base, ec);
            }
        }
    } roots;
    auto it = roots.made.find(name);
    if (it == roots.made.end()) {
        const std::string base = QDir::tempPath().toStdString() + "/zr-e2e-" + name + std::to_string(getpid());
        if (!copyBuiltRoot(base, builderArgs))
            ADD_FAILURE() << "the data-root builder failed: " << base;
        it = roots.made.emplace(name, base).first;
    }
    return it->second;
}

const std::string& demoBase() { return builtRootOnce("", {"--sets", "corp12,corp11"}); }

std::string demoDataRoot() { return demoBase() + "/quenda/zuvudizizav"; }

bool installLayout(const std::string& prefix, const QStringList& components) {
    const QStringList each = components.isEmpty() ? QStringList{QString()} : components;
    for (const QString& component : each) {
        QStringList args{"--install", QString::fromStdString(binaryDir()), "--prefix", QString::fromStdString(prefix)};
        if (!component.isEmpty())
            args << "--component" << component;
        int rc = -1;
        run("cmake", args, QProcessEnvironment::systemEnvironment(), &rc, {}, std::chrono::seconds(120));
        if (rc != 0)
            return false;
    }
    return true;
}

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
std::string formHostPath() { return binaryDir() + "/tests/zarumi_test_form_host"; }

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

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QThread::msleep(100);
    }
    return true;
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

std::optional<WindowGeometry> frameGeometry(const std::string& window) {
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    std::optional<WindowGeometry> frame;
    // Up from the window to the child of the root window: a manager's frame, or the window itself.
    xcb_window_t w = static_cast<xcb_window_t>(std::stoul(window));
    for (int depth = 0; depth < 16 && !xcb_connection_has_error(c); ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            break;
        const bool top = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (!top) {
            w = parent;
            continue;
        }
        if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
            // The outside of the frame, its border included.
            frame = WindowGeometry{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
            std::free(g);
        }
        break;
    }
    xcb_disconnect(c);
    return frame;
}

std::vector<std::uint32_t> cardinalProperty(const std::string& window, const std::string& property) {
    std::vector<std::uint32_t> values;
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    const xcb_atom_t p = internAtom(c, property.c_str());
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(std::stoul(window)), p, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    xcb_disconnect(c);
    return values;
}

std::vector<std::string> atomProperty(const std::string& window, const std::string& property) {
    std::vector<std::string> names;
    const std::vector<std::uint32_t> atoms = cardinalProperty(window, property);
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    for (const std::uint32_t a : atoms) {
        if (auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr)) {
            names.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            std::free(name);
        }
    }
    xcb_disconnect(c);
    return names;
}

namespace {

bool holdsFocus(const std::string& window) {
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool holds = f && std::to_string(f->focus) == window;
    std::free(f);
    xcb_disconnect(c);
    return holds;
}

// The window still exists, shown or not (a destroyed one never becomes ready).
bool windowExists(const std::string& window) {
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    auto* a = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(std::stoul(window))), nullptr);
    const bool exists = a != nullptr;
    std::free(a);
    xcb_disconnect(c);
    return exists;
}

} // namespace

bool readyForKeys(const std::string& window, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    Screen screen;
    while (std::chrono::steady_clock::now() < end && windowExists(window)) {
        if (screen.shows(window)) {
            xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
            // The ping goes after the focus change, so its answer says the program has handled that too.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (holdsFocus(window) && screen.answersPing(window, std::max(left, std::chrono::milliseconds(1))) &&
                holdsFocus(window))
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

bool keysUntil(const std::string& window, const std::vector<std::string>& keyNames, const std::function<bool()>& done,
               int tries, std::chrono::milliseconds wait) {
    for (int i = 0; i < tries; ++i) {
        keys(window, keyNames);
        if (waitUntil(done, wait))
            return true;
    }
    return false;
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
    xcb_connection_t* c = xcb_connect(currentDisplay().c_str(), nullptr);
    auto atom = [&](const char* name) { return internAtom(c, name); };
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

void pointAtNetworkFakes(const std::string& base) {
    IniFile appInfo(base + "/program/AppInfo.ini");
    appInfo.writeString("Application", "TusinServer", "127.0.0.1:" + net::testenv::fake("ZR_NET_HTTPS_PORT"));
    appInfo.writeString("Application", "TlsCAFile", net::testenv::fake("ZR_NET_CA_FILE"));
    appInfo.writeString("Application", "TusinFtpPort", net::testenv::fake("ZR_NET_FTP_PORT"));
}

int logonRows() {
    const std::string out = isql(demoDataRoot() + "/data/vqaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST;");
    try {
        return std::stoi(out);
    } catch (const std::exception&) {
        ADD_FAILURE() << "isql-fb answered: " << out;
        return -1;
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zr::e2e
