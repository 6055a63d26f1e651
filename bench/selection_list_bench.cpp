// Opening the data-set selection dialog on a long catalogue, the dialog's own work per row against the
// engine's:
//   bench_selection_list <data root> [rows[,rows...]] [rounds]      (default 2000,20000 rows, 9 rounds)
// The data root is one made by tools/build_data_root.py (its system database "data/vqaccdef.fdb").
// Copies of the system database are made beside it: one whose catalogue holds one row and one per
// size with that many rows (corporations of version 12, so that the wizard's conditions keep them all).
// In every round the dialog is opened on the 1-row catalogue and on the many-row one as the wizard
// opens it when the operator presses Enter on its button, with the wizard's lines: created, given its
// lines, prepared for a modal start (the catalogue read and the list drawn) and shown, until the list
// has been painted once (offscreen); then the list's statement is read to its end on each catalogue on
// a fresh attachment by the engine alone, every field left in the engine's message. The order of the
// four is swapped every other round. Per row above the 1-row catalogue:
//   engine   = (engine read of N rows - of 1 row) / (N - 1)
//   own work = ((dialog on N rows - on 1 row) - (engine read of N rows - of 1 row)) / (N - 1)
// by the wall clock and by the CPU time of the process, medians over the rounds of each round's figures
// (the rounds' pairs are taken close together). Target: own work at most half the engine's per row, at
// every size (linear: the same per row at 2 000 and 20 000 rows).
//
// Instructions, where the machine has no counter of its own: one size, one measured round under callgrind
// with collection only inside the measured steps; the inclusive counts of measuredDialogOnOne,
// measuredDialogOnMany, measuredEngineOnOne and measuredEngineOnMany give the same figures by instructions:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured*'
//       --callgrind-out-file=/tmp/list.cg build/bench/bench_selection_list <data root> 20000 1
//   callgrind_annotate --inclusive=yes /tmp/list.cg | grep measured
#include "comm/z5DataTusinCloudShare.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "data/uAccDataInfomation.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5DataPlaceMan.h"
#include "datasets/z5DataSyosaiInfo.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"

#include "bench_clock.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zr;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU time of the whole process (the window thread and the engine's threads in it): steadier than the
// wall clock on a machine that others share.
double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Took {
    double wall = 0, cpu = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_selection_list: %s\n", what.c_str());
    std::exit(1);
}

// A connection of its own to a catalogue, as the program's.
void connectTo(fb::Database& db, const std::string& path) {
    db.setName(path);
    db.addParam("user_name=CORVEL");
    db.addParam("password=tamrox");
    db.addParam("lc_ctype=SJIS_0208");
    db.connect();
}

void execOn(const std::string& path, const std::string& sql) {
    fb::Database db;
    connectTo(db, path);
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    s.setParamCheck(false);   // a block's own ":I" is no parameter
    s.setSql(sql);
    s.execute();
    t.commit();
    db.disconnect();
}

// Ends the wait when the list's area has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The list's statement on the many-row catalogue, read to its end by the engine alone.
Took engineRead(const std::string& path) {
    fb::Database db;
    connectTo(db, path);
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    s.setSql("SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,"
             "TANTOU,\nVER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,"
             "YOBI3\n,CLOUD,READ_ONLY\nFROM DATALIST\nWHERE (GROUPID=:GROUPID)\nORDER BY REC");
    s.setInteger("GROUPID", 10000);
    int n = 0;
    for (s.open(); !s.eof(); s.next())
        ++n;
    s.close();
    const Took took{seconds(start), cpuSeconds() - cpuStart};
    t.commit();
    db.disconnect();
    if (n < 1)
        fail("the engine read no rows");
    return took;
}

// The wizard's Enter on its data button, to the list on the screen.
Took openDialog(int expectedRows) {
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    auto box = std::make_unique<TDataSentakuBox>();
    box->SetParams({"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=12"});
    PaintWatch watch;
    box->PerfectGrid1->viewport()->installEventFilter(&watch);
    box->PrepareSyoriType(true);
    box->show();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!watch.painted && Clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const Took took{seconds(start), cpuSeconds() - cpuStart};
    if (!watch.painted)
        fail("the list was never painted");
    if (box->PerfectGrid1->Rows() != expectedRows)
        fail("the list shows " + std::to_string(box->PerfectGrid1->Rows()) + " rows, not " +
             std::to_string(expectedRows));
    box->PerfectGrid1->viewport()->removeEventFilter(&watch);
    box->hide();
    return took;
}

