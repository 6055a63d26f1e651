// The selection dialog's cloud button on real catalogues: the data sets it refuses (each with its
// lines and the row's cloud flag and status file as they were), and the settings loop with the
// settings dialog and the upload scripted through their interfaces (answers in order): a failed
// upload opens the settings again, a cancel there leaves the flag and the data set's area as they
// were, a confirmed choice sets the flag in the catalogue and the status file.
#include "catalog_fixture.h"
#include "cloud_share_doubles.h"
#include "common/test_database.h"
#include "data/uAccFunction2Win.h"
#include "platform/ini_file.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/service.h"
#include "ui/PerfectGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <filesystem>

namespace zr {
namespace {

using testcat::CatalogTest;
using test::TScriptedSettei;

class CloudShareButtonTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        OemKind = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.JobLevel = 9;
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
        ASSERT_TRUE(connect(0));
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    // The cloud button on the folder's row, after `change` on the row's record as the dialog holds it.
    void press(const std::string& folder, const std::function<void(TDataListRec&)>& change = {}) {
        box = testcat::openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == folder; });
        ASSERT_TRUE(box);
        if (change)
            change(*box->RowRecord(box->PerfectGrid1->CurRow()));
        // A window that should not have opened is closed and reported instead of hanging the test; the
        // guard goes with the dialog, so it never judges the windows of a later test.
        QTimer::singleShot(5000, box.get(), [] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "an unexpected window: " << w->windowTitle().toStdString();
                w->done(2);
            }
        });
        box->btnCloudShare->click();
    }
    std::string cloudFlag(const std::string& folder) {
        return value("SELECT CLOUD FROM DATALIST WHERE PASNAME='" + folder + "'");
    }
    static std::string statusFile(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-");
    }
    std::vector<std::string> lines() {
        std::vector<std::string> texts;
        for (const RecordedBox& b : (*ui).boxes())
            texts.push_back(b.text);
        return texts;
    }

    std::string corp12, corp11;
    std::unique_ptr<TDataSentakuBox> box;
};

