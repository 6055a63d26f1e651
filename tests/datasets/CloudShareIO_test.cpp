// The cloud-share line of a data set on real data sets of the builder's shared root: the line read and
// cleared on a data set that is not open (connected for the call, disconnected after, its state left
// alone), on the open one (it stays open), on another while one is open (the open one is untouched),
// in client/server use through the test server (the status file is left alone), on an older data set
// (nothing written), and the failures: reported in a transaction of its own, left to the caller inside
// the caller's. The selection dialog and its shared-data dialog each hold a reader of their own.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/ini_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CloudShareIOTest : public CatalogTest {
protected:
    void SetUp() override {
        sharedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        corp = sysDir + "/0001";
        other = sysDir + "/0002";
        ASSERT_TRUE(fs::exists(corp + "/rarev.uvu"));
        IniFile(corp + "/vqacc.ini").writeInteger("DATAINFO", "CLOUD_SHARE", 1);
    }
    void setDb(const std::string& folder, const std::string& sql) { test::ExecOnDatabase(folder + "/rarev.uvu", sql); }
    std::string line(const std::string& folder) {
        return test::QueryOnDatabase(folder + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1");
    }
    std::string ini(const std::string& folder) { return fileText(folder + "/vqacc.ini"); }

    std::string corp, other;
};

