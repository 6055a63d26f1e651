// The journal writer against a real data-set database: checks, writes through the journal procedures,
// delete and undelete, reading back, the accounts of a branch and the bounded retry on lock conflicts.
#include "data/z5SiwakeIO.h"

#include "data/uAccTaxCmp.h"
#include "platform/fb/environment.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "z5SiwakeIO_testdb.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace zr {
namespace {

using acctest::execSql;
using acctest::queryColumn;

// Builds the encoded dates that the tests use for the period bounds set in SetUp and for entry
// dates.
TDate ymd(int y, int m, int d) { return date::encode(y, m, d); }
// Currency carries four decimal places, so yen(100000) is 1,000,000,000 units; SQL that casts the
// stored KINGAKU to INTEGER reads it back as 100000.
constexpr Currency yen(std::int64_t v) { return v * 10000; }

// Each test starts from branch "00" with eight account rows and a period from 2024-04-01 to
// 2025-03-31. The fixture writer w is bound to tx, and its retry pause records each attempt
// number.
class SiwakeTest : public acctest::AccDbTest {
protected:
    // The AccInf and SysDef globals set here are read by the writer's checks. Tests that change
    // them either restore them or rely on this SetUp running again.
    void SetUp() override {
        AccDbTest::SetUp();
        // Branch "00": cash (no sub-accounts), buildings with two sub-accounts, machinery with a
        // department, input tax and the sundry account. The new-branch trigger gives the branch a row
        // for every account; the branch keeps only these.
        execSql(dat, {"INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('00', '本社')",
                      "DELETE FROM KAMOKU_SZ WHERE SCODE='00'",
                      "INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('01', '営業部')",
                      "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1401', '01', '本社ビル')",
                      "INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1401', '02', '倉庫')",
                      "UPDATE KAMOKUMST SET FUN_LCODE=7, FUN_RCODE=8 WHERE KCODE='1401'",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1111', ' ', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1401', ' ', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1401', '01', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1401', '02', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1403', ' ', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1403', ' ', '01')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '1511', ' ', ' ')",
                      "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES ('00', '9999', ' ', ' ')"});
        // The checks refuse dates outside KISHU..KIMATU or before KAISI; the "after the period"
        // and "before the data start" cases depend on these three values.
        AccInf.KISHU = ymd(2024, 4, 1);
        AccInf.KIMATU = ymd(2025, 3, 31);
        AccInf.KAISI = ymd(2024, 4, 1);
        AccInf.SIME = 99;
        AccInf.DATATYPE = 1;
        // This version is high enough for branch line numbers; OlderDataAnswersNoBranchNumber
        // lowers it to 6.0.3, and SITREC then comes back as 0.
        AccInf.VerMajor = 12;
        // The tests use user code 111 for cash and 151 for input tax, and the branch's account
        // list shows 999 as its last account.
        AccInf.SysUSERCODE[0] = "111";
        AccInf.SysUSERCODE[1] = "151";
        AccInf.SysUSERCODE[2] = "251";
        AccInf.SysUSERCODE[3] = "999";
        AccInf.TaxRateUse = {1, 1, 1, 1, 1};
        // The rate list is loaded after AccInf is filled; a test that changes the data version
        // must reload it, as OlderDataAnswersNoBranchNumber does.
        uAccTaxCmp::LoadZeiRituList();
        // Without a transaction the writer throws std::logic_error instead of writing
        // (NoTransactionIsAnErrorNotACrash).
        w.SetTransaction(tx);
        // The lock tests compare pauses with {1, 2, 3} or {1}. onPause lets a test end the
        // blocking transaction during a pause, so that the next attempt can succeed.
        w.LockRetryPause = [this](std::int32_t attempt) {
            pauses.push_back(attempt);
            if (onPause)
                onPause();
        };
    }
    // A test that fails with tx still open would otherwise carry its uncommitted rows into the
    // base class teardown.
    void TearDown() override {
        if (tx.active())
            tx.rollback();
        AccDbTest::TearDown();
    }

    // A valid entry: buildings (本社ビル) against cash, 100,000 yen on 2024-05-10 in branch "00".
    TSWKREC entry() {
        // The second argument is 0 here; ABlankEntryTakesTheRateOfItsDate shows that 1 sets
        // TAISHAKU and KESSAN to 1.
        TSWKREC e;
        w.InitSwkRec(e, 0, ymd(2024, 5, 10));
        e.SCODE = "00";
        // User code 401 resolves to account 1401, which has the sub-accounts 01 and 02, so the
        // debit must name one of them.
        e.Kari.USERCODE = "401";
        e.Kari.HCODE = "01";
        e.Kasi.USERCODE = "111";
        e.KINGAKU = yen(100000);
        // The tab and CR LF are there to show that TestSiwake strips control characters: the
        // completed text has neither.
        e.TEKTEXT = "備品\t購入\r\n";
        return e;
    }

    // Checks and writes an entry in its own committed transaction; its REC.
    std::int32_t store(TSWKREC e) {
        std::int32_t no = 0;
        std::string msg;
        w.AutoCommit = true;
        EXPECT_TRUE(w.TestSiwake(e, no, msg)) << no << " " << msg;
        w.AutoCommit = true;
        return w.PutSiwake(e);
    }

    // The writer shares this transaction with the tests, which check tx.active() to see whether an
    // AutoCommit call both started and ended it.
    fb::Transaction tx{dat};
    TSiwakeWrite w;
    std::vector<std::int32_t> pauses;
    std::function<void()> onPause;
};

// Checks a passing entry, which is completed from the branch's accounts.
TEST_F(SiwakeTest, APassingEntryIsCompletedFromItsAccounts) {
    TSWKREC e = entry();
    std::int32_t no = -1;
    std::string msg = "x";
    w.AutoCommit = true;
    ASSERT_TRUE(w.TestSiwake(e, no, msg)) << msg;
    EXPECT_EQ(no, 0);
    EXPECT_EQ(msg, "");
    // TestSiwake started and committed a transaction of its own and then cleared AutoCommit.
    EXPECT_FALSE(tx.active());   // AutoCommit: started and committed
    EXPECT_FALSE(w.AutoCommit);
    // Month cells count from the period start: April 2024 is cell 1, so 2024-05-10 lands in cell
    // 2.
    EXPECT_EQ(e.MNUM, 2);
    EXPECT_EQ(e.Kari.KGROUP, "1401");
    EXPECT_EQ(e.Kari.KNAME, "建物");
    EXPECT_EQ(e.Kari.HNAME, "本社ビル");
    // SIKIN takes the FUN_LCODE of 7 that SetUp gave account 1401.
    EXPECT_EQ(e.Kari.SIKIN, 7);
    EXPECT_EQ(e.Kasi.KGROUP, "1110");
    EXPECT_EQ(e.Kasi.KNAME, "現金");
    EXPECT_EQ(e.Kasi.HCODE, " ");   // no sub-account given: a single blank
    // The debit tax code stays at the 910 that InitSwkRec set, because the check does not replace
    // it.
    EXPECT_EQ(e.Kari.TAXCODE, 910);
    EXPECT_EQ(e.TEKTEXT, "備品購入");
}

