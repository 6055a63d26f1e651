/*
 * Holds the system database (IBDatabaseDEF), the user data database (IBDatabaseDAT) and the
 * file-manager database (IBFileMan), plus the small system-table reads and writes made over them.
 * Every connection goes through connectDatabase with default options, under a name from
 * DatabaseName that depends on ConnectMode. The fn...Connected methods open a database on demand,
 * and AccDatDisconnect records the data set's status before closing the data database. The
 * system-table methods run on IBTransactionDEF and its statements, so the system database must be
 * connected before they are called. Two 100 ms timers hand a form close and a process start over
 * to the event loop.
 */
#include "data/uAccDM.h"

#include "data/uAccConnection.h"
#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "data/uDataSetWrite.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QMetaObject>
#include <QWidget>

#include <filesystem>
#include <utility>

namespace zr {

TDM* DM = nullptr;

using uAccFunction::ReportError;
using uAccFunction::ShowErrorDetail;
using uAccFunction::ShowIBError;
using uAccFunction::kIBIoError;

namespace {

// Looked for in SysDef.SysDir, next to the system database.
const char kFileManDbFileName[] = "vqfileman.fdb";

using paths::joinPath;
using text::upperAscii;

bool equalsIgnoreCase(const std::string& a, const std::string& b) { return upperAscii(a) == upperAscii(b); }

// The whole string must parse and fit in 32 bits, or def comes back. For example, "12" gives 12,
// while "12a" and "3000000000" both give def.
std::int32_t strToIntDef(const std::string& s, std::int32_t def) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used != s.size() || v < INT32_MIN || v > INT32_MAX)
            return def;
        return static_cast<std::int32_t>(v);
    } catch (const std::exception&) {
        return def;
    }
}

} // namespace

// Both timers start stopped. Their timeout handlers stop them again, so each start produces one
// firing.
TDM::TDM() {
    for (QTimer* t : {&TimerFormClose, &TimerSyoriKidou}) {
        t->setInterval(100);
        t->stop();
    }
    QObject::connect(&TimerFormClose, &QTimer::timeout, [this] { TimerFormCloseTimer(); });
    QObject::connect(&TimerSyoriKidou, &QTimer::timeout, [this] { TimerSyoriKidouTimer(); });
}

// Closes the data database, then the file-manager database, then the system database.
TDM::~TDM() {
    IBDatabaseDAT.disconnect();
    IBFileMan.disconnect();
    IBDatabaseDEF.disconnect();
}

// Every mode except stand-alone puts the host in front. For example, Host "srv" with the folder
// and file joined to "/db/x.fdb" gives "srv:/db/x.fdb".
std::string TDM::DatabaseName(const std::string& Host, const std::string& Folder, const std::string& File) {
    if (ConnectMode != cmStandAlone)
        return Host + ":" + joinPath(Folder, File);
    return joinPath(Folder, File);
}

// Default options: the SysDef user and password, SJIS_0208, and the database's own page cache.
void TDM::connectDatabase(fb::Database& db, const std::string& name) {
    OpenDatabase(db, name);
}

// ---- connections -------------------------------------------------------------------------------

bool TDM::fnAccDefConnected(std::string Host, byte ShowError) {
    if (Host.empty())
        Host = SysDef.HostName;
    // A connection that is already open is kept as it is, whatever Host names.
    if (IBDatabaseDEF.connected())
        return true;
    try {
        connectDatabase(IBDatabaseDEF, DatabaseName(Host, SysDef.SysDir, SysDbFileName));
        return IBDatabaseDEF.connected();
    } catch (const std::exception& e) {
        // Only ShowError 1 reports the failure and returns false; any other value passes the
        // exception on to the caller.
        if (ShowError != 1)
            throw;
        ReportError(e, "TDM.fnAccDefConnected", "システムデータベースの接続処理に失敗しました。", false);
        return false;
    }
}

