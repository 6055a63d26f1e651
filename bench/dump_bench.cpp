// The analysis dump of one data set:
//   bench_dump <data-set database> [--runs N] [--isql] [--work <folder>]
//   bench_dump <data-set database> --once [--work <folder>]
//   bench_dump <data-set database> --upload <communication ID> <area 1-10> --appinfo <AppInfo.ini folder>
// Times WriteDump against its floor in the same process, on the same attachment, warm: the dump's own
// statements (the timestamp-column query and every section's query, its parameters written in as
// literals) prepared and fetched to the end through the engine's API, every column of every row read
// and nothing formatted (bench/raw_fetch.h). The two are taken in turn, the order swapped every round,
// after one warm-up round; N rounds (default 5), medians of wall and CPU time (CPU of the process, the
// embedded engine's threads included: the figure to read on a busy machine), and the machine's load.
// --isql adds the old floor to each round: isql-fb (embedded, -ch SJIS_0208, the same engine root and
// database) running the section queries as one script to /dev/null, a whole process with its start and
// its text formatting. --once writes the dump once and ends, for a heap profiler:
//   heaptrack build/bench/bench_dump <rarev.uvu> --once
// The data sets of the figures: the builder's "dump" set with many journal lines,
//   tools/build_data_root.py --root /tmp/zr-dump-bench --sets dump --journals 100000
// and its rarev.uvu in /tmp/zr-dump-bench/data/0001. --upload runs the whole cloud analysis upload of
// that data set (dump, archive, the two requests, the FTP put) against the services that the AppInfo.ini
// of the given folder names, and prints the status and its text, for a try by hand.
#include "comm/WebDbSqlDump.h"
#include "comm/z5WebVelmoraDataDump.h"

#include "bench_clock.h"
#include "raw_fetch.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/fb/transaction.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zr;

// The dump's source queries for this data set, in its order, its parameters written in.
std::vector<std::string> floorQueries(const TDumpVariant& v, int jobLevel) {
    std::vector<std::string> queries;
    const auto add = [&](std::string sql) {
        bench::replaceAll(sql, ":AGROUP", "'経営ベルモラ'");
        bench::replaceAll(sql, ":LEVELNO", std::to_string(jobLevel));
        queries.push_back(std::move(sql));
    };
    for (const TDumpSection& s : DumpSections(v)) {
        if (s.kind == TDumpSectionKind::AccVersion || (s.from802 && !v.from802) ||
            (s.kind == TDumpSectionKind::JobControl && !v.from802))
            continue;
        if (s.kind == TDumpSectionKind::AccountGroups && !v.from802)
            continue;
        if (s.kind == TDumpSectionKind::BudgetRules) {
            add("SELECT COUNT(FKOMOKU) AS RECCNT\nFROM AOPRO_YOSAN_KIHONRULE");
            for (const auto& [where, order] :
                 {std::pair<std::string, std::string>{"(FKOMOKU<>'納税')AND(FKOMOKU<>'その他')", "FKOMOKU,FROW"},
                  {"FKOMOKU='納税'", "FKOMOKU,FHIZUKE,FROW"},
                  {"FKOMOKU='その他'", "FKOMOKU,FHIZUKE,FROW"}}) {
                TDumpSection g = s;
                g.where = where;
                g.orderBy = order;
                add(DumpSectionQuery(g));
            }
            continue;
        }
        add(DumpSectionQuery(s));
    }
    return queries;
}

