// One transaction over two databases: work in both is committed together or not at all, also when the
// commit is cut off between its phases or the process is killed anywhere; the engine's two-phase
// recovery then finishes what was left prepared, and nothing stays in limbo.
#include "common/fb_test_env.h"

#include "common/kill_runs.h"
#include "common/slow_suites.h"
#include "platform/fb/error.h"
#include "platform/fb/services.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

struct CutOff : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kTable = "CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL)";

void createPair(const std::string& a, const std::string& b)
{
    for (const std::string& file : {a, b}) {
        Database db;
        te::createDatabase(db, file, {kTable});
        Transaction t(db);
        t.start();
        Statement s(db, t);
        s.setSql("INSERT INTO V (ID, N) VALUES (1, 0)");
        s.execute();
        t.commit();
    }
}

void connect(Database& db, const std::string& file)
{
    db.setName(file);
    te::setDefaultParams(db);
    db.connect();
}

int valueIn(const std::string& file)
{
    Database db;
    connect(db, file);
    Transaction t(db);
    t.start();
    Statement s(db, t);
    s.setSql("SELECT N FROM V WHERE ID = 1");
    s.open();
    EXPECT_FALSE(s.eof());
    return s.field("N").asInteger();
}

// Sets N in both databases to `to` in one transaction over both; `cut` may end the commit between its
// phases.
void setBoth(Database& a, Database& b, int to, const std::function<void(int)>& cut = {})
{
    Transaction t(a, b);
    if (cut)
        t.setBetweenPhases(cut);
    Statement sa(a, t);
    Statement sb(b, t);
    inTransaction(t, [&] {
        for (Statement* s : {&sa, &sb}) {
            s->setSql("UPDATE V SET N = :N WHERE ID = 1");
            s->setInteger("N", to);
            s->execute();
        }
    });
}

std::vector<LimboTransaction> limboOf(const std::string& file)
{
    return Services("", "CORVEL", "tamrox").limboTransactions(file);
}

class TwoDatabases : public ::testing::Test {
protected:
    static void SetUpTestSuite() { te::useBuildRoot(); }
    void SetUp() override { createPair(fileA, fileB); }

    te::DbFolder folder;
    std::string fileA = folder.file("a.fdb");
    std::string fileB = folder.file("b.fdb");
};

