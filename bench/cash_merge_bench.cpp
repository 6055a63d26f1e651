// The merge of received accounting data into the open data set, against its floor:
//   bench_cash_merge <data root> [--runs N] [--work <folder>] [--floor-script <path>]
//   bench_cash_merge <data root> --once [--work <folder>]
// The root holds the receiving set in data/0001 and the sending set in data/0002, as the builder makes
// them for the figures:
//   tools/build_data_root.py --root /tmp/zr-cash-bench --sets cashbook,cashpeer --cash-lines 20000
// Each round puts the receiving set's database back as it was built, then runs the import dialog's
// hidden run (accounting data, merge, AutoRun) of the sending set's database, timed from the button's
// click to the run's final entry, and the same import a second time on the merged set. The floor,
// bench/cash_merge_floor.sh, inserts the sending set's cash journal lines into a copy of the receiving
// set's database with one isql-fb script in one transaction; only that run is counted. Own runs and
// floor are taken in turn, the order swapped every round, after one warm-up round; N rounds (default
// 3), medians of wall and CPU time (CPU of this process with the embedded engine's threads, and of the
// floor's isql-fb), the machine's load, and the peak resident size of this process. --once runs the
// first import once and ends, for a profiler.
#include "comm/z5CashBookLoader.h"

#include "bench_clock.h"
#include "bench_login.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QProcess>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace zr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One import: the dialog's hidden run of the received file into the open data set.
struct ImportRun {
    bench::Sample time;
    std::int32_t result = 0;
    std::size_t entries = 0;
    std::string last;
};

ImportRun importOnce(const std::string& received) {
    ImportRun out;
    if (!DM->fnAccDatConnected("", SysDef.DataDir, 0) || !DM->fnGetAccInfo()) {
        out.last = "data set not connected";
        return out;
    }
    TCashBookLoaderBox box;
    box.FDataKind = cashbook::dkAccounting;
    box.FLoadKind = cashbook::lkMerge;
    box.SetReceivePath(received);
    Clock::time_point finalEntry;
    auto shown = box.Import().OnLog;
    box.Import().OnLog = [&](const TTorveliSyoriInfo& e) {
        shown(e);
        finalEntry = Clock::now();
    };
    const double cpu0 = bench::cpuSeconds();
    const auto start = Clock::now();
    box.AutoRun();   // clicks the button of the hidden run at once
    out.time.cpu = bench::cpuSeconds() - cpu0;
    out.time.wall = std::chrono::duration<double>(finalEntry - start).count();
    out.result = box.GetResult();
    out.entries = box.Import().Log().size();
    if (!box.Import().Log().empty())
        out.last = box.Import().Log().back().Message;
    DM->IBDatabaseDAT.disconnect();
    return out;
}

