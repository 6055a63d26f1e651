/*
 * Reads two kinds of list from the system database (DEF): the operators of one group, and the
 * users currently logged on. Users and Lines run index-parallel, and Count bounds the lookups.
 * TUserList owns one transaction per database and binds SQLDef and SQLDat to them unless
 * SetTransaction rebinds them; TLoginUserListOnDef uses the data module's DEF transaction. Each
 * Execute clears the list first, starts the transaction only when it is not yet active and commits
 * only a transaction it started, so a caller holding an open transaction keeps control of it.
 */
#include "data/uAccUserList.h"

#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "platform/fb/error.h"
#include "platform/log.h"

#include <stdexcept>

namespace zr {

namespace {

// Joins each operator to its job-level name, so an operator whose JOBLEVEL has no LEVELNAME row is
// not listed.
const char kJoin[] = "INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO) ";
// Operator codes below 10 are never listed.
const char kWhere[] = "WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10) ";
const char kShoninFilter[] = "AND (SHONIN>0) ";
// Ends with a comma so that the schema-dependent MYNUMBER_ADM and SHONIN columns can be appended.
const char kColumns[] = "SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.PASWORD,O.DATAPAS,O.JIMUSHO,"
                        "O.OKINIIRI,O.KANSA,";
// A system database of an older schema has no personal-number and approver columns.
const int kOldSchemaTries = 3;

// The classes that take their connections from the data module need it created first.
TDM& RequireDM() {
    // Throws instead of dereferencing a null DM, so the default constructors fail before any
    // member is built.
    if (!DM)
        throw std::logic_error("the data module has not been created");
    return *DM;
}

std::string quotedUser(const std::string& text) { return "\"" + text + "\""; }

// Example: code 12 and name A give "12", a tab and "A" in quote format 1, and 12:A otherwise.
std::string userLine(byte quoteFormat, std::int32_t code, const std::string& name) {
    if (quoteFormat == 1)
        return quotedUser(std::to_string(code)) + "\t" + quotedUser(name);
    return std::to_string(code) + ":" + name;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TUserList

TUserList::TUserList(fb::Database& DatabaseDEF, fb::Database& DatabaseDAT)
    : Transaction(DatabaseDEF), TransactionDAT(DatabaseDAT), SQLDef(DatabaseDEF, Transaction),
      SQLDat(DatabaseDAT, TransactionDAT) {}

// Both databases come from the data module, which RequireDM checks before delegating.
TUserList::TUserList() : TUserList(RequireDM().IBDatabaseDEF, RequireDM().IBDatabaseDAT) {}

void TUserList::Clear() {
    Users.clear();
    Lines.clear();
    Count = 0;
}

// Which -1 rebinds both statements to the list's own transactions. Otherwise a null T does
// nothing, 0 binds T to SQLDef, and any other value binds it to SQLDat.
void TUserList::SetTransaction(fb::Transaction* T, std::int32_t Which) {
    if (Which == -1) {
        SQLDef.setTransaction(Transaction);
        SQLDat.setTransaction(TransactionDAT);
    } else if (T) {
        if (Which == 0)
            SQLDef.setTransaction(*T);
        else
            SQLDat.setTransaction(*T);
    }
}

void TUserList::Execute() {
    Clear();
    // The optional top entry goes first, with JOBLEVEL 9 and every other field at its default; in
    // quote format its second column is empty.
    if (!TopName.empty()) {
        TUserListRec top;
        top.GROUPID = GroupId;
        top.OPNAME = TopName;
        top.JOBLEVEL = 9;
        Users.push_back(top);
        Lines.push_back(QuoteFormat == 1 ? quotedUser(TopName) + "\t\"\"" : TopName);
    }
    // Only the DEF statement's transaction is used; Execute does not touch SQLDat.
    fb::Transaction& tx = *SQLDef.transaction();
    const bool startedHere = !tx.active();
    try {
        if (startedHere)
            tx.start();
        readOperators();
        if (startedHere)
            tx.commit();
        // Count is set only after success. After a failure Count stays 0, so GetOpCode and IndexOf
        // find no entry even if rows were added to Users and Lines.
        Count = static_cast<std::int32_t>(Lines.size());
    } catch (const std::exception& e) {
        SQLDef.close();
        // Errors are reported only when this call started the transaction, and they are not raised
        // again. With a caller's transaction, a failure leaves the list at Count 0 with no report.
        if (startedHere) {
            uAccFunction::ReportError(e, "TUserList.Execute", "ユーザーリストの取得に失敗しました。", true);
            try {
                // The transaction this call started is ended by a commit, so it does not stay open
                // after the error.
                if (tx.active())
                    tx.commit();
            } catch (const std::exception&) {
                // The connection is gone; the report above already said so.
            }
        }
    }
}

void TUserList::readOperators() {
    // ShoninOnly 1 limits the list to operators with SHONIN > 0.
    const bool filter = ShoninOnly == 1;
    // The count decides whether the list is read. Without the approver column the filter cannot be
    // applied, and the list below falls back to every operator of the group; the count does the same.
    auto count = [&](bool withFilter) {
        SQLDef.close();
        SQLDef.setSql(std::string("SELECT COUNT(O.GROUPID) AS RECCNT FROM OPERATOR O ") + kJoin + kWhere +
                      (withFilter ? kShoninFilter : ""));
        SQLDef.setInteger("GROUPID", GroupId);
        SQLDef.open();
        const std::int32_t n = SQLDef.eof() ? 0 : SQLDef.field("RECCNT").asInteger();
        SQLDef.close();
        return n;
    };
    std::int32_t n = 0;
    // With the filter on, a database error is taken as the missing SHONIN column, and the count is
    // retried without it. Without the filter, the error propagates to Execute.
    try {
        n = count(filter);
    } catch (const fb::FbError&) {
        if (!filter)
            throw;
        n = count(false);
    }
    // With no rows, nothing more is read, and only the top entry remains, if there is one.
    if (n <= 0)
        return;
    Users.reserve(Users.size() + static_cast<std::size_t>(n));

    bool opened = false;
    // First try: the newer schema with MYNUMBER_ADM and SHONIN, plus the approver filter when it
    // was asked for.
    try {
        SQLDef.setSql(std::string(kColumns) + "O.MYNUMBER_ADM,O.SHONIN FROM OPERATOR O " + kJoin + kWhere +
                      (filter ? kShoninFilter : "") + "ORDER BY O.OPCODE");
        SQLDef.setInteger("GROUPID", GroupId);
        SQLDef.open();
        opened = true;
    } catch (const fb::FbError& e) {
        logPassedOver(lcData(), "operator list with the newer columns", e);
    }
    // Fallback for an older system database: up to kOldSchemaTries attempts of a query that gives
    // both columns as 0. It never applies the approver filter, so every operator of the group is
    // listed.
    for (int attempt = 0; !opened && attempt < kOldSchemaTries; ++attempt) {
        try {
            SQLDef.close();
            SQLDef.setSql(std::string(kColumns) + "0 AS MYNUMBER_ADM,0 AS SHONIN FROM OPERATOR O " + kJoin + kWhere +
                          "ORDER BY O.OPCODE");
            SQLDef.setInteger("GROUPID", GroupId);
            SQLDef.open();
            opened = true;
        } catch (const fb::FbError& e) {
            logPassedOver(lcData(), "operator list of an older system database", e);
        }
    }
    // Raised to Execute, which reports it when it started the transaction.
    if (!opened)
        throw std::runtime_error("OPERATORテーブル参照クエリーの作成エラー");

    for (; !SQLDef.eof(); SQLDef.next()) {
        TUserListRec r;
        r.GROUPID = SQLDef.field("GROUPID").asInteger();
        r.OPCODE = SQLDef.field("OPCODE").asInteger();
        r.OPNAME = SQLDef.field("OPNAME").asString();
        r.JOBLEVEL = SQLDef.field("JOBLEVEL").asInteger();
        r.NAME = SQLDef.field("NAME").asString();
        r.PASWORD = SQLDef.field("PASWORD").asString();
        // Integer flags become bools, with any non-zero value true.
        r.JIMUSHO = SQLDef.field("JIMUSHO").asInteger() != 0;
        r.OKINIIRI = SQLDef.field("OKINIIRI").asInteger() != 0;
        r.MYNUMBER_ADM = SQLDef.field("MYNUMBER_ADM").asInteger() != 0;
        r.SHONIN = SQLDef.field("SHONIN").asInteger() != 0;
        Lines.push_back(userLine(QuoteFormat, r.OPCODE, r.OPNAME));
        Users.push_back(std::move(r));
    }
    SQLDef.close();
}

std::int32_t TUserList::GetOpCode(std::int32_t Index) const {
    // An index below 0, at or past Count, or past the end of Users gives 0 instead of throwing.
    if (Index < 0 || Index >= Count || Index >= static_cast<std::int32_t>(Users.size()))
        return 0;
    return Users[static_cast<std::size_t>(Index)].OPCODE;
}

// Linear search limited to Count; it answers -1 when no entry has that code.
std::int32_t TUserList::IndexOf(std::int32_t OpCode) const {
    for (std::int32_t i = 0; i < Count && i < static_cast<std::int32_t>(Users.size()); ++i)
        if (Users[static_cast<std::size_t>(i)].OPCODE == OpCode)
            return i;
    return -1;
}

std::string TUserList::GetText() const {
    std::string text;
    for (const auto& line : Lines)
        text += line + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------------------------
// TLoginUserList

void TLoginUserList::Clear() {
    Users.clear();
    Lines.clear();
    Count = 0;
    // Unlike TUserList::Clear, this also resets OpCode.
    OpCode = 0;
}

std::int32_t TLoginUserList::GetOpCode(std::int32_t Index) const {
    if (Index < 0 || Index >= Count || Index >= static_cast<std::int32_t>(Users.size()))
        return 0;
    return Users[static_cast<std::size_t>(Index)].OPERATORCODE;
}

void TLoginUserList::GetOpName(std::int32_t Index, std::string& Name) const {
    Name.clear();
    if (Index < 0 || Index >= Count || Index >= static_cast<std::int32_t>(Users.size()))
        return;
    Name = Users[static_cast<std::size_t>(Index)].OPNAME;
}

TLoginUserListOnDef::TLoginUserListOnDef(fb::Database& DatabaseDEF, fb::Transaction& TransactionDEF)
    : statement_(DatabaseDEF, TransactionDEF) {
    // SQL points at the owned statement, so it stays valid for the object's lifetime.
    SQL = &statement_;
}

// Uses the data module's shared DEF transaction; when that transaction is already open, Execute
// neither starts nor commits it.
TLoginUserListOnDef::TLoginUserListOnDef()
    : TLoginUserListOnDef(RequireDM().IBDatabaseDEF, RequireDM().IBTransactionDEF) {}

void TLoginUserListOnDef::Execute(std::int32_t GroupId_, std::int32_t OpCode_, byte IncludeSelf_) {
    Clear();
    GroupId = GroupId_;
    OpCode = OpCode_;
    IncludeSelf = IncludeSelf_;
    fb::Transaction& tx = *SQL->transaction();
    const bool startedHere = !tx.active();
    try {
        if (startedHere)
            tx.start();
        SQL->close();
        // GROUP BY folds repeated rows of the same operator, PC and name into one. With
        // IncludeSelf 0, rows whose L.OPCODE equals OpCode are left out.
        SQL->setSql(std::string("SELECT L.OPERATORCODE,L.PCNAME,O.OPNAME FROM LOGONUSERLIST L "
                                "INNER JOIN OPERATOR O ON(L.GROUPID=O.GROUPID AND L.OPERATORCODE=O.OPCODE) "
                                "WHERE L.GROUPID=:GROUPID ") +
                    (IncludeSelf == 0 ? "AND L.OPCODE<>:OPCODE " : "") +
                    "GROUP BY L.OPERATORCODE,L.PCNAME,O.OPNAME ORDER BY L.OPERATORCODE");
        SQL->setInteger("GROUPID", GroupId);
        if (IncludeSelf == 0)
            SQL->setInteger("OPCODE", OpCode);
        for (SQL->open(); !SQL->eof(); SQL->next()) {
            TLoginUserListRec r;
            r.OPERATORCODE = SQL->field("OPERATORCODE").asInteger();
            r.OPNAME = SQL->field("OPNAME").asString();
            r.PCNAME = SQL->field("PCNAME").asString();
            // Lines always take the code:name form here, whatever the quote setting.
            Lines.push_back(std::to_string(r.OPERATORCODE) + ":" + r.OPNAME);
            Users.push_back(std::move(r));
        }
        SQL->close();
        // Count is set before the commit, so if the commit fails the rows stay counted and the
        // error is still raised.
        Count = static_cast<std::int32_t>(Lines.size());
        if (startedHere)
            tx.commit();
    } catch (const std::exception& e) {
        SQL->close();
        // The error is reported only when this call started the transaction, but it is always
        // raised again to the caller.
        if (startedHere) {
            uAccFunction::ReportError(e, "TLoginUserListOnDef.Execute", "ログインユーザーリストの取得に失敗しました。",
                                      true);
            try {
                if (tx.active())
                    tx.commit();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
}

} // namespace zr
