// The branch list and the two admission checks of the data-set information, on a real data set.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccSitenList.h"
#include "platform/fb/error.h"

namespace zr::testdm {
namespace {

constexpr std::int32_t kHolds02 = 100000010;       // branch 02 only
constexpr std::int32_t kHoldsAll = 100000011;      // every branch
constexpr std::int32_t kHolds01And02 = 100000012;  // the hospital branches, not 03

// Every test starts from a connected data set with three branches, two groups over them and three
// licensed operators; AccInf is filled by hand to agree with the ACCDEF1 row, and tests then alter
// it to try data without branch accounts or a medical corporation.
class SitenListTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // Job level 5 keeps the operator checks in force; the admission test raises it to 9, where
        // the right check admits without looking at branches.
        SysDef.JobLevel = 5;
        folder = makeDataSet("0001");
        db = folder + "/rarev.uvu";
        // Branch 02 alone has BUMEX 1 and an XSTR colour, 03 alone is of business 1 and has double
        // quotes in its name for the quoting cases; G1 holds 01 and 02, G2 holds 03.
        for (const std::string& sql : {
                 std::string("INSERT INTO ACCDEF1 (REC, ENTTEXT, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, SITEN, BUMON) "
                             "VALUES (1, '登録名', 1, 1, 'テスト商事', '2024-04-01', '2025-03-31', 1, 0)"),
                 std::string("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX, MB_JIGYOU) VALUES ('01', '本店', 0, 8)"),
                 std::string("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX, MB_JIGYOU, XSTR) VALUES ('02', '支店', 1, 8, "
                             "'COLOR=255')"),
                 std::string("INSERT INTO SISETUMST (SCODE, SNAME, BUMEX, MB_JIGYOU) VALUES ('03', '訪問\"A\"', 0, 1)"),
                 std::string("INSERT INTO SISETUGROUP (GCODE, GNAME) VALUES ('G1', '第一群')"),
                 std::string("INSERT INTO SISETUGROUP (GCODE, GNAME) VALUES ('G2', '第二群')"),
                 std::string("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G1', '01')"),
                 std::string("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G1', '02')"),
                 std::string("INSERT INTO SISETUGROUPLIST (GCODE, SCODE) VALUES ('G2', '03')"),
             })
            execSql(db, sql);
        // kHolds01And02 covers all of G1 but none of G2, which the group and business cases turn
        // on.
        license(kHolds02, {"02"});
        license(kHoldsAll, {"01", "02", "03"});
        license(kHolds01And02, {"01", "02"});
        // AccInf is reset whole so nothing from an earlier test carries in, then given branch
        // accounts (SITEN 1), data type 1 and the company name the single-company entry shows.
        AccInf = TACCINF{};
        AccInf.SITEN = 1;
        AccInf.DATATYPE = 1;
        AccInf.SHOUGOU = "テスト商事";
        AccInf.IryouHoujin = 0;
        ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    }
    void license(std::int32_t op, const std::vector<std::string>& codes) {
        for (const auto& c : codes)
            execSql(db, "INSERT INTO OPLICENSE (OPCODE, SCODE) VALUES (" + std::to_string(op) + ", '" + c + "')");
    }
    // The medical corporation's own branch "00", of the hospital business.
    void medical() {
        execSql(db, "INSERT INTO SISETUMST (SCODE, SNAME, BUMEX, MB_JIGYOU) VALUES ('00', '法人本部', 0, 8)");
        // Only kHoldsAll is licensed for 00, so kHolds01And02 holds every hospital branch except
        // the corporation's own.
        license(kHoldsAll, {"00"});
        // In these tests data type 3 together with IryouHoujin 1 is what switches the list to its
        // medical form.
        AccInf.DATATYPE = 3;
        AccInf.IryouHoujin = 1;
    }
    // A column the branch list reads taken away, the new-branch trigger and the procedures that read it
    // first.
    void dropBumex() {
        // The column is dropped last, after the trigger and procedures that refer to it, since the
        // database does not drop a column that other objects still use.
        for (const char* sql : {"DROP TRIGGER SISETUMST_AFTER_INSERT", "DROP PROCEDURE SP_ZENKURI",
                                "DROP PROCEDURE SP_MOTOIREKIN_KURIIRE", "ALTER TABLE SISETUMST DROP BUMEX"})
            execSql(db, sql);
    }
    std::string folder, db;
};

// options goes to TSitenList::Options; going by the cases, 1 adds the whole-company entry, 2
// groups or businesses, 4 branches and 8 department branches. kinds lists the expected Item kinds
// in list order.
struct ListCase {
    std::string what;
    byte options;
    std::int32_t op;
    std::vector<std::string> lines;
    std::vector<std::int32_t> kinds;
};

