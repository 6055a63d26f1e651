#include "z5SiwakeIO_testdb.h"

#include "platform/fb/fb_test_env.h"
#include "schema/isql_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace zr::acctest {

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Names the root after what it is built from, so a changed script never reuses an old root.
std::string sourceKey() {
    std::string all = readAll(ZR_SOURCE_DIR "/tools/build_data_root.py");
    for (const char* s : {"rarev.sql", "vqaccdef.sql", "vqfileman.sql"})
        all += readAll(std::string(ZR_SOURCE_DIR "/schema/") + s);
    return std::to_string(std::hash<std::string>{}(all));
}

std::string buildRoot() {
    fb::testenv::useBuildRoot();
    const std::string base = ZR_BINARY_DIR "/test-fixtures";
    std::filesystem::create_directories(base);
    const std::string root = base + "/acclasses-" + sourceKey();
    // Test processes run in parallel: one builds, the others wait for it.
    const int lock = ::open((base + "/acclasses.lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the test fixture folder");
    try {
        if (!std::filesystem::exists(root + "/data/vqaccdef.fdb")) {
            const std::string work = root + ".building";
            std::filesystem::remove_all(work);
            QProcess p;
            p.setProcessEnvironment(test::engineEnvironment());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start("python3", {ZR_SOURCE_DIR "/tools/build_data_root.py", "--root", QString::fromStdString(work),
                                "--sets", "corp12"});
            if (!p.waitForFinished(600000) || p.exitCode() != 0)
                throw std::runtime_error("data-root builder failed: " + p.readAll().toStdString());
            std::filesystem::rename(work, root);
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return root;
}

} // namespace

const std::string& fixtureRoot() {
    static const std::string root = buildRoot();
    return root;
}

void setDefaultParams(fb::Database& db) { fb::testenv::setDefaultParams(db); }

void execSql(fb::Database& db, const std::vector<std::string>& statements) {
    fb::Transaction tx(db);
    for (const auto& s : statements) {
        tx.start();
        fb::Statement q(db, tx);
        q.setSql(s);
        q.execute();
        tx.commit();
    }
}

std::vector<std::string> queryColumn(fb::Database& db, const std::string& sql) {
    fb::Transaction tx(db);
    tx.start();
    std::vector<std::string> out;
    {
        fb::Statement q(db, tx);
        q.setSql(sql);
        for (q.open(); !q.eof(); q.next())
            out.push_back(q.field(0u).asString());
    }
    tx.commit();
    return out;
}

void AccDbTest::SetUp() {
    const std::string& root = fixtureRoot();
    ASSERT_TRUE(tmp.isValid());
    sysPath = tmp.path().toStdString() + "/vqaccdef.fdb";
    dataPath = tmp.path().toStdString() + "/rarev.uvu";
    std::filesystem::copy_file(root + "/data/vqaccdef.fdb", sysPath);
    std::filesystem::copy_file(root + "/data/0001/rarev.uvu", dataPath);
    def.setName(sysPath);
    setDefaultParams(def);
    def.connect();
    dat.setName(dataPath);
    setDefaultParams(dat);
    dat.connect();

    SysDef = TSystemDef{};
    SysDef.GroupId = 10000;
    SysDef.LoginCode = 10;
    SysDef.OpCode = 10000 * 10000 + 10;
    SysDef.PcName = "PC-A";
    SysDef.JobLevel = 9;
    SysDef.LogFolder = tmp.path().toStdString();
    AccInf = TACCINF{};
    OemKind = 0;
}

void AccDbTest::TearDown() {
    dat.disconnect();
    def.disconnect();
    SysDef = TSystemDef{};
    AccInf = TACCINF{};
    OemKind = 0;
}

} // namespace zr::acctest
