// Marking the cash journal entries before and after a send (the embedded engine, a copy of the builder's
// cash-book company): the values each kind writes, what a failure rolls back and shows, and a run inside
// the caller's transaction.
#include "comm/z5CashBookSender.h"

#include "comm/demo_root.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zr {
namespace {

// The company's journal: entry 1 a valid cash entry, 2 a deleted one, 3 a valid one linked before
// (LINKKUB 1, LINKREC 3), and 4, added here, a non-cash entry still carrying link values.
class CashBookSenderTest : public ::testing::Test {
protected:
    // Each test starts from a freshly prepared company under this fixture's temporary folder, so
    // the folder must exist before Prepare copies the demo root into it.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        Prepare(tmp.path().toStdString());
    }
    // Prepare can be called again for each table case, so it drops any earlier engine first. It
    // copies the cash-book demo root under base and inserts row REC 7 through a separate
    // connection before the engine connects. It then connects and loads account info. The check
    // that SysKCODE[0] is 1111 confirms the inserted row's '9999' codes make it a non-cash line.
    void Prepare(const std::string& base) {
        // DM is cleared before dm is reset, so the global never points at a destroyed engine.
        DM = nullptr;
        dm.reset();
        ASSERT_NO_THROW(test::UseDemoRoot("cashbook", base));
        SysDef.DataDir = SysDef.SysDir + "/0001";
        // Row 7 is inserted with RESERVE1 7, RESERVE2 2, LINKKEY 'x', LINKKUB 10, LINKREC 5 and
        // LOCALFLG 10. The 'keys' expectation later shows these surviving as "7:7,2,x,10,5,10",
        // while the 'full' expectation shows them cleared.
        test::ExecOnDatabase(database(),
                             "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SCODE, "
                             "KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE, KINGAKU, TEKTEXT, LINKKEY, LINKKUB, "
                             "LINKREC, LOCALFLG, RESERVE1, RESERVE2) VALUES (7, 4, 4, 0, 1, '2024-04-25', 1, 0, ' ', "
                             "'9999', ' ', ' ', '9999', ' ', ' ', 100, '振替', 'x', 10, 5, 10, 7, 2)");
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(dm->fnGetAccInfo());
        ASSERT_EQ(AccInf.SysKCODE[0], "1111");
    }
    void TearDown() override {
        DM = nullptr;
        dm.reset();
    }
    std::string database() const { return SysDef.DataDir + "/rarev.uvu"; }
    // The link values of every journal line as another connection sees them.
    std::string marks() const {
        // Each row becomes "REC:RESERVE1,RESERVE2,LINKKEY,LINKKUB,LINKREC,LOCALFLG", joined by " /
        // " in REC order, for example "5:0,0,,1,3,0". Nulls read as 0 or empty, and because
        // another connection reads them, only committed values appear.
        return test::QueryOnDatabase(
            database(), "SELECT LIST(V, ' / ') FROM (SELECT REC || ':' || COALESCE(RESERVE1, 0) || ',' || "
                        "COALESCE(RESERVE2, 0) || ',' || COALESCE(LINKKEY, '') || ',' || COALESCE(LINKKUB, 0) || ',' || "
                        "COALESCE(LINKREC, 0) || ',' || COALESCE(LOCALFLG, 0) AS V FROM SIWAKE ORDER BY REC)");
    }
public:
    std::int32_t run(byte mode, byte kind) {
        TCashBookSender sender;
        sender.FMode = mode;
        sender.FKind = kind;
        sender.Execute();
        return sender.GetResult();
    }

protected:

    // Members are destroyed in reverse order, so dm goes first and the saved globals are restored
    // last.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    ScopedScriptedUi ui;
    // For the fixture's lifetime the error-ending service is a recording double.
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    std::unique_ptr<TDM> dm;
};

