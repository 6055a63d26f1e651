// Export of a large data set:
//   bench_export <output file> [assets]          generated rows (default 10 000 assets)
//   bench_export <output file> --db <rarev.uvu>  the asset rows of a data-set database
// Builds the intermediate file and prints the time taken and the size of the file. Generated rows are
// made on the fly while the schedules read them, so a heap profiler run (heaptrack bench_export
// out.xml) shows what the export itself allocates.
#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "export/KsSisanFbSource.h"
#include "export/hj19.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_export <output file> [assets]\n");
        return 2;
    }
    const bool fromDb = argc > 3 && std::string(argv[2]) == "--db";
    const int assets = argc > 2 && !fromDb ? std::atoi(argv[2]) : 10000;
    const std::string dataRoot = std::filesystem::temp_directory_path() / "zr-bench-export";
    setenv("ZARUMI_DATA_ROOT", dataRoot.c_str(), 0);
    uAccDateCmp::SetDefaultGengo();
    AccInf.KISHU = date::encode(2023, 4, 1);
    AccInf.KIMATU = date::encode(2024, 3, 31);
    AccInf.KimatuMonths = 11;

    GeneratedSource generated(assets);
    fb::Database db;
    std::unique_ptr<fb::Transaction> tx;
    std::unique_ptr<TKsSisanFbSource> dbSource;
    TKsSisanSource* source = &generated;
    const auto t0 = std::chrono::steady_clock::now();
    if (fromDb) {
        db.setName(argv[3]);
        db.addParam("user_name=CORVEL");
        db.addParam("password=tamrox");
        db.addParam("lc_ctype=SJIS_0208");
        db.connect();
        tx = std::make_unique<fb::Transaction>(db);
        {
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
        dbSource = std::make_unique<TKsSisanFbSource>(db, *tx);
        source = dbSource.get();
    }
    {
        TExportEnvironment env;
        env.ExePath = argv[0];
        THojinZeiGenkaDataExport ex(env, argv[1], 1, false);
        ex.PeriodFrom = AccInf.KISHU;
        ex.PeriodTo = AccInf.KIMATU;
        ex.AssetSource = source;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        ex.SetDataNode(doc);
        doc.SaveToFile(ex.ExportFile);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("assets %d  time %.1f ms  file %ju bytes\n", assets, ms,
                static_cast<std::uintmax_t>(std::filesystem::file_size(argv[1])));
    return 0;
}
