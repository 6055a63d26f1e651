// The catalogue control and the data communication as the wizard reaches them through the data
// layer's interfaces, for the services whose owners have not installed their own.
#include "app/AppStartup.h"

#include "data/uAccServices.h"
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuWorkers.h"

namespace zr::app {

namespace {

// The data-set selection subsystem's catalogue control. Fetching and storing back shared data is not
// offered by it yet: both say so and report that nothing was done.
class CatalogueControl : public IDataSentakuListCtl {
public:
    void SetConnectMode(byte Mode) override { ctl_.SetConnectMode(Mode); }
    void SetDataPlaceRec(std::int32_t Place) override { ctl_.SetDataPlaceRec(Place); }
    void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) override { ctl_.InitDataListRec(Row, Folder); }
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
    std::int32_t KyoyuDataDown(const TDataSentakuRec&, std::int32_t) override {
        ShowNotAvailableYet("共有データの取得");
        return -1;
    }
    std::int32_t KyoyuDataUp(const TDataSentakuRec&, std::int32_t) override {
        ShowNotAvailableYet("共有データの保管");
        return -1;
    }

private:
    TDataSentakuListCtl ctl_;
};

} // namespace

void WireWizardServices() {
    if (!CreateDataSentakuListCtl)
        CreateDataSentakuListCtl = [] { return std::make_unique<CatalogueControl>(); };
    if (!CreateDataTusin)
        CreateDataTusin = [] { return DataSentakuCompanions().DataTusin(); };
}

} // namespace zr::app
