// A commit over a data set and the received database ("<data root>/temp/rarev.uvu") cut off between its
// two phases by the death of the program: the next start (TDM::RecoverRestores) finishes it in both
// databases as one, before anything opens them, and leaves no transaction in limbo.
#include "uAccDM_fixture.h"

#include "common/build_dirs.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uAccLimbo.h"
#include "platform/fb/environment.h"
#include "platform/fb/services.h"
#include "platform/fb/transaction.h"

#include <firebird/Interface.h>

#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataSet = "ZR_LIMBO_DATASET";
constexpr const char* kReceived = "ZR_LIMBO_RECEIVED";
constexpr const char* kCommitFirst = "ZR_LIMBO_COMMIT_FIRST";

// The child: one name change in both databases, committed in two phases and stopped once both sides
// are prepared (after the data set's side was committed, when asked), until it is killed.
TEST(LimboRecoveryChild, PrepareBothAndWait) {
    const char* dataSet = std::getenv(kDataSet);
    const char* received = std::getenv(kReceived);
    if (!dataSet || !received)
        GTEST_SKIP() << "runs only as the child of the limbo recovery test";
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    fb::Database a, b;
    test::SetTestDatabase(a, dataSet);
    test::SetTestDatabase(b, received);
    a.connect();
    b.connect();
    fb::Transaction t(a, b);
    const bool commitFirst = std::getenv(kCommitFirst) != nullptr;
    t.setBetweenPhases([&](int sides) {
        if (sides < 2)
            return;
        if (commitFirst) {
            Firebird::CheckStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
            Firebird::ITransaction* side = t.handle()->validate(&st, a.attachment());
            ASSERT_FALSE(st.getState() & Firebird::IStatus::STATE_ERRORS);
            ASSERT_NE(side, nullptr);
            side->commit(&st);
            ASSERT_FALSE(st.getState() & Firebird::IStatus::STATE_ERRORS);
        }
        std::fputs("PREPARED\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);   // until killed
    });
    fb::Statement sa(a, t), sb(b, t);
    fb::inTransaction(t, [&] {
        for (fb::Statement* s : {&sa, &sb}) {
            s->setSql("UPDATE ACCDEF1 SET ENTTEXT='取り込み後' WHERE REC=1");
            s->execute();
        }
    });
}

using LimboRecoveryTest = DataModuleTest;

TEST_F(LimboRecoveryTest, StartUpFinishesACommitCutOffBetweenItsPhases) {
    struct Case {
        const char* name;
        bool commitFirst;
        const char* expected;   // nullptr: either, as long as both agree
    };
    const Case cases[] = {
        {"prepared on both, committed on neither", false, nullptr},
        {"prepared on both, committed on the data set", true, "取り込み後"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = makeDataSet(std::string("limbo") + (c.commitFirst ? "1" : "0"));
        const std::string dataSet = folder + "/rarev.uvu";
        const std::string received = root + "/temp/rarev.uvu";
        fs::create_directories(root + "/temp");
        fs::remove(received);
        fs::copy_file(templateDataSetDb(), received);
        for (const std::string& db : {dataSet, received})
            execSql(db, "INSERT INTO ACCDEF1 (REC, ENTTEXT) VALUES (1, '取り込み前')");

        auto env = killableChildEnvironment(tmp.path().toStdString() + "/locks-" + folder.substr(folder.size() - 1));
        env.insert(kDataSet, QString::fromStdString(dataSet));
        env.insert(kReceived, QString::fromStdString(received));
        if (c.commitFirst)
            env.insert(kCommitFirst, "1");
        test::RaceChild child;
        ASSERT_TRUE(child.start(env, "LimboRecoveryChild.PrepareBothAndWait", "PREPARED")) << child.out.toStdString();
        child.process.kill();
        ASSERT_TRUE(child.process.waitForFinished(30000));

        fb::Services svc("", SysDef.DbUser, SysDef.DbPassword);
        EXPECT_EQ(svc.limboTransactions(received).size(), 1u) << "the received side is not in limbo";
        EXPECT_EQ(svc.limboTransactions(dataSet).size(), c.commitFirst ? 0u : 1u);

        dm->RecoverRestores();   // as the next start of the program does

        EXPECT_TRUE(svc.limboTransactions(received).empty());
        EXPECT_TRUE(svc.limboTransactions(dataSet).empty());
        const std::string own = querySql(dataSet, "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
        EXPECT_EQ(querySql(received, "SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1"), own)
            << "one database committed without the other";
        if (c.expected) {
            EXPECT_EQ(own, c.expected);
        }
    }
}

} // namespace
} // namespace zr::testdm
