/*
 * Builds the pickable list of the whole data set, groups and branches that an operator may use,
 * from SISETUMST, SISETUGROUP and the OPLICENSE grants. Execute chooses ExecuteSiten or
 * ExecuteJigyou by AccInf.IryouHoujin, and both hand their body to run. run clears the list, fixes
 * OpCode, brackets the body in a transaction when none is active and sets Count. Bodies append
 * through add in the order whole entry, groups, branches, each section switched on by a bit of
 * Options. GetSCode then reads a record's code back by position.
 */
#include "data/uAccSitenList.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"

#include <stdexcept>

namespace zr {

namespace {

const char kTag[] = "TSitenList.Execute";
const char kMessage[] = "支店リストの取得に失敗しました。";

// "S.SCODE is held by :OPCODE" for every branch of the rows, as one PERMIT column.
const char kPermitCase[] = "CASE WHEN MIN(CASE WHEN S.SCODE IN (SELECT SCODE FROM OPLICENSE WHERE OPCODE=:OPCODE) THEN 1\n"
                           "ELSE 0\n"
                           "END)=1 THEN 1\n"
                           "       ELSE 0 END AS PERMIT\n";

// Double quotes inside are turned into single quotes before wrapping, so ab"c becomes "ab'c".
std::string quotedSiten(std::string s) {
    for (char& c : s)
        if (c == '"')
            c = '\'';
    return "\"" + s + "\"";
}

bool blank(const std::string& s) { return uAccFunction::TrimZenkaku(s).empty(); }

// A COLOR held as an empty or non-numeric text reads as 0, since asInteger falls back to 0.
std::int32_t colourOf(const std::string& xstr) {
    TAccValue v;
    TDM::GetXStrValue(xstr, "COLOR", v);
    return v.asInteger();
}

// The business kinds of medical corporations, in listing order, with their names.
struct Business {
    // The MB_JIGYOU value, also used as the index into the nine-slot count arrays in
    // ExecuteJigyou.
    std::int32_t bit;
    // Refers into MedicalDivisionNames rather than holding a copy.
    const std::string& name;
};
const Business kBusinesses[] = {{8, MedicalDivisionNames[1]},
                                {4, MedicalDivisionNames[2]},
                                {2, MedicalDivisionNames[3]},
                                {1, MedicalDivisionNames[4]}};

} // namespace

// Throws when DM is absent. The statement is bound to the data module's data database and
// transaction until SetTransaction replaces the latter.
TSitenList::TSitenList() {
    if (!DM)
        throw std::runtime_error("the data module is not created");
    sql_ = std::make_unique<fb::Statement>(DM->IBDatabaseDAT, DM->IBTransactionDAT);
}

TSitenList::~TSitenList() = default;

void TSitenList::SetTransaction(fb::Transaction& Transaction) { sql_->setTransaction(Transaction); }

void TSitenList::Clear() {
    Lines.clear();
    Items.clear();
    Count = 0;
    OpCode = 0;
}

// SCode is cleared first, so an index outside Count or Items yields an empty code.
void TSitenList::GetSCode(std::int32_t Index, std::string& SCode) const {
    SCode.clear();
    if (Index >= 0 && Index < Count && Index < static_cast<std::int32_t>(Items.size()))
        SCode = Items[static_cast<std::size_t>(Index)].Code;
}

// IryouHoujin values other than 0 and 1 do nothing, leaving Items, Lines and Count from the
// previous call.
void TSitenList::Execute(std::int32_t Code) {
    switch (AccInf.IryouHoujin) {
    case 0:
        WithGroups = 1;
        ExecuteSiten(Code);
        break;
    case 1:
        ExecuteJigyou(Code);
        break;
    default:
        break;
    }
}

// Items and Lines grow together, so a position in Lines names the same entry in Items.
void TSitenList::add(const TSitenListRec& Rec, const std::string& Line) {
    Items.push_back(Rec);
    Lines.push_back(Line);
}

// With AccInf.SITEN nonzero and DATATYPE 1 to 3, the label comes from WholeCompanyNames at
// DATATYPE-1, so DATATYPE 2 uses its second entry; otherwise AccInf.SHOUGOU is used.
std::string TSitenList::wholeLabel() const {
    if (AccInf.SITEN != 0 && AccInf.DATATYPE >= 1 && AccInf.DATATYPE <= 3)
        return WholeCompanyNames[static_cast<std::size_t>(AccInf.DATATYPE - 1)];
    return AccInf.SHOUGOU;
}

// With QuoteFormat 1 the three columns are quoted and tab-joined, so code 01 and name A give "01",
// "" and "A" separated by tabs; otherwise the plain text is used.
std::string TSitenList::plainOrQuoted(const std::string& plain, const std::string& c1, const std::string& c2,
                                      const std::string& c3) const {
    if (QuoteFormat != 1)
        return plain;
    return quotedSiten(c1) + "\t" + quotedSiten(c2) + "\t" + quotedSiten(c3);
}

// kPermitCase's MIN is 1 only when every nonblank branch is granted to OpCode; with no rows MIN is
// NULL and PERMIT falls to 0. The result is true only when a row comes back with PERMIT 1.
bool TSitenList::holdsEveryBranch() {
    fb::Statement& q = *sql_;
    q.setSql(std::string("SELECT\n") + kPermitCase + "FROM SISETUMST S\nWHERE S.SCODE <> ''");
    q.setInteger("OPCODE", OpCode);
    q.open();
    const bool permit = !q.eof() && q.field("PERMIT").asInteger() == 1;
    q.close();
    return permit;
}

std::vector<std::pair<std::string, std::string>> TSitenList::permittedGroups() {
    fb::Statement& q = *sql_;
    const std::string tail = "FROM SISETUGROUPLIST S\n"
                             "INNER JOIN SISETUGROUP G ON (S.GCODE=G.GCODE)\n"
                             "WHERE S.SCODE <> ''\n"
                             "GROUP BY G.GCODE,G.GNAME\n"
                             "ORDER BY G.GCODE";
    // OpCode -1 skips the licence check, so every group is listed; otherwise a group counts only
    // when OpCode holds all of its branches.
    if (OpCode == -1) {
        q.setSql("SELECT G.GCODE,G.GNAME, 1 AS PERMIT\n" + tail);
    } else {
        q.setSql(std::string("SELECT G.GCODE,G.GNAME,\n") + kPermitCase + tail);
        q.setInteger("OPCODE", OpCode);
    }
    std::vector<std::pair<std::string, std::string>> groups;
    for (q.open(); !q.eof(); q.next())
        if (q.field("PERMIT").asInteger() == 1)
            groups.emplace_back(q.field("GCODE").asString(), q.field("GNAME").asString());
    q.close();
    return groups;
}

// The transaction is started and committed here only when it exists and was not already active, so
// a caller's open transaction stays the caller's. On failure the statement is closed. If the
// transaction was started here, the error is reported and the transaction committed, swallowing
// commit errors. Count still reflects the lines added so far, and the exception is rethrown.
template <typename Body>
void TSitenList::run(std::int32_t Code, Body body) {
    Clear();
    // When TDM::IsAllSisetuKengen holds, the given code becomes -1, which every query treats as
    // unrestricted.
    if (TDM::IsAllSisetuKengen())
        Code = -1;
    OpCode = Code;
    fb::Transaction* tx = sql_->transaction();
    const bool started = tx && !tx->active();
    try {
        if (started)
            tx->start();
        body();
        Count = static_cast<std::int32_t>(Lines.size());
        if (started)
            tx->commit();
    } catch (const std::exception& e) {
        sql_->close();
        if (started) {
            uAccFunction::ReportError(e, kTag, kMessage, true);
            try {
                tx->commit();
            } catch (const std::exception&) {
            }
        }
        Count = static_cast<std::int32_t>(Lines.size());
        throw;
    }
}

void TSitenList::ExecuteSiten(std::int32_t Code) {
    run(Code, [this] {
        const bool branches = AccInf.SITEN == 1;
        const bool restricted = OpCode != -1;
        const std::string label = wholeLabel();
        fb::Statement& q = *sql_;

        // An unrestricted operator, or a data set without branches, always gets the whole entry. A
        // restricted one gets it only when holding every branch, and its quoted form is then the
        // label plus two commas rather than tab-separated columns.
        if (Options & OptWhole) {
            TSitenListRec whole{" ", label, 0, 1, 0, 0, {}, {}};
            if (!restricted || !branches)
                add(whole, plainOrQuoted(label, label, "", ""));
            else if (holdsEveryBranch())
                add(whole, QuoteFormat == 1 ? label + ",," : label);
        }
        if ((Options & OptGroups) && branches) {
            for (const auto& [code, name] : permittedGroups())
                add({code, name, 1, 1, 0, 0, {}, {}}, plainOrQuoted("(" + code + "):" + name, "(" + code + ")", code, name));
        }
        // Branches (option 4) and branches with department accounts (option 8).
        for (const byte option : {byte(OptBranches), byte(OptBumexBranches)}) {
            if (!(Options & option))
                continue;
            // Options 4 and 8 each give a section, so a branch with BUMEX 1 appears twice when
            // both bits are set.
            const bool bumexOnly = option == OptBumexBranches;
            if (branches) {
                // The option-8 query filters on BUMEX=1 and omits the column, so its records take
                // 1 directly.
                std::string sql = bumexOnly ? "SELECT S.SCODE,S.SNAME,S.XSTR FROM SISETUMST S\n"
                                            : "SELECT S.SCODE,S.SNAME,S.BUMEX,S.XSTR FROM SISETUMST S\n";
                const std::string bumex = bumexOnly ? " AND (S.BUMEX=1)" : "";
                if (restricted)
                    sql += "INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)\nWHERE (S.SCODE<>'')" + bumex +
                           " AND (O.OPCODE=:OPCODE)\n";
                else
                    sql += "WHERE (S.SCODE<>'')" + bumex + "\n";
                q.setSql(sql + "ORDER BY S.SCODE");
                if (restricted)
                    q.setInteger("OPCODE", OpCode);
                for (q.open(); !q.eof(); q.next()) {
                    const std::string code = q.field("SCODE").asString();
                    if (blank(code))
                        continue;
                    const std::string name = q.field("SNAME").asString();
                    TSitenListRec rec{code, name, bumexOnly ? 3 : 2, 1, bumexOnly ? 1 : q.field("BUMEX").asInteger(),
                                      colourOf(q.field("XSTR").asString()), {}, {}};
                    add(rec, plainOrQuoted(code + ":" + name, code, "", name));
                }
                q.close();
            } else if (!(Options & OptWhole)) {
                add({" ", label, 0, 1, bumexOnly ? 0 : AccInf.BUMON, 0, {}, {}}, plainOrQuoted(label, label, "", ""));
            }
        }
    });
}

void TSitenList::ExecuteJigyou(std::int32_t Code) {
    run(Code, [this] {
        const bool branches = AccInf.SITEN == 1;
        const bool restricted = OpCode != -1;
        const std::string label = wholeLabel();
        // A positive JigyouFilter limits the business counts and branch lists to that MB_JIGYOU
        // value.
        const std::string filter = JigyouFilter > 0 ? " AND (S.MB_JIGYOU=" + std::to_string(JigyouFilter) + ")" : "";
        fb::Statement& q = *sql_;

        if (Options & OptWhole) {
            TSitenListRec whole{" ", label, 0, 0, 0, 0, {}, {}};
            if (!restricted || !branches || holdsEveryBranch())
                add(whole, plainOrQuoted(label, label, "", ""));
        }
        if ((Options & OptGroups) && branches) {
            // A business is listed when the operator holds every one of its branches ("00" counts for none).
            const auto counts = [&](bool own) {
                std::string sql = "SELECT S.MB_JIGYOU,COUNT(S.SCODE) AS RECCNT FROM SISETUMST S\n";
                if (own)
                    sql += "INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)\n"
                           "WHERE (S.SCODE NOT IN ('','00')) AND (O.OPCODE=:OPCODE)";
                else
                    sql += "WHERE (S.SCODE NOT IN ('','00'))";
                q.setSql(sql + filter + "\nGROUP BY S.MB_JIGYOU\nORDER BY S.MB_JIGYOU DESC");
                if (own)
                    q.setInteger("OPCODE", OpCode);
                std::int32_t found[9] = {};
                for (q.open(); !q.eof(); q.next()) {
                    const std::int32_t kind = q.field("MB_JIGYOU").asInteger();
                    if (kind == 8 || kind == 4 || kind == 2 || kind == 1)
                        found[kind] = q.field("RECCNT").asInteger();
                }
                q.close();
                return std::vector<std::int32_t>(found, found + 9);
            };
            const std::vector<std::int32_t> all = counts(false);
            // Unrestricted operators reuse the full counts, so every business with at least one
            // branch is listed.
            const std::vector<std::int32_t> held = restricted ? counts(true) : all;
            for (const auto& b : kBusinesses)
                if (all[b.bit] > 0 && held[b.bit] == all[b.bit])
                    add({" ", b.name, 1, b.bit, 0, 0, {}, {}}, plainOrQuoted(b.name, b.name, "", ""));
            // Groups follow the businesses only when WithGroups is 1.
            if (WithGroups == 1)
                for (const auto& [code, name] : permittedGroups())
                    add({code, name, 5, 0, 0, 0, {}, {}},
                        plainOrQuoted("(" + code + "):" + name, "(" + code + ")", code, name));
        }
        for (const byte option : {byte(OptBranches), byte(OptBumexBranches)}) {
            if (!(Options & option))
                continue;
            const bool bumexOnly = option == OptBumexBranches;
            if (branches) {
                std::string sql = bumexOnly ? "SELECT S.SCODE,S.SNAME,S.MB_JIGYOU,S.XSTR FROM SISETUMST S\n"
                                            : "SELECT S.SCODE,S.SNAME,S.MB_JIGYOU,S.BUMEX,S.XSTR FROM SISETUMST S\n";
                const std::string bumex = bumexOnly ? " AND (S.BUMEX=1)" : "";
                if (restricted)
                    sql += "INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)\nWHERE (S.SCODE<>'')" + bumex +
                           " AND (O.OPCODE=:OPCODE)";
                else
                    sql += "WHERE (S.SCODE<>'')" + bumex;
                q.setSql(sql + filter + "\nORDER BY S.SCODE");
                if (restricted)
                    q.setInteger("OPCODE", OpCode);
                for (q.open(); !q.eof(); q.next()) {
                    const std::string code = q.field("SCODE").asString();
                    // Branch "00" is skipped unless With00 is nonzero.
                    if (blank(code) || (With00 == 0 && uAccFunction::TrimZenkaku(code) == "00"))
                        continue;
                    const std::string name = q.field("SNAME").asString();
                    TSitenListRec rec{code, name, bumexOnly ? 3 : 2, q.field("MB_JIGYOU").asInteger(),
                                      bumexOnly ? 1 : q.field("BUMEX").asInteger(),
                                      colourOf(q.field("XSTR").asString()), {}, {}};
                    add(rec, plainOrQuoted(code + ":" + name, code, "", name));
                }
                q.close();
            } else if (!(Options & OptWhole)) {
                // As in ExecuteSiten, the whole entry stands in for a branch section when there
                // are no branches and OptWhole is off.
                add({" ", label, 0, 0, 0, 0, {}, {}}, plainOrQuoted(label, label, "", ""));
            }
        }
    });
}

} // namespace zr
