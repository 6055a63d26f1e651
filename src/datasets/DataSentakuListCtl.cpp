/*
 * Keeps the lists of data folders that can be chosen, read from and written to database tables:
 * main rows in DATALIST or DATALIST_EX, member rows in CHILD_DATALIST, and shared-drive rows in
 * SERVERDATALIST and CHILD_SERVERDATALIST. Readers build SQL from shared column pieces, bind
 * parameters by name and map each result row to a TDataListRec through fillRow, which caches
 * column positions per statement. Writers bind through bindRowColumns and finish with
 * commitWriter. RunMode, ServerList and DataPlaceRec decide which table is used and whether a
 * method acts at all, so SetDataPlaceRec must run before queries whenever the place changes.
 * Execute and ServerExecute rebuild DataList and ChildList from empty and attach each member to
 * the main row with the same REC.
 */
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuListCtlText.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/text.h"
#include "platform/netdrive.h"
#include "platform/worker.h"

#include <algorithm>
#include <cstdarg>
#include <filesystem>

namespace zr {

namespace fs = std::filesystem;
using catalogue::joinLines;
using catalogue::toIntDef;
using catalogue::reportOrRethrow;
constexpr auto upper = catalogue::upperAscii;

namespace {

// Pads to at least four digits: 7 gives "0007" and 12345 stays "12345"; the buffer is large enough
// for any 32-bit value.
std::string fourDigits(std::int32_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d", n);
    return buf;
}

// Takes the last path segment after ExcludeLastDelimiter: "/s/0012" gives "0012", and a path with
// no slash comes back whole.
std::string lastName(const std::string& Path) {
    const std::string p = uAccFunction2::ExcludeLastDelimiter(Path);
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Returns everything before the last slash: "/s/0012/A" gives "/s/0012", and a path with no slash
// gives an empty string.
std::string parentOf(const std::string& Path) {
    const std::string p = uAccFunction2::ExcludeLastDelimiter(Path);
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// A name that TrimZenkaku leaves empty counts as blank; writers and path lookups refuse such
// folders before touching the database.
bool isBlankName(const std::string& s) { return uAccFunction::TrimZenkaku(s).empty(); }

// The data path: root of the local working folders of shared data.
std::string dataPath() { return uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir); }

// A login code reduced to the operator's code within the group.
std::int32_t codeInGroup(std::int32_t Code) {
    // The product is computed in 64 bits so a large GroupId cannot overflow. With GroupId 3 the
    // base is 30000 and 30012 becomes 12; with GroupId 0 the base is 0 and Code comes back
    // unchanged.
    const std::int64_t base = std::int64_t(SysDef.GroupId) * 10000;
    return base > 0 ? static_cast<std::int32_t>(Code % base) : Code;
}

// Every statement in this class runs in the application's default transaction, through
// inTransaction or a TransactionScope on it.
fb::Transaction& defTx() { return DM->IBTransactionDEF; }

// Writers end with a commit-retaining of the caller's transaction, or a commit of their own.
void commitWriter(fb::TransactionScope& tx) {
    // started() tells whether the scope opened the transaction itself. A commit-retaining keeps
    // the caller's transaction open, so its statements stay usable after the write.
    if (tx.started())
        tx.commit();
    else
        defTx().commitRetaining();
}

// The main-row column list is split in two so that the member query (kChildColumns1, which adds
// ROWNO) and the variants that reorder or drop NETDRIVE and KYOYULOCK can reuse the second half.
const char* const kColumns1 =
    "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
const char* const kColumns2 =
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
const char* const kChildColumns1 =
    "SELECT REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,";
// Shared by the main-table and member-table UPDATE. CLOUD and READ_ONLY are appended only when the
// database has them, and the caller adds the WHERE clause.
const char* const kSetLines =
    "SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,\n"
    "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,\n"
    "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,\n"
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,\n"
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,"
    "YOBI3=:YOBI3";

} // namespace

// Maps a status code to its display label. Codes 0 and 1 share a label, and any value outside 0 to
// 10 gets the default label.
std::string GetDataLockName(std::int32_t Status) {
    switch (Status) {
    case 0:
    case 1: return "－";
    case 2: return "使用中";
    case 3: return "データロック中";
    case 4: return "保存中";
    case 5: return "復元中";
    case 6: return "コピー中";
    case 7: return "貼り付け中";
    case 8: return "削除中";
    case 9: return "新規作成中";
    case 10: return "破損";
    default: return "状態不明";
    }
}

// Uses the network drive table's letter when the folder maps to one; otherwise it takes the
// folder's first character in upper case. An empty folder gives an empty string.
std::string DriveLetterOf(const std::string& Folder) {
    if (const auto letter = netdrive::driveTable().letterOf(Folder))
        return std::string(1, *letter);
    return Folder.empty() ? std::string() : upper(Folder.substr(0, 1));
}

// ---- records ------------------------------------------------------------------------------------

TDataSentakuListCtl::TDataSentakuListCtl()
    : SQL1(DM->IBDatabaseDEF, DM->IBTransactionDEF), SQL2(DM->IBDatabaseDEF, DM->IBTransactionDEF) {
    // Pause waits through PauseWindowThread for the given number of milliseconds.
    Pause = [](int ms) { PauseWindowThread(ms); };
    // Starts on place 0, so TableName is DATALIST until a positive place is set in a client/server
    // or terminal-server mode.
    SetDataPlaceRec(0);
    char v[64];
    std::snprintf(v, sizeof v, "%d.%d.%d", SysDef.SysDbMajor, SysDef.SysDbMinor1, SysDef.SysDbMinor2);
    // HasCloud and HasReadOnly record whether the system database version reaches the level
    // compared here. optionalColumnsLine and the writers use them to include or leave out the
    // CLOUD and READ_ONLY columns.
    HasCloud = uAccFunction2::IsSameOrNewerVersion(v, "11.0.1") ? 1 : 0;
    HasReadOnly = uAccFunction2::IsSameOrNewerVersion(v, "12.0.0") ? 1 : 0;
}

TDataSentakuListCtl::~TDataSentakuListCtl() = default;

void TDataSentakuListCtl::SetDataPlaceRec(std::int32_t Place) {
    // Outside client/server and terminal-server modes the place is forced to 0. A positive place
    // switches every main-table statement to DATALIST_EX and adds a DATAPLACEREC filter.
    DataPlaceRec = (RunMode == cmClientServer || RunMode == cmTerminalServer) ? Place : 0;
    TableName = DataPlaceRec > 0 ? "DATALIST_EX" : "DATALIST";
}

// Resets a row to an empty main row of the current group for Folder. NENDO starts at 1 and GASSAN
// at gkNormal; everything else is zero or empty.
void TDataSentakuListCtl::InitDataListRec(TDataListRec& Row, const std::string& Folder) {
    Row.REC = 0;
    Row.ROWNO = 0;
    Row.GROUPID = SysDef.GroupId;
    Row.DATACODE.clear();
    Row.ENTTEXT.clear();
    Row.SHOUGOU.clear();
    Row.NENDO = 1;
    Row.KIKAN.clear();
    Row.KISHU = 0;
    Row.KIMATU = 0;
    Row.NETDRIVE = 0;
    Row.PASNAME = Folder;
    Row.DATATYPE = Row.CODETYPE = Row.DATALOCK = Row.KYOYULOCK = Row.TANTOU = 0;
    Row.VER_MAJOR = Row.VER_MINOR1 = Row.VER_MINOR2 = 0;
    Row.VER_TEXT.clear();
    Row.UPDATE_LOCK = 0;
    Row.GASSAN = gkNormal;
    Row.DISPNAME.clear();
    Row.DATA_STATUS = 0;
    Row.YOBI1.clear();
    Row.YOBI2.clear();
    Row.YOBI3.clear();
    Row.SPARE_NO = 0;
    Row.SPARE_TEXT.clear();
    Row.CLOUD = 0;
    Row.READ_ONLY = 0;
    // Computed last because it depends on PASNAME and NETDRIVE. With NETDRIVE 0 it is just the
    // folder without its trailing delimiter.
    Row.LOCALPASNAME = GetLocalWorkPath(Row);
}

// Rows on the network drive (NETDRIVE 1) are worked on in a local folder named after REC under the
// data path. For example, REC 7 with a data path of "/d" gives "/d/0007". Other rows work in
// place.
std::string TDataSentakuListCtl::GetLocalWorkPath(const TDataListRec& Row) const {
    std::string result = uAccFunction2::ExcludeLastDelimiter(Row.PASNAME);
    if (Row.NETDRIVE == 1 && !Row.PASNAME.empty()) {
        result = dataPath() + "/" + fourDigits(Row.REC);
        // A member row gets its own folder name below the main row's folder, so a member at
        // "/s/0007/A" works in "/d/0007/A".
        if (!IsMainRowKind(Row.GASSAN))
            result += "/" + lastName(Row.PASNAME);
    }
    return result;
}

// Copies a data folder's information into a list row. Fields that Info does not carry, such as
// REC, ROWNO, PASNAME and NETDRIVE, keep their values.
void TDataSentakuListCtl::SetDataInfoRec(const TDataInfomationRec& Info, TDataListRec& Row) const {
    Row.GROUPID = SysDef.GroupId;
    Row.DATACODE = Info.CODE;
    Row.SHOUGOU = Info.SHOUGOU;
    Row.NENDO = Info.NENDO;
    Row.KISHU = uAccFunction2::StrToDateFixed(Info.KISHU);
    Row.KIMATU = uAccFunction2::StrToDateFixed(Info.KIMATU);
    Row.KIKAN = uAccFunction2::KikanToStr(static_cast<TDate>(Row.KISHU), static_cast<TDate>(Row.KIMATU));
    Row.DATATYPE = Info.DATAKBN;
    Row.CODETYPE = Info.CODEKBN;
    Row.TANTOU = Info.TANTO;
    Row.VER_MAJOR = Info.VerMajor;
    Row.VER_MINOR1 = Info.VerMinor1;
    Row.VER_MINOR2 = Info.VerMinor2;
    Row.VER_TEXT = Info.VERSION2;
    Row.UPDATE_LOCK = Info.UPDATE_LOCK;
    Row.CLOUD = Info.CLOUD_SHARE;
    Row.READ_ONLY = Info.READ_ONLY;
    // A lock is recorded only for status 3 with a nonzero operator code, and it is stored as the
    // code within the group. Any other case clears it.
    Row.DATALOCK = (Info.STATUS == 3 && Info.OPCODE != 0) ? codeInGroup(Info.OPCODE) : 0;
    // Only rows with a ROWNO become members. A main row keeps its GASSAN as it was.
    if (Row.ROWNO > 0)
        Row.GASSAN = gkMember;
    // This only sets KYOYULOCK; a row that already had it set keeps it when the condition fails.
    if (Info.SHARE_STATUS == 2 && Info.SHARE_OPCODE == SysDef.OpCode)
        Row.KYOYULOCK = 1;
    Row.ENTTEXT = Info.DATALISTNAME;
    // On the network drive, the placeholder names for the free and new areas give way to the trade
    // name, just as an empty list name does.
    if (Row.ENTTEXT.empty() ||
        (Row.NETDRIVE != 0 && (Row.ENTTEXT == KyoyuFreeAreaName || Row.ENTTEXT == KyoyuNewAreaName)))
        Row.ENTTEXT = Info.SHOUGOU;
    Row.DISPNAME = Row.ENTTEXT;
    // Recomputed after GASSAN may have changed, since member rows get a deeper local folder.
    Row.LOCALPASNAME = GetLocalWorkPath(Row);
}

// Counts and lists are reset together, so DataCount and ChildCount match the list sizes right
// after the call.
void TDataSentakuListCtl::ClearList() {
    DataCount = 0;
    ChildCount = 0;
    DataList.clear();
    ChildList.clear();
}

// ---- statement pieces -----------------------------------------------------------------------------

std::string TDataSentakuListCtl::placeLine() const {
    // This is the parameter form, so it needs setPlace on the statement. With no place it adds
    // nothing.
    return DataPlaceRec > 0 ? "AND (DATAPLACEREC=:DATAPLACEREC)" : "";
}

// This form writes the number into the SQL text, for statements that never call setPlace.
// DataPlaceRec is an integer, so only digits go in.
std::string TDataSentakuListCtl::placeLineWritten() const {
    return DataPlaceRec > 0 ? "AND (DATAPLACEREC=" + std::to_string(DataPlaceRec) + ")" : "";
}

std::string TDataSentakuListCtl::optionalColumnsLine() const {
    // Older databases get constant 0 columns under the same names, so fillRow finds CLOUD and
    // READ_ONLY in every case.
    return std::string(HasCloud ? ",CLOUD" : ",0 AS CLOUD") + (HasReadOnly ? ",READ_ONLY" : ",0 AS READ_ONLY");
}

void TDataSentakuListCtl::setPlace(fb::Statement& q) const {
    // It binds only when the SQL contains the parameter, so the same call works whether placeLine
    // added the filter or not.
    if (q.hasParam("DATAPLACEREC"))
        q.setInteger("DATAPLACEREC", DataPlaceRec);
}

// Each column of the same name to its field; GROUPID from the login; KIKAN, DISPNAME and LOCALPASNAME
// made from the others.
void TDataSentakuListCtl::fillRow(const fb::Statement& q, TDataListRec& Row) const {
    enum Col { cREC, cROWNO, cENTTEXT, cSHOUGOU, cPASNAME, cNETDRIVE, cDATATYPE, cCODETYPE, cNENDO, cKISHU, cKIMATU,
               cDATALOCK, cKYOYULOCK, cTANTOU, cVER_MAJOR, cVER_MINOR1, cVER_MINOR2, cVER_TEXT, cUPDATE_LOCK, cGASSAN,
               cDATACODE, cDATA_STATUS, cYOBI1, cYOBI2, cYOBI3, cCLOUD, cREAD_ONLY, cCount };
    static const char* const kNames[cCount] = {
        "REC",       "ROWNO",      "ENTTEXT",    "SHOUGOU",  "PASNAME",     "NETDRIVE", "DATATYPE",
        "CODETYPE",  "NENDO",      "KISHU",      "KIMATU",   "DATALOCK",    "KYOYULOCK", "TANTOU",
        "VER_MAJOR", "VER_MINOR1", "VER_MINOR2", "VER_TEXT", "UPDATE_LOCK", "GASSAN",   "DATACODE",
        "DATA_STATUS", "YOBI1",    "YOBI2",      "YOBI3",    "CLOUD",       "READ_ONLY"};
    // Column positions are looked up again only when a different statement or different SQL text
    // comes in. Rows of the same query reuse the positions.
    if (columnsOf_ != &q || columnsSql_ != q.sql()) {
        columns_.assign(cCount, -1);
        // The first column of each name, as a look-up by name finds it.
        for (unsigned i = q.fieldCount(); i-- > 0;) {
            const std::string name = text::upperAscii(q.field(i).name());
            for (int c = 0; c < cCount; ++c)
                if (name == kNames[c])
                    columns_[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
        columnsOf_ = &q;
        columnsSql_ = q.sql();
    }
    auto at = [&](int c) { return columns_[static_cast<std::size_t>(c)]; };
    // A column missing from the query leaves the field as it was. This is why callers set NETDRIVE
    // or KYOYULOCK themselves around fillRow for queries that do not select them.
    auto i32 = [&](int c, std::int32_t& f) {
        if (at(c) >= 0)
            f = q.field(static_cast<unsigned>(at(c))).asInteger();
    };
    // Texts are decoded straight into the row's field.
    auto str = [&](int c, std::string& f) {
        if (at(c) >= 0) {
            f.clear();
            q.field(static_cast<unsigned>(at(c))).appendString(f);
        }
    };
    auto b8 = [&](int c, byte& f) {
        if (at(c) >= 0)
            f = static_cast<byte>(q.field(static_cast<unsigned>(at(c))).asInteger());
    };
    i32(cREC, Row.REC);
    i32(cROWNO, Row.ROWNO);
    // GROUPID is never read from the row; every query here filters by the login's group or reads
    // tables without one.
    Row.GROUPID = SysDef.GroupId;
    str(cENTTEXT, Row.ENTTEXT);
    str(cSHOUGOU, Row.SHOUGOU);
    str(cPASNAME, Row.PASNAME);
    i32(cNETDRIVE, Row.NETDRIVE);
    i32(cDATATYPE, Row.DATATYPE);
    i32(cCODETYPE, Row.CODETYPE);
    i32(cNENDO, Row.NENDO);
    if (at(cKISHU) >= 0)
        Row.KISHU = q.field(static_cast<unsigned>(at(cKISHU))).asDateTime();
    if (at(cKIMATU) >= 0)
        Row.KIMATU = q.field(static_cast<unsigned>(at(cKIMATU))).asDateTime();
    i32(cDATALOCK, Row.DATALOCK);
    i32(cKYOYULOCK, Row.KYOYULOCK);
    i32(cTANTOU, Row.TANTOU);
    i32(cVER_MAJOR, Row.VER_MAJOR);
    i32(cVER_MINOR1, Row.VER_MINOR1);
    i32(cVER_MINOR2, Row.VER_MINOR2);
    str(cVER_TEXT, Row.VER_TEXT);
    i32(cUPDATE_LOCK, Row.UPDATE_LOCK);
    b8(cGASSAN, Row.GASSAN);
    str(cDATACODE, Row.DATACODE);
    b8(cDATA_STATUS, Row.DATA_STATUS);
    str(cYOBI1, Row.YOBI1);
    str(cYOBI2, Row.YOBI2);
    str(cYOBI3, Row.YOBI3);
    b8(cCLOUD, Row.CLOUD);
    i32(cREAD_ONLY, Row.READ_ONLY);
    // KikanToStr runs only when the period or the era-display setting differs from the previous
    // row's. Rows that share a fiscal period reuse the cached text.
    if (!kikanKnown_ || kikanFrom_ != Row.KISHU || kikanTo_ != Row.KIMATU || kikanWareki_ != SysDef.WarekiDisp) {
        kikan_ = uAccFunction2::KikanToStr(static_cast<TDate>(Row.KISHU), static_cast<TDate>(Row.KIMATU));
        kikanFrom_ = Row.KISHU;
        kikanTo_ = Row.KIMATU;
        kikanWareki_ = SysDef.WarekiDisp;
        kikanKnown_ = true;
    }
    Row.KIKAN = kikan_;
    Row.DISPNAME = Row.ENTTEXT;
    // Computed after all other fields, because it depends on REC, PASNAME, NETDRIVE and GASSAN.
    Row.LOCALPASNAME = GetLocalWorkPath(Row);
}

// Every parameter of the statement that names a row column gets the row's field.
void TDataSentakuListCtl::bindRowColumns(fb::Statement& q, const TDataListRec& Row) const {
    // Each value is bound only when the SQL has that parameter, so one call serves INSERT, UPDATE
    // and COUNT statements alike.
    auto i32 = [&](const char* name, std::int32_t v) {
        if (q.hasParam(name))
            q.setInteger(name, v);
    };
    auto str = [&](const char* name, const std::string& v) {
        if (q.hasParam(name))
            q.setString(name, v);
    };
    auto dt = [&](const char* name, double v) {
        if (q.hasParam(name))
            q.setDateTime(name, v);
    };
    i32("REC", Row.REC);
    i32("ROWNO", Row.ROWNO);
    i32("GROUPID", SysDef.GroupId);
    str("PASNAME", Row.PASNAME);
    str("ENTTEXT", Row.ENTTEXT);
    str("SHOUGOU", Row.SHOUGOU);
    i32("NETDRIVE", Row.NETDRIVE);
    i32("DATATYPE", Row.DATATYPE);
    i32("CODETYPE", Row.CODETYPE);
    i32("NENDO", Row.NENDO);
    dt("KISHU", Row.KISHU);
    dt("KIMATU", Row.KIMATU);
    i32("DATALOCK", Row.DATALOCK);
    i32("KYOYULOCK", Row.KYOYULOCK);
    i32("TANTOU", Row.TANTOU);
    i32("VER_MAJOR", Row.VER_MAJOR);
    i32("VER_MINOR1", Row.VER_MINOR1);
    i32("VER_MINOR2", Row.VER_MINOR2);
    str("VER_TEXT", Row.VER_TEXT);
    i32("UPDATE_LOCK", Row.UPDATE_LOCK);
    i32("GASSAN", Row.GASSAN);
    str("DATACODE", Row.DATACODE);
    i32("DATA_STATUS", Row.DATA_STATUS);
    str("YOBI1", Row.YOBI1);
    str("YOBI2", Row.YOBI2);
    str("YOBI3", Row.YOBI3);
    i32("CLOUD", Row.CLOUD);
    i32("READ_ONLY", Row.READ_ONLY);
    // DATAPLACEREC and DRIVELETTER are not row fields: one comes from the current place and the
    // other from the row's path through DriveLetterOf.
    i32("DATAPLACEREC", DataPlaceRec);
    if (q.hasParam("DRIVELETTER"))
        q.setString("DRIVELETTER", DriveLetterOf(Row.PASNAME));
}

// ---- reading lists --------------------------------------------------------------------------------

namespace {

// Rows go into a list sized by a count read before: a list that turns out longer grows, one that turns
// out shorter keeps its size until the caller trims it.
template <class Rec>
Rec& nextEntry(std::vector<Rec>& list, std::size_t& used) {
    if (used >= list.size())
        list.emplace_back();
    return list[used++];
}

// Finds the main row with the member's REC by linear search and appends a copy, keeping CHILDCNT
// equal to the list size. A member with no matching main row stays only in ChildList.
void attachMember(TDataSentakuRecArray& DataList, const TDataListRec& Member) {
    for (TDataSentakuRec& main : DataList)
        if (main.REC == Member.REC) {
            main.CHILDLIST.push_back(Member);
            main.CHILDCNT = static_cast<std::int32_t>(main.CHILDLIST.size());
            return;
        }
}

// REC closes each ordering so equal keys come out in a fixed order. An unknown key adds no ORDER
// BY at all.
std::string orderBy(byte SortKey, bool Desc) {
    switch (SortKey) {
    case 1: return Desc ? "ORDER BY REC DESC" : "ORDER BY REC";
    case 2: return Desc ? "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC" : "ORDER BY ENTTEXT,NENDO DESC,REC";
    case 3: return Desc ? "ORDER BY NENDO DESC,REC DESC" : "ORDER BY NENDO,REC";
    case 4: return Desc ? "ORDER BY KISHU DESC,REC DESC" : "ORDER BY KISHU,REC";
    case 5: return Desc ? "ORDER BY UPPER(PASNAME) DESC,REC DESC" : "ORDER BY UPPER(PASNAME),REC";
    case 6:
        return Desc ? "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"
                    : "ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC";
    case 7: return Desc ? "ORDER BY DATACODE DESC,NENDO DESC,REC DESC" : "ORDER BY DATACODE,NENDO DESC,REC";
    default: return "";
    }
}

// The server list is ordered by path when no key applies, and keys 2 to 5 break ties by path. Key
// 1 falls to the default.
std::string serverOrderBy(byte SortKey, bool Desc) {
    switch (SortKey) {
    case 2: return Desc ? "ORDER BY ENTTEXT DESC,PASNAME DESC" : "ORDER BY ENTTEXT,PASNAME";
    case 3: return Desc ? "ORDER BY NENDO DESC,PASNAME DESC" : "ORDER BY NENDO,PASNAME";
    case 4: return Desc ? "ORDER BY KISHU DESC,PASNAME DESC" : "ORDER BY KISHU,PASNAME";
    case 5: return Desc ? "ORDER BY PASNAME DESC" : "ORDER BY PASNAME";
    case 6:
        return Desc ? "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"
                    : "ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC";
    case 7: return Desc ? "ORDER BY DATACODE DESC,REC DESC" : "ORDER BY DATACODE,REC";
    default: return "ORDER BY PASNAME";
    }
}

// Keys 2 to 7 sort by a column that may be blank; for these, the readers fetch blank-named rows
// separately and append them after the rest.
bool namedKey(byte SortKey) { return SortKey >= 2 && SortKey <= 7; }

// Server rows have no NETDRIVE or KYOYULOCK column; readers set those fields around fillRow.
const char* const kServerColumns =
    "SELECT REC,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";

} // namespace

// Runs only when not in server-list mode. It reads every main row of the group for the current
// place, then every member row, attaching each member to its main row. On a database error it
// reports the error and keeps the rows read so far.
void TDataSentakuListCtl::Execute(byte SortKey, bool Descending) {
    ClearList();
    if (ServerList == 1)
        return;
    fb::Statement& q = SQL1;
    try {
        fb::inTransaction(defTx(), q, [&] {
            // The lists grow as their rows arrive: counting them first would read every row twice.
            std::size_t used = 0;
            auto readMain = [&](const std::string& sql) {
                q.setSql(sql);
                q.setInteger("GROUPID", SysDef.GroupId);
                setPlace(q);
                for (q.open(); !q.eof(); q.next()) {
                    // ClearList emptied DataList, so every entry here is newly appended and the
                    // list size tracks used.
                    TDataSentakuRec& r = static_cast<TDataSentakuRec&>(nextEntry(DataList, used));
                    fillRow(q, r);
                    // Fields that no main-row query selects are reset explicitly, which keeps the
                    // reading independent of how the entry was made.
                    r.ROWNO = 0;
                    r.SPARE_NO = 0;
                    r.SPARE_TEXT.clear();
                    r.CHILDCNT = 0;
                    r.CHILDLIST.clear();
                    // A row whose local work path equals its stored path is not handled as a
                    // network-drive row. NETDRIVE 1 normally points elsewhere, under the data
                    // path.
                    if (r.PASNAME == r.LOCALPASNAME)
                        r.NETDRIVE = 0;
                }
                q.close();
            };
            const std::string from = "FROM " + TableName;
            const bool named = namedKey(SortKey);
            // For named keys this first pass takes only rows with a list name, sorted by the key.
            readMain(joinLines({kColumns1, kColumns2, optionalColumnsLine(), from, "WHERE (GROUPID=:GROUPID)",
                            named ? "AND (ENTTEXT<>'')" : "", placeLine(), orderBy(SortKey, Descending)}));
            // Blank-named rows follow the sorted ones. For key 5 they are in path order, and for
            // the other keys in REC order.
            if (named) {
                const std::string order = SortKey == 5 ? (Descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC")
                                                       : (Descending ? "ORDER BY REC DESC" : "ORDER BY REC");
                // SHOUGOU comes before ENTTEXT here; that does not matter, because fillRow matches
                // columns by name.
                readMain(joinLines({"SELECT REC,SHOUGOU,ENTTEXT,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                "DATALOCK,KYOYULOCK,TANTOU,",
                                kColumns2, optionalColumnsLine(), from, "WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')",
                                placeLine(), order}));
            }
            DataList.resize(used);
            DataCount = static_cast<std::int32_t>(DataList.size());

            used = 0;
            // Ordering by REC and then PASNAME makes each main row receive its members in path
            // order.
            q.setSql(joinLines({kChildColumns1, kColumns2, optionalColumnsLine(), "FROM CHILD_DATALIST",
                            "WHERE (GROUPID=:GROUPID)", "ORDER BY REC,PASNAME"}));
            q.setInteger("GROUPID", SysDef.GroupId);
            for (q.open(); !q.eof(); q.next()) {
                TDataListRec& m = nextEntry(ChildList, used);
                fillRow(q, m);
                m.SPARE_NO = 0;
                m.SPARE_TEXT.clear();
                if (m.PASNAME == m.LOCALPASNAME)
                    m.NETDRIVE = 0;
                attachMember(DataList, m);
            }
            q.close();
            ChildList.resize(used);
            ChildCount = static_cast<std::int32_t>(ChildList.size());
        });
    } catch (const std::exception& e) {
        // The counts follow the lists as far as they were filled, so callers never index past the
        // rows actually read.
        DataCount = static_cast<std::int32_t>(DataList.size());
        ChildCount = static_cast<std::int32_t>(ChildList.size());
        uAccFunction::ReportError(e, "TDataSentakuListCtl.Execute", "データリストの取得に失敗しました。", false);
    }
}

// Runs only in server-list mode. Mode 1 empties both server tables for the drive's letter and
// builds the list from the folders found on the drive. Other modes read the server tables for that
// drive letter.
void TDataSentakuListCtl::ServerExecute(byte Mode, const std::string& DriveRoot, byte SortKey, bool Descending) {
    ClearList();
    if (ServerList != 1)
        return;
    fb::Statement& q = SQL1;
    const std::string drive = DriveLetterOf(DriveRoot);
    // Every statement in this method filters by the same group and drive letter.
    auto bind = [&] {
        q.setInteger("GROUPID", SysDef.GroupId);
        q.setString("DRIVELETTER", drive);
    };
    try {
        fb::inTransaction(defTx(), q, [&] {
            // The two DELETEs run before the folder scan, inside the same transaction.
            if (Mode == 1) {
                q.setSql(joinLines({"DELETE FROM SERVERDATALIST", "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)"}));
                bind();
                q.execute();
                q.setSql(joinLines({"DELETE FROM CHILD_SERVERDATALIST",
                                "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)"}));
                bind();
                q.execute();
                // Each folder found on the drive is listed as a free-area entry with no fiscal
                // year, a placeholder period and NETDRIVE 1.
                auto freeArea = [&](TDataListRec& r, const std::string& folder) {
                    InitDataListRec(r, std::string());
                    r.ENTTEXT = KyoyuFreeAreaName;
                    r.DISPNAME = r.ENTTEXT;
                    r.NENDO = 0;
                    r.KIKAN = "～";
                    r.NETDRIVE = 1;
                    r.PASNAME = folder;
                };
                std::vector<std::string> names;
                GetDataSubFolders(DriveRoot, names);
                const std::string root = uAccFunction2::ExcludeLastDelimiter(DriveRoot);
                // One main row per folder directly under the root, each filled by index below.
                DataList.resize(names.size());
                for (std::size_t i = 0; i < names.size(); ++i) {
                    TDataSentakuRec& r = DataList[i];
                    freeArea(r, root + "/" + names[i]);
                    std::vector<std::string> subs;
                    GetDataSubFolders(r.PASNAME, subs);
                    // Members are numbered from 1 in folder order: the second subfolder gets ROWNO
                    // 2.
                    for (std::size_t j = 0; j < subs.size(); ++j) {
                        TDataListRec m;
                        freeArea(m, r.PASNAME + "/" + subs[j]);
                        m.ROWNO = static_cast<std::int32_t>(j + 1);
                        m.GASSAN = gkMember;
                        // Each member is stored twice, in ChildList and in its main row's
                        // CHILDLIST, as the database readers also do.
                        ChildList.push_back(m);
                        r.CHILDLIST.push_back(m);
                    }
                    r.CHILDCNT = static_cast<std::int32_t>(r.CHILDLIST.size());
                }
            } else {
                const std::string where = "WHERE (DRIVELETTER=:DRIVELETTER) AND (GROUPID=:GROUPID)";
                q.setSql(joinLines({"SELECT COUNT(REC) AS RECCNT FROM SERVERDATALIST", where}));
                bind();
                q.open();
                // The list is pre-sized from a count. nextEntry then reuses these entries, and the
                // resize after reading trims any that were not filled.
                DataList.resize(q.eof() ? 0 : static_cast<std::size_t>(std::max(0, q.field("RECCNT").asInteger())));
                q.close();
                std::size_t used = 0;
                auto readMain = [&](const std::string& sql) {
                    q.setSql(sql);
                    bind();
                    for (q.open(); !q.eof(); q.next()) {
                        TDataSentakuRec& r = nextEntry(DataList, used);
                        // Set before fillRow because the server columns have no NETDRIVE, and
                        // fillRow uses it to place LOCALPASNAME under the data path.
                        r.NETDRIVE = 1;
                        fillRow(q, r);
                        // Server rows carry no shared-lock column, so a reused entry must not keep
                        // an old value.
                        r.KYOYULOCK = 0;
                        r.SPARE_NO = 0;
                        r.SPARE_TEXT.clear();
                    }
                    q.close();
                };
                // With a count of zero, no row query runs and the list stays empty.
                if (!DataList.empty()) {
                    // Key 5 already sorts by path, so it needs no split into named and unnamed
                    // rows.
                    const bool named = namedKey(SortKey) && SortKey != 5;
                    readMain(joinLines({kServerColumns, optionalColumnsLine(), "FROM SERVERDATALIST", where,
                                    named ? std::string("AND (ENTTEXT<>'' AND ENTTEXT<>'") + KyoyuFreeAreaName +
                                                "' AND ENTTEXT<>'" + KyoyuNewAreaName + "')"
                                          : std::string(),
                                    serverOrderBy(named || SortKey == 5 ? SortKey : 0, Descending)}));
                    // Rows that are blank or carry a placeholder area name follow the named rows,
                    // in path order.
                    if (named)
                        readMain(joinLines({kServerColumns, optionalColumnsLine(), "FROM SERVERDATALIST",
                                        where + " AND (ENTTEXT='' OR ENTTEXT='" + KyoyuFreeAreaName +
                                            "' OR ENTTEXT='" + KyoyuNewAreaName + "')",
                                        "ORDER BY PASNAME"}));
                }
                DataList.resize(used);
                DataCount = static_cast<std::int32_t>(DataList.size());

                const std::string childWhere = "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)";
                q.setSql(joinLines({"SELECT COUNT(REC) AS RECCNT FROM CHILD_SERVERDATALIST", childWhere}));
                bind();
                q.open();
                ChildList.resize(q.eof() ? 0 : static_cast<std::size_t>(std::max(0, q.field("RECCNT").asInteger())));
                q.close();
                used = 0;
                // Member rows are read only when the count found some, in the same REC and path
                // order as the local list.
                if (!ChildList.empty()) {
                    q.setSql(joinLines({"SELECT REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                    "DATALOCK,TANTOU,",
                                    kColumns2, optionalColumnsLine(), "FROM CHILD_SERVERDATALIST", childWhere,
                                    "ORDER BY REC,PASNAME"}));
                    bind();
                    for (q.open(); !q.eof(); q.next()) {
                        TDataListRec& m = nextEntry(ChildList, used);
                        m.NETDRIVE = 1;
                        fillRow(q, m);
                        m.KYOYULOCK = 0;
                        m.SPARE_NO = 0;
                        m.SPARE_TEXT.clear();
                        attachMember(DataList, m);
                    }
                    q.close();
                }
                ChildList.resize(used);
            }
            // Both counts are set here for either mode, since Mode 1 never set them above.
            DataCount = static_cast<std::int32_t>(DataList.size());
            ChildCount = static_cast<std::int32_t>(ChildList.size());
        });
    } catch (const std::exception& e) {
        DataCount = static_cast<std::int32_t>(DataList.size());
        ChildCount = static_cast<std::int32_t>(ChildList.size());
        uAccFunction::ReportError(e, "TDataSentakuListCtl.ServerExecute", "共有データリストの取得に失敗しました。",
                                  false);
    }
}

// ---- single rows ----------------------------------------------------------------------------------

void TDataSentakuListCtl::GetDataListRecord(byte Mode, TDataListRec& Row, std::int32_t ShowErrors) {
    // Fills Row from the database. Mode 0 finds the row by REC (and ROWNO for members), and Mode 1
    // finds it by folder path. Any other mode, or a path that cannot be resolved, leaves Row
    // reset. If nothing matches, Row keeps what it held.
    if (ServerList == 1)
        return;
    std::string requested;
    if (Mode == 1) {
        requested = Row.PASNAME;
        // This may rewrite Row.PASNAME from a local work folder to the stored shared path, which
        // is what the query below then matches.
        if (!GetLocalPathToData(Row.PASNAME, Row)) {
            InitDataListRec(Row, std::string());
            return;
        }
    } else if (Mode != 0) {
        InitDataListRec(Row, std::string());
        return;
    }
    // Main rows come from the current table with the place filter; member rows come from
    // CHILD_DATALIST, which has no place.
    const bool main = IsMainRowKind(Row.GASSAN);
    std::string where;
    if (Mode == 0)
        where = main ? "WHERE (REC=:REC) AND (GROUPID=:GROUPID)" : "WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)";
    else
        where = "WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)";
    fb::Statement& q = SQL1;
    catalogue::reported(ShowErrors != 0, "TDataSentakuListCtl.GetDataListRecord", "データリストの取得に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&] {
            // The main table has no ROWNO, so it is selected as the constant 0 to keep the column
            // set the same as for members.
            q.setSql(joinLines({main ? "SELECT REC,0 AS ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,"
                                   "KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
                                 : kChildColumns1,
                            kColumns2, optionalColumnsLine(), main ? "FROM " + TableName : "FROM CHILD_DATALIST", where,
                            main ? placeLine() : ""}));
            q.setInteger("GROUPID", SysDef.GroupId);
            if (Mode == 0) {
                q.setInteger("REC", Row.REC);
                if (!main)
                    q.setInteger("ROWNO", Row.ROWNO);
            } else {
                // The comparison ignores case because both sides are upper-cased.
                q.setString("PASNAME", upper(Row.PASNAME));
            }
            setPlace(q);
            // Several rows may share a path. In Mode 1 the loop stops at the one whose local work
            // path is the folder asked for; otherwise the last row read wins.
            for (q.open(); !q.eof(); q.next()) {
                fillRow(q, Row);
                if (Mode == 1 && Row.LOCALPASNAME == requested)
                    break;
            }
            q.close();
        });
    });
}

// Sets Row.PASNAME to Folder and, in stand-alone mode, turns a local work folder back into the
// stored path. The result is false for a blank folder; in client/server modes and server-list mode
// it is true with no lookup.
bool TDataSentakuListCtl::GetLocalPathToData(const std::string& Folder, TDataListRec& Row) {
    if (ServerList == 1)
        return true;
    Row.PASNAME = Folder;
    if (isBlankName(Folder))
        return false;
    if (RunMode == cmClientServer || RunMode == cmTerminalServer)
        return true;
    const bool main = IsMainRowKind(Row.GASSAN);
    fb::Statement& q = SQL1;
    return catalogue::reported(true, "TDataSentakuListCtl.GetLocalPathToData", "", [&] {
        fb::inTransaction(defTx(), q, [&] {
            // First checks whether Folder is itself a stored path, ignoring case.
            q.setSql(joinLines({main ? "SELECT COUNT(REC) AS RECCNT FROM DATALIST" : "SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST",
                            "WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)"}));
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setString("PASNAME", upper(Folder));
            q.open();
            const std::int32_t count = q.eof() ? 0 : q.field("RECCNT").asInteger();
            q.close();
            // Only an unregistered folder that GetUNCPath returns unchanged is taken as a local
            // work folder and traced back.
            if (count == 0 && uAccFunction2::GetUNCPath(Folder) == Folder) {
                if (main) {
                    q.setSql(joinLines({"SELECT PASNAME FROM DATALIST", "WHERE (REC=:REC)"}));
                    // A main row's local folder is named after its REC: "/d/0012" looks up REC 12,
                    // and a name that is not a number looks up 0.
                    q.setInteger("REC", toIntDef(lastName(Folder), 0));
                    q.open();
                    if (!q.eof())
                        Row.PASNAME = q.field("PASNAME").asString();
                    q.close();
                } else {
                    q.setSql(joinLines({"SELECT PASNAME FROM CHILD_DATALIST", "WHERE (REC=:REC)"}));
                    // A member's parent folder gives the REC, and the member is the row whose
                    // stored path ends in the same folder name.
                    q.setInteger("REC", toIntDef(lastName(parentOf(Folder)), 0));
                    const std::string member = lastName(Folder);
                    for (q.open(); !q.eof(); q.next()) {
                        const std::string p = q.field("PASNAME").asString();
                        if (lastName(p) == member) {
                            Row.PASNAME = p;
                            break;
                        }
                    }
                    q.close();
                }
                // Recomputed only when PASNAME may have been replaced by the stored path.
                Row.LOCALPASNAME = GetLocalWorkPath(Row);
            }
        });
    });
}

// Returns 0 for a blank folder. Stand-alone mode reads the number from the path's first part;
// other modes look the folder up with errors shown, and get 0 when nothing is found.
std::int32_t TDataSentakuListCtl::GetDataRecNo(const std::string& Folder) {
    if (isBlankName(Folder))
        return 0;
    if (RunMode == cmStandAlone) {
        std::string first, second;
        TDM::SplitDataPath(Folder, first, second);
        return toIntDef(first, 0);
    }
    TDataListRec row;
    InitDataListRec(row, Folder);
    GetDataListRecord(1, row, 1);
    return row.REC;
}

bool TDataSentakuListCtl::InsertDataListRecord(TDataListRec& Row, bool ShowErrors) {
    if (RunMode != cmClientServer && RunMode != cmTerminalServer)
        return true;
    if (isBlankName(Row.PASNAME))
        return false;
    fb::Statement& q = SQL1;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.InsertDataListRecord", "データリストの追加に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&](fb::TransactionScope& tx) {
            // The number is unique over the whole table: the highest of every group, plus one.
            Row.REC = GetDataFolderName(1);
            // CLOUD and READ_ONLY are written only when the database has them.
            const std::string cols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
            const std::string vals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
            // With a place, DATAPLACEREC leads both the column list and the value list;
            // bindRowColumns fills it from DataPlaceRec.
            const bool place = DataPlaceRec > 0;
            q.setSql(joinLines({"INSERT INTO " + TableName + (place ? "(DATAPLACEREC," : "(") +
                                "REC,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,"
                                "DATALOCK,KYOYULOCK,TANTOU,",
                            "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3,"
                            "UPDATE_LOCK",
                            cols, ")",
                            std::string(place ? "VALUES(:DATAPLACEREC," : "VALUES(") +
                                ":REC,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:NENDO,:KISHU,"
                                ":KIMATU,:DATALOCK,",
                            ":KYOYULOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:GASSAN,:DATACODE,"
                            ":DATA_STATUS,:YOBI1,:YOBI2,:YOBI3,:UPDATE_LOCK",
                            vals, ")"}));
            // Row.REC was set just above, so the caller's row keeps the new number.
            bindRowColumns(q, Row);
            q.execute();
            commitWriter(tx);
        });
    });
}