// Each case prepares its own company in its own temporary folder, so marks written by one case
// never reach the next.
TEST_F(CashBookSenderTest, EachKindWritesItsLinkValues) {
    // An entry's two lines share its SWKREC: the credit line takes the debit line's marks.
    struct Case {
        const char* name;
        std::function<void(CashBookSenderTest&)> before;
        byte mode, kind;
        std::string marks;
    };
    const std::string full = "1:1,0,1,10,0,0 / 2:1,0,1,10,0,0 / 3:3,0,,0,0,0 / 4:3,0,,0,0,0 / 5:5,0,5,10,0,0 / "
                             "6:5,0,5,10,0,0 / 7:0,0,,0,0,0";
    const std::string keys = "1:0,0,1,10,0,0 / 2:0,0,1,10,0,0 / 3:0,0,,0,0,0 / 4:0,0,,0,0,0 / 5:0,0,,1,3,0 / "
                             "6:0,0,,1,3,0 / 7:7,2,x,10,5,10";
    const Case cases[] = {
        {"full marking", {}, 0, 0, full},
        {"link keys only", {}, 0, 1, keys},
        {"mode 1 keeps to link keys", {}, 1, 0, keys},
        {"link keys after a full marking change nothing", [](CashBookSenderTest& t) { t.run(0, 0); }, 0, 1, full},
        {"an unknown kind marks nothing", {}, 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        Prepare(base.path().toStdString());
        const std::string before = marks();
        if (c.before)
            c.before(*this);
        TCashBookSender sender;
        sender.FMode = c.mode;
        sender.FKind = c.kind;
        sender.Execute();
        // Every case, including the unknown kind, reports result 1 with exactly one log line.
        EXPECT_EQ(sender.GetResult(), 1);
        ASSERT_EQ(sender.Log().size(), 1u);
        EXPECT_EQ(sender.Log()[0].Message, "出納帳データの送信処理が成功しました。");
        EXPECT_EQ(marks(), c.marks.empty() ? before : c.marks);
        // A stand-alone run must not leave the data transaction open.
        EXPECT_FALSE(dm->IBTransactionDAT.active());
        // The engine is released before the case's temporary folder is deleted at the end of the
        // iteration.
        DM = nullptr;
        dm.reset();
    }
}

// The journal is emptied through a separate connection, so the engine disconnects first and
// reconnects afterwards. With no lines to mark, the run still returns 1.
TEST_F(CashBookSenderTest, NoCashEntryStillSucceeds) {
    dm->IBDatabaseDAT.disconnect();
    test::ExecOnDatabase(database(), "DELETE FROM SIWAKE");
    ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
    EXPECT_EQ(run(0, 0), 1);
    EXPECT_EQ(marks(), "");
}

// The trigger raises only when REC 5 (a line of entry 3) is updated, so marking fails partway.
// Marks already written in the same run must be rolled back, leaving marks() equal to the
// snapshot.
TEST_F(CashBookSenderTest, AFailingUpdateRollsBackEveryMarkAndIsShown) {
    dm->IBDatabaseDAT.disconnect();
    test::ExecOnDatabase(database(), "CREATE EXCEPTION E_NO_MARK 'entry 3 is locked'");
    test::ExecOnDatabase(database(), "CREATE TRIGGER T_NO_MARK FOR SIWAKE BEFORE UPDATE AS BEGIN "
                                     "IF (NEW.REC = 5) THEN EXCEPTION E_NO_MARK; END");
    ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
    const std::string before = marks();
    (*ui).answer(mrOk);
    TCashBookSender sender;
    sender.FKind = 0;
    sender.Execute();
    // Result -100 is what a failed update yields here, as opposed to 1 on success.
    EXPECT_EQ(sender.GetResult(), -100);
    EXPECT_EQ(marks(), before);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    ASSERT_EQ((*ui).boxes().size(), 1u);
    EXPECT_EQ((*ui).boxes()[0].type, MsgDlgType::Error);
    // rfind with position 0 tests a prefix; the cause follows the prefix and must contain the
    // trigger's message.
    EXPECT_EQ((*ui).boxes()[0].text.rfind("出納帳データの送信処理中にエラーが発生しました。\r\r原因: ", 0), 0u);
    EXPECT_NE((*ui).boxes()[0].text.find("entry 3 is locked"), std::string::npos);
    ASSERT_EQ(sender.Log().size(), 1u);
    EXPECT_EQ(sender.Log()[0].Message.rfind("出納帳データの送信処理に失敗しました。 原因: ", 0), 0u);
}

// The caller starts the transaction. The sender returns 1 but leaves that transaction active, so
// another connection still sees the old marks, and the caller's rollback discards the run's
// updates.
TEST_F(CashBookSenderTest, InsideTheCallersTransactionNothingIsCommitted) {
    const std::string before = marks();
    dm->IBTransactionDAT.start();
    EXPECT_EQ(run(0, 0), 1);
    EXPECT_TRUE(dm->IBTransactionDAT.active());
    EXPECT_EQ(marks(), before);
    dm->IBTransactionDAT.rollback();
    EXPECT_EQ(marks(), before);
}

} // namespace
} // namespace zr
