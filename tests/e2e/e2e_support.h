#pragma once
// Whole-program runs: one Xvfb display and one demo data root per test binary, the real program
// started through the test caller, and xdotool for the operator's keys.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr::e2e {

// The display of this binary's Xvfb (":N"), started on first use and ended with the process; its one
// screen measures kScreenWidth × kScreenHeight.
const std::string& display();
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;
// A second display of the same size on which a window manager (openbox) frames every window, started
// on first use; empty, with a failure added, when the manager is missing or does not start.
const std::string& windowManagerDisplay();
// The display the helpers below and programEnvironment() use: display() unless a UseDisplay is alive.
const std::string& currentDisplay();
class UseDisplay {
public:
    explicit UseDisplay(const std::string& display);
    ~UseDisplay();
    UseDisplay(const UseDisplay&) = delete;
    UseDisplay& operator=(const UseDisplay&) = delete;

private:
    std::string before_;
};
// A data root made by the builder once per binary: <base>/quenda/zuvudizizav with the corp12 and corp11
// data sets, <base>/program/AppInfo.ini, <base>/registry.ini. Tests share it.
const std::string& demoBase();
std::string demoDataRoot();   // demoBase() + "/quenda/zuvudizizav"
// A data root of the builder in the same layout as demoBase(), made under `base` with the builder's
// further arguments (for example --sets and --bench); false when the builder failed.
bool buildDataRoot(const std::string& base, const QStringList& builderArgs);
// A copy under `base` of the data root the builder made with these arguments: built once per version of
// the builder and the schema scripts and kept in the build folder, the copy's settings, mount table and
// catalogue rows naming the copy's place. False when the builder failed or the copy could not be made.
bool copyBuiltRoot(const std::string& base, const QStringList& builderArgs);
// A copyBuiltRoot() made once for the binary under the temporary folder ("zr-e2e-<name><pid>") and
// removed when the binary ends. A root that cannot be made is a failure of the test that first asked
// for it.
const std::string& builtRootOnce(const std::string& name, const QStringList& builderArgs);

// The installed layout (cmake/InstallLayout.cmake) of the build, or the named parts of it ("program",
// "engine", "scripts", "settings", "testhosts"), made under `prefix` by `cmake --install`; false when an
// install failed. A data root made under `base` has its installation folder at `base` (its program
// folder is base/program), so installLayout(base, {"scripts"}) gives it the update's script files.
bool installLayout(const std::string& prefix, const QStringList& components = {});

// The environment of the program: display, engine root, the folders of the data root made under `base`,
// a lock folder and Documents of the test's own.
QProcessEnvironment programEnvironment(const std::string& runDir, const std::string& base = demoBase());

// The program of the data root made under `base` talks to the test command's network fakes: the
// membership service's address, its CA and the relay FTP port in base/program/AppInfo.ini.
void pointAtNetworkFakes(const std::string& base);

std::string programPath();   // build/src/zarumi_rendo
std::string callerPath();    // build/tools/zarumi_test_caller
std::string formHostPath();  // build/tests/zarumi_test_form_host

// Runs xdotool with the arguments; its standard output.
std::string xdotool(const QStringList& args, int* exitCode = nullptr);
// The first window whose name matches the regular expression, waited for up to `timeout`.
std::optional<std::string> waitForWindow(const std::string& nameRegex,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
bool waitForWindowGone(const std::string& nameRegex, std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Asks `done` every tenth of a second until it holds or `timeout` has passed; whether it held. For what
// the program leaves behind (files, rows) where no window shows the end of its work.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
std::string windowName(const std::string& window);
// Where the window is on the screen and its size, as xdotool reports them; nothing when it is gone.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowGeometry> windowGeometry(const std::string& window);
// The window's outer frame on the screen: the window manager's frame around it, or without a manager
// the window itself.
std::optional<WindowGeometry> frameGeometry(const std::string& window);
// The 32-bit values of a window's property (empty when it has none), and the names in a property of
// atoms (for example the manager's _NET_WM_ALLOWED_ACTIONS).
std::vector<std::uint32_t> cardinalProperty(const std::string& window, const std::string& property);
std::vector<std::string> atomProperty(const std::string& window, const std::string& property);
// Gives the window the keyboard focus and waits until it is shown, holds the focus and its program has
// caught up with what the display sent it before (it answers a ping), at most `timeout`; whether it came
// to be. A key sent to a window just mapped, or just given back by a closed dialog, may otherwise meet a
// program that has not yet taken the focus in, and reach another window or none.
bool readyForKeys(const std::string& window, std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Gives the window the keyboard focus and sends keys (xdotool key names) or text.
void keys(const std::string& window, const std::vector<std::string>& keyNames);
void typeText(const std::string& window, const std::string& text);
// Sends the keys until `done` holds, at most `tries` times, waiting up to `wait` after each: a key that
// reaches a window while its program works on a worker is dropped, and an operator presses it again.
// Whether it came to hold.
bool keysUntil(const std::string& window, const std::vector<std::string>& keyNames, const std::function<bool()>& done,
               int tries = 6, std::chrono::milliseconds wait = std::chrono::seconds(20));
// Asks the window to close as a window manager does (WM_DELETE_WINDOW).
void requestClose(const std::string& window);

// The demo login by keys: operator code, Tab, password, Enter (to the OK button), Enter (OK).
void logIn(const std::string& loginWindow);

// One statement's output through isql-fb on a database file of the demo root.
std::string isql(const std::string& database, const std::string& sql);

// The lines the test caller wrote.
std::vector<std::string> lines(const QByteArray& output);

// The main window's title when the test caller starts the program on the demo corporation.
inline const std::string kFullTitle = "連結納税のザルミ（平成25年度版 以降） from コルベル財務１２（減価償却）";
// The rows of LOGONUSERLIST in the demo root's system database (-1, and a failure, when isql-fb fails).
int logonRows();
// The whole of a file as bytes, empty when there is none.
std::string readBytes(const std::string& path);

} // namespace zr::e2e