// Writes a main row back by REC, passing member rows to UpdateDataListChildRecord. REC 0 or a
// blank path returns false without a query.
bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& Row, bool WithNames, bool ShowErrors) {
    if (ServerList == 1)
        return true;
    if (Row.REC == 0 || isBlankName(Row.PASNAME))
        return false;
    if (Row.GASSAN == gkMember)
        return UpdateDataListChildRecord(Row, WithNames, ShowErrors);
    fb::Statement& q = SQL1;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.UpdateDataListRecord", "データリストの更新に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&](fb::TransactionScope& tx) {
            if (RunMode == cmClientServer || RunMode == cmTerminalServer) {
                // A slot that now holds another folder is never overwritten.
                q.setSql(joinLines({"SELECT PASNAME FROM " + TableName, "WHERE (REC=:REC)", placeLine()}));
                q.setInteger("REC", Row.REC);
                setPlace(q);
                q.open();
                // The slot counts as the same when the stored path matches ignoring case; a
                // missing row counts as different.
                const bool same = !q.eof() && upper(q.field("PASNAME").asString()) == upper(Row.PASNAME);
                q.close();
                // Nothing is written, but the transaction is still ended as a writer would end it.
                if (!same) {
                    commitWriter(tx);
                    return;
                }
            }
            q.setSql(joinLines({"UPDATE " + TableName, kSetLines, HasCloud ? ",CLOUD=:CLOUD" : "",
                            HasReadOnly ? ",READ_ONLY=:READ_ONLY" : "", "WHERE (REC=:REC)", placeLine()}));
            bindRowColumns(q, Row);
            q.execute();
            // A row with no trade name and no period is an emptied slot, so its member rows are
            // removed as well.
            if (Row.SHOUGOU.empty() && Row.KISHU == 0 && Row.KIMATU == 0) {
                q.setSql(joinLines({"DELETE FROM CHILD_DATALIST", "WHERE REC=:REC AND GROUPID=:GROUPID"}));
                q.setInteger("REC", Row.REC);
                q.setInteger("GROUPID", SysDef.GroupId);
                q.execute();
            }
            // Network-drive rows are also written to the server list; a copy is passed, leaving
            // Row as it was given.
            if (Row.NETDRIVE == 1) {
                TDataListRec copy = Row;
                UpdateServerDataListRecord(copy, WithNames, false);
            }
            commitWriter(tx);
        });
    });
}

