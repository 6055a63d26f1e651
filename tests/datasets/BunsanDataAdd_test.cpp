// F3 on the builder's combined data set (stand-alone): the distributed member's adding through the
// selection dialog, its limit and question, and the adding killed at points spread over a whole run.
#include "combined_fixture.h"
#include "common/data/release_as_ended.h"
#include "common/kill_runs.h"

#include "common/one_box.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "datasets/DataSentakuBox.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

class BunsanDataAddTest : public CombinedSetTest {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_BUNSAN_CHILD_ROOT"))
            givenRoot = given;
        CombinedSetTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    void openCombined() {
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == combined && rec.GASSAN == gkCombined; });
        ASSERT_TRUE(box);
    }
    TDataSentakuRec& entry() {
        return box->DataList[static_cast<std::size_t>(box->RowRef(box->PerfectGrid1->CurRow())->Entry)];
    }
    std::string count() {
        return test::QueryOnDatabase(combined + "/rarev.uvu",
                                     "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'");
    }
    void release() { ReleaseAsEnded(box); }
    std::unique_ptr<TDataSentakuBox> box;
};

TEST_F(BunsanDataAddTest, F3OnTheCombinedRowAddsTheNextMemberAndCountsIt) {
    openCombined();
    ASSERT_EQ(box->FKey(3)->CaptionA.Caption(), "F3:分散追加");
    ui->answer(mrYes);
    box->F3Click();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation, .text = "分散入力用のデータを追加します。\rよろしいですか？",
                               .buttons = std::vector<int>{mrYes, mrNo}}));
    EXPECT_TRUE(fs::exists(combined + "/003/rarev.uvu"));
    EXPECT_EQ(memberRows(), "3");
    EXPECT_EQ(count(), "3");
    EXPECT_EQ(entry().CHILDCNT, 3);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_FALSE(box->xAnimeProgressDialog1->Showing());
    // The list shows the new member under its entry.
    bool shown = false;
    for (int r = 0; r < box->PerfectGrid1->Rows(); ++r)
        if (const TDataListRec* rec = box->RowRecord(r); rec && rec->PASNAME == combined + "/003")
            shown = rec->GASSAN == gkMember;
    EXPECT_TRUE(shown);
    // Every member keeps its number: the new one comes last, in the catalogue and in the list, whatever
    // order the folder's listing has.
    EXPECT_EQ(rows("SELECT ROWNO, PASNAME FROM CHILD_DATALIST WHERE REC=" + std::to_string(combinedRec) + " ORDER BY ROWNO"),
              (std::vector<std::string>{"1|" + combined + "/001", "2|" + combined + "/002", "3|" + combined + "/003"}));
    std::vector<std::string> listed;
    for (int r = 0; r < box->PerfectGrid1->Rows(); ++r)
        if (const TDataListRec* rec = box->RowRecord(r); rec && rec->GASSAN == gkMember)
            listed.push_back(rec->DISPNAME.substr(0, 3) + rec->PASNAME);
    EXPECT_EQ(listed, (std::vector<std::string>{"01 " + combined + "/001", "02 " + combined + "/002",
                                                "03 " + combined + "/003"}));
}

