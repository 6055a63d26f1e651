// Backup and restore of one data set against the command-line tool on the same database:
//   bench_backup_restore <rarev.uvu> [rounds] [--host <server>]     (default 5 rounds)
// Copies the data set into a private data root and, in every round and in turn (the order swapped every
// other round, so that a busy machine weighs on both alike):
//   backup:  the backup and restore thread (Mode 0, trailer added, the caller's wait) against
//            `gbak -b -g` of the same database;
//   restore: the thread (Mode 1, the services of this computer) against one
//            `gbak -rep -bu 4096 -p 16384` of the same backup into a scratch file beside the data set;
//   tool:    the restore with the command-line tool (TDM::RestoreFDBByGbak, what a client/server
//            workstation without the file-manager database runs) against the same one gbak.
// With --host (for example localhost/3051) the restores and their floors go through that server (the
// thread on the server's services in client/server mode, its file operations replacing the data set; the
// tool path as a client/server workstation without the file-manager database runs it); the data
// set must then lie in a data root the server's file operations allow (the test server's data folder),
// with the root's system database beside its folder. Without it they run on this computer's files.
// Each time runs from the start of the step to the caller's return and includes the tool's process
// start. Prints the median of each and their ratios (targets: backup at most 1.15,
// restore and tool at most 1.20).
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "platform/fb/environment.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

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
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_backup_restore: %s\n", what.c_str());
    std::exit(1);
}

// One run of the command-line tool, as the floor: its process start included.
double gbak(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    tool.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = Clock::now();
    tool.start(QString::fromStdString(fb::gbakPath()), arguments);
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        fail("gbak " + arguments.join(' ').toStdString() + ": " + tool.readAll().toStdString());
    return seconds(start);
}

double timed(const std::function<bool()>& step, const char* what) {
    const auto start = Clock::now();
    if (!step())
        fail(std::string(what) + " failed");
    return seconds(start);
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
    if (!host.empty())
        std::filesystem::copy_file(sysDb, root + "/" + SysDbFileName);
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

    std::vector<double> backupThread, backupFloor, restoreThread, restoreFloor, toolPath, toolFloor;
    // The first round warms the engine and the page cache; it is not counted.
    for (int round = 0; round <= rounds; ++round) {
        const bool swap = round % 2 == 1;
        double bt = 0, bf = 0, rt = 0, rf = 0, tt = 0, tf = 0;
        auto floorB = [&] { bf = gbak({"-b", "-g", QString::fromStdString(db), QString::fromStdString(floorBackup)}); };
        auto ownB = [&] { bt = timed([&] { return threadRun(0); }, "backup through the thread"); };
        if (swap) { ownB(); floorB(); } else { floorB(); ownB(); }
        auto floorR = [&] {
            rf = gbak({"-rep", "-bu", "4096", "-p", "16384", QString::fromStdString(floorBackup), toolFloorDb});
        };
        auto ownR = [&] { rt = timed([&] { return threadRun(1); }, "restore through the thread"); };
        if (swap) { ownR(); floorR(); } else { floorR(); ownR(); }
        auto floorT = [&] {
            tf = gbak({"-rep", "-bu", "4096", "-p", "16384", QString::fromStdString(floorBackup), toolFloorDb});
        };
        auto ownT = [&] { tt = timed(toolRestore, "restore with the command-line tool"); };
        if (swap) { ownT(); floorT(); } else { floorT(); ownT(); }
        std::printf("round %d: backup %.3f / %.3f  restore %.3f / %.3f  tool %.3f / %.3f%s\n", round, bt, bf, rt, rf,
                    tt, tf, round == 0 ? "  (warm-up)" : "");
        std::fflush(stdout);
        if (round == 0)
            continue;
        backupThread.push_back(bt);
        backupFloor.push_back(bf);
        restoreThread.push_back(rt);
        restoreFloor.push_back(rf);
        toolPath.push_back(tt);
        toolFloor.push_back(tf);
    }
    DM = nullptr;
    const double b = median(backupThread), bF = median(backupFloor), r = median(restoreThread),
                 rF = median(restoreFloor), t = median(toolPath), tF = median(toolFloor);
    std::printf("backup  thread %.3f s  gbak -b   %.3f s  ratio %.2f (target at most 1.15)\n", b, bF, b / bF);
    std::printf("restore thread %.3f s  gbak -rep %.3f s  ratio %.2f (target at most 1.20)%s\n", r, rF, r / rF,
                host.empty() ? "" : "  (the server's services)");
    std::printf("restore tool   %.3f s  gbak -rep %.3f s  ratio %.2f (target at most 1.20)%s\n", t, tF, t / tF,
                host.empty() ? "" : "  (through the server)");
    return 0;
}