// One run of the floor script; its line "floor: <wall> s, cpu <cpu> s (<n> lines)".
bool floorOnce(const std::string& script, const std::string& target, const std::string& received,
               const std::string& work, bench::Sample& sample, std::string& line) {
    QProcess p;
    p.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    p.start(QStringLiteral("/bin/bash"), {QString::fromStdString(script), QString::fromStdString(target),
                                          QString::fromStdString(received), QString::fromStdString(work),
                                          QString::fromStdString(AccInf.SysKCODE[0])});
    if (!p.waitForFinished(60 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        line = p.readAllStandardError().toStdString();
        return false;
    }
    line = p.readAllStandardOutput().trimmed().toStdString();
    return std::sscanf(line.c_str(), "floor: %lf s, cpu %lf s", &sample.wall, &sample.cpu) == 2;
}

std::int64_t journalLines(const std::string& db) {
    fb::Database d;
    d.setName(db);
    d.addParam("user_name=" + SysDef.DbUser);
    d.addParam("password=" + SysDef.DbPassword);
    d.addParam("lc_ctype=SJIS_0208");
    d.connect();
    fb::Transaction tx(d);
    fb::Statement s(d, tx);
    std::int64_t n = 0;
    fb::inTransaction(tx, s, [&] {
        s.setSql("SELECT COUNT(*) AS N FROM SIWAKE");
        s.open();
        n = s.field("N").asInteger();
        s.close();
    });
    d.disconnect();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data root> [--runs N] [--work <folder>] [--floor-script <path>] [--once]\n", argv[0]);
        return 2;
    }
    const std::string root = fs::absolute(argv[1]).string();
    int runs = 3;
    bool once = false;
    std::string work = fs::temp_directory_path().string() + "/zr-cash-merge-bench";
    std::string script = std::string(ZR_BENCH_DIR) + "/cash_merge_floor.sh";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--floor-script" && i + 1 < argc)
            script = argv[++i];
        else if (a == "--once")
            once = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fb::configureEnvironment(std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : ZR_FIREBIRD_ROOT);
    ScopedScriptedUi ui;
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    fs::create_directories(work);

    bench::AdoptBuiltRoot(root);
    SysDef.DataDir = SysDef.SysDir + "/0001";
    SysDef.LoginCode = 10;
    SysDef.CurSisetuCode = " ";   // the builder's "no branch"
    fs::create_directories(SysDef.TempFolder);

    const std::string target = SysDef.DataDir + "/rarev.uvu";
    const std::string sender = SysDef.SysDir + "/0002/rarev.uvu";
    const std::string pristine = work + "/receiving.uvu";
    const std::string received = work + "/received.uvu";
    if (!fs::exists(pristine))
        fs::copy_file(target, pristine);
    const auto fresh = [&](const std::string& from, const std::string& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };

    TDM dm;
    DM = &dm;
    fresh(pristine, target);
    if (!dm.fnAccDefConnected("", 1) || !dm.fnAccDatConnected("", SysDef.DataDir, 0) || !dm.fnGetAccInfo()) {
        std::fprintf(stderr, "data set not connected: %s\n", SysDef.DataDir.c_str());
        return 1;
    }
    dm.IBDatabaseDAT.disconnect();

    if (once) {
        fresh(sender, received);
        const ImportRun a = importOnce(received);
        std::printf("first import %.3f s (cpu %.3f): %s\n", a.time.wall, a.time.cpu, a.last.c_str());
        fresh(pristine, target);
        DM = nullptr;
        return a.result == cashbook::rcSuccess ? 0 : 1;
    }

    bench::Series first, second, floor;
    std::int64_t linesBefore = 0, linesFirst = 0, linesSecond = 0;
    std::string floorLine;
    const std::string loadBefore = bench::loadAverage();
    for (int round = 0; round <= runs; ++round) {
        ImportRun a, b;
        bench::Sample f;
        bool failed = false;
        const auto own = [&] {
            fresh(pristine, target);
            linesBefore = journalLines(target);
            fresh(sender, received);
            a = importOnce(received);
            linesFirst = journalLines(target);
            fresh(sender, received);
            b = importOnce(received);
            linesSecond = journalLines(target);
            failed = failed || a.result != cashbook::rcSuccess || b.result != cashbook::rcSuccess;
        };
        const auto floorStep = [&] { failed = !floorOnce(script, pristine, sender, work + "/floor", f, floorLine) || failed; };
        if (round % 2) {
            own();
            floorStep();
        } else {
            floorStep();
            own();
        }
        std::printf("round %d: first %.3f s (cpu %.3f)  second %.3f s (cpu %.3f)  floor %.3f s (cpu %.3f)%s\n", round,
                    a.time.wall, a.time.cpu, b.time.wall, b.time.cpu, f.wall, f.cpu, round == 0 ? "  (warm-up)" : "");
        std::fflush(stdout);
        if (failed) {
            fresh(pristine, target);
            std::printf("a run FAILED: first \"%s\", second \"%s\", floor \"%s\"\n", a.last.c_str(), b.last.c_str(),
                        floorLine.c_str());
            return 1;
        }
        if (round == 0) {
            std::printf("log entries: first %zu, second %zu; final entry \"%s\"\n", a.entries, b.entries, a.last.c_str());
            continue;
        }
        first.add(a.time);
        second.add(b.time);
        floor.add(f);
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("journal lines         %lld before, %lld after the first import, %lld after the second\n",
                static_cast<long long>(linesBefore), static_cast<long long>(linesFirst),
                static_cast<long long>(linesSecond));
    std::printf("floor                 %s\n", floorLine.c_str());
    std::printf("load                  %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    std::printf("peak resident size    %ld KiB\n", u.ru_maxrss);
    std::printf("medians of %d rounds (targets: first at most 4, second at most 2)\n", runs);
    bench::printRatio("first import / floor", first, floor);
    bench::printRatio("second import / floor", second, floor);
    fresh(pristine, target);   // the root stays as it was built
    DM = nullptr;
    return 0;
}