// errorNo 0 marks a passing case whose message must be empty; the cases named "import" use
// MessageMode 1 and expect other wording for the same error number.
struct CheckCase {
    const char* name;
    std::function<void(TSWKREC&, TSiwakeWrite&)> change;
    byte mode;
    std::int32_t errorNo;
    std::string message;
};

TEST_F(SiwakeTest, ChecksRefuseWithTheTextOfTheMessageMode) {
    // Audit lock on, job level 5, and a CTIME after the entry date make the entry count as
    // audited. The passing variants lift this with JobLevel 9 or Jimusho 1.
    auto auditor = [](TSWKREC& e, TSiwakeWrite&) {
        AccInf.KANSA_LOCK = 1;
        SysDef.JobLevel = 5;
        e.CTIME = ymd(2024, 5, 11);
    };
    const std::vector<CheckCase> cases{
        {"after the period", [](TSWKREC& e, TSiwakeWrite&) { e.HIZUKE = ymd(2025, 4, 1); }, 0, 1,
         "日付が会計期間外または、決算区分の指定が不正です。"},
        {"after the period, import", [](TSWKREC& e, TSiwakeWrite&) { e.HIZUKE = ymd(2025, 4, 1); }, 1, 1,
         "日付が会計期間外または、決算区分の設定が不正です。"},
        {"before the data start", [](TSWKREC& e, TSiwakeWrite&) { AccInf.KAISI = ymd(2024, 6, 1); }, 0, 1,
         "日付が会計期間外または、決算区分の指定が不正です。"},
        {"audited", auditor, 0, 2, "監査済みの仕訳は訂正できません。"},
        {"audited, import", auditor, 1, 2, "監査済みの仕訳が設定されました。"},
        {"audited date", [](TSWKREC& e, TSiwakeWrite&) {
             // The entry date 2024-05-10 lies before both audit dates, and job level 1 does not
             // lift the lock, so the check answers 3.
             AccInf.KANSA_LOCK = 1; AccInf.KANSA_DATE = ymd(2024, 6, 1); AccInf.KANSA_FIXDATE = ymd(2024, 5, 31);
             SysDef.JobLevel = 1; }, 0, 3, "監査済みの日付は入力できません。"},
        {"approved", [](TSWKREC& e, TSiwakeWrite&) { e.SHONIN_HIZUKE = ymd(2024, 5, 12); }, 1, 40,
         "承認済みの仕訳が設定されました。"},
        {"individual cost unknown", [](TSWKREC& e, TSiwakeWrite&) {
             // A one-digit individual-cost code of 7 is not in GenkaList, and the configured name
             // "工事" appears in the message. The passing variant supplies "0007" for SNUM 7.
             AccInf.KobetuGenka = 1; AccInf.KobetuGenkaKeta = 1; AccInf.KobetuGenkaName = "工事"; e.SNUM = 7; },
         0, 4, "工事コードが見つかりません。"},
        {"no branch", [](TSWKREC& e, TSiwakeWrite&) { AccInf.SITEN = 1; e.SCODE = " "; }, 0, 5,
         "本・支店コードが不正です。データを選択し直してください。"},
        {"no facility, medical", [](TSWKREC& e, TSiwakeWrite&) {
             // DATATYPE 3 changes only the wording, from branch to facility; the error number
             // stays 5.
             AccInf.SITEN = 1; AccInf.DATATYPE = 3; e.SCODE = ""; }, 0, 5,
         "施設コードが不正です。データを選択し直してください。"},
        {"unknown debit account", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.USERCODE = "777"; }, 0, 11,
         "借方の科目コードが見つかりません。"},
        {"debit code over 6 bytes", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.USERCODE = "4010000"; }, 1, 11,
         "借方の科目コードの設定が不正です。"},
        {"missing sub-account, import", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.HCODE = ""; }, 1, 11,
         "借方の補助コードの設定が不正です。"},
        {"missing sub-account", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.HCODE = ""; }, 0, 11,
         "借方の補助コードを入力してください。"},
        {"missing department", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.USERCODE = "403"; e.Kari.HCODE = ""; }, 0,
         11, "借方の部門コードが見つかりません。"},
        {"debit tax code unknown", [](TSWKREC& e, TSiwakeWrite&) { e.Kari.TAXCODE = 999; }, 0, 12,
         "借方の消費税コードを確認してください。"},
        {"input tax with a sales code", [](TSWKREC& e, TSiwakeWrite&) {
             // Input tax (151) with tax code 110 is refused with 13, which differs from the 12
             // given for an unknown tax code.
             e.Kari.USERCODE = "151"; e.Kari.HCODE = ""; e.Kari.TAXCODE = 110; }, 0, 13,
         "仮払消費税の税コードは[700番台,810,910]を使用してください。"},
        {"unknown credit account", [](TSWKREC& e, TSiwakeWrite&) { e.Kasi.USERCODE = "888"; }, 0, 21,
         "貸方の科目コードが見つかりません。"},
        {"credit tax code unknown, import", [](TSWKREC& e, TSiwakeWrite&) { e.Kasi.TAXCODE = 5; }, 1, 22,
         "貸方の消費税コードの設定が不正です。"},
        {"amount 0", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = 0; }, 0, 31, "金額を入力してください。"},
        {"amount 0, import", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = 0; }, 1, 31,
         "金額の設定が不正です。（０円 または null）"},
        {"amount -5", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = yen(-5); }, 0, 31,
         "マイナス金額は入力できません。"},
        {"amount 10,000,000,000", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = yen(10000000000LL); }, 0, 31,
         "金額桁数がオーバーしています。"},
        {"amount 10,000,000,000, import", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = yen(10000000000LL); }, 1,
         31, "金額の設定が不正です。（桁数オーバー）"},
        // Passing variants
        {"amount 9,999,999,999", [](TSWKREC& e, TSiwakeWrite&) { e.KINGAKU = yen(9999999999LL); }, 0, 0, ""},
        {"amount 0 without the amount check", [](TSWKREC& e, TSiwakeWrite& w) { e.KINGAKU = 0; w.CheckFlags[3] = 0; },
         0, 0, ""},
        {"audited, administrator", [&](TSWKREC& e, TSiwakeWrite& w) { auditor(e, w); SysDef.JobLevel = 9; }, 0, 0,
         ""},
        {"audited, office operator", [&](TSWKREC& e, TSiwakeWrite& w) { auditor(e, w); SysDef.Jimusho = 1; }, 0, 0,
         ""},
        {"individual cost known", [](TSWKREC& e, TSiwakeWrite& w) {
             AccInf.KobetuGenka = 1; AccInf.KobetuGenkaKeta = 1; e.SNUM = 7;
             w.GenkaList = {{"0007", "工事A"}}; w.GenkaCount = 1; }, 0, 0, ""},
        {"department given", [](TSWKREC& e, TSiwakeWrite&) {
             e.Kari.USERCODE = "403"; e.Kari.HCODE = ""; e.Kari.BCODE = "01"; }, 0, 0, ""},
    };
    // Cases change the AccInf and SysDef globals, so both are copied before each case and restored
    // after it. A new writer per case keeps the CheckFlags and GenkaList changes from leaking into
    // later cases.
    for (const CheckCase& c : cases) {
        const TSystemDef sysDef = SysDef;
        const TACCINF accInf = AccInf;
        TSiwakeWrite writer;
        writer.SetTransaction(tx);
        writer.MessageMode = c.mode;
        TSWKREC e = entry();
        c.change(e, writer);
        std::int32_t no = -1;
        std::string msg;
        writer.AutoCommit = true;
        // TestSiwake returns true exactly when the error number is 0.
        EXPECT_EQ(writer.TestSiwake(e, no, msg), c.errorNo == 0) << c.name;
        EXPECT_EQ(no, c.errorNo) << c.name;
        EXPECT_EQ(msg, c.message) << c.name;
        // Every check, passing or failing, ends the AutoCommit transaction it started.
        EXPECT_FALSE(tx.active()) << c.name;
        SysDef = sysDef;
        AccInf = accInf;
    }
}

