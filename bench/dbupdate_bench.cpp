// The whole update of a data set from the oldest version to the newest, against its floors:
//   bench_dbupdate <root, 100 000 lines> <root, 1 000 lines> [--runs N] [--work <folder>]
//                  [--floor-script <path>]
//   bench_dbupdate <root> --once [--work <folder>]
// The roots hold the builder's corporation at the oldest data version in data/0001:
//   tools/build_data_root.py --root /tmp/zr-dbup-100000 --sets dump --sets-at 0.1.0 --journals 100000
//   tools/build_data_root.py --root /tmp/zr-dbup-1000 --sets dump --sets-at 0.1.0 --journals 1000
// Each run puts the data set's and the system database back as they were built and runs the update
// dialog's run (ExecDbUpdate, the dialog not shown) of every pending step, timed from its start to its
// end; the warm-up round prints the time of each step and keeps each step's script as isql was given it.
// The floors, bench/dbupdate_floor.sh: F1 (steps) is gbak -b of the same database and then one isql-fb
// -i per kept script, in order, on a fresh copy; F2 (gbak) is gbak -b and gbak -rep of the large
// database. Own runs and floors are taken in turn, the order reversed every round, after the warm-up
// round; N rounds (default 3), medians of wall and CPU time (CPU of this process with the embedded
// engine's threads and of the tools it waited for; of the floor's tools), the machine's load.
// --once runs the large update once and ends, for a profiler.
#include "dbupdate/DbUpdateBox.h"

#include "bench_clock.h"
#include "bench_login.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zr;
namespace fs = std::filesystem;

// A data root of the builder and the pristine copies of its two databases.
struct Root {
    std::string dir, name;
    std::string dataDb() const { return dir + "/data/0001/rarev.uvu"; }
    std::string sysDb() const { return dir + "/data/vqaccdef.fdb"; }
};

