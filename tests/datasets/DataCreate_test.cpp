// F3 "新規作成" on an empty row of the builder's catalogue (stand-alone): the folder says "新規作成中" while
// the new-data wizard runs, and what the wizard answers decides what stays.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccSettings.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"
#include "platform/service.h"
#include "ui/PluginFormHost.h"

#include <QCoreApplication>

#include <filesystem>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

class DataCreateTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        templ = sysDir + "/0001";
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    // The dialog on the first row without a data set; its folder does not exist yet.
    void openEmpty() {
        box = openSelectionAt([](const TDataListRec& rec) {
            return !rec.PASNAME.empty() && rec.ENTTEXT.empty() && !fs::exists(rec.PASNAME + "/rarev.uvu");
        });
        ASSERT_TRUE(box);
        folder = box->GetRowDataPath(box->PerfectGrid1->CurRow());
        rec = box->RowRecord(box->PerfectGrid1->CurRow())->REC;
        fs::remove_all(folder);
    }
    std::string status() { return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", ""); }
    std::unique_ptr<TDataSentakuBox> box;
    std::string templ, folder;
    std::int32_t rec = 0;
};

TEST_F(DataCreateTest, TheWizardsAnswerDecidesWhatStays) {
    struct Case {
        const char* name;
        std::int32_t answer;
        bool copies;          // the wizard makes a data set in the folder
        bool folderStays;
        std::string status;   // of the folder afterwards
        bool named;           // the row shows a data set afterwards
    } cases[] = {
        {"created", 1, true, true, "1", true},
        {"cancelled", 2, false, false, "", false},
        // The row's refresh drops the status file of a folder without data set.
        {"not opened", -1, false, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        std::string seenParams, seenStatus;
        OnSyoriKidou = [&](const std::string& id, std::int32_t mode, const std::string& params) -> std::int32_t {
            EXPECT_EQ(id, "XqKihonWiz");
            EXPECT_EQ(mode, 1);
            seenParams = params;
            seenStatus = status();
            if (c.copies)
                for (const char* f : {"rarev.uvu", "vqacc.ini"})
                    fs::copy_file(templ + "/" + f, folder + "/" + f, fs::copy_options::overwrite_existing);
            return c.answer;
        };
        box->F3Click();
        EXPECT_EQ(seenStatus, "9");
        EXPECT_EQ(seenParams, "DataPath=" + folder + "\rDataListRec=" + std::to_string(rec) +
                                  "\rPHandle=" + std::to_string(static_cast<std::uint64_t>(box->winId())));
        EXPECT_EQ(fs::exists(folder), c.folderStays);
        if (c.folderStays) {
            EXPECT_EQ(status(), c.status);
        }
        const TDataListRec* now = box->RowRecord(box->PerfectGrid1->CurRow());
        ASSERT_TRUE(now);
        EXPECT_EQ(now->PASNAME, folder);
        EXPECT_EQ(!now->ENTTEXT.empty(), c.named);
        // A folder left by a wizard that never opened is free for the next try.
        if (c.answer == -1) {
            EXPECT_EQ(box->CheckDataStatus(folder, false, false), 1);
        }
        EXPECT_TRUE(ui->boxes().empty());
        box.reset();
        ui->clear();
    }
}

// No form of this program stands under the wizard's ID: the registry says so, and the folder is left
// as a free empty row.
TEST_F(DataCreateTest, WithoutAWizardTheRegistrySaysSo) {
    openEmpty();
    OnSyoriKidou = OpenPluginForm;
    ui->answer(mrOk);
    box->F3Click();
    EXPECT_TRUE(IsOneBox(*ui, {.text = "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。"}));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(box->RowRecord(box->PerfectGrid1->CurRow())->ENTTEXT.empty());
    EXPECT_EQ(box->CheckDataStatus(folder, false, false), 1);
}

// A free area of the shared drive held on this computer: the wizard makes a combined data
// set with two members in the row's working folder and lists the members there; the member rows then
// name the shared place, on the shared drive, and the new data goes back to the share at once.
class DataCreateSharedTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        ShareFolderName = "zuvudizizav";
        SysDef.DataListUpdate = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        // The storing back reads and writes the data sets' information.
        infoMaker = std::make_unique<ScopedService<Maker<IDataInfomation>>>(makerOf<IDataInfomation, TDataInfomation>());
        ASSERT_TRUE(connect(0));
        shared = shareRoot + "/sv0003";
        local = sysDir + "/0012";
        fs::create_directories(shared);
        fs::create_directories(local);
        exec("UPDATE DATALIST SET ENTTEXT='空き領域', NETDRIVE=1, PASNAME='" + shared +
             "', KYOYULOCK=1, GASSAN=0 WHERE REC=12");
        TDataInfomation().WriteShareStatus(local, 2);
        TDataInfomation().WriteShareStatus(shared, 2);
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        infoMaker.reset();
        SharedDriveTest::TearDown();
    }
    std::unique_ptr<ScopedService<Maker<IDataInfomation>>> infoMaker;
    std::unique_ptr<TDataSentakuBox> box;
    std::string shared, local;
};

