// Operators of a group and the operators logged on to it, read from a real system database.
#include "data/uAccUserList.h"

#include "data/uAccCodeTaikeiIO.h"
#include "data/uAccDM.h"

#include "common/one_box.h"
#include "platform/fb/error.h"
#include "z5SiwakeIO_testdb.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

using acctest::execSql;

// Each test starts from the fixture's system database plus two groups. Group 20000 has operators
// 5, 12 and 10, inserted out of code order. Group 30000 holds only operator 3. This lets both the
// sort order and the lower cut-off be seen.
class UserListTest : public acctest::AccDbTest {
protected:
    void SetUp() override {
        // The base setup must run first, since these inserts go through its def connection.
        AccDbTest::SetUp();
        // Group 20000: a built-in operator below 10, an approver, an office operator.
        execSql(def, {"INSERT INTO USERGROUP (GROUPID, GROUPNAME) VALUES (20000, '第二')",
                      "INSERT INTO USERGROUP (GROUPID, GROUPNAME) VALUES (30000, '第三')",
                      "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, JIMUSHO, OKINIIRI, "
                      "MYNUMBER_ADM, SHONIN) VALUES (20000, 5, 'システム', 9, '', 0, 0, 0, 0)",
                      "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, JIMUSHO, OKINIIRI, "
                      "MYNUMBER_ADM, SHONIN) VALUES (20000, 12, 'B', 1, 'pw', 0, 1, 1, 0)",
                      "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, JIMUSHO, OKINIIRI, "
                      "MYNUMBER_ADM, SHONIN) VALUES (20000, 10, 'A', 5, '', 1, 0, 0, 2)",
                      "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (30000, 3, '下位', 1)"});
    }
};

TEST_F(UserListTest, ATopNameLeadsTheOperatorsOfTheGroupInCodeOrder) {
    // The top name becomes the entry at index 0, so the real operators start at index 1 and
    // IndexOf and GetOpCode are offset by one.
    TUserList list(def, dat);
    list.TopName = "選択なし";
    list.GroupId = 20000;
    list.Execute();
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"選択なし", "10:A", "12:B"}));
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.IndexOf(12), 2);
    EXPECT_EQ(list.IndexOf(10), 1);
    EXPECT_EQ(list.IndexOf(5), -1);   // codes below 10 never appear
    // Index 0 is the pseudo-entry and has no code. Indexes past the end (3 here, with three
    // entries) and negative ones also give 0 instead of failing.
    EXPECT_EQ(list.GetOpCode(0), 0);
    EXPECT_EQ(list.GetOpCode(2), 12);
    EXPECT_EQ(list.GetOpCode(3), 0);
    EXPECT_EQ(list.GetOpCode(-1), 0);
    // Every line, the last one included, is followed by CR LF.
    EXPECT_EQ(list.GetText(), "選択なし\r\n10:A\r\n12:B\r\n");
    EXPECT_FALSE(def.connected() && list.Transaction.active());   // committed what it started

    // The pseudo-entry takes the requested group and job level 9, with the top name as its
    // operator name.
    const TUserListRec& top = list.Users[0];
    EXPECT_EQ(top.GROUPID, 20000);
    EXPECT_EQ(top.OPNAME, "選択なし");
    EXPECT_EQ(top.JOBLEVEL, 9);
    // NAME is expected from the level names by JOBLEVEL (5 here), and the stored SHONIN of 2 is
    // expected back as 1.
    const TUserListRec& a = list.Users[1];
    EXPECT_EQ(a.NAME, "担当者");
    EXPECT_EQ(a.JIMUSHO, 1);
    EXPECT_EQ(a.SHONIN, 1);
    EXPECT_EQ(a.MYNUMBER_ADM, 0);
    const TUserListRec& b = list.Users[2];
    EXPECT_EQ(b.PASWORD, "pw");
    EXPECT_EQ(b.NAME, "一般");
    EXPECT_EQ(b.OKINIIRI, 1);
    EXPECT_EQ(b.MYNUMBER_ADM, 1);
    EXPECT_EQ(b.SHONIN, 0);
    // The ui double recorded no message box during a successful read.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(UserListTest, QuoteFormatGivesTwoQuotedColumns) {
    TUserList list(def, dat);
    list.TopName = "選択なし";
    list.GroupId = 20000;
    list.QuoteFormat = 1;
    list.Execute();
    // With QuoteFormat each line is code and name in double quotes, separated by a tab. The
    // pseudo-entry gets an empty second column.
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"\"選択なし\"\t\"\"", "\"10\"\t\"A\"", "\"12\"\t\"B\""}));
}

