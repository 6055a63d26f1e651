#pragma once
// A system database from the data-root builder for each login test (demo operator 10 "zarumi",
// operator 11 without a password, group 10000), its connection settings file, the data module, and how
// to reach the test server.
#include "settings_fixture.h"

#include "data/uAccDM.h"
#include "common/data/ending_double.h"

#include <memory>
#include <string>

namespace zr::test {

// "localhost/<port>" of the test server started by the test command, or "".
std::string serverHost();
#define ZR_LOGON_REQUIRE_SERVER(host)                                                                    \
    const std::string host = ::zr::test::serverHost();                                                   \
    if (host.empty())                                                                                    \
        FAIL() << "no Firebird test server: run the tests through tools/test.sh"

// Runs one statement in its own transaction on a database file (embedded).
void execSql(const std::string& dbPath, const std::string& sql);
// First column of the first row as text ("" without a row).
std::string querySql(const std::string& dbPath, const std::string& sql);

class LogonTest : public SettingsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The connection settings file with LOCAL naming the test's system database and the given SERVER
    // section lines ("KEY=value\r\n" ...), and CONNECT.
    void writeSettings(const std::string& serverLines, int connect = 0);
    std::string sysDb() const { return sysDir + "/vqaccdef.fdb"; }
    std::string sys(const std::string& sql) const { return querySql(sysDb(), sql); }

    std::string sysDir;
    std::unique_ptr<TDM> dm;
    std::vector<int> endings;
    std::unique_ptr<ScopedService<uAccFunction::IIBErrorEnding>> endingInForce;
};

} // namespace zr::test