void fresh(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void adopt(const Root& root) {
    bench::AdoptBuiltRoot(root.dir);
    SysDef.DataDir = SysDef.SysDir + "/0001";
    SysDef.DocumentsFolder = root.dir + "/docs";
    SysDef.SqlFolder = ZR_SQL_DIR;
    SysDef.LoginCode = 10;
    SysDef.OpName = "デモ管理者";
    fs::create_directories(SysDef.TempFolder);
}

struct StepTime {
    std::string version;
    double wall = 0;
};

struct UpdateRun {
    bench::Sample time;
    std::int32_t result = 0;
    std::string version;
    std::vector<StepTime> steps;
};

// One update of the root's data set from its pristine copies in work.
UpdateRun updateOnce(const Root& root, const std::string& work) {
    UpdateRun out;
    adopt(root);
    fresh(work + "/" + root.name + ".uvu", root.dataDb());
    fresh(work + "/" + root.name + ".fdb", root.sysDb());
    TDM dm;
    DM = &dm;
    if (!dm.fnAccDefConnected("", 1) || !dm.fnAccDatConnected("", SysDef.DataDir, 0) || !dm.fnGetAccInfo()) {
        out.version = "data set not connected";
        DM = nullptr;
        return out;
    }
    {
        TDbUpdateBox box;
        box.CheckDbUpdate(1, "");
        for (std::int32_t i = box.FirstIndex; box.UpdateNeeded && i <= box.LastIndex; ++i) {
            TDbUpdateListRec& rec = (*box.CurList)[static_cast<std::size_t>(i)];
            out.steps.push_back({std::to_string(rec.Major) + "." + std::to_string(rec.Minor1) + "." +
                                 std::to_string(rec.Minor2)});
            rec.Proc = [proc = rec.Proc, &steps = out.steps, n = out.steps.size() - 1] {
                const auto t0 = std::chrono::steady_clock::now();
                const std::int32_t r = proc ? proc() : -1;
                steps[n].wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                return r;
            };
        }
        // As the dialog's OK leaves it: the data set let go, the system database open.
        dm.AccDatDisconnect(SysDef.DataDir, 0, 0);
        out.time = bench::measure([&] { out.result = box.ExecDbUpdate(); }, true);
        out.version = std::to_string(box.DbMajor) + "." + std::to_string(box.DbMinor1) + "." +
                      std::to_string(box.DbMinor2);
    }
    dm.IBDatabaseDEF.disconnect();
    DM = nullptr;
    return out;
}

// One run of the floor script; its line "floor: <wall> s, cpu <cpu> s (...)".
bool floorOnce(const std::string& script, const QStringList& args, bench::Sample& sample, std::string& line) {
    QProcess p;
    p.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    p.start(QStringLiteral("/bin/bash"), QStringList{QString::fromStdString(script)} + args);
    if (!p.waitForFinished(4 * 60 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        line = p.readAllStandardError().toStdString() + p.readAllStandardOutput().toStdString();
        return false;
    }
    line = p.readAllStandardOutput().trimmed().toStdString();
    return std::sscanf(line.c_str(), "floor: %lf s, cpu %lf s", &sample.wall, &sample.cpu) == 2;
}

// isql as the program starts it, keeping each script it is given as <folder>/NN.sql.
std::string keepingIsql(const std::string& work, const std::string& folder) {
    const std::string path = work + "/keeping-isql.sh";
    std::ofstream(path) << "#!/bin/bash\n"
                           "# Keeps the script of -i as the next number in the folder, then runs isql.\n"
                           "n=$(ls '" << folder << "' | wc -l)\n"
                           "prev=\n"
                           "for a in \"$@\"; do\n"
                           "  [ \"$prev\" = -i ] && cp \"$a\" \"$(printf '" << folder << "/%02d.sql' $((n + 1)))\"\n"
                           "  prev=$a\n"
                           "done\n"
                           "exec " << fb::isqlPath() << " \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

void printSteps(const char* what, const UpdateRun& run) {
    std::printf("%s: %zu steps, result %d, version %s, %.3f s\n", what, run.steps.size(), run.result,
                run.version.c_str(), run.time.wall);
    for (const StepTime& s : run.steps)
        std::printf("  %-8s %8.3f s\n", s.version.c_str(), s.wall);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> roots;
    int runs = 3;
    bool once = false;
    std::string work = fs::temp_directory_path().string() + "/zr-dbupdate-bench";
    std::string script = std::string(ZR_BENCH_DIR) + "/dbupdate_floor.sh";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--floor-script" && i + 1 < argc)
            script = argv[++i];
        else if (a == "--once")
            once = true;
        else if (a.rfind("--", 0) != 0)
            roots.push_back(fs::absolute(a).string());
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (roots.size() != (once ? 1u : 2u)) {
        std::fprintf(stderr, "usage: %s <root 100000> <root 1000> [--runs N] [--work <folder>] [--floor-script <path>]\n"
                             "       %s <root> --once [--work <folder>]\n", argv[0], argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fb::configureEnvironment(std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : ZR_FIREBIRD_ROOT);
    ScopedScriptedUi ui;
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    fs::create_directories(work);

    const Root large{roots[0], "large"};
    const Root small{once ? roots[0] : roots[1], "small"};
    for (const Root* r : {&large, &small}) {
        // The pristine copies are taken once; the roots stay as they were built.
        if (!fs::exists(work + "/" + r->name + ".uvu")) {
            fs::copy_file(r->dataDb(), work + "/" + r->name + ".uvu");
            fs::copy_file(r->sysDb(), work + "/" + r->name + ".fdb");
        }
    }
    const auto putBack = [&] {
        for (const Root* r : {&large, &small}) {
            fresh(work + "/" + r->name + ".uvu", r->dataDb());
            fresh(work + "/" + r->name + ".fdb", r->sysDb());
        }
    };

    if (once) {
        const UpdateRun a = updateOnce(large, work);
        printSteps("update", a);
        putBack();
        return a.result == 1 ? 0 : 1;
    }

    // The warm-up round keeps the large update's scripts for F1.
    const std::string kept = work + "/steps";
    fs::remove_all(kept);
    fs::create_directories(kept);
    const std::string isql = fb::isqlPath();
    qputenv("ZR_ISQL", QByteArray::fromStdString(keepingIsql(work, kept)));
    const UpdateRun warm = updateOnce(large, work);
    qputenv("ZR_ISQL", QByteArray::fromStdString(isql));
    printSteps("warm-up, 100 000 lines", warm);
    std::fflush(stdout);
    if (warm.result != 1 || warm.version != "12.0.0") {
        putBack();
        std::printf("the update FAILED\n");
        return 1;
    }

    bench::Series own, ownSmall, f1, f2;
    std::string f1Line, f2Line;
    const std::string loadBefore = bench::loadAverage();
    for (int round = 1; round <= runs; ++round) {
        UpdateRun a, b;
        bench::Sample s1, s2;
        bool failed = false;
        const auto mine = [&] {
            a = updateOnce(large, work);
            b = updateOnce(small, work);
            failed = failed || a.result != 1 || b.result != 1;
        };
        const auto floors = [&] {
            failed = !floorOnce(script,
                                {"steps", QString::fromStdString(work + "/large.uvu"),
                                 QString::fromStdString(large.dataDb()), QString::fromStdString(kept),
                                 QString::fromStdString(work + "/floor")},
                                s1, f1Line) ||
                     failed;
            failed = !floorOnce(script,
                                {"gbak", QString::fromStdString(work + "/large.uvu"),
                                 QString::fromStdString(work + "/floor")},
                                s2, f2Line) ||
                     failed;
        };
        if (round % 2) {
            mine();
            floors();
        } else {
            floors();
            mine();
        }
        std::printf("round %d: 100 000 %.3f s (cpu %.3f)  1 000 %.3f s (cpu %.3f)  F1 %.3f s (cpu %.3f)  "
                    "F2 %.3f s (cpu %.3f)\n",
                    round, a.time.wall, a.time.cpu, b.time.wall, b.time.cpu, s1.wall, s1.cpu, s2.wall, s2.cpu);
        std::fflush(stdout);
        if (failed) {
            putBack();
            std::printf("a run FAILED: 100 000 %d, 1 000 %d, F1 \"%s\", F2 \"%s\"\n", a.result, b.result,
                        f1Line.c_str(), f2Line.c_str());
            return 1;
        }
        own.add(a.time);
        ownSmall.add(b.time);
        f1.add(s1);
        f2.add(s2);
    }
    putBack();
    std::printf("F1                    %s\n", f1Line.c_str());
    std::printf("F2                    %s\n", f2Line.c_str());
    std::printf("load                  %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    std::printf("medians of %d rounds (targets: run / F1 at most 1.25, growth / F2 at most 4)\n", runs);
    bench::printRatio("run at 100 000 / F1", own, f1);
    const double growWall = own.medianWall() - ownSmall.medianWall();
    const double growCpu = own.medianCpu() - ownSmall.medianCpu();
    std::printf("%-28s wall %.3f / %.3f s = %.2f   cpu %.3f / %.3f s = %.2f\n", "(100 000 - 1 000) / F2", growWall,
                f2.medianWall(), growWall / f2.medianWall(), growCpu, f2.medianCpu(), growCpu / f2.medianCpu());
    return 0;
}
