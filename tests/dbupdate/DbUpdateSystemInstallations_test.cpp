// The system steps whose work depends on the installation, run from the chain on the oldest system
// database: the code-structure templates of distributor installations (5.0.0), and the catalogue path
// procedure called through the database server (1.0.1, 4.0.2).
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/z5AppInfo.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"
#include "common/test_support.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace zr::dbupdate::system_installations_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSlot101 = 3;
constexpr int kSlot402 = 8;
constexpr int kSlot500 = 9;

class SystemInstallationChainTest : public chain::ChainTest {
protected:
    void SetUp() override {
        savedAppInfo_ = z5AppInfo::AppInfo;
        UseRoot("corp12", "0.3.0", "");
    }
    void TearDown() override {
        ChainTest::TearDown();
        z5AppInfo::AppInfo = savedAppInfo_;
        if (!serverFolder_.empty())
            fs::remove_all(serverFolder_);
    }

    std::string SysDb() const { return SysDef.SysDir + "/vqaccdef.fdb"; }
    std::string Value(const std::string& Sql) const {
        return test::QueryOnDatabase(TDM::DatabaseName(SysDef.HostName, SysDef.SysDir, "vqaccdef.fdb"), Sql);
    }
    void Exec(const std::string& Sql) const { test::ExecOnDatabase(SysDb(), Sql); }
    // The system database as the ordinary stand-alone chain leaves it before slot First.
    void StartAt(int First) { chain::Kept(TDbKind::System).StartAt(SysDb(), First); }

    std::string serverFolder_;
    z5AppInfo::TAppInfoRec savedAppInfo_;
};

