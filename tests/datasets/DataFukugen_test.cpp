// The restore of a data set (F7) on the builder's catalogue with its combined data set, and the start-up
// settlement of what a cut-off restore leaves in a data set's folder.
#include "common/file_digest.h"
#include "catalog_fixture.h"

#include "data/uAccDataSetSwap.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

using test::fileSha256;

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
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.JobLevel = 9;
        SysDef.IniFolder = root + "/ini";
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.IniFolder);
        fs::create_directories(SysDef.TempFolder);
        places = tmp.path().toStdString() + "/places";
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    // The dialog with the row of Folder current; an empty Folder: the first row without a data set.
    void open(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) {
            return folder.empty() ? !rec.PASNAME.empty() && !fs::exists(rec.PASNAME + "/rarev.uvu")
                                  : rec.PASNAME == folder;
        });
        ASSERT_TRUE(box) << "no row for " << folder;
    }
    // A backup of Folder's data set with its trailer, saved by the dialog into Place.
    void save(const std::string& folder, const std::string& place) {
        open(folder);
        ASSERT_EQ(box->DataHozon(place), 1);
        box.reset();
    }
    std::string current(const char* column) {
        const TDataListRec* rec = box->RowRecord(box->PerfectGrid1->CurRow());
        if (!rec)
            return "";
        return value(std::string("SELECT ") + column + " FROM DATALIST WHERE REC=" + std::to_string(rec->REC));
    }
    std::string places;
    std::unique_ptr<TDataSentakuBox> box;
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    std::string memberRows() { return value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=" + combinedRec); }
    std::string corp12, corp11, combined, combinedRec;
};

// F7 onto an empty row: no collation, the folder made, the row and the data set corp12's; the user's
// backup untouched and nothing left in the work folder.
TEST_F(DataFukugenTest, ARestoreIntoAnEmptyRowMakesItTheBackupsDataSet) {
    const std::string place = places + "/corp12";
    save(corp12, place);
    const std::string fbkSha = fileSha256(place + "/vqacc.fbk");
    const std::string code = value("SELECT DATACODE FROM DATALIST WHERE PASNAME='" + corp12 + "'");
    open("");
    const std::string folder = box->GetRowDataPath(box->PerfectGrid1->CurRow());
    fs::remove_all(folder);
    EXPECT_EQ(box->DataFukugen(place), 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(fs::exists(folder + "/rarev.uvu"));
    EXPECT_EQ(current("DATACODE"), code);
    EXPECT_EQ(current("DATA_STATUS"), "0");
    EXPECT_EQ(status(folder), "1");
    EXPECT_EQ(fileSha256(place + "/vqacc.fbk"), fbkSha);
    for (const char* name : {"vqacc.fbk", "rarev.uvu", "vqacc.ini"})
        EXPECT_FALSE(fs::exists(SysDef.TempFolder + "/" + name)) << name;
}

// Another company's backup onto the combined data set, agreed: the members go once the new database
// stands; a backup that fails to restore leaves the members, their rows and the database.
TEST_F(DataFukugenTest, TheMembersOfACombinedTargetGoOnlyWithASuccessfulRestore) {
    const std::string place = places + "/corp11";
    save(corp11, place);
    const std::string broken = places + "/broken";
    fs::create_directories(broken);
    {
        // corp11's backup standing for a combined data set of another company (its trailer says kind 1),
        // and a copy with its body spoilt: the collation reads the trailer, the restore fails.
        std::ifstream in(place + "/vqacc.fbk", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string bytes = s.str();
        const auto at = bytes.rfind("GASSAN=0\r\n");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 7] = '1';
        std::ofstream(place + "/vqacc.fbk", std::ios::binary | std::ios::trunc) << bytes;
        for (std::size_t i = 4096; i < 65536 && i < bytes.size() / 2; ++i)
            bytes[i] = 'x';
        std::ofstream(broken + "/vqacc.fbk", std::ios::binary) << bytes;
    }
    struct Case {
        const char* label;
        std::string source;
        int result;
    };
    for (const Case& c : {Case{"the restore fails", broken, -1}, Case{"the restore succeeds", place, 1}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        open(combined);
        ui->answer(mrOk);   // the collation box: agreed
        if (c.result != 1)
            ui->answer(mrOk).answer(mrYes);   // the engine's report and the thread's warning
        EXPECT_EQ(box->DataFukugen(c.source), c.result);
        ASSERT_FALSE(ui->boxes().empty());
        EXPECT_EQ(ui->boxes()[0].messageInfo.Caption, "データ照合チェックの結果");
        const bool membersStay = c.result != 1;
        EXPECT_EQ(fs::exists(combined + "/001"), membersStay);
        EXPECT_EQ(fs::exists(combined + "/002"), membersStay);
        EXPECT_EQ(memberRows(), membersStay ? "2" : "0");
        EXPECT_FALSE(fs::exists(combined + "/" + dataswap::kMembersIntent));
        EXPECT_EQ(status(combined), "1");
        if (c.result == 1) {
            EXPECT_EQ(current("SHOUGOU").empty(), false);
        }
        box.reset();
    }
}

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
