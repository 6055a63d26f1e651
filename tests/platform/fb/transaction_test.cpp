// Work run in the caller's transaction or in one started for it, against a real embedded database:
// what is committed, what is rolled back, what is closed first and which error reaches the caller.
#include "common/fb_test_env.h"

#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

#include <functional>
#include <stdexcept>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

// An error of the work's own, not a database error, so the tests can tell whether exactly the
// work's exception came back.
struct WorkFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Records whether the transaction was still active when it was closed.
struct CloseProbe {
    Transaction& t;
    int closes = 0;
    bool activeAtClose = false;
    void close()
    {
        ++closes;
        // Records the state at the moment of closing, so the test can check the close came before
        // the roll-back.
        activeAtClose = t.active();
    }
};

class FbInTransaction : public ::testing::Test {
protected:
    static void SetUpTestSuite() { te::useBuildRoot(); }

    // Each test gets a new database in its own folder; the trigger fires on every commit of any
    // transaction.
    void SetUp() override
    {
        // A commit is refused while the transaction's REFUSE variable is set.
        te::createDatabase(db, folder.file("tx.fdb"),
                           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)",
                            "CREATE EXCEPTION E_REFUSED 'commit refused'",
                            "CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                            "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION E_REFUSED; END"});
    }

    // A second attachment to the same file, which sees only what has been committed.
    void connectOther(Database& other)
    {
        other.setName(db.name());
        te::setDefaultParams(other);
        other.connect();
    }

    // The IDs of T another connection sees: what is committed.
    std::string committed()
    {
        Database other;
        connectOther(other);
        Transaction t(other);
        t.start();
        return ids(other, t);
    }

    std::string ids(Database& d, Transaction& t)
    {
        Statement s(d, t);
        // Ordered IDs joined by commas, e.g. "1,2"; with no rows LIST yields NULL, and the tests
        // compare that case with an empty string.
        s.setSql("SELECT LIST(ID) AS IDS FROM (SELECT ID FROM T ORDER BY ID)");
        s.open();
        return s.field("IDS").asString();
    }

    // Runs in the fixture's tx, so tx must be active: started by the caller or by inTransaction.
    void insert(int id)
    {
        Statement s(db, tx);
        s.setSql("INSERT INTO T (ID) VALUES (:ID)");
        s.setInteger("ID", id);
        s.execute();
    }

    void refuseCommit()
    {
        Statement s(db, tx);
        // USER_TRANSACTION values end with the transaction, so only the current one has its commit
        // refused.
        s.setSql("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1') AS X FROM RDB$DATABASE");
        s.open();
    }

    te::DbFolder folder;
    Database db;
    Transaction tx{db};
};

} // namespace

TEST_F(FbInTransaction, CommitsOnlyWhatItStartedAndLeavesTheCallersTransactionOpen)
{
    // The first pass lets inTransaction start and commit tx itself; the second starts tx first,
    // and the work must stay uncommitted in it.
    for (const bool callers : {false, true}) {
        SCOPED_TRACE(callers ? "caller's transaction" : "started here");
        if (callers)
            tx.start();
        const int answer = inTransaction(tx, [&] {
            insert(1);
            return 7;
        });
        EXPECT_EQ(answer, 7) << "the work's result comes back";
        EXPECT_EQ(tx.active(), callers);
        EXPECT_EQ(committed(), callers ? "" : "1");
        if (callers) {
            EXPECT_EQ(ids(db, tx), "1") << "the work is in the caller's transaction";
            tx.rollback();
            EXPECT_EQ(committed(), "");
        } else {
            // Empties T again, so the second pass starts from no rows.
            tx.start();
            Statement s(db, tx);
            s.setSql("DELETE FROM T");
            s.execute();
            tx.commit();
        }
    }
}

