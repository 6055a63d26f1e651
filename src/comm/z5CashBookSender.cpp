/*
 * Marks the cash journal entries in the data set's SIWAKE table so that a receiving side can match
 * them again. Execute starts from an empty log and count, and forces FKind to 1 when FMode is 1.
 * It then opens a transaction scope and runs one pass: MarkAll for FKind 0 or MarkLinkKeys for
 * FKind 1, using AccInf.SysKCODE[0] as the cash account code. It commits and logs success, or on
 * any exception rolls back, logs code -100 and shows the cause in a message box. FCount counts
 * every row updated, and the result is always recomputed from the log.
 */
#include "comm/z5CashBookSender.h"

#include "comm/z5CashBookLoader.h"
#include "data/uAccDM.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/uiservice.h"

#include <optional>
#include <string>

namespace zr {

namespace {

constexpr const char* kSource = "CashBookSender";
constexpr const char* kSucceeded = "出納帳データの送信処理が成功しました。";
constexpr const char* kFailed = "出納帳データの送信処理に失敗しました。 ";
constexpr const char* kFailedBox = "出納帳データの送信処理中にエラーが発生しました。\r\r";
constexpr const char* kCashCondition =
    "WHERE (DELFLG IN (0,1)) AND (TAISHAKU=1) AND ((KCODE=:KCODE OR R_KCODE=:R_KCODE) OR (LINKREC>0))";

} // namespace

TCashBookSender::TCashBookSender() { Clear(); }

void TCashBookSender::Clear()
{
    FResult = 0;
    FCount = 0;
    FLog.clear();
}

std::int32_t TCashBookSender::GetResult()
{
    // The result is derived again from the whole log on every call, not cached, so it follows the
    // most recent entries.
    FResult = cashbook::LogResult(FLog);
    return FResult;
}

void TCashBookSender::AddLog(byte Kind, std::int32_t Code, const std::string& Message)
{
    FLog.push_back(TTorveliSyoriInfo{kSource, Kind, Code, Message});
    // Recomputing here keeps FResult current after each entry, even for callers that never call
    // GetResult.
    GetResult();
}

void TCashBookSender::MarkAll(const std::string& CashCode)
{
    fb::Statement read(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    fb::Statement write(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    // Rows tied to another entry (LINKREC>0) are selected even when neither account is the cash
    // account. Both KCODE and R_KCODE are bound separately because they are distinct parameter
    // names.
    read.setSql(std::string("SELECT REC,SWKREC,DELFLG,KCODE,R_KCODE FROM SIWAKE ") + kCashCondition);
    write.setSql("UPDATE SIWAKE SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,LINKKEY=:LINKKEY,LINKKUB=:LINKKUB,"
                 "LINKREC=:LINKREC,LOCALFLG=:LOCALFLG WHERE SWKREC=:SWKREC");
    read.setString("KCODE", CashCode);
    read.setString("R_KCODE", CashCode);
    for (read.open(); !read.eof(); read.next()) {
        const std::int32_t rec = read.field(0u).asInteger();
        // A row selected only through LINKREC has cash false, so its marks are cleared: RESERVE1
        // 0, empty LINKKEY, LINKKUB 0.
        const bool cash = read.field(3u).asString() == CashCode || read.field(4u).asString() == CashCode;
        const bool valid = read.field(2u).asInteger() == 0;
        write.setInteger("RESERVE1", cash ? rec : 0);
        write.setInteger("RESERVE2", 0);
        // Only valid entries (DELFLG 0) get a link key. For example, a cash row with REC 57 and
        // DELFLG 0 gets RESERVE1 57, LINKKEY "57" and LINKKUB 10, while the same row with DELFLG 1
        // keeps RESERVE1 57 but gets no key.
        write.setString("LINKKEY", cash && valid ? std::to_string(rec) : std::string());
        write.setInteger("LINKKUB", cash && valid ? 10 : 0);
        write.setInteger("LINKREC", 0);
        write.setInteger("LOCALFLG", 0);
        // The update finds the row by SWKREC, while REC is the value written into the marks.
        write.setInteger("SWKREC", read.field(1u).asInteger());
        write.execute();
        ++FCount;
    }
    read.close();
}

void TCashBookSender::MarkLinkKeys(const std::string& CashCode)
{
    fb::Statement read(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    fb::Statement write(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    // Only valid entries that still have LINKKUB 0 are touched, and their RESERVE fields and other
    // marks stay as they are.
    read.setSql("SELECT REC,SWKREC,LINKKUB,LINKKEY,RESERVE1 FROM SIWAKE "
                "WHERE (DELFLG=0) AND (LINKKUB=0) AND (TAISHAKU=1) AND ((KCODE=:KCODE OR R_KCODE=:R_KCODE) OR "
                "(LINKREC>0))");
    write.setSql("UPDATE SIWAKE SET LINKKEY=:LINKKEY,LINKKUB=:LINKKUB WHERE SWKREC=:SWKREC");
    read.setString("KCODE", CashCode);
    read.setString("R_KCODE", CashCode);
    for (read.open(); !read.eof(); read.next()) {
        write.setString("LINKKEY", std::to_string(read.field(0u).asInteger()));
        write.setInteger("LINKKUB", 10);
        write.setInteger("SWKREC", read.field(1u).asInteger());
        write.execute();
        ++FCount;
    }
    read.close();
}

void TCashBookSender::Execute()
{
    Clear();
    // Mode 1 overrides whatever FKind was set, so only link keys are given.
    if (FMode == 1)
        FKind = 1;
    // The scope is optional so the catch can tell whether it was opened; if emplace itself throws,
    // nothing is rolled back.
    std::optional<fb::TransactionScope> scope;
    try {
        scope.emplace(DM->IBTransactionDAT);
        const std::string cash = AccInf.SysKCODE[0];
        // An FKind other than 0 or 1 marks nothing but still commits and logs success.
        if (FKind == 0)
            MarkAll(cash);
        else if (FKind == 1)
            MarkLinkKeys(cash);
        scope->commit();
        // Success is logged only after commit, so a failing commit ends in the failure path
        // instead.
        AddLog(1, 1, kSucceeded);
    } catch (const std::exception& e) {
        if (scope)
            fb::rollbackQuietly(*scope);
        const std::string cause = std::string("原因: ") + e.what();
        AddLog(3, -100, kFailed + cause);
        ui().messageBox(MsgDlgType::Error, kFailedBox + cause, mbOK);
    }
}

} // namespace zr