// A writer told that the accounts stay as they are answers each check of a series of entries over
// several accounts, sub-accounts and departments as a writer fresh for that entry does.
TEST_F(SiwakeTest, AWriterOverStableAccountsChecksEachEntryAsAFreshOne) {
    // Checks that a writer told the accounts stay as they are gives the same answers as a fresh
    // writer.
    struct Series {
        const char* name;
        std::function<void(TSWKREC&)> change;
        std::int32_t errorNo;
    };
    const Series series[] = {
        {"passing", [](TSWKREC&) {}, 0},
        {"missing sub-account", [](TSWKREC& e) { e.Kari.HCODE = ""; }, 11},
        {"missing department", [](TSWKREC& e) { e.Kari.USERCODE = "403"; e.Kari.HCODE = ""; }, 11},
        {"department given", [](TSWKREC& e) { e.Kari.USERCODE = "403"; e.Kari.HCODE = ""; e.Kari.BCODE = "01"; }, 0},
        {"missing sub-account again", [](TSWKREC& e) { e.Kari.HCODE = ""; }, 11},
        {"passing again", [](TSWKREC&) {}, 0},
        {"accounts swapped", [](TSWKREC& e) {
             e.Kari.USERCODE = "111"; e.Kari.HCODE = ""; e.Kasi.USERCODE = "401"; e.Kasi.HCODE = "01"; }, 0},
        {"missing sub-account on the credit side", [](TSWKREC& e) {
             e.Kari.USERCODE = "111"; e.Kari.HCODE = ""; e.Kasi.USERCODE = "401"; e.Kasi.HCODE = ""; }, 21},
    };
    // One writer with StableAccounts serves the whole series, while a new writer is made for each
    // step. The order of the series mixes accounts with sub-accounts and departments, so a cached
    // account from the previous step would give a different answer.
    TSiwakeWrite stable;
    stable.SetTransaction(tx);
    stable.StableAccounts = true;
    stable.AutoCommit = true;
    for (const Series& c : series) {
        SCOPED_TRACE(c.name);
        TSiwakeWrite fresh;
        fresh.SetTransaction(tx);
        fresh.AutoCommit = true;
        if (!tx.active())
            tx.start();   // the entries read their rate; each check commits what it started
        TSWKREC a = entry(), b = entry();
        c.change(a);
        c.change(b);
        std::int32_t noA = -1, noB = -1;
        std::string msgA, msgB;
        EXPECT_EQ(stable.TestSiwake(a, noA, msgA), c.errorNo == 0);
        EXPECT_EQ(fresh.TestSiwake(b, noB, msgB), c.errorNo == 0);
        EXPECT_EQ(noA, c.errorNo);
        EXPECT_EQ(noA, noB);
        EXPECT_EQ(msgA, msgB);
        // What the checks complete from the accounts.
        for (const auto& [x, y] : {std::pair{&a.Kari, &b.Kari}, std::pair{&a.Kasi, &b.Kasi}}) {
            EXPECT_EQ(x->KGROUP, y->KGROUP);
            EXPECT_EQ(x->KNAME, y->KNAME);
            EXPECT_EQ(x->HNAME, y->HNAME);
            EXPECT_EQ(x->BNAME, y->BNAME);
            EXPECT_EQ(x->SIKIN, y->SIKIN);
            EXPECT_EQ(x->HCODE, y->HCODE);
        }
        // The account each writer last read must also agree, not only the completed entry.
        EXPECT_EQ(stable.Kamoku.KNAME, fresh.Kamoku.KNAME);
        EXPECT_EQ(stable.Kamoku.HCODE, fresh.Kamoku.HCODE);
    }
}

// A settlement entry dated on KIMATU goes to cell 16, not to the month cell of March.
TEST_F(SiwakeTest, ASettlementEntryOnThePeriodEndTakesCell16) {
    TSWKREC e = entry();
    e.KESSAN = 1;
    e.HIZUKE = AccInf.KIMATU;
    std::int32_t no = 0;
    std::string msg;
    w.AutoCommit = true;
    EXPECT_TRUE(w.TestSiwake(e, no, msg)) << msg;
    EXPECT_EQ(e.MNUM, 16);
}