// Holds the system database only in server modes, only when it is not already open, and not when
// the replaced file is the system database itself. held_ records whether this hold opened the
// connection.
TDM::TSystemDatabaseHold::TSystemDatabaseHold(TDM& dm, const std::string& Replaced) : dm_(dm) {
    if (ConnectMode == cmStandAlone || dm_.IBDatabaseDEF.connected() ||
        std::filesystem::path(Replaced).filename() == SysDbFileName)
        return;
    try {
        held_ = dm_.fnAccDefConnected(SysDef.HostName, 0);
    } catch (const std::exception& e) {
        // Each operation then connects for itself and reports what it meets.
        logPassedOver(lcData(), "system database held for file operations", e);
    }
}

void TDM::TSystemDatabaseHold::release() {
    // Disconnects only what this hold opened. The exchange makes a second call do nothing.
    if (std::exchange(held_, false))
        dm_.IBDatabaseDEF.disconnect();
}

bool TDM::fnFileManConnected(std::string Host) {
    // Locally in stand-alone mode, on the database server otherwise.
    if (!FExist(joinPath(SysDef.SysDir, kFileManDbFileName), ConnectMode))
        return false;
    if (Host.empty())
        Host = SysDef.HostName;
    if (IBFileMan.connected())
        return true;
    // A failed connection gives false without any report.
    try {
        connectDatabase(IBFileMan, DatabaseName(Host, SysDef.SysDir, kFileManDbFileName));
        return IBFileMan.connected();
    } catch (const std::exception&) {
        return false;
    }
}

bool TDM::fnAccDatConnected(std::string Host, std::string Folder, byte MarkInUse) {
    if (Host.empty())
        Host = SysDef.HostName;
    if (Folder.empty())
        Folder = SysDef.DataDir;
    static const char kMessage[] = "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                                   "使用中の可能性がありますので接続パスを確認して下さい。";
    try {
        // Always disconnects first, so a call reconnects even when the same database is already
        // open.
        IBDatabaseDAT.disconnect();
        connectDatabase(IBDatabaseDAT, DatabaseName(Host, Folder, DataDbFileName));
        // MarkInUse 1 sets the data set's status to 2 along with the operator. The ini file is
        // written only in stand-alone mode.
        if (MarkInUse == 1) {
            if (auto info = makeIfInstalled<IDataInfomation>()) {
                info->SetDataPlaceKbn(ConnectMode);
                TDataInfomationRec rec;
                info->GetDataInfoRec(rec);
                rec.STATUS = 2;
                rec.OPCODE = SysDef.OpCode;
                rec.OPERATOR = SysDef.OpName;
                if (ConnectMode == cmStandAlone)
                    info->WriteIniFile(Folder, "", rec);
            }
        }
        return IBDatabaseDAT.connected();
    } catch (const fb::FbError& e) {
        ShowIBError(e, "TDM.fnAccDatConnected", kMessage, false);
        // Any database error other than an I/O error also starts the damage check. It runs
        // silently and unforced, so it happens only when SysDef enables it.
        if (e.statusCode() != kIBIoError)
            DataHasonCheck(Host, Folder, 1, 0);
    } catch (const std::exception& e) {
        ShowErrorDetail(kMessage, e.what(), MsgDlgType::Error);
    }
    return false;
}

void TDM::AccDatConnectFile(const std::string& Host, const std::string& File) {
    IBDatabaseDAT.disconnect();
    // Builds the same name as ConnectionName, whatever ConnectMode is.
    connectDatabase(IBDatabaseDAT, Host.empty() ? File : Host + ":" + File);
}