// Deletes by exact path (case-sensitive) and then deletes the member rows, with their errors
// hidden. In stand-alone mode, member rows go straight to DeleteDataListChildRecord.
bool TDataSentakuListCtl::DeleteDataListRecord(const TDataListRec& Row, bool ShowErrors) {
    if (ServerList == 1)
        return true;
    if (isBlankName(Row.PASNAME))
        return false;
    if (!(RunMode == cmClientServer || RunMode == cmTerminalServer || IsMainRowKind(Row.GASSAN)))
        return DeleteDataListChildRecord(Row, ShowErrors);
    fb::Statement& q = SQL1;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.DeleteDataListRecord", "データリストの削除に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&](fb::TransactionScope& tx) {
            // Only extra rows go; the fixed slots are emptied by their callers.
            q.setSql(joinLines({"DELETE FROM " + TableName, "WHERE (PASNAME=:PASNAME) AND (REC>:REC)", placeLine()}));
            q.setString("PASNAME", Row.PASNAME);
            // REC above DataListSlotCount marks the extra rows.
            q.setInteger("REC", DataListSlotCount);
            setPlace(q);
            q.execute();
            DeleteDataListChildRecord(Row, false);
            commitWriter(tx);
        });
    });
}

// Closes gaps in the extra-row numbers for the current place. For example, extra RECs at slot
// count plus 3, 5 and 9 become slot count plus 1, 2 and 3. Rows already in place are skipped.
void TDataSentakuListCtl::RenumberExtraRecs() {
    if (RunMode != cmClientServer && RunMode != cmTerminalServer)
        return;
    fb::Statement& q = SQL2;
    fb::inTransaction(defTx(), q, [&] {
        // Every group's extra rows in one sequence: walking up, the n-th row's new number 120 + n is
        // never above its old one and never held by a row not yet moved.
        q.setSql(joinLines({"SELECT REC FROM " + TableName, "WHERE (REC>:REC)", placeLineWritten(), "ORDER BY REC"}));
        // The old numbers are collected first, so the updates below do not disturb an open result
        // set.
        q.setInteger("REC", DataListSlotCount);
        std::vector<std::int32_t> recs;
        for (q.open(); !q.eof(); q.next())
            recs.push_back(q.field("REC").asInteger());
        q.close();
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const std::int32_t want = DataListSlotCount + static_cast<std::int32_t>(i) + 1;
            if (recs[i] == want)
                continue;
            q.setSql(joinLines({"UPDATE " + TableName + " SET REC=:NEWREC", "WHERE (REC=:OLDREC)", placeLineWritten()}));
            q.setInteger("NEWREC", want);
            q.setInteger("OLDREC", recs[i]);
            q.execute();
        }
    });
}

