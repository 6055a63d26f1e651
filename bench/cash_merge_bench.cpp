// The merge of received accounting data into the open data set, against its floor:
//   bench_cash_merge <data root> [--runs N] [--work <folder>]
//   bench_cash_merge <data root> --once [--work <folder>] [--dump <file> | --check <file>]
// The root holds the receiving set in data/0001 and the sending set in data/0002, as the builder makes
// them for the figures:
//   tools/build_data_root.py --root /tmp/zr-cash-bench --sets cashbook,cashpeer --cash-lines 20000
// Each round puts the receiving set's database back as it was built, then runs the import dialog's
// hidden run (accounting data, merge, AutoRun) of the sending set's database, timed from the button's
// click to the run's final entry, and the same import a second time on the merged set. The floor writes
// the journal lines the first import wrote, as they stand after it, into the receiving set's database
// as it was built: in this process, one prepared INSERT executed per line, in one transaction over the
// received and the receiving database as the import's, from opening the received database to the
// commit over both. Own runs and floor are taken in turn, the order swapped every round, after one
// warm-up round; N rounds (default 3), medians of wall and CPU time (CPU of this process with the
// embedded engine's threads), the machine's load, and the peak resident size of this process. --once
// runs the first import once and ends, for a profiler; with --dump it then writes the journal, the
// monthly and opening balances and the sub-accounts of the merged set to a file (every column but the
// time stamps of the writes), and with --check it compares those rows with such a file written before
// (a build of the merge before a change): the run fails when a byte differs. --count, under callgrind,
// counts the instructions of one first import and one floor after a warm round of each:
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/cash.cg
//       build/bench/bench_cash_merge <data root> --count
//   grep -H totals: /tmp/cash.cg*     (the dumps "first-import" and "floor")
#include "comm/z5CashBookLoader.h"

#include "bench_clock.h"
#include "bench_login.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uDataInfomationIntf.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>

#include <firebird/Interface.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZR_CASH_CALLGRIND 1
#endif

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace zr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Under callgrind (--count), the instructions of one measured step: collected from its start to its end
// only, every thread of the process (the embedded engine's included), dumped under the step's name.
void countStart(const char* step) {
#ifdef ZR_CASH_CALLGRIND
    if (step) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
    }
#else
    (void)step;
#endif
}

void countEnd(const char* step) {
#ifdef ZR_CASH_CALLGRIND
    if (step) {
        CALLGRIND_DUMP_STATS_AT(step);
        CALLGRIND_STOP_INSTRUMENTATION;
    }
#else
    (void)step;
#endif
}

// One import: the dialog's hidden run of the received file into the open data set.
struct ImportRun {
    bench::Sample time;
    std::int32_t result = 0;
    std::size_t entries = 0;
    std::string last;
};

ImportRun importOnce(const std::string& received, const char* count = nullptr) {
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
    countStart(count);
    box.AutoRun();   // clicks the button of the hidden run at once
    countEnd(count);
    out.time.cpu = bench::cpuSeconds() - cpu0;
    out.time.wall = std::chrono::duration<double>(finalEntry - start).count();
    out.result = box.GetResult();
    out.entries = box.Import().Log().size();
    if (!box.Import().Log().empty())
        out.last = box.Import().Log().back().Message;
    DM->IBDatabaseDAT.disconnect();
    return out;
}

void connectTo(fb::Database& d, const std::string& db) {
    d.setName(db);
    d.addParam("user_name=" + SysDef.DbUser);
    d.addParam("password=" + SysDef.DbPassword);
    d.addParam("lc_ctype=SJIS_0208");
    d.connect();
}

// A column of a table as its type decides how a value is read and set.
struct Column {
    std::string name;
    enum Kind { Int, Int64, Money, Double, Text, Date, Stamp, Bytes } kind;
};

std::vector<Column> columnsOf(fb::Database& d, fb::Transaction& tx, const std::string& table) {
    fb::Statement s(d, tx);
    s.setSql("SELECT TRIM(RF.RDB$FIELD_NAME) AS N, F.RDB$FIELD_TYPE AS T, COALESCE(F.RDB$FIELD_SCALE, 0) AS S "
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME "
             "WHERE RF.RDB$RELATION_NAME = :R ORDER BY RF.RDB$FIELD_POSITION");
    s.setString("R", table);
    std::vector<Column> out;
    for (s.open(); !s.eof(); s.next()) {
        const int type = s.field("T").asInteger(), scale = s.field("S").asInteger();
        Column::Kind k = Column::Text;
        if (scale == -4 && (type == 7 || type == 8 || type == 16))
            k = Column::Money;
        else if (scale < 0 || type == 10 || type == 27)
            k = Column::Double;
        else if (type == 7 || type == 8)
            k = Column::Int;
        else if (type == 16)
            k = Column::Int64;
        else if (type == 12)
            k = Column::Date;
        else if (type == 35)
            k = Column::Stamp;
        else if (type == 261)
            k = Column::Bytes;
        out.push_back({s.field("N").asString(), k});
    }
    s.close();
    return out;
}