TEST_F(FbInTransaction, AWriterEndsTheTransactionThroughTheScope)
{
    // Committed either way: its own transaction by the scope, the caller's by a commit retaining it.
    for (const bool callers : {false, true}) {
        SCOPED_TRACE(callers ? "caller's transaction" : "started here");
        if (callers)
            tx.start();
        bool started = !callers;
        // This overload hands the work the scope, so the work decides how it ends.
        inTransaction(tx, [&](TransactionScope& scope) {
            started = scope.started();
            insert(callers ? 2 : 1);
            if (scope.started())
                scope.commit();
            else
                tx.commitRetaining();
        });
        EXPECT_EQ(started, !callers);
        EXPECT_EQ(tx.active(), callers);
        EXPECT_EQ(committed(), callers ? "1,2" : "1");
    }
    // Ends the caller's transaction that commitRetaining left active.
    tx.rollback();
}

TEST_F(FbInTransaction, AFailureRollsBackWhatItStartedAndPassesOnUnchanged)
{
    struct Case {
        const char* name;
        bool callers;
        bool ownError;   // the work throws an error of its own, else the database refuses a row
    };
    const Case cases[] = {
        {"own error, started here", false, true},
        {"own error, caller's transaction", true, true},
        {"database error, started here", false, false},
        {"database error, caller's transaction", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callers)
            tx.start();
        try {
            inTransaction(tx, [&] {
                insert(5);
                if (c.ownError)
                    throw WorkFailed("stop");
                // The second insert of ID 5 breaks the primary key, so the database raises the
                // error.
                insert(5);
            });
            ADD_FAILURE() << "nothing passed on";
        } catch (const WorkFailed& e) {
            EXPECT_TRUE(c.ownError);
            EXPECT_STREQ(e.what(), "stop");
        } catch (const FbError& e) {
            EXPECT_FALSE(c.ownError);
            // The unique-key code must be among the error's status codes.
            EXPECT_TRUE(e.has(code::uniqueKeyViolation)) << e.message();
        }
        EXPECT_EQ(tx.active(), c.callers);
        EXPECT_EQ(committed(), "");
        if (c.callers) {
            // The caller's transaction still holds the row inserted before the failure.
            EXPECT_EQ(ids(db, tx), "5") << "the caller's transaction is not rolled back";
            tx.rollback();
        }
    }
}

TEST_F(FbInTransaction, ARefusedCommitPassesOnAndIsRolledBack)
{
    EXPECT_THROW(inTransaction(tx, [&] {
                     insert(1);
                     refuseCommit();
                 }),
                 FbError);
    // The work itself succeeds; the trigger refuses the commit, and the transaction must end
    // rolled back, not left active.
    EXPECT_FALSE(tx.active()) << "not left open for the next caller";
    EXPECT_EQ(committed(), "");
}

TEST_F(FbInTransaction, TheStatementIsClosedBeforeTheRollBackAndOnlyOnFailure)
{
    struct Case {
        const char* name;
        bool callers;
        bool fails;
        int closes;
    };
    const Case cases[] = {
        {"failure, started here", false, true, 1},
        {"failure, caller's transaction", true, true, 1},
        {"success, started here", false, false, 0},
        {"success, caller's transaction", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callers)
            tx.start();
        CloseProbe probe{tx};
        try {
            // This overload takes the object to close as well as the work.
            inTransaction(tx, probe, [&] {
                if (c.fails)
                    throw WorkFailed("stop");
            });
        } catch (const WorkFailed&) {
        }
        EXPECT_EQ(probe.closes, c.closes);
        if (c.fails) {
            // Closed before the roll-back, while the transaction was still active.
            EXPECT_TRUE(probe.activeAtClose) << "closed while the transaction still ran";
        }
        EXPECT_EQ(tx.active(), c.callers);
        if (c.callers)
            tx.rollback();
    }

    // In the caller's transaction nothing ends the cursor but the close.
    tx.start();
    Statement q(db, tx);
    // Here a real statement is the object to close: its open cursor is the thing that must end.
    EXPECT_THROW(inTransaction(tx, q, [&] {
                     q.setSql("SELECT 1 AS X FROM RDB$DATABASE");
                     q.open();
                     EXPECT_TRUE(q.isOpen());
                     throw WorkFailed("stop");
                 }),
                 WorkFailed);
    EXPECT_TRUE(tx.active());
    // The transaction is still active, so only the close can have ended the cursor.
    EXPECT_FALSE(q.isOpen());
    tx.rollback();
}