// Stand-alone mode only. Loads the members of one main row in path order; a row that is not a
// parent gets an empty list. On error the statement is closed, the transaction committed quietly,
// and the error reported or rethrown depending on ShowErrors.
void TDataSentakuListCtl::GetDataListChildRecord(TDataSentakuRec& Row, bool ShowErrors) {
    if (RunMode != cmStandAlone)
        return;
    if (!IsParentKind(Row.GASSAN)) {
        Row.CHILDCNT = 0;
        Row.CHILDLIST.clear();
        return;
    }
    fb::Statement& q = SQL1;
    fb::TransactionScope tx(defTx());
    try {
        const std::string where = "WHERE (REC=:REC) AND (GROUPID=:GROUPID)";
        q.setSql(joinLines({"SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST", where}));
        q.setInteger("REC", Row.REC);
        q.setInteger("GROUPID", SysDef.GroupId);
        q.open();
        // The member list is pre-sized from a count, then filled through nextEntry and trimmed to
        // the rows actually read.
        Row.CHILDLIST.assign(q.eof() ? 0 : static_cast<std::size_t>(std::max(0, q.field("RECCNT").asInteger())), {});
        q.close();
        q.setSql(joinLines({kChildColumns1, kColumns2, optionalColumnsLine(), "FROM CHILD_DATALIST", where,
                        "ORDER BY PASNAME"}));
        q.setInteger("REC", Row.REC);
        q.setInteger("GROUPID", SysDef.GroupId);
        std::size_t used = 0;
        for (q.open(); !q.eof(); q.next())
            fillRow(q, nextEntry(Row.CHILDLIST, used));
        q.close();
        Row.CHILDLIST.resize(used);
        Row.CHILDCNT = static_cast<std::int32_t>(used);
        tx.commit();
    } catch (const std::exception&) {
        q.close();
        // After a failure the count is the list's size, which may include pre-sized entries left
        // blank.
        Row.CHILDCNT = static_cast<std::int32_t>(Row.CHILDLIST.size());
        fb::commitQuietly(tx);
        reportOrRethrow(ShowErrors, "TDataSentakuListCtl.GetDataListChildRecord", "(子)データリストの取得に失敗しました。");
    }
}