// The journal lines the first import wrote, as they stand after it, value by value.
struct WrittenLines {
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

WrittenLines writtenLines(const std::string& merged, std::int32_t aboveRec) {
    WrittenLines out;
    fb::Database d;
    connectTo(d, merged);
    fb::Transaction tx(d);
    fb::Statement s(d, tx);
    fb::inTransaction(tx, s, [&] {
        out.columns = columnsOf(d, tx, "SIWAKE");
        s.setSql("SELECT * FROM SIWAKE WHERE REC > " + std::to_string(aboveRec) + " ORDER BY REC");
        for (s.open(); !s.eof(); s.next()) {
            std::vector<WrittenLines::Value> row;
            for (unsigned i = 0; i < out.columns.size(); ++i) {
                const fb::Field f = s.field(i);
                if (f.isNull())
                    row.emplace_back();
                else
                    switch (out.columns[i].kind) {
                    case Column::Int: case Column::Int64: case Column::Date: row.emplace_back(f.asInt64()); break;
                    case Column::Money: row.emplace_back(f.asMoney()); break;
                    case Column::Double: row.emplace_back(f.asDouble()); break;
                    case Column::Stamp: row.emplace_back(f.asDateTime()); break;
                    case Column::Bytes: row.emplace_back(f.asBytes()); break;
                    case Column::Text: row.emplace_back(f.asString()); break;
                    }
            }
            out.rows.push_back(std::move(row));
        }
        s.close();
    });
    d.disconnect();
    return out;
}

// The floor: the lines written into the receiving database through one INSERT prepared on the engine's
// own interface with one message built for it beforehand (texts as CP932, numbers in the columns' own
// forms), each line's values copied into it and executed, in one transaction over both databases, from
// opening the received database to the commit. The program's own statement class is not used: what it
// costs a row is part of what the floor measures the merge against.
struct FloorMessage {
    std::vector<std::vector<std::string>> wire;   // per row, per column: the value's bytes (texts as CP932)
    std::vector<unsigned> textLength;             // per column: the longest text
};

FloorMessage floorValues(const WrittenLines& lines) {
    FloorMessage m;
    m.textLength.assign(lines.columns.size(), 1);
    for (const auto& row : lines.rows) {
        std::vector<std::string> out(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto& v = row[i];
            if (const auto* t = std::get_if<std::string>(&v)) {
                out[i] = lines.columns[i].kind == Column::Text ? cp932::fromUtf8(*t) : *t;
                if (lines.columns[i].kind == Column::Text)
                    m.textLength[i] = std::max<unsigned>(m.textLength[i], static_cast<unsigned>(out[i].size()));
            }
        }
        m.wire.push_back(std::move(out));
    }
    return m;
}

bench::Sample floorOnce(const WrittenLines& lines, const FloorMessage& values, const std::string& target,
                        const std::string& received, const char* count = nullptr) {
    fb::Database data;
    connectTo(data, target);
    bench::Sample out = bench::measure([&] {
        countStart(count);
        fb::Database recv;
        connectTo(recv, received);
        fb::Transaction tx(recv, data);
        tx.start();
        Firebird::IMaster* master = Firebird::fb_get_master_interface();
        Firebird::ThrowStatusWrapper st(master->getStatus());
        std::string names, marks;
        for (const Column& c : lines.columns) {
            names += (names.empty() ? "" : ",") + c.name;
            marks += names.size() == c.name.size() ? "?" : ",?";
        }
        const std::string sql = "INSERT INTO SIWAKE (" + names + ") VALUES (" + marks + ")";
        Firebird::IAttachment* att = data.attachment();
        Firebird::IStatement* stmt = att->prepare(&st, tx.handle(), static_cast<unsigned>(sql.size()), sql.c_str(),
                                                  3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* in = stmt->getInputMetadata(&st);
        Firebird::IMetadataBuilder* b = in->getBuilder(&st);
        for (unsigned i = 0; i < lines.columns.size(); ++i) {
            switch (lines.columns[i].kind) {
            case Column::Int: b->setType(&st, i, SQL_LONG | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 4); break;
            case Column::Int64: b->setType(&st, i, SQL_INT64 | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 8); break;
            case Column::Money: b->setType(&st, i, SQL_INT64 | 1), b->setScale(&st, i, -4), b->setLength(&st, i, 8); break;
            case Column::Double: b->setType(&st, i, SQL_DOUBLE | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 8); break;
            case Column::Date: b->setType(&st, i, SQL_TYPE_DATE | 1), b->setLength(&st, i, 4); break;
            case Column::Stamp: b->setType(&st, i, SQL_TIMESTAMP | 1), b->setLength(&st, i, 8); break;
            case Column::Text:
                b->setType(&st, i, SQL_VARYING | 1), b->setLength(&st, i, values.textLength[i]);
                b->setCharSet(&st, i, 5), b->setScale(&st, i, 0);
                break;
            case Column::Bytes: break;   // the column's blob id
            }
        }
        Firebird::IMessageMetadata* meta = b->getMetadata(&st);
        b->release();
        in->release();
        struct Place {
            unsigned offset, nullOffset;
        };
        std::vector<Place> places(lines.columns.size());
        for (unsigned i = 0; i < places.size(); ++i)
            places[i] = {meta->getOffset(&st, i), meta->getNullOffset(&st, i)};
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        for (std::size_t r = 0; r < lines.rows.size(); ++r) {
            const auto& row = lines.rows[r];
            for (std::size_t i = 0; i < row.size(); ++i) {
                unsigned char* at = buf.data() + places[i].offset;
                const std::int16_t isNull = std::holds_alternative<std::monostate>(row[i]) ? -1 : 0;
                std::memcpy(buf.data() + places[i].nullOffset, &isNull, sizeof isNull);
                if (isNull)
                    continue;
                switch (lines.columns[i].kind) {
                case Column::Int: {
                    const auto v = static_cast<std::int32_t>(std::get<std::int64_t>(row[i]));
                    std::memcpy(at, &v, sizeof v);
                    break;
                }
                case Column::Int64: case Column::Money:
                    std::memcpy(at, &std::get<std::int64_t>(row[i]), 8);
                    break;
                case Column::Double:
                    std::memcpy(at, &std::get<double>(row[i]), 8);
                    break;
                case Column::Date: {
                    const auto d = static_cast<ISC_DATE>(std::get<std::int64_t>(row[i]) + 15018);
                    std::memcpy(at, &d, sizeof d);
                    break;
                }
                case Column::Stamp: {
                    const double serial = std::get<double>(row[i]);
                    const double days = std::floor(serial);
                    const ISC_TIMESTAMP ts{static_cast<ISC_DATE>(days) + 15018,
                                           static_cast<ISC_TIME>(std::llround((serial - days) * 864000000.0))};
                    std::memcpy(at, &ts, sizeof ts);
                    break;
                }
                case Column::Text: {
                    const std::string& w = values.wire[r][i];
                    const auto len = static_cast<std::uint16_t>(w.size());
                    std::memcpy(at, &len, sizeof len);
                    std::memcpy(at + 2, w.data(), w.size());
                    break;
                }
                case Column::Bytes: {
                    const std::string& w = values.wire[r][i];
                    ISC_QUAD id{};
                    Firebird::IBlob* blob = att->createBlob(&st, tx.handle(), &id, 0, nullptr);
                    if (!w.empty())
                        blob->putSegment(&st, static_cast<unsigned>(w.size()), w.data());
                    blob->close(&st);
                    std::memcpy(at, &id, sizeof id);
                    break;
                }
                }
            }
            stmt->execute(&st, tx.handle(), meta, buf.data(), nullptr, nullptr);
        }
        meta->release();
        stmt->free(&st);
        tx.commit();
        recv.disconnect();
        countEnd(count);
    });
    data.disconnect();
    return out;
}

// Every row of the tables the merge writes, in a fixed order, every column but the time stamps.
void dumpMerged(const std::string& db, const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    fb::Database d;
    connectTo(d, db);
    fb::Transaction tx(d);
    fb::Statement s(d, tx);
    fb::inTransaction(tx, s, [&] {
        for (const char* table : {"SIWAKE", "KAMOKU_MS", "KAMOKU_SZ", "HOJOMST"}) {
            const std::vector<Column> columns = columnsOf(d, tx, table);
            std::string list, order;
            for (const Column& c : columns) {
                if (c.kind == Column::Stamp)
                    continue;
                list += (list.empty() ? "" : ",") + c.name;
                if (c.kind != Column::Bytes)
                    order += (order.empty() ? "" : ",") + c.name;
            }
            out << "== " << table << " (" << list << ")\n";
            s.setSql("SELECT " + list + " FROM " + table + " ORDER BY " + order);
            for (s.open(); !s.eof(); s.next()) {
                for (unsigned i = 0; i < s.fieldCount(); ++i) {
                    const fb::Field f = s.field(i);
                    out << (i ? "|" : "") << (f.isNull() ? std::string("NULL") : f.asString());
                }
                out << "\n";
            }
            s.close();
        }
    });
    d.disconnect();
}

std::int64_t journalLines(const std::string& db, const char* what = "COUNT(*)") {
    fb::Database d;
    connectTo(d, db);
    fb::Transaction tx(d);
    fb::Statement s(d, tx);
    std::int64_t n = 0;
    fb::inTransaction(tx, s, [&] {
        s.setSql(std::string("SELECT ") + what + " AS N FROM SIWAKE");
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
        std::fprintf(stderr, "usage: %s <data root> [--runs N] [--work <folder>] [--once [--dump|--check <file>] | --count]\n",
                     argv[0]);
        return 2;
    }
    const std::string root = fs::absolute(argv[1]).string();
    int runs = 3;
    bool once = false, count = false;
    std::string work = fs::temp_directory_path().string() + "/zr-cash-merge-bench";
    std::string dump, check;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--dump" && i + 1 < argc)
            dump = argv[++i];
        else if (a == "--check" && i + 1 < argc)
            check = argv[++i];
        else if (a == "--once")
            once = true;
        else if (a == "--count")
            count = true;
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
        if (!dump.empty())
            dumpMerged(target, dump);
        bool same = true;
        if (!check.empty()) {
            const std::string now = work + "/merged-rows.txt";
            dumpMerged(target, now);
            std::ifstream x(check, std::ios::binary), y(now, std::ios::binary);
            same = x && y && std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                                        std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
            std::printf("rows written: %s %s\n", same ? "the same as in" : "DIFFERENT from", check.c_str());
        }
        fresh(pristine, target);
        DM = nullptr;
        return a.result == cashbook::rcSuccess && same ? 0 : 1;
    }

    // What the floor writes: the lines of one first import, taken from the merged set.
    fresh(pristine, target);
    const auto highestRec = static_cast<std::int32_t>(journalLines(target, "COALESCE(MAX(REC), 0)"));
    fresh(sender, received);
    if (const ImportRun a = importOnce(received); a.result != cashbook::rcSuccess) {
        std::printf("the first import FAILED: %s\n", a.last.c_str());
        return 1;
    }
    const WrittenLines written = writtenLines(target, highestRec);
    const FloorMessage values = floorValues(written);

    if (count) {
        // A warm round uninstrumented, then one first import and one floor counted.
        for (const char* step : {static_cast<const char*>(nullptr), "first-import"}) {
            fresh(pristine, target);
            fresh(sender, received);
            const ImportRun a = importOnce(received, step);
            if (a.result != cashbook::rcSuccess) {
                std::printf("the first import FAILED: %s\n", a.last.c_str());
                return 1;
            }
            fresh(pristine, target);
            fresh(sender, received);
            floorOnce(written, values, target, received, step ? "floor" : nullptr);
        }
        fresh(pristine, target);
        DM = nullptr;
        std::printf("counted: first-import and floor (callgrind dumps; their \"totals:\" lines)\n");
        return 0;
    }

    bench::Series first, second, floor;
    std::int64_t linesBefore = 0, linesFirst = 0, linesSecond = 0, linesFloor = 0;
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
        const auto floorStep = [&] {
            fresh(pristine, target);
            fresh(sender, received);
            f = floorOnce(written, values, target, received);
            linesFloor = journalLines(target);
        };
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
            std::printf("a run FAILED: first \"%s\", second \"%s\"\n", a.last.c_str(), b.last.c_str());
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
    std::printf("floor                 %zu lines written, %lld journal lines after it\n", written.rows.size(),
                static_cast<long long>(linesFloor));
    std::printf("load                  %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    std::printf("peak resident size    %ld KiB\n", u.ru_maxrss);
    std::printf("medians of %d rounds (targets: first at most 2, second at most 2)\n", runs);
    bench::printRatio("first import / floor", first, floor);
    bench::printRatio("second import / floor", second, floor);
    fresh(pristine, target);   // the root stays as it was built
    DM = nullptr;
    return 0;
}
