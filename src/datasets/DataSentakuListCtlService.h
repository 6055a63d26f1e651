#pragma once
// The catalogue control as the data layer and the wizard reach it (IDataSentakuListCtl): each object
// wraps a catalogue control of its own. The composition root installs a Maker of these (the data module
// DM must exist when one is made), after which the data module's release of a data set updates its row.
#include "data/uAccServices.h"
#include "datasets/DataSentakuListCtl.h"

namespace zr {

class TDataSentakuListCtlService : public IDataSentakuListCtl {
public:
    TDataSentakuListCtlService() = default;

    TDataSentakuListCtl& Ctl() { return ctl_; }

    void SetConnectMode(byte Mode) override { ctl_.SetConnectMode(Mode); }
    void SetDataPlaceRec(std::int32_t Place) override { ctl_.SetDataPlaceRec(Place); }
    void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) override {
        ctl_.InitDataListRec(Row, Folder);
    }
    void GetDataListRecord(byte Mode, TDataSentakuRec& Row, std::int32_t ReportErrors) override {
        ctl_.GetDataListRecord(Mode, Row, ReportErrors);
    }
    bool UpdateDataListRecord(const TDataSentakuRec& Row, std::int32_t Shared, byte ReportErrors) override {
        return ctl_.UpdateDataListRecord(Row, Shared, ReportErrors);
    }
    bool ConvLocalPathToSharePath(const std::string& LocalFolder, std::string& SharedPath, std::int32_t& NetDrive,
                                  std::int32_t& KyoyuLock) override {
        return ctl_.ConvLocalPathToSharePath(LocalFolder, SharedPath, NetDrive, KyoyuLock);
    }
    std::int32_t GetKyoyuDataListRecord(const std::string& LocalFolder, TDataSentakuRec& Row) override {
        return ctl_.GetKyoyuDataListRecord(LocalFolder, Row);
    }
    // The caller's row stays as it was; the control works on a copy.
    std::int32_t KyoyuDataDown(const TDataSentakuRec& Row, std::int32_t Quiet) override {
        TDataSentakuRec work = Row;
        return ctl_.KyoyuDataDown(work, Quiet);
    }
    std::int32_t KyoyuDataUp(const TDataSentakuRec& Row, std::int32_t Quiet) override {
        TDataSentakuRec work = Row;
        return ctl_.KyoyuDataUp(work, Quiet);
    }

private:
    TDataSentakuListCtl ctl_;
};

} // namespace zr
