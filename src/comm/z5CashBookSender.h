#pragma once
// TCashBookSender: marks the cash journal entries of the open data set with the link values the
// receiving side's merge finds them by again: the entry's record number here (RESERVE1) and the link
// key (LINKKEY, LINKKUB 10). A master send marks every cash entry first (FKind 0); a cash-book send
// gives the entries without a link key one afterwards (FKind 1).
#include "data/uAccRecord.h"

#include <cstdint>

namespace zr {

class TCashBookSender {
public:
    TCashBookSender();
    virtual ~TCashBookSender() = default;
    TCashBookSender(const TCashBookSender&) = delete;
    TCashBookSender& operator=(const TCashBookSender&) = delete;

    byte FMode = 0;   // 1: after a cash-book send (link keys only)
    byte FKind = 1;   // 0: full marking, 1: link keys only

    // Marks the rows on the data module's data-set connection: inside the caller's transaction when
    // that is active (left open), else in one of its own, committed at the end and rolled back on a
    // failure, which is also shown to the operator.
    virtual void Execute();
    // 1 after success, -100 after a failure, 0 before any run.
    std::int32_t GetResult();
    void Clear();
    const TTorveliSyoriLog& Log() const { return FLog; }
    std::int32_t MarkedCount() const { return FCount; }

private:
    void AddLog(byte Kind, std::int32_t Code, const std::string& Message);
    void MarkAll(const std::string& CashCode);
    void MarkLinkKeys(const std::string& CashCode);

    std::int32_t FResult = 0;
    std::int32_t FCount = 0;
    TTorveliSyoriLog FLog;
};

} // namespace zr
