// Backup and restore of one data set against the engine's own services on the same database:
//   bench_backup_restore <rarev.uvu> [rounds] [--host <server>]     (default 5 rounds)
// Copies the data set into a private data root and, in every round, takes these steps in turn (the
// order rotated every round, so that a busy machine weighs on all alike; the first round warms up and
// is not counted):
//   backup        the backup and restore thread (Mode 0, trailer added, the caller's wait);
//   backup floor  the engine's backup service called in this process on the same database (the same
//                 options, quiet) into a scratch file, plus one fsync of that file;
//   gbak -b       `gbak -b -g` of the same database: a process with its own start and engine load;
//   restore       the thread (Mode 1, the services of this computer);
//   restore floor the engine's restore service called in this process (the thread's options: 4096
//                 buffers, page size 16384, replace) from the same backup into a scratch file;
//   tool          the restore with the command-line tool (TDM::RestoreFDBByGbak, what a client/server
//                 workstation without the file-manager database runs);
//   gbak -rep     one `gbak -rep -bu 4096 -p 16384` of the same backup into a scratch file;
//   proof         the metadata trial that proves a backup before a server's restore reads it
//                 (uAccBackup::BackupDamage on the same backup), to set beside the restores: on this
//                 computer the restore no longer runs it (the restore in a child process is its own
//                 proof), through a server the thread runs it before the server's restore.
// With --host (for example localhost/3051) the restores and their floors go through that server: the
// thread on the server's services in client/server mode (its file operations replacing the data set),
// the restore floor the server's restore service (`service_mgr` of that server), the tool path as a
// client/server workstation without the file-manager database runs it, and gbak through the server;
// the data set must then lie in a data root the server's file operations allow (the test server's data
// folder), with the root's system database beside its folder.
// Prints each round, then the medians (wall, and CPU of this process and its children: the figure to
// read on a busy machine), the ratios to the floors and the machine's load. Targets: backup at most 1.2
// of the backup floor; restore and tool at most 1.2 of the restore floor (through a server: the restore
// at most 2.0 of the server's own restore by the clock, its proof included).
// For the steps the program waits for as its window does (backup, restore, tool, proof) the window
// thread's worst event-loop latency is printed as well (bench/event_latency.h; target below 100 ms).
#include "data/uAccBackup.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "platform/fb/environment.h"
#include "platform/fb/services.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_clock.h"
#include "event_latency.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zr;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_backup_restore: %s\n", what.c_str());
    std::exit(1);
}

// One run of the command-line tool: its process start included.
void gbak(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QString::fromStdString(fb::gbakPath()), arguments);
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        fail("gbak " + arguments.join(' ').toStdString() + ": " + tool.readAll().toStdString());
}

void check(bool ok, const char* what) {
    if (!ok)
        fail(std::string(what) + " failed");
}