// The same list object is reused across cases, so each Execute must rebuild Lines, Count and Items
// rather than append to them.
void expectList(TSitenList& list, const ListCase& c) {
    SCOPED_TRACE(c.what);
    list.Options = c.options;
    list.Execute(c.op);
    EXPECT_EQ(list.Lines, c.lines);
    EXPECT_EQ(list.Count, static_cast<std::int32_t>(c.lines.size()));
    std::vector<std::int32_t> kinds;
    for (const auto& item : list.Items)
        kinds.push_back(item.Kind);
    EXPECT_EQ(kinds, c.kinds);
}

TEST_F(SitenListTest, OrdinaryDataListsWhatTheOperatorHolds) {
    TSitenList list;
    // A restricted operator sees only licensed branches; the whole-company entry needs every
    // branch and a group needs all its members. Department branches are those with BUMEX 1, so
    // option 15 lists 02 a second time, as kind 3.
    const std::vector<ListCase> cases = {
        {"branches, all", 4, -1, {"01:本店", "02:支店", "03:訪問\"A\""}, {2, 2, 2}},
        {"branches of a restricted operator", 4, kHolds02, {"02:支店"}, {2}},
        {"whole company for an operator lacking a branch", 1, kHolds02, {}, {}},
        {"whole company for an operator holding all", 1, kHoldsAll, {"法人全体"}, {0}},
        {"groups held whole", 2, kHolds01And02, {"(G1):第一群"}, {1}},
        {"everything", 15, -1,
         {"法人全体", "(G1):第一群", "(G2):第二群", "01:本店", "02:支店", "03:訪問\"A\"", "02:支店"},
         {0, 1, 1, 2, 2, 2, 3}},
        {"department branches of a restricted operator", 8, kHolds01And02, {"02:支店"}, {3}},
    };
    for (const auto& c : cases)
        expectList(list, c);

    list.Options = 4;
    list.Execute(-1);
    ASSERT_EQ(list.Items.size(), 3u);
    EXPECT_EQ(list.Items[1].BUMEX, 1);
    EXPECT_EQ(list.Items[1].Colour, 255);
    EXPECT_EQ(list.Items[0].Colour, RGBColor(128, 175, 255));   // no colour of its own
    // In ordinary data the business is 1 even though 01's MB_JIGYOU is 8.
    EXPECT_EQ(list.Items[0].Business, 1);
    EXPECT_EQ(list.OpCode, -1);
    std::string code;
    // GetSCode gives the branch code of a line by zero-based index; Count itself and -1 are out of
    // range and give an empty code.
    list.GetSCode(2, code);
    EXPECT_EQ(code, "03");
    list.GetSCode(list.Count, code);
    EXPECT_EQ(code, "");
    list.GetSCode(-1, code);
    EXPECT_EQ(code, "");

    // Quoted lines: three columns, double quotes of names turned into single ones.
    list.QuoteFormat = 1;
    expectList(list, {"quoted", 7, -1,
                      {"\"法人全体\"\t\"\"\t\"\"", "\"(G1)\"\t\"G1\"\t\"第一群\"", "\"(G2)\"\t\"G2\"\t\"第二群\"",
                       "\"01\"\t\"\"\t\"本店\"", "\"02\"\t\"\"\t\"支店\"", "\"03\"\t\"\"\t\"訪問'A'\""},
                      {0, 1, 1, 2, 2, 2}});
    // With only the whole-company option and a holding operator, quote format 1 gives a
    // comma-joined line without quotes instead of the quoted, tab-separated one.
    expectList(list, {"quoted whole company after the test of a restricted operator", 1, kHoldsAll, {"法人全体,,"}, {0}});

    // An operator who may use every facility is unrestricted whatever code is given.
    list.QuoteFormat = 0;
    // AllSisetu overrides the operator code: kHolds02 gets every branch and OpCode is reset to -1.
    SysDef.AllSisetu = 1;
    expectList(list, {"all facilities", 4, kHolds02, {"01:本店", "02:支店", "03:訪問\"A\""}, {2, 2, 2}});
    EXPECT_EQ(list.OpCode, -1);
    // None of the successful runs above may have shown a message box.
    EXPECT_TRUE(ui->boxes().empty());
}