// Stand-alone mode only. Inserts or updates one member row keyed by REC, ROWNO and GROUPID,
// choosing by a prior count. The second parameter is not used.
bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& Row, bool, bool ShowErrors) {
    if (RunMode != cmStandAlone)
        return true;
    if (ServerList == 1)
        return true;
    if (isBlankName(Row.PASNAME))
        return false;
    fb::Statement& q = SQL1;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.UpdateDataListChildRecord",
                               "(子)データリストの更新に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&] {
            const std::string where = "WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID";
            q.setSql(joinLines({"SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST", where}));
            // Only REC, ROWNO and GROUPID appear in the count query, and the binder sets just the
            // parameters present.
            bindRowColumns(q, Row);
            q.open();
            const std::int32_t count = q.eof() ? 0 : q.field("RECCNT").asInteger();
            q.close();
            const std::string cols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
            const std::string vals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
            if (count > 0)
                q.setSql(joinLines({"UPDATE CHILD_DATALIST", kSetLines, HasCloud ? ",CLOUD=:CLOUD" : "",
                                HasReadOnly ? ",READ_ONLY=:READ_ONLY" : "", where}));
            else
                q.setSql(joinLines({"INSERT INTO CHILD_DATALIST(REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,"
                                "CODETYPE,NENDO,",
                                "KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,KYOYULOCK,"
                                "UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3",
                                cols, ")",
                                "VALUES(:REC,:ROWNO,:GROUPID,:ENTTEXT,:SHOUGOU,:PASNAME,:NETDRIVE,:DATATYPE,:CODETYPE,"
                                ":NENDO,",
                                ":KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,"
                                ":KYOYULOCK,:UPDATE_LOCK,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3",
                                vals, ")"}));
            bindRowColumns(q, Row);
            q.execute();
            // Network-drive members are mirrored to the server member list as well.
            if (Row.NETDRIVE == 1) {
                TDataListRec copy = Row;
                UpdateServerDataListChildRecord(copy, true, false);
            }
        });
    });
}

