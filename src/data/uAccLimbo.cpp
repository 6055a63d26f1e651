/*
 * Finds every data-set database file the program knows of and settles interrupted work on them. It
 * first finishes or undoes a cut-off replacement of a data file, then asks the server to settle
 * transactions left in limbo. Folders come from the system database's catalogue tables, read
 * through ReadCatalogueFolders, and in stand-alone mode also from the system folder's sub-folders.
 * SettleDataFileReplace works through DM's file operations and TDataSetWrite ownership, and
 * RecoverLimboTransactions calls it only when DM exists. Each read or recovery step logs its own
 * failure and goes on.
 */
#include "data/uAccLimbo.h"

#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"
#include "platform/fb/database.h"
#include "platform/fb/services.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"

#include <filesystem>
#include <set>

namespace zr {

namespace {

// An empty host means a local connection in stand-alone mode; in every other mode the configured
// server host is used.
std::string hostOf() { return ConnectMode == cmStandAlone ? std::string() : SysDef.HostName; }

// The catalogue's data folders (data path and other data places) and its distributed members' folders,
// which only the member rows name; nothing when the system database cannot be read.
std::set<std::string> catalogueFolders()
{
    // folders is a set, so a folder named by more than one catalogue table is listed once, in
    // sorted order.
    std::set<std::string> folders;
    try {
        fb::Database def;
        const std::string sysDb = SysDef.SysDir + "/" + SysDbFileName;
        TConnectOptions options;
        options.CharacterSet = false;   // this reading has always gone without lc_ctype
        OpenDatabase(def, ConnectionName(hostOf(), sysDb), options);
        // The data path's catalogue and that of the other data places, as the restore recovery reads them.
        ReadCatalogueFolders(def, "SELECT DISTINCT PASNAME FROM DATALIST", "catalogue read for the limbo recovery", folders);
        ReadCatalogueFolders(def, "SELECT DISTINCT PASNAME FROM DATALIST_EX", "catalogue read for the limbo recovery",
                             folders);
        ReadCatalogueFolders(def, "SELECT DISTINCT PASNAME FROM CHILD_DATALIST", "member rows read for the limbo recovery",
                             folders);
    } catch (const std::exception& e) {
        // Reached when the system database cannot be opened; each table read above catches its own
        // failure, so one unreadable table does not drop the others.
        logPassedOver(lcData(), "catalogue read for the limbo recovery", e);
    }
    return folders;
}

// The data-set folders: the catalogue's, and on this computer every sub-folder of the system folder.
std::set<std::string> dataSetFolders()
{
    std::set<std::string> folders = catalogueFolders();
    // Only a local system folder can be listed from here, so the sub-folder scan is limited to
    // stand-alone mode.
    if (ConnectMode == cmStandAlone) {
        std::error_code ec;
        // With the error_code overloads, a missing or unreadable folder yields no entries instead
        // of an exception.
        for (const auto& e : std::filesystem::directory_iterator(SysDef.SysDir, ec))
            if (e.is_directory(ec))
                folders.insert(e.path().string());
    }
    return folders;
}

} // namespace

void ReadCatalogueFolders(fb::Database& Def, const char* Sql, const char* What, std::set<std::string>& Into,
                          const std::set<std::string>& Known)
{
    try {
        fb::Transaction tx(Def);
        fb::Statement st(Def, tx);
        fb::inTransaction(tx, st, [&] {
            st.setSql(Sql);
            st.open();
            for (; !st.eof(); st.next())
                if (std::string folder = st.field(0u).asString(); !folder.empty() && !Known.count(folder))
                    Into.insert(std::move(folder));
            st.close();
        });
    } catch (const std::exception& e) {
        // Failures are logged under What and not passed on; folders inserted before the failure
        // stay in Into.
        logPassedOver(lcData(), What, e);
    }
}

std::vector<std::string> LimboRecoveryDatabases()
{
    const std::set<std::string> folders = dataSetFolders();
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        const std::string db = folder + "/" + DataDbFileName;
        std::error_code ec;
        // In server mode the file lives on the server and cannot be checked from here, so every
        // candidate is listed; in stand-alone mode only existing files are.
        if (ConnectMode != cmStandAlone || std::filesystem::exists(db, ec))
            out.push_back(db);
    }
    if (!SysDef.DataRoot.empty()) {
        // The received data file under <DataRoot>/temp is added after the folders' files.
        const std::string received = SysDef.DataRoot + "/temp/" + DataDbFileName;
        std::error_code ec;
        if (ConnectMode != cmStandAlone || std::filesystem::exists(received, ec))
            out.push_back(received);
    }
    return out;
}

