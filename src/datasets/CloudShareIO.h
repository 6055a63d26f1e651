#pragma once
// TCloudShareIO: the cloud-share line of a data set (ACCDEF1.CLOUD_LINE of REC 1, 0 for none) read and
// written for a data set given by host and folder, whether or not it is the open one. In stand-alone
// use the folder status file mirrors it as CLOUD_SHARE of section DATAINFO. Data sets older than
// 11.0.0 have no line: nothing is read or written there.
//
// The work runs in the object's own transaction on the data module's data-set connection. A data set
// that is not connected is connected for the call (not marked in use) and disconnected again without
// a status or catalogue write, also after an error. Errors are shown only when the call started the
// transaction; inside a caller's transaction they are left to the caller, and so is the transaction.
#include "platform/fb/database.h"

#include <cstdint>
#include <string>

namespace zr {

class TCloudShareIO {
public:
    // The data module DM must exist: the transaction is on its data-set connection.
    TCloudShareIO();

    fb::Transaction Transaction;   // read committed, record version, no wait

    bool ClearSetting(const std::string& Host, const std::string& Folder) { return SetCloudLine(Host, Folder, 0); }
    // True when written or when there is nothing to write (an older data set); False after an error.
    bool SetCloudLine(const std::string& Host, const std::string& Folder, std::int32_t Line);
    // The area number; 0 for none, for an older data set and when it cannot be read.
    std::int32_t GetCloudLine(const std::string& Host, const std::string& Folder);
    // The line written into the database File itself (Host "" this computer's engine), e.g. a restored
    // database before it takes its folder's place; no status file is written.
    bool ClearSettingOfFile(const std::string& Host, const std::string& File) { return SetCloudLineOfFile(Host, File, 0); }
    bool SetCloudLineOfFile(const std::string& Host, const std::string& File, std::int32_t Line);

private:
    // File empty: the data set of Host and Folder; else the database File of Host, Folder unused.
    template <class Body>
    bool run(const std::string& Host, const std::string& Folder, const std::string& File, const char* DbMessage,
             const char* OtherMessage, Body&& body);
    bool setLine(const std::string& Host, const std::string& Folder, const std::string& File, std::int32_t Line);
};

} // namespace zr
