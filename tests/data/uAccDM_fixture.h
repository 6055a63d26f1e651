#pragma once
// Real databases for the data module's tests: a system database and a data-set database made once per
// test binary from the schema scripts, copied into a fresh data root for every test; the global DM and
// the shared state pointed at it; the scripted UI double installed.
#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/uiservice_double.h"
#include "common/data/ending_double.h"
#include "common/race_child.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace zr::testdm {

// "localhost/<port>" of the test server started by the test command, or "".
std::string serverHost();
#define ZR_DM_REQUIRE_SERVER(host)                                                                       \
    const std::string host = ::zr::testdm::serverHost();                                                 \
    if (host.empty())                                                                                    \
        FAIL() << "no Firebird test server: run the tests through tools/test.sh"

// Template databases made from the schema scripts (once per process): the system database and one
// data set.
const std::string& templateSystemDb();
const std::string& templateDataSetDb();
// The file-manager database (its server functions need the test server's module).
const std::string& templateFileManDb();

// Runs one statement in its own transaction on a database file (embedded).
void execSql(const std::string& dbPath, const std::string& sql);
// First column of the first row as text ("" without a row).
std::string querySql(const std::string& dbPath, const std::string& sql);
// The whole of a file, byte for byte ("" when it cannot be read).
std::string fileBytes(const std::string& path);
// How many marker rows a restore test's database holds: only the old database has one (the backup was
// taken before it was added).
std::string markerCount(const std::string& db);

using test::killableChildEnvironment;

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A data-set folder <root>/data/<name> holding a copy of the template data set.
    std::string makeDataSet(const std::string& name);
    std::string sysDbPath() const { return sysDir + "/vqaccdef.fdb"; }

    QTemporaryDir tmp;
    std::string root;     // the data root
    std::string sysDir;   // <root>/data
    std::string logDir;   // <root>/log
    std::unique_ptr<TDM> dm;
    ScopedScriptedUi ui;
    std::vector<int> endings;   // one entry per ending request
    std::unique_ptr<ScopedService<uAccFunction::IIBErrorEnding>> endingInForce;
};

} // namespace zr::testdm
