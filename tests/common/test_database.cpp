#include "test_database.h"

#include "platform/fb/statement.h"

namespace zr::test {

void SetTestDatabase(fb::Database& db, const std::string& path) {
    db.setName(path);
    db.clearParams();
    db.addParam("user_name=CORVEL");
    db.addParam("password=tamrox");
    db.addParam("lc_ctype=SJIS_0208");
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

void ExecOnDatabase(const std::string& path, const std::string& sql) {
    WithTestDatabase(path, [&](fb::Database& db, fb::Transaction& t) {
        fb::Statement s(db, t);
        s.setParamCheck(false);   // the text is run as it is: a procedure body may hold ":name"
        s.setSql(sql);
        s.execute();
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

} // namespace zr::test