// Stand-alone mode only. A member row deletes just itself; any other row deletes every member of
// its REC. Network-drive rows also remove the matching server member rows for the same drive
// letter.
bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& Row, bool ShowErrors) {
    if (RunMode != cmStandAlone)
        return true;
    if (ServerList == 1)
        return true;
    if (isBlankName(Row.PASNAME))
        return false;
    const bool member = Row.GASSAN == gkMember;
    fb::Statement& q = SQL1;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.DeleteDataListChildRecord",
                               "(子)データリストの削除に失敗しました。", [&] {
        fb::inTransaction(defTx(), q, [&] {
            q.setSql(joinLines({"DELETE FROM CHILD_DATALIST", member ? "WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID"
                                                                 : "WHERE REC=:REC AND GROUPID=:GROUPID"}));
            q.setInteger("REC", Row.REC);
            q.setInteger("GROUPID", SysDef.GroupId);
            if (member)
                q.setInteger("ROWNO", Row.ROWNO);
            q.execute();
            if (Row.NETDRIVE == 1) {
                // The members below the folder are matched by a parameter: a folder name holding a quote,
                // "%" or "_" stays text.
                q.setSql(joinLines({"DELETE FROM CHILD_SERVERDATALIST",
                                member ? "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND PASNAME=:PASNAME"
                                       : "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER",
                                member ? "" : "AND PASNAME STARTING WITH :PASNAME"}));
                q.setInteger("GROUPID", SysDef.GroupId);
                q.setString("DRIVELETTER", DriveLetterOf(Row.PASNAME));
                // Adding "/" keeps sibling folders apart: "/s/A" matches "/s/A/x" but not
                // "/s/AB/x".
                q.setString("PASNAME", member ? Row.PASNAME : uAccFunction2::ExcludeLastDelimiter(Row.PASNAME) + "/");
                q.execute();
            }
        });
    });
}

