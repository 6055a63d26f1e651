#pragma once
// TDM, the data module: the system database, the open data set's database and the file-manager
// database with their default transactions, the statements bound to them, and the small operations on
// system tables, eras, hooks and timers that the rest of the program calls by name. One instance, DM,
// created at start-up; creating it opens nothing.
#include "data/uAccRecord.h"
#include "data/uAccRegValue.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <QPointer>
#include <QTimer>

class QWidget;

#include <cstdint>
#include <functional>
#include <string>

namespace zr {
namespace rowintent {
struct TTakeOutIntent;
}

// Connection protocol of the backup, restore and validation services.
enum : std::int32_t { ProtocolTCP = 0, ProtocolSPX = 1, ProtocolNamedPipe = 2, ProtocolLocal = 3 };

// Verdict of TDM::ValidateFDB. Unknown: the check could not run (the database is in use elsewhere,
// unreachable or not there); callers that only ask "damaged?" treat it as sound.
enum class TValidateResult : std::uint32_t { Damaged = 0, Sound = 1, Unknown = 2 };

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Connections first, then transactions, then statements: they are released in reverse order.
    fb::Database IBDatabaseDEF;   // system database
    fb::Database IBDatabaseDAT;   // the open data set
    fb::Database IBFileMan;       // file-manager database
    fb::Transaction IBTransactionDEF{IBDatabaseDEF};
    fb::Transaction IBTransactionDAT{IBDatabaseDAT};
    fb::Transaction IBTransactionDATSS{IBDatabaseDAT, fb::Isolation::Snapshot};
    fb::Transaction IBTransFileMan{IBFileMan};
    fb::Statement IBQSysDefGet{IBDatabaseDEF, IBTransactionDEF};
    fb::Statement IBQSysDefPut{IBDatabaseDEF, IBTransactionDEF};
    fb::Statement IBQACC1{IBDatabaseDAT, IBTransactionDAT};
    fb::Statement QueryDef{IBDatabaseDEF, IBTransactionDEF};
    fb::Statement IBQACC2{IBDatabaseDAT, IBTransactionDAT};
    fb::Statement IBSQLDEF{IBDatabaseDEF, IBTransactionDEF};
    fb::Statement IBQueryFileMan{IBFileMan, IBTransFileMan};
    fb::Statement IBSQLFileMan{IBFileMan, IBTransFileMan};

    QTimer TimerFormClose;
    QTimer TimerSyoriKidou;
    QPointer<QWidget> TimerFormCloseTag;   // the window the close timer closes

    // Pending start of a process, handed to OnSyoriKidou by TimerSyoriKidou.
    std::string SyoriKidouFormId;
    std::int32_t SyoriKidouMode = 0;
    std::string SyoriKidouParams;

    // ---- connections ----
    bool fnAccDefConnected(std::string Host, byte ShowError);
    // On a server every file operation is a call into the system database, each on a connection of
    // its own when none is open. A hold keeps one open for a run of them (opened here when there was
    // none, and closed again at release or the end of its scope); stand-alone it does nothing, and
    // nothing either when Replaced names the system database, which must then have no attachment but
    // the one replacing it.
    class TSystemDatabaseHold {
    public:
        explicit TSystemDatabaseHold(TDM& dm, const std::string& Replaced = {});
        ~TSystemDatabaseHold() { release(); }
        TSystemDatabaseHold(const TSystemDatabaseHold&) = delete;
        TSystemDatabaseHold& operator=(const TSystemDatabaseHold&) = delete;
        void release();

    private:
        TDM& dm_;
        bool held_ = false;
    };
    bool fnFileManConnected(std::string Host);
    bool fnAccDatConnected(std::string Host, std::string Folder, byte MarkInUse);
    bool AccDatDisconnect(std::string Folder, byte WriteStatus, byte UpdateCatalogue);
    // Connects the data-set connection to the database File itself (Host "" this computer's engine),
    // e.g. a restored database still under its work name; errors are passed on. Nothing is marked.
    void AccDatConnectFile(const std::string& Host, const std::string& File);
    bool AccDatInConnection(byte Which, std::string Host, byte KeepConnection, const std::string& Folder);
    bool AccDatDropDatabase(std::string Host, const std::string& Folder);

    // The database name of a connection: a plain path in stand-alone mode (the embedded engine), else
    // "host:path" through the server.
    static std::string DatabaseName(const std::string& Host, const std::string& Folder, const std::string& File);

