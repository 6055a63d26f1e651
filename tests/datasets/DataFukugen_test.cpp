// The restore of a data set (F7) on the builder's catalogue with its combined data set, and the start-up
// settlement of what a cut-off restore leaves in a data set's folder.
#include "catalog_fixture.h"

#include "data/uAccDataSetSwap.h"
#include "platform/ini_file.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

class DataFukugenTest : public CatalogTest {
protected:
    void SetUp() override {
        combinedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
        combined = value("SELECT PASNAME FROM DATALIST WHERE GASSAN=1");
        combinedRec = value("SELECT REC FROM DATALIST WHERE GASSAN=1");
        ASSERT_FALSE(combined.empty());
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    std::string memberRows() { return value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=" + combinedRec); }
    std::string corp12, corp11, combined, combinedRec;
};

// A restore onto the combined data set cut off after its intent was written: at the next start the
// members go only when the restored database stands in the folder.
TEST_F(DataFukugenTest, StartUpFinishesOrDropsTheMembersIntentOfACutOffRestore) {
    struct Case {
        const char* label;
        std::string company;   // the company the intent records
        bool membersGo;
    };
    for (const Case& c : {Case{"the old database is still there", "別会社株式会社", false},
                          Case{"the restored database stands", "合算商事株式会社", true}}) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(fs::exists(combined + "/001/rarev.uvu"));
        dataswap::WriteMembersIntent(combined, {c.company, std::stoi(combinedRec), {combined + "/001", combined + "/002"}});
        // A cut-off worker's state and a member folder half retired.
        IniFile(combined + "/vqacc.ini").writeString("DATASTS", "STATUS", "5");
        fs::create_directories(combined + "/.003.del-1-1");
        DM->RecoverRestores();
        EXPECT_FALSE(fs::exists(combined + "/" + dataswap::kMembersIntent));
        EXPECT_FALSE(fs::exists(combined + "/.003.del-1-1"));
        EXPECT_EQ(status(combined), "1");
        EXPECT_EQ(fs::exists(combined + "/001"), !c.membersGo);
        EXPECT_EQ(fs::exists(combined + "/002"), !c.membersGo);
        EXPECT_TRUE(fs::exists(combined + "/abc"));
        EXPECT_EQ(memberRows(), c.membersGo ? "0" : "2");
        EXPECT_TRUE(fs::exists(combined + "/rarev.uvu"));
    }
}

// Work states that only a running worker holds are set back at start-up; the others stay.
TEST_F(DataFukugenTest, StartUpSetsBackOnlyTheWorkStatesOfWorkers) {
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(s);
        IniFile(corp11 + "/vqacc.ini").writeString("DATASTS", "STATUS", std::to_string(s));
        DM->RecoverRestores();
        EXPECT_EQ(status(corp11), s >= 4 && s <= 8 ? "1" : std::to_string(s));
    }
}

} // namespace
} // namespace zr::testcat
