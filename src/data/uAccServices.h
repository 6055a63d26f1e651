#pragma once
// Services of the data-set management and data communication subsystems that the data layer and the
// wizard call. Those subsystems sit above this layer, so they implement these interfaces and the
// composition root installs a Maker of each (platform/service.h): make<IDataSentakuListCtl>(),
// makeIfInstalled<IDataTusin>().
#include "data/uAccRecord.h"
#include "platform/service.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

// One catalogue row of a data set (DATALIST, DATALIST_EX or CHILD_DATALIST).
struct TDataListRec {
    std::int32_t REC = 0;
    std::int32_t ROWNO = 0;
    std::int32_t GROUPID = 0;
    std::string DATACODE;
    std::string ENTTEXT;
    std::string SHOUGOU;
    std::int32_t NENDO = 0;
    std::string KIKAN;
    TDateTime KISHU = 0;
    TDateTime KIMATU = 0;
    std::int32_t NETDRIVE = 0;
    std::string PASNAME;
    std::string LOCALPASNAME;
    std::int32_t DATATYPE = 0;
    std::int32_t CODETYPE = 0;
    std::int32_t DATALOCK = 0;
    std::int32_t KYOYULOCK = 0;
    std::int32_t TANTOU = 0;
    std::int32_t VER_MAJOR = 0;
    std::int32_t VER_MINOR1 = 0;
    std::int32_t VER_MINOR2 = 0;
    std::string VER_TEXT;
    std::int32_t UPDATE_LOCK = 0;
    byte GASSAN = 0;              // 10: a member of a combined data set
    std::string DISPNAME;
    byte DATA_STATUS = 0;         // 1: damaged
    std::string YOBI1, YOBI2, YOBI3;
    std::int32_t SPARE_NO = 0;
    std::string SPARE_TEXT;
    byte CLOUD = 0;
    std::int32_t READ_ONLY = 0;
};

// A catalogue row with its member rows.
struct TDataSentakuRec : TDataListRec {
    std::int32_t CHILDCNT = 0;
    std::vector<TDataListRec> CHILDLIST;
};

// Lists of catalogue rows that the data-set, printing and communication screens pass around: entries,
// member rows, and a display order (positions into a TDataSentakuRecArray).
using TDataListArray = std::vector<TDataListRec>;
using TDataSentakuRecArray = std::vector<TDataSentakuRec>;
using TDataSentakuRecDispArray = std::vector<std::int32_t>;

// The catalogue control of the data-set management subsystem.
class IDataSentakuListCtl {
public:
    virtual ~IDataSentakuListCtl() = default;
    virtual void SetConnectMode(byte Mode) = 0;
    virtual void SetDataPlaceRec(std::int32_t Place) = 0;
    virtual void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) = 0;
    virtual void GetDataListRecord(byte Mode, TDataSentakuRec& Row, std::int32_t ReportErrors) = 0;
    virtual bool UpdateDataListRecord(const TDataSentakuRec& Row, std::int32_t Shared, byte ReportErrors) = 0;
    virtual bool ConvLocalPathToSharePath(const std::string& LocalFolder, std::string& SharedPath,
                                          std::int32_t& NetDrive, std::int32_t& KyoyuLock) = 0;
    virtual std::int32_t GetKyoyuDataListRecord(const std::string& LocalFolder, TDataSentakuRec& Row) = 0;
    virtual std::int32_t KyoyuDataDown(const TDataSentakuRec& Row, std::int32_t Quiet) = 0;
    virtual std::int32_t KyoyuDataUp(const TDataSentakuRec& Row, std::int32_t Quiet) = 0;
};

// The cloud-share transfers of the data communication subsystem; 0 done, 1-9 not. Each shows its own
// wait windows and messages.
class IDataTusin {
public:
    virtual ~IDataTusin() = default;
    virtual std::int32_t CloudShareReceive(const std::string& Folder, std::int32_t Auto, std::int32_t Quiet) = 0;
    virtual std::int32_t CloudShareSend(const std::string& Folder, const std::string& WaitCaption,
                                        std::int32_t Auto) = 0;
    // Receives the folder's cloud-share data into the work folder "receive" (ReceiveFolder after a 0).
    virtual std::int32_t CloudShareReceiveKyoyu(const std::string& Folder, std::int32_t Auto) = 0;
    // Tells the membership service that the folder's cloud-share area is free again.
    virtual std::int32_t CloudShareRelease(const std::string& Folder) = 0;
    virtual std::string ReceiveFolder() const = 0;
};

} // namespace zr
