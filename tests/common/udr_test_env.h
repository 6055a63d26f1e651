#pragma once
// What the tests of the server-side file operations share: the data and work folders the test
// server's UDR module may touch (tools/test-services.sh writes them to <build>/fbserver.env), a
// private folder below each per test, and a server database carrying the declarations of the schema
// scripts exactly as shipped.
#include "common/fb_test_env.h"
#include "common/build_dirs.h"
#include "common/test_server_user.h"
#include "platform/fb/statement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zr::udrtest {

namespace fs = std::filesystem;

// A value of <build>/fbserver.env ("" when the test command started no server).
inline std::string serverEnv(const std::string& key)
{
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A folder of its own below one of the server's allowed roots, removed afterwards. Its name holds
// Japanese text, as users' folders do.
class ServerFolder {
public:
    explicit ServerFolder(const std::string& root)
    {
        if (root.empty())
            return;
        std::string tmpl = root + "/udr-XXXXXX";
        if (char* made = ::mkdtemp(tmpl.data()))
            base_ = made;
        ::zr::test::shareWithTestServer(base_);
        path_ = base_ + "/データ";
        fs::create_directories(path_);
    }
    ~ServerFolder()
    {
        std::error_code ec;
        if (!base_.empty())
            fs::remove_all(base_, ec);
    }
    ServerFolder(const ServerFolder&) = delete;
    ServerFolder& operator=(const ServerFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string base_;
    std::string path_;
};

// The statements of a schema script that declare the UDR module's routines (and, for the
// file-manager script, its table), in script order.
inline std::vector<std::string> udrDeclarations(const std::string& script)
{
    const std::string text = readFile(ZR_SOURCE_DIR + "/schema/" + script);
    std::vector<std::string> out;
    static const std::regex decls[] = {std::regex(R"(CREATE TABLE FILETRANS [^;]*;)"),
                                       std::regex(R"(CREATE (PROCEDURE|FUNCTION) [^;]*?ENGINE UDR;)")};
    for (const std::regex& decl : decls)
        for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) {
            std::string s = it->str();
            s.pop_back();
            out.push_back(s);
        }
    return out;
}

inline void execute(fb::Database& db, const std::string& sql)
{
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    s.setParamCheck(false);
    s.setSql(sql);
    s.execute();
    t.commit();
}

// A database on the test server with the declarations of vqaccdef.sql and vqfileman.sql.
inline void createServerDatabase(fb::Database& db, const std::string& host, const std::string& file)
{
    db.setName(host + ":" + file);
    fb::testenv::setDefaultParams(db);
    db.create();
    for (const char* script : {"vqaccdef.sql", "vqfileman.sql"})
        for (const std::string& sql : udrDeclarations(script))
            execute(db, sql);
}

} // namespace zr::udrtest