bool TDM::AccDatDisconnect(std::string Folder, byte WriteStatus, byte UpdateCatalogue) {
    if (Folder.empty())
        Folder = SysDef.DataDir;
    // The catalogue row is never updated in electronic-ledger run mode.
    const bool updateCatalogue = UpdateCatalogue == 1 && RunMode != rmElectronicLedger;
    if (WriteStatus == 1 || updateCatalogue) {
        if (auto info = makeIfInstalled<IDataInfomation>()) {
            try {
                info->SetDataPlaceKbn(ConnectMode);
                TDataInfomationRec rec;
                info->GetDataInfoRec(rec);
                // Status 1 is recorded here, against 2 while connected.
                rec.STATUS = 1;
                if (WriteStatus == 1 && ConnectMode == cmStandAlone)
                    info->WriteIniFile(Folder, "", rec);
                if (updateCatalogue) {
                    if (auto ctl = makeIfInstalled<IDataSentakuListCtl>()) {
                        ctl->SetConnectMode(ConnectMode);
                        ctl->SetDataPlaceRec(SysDef.DataPlace);
                        TDataSentakuRec row;
                        ctl->InitDataListRec(row, Folder);
                        // GASSAN is set again after GetDataListRecord, so the row that is written
                        // carries rec's value.
                        row.GASSAN = rec.GASSANKBN;
                        ctl->GetDataListRecord(1, row, 1);
                        TDateTime kishu = 0, kimatu = 0;
                        row.GROUPID = SysDef.GroupId;
                        row.DATACODE = rec.CODE;
                        row.SHOUGOU = rec.SHOUGOU;
                        row.NENDO = rec.NENDO;
                        // A period date that does not parse is stored as 0.
                        row.KISHU = date::tryParse(rec.KISHU, kishu) ? date::dateOf(kishu) : 0;
                        row.KIMATU = date::tryParse(rec.KIMATU, kimatu) ? date::dateOf(kimatu) : 0;
                        row.DATATYPE = rec.DATAKBN;
                        row.CODETYPE = rec.CODEKBN;
                        row.TANTOU = rec.TANTO;
                        row.VER_MAJOR = rec.VerMajor;
                        row.VER_MINOR1 = rec.VerMinor1;
                        row.VER_MINOR2 = rec.VerMinor2;
                        row.VER_TEXT = rec.VERSION2;
                        row.GASSAN = rec.GASSANKBN;
                        row.CLOUD = rec.CLOUD_SHARE;
                        ctl->UpdateDataListRecord(row, 0, 1);
                    }
                }
            } catch (const std::exception& e) {
                // The status and catalogue writers report their own failures; the disconnect goes on.
                qCWarning(lcData(), "data set status not recorded on disconnect: %s", e.what());
            }
        }
    }
    if (IBDatabaseDAT.connected())
        IBDatabaseDAT.disconnect();
    // Clearing the parameters removes the stored password as well. The call always returns true.
    IBDatabaseDAT.clearParams();
    return true;
}

std::int64_t TDM::countOtherAttachments(fb::Statement& St, const std::string& Host) {
    // The owner lock's attachment is told by its id, and only on the database it was made to: ids are
    // counted per database, so the same number on another one is somebody else.
    std::string sql = "SELECT COUNT(*) FROM MON$ATTACHMENTS "
                      "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0";
    std::vector<TDataSetWrite::TOwnAttachment> own;
    // An empty Host, as in stand-alone mode, excludes no locks, and every other user attachment is
    // counted.
    if (!Host.empty())
        for (auto& lock : TDataSetWrite::OwnAttachments())
            if (lock.Host == Host)
                own.push_back(std::move(lock));
    // Each own lock adds one clause with numbered parameters. With two locks, OWN_ID0/OWN_DB0 and
    // OWN_ID1/OWN_DB1 are bound.
    for (std::size_t i = 0; i < own.size(); ++i)
        sql += " AND NOT (MON$ATTACHMENT_ID = :OWN_ID" + std::to_string(i) +
               " AND (SELECT MON$DATABASE_NAME FROM MON$DATABASE) = :OWN_DB" + std::to_string(i) + ")";
    St.setSql(sql);
    for (std::size_t i = 0; i < own.size(); ++i) {
        St.setInt64("OWN_ID" + std::to_string(i), own[i].Id);
        St.setString("OWN_DB" + std::to_string(i), own[i].Database);
    }
    St.open();
    // A result with no row counts as 0.
    const std::int64_t n = St.eof() ? 0 : St.field(0u).asInt64();
    St.close();
    return n;
}