// The measured rounds go through these (never merged with each other by the compiler), so that an
// instruction count can be limited to them and told apart by catalogue.
[[gnu::noipa]] Took measuredDialogOnOne() { return openDialog(1); }
[[gnu::noipa]] Took measuredDialogOnMany(int rows) { return openDialog(rows); }
[[gnu::noipa]] Took measuredEngineOnOne(const std::string& path) { return engineRead(path); }
[[gnu::noipa]] Took measuredEngineOnMany(const std::string& path) { return engineRead(path); }

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 2)
        fail("usage: bench_selection_list <data root> [rows[,rows...]] [rounds]");
    const std::string source = argv[1];
    std::vector<int> sizes;
    {
        std::string list = argc > 2 ? argv[2] : "2000,20000";
        for (std::size_t at = 0; at <= list.size();) {
            std::size_t comma = list.find(',', at);
            if (comma == std::string::npos)
                comma = list.size();
            sizes.push_back(std::max(2, std::atoi(list.substr(at, comma - at).c_str())));
            at = comma + 1;
        }
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const std::string sourceDb = source + "/data/" + SysDbFileName;
    if (!std::filesystem::is_regular_file(sourceDb))
        fail(sourceDb + " is missing: make the root with tools/build_data_root.py");
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(QCoreApplication::applicationDirPath().toStdString() + "/../firebird");

    QTemporaryDir work;
    if (!work.isValid())
        fail("no work folder");
    const std::string one = work.path().toStdString() + "/one";
    auto manyFolder = [&](int rows) { return work.path().toStdString() + "/many" + std::to_string(rows); };
    std::filesystem::create_directories(one);
    std::filesystem::copy_file(sourceDb, one + "/" + SysDbFileName);
    execOn(one + "/" + SysDbFileName, "DELETE FROM DATALIST WHERE REC <> 1");
    execOn(one + "/" + SysDbFileName, "UPDATE DATALIST SET DATATYPE=1, CODETYPE=1, VER_MAJOR=12 WHERE REC=1");
    for (const int rows : sizes) {
        const std::string many = manyFolder(rows);
        std::filesystem::create_directories(many);
        std::filesystem::copy_file(sourceDb, many + "/" + SysDbFileName);
        execOn(many + "/" + SysDbFileName, "DELETE FROM DATALIST");
        execOn(many + "/" + SysDbFileName,
               "EXECUTE BLOCK AS\nDECLARE I INTEGER = 1;\nBEGIN\n  WHILE (I <= " + std::to_string(rows) +
                   ") DO\n  BEGIN\n"
                   "    INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, NENDO,\n"
                   "      KISHU, KIMATU, DATACODE, VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT)\n"
                   "    VALUES (:I, 10000, '株式会社ベンチ' || :I, '株式会社ベンチ' || :I, '" + many +
                   "/' || LPAD(:I, 6, '0'), 1, 1, MOD(:I, 9) + 1, DATE '2024-04-01', DATE '2025-03-31',\n"
                   "      'B' || LPAD(:I, 6, '0'), 12, 0, 0, '12.0.0');\n    I = I + 1;\n  END\nEND");
    }

    SysDef.DataRoot = work.path().toStdString();
    SysDef.LogFolder = work.path().toStdString();
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "BENCH";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.LoginCode = 10;
    SysDef.SysDbMajor = 12;
    SysDef.AppTitle = "コルベル財務";
    ConnectMode = cmStandAlone;
    RunMode = 0;
    ScriptedUiService::setFailureHandler([](const std::string& m) { fail("unexpected box: " + m); });
    ScopedService<UiService> ui(std::make_unique<ScriptedUiService>());
    // The dialog's companions as the program installs them at start-up.
    Service<Maker<IDataInfomation>>::install(makerOf<IDataInfomation, TDataInfomation>());
    Service<Maker<IDataSentakuListCtl>>::install(makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
    InstallDataTusin();
    Service<Maker<IDbUpdateCheck>>::install(makerOf<IDbUpdateCheck, TDbUpdateCheckBox>());
    Service<Maker<IDataSentakuInfo>>::install(makerOf<IDataSentakuInfo, TDataSentakuInfoAdapter>());
    Service<Maker<IDataSyosaiInfoBox>>::install(makerOf<IDataSyosaiInfoBox, TDataSyosaiInfoBox>());
    Service<Maker<IServerSentakuBox>>::install(makerOf<IServerSentakuBox, TServerSentakuBox>());
    Service<Maker<IDataPlaceBox>>::install(makerOf<IDataPlaceBox, TDataPlaceBox>());
    Service<Maker<ITusinSettei>>::install(makerOf<ITusinSettei, TTusinSetteiBox>());
    Service<Maker<IDataSentakuActions>>::install(makerOf<IDataSentakuActions, TDataSentakuActions>());
    TDM dm;
    DM = &dm;
    // The dialog reads the catalogue through the data module's connection to the system database, as
    // after a login.
    auto useCatalogue = [&](const std::string& folder) {
        dm.IBDatabaseDEF.disconnect();
        SysDef.SysDir = folder;
        SysDef.DataDir = folder + "/0001";
        if (!dm.fnAccDefConnected("", 1))
            fail("no connection to " + folder);
    };

    // Per size, each round's figures per row above the 1-row catalogue, by wall and by CPU time.
    struct PerRow {
        std::vector<double> engineWall, engineCpu, ownWall, ownCpu;
    };
    std::vector<PerRow> perRow(sizes.size());
    // The first round warms the engine, the fonts and the caches; it is not counted.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const int rows = sizes[k];
            const std::string many = manyFolder(rows);
            Took a, b, e1, e;
            auto dialogs = [&] {
                auto first = [&] { useCatalogue(one); a = round == 0 ? openDialog(1) : measuredDialogOnOne(); };
                auto second = [&] {
                    useCatalogue(many);
                    b = round == 0 ? openDialog(rows) : measuredDialogOnMany(rows);
                };
                if (round % 2 == 1) { second(); first(); } else { first(); second(); }
            };
            auto engine = [&] {
                e1 = round == 0 ? engineRead(one + "/" + SysDbFileName) : measuredEngineOnOne(one + "/" + SysDbFileName);
                e = round == 0 ? engineRead(many + "/" + SysDbFileName) : measuredEngineOnMany(many + "/" + SysDbFileName);
            };
            if (round % 4 < 2) { dialogs(); engine(); } else { engine(); dialogs(); }
            std::printf("round %d, %d rows: dialog %.4f / %.4f s (CPU %.4f / %.4f s), engine %.4f / %.4f s "
                        "(CPU %.4f / %.4f s)%s\n",
                        round, rows, a.wall, b.wall, a.cpu, b.cpu, e1.wall, e.wall, e1.cpu, e.cpu,
                        round == 0 ? "  (warm-up)" : "");
            std::fflush(stdout);
            if (round == 0)
                continue;
            const double n = rows - 1;
            PerRow& p = perRow[k];
            p.engineWall.push_back((e.wall - e1.wall) / n);
            p.engineCpu.push_back((e.cpu - e1.cpu) / n);
            p.ownWall.push_back(((b.wall - a.wall) - (e.wall - e1.wall)) / n);
            p.ownCpu.push_back(((b.cpu - a.cpu) - (e.cpu - e1.cpu)) / n);
        }
    }
    dm.IBDatabaseDEF.disconnect();
    DM = nullptr;
    std::printf("%d rounds, load %s\n", rounds, zr::bench::loadAverage().c_str());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const PerRow& p = perRow[k];
        const double ew = median(p.engineWall), ec = median(p.engineCpu), ow = median(p.ownWall), oc = median(p.ownCpu);
        std::printf("%6d rows, per row: engine wall %.2f us, CPU %.2f us; the dialog's own work wall %.2f us, CPU %.2f us;"
                    " own/engine wall %.2f, CPU %.2f (target at most 0.5)\n",
                    sizes[k], ew * 1e6, ec * 1e6, ow * 1e6, oc * 1e6, ow / ew, oc / ec);
    }
    return 0;
}
