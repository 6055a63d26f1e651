// tools/test-services.sh for two build folders at once: each gets ports of its own, every service
// listens on 127.0.0.1 only, and stopping leaves no process and no listener behind. The first folder
// gets every service; the second only the network fakes, whose ports are the ones chosen here (the
// Firebird server's start is the slow part). Started by root, every service runs as the test server's user.
#include "common/net_test_env.h"
#include "common/build_dirs.h"

#include "common/test_support.h"

#include <QProcess>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace zr::net;
// Not `testenv`: compiled in one object with the database tests, which bring in zr::fb's namespace of that name.
namespace netenv = zr::net::testenv;
namespace fs = std::filesystem;

namespace {

struct Listener {
    std::string address;   // as in /proc/net/tcp*, e.g. "0100007F" for 127.0.0.1
    int port = 0;
};

// The listening TCP sockets a process holds.
std::vector<Listener> listenersOf(int pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<Listener> out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::vector<std::string> f;
            for (std::string s; fields >> s;)
                f.push_back(s);
            if (f.size() < 10 || f[3] != "0A" || !inodes.count(f[9]))
                continue;
            const auto colon = f[1].find(':');
            out.push_back({f[1].substr(0, colon), std::stoi(f[1].substr(colon + 1), nullptr, 16)});
        }
    }
    return out;
}

bool processGone(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return true;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos;
    return true;
}

// The real user of a process, -1 when it is gone.
long userOf(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:", 0) == 0)
            return std::stol(line.substr(4));
    return -1;
}

// Clock ticks since boot: now, and when a process started.
long long ticksNow()
{
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return static_cast<long long>(uptime * static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

long long startTicks(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return field.empty() ? -1 : std::stoll(field);
}

// The processes that listen on a port of 127.0.0.1.
std::vector<int> listenersOn(int port)
{
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        for (const Listener& l : listenersOf(std::stoi(name)))
            if (l.port == port && l.address == "0100007F")
                pids.push_back(std::stoi(name));
    }
    return pids;
}

int runServices(const char* action, const std::string& build, const QStringList& services, QByteArray& output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", QStringList{QString::fromStdString(ZR_SOURCE_DIR + "/tools/test-services.sh"), action, QString::fromStdString(build)} +
                             services);
    if (!script.waitForFinished(120000))
        return -1;
    output = script.readAll();
    return script.exitCode();
}

// What one started build folder holds.
struct Started {
    std::map<std::string, std::string> net;
    std::vector<int> ports;   // every listening port named in its env files
    std::vector<int> pids;
    int passiveFirst = 0;
    int passiveLast = 0;
};

Started readStarted(const std::string& build)
{
    Started s;
    s.net = netenv::readEnvFile(build + "/netfakes.env");
    for (const auto& [key, value] : s.net)
        if (key.size() > 5 && key.compare(key.size() - 5, 5, "_PORT") == 0)
            s.ports.push_back(std::stoi(value));
    const std::string passive = s.net["ZR_NET_FTP_PASSIVE"];
    if (const auto dash = passive.find('-'); dash != std::string::npos) {
        s.passiveFirst = std::stoi(passive.substr(0, dash));
        s.passiveLast = std::stoi(passive.substr(dash + 1));
    }
    const std::string fb = netenv::readEnvFile(build + "/fbserver.env")["ZR_FB_SERVER"];
    if (const auto slash = fb.find('/'); slash != std::string::npos)
        s.ports.push_back(std::stoi(fb.substr(slash + 1)));
    if (!s.net["ZR_NET_PID"].empty())
        s.pids.push_back(std::stoi(s.net["ZR_NET_PID"]));
    std::ifstream fbPid(build + "/fbserver/server.pid");
    if (int pid = 0; fbPid >> pid)
        s.pids.push_back(pid);
    return s;
}

} // namespace