TEST_F(BunsanDataAddTest, TheLimitAndTheQuestionStopTheAdding) {
    struct Case {
        const char* name;
        std::int32_t members;
        int answer;
        ExpectedBox box;
    } cases[] = {
        {"99 members", 99, mrOk,
         {.type = MsgDlgType::Information, .text = "これ以上の分散データの追加は行えません。(最大99件)\r"}},
        {"No to the question", 2, mrNo,
         {.type = MsgDlgType::Confirmation, .text = "分散入力用のデータを追加します。\rよろしいですか？"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        openCombined();
        entry().CHILDCNT = c.members;
        ui->answer(c.answer);
        box->F3Click();
        EXPECT_TRUE(IsOneBox(*ui, c.box));
        EXPECT_FALSE(fs::exists(combined + "/003"));
        EXPECT_EQ(memberRows(), "2");
        EXPECT_EQ(count(), "2");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        box.reset();
    }
}

// Run only as the child of the kill test below.
TEST_F(BunsanDataAddTest, ChildAdding) {
    if (givenRoot.empty())
        GTEST_SKIP() << "runs only as the child of the adding kill test";
    openCombined();
    ui->answer(mrYes);
    std::fputs("ADDING\n", stdout);
    std::fflush(stdout);
    box->BunsanDataAdd();
    std::printf("RESULT %d\n", fs::exists(combined + "/003") ? 1 : 0);
    std::fflush(stdout);
}

// After each kill and the next start-up the combined data set has its two members as they were, and the
// third either whole with its row or not at all: no half member, no work folder.
TEST_F(BunsanDataAddTest, AnAddingKilledAnywhereLeavesNoHalfMember) {
    const std::string firstMember = test::QueryOnDatabase(combined + "/001/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1");
    release();
    QTemporaryDir locks;
    int started = 0;
    int whole = 0, none = 0;
    KillRuns runs;
    runs.reset = PutBackAsNow(tmp.path().toStdString(), {root});
    runs.start = [&](test::RaceChild& child) {
        auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_BUNSAN_CHILD_ROOT", QString::fromStdString(root));
        return child.start(env, "BunsanDataAddTest.ChildAdding", "ADDING");
    };
    runs.afterKill = [&] {
        ASSERT_TRUE(connect(0));
        DM->RecoverRestores();   // the next start of the program
        for (const char* m : {"/001", "/002"})
            EXPECT_EQ(test::QueryOnDatabase(combined + m + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1"), firstMember) << m;
        // No work folder, and no temporary file of a status or intent write cut off: the start sweeps them.
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        const std::string member = combined + "/003";
        if (fs::exists(member)) {
            ++whole;
            EXPECT_EQ(memberRows(), "3");
            EXPECT_EQ(count(), "3");
            EXPECT_EQ(test::QueryOnDatabase(member + "/rarev.uvu",
                                            "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'"),
                      "10");
            EXPECT_EQ(test::QueryOnDatabase(member + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN"), "0");
        } else {
            ++none;
            EXPECT_EQ(memberRows(), "2");
            EXPECT_EQ(count(), "2");
        }
        EXPECT_EQ(IniFile(combined + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
        release();
    };
    RunKilledAnywhere(runs, 8);
    RecordProperty("whole", whole);
    RecordProperty("none", none);
}

// Killed the moment the adding's intent goes (the adding then counts itself final): after the next
// start-up the member stands with its row and the combined data set counts it.
TEST_F(BunsanDataAddTest, AnAddingKilledAsItsIntentGoesIsCounted) {
    release();
    QTemporaryDir locks;
    test::RaceChild child;
    auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child");
    env.insert("ZR_BUNSAN_CHILD_ROOT", QString::fromStdString(root));
    ASSERT_TRUE(child.start(env, "BunsanDataAddTest.ChildAdding", "ADDING"));
    const std::string intent = combined + "/.bunsan-add.intent";
    QElapsedTimer clock;
    clock.start();
    bool seen = false;
    while (child.process.state() == QProcess::Running && clock.elapsed() < 120000) {
        const bool there = fs::exists(intent);
        if (seen && !there)
            break;
        seen = seen || there;
        if (!seen)
            child.process.waitForReadyRead(0);
    }
    child.process.kill();
    child.process.waitForFinished(30000);
    ASSERT_TRUE(seen) << child.out.toStdString();
    ASSERT_TRUE(connect(0));
    DM->RecoverRestores();
    ASSERT_TRUE(fs::exists(combined + "/003/rarev.uvu"));
    EXPECT_EQ(memberRows(), "3");
    EXPECT_EQ(count(), "3");
    EXPECT_FALSE(fs::exists(intent));
}

} // namespace
} // namespace zr::testcat