TEST_F(FbInTransaction, AFailedRollBackDoesNotHideTheWorksError)
{
    // The connection is ended from outside while the work runs: the roll-back after the failure fails too.
    Database admin;
    connectOther(admin);
    Transaction adminTx(admin);
    try {
        inTransaction(tx, [&] {
            insert(1);
            Statement me(db, tx);
            me.setSql("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
            me.open();
            // The engine's id of this attachment, which the admin connection uses to end it.
            const std::int64_t id = me.field("ID").asInt64();
            // Closed before the attachment is ended, so the cursor does not outlive it.
            me.close();
            adminTx.start();
            Statement kill(admin, adminTx);
            kill.setSql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID=:ID");
            kill.setInt64("ID", id);
            kill.execute();
            adminTx.commit();
            // Thrown only after the attachment is gone, so the roll-back that follows must fail.
            throw WorkFailed("stop");
        });
        ADD_FAILURE() << "nothing passed on";
    } catch (const WorkFailed& e) {
        EXPECT_STREQ(e.what(), "stop");
    } catch (const FbError& e) {
        // Reaching here means the roll-back's error replaced the work's error.
        ADD_FAILURE() << "the roll-back's error hid the work's: " << e.message();
    }
    // The scenario holds: the transaction could not be rolled back.
    EXPECT_TRUE(tx.active());
    EXPECT_THROW(tx.rollback(), FbError);
    // Disconnecting drops the transaction, so the commit check below runs with no attachment of
    // this connection left.
    db.disconnect();
    EXPECT_EQ(committed(), "");
}

TEST_F(FbInTransaction, QuietEndingsCommitOrRollBackAndNeverThrow)
{
    struct Case {
        const char* name;
        bool callers;   // the transaction was active before the scope
        bool refuse;    // the commit is refused
        std::function<void(Transaction&, TransactionScope&)> end;
        const char* committed;
        bool activeAfter;
    };
    // A scope over the caller's transaction neither commits it nor ends it, while commitQuietly
    // and rollbackQuietly on the transaction itself always end it; a refused commit ends rolled
    // back, and none of them throws.
    const Case cases[] = {
        {"scope commit", false, false, [](Transaction&, TransactionScope& s) { commitQuietly(s); }, "1", false},
        {"scope commit refused", false, true, [](Transaction&, TransactionScope& s) { commitQuietly(s); }, "", false},
        {"scope commit, caller's", true, false, [](Transaction&, TransactionScope& s) { commitQuietly(s); }, "", true},
        {"scope roll-back", false, false, [](Transaction&, TransactionScope& s) { rollbackQuietly(s); }, "", false},
        {"scope roll-back, caller's", true, false, [](Transaction&, TransactionScope& s) { rollbackQuietly(s); }, "",
         true},
        {"commit", true, false, [](Transaction& t, TransactionScope&) { commitQuietly(t); }, "1", false},
        {"commit refused", true, true, [](Transaction& t, TransactionScope&) { commitQuietly(t); }, "", false},
        {"roll-back", true, false, [](Transaction& t, TransactionScope&) { rollbackQuietly(t); }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.callers)
            tx.start();
        {
            // The scope starts tx unless the case already started it.
            TransactionScope scope(tx);
            insert(1);
            if (c.refuse)
                refuseCommit();
            c.end(tx, scope);
            EXPECT_EQ(tx.active(), c.activeAfter) << "before the scope ends";
        }
        EXPECT_EQ(committed(), c.committed);
        // Rolls back what a case left active, then empties T so each case starts with no rows.
        if (tx.active())
            tx.rollback();
        tx.start();
        Statement s(db, tx);
        s.setSql("DELETE FROM T");
        s.execute();
        tx.commit();
    }
    // Nothing active: nothing to end, nothing thrown.
    commitQuietly(tx);
    rollbackQuietly(tx);
    EXPECT_FALSE(tx.active());
}
