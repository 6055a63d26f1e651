#pragma once
// Operators of a group (TUserList) and the operators logged on to it (TLoginUserListOnDef), each kept
// as records and as display lines that callers put into choice lists and messages.
#include "data/uAccRecord.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

using TUseSitenList = std::vector<std::string>;

struct TUserListRec {
    std::int32_t GROUPID = 0;
    std::int32_t OPCODE = 0;
    std::string OPNAME;
    std::string PASWORD;
    std::int32_t JOBLEVEL = 0;   // 9 for the leading pseudo-entry
    std::string NAME;            // job-level name
    byte JIMUSHO = 0;
    byte OKINIIRI = 0;
    byte SpareFlag = 0;
    TUseSitenList SitenList;     // always empty here
    std::string SpareText;
    byte MYNUMBER_ADM = 0;
    byte SHONIN = 0;
};

// The operators of one group (codes from 10 on), ordered by code.
class TUserList {
public:
    // The own transactions are read committed, record version, no wait. The statements run on the
    // system database; the data-set statement is kept for callers that hand it a transaction.
    TUserList(fb::Database& DatabaseDEF, fb::Database& DatabaseDAT);
    // On the data module's system and data-set connections.
    TUserList();
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    fb::Transaction Transaction;      // own transaction on the system database
    fb::Transaction TransactionDAT;   // own transaction of SQLDat
    fb::Statement SQLDef;
    fb::Statement SQLDat;
    std::string TopName;              // text of a leading pseudo-entry; empty = none
    std::int32_t GroupId = 0;
    std::vector<TUserListRec> Users;
    std::vector<std::string> Lines;   // index-parallel to Users
    std::int32_t Count = 0;
    byte QuoteFormat = 0;             // 1: two quoted columns separated by a tab
    byte ShoninOnly = 0;              // 1: approvers only

    void Clear();
    // Which -1: both statements back to the own transactions; 0: SQLDef uses T; other: SQLDat uses T.
    void SetTransaction(fb::Transaction* T, std::int32_t Which);
    // Fills Users and Lines. Errors are reported (when the transaction was started here) and never
    // reach the caller; the lists then keep what was read and Count is not updated.
    void Execute();
    std::int32_t GetOpCode(std::int32_t Index) const;   // 0 outside 0..Count-1
    std::int32_t IndexOf(std::int32_t OpCode) const;    // -1 when none
    std::string GetText() const;                        // the lines, each followed by CR LF

private:
    void readOperators();
};

struct TLoginUserListRec {
    std::int32_t OPERATORCODE = 0;
    std::string OPNAME;
    std::string PCNAME;   // the workstation
};

class TLoginUserList {
public:
    TLoginUserList() = default;
    virtual ~TLoginUserList() = default;
    TLoginUserList(const TLoginUserList&) = delete;
    TLoginUserList& operator=(const TLoginUserList&) = delete;

    fb::Statement* SQL = nullptr;   // set by the derived class
    std::vector<TLoginUserListRec> Users;
    std::vector<std::string> Lines;
    std::int32_t Count = 0;
    // The arguments of the last Execute.
    std::int32_t GroupId = 0;
    std::int32_t OpCode = 0;
    byte IncludeSelf = 0;

    void Clear();
    std::int32_t GetOpCode(std::int32_t Index) const;                  // 0 outside 0..Count-1
    void GetOpName(std::int32_t Index, std::string& Name) const;      // empty outside 0..Count-1
};

// The operators logged on to a group, read from the system database.
class TLoginUserListOnDef : public TLoginUserList {
public:
    TLoginUserListOnDef(fb::Database& DatabaseDEF, fb::Transaction& TransactionDEF);
    // On the data module's system database and its default transaction.
    TLoginUserListOnDef();

    // OpCode is the caller's logon code (group ID x 10000 + login code); with IncludeSelf 0 the
    // caller's own logon rows are left out. A failure is reported and raised again.
    void Execute(std::int32_t GroupId, std::int32_t OpCode, byte IncludeSelf);

private:
    fb::Statement statement_;
};

} // namespace zr
