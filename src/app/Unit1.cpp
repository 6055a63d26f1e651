// The wizard's pages, page checks and summary, the export run, and the choice, fetch and release of
// the data set.
#include "app/Unit1.h"
#include "ui_Unit1.h"

#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"

#include <QTableWidget>

namespace zr {

// Binds the member control pointers before FormCreate runs, so the creation handler works on
// controls that already exist.
TForm1::TForm1(const std::vector<std::string>& Args, const std::string& ExeFile, QWidget* parent)
    : QWidget(parent), Args(Args), ExeFileName(ExeFile), ui_(std::make_unique<Ui::TForm1>()) {
    setupControls();
    FormCreate();
}

// FormDestroy runs in the destructor body, while ui_ and every control it owns are still alive;
// members are destroyed only after this body returns.
TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::setupControls() {
    // setupUi has to come first, because each pointer below is read from the freshly built ui_.
    ui_->setupUi(this);
    Wizard1 = ui_->Wizard1;
    Bevel1 = ui_->Bevel1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    btnCancel = ui_->btnCancel;
    Memo1a = ui_->Memo1a;
    Memo1b = ui_->Memo1b;
    Label2a = ui_->Label2a;
    btnDataSentaku = ui_->btnDataSentaku;
    listDataInfo = ui_->listDataInfo;
    Label2c = ui_->Label2c;
    Label4a = ui_->Label4a;
    GroupBox4a = ui_->GroupBox4a;
    Edit4a = ui_->Edit4a;
    BitBtn4a = ui_->BitBtn4a;
    Label4b = ui_->Label4b;
    Memo5a = ui_->Memo5a;
    Memo5b = ui_->Memo5b;
    // The progress dialog is parented to the form, so Qt frees it together with the form.
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
}

void TForm1::Wizard1NextClicking(QObject*, bool, bool& AllowChange) {
    // Refusing the change here makes TxWizard::Next return at once: the page stays where it is and
    // OnNextClick is not called.
    AllowChange = false;
}
void TForm1::Wizard1PageChanged(QObject*) {}
void TForm1::btnDataSentakuClick() {}
void TForm1::BitBtn4aClick() {}
bool TForm1::CheckSelectedData() {
    return false;
}
void TForm1::MakeSummary() {}
void TForm1::LoadRendoSettings() {}
void TForm1::SaveRendoSettings() {}
std::vector<std::string> TForm1::DataInfoLines() const {
    return {};
}
bool TForm1::DataInfoEmpty() const {
    return true;
}
void TForm1::ClearDataInfo() {}
void TForm1::AddDataInfo(const std::string&, const std::string&) {}
void TForm1::Wizard1NextClick(QObject*, bool) {}
std::int32_t TForm1::RunExport() {
    return 4;
}
bool TForm1::SelectData(std::int32_t, bool) {
    return false;
}
std::int32_t TForm1::FetchData() {
    return 1;
}
std::int32_t TForm1::ReleaseData() {
    return 1;
}
std::int32_t TForm1::FetchSharedData(std::int32_t) {
    return 1;
}
std::int32_t TForm1::StoreSharedData(std::int32_t) {
    return 1;
}
std::int32_t TForm1::CloudShareExchange(bool) {
    return 1;
}
std::string TForm1::SelectionParams(std::int32_t) const {
    return {};
}
bool TForm1::askQuestion(const std::vector<std::string>&) {
    return false;
}
void TForm1::showInfoBox(const std::vector<std::string>&) {}
void TForm1::startProgress(const std::string&, const std::string&) {}
void TForm1::closeProgress() {}
// Dereferences DataListCtl, so it must be set before this is called.
IDataSentakuListCtl& TForm1::listCtl() {
    return *DataListCtl;
}
void TForm1::closeDataDatabase() {}

bool SetCloudDataLock(bool) {
    return false;
}

} // namespace zr
