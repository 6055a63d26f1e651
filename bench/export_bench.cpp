// Export of a large data set:
//   bench_export <output file> [assets]          generated rows (default 10 000 assets)
//   bench_export <output file> --db <rarev.uvu> [--rounds N] [--instructions | --no-instructions]
//                                                the asset rows of a data-set database
// Writes the intermediate file as the export run does and prints the number of assets it exported,
// the time taken and the size of the file. Generated rows are made on the fly while the schedules
// read them, so a heap profiler run (heaptrack bench_export out.xml 100000) shows what the export
// itself allocates, with no database engine in the process.
//
// With --db and --rounds N the floors are measured in the same run, taken in turn with the export (the
// order rotated every round, after a warm-up round that is not counted):
//   fetch + write  in this process: a new connection (the export's round opens one too), the export's
//                  six queries (its period written in as literals) fetched to the end through the
//                  engine's API with every column of every row read and nothing formatted
//                  (bench/raw_fetch.h), then a file of the export file's size written in 64 KiB
//                  pieces under a temporary name, flushed to disk and renamed into place with its
//                  folder flushed, as the export's own file is;
//   isql-fb        the old floor: isql-fb reading the same rows to /dev/null, less a run of isql-fb
//                  that only connects (a process of its own that formats every column as text).
// Printed: each round, the medians (wall, and CPU of the process and its children, the figure to read
// on a busy machine), their ratios, the cost per 1 000 assets and the machine's load. In the rounds the
// export runs as the wizard runs it, on the worker facility while the window thread waits in its event
// loop, and the window thread's worst event-loop latency is printed (bench/event_latency.h; target
// below 100 ms). FIREBIRD
// (default: the build's firebird root beside bench/) and ZR_ISQL (default /usr/bin/isql-fb) may be set.
//
// Instructions: after the timed rounds (or alone with --instructions; --no-instructions leaves them
// out) the export and the fetch + write floor are each run once more in a process of their own under
// valgrind's callgrind (ZR_VALGRIND, default "valgrind"): a warm-up run uninstrumented, then one run
// whose instructions are counted in every thread of the process, the engine's included. Instruction
// counts do not move with the machine's load, so their ratio settles what timings on a busy machine
// cannot. The profiles are kept beside the output file (<output>.callgrind.export / .floor) for
// callgrind_annotate.
#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "export/KsSisanFbSource.h"
#include "export/hj19.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/worker.h"

#include "bench_clock.h"
#include "event_latency.h"

#include <QApplication>
#include "raw_fetch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZR_BENCH_CALLGRIND 1
#endif

