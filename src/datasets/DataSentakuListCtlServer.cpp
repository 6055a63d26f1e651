// The copy of a shared drive's areas in the system database (SERVERDATALIST, CHILD_SERVERDATALIST),
// kept in step by the catalogue writers, and the names and local folders of shared areas.
#include "datasets/DataSentakuListCtl.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/netdrive.h"

#include <filesystem>

namespace zr {

namespace {

std::string joinLines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += p;
    }
    return out;
}

// The folder exists and is reachable (an unmounted share's mount point is only an empty local folder).
bool folderThere(const std::string& Folder) {
    std::error_code ec;
    return netdrive::isReachable(Folder) && std::filesystem::is_directory(Folder, ec);
}

const char* const kServerSet =
    "SET PASNAME=:PASNAME,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,\n"
    "NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,DATALOCK=:DATALOCK,TANTOU=:TANTOU,\n"
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,\n"
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:YOBI2,"
    "YOBI3=:YOBI3";

void bindServerRow(fb::Statement& q, const TDataListRec& Row) {
    auto i32 = [&](const char* name, std::int32_t v) {
        if (q.hasParam(name))
            q.setInteger(name, v);
    };
    auto str = [&](const char* name, const std::string& v) {
        if (q.hasParam(name))
            q.setString(name, v);
    };
    i32("GROUPID", SysDef.GroupId);
    str("DRIVELETTER", DriveLetterOf(Row.PASNAME));
    i32("REC", Row.REC);
    i32("ROWNO", Row.ROWNO);
    str("ENTTEXT", Row.ENTTEXT);
    str("SHOUGOU", Row.SHOUGOU);
    str("PASNAME", Row.PASNAME);
    i32("DATATYPE", Row.DATATYPE);
    i32("CODETYPE", Row.CODETYPE);
    i32("NENDO", Row.NENDO);
    if (q.hasParam("KISHU"))
        q.setDateTime("KISHU", Row.KISHU);
    if (q.hasParam("KIMATU"))
        q.setDateTime("KIMATU", Row.KIMATU);
    i32("DATALOCK", Row.DATALOCK);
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
}

void reportOrPass(bool Show, const std::string& Tag, const std::string& Message) {
    if (!Show)
        throw;
    try {
        throw;
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, Tag, Message, false);
    }
}

const std::string kInsertColumns =
    "NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,"
    "DATA_STATUS,YOBI1,YOBI2,YOBI3";
const std::string kInsertValues =
    ":NENDO,:KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:UPDATE_LOCK,:GASSAN,"
    ":DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3";

} // namespace

