/*
 * Builds database connections from TConnectOptions. ConnectionParams turns the options into the
 * client layer's parameter strings, taking the user and password from SysDef when they are not
 * set. OpenDatabase names a database, replaces its parameters with those strings and connects.
 */
#include "data/uAccConnection.h"

#include "data/uAccRecord.h"
#include "platform/fb/database.h"

namespace zr {

std::string ConnectionName(const std::string& Host, const std::string& File) {
    // For example, Host "srv" and File "a.fdb" give "srv:a.fdb", and an empty Host gives "a.fdb".
    return Host.empty() ? File : Host + ":" + File;
}

std::vector<std::string> ConnectionParams(const TConnectOptions& Options) {
    std::vector<std::string> params;
    params.push_back("user_name=" + Options.User.value_or(SysDef.DbUser));
    params.push_back("password=" + Options.Password.value_or(SysDef.DbPassword));
    if (Options.CharacterSet)
        params.push_back("lc_ctype=SJIS_0208");
    if (Options.PageBuffers > 0)
        params.push_back("num_buffers=" + std::to_string(Options.PageBuffers));
    return params;
}

void OpenDatabase(fb::Database& Db, const std::string& Name, const TConnectOptions& Options) {
    Db.setName(Name);
    Db.clearParams();
    for (std::string& param : ConnectionParams(Options))
        Db.addParam(std::move(param));
    Db.connect();
}

} // namespace zr