TEST_F(TwoDatabases, CommitAndRollBackReachBothOrNeither)
{
    struct Case {
        const char* name;
        bool commit;
        std::function<void(int)> cut;
        int expected;
    };
    const Case cases[] = {
        {"committed", true, {}, 5},
        {"rolled back", false, {}, 0},
        {"cut off after the first side was prepared", true,
         [](int sides) {
             if (sides == 1)
                 throw CutOff("between the prepares");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createPair(fileA + c.name, fileB + c.name);
        {
            Database a, b;
            connect(a, fileA + c.name);
            connect(b, fileB + c.name);
            if (!c.commit) {
                Transaction t(a, b);
                TransactionScope scope(t);
                Statement sa(a, t), sb(b, t);
                sa.setSql("UPDATE V SET N = 5");
                sa.execute();
                sb.setSql("UPDATE V SET N = 5");
                sb.execute();
                scope.rollback();
                EXPECT_FALSE(t.active());
            } else if (c.cut) {
                EXPECT_THROW(setBoth(a, b, 5, c.cut), CutOff);
            } else {
                setBoth(a, b, 5);
            }
        }
        EXPECT_EQ(valueIn(fileA + c.name), c.expected);
        EXPECT_EQ(valueIn(fileB + c.name), c.expected);
        EXPECT_TRUE(limboOf(fileA + c.name).empty());
        EXPECT_TRUE(limboOf(fileB + c.name).empty());
    }
}

TEST_F(TwoDatabases, ACallersTransactionIsLeftOpenAndSeesBothSides)
{
    Database a, b;
    connect(a, fileA);
    connect(b, fileB);
    Transaction t(a, b);
    t.start();
    setBoth(a, b, 7);   // runs inside t: nothing committed yet
    EXPECT_TRUE(t.active());
    Statement sb(b, t);
    sb.setSql("SELECT N FROM V WHERE ID = 1");
    sb.open();
    ASSERT_FALSE(sb.eof());
    EXPECT_EQ(sb.field("N").asInteger(), 7);
    sb.close();
    t.commit();
    EXPECT_FALSE(t.active());
    a.disconnect();
    b.disconnect();
    EXPECT_EQ(valueIn(fileA), 7);
    EXPECT_EQ(valueIn(fileB), 7);
}

TEST_F(TwoDatabases, RefusesOneConnectionTwiceAndCommitRetaining)
{
    Database a, b;
    connect(a, fileA);
    connect(b, fileB);
    EXPECT_THROW(Transaction(a, a), FbError);
    Transaction t(a, b);
    t.start();
    EXPECT_THROW(t.commitRetaining(), FbError);
    t.rollback();
}

// Run only as the child of the kill test: commits N+1 into both databases again and again, or, with
// ZR_TWO_DB_STOP set, stops for good right after both sides were prepared.
TEST(TwoDatabaseKillChild, CommitAgainAndAgain)
{
    const char* a = std::getenv("ZR_TWO_DB_A");
    const char* b = std::getenv("ZR_TWO_DB_B");
    if (!a || !b)
        GTEST_SKIP() << "runs only as the child of the two-database kill test";
    te::useBuildRoot();
    const bool stop = std::getenv("ZR_TWO_DB_STOP") != nullptr;
    Database da, db;
    connect(da, a);
    connect(db, b);
    std::function<void(int)> hold;
    if (stop)
        hold = [](int sides) {
            if (sides < 2)
                return;
            std::fputs("PREPARED\n", stdout);
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);   // until killed
        };
    std::fputs("COMMITTING\n", stdout);
    std::fflush(stdout);
    for (int n = 1;; ++n)
        setBoth(da, db, n, hold);
}

// A few dozen kills by default, one in each slice of the first 150 ms of committing, the stop after
// both sides were prepared among them; ZR_KILL_RUNS=200 for a long hunt.
TEST_F(TwoDatabases, KilledAnywhereBothHoldTheOldOrBothTheNewValue)
{
    const int runs = zr::test::CaseCount("ZR_KILL_RUNS", 24);
    QTemporaryDir locks;
    bool stopPrepared = false;
    int started = 0;
    zr::testcat::KillRuns kills;
    kills.spanMs = 150;
    kills.onRun = [&](int run) { stopPrepared = run == runs / 2; };
    kills.start = [&](zr::test::RaceChild& child) {
        // Each child has lock files of its own: a killed engine leaves its lock files as they were.
        const std::string lock = locks.path().toStdString() + "/child-" + std::to_string(started++);
        auto env = zr::test::killableChildEnvironment(lock);
        env.insert("ZR_TWO_DB_A", QString::fromStdString(fileA));
        env.insert("ZR_TWO_DB_B", QString::fromStdString(fileB));
        if (stopPrepared)
            env.insert("ZR_TWO_DB_STOP", "1");
        // The child stopped after both sides were prepared waits there until it is killed.
        return child.start(env, "TwoDatabaseKillChild.CommitAgainAndAgain", stopPrepared ? "PREPARED" : "COMMITTING");
    };
    kills.afterKill = [&] {
        if (stopPrepared) {
            EXPECT_EQ(limboOf(fileA).size(), 1u) << "both sides prepared, yet not in limbo";
            EXPECT_EQ(limboOf(fileB).size(), 1u) << "both sides prepared, yet not in limbo";
        }
        Services svc("", "CORVEL", "tamrox");
        // What was left prepared, for the record of a failing run.
        std::string left;
        for (const std::string* file : {&fileA, &fileB})
            for (const LimboTransaction& l : limboOf(*file)) {
                left += *file + ": " + std::to_string(l.id) + (l.multi ? " over" : " alone");
                for (const LimboTransaction::Side& side : l.sides)
                    left += " [" + side.path + " " + std::to_string(side.id) + "]";
                left += "\n";
            }
        SCOPED_TRACE(left);
        svc.recoverLimbo(fileA);
        svc.recoverLimbo(fileB);
        EXPECT_TRUE(limboOf(fileA).empty());
        EXPECT_TRUE(limboOf(fileB).empty());
        const int va = valueIn(fileA);
        const int vb = valueIn(fileB);
        EXPECT_EQ(va, vb) << "one database committed without the other";
    };
    zr::testcat::RunKilledAnywhere(kills, runs);
}

} // namespace
