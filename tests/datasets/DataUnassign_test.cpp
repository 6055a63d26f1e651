// The unassign of shared data (F4 on this computer): the row becomes an empty row of this computer, the
// working copy goes, the network area is free again and its data stays as it was.
#include "catalog_fixture.h"

#include "common/file_digest.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <map>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

class DataUnassignTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        ShareFolderName = "zuvudizizav";
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        ASSERT_TRUE(connect(0));
        // A free area of the shared drive held by this computer, with its working folder here.
        area = shareRoot + "/sv0005";
        work = sysDir + "/0005";
        fs::create_directories(area);
        fs::create_directories(work);
        std::ofstream(area + "/notes.txt") << "kept as it is";
        IniFile(area + "/vqacc.ini").writeString("DATASTS", "SHARE_STATUS", "2");
        IniFile(work + "/vqacc.ini").writeString("DATASTS", "SHARE_STATUS", "2");
        exec("UPDATE DATALIST SET ENTTEXT='空き領域', NETDRIVE=1, KYOYULOCK=1, PASNAME='" + area + "' WHERE REC=5");
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SharedDriveTest::TearDown();
    }
    std::map<std::string, std::string> areaFiles() {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(area))
            if (e.is_regular_file() && e.path().filename() != "vqacc.ini")
                files[e.path().string()] = test::fileSha256(e.path().string());
        return files;
    }
    std::string shareStatus() { return IniFile(area + "/vqacc.ini").readString("DATASTS", "SHARE_STATUS", ""); }

    std::unique_ptr<TDataSentakuBox> box;
    std::string area, work;
};

TEST_F(DataUnassignTest, CancelledNothingChangesAgreedTheWorkingCopyGoesAndTheAreaIsFree) {
    const auto before = areaFiles();
    struct Case {
        const char* label;
        int answer;
        bool unassigned;
    };
    for (const Case& c : {Case{"cancelled", mrCancel, false}, Case{"agreed", mrOk, true}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.REC == 5; });
        ASSERT_TRUE(box);
        ui->answer(c.answer);
        box->Actions->KyoyuDataUnassign(*box);
        ASSERT_EQ(ui->boxes().size(), 1u);
        const TMessageInfoRec& ask = ui->boxes()[0].messageInfo;
        EXPECT_EQ(ask.Kind, 0);
        EXPECT_EQ(ask.Caption, "共有データの割当解除");
        EXPECT_EQ(ask.Message, "選択した共有データの割り当てを解除します。\rよろしいですか？");
        EXPECT_EQ(ask.Color, clRed);
        ASSERT_EQ(ask.Details.size(), 8u);
        EXPECT_EQ(ask.Details[0], "【データ名】");
        EXPECT_EQ(ask.Details[3], "【会計期間】");
        EXPECT_EQ(ask.Details[6], "【共有データフォルダ】");
        EXPECT_EQ(fs::exists(work), !c.unassigned);
        EXPECT_EQ(value("SELECT NETDRIVE FROM DATALIST WHERE REC=5"), c.unassigned ? "0" : "1");
        EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=5"), c.unassigned ? "0" : "1");
        EXPECT_EQ(value("SELECT PASNAME FROM DATALIST WHERE REC=5"), c.unassigned ? work : area);
        EXPECT_EQ(value("SELECT COALESCE(ENTTEXT, '') FROM DATALIST WHERE REC=5").empty(), c.unassigned);
        EXPECT_EQ(shareStatus(), c.unassigned ? "1" : "2");
        EXPECT_EQ(areaFiles(), before);
        box.reset();
    }
}

// Shared data held here with books in its working copy is not the free area the key is for: nothing is
// asked and nothing goes.
TEST_F(DataUnassignTest, AHeldRowWithBooksIsLeftAlone) {
    exec("UPDATE DATALIST SET ENTTEXT='共有商事' WHERE REC=5");
    box = openSelectionAt([&](const TDataListRec& rec) { return rec.REC == 5; });
    ASSERT_TRUE(box);
    box->Actions->KyoyuDataUnassign(*box);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(fs::exists(work));
    EXPECT_EQ(value("SELECT NETDRIVE FROM DATALIST WHERE REC=5"), "1");
    EXPECT_EQ(shareStatus(), "2");
}

} // namespace
} // namespace zr::testcat