TEST_F(UserListTest, AGroupWithOnlyLowCodesGivesThePseudoEntryOrNothing) {
    // Group 30000 has only code 3, so the list is either the pseudo-entry alone or empty,
    // depending on whether a top name is set.
    for (const std::string top : {"選択なし", ""}) {
        TUserList list(def, dat);
        list.TopName = top;
        list.GroupId = 30000;
        list.Execute();
        EXPECT_EQ(list.Count, top.empty() ? 0 : 1) << top;
        EXPECT_EQ(list.Lines.size(), top.empty() ? 0u : 1u) << top;
    }
}

TEST_F(UserListTest, ShoninOnlyListsApprovers) {
    TUserList list(def, dat);
    list.GroupId = 20000;
    // Only operator 10 has a non-zero SHONIN, so it alone remains.
    list.ShoninOnly = 1;
    list.Execute();
    EXPECT_EQ(list.Lines, std::vector<std::string>{"10:A"});
}

TEST_F(UserListTest, AnOlderSchemaWithoutApproverColumnsListsEveryOperator) {
    execSql(def, {"ALTER TABLE OPERATOR DROP MYNUMBER_ADM", "ALTER TABLE OPERATOR DROP SHONIN"});
    // ShoninOnly is tried both off and on. Without the SHONIN column both runs list every operator
    // and leave both flags at 0.
    for (byte shoninOnly : {byte(0), byte(1)}) {
        TUserList list(def, dat);
        list.GroupId = 20000;
        list.ShoninOnly = shoninOnly;
        list.Execute();
        EXPECT_EQ(list.Lines, (std::vector<std::string>{"10:A", "12:B"})) << int(shoninOnly);
        for (const auto& u : list.Users) {
            EXPECT_EQ(u.MYNUMBER_ADM, 0);
            EXPECT_EQ(u.SHONIN, 0);
        }
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(UserListTest, ACallersTransactionIsUsedAndLeftOpen) {
    fb::Transaction callers(def);
    callers.start();
    TUserList list(def, dat);
    // From here the list reads inside callers, so its own Transaction stays inactive and callers
    // is still active after Execute.
    list.SetTransaction(&callers, 0);
    list.GroupId = 20000;
    list.Execute();
    EXPECT_EQ(list.Count, 2);
    EXPECT_TRUE(callers.active());
    EXPECT_FALSE(list.Transaction.active());
    // Passing nullptr with -1 puts the list's own Transaction back on its SQL object.
    list.SetTransaction(nullptr, -1);
    EXPECT_EQ(list.SQLDef.transaction(), &list.Transaction);
    callers.commit();
}

TEST_F(UserListTest, AFailureIsShownWhenStartedHereAndNeverReachesTheCaller) {
    TUserList list(def, dat);
    list.GroupId = 20000;
    // Dropping the connection makes Execute fail, and the queued mrOk answers the error box it
    // shows.
    def.disconnect();
    ui->answer(mrOk);
    EXPECT_NO_THROW(list.Execute());
    // Execute swallows the error instead of throwing. It shows exactly one error box whose text
    // begins with the failure message, and leaves Count at 0.
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("ユーザーリストの取得に失敗しました。", 0), 0u) << ui->boxes()[0].text;
    EXPECT_EQ(list.Count, 0);
}

// Here the failure happens inside a transaction the caller started, so no box is shown and the
// transaction stays active for the caller to end.
TEST_F(UserListTest, AFailureInTheCallersTransactionShowsNothing) {
    // Without the level names both reads fail, inside the caller's transaction.
    execSql(def, {"ALTER TABLE LEVELNAME DROP NAME"});
    fb::Transaction callers(def);
    callers.start();
    TUserList list(def, dat);
    list.SetTransaction(&callers, 0);
    list.GroupId = 20000;
    list.TopName = "選択なし";
    EXPECT_NO_THROW(list.Execute());
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(list.Count, 0);            // not updated
    EXPECT_EQ(list.Lines.size(), 1u);    // what was made so far: the pseudo-entry
    EXPECT_TRUE(callers.active());
    // The caller ends its own transaction; the list neither committed nor rolled it back.
    callers.rollback();
}

// ---------------------------------------------------------------------------------------------

class LoginUserListTest : public UserListTest {
protected:
    // Adds logged-on rows in group 10000 for operators 10, 12 and 11, out of order, plus a group
    // 20000 row that a group 10000 query must not return. Operator 12 gets a name in group 10000
    // so its row can be named.
    void SetUp() override {
        UserListTest::SetUp();
        execSql(def, {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL) VALUES (10000, 12, 'C', 1)",
                      "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) "
                      "VALUES (100000010, 10000, 10, 'PC-A')",
                      "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) "
                      "VALUES (100000012, 10000, 12, 'PC-C')",
                      "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) "
                      "VALUES (100000011, 10000, 11, 'PC-B')",
                      "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) "
                      "VALUES (200000010, 20000, 10, 'PC-D')"});
    }
};