TEST_F(CloudShareIOTest, ADataSetThatIsNotOpenIsConnectedForTheCallAndLeftAsItWas) {
    struct Case {
        const char* label;
        const char* version;       // ACCVERSION of the data set
        std::int32_t lineBefore;   // what GetCloudLine answers before
        const char* lineAfter;     // CLOUD_LINE after ClearSetting
        bool iniWritten;           // CLOUD_SHARE written 0
    };
    for (const Case& c : {Case{"10.5.0: no line", "MAJOR=10, MINOR1=5, MINOR2=0", 0, "3", false},
                          Case{"11.0.0: the first with a line", "MAJOR=11, MINOR1=0, MINOR2=0", 3, "0", true},
                          Case{"12.0.0", "MAJOR=12, MINOR1=0, MINOR2=0", 3, "0", true}}) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(connect(0));
        setDb(corp, std::string("UPDATE ACCVERSION SET ") + c.version);
        setDb(corp, "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
        IniFile(corp + "/vqacc.ini").writeInteger("DATAINFO", "CLOUD_SHARE", 1);
        IniFile(corp + "/vqacc.ini").writeInteger("DATASTS", "STATUS", 1);
        const std::string iniBefore = ini(corp);
        TCloudShareIO io;
        EXPECT_EQ(io.GetCloudLine("", corp), c.lineBefore);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_TRUE(io.ClearSetting("", corp));
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_FALSE(io.Transaction.active());
        EXPECT_EQ(line(corp), c.lineAfter);
        if (c.iniWritten) {
            EXPECT_EQ(IniFile(corp + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-"), "0");
            EXPECT_EQ(IniFile(corp + "/vqacc.ini").readString("DATASTS", "STATUS", "-"), "1");
        } else {
            EXPECT_EQ(ini(corp), iniBefore);
        }
        EXPECT_TRUE(ui->boxes().empty());
    }
}

TEST_F(CloudShareIOTest, TheOpenDataSetStaysOpenAndAnotherOpenOneIsNotTouched) {
    ASSERT_TRUE(connect(0));
    for (const std::string& f : {corp, other})
        setDb(f, "UPDATE ACCDEF1 SET CLOUD_LINE=4 WHERE REC=1");
    ASSERT_TRUE(DM->fnAccDatConnected("", corp, 0));
    const std::string open = DM->IBDatabaseDAT.name();
    {
        TCloudShareIO io;
        EXPECT_EQ(io.GetCloudLine("", corp), 4);
        EXPECT_TRUE(io.SetCloudLine("", corp, 6));
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(DM->IBDatabaseDAT.name(), open);
        EXPECT_EQ(io.GetCloudLine("", corp), 6);
        EXPECT_EQ(IniFile(corp + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-"), "1");

        // Another data set while this one is open: written through a connection of the call's own.
        EXPECT_TRUE(io.ClearSetting("", other));
        EXPECT_EQ(DM->IBDatabaseDAT.name(), open);
        EXPECT_EQ(io.GetCloudLine("", corp), 6);
        EXPECT_EQ(io.GetCloudLine("", other), 0);
    }
    DM->AccDatDisconnect(corp, 0, 0);
    EXPECT_EQ(line(other), "0");
    EXPECT_EQ(line(corp), "6");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(CloudShareIOTest, ClientServerWritesTheDatabaseOnly) {
    setDb(corp, "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
    const std::string iniBefore = ini(corp);
    ASSERT_TRUE(connect(1));
    {
        TCloudShareIO io;
        EXPECT_EQ(io.GetCloudLine(SysDef.HostName, corp), 3);
        EXPECT_TRUE(io.ClearSetting(SysDef.HostName, corp));
        EXPECT_EQ(io.GetCloudLine(SysDef.HostName, corp), 0);
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    }
    EXPECT_EQ(ini(corp), iniBefore);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(CloudShareIOTest, AFailureIsReportedInItsOwnTransactionAndLeftToTheCallerInTheCallers) {
    ASSERT_TRUE(connect(0));
    setDb(corp, "ALTER TABLE ACCDEF1 DROP CLOUD_LINE");
    const std::string iniBefore = ini(corp);
    {
        TCloudShareIO io;
        ui->answer(mrOk);
        EXPECT_FALSE(io.ClearSetting("", corp));
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .textContains = "クラウドシェアの設定に失敗しました。"}));
        EXPECT_EQ(ui->boxes().front().text.rfind("クラウドシェアの設定に失敗しました。", 0), 0u);
        EXPECT_FALSE(io.Transaction.active());
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_NE(fileText(SysDef.LogFolder + "/ErrFbAccess.log").find("TComCloudShare.ClearSetting"), std::string::npos);
        ui->clear();

        ui->answer(mrOk);
        EXPECT_EQ(io.GetCloudLine("", corp), 0);
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .textContains = "クラウドシェアの参照に失敗しました。"}));
        ui->clear();
    }
    EXPECT_EQ(ini(corp), iniBefore);

    // Inside the caller's transaction: no box, False, the transaction still the caller's.
    ASSERT_TRUE(DM->fnAccDatConnected("", corp, 0));
    {
        TCloudShareIO io;
        io.Transaction.start();
        EXPECT_FALSE(io.ClearSetting("", corp));
        EXPECT_EQ(io.GetCloudLine("", corp), 0);
        EXPECT_TRUE(io.Transaction.active());
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        io.Transaction.rollback();
    }
    DM->AccDatDisconnect(corp, 0, 0);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(ini(corp), iniBefore);
}

// The selection dialog keeps a reader of its own on the data module's data-set connection, apart from
// the one of its shared-data dialog; with it a data set that is not open is read and cleared, and the
// dialog's open data set stays open through the call and after the dialog is gone.
TEST_F(CloudShareIOTest, TheSelectionDialogHoldsAReaderOfItsOwn) {
    ASSERT_TRUE(connect(0));
    for (const std::string& f : {corp, other})
        setDb(f, "UPDATE ACCDEF1 SET CLOUD_LINE=5 WHERE REC=1");
    IniFile(corp + "/vqacc.ini").writeInteger("DATASTS", "STATUS", 1);
    ASSERT_TRUE(DM->fnAccDatConnected("", other, 0));
    const std::string open = DM->IBDatabaseDAT.name();
    {
        TDataSentakuBox box;
        ASSERT_TRUE(box.CreationComplete());
        ASSERT_TRUE(box.CloudShareIO);
        EXPECT_EQ(&box.CloudShareIO->Transaction.database(), &DM->IBDatabaseDAT);
        EXPECT_FALSE(box.CloudShareIO->Transaction.active());
        auto* shared = dynamic_cast<TServerSentakuBox*>(box.ServerSentakuBox.get());
        ASSERT_NE(shared, nullptr);
        ASSERT_TRUE(shared->CloudShareReader());
        EXPECT_NE(shared->CloudShareReader(), box.CloudShareIO.get());

        EXPECT_EQ(box.CloudShareIO->GetCloudLine("", corp), 5);
        EXPECT_TRUE(box.CloudShareIO->ClearSetting("", corp));
        EXPECT_EQ(box.CloudShareIO->GetCloudLine("", corp), 0);
        EXPECT_EQ(DM->IBDatabaseDAT.name(), open);
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
    }
    EXPECT_TRUE(DM->IBDatabaseDAT.connected()) << "the dialog's reader took the open data set with it";
    EXPECT_EQ(DM->IBDatabaseDAT.name(), open);
    DM->AccDatDisconnect(other, 0, 0);
    EXPECT_EQ(line(corp), "0");
    EXPECT_EQ(line(other), "5");
    EXPECT_EQ(IniFile(corp + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-"), "0");
    EXPECT_EQ(IniFile(corp + "/vqacc.ini").readString("DATASTS", "STATUS", "-"), "1");
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testcat