    // ---- system tables ----
    bool GetSysIni(TSystemIniRec& Rec);
    bool SetSysIni(const TSystemIniRec& Rec);
    bool DeleteOpInf();
    std::int32_t GetZeiKeisanKubun(std::int32_t Kind, std::int32_t Extra) { return Kind; }
    std::int32_t GetTaxDefUH(std::int32_t Value, std::int32_t Extra) { return Value; }
    void LoadGengoArray();
    void GetSysDBVersion();
    static void SplitDataPath(const std::string& Path, std::string& First, std::string& Second);
    void GetDataRecByPath(const std::string& Path, std::int32_t& Rec, std::int32_t& RowNo);
    std::int32_t DataHasonCheck(const std::string& Host, const std::string& Folder, std::int32_t Silent,
                                std::int32_t Force);
    void GetStyleColor(std::int32_t OpCode, const std::string& StyleName, std::string& SStr);
    void PutStyleColor(std::int32_t OpCode, const std::string& StyleName, const std::string& SStr);
    static std::string GetNameValue(const std::string& Text, const std::string& Name);
    bool IsCloudShareMode(std::int32_t Arg);
    void TimerFormCloseTimer();
    void TimerSyoriKidouTimer();

    // ---- file and folder operations (uAccDMFileOp.cpp) ----
    // Location: 0 this computer, 1 and 2 the database server (through the system database's
    // procedures), anything else does nothing and answers False (or an empty text).
    // One server operation: Mode "FExist", "FCopy", "FDel", "FRename", "DExist", "MkDir" or "RmDir" in
    // any case; True exactly when the server answers WBOOL 1. Failures are reported, never raised.
    // "FRename" gives the file Path1 the name Path2 in one step, replacing a file there.
    bool ServerFileOperation(const std::string& Mode, const std::string& Path1, const std::string& Path2);
    void ServerLongToShortFileName(const std::string& LongName, std::string& ShortName);
    bool DExist(const std::string& Path, byte Location);
    bool MkDir(const std::string& Path, byte Location);
    bool RmDir(const std::string& Path, byte Location, bool Recycle);
    bool FExist(const std::string& Path, byte Location);
    bool FDel(const std::string& Path, byte Location, bool Recycle);
    bool FMove(const std::string& Source, const std::string& Target, byte Location);
    bool FCopy(const std::string& Source, const std::string& Target, byte Location);
    void LongToShortFileName(const std::string& Path, byte Location, std::string& ShortPath);
    // A file on the server read whole, or written whole in one step (the server writes it beside its
    // name and renames it into place), through the file-manager database's functions. False when the
    // server could not do it; nothing is reported. A path the other server operations refuse on this
    // side (blank, or holding a control byte) never goes out: False, with their refusal box.
    bool ReadServerFile(const std::string& Path, std::string& Bytes);
    bool WriteServerFile(const std::string& Path, const std::string& Bytes);