// A distributor installation gets the shipped templates in code-structure slots 1 to 10 (none in 7),
// up to the first one the reader refuses, and the trial-balance setting; the step goes on either way.
TEST_F(SystemInstallationChainTest, DistributorsGetTheCodeStructureTemplates) {
    const std::vector<std::string> Templates = {
        "1:販売業:1:1", "2:製造業:1:1",     "3:建設業:1:1",       "4:運送業:1:1",     "5:病院:3:1",
        "6:その他:1:1", "7::0:0",           "8:個人　一般:2:1",   "9:個人　不動産:2:2",
        "10:個人　医業:2:3"};
    const std::vector<std::string> Empty = {"1::0:0", "2::0:0", "3::0:0", "4::0:0", "5::0:0",
                                            "6::0:0", "7::0:0", "8::0:0", "9::0:0", "10::0:0"};
    struct Case {
        const char* Name;
        byte Oem;
        // The template given another product's tag (its slot), 0 for none.
        int Refused;
        std::vector<std::string> Slots;
        const char* Setting;
        std::size_t Boxes;
    };
    std::vector<std::string> UpToThree(Empty);
    UpToThree[0] = Templates[0];
    UpToThree[1] = Templates[1];
    const std::vector<Case> Cases = {
        {"ordinary installation", 0, 0, Empty, "0", 0},
        {"distributor", 1, 0, Templates, "1", 0},
        {"distributor, template 3 refused", 1, 3, UpToThree, "1", 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        StartAt(kSlot500);
        Exec("INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) "
             "VALUES (100009999, '試算表集計出力区分', '整数', '0')");
        SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
        if (C.Refused) {
            // The templates with one of them made for another product.
            SysDef.SqlFolder = tmp_.path().toStdString() + "/sql-" + std::to_string(C.Refused);
            fs::copy(ZR_BINARY_DIR + "/sql", SysDef.SqlFolder, fs::copy_options::recursive);
            std::ofstream(SysDef.SqlFolder + "/500/" + std::vector<std::string>{"", "販売業.txt", "製造業.txt",
                                                                                 "建設業.txt"}[C.Refused],
                          std::ios::binary | std::ios::trunc)
                << "1,OTHER,1,1,,OtherProduct\r\n";
        }
        z5AppInfo::AppInfo.OEM = C.Oem ? z5AppInfo::HalvorenkaiOem : "-";
        z5AppInfo::AppInfo.VerTest = "";
        OemKind = C.Oem;
        const std::size_t BoxesBefore = ui_->boxes().size();
        for (std::size_t i = 0; i < C.Boxes; ++i)
            ui_->answer(mrOk);
        EXPECT_EQ(chain::RunSlot(TDbKind::System, kSlot500), DBUP_OK);
        EXPECT_EQ(ui_->boxes().size() - BoxesBefore, C.Boxes);
        std::vector<std::string> Slots;
        for (int i = 1; i <= 10; ++i)
            Slots.push_back(Value("SELECT RECNO || ':' || NAME || ':' || DATATYPE || ':' || CODETYPE FROM USERCODE "
                                  "WHERE RECNO=" + std::to_string(i)));
        EXPECT_EQ(Slots, C.Slots);
        EXPECT_EQ(Value("SELECT STEXT FROM SYSREG WHERE SCODE='試算表集計出力区分'"), C.Setting);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM VERSION WHERE REC=11"), "5.0.0");
        if (C.Oem && !C.Refused) {
            // The template's lines as the reader stores them: each line with CR LF, in the blob of its kind.
            EXPECT_EQ(Value("SELECT INIDAT1 FROM USERCODE WHERE RECNO=9"), "1,個人　不動産,2,2,,Halvorenkai\r\n");
            const std::string Accounts = Value("SELECT INIDAT2 FROM USERCODE WHERE RECNO=9");
            EXPECT_EQ(Accounts.rfind("2,1111,現金\r\n2,1801,事業主貸\r\n", 0), 0u) << Accounts;
        }
        OemKind = 0;
    }
}

// Through the database server, 1.0.1 and 4.0.2 call the catalogue path procedure with the system folder
// in upper case, and the catalogue keeps its paths.
TEST_F(SystemInstallationChainTest, ThroughTheServerTheCataloguePathsAreCalledForAndKept) {
    const auto Env = net::testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env");
    const auto Host = Env.find("ZR_FB_SERVER");
    const auto Area = Env.find("ZR_FB_SERVER_DATA");
    ASSERT_TRUE(Host != Env.end() && Area != Env.end()) << "no Firebird test server: run tools/test-services.sh";
    serverFolder_ = Area->second + "/dbup-" + std::to_string(::getpid());
    // The real isql, the script it was given kept aside.
    const std::string Seen = tmp_.path().toStdString() + "/seen.sql";
    const std::string Tool = tmp_.path().toStdString() + "/isql";
    std::ofstream(Tool) << "#!/bin/sh\ncp \"$2\" '" << Seen << "'\nexec " << fb::isqlPath() << " \"$@\"\n";
    fs::permissions(Tool, fs::perms::owner_all);
    const test::ScopedEnv Isql("ZR_ISQL", Tool);
    for (const int Slot : {kSlot101, kSlot402}) {
        SCOPED_TRACE("slot " + std::to_string(Slot));
        chain::SetRunGlobals(root_);
        StartAt(Slot);
        const std::string Paths = Value("SELECT LIST(REC || ' ' || PASNAME, '|') FROM DATALIST");
        ASSERT_NE(Paths, "");
        // A system folder of its own on the server, named in mixed case.
        SysDef.SysDir = serverFolder_ + "/Slot" + std::to_string(Slot) + "/Data";
        fs::create_directories(SysDef.SysDir);
        fs::copy_file(root_ + "/data/vqaccdef.fdb", SysDb());
        SysDef.HostName = Host->second;
        ConnectMode = cmClientServer;
        EXPECT_EQ(chain::RunSlot(TDbKind::System, Slot), DBUP_OK);
        std::ifstream In(Seen, std::ios::binary);
        const std::string Script((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        EXPECT_NE(Script.find("CONNECT '" + Host->second + ":" + SysDb() + "';"), std::string::npos) << Script;
        EXPECT_NE(Script.find("SELECT * FROM SP_DATALIST_UPDATE('" + text::upperAscii(SysDef.SysDir) +
                              "');\r\nCOMMIT;\r\n"),
                  std::string::npos)
            << Script;
        EXPECT_EQ(Value("SELECT LIST(REC || ' ' || PASNAME, '|') FROM DATALIST"), Paths);
        EXPECT_EQ(Value("SELECT MAX(REC) FROM VERSION"), std::to_string(Slot + 2));
        SysDef.HostName = "";
        ConnectMode = cmStandAlone;
    }
}

} // namespace
} // namespace zr::dbupdate::system_installations_test
