// The open data set's basic information (AccInf) and the questions the rest of the program asks about
// the data set and the operator: type names, facility rights, menu control, versions, existence of
// tables and columns, journal counts and the codes of the system accounts.
#include "data/uAccDM.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Encode.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "data/uAccKamokuCodeCmp.h"
#include "data/uAccSikinguriCmp.h"
#include "data/uAccTaxCmp.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/text.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace zr {

using uAccFunction::ReportError;
using uAccFunction::ShowIBError;

namespace {

// Error messages for a missing ACCDEF1 row, a refused data or code type, and a failed facility
// lookup. The two refusal messages get the offending value appended, e.g. "(DataType=7)".
const char kAccDefNotFound[] = "基本設定(ACCDEF1)のレコードが見つかりませんでした。";
const char kDataTypeRefused[] = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
const char kCodeTypeRefused[] = "このプログラムでは、該当のコードタイプを処理することが出来ません。";
const char kSisetuMessage[] = "通常使用するデータ（本・支店）の取得に失敗しました。";

// Formats one integer into a 64-byte buffer. snprintf would cut longer output, but the formats
// used in this file with an int32 stay well under that size.
std::string format1(const char* fmt, std::int32_t v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A string counts as blank when TrimZenkaku leaves nothing. The journal counts read a blank SCode
// as "all facilities", and GetUserCode skips its query for a blank account code.
bool isBlank(const std::string& s) { return uAccFunction::TrimZenkaku(s).empty(); }

// Reports a database error with the tag and no message, as the journal counts do; other errors are
// left to the caller.
void reportDatabaseErrorOnly(const std::exception& e, const char* Tag) {
    // Only fb::FbError is shown. Any other exception type goes by unreported, and every caller
    // rethrows in both cases.
    if (const auto* fbError = dynamic_cast<const fb::FbError*>(&e))
        ShowIBError(*fbError, Tag, "", true);
}

// Shorthands that read a named column of the statement's current row.
std::int32_t readInt(fb::Statement& q, const char* name) { return q.field(name).asInteger(); }
std::string readText(fb::Statement& q, const char* name) { return q.field(name).asString(); }

// The period-panel cell (0-15) of the period end: the cell of the last fiscal month, or the quarter's
// settlement cell when that month closes a quarter, so that a whole year ends on the year-end
// settlement.
std::int32_t kimatuCell(const TACCINF& a) {
    // The month count from KISHU to KIMATU, plus one, is taken as the fiscal month and clamped to
    // 1..12. When that month closes a quarter (3, 6, 9 or 12), one cell is added past the month's
    // own panel index. Month 5 adds nothing; month 6 adds 1.
    int month = uAccDateCmp::GetMonthCount(a.SIME, a.KISHU, a.KIMATU) + 1;
    if (month < 1)
        month = 1;
    if (month > 12)
        month = 12;
    return uAccDateCmp::MonthToPanelIndex(month) + (month % 3 == 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Names and rights

byte TDM::SetIryouHoujinFlag(std::int32_t DataType, std::int32_t CodeType) {
    // Only DataType 3 with CodeType 1 gives flag 1. The flag is pushed into the account-code table
    // and the Sikinguri list before it is returned, so both follow the same data kind.
    const byte flag = (DataType == 3 && CodeType == 1) ? 1 : 0;
    SetKamokuCodeTable(flag);
    uAccSikinguriCmp::SetSikinguriList(flag);
    return flag;
}

// Reads DATATYPE and CODETYPE from AccInf, so it is only meaningful after copyAccDef1 has filled
// them, as fnGetAccInfo does.
byte TDM::SetIryouHoujinByAccInfo() { return SetIryouHoujinFlag(AccInf.DATATYPE, AccInf.CODETYPE); }

void TDM::GetDataTypeName(std::int32_t DataType, std::string& Name) {
    // Any DataType other than 1, 2 or 3 throws std::runtime_error. In fnGetAccInfo that fails the
    // whole load.
    switch (DataType) {
    case 1: Name = "法人"; return;
    case 2: Name = "個人"; return;
    case 3: Name = "医療法人"; return;
    default: throw std::runtime_error(kDataTypeRefused + format1("(DataType=%d)", DataType));
    }
}

void TDM::GetCodeTypeName(std::int32_t DataType, std::int32_t CodeType, std::string& Name, byte Combined) {
    // Combined mode joins the data-type and code-type names with a full-width slash, leaving the
    // slash out when the code-type name is empty. DataType 2 with CodeType 3 gives 個人／クリニック;
    // DataType 1 with CodeType 1 gives only 法人. The recursive call checks the pair, so an invalid
    // pair throws here too.
    if (Combined) {
        std::string dataName, codeName;
        GetDataTypeName(DataType, dataName);
        GetCodeTypeName(DataType, CodeType, codeName, 0);
        Name = codeName.empty() ? dataName : dataName + "／" + codeName;
        return;
    }
    // Built before the switch so that every code-type refusal below carries the CodeType value.
    const std::string refused = kCodeTypeRefused + format1("(CodeType=%d)", CodeType);
    switch (DataType) {
    // Data types 1 and 3 accept only CodeType 1 and have no code-type name. That empty name is why
    // Combined mode drops the slash for them.
    case 1:
    case 3:
        if (CodeType != 1)
            throw std::runtime_error(refused);
        Name.clear();
        return;
    case 2:
        switch (CodeType) {
        case 1: Name = "一般"; return;
        case 2: Name = "不動産"; return;
        case 3: Name = "クリニック"; return;
        case 4: Name = "農業"; return;
        default: throw std::runtime_error(refused);
        }
    default: throw std::runtime_error(kDataTypeRefused + format1("(DataType=%d)", DataType));
    }
}

// True when any one of the three SysDef conditions holds. GetOpeDefSisetu and
// fnGetExistsOpeDefSisetu then bypass the per-operator OPDEFSISETU rows.
bool TDM::IsAllSisetuKengen() { return SysDef.AllSisetuSystem == 1 || SysDef.AllSisetu != 0 || SysDef.JobLevel == 9; }

void TDM::GetXStrValue(const std::string& Text, const std::string& Key, TAccValue& Value) {
    // Key is compared upper-cased, so "color" also takes the colour path. Any other key answers
    // the found text unchanged, as a Text value.
    Value = TAccValue::Int(0);
    const std::string key = text::upperAscii(Key);
    const std::string found = GetNameValue(Text, key);
    if (key != "COLOR") {
        Value = TAccValue::Text(found);
        return;
    }
    // An absent, unparsable, zero or negative COLOR falls back to RGBColor(128,175,255). A stored
    // value of "0" therefore yields that default colour, not 0.
    std::int32_t colour = 0;
    if (!found.empty())
        colour = ParseAccInteger(found).value_or(0);
    Value = TAccValue::Int(colour > 0 ? colour : RGBColor(128, 175, 255));
}

bool TDM::SetJobControl(const std::string& ProcId, const std::string& ProcOption) {
    std::uint16_t level = 0;
    // CalcWordValue builds the 16-bit LEVELNO key from IryouHoujin and the low 16 bits of
    // JobLevel. Both queries below bind the same key.
    uAccFunction2::CalcWordValue(level, AccInf.IryouHoujin, SysDef.JobLevel & 0xFFFF, 1000);
    bool started = false;
    try {
        // Read before the TransactionScope exists, because the scope may start the transaction
        // itself. Errors are reported only when this call began the DEF transaction, so a caller
        // inside its own transaction gets a silent false.
        started = !IBTransactionDEF.active();
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql("SELECT COUNT(PROC_ID) AS REC_CNT FROM JOBCONTROL2 WHERE LEVELNO=:LEVELNO");
            IBSQLDEF.setInteger("LEVELNO", level);
            IBSQLDEF.open();
            const std::int32_t count = IBSQLDEF.eof() ? 0 : IBSQLDEF.field("REC_CNT").asInteger();
            IBSQLDEF.close();
            bool allowed = true;
            // A level with no JOBCONTROL2 rows is unrestricted, and every process is allowed.
            // Otherwise a row for this PROC_ID is required, and when an option is given that row's
            // PROC_OPTION must also contain it.
            if (count != 0) {
                const std::string option = uAccFunction::TrimZenkaku(ProcOption);
                std::string sql = "SELECT PROC_ID,PROC_OPTION FROM JOBCONTROL2 "
                                  "WHERE (LEVELNO=:LEVELNO) AND (PROC_ID=:PROC_ID)";
                if (!option.empty())
                    sql += " AND (PROC_OPTION LIKE :PROC_OPTION)";
                IBSQLDEF.setSql(sql);
                IBSQLDEF.setInteger("LEVELNO", level);
                IBSQLDEF.setString("PROC_ID", ProcId);
                if (!option.empty())
                    IBSQLDEF.setString("PROC_OPTION", "%" + ProcOption + "%");
                IBSQLDEF.open();
                allowed = !IBSQLDEF.eof();
                IBSQLDEF.close();
            }
            tx.commit();
            return allowed;
        } catch (const std::exception& e) {
            // IBSQLDEF is closed before reporting so that its next user finds it closed. Every
            // failure answers false, which denies the menu item.
            IBSQLDEF.close();
            if (started) {
                ReportError(e, "TDM.SetJobControl", "メニュー制御情報の取得に失敗しました。", true);
                fb::commitQuietly(tx);
            }
            return false;
        }
    } catch (const std::exception& e) {
        if (started)
            ReportError(e, "TDM.SetJobControl", "メニュー制御情報の取得に失敗しました。", true);
        return false;
    }
}

bool TDM::fnGetExistsOpeDefSisetu() {
    // An operator with all facility rights needs no OPDEFSISETU row and is answered true without a
    // query.
    if (IsAllSisetuKengen())
        return true;
    try {
        fb::TransactionScope tx(IBTransactionDAT);
        try {
            // The inner join with OPLICENSE means a facility row counts only when the operator
            // also has an OPLICENSE row.
            IBQACC1.setSql("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD "
                           "INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE) "
                           "WHERE OD.OPCODE=:OPCODE");
            IBQACC1.setInteger("OPCODE", SysDef.OpCode);
            IBQACC1.open();
            const bool found = !IBQACC1.eof();
            IBQACC1.close();
            tx.commit();
            return found;
        } catch (const std::exception& e) {
            IBQACC1.close();
            ReportError(e, "TDM.fnGetExistsOpeDefSisetu", kSisetuMessage, true);
            fb::commitQuietly(tx);
            return false;
        }
    } catch (const std::exception& e) {
        ReportError(e, "TDM.fnGetExistsOpeDefSisetu", kSisetuMessage, true);
        return false;
    }
}

void TDM::GetOpeDefSisetu(std::string& Name) {
    // Name is cleared first, so a failed or empty lookup leaves it empty. The SysDef facility
    // fields keep their previous values in that case, because only takeRows writes them.
    Name.clear();
    try {
        fb::TransactionScope tx(IBTransactionDAT);
        try {
            auto& q = IBQACC1;
            // Each row read overwrites SysDef's facility code, current facility code, JigyoKbn,
            // colour and Name, so with several rows the last one wins. An empty SCODE is stored as
            // a single space. Answers whether at least one row came back.
            auto takeRows = [&]() {
                bool any = false;
                q.open();
                for (; !q.eof(); q.next()) {
                    any = true;
                    std::string code = q.field("SCODE").asString();
                    SysDef.SisetuCode = code.empty() ? std::string(" ") : code;
                    SysDef.CurSisetuCode = SysDef.SisetuCode;
                    SysDef.JigyoKbn = q.field("JIGYOKBN").asInteger();
                    TAccValue colour;
                    GetXStrValue(q.field("XSTR").asString(), "COLOR", colour);
                    SysDef.SisetuColor = colour.asInteger();
                    Name = q.field("SNAME").asString();
                }
                q.close();
                return any;
            };
            bool found = false;
            if (IsAllSisetuKengen()) {
                // Full-rights non-medical data with SITEN set takes the lowest non-empty facility
                // code. Without SITEN it takes one pseudo-row with code ' ', the ACCDEF1 trade
                // name and an XSTR of 0, which gives the default colour.
                if (AccInf.IryouHoujin == 0) {
                    if (AccInf.SITEN != 0)
                        q.setSql("SELECT SCODE,SNAME,1 AS JIGYOKBN,XSTR FROM SISETUMST "
                                 "WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE SCODE<>'')");
                    else
                        q.setSql("SELECT ' ' AS SCODE,SHOUGOU AS SNAME,1 AS JIGYOKBN,0 AS XSTR FROM ACCDEF1");
                } else {
                    // Medical data must have facility management, so SITEN 0 throws and is
                    // reported as a failed lookup. Facility '00' is excluded here and is reached
                    // only through the fallback below.
                    if (AccInf.SITEN == 0)
                        throw std::runtime_error("このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                                                 "データが損傷している可能性があります。");
                    q.setSql("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST "
                             "WHERE SCODE=(SELECT MIN(SCODE) FROM SISETUMST WHERE (SCODE<>'') AND (SCODE<>'00'))");
                }
                found = takeRows();
            } else {
                // A limited operator reads only the facilities listed for its OpCode. Medical data
                // takes JIGYOKBN from MB_JIGYOU; other data fixes it at 1.
                q.setSql(std::string(AccInf.IryouHoujin == 1
                                         ? "SELECT O.SCODE,S.SNAME,S.MB_JIGYOU AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O "
                                         : "SELECT O.SCODE,S.SNAME,1 AS JIGYOKBN,S.XSTR FROM OPDEFSISETU O ") +
                         "INNER JOIN SISETUMST S ON (O.SCODE=S.SCODE) WHERE OPCODE=:OPCODE");
                q.setInteger("OPCODE", SysDef.OpCode);
                found = takeRows();
            }
            // Medical data that found no facility falls back to facility '00'. If that row is
            // missing as well, Name stays empty.
            if (!found && AccInf.IryouHoujin == 1) {
                q.setSql("SELECT SCODE,SNAME,MB_JIGYOU AS JIGYOKBN,XSTR FROM SISETUMST WHERE SCODE='00'");
                takeRows();
            }
            tx.commit();
        } catch (const std::exception& e) {
            IBQACC1.close();
            ReportError(e, "TDM.GetOpeDefSisetu", kSisetuMessage, true);
            fb::commitQuietly(tx);
        }
    } catch (const std::exception& e) {
        ReportError(e, "TDM.GetOpeDefSisetu", kSisetuMessage, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Versions and existence tests

void TDM::fnGetDataBaseVer(std::string& Version) {
    // "0.0.0" is answered when ACCVERSION has no REC=1 row or when the read fails.
    Version = "0.0.0";
    try {
        // An active DAT transaction is committed before the read, which ends any work the caller
        // had pending in it. A read failure rolls the transaction back.
        if (IBTransactionDAT.active())
            IBTransactionDAT.commit();
        IBTransactionDAT.start();
        IBQACC1.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        IBQACC1.open();
        if (!IBQACC1.eof())
            Version = std::to_string(readInt(IBQACC1, "MAJOR")) + "." + std::to_string(readInt(IBQACC1, "MINOR1")) +
                      "." + std::to_string(readInt(IBQACC1, "MINOR2"));
        IBQACC1.close();
        IBTransactionDAT.commit();
    } catch (const std::exception& e) {
        IBQACC1.close();
        Version = "0.0.0";
        ReportError(e, "TDM.fnGetDataBaseVer", "データベースのバージョンの取得に失敗しました。", true);
        fb::rollbackQuietly(IBTransactionDAT);
    }
}

namespace {

// The existence tests use their own statement so that a query the caller holds open stays open; like
// the data set's other queries, it starts the default transaction when none is active and leaves it.
bool existenceCount(TDM& dm, const char* sql, const std::string& Table, const std::string* Field, const char* Tag,
                    const char* Message) {
    // A separate statement on the same database and transaction, so IBQACC1 is left untouched. It
    // is destroyed when the function returns.
    fb::Statement q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    try {
        // The transaction this starts is left active on return, so committing it is the caller's
        // job.
        if (!dm.IBTransactionDAT.active())
            dm.IBTransactionDAT.start();
        q.setSql(sql);
        q.setString("TABLE_NAME", Table);
        if (Field)
            q.setString("FIELD_NAME", *Field);
        q.open();
        // Both tests count RDB$RELATION_FIELDS rows, the Firebird catalogue of table columns. A
        // table exists when it has at least one column row; a column exists when its table and
        // field pair matches. Names are compared exactly, so they must be passed in the case the
        // catalogue stores.
        const bool exists = !q.eof() && q.field(0u).asInteger() > 0;
        q.close();
        return exists;
    } catch (const fb::FbError& e) {
        q.close();
        ShowIBError(e, Tag, Message, true);
        return false;
    }
}

} // namespace

bool TDM::fnExistence_Table(const std::string& Table) {
    // GetTusinID relies on this to skip reading TUSIN_ID when that table is absent from the data
    // set.
    return existenceCount(*this, "SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME", Table,
                          nullptr, "TDM.fnExistence_Table", "テーブルの存在情報の取得に失敗しました。");
}

bool TDM::fnExistence_Field(const std::string& Table, const std::string& Field) {
    return existenceCount(*this,
                          "SELECT count(*) FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND "
                          "(RDB$FIELD_NAME=:FIELD_NAME )",
                          Table, &Field, "TDM.fnExistence_Field", "テーブル項目の存在情報の取得に失敗しました。");
}

// ---------------------------------------------------------------------------------------------
// Journal counts

namespace {

// Runs a counting statement on IBQACC1 and answers its first column (a null reads as 0).
std::int32_t countOf(fb::Statement& q, const std::string& sql, const std::string& SCode,
                     const std::string& CashCode = {}) {
    // Parameters are bound only when the SQL names them, so one helper serves every count
    // statement. KCODE and R_KCODE both receive CashCode.
    q.setSql(sql);
    if (q.hasParam("SCODE"))
        q.setString("SCODE", SCode);
    if (q.hasParam("KCODE"))
        q.setString("KCODE", CashCode);
    if (q.hasParam("R_KCODE"))
        q.setString("R_KCODE", CashCode);
    q.open();
    // An empty result and a null column both read as 0, e.g. the SUM over a SISETUMST that has no
    // rows.
    const std::int32_t n = q.eof() ? 0 : q.field(0u).asInteger();
    q.close();
    return n;
}

// The journal counts' convention: start the data set's transaction when none is active; on a database
// error report it with the tag only when the call started the transaction (after committing it);
// pass every error on.
template <class Body>
std::int32_t journalCount(TDM& dm, const char* Tag, Body body) {
    // Read at once. In nested counts, where GetSiwakeCount calls the other two, the inner calls
    // find the transaction already active, so only the outermost call reports an error.
    fb::TransactionScope tx(dm.IBTransactionDAT);
    const bool started = tx.started();
    try {
        const std::int32_t n = body();
        tx.commit();
        return n;
    } catch (const std::exception& e) {
        // IBQACC1 is closed because every count body runs on it. The error is always rethrown, so
        // callers see the failure even after it has been shown.
        dm.IBQACC1.close();
        if (started) {
            fb::commitQuietly(tx);
            reportDatabaseErrorOnly(e, Tag);
        }
        throw;
    }
}

} // namespace

std::int32_t TDM::GetYukouSiwakeCount(const std::string& SCode) {
    return journalCount(*this, "TDM.GetYukouSiwakeCount", [&]() -> std::int32_t {
        // A non-blank SCode limits every count below to that facility; a blank SCode counts all
        // facilities.
        const bool branch = !isBlank(SCode);
        // Run modes above rmCloudAnalysis, other than rmCashBook, answer -1 instead of a count.
        if (RunMode > rmCloudAnalysis) {
            if (RunMode != rmCashBook)
                return -1;
            // Cash-book mode counts live lines on the cash account, which fnGetAccInfo stores in
            // SysKCODE[0]. a counts lines whose KCODE is cash; b counts those whose R_KCODE is
            // cash too. With a=10 and b=4 the answer is 10-2=8. Integer division means b=3
            // subtracts only 1.
            const std::string cash = AccInf.SysKCODE[0];
            const std::string where = branch ? " AND (SCODE=:SCODE)" : "";
            const std::int32_t a =
                countOf(IBQACC1, "SELECT COUNT(REC) AS SWKCNT FROM SIWAKE WHERE (DELFLG=0) AND (KCODE=:KCODE)" + where,
                        SCode, cash);
            const std::int32_t b = countOf(IBQACC1,
                                           "SELECT COUNT(REC) AS SWKCNT FROM SIWAKE "
                                           "WHERE (DELFLG=0) AND ((KCODE=:KCODE) AND ((R_KCODE=:R_KCODE)))" +
                                               where,
                                           SCode, cash);
            return a - b / 2;
        }
        // Other modes read the SIWAKECOUNT column kept in SISETUMST instead of counting SIWAKE
        // rows: one facility's value, or the sum over all facilities.
        if (branch)
            return countOf(IBQACC1, "SELECT SIWAKECOUNT AS SWKCNT FROM SISETUMST WHERE (SCODE=:SCODE)", SCode);
        return countOf(IBQACC1, "SELECT SUM(SIWAKECOUNT) AS SWKCNT FROM SISETUMST", SCode);
    });
}

std::int32_t TDM::GetUpDelSiwakeCount(const std::string& SCode) {
    return journalCount(*this, "TDM.GetUpDelSiwakeCount", [&]() -> std::int32_t {
        // Counts lines with DELFLG 1 or 2 and TAISHAKU 1. The facility filter is added only for a
        // non-blank SCode.
        std::string sql = "SELECT COUNT(REC) AS SWKCNT FROM SIWAKE WHERE (DELFLG IN (1,2) AND TAISHAKU=1)";
        if (!isBlank(SCode))
            sql += " AND (SCODE=:SCODE)";
        return countOf(IBQACC1, sql, SCode);
    });
}

std::int32_t TDM::GetSiwakeCount(const std::string& SCode, std::int32_t& Valid, std::int32_t& UpDel) {
    // Both outputs are zeroed before counting. If a count throws, the outputs it had not yet
    // reached stay 0.
    Valid = 0;
    UpDel = 0;
    return journalCount(*this, "TDM.GetSiwakeCount", [&]() -> std::int32_t {
        // When the run mode gives Valid -1, the total is UpDel - 1. For example, UpDel 5 answers
        // 4.
        Valid = GetYukouSiwakeCount(SCode);
        UpDel = GetUpDelSiwakeCount(SCode);
        return Valid + UpDel;
    });
}

// The same total as GetSiwakeCount, with the valid and updated/deleted split thrown away.
std::int32_t TDM::GetSiwakeCountTotal(const std::string& SCode) {
    std::int32_t valid = 0, upDel = 0;
    return GetSiwakeCount(SCode, valid, upDel);
}

// ---------------------------------------------------------------------------------------------
// Account codes and the communication identity

void TDM::SetSystemCode(const std::string& Name, std::string& KCode, std::string& UserCode) {
    // Both outputs stay empty when no ACCDEF2 row has this KNAME, or when its KCODE has no
    // KAMOKUMST row, since the join is an inner join.
    KCode.clear();
    UserCode.clear();
    fb::TransactionScope tx(IBTransactionDAT);
    try {
        IBQACC1.setSql("SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE) "
                       "WHERE A.KNAME=:NAME");
        IBQACC1.setString("NAME", Name);
        IBQACC1.open();
        if (!IBQACC1.eof()) {
            KCode = readText(IBQACC1, "KCODE");
            UserCode = readText(IBQACC1, "USERCODE");
        }
        IBQACC1.close();
        tx.commit();
    } catch (const std::exception& e) {
        IBQACC1.close();
        reportDatabaseErrorOnly(e, "TDM.SetSystemCode");
        fb::rollbackQuietly(tx);
        throw;
    }
}

void TDM::GetUserCode(const std::string& KCode, std::string& UserCode) {
    UserCode.clear();
    // A blank account code skips the query and leaves UserCode empty.
    if (isBlank(KCode))
        return;
    fb::TransactionScope tx(IBTransactionDAT);
    try {
        IBQACC1.setSql("SELECT USERCODE FROM KAMOKUMST WHERE KCODE=:KCODE");
        IBQACC1.setString("KCODE", KCode);
        IBQACC1.open();
        if (!IBQACC1.eof())
            UserCode = readText(IBQACC1, "USERCODE");
        IBQACC1.close();
        tx.commit();
    } catch (const std::exception&) {
        IBQACC1.close();
        // Unlike SetSystemCode, this path commits instead of rolling back and shows nothing before
        // rethrowing.
        fb::commitQuietly(tx);
        throw;
    }
}

void TDM::GetTusinID(std::int32_t Rec, std::int32_t Slot) {
    // Slot must index TusinHolder, or std::out_of_range is thrown before anything is written. Both
    // slot strings are cleared before the lookup, so a missing table or row leaves them empty.
    if (Slot < 0 || Slot >= static_cast<std::int32_t>(AccInf.TusinHolder.size()))
        throw std::out_of_range(format1("communication slot %d", Slot));
    AccInf.TusinHolder[Slot].clear();
    AccInf.TusinPassword[Slot].clear();
    if (!fnExistence_Table("TUSIN_ID"))
        return;
    fb::TransactionScope tx(IBTransactionDAT);
    try {
        IBQACC1.setSql("SELECT REC,HOLDER,PASWORD FROM TUSIN_ID WHERE REC=:REC");
        IBQACC1.setInteger("REC", Rec);
        IBQACC1.open();
        // With several rows for one REC, the last row read wins.
        for (; !IBQACC1.eof(); IBQACC1.next()) {
            AccInf.TusinHolder[Slot] = readText(IBQACC1, "HOLDER");
            AccInf.TusinPassword[Slot] = readText(IBQACC1, "PASWORD");
        }
        IBQACC1.close();
        tx.commit();
    } catch (const std::exception&) {
        IBQACC1.close();
        fb::commitQuietly(tx);
        throw;
    }
}

void TDM::fnGetAccTotalName(const std::string& Group, const std::string& Column, std::string& Name) {
    try {
        fb::TransactionScope tx(IBTransactionDAT);
        try {
            // Column is spliced into the SQL text, not bound, so it must be a real column name;
            // the calls in this file pass only PLUSNAME. Name is cleared only after open succeeds,
            // so a failure before that keeps its previous value.
            IBQACC1.setSql("SELECT " + Column + " FROM ACCTOTALNAME WHERE KGROUP=:KGROUP");
            IBQACC1.setString("KGROUP", Group);
            IBQACC1.open();
            Name.clear();
            for (; !IBQACC1.eof(); IBQACC1.next())
                Name = IBQACC1.field(0u).asString();
            IBQACC1.close();
            tx.commit();
        } catch (const std::exception& e) {
            IBQACC1.close();
            // Errors are shown and swallowed, so fnGetAccInfo carries on with whatever Name holds.
            ReportError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。", true);
            fb::commitQuietly(tx);
        }
    } catch (const std::exception& e) {
        ReportError(e, "TDM.fnGetAccTotalName", "集計名称の取得に失敗しました。", true);
    }
}

// ---------------------------------------------------------------------------------------------
// fnGetAccInfo

namespace {

// Copies the current ACCDEF1 row into TACCINF. The type names are resolved as soon as DATATYPE and
// CODETYPE are read, so an unsupported type throws out of the copy and fails the load.
void copyAccDef1(fb::Statement& q, TACCINF& a) {
    a.GROUPID = readInt(q, "GROUPID");
    a.ENTTEXT = readText(q, "ENTTEXT");
    a.TANTOU = readInt(q, "TANTOU");
    a.GYOUSHU = readInt(q, "GYOUSHU");
    a.DATATYPE = readInt(q, "DATATYPE");
    TDM::GetDataTypeName(a.DATATYPE, a.DataTypeName);
    a.CODETYPE = readInt(q, "CODETYPE");
    TDM::GetCodeTypeName(a.DATATYPE, a.CODETYPE, a.CodeTypeName, 0);

    // Each table pairs a column name with a member pointer and is applied by the loop below it.
    // The array's declared size must equal the entries listed; otherwise the trailing elements
    // hold null name and member pointers.
    const std::array<std::pair<const char*, std::string TACCINF::*>, 19> texts{{
        {"SCODE1", &TACCINF::SCODE1}, {"SCODE2", &TACCINF::SCODE2}, {"SKANA", &TACCINF::SKANA},
        {"SHOUGOU", &TACCINF::SHOUGOU}, {"POST", &TACCINF::POST}, {"ADD1", &TACCINF::ADD1},
        {"ADD2", &TACCINF::ADD2}, {"TEL", &TACCINF::TEL}, {"AO_ADD1", &TACCINF::AO_ADD1},
        {"AO_ADD2", &TACCINF::AO_ADD2}, {"AO_KANA", &TACCINF::AO_KANA}, {"AO_SIMEI", &TACCINF::AO_SIMEI},
        {"AO_GYOUSHU", &TACCINF::AO_GYOUSHU}, {"AO_YAGO", &TACCINF::AO_YAGO}, {"AO_KANYU", &TACCINF::AO_KANYU},
        {"AO_TEL", &TACCINF::AO_TEL}, {"AO_SHOKUGYO1", &TACCINF::AO_SHOKUGYO1},
        {"AO_SHOKUGYO2", &TACCINF::AO_SHOKUGYO2}, {"MAIL", &TACCINF::MAIL},
    }};
    for (const auto& [name, field] : texts)
        a.*field = readText(q, name);

    a.zzKISHU = q.field("ZZKISHU").asDate();
    a.zKISHU = q.field("ZKISHU").asDate();
    a.NENDO = readInt(q, "NENDO");
    a.KISHU = q.field("KISHU").asDate();
    a.KIMATU = q.field("KIMATU").asDate();
    a.KAISI = q.field("KAISI").asDate();
    a.SIME = readInt(q, "SIME");
    a.KAISINO = readInt(q, "KAISINO");
    a.GENGOU_FLG = readInt(q, "GENGOU_FLG");
    a.GENGOU_HOSEI = readInt(q, "GENGOU_HOSEI");
    a.GENGOU_NAME = readText(q, "GENGOU_NAME");
    // The three YAKUMEI columns are stored in order 1, 2, 3.
    a.YAKUMEI = {readText(q, "YAKUMEI1"), readText(q, "YAKUMEI2"), readText(q, "YAKUMEI3")};

    const std::array<std::pair<const char*, Currency TACCINF::*>, 10> money{{
        {"OLD_TAX_RATE1", &TACCINF::OLD_TAX_RATE1}, {"OLD_TAX_RATE2", &TACCINF::OLD_TAX_RATE2},
        {"OLD_TAX_RATE3", &TACCINF::OLD_TAX_RATE3}, {"OLD_TAX_RATE4", &TACCINF::OLD_TAX_RATE4},
        {"OLD_TAX_RATE5", &TACCINF::OLD_TAX_RATE5}, {"NEW_TAX_RATE1", &TACCINF::NEW_TAX_RATE1},
        {"NEW_TAX_RATE2", &TACCINF::NEW_TAX_RATE2}, {"NEW_TAX_RATE3", &TACCINF::NEW_TAX_RATE3},
        {"NEW_TAX_RATE4", &TACCINF::NEW_TAX_RATE4}, {"NEW_TAX_RATE5", &TACCINF::NEW_TAX_RATE5},
    }};
    for (const auto& [name, field] : money)
        a.*field = q.field(name).asMoney();

    const std::array<std::pair<const char*, TDate TACCINF::*>, 7> dates{{
        {"CHG_DAYS1", &TACCINF::CHG_DAYS1}, {"CHG_DAYS2", &TACCINF::CHG_DAYS2}, {"CHG_DAYS3", &TACCINF::CHG_DAYS3},
        {"CHG_DAYS4", &TACCINF::CHG_DAYS4}, {"CHG_DAYS5", &TACCINF::CHG_DAYS5},
        {"KANSA_FIXDATE", &TACCINF::KANSA_FIXDATE}, {"KANSA_DATE", &TACCINF::KANSA_DATE},
    }};
    for (const auto& [name, field] : dates)
        a.*field = q.field(name).asDate();

    const std::array<std::pair<const char*, std::int32_t TACCINF::*>, 17> ints{{
        {"CALCU", &TACCINF::CALCU}, {"TAXU_HASUU", &TACCINF::TAXU_HASUU}, {"TAXH_HASUU", &TACCINF::TAXH_HASUU},
        {"TAXDEFUH", &TACCINF::TAXDEFUH}, {"TAXKANNI", &TACCINF::TAXKANNI}, {"TAXJIGYOU", &TACCINF::TAXJIGYOU},
        {"GENKAPRINT", &TACCINF::GENKAPRINT}, {"KANSA_LOCK", &TACCINF::KANSA_LOCK},
        {"TEGATADICSW", &TACCINF::TEGATADICSW}, {"CASHFLOWSW", &TACCINF::CASHFLOWSW},
        {"SDAI_HASUU1", &TACCINF::SDAI_HASUU1}, {"SDAI_HASUU2", &TACCINF::SDAI_HASUU2},
        {"CONVERT", &TACCINF::CONVERT}, {"SHOUHYOU", &TACCINF::SHOUHYOU}, {"SITEN", &TACCINF::SITEN},
        {"BUMON", &TACCINF::BUMON}, {"DATALOCK", &TACCINF::DATALOCK},
    }};
    for (const auto& [name, field] : ints)
        a.*field = readInt(q, name);
    a.FUMEI_KCODE = readText(q, "FUMEI_KCODE");
    a.GENKA_USE = readInt(q, "GENKA_USE");
    a.GENKA_HWORD1 = readText(q, "GENKA_HWORD1");
    a.GENKA_HWORD2 = readText(q, "GENKA_HWORD2");
    a.GENKA_HWORD3 = readText(q, "GENKA_HWORD3");
    a.GENKA_HWORD4 = readText(q, "GENKA_HWORD4");
    a.GENKA_HWORD5 = readText(q, "GENKA_HWORD5");
    a.PASWORD = readText(q, "PASWORD");

    // Columns that older data sets lack: cleared first, so a missing column never leaves the previous
    // data set's value behind.
    const std::array<std::pair<const char*, std::int32_t TACCINF::*>, 6> optionalInts{{
        {"KESSAN_KIKAN", &TACCINF::KESSAN_KIKAN}, {"CASHFLOW_KIKAN1", &TACCINF::CASHFLOW_KIKAN1},
        {"CASHFLOW_KIKAN2", &TACCINF::CASHFLOW_KIKAN2}, {"SDAI_HASUU3", &TACCINF::SDAI_HASUU3},
        {"CLOUD_LINE", &TACCINF::CLOUD_LINE}, {"READ_ONLY", &TACCINF::READ_ONLY},
    }};
    for (const auto& [name, field] : optionalInts)
        a.*field = q.hasField(name) ? readInt(q, name) : 0;
    // CLOUD_TIME is read only when both CLOUD_LINE and CLOUD_TIME exist, and is 0 otherwise.
    a.CLOUD_TIME = q.hasField("CLOUD_LINE") && q.hasField("CLOUD_TIME") ? q.field("CLOUD_TIME").asDateTime() : 0;
    a.GENKA_HWORD6 = q.hasField("GENKA_HWORD6") ? readText(q, "GENKA_HWORD6") : std::string();
    a.WEB_HOLDER = q.hasField("WEB_HOLDER") ? readText(q, "WEB_HOLDER") : std::string();
    // All three entries start as TAXDEFUH. KURIKOSI1 and KURIKOSI2 override entries 1 and 2 when
    // those columns exist, while entry 0 is always TAXDEFUH.
    a.TaxDefUHs = {a.TAXDEFUH, a.TAXDEFUH, a.TAXDEFUH};
    if (q.hasField("KURIKOSI1"))
        a.TaxDefUHs[1] = readInt(q, "KURIKOSI1");
    if (q.hasField("KURIKOSI2"))
        a.TaxDefUHs[2] = readInt(q, "KURIKOSI2");
}

// Reads a setting through GetAccReg with an empty-text default and answers it as an integer.
std::int32_t accRegInt(const TTypedSetting& Setting) {
    TAccValue v = TAccValue::Text("");
    uAccFunction::GetAccReg(Setting, v);
    return v.asInteger();
}

} // namespace

bool TDM::fnGetAccInfo() {
    try {
        // The DAT transaction is started only if none is active. The helper calls below run their
        // own TransactionScopes inside it, and it is committed after the version read.
        if (!IBTransactionDAT.active())
            IBTransactionDAT.start();
        TACCINF& a = AccInf;

        IBQACC1.setSql("SELECT * FROM ACCDEF1");
        IBQACC1.open();
        // A data set without an ACCDEF1 row fails the whole load.
        if (IBQACC1.eof())
            throw std::runtime_error(kAccDefNotFound);
        copyAccDef1(IBQACC1, a);
        IBQACC1.close();

        // fnGetAccTotalName reports and swallows its own errors, so a missing total name never
        // stops the load.
        fnGetAccTotalName("5880", "PLUSNAME", a.PlusName5880);
        fnGetAccTotalName("5580", "PLUSNAME", a.PlusName5580);
        fnGetAccTotalName("5680", "PLUSNAME", a.PlusName5680);
        fnGetAccTotalName("5780", "PLUSNAME", a.PlusName5780);
        fnGetAccTotalName("5688", "PLUSNAME", a.PlusName5688);
        fnGetAccTotalName("5790", "PLUSNAME", a.PlusName5790);
        a.SysCodesLoaded = 1;
        // Must follow copyAccDef1, since the flag comes from the DATATYPE and CODETYPE just read.
        // It also resets the account-code table and the Sikinguri list for this data set.
        a.IryouHoujin = SetIryouHoujinByAccInfo();

        // The start cell comes from KAISINO. The end cell uses kimatuCell, and the two month
        // counts are measured from KISHU with SIME.
        a.KaisiCell = uAccDateCmp::MonthToPanelIndex(a.KAISINO);
        a.KimatuCell = kimatuCell(a);
        a.KaisiMonths = uAccDateCmp::GetMonthCount(a.SIME, a.KISHU, a.KAISI);
        a.KimatuMonths = uAccDateCmp::GetMonthCount(a.SIME, a.KISHU, a.KIMATU);

        // SysKCODE slots 0 to 4 are filled by name, with slot 4 before slot 3. Slot 0 is the cash
        // account that GetYukouSiwakeCount uses in cash-book mode.
        SetSystemCode("現金", a.SysKCODE[0], a.SysUSERCODE[0]);
        SetSystemCode("仮払消費税", a.SysKCODE[1], a.SysUSERCODE[1]);
        SetSystemCode("仮受消費税", a.SysKCODE[2], a.SysUSERCODE[2]);
        SetSystemCode("繰越利益剰余金", a.SysKCODE[4], a.SysUSERCODE[4]);
        SetSystemCode("諸口", a.SysKCODE[3], a.SysUSERCODE[3]);
        // Slots of a kind the data set is not are emptied, so no code of a previous data set survives.
        auto codes = [this](auto& kcodes, auto& userCodes, std::size_t first,
                            std::initializer_list<const char*> names, bool wanted) {
            std::size_t slot = first;
            for (const char* name : names) {
                kcodes[slot].clear();
                userCodes[slot].clear();
                if (wanted)
                    SetSystemCode(name, kcodes[slot], userCodes[slot]);
                ++slot;
            }
        };
        // Bill codes are read only for DataType 1. Codes in SysKCODE 5 to 7 are read only for
        // DataType 2, and codes in 8 to 11 only for DataType 3 with CodeType 1.
        codes(a.TegataKCODE, a.TegataUSERCODE, 0, {"受取手形", "割引手形", "裏書手形"}, a.DATATYPE == 1);
        codes(a.SysKCODE, a.SysUSERCODE, 5, {"事業主貸", "事業主借", "元入金"}, a.DATATYPE == 2);
        const bool medical = a.DATATYPE == 3 && a.CODETYPE == 1;
        codes(a.SysKCODE, a.SysUSERCODE, 8, {"給料", "賞与", "賞与引当金繰入額", "退職給付費用"}, medical);
        // Runs after the slot-4 lookup above, so for medical data 前期繰越利益 replaces 繰越利益剰余金 in slot
        // 4.
        if (medical)
            SetSystemCode("前期繰越利益", a.SysKCODE[4], a.SysUSERCODE[4]);

        GetUserCode(a.FUMEI_KCODE, a.FumeiUSERCODE);
        // Communication slot 0 takes ACCDEF1's PASWORD and WEB_HOLDER. Slot 1 is read from
        // TUSIN_ID row 1 when that table exists.
        a.TusinPassword[0] = a.PASWORD;
        a.TusinHolder[0] = a.WEB_HOLDER;
        GetTusinID(1, 1);

        // A zero earlier start falls back to twelve months before the following start. A KISHU in
        // month M of year Y with zKISHU 0 gives month M of Y-1; with zzKISHU 0 as well, month M of
        // Y-2.
        const TDate previous = a.zKISHU != 0 ? a.zKISHU : uAccDateCmp::IncMonthEx(-12, a.KISHU);
        const TDate secondPrevious = a.zzKISHU != 0 ? a.zzKISHU : uAccDateCmp::IncMonthEx(-12, previous);
        a.KikanStart = {a.KISHU, previous, secondPrevious};
        // Each earlier period ends one unit before the next period starts. Index 1 ends at KISHU -
        // 1 and index 2 at previous - 1.
        a.KikanEnd = {a.KIMATU, a.KISHU - 1, previous - 1};
        a.KikanKaisi = {a.KAISI, previous, secondPrevious};

        a.KakoMeisai = accRegInt(accreg::KakoMeisai);
        // Only GassanKbn has a fallback: if its read throws, it becomes gkNormal. A throw from any
        // other setting aborts the load.
        try {
            a.GassanKbn = static_cast<byte>(accRegInt(accreg::GassanKbn));
        } catch (const std::exception&) {
            a.GassanKbn = gkNormal;
        }
        a.GassanCount = accRegInt(accreg::GassanCount);
        accRegInt(accreg::IkkatuZeinuki);
        a.IkkatuZeinuki = 0;
        a.KamokuKeta = static_cast<byte>(accRegInt(accreg::KamokuKeta));
        a.HojoKeta = static_cast<byte>(accRegInt(accreg::HojoKeta));
        a.BumonKeta = static_cast<byte>(accRegInt(accreg::BumonKeta));
        accRegInt(accreg::Teiritu250);
        accRegInt(accreg::Teiritu200);
        a.PrintKikanUse = accRegInt(accreg::PrintKikanUse);
        {
            // Each date setting is read with a Date(0) default and stored as its date serial.
            TAccValue v = TAccValue::Date(0);
            uAccFunction::GetAccReg(accreg::PrintKikanStart, v);
            a.PrintKikanStart = static_cast<TDate>(v.asDateSerial());
            v = TAccValue::Date(0);
            uAccFunction::GetAccReg(accreg::PrintKikanEnd, v);
            a.PrintKikanEnd = static_cast<TDate>(v.asDateSerial());
        }
        a.KobetuGenka = accRegInt(accreg::KobetuGenka);
        {
            TAccValue v = TAccValue::Text("");
            uAccFunction::GetAccReg(accreg::KobetuGenkaName, v);
            a.KobetuGenkaName = v.asText();
        }
        a.KobetuGenkaKeta = static_cast<byte>(accRegInt(accreg::KobetuGenkaKeta));
        a.MyNumberUse = accRegInt(accreg::MyNumberUse);
        a.CloudKbn = accRegInt(accreg::CloudKbn);

        // BumonCount is counted only when BUMON is set, and rows with a blank BCODE are left out.
        a.BumonCount = 0;
        if (a.BUMON != 0) {
            IBQACC1.setSql("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE<>''");
            IBQACC1.open();
            a.BumonCount = IBQACC1.eof() ? 0 : readInt(IBQACC1, "RECCNT");
            IBQACC1.close();
        }

        a.VerMajor = a.VerMinor1 = a.VerMinor2 = 0;
        // Takes the highest MAJOR/MINOR1/MINOR2 over all ACCVERSION rows, whereas fnGetDataBaseVer
        // reads only the REC=1 row.
        IBQACC1.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        IBQACC1.open();
        if (!IBQACC1.eof()) {
            a.VerMajor = readInt(IBQACC1, "MAJOR");
            a.VerMinor1 = readInt(IBQACC1, "MINOR1");
            a.VerMinor2 = readInt(IBQACC1, "MINOR2");
        }
        IBQACC1.close();
        IBTransactionDAT.commit();

        {
            TAccValue v = TAccValue::Text("");
            uAccFunction::GetAccReg(accreg::DataPassword, v);
            a.DataPassword = uAccFunction::TrimZenkaku(v.asText());
            // From major version 7 the plain setting is discarded. DataPasswordV2 is decoded with
            // EasyDecode, and the password stays empty if decoding fails.
            if (a.VerMajor >= 7) {
                v = TAccValue::Text("");
                uAccFunction::GetAccReg(accreg::DataPasswordV2, v);
                a.DataPassword.clear();
                uAccFunction2::TEasyEncodeInfo info;
                uAccFunction2::InitEasyEncodeInfo(info);
                info.PadLen = uAccFunction2::DataPasswordLen;
                info.TextLen = uAccFunction2::DataPasswordLen;
                info.Key = std::string(uAccFunction2::DataPasswordKey);
                info.CodedText = uAccFunction::TrimZenkaku(v.asText());
                if (uAccFunction2::EasyDecode(info))
                    a.DataPassword = info.PlainText;
            }
        }

        // Data without SITEN uses SitenRenban 1; otherwise the value comes from SysDef.
        a.SitenRenban = a.SITEN == 0 ? 1 : SysDef.SitenRenban;

        // TaxRateUse entries 0 to 2 follow the three settings, and entries 3 and 4 are always 1.
        // The tax-rate list is then loaded for the period end KIMATU.
        const std::array<TTypedSetting, 3> rates{accreg::TaxRate3, accreg::TaxRate5, accreg::TaxRate8};
        for (std::size_t i = 0; i < rates.size(); ++i) {
            TAccValue v = TAccValue::Bool(false);
            uAccFunction::GetAccReg(rates[i], v);
            a.TaxRateUse[i] = v.asBool() ? 1 : 0;
        }
        a.TaxRateUse[3] = 1;
        a.TaxRateUse[4] = 1;
        uAccTaxCmp::LoadZeiRituList(a.KIMATU);
        return true;
    } catch (const std::exception& e) {
        // Any failure closes IBQACC1, reports the error, commits quietly and answers false. AccInf
        // may then hold fields of the new data set mixed with values left over from before.
        IBQACC1.close();
        ReportError(e, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r", true);
        fb::commitQuietly(IBTransactionDAT);
        return false;
    }
}

} // namespace zr
