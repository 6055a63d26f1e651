#pragma once
// TSiwakeWrite: how code outside the entry screens writes journal entries of the open data set. It
// checks an entry against the period, the audit and approval locks, the branch, accounts, sub-accounts,
// departments, tax codes and amount; inserts or updates it through SP_SIWAKE_INS / SP_SIWAKE_UPD;
// deletes and undeletes entries; reads one back; and keeps the accounts that one branch may use.
//
// The writer owns no connection: the transaction given to SetTransaction decides the database.
// AutoCommit is a one-shot switch: when set, the next operation starts the transaction if it is not
// active, commits it when done (rolls it back on a failure) and clears the switch.
#include "data/uAccRecord.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zr {

// The account, sub-account and department found by the last ReadKamoku.
struct TSiwakeKamoku {
    std::string SCODE, SNAME;
    std::string BCODE, BNAME;
    std::string KCODE;      // internal account code
    std::string USERCODE;
    std::int32_t REC = 0;
    std::int32_t GROUPM1 = 0, GROUPM2 = 0;
    std::string KNAME;
    std::int32_t BLDAC = 0, DAC = 0, DELFLG = 0;
    std::int32_t TAX_LCODE = 0, TAX_RCODE = 0;
    std::int32_t FUN_LCODE = 0, FUN_RCODE = 0;
    std::string HOJOSW, BPFLG, KEIHKUBU;
    std::int32_t EXT1_KS = 0, EXT1_A4 = 0, EXT1_A3 = 0;
    std::int32_t ZEIRITUKBN = 0;
    std::string HCODE, HNAME;
    std::int32_t H_TAX_LCODE = 0, H_TAX_RCODE = 0;
    std::int32_t H_ZEIRITUKBN = 0;
};

class TSiwakeWrite {
public:
    TSiwakeWrite();
    ~TSiwakeWrite();
    TSiwakeWrite(const TSiwakeWrite&) = delete;
    TSiwakeWrite& operator=(const TSiwakeWrite&) = delete;

    byte MessageMode = 0;     // 0 texts for interactive entry, 1 texts for imported data
    bool AutoCommit = false;
    fb::Transaction* Transaction = nullptr;
    std::string SCode;
    TSiwakeKamoku Kamoku;     // the current account
    std::vector<TKamokuRec> KamokuArray;
    std::vector<std::string> KamokuList;   // "user code=index of the account's first element"
    std::int32_t KamokuCount = 0;
    // Switches 1 to 7 (CheckFlags[n - 1]): 2 accounts, 3 tax codes, 4 amount, 5 TAB/CR/LF removal
    // from the texts, 6 individual-cost code, 7 approval; 1 is not consulted.
    std::array<byte, 7> CheckFlags{};
    std::int32_t KakoKind = 0;             // 0 current entries, 1 and 2 the past-entry views
    std::vector<TComListRec_s> GenkaList;  // individual-cost codes (Text1) and names (Text2)
    std::int32_t GenkaCount = 0;
    std::int32_t GenkaIndex = 0;

    // A write that meets a lock conflict (another transaction holds the rows) is tried again up to
    // LockRetryCount times, LockRetryPause running before each new try (argument: the try's number
    // from 1); then the conflict is reported and raised.
    std::int32_t LockRetryCount = 10;
    std::function<void(std::int32_t Attempt)> LockRetryPause;
    // Set by a caller that leaves the accounts, sub-accounts and departments as they are while it
    // writes (an import alone on the data set, in one transaction): the checks then read an account
    // and count the balance rows of a branch's account once instead of for every entry.
    bool StableAccounts = false;

    void SetTransaction(fb::Transaction& T);
    // For a transaction over two databases: the writer works on Db, one of them.
    void SetTransaction(fb::Database& Db, fb::Transaction& T);
    void SetSCode(const std::string& Code);
    // True when the entry passes every check (ErrorNo 0, Message empty). May complete fields of the
    // entry. A database error is reported and raised.
    bool TestSiwake(TSWKREC& E, std::int32_t& ErrorNo, std::string& Message);
    // Inserts (REC 0) or updates the entry. Insert: the new REC. Update: 0, or -1 / -2 as the
    // update procedure answers.
    std::int32_t PutSiwake(TSWKREC& E);
    std::int32_t DeleteSiwake(std::int32_t SWKREC);
    bool RestoreSiwake(std::int32_t SWKREC);
    // Reads entry row REC into E (a blank entry when there is none); True when a row came.
    bool GetSiwake(std::int32_t REC, TSWKREC& E, bool View);
    void InitSwkRec(TSWKREC& E, std::int32_t Kessan, TDate Date) const;
    bool GetKamokuArray(const std::string& Code);
    bool GetKamoku(const std::string& S, const std::string& B, const std::string& U, const std::string& H);
    bool ReadKamoku(const std::string& S, const std::string& B, const std::string& U, const std::string& H);
    void InitCheckFlags();
    bool FindKamoku(const std::string& Code);

private:
    // The statement of one SQL text, prepared on its first use and kept for the writer's later calls
    // (a journal import checks and writes thousands of entries); closed, its parameters NULL.
    fb::Statement& query(const std::string& Sql);
    void requireTransaction() const;
    void closeAll();
    void autoStart();
    void autoCommit();
    void autoRollback();
    std::int32_t writeOnce(TSWKREC& E);
    bool runChecks(TSWKREC& E, std::int32_t& ErrorNo, std::string& Message);
    bool checkSide(TSWKREC& E, bool Debit, const TSWKREC& Stored, std::int32_t& ErrorNo, std::string& Message);
    bool checkTax(TSWKREC& E, bool Debit, std::int32_t& ErrorNo, std::string& Message);
    std::int32_t countRows(const std::string& Where, const std::string& Code);
    std::string accountColumns(bool AliasSubRec) const;

    // Bound to the database and transaction of the last SetTransaction, which drops them.
    fb::Database* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<fb::Statement>> statements_;
    // countRows' and ReadKamoku's answers while StableAccounts holds, by query, branch and account
    // (ReadKamoku's by its four codes); dropped with the transaction and when the branch's accounts are
    // read again.
    std::unordered_map<std::string, std::int32_t> counts_;
    std::unordered_map<std::string, std::pair<bool, TSiwakeKamoku>> accounts_;
};

} // namespace zr
