// The builder's cloud-shared data set as the catalogue control reads it: the catalogue's cloud mark
// reaches the row, and the list shows it.
#include "catalog_fixture.h"

#include "common/built_data_root.h"

#include <filesystem>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// The default root of the fixture with its system database and data set 1 taken from the builder's
// cloud root.
class CloudCatalogTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        std::string cloud;
        ASSERT_NO_THROW(cloud = test::BuiltDataRoot("cloud"));
        fs::copy_file(cloud + "/data/vqaccdef.fdb", sysDir + "/vqaccdef.fdb", fs::copy_options::overwrite_existing);
        fs::copy(cloud + "/data/0001", sysDir + "/0001",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The builder stored the folder it built in: point the row at this copy.
        exec("UPDATE DATALIST SET PASNAME='" + sysDir + "/0001' WHERE REC=1");
    }
};

TEST_F(CloudCatalogTest, TheCatalogueRowCarriesTheCloudMark) {
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    ctl->Execute(1, false);
    ASSERT_GT(ctl->DataCount, 0);
    EXPECT_EQ(ctl->DataList[0].ENTTEXT, "ザルミ商事");
    EXPECT_EQ(ctl->DataList[0].CLOUD, 1);
    TDataListRec row;
    ctl->InitDataListRec(row, "");
    row.REC = 1;
    ctl->GetDataListRecord(0, row, 1);
    EXPECT_EQ(row.CLOUD, 1);
}

} // namespace
} // namespace zr::testcat