namespace {

using namespace zr;

// Schedules in proportion: straight-line 40 %, declining balance 30 %, lease, equal amortisation
// 10 % each, small amounts and lump sums 5 % each.
int scheduleOf(int i) {
    const int k = i % 20;
    if (k < 8) return 1;
    if (k < 14) return 2;
    if (k < 16) return 6;
    if (k < 18) return 3;
    if (k < 19) return 5;
    return 4;
}

class GeneratedSource : public TKsSisanSource {
public:
    explicit GeneratedSource(int count) : count_(count) {}
    bool StartTransaction() override { return true; }
    void Commit() override {}
    void ReadSchedule(int g, TDate, TDate, const RowHandler& onRow) override {
        TKsSisanRow r;
        for (int i = 0; i < count_; ++i) {
            if (scheduleOf(i) != g)
                continue;
            r.REC = i + 1;
            r.KANRI = "K" + std::to_string(100000 + i);
            r.KNAME = i % 3 ? "工具器具備品" : "建物附属設備";
            r.MEISYOU = "資産名称その" + std::to_string(i % 1000);
            r.GSHOUHOU = g;
            r.SYUTODATE = date::encode(2000 + i % 24, 1 + i % 12, 1 + i % 28);
            if (g == 5)
                r.SYUTODATE = date::encode(2023, 4 + i % 9, 1);
            r.SYUTOKIN = Currency(1000000 + i * 37) * 10000;
            r.KISOKIN = r.SYUTOKIN / 2;
            r.TAIYOUYY = 2 + i % 50;
            r.SYOURITU = 2000 + i % 3000;
            r.SYOUKIKANSTR = 1;
            r.SYOUKIKANEND = 12;
            r.FUTUSYOUKIN = Currency(50000 + i) * 10000;
            r.SYOUKINKEI = r.FUTUSYOUKIN;
            r.MATUMISYOUKIN = r.SYUTOKIN / 3;
            r.HasTEIRITU250 = r.HasTEIRITU200 = r.HasSYUTOKUKAGAKUCHOSEI = true;
            r.TEIRITU200 = i % 7 == 0;
            r.SYUTOKUKAGAKUCHOSEI = r.SYUTOKIN - 10000;
            onRow(r);
        }
    }

private:
    int count_;
};

// Counts the rows the schedules are handed: the assets the file holds.
class CountingSource : public TKsSisanSource {
public:
    explicit CountingSource(TKsSisanSource& inner) : inner_(inner) {}
    bool StartTransaction() override { return inner_.StartTransaction(); }
    void Commit() override { inner_.Commit(); }
    void ReadSchedule(int g, TDate k1, TDate k2, const RowHandler& onRow) override {
        inner_.ReadSchedule(g, k1, k2, [&](const TKsSisanRow& r) {
            ++count;
            onRow(r);
        });
    }
    long count = 0;

private:
    TKsSisanSource& inner_;
};

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void connect(fb::Database& db, const std::string& path) {
    db.setName(path);
    db.addParam("user_name=CORVEL");
    db.addParam("password=tamrox");
    db.addParam("lc_ctype=SJIS_0208");
    db.connect();
}

// The export's six queries in the export's order, the period as literals.
std::vector<std::string> floorQueries() {
    std::vector<std::string> queries;
    for (int g : {1, 2, 6, 3, 5, 4}) {
        std::string sql = TKsSisanFbSource::ScheduleSql(g);
        bench::replaceAll(sql, ":KIKAN1", "'" + date::format("yyyy-mm-dd", AccInf.KISHU) + "'");
        bench::replaceAll(sql, ":KIKAN2", "'" + date::format("yyyy-mm-dd", AccInf.KIMATU) + "'");
        queries.push_back(std::move(sql));
    }
    return queries;
}

std::string isqlScript(const std::string& dbPath) {
    std::string script = "SET NAMES SJIS_0208;\nCONNECT '" + dbPath + "';\n";
    for (const std::string& sql : floorQueries())
        script += sql + ";\n";
    return script;
}

// size bytes written to path as the export writes its file: a temporary name, flushed, renamed, the
// folder flushed.
void writeLikeTheExport(const std::string& path, std::uintmax_t size) {
    const std::string tmp = path + ".floor-tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> piece(1 << 16, 'x');
    bool ok = fd >= 0;
    for (std::uintmax_t left = size; ok && left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, piece.size()));
        ok = ::write(fd, piece.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    if (!ok) {
        std::fprintf(stderr, "bench_export: the floor's file %s could not be written\n", path.c_str());
        std::exit(1);
    }
}

// The instructions callgrind counted in the dump file of one step ("totals:" or "summary:").
std::uint64_t callgrindTotal(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* key : {"totals:", "summary:"})
            if (line.rfind(key, 0) == 0)
                return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return 0;
}

// Runs this program under callgrind with --count step (and the output file and database given) and
// returns the instructions of the counted run; its profile is left in profile.
std::uint64_t countInstructions(const std::string& step, const std::string& out, const std::string& dbPath,
                                const std::string& profile) {
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const char* valgrind = std::getenv("ZR_VALGRIND") ? std::getenv("ZR_VALGRIND") : "valgrind";
    const std::string outFile = "--callgrind-out-file=" + profile + ".%p";
    const std::string log = profile + ".log";
    std::vector<std::string> args = {valgrind, "--tool=callgrind", "--instr-atstart=no", outFile,
                                     self,     out,               "--db",               dbPath,
                                     "--count", step};
    std::vector<char*> argvC;
    for (std::string& a : args)
        argvC.push_back(a.data());
    argvC.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvp(argvC[0], argvC.data());
        std::_Exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_export: the counted run of the %s failed (see %s)\n", step.c_str(), log.c_str());
        std::exit(1);
    }
    // The step's own dump is the first (<profile>.<pid>.1); the one written at exit holds only the rest.
    const std::string base = profile + "." + std::to_string(pid);
    std::error_code ec;
    std::filesystem::rename(base + ".1", profile, ec);
    std::filesystem::remove(base, ec);
    const std::uint64_t total = ec ? 0 : callgrindTotal(profile);
    if (total == 0) {
        std::fprintf(stderr, "bench_export: no instruction count of the %s (see %s)\n", step.c_str(), log.c_str());
        std::exit(1);
    }
    std::filesystem::remove(log, ec);
    return total;
}

} // namespace