bool TDataSentakuListCtl::UpdateServerDataListRecord(TDataListRec& Row, bool WithNames, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    if (Row.GASSAN == 10)
        return UpdateServerDataListChildRecord(Row, WithNames, ShowErrors);
    fb::Statement& q = SQL2;
    const std::string where = "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)";
    const std::string optCols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
    const std::string optVals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        try {
            q.setSql(joinLines({"SELECT REC FROM SERVERDATALIST", where}));
            bindServerRow(q, Row);
            Row.REC = 0;
            for (q.open(); !q.eof(); q.next())
                Row.REC = q.field("REC").asInteger();
            q.close();
            if (folderThere(Row.PASNAME)) {
                if (Row.REC != 0) {
                    q.setSql(joinLines({"UPDATE SERVERDATALIST", kServerSet, WithNames ? ",ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU" : "",
                                        HasCloud ? ",CLOUD=:CLOUD" : "", HasReadOnly ? ",READ_ONLY=:READ_ONLY" : "",
                                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)"}));
                } else {
                    q.setSql(joinLines({"SELECT MAX(REC) AS RECMAX FROM SERVERDATALIST",
                                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)"}));
                    bindServerRow(q, Row);
                    q.open();
                    Row.REC = (q.eof() ? 0 : q.field("RECMAX").asInteger()) + 1;
                    q.close();
                    q.setSql(joinLines({"INSERT INTO SERVERDATALIST(GROUPID,DRIVELETTER,REC,ENTTEXT,SHOUGOU,PASNAME,"
                                        "DATATYPE,CODETYPE,",
                                        kInsertColumns, optCols, ")",
                                        "VALUES(:GROUPID,:DRIVELETTER,:REC,:ENTTEXT,:SHOUGOU,:PASNAME,:DATATYPE,:CODETYPE,",
                                        kInsertValues, optVals, ")"}));
                }
                bindServerRow(q, Row);
                q.execute();
            }
            if (Row.ENTTEXT != KyoyuFreeAreaName && Row.ENTTEXT != KyoyuNewAreaName && Row.KISHU == 0 &&
                Row.KIMATU == 0) {
                // The folder holds no data set: no row for it in the copy.
                q.setSql(joinLines({"DELETE FROM SERVERDATALIST",
                                    "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)"}));
                bindServerRow(q, Row);
                q.execute();
            }
            q.setSql(joinLines({"UPDATE DATALIST", "SET DATALOCK=:DATALOCK", "WHERE PASNAME=:PASNAME"}));
            q.setInteger("DATALOCK", Row.DATALOCK);
            q.setString("PASNAME", Row.PASNAME);
            q.execute();
            tx.commit();
        } catch (const std::exception&) {
            q.close();
            tx.rollback();
            throw;
        }
    } catch (const std::exception&) {
        reportOrPass(ShowErrors, "TDataSentakuListCtl.UpdateServerDataListRecord", "共有データリストの更新に失敗しました。");
        return false;
    }
    return true;
}

bool TDataSentakuListCtl::UpdateServerDataListChildRecord(TDataListRec& Row, bool WithNames, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    fb::Statement& q = SQL2;
    const std::string where = "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)";
    const std::string optCols = std::string(HasCloud ? ",CLOUD" : "") + (HasReadOnly ? ",READ_ONLY" : "");
    const std::string optVals = std::string(HasCloud ? ",:CLOUD" : "") + (HasReadOnly ? ",:READ_ONLY" : "");
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        try {
            q.setSql(joinLines({"SELECT REC FROM CHILD_SERVERDATALIST", where}));
            bindServerRow(q, Row);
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
                const std::string folder = uAccFunction2::ExcludeLastDelimiter(Row.PASNAME);
                const auto slash = folder.rfind('/');
                parent.PASNAME = slash == std::string::npos ? std::string() : folder.substr(0, slash);
                q.setSql(joinLines({"SELECT REC FROM SERVERDATALIST", where}));
                bindServerRow(q, parent);
                for (q.open(); !q.eof(); q.next())
                    Row.REC = q.field("REC").asInteger();
                q.close();
                q.setSql(joinLines({"INSERT INTO CHILD_SERVERDATALIST(GROUPID,DRIVELETTER,REC,ROWNO,ENTTEXT,SHOUGOU,"
                                    "PASNAME,DATATYPE,CODETYPE,",
                                    kInsertColumns, optCols, ")",
                                    "VALUES(:GROUPID,:DRIVELETTER,:REC,:ROWNO,:ENTTEXT,:SHOUGOU,:PASNAME,:DATATYPE,:CODETYPE,",
                                    kInsertValues, optVals, ")"}));
            }
            if (Row.REC > 0) {
                bindServerRow(q, Row);
                q.execute();
            }
            q.setSql(joinLines({"UPDATE CHILD_DATALIST", "SET DATALOCK=:DATALOCK", "WHERE PASNAME=:PASNAME"}));
            q.setInteger("DATALOCK", Row.DATALOCK);
            q.setString("PASNAME", Row.PASNAME);
            q.execute();
            tx.commit();
        } catch (const std::exception&) {
            q.close();
            tx.rollback();
            throw;
        }
    } catch (const std::exception&) {
        reportOrPass(ShowErrors, "TDataSentakuListCtl.UpdateServerDataListChildRecord",
                     "共有(子)データリストの更新に失敗しました。");
        return false;
    }
    return true;
}

bool TDataSentakuListCtl::DeleteServerDataListChildRecord(const TDataListRec& Row, bool ShowErrors) {
    if (Row.NETDRIVE == 0)
        return true;
    if (uAccFunction::TrimZenkaku(Row.PASNAME).empty())
        return false;
    fb::Statement& q = SQL2;
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        try {
            q.setSql(joinLines({"DELETE FROM CHILD_SERVERDATALIST",
                                Row.GASSAN == 10
                                    ? "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND REC=:REC AND ROWNO=:ROWNO"
                                    : "WHERE GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER AND REC=:REC"}));
            bindServerRow(q, Row);
            q.execute();
            tx.commit();
        } catch (const std::exception&) {
            tx.rollback();
            throw;
        }
    } catch (const std::exception&) {
        reportOrPass(ShowErrors, "TDataSentakuListCtl.DeleteServerDataListChildRecord",
                     "共有(子)データリストの削除に失敗しました。");
        return false;
    }
    return true;
}

void TDataSentakuListCtl::GetNewServerFolderName(const std::string& Root, std::int32_t Offset, std::string& Name) {
    std::int32_t number = 0;
    fb::Statement& q = SQL2;
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        // The root is matched as text: a "%" or "_" in its name is no pattern.
        q.setSql(joinLines({"SELECT MAX(PASNAME) AS MAXPATH FROM SERVERDATALIST",
                            "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME STARTING WITH :PASNAME)"}));
        q.setInteger("GROUPID", SysDef.GroupId);
        q.setString("DRIVELETTER", DriveLetterOf(Root));
        q.setString("PASNAME", uAccFunction2::ExcludeLastDelimiter(Root) + "/sv");
        q.open();
        std::string max = q.eof() ? std::string() : q.field("MAXPATH").asString();
        q.close();
        tx.commit();
        if (max.size() < 4)
            max.insert(0, 4 - max.size(), ' ');
        const std::string last = max.substr(max.size() - 4);
        try {
            std::size_t used = 0;
            number = std::stoi(last, &used);
            if (used != last.size())
                number = 0;
        } catch (const std::exception&) {
            number = 0;
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "sv%.4d", number + Offset);
        Name = buf;
    } catch (const std::exception&) {
        q.close();
        Name = "sv0001";
    }
}

void TDataSentakuListCtl::GetKyoyuLocalPath(const std::string& SharedPath, byte Kind, std::string& LocalPath) {
    LocalPath.clear();
    if (SharedPath.empty())
        return;
    std::string lookup = SharedPath;
    if (Kind == 10) {
        const std::string folder = uAccFunction2::ExcludeLastDelimiter(SharedPath);
        const auto slash = folder.rfind('/');
        if (slash != std::string::npos) {
            const std::string last = folder.substr(slash);   // "/" + the last folder name
            // The parent folder, as the catalogue stores it (without the separator after it).
            lookup = uAccFunction2::ExcludeLastDelimiter(
                uAccFunction::TrimZenkaku(SharedPath.substr(0, SharedPath.find(last) + 1)));
        }
    }
    std::int32_t rec = 0;
    fb::Statement& q = SQL2;
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        q.setSql(joinLines({"SELECT REC FROM " + TableName, "WHERE (PASNAME=:PASNAME)", "ORDER BY REC"}));
        q.setString("PASNAME", lookup);
        q.open();
        if (!q.eof())
            rec = q.field("REC").asInteger();
        q.close();
        tx.commit();
    } catch (const std::exception&) {
        q.close();
    }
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
