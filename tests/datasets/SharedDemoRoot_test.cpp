// The builder's shared-drive layout (--shared) as the selection dialog meets it, stand-alone: drive Z:
// of its AppInfo.ini mounted according to its mount table, the shared-data marks of the row not held
// and of the held one, the universal name of a shared folder, the fetch of "sv0001" into its working
// folder, and with the share unmounted a fetch that reaches nothing and creates nothing below it.
#include "catalog_fixture.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccFunction2Folder.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "ui/PerfectGrid.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <set>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace col = sentakucol;

// Opens the builder's shared-drive layout and moves every path that layout names onto the copied
// root.
class SharedDemoRootTest : public CatalogTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which reads it to choose the cached root to copy.
        sharedLayout = true;
        CatalogTest::SetUp();
        // After a fatal failure in the base, root and builtRoot may be unset, so the rewriting
        // below is skipped.
        if (HasFatalFailure())
            return;
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        mount = root + "/mnt/z";
        share = mount + "/zuvudizizav";
        // The builder's folders, tables and mount tables name the place it built in.
        for (const char* table : {"DATALIST", "CHILD_DATALIST", "SERVERDATALIST", "CHILD_SERVERDATALIST"})
            exec(std::string("UPDATE ") + table + " SET PASNAME=REPLACE(PASNAME, '" + builtRoot + "', '" + root + "')");
        // The base SetUp moved only the data path; the loop above moves the rest of builtRoot in
        // the tables. Both mount tables are rewritten so that the unmounted test can switch tables
        // without further edits.
        for (const char* file : {"mountinfo", "mountinfo.unmounted"}) {
            std::ifstream in(root + "/" + file);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The search restarts from the start of the text after each replacement, so every
            // occurrence is replaced.
            for (std::size_t at; (at = text.find(builtRoot)) != std::string::npos;)
                text.replace(at, builtRoot.size(), root);
            // The temporary stream truncates the file and writes the rewritten text back in full.
            std::ofstream(root + "/" + file) << text;
        }
        const IniFile appInfo(root + "/program/AppInfo.ini");
        std::string z = appInfo.readString("NetDrive", "Z", "");
        // rfind at 0 tests for a prefix: the entry must start with builtRoot. Z is then mapped to
        // the same tail under root, so "/b/mnt/z" becomes root + "/mnt/z".
        ASSERT_EQ(z.rfind(builtRoot, 0), 0u) << z;
        netdrive::configure({{"Z", root + z.substr(builtRoot.size())}});
        netdrive::setMountInfoPath(root + "/mountinfo");
        infoMaker_ = std::make_unique<ScopedService<Maker<IDataInfomation>>>(makerOf<IDataInfomation, TDataInfomation>());
        listMaker_ = std::make_unique<ScopedService<Maker<IDataSentakuListCtl>>>(
            makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
        ASSERT_TRUE(connect(0));
    }
    void TearDown() override {
        // The dialog goes first, and posted deferred deletes are flushed, so no widget outlives
        // the makers and DM reset after it.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listMaker_.reset();
        infoMaker_.reset();
        CatalogTest::TearDown();
    }
    void open() {
        box = std::make_unique<TDataSentakuBox>();
        ASSERT_TRUE(box->CreationComplete());
        box->SetParams({"SyoriType=0"});
        box->PrepareSyoriType(true);
        box->show();
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
    }
    // Member rows of a combined set are skipped, so the set's own row is found. With no match the
    // test fails and row 0 is returned.
    int rowOf(const std::string& Folder) {
        TPerfectGrid& g = *box->PerfectGrid1;
        for (int r = 0; r < g.Rows(); ++r)
            if (const TDataListRec* rec = box->RowRecord(r); rec && rec->GASSAN != gkMember && rec->PASNAME == Folder)
                return r;
        ADD_FAILURE() << "no row for " << Folder;
        return 0;
    }
    // A recursive snapshot of every path below Folder, compared before and after to show that
    // nothing was created.
    std::set<std::string> below(const std::string& Folder) {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Folder))
            out.insert(e.path().string());
        return out;
    }

    std::unique_ptr<TDataSentakuBox> box;
    std::string mount, share;

private:
    std::unique_ptr<ScopedService<Maker<IDataInfomation>>> infoMaker_;
    std::unique_ptr<ScopedService<Maker<IDataSentakuListCtl>>> listMaker_;
};

TEST_F(SharedDemoRootTest, MarksUniversalNameAndFetchOfTheMountedShare) {
    // The mount table's cifs line for Z gives //fileserv/kaikei; the part of the path below the
    // mount point is appended to it.
    EXPECT_EQ(uAccFunction2::GetUNCPath(share + "/sv0001"), "//fileserv/kaikei/zuvudizizav/sv0001");
    open();
    TPerfectGrid& g = *box->PerfectGrid1;
    const int notHeld = rowOf(share + "/sv0001"), held = rowOf(share + "/sv0002");
    EXPECT_EQ(g.CellValue(notHeld, col::Kyoyu), 0);
    EXPECT_EQ(g.CellPicture(notHeld, col::KyoyuMark).toImage(), box->ImageList1[2].toImage());
    EXPECT_EQ(g.CellValue(held, col::Kyoyu), 1);
    EXPECT_EQ(g.CellPicture(held, col::KyoyuMark).toImage(), box->ImageList1[0].toImage());

    g.SetCurCell(notHeld, 0);
    EXPECT_EQ(box->KyoyuDataDownExec(1), 1);
    // The row is looked up again instead of reusing notHeld, so the check does not rely on the
    // grid keeping its row order after the fetch.
    const std::string local = box->GetRowDataPath(rowOf(share + "/sv0001"));
    EXPECT_EQ(fs::path(local).parent_path().string(), sysDir);
    EXPECT_TRUE(fs::is_regular_file(local + "/rarev.uvu"));
    EXPECT_TRUE(fs::is_regular_file(local + "/vqacc.ini"));
    // The fetch leaves SHARE_STATUS "2" in the share's own status file.
    EXPECT_EQ(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", "SHARE_STATUS", ""), "2");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SharedDemoRootTest, AnUnmountedShareIsUnreachableAndNothingIsCreatedBelowIt) {
    // Set before open, so the dialog builds its rows with Z unmounted.
    netdrive::setMountInfoPath(root + "/mountinfo.unmounted");
    const std::set<std::string> before = below(mount);
    open();
    TPerfectGrid& g = *box->PerfectGrid1;
    const int row = rowOf(share + "/sv0001");
    const std::string local = box->GetRowDataPath(row);
    g.SetCurCell(row, 0);
    EXPECT_EQ(box->KyoyuDataDownExec(1), 0);
    EXPECT_FALSE(fs::exists(local + "/rarev.uvu"));
    EXPECT_EQ(below(mount), before);
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testcat