void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        fail("fsync " + path);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string source, host;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--host" && i + 1 < argc)
            host = argv[++i];
        else if (source.empty())
            source = a;
        else
            rounds = std::max(1, std::atoi(a.c_str()));
    }
    if (source.empty() || !std::filesystem::is_regular_file(source))
        fail("usage: bench_backup_restore <rarev.uvu> [rounds] [--host <server>]");
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(QCoreApplication::applicationDirPath().toStdString() + "/../firebird");

    // A private data root beside the source (a server reaches it there as well).
    const std::string base = std::filesystem::absolute(source).parent_path().parent_path().string();
    QTemporaryDir work(QString::fromStdString(base + "/bench-XXXXXX"));
    if (!work.isValid())
        fail("no work folder beside " + source);
    const std::string root = work.path().toStdString();
    const std::string folder = root + "/0001";
    std::filesystem::create_directories(folder);
    const std::string db = folder + "/" + DataDbFileName;
    std::filesystem::copy_file(source, db);
    // A server does its file work through the system database's procedures: the data root's own one,
    // next to the data set's folder.
    const auto sysDb = std::filesystem::absolute(source).parent_path().parent_path() / SysDbFileName;
    if (!host.empty() && !std::filesystem::is_regular_file(sysDb))
        fail("--host needs the data root's " + sysDb.string());
    if (!host.empty()) {
        std::filesystem::copy_file(sysDb, root + "/" + SysDbFileName);
        // The server runs as a user of the data root's group: the work folder and its files are the
        // group's as well (the folder of a temporary directory is the owner's alone).
        namespace fs = std::filesystem;
        for (const std::string& d : {root, folder})
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid);
        for (const std::string& f : {db, root + "/" + SysDbFileName})
            fs::permissions(f, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
    }
    const std::string backup = folder + "/" + BackupFileName;
    const std::string floorBackup = root + "/floor.fbk";
    const std::string floorDb = folder + "/floor.fdb";

    SysDef.DataRoot = root;
    SysDef.SysDir = root;
    SysDef.WinTempFolder = root;
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "BENCH";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100010;
    SysDef.HostName = host;
    ConnectMode = cmStandAlone;
    // Any box would be a failure of the run: it is reported, never waited for.
    ScriptedUiService::setFailureHandler([](const std::string& m) { fail("unexpected box: " + m); });
    ScopedService<UiService> ui(std::make_unique<ScriptedUiService>());
    TDM dm;
    DM = &dm;

    const QString toolFloorDb = QString::fromStdString(host.empty() ? floorDb : host + ":" + floorDb);

    auto threadRun = [&](std::int32_t mode) {
        TBackupRestoreThread t(true);
        t.Mode = mode;
        t.RemoteMode = 0;
        t.HostName.clear();
        // Through a server the restore runs on its services and its file operations put the new
        // database in place, as on a client/server workstation.
        if (mode == 1 && !host.empty()) {
            t.HostName = host;
            ConnectMode = cmClientServer;
        }
        t.DatabaseFile = db;
        t.BackupFile = backup;
        t.ReplaceMode = 1;
        t.ProcName = "データ選択";
        if (mode == 0) {
            t.ClearBackupInfo();
            t.AddBackupInfo = 1;
            t.SHOUGOU = "ベンチマーク株式会社";
            t.KISHU = "2025/04/01";
            t.KIMATU = "2026/03/31";
            t.DATAVARSION = "12.0.0";
        } else {
            t.ReadBackupInfo(backup, true);
        }
        t.Resume();
        WaitBackupRestore(t, 300);
        ConnectMode = cmStandAlone;
        return t.ResultOK != 0;
    };
    auto toolRestore = [&] {
        // The tool path names the database as its server sees it; without a server, this computer's.
        if (!host.empty())
            ConnectMode = cmClientServer;
        const bool ok = dm.RestoreFDBByGbak(0, host, db, floorBackup, true);
        ConnectMode = cmStandAlone;
        return ok;
    };

    const std::string serviceFloorBackup = root + "/service-floor.fbk";
    const std::string serviceFloorDb = folder + "/service-floor.fdb";
    struct Step {
        const char* name;
        std::function<void()> run;
        bench::Series times;
        bool waited = false;   // the window thread waits in its event loop: its latency is measured
        bench::LatencySeries latency;
    };
    std::vector<Step> steps;
    steps.push_back({"backup", [&] { check(threadRun(0), "backup through the thread"); }, {}, true, {}});
    steps.push_back({"backup floor",
                     [&] {
                         std::filesystem::remove(serviceFloorBackup);
                         fb::BackupOptions o;
                         o.verbose = false;
                         fb::Services("", SysDef.DbUser, SysDef.DbPassword).backup(db, serviceFloorBackup, o);
                         syncFile(serviceFloorBackup);
                     },
                     {}, false, {}});
    steps.push_back({"gbak -b",
                     [&] { gbak({"-b", "-g", QString::fromStdString(db), QString::fromStdString(floorBackup)}); },
                     {}, false, {}});
    steps.push_back({"restore", [&] { check(threadRun(1), "restore through the thread"); }, {}, true, {}});
    steps.push_back({"restore floor",
                     [&] {
                         fb::RestoreOptions o;
                         o.verbose = false;
                         fb::Services(host, SysDef.DbUser, SysDef.DbPassword).restore(floorBackup, serviceFloorDb, o);
                     },
                     {}, false, {}});
    steps.push_back({"tool", [&] { check(toolRestore(), "restore with the command-line tool"); }, {}, true, {}});
    steps.push_back({"gbak -rep",
                     [&] { gbak({"-rep", "-bu", "4096", "-p", "16384", QString::fromStdString(floorBackup), toolFloorDb}); },
                     {}, false, {}});
    steps.push_back({"proof",
                     [&] { check(uAccBackup::BackupDamage(floorBackup).empty(), "proof of a sound backup"); },
                     {},
                     true,
                     {}});
    const std::string loadBefore = bench::loadAverage();
    // The restores read the backups of both: made once before the rounds. The first round warms the
    // engine and the page cache; it is not counted.
    steps[0].run();
    steps[2].run();
    for (int round = 0; round <= rounds; ++round) {
        std::printf("round %d:", round);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            Step& step = steps[(k + static_cast<std::size_t>(round) * 3 + 2) % steps.size()];
            bench::EventLoopLatency probe;
            if (step.waited)
                probe.start();
            const bench::Sample t = bench::measure(step.run, true);
            const double late = step.waited ? probe.stop() : 0;
            if (round > 0) {
                step.times.add(t);
                if (step.waited)
                    step.latency.ms.push_back(late);
            }
            std::printf("  %s %.3f (cpu %.3f)", step.name, t.wall, t.cpu);
            if (step.waited)
                std::printf(" [late %.1f ms]", late);
            std::fflush(stdout);
        }
        std::printf("%s\n", round == 0 ? "  (warm-up)" : "");
    }
    DM = nullptr;
    const auto& S = [&](const char* name) -> const bench::Series& {
        for (const Step& s : steps)
            if (std::string(s.name) == name)
                return s.times;
        fail(name);
    };
    std::printf("medians of %d rounds; load %s before, %s after%s\n", rounds, loadBefore.c_str(),
                bench::loadAverage().c_str(), host.empty() ? "" : " (restores through the server)");
    bench::printRatio("backup / backup floor", S("backup"), S("backup floor"));
    bench::printRatio("backup / gbak -b", S("backup"), S("gbak -b"));
    bench::printRatio("restore / restore floor", S("restore"), S("restore floor"));
    bench::printRatio("tool / restore floor", S("tool"), S("restore floor"));
    bench::printRatio("restore / gbak -rep", S("restore"), S("gbak -rep"));
    bench::printRatio("tool / gbak -rep", S("tool"), S("gbak -rep"));
    bench::printRatio("proof / restore floor", S("proof"), S("restore floor"));
    bench::printRatio("proof / restore", S("proof"), S("restore"));
    std::printf("window thread's worst event-loop latency (median of the rounds' worst, worst of all):");
    for (const Step& s : steps)
        if (s.waited)
            std::printf("  %s %.1f / %.1f ms", s.name, s.latency.median(), s.latency.worst());
    std::printf("\n");
    return 0;
}
