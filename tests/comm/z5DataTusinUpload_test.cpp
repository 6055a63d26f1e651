// The data communication form's cloud analysis upload end to end: a real dump of a copy of the
// builder's "dump" data set, archived and handed to the loopback cloud analysis fake, the area taken
// from the form's selected grid row; a refused upload shows the service's code and its text.
#include "comm/z5DataTusin.h"

#include "common/built_data_root.h"
#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/fb/transaction.h"
#include "platform/uiservice_double.h"
#include "ui/PerfectGrid.h"

#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = net::testenv;

class DataTusinUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path().toStdString();
        fs::create_directories(base + "/init");
        std::ofstream(base + "/init/velmora_empty_data.sql") << "CREATE TABLE T1 (A INT);\n";
        std::ofstream(base + "/init/velmora_empty_index.sql") << "CREATE INDEX I1 ON T1 (A);\n";
        SysDef = TSystemDef{};
        AccInf = TACCINF{};
        SysDef.BaseFolder = base;
        SysDef.TempFolder = base + "/temp";
        SysDef.AppTitle = "ザルミ";
        SysDef.AppVersionText = "12.0.0";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.WebVelmoraFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 5;

        dm = std::make_unique<TDM>();
        DM = dm.get();
        const std::string db = base + "/dump.fdb";
        fs::copy_file(test::BuiltDataRoot("dump") + "/data/0001/rarev.uvu", db);
        test::SetTestDatabase(dm->IBDatabaseDAT, db);
        dm->IBDatabaseDAT.connect();
        ASSERT_TRUE(dm->fnGetAccInfo());
        fb::rollbackQuietly(dm->IBTransactionDAT);

        // An ID of this test's own, so runs side by side never meet at the fake.
        const std::string token = testenv::uniqueToken();
        AccInf.WEB_HOLDER = "AB-" + token + "-0";
        commId = "AB" + token + "0";

        form = new TfmDataTusin();
        TPerfectGrid* grid = form->PerfectGrid1();
        if (grid->Rows() < 10)
            grid->SetRows(10);
        grid->setCurrentCell(2, 1);
    }
    void TearDown() override {
        delete form.data();
        if (dm) {
            fb::rollbackQuietly(dm->IBTransactionDAT);
            if (dm->IBDatabaseDAT.connected())
                dm->IBDatabaseDAT.disconnect();
        }
        DM = nullptr;
        dm.reset();
        if (registered)
            changeService([&](QJsonObject& all) { all.remove(QString::fromStdString(commId)); });
        z5AppInfo::AppInfo = savedAppInfo;
    }

    void changeService(const std::function<void(QJsonObject&)>& change) {
        testenv::updateState(testenv::fake("ZR_NET_HTTPS_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("velmora").toObject();
            change(all);
            state["velmora"] = all;
        });
    }

    test::SavedGlobals globals;
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    ScopedScriptedUi ui;
    QTemporaryDir tmp;
    std::string base;
    std::string commId;
    bool registered = false;
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
};

TEST_F(DataTusinUploadTest, TheSelectedRowsAreaReceivesTheDataSetsDump) {
    changeService([&](QJsonObject& all) { all[QString::fromStdString(commId)] = QJsonObject{}; });
    registered = true;

    ASSERT_TRUE(form->UploadCloudAnalysis());
    EXPECT_TRUE(ui->boxes().empty());

    // Row 2 is area 3: both requests name the ID and the second one the area.
    bool sawDone = false;
    for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
        const std::string raw = record.value("request").toString().toStdString();
        if (raw.find("pmd=1100&fnm=" + commId + "&dno=3&") != std::string::npos)
            sawDone = true;
    }
    EXPECT_TRUE(sawDone);
    // The archive holds the real dump, which is gone from the temporary folder.
    EXPECT_TRUE(fs::exists(testenv::fake("ZR_NET_FTP_HOMES") + "/" + commId + "/03/vqacc.zip"));
    EXPECT_FALSE(fs::exists(base + "/temp/CorvelVelmora_Sql/vqacc.sql"));
}

TEST_F(DataTusinUploadTest, AnUnknownIdShowsTheServicesCodeAndItsText) {
    ui->answer(mrYes);
    EXPECT_FALSE(form->UploadCloudAnalysis());
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .text = "経営ベルモラクラウドデータを送信できません。 エラー : 902 通信ID不明\r\n"
                                       "経営ベルモラクラウドサーバーメンテナンス中の可能性もあります。",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_FALSE(fs::exists(testenv::fake("ZR_NET_FTP_HOMES") + "/" + commId + "/03/vqacc.zip"));
}

} // namespace
} // namespace zr