bool runIsql(const std::string& db, const std::string& scriptFile) {
    QProcess p;
    p.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QString::fromStdString(fb::isqlPath()),
            {"-b", "-ch", "SJIS_0208", "-q", "-i", QString::fromStdString(scriptFile), QString::fromStdString(db)});
    if (!p.waitForFinished(30 * 60 * 1000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <data-set database> [--runs N] [--isql] [--work <folder>] [--once]\n"
                     "       [--upload <communication ID> <area> --appinfo <folder of AppInfo.ini>]\n",
                     argv[0]);
        return 2;
    }
    const std::string db = std::filesystem::absolute(argv[1]).string();
    int runs = 5;
    bool once = false, withIsql = false;
    std::string uploadId, appInfoFolder;
    int uploadArea = 0;
    std::string work = std::filesystem::temp_directory_path().string() + "/zr-dump-bench-work";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--once")
            once = true;
        else if (a == "--isql")
            withIsql = true;
        else if (a == "--upload" && i + 2 < argc) {
            uploadId = argv[++i];
            uploadArea = std::atoi(argv[++i]);
        } else if (a == "--appinfo" && i + 1 < argc)
            appInfoFolder = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    fb::configureEnvironment(std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : ZR_FIREBIRD_ROOT);
    std::filesystem::create_directories(work);

    SysDef.BaseFolder = paths::installDir();
    SysDef.TempFolder = work;
    SysDef.AppTitle = "bench_dump";
    SysDef.AppVersionText = "12.0.0";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    TDM dm;
    DM = &dm;
    dm.IBDatabaseDAT.setName(db);
    dm.IBDatabaseDAT.addParam("user_name=" + SysDef.DbUser);
    dm.IBDatabaseDAT.addParam("password=" + SysDef.DbPassword);
    dm.IBDatabaseDAT.addParam("lc_ctype=SJIS_0208");
    dm.IBDatabaseDAT.connect();
    if (!dm.fnGetAccInfo())
        return 1;
    fb::rollbackQuietly(dm.IBTransactionDAT);

    if (!uploadId.empty()) {
        if (appInfoFolder.empty() ||
            z5AppInfo::ReadAppInfo(appInfoFolder + "/bench_dump", z5AppInfo::AppInfo) != 1) {
            std::fprintf(stderr, "--upload needs --appinfo <folder> holding a readable AppInfo.ini\n");
            return 2;
        }
        z5AppInfo::ApplyAppInfo(z5AppInfo::AppInfo);
        TFtpWebDbSqlDump upload;
        QString status, text;
        const auto start = std::chrono::steady_clock::now();
        upload.Upload(QString::fromStdString(uploadId), uploadArea, status);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        upload.StatusText(status, text);
        std::printf("upload status %s %s (%.3f s)\n", status.toStdString().c_str(), text.toStdString().c_str(),
                    seconds);
        return status == QLatin1String("000") ? 0 : 1;
    }

    TWebDbSqlDump writer;
    writer.DatabaseName = "velmo_d_BENCH_1";
    const auto dump = [&] { return writer.WriteDump(); };
    if (once)
        return dump() ? 0 : 1;

    TDumpVariant v;
    v.medical = AccInf.DATATYPE == 3;
    v.from802 = DumpFrom802(AccInf.VerMajor, AccInf.VerMinor1, AccInf.VerMinor2);
    std::vector<std::string> queries = floorQueries(v, v.medical ? 1200 : 200);
    const std::string scriptFile = work + "/floor.sql";
    {
        std::string script;
        for (const auto& q : queries)
            script += q + ";\n";
        std::ofstream out(scriptFile, std::ios::binary);
        out << cp932::fromUtf8(script);
    }
    // The writer's own first query: the TIMESTAMP columns of the data set.
    queries.insert(queries.begin(),
                   "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME)\n"
                   "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
                   "WHERE F.RDB$FIELD_TYPE = 35 AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0");

    bench::FetchCount fetched;
    const auto fetchFloor = [&] {
        fetched = {};
        fb::Transaction tx(dm.IBDatabaseDAT);
        tx.start();
        for (const auto& q : queries) {
            const bench::FetchCount c = bench::fetchEveryRow(dm.IBDatabaseDAT, tx, q);
            fetched.rows += c.rows;
            fetched.bytes += c.bytes;
        }
        tx.commit();
    };
    bool failed = false;
    bench::Series own, floor, isql;
    const std::string loadBefore = bench::loadAverage();
    // Round 0 warms the engine, the page cache and the file; it is not counted.
    for (int round = 0; round <= runs; ++round) {
        bench::Sample d, f, i;
        const auto ownStep = [&] { d = bench::measure([&] { failed = !dump() || failed; }); };
        const auto floorStep = [&] { f = bench::measure(fetchFloor); };
        if (round % 2) {
            ownStep();
            floorStep();
        } else {
            floorStep();
            ownStep();
        }
        if (withIsql)
            i = bench::measure([&] { failed = !runIsql(db, scriptFile) || failed; }, true);
        std::printf("round %d: WriteDump %.3f s (cpu %.3f)  fetch floor %.3f s (cpu %.3f)", round, d.wall, d.cpu,
                    f.wall, f.cpu);
        if (withIsql)
            std::printf("  isql-fb %.3f s (cpu %.3f)", i.wall, i.cpu);
        std::printf("%s\n", round == 0 ? "  (warm-up)" : "");
        std::fflush(stdout);
        if (failed) {
            std::printf("a run FAILED\n");
            return 1;
        }
        if (round == 0)
            continue;
        own.add(d);
        floor.add(f);
        if (withIsql)
            isql.add(i);
    }
    const auto size = std::filesystem::file_size(writer.DumpFile.toStdString());
    std::printf("data set              %s\n", db.c_str());
    std::printf("dump file             %ju bytes, %ju rows fetched by the floor\n", static_cast<std::uintmax_t>(size),
                static_cast<std::uintmax_t>(fetched.rows));
    std::printf("load                  %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    std::printf("medians of %d rounds\n", runs);
    bench::printRatio("WriteDump / fetch floor", own, floor);
    if (withIsql)
        bench::printRatio("WriteDump / isql-fb process", own, isql);
    return 0;
}
