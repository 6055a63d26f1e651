// The copy of a shared drive's areas in the system database (SERVERDATALIST, CHILD_SERVERDATALIST),
// kept in step by the catalogue writers, and the names and local folders of shared areas.
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuListCtlText.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/netdrive.h"

#include <filesystem>

namespace zr {

namespace {

using catalogue::joinLines;

// The folder exists and is reachable (an unmounted share's mount point is only an empty local folder).
bool folderThere(const std::string& Folder) {
    // Both tests must pass; the error_code overload keeps is_directory from throwing, so a failing
    // check simply answers false.
    std::error_code ec;
    return netdrive::isReachable(Folder) && std::filesystem::is_directory(Folder, ec);
}

// The SET clause shared by both UPDATE statements leaves out the key columns, ENTTEXT, SHOUGOU,
// CLOUD and READ_ONLY, and each optional piece joined after it begins with its own comma.
const char* const kServerSet =
    "SET PASNAME=:PASNAME,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,\n"
    "NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,DATALOCK=:DATALOCK,TANTOU=:TANTOU,\n"
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,\n"
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,"
    "YOBI3=:YOBI3";

// kInsertColumns and kInsertValues must name the same columns in the same order, since each INSERT
// appends one to its column list and the other to its VALUES list.
const std::string kInsertColumns =
    "NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,"
    "DATA_STATUS,YOBI1,YOBI2,YOBI3";
const std::string kInsertValues =
    ":NENDO,:KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:UPDATE_LOCK,:GASSAN,"
    ":DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3";

} // namespace

// Rows off a network drive answer true untouched, and member rows go to the child table; otherwise
// one transaction finds the row by group, drive letter and folder, updates or inserts it when the
// folder is reachable, deletes it when it names no data set, and copies DATALOCK to DATALIST. A
// reported failure answers false; with ShowErrors off the error reaches the caller.
bool TDataSentakuListCtl::UpdateServerDataListRecord(TDataListRec& Row, bool WithNames, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    if (Row.GASSAN == gkMember)
        return UpdateServerDataListChildRecord(Row, WithNames, ShowErrors);
    fb::Statement& q = SQL2;
    const std::string where = "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)";
    const std::string optCols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
    const std::string optVals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.UpdateServerDataListRecord",
                               "共有データリストの更新に失敗しました。", [&] {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql(joinLines({"SELECT REC FROM SERVERDATALIST", where}));
            bindRowColumns(q, Row);
            // Zero means not found and selects the insert path; if several rows match, the last
            // one read wins.
            Row.REC = 0;
            for (q.open(); !q.eof(); q.next())
                Row.REC = q.field("REC").asInteger();
            q.close();
            // An unreachable folder is not written, but the delete and the DATALOCK update below
            // still run.
            if (folderThere(Row.PASNAME)) {
                if (Row.REC != 0) {
                    // Without WithNames the stored ENTTEXT and SHOUGOU are kept; the row is
                    // addressed by REC, not by folder.
                    q.setSql(joinLines({"UPDATE SERVERDATALIST", kServerSet, WithNames ? ",ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU" : "",
                                        HasCloud ? ",CLOUD=:CLOUD" : "", HasReadOnly ? ",READ_ONLY=:READ_ONLY" : "",
                                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)"}));
                } else {
                    q.setSql(joinLines({"SELECT MAX(REC) AS RECMAX FROM SERVERDATALIST",
                                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)"}));
                    bindRowColumns(q, Row);
                    q.open();
                    // The new REC is one past the highest for this group and drive, e.g. highest 5
                    // gives 6; with no result row it is 1.
                    Row.REC = (q.eof() ? 0 : q.field("RECMAX").asInteger()) + 1;
                    q.close();
                    q.setSql(joinLines({"INSERT INTO SERVERDATALIST(GROUPID,DRIVELETTER,REC,ENTTEXT,SHOUGOU,PASNAME,"
                                        "DATATYPE,CODETYPE,",
                                        kInsertColumns, optCols, ")",
                                        "VALUES(:GROUPID,:DRIVELETTER,:REC,:ENTTEXT,:SHOUGOU,:PASNAME,:DATATYPE,:CODETYPE,",
                                        kInsertValues, optVals, ")"}));
                }
                bindRowColumns(q, Row);
                q.execute();
            }
            // This runs after the write above, so such a row is removed again in the same
            // transaction, matched by group, drive letter and REC.
            if (Row.ENTTEXT != KyoyuFreeAreaName && Row.ENTTEXT != KyoyuNewAreaName && Row.KISHU == 0 &&
                Row.KIMATU == 0) {
                // The folder holds no data set: no row for it in the copy.
                q.setSql(joinLines({"DELETE FROM SERVERDATALIST",
                                    "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)"}));
                bindRowColumns(q, Row);
                q.execute();
            }
            // DATALOCK is copied to every DATALIST row of this folder whatever happened above;
            // only these two parameters are set because the statement has no others.
            q.setSql(joinLines({"UPDATE DATALIST", "SET DATALOCK=:DATALOCK", "WHERE PASNAME=:PASNAME"}));
            q.setInteger("DATALOCK", Row.DATALOCK);
            q.setString("PASNAME", Row.PASNAME);
            q.execute();
        });
    });
}

// Follows the parent-table method for CHILD_SERVERDATALIST, with no reachability check and no
// delete: an existing row is updated by REC and ROWNO, and a new one takes its REC from its parent
// folder's SERVERDATALIST row.
bool TDataSentakuListCtl::UpdateServerDataListChildRecord(TDataListRec& Row, bool WithNames, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    fb::Statement& q = SQL2;
    const std::string where = "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)";
    const std::string optCols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
    const std::string optVals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.UpdateServerDataListChildRecord",
                               "共有(子)データリストの更新に失敗しました。", [&] {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql(joinLines({"SELECT REC FROM CHILD_SERVERDATALIST", where}));
            bindRowColumns(q, Row);
            Row.REC = 0;
            for (q.open(); !q.eof(); q.next())
                Row.REC = q.field("REC").asInteger();
            q.close();
            if (Row.REC != 0) {
                q.setSql(joinLines({"UPDATE CHILD_SERVERDATALIST", kServerSet,
                                    WithNames ? ",ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU" : "", HasCloud ? ",CLOUD=:CLOUD" : "",
                                    HasReadOnly ? ",READ_ONLY=:READ_ONLY" : "",
                                    "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND "
                                    "(ROWNO=:ROWNO)"}));
            } else {
                // The member joins the area of its parent folder; without that area nothing is written.
                TDataListRec parent = Row;
                // The parent is the path without its trailing delimiter, cut at the last '/':
                // "X:/sv0001/child" gives "X:/sv0001"; a path without '/' gives an empty name.
                const std::string folder = uAccFunction2::ExcludeLastDelimiter(Row.PASNAME);
                const auto slash = folder.rfind('/');
                parent.PASNAME = slash == std::string::npos ? std::string() : folder.substr(0, slash);
                q.setSql(joinLines({"SELECT REC FROM SERVERDATALIST", where}));
                // Only PASNAME differs from the member row, so group and drive letter come from
                // it; the last match sets Row.REC, and no match leaves it 0.
                bindRowColumns(q, parent);
                for (q.open(); !q.eof(); q.next())
                    Row.REC = q.field("REC").asInteger();
                q.close();
                q.setSql(joinLines({"INSERT INTO CHILD_SERVERDATALIST(GROUPID,DRIVELETTER,REC,ROWNO,ENTTEXT,SHOUGOU,"
                                    "PASNAME,DATATYPE,CODETYPE,",
                                    kInsertColumns, optCols, ")",
                                    "VALUES(:GROUPID,:DRIVELETTER,:REC,:ROWNO,:ENTTEXT,:SHOUGOU,:PASNAME,:DATATYPE,:CODETYPE,",
                                    kInsertValues, optVals, ")"}));
            }
            // Writes only with a positive REC: on the insert path a missing parent area leaves it
            // 0; ROWNO is taken as the caller set it.
            if (Row.REC > 0) {
                bindRowColumns(q, Row);
                q.execute();
            }
            q.setSql(joinLines({"UPDATE CHILD_DATALIST", "SET DATALOCK=:DATALOCK", "WHERE PASNAME=:PASNAME"}));
            q.setInteger("DATALOCK", Row.DATALOCK);
            q.setString("PASNAME", Row.PASNAME);
            q.execute();
        });
    });
}