bool TDM::AccDatInConnection(byte Which, std::string Host, byte KeepConnection, const std::string& Folder) {
    if (Host.empty())
        Host = SysDef.HostName;
    if (uAccFunction::TrimZenkaku(Folder).empty())
        return false;
    const std::string path = joinPath(Folder, Which == 0 ? SysDbFileName : DataDbFileName);
    // Which 0 probes the system database; any other value probes the data database.
    fb::Database& own = Which == 0 ? IBDatabaseDEF : IBDatabaseDAT;
    const bool wasOpen = own.connected();
    // With KeepConnection 0, this program's own connection is closed so it is not counted. It is
    // reopened after the probe.
    if (KeepConnection == 0 && wasOpen)
        own.disconnect();

    bool result = false;
    static const char kMessage[] = "データベースの使用情報の取得に失敗しました。";
    try {
        // Another attachment than this probe's own, of a user (not the engine's workers). Nobody can be
        // attached to a file that is not there.
        std::error_code ec;
        if (ConnectMode != cmStandAlone || std::filesystem::is_regular_file(path, ec)) {
            fb::Database probe;
            connectDatabase(probe, DatabaseName(Host, Folder, Which == 0 ? SysDbFileName : DataDbFileName));
            fb::Transaction t(probe);
            t.start();
            fb::Statement s(probe, t);
            // The host is passed only in server modes, where locks are matched by host.
            result = countOtherAttachments(s, ConnectMode != cmStandAlone ? Host : std::string()) > 0;
            t.commit();
        }
    } catch (const fb::FbError& e) {
        // In server modes an I/O error is passed over without a message, and the result stays
        // false.
        if (!(ConnectMode != cmStandAlone && e.statusCode() == kIBIoError))
            ShowIBError(e, "TDM.AccDatInConnection", kMessage, true);
    } catch (const std::exception& e) {
        ReportError(e, "TDM.AccDatInConnection", kMessage, true);
    }
    if (KeepConnection == 0 && wasOpen) {
        try {
            own.connect();
        } catch (const std::exception& e) {
            ReportError(e, "TDM.AccDatInConnection", kMessage, true);
        }
    }
    return result;
}

bool TDM::AccDatDropDatabase(std::string Host, const std::string& Folder) {
    if (Host.empty())
        Host = SysDef.HostName;
    // An empty folder gives false without a report.
    if (Folder.empty())
        return false;
    try {
        fb::Database victim;
        // Drops through a separate handle, so IBDatabaseDAT is left untouched.
        connectDatabase(victim, DatabaseName(Host, Folder, DataDbFileName));
        victim.drop();
        return true;
    } catch (const std::exception& e) {
        ReportError(e, "TDM.AccDatDropDatabase", "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。",
                    true);
        return false;
    }
}

// ---- system tables -----------------------------------------------------------------------------

bool TDM::GetSysIni(TSystemIniRec& Rec) {
    // The reserves and SSTR are cleared first. When no row matches, Rec comes back with zeros and
    // an empty SSTR.
    Rec.RESERVE1 = Rec.RESERVE2 = Rec.RESERVE3 = Rec.RESERVE4 = Rec.RESERVE5 = 0;
    Rec.SSTR.clear();
    // If IBTransactionDEF was already active on entry, a failure is rethrown for the caller to
    // handle instead of being reported and rolled back here.
    const bool callersTransaction = IBTransactionDEF.active();
    fb::TransactionScope tx(IBTransactionDEF);
    try {
        auto& q = IBQSysDefGet;
        q.setSql("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI WHERE REC=:REC");
        q.setInteger("REC", Rec.REC);
        q.open();
        if (!q.eof()) {
            TSystemIniRec row = Rec;
            row.RESERVE1 = q.field("RESERVE1").asInteger();
            row.RESERVE2 = q.field("RESERVE2").asInteger();
            row.RESERVE3 = q.field("RESERVE3").asInteger();
            row.RESERVE4 = q.field("RESERVE4").asInteger();
            row.RESERVE5 = q.field("RESERVE5").asInteger();
            row.SSTR = q.field("SSTR").asString();
            // The row is copied into Rec only when REC matches exactly one row. With duplicates,
            // Rec keeps the cleared values.
            if (!q.next())
                Rec = row;
        }
        q.close();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        if (callersTransaction)
            throw;
        ReportError(e, "TDM.GetSysIni", "システム情報の取得に失敗しました。\rアプリケーションを終了します。", true);
        fb::rollbackQuietly(tx);
        return false;
    }
}

