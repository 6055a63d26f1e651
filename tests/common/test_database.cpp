#include "test_database.h"

#include "platform/fb/services.h"
#include "platform/fb/statement.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <vector>

namespace zr::test {

namespace {
// The product's database user, for the connections and services of the tests.
constexpr char kUser[] = "CORVEL";
constexpr char kPassword[] = "tamrox";
constexpr int kLookUpPages = 128;
} // namespace

void SetTestDatabase(fb::Database& db, const std::string& path) {
    db.setName(path);
    db.clearParams();
    db.addParam(std::string("user_name=") + kUser);
    db.addParam(std::string("password=") + kPassword);
    db.addParam("lc_ctype=SJIS_0208");
    // A small page cache for the tests' own look-ups: a restored database asks for thousands of pages,
    // and every attachment the embedded engine opens allocates, and on closing frees, a cache that large
    // (a tenth of a second of each of the tests' many look-ups). What they read never depends on it.
    db.addParam("num_buffers=" + std::to_string(kLookUpPages));
}

std::string ValidationReport(const std::string& path) {
    std::string report;
    try {
        fb::Services("", kUser, kPassword).validate(path, fb::ValidateOptions{}, [&](const std::string& line) {
            report += line + "\n";
        });
    } catch (const std::exception& e) {
        report += std::string("validation did not run: ") + e.what() + "\n";
    }
    return report.empty() ? "validation reports nothing" : "validation reports:\n" + report;
}

void WithTestDatabase(const std::string& path, const std::function<void(fb::Database&, fb::Transaction&)>& act) {
    fb::Database db;
    SetTestDatabase(db, path);
    db.connect();
    fb::Transaction t(db);
    t.start();
    act(db, t);
    t.commit();
    db.disconnect();
}

void ExecOnDatabase(const std::string& path, const std::string& sql) { ExecAllOnDatabase(path, {sql}); }

void ExecAllOnDatabase(const std::string& path, const std::vector<std::string>& sql) {
    WithTestDatabase(path, [&](fb::Database& db, fb::Transaction& t) {
        for (const std::string& text : sql) {
            fb::Statement s(db, t);
            s.setParamCheck(false);   // the text is run as it is: a procedure body may hold ":name"
            s.setSql(text);
            s.execute();
        }
    });
}

std::string QueryOnDatabase(const std::string& path, const std::string& sql) {
    std::string v;
    WithTestDatabase(path, [&](fb::Database& db, fb::Transaction& t) {
        fb::Statement s(db, t);
        s.setSql(sql);
        s.open();
        v = s.eof() ? std::string() : s.field(0u).asString();
        s.close();
    });
    return v;
}

std::string DatabaseContents(const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    WithTestDatabase(path, [&](fb::Database& d, fb::Transaction& t) {
        std::vector<std::string> tables;
        fb::Statement list(d, t);
        list.setSql("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        for (list.open(); !list.eof(); list.next())
            tables.push_back(list.field(0u).asString());
        list.close();
        for (const std::string& table : tables) {
            // The engine hands rows out in storage order, which the timing of its garbage collection may
            // change for the same rows: the rows are hashed sorted, so only what they hold counts.
            std::vector<std::string> rows;
            fb::Statement s(d, t);
            s.setSql("SELECT * FROM \"" + table + "\"");
            for (s.open(); !s.eof(); s.next()) {
                std::string row;
                for (unsigned i = 0; i < s.fieldCount(); ++i) {
                    if (s.field(i).isNull()) {
                        row += '\x01';
                        continue;
                    }
                    const std::string value = s.field(i).asString();
                    row += '\x02' + std::to_string(value.size()) + ':' + value;
                }
                rows.push_back(std::move(row));
            }
            s.close();
            std::sort(rows.begin(), rows.end());
            hash.addData(QByteArray::fromStdString("#" + table));
            for (const std::string& row : rows)
                hash.addData(QByteArray::fromStdString(row + '\n'));
        }
    });
    return hash.result().toHex().toStdString();
}

} // namespace zr::test