// Returns the highest REC of the current table and place plus Offset; for example, a highest REC
// of 130 and an Offset of 1 give 131. A database error is shown and gives 0, as does server-list
// mode.
std::int32_t TDataSentakuListCtl::GetDataFolderName(std::int32_t Offset) {
    if (ServerList == 1)
        return 0;
    fb::Statement& q = SQL2;
    try {
        return fb::inTransaction(defTx(), q, [&] {
            // DATALIST.REC is unique over the table (member rows refer to it): the highest number of any
            // group counts, not only the operator's group.
            q.setSql(joinLines({"SELECT MAX(REC) AS RECMAX FROM " + TableName, DataPlaceRec > 0 ? "WHERE (DATAPLACEREC=" + std::to_string(DataPlaceRec) + ")" : ""}));
            q.open();
            const std::int32_t max = q.eof() ? 0 : q.field("RECMAX").asInteger();
            q.close();
            return max + Offset;
        });
    } catch (const fb::FbError& e) {
        uAccFunction::ShowIBError(e, "TDataSentakuListCtl.GetDataFolderName", "最大のレコー番号の取得に失敗しました。",
                                  false);
        return 0;
    }
}

// Tells whether Folder is stored for the group and place, ignoring case. Server-list mode always
// answers true, and a database error answers false after showing it.
bool TDataSentakuListCtl::IsDataPathToroku(const std::string& Folder) {
    if (ServerList == 1)
        return true;
    fb::Statement& q = SQL1;
    try {
        return fb::inTransaction(defTx(), q, [&] {
            q.setSql(joinLines({"SELECT COUNT(REC) AS RECCNT FROM " + TableName,
                            "WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)", placeLineWritten()}));
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setString("PASNAME", upper(Folder));
            q.open();
            const bool found = !q.eof() && q.field("RECCNT").asInteger() > 0;
            q.close();
            return found;
        });
    } catch (const fb::FbError& e) {
        uAccFunction::ShowIBError(e, "TDataSentakuListCtl.IsDataPathToroku", "データリストの登録チェックに失敗しました。",
                                  false);
        return false;
    }
}

