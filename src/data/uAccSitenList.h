#pragma once
// The branches (facilities and businesses for medical corporations) of the open data set that an
// operator may work with, for choice lists and for rights tests. An operator's rights are the rows of
// OPLICENSE; an operator who may use every facility is unrestricted.
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

struct TSitenListRec {
    std::string Code;            // branch or group code; one blank for whole-company and business entries
    std::string Name;
    std::int32_t Kind = 0;       // 0 whole company, 1 group / business, 2 branch, 3 branch with departments,
                                 // 5 group (medical corporation)
    std::int32_t Business = 0;   // business kind bit (MB_JIGYOU), 1 for ordinary data
    std::int32_t BUMEX = 0;
    std::int32_t Colour = 0;     // "COLOR" of the branch's XSTR; 0 for other entries
    std::string Spare1, Spare2;
};

class TSitenList {
public:
    // Option bits of Options.
    enum : byte { OptWhole = 1, OptGroups = 2, OptBranches = 4, OptBumexBranches = 8 };

    TSitenList();   // the statement works on the data module's data-set connection
    ~TSitenList();
    TSitenList(const TSitenList&) = delete;
    TSitenList& operator=(const TSitenList&) = delete;

    std::vector<TSitenListRec> Items;
    std::vector<std::string> Lines;   // display lines, index-parallel to Items
    std::int32_t Count = 0;
    byte Options = 0;
    std::int32_t OpCode = 0;          // operator of the last Execute; -1 all branches
    std::int32_t JigyouFilter = 0;    // medical corporations: only this MB_JIGYOU when above 0
    byte WithGroups = 1;              // medical corporations: list the groups
    byte QuoteFormat = 0;             // 1: three double-quoted, tab-separated columns
    byte With00 = 1;                  // medical corporations: keep the branch "00"

    void SetTransaction(fb::Transaction& Transaction);
    // By the open data set's kind (AccInf.IryouHoujin): 0 ordinary data, 1 medical corporation.
    // Errors are reported when this call started the transaction, and always raised again.
    void Execute(std::int32_t OpCode);
    void ExecuteSiten(std::int32_t OpCode);
    void ExecuteJigyou(std::int32_t OpCode);
    void GetSCode(std::int32_t Index, std::string& SCode) const;
    void Clear();

    fb::Statement& SQL() { return *sql_; }

private:
    template <typename Body>
    void run(std::int32_t OpCode, Body body);
    void add(const TSitenListRec& Rec, const std::string& Line);
    std::string wholeLabel() const;
    std::string plainOrQuoted(const std::string& plain, const std::string& c1, const std::string& c2,
                              const std::string& c3) const;
    // PERMIT of the all-branches test for the current (restricted) operator.
    bool holdsEveryBranch();
    // Group rows with PERMIT 1: code and name.
    std::vector<std::pair<std::string, std::string>> permittedGroups();

    std::unique_ptr<fb::Statement> sql_;
};

} // namespace zr