    // ---- backup, restore and validation (uAccBackup.cpp) ----
    // Protocol ProtocolLocal works on this computer (the in-process engine, ServerName ignored); any
    // other protocol talks to the services of the server ServerName.
    // Validation: nothing is reported; the open data set is closed for the check and reopened
    // afterwards, whatever the outcome. It runs on the caller's thread: input made meanwhile waits in
    // the queue and acts afterwards.
    TValidateResult ValidateFDB(std::int32_t Protocol, const std::string& ServerName,
                                const std::string& DatabaseFile);
    // Backup through the services. Direct False writes "vqacc.fb_" in the database's folder first and
    // renames it over BackupFile only when it is complete, so the previous backup stays until then.
    // Failures are reported; the result is then False. Complete, when given, runs on the new local file
    // before it is flushed and renamed (what it appends is flushed with the backup); it answers False
    // for a failure it reports itself: the backup is then not put in place and False is answered.
    bool BackupFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                   const std::string& BackupFile, bool Direct,
                   const std::function<bool(const std::string& file)>& Complete = {});
    // What a caller writes into a restored database (on Host, "" this computer's engine) while it is
    // still under its work name, before it replaces the old one; an exception fails the restore.
    using TPrepareRestored = std::function<void(const std::string& Host, const std::string& DatabaseFile)>;
    // Restore through the services, replacing DatabaseFile; a restored data set gets an empty OPINF.
    // This computer's engine restores as the command-line tool in a child process (a backup that would
    // crash the engine ends only that process); a server's services restore in the server. Failures are
    // reported, except a refusal the caller raised from Prepare as uAccBackup::TNotOurBackup; the
    // data-set connection is closed afterwards in every case.
    bool RestoreFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                    const std::string& BackupFile, bool ActiveIndexes, const TPrepareRestored& Prepare = {});
    // The command-line tool (gbak) for a database of the server ServerName; "127.0.0.1" means the
    // services of this computer. The backup raises its failures (std::runtime_error with the text the
    // operator sees); the restore reports them and answers False. Complete as for BackupFDB.
    bool BackupFDBByGbak(std::int32_t Extra, const std::string& ServerName, const std::string& DatabaseFile,
                         const std::string& BackupFile, bool Direct,
                         const std::function<bool(const std::string& file)>& Complete = {});
    bool RestoreFDBByGbak(std::int32_t Extra, const std::string& ServerName, const std::string& DatabaseFile,
                          const std::string& BackupFile, bool ActiveIndexes, const TPrepareRestored& Prepare = {});
    // Every restore writes the new database beside the old one, under the data-set swap's work name for
    // the database's owner (RestoreWorkName), and puts it in place by one rename (on the server through
    // its file operation) only when it is complete and opens: at every instant the database is the old
    // one or the new one whole. RecoverRestore tidies what such a run left for one database: a new
    // database that never took its place goes. What an earlier version of the program left under its
    // own names is settled first (uOldWorkNames.h); False when a copy aside that version made had to
    // stay (nothing is known for sure about the database beside it).
    // Location as for the file operations; Host empty for this computer's engine.
    bool RecoverRestore(byte Location, const std::string& Host, const std::string& DatabaseFile);
    static std::string RestoreWorkName(const std::string& DatabaseFile);
    // Whether the database File (on Host, "" this computer's engine) is a data set of this system: it
    // holds the tables every version of a data set has. Raises when it cannot be read.
    bool IsDataSetDatabase(const std::string& Host, const std::string& File);
    // The settlement of RecoverRestore for given names: Fresh a new database that never took its place,
    // Aside (when not empty) the old database copied aside: put back when the database is missing or
    // unusable and the copy sound, removed beside a usable database, otherwise left (False).
    bool SettleRestore(byte Location, const std::string& Host, const std::string& DatabaseFile,
                       const std::string& Fresh, const std::string& Aside);
    // A receive of a data set keeps a copy of its database and status file beside them, under the
    // data-set swap's work names for a kept copy (ReceiveKeptName), from its start until it ends: put
    // back when it fails, removed when it succeeds, the database's copy removed first and put back last.
    // RecoverReceive settles what a receive cut off in between left in one data-set folder: a kept
    // database copy means the receive never finished, so the copy (and a kept status file) is put back;
    // a kept status file alone belongs to a receive that finished and goes. What an earlier version left
    // under its own names is settled first. False when a kept copy had to stay (it does not open, or
    // someone is on the data set).
    static std::string ReceiveKeptName(const std::string& File);
    bool RecoverReceive(byte Location, const std::string& Host, const std::string& Folder);
    // The settlement of RecoverReceive for given names of the kept copies.
    bool SettleReceive(byte Location, const std::string& Host, const std::string& Folder,
                       const std::string& KeptDatabase, const std::string& KeptStatus);
    // At start-up: what an earlier version left (SettleOldWorkNames), then the settlements of
    // RecoverRestore and RecoverReceive for the system database and the data sets of the system folder
    // and the catalogue, distributed members included.
    void RecoverRestores();
    // After the login, once the connection mode is known: in client/server work what cut-off workers
    // left on the server's side of this computer's work (server rows written from the data sets that
    // stand, take-out marks, take-outs and their work files) is settled before anything reads those rows.
    // RecoverRestores runs before the login, always in stand-alone mode, and so cannot do it.
    void RecoverServerWork();
    // The file in a process's own work folder that names its work folder on the server (client/server
    // work): the start-up sweep removes that folder on the server when the process is gone.
    static constexpr const char* ServerWorkNote = "server-work";

    // ---- operator settings and logon record (uAccDM_SysDef.cpp) ----
    bool fnGetSysDef();
    bool fnPutSysDef();
    void DeleteLogonInfo();
    // Code is the operator's OpCode, or GroupId x 10000 + 9999 for a setting of the whole group.
    void funcGetSysReg(const std::string& Key, const std::string& TypeWord, TAccValue& Value, std::int32_t Code,
                       const std::string& Default);
    void funcGetSysRegOpe(const std::string& Key, const std::string& TypeWord, TAccValue& Value,
                          const std::string& Default);
    void funcPutSysReg(const std::string& Key, const std::string& TypeWord, std::int32_t Code, const TAccValue& Value);
    void funcPutSysRegOpe(const std::string& Key, const std::string& TypeWord, const TAccValue& Value);

    // ---- the open data set's basic information (uAccDM_AccInfo.cpp) ----
    bool fnGetAccInfo();
    void fnGetAccTotalName(const std::string& Group, const std::string& Column, std::string& Name);
    byte SetIryouHoujinByAccInfo();
    static byte SetIryouHoujinFlag(std::int32_t DataType, std::int32_t CodeType);
    // Both throw std::runtime_error with the refusal text for a type this program cannot handle.
    static void GetDataTypeName(std::int32_t DataType, std::string& Name);
    static void GetCodeTypeName(std::int32_t DataType, std::int32_t CodeType, std::string& Name, byte Combined);
    static bool IsAllSisetuKengen();
    bool SetJobControl(const std::string& ProcId, const std::string& ProcOption);
    bool fnGetExistsOpeDefSisetu();
    void GetOpeDefSisetu(std::string& Name);
    static void GetXStrValue(const std::string& Text, const std::string& Key, TAccValue& Value);
    void fnGetDataBaseVer(std::string& Version);
    bool fnExistence_Table(const std::string& Table);
    bool fnExistence_Field(const std::string& Table, const std::string& Field);
    std::int32_t GetYukouSiwakeCount(const std::string& SCode);
    std::int32_t GetUpDelSiwakeCount(const std::string& SCode);
    std::int32_t GetSiwakeCount(const std::string& SCode, std::int32_t& Valid, std::int32_t& UpDel);
    std::int32_t GetSiwakeCountTotal(const std::string& SCode);
    void SetSystemCode(const std::string& Name, std::string& KCode, std::string& UserCode);
    void GetUserCode(const std::string& KCode, std::string& UserCode);
    void GetTusinID(std::int32_t Rec, std::int32_t Slot);

    // ---- the data password prompt (uAccDM_DataPassword.cpp) ----
    bool CheckDataPassword();

    // Writes a STYLECOLOR row (insert or update, the seven colours -1) in the statement's transaction.
    static void PutStyleColorRow(fb::Statement& Sql, std::int32_t OpCode, const std::string& StyleName,
                                 const std::string& SStr);