bool TDM::SetSysIni(const TSystemIniRec& Rec) {
    const bool callersTransaction = IBTransactionDEF.active();
    fb::TransactionScope tx(IBTransactionDEF);
    try {
        auto& q = IBQSysDefPut;
        q.setSql("SELECT COUNT(REC) AS RECCNT FROM SYSTEMINI WHERE REC=:REC");
        q.setInteger("REC", Rec.REC);
        q.open();
        // Whether a row for REC exists decides between UPDATE and INSERT. All parameters are bound
        // after the SQL is chosen, because setSql replaces the statement.
        const bool exists = !q.eof() && q.field("RECCNT").asInteger() > 0;
        q.close();
        if (exists)
            q.setSql("UPDATE SYSTEMINI SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,RESERVE3=:RESERVE3,"
                     "RESERVE4=:RESERVE4,RESERVE5=:RESERVE5,SSTR=:SSTR WHERE REC=:REC");
        else
            q.setSql("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR) "
                     "VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)");
        q.setInteger("REC", Rec.REC);
        q.setInteger("RESERVE1", Rec.RESERVE1);
        q.setInteger("RESERVE2", Rec.RESERVE2);
        q.setInteger("RESERVE3", Rec.RESERVE3);
        q.setInteger("RESERVE4", Rec.RESERVE4);
        q.setInteger("RESERVE5", Rec.RESERVE5);
        q.setString("SSTR", Rec.SSTR);
        q.execute();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        if (callersTransaction)
            throw;
        ReportError(e, "TDM.SetSysIni", "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", true);
        fb::rollbackQuietly(tx);
        return false;
    }
}

bool TDM::DeleteOpInf() {
    fb::inTransaction(IBTransactionDAT, IBQACC1, [&] {
        IBQACC1.setSql("DELETE FROM OPINF");
        IBQACC1.execute();
    });
    return false;
}

void TDM::LoadGengoArray() {
    auto& eras = uAccDateCmp::GengoArray;
    eras.clear();
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql("SELECT COUNT(*) AS RECCNT FROM GENGO");
            IBSQLDEF.open();
            // The count read first limits how many rows the loop takes.
            const std::int32_t count = IBSQLDEF.eof() ? 0 : IBSQLDEF.field("RECCNT").asInteger();
            IBSQLDEF.close();
            // The eras are kept in descending YEAROFFSET order.
            IBSQLDEF.setSql("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC");
            IBSQLDEF.open();
            for (; !IBSQLDEF.eof() && static_cast<std::int32_t>(eras.size()) < count; IBSQLDEF.next()) {
                TGengoRec era;
                era.Name = IBSQLDEF.field("GNAME").asString();
                era.Sign = IBSQLDEF.field("GSIGN").asString();
                era.StartDate = date::dateOf(IBSQLDEF.field("STARTDATE").asDateTime());
                era.StartYear = IBSQLDEF.field("YEAROFFSET").asInteger();
                eras.push_back(std::move(era));
            }
            IBSQLDEF.close();
        } catch (const std::exception&) {
            // Any failure leaves the list empty, so the built-in defaults are used instead of a
            // partial list.
            eras.clear();
        }
        fb::commitQuietly(tx);
    } catch (const std::exception&) {
        eras.clear();
    }
    if (eras.empty())
        uAccDateCmp::SetDefaultGengo();
}

void TDM::GetSysDBVersion() {
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            // The first row is the highest version. An empty table leaves the SysDef values as
            // they were.
            IBSQLDEF.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM VERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
            IBSQLDEF.open();
            if (!IBSQLDEF.eof()) {
                SysDef.SysDbMajor = IBSQLDEF.field("MAJOR").asInteger();
                SysDef.SysDbMinor1 = IBSQLDEF.field("MINOR1").asInteger();
                SysDef.SysDbMinor2 = IBSQLDEF.field("MINOR2").asInteger();
            }
            IBSQLDEF.close();
            tx.commit();
            return;
        } catch (const std::exception&) {
            fb::commitQuietly(tx);
        }
    } catch (const std::exception&) {
    }
    // Reached only after a failure, which resets the version to 0.0.0.
    SysDef.SysDbMajor = SysDef.SysDbMinor1 = SysDef.SysDbMinor2 = 0;
}