TEST_F(DataCreateSharedTest, TheNewMembersNameTheSharedPlaceAndTheDataGoesBack) {
    box = openSelectionAt([](const TDataListRec& rec) { return rec.REC == 12 && rec.GASSAN != gkMember; });
    ASSERT_TRUE(box);
    ASSERT_EQ(box->GetRowDataPath(box->PerfectGrid1->CurRow()), local);
    std::string seenPath;
    OnSyoriKidou = [&](const std::string&, std::int32_t, const std::string& params) -> std::int32_t {
        seenPath = params.substr(0, params.find('\r'));
        // The wizard's combined data set of corp12's books, its members listed where it made them.
        const auto copySet = [&](const std::string& to, int kind, int count) {
            fs::create_directories(to);
            for (const char* f : {"rarev.uvu", "vqacc.ini"})
                fs::copy_file(sysDir + "/0001/" + f, to + "/" + f, fs::copy_options::overwrite_existing);
            for (const auto& [setting, value] : {std::pair{accreg::GassanKbn, kind}, std::pair{accreg::GassanCount, count}})
                test::ExecOnDatabase(to + "/rarev.uvu", "UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) "
                                                        "VALUES ('" + std::string(setting.Group) + "', '" +
                                                            std::string(setting.Key) + "', '" +
                                                            std::string(setting.TypeWord) + "', '" +
                                                            std::to_string(value) + "') MATCHING (AGROUP, ACODE)");
        };
        copySet(local, gkCombined, 2);
        exec("UPDATE DATALIST SET ENTTEXT='新規合算', SHOUGOU='新規合算', GASSAN=1 WHERE REC=12");
        for (int m : {1, 2}) {
            const std::string name = "00" + std::to_string(m);
            copySet(local + "/" + name, gkMember, 0);
            exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, NETDRIVE, KYOYULOCK, GASSAN, "
                 "VER_MAJOR, VER_TEXT, DATA_STATUS) VALUES (12, " + std::to_string(m) + ", 10000, '店', '" + local +
                 "/" + name + "', 0, 0, 10, 12, '12.0.0', 0)");
        }
        return 1;
    };
    box->F3Click();
    EXPECT_EQ(seenPath, "DataPath=" + local);
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().size();
    EXPECT_EQ(rows("SELECT NETDRIVE || '|' || PASNAME FROM CHILD_DATALIST WHERE REC=12 ORDER BY ROWNO"),
              (std::vector<std::string>{"1|" + shared + "/001", "1|" + shared + "/002"}));
    // Stored back: the share holds the new data set and its members.
    for (const char* at : {"", "/001", "/002"}) {
        SCOPED_TRACE(at);
        EXPECT_TRUE(fs::exists(shared + at + std::string("/rarev.uvu")));
    }
    EXPECT_EQ(test::QueryOnDatabase(shared + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"),
              test::QueryOnDatabase(sysDir + "/0001/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"));
    EXPECT_EQ(IniFile(local + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
}

} // namespace
} // namespace zr::testcat
