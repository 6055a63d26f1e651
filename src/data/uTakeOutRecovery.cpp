// The start-up settlement of take-outs that were cut off (uCatalogueRowIntent.h, TTakeOutIntent): the
// copy on this computer and the server row's mark are made to agree, and the server save's work file goes.
// It runs with the rest of the server's rows once the login has made the start client/server work.
#include "data/uAccDM.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uCatalogueRowIntent.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <filesystem>
#include <vector>

namespace zr {

namespace {

// This computer's settings for as long as the local side of a take-out is settled: its status files
// and data sets are read and written as a stand-alone start would.
class TTakeOutLocalSettings {
public:
    TTakeOutLocalSettings() : mode_(ConnectMode), host_(SysDef.HostName), sysDir_(SysDef.SysDir) {
        ConnectMode = cmStandAlone;
        SysDef.HostName.clear();
        SysDef.SysDir = SysDef.DataRoot + "/data";
    }
    ~TTakeOutLocalSettings() {
        ConnectMode = mode_;
        SysDef.HostName = host_;
        SysDef.SysDir = sysDir_;
    }
    TTakeOutLocalSettings(const TTakeOutLocalSettings&) = delete;
    TTakeOutLocalSettings& operator=(const TTakeOutLocalSettings&) = delete;

private:
    byte mode_;
    std::string host_, sysDir_;
};

} // namespace

bool TDM::settleTakeOutHere(const rowintent::TTakeOutIntent& Intent, bool& CopyStands) {
    CopyStands = false;
    if (Intent.LocalFolder.empty())
        return true;   // cut off before a folder here was chosen: nothing here changed
    const std::string database = (std::filesystem::path(Intent.LocalFolder) / DataDbFileName).string();
    TTakeOutLocalSettings local;
    fb::Database def;
    try {
        connectDatabase(def, (std::filesystem::path(SysDef.SysDir) / SysDbFileName).string());
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "this computer's system database for a cut-off take-out", e);
        return false;
    }
    // A restore cut off half-way is settled first: the folder then holds the old data set or the copy.
    if (!RecoverRestore(cmStandAlone, "", database))
        return false;
    settleDataSetFolder(Intent.LocalFolder, def);
    const int usable = probeDatabase(cmStandAlone, "", database);
    if (usable < 0)
        return false;
    CopyStands = usable == 1 && rowintent::FileIdentity(database) != Intent.Prior;
    if (!CopyStands)
        return true;
    try {
        TDataInfomationRec info;
        TDataInfomation reader;
        if (reader.GetDataInfoRecOfFile("", database, info) != 1)
            return false;
        qCWarning(lcData(), "catalogue row of a cut-off take-out written from its copy: %s", Intent.LocalFolder.c_str());
        rowintent::WriteRowFromInfo(def, {"", Intent.LocalFolder, Intent.LocalRec, Intent.LocalRowNo, 0}, info);
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "catalogue row of a cut-off take-out", e);
        return false;
    }
    def.disconnect();
    return true;
}

void TDM::RecoverServerWork() {
    if (ConnectMode == cmStandAlone)
        return;   // nothing of a server's: this computer's work was settled before the login
    // The file checks on the server go through the system database, which the login holds.
    TSystemDatabaseHold heldDef(*this);
    // The server work folders that killed processes of this computer left, named by what the start
    // before the login kept of their work folders here; then those folders go.
    paths::removeDeadWorkDirs([this](const std::string& Folder) { return settleDeadWorkDir(Folder); });
    fb::Database def;
    try {
        connectDatabase(def, DatabaseName(SysDef.HostName, SysDef.SysDir, SysDbFileName));
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "the server's system database for the recovery after the login", e);
        return;
    }
    // The update runs of the server's databases are not settled here: the login holds the system
    // database, which such a settlement may have to put back.
    settleServerRestores(def);
    settleServerRows(def);
    def.disconnect();
}

void TDM::settleServerRows(fb::Database& Def) {
    settleServerRowIntents(Def);
    settleTakeOuts(Def);
}

void TDM::settleTakeOuts(fb::Database& Def) {
    if (ConnectMode == cmStandAlone)
        return;   // the server row is settled with it: at a start in client/server work
    const std::string folder = rowintent::ServerIntentFolder();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (const std::string name = e.path().filename().string();
            name.rfind(rowintent::kTakeOutIntentPrefix, 0) == 0 && name.size() > 7 &&
            name.substr(name.size() - 7) == ".intent")
            names.push_back(name);
    for (const std::string& name : names) {
        const auto intent = rowintent::ReadTakeOutIntent(name);
        if (!intent) {
            rowintent::DropTakeOutIntent(name);   // unreadable: nothing can be done with it
            continue;
        }
        if (intent->Host != SysDef.HostName)
            continue;
        // A take-out under way in a living instance is its own (the start has removed the work folders
        // of processes that are gone).
        if (!intent->Owner.empty() && intent->Owner != paths::privateWorkDir() &&
            std::filesystem::exists(intent->Owner, ec))
            continue;
        bool copy = false;
        if (!settleTakeOutHere(*intent, copy))
            continue;   // tried again at the next start
        try {
            if (copy) {
                qCWarning(lcData(), "take-out mark of a cut-off take-out written: row %d", intent->ServerRec);
                rowintent::WriteMark(Def, {intent->Host, intent->ServerRec, intent->ServerPlace, intent->Mark});
            }
            // The server save's work file is a whole copy of the books.
            if (!intent->Work.empty() && FExist(intent->Work, ConnectMode) && !FDel(intent->Work, ConnectMode, false))
                continue;
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "server side of a cut-off take-out", e);
            continue;
        }
        rowintent::DropTakeOutIntent(name);
    }
}

} // namespace zr