// Takes the two components that follow the first "DATA" or "CB_DATA" component, matched in any
// case. For example, components C:, acc, data, 12, 3 give First "12" and Second "3". A path with
// no such component gives two empty strings.
void TDM::SplitDataPath(const std::string& Path, std::string& First, std::string& Second) {
    First.clear();
    Second.clear();
    auto components = [](const std::string& p) {
        std::vector<std::string> items;
        uAccFunction::SplitText(uAccFunction::DeleteAllSpace(p), "/", items);
        return items;
    };
    const std::vector<std::string> parts = components(Path);
    // Below the data root the search starts after it, so that a "data" folder above it never counts.
    std::size_t from = 0;
    const std::vector<std::string> root = components(SysDef.DataRoot);
    // The search starts after the data root only when the path begins with every component of the
    // root, compared without case.
    if (!SysDef.DataRoot.empty() && root.size() <= parts.size() &&
        std::equal(root.begin(), root.end(), parts.begin(), equalsIgnoreCase))
        from = root.size();
    for (std::size_t i = from; i < parts.size(); ++i) {
        const std::string up = upperAscii(parts[i]);
        if (up == "DATA" || up == "CB_DATA") {
            if (i + 1 < parts.size())
                First = parts[i + 1];
            if (i + 2 < parts.size())
                Second = parts[i + 2];
            return;
        }
    }
}

// Rec and RowNo start at 0 and stay 0 for a blank path or an unhandled connect mode.
void TDM::GetDataRecByPath(const std::string& Path, std::int32_t& Rec, std::int32_t& RowNo) {
    Rec = 0;
    RowNo = 0;
    if (uAccFunction::TrimZenkaku(Path).empty())
        return;
    if (ConnectMode == cmStandAlone) {
        std::string first, second;
        SplitDataPath(Path, first, second);
        // In stand-alone mode the numbers come from the folder names. A name that is not numeric
        // gives 0.
        Rec = strToIntDef(first, 0);
        RowNo = strToIntDef(second, 0);
        return;
    }
    // Only client-server and terminal-server modes look the path up in DATALIST.
    if (ConnectMode != cmClientServer && ConnectMode != cmTerminalServer)
        return;
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql("SELECT REC FROM DATALIST WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            IBSQLDEF.setInteger("GROUPID", SysDef.GroupId);
            IBSQLDEF.setString("PASNAME", upperAscii(Path));
            // Compared in upper case, so the path matches in any case. If several rows match, the
            // last one read wins, and a failure leaves Rec at 0.
            for (IBSQLDEF.open(); !IBSQLDEF.eof(); IBSQLDEF.next())
                Rec = IBSQLDEF.field("REC").asInteger();
            IBSQLDEF.close();
        } catch (const std::exception&) {
        }
        fb::commitQuietly(tx);
    } catch (const std::exception&) {
    }
}

std::int32_t TDM::DataHasonCheck(const std::string& Host, const std::string& Folder, std::int32_t Silent,
                                 std::int32_t Force) {
    // Unless Force is 1, the check runs only when SysDef enables it. A skipped check, or one with
    // no handler set, reports 1.
    if (Force != 1 && SysDef.DataHasonCheckKbn != 1)
        return 1;
    if (!OnDataHasonCheck)
        return 1;
    // Any non-zero verdict is sound: a validation that could not run answers a value of its own.
    return OnDataHasonCheck(Host, Folder, Silent == 1) != 0 ? 1 : 0;
}

// SStr ends empty when no row matches or a read fails. If several rows match, the last one read
// wins.
void TDM::GetStyleColor(std::int32_t OpCode, const std::string& StyleName, std::string& SStr) {
    SStr.clear();
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql("SELECT SSTR FROM STYLECOLOR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
            IBSQLDEF.setInteger("OPCODE", OpCode);
            IBSQLDEF.setString("STYLENAME", StyleName);
            for (IBSQLDEF.open(); !IBSQLDEF.eof(); IBSQLDEF.next())
                SStr = IBSQLDEF.field("SSTR").asString();
            IBSQLDEF.close();
            tx.commit();
        } catch (const std::exception&) {
            SStr.clear();
            fb::rollbackQuietly(tx);
        }
    } catch (const std::exception&) {
    }
}