private:
    // Verdict on a database file: 1 usable (it opens and holds tables), 0 not usable (missing, shut
    // down, damaged, empty), -1 unknown (the server or the file could not be reached or is in use).
    int probeDatabase(byte Location, const std::string& Host, const std::string& File);
    // The restore of RestoreFDB and RestoreFDBByGbak: restoreInto writes the new database under the
    // name it is given; see RecoverRestore for what happens around it.
    // Whether a connection other than this check's own is attached to the database.
    bool othersAttached(byte Location, const std::string& Host, const std::string& File);
    // The user attachments to the database St is bound to, other than St's own connection and the ones
    // this process's owner locks hold on it through Host ("" for this computer's engine, where owner
    // locks are files and hold no attachment). Runs in St's transaction.
    static std::int64_t countOtherAttachments(fb::Statement& St, const std::string& Host);
    // The start-up's settlement of one data-set folder's restore and receive under the current names
    // (what an earlier version left is settled before, once, by SettleOldWorkNames).
    void settleRestoreAndReceive(byte Location, const std::string& Host, const std::string& Folder);
    void restoreBeside(byte Location, const std::string& Host, const std::string& DatabaseFile,
                       const std::function<void(const std::string& fresh)>& restoreInto,
                       const TPrepareRestored& Prepare = {});
    void connectDatabase(fb::Database& db, const std::string& name);
    // The company name a data-set database holds; "" when it cannot be read.
    std::string companyOf(const std::string& Host, const std::string& File);
    // Start-up settlement of one data-set folder of this computer and its member sub-folders: work
    // entries of cut-off swaps, the members intent of a cut-off restore, and work states no living
    // worker holds. Def: the system database (member rows of the catalogue).
    void settleDataSetFolder(const std::string& Folder, fb::Database& Def);
    // A catalogue row a cut-off worker left behind its data set (uCatalogueRowIntent.h): written from
    // the data set that stands in the folder now, then the intent (Name in IntentFolder) goes.
    void settleRowIntent(const std::string& IntentFolder, const std::string& Name, fb::Database& Def);
    // The row intents of data sets on the server, left in this computer's data root by cut-off workers.
    void settleServerRowIntents(fb::Database& Def);
    // Take-outs cut off (uCatalogueRowIntent.h, TTakeOutIntent) whose process is gone, at a start in
    // client/server work (Def: the server's system database): finished when the copy stands here, else
    // left undone; the server save's work file goes.
    void settleTakeOuts(fb::Database& Def);
    // Both of the above: what this computer's data root holds of work on the server's rows.
    void settleServerRows(fb::Database& Def);
    // A dead process's work folder here (paths::removeDeadWorkDirs): true when it may go. One that names
    // a work folder on the server stays with that note alone until a start in client/server work has
    // removed the server's folder.
    bool settleDeadWorkDir(const std::string& Folder);
    // The cut-off restores and receives on the server (its system database and the folders of the
    // catalogue Def holds), at a start in client/server work.
    void settleServerRestores(fb::Database& Def);
    // The part on this computer: a cut-off restore into the chosen folder settled, and, when the copy
    // stands (CopyStands), the row written from it. False when it is to be tried again later.
    bool settleTakeOutHere(const rowintent::TTakeOutIntent& Intent, bool& CopyStands);
};

extern TDM* DM;

} // namespace zr