// Checks an insert, which writes two rows, and reads the entry back.
TEST_F(SiwakeTest, InsertWritesTwoRowsAndReadsBack) {
    TSWKREC e = entry();
    std::int32_t no = 0;
    std::string msg;
    w.AutoCommit = true;
    ASSERT_TRUE(w.TestSiwake(e, no, msg));
    w.AutoCommit = true;
    const std::int32_t rec = w.PutSiwake(e);
    EXPECT_GT(rec, 0);
    EXPECT_EQ(e.REC, rec);
    // A new entry's number equals its entry record; SDAYNUM 1 and SITREC 1 because it is the first
    // entry of its day and of branch "00".
    EXPECT_EQ(e.SWKNO, e.SWKREC);
    EXPECT_EQ(e.SDAYNUM, 1);
    EXPECT_EQ(e.SITREC, 1);
    EXPECT_FALSE(tx.active());
    // Row 1 is the debit and row 2 the credit, and each row names the other side's account in
    // R_KCODE. Only the debit has the sub-account 01; the credit's HCODE is a single blank.
    EXPECT_EQ(queryColumn(dat, "SELECT TAISHAKU || ' ' || KCODE || ' ' || R_KCODE || ' ' || HCODE || ' ' || "
                               "CAST(KINGAKU AS INTEGER) || ' ' || OPCODE FROM SIWAKE WHERE SWKREC=" +
                                   std::to_string(e.SWKREC) + " ORDER BY TAISHAKU"),
              (std::vector<std::string>{"1 1401 1111 01 100000 100000010", "2 1111 1401   100000 100000010"}));

    // Both ways of reading, true and false, must return the same completed fields, account names
    // included.
    for (bool view : {true, false}) {
        TSWKREC back;
        w.AutoCommit = true;
        ASSERT_TRUE(w.GetSiwake(rec, back, view));
        EXPECT_EQ(back.REC, rec);
        EXPECT_EQ(back.SWKREC, e.SWKREC);
        EXPECT_EQ(back.HIZUKE, ymd(2024, 5, 10));
        EXPECT_EQ(back.Kari.USERCODE, "401");
        EXPECT_EQ(back.Kari.KNAME, "建物");
        EXPECT_EQ(back.Kari.HNAME, "本社ビル");
        EXPECT_EQ(back.Kasi.USERCODE, "111");
        EXPECT_EQ(back.KINGAKU, yen(100000));
        EXPECT_EQ(back.TEKTEXT, "備品購入");
        EXPECT_EQ(back.Kari.RateNo, back.OLDRATE);
        EXPECT_EQ(back.SHONIN_HIZUKE, 0);
    }
    // A missing REC returns false and leaves a blank record: REC 0 and the default tax code 910.
    TSWKREC none;
    w.AutoCommit = true;
    EXPECT_FALSE(w.GetSiwake(rec + 100, none, true));
    EXPECT_EQ(none.REC, 0);
    EXPECT_EQ(none.Kari.TAXCODE, 910);
}

// A new entry takes its branch's highest line number plus one, whatever other branches hold and past
// lines without a number; the engine reads that number from the top of the branch's index entries
// rather than from every line of the branch.
TEST_F(SiwakeTest, NewEntryNumbersFollowItsBranchsHighestLine) {
    // Lines already there, one row per side: branch "00" up to 9, "01" only unnumbered ones, "02" up to
    // 30 (above every line of "00"), " " up to 2.
    struct Line {
        const char* scode;
        const char* sitrec;
    };
    // "NULL" is spliced into the SQL unquoted, so those lines have no line number. Branch "02"
    // holds 30 before 12 so that the insert order cannot stand in for the maximum.
    const Line lines[] = {{"00", "4"}, {"00", "9"}, {"00", "NULL"}, {"01", "NULL"}, {"02", "30"}, {"02", "12"},
                          {" ", "2"}};
    std::vector<std::string> inserts;
    int no = 500;
    for (const Line& l : lines) {
        ++no;
        for (int side = 1; side <= 2; ++side)
            inserts.push_back("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, "
                              "SDAYNUM, SCODE, SITREC, KCODE, HCODE, BCODE, R_KCODE, R_HCODE, R_BCODE, KINGAKU) "
                              "VALUES (" + std::to_string(2 * no - 2 + side) + ", " + std::to_string(no) + ", " +
                              std::to_string(no) + ", 0, " + std::to_string(side) + ", '2024-05-01', 2, 0, " +
                              std::to_string(no) + ", '" + l.scode + "', " + l.sitrec +
                              ", '1111', ' ', ' ', '1511', ' ', ' ', 1000)");
    }
    execSql(dat, inserts);

    struct Case {
        const char* scode;
        std::int32_t first, second;   // line numbers of two entries put one after the other
    };
    // Expected values: "00" has 9 as its highest, so 10 and 11; "01" has only unnumbered lines, so
    // it starts at 1; "02" goes past 30; " " goes past 2; "03" has no lines and starts at 1.
    const Case cases[] = {{"00", 10, 11}, {"01", 1, 2}, {"02", 31, 32}, {" ", 3, 4}, {"03", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("branch '") + c.scode + "'");
        for (const std::int32_t expected : {c.first, c.second}) {
            TSWKREC e = entry();
            e.SCODE = c.scode;
            w.AutoCommit = true;
            ASSERT_GT(w.PutSiwake(e), 0);
            EXPECT_EQ(e.SITREC, expected);
            // Both rows of the entry must carry the same branch and line number.
            EXPECT_EQ(queryColumn(dat, "SELECT SCODE || ':' || SITREC FROM SIWAKE WHERE SWKREC=" +
                                           std::to_string(e.SWKREC) + " ORDER BY TAISHAKU"),
                      std::vector<std::string>(2, std::string(c.scode) + ":" + std::to_string(expected)));
        }
    }

    // The engine's plan for that number walks the branch's index from its top.
    QProcess isql;
    isql.setProcessEnvironment(fb::toolEnvironment("CORVEL", "tamrox"));
    // PLANONLY makes isql print the engine's plan for the query without running it. The query is
    // the numbering rule for branch "00".
    isql.start(QString::fromStdString(fb::isqlPath()), {"-q", "-ch", "SJIS_0208", QString::fromStdString(dataPath)});
    isql.write("SET PLANONLY ON;\nSELECT COALESCE(MAX(SITREC), 0) + 1 FROM SIWAKE WHERE SCODE = '00';\n");
    isql.closeWriteChannel();
    // The process gets up to 120,000 ms to finish.
    ASSERT_TRUE(isql.waitForFinished(120000));
    EXPECT_EQ(isql.readAllStandardOutput().trimmed().toStdString(), "PLAN (SIWAKE ORDER SIWAKE_SCODE_SITREC)")
        << isql.readAllStandardError().toStdString();
}

