#include "app/CompositionRoot.h"

#include "app/WizardServices.h"
#include "comm/z5DataTusinCloudShare.h"
#include "data/uAccBackup.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5DataSyosaiInfo.h"
#include "datasets/z5DataPlaceMan.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/caller_link.h"
#include "platform/service.h"
#include "platform/uiservice.h"
#include "platform/uiservice_journal.h"
#include "print/QuillmarPrint.h"
#include "ui/FormsUiService.h"
#include "ui/KikanSetup.h"
#include "ui/SDIDatabase.h"
#include "ui/z5HtmlHelp.h"

#include <memory>

namespace zr::app {

namespace {

// The forms' re-reading of the open data set's information: the data module's information read.
class DataModuleAccInfoReader : public IAccInfoReader {
public:
    void ReadAccInfo() override {
        if (DM)
            DM->fnGetAccInfo();
    }
};

} // namespace

void InstallServices() {
    // Platform: boxes and file dialogs, the calling program's window.
    Service<UiService>::install(WithBoxJournal(std::make_unique<FormsUiService>()));
    Service<CallerLink>::install(std::make_unique<X11CallerLink>());
    Service<IPrintRuns>::install(std::make_unique<TQuillmarRuns>());

    // Data layer: how a database error ends the program, how a finished backup is put in place, the
    // data-set information object, the catalogue control and the data communication.
    Service<uAccFunction::IIBErrorEnding>::install(std::make_unique<uAccFunction::TLeaveEventLoopsEnding>());
    Service<uAccBackup::IBackupRename>::install(std::make_unique<uAccBackup::TStdRename>());
    Service<Maker<IDataInfomation>>::install(makerOf<IDataInfomation, TDataInfomation>());
    Service<Maker<IDataSentakuListCtl>>::install(makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
    // The one data communication factory of the wizard and the selection dialogs.
    InstallDataTusin();

    // Framework forms: the information re-read on first show, the period panels set up from the open
    // data set, and the browser. The forms keep their sizes and history through the data module's
    // connections (no TBSDIDatabase of another store).
    Service<IAccInfoReader>::install(std::make_unique<DataModuleAccInfoReader>());
    Service<IKikanSetup>::install(std::make_unique<TKikanSetup>());
    Service<IHyperlinkNavigator>::install(std::make_unique<TDesktopNavigator>());

    // The selection dialog's companions: the update check, data-set information, details, shared-data
    // selection and data places dialogs, the communication settings and the workers behind F2 to F8.
    Service<Maker<IDbUpdateCheck>>::install(makerOf<IDbUpdateCheck, TDbUpdateCheckBox>());
    Service<Maker<IDataSentakuInfo>>::install(makerOf<IDataSentakuInfo, TDataSentakuInfoAdapter>());
    Service<Maker<IDataSyosaiInfoBox>>::install(makerOf<IDataSyosaiInfoBox, TDataSyosaiInfoBox>());
    Service<Maker<IServerSentakuBox>>::install(makerOf<IServerSentakuBox, TServerSentakuBox>());
    Service<Maker<IServerSentakuWorkers>>::install(makerOf<IServerSentakuWorkers, TServerSentakuWorkers>());
    Service<Maker<IDataPlaceBox>>::install(makerOf<IDataPlaceBox, TDataPlaceBox>());
    Service<Maker<ITusinSettei>>::install(makerOf<ITusinSettei, TTusinSetteiBox>());
    Service<Maker<IDataSentakuActions>>::install(makerOf<IDataSentakuActions, TDataSentakuActions>());

    // The wizard's main form: the halt of its start-up, the login of its first show and its export object.
    Service<IStartupHalt>::install(std::make_unique<TThrowStartupHalt>());
    Service<ILogonDialog>::install(std::make_unique<TLogonBoxDialog>());
    Service<IExportFactory>::install(std::make_unique<TExportFactory>());
}

} // namespace zr::app