std::int32_t TDataSentakuListCtl::GetRecByPath(const std::string& Folder) {
    fb::Statement& q = SQL1;
    try {
        return fb::inTransaction(defTx(), q, [&] {
            // Exact, case-sensitive match with no group filter; the first row found gives the
            // answer, and no match gives 0.
            q.setSql(joinLines({"SELECT REC FROM " + TableName, "WHERE (PASNAME=:PASNAME)", placeLineWritten()}));
            q.setString("PASNAME", Folder);
            q.open();
            const std::int32_t rec = q.eof() ? 0 : q.field("REC").asInteger();
            q.close();
            return rec;
        });
    } catch (const std::exception&) {
        // Any failure reads as "not found", with nothing shown.
        return 0;
    }
}

void TDataSentakuListCtl::NumberChildNames(TDataSentakuRec& Row) {
    for (std::size_t i = 0; i < Row.CHILDLIST.size(); ++i) {
        char head[16];
        // Prefixes each member's display name with its position: the first becomes "01 " plus the
        // name, and a hundredth would get "100 ".
        std::snprintf(head, sizeof head, "%.2d ", static_cast<int>(i + 1));
        Row.CHILDLIST[i].DISPNAME = head + Row.CHILDLIST[i].ENTTEXT;
    }
}

// Removes one member by index and keeps CHILDCNT within 0 and the list size. For example, with 3
// members and Index 1, the list drops to 2 and CHILDCNT becomes 2.
void TDataSentakuListCtl::DeleteChildEntry(TDataSentakuRec& Row, std::int32_t Index) {
    if (Index >= 0 && static_cast<std::size_t>(Index) < Row.CHILDLIST.size())
        Row.CHILDLIST.erase(Row.CHILDLIST.begin() + Index);
    Row.CHILDCNT = std::max(0, std::min(Row.CHILDCNT - 1, static_cast<std::int32_t>(Row.CHILDLIST.size())));
    Row.CHILDLIST.resize(static_cast<std::size_t>(Row.CHILDCNT));
}

// Lists the data folders directly under Folder. An empty or unreachable folder gives an empty
// list.
void TDataSentakuListCtl::GetDataSubFolders(const std::string& Folder, std::vector<std::string>& List) {
    List.clear();
    if (Folder.empty() || !netdrive::isReachable(Folder))
        return;
    std::vector<std::string> names;
    uAccFunction2::GetSubFolderList(Folder, 1, names);
    for (const std::string& n : names) {
        // Hidden folders are work in progress (a paste's copy before it takes its place), never data.
        if (!n.empty() && n[0] == '.')
            continue;
        const std::string u = upper(n);
        // The two backup folder names are skipped whatever their case.
        if (u != "ZUVUDIZIZAV_BACKUP" && u != "BROVANEZAIMU_BACKUP")
            List.push_back(n);
    }
}

// Subfolders of a row's shared folder. The list is empty when the path is empty or unreachable.
void TDataSentakuListCtl::GetSharedSubFolders(const TDataListRec& Row, std::vector<std::string>& List) {
    List.clear();
    if (!Row.PASNAME.empty() && netdrive::isReachable(Row.PASNAME))
        uAccFunction2::GetSubFolderList(uAccFunction2::ExcludeLastDelimiter(Row.PASNAME), 0, List);
}

// Subfolders of a row's local work folder; unlike the shared case, there is no reachability check.
void TDataSentakuListCtl::GetLocalSubFolders(const TDataListRec& Row, std::vector<std::string>& List) {
    List.clear();
    if (!Row.LOCALPASNAME.empty())
        uAccFunction2::GetSubFolderList(uAccFunction2::ExcludeLastDelimiter(Row.LOCALPASNAME), 0, List);
}

} // namespace zr