TEST(TestServices, TwoBuildFoldersGetTheirOwnPortsOnLoopbackOnlyAndStopLeavesNothing)
{
    zr::test::TempFolder first, second;
    const std::string builds[] = {first.path(), second.path()};
    const QStringList services[] = {{}, {"net"}};
    const std::size_t pids[] = {2, 1};    // the fakes and the Firebird server
    const std::size_t ports[] = {7, 6};   // FTP, five HTTPS listeners, Firebird
    Started started[2];
    for (int i = 0; i < 2; ++i) {
        QByteArray output;
        ASSERT_EQ(runServices("start", builds[i], services[i], output), 0) << output.toStdString();
        started[i] = readStarted(builds[i]);
    }
    // Stop both whatever happens below.
    struct StopAtEnd {
        const std::string* builds;
        ~StopAtEnd()
        {
            QByteArray ignored;
            for (int i = 0; i < 2; ++i)
                runServices("stop", builds[i], {}, ignored);
        }
    } stopAtEnd{builds};

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(builds[i]);
        ASSERT_EQ(started[i].pids.size(), pids[i]);
        ASSERT_EQ(started[i].ports.size(), ports[i]);
        EXPECT_EQ(started[i].passiveLast - started[i].passiveFirst, 39);
        std::set<int> listening;
        for (int pid : started[i].pids) {
            // Started by root, nothing runs as root: every service is the test server's user's.
            if (::geteuid() == 0) {
                const passwd* own = ::getpwnam("zarumi-test");
                ASSERT_NE(own, nullptr) << "tools/setup.sh makes the services' user";
                EXPECT_EQ(userOf(pid), static_cast<long>(own->pw_uid)) << "pid " << pid;
            }
            for (const Listener& l : listenersOf(pid)) {
                EXPECT_EQ(l.address, "0100007F") << "pid " << pid << " listens on port " << l.port;
                listening.insert(l.port);
            }
        }
        for (int port : started[i].ports)
            EXPECT_TRUE(listening.count(port)) << port;
    }
    for (int a : started[0].ports)
        for (int b : started[1].ports)
            EXPECT_NE(a, b);
    EXPECT_TRUE(started[0].passiveLast < started[1].passiveFirst || started[1].passiveLast < started[0].passiveFirst);

    for (int i = 0; i < 2; ++i) {
        QByteArray output;
        const long long stoppedAt = ticksNow();
        EXPECT_EQ(runServices("stop", builds[i], {}, output), 0) << output.toStdString();
        EXPECT_FALSE(fs::exists(builds[i] + "/netfakes.env"));
        EXPECT_FALSE(fs::exists(builds[i] + "/fbserver.env"));
        for (int pid : started[i].pids)
            EXPECT_TRUE(processGone(pid)) << pid;
        // A freed port may be taken at once by services that other tests start; nothing that was
        // running before the stop may hold it.
        for (int port : started[i].ports)
            for (int pid : listenersOn(port))
                EXPECT_GE(startTicks(pid), stoppedAt) << "port " << port << " held by pid " << pid;
    }
}

// Servers started at the same moment (tests with servers of their own, checkouts side by side) never
// end up under one port: each folder's env file names a port that its own server listens on. A test
// that stops or kills its server must not find another's answering in its place.
TEST(TestServices, ServersStartedAtOnceEachListenOnAPortOfTheirOwn)
{
    constexpr int kServers = 4;
    zr::test::TempFolder folders[kServers];
    struct StopAtEnd {
        zr::test::TempFolder* folders;
        ~StopAtEnd()
        {
            QByteArray ignored;
            for (int i = 0; i < kServers; ++i)
                runServices("stop", folders[i].path(), {}, ignored);
        }
    } stopAtEnd{folders};
    QProcess scripts[kServers];
    for (int i = 0; i < kServers; ++i) {
        scripts[i].setProcessChannelMode(QProcess::MergedChannels);
        scripts[i].start("bash", {QString::fromStdString(ZR_SOURCE_DIR + "/tools/test-services.sh"), "start",
                                  QString::fromStdString(folders[i].path()), "firebird"});
    }
    std::set<int> ports;
    for (int i = 0; i < kServers; ++i) {
        SCOPED_TRACE(folders[i].path());
        ASSERT_TRUE(scripts[i].waitForFinished(120000));
        ASSERT_EQ(scripts[i].exitCode(), 0) << scripts[i].readAll().toStdString();
        const Started started = readStarted(folders[i].path());
        ASSERT_EQ(started.pids.size(), 1u);
        ASSERT_EQ(started.ports.size(), 1u);
        std::set<int> listening;
        for (const Listener& l : listenersOf(started.pids[0]))
            listening.insert(l.port);
        EXPECT_TRUE(listening.count(started.ports[0])) << "port " << started.ports[0] << " is not its server's";
        ports.insert(started.ports[0]);
    }
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(kServers));
}