// Checks that data of the older version 6.0.3 gets no branch line number.
TEST_F(SiwakeTest, OlderDataAnswersNoBranchNumber) {
    AccInf.VerMajor = 6;
    AccInf.VerMinor1 = 0;
    AccInf.VerMinor2 = 3;
    uAccTaxCmp::LoadZeiRituList();
    TSWKREC e = entry();
    e.SITREC = 99;
    w.AutoCommit = true;
    EXPECT_GT(w.PutSiwake(e), 0);
    // The SITREC of 99 passed in is overwritten with 0, not kept.
    EXPECT_EQ(e.SITREC, 0);
}

// Checks that an update rewrites the entry, and passes on the stored procedure's refusal when the
// entry has changed or is gone.
TEST_F(SiwakeTest, UpdateRewritesTheEntryOrPassesTheProceduresRefusalOn) {
    TSWKREC e = entry();
    const std::int32_t rec = store(e);
    TSWKREC got;
    w.AutoCommit = true;
    ASSERT_TRUE(w.GetSiwake(rec, got, true));
    got.KINGAKU = yen(2500);
    got.Kari.HCODE = "02";
    std::int32_t no = 0;
    std::string msg;
    w.AutoCommit = true;
    ASSERT_TRUE(w.TestSiwake(got, no, msg)) << msg;
    // Switching the sub-account from 01 to 02 changes the completed name as well.
    EXPECT_EQ(got.Kari.HNAME, "倉庫");   // the sub-account changed: its name follows
    const TSWKREC before = got;
    w.AutoCommit = true;
    // An update answers 0, where an insert answers the new REC.
    EXPECT_EQ(w.PutSiwake(got), 0);
    // A changed booking keeps the old lines as history and takes the lines of the next entry number.
    EXPECT_NE(got.REC, rec);
    EXPECT_EQ(got.REC, 2 * got.SWKREC - 1);
    // The old debit line stays with DELFLG 2 and its old amount and name; the new line is live
    // with DELFLG 0.
    EXPECT_EQ(queryColumn(dat, "SELECT REC || ' ' || CAST(KINGAKU AS INTEGER) || ' ' || HNAME || ' ' || DELFLG "
                               "FROM SIWAKE WHERE TAISHAKU=1 AND REC IN (" + std::to_string(rec) + "," +
                                   std::to_string(got.REC) + ") ORDER BY REC"),
              (std::vector<std::string>{std::to_string(rec) + " 100000 本社ビル 2",
                                        std::to_string(got.REC) + " 2500 倉庫 0"}));

    // Changed meanwhile (a copy read before the change): -2, nothing written, and the copy learns
    // the entry's current line.
    TSWKREC stale = before;
    stale.KINGAKU = yen(7);
    w.AutoCommit = true;
    // The stale copy still holds the old REC, so the write answers -2 and the copy is moved to the
    // current line, got.REC.
    EXPECT_EQ(w.PutSiwake(stale), -2);
    EXPECT_EQ(stale.REC, got.REC);
    // Deleted meanwhile: -1 and nothing is written.
    w.AutoCommit = true;
    // Deleting answers 1 for the one entry it marks.
    EXPECT_EQ(w.DeleteSiwake(got.SWKREC), 1);
    got.KINGAKU = yen(9);
    w.AutoCommit = true;
    EXPECT_EQ(w.PutSiwake(got), -1);
    // The deleted entry keeps 2500, and neither refused amount (7 or 9) reached any row.
    EXPECT_EQ(queryColumn(dat, "SELECT CAST(KINGAKU AS INTEGER) FROM SIWAKE WHERE REC=" + std::to_string(got.REC)),
              std::vector<std::string>{"2500"});
    EXPECT_EQ(queryColumn(dat, "SELECT COUNT(*) FROM SIWAKE WHERE CAST(KINGAKU AS INTEGER) IN (7, 9)"),
              std::vector<std::string>{"0"});
    // Gone altogether: -1.
    execSql(dat, {"DELETE FROM SIWAKE WHERE SWKREC=" + std::to_string(got.SWKREC)});
    w.AutoCommit = true;
    EXPECT_EQ(w.PutSiwake(got), -1);
}

// Checks that deleting and restoring renumber the entries of a day.
TEST_F(SiwakeTest, DeleteAndRestoreRenumberTheDay) {
    std::vector<TSWKREC> day;
    // All eight entries share the date 2024-05-10, so SDAYNUM runs from 1 to 8 in the order of
    // writing.
    for (int i = 0; i < 8; ++i) {
        TSWKREC e = entry();
        store(e);
    }
    const auto swkrecs = queryColumn(dat, "SELECT SWKREC FROM SIWAKE WHERE TAISHAKU=1 ORDER BY SDAYNUM");
    ASSERT_EQ(swkrecs.size(), 8u);
    const std::int32_t last = std::stoi(swkrecs[7]);
    w.AutoCommit = true;
    // Deleting marks both lines of the entry with DELFLG 1 and does not remove them.
    EXPECT_EQ(w.DeleteSiwake(last), 1);
    EXPECT_EQ(queryColumn(dat, "SELECT DISTINCT DELFLG FROM SIWAKE WHERE SWKREC=" + swkrecs[7]),
              std::vector<std::string>{"1"});
    w.AutoCommit = true;
    EXPECT_EQ(w.DeleteSiwake(99999), 0);   // no such entry

    // The day's live entries are numbered up to 7: the restored one becomes 8.
    execSql(dat, {"UPDATE SIWAKE SET SDAYNUM=1 WHERE SWKREC=" + swkrecs[7]});
    w.AutoCommit = true;
    EXPECT_TRUE(w.RestoreSiwake(last));
    EXPECT_EQ(queryColumn(dat, "SELECT DELFLG || ' ' || SDAYNUM || ' ' || OPCODE FROM SIWAKE WHERE SWKREC=" +
                                   swkrecs[7]),
              (std::vector<std::string>{"0 8 100000010", "0 8 100000010"}));
    EXPECT_FALSE(tx.active());
}

