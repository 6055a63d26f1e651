// Validation of a data set's database through the engine's validation service: sound, damaged, and
// unknown when the check cannot run; the open data set is closed for the check and open again after it.
#include "uAccDM_fixture.h"

#include "backup_test_support.h"

#include <QProcess>

namespace zr::testdm {
namespace {

class ValidateTest : public DataModuleTest {};

TEST_F(ValidateTest, VerdictsOfSoundDamagedAndMissingDatabases) {
    const std::string sound = makeDataSet("00001") + "/rarev.uvu";
    const std::string damaged = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(backuptest::damageDataPage(damaged)) << "no data page of a user table in the fixture";
    const std::string missing = sysDir + "/00003/rarev.uvu";

    struct Case {
        const char* name;
        std::string file;
        TValidateResult expected;
    } cases[] = {
        {"sound", sound, TValidateResult::Sound},
        {"damaged page", damaged, TValidateResult::Damaged},
        {"no such file", missing, TValidateResult::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", c.file), c.expected) << c.name;
    EXPECT_TRUE(ui->boxes().empty());   // validation reports nothing
}

TEST_F(ValidateTest, DatabaseHeldByAnotherProcessIsUnknownAndCountsAsSound) {
    const std::string folder = makeDataSet("00001");
    const std::string file = folder + "/rarev.uvu";
    backuptest::Holder other(file);
    ASSERT_TRUE(other.attached()) << other.output();

    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", file), TValidateResult::Unknown);

    // The damage hook as the wizard installs it: any verdict but damaged passes.
    SysDef.DataHasonCheckKbn = 1;
    OnDataHasonCheck = [&](const std::string& host, const std::string& f, bool) -> std::uint32_t {
        return static_cast<std::uint32_t>(
            dm->ValidateFDB(host.empty() ? ProtocolLocal : ProtocolTCP, host, f + "/rarev.uvu"));
    };
    EXPECT_EQ(dm->DataHasonCheck("", folder, 1, 0), 1);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(ValidateTest, OpenDataSetIsClosedForTheCheckAndReopenedWhateverTheOutcome) {
    const std::string folder = makeDataSet("00001");
    const std::string other = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));

    // Its own database: validation needs it alone, so the module's connection must have gone.
    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", folder + "/rarev.uvu"), TValidateResult::Sound);
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());

    // A check that could not run leaves it open as well.
    backuptest::Holder holder(other);
    ASSERT_TRUE(holder.attached()) << holder.output();
    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", other), TValidateResult::Unknown);
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT COUNT(*) FROM RDB$DATABASE"), "1");
}

TEST_F(ValidateTest, ServerValidationOverTcp) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string sound = makeDataSet("00001") + "/rarev.uvu";
    const std::string damaged = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(backuptest::damageDataPage(damaged));
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, host, sound), TValidateResult::Sound);
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, host, damaged), TValidateResult::Damaged);
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, "localhost/1", sound), TValidateResult::Unknown);   // unreachable
}

} // namespace
} // namespace zr::testdm
