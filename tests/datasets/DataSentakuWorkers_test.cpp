// The data-set information the selection dialog is given by default works on the real status files and
// databases of the catalogue's data sets.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/ini_file.h"

namespace zr::testcat {
namespace {

using DataSentakuInfoTest = CatalogTest;

TEST_F(DataSentakuInfoTest, TheDefaultDataInformationReadsAndWritesTheDataSetsFolder) {
    ASSERT_TRUE(connect(0));
    const std::string folder = sysDir + "/0001";
    auto info = make<IDataSentakuInfo>();
    info->SetDataPlaceKbn(0);

    TDataInfomationRec rec;
    ASSERT_TRUE(info->ReadDataInfo(folder, rec));
    EXPECT_EQ(rec.STATUS, 1);
    EXPECT_EQ(rec.SHOUGOU, "デモ株式会社");
    EXPECT_EQ(rec.VerMajor, 12);

    info->WriteDataStatus(folder, 6);
    IniFile ini(folder + "/vqacc.ini");
    EXPECT_EQ(ini.readString("DATASTS", "STATUS", ""), "6");
    EXPECT_EQ(ini.readString("DATASTS", "OPCODE", ""), "100000010");
    EXPECT_EQ(ini.readString("DATASTS", "OPERATOR", ""), "デモ管理者");
    info->WriteDataStatus(folder, 1);
    EXPECT_FALSE(ini.valueExists("DATASTS", "OPCODE"));

    // The registered name goes into the data set itself, which then reads it back.
    rec.DATALISTNAME = "新しい表示名";
    EXPECT_TRUE(info->UpdateDataInfomation("", folder, rec));
    TDataInfomationRec fromDb;
    EXPECT_EQ(info->GetDataInfoRecByPath(folder, fromDb), 1);
    EXPECT_EQ(fromDb.DATALISTNAME, "新しい表示名");
    EXPECT_TRUE(ui->boxes().empty());

    // An operator without a usual branch is refused; the administrator (level 9) may use every facility.
    ui->answer(mrOk);
    EXPECT_FALSE(info->IsDataSiyouKengen(folder));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].message2.Lines[0].Text, "このデータを扱う権限がありません、他のデータを選択して下さい。");
    SysDef.JobLevel = 9;
    EXPECT_TRUE(info->IsDataSiyouKengen(folder));
    EXPECT_EQ(ui->boxes().size(), 1u);
}

} // namespace
} // namespace zr::testcat