void TDM::PutStyleColor(std::int32_t OpCode, const std::string& StyleName, const std::string& SStr) {
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            // The row write and its commit share one scope. Any failure rolls back and is dropped
            // without a report.
            PutStyleColorRow(IBSQLDEF, OpCode, StyleName, SStr);
            tx.commit();
        } catch (const std::exception&) {
            fb::rollbackQuietly(tx);
        }
    } catch (const std::exception&) {
    }
}

void TDM::PutStyleColorRow(fb::Statement& q, std::int32_t OpCode, const std::string& StyleName,
                           const std::string& SStr) {
    // The row count decides between UPDATE and INSERT.
    q.setSql("SELECT COUNT(OPCODE) AS RECCNT FROM STYLECOLOR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
    q.setInteger("OPCODE", OpCode);
    q.setString("STYLENAME", StyleName);
    q.open();
    const bool exists = !q.eof() && q.field("RECCNT").asInteger() != 0;
    q.close();
    if (exists)
        q.setSql("UPDATE STYLECOLOR SET OPCODE=:OPCODE,STYLENAME=:STYLENAME,LINECOLOR1=:LINECOLOR1,"
                 "LINECOLOR2=:LINECOLOR2,LINECOLOR3=:LINECOLOR3,LINECOLOR4=:LINECOLOR4,LINECOLOR5=:LINECOLOR5,"
                 "NETCOLOR1=:NETCOLOR1,NETCOLOR2=:NETCOLOR2,SSTR=:SSTR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
    else
        q.setSql("INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,LINECOLOR5,"
                 "NETCOLOR1,NETCOLOR2,SSTR) VALUES(:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,"
                 ":LINECOLOR4,:LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)");
    q.setInteger("OPCODE", OpCode);
    q.setString("STYLENAME", StyleName);
    // The colour columns are always written as -1, on an update as well as an insert. Only SSTR
    // carries the caller's value.
    for (const char* colour : {"LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5", "NETCOLOR1",
                               "NETCOLOR2"})
        q.setInteger(colour, -1);
    q.setString("SSTR", SStr);
    q.execute();
}

// Scans the lines, each ended by CR LF or by a lone CR or LF, and returns the text after the first
// "=" on the first line whose name matches without case. For example, "A=1\r\nB=2" with Name "b"
// gives "2". No match gives an empty string.
std::string TDM::GetNameValue(const std::string& Text, const std::string& Name) {
    std::size_t pos = 0;
    while (pos <= Text.size()) {
        std::size_t end = Text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = Text.size();
        const std::string line = Text.substr(pos, end - pos);
        const auto eq = line.find('=');
        if (eq != std::string::npos && equalsIgnoreCase(line.substr(0, eq), Name))
            return line.substr(eq + 1);
        // CR LF is skipped as one line break, so it does not produce an extra empty line.
        if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return {};
}

// Any non-zero OemKind gives false. For example, cloud-analysis run mode on a client-server
// connection gives true with Arg 0 and false with Arg 1. Terminal-server mode always gives false.
bool TDM::IsCloudShareMode(std::int32_t Arg) {
    if (OemKind != 0)
        return false;
    bool result = (RunMode == rmAccounting || RunMode == rmCloudAnalysis) && ConnectMode != cmTerminalServer;
    if (Arg == 1 && RunMode == rmCloudAnalysis)
        result = false;
    return result;
}

void TDM::TimerFormCloseTimer() {
    TimerFormClose.stop();
    if (QWidget* w = TimerFormCloseTag.data()) {
        TimerFormCloseTag.clear();
        // The close is queued, so it runs after this timer slot has returned. The tag is cleared
        // before the close, so a later firing closes nothing.
        QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
    }
}

void TDM::TimerSyoriKidouTimer() {
    TimerSyoriKidou.stop();
    if (OnSyoriKidou)
        OnSyoriKidou(SyoriKidouFormId, SyoriKidouMode, SyoriKidouParams);
    SyoriKidouFormId.clear();
    SyoriKidouMode = 0;
    SyoriKidouParams.clear();
}

} // namespace zr
