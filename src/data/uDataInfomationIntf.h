#pragma once
// The data-set information record and the part of the data-set information object that the data module
// calls when it connects a data set marked in use and when it disconnects one with a status write or a
// catalogue update. The data-set information unit implements it; the composition root installs a
// Maker<IDataInfomation> (platform/service.h).
#include "data/uAccRecord.h"
#include "platform/service.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zr {

// The summary of a data set; the field names are the keys of the folder status file.
struct TDataInfomationRec {
    byte STATUS = 1;              // 1 free, 2 in use, 3 locked, … 10 damaged
    std::int32_t OPCODE = 0;
    std::string OPERATOR;
    byte SHARE_STATUS = 1;        // 1 at home, 2 taken out
    std::int32_t SHARE_OPCODE = 0;
    std::string SHARE_OPERATOR;
    std::int32_t UPDATE_LOCK = 0;
    std::int32_t READ_ONLY = 0;
    std::string DATALISTNAME;
    std::string CODE;
    std::int32_t DATAKBN = 0;
    std::int32_t CODEKBN = 0;
    std::string SHOUGOU;
    std::string KANA;
    std::int32_t NENDO = 0;
    std::string KISHU;            // "yyyy/mm/dd"
    std::string KIMATU;           // "yyyy/mm/dd"
    std::int32_t TANTO = 0;
    std::int32_t SITEN = 0;
    std::int32_t SITENCNT = 0;
    std::int32_t BUMON = 0;
    std::int32_t BUMONCNT = 0;
    std::int32_t SIWAKE = 0;
    std::int32_t TOTALSIWAKE = 0;
    std::int32_t VerMajor = 0;
    std::int32_t VerMinor1 = 0;
    std::int32_t VerMinor2 = 0;
    std::string VERSION2;
    byte GASSANKBN = 0;
    std::int32_t USEMYNUMBER = 0;
    byte CLOUD_SHARE = 0;

    bool operator==(const TDataInfomationRec&) const = default;
};

// What the data module needs of the data-set information object.
class IDataInfomation {
public:
    virtual ~IDataInfomation() = default;
    // 0 the folder status file (stand-alone), 1 and 2 the catalogue.
    virtual void SetDataPlaceKbn(byte Kbn) = 0;
    // Reads the data set connected to the data module's data-set connection; 1 read, 0 failed.
    virtual std::int32_t GetDataInfoRec(TDataInfomationRec& Rec) = 0;
    // Rewrites section "DATASTS", "DATAINFO" or both (empty Section) of Folder's status file from Rec.
    virtual void WriteIniFile(const std::string& Folder, const std::string& Section,
                              const TDataInfomationRec& Rec) = 0;
    // Takes the shared data set of SharedFolder out into LocalFolder: 1 copied and marked as taken out,
    // -1 not taken out (damaged, or already out: then copied without marks), 0 failed. Silent 1 shows
    // nothing and raises nothing.
    virtual std::int32_t GetKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                                      std::int32_t Silent) = 0;
    // Stores the taken-out data set of LocalFolder back into SharedFolder: 1 stored, 0 failed (both
    // sides stay marked as taken out and the local copy stays), -1 refused because the shared data set
    // is in use.
    virtual std::int32_t PutKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                                      std::int32_t Silent) = 0;
    // The state of Folder's status file: Status 1 clears the operator, any other records the logged-on
    // one. Nothing in the catalogue modes.
    virtual void WriteDataStatus(const std::string& Folder, byte Status) = 0;
};

} // namespace zr
