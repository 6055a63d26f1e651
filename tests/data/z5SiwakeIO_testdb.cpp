/*
 * Gives each test its own copies of a prebuilt system database and corporation data file.
 * fixtureRoot builds the data root once per process, and AccDbTest::SetUp copies both files from
 * it into the test's temporary folder and connects them. SetUp then resets the shared SysDef,
 * AccInf and OemKind, and TearDown disconnects and resets them again. execSql and queryColumn run
 * SQL against a connected Database.
 */
#include "z5SiwakeIO_testdb.h"

#include "common/built_data_root.h"
#include "common/fb_test_env.h"

#include <filesystem>
#include <stdexcept>

namespace zr::acctest {

const std::string& fixtureRoot() {
    // The lambda runs only at the first call, and the static keeps its result for all later calls;
    // useBuildRoot is called before the root is asked for.
    static const std::string root = [] {
        fb::testenv::useBuildRoot();
        return test::BuiltDataRoot("corp12");
    }();
    return root;
}

void setDefaultParams(fb::Database& db) { fb::testenv::setDefaultParams(db); }

void execSql(fb::Database& db, const std::vector<std::string>& statements) {
    fb::Transaction tx(db);
    for (const auto& s : statements) {
        // The same transaction object is started and committed once per statement, so each
        // statement is committed before the next one runs.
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
    // The statement's block ends before this commit, so the statement is destroyed while its
    // transaction is still open.
    tx.commit();
    return out;
}

void AccDbTest::SetUp() {
    const std::string& root = fixtureRoot();
    ASSERT_TRUE(tmp.isValid());
    sysPath = tmp.path().toStdString() + "/vqaccdef.fdb";
    dataPath = tmp.path().toStdString() + "/rarev.uvu";
    // copy_file with default options throws if the target exists, so each test needs a fresh
    // temporary folder.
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
    // This is GroupId * 10000 + LoginCode: 10000 * 10000 + 10 = 100000010, which fits in 32 bits.
    SysDef.OpCode = 10000 * 10000 + 10;
    SysDef.PcName = "PC-A";
    SysDef.JobLevel = 9;
    SysDef.LogFolder = tmp.path().toStdString();
    AccInf = TACCINF{};
    OemKind = 0;
}

void AccDbTest::TearDown() {
    // The disconnects run in the reverse order of the connects in SetUp.
    dat.disconnect();
    def.disconnect();
    SysDef = TSystemDef{};
    AccInf = TACCINF{};
    OemKind = 0;
}

} // namespace zr::acctest
