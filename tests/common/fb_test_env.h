#pragma once
// What the Firebird tests share: the build's Firebird root, the test server started by the test
// command (tools/test-services.sh writes <build>/fbserver.env), a temporary folder for databases.
#include "platform/fb/database.h"
#include "common/build_dirs.h"
#include "common/test_server_user.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

namespace zr::fb::testenv {

// The build's root, also when the binary runs outside ctest.
inline void useBuildRoot()
{
    if (!std::getenv("FIREBIRD"))
        configureEnvironment(ZR_BINARY_DIR + "/firebird");
}

// "localhost/<port>" of the test server, or "" when the test command did not start one.
inline std::string serverHost()
{
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ZR_FB_SERVER=", 0) == 0)
            return line.substr(13);
    return {};
}

// A server test without a server fails: a missing service must never look like a pass.
#define ZR_REQUIRE_SERVER(host)                                                                         \
    const std::string host = ::zr::fb::testenv::serverHost();                                           \
    if (host.empty())                                                                                   \
        FAIL() << "no Firebird test server: run the tests through tools/test.sh "                       \
                  "(tools/test-services.sh start " + ZR_BINARY_DIR + ")"

inline void setDefaultParams(Database& db)
{
    db.clearParams();
    db.addParam("user_name=CORVEL");
    db.addParam("password=tamrox");
    db.addParam("lc_ctype=SJIS_0208");
}

// Creates the database file `name` with the default parameters and small pages, runs the statements
// in one committed transaction and leaves db connected.
inline void createDatabase(Database& db, const std::string& name, std::initializer_list<std::string> statements)
{
    db.setName(name);
    setDefaultParams(db);
    db.create(4096);
    Transaction t(db);
    t.start();
    Statement s(db, t);
    s.setParamCheck(false);
    for (const std::string& sql : statements) {
        s.setSql(sql);
        s.execute();
    }
    t.commit();
}

// A temporary folder whose name holds Japanese text, as users' data folders do.
class DbFolder {
public:
    DbFolder() : path_(dir_.path().toStdString() + "/データ")
    {
        ::zr::test::shareWithTestServer(dir_.path().toStdString());
        std::filesystem::create_directories(path_);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::string path_;
};

} // namespace zr::fb::testenv
