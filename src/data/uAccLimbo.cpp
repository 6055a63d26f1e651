#include "data/uAccLimbo.h"

#include "data/uAccRecord.h"
#include "data/uAccModes.h"
#include "platform/fb/database.h"
#include "platform/fb/services.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"

#include <filesystem>
#include <set>

namespace zr {

namespace {

std::string hostOf() { return ConnectMode == cmStandAlone ? std::string() : SysDef.HostName; }

// The catalogue's data folders; nothing when the system database cannot be read.
std::set<std::string> catalogueFolders()
{
    std::set<std::string> folders;
    try {
        fb::Database def;
        const std::string sysDb = SysDef.SysDir + "/" + SysDbFileName;
        def.setName(hostOf().empty() ? sysDb : hostOf() + ":" + sysDb);
        def.addParam("user_name=" + SysDef.DbUser);
        def.addParam("password=" + SysDef.DbPassword);
        def.connect();
        fb::Transaction tx(def);
        fb::Statement st(def, tx);
        fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT DISTINCT PASNAME FROM DATALIST");
            st.open();
            for (; !st.eof(); st.next())
                if (std::string folder = st.field(0u).asString(); !folder.empty())
                    folders.insert(folder);
            st.close();
        });
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "catalogue read for the limbo recovery", e);
    }
    return folders;
}

} // namespace

std::vector<std::string> LimboRecoveryDatabases()
{
    std::set<std::string> folders = catalogueFolders();
    if (ConnectMode == cmStandAlone) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(SysDef.SysDir, ec))
            if (e.is_directory(ec))
                folders.insert(e.path().string());
    }
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        const std::string db = folder + "/" + DataDbFileName;
        std::error_code ec;
        if (ConnectMode != cmStandAlone || std::filesystem::exists(db, ec))
            out.push_back(db);
    }
    if (!SysDef.DataRoot.empty()) {
        const std::string received = SysDef.DataRoot + "/temp/" + DataDbFileName;
        std::error_code ec;
        if (ConnectMode != cmStandAlone || std::filesystem::exists(received, ec))
            out.push_back(received);
    }
    return out;
}

void RecoverLimboTransactions()
{
    fb::Services svc(hostOf(), SysDef.DbUser, SysDef.DbPassword);
    for (const std::string& db : LimboRecoveryDatabases()) {
        try {
            if (const int found = svc.recoverLimbo(db); found > 0)
                qCWarning(lcData(), "%d transaction(s) left prepared settled in %s", found, db.c_str());
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "limbo recovery", e);
        }
    }
}

} // namespace zr
