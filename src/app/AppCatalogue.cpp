// The catalogue control and the data communication as the wizard reaches them through the data
// layer's interfaces, for the services whose owners have not installed their own.
#include "app/AppStartup.h"

#include "data/uAccServices.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuWorkers.h"

namespace zr::app {

void WireWizardServices() {
    if (!CreateDataSentakuListCtl)
        InstallDataSentakuListCtl();
    if (!CreateDataTusin)
        CreateDataTusin = [] { return DataSentakuCompanions().DataTusin(); };
}

} // namespace zr::app
