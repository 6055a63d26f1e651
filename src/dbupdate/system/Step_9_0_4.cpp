#include "dbupdate/system/Step_9_0_4.h"

#include "data/uAccDM.h"
#include "data/uAccRegValue.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

#include <array>
#include <string>
#include <vector>

namespace zr::dbupdate {

namespace {

constexpr const char* kInteger = "整数";

// The four entries of one dictionary, in the order they are stored, and the input setting read.
struct TDictionaryKeys {
    const char* Input;
    std::array<const char*, 4> Entries;   // dictionary, association, auto, no input
};
constexpr TDictionaryKeys kDescription{
    "摘要項目の入力区分", {"摘要＿辞書開く区分", "摘要＿連想開く区分", "摘要＿自動開く区分", "摘要＿入力なし区分"}};
constexpr TDictionaryKeys kPartner{
    "取引先項目の入力区分",
    {"取引先＿辞書開く区分", "取引先＿連想開く区分", "取引先＿自動開く区分", "取引先＿入力なし区分"}};

// Dictionary, association, auto and no-input marks of one switch (0, 1 dictionary, 2 association) and
// input setting; one of the two dictionaries always opens.
std::array<std::int32_t, 4> Marks(std::int32_t Switch, std::int32_t Input) {
    std::array<std::int32_t, 4> M{0, 0, 0, 0};
    if (Switch == 1)
        M[0] = M[2] = 1;
    else if (Switch == 2)
        M[1] = M[2] = 1;
    if (Input > 0)
        M[3] = 1;
    if (M[0] != 1 && M[1] != 1)
        M[0] = 1;
    return M;
}

struct TOperatorSwitches {
    std::int32_t OpCode;
    std::int32_t Description;
    std::int32_t Partner;
};

void Store(std::int32_t OpCode, const TDictionaryKeys& Keys, std::int32_t Switch) {
    TAccValue Input;
    DM->funcGetSysReg(Keys.Input, kInteger, Input, OpCode, "0");
    const std::array<std::int32_t, 4> M = Marks(Switch, Input.asInteger());
    for (std::size_t i = 0; i < M.size(); ++i)
        DM->funcPutSysReg(Keys.Entries[i], kInteger, OpCode, TAccValue::Int(M[i]));
}

} // namespace

void MoveSysDefToSysReg() {
    fb::Statement Query(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    fb::inTransaction(DM->IBTransactionDEF, Query, [&] {
        std::vector<TOperatorSwitches> Operators;
        Query.setSql("SELECT OPCODE,DICTEKAUTO,DICTORAUTO FROM SYSDEF\nORDER BY OPCODE");
        for (Query.open(); !Query.eof(); Query.next())
            Operators.push_back({Query.field("OPCODE").asInteger(), Query.field("DICTEKAUTO").asInteger(),
                                 Query.field("DICTORAUTO").asInteger()});
        Query.close();
        for (const TOperatorSwitches& Op : Operators) {
            Store(Op.OpCode, kDescription, Op.Description);
            Store(Op.OpCode, kPartner, Op.Partner);
        }
    });
}

void Step_9_0_4(const std::vector<TStatementFragment>&, TEmbeddedStep& Step) {
    Step.Post = [](fb::Statement&) { MoveSysDefToSysReg(); };
}

} // namespace zr::dbupdate