TEST_F(CloudShareButtonTest, RefusalsLeaveTheFlagAndTheStatusFile) {
    std::uint16_t level = 0;
    uAccFunction2::CalcWordValue(level, 0, 9, 1000);
    struct Case {
        const char* name;
        std::string folder;
        std::function<void(TDataListRec&)> change;
        std::string box;   // the lines of the framework box, joined with "\r"
    } cases[] = {
        {"data version 11.0.0", corp11,
         [](TDataListRec& r) {
             r.VER_MAJOR = 11;
             r.VER_MINOR1 = 0;
             r.VER_MINOR2 = 0;
         },
         "データバージョンが \"Ver11.0.1\" に達していないため、クラウドシェアはご利用できません。\r"
         "クラウドシェアを利用するには、データを選択しデータ更新をおこなってください。"},
        {"combined", corp12, [](TDataListRec& r) { r.GASSAN = 1; }, "合算・分散データはクラウドシェアの設定はおこなえません。"},
        {"member of a combined set", corp12, [](TDataListRec& r) { r.GASSAN = 10; },
         "合算・分散データはクラウドシェアの設定はおこなえません。"},
        {"shared not held", corp12,
         [](TDataListRec& r) {
             r.NETDRIVE = 1;
             r.KYOYULOCK = 0;
         },
         "共有保管データはクラウドシェアの設定はおこなえません。\r[共有取得]ボタンを押してデータを取得してください。\r"
         "※[共有データの取得と保管を自動化する]にチェックがある場合は、チェックを外すと[共有取得]ボタンが有効になります。"},
        {"level without the settings", corp12, {},
         "ログインしたオペレータの処理レベルでは起動が認められていません。\r"
         "一度、データを選択し、「拡張機能」＞「オペレータ登録」より「処理レベル設定」を開き、\r"
         "当該レベルの「通信設定」メニューの起動を許可してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        if (!c.change)
            exec("INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (" + std::to_string(level) +
                 ", 'XqDataTusin', 'SyoriType=1')");
        const std::string flag = cloudFlag(c.folder), status = statusFile(c.folder);
        (*ui).answer(mrOk);
        press(c.folder, c.change);
        ASSERT_EQ((*ui).boxes().size(), 1u);
        EXPECT_EQ((*ui).boxes()[0].kind, BoxKind::MessageBox2);
        EXPECT_EQ((*ui).boxes()[0].text, c.box);
        EXPECT_EQ(cloudFlag(c.folder), flag);
        EXPECT_EQ(statusFile(c.folder), status);
        box.reset();
    }
}

// A data set the damage check finds damaged: no box and no settings; the row turns damaged and its
// cloud flag, its status file and the data set's area stay as they were.
TEST_F(CloudShareButtonTest, DamagedDataSetMarksTheRowAndOpensNoSettings) {
    exec("UPDATE DATALIST SET CLOUD=0 WHERE PASNAME='" + corp12 + "'");
    test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    const std::string flag = cloudFlag(corp12), status = statusFile(corp12);
    std::deque<TScriptedSettei::Answer> settei{{0, 4, true}};
    std::vector<std::string> calls;
    const auto setteiMaker = test::ScriptedSettei(settei, calls);
    SysDef.DataHasonCheckKbn = 1;
    std::vector<std::string> checked;
    OnDataHasonCheck = [&](const std::string&, const std::string& f, bool) -> std::uint32_t {
        checked.push_back(f);
        return 0;
    };
    press(corp12);
    OnDataHasonCheck = nullptr;
    SysDef.DataHasonCheckKbn = 0;
    EXPECT_EQ(checked, std::vector<std::string>{corp12});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(box->RowRecord(box->PerfectGrid1->CurRow())->DATA_STATUS, 1);
    EXPECT_EQ(cloudFlag(corp12), flag);
    EXPECT_EQ(statusFile(corp12), status);
    EXPECT_EQ(test::QueryOnDatabase(corp12 + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
}

TEST_F(CloudShareButtonTest, SettingsLoopUploadsIntoAnEmptyAreaAndMarksTheRow) {
    using A = TScriptedSettei::Answer;
    const std::string kSendFailed = "クラウドシェア送信処理でエラーが発生しました。設定画面を開きます。";
    struct Case {
        const char* name;
        std::vector<A> settei;
        std::vector<std::int32_t> sends;
        std::vector<std::string> calls;
        std::vector<std::string> boxes;
        std::string flag, status;
        int line;   // the data set's area afterwards
    } cases[] = {
        {"cancelled", {{9, 0, false}}, {}, {"settei"}, {}, "0", "0", 0},
        // The first confirmation stored the area in the data set before the upload failed; giving up
        // puts the data set's area back, so neither the row nor the status file shows a share.
        {"upload fails, then cancelled", {{0, 4, true}, {9, 0, false}}, {1},
         {"settei", "send", "settei"}, {kSendFailed}, "0", "0", 0},
        {"upload fails, then succeeds", {{0, 4, true}, {0, 4, true}}, {3, 0},
         {"settei", "send", "settei", "send"}, {kSendFailed}, "1", "1", 4},
        {"area with data", {{0, 2, false}}, {}, {"settei"}, {}, "1", "1", 2},
        {"not used", {{0, 0, true}}, {}, {"settei"}, {}, "0", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        exec("UPDATE DATALIST SET CLOUD=0 WHERE PASNAME='" + corp12 + "'");
        test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
        std::deque<A> settei(c.settei.begin(), c.settei.end());
        std::deque<std::int32_t> sends(c.sends.begin(), c.sends.end());
        std::vector<std::string> calls;
        const auto setteiMaker = test::ScriptedSettei(settei, calls);
        const auto tusinMaker = test::ScriptedTusin(sends, calls);
        for (std::size_t n = 0; n < c.boxes.size(); ++n)
            (*ui).answer(mrOk);
        press(corp12);
        std::vector<std::string> expected;
        for (const std::string& call : c.calls)
            expected.push_back(call + " " + corp12);
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(lines(), c.boxes);
        EXPECT_EQ(cloudFlag(corp12), c.flag);
        EXPECT_EQ(statusFile(corp12), c.status);
        EXPECT_EQ(test::QueryOnDatabase(corp12 + "/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"),
                  std::to_string(c.line));
        EXPECT_TRUE(box->pnlUpper->isEnabled());
        box.reset();
    }
}

} // namespace
} // namespace zr