// The data set's journal triggers keep the period totals: every write of the program moves them once,
// so after each the totals of branch "00" are the sums of its live lines.
TEST_F(SiwakeTest, EveryWriteMovesThePeriodTotalsOnce) {
    // Zero total rows for cell 2 of the three account keys touched here, so that the triggers have
    // rows to move and the full join below sees them.
    for (const char* key : {"'1401', '01'", "'1401', '02'", "'1111', ' '"})
        execSql(dat, {std::string("INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK, KAR_TAX, "
                                  "KAS_TAX) VALUES ('00', ") + key + ", ' ', 2, 0, 0, 0, 0)"});
    // Sums the live debit and credit NUK of branch "00" per account, sub-account and cell, and
    // counts the keys where they differ from KAMOKU_MS. The full join also counts a key present on
    // only one side, so "0" means an exact match.
    const auto offTheJournal = [this] {
        return queryColumn(dat,
                           "SELECT COUNT(*) FROM (SELECT KCODE, HCODE, MNUM, SUM(IIF(TAISHAKU=1, NUK, 0)) D, "
                           "SUM(IIF(TAISHAKU=2, NUK, 0)) C FROM SIWAKE WHERE DELFLG=0 AND SCODE='00' GROUP BY 1, 2, 3) L "
                           "FULL JOIN (SELECT * FROM KAMOKU_MS WHERE SCODE='00') M ON M.KCODE=L.KCODE AND "
                           "M.HCODE=L.HCODE AND M.MNUM=L.MNUM "
                           "WHERE COALESCE(L.D, 0)<>COALESCE(M.KAR_NUK, 0) OR COALESCE(L.C, 0)<>COALESCE(M.KAS_NUK, 0)");
    };
    // The branch's totals together, so that a write that reaches none of them cannot pass.
    const auto moved = [this] {
        return queryColumn(dat, "SELECT CAST(SUM(ABS(KAR_NUK) + ABS(KAS_NUK)) AS INTEGER) FROM KAMOKU_MS WHERE SCODE='00'")
            .at(0);
    };
    // The amounts without tax, as the input screen splits them.
    TSWKREC first = entry();
    // The triggers sum NUK, so without it set the totals would stay 0 and every comparison would
    // pass.
    first.Kari.NUK = first.Kasi.NUK = yen(100000);
    const std::int32_t rec = store(first);
    EXPECT_EQ(offTheJournal(), std::vector<std::string>{"0"});
    EXPECT_NE(moved(), "0");
    TSWKREC got;
    w.AutoCommit = true;
    ASSERT_TRUE(w.GetSiwake(rec, got, true));
    // The update moves the amount from sub-account 01 to 02, so the triggers must take it off one
    // row and put it on another.
    got.KINGAKU = got.Kari.NUK = got.Kasi.NUK = yen(2500);
    got.Kari.HCODE = "02";
    std::int32_t no = 0;
    std::string msg;
    w.AutoCommit = true;
    ASSERT_TRUE(w.TestSiwake(got, no, msg)) << msg;
    w.AutoCommit = true;
    ASSERT_EQ(w.PutSiwake(got), 0);
    EXPECT_EQ(offTheJournal(), std::vector<std::string>{"0"});
    EXPECT_NE(moved(), "0");
    w.AutoCommit = true;
    ASSERT_EQ(w.DeleteSiwake(got.SWKREC), 1);
    EXPECT_EQ(offTheJournal(), std::vector<std::string>{"0"});
    // With the only entry deleted, every total of the branch is back to 0.
    EXPECT_EQ(moved(), "0");
    w.AutoCommit = true;
    ASSERT_TRUE(w.RestoreSiwake(got.SWKREC));
    EXPECT_EQ(offTheJournal(), std::vector<std::string>{"0"});
    EXPECT_NE(moved(), "0");
}

// Checks that without AutoCommit the caller's transaction decides whether the write stays.
TEST_F(SiwakeTest, WithoutAutoCommitTheCallersTransactionDecides) {
    tx.start();
    TSWKREC e = entry();
    // The write runs in the open tx and leaves it open; the rollback must remove the row.
    const std::int32_t rec = w.PutSiwake(e);
    EXPECT_TRUE(tx.active());
    tx.rollback();
    EXPECT_TRUE(queryColumn(dat, "SELECT REC FROM SIWAKE WHERE REC=" + std::to_string(rec)).empty());
}

// The writer keeps its statements from call to call: they must follow every transaction and
// connection it is given, and a rolled-back or reconnected one must not leave them stale.
TEST_F(SiwakeTest, OneWriterWritesThroughEachTransactionAndConnectionItIsGiven) {
    // A marker exception that makes inTransaction roll back.
    struct Rolled {};
    auto write = [this](std::int64_t amount) {
        TSWKREC e = entry();
        e.KINGAKU = yen(amount);
        std::int32_t no = 0;
        std::string msg;
        EXPECT_TRUE(w.TestSiwake(e, no, msg)) << amount << ": " << msg;
        EXPECT_GT(w.PutSiwake(e), 0) << amount;
        return e;
    };
    auto amounts = [this] {
        return queryColumn(dat, "SELECT CAST(KINGAKU AS INTEGER) FROM SIWAKE WHERE TAISHAKU=1 ORDER BY REC");
    };
    // The entry of amount 1 is rolled back with the thrown transaction, so only 2 is in the table
    // afterwards.
    EXPECT_THROW(fb::inTransaction(tx, [&] { write(1); throw Rolled{}; }), Rolled);
    fb::inTransaction(tx, [&] { write(2); });
    EXPECT_EQ(amounts(), std::vector<std::string>{"2"});

    // Another connection: until it commits, the entry is its own.
    fb::Database other;
    other.setName(dataPath);
    acctest::setDefaultParams(other);
    other.connect();
    fb::Transaction otherTx{other};
    // From here the writer's statements must run on the second connection's transaction.
    w.SetTransaction(otherTx);
    otherTx.start();
    write(3);
    // The first connection cannot see the uncommitted entry of amount 3.
    EXPECT_EQ(amounts(), std::vector<std::string>{"2"});
    otherTx.commit();
    EXPECT_EQ(amounts(), (std::vector<std::string>{"2", "3"}));
    other.disconnect();

    // Back on the first connection, also after it was closed and opened again.
    w.SetTransaction(tx);
    fb::inTransaction(tx, [&] { write(4); });
    // The writer's statements must also work after the connection has been closed and opened
    // again.
    dat.disconnect();
    dat.connect();
    // inTransaction hands back the lambda's result, so last holds the completed entry with its
    // REC.
    const TSWKREC last = fb::inTransaction(tx, [&] { return write(5); });
    TSWKREC back;
    w.AutoCommit = true;
    ASSERT_TRUE(w.GetSiwake(last.REC, back, false));
    EXPECT_EQ(back.KINGAKU, yen(5));
    EXPECT_EQ(amounts(), (std::vector<std::string>{"2", "3", "4", "5"}));
}