// With SITEN 0 the branch rows and the licences play no part: the same single entry, named after
// AccInf.SHOUGOU with code " ", comes back for both operators.
TEST_F(SitenListTest, WithoutBranchAccountsTheCompanyStandsAlone) {
    AccInf.SITEN = 0;
    AccInf.BUMON = 1;
    TSitenList list;
    for (const std::int32_t op : {-1, kHolds02}) {
        expectList(list, {"branches", 4, op, {"テスト商事"}, {0}});
        EXPECT_EQ(list.Items[0].BUMEX, 1);
        EXPECT_EQ(list.Items[0].Code, " ");
        expectList(list, {"whole and branches", 5, op, {"テスト商事"}, {0}});
        expectList(list, {"groups", 2, op, {}, {}});
        // Department branches: the company stands alone again, without the department flag.
        expectList(list, {"department branches", 8, op, {"テスト商事"}, {0}});
        EXPECT_EQ(list.Items[0].BUMEX, 0);
        EXPECT_EQ(list.Items[0].Business, 1);
    }
    // A medical corporation without branch accounts: one entry, of no business.
    AccInf.DATATYPE = 3;
    AccInf.IryouHoujin = 1;
    for (const std::int32_t op : {-1, kHolds02}) {
        expectList(list, {"medical, branches", 4, op, {"テスト商事"}, {0}});
        EXPECT_EQ(list.Items[0].Business, 0);
        EXPECT_EQ(list.Items[0].BUMEX, 0);
    }
}

TEST_F(SitenListTest, MedicalCorporationsListBusinessesAndKeepBranch00OnlyOnRequest) {
    medical();
    TSitenList list;
    // WithGroups 0 makes option 2 list businesses (kind 1) in place of groups.
    list.WithGroups = 0;
    // "00" counts for no business: the operator holding 01 and 02 holds the whole hospital business.
    expectList(list, {"businesses held whole", 2, kHolds01And02, {"病院・診療所"}, {1}});
    EXPECT_EQ(list.Items[0].Business, 8);
    // Unrestricted, both businesses appear: the hospital business 8 and the other one from 03's
    // business 1.
    expectList(list, {"businesses, all", 2, -1, {"病院・診療所", "その他の事業"}, {1, 1}});
    list.WithGroups = 1;
    // WithGroups 1 appends the held groups as kind 5 after the businesses, with Business 0; G2 is
    // missing because kHolds01And02 lacks 03.
    expectList(list, {"businesses and groups", 2, kHolds01And02, {"病院・診療所", "(G1):第一群"}, {1, 5}});
    EXPECT_EQ(list.Items[1].Business, 0);

    // Branch 00 is listed first by default, as an ordinary branch of kind 2.
    expectList(list, {"branches with 00", 4, -1, {"00:法人本部", "01:本店", "02:支店", "03:訪問\"A\""}, {2, 2, 2, 2}});
    EXPECT_EQ(list.Items[3].Business, 1);
    list.With00 = 0;
    expectList(list, {"branches without 00", 4, -1, {"01:本店", "02:支店", "03:訪問\"A\""}, {2, 2, 2}});
    // JigyouFilter 8 keeps only branches whose MB_JIGYOU is 8, dropping 03; it is reset so later
    // cases see every business.
    list.JigyouFilter = 8;
    expectList(list, {"hospital branches", 4, -1, {"01:本店", "02:支店"}, {2, 2}});
    list.JigyouFilter = 0;

    list.QuoteFormat = 1;
    // In a medical corporation the whole entry depends on holding 00: kHoldsAll has it, while
    // kHolds01And02 does not and gets an empty list.
    expectList(list, {"whole entry, quoted", 1, kHoldsAll, {"\"法人全体\"\t\"\"\t\"\""}, {0}});
    EXPECT_EQ(list.Items[0].Business, 0);
    list.QuoteFormat = 0;
    expectList(list, {"whole entry, operator lacking 00", 1, kHolds01And02, {}, {}});
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SitenListTest, AFailingQueryIsReportedAndRaised) {
    // The column is removed while disconnected and the data set reconnected, so the query meets
    // the changed table.
    dm->AccDatDisconnect(folder, 0, 0);
    dropBumex();
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    TSitenList list;
    list.Options = 4;
    // One OK is queued for the error box Execute shows before throwing.
    ui->answer(mrOk);
    EXPECT_THROW(list.Execute(-1), fb::FbError);
    ASSERT_TRUE(IsOneBox(*ui, {}));
    // rfind from position 0 checks that the box text starts with the message.
    EXPECT_EQ(ui->boxes()[0].text.rfind("支店リストの取得に失敗しました。", 0), 0u);
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    // Inside a caller's transaction the caller reports.
    dm->IBTransactionDAT.start();
    EXPECT_THROW(list.Execute(-1), fb::FbError);
    EXPECT_EQ(ui->boxes().size(), 1u);
    dm->IBTransactionDAT.rollback();
}

// ---- admission checks -----------------------------------------------------------------------------

