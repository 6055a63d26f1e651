// F3 "新規作成" on an empty row of the builder's catalogue (stand-alone): the folder says "新規作成中" while
// the new-data wizard runs, and what the wizard answers decides what stays.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"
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

} // namespace
} // namespace zr::testcat