// Checks that a failed write rolls back the AutoCommit transaction and leaves the entry unchanged.
TEST_F(SiwakeTest, AFailedWriteRollsBackTheAutoCommitTransactionAndLeavesTheEntry) {
    TSWKREC e = entry();
    e.TEKTEXT = std::string(300, 'x');   // far more than the column holds
    w.AutoCommit = true;
    // The engine error passes through to the caller after the writer has rolled back and cleared
    // AutoCommit.
    EXPECT_THROW(w.PutSiwake(e), fb::FbError);
    EXPECT_FALSE(tx.active());
    EXPECT_FALSE(w.AutoCommit);
    EXPECT_EQ(e.REC, 0);
    // The failure is not a lock conflict, so no retry pause runs.
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(queryColumn(dat, "SELECT REC FROM SIWAKE").empty());
}

// Stores one entry, reads it into held, and has a second connection update that entry's rows while
// keeping its transaction open. Any write of the entry by w then meets a lock conflict until
// otherTx ends.
class SiwakeLockTest : public SiwakeTest {
protected:
    void SetUp() override {
        SiwakeTest::SetUp();
        rec = store(entry());
        w.AutoCommit = true;
        ASSERT_TRUE(w.GetSiwake(rec, held, true));
        other.setName(dataPath);
        acctest::setDefaultParams(other);
        other.connect();
        otherTx.start();
        fb::Statement q(other, otherTx);
        // Changing any column is enough for the row to stay locked until otherTx ends.
        q.setSql("UPDATE SIWAKE SET COMMENT='held' WHERE SWKREC=" + std::to_string(held.SWKREC));
        q.execute();
    }
    // otherTx is rolled back before disconnecting, so the test's own rows are not blocked during
    // the base teardown.
    void TearDown() override {
        if (otherTx.active())
            otherTx.rollback();
        other.disconnect();
        SiwakeTest::TearDown();
    }
    std::int32_t rec = 0;
    TSWKREC held;
    fb::Database other;
    fb::Transaction otherTx{other};
};

TEST_F(SiwakeLockTest, AConflictThatLastsGivesUpAfterTheRetriesWithTheError) {
    // Three retries give the pauses 1, 2 and 3, and the fourth conflict is passed on.
    w.LockRetryCount = 3;
    held.KINGAKU = yen(5);
    w.AutoCommit = true;
    try {
        w.PutSiwake(held);
        ADD_FAILURE() << "the write went through a held row";
    } catch (const fb::FbError& e) {
        EXPECT_EQ(e.statusCode(), fb::code::lockConflict) << e.message();
    }
    EXPECT_EQ(pauses, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(tx.active());
    EXPECT_FALSE(w.AutoCommit);
    // The failed write leaves held on its original line.
    EXPECT_EQ(held.REC, rec);
    // The give-up is reported once, into the error log only (the writer shows no box).
    QFile log(QString::fromStdString(SysDef.LogFolder + "/ErrFbAccess.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Records end with CR LF; the engine's message may hold bare line feeds of its own.
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 3);   // two lines and the empty rest after the last line break
    // The record names the writer method and the engine's numeric status in brackets.
    EXPECT_TRUE(lines[1].startsWith("Error=TSiwakeWrite.PutSiwake [335544345]")) << lines[1].toStdString();
    EXPECT_TRUE(ui->boxes().empty());
    // Once the other transaction is rolled back, the entry still has its original amount.
    otherTx.rollback();
    EXPECT_EQ(queryColumn(dat, "SELECT CAST(KINGAKU AS INTEGER) FROM SIWAKE WHERE REC=" + std::to_string(rec)),
              std::vector<std::string>{"100000"});
}

TEST_F(SiwakeLockTest, TheWriteGoesThroughOnceTheOtherTransactionEnds) {
    // The first pause commits the other transaction, so the second attempt finds the row free.
    onPause = [this] { otherTx.commit(); };
    held.KINGAKU = yen(5);
    w.AutoCommit = true;
    EXPECT_EQ(w.PutSiwake(held), 0);
    EXPECT_EQ(pauses, std::vector<std::int32_t>{1});
    EXPECT_FALSE(tx.active());
    // The retried update writes as an ordinary change: old line as history (DELFLG 2), new line
    // live with 5.
    EXPECT_EQ(queryColumn(dat, "SELECT CAST(KINGAKU AS INTEGER) || ' ' || DELFLG FROM SIWAKE WHERE TAISHAKU=1 AND "
                               "REC IN (" + std::to_string(rec) + "," + std::to_string(held.REC) + ") ORDER BY REC"),
              (std::vector<std::string>{"100000 2", "5 0"}));
}

// Checks that the accounts of a branch are indexed by user code.
TEST_F(SiwakeTest, TheAccountsOfABranchAreIndexedByUserCode) {
    w.AutoCommit = true;
    w.SetSCode("00");
    EXPECT_EQ(w.SCode, "00");
    // Eight entries, one for each KAMOKU_SZ row that SetUp kept for branch "00".
    EXPECT_EQ(w.KamokuCount, 8);
    // Each user code maps to the index of its account's first row. Cash 111 is at 0; buildings 401
    // is at 1, followed by its sub-accounts at 2 and 3; machinery 403 is at 4, with its department
    // at 5; then 151 at 6 and 999 at 7.
    EXPECT_EQ(w.KamokuList, (std::vector<std::string>{"111=0", "401=1", "403=4", "151=6", "999=7"}));
    ASSERT_EQ(w.KamokuArray.size(), 8u);
    EXPECT_EQ(w.KamokuArray[0].Kamoku.HasHojo, 0);
    EXPECT_EQ(w.KamokuArray[0].Kamoku.HasBumon, 0);
    EXPECT_EQ(w.KamokuArray[1].Kamoku.HasHojo, 1);
    EXPECT_EQ(w.KamokuArray[1].Kamoku.HasBumon, 0);
    EXPECT_EQ(w.KamokuArray[4].Kamoku.HasHojo, 0);
    EXPECT_EQ(w.KamokuArray[4].Kamoku.HasBumon, 1);
    EXPECT_EQ(w.KamokuArray[2].Hojo.HNAME, "本社ビル");
    EXPECT_EQ(w.KamokuArray[5].Bumon.BNAME, "営業部");
    EXPECT_EQ(w.KamokuArray[1].Kamoku.KNAME, "建物");
    EXPECT_EQ(w.KamokuArray[1].Kamoku.FUN_LCODE, 7);
    EXPECT_FALSE(tx.active());

    w.AutoCommit = true;
    // A branch without accounts still answers true, with the list and count emptied.
    EXPECT_TRUE(w.GetKamokuArray("99"));
    EXPECT_EQ(w.KamokuCount, 0);
    EXPECT_TRUE(w.KamokuList.empty());
}

// Checks reading a single account by branch, user code and sub-account.
TEST_F(SiwakeTest, ReadingOneAccount) {
    w.AutoCommit = true;
    // Looks up by branch, user code and sub-account; the result carries the sub-account name, the
    // account code and the branch name.
    EXPECT_TRUE(w.GetKamoku("00", "", "401", "02"));
    EXPECT_EQ(w.Kamoku.HNAME, "倉庫");
    EXPECT_EQ(w.Kamoku.KCODE, "1401");
    EXPECT_EQ(w.Kamoku.SNAME, "本社");
    EXPECT_FALSE(tx.active());
    tx.start();
    // ReadKamoku runs in the caller's transaction. A code over 6 bytes answers false before
    // anything is read, so the last account stays in Kamoku.
    EXPECT_FALSE(w.ReadKamoku("00", "", "1234567", ""));   // over 6 bytes: nothing changes
    EXPECT_EQ(w.Kamoku.HNAME, "倉庫");
    // An unknown code also answers false, but Kamoku is reset to that code with a blank
    // sub-account and an empty name.
    EXPECT_FALSE(w.ReadKamoku("00", "", "402", ""));
    EXPECT_EQ(w.Kamoku.USERCODE, "402");
    EXPECT_EQ(w.Kamoku.HCODE, " ");
    EXPECT_EQ(w.Kamoku.KNAME, "");
    tx.rollback();
}

// Checks that InitSwkRec clears the record and fills it for the given date.
TEST_F(SiwakeTest, ABlankEntryTakesTheRateOfItsDate) {
    SysDef.PcName = "PC-X";
    TSWKREC e;
    e.REC = 5;
    // InitSwkRec clears the REC of 5 and takes the PC name and operator code from SysDef.
    w.InitSwkRec(e, 1, ymd(2015, 1, 1));
    EXPECT_EQ(e.REC, 0);
    EXPECT_EQ(e.PcName, "PC-X");
    EXPECT_EQ(e.TAISHAKU, 1);
    EXPECT_EQ(e.KESSAN, 1);
    EXPECT_EQ(e.Kari.TAXCODE, 910);
    EXPECT_EQ(e.Kasi.TAXCODE, 910);
    EXPECT_EQ(e.OPCODE, SysDef.OpCode);
    EXPECT_EQ(e.OLDRATE, 3);   // 8 % on 2015-01-01
    EXPECT_EQ(e.Kari.RateNo, 3);
    EXPECT_GT(e.RTIME, 0);
    w.InitSwkRec(e, 0, ymd(2024, 5, 10));
    // For a date in the current period the old rate is 0.
    EXPECT_EQ(e.OLDRATE, 0);
}

// Checks that writing without a transaction throws an exception.
TEST_F(SiwakeTest, NoTransactionIsAnErrorNotACrash) {
    TSiwakeWrite fresh;
    TSWKREC e = entry();
    EXPECT_THROW(fresh.PutSiwake(e), std::logic_error);
}

// Entry W holds the lines 2W - 1 and 2W: after the reset of distributed data (journal emptied,
// generator set back to 0) the next entry written is entry 1 with the lines 1 and 2 again.
TEST_F(SiwakeTest, AfterTheJournalResetTheNextEntryHasLinesOneAndTwo) {
    store(entry());
    store(entry());
    // Empties the journal and sets the record generator back, as the reset of distributed data
    // does.
    execSql(dat, {"DELETE FROM SIWAKE", "SET GENERATOR SIWAKE_REC_GEN TO 0"});
    TSWKREC e = entry();
    EXPECT_EQ(store(e), 1);
    EXPECT_EQ(queryColumn(dat, "SELECT REC || ' ' || SWKREC || ' ' || TAISHAKU FROM SIWAKE ORDER BY REC"),
              (std::vector<std::string>{"1 1 1", "2 1 2"}));
    // A change of a sticker only is written in place.
    TSWKREC got;
    w.AutoCommit = true;
    ASSERT_TRUE(w.GetSiwake(1, got, true));
    got.FUSEN1 = 3;
    w.AutoCommit = true;
    EXPECT_EQ(w.PutSiwake(got), 0);
    EXPECT_EQ(got.REC, 1);
    EXPECT_EQ(queryColumn(dat, "SELECT REC || ' ' || FUSEN1 || ' ' || DELFLG FROM SIWAKE ORDER BY REC"),
              (std::vector<std::string>{"1 3 0", "2 3 0"}));
    // A change of the date: history, lines 3 and 4, and the entry number follows the new entry.
    got.HIZUKE = ymd(2024, 5, 11);
    w.AutoCommit = true;
    EXPECT_EQ(w.PutSiwake(got), 0);
    EXPECT_EQ(got.REC, 3);
    EXPECT_EQ(got.SWKNO, 2);
    // The history lines take the new entry number 2 as their SWKNO, so all four lines share one
    // entry number.
    EXPECT_EQ(queryColumn(dat, "SELECT REC || ' ' || SWKREC || ' ' || SWKNO || ' ' || DELFLG FROM SIWAKE ORDER BY REC"),
              (std::vector<std::string>{"1 1 2 2", "2 1 2 2", "3 2 2 0", "4 2 2 0"}));
}


} // namespace
} // namespace zr