TEST_F(LoginUserListTest, OtherOperatorsOnOtherWorkstationsWithoutTheCallersOwnRows) {
    fb::Transaction tx(def);
    TLoginUserListOnDef list(def, tx);
    // With the last argument 0 the caller's own row is left out and the group 20000 row is
    // skipped. The rest come back sorted by operator code, each paired with its workstation name.
    list.Execute(10000, SysDef.OpCode, 0);
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"11:デモ担当者", "12:C"}));
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Users[0].PCNAME, "PC-B");
    EXPECT_EQ(list.Users[1].PCNAME, "PC-C");
    EXPECT_EQ(list.GetOpCode(1), 12);
    EXPECT_EQ(list.GetOpCode(2), 0);
    // name is pre-filled so the test can see that an out-of-range index clears it.
    std::string name = "x";
    list.GetOpName(0, name);
    EXPECT_EQ(name, "デモ担当者");
    list.GetOpName(5, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(list.GroupId, 10000);
    EXPECT_EQ(list.OpCode, SysDef.OpCode);
    // The list did not leave tx active after Execute.
    EXPECT_FALSE(tx.active());

    // With 1 the caller's own row, operator 10 here, is listed too.
    list.Execute(10000, SysDef.OpCode, 1);
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"10:デモ管理者", "11:デモ担当者", "12:C"}));
    list.Clear();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.OpCode, 0);
}

TEST_F(LoginUserListTest, AFailureIsShownAndRaised) {
    fb::Transaction tx(def);
    TLoginUserListOnDef list(def, tx);
    def.disconnect();
    ui->answer(mrOk);
    // Unlike TUserList, a failure here both shows a box and rethrows to the caller.
    EXPECT_THROW(list.Execute(10000, SysDef.OpCode, 0), std::exception);
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("ログインユーザーリストの取得に失敗しました。", 0), 0u) << ui->boxes()[0].text;
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// The classes' own constructors take the data module's connections.
TEST_F(LoginUserListTest, TheDataModulesConnectionsAreUsedByDefault) {
    // With DM unset, the default constructor refuses with logic_error.
    EXPECT_THROW(TLoginUserListOnDef{}, std::logic_error);
    auto dm = std::make_unique<TDM>();
    dm->IBDatabaseDEF.setName(sysPath);
    acctest::setDefaultParams(dm->IBDatabaseDEF);
    dm->IBDatabaseDEF.connect();
    // DM is a global pointer, set only while dm lives and cleared before dm is destroyed at the
    // end of the test.
    DM = dm.get();
    {
        // These objects live in their own block so they are destroyed while DM still points at the
        // data module whose connections they use.
        TLoginUserListOnDef logged;
        logged.Execute(10000, SysDef.OpCode, 0);
        EXPECT_EQ(logged.Count, 2);
        TUserList users;
        users.GroupId = 20000;
        users.Execute();
        EXPECT_EQ(users.Lines, (std::vector<std::string>{"10:A", "12:B"}));
        TCodeTaikeiIO io;
        // TCodeTaikeiIO's SQL object defaults to the data module's IBTransactionDEF.
        EXPECT_EQ(io.SQL.transaction(), &dm->IBTransactionDEF);
    }
    DM = nullptr;
}

} // namespace
} // namespace zr