std::string DataFileReplaceWorkName(const std::string& DatabaseFile)
{
    return dataswap::OwnerWorkName(DatabaseFile, dataswap::WorkKind::New);
}

std::string DataFileReplaceBackupName(const std::string& DatabaseFile)
{
    return dataswap::OwnerWorkName(DatabaseFile, dataswap::WorkKind::Old);
}

std::set<std::string> RecoveryDataSetFolders() { return dataSetFolders(); }

bool DataFileOpens(const std::string& Host, const std::string& File)
{
    try {
        fb::Database db;
        OpenDatabase(db, ConnectionName(Host, File));
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        // The database opens and one query on ACCVERSION runs; any exception, on the open or on
        // the query, counts as not opening.
        fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT MAJOR FROM ACCVERSION");
            st.open();
            st.close();
        });
        return true;
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "check of a data file", e);
        return false;
    }
}

bool RecoverDataFileReplace(std::uint8_t Location, const std::string& Host, const std::string& DatabaseFile)
{
    return SettleDataFileReplace(Location, Host, DatabaseFile, DataFileReplaceWorkName(DatabaseFile),
                                 DataFileReplaceBackupName(DatabaseFile));
}

bool SettleDataFileReplace(std::uint8_t Location, const std::string& Host, const std::string& DatabaseFile,
                           const std::string& work, const std::string& backup)
{
    // Neither leftover file means no replacement was cut off, which counts as settled.
    if (!DM->FExist(work, Location) && !DM->FExist(backup, Location))
        return true;
    // The files of a replacement that is still running are its own.
    const auto owner = TDataSetWrite::Take(Location, DatabaseFile);
    // If ownership cannot be taken, a replacement is still running and nothing is touched.
    if (!owner)
        return false;
    // Example: work copy and old copy present, the data file does not open and the old copy does:
    // the work copy is deleted, then the data file, and the old copy takes the data file's name.
    if (DM->FExist(work, Location))
        DM->FDel(work, Location, false);   // a copy that never took its place is never the data set
    if (!DM->FExist(backup, Location))
        return true;
    // The data file opens, so the replacement finished and the old copy is only a leftover; the
    // result is whether it could be deleted.
    if (DataFileOpens(Host, DatabaseFile))
        return DM->FDel(backup, Location, false);
    // With neither file usable, nothing is moved, so neither file is lost.
    if (!DataFileOpens(Host, backup)) {
        qCWarning(lcData(), "old data file of a cut-off replacement left in place: %s", backup.c_str());
        return false;
    }
    qCWarning(lcData(), "data file put back after a cut-off replacement: %s", DatabaseFile.c_str());
    // The broken data file is deleted first so that the old copy can take its name; a failed
    // delete stops here.
    if (DM->FExist(DatabaseFile, Location) && !DM->FDel(DatabaseFile, Location, false))
        return false;
    // Location is compared with the stand-alone connect mode: local files are moved directly,
    // others are renamed by the server.
    if (Location == cmStandAlone)
        return DM->FMove(backup, DatabaseFile, Location);
    return DM->ServerFileOperation("FRename", backup, DatabaseFile);
}

void RecoverLimboTransactions()
{
    // The limbo recovery must look at the file that is the data set.
    if (DM)
        for (const std::string& folder : dataSetFolders())
            RecoverDataFileReplace(static_cast<std::uint8_t>(ConnectMode), hostOf(), folder + "/" + DataDbFileName);
    // The database list is built after the replacements are settled, so the stand-alone existence
    // check sees a file that was put back.
    const std::vector<std::string> databases = LimboRecoveryDatabases();
    // One services connection, as the configured database user, serves every database.
    fb::Services svc(hostOf(), SysDef.DbUser, SysDef.DbPassword);
    for (const std::string& db : databases) {
        try {
            // Each file is recovered in turn; a failure on one is logged and the rest are still
            // tried, and only a nonzero count is reported.
            if (const int found = svc.recoverLimbo(db); found > 0)
                qCWarning(lcData(), "%d transaction(s) left prepared settled in %s", found, db.c_str());
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "limbo recovery", e);
        }
    }
}

} // namespace zr