TEST_F(SitenListTest, UseRightsNeedEveryBranchOfTheDataSet) {
    // The right check opens the data set itself, so the fixture's connection is closed first;
    // every check below must end disconnected.
    dm->AccDatDisconnect(folder, 0, 0);
    // OPDEFSISETU gives kHolds02 and kHoldsAll the usual branch 02; kHolds01And02 gets none.
    for (const std::int32_t op : {kHolds02, kHoldsAll})
        execSql(db, "INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (" + std::to_string(op) + ", '02')");
    TDataInfomation info;

    SysDef.OpCode = kHoldsAll;
    EXPECT_TRUE(info.IsDataSiyouKengen(folder));
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());

    // Lacking a branch, or without a usual branch at all: refused with the box.
    for (const std::int32_t op : {kHolds02, kHolds01And02}) {
        // kHolds02 has a usual branch but lacks 01 and 03; kHolds01And02 holds those but has no
        // usual branch. Both are refused with the same information box.
        SCOPED_TRACE(op);
        ui->clear();
        SysDef.OpCode = op;
        ui->answer(mrOk);
        EXPECT_FALSE(info.IsDataSiyouKengen(folder));
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2}));
        const auto& box = ui->boxes()[0];
        EXPECT_EQ(box.message2.DlgType, MsgDlgType::Information);
        EXPECT_EQ(box.message2.Lines[0].Text, "このデータを扱う権限がありません、他のデータを選択して下さい。");
        EXPECT_EQ(box.message2.Lines[1].Text, "");
        EXPECT_EQ(box.message2.Lines[3].Text, "権限を付与するには管理者でログインし、「オペレータ登録」より"
                                              "[選択中のデータを処理します]にチェックを入れて下さい。");
        EXPECT_FALSE(dm->IBDatabaseDAT.connected());
    }

    // No question where there is no data set, or for an operator who may use every facility.
    ui->clear();
    SysDef.OpCode = kHolds02;
    // A folder without a data set is admitted without asking, while an empty path is refused.
    EXPECT_TRUE(info.IsDataSiyouKengen(sysDir + "/none"));
    EXPECT_FALSE(info.IsDataSiyouKengen(""));
    // Job level 9 admits kHolds02, which lacks branches, without any box.
    SysDef.JobLevel = 9;
    EXPECT_TRUE(info.IsDataSiyouKengen(folder));
    EXPECT_TRUE(ui->boxes().empty());

    // A failure after the usual branch was found refuses instead of admitting.
    SysDef.JobLevel = 5;
    SysDef.OpCode = kHoldsAll;
    // Dropping BUMEX makes the branch list fail after the usual branch has been read; two OKs are
    // queued, one for each error box.
    dropBumex();
    ui->answer(mrOk).answer(mrOk);
    EXPECT_FALSE(info.IsDataSiyouKengen(folder));
    // The branch list reports its own failure, then the check reports that it could not answer.
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].text.rfind("支店リストの取得に失敗しました。", 0), 0u);
    EXPECT_EQ(ui->boxes()[1].text.rfind("データ使用権限の問い合わせに失敗しました。", 0), 0u);
    for (const auto& box : ui->boxes())
        EXPECT_EQ(box.type, MsgDlgType::Error);
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());
}

TEST_F(SitenListTest, PasswordAdmissionAsksForTheDataPassword) {
    // The rows are written while disconnected; the password is stored in ACCREG under 基本設定 and
    // データパスワード as a 文字 value.
    dm->AccDatDisconnect(folder, 0, 0);
    execSql(db, "UPDATE ACCVERSION SET MAJOR=6");
    execSql(db, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', 'データパスワード', '文字', 'pw')");
    TDataInfomation info;
    // A correct first answer admits after the single input box.
    ui->answerInput("pw");
    EXPECT_TRUE(info.IsDataPasswordAuth(folder));
    EXPECT_EQ(ui->boxes().size(), 1u);

    ui->clear();
    // Three wrong answers end the asking: three input boxes, then the MessageBox2 refusal as the
    // fourth box, answered with OK.
    ui->answerInput("a").answerInput("b").answerInput("c").answer(mrOk);
    EXPECT_FALSE(info.IsDataPasswordAuth(folder));
    ASSERT_EQ(ui->boxes().size(), 4u);
    const auto& box = ui->boxes()[3];
    EXPECT_EQ(box.kind, BoxKind::MessageBox2);
    EXPECT_EQ(box.message2.Lines[0].Text, "このデータに設定されている「パスワード」と一致しませんでした。");
    EXPECT_EQ(box.message2.Lines[3].Text, "他のデータを選択して下さい。");
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());

    ui->clear();
    // As with the right check, a missing data set admits and an empty path refuses, both without
    // any box.
    EXPECT_TRUE(info.IsDataPasswordAuth(sysDir + "/none"));
    EXPECT_FALSE(info.IsDataPasswordAuth(""));
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm
