// Merging a received database into the open data set (stand-alone, the embedded engine): the account
// structure check, the sub-accounts and opening balances, the journal merge rules, the cash balance
// comparison, and that a stopped merge leaves both databases as they were. Both sides start from the
// builder's cash-book company with a clean branch layout and a journal of their own per case.
#include "comm/z5CashBookLoader.h"
#include "comm/z5CashBookMerge.h"

#include "comm/demo_root.h"
#include "common/race_child.h"
#include "common/test_database.h"
#include "common/kill_runs.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace zr {
namespace {

namespace fs = std::filesystem;

// Pins the merge rule functions with tables, then checks the merge of a received database into the
// open data set end to end. Prepare gives each case a fresh data root with an empty journal,
// copies that data set as the received database and leaves only the definitions connected. Cases
// then write SQL or entries into either file, and Merge connects the data set, runs
// TCashBookImport in merge mode and returns the formatted log. Results are checked through log
// lines, the debit journal, index plans and hashes of whole databases, and a stopped merge must
// leave the target's hash unchanged. The last test runs the merge in a child process, kills it at
// varying points and expects recovery plus a new merge to give the rows of one uninterrupted
// merge.
TEST(CashBookMergeRules, ClassOfAReceivedEntry) {
    const struct {
        std::int32_t delflg, reserve1;
        int cls;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {0, 7, 3}, {1, 7, 4}, {2, 0, 0}, {2, 7, 0}, {0, -1, 0}, {1, -3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delflg) + "/" + std::to_string(c.reserve1));
        // Classes 1 to 4 come from DELFLG 0 or 1 crossed with a RESERVE1 of zero or above zero;
        // DELFLG 2 or a negative RESERVE1 gives class 0, so (1, 7) is class 4 and (1, -3) is class
        // 0.
        EXPECT_EQ(cashbook::SiwakeClass(c.delflg, c.reserve1), c.cls);
    }
}

TEST(CashBookMergeRules, ReceivedEntryTakesPrecedence) {
    const struct {
        const char* name;
        std::int32_t localReserve1, localReserve2, linkRec, receivedReserve1;
        bool newer;
    } cases[] = {
        {"unchanged on the other side", 5, 0, 0, 5, false},
        {"changed, never linked here", 0, 0, 1, 5, true},
        {"changed, made on the other side", 5, 9, 1, 0, true},
        {"changed since the last merge", 5, 3, 4, 5, true},
        {"same change as at the last merge", 5, 3, 3, 5, false},
        {"older change than the last merge", 5, 4, 3, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a local RESERVE2 of 3, a received LINKREC of 4 counts as newer but 3 does not, and
        // neither does 3 against a RESERVE2 of 4; a LINKREC of 1 wins when either RESERVE1 is 0,
        // while a LINKREC of 0 never does here.
        EXPECT_EQ(cashbook::IsReceivedNewer(c.localReserve1, c.localReserve2, c.linkRec, c.receivedReserve1), c.newer);
    }
}

TEST(CashBookMergeRules, OlderGroupCodesMapTo5685) {
    const struct {
        const char* kcode;
        byte edition;
        std::int32_t dataType, codeType;
        const char* group;
    } cases[] = {
        {"5601", 0, 1, 1, "5685"}, {"5601", 0, 2, 1, "5685"}, {"5601", 0, 2, 3, "5685"}, {"5601", 0, 2, 2, "5600"},
        {"5601", 0, 3, 1, "5600"}, {"5602", 0, 1, 1, "5600"}, {"52100", 1, 1, 1, "5685"}, {"52200", 2, 2, 1, "5685"},
        {"52300", 1, 2, 3, "5600"}, {"5601", 1, 1, 1, "5600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kcode) + " edition " + std::to_string(c.edition));
        // At edition 0, 5601 maps to 5685 with data type 1, or with data type 2 and code type 1 or
        // 3; code type 2, data type 3 and code 5602 keep 5600. At editions 1 and 2, 52100 and
        // 52200 map to 5685, while 52300 with code type 3 and 5601 itself keep 5600.
        EXPECT_EQ(cashbook::MapGroupCode(c.kcode, "5600", c.edition, c.dataType, c.codeType), c.group);
    }
}

// One journal entry as the fixture writes it: debit 諸口 (9999), credit the cash account's
// sub-account 01.
struct Entry {
    // Entry number: written as SWKREC and SDAYNUM, and it fixes the REC of both lines.
    std::int32_t w = 1;
    // DELFLG of both lines; Journal reads 0 and 1 and leaves 2 out.
    std::int32_t delflg = 0;
    const char* date = "2024-05-01";
    // Written alike to NUK, R_NUK and KINGAKU, with a tax amount of 0.
    std::int32_t amount = 1000;
    const char* text = "支払";
    // Written as given; LOCALFLG is always written as 0, so a 10 in a Journal result comes from
    // the merge.
    std::int32_t reserve1 = 0, reserve2 = 0, linkrec = 0;
    const char* linkkey = "";
    std::int32_t linkkub = 0;
    std::int32_t swkno = 0;   // 0: the entry's own number
};

// Builds the INSERT for one line of an entry: side 1 is the debit line on 諸口 with cash as counter
// account, side 2 the reverse. REC is 2*w-2+side, so entry 3 gets REC 5 for its debit line and 6
// for its credit line; the counterpart cases rely on these numbers.
std::string insertSql(const Entry& e, int side) {
    const std::int32_t rec = 2 * e.w - 2 + side;
    const bool debit = side == 1;
    char sql[1400];
    const char* other = "'9990', '9999', ' ', ' ', '諸口'";
    const char* cash = "'1110', '1111', '01', ' ', '現金'";
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, "
                  "DNUM, SNUM, SCODE, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME, "
                  "TAXCODE, R_TAXCODE, NUK, R_NUK, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKTEXT, "
                  "LINKKEY, LINKKUB, LINKREC, LOCALFLG, RESERVE1, RESERVE2, CTIME, RTIME, OPCODE) VALUES (%d, %d, %d, "
                  "%d, %d, '%s', 2, 0, %d, 0, 0, 0, ' ', %s, %s, 910, 910, %d, %d, %d, 0, 0, 0, 0, 0, '%s', '%s', %d, "
                  "%d, 0, %d, %d, NULL, '2024-05-01 09:00:00', 10)",
                  rec, e.w, e.swkno ? e.swkno : e.w, e.delflg, side, e.date, e.w, debit ? other : cash, debit ? cash : other, e.amount,
                  e.amount, e.amount, e.text, e.linkkey, e.linkkub, e.linkrec, e.reserve1, e.reserve2);
    return sql;
}

// Each case brings its own journal: the builder's entries and the period totals they make go.
constexpr const char* kOwnJournal[] = {
    "DELETE FROM SIWAKE",
    "DELETE FROM KAMOKU_MS",
};

// Each Prepare gives a fresh root whose data set has an empty journal and a file copy of it as the
// received database. The DM stays connected to the definitions only, so cases can write to either
// file through the test helpers before Merge connects the data set.
class CashBookMergeTest : public ::testing::Test {
protected:
    // tmp holds the root for single tests; the case loops call Prepare again with a directory of
    // their own.
    void SetUp() override { Prepare(tmp.path().toStdString()); }
    void TearDown() override { Close(); }

    // Close comes first, so a previous case's DM and the global pointer go before the root is
    // replaced. The journal is emptied before the copy, so the received database starts with the
    // same accounts and no entries; only its ENTTEXT is then made to differ.
    void Prepare(const std::string& base) {
        Close();
        ASSERT_NO_THROW(root = test::UseDemoRoot("cashbook", base));
        SysDef.DataDir = SysDef.SysDir + "/0001";
        SysDef.CurSisetuCode = " ";
        for (const char* sql : kOwnJournal)
            test::ExecOnDatabase(target(), sql);
        received = root + "/temp/rarev.uvu";
        fs::create_directories(root + "/temp");
        fs::copy_file(target(), received, fs::copy_options::overwrite_existing);
        test::ExecOnDatabase(received, "UPDATE ACCDEF1 SET ENTTEXT='現金商事（送信元）' WHERE REC=1");
        dm = std::make_unique<TDM>();
        // DM is the global the data module code reads; it points into dm until Close clears it.
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        // What the first connection of a set writes is not the merge's doing.
        ASSERT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(dm->fnGetAccInfo());
        // Closing the data set again means the first connection's writes are done before any case
        // snapshot is taken.
        dm->IBDatabaseDAT.disconnect();
    }
    void Close() {
        // The global is cleared before the object is destroyed, so it never points at a destroyed
        // TDM.
        DM = nullptr;
        dm.reset();
    }
    // The data set the merge writes into; received is a copy of it under the root's temp
    // directory.
    std::string target() const { return SysDef.DataDir + "/rarev.uvu"; }

    // Runs the merge of the received database and answers its log lines.
    std::vector<std::string> Merge(byte dataKind = cashbook::dkCashBook) {
        // The data set is connected only for the run and closed afterwards, so each call sees the
        // files as the helpers left them. Each log line becomes "Kind Code Message", the form of
        // kSucceeded and kMergeStopped.
        EXPECT_TRUE(dm->fnAccDatConnected("", SysDef.DataDir, 0));
        EXPECT_TRUE(dm->fnGetAccInfo());
        TCashBookImport run;
        run.FDataKind = dataKind;
        run.FLoadKind = cashbook::lkMerge;
        run.SetReceivePath(received);
        run.Run();
        dm->IBDatabaseDAT.disconnect();
        std::vector<std::string> out;
        for (const TTorveliSyoriInfo& e : run.Log())
            out.push_back(std::to_string(e.Kind) + " " + std::to_string(e.Code) + " " + e.Message);
        return out;
    }
    // The live and deleted debit lines of a journal: text, amount, DELFLG, LOCALFLG, RESERVE1, RESERVE2,
    // LINKKEY, LINKKUB.
    static std::string Journal(const std::string& db) {
        // Only debit lines with DELFLG 0 or 1, by date and entry number, joined by " / ". For
        // example "切手代:3000:0:10:1:0::0" is a live line of 3000 with LOCALFLG 10, RESERVE1 1,
        // RESERVE2 0, an empty LINKKEY and LINKKUB 0.
        return test::QueryOnDatabase(
            db, "SELECT LIST(V, ' / ') FROM (SELECT TEKTEXT || ':' || CAST(KINGAKU AS INTEGER) || ':' || DELFLG || ':' || "
                "COALESCE(LOCALFLG, 0) || ':' || COALESCE(RESERVE1, 0) || ':' || COALESCE(RESERVE2, 0) || ':' || "
                "COALESCE(LINKKEY, '') || ':' || COALESCE(LINKKUB, 0) AS V FROM SIWAKE WHERE TAISHAKU=1 AND DELFLG IN (0,1) "
                "ORDER BY HIZUKE, SWKNO)");
    }
    // Both lines of each entry are written. With the generator at 100, the first line a merge
    // writes gets REC 101, the entry number in the expected log lines.
    static void Put(const std::string& db, const std::vector<Entry>& entries) {
        for (const Entry& e : entries)
            for (int side : {1, 2})
                test::ExecOnDatabase(db, insertSql(e, side));
        // An update writes the entry anew: its new numbers follow 100.
        test::ExecOnDatabase(db, "SET GENERATOR SIWAKE_REC_GEN TO 100");
    }
    // Every row of every table, hashed, as another connection reads them.
    static std::string Contents(const std::string& db) { return test::DatabaseContents(db); }

    // dm is declared last, so C++ destroys it first, before the services and before tmp removes
    // the root.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root, received;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
};

constexpr const char* kSucceeded = "1 1 取り込み処理が成功しました。";
// A case whose last log line is this one also expects the target's whole contents unchanged.
constexpr const char* kMergeStopped = "3 -100 取り込み処理を中止しました。";

TEST_F(CashBookMergeTest, JournalEntriesFollowTheMergeRules) {
    struct Case {
        const char* name;
        std::vector<Entry> local, received;
        std::string journal;               // of the open data set afterwards
        std::vector<std::string> log;
        // Runs on the target after Put and before the snapshots, so its changes are part of the
        // state before the merge.
        std::function<void(const std::string& target)> arrange = {};
    };
    // In "an entry merged before is found by its number", the local RESERVE1 5 equals the REC of
    // the received debit line of entry 3 (2*3-2+1), so that entry is matched and not inserted. In
    // "a newer change overwrites its counterpart", the received LINKREC 4 exceeds the local
    // RESERVE2 3 and becomes the new RESERVE2.
    const Case cases[] = {
        {"an entry made on the other side is inserted and linked", {},
         {{.w = 1, .amount = 3000, .text = "切手代"}},
         "切手代:3000:0:10:1:0::0", {kSucceeded}},
        // Written with the higher number first: the lines come by number, not as they lie in the file.
        {"of two lines of one received entry the lower number is merged first", {},
         {{.w = 2, .amount = 500, .text = "茶菓子", .swkno = 1}, {.w = 1, .amount = 3000, .text = "切手代"}},
         "切手代:3000:0:10:1:0::0", {kSucceeded}},
        {"an entry merged before is found by its number and not inserted twice",
         {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 5}},
         {{.w = 3, .amount = 3000, .text = "切手代"}},
         "切手代:3000:0:0:5:0::0", {kSucceeded}},
        {"of two lines merged from the same entry the lower number is the counterpart",
         {{.w = 2, .amount = 500, .text = "茶菓子", .reserve1 = 5}, {.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 5}},
         {{.w = 3, .amount = 3200, .text = "切手代改", .linkrec = 1}},
         "切手代改:3200:0:10:5:1::0 / 茶菓子:500:0:0:5:0::0",
         {"2 11 (仕訳番号:101 日付:2024/05/01 相手科目:諸口 摘要:切手代改 金額:3,200) 受信データの訂正仕訳が優先されました。",
          kSucceeded}},
        {"a changed entry is found by the entry number of the line merged before",
         {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 1}},
         {{.w = 1, .delflg = 2, .amount = 3000, .text = "切手代"},
          {.w = 4, .amount = 3200, .text = "切手代改", .linkrec = 1, .swkno = 1}},
         "切手代改:3200:0:10:1:1::0",
         {"2 11 (仕訳番号:101 日付:2024/05/01 相手科目:諸口 摘要:切手代改 金額:3,200) 受信データの訂正仕訳が優先されました。",
          kSucceeded}},
        {"the change merged before is skipped",
         {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 1, .reserve2 = 3, .linkkey = "1", .linkkub = 10}},
         {{.w = 4, .amount = 4000, .text = "切手代改", .reserve1 = 1, .linkrec = 3}},
         "切手代:3000:0:0:1:3:1:10", {kSucceeded}},
        {"a newer change overwrites its counterpart",
         {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 1, .reserve2 = 3, .linkkey = "1", .linkkub = 10}},
         {{.w = 4, .amount = 4000, .text = "切手代改", .reserve1 = 1, .linkrec = 4}},
         "切手代改:4000:0:10:1:4:1:10",
         {"2 11 (仕訳番号:101 日付:2024/05/01 相手科目:諸口 摘要:切手代改 金額:4,000) 受信データの訂正仕訳が優先されました。",
          kSucceeded}},
        {"a received deletion deletes a valid counterpart",
         {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 1, .linkkey = "1", .linkkub = 10}},
         {{.w = 4, .delflg = 1, .amount = 3000, .text = "切手代", .reserve1 = 1}},
         // The journal's delete procedure clears the deleted entry's link marks.
         "切手代:3000:1:0:1:0::0",
         {"2 12 (仕訳番号:1 日付:2024/05/01 相手科目:諸口 摘要:切手代 金額:3,000) 受信データの削除仕訳が優先されました。",
          kSucceeded}},
        {"a received deletion of a deleted counterpart does nothing",
         {{.w = 1, .delflg = 1, .amount = 3000, .text = "切手代", .reserve1 = 1}},
         {{.w = 4, .delflg = 1, .amount = 3000, .text = "切手代", .reserve1 = 1}},
         "切手代:3000:1:0:1:0::0", {kSucceeded}},
        {"a locally deleted counterpart of a newer entry is restored and rewritten",
         {{.w = 1, .delflg = 1, .amount = 3000, .text = "切手代", .reserve1 = 1}},
         {{.w = 4, .amount = 3500, .text = "切手代改", .reserve1 = 1, .linkrec = 2}},
         "切手代改:3500:0:10:1:2:1:10",
         {"2 11 (仕訳番号:101 日付:2024/05/01 相手科目:諸口 摘要:切手代改 金額:3,500) 受信データの訂正仕訳が優先されました。",
          kSucceeded}},
        {"a date outside the period stops the run", {},
         {{.w = 1, .date = "2025-04-02", .amount = 3000, .text = "切 手 代"}},
         "",
         {"3 -111 (仕訳番号:-  日付:2025/04/02 相手科目:諸口 摘要:切手代 金額:3,000) 日付が会計期間外または、決算区分の設定が不正"
          "です。",
          kMergeStopped}},
        {"an entry before the audit date is refused and the lock noted once", {},
         {{.w = 1, .date = "2024-05-01", .amount = 3000, .text = ""}, {.w = 2, .date = "2024-05-02", .amount = 10}},
         "",
         {"3 -111 (仕訳番号:-  日付:2024/05/01 相手科目:諸口 摘要:－ 金額:3,000) 日付に監査済みの日付が設定されました。",
          "3 -111 (仕訳番号:-  日付:2024/05/02 相手科目:諸口 摘要:支払 金額:10) 日付に監査済みの日付が設定されました。",
          "2 13 2024/05/31以前の仕訳は、監査処理が終了しているため追加・訂正・削除が行われませんでした。", kMergeStopped},
         [](const std::string& db) {
             // The fix date 2024-05-31 covers both received dates, so both entries are refused and
             // the lock note follows them once.
             test::ExecOnDatabase(db, "UPDATE ACCDEF1 SET KANSA_LOCK=1, KANSA_DATE='2024-06-01', "
                                      "KANSA_FIXDATE='2024-05-31' WHERE REC=1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        // A fresh root per case, replacing the one SetUp made.
        Prepare(base.path().toStdString());
        Put(target(), c.local);
        Put(received, c.received);
        if (c.arrange)
            c.arrange(target());
        const std::string before = Journal(target());
        const std::string targetBefore = Contents(target());
        const std::string receivedBefore = Contents(received);
        EXPECT_EQ(Merge(), c.log);
        // An empty expected journal means the journal must read as it did before the merge.
        EXPECT_EQ(Journal(target()), c.journal.empty() ? before : c.journal);
        // The received database must stay as it was in every case, whether the merge succeeded or
        // stopped.
        EXPECT_EQ(Contents(received), receivedBefore);
        // Only a stopped merge must leave the whole target unchanged; a successful case is checked
        // through its journal and log.
        if (c.log.back() == kMergeStopped) {
            EXPECT_EQ(Contents(target()), targetBefore);
        }
        // The DM goes before base is destroyed at the end of the iteration and removes the root.
        Close();
    }
}

TEST_F(CashBookMergeTest, TheSameReceivedDataTwiceChangesNothingTheSecondTime) {
    // RESERVE1 1 and 3 are the debit RECs of received entries 1 and 2; the received entries 4 and
    // 5 refer to them.
    Put(target(), {{.w = 1, .amount = 3000, .text = "切手代", .reserve1 = 1, .linkkey = "1", .linkkub = 10},
                   {.w = 2, .amount = 500, .text = "茶菓子", .reserve1 = 3, .linkkey = "3", .linkkub = 10}});
    Put(received, {{.w = 4, .amount = 3300, .text = "切手代改", .reserve1 = 1, .linkrec = 2},
                   {.w = 5, .delflg = 1, .amount = 500, .text = "茶菓子", .reserve1 = 3},
                   {.w = 6, .date = "2024-06-10", .amount = 8000, .text = "交通費"},
                   {.w = 7, .date = "2024-06-11", .amount = 1200, .text = "新聞代"}});
    // The first merge rewrites entry 1, deletes entry 2 and inserts entries 6 and 7.
    const std::vector<std::string> first = Merge();
    ASSERT_EQ(first.back(), kSucceeded);
    // REC, SWKREC and RTIME are read as well, so a rewrite that left the values alike would still
    // show.
    const std::string journal = "SELECT LIST(V, ' / ') FROM (SELECT REC || ':' || SWKREC || ':' || TEKTEXT || ':' || "
                                "KINGAKU || ':' || DELFLG || ':' || RESERVE1 || ':' || RESERVE2 || ':' || RTIME AS V "
                                "FROM SIWAKE ORDER BY REC)";
    const std::string afterFirst = test::QueryOnDatabase(target(), journal);
    // Entries 6 and 7 have debit RECs 11 and 13, which become RESERVE1 of the inserted lines; the
    // changed entry takes RESERVE2 2 from its LINKREC.
    EXPECT_EQ(Journal(target()), "切手代改:3300:0:10:1:2:1:10 / 茶菓子:500:1:0:3:0::0 / 交通費:8000:0:10:11:0::0 / "
                                 "新聞代:1200:0:10:13:0::0");
    // The second run of the same file must log nothing but success and leave every row as the
    // first run did.
    EXPECT_EQ(Merge(), std::vector<std::string>{kSucceeded});
    EXPECT_EQ(test::QueryOnDatabase(target(), journal), afterFirst);
}

// Each counterpart search is a lookup in an index of the journal, in the open data set and in the
// received one, never a scan of every line per received entry; the received entries themselves are
// read along an index in their order, never sorted whole.
TEST_F(CashBookMergeTest, CounterpartSearchesUseTheJournalsIndexes) {
    // Shared head and tail of the target queries whose plans are checked; only the WHERE clause
    // differs per case.
    const std::string local = "SELECT COUNT(REC) AS RECCNT,REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG FROM SIWAKE ";
    const std::string group = " GROUP BY REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG;";
    struct Case {
        std::string db, sql, plan;
    };
    // The subquery case prints two plans, the primary key lookup of the subquery first.
    const Case cases[] = {
        {target(), local + "WHERE (DELFLG IN (0,1)) AND (RESERVE1=5)" + group,
         "PLAN SORT (SIWAKE INDEX (SIWAKE_RESERVE1))"},
        {target(), local + "WHERE (DELFLG IN (0,1)) AND (RESERVE1 IN (5,7))" + group,
         "PLAN SORT (SIWAKE INDEX (SIWAKE_RESERVE1, SIWAKE_RESERVE1))"},
        {target(), local + "WHERE (DELFLG IN (0,1)) AND (LINKKEY='5' AND LINKKUB=10)" + group,
         "PLAN SORT (SIWAKE INDEX (SIWAKE_LINKKEY))"},
        {target(),
         local + "WHERE (DELFLG IN (0,1)) AND (TAISHAKU=1) AND (SWKNO=(SELECT SWKNO FROM SIWAKE WHERE REC=5))" + group,
         "PLAN (SIWAKE INDEX (PK_SIWAKE))\nPLAN SORT (SIWAKE INDEX (SIWAKE_SWKNO))"},
        {received, "SELECT REC FROM SIWAKE WHERE (TAISHAKU=1) AND (SWKNO=3);", "PLAN (SIWAKE INDEX (SIWAKE_SWKNO))"},
        {received,
         "SELECT SWK.*,K1.USERCODE AS USERCODE,K2.USERCODE AS R_USERCODE FROM SIWAKE SWK "
         "INNER JOIN KAMOKUMST K1 ON(SWK.KCODE=K1.KCODE) INNER JOIN KAMOKUMST K2 ON(SWK.R_KCODE=K2.KCODE) "
         "WHERE (SWK.DELFLG IN (0,1)) AND (SWK.TAISHAKU=1) AND ((SWK.KCODE='1111' OR SWK.R_KCODE='1111') "
         "OR (SWK.LINKREC>0)) ORDER BY SWK.HIZUKE,SWK.KESSAN,SWK.SWKNO;",
         "PLAN JOIN (SWK ORDER SIWAKE_HIZUKE_SWKNO, K1 INDEX (PK_KAMOKUMST), K2 INDEX (PK_KAMOKUMST))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        QProcess isql;
        isql.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
        isql.start(QString::fromStdString(fb::isqlPath()), {"-q", "-ch", "SJIS_0208", QString::fromStdString(c.db)});
        // With PLANONLY on, isql prints each statement's plan without running it.
        isql.write(QByteArray::fromStdString("SET PLANONLY ON;\n" + c.sql + "\n"));
        isql.closeWriteChannel();
        // A two-minute bound, so a hung isql fails the case instead of blocking the run.
        ASSERT_TRUE(isql.waitForFinished(120000));
        // isql's error output is shown with a failing plan.
        EXPECT_EQ(isql.readAllStandardOutput().trimmed().toStdString(), c.plan) << isql.readAllStandardError().toStdString();
    }
}

TEST_F(CashBookMergeTest, AccountStructureFindings) {
    const std::string cashStop = "3 -103 データの設定変更により科目体系に差異が発生しています。マスター送信を行って下さい。";
    const std::string accountingStop =
        "3 -103 データ送信元の設定変更により科目体系に差異が発生しています。データ送信元にご連絡して下さい。";
    struct Case {
        const char* name;
        byte dataKind;
        std::vector<std::string> receivedSql, localSql;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"branch management differs", cashbook::dkCashBook, {"UPDATE ACCDEF1 SET SITEN=1"}, {},
         {"3 -106 (使用データ:本・支店管理を行わない ≠ 受信データ:本・支店管理を行う) 受信データの本・支店管理区分の設定内容に違い"
          "がありました。",
          cashStop}},
        {"departments of profit and loss there", cashbook::dkAccounting, {"UPDATE ACCDEF1 SET BUMON=1"}, {},
         {"3 -107 (使用データ:部門管理を行わない ≠ 受信データ:部門管理を行う[損益]) 受信データの部門管理区分の設定内容に違いが"
          "ありました。",
          accountingStop}},
        {"departments of every account here", cashbook::dkCashBook, {}, {"UPDATE ACCDEF1 SET BUMON=2"},
         {"3 -107 (使用データ:部門管理を行う[全科目] ≠ 受信データ:部門管理を行わない) 受信データの部門管理区分の設定内容に違いが"
          "ありました。",
          cashStop}},
        // The initial asset journal settings name the account, so they go first.
        {"a local account missing there, accounting data", cashbook::dkAccounting,
         {"DELETE FROM KS_SETSWK_INIT WHERE KCODE='1701'", "DELETE FROM KAMOKUMST WHERE KCODE='1701'"}, {},
         {"3 -104 (使用データ:701 開業費) 科目コードが見つかりません。", accountingStop}},
        {"a local account missing there, cash-book data", cashbook::dkCashBook,
         {"DELETE FROM KS_SETSWK_INIT WHERE KCODE='1701'", "DELETE FROM KAMOKUMST WHERE KCODE='1701'"}, {}, {"3 -104 (使用データ:701 開業費) 科目コードが見つかりません。", cashStop}},
        {"an account not used there, cash-book data", cashbook::dkCashBook,
         {"UPDATE KAMOKUMST SET USE=0 WHERE KCODE='1701'"}, {},
         {"2 101 (使用データ:701 開業費) 受信データの当科目は[使用しない]に設定されています。",
          "1 1 取り込み処理が成功しました。 （次回の送信時は、マスター送信を行って下さい。）"}},
        {"an account not used there, accounting data", cashbook::dkAccounting,
         {"UPDATE KAMOKUMST SET USE=0, KNAME='' WHERE KCODE='1701'"}, {},
         {"3 -105 (使用データ:701 開業費 ≠ 受信データ:701 名称登録なし) 受信データの科目の設定内容に違いがありました。",
          accountingStop}},
        {"an account of another group there", cashbook::dkCashBook, {"UPDATE KAMOKUMST SET GROUPM0='1702' WHERE KCODE='1701'"},
         {}, {"3 -105 (使用データ:701 開業費 ≠ 受信データ:701 開業費) 受信データの科目の設定内容に違いがありました。", cashStop}},
        {"an older received 5601 compares as 5685", cashbook::dkAccounting,
         {"UPDATE ACCVERSION SET MAJOR=5, MINOR1=9, MINOR2=0",
          "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, KNAME) VALUES ('5601', '561', '5600', '雑費')"},
         {"UPDATE ACCVERSION SET MAJOR=5, MINOR1=9, MINOR2=0",
          "INSERT INTO KAMOKUMST (KCODE, USERCODE, GROUPM0, KNAME) VALUES ('5601', '561', '5685', '雑費')"},
         {kSucceeded}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        Prepare(base.path().toStdString());
        // The received database is changed first, then the target.
        for (const std::string& sql : c.receivedSql)
            test::ExecOnDatabase(received, sql);
        for (const std::string& sql : c.localSql)
            test::ExecOnDatabase(target(), sql);
        // The snapshot follows both changes, so a stopped merge must leave exactly this.
        const std::string before = Contents(target());
        EXPECT_EQ(Merge(c.dataKind), c.log);
        // rfind at position 0 is a starts-with test: any log not ending in a line starting "1 1 "
        // expects the target unchanged.
        if (c.log.back().rfind("1 1 ", 0) != 0) {
            EXPECT_EQ(Contents(target()), before);
        }
        Close();
    }
}

TEST_F(CashBookMergeTest, SubAccountsAndOpeningBalances) {
    // The target's own HOJO_INS_MODE of 1 must survive the merge.
    test::ExecOnDatabase(target(), "UPDATE ACCDEF1 SET HOJO_INS_MODE=1 WHERE REC=1");
    // A sub-account the received database lacks; it must survive with OPCODE 0.
    test::ExecOnDatabase(target(), "INSERT INTO HOJOMST (KCODE, HCODE, HNAME, BPFLG) VALUES ('1111', '04', 'ここだけ', '0')");
    for (const char* sql : {"UPDATE HOJOMST SET HNAME='小口現金改', HKANA='ｺｸﾞﾁ', BPFLG='1' WHERE KCODE='1111' AND HCODE='01'",
                            "INSERT INTO HOJOMST (KCODE, HCODE, HNAME, HKANA, TAX_LCODE, BPFLG) VALUES ('1111', '03', "
                            "'新金庫', 'ｼﾝ', 5, '1')",
                            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '1111', '03', ' ')",
                            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '1111', '05', ' ')",
                            "UPDATE KAMOKU_SZ SET KISHU_KOMI=11000 + CAST(COALESCE(NULLIF(TRIM(HCODE), ''), '0') AS INTEGER), "
                            "KISHU_NUKI=10000 + CAST(COALESCE(NULLIF(TRIM(HCODE), ''), '0') AS INTEGER) WHERE KCODE='1111'"})
        test::ExecOnDatabase(received, sql);
    EXPECT_EQ(Merge(cashbook::dkAccounting), std::vector<std::string>{kSucceeded});
    const std::string db = target();
    // Received names and kana arrive with OPCODE 10 and the new 03 takes BPFLG 1, while 01 keeps
    // BPFLG 0; 04 stays as the target had it.
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT LIST(V, ' / ') FROM (SELECT HCODE || ':' || HNAME || ':' || "
                                        "COALESCE(HKANA, '') || ':' || TAX_LCODE || ':' || BPFLG || ':' || OPCODE AS V "
                                        "FROM HOJOMST WHERE KCODE='1111' ORDER BY HCODE)"),
              " :::0:0:10 / 01:小口現金改:ｺｸﾞﾁ:0:0:10 / 02:本店金庫::0:0:10 / 03:新金庫:ｼﾝ:5:1:10 / 04:ここだけ::0:0:0");
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT HOJO_INS_MODE FROM ACCDEF1 WHERE REC=1"), "1");
    // Opening balances arrive for the blank, 01, 02 and 03 rows; the received 05 row has no
    // sub-account and does not arrive, and 04 has no row.
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT LIST(V, ' / ') FROM (SELECT HCODE || ':' || CAST(KAISIZAN AS INTEGER) || "
                                        "':' || CAST(KISHU_KOMI AS INTEGER) || ':' || CAST(KISHU_NUKI AS INTEGER) AS V "
                                        "FROM KAMOKU_SZ WHERE KCODE='1111' ORDER BY HCODE)"),
              " :0:11000:10000 / 01:0:11001:10001 / 02:0:11002:10002 / 03:0:11003:10003");
}

TEST_F(CashBookMergeTest, CashBalancesAreCompared) {
    const std::string differ = "2 201 本データと出納帳データの間で現金残高の違いが発生しました。前回のデータ送信後に現金取引の追加・"
                               "訂正を行っていると残高の違いは発生します。";
    // TAXDEFUH on the target picks the balance compared: 0 the tax-included KISHU_KOMI, 1 the
    // tax-excluded KISHU_NUKI, as the third and fourth cases show. A difference adds the warning
    // before the success line and does not stop the merge.
    const struct {
        const char* name;
        int taxDefuh;
        const char* receivedSql;
        bool differs;
    } cases[] = {
        {"equal", 0, "UPDATE ACCDEF1 SET REC=1 WHERE REC=1", false},
        {"tax included differs", 0, "UPDATE KAMOKU_SZ SET KISHU_KOMI=KISHU_KOMI+1 WHERE KCODE='1111' AND HCODE='01'", true},
        {"tax excluded differs", 1, "UPDATE KAMOKU_SZ SET KISHU_NUKI=KISHU_NUKI+1 WHERE KCODE='1111' AND HCODE='01'", true},
        {"tax included differs, tax excluded compared", 1,
         "UPDATE KAMOKU_SZ SET KISHU_KOMI=KISHU_KOMI+1 WHERE KCODE='1111' AND HCODE='01'", false},
        {"a movement differs", 0, "INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAS_NUK, KAS_TAX) VALUES (' ', '1111', "
                                  "'01', ' ', 2, 100, 8)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        Prepare(base.path().toStdString());
        test::ExecOnDatabase(target(), "UPDATE ACCDEF1 SET TAXDEFUH=" + std::to_string(c.taxDefuh) + " WHERE REC=1");
        // The equal case's statement writes a row without changing its value.
        test::ExecOnDatabase(received, c.receivedSql);
        std::vector<std::string> log{kSucceeded};
        if (c.differs)
            log.insert(log.begin(), differ);
        EXPECT_EQ(Merge(), log);
        Close();
    }
}

// Many entries made on the other side (class 1, new here), on the days of the period in turn.
std::string ManyEntriesSql(int Count) {
    // W=3 gives RECs 5 and 6, date 2024-04-04, amount 103 and text 件3; MOD 360 keeps every date
    // within 360 days of the first of April.
    return "EXECUTE BLOCK AS DECLARE W INTEGER = 1; BEGIN WHILE (W <= " + std::to_string(Count) +
           ") DO BEGIN "
           "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, "
           "SNUM, SCODE, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME, TAXCODE, "
           "R_TAXCODE, NUK, R_NUK, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKTEXT, LINKKEY, LINKKUB, "
           "LINKREC, LOCALFLG, RESERVE1, RESERVE2, RTIME, OPCODE) VALUES (2 * :W - 1, :W, :W, 0, 1, "
           "DATEADD(MOD(:W, 360) DAY TO DATE '2024-04-01'), 1, 0, :W, 0, 0, 0, ' ', '9990', '9999', ' ', ' ', '諸口', "
           "'1110', '1111', '01', ' ', '現金', 910, 910, 100 + :W, 100 + :W, 100 + :W, 0, 0, 0, 0, 0, '件' || :W, '', "
           "0, 0, 0, 0, 0, '2024-05-01 09:00:00', 10); "
           "INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, "
           "SNUM, SCODE, KGROUP, KCODE, HCODE, BCODE, KNAME, R_KGROUP, R_KCODE, R_HCODE, R_BCODE, R_KNAME, TAXCODE, "
           "R_TAXCODE, NUK, R_NUK, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKTEXT, LINKKEY, LINKKUB, "
           "LINKREC, LOCALFLG, RESERVE1, RESERVE2, RTIME, OPCODE) VALUES (2 * :W, :W, :W, 0, 2, "
           "DATEADD(MOD(:W, 360) DAY TO DATE '2024-04-01'), 1, 0, :W, 0, 0, 0, ' ', '1110', '1111', '01', ' ', '現金', "
           "'9990', '9999', ' ', ' ', '諸口', 910, 910, 100 + :W, 100 + :W, 100 + :W, 0, 0, 0, 0, 0, '件' || :W, '', "
           "0, 0, 0, 0, 0, '2024-05-01 09:00:00', 10); "
           "W = W + 1; END END";
}

// Run only as the child of the kill test below: the merge of the data root the parent prepared.
TEST(CashBookMergeKillChild, Merge) {
    // The parent sets this to the root it prepared.
    const char* given = std::getenv("ZR_MERGE_CHILD_ROOT");
    if (!given)
        GTEST_SKIP() << "runs only as the child of the merge kill test";
    test::SavedGlobals globals;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    // Uses the parent's root instead of building a new one.
    test::AdoptDemoRoot(given);
    SysDef.DataDir = SysDef.SysDir + "/0001";
    SysDef.CurSisetuCode = " ";
    TDM dm;
    DM = &dm;
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    // Settles what an earlier killed run left before the data set is connected, as the parent's
    // afterKill does.
    dm.RecoverRestores();
    ASSERT_TRUE(dm.fnAccDatConnected("", SysDef.DataDir, 0));
    ASSERT_TRUE(dm.fnGetAccInfo());
    // The parent's start waits for this line, so it arrives only once the connections are made.
    std::fputs("MERGING\n", stdout);
    std::fflush(stdout);
    TCashBookImport run;
    run.FDataKind = cashbook::dkCashBook;
    run.FLoadKind = cashbook::lkMerge;
    run.SetReceivePath(std::string(given) + "/temp/rarev.uvu");
    // Reports 1 only when Run returns 1; the parent reads this result.
    std::printf("RESULT %d\n", run.Run() == 1 ? 1 : 0);
    std::fflush(stdout);
    DM = nullptr;
}

TEST_F(CashBookMergeTest, AMergeKilledAnywhereLeavesTheOldSetOrTheWholeMerge) {
    // A few hundred entries keep the default run short; ZR_MERGE_KILL_ENTRIES=2000 and ZR_KILL_RUNS=50 give
    // the full run.
    const int count = test::CaseCount("ZR_MERGE_KILL_ENTRIES", 300);
    // The received database gets count new entries, two lines each.
    test::ExecOnDatabase(received, ManyEntriesSql(count));
    // No DM holds the files while the root is copied to pristine.
    Close();
    const std::string pristine = tmp.path().toStdString() + "/pristine";
    fs::copy(root, pristine, fs::copy_options::recursive);
    // The untouched target, for telling a run that left nothing from a partial one.
    const std::string before = Contents(target());
    // The merged rows without their times: what one uninterrupted import gives.
    const auto merged = [&] {
        // Count, sum of KINGAKU times RESERVE1 and sum of LOCALFLG over live lines, with no times;
        // with 300 entries the count part is 600.
        return test::QueryOnDatabase(target(), "SELECT COUNT(*) || '/' || COALESCE(SUM(KINGAKU * RESERVE1), 0) || '/' || "
                                               "COALESCE(SUM(LOCALFLG), 0) FROM SIWAKE WHERE DELFLG=0");
    };
    QTemporaryDir locks;
    int started = 0;
    std::string reference;
    testcat::KillRuns runs;
    runs.reset = [&] {
        // Each run starts from the pristine root.
        fs::remove_all(root);
        fs::copy(pristine, root, fs::copy_options::recursive);
    };
    runs.start = [&](test::RaceChild& child) {
        // Each child gets its own numbered lock path and the root to merge.
        auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_MERGE_CHILD_ROOT", QString::fromStdString(root));
        return child.start(env, "CashBookMergeKillChild.Merge", "MERGING");
    };
    runs.afterKill = [&] {
        // The next start of the program settles what the kill cut off.
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        dm->RecoverRestores();
        const std::string state = merged();
        // The first call follows the uninterrupted run and keeps its state as the reference.
        if (reference.empty()) {
            reference = state;   // the uninterrupted run before the kills
            // Two lines per entry must have arrived.
            ASSERT_EQ(reference.substr(0, reference.find('/')), std::to_string(2 * count));
            Close();
            return;
        }
        // A kill must leave either the untouched target or the full merge, nothing between.
        const bool old = Contents(target()) == before;
        EXPECT_TRUE(old || state == reference) << state;
        // A new import on what the kill left gives the rows of one uninterrupted import.
        EXPECT_EQ(Merge().back(), kSucceeded);
        EXPECT_EQ(merged(), reference);
        Close();
    };
    // The first afterKill follows the uninterrupted run: it keeps that run's rows.
    runs.reset();
    test::RaceChild first;
    ASSERT_TRUE(runs.start(first)) << first.out.toStdString();
    // The child must run to the end and report result 1.
    ASSERT_EQ(first.finish(), "1") << first.out.toStdString();
    runs.afterKill();
    // The killed runs follow, each reset, started, killed and checked by afterKill.
    testcat::RunKilledAnywhere(runs, 4);
}

} // namespace
} // namespace zr
