#include "datasets/CloudShareIO.h"

#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"

#include <memory>
#include <optional>

namespace zr {

namespace {

constexpr const char* kTag = "TComCloudShare.ClearSetting";
constexpr const char* kFirstLineVersion = "11.0.0";

fb::Database& dataSetConnection() {
    if (!DM)
        throw std::logic_error("TCloudShareIO needs the data module");
    return DM->IBDatabaseDAT;
}

// The data set's version, "%d.%d.%d" of the newest ACCVERSION row; "0.0.0" without rows.
std::string versionOf(fb::Database& Db, fb::Transaction& T) {
    fb::Statement q(Db, T);
    q.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION\nORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    q.open();
    std::string v = "0.0.0";
    if (!q.eof())
        v = std::to_string(q.field("MAJOR").asInteger()) + "." + std::to_string(q.field("MINOR1").asInteger()) + "." +
            std::to_string(q.field("MINOR2").asInteger());
    q.close();
    return v;
}

bool hasLine(fb::Database& Db, fb::Transaction& T) {
    return uAccFunction2::IsSameOrNewerVersion(versionOf(Db, T), kFirstLineVersion);
}

} // namespace

TCloudShareIO::TCloudShareIO() : Transaction(dataSetConnection(), fb::Isolation::ReadCommitted) {}

// Runs body(db, transaction) on the data set of Host and Folder. The data module's connection is used
// when it holds that data set or none; when it holds another data set (the open one), a connection of
// this call's own is used instead, so that the open data set is neither written nor closed. A database
// File always gets a connection of its own.
template <class Body>
bool TCloudShareIO::run(const std::string& Host, const std::string& Folder, const std::string& File,
                        const char* DbMessage, const char* OtherMessage, Body&& body) {
    fb::Database& dat = dataSetConnection();
    const std::string host = Host.empty() ? SysDef.HostName : Host;
    const std::string name = File.empty() ? TDM::DatabaseName(host, Folder, DataDbFileName)
                                          : ConnectionName(Host, File);
    const bool wasConnected = dat.connected();
    // Step 1. A failed connect was reported by the data module; a file's connect is made below.
    if (!wasConnected && File.empty() && !DM->fnAccDatConnected(host, Folder, 0)) {
        DM->AccDatDisconnect(Folder, 0, 0);
        return false;
    }
    std::unique_ptr<fb::Database> own;
    std::unique_ptr<fb::Transaction> ownTx;
    if ((wasConnected && dat.name() != name) || !File.empty()) {
        own = std::make_unique<fb::Database>();
        ownTx = std::make_unique<fb::Transaction>(*own, fb::Isolation::ReadCommitted);
    }
    fb::Database& db = own ? *own : dat;
    fb::Transaction& t = own ? *ownTx : Transaction;
    bool ok = false;
    {
        std::optional<fb::TransactionScope> scope;
        try {
            if (own) {
                OpenDatabase(*own, name);
            }
            // Step 2.
            scope.emplace(t);
            body(db, t);
            // Step 6.
            scope->commit();
            ok = true;
        } catch (const std::exception& e) {
            // Only a transaction started here reports; the caller's stays the caller's. The scope rolls
            // back what it started on the way out.
            if (!scope || scope->started()) {
                if (scope)
                    fb::rollbackQuietly(*scope);
                if (const auto* fbError = dynamic_cast<const fb::FbError*>(&e))
                    uAccFunction::ShowIBError(*fbError, kTag, DbMessage, false);
                else
                    uAccFunction::ShowErrorDetail(OtherMessage, e.what(), MsgDlgType::Error);
            } else {
                qCDebug(lcDatasets(), "cloud-share line left to the caller's transaction: %s", e.what());
            }
        }
    }
    // Step 7.
    if (own) {
        ownTx.reset();
        own->disconnect();
    } else if (!wasConnected) {
        DM->AccDatDisconnect(Folder, 0, 0);
    }
    return ok;
}

bool TCloudShareIO::SetCloudLine(const std::string& Host, const std::string& Folder, std::int32_t Line) {
    return setLine(Host, Folder, "", Line);
}

bool TCloudShareIO::SetCloudLineOfFile(const std::string& Host, const std::string& File, std::int32_t Line) {
    return setLine(Host, "", File, Line);
}

bool TCloudShareIO::setLine(const std::string& Host, const std::string& Folder, const std::string& File,
                            std::int32_t Line) {
    return run(Host, Folder, File, "クラウドシェアの設定に失敗しました。", "クラウドシェアの設定に失敗しました。",
               [&](fb::Database& db, fb::Transaction& t) {
                   // Steps 3 to 5.
                   if (!hasLine(db, t))
                       return;
                   fb::Statement q(db, t);
                   q.setSql("UPDATE ACCDEF1 SET CLOUD_LINE=:CLOUD_LINE\nWHERE REC=1");
                   q.setInteger("CLOUD_LINE", Line);
                   q.execute();
                   if (ConnectMode == cmStandAlone && File.empty()) {
                       TDataInfomation info;
                       info.SetDataPlaceKbn(cmStandAlone);
                       info.WriteIniValue(Folder, "DATAINFO", "CLOUD_SHARE", TAccValue::Int(Line > 0 ? 1 : 0), false);
                   }
               });
}

std::int32_t TCloudShareIO::GetCloudLine(const std::string& Host, const std::string& Folder) {
    std::int32_t line = 0;
    const bool ok = run(Host, Folder, "", "クラウドシェアの参照に失敗しました。", "クラウドシェアの設定に参照しました。",
                        [&](fb::Database& db, fb::Transaction& t) {
                            if (!hasLine(db, t))
                                return;
                            fb::Statement q(db, t);
                            q.setSql("SELECT CLOUD_LINE FROM ACCDEF1\nWHERE REC=1");
                            // The last row read, should there be several.
                            for (q.open(); !q.eof(); q.next())
                                line = q.field("CLOUD_LINE").asInteger();
                            q.close();
                        });
    return ok ? line : 0;
}

} // namespace zr