// Off-network rows answer true at once and a folder blank after TrimZenkaku answers false with no
// report; a member row deletes its own child row by ROWNO, any other row deletes every child row
// under its REC.
bool TDataSentakuListCtl::DeleteServerDataListChildRecord(const TDataListRec& Row, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    if (uAccFunction::TrimZenkaku(Row.PASNAME).empty())
        return false;
    fb::Statement& q = SQL2;
    return catalogue::reported(ShowErrors, "TDataSentakuListCtl.DeleteServerDataListChildRecord",
                               "共有(子)データリストの削除に失敗しました。", [&] {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql(joinLines({"DELETE FROM CHILD_SERVERDATALIST",
                                Row.GASSAN == gkMember
                                    ? "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND REC=:REC AND ROWNO=:ROWNO"
                                    : "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND REC=:REC"}));
            bindRowColumns(q, Row);
            q.execute();
        });
    });
}

// Reads the text-highest PASNAME starting with Root + "/sv" for this group and drive, takes its
// last four characters as a number and writes "sv" with that number plus Offset, zero-padded:
// "X:/r/sv0007" with Offset 1 gives "sv0008". A database failure gives "sv0001" whatever Offset
// is.
void TDataSentakuListCtl::GetNewServerFolderName(const std::string& Root, std::int32_t Offset, std::string& Name) {
    std::int32_t number = 0;
    fb::Statement& q = SQL2;
    try {
        std::string max = fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            // The root is matched as text: a "%" or "_" in its name is no pattern.
            q.setSql(joinLines({"SELECT MAX(PASNAME) AS MAXPATH FROM SERVERDATALIST",
                                "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME STARTING WITH :PASNAME)"}));
            q.setInteger("GROUPID", SysDef.GroupId);
            q.setString("DRIVELETTER", DriveLetterOf(Root));
            q.setString("PASNAME", uAccFunction2::ExcludeLastDelimiter(Root) + "/sv");
            q.open();
            std::string found = q.eof() ? std::string() : q.field("MAXPATH").asString();
            q.close();
            return found;
        });
        // Padding keeps substr in range: an empty result becomes four spaces, which stoi rejects,
        // so the number is 0; "12" becomes "  12", read as 12.
        if (max.size() < 4)
            max.insert(0, 4 - max.size(), ' ');
        const std::string last = max.substr(max.size() - 4);
        try {
            std::size_t used = 0;
            // stoi skips leading spaces but stops at the first non-digit; the used check turns a
            // partly numeric tail such as "07ab" into 0.
            number = std::stoi(last, &used);
            if (used != last.size())
                number = 0;
        } catch (const std::exception&) {
            number = 0;
        }
        char buf[32];
        // %.4d pads to at least four digits, so 9999 plus 1 gives the five-digit "sv10000".
        std::snprintf(buf, sizeof buf, "sv%.4d", number + Offset);
        Name = buf;
    } catch (const std::exception&) {
        Name = "sv0001";
    }
}