int main(int argc, char** argv) {
    const auto usage = [] {
        std::fprintf(stderr, "usage: bench_export <output file> [assets | --db <rarev.uvu> [--rounds N] "
                             "[--instructions | --no-instructions]]\n");
        return 2;
    };
    if (argc < 2)
        return usage();
    std::string dbPath, countStep;
    int assets = 10000, rounds = 0;
    enum { InstructionsAfterRounds, InstructionsOnly, NoInstructions } instructions = InstructionsAfterRounds;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--db" && i + 1 < argc)
            dbPath = argv[++i];
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--instructions")
            instructions = InstructionsOnly;
        else if (a == "--no-instructions")
            instructions = NoInstructions;
        else if (a == "--count" && i + 1 < argc)
            countStep = argv[++i];   // the run under callgrind: "export" or "floor"
        else if (i == 2 && !a.empty() && a[0] != '-')
            assets = std::atoi(argv[i]);
        else
            return usage();
    }
    const bool fromDb = !dbPath.empty();
    if (!fromDb && (rounds > 0 || instructions == InstructionsOnly || !countStep.empty()))
        return usage();
    const std::string dataRoot = std::filesystem::temp_directory_path() / "zr-bench-export";
    setenv("ZARUMI_DATA_ROOT", dataRoot.c_str(), 0);
    if (fromDb) {
        // One engine root for the export and isql-fb, so that both may hold the database.
        std::string root = std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : "";
        if (root.empty())
            root = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "firebird").string();
        fb::configureEnvironment(root);
        setenv("ISC_USER", "CORVEL", 1);
        setenv("ISC_PASSWORD", "tamrox", 1);
    }
    uAccDateCmp::SetDefaultGengo();
    AccInf.KISHU = date::encode(2023, 4, 1);
    AccInf.KIMATU = date::encode(2024, 3, 31);
    AccInf.KimatuMonths = 11;
    if (fromDb) {
        fb::Database db;
        connect(db, dbPath);
        fb::Transaction t(db);
        t.start();
        fb::Statement q(db, t);
        q.setSql("SELECT KISHU, KIMATU FROM ACCDEF1");
        q.open();
        if (!q.eof()) {
            AccInf.KISHU = q.field("KISHU").asDate();
            AccInf.KIMATU = q.field("KIMATU").asDate();
        }
    }

    long exported = 0;
    // One export: a new connection, the whole file written. Seconds.
    auto exportOnce = [&]() {
        const auto t0 = std::chrono::steady_clock::now();
        GeneratedSource generated(assets);
        fb::Database db;
        std::unique_ptr<fb::Transaction> tx;
        std::unique_ptr<TKsSisanFbSource> dbSource;
        TKsSisanSource* source = &generated;
        if (fromDb) {
            connect(db, dbPath);
            tx = std::make_unique<fb::Transaction>(db);
            dbSource = std::make_unique<TKsSisanFbSource>(db, *tx);
            source = dbSource.get();
        }
        CountingSource counting(*source);
        TExportEnvironment env;
        env.ExePath = argv[0];
        THojinZeiGenkaDataExport ex(env, argv[1], 1, false);
        ex.PeriodFrom = AccInf.KISHU;
        ex.PeriodTo = AccInf.KIMATU;
        ex.AssetSource = &counting;
        ex.WriteExportFile(ex.ExportFile);
        exported = counting.count;
        return secondsSince(t0);
    };

    const std::vector<std::string> queries = fromDb ? floorQueries() : std::vector<std::string>();
    const std::string floorFile = std::string(argv[1]) + ".floor";
    std::uintmax_t exportSize = 0;
    bench::FetchCount fetched;
    const auto fetchAndWrite = [&] {
        fb::Database db;
        connect(db, dbPath);
        fb::Transaction tx(db);
        tx.start();
        fetched = {};
        for (const std::string& q : queries) {
            const bench::FetchCount c = bench::fetchEveryRow(db, tx, q);
            fetched.rows += c.rows;
            fetched.bytes += c.bytes;
        }
        tx.commit();
        writeLikeTheExport(floorFile, exportSize);
    };

    if (!countStep.empty()) {
#ifdef ZR_BENCH_CALLGRIND
        if (countStep != "export" && countStep != "floor")
            return usage();
        // The floor writes a file of the size of the export's, which the counted export run left.
        if (countStep == "floor")
            exportSize = std::filesystem::file_size(argv[1]);
        const std::function<void()> step = countStep == "export" ? std::function<void()>([&] { exportOnce(); })
                                                                  : std::function<void()>(fetchAndWrite);
        step();   // warm-up, uninstrumented
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
        step();
        CALLGRIND_DUMP_STATS_AT(countStep.c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
        std::remove(floorFile.c_str());
        return 0;
#else
        std::fprintf(stderr, "bench_export: built without valgrind's callgrind.h; no instruction count\n");
        return 1;
#endif
    }

    const auto printInstructions = [&] {
        const std::string profile = std::string(argv[1]) + ".callgrind.";
        const std::uint64_t own = countInstructions("export", argv[1], dbPath, profile + "export");
        const std::uint64_t floorCount = countInstructions("floor", argv[1], dbPath, profile + "floor");
        std::printf("instructions (valgrind callgrind, one warm run each, every thread of the process): export "
                    "%.3f G, fetch + write %.3f G = %.3f\n",
                    static_cast<double>(own) / 1e9, static_cast<double>(floorCount) / 1e9,
                    static_cast<double>(own) / static_cast<double>(floorCount));
        if (exported)
            std::printf("per 1000 assets: export %.1f M, fetch + write %.1f M instructions\n",
                        static_cast<double>(own) / 1e3 / static_cast<double>(exported),
                        static_cast<double>(floorCount) / 1e3 / static_cast<double>(exported));
        std::printf("profiles: callgrind_annotate %sexport, %sfloor\n", profile.c_str(), profile.c_str());
    };
    if (instructions == InstructionsOnly) {
        exportOnce();   // the assets, and the file the floor's size comes from
        printInstructions();
        return 0;
    }

    if (rounds == 0) {
        const double s = exportOnce();
        std::printf("assets %ld  time %.1f ms  file %ju bytes\n", exported, s * 1000,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(argv[1])));
        return 0;
    }

    // isql-fb's own start and connection are taken off: a second script only connects, and the floor
    // is the difference, the time isql-fb needs to read the rows.
    const std::string scriptFile = std::string(argv[1]) + ".floor.sql";
    const std::string connectFile = std::string(argv[1]) + ".connect.sql";
    const std::string script = isqlScript(dbPath);
    std::ofstream(scriptFile) << script;
    std::ofstream(connectFile) << script.substr(0, script.find("SELECT"));
    const char* isqlEnv = std::getenv("ZR_ISQL");
    const auto isqlCommand = [&](const std::string& file) {
        return std::string(isqlEnv ? isqlEnv : "/usr/bin/isql-fb") + " -q -i '" + file + "' > /dev/null 2>&1";
    };
    const std::string command = isqlCommand(scriptFile), connectOnly = isqlCommand(connectFile);
    bench::Series own, floor, isql;
    bench::LatencySeries late;
    // The window thread the export's wait keeps painting.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string loadBefore = bench::loadAverage();
    for (int r = 0; r <= rounds; ++r) {
        bench::Sample e, f, i;
        double lateMs = 0;
        const auto exportStep = [&] {
            bench::EventLoopLatency probe;
            probe.start();
            e = bench::measure([&] { RunOnWorker([&] { exportOnce(); }); });
            lateMs = probe.stop();
            exportSize = std::filesystem::file_size(argv[1]);
        };
        const auto floorStep = [&] { f = bench::measure(fetchAndWrite); };
        // isql-fb: its rows' share, the run that only connects taken off.
        const auto isqlStep = [&] {
            for (const std::string* c : {&connectOnly, &command}) {
                const double sign = c == &command ? 1 : -1;
                const bench::Sample t = bench::measure(
                    [&] {
                        if (std::system(c->c_str()) != 0) {
                            std::fprintf(stderr, "bench_export: the floor failed: %s\n", c->c_str());
                            std::exit(1);
                        }
                    },
                    true);
                i.wall += sign * t.wall;
                i.cpu += sign * t.cpu;
            }
        };
        // The export goes first in the warm-up round: the floor writes a file of its size.
        const std::function<void()> order[3] = {exportStep, floorStep, isqlStep};
        for (int k = 0; k < 3; ++k)
            order[(k + r) % 3]();
        std::printf("round %d  export %.3f s (cpu %.3f s, late %.1f ms)  fetch + write %.3f s (cpu %.3f s)  isql-fb "
                    "%.3f s (cpu %.3f s)%s\n",
                    r, e.wall, e.cpu, lateMs, f.wall, f.cpu, i.wall, i.cpu, r == 0 ? "  (warm-up)" : "");
        std::fflush(stdout);
        if (r == 0)
            continue;
        late.ms.push_back(lateMs);
        own.add(e);
        floor.add(f);
        isql.add(i);
    }
    std::remove(scriptFile.c_str());
    std::remove(connectFile.c_str());
    std::remove(floorFile.c_str());
    std::printf("assets %ld  file %ju bytes  rows fetched by the floor %ju  medians of %d rounds\n", exported,
                static_cast<std::uintmax_t>(std::filesystem::file_size(argv[1])),
                static_cast<std::uintmax_t>(fetched.rows), rounds);
    std::printf("load %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    bench::printRatio("export / fetch + write", own, floor);
    bench::printRatio("export / isql-fb rows", own, isql);
    std::printf("window thread's worst event-loop latency during the export: median %.1f ms, worst %.1f ms\n",
                late.median(), late.worst());
    if (exported)
        std::printf("per 1000 assets (cpu): export %.1f ms, fetch + write %.1f ms\n",
                    own.medianCpu() * 1e6 / exported, floor.medianCpu() * 1e6 / exported);
    if (instructions != NoInstructions) {
        std::fflush(stdout);
        printInstructions();
    }
    return 0;
}
