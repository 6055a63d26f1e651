// What the data-set chain owes the current schema: every kind of data set, brought from the oldest
// data version to 2.0.4 by the real steps, differs from schema/rarev.sql by the same committed list;
// the file steps 3.0.0 to 7.0.4 then run with the shipped script files, give 1, leave the data sets of
// one run at one schema and owe only what the later steps bring.
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset_owed_test {
namespace {

const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";


// The lines of a committed difference list, without its "#" header lines, sorted as SchemaDiff gives them.
std::vector<std::string> ListFile(const std::string& Name) {
    std::ifstream In(ZR_SOURCE_DIR + "/tests/dbupdate/" + Name);
    EXPECT_TRUE(In.good()) << Name;
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty() && Line[0] != '#')
            Lines.push_back(Line);
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

// One data set of the builder's root as an installation updates it.
struct Variant {
    const char* Name;
    int Set;      // folder 0001 ...
    int Oem;      // distributor variant of the installation
    int Accounts; // the medical chart's account count before 3.0.6, 0 to leave it
};

// Variants run in one process end at one schema; the first group holds the three data kinds whose
// scripts differ most (corporation, real-estate individual, medical corporation).
struct Group {
    const char* Name;
    std::vector<Variant> Variants;
};

class DatasetOwedChainTest : public chain::ChainTest, public ::testing::WithParamInterface<Group> {
protected:
    void SetUp() override { UseRoot(kSets, "", "0.1.0"); }


    // The builder's filler accounts added or taken away until the chart holds N accounts.
    void AccountCount(int N) {
        const int Now = std::stoi(Value("SELECT COUNT(*) FROM KAMOKUMST"));
        if (Now > N)
            Exec("DELETE FROM KAMOKUMST WHERE KCODE IN (SELECT FIRST " + std::to_string(Now - N) +
                 " KCODE FROM KAMOKUMST WHERE KNAME STARTING WITH '科目' ORDER BY KCODE DESC)");
        ASSERT_EQ(Value("SELECT COUNT(*) FROM KAMOKUMST"), std::to_string(N));
    }

    void RunThrough(const Variant& V) {
        SysDef.DataDir = Folder(V.Set);
        OemKind = static_cast<byte>(V.Oem);
        AccInf = TACCINF{};
        ASSERT_NO_FATAL_FAILURE(chain::ReadAccInf(SysDef.DataDir));
        const int First = SlotOf({3, 0, 0}), Last = SlotOf({7, 0, 4});
        ASSERT_NO_FATAL_FAILURE(chain::ReachDataSetSlot(First));
        const std::string Schema = ZR_SOURCE_DIR + "/schema/rarev.sql";
        EXPECT_EQ(chain::SchemaDiff(DataDb(), Schema), ListFile("owed-after-2.0.4.txt"));
        if (V.Accounts) {
            ASSERT_NO_FATAL_FAILURE(AccountCount(V.Accounts));
        }
        for (int i = First; i <= Last; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            ASSERT_EQ(chain::RunSlot(TDbKind::DataSet, i), DBUP_OK);
        }
        EXPECT_TRUE(ui_->boxes().empty());
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"), "7.0.4");
        // What the steps tie to a version, whatever the schema holds.
        for (const char* Probe :
             {"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='KAMOKUMST_AFTER_UPDATE2'",
              "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='KAMOKUSZ_AFTER_DELETE2'",
              "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CASHFMST' AND "
              "RDB$FIELD_NAME='CM_JIGYOU'",
              "SELECT COUNT(*) FROM TAXMST WHERE TAX_CODE=116 AND TAX_NAME2='特定課税仕入れ'"}) {
            SCOPED_TRACE(Probe);
            EXPECT_EQ(Value(Probe), "1");
        }
        EXPECT_EQ(chain::SchemaDiff(DataDb(), Schema), ListFile("owed-after-7.0.4.txt"));
    }
};

TEST_P(DatasetOwedChainTest, FileStepsPayWhatTheyOweAndLeaveOneSchema) {
    const Group& G = GetParam();
    for (const Variant& V : G.Variants) {
        SCOPED_TRACE(V.Name);
        ASSERT_NO_FATAL_FAILURE(RunThrough(V));
    }
    for (std::size_t i = 1; i < G.Variants.size(); ++i) {
        SCOPED_TRACE(std::string(G.Variants[0].Name) + " against " + G.Variants[i].Name);
        EXPECT_EQ(chain::SchemaDiff(Folder(G.Variants[0].Set) + "/rarev.uvu", Folder(G.Variants[i].Set) + "/rarev.uvu"),
                  std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DatasetOwedChainTest,
    ::testing::Values(Group{"ThreeKinds", {{"corporation", 1, 0, 0}, {"real estate", 3, 0, 0}, {"medical 377", 4, 0, 377}}},
                      Group{"Individual", {{"individual", 2, 0, 0}}},
                      Group{"Medical567", {{"medical 567", 5, 0, 567}}},
                      Group{"Branches", {{"branch management", 6, 0, 0}}},
                      Group{"Converted1", {{"converted, start month 1", 8, 0, 0}}},
                      Group{"Converted4", {{"converted, start month 4", 9, 0, 0}}},
                      Group{"Distributor", {{"distributor installation", 7, 1, 0}}}),
    [](const ::testing::TestParamInfo<Group>& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace zr::dbupdate::dataset_owed_test