// Answers an empty path when SharedPath is empty, when no catalogue row matches or when the read
// fails; otherwise GetLocalWorkPath gives the folder of a row built from SharedPath with the found
// REC. Kind 10 looks up the parent folder's row instead.
void TDataSentakuListCtl::GetKyoyuLocalPath(const std::string& SharedPath, byte Kind, std::string& LocalPath) {
    LocalPath.clear();
    if (SharedPath.empty())
        return;
    std::string lookup = SharedPath;
    if (Kind == 10) {
        const std::string folder = uAccFunction2::ExcludeLastDelimiter(SharedPath);
        const auto slash = folder.rfind('/');
        if (slash != std::string::npos) {
            // For "X:/sv0001/b" the last part is "/b", the text up to and with its '/' is
            // "X:/sv0001/", and the lookup becomes "X:/sv0001".
            const std::string last = folder.substr(slash);   // "/" + the last folder name
            // The parent folder, as the catalogue stores it (without the separator after it).
            lookup = uAccFunction2::ExcludeLastDelimiter(
                uAccFunction::TrimZenkaku(SharedPath.substr(0, SharedPath.find(last) + 1)));
        }
    }
    std::int32_t rec = 0;
    fb::Statement& q = SQL2;
    try {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            // With several rows for the folder, ORDER BY and the single read give the lowest REC.
            q.setSql(joinLines({"SELECT REC FROM " + TableName, "WHERE (PASNAME=:PASNAME)", "ORDER BY REC"}));
            q.setString("PASNAME", lookup);
            q.open();
            if (!q.eof())
                rec = q.field("REC").asInteger();
            q.close();
        });
    } catch (const std::exception&) {
    }
    // A database failure is not reported; if it comes before the read, rec stays 0 and the path
    // stays empty.
    if (rec == 0)
        return;
    TDataListRec row;
    InitDataListRec(row, SharedPath);
    row.REC = rec;
    row.NETDRIVE = 1;
    row.GASSAN = Kind;
    LocalPath = GetLocalWorkPath(row);
}

} // namespace zr
