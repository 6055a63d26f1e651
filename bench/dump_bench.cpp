// The analysis dump of one data set:
//   bench_dump <data-set database> [--runs N] [--work <folder>]
//   bench_dump <data-set database> --once [--work <folder>]
//   bench_dump <data-set database> --upload <communication ID> <area 1-10> --appinfo <AppInfo.ini folder>
// Times WriteDump against its floor: isql-fb (embedded, -ch SJIS_0208, the same engine root and
// database) running, in one script with its output to /dev/null, the dump's source queries exactly as
// the dump runs them (same columns, WHERE and ORDER BY, the data set's variant). Both are timed the
// same way: one warm-up, then N runs (default 3), the median of wall time. Prints both medians, the
// ratio and the size of the file. --once writes the dump once and ends, for a heap profiler:
//   heaptrack build/bench/bench_dump <rarev.uvu> --once
// The data sets of the figures: the builder's "dump" set with many journal lines,
//   tools/build_data_root.py --root /tmp/zr-dump-bench --sets dump --journals 100000
// and its rarev.uvu in /tmp/zr-dump-bench/data/0001. --upload runs the whole cloud analysis upload of
// that data set (dump, archive, the two requests, the FTP put) against the services that the AppInfo.ini
// of the given folder names, and prints the status and its text, for a try by hand.
#include "comm/WebDbSqlDump.h"
#include "comm/z5WebVelmoraDataDump.h"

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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One warm-up, then `runs` timed runs; the median wall time in seconds.
double timed(int runs, const std::function<bool()>& work) {
    if (!work())
        return -1;
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1;
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(t);
}

// The dump's source queries for this data set, its parameters written in, as one isql script.
std::string floorScript(const TDumpVariant& v, int jobLevel) {
    std::string script;
    const auto add = [&](std::string sql) {
        for (const auto& [name, value] : {std::pair<std::string, std::string>{":AGROUP", "'経営ベルモラ'"},
                                          {":LEVELNO", std::to_string(jobLevel)}}) {
            const auto at = sql.find(name);
            if (at != std::string::npos)
                sql.replace(at, name.size(), value);
        }
        script += sql + ";\n";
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
    return script;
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
                     "usage: %s <data-set database> [--runs N] [--work <folder>] [--once]\n"
                     "       [--upload <communication ID> <area> --appinfo <folder of AppInfo.ini>]\n",
                     argv[0]);
        return 2;
    }
    const std::string db = std::filesystem::absolute(argv[1]).string();
    int runs = 3;
    bool once = false;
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
    const std::string scriptFile = work + "/floor.sql";
    {
        std::ofstream out(scriptFile, std::ios::binary);
        out << cp932::fromUtf8(floorScript(v, v.medical ? 1200 : 200));
    }
    const double floor = timed(runs, [&] { return runIsql(db, scriptFile); });
    const double own = timed(runs, dump);
    const auto size = std::filesystem::file_size(writer.DumpFile.toStdString());
    std::printf("data set              %s\n", db.c_str());
    std::printf("dump file             %ju bytes\n", static_cast<std::uintmax_t>(size));
    std::printf("isql-fb queries       %8.3f s (floor, median of %d)\n", floor, runs);
    std::printf("WriteDump             %8.3f s (median of %d)\n", own, runs);
    if (floor <= 0 || own <= 0) {
        std::printf("a run FAILED\n");
        return 1;
    }
    std::printf("ratio WriteDump/floor %8.2f\n", own / floor);
    return 0;
}
