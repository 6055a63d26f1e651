#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "dbupdate/DbUpdateBox.h"
#include "ui/PerfectGrid.h"
#include "platform/uiservice.h"

#include <memory>

namespace zr {

TDbUpdateCheckBox::TDbUpdateCheckBox() : box_(std::make_unique<TDbUpdateBox>()) {}

TDbUpdateCheckBox::~TDbUpdateCheckBox() = default;

void TDbUpdateCheckBox::CheckDbUpdate(std::int32_t Mode, const std::string& Version) {
    box_->CheckDbUpdate(static_cast<std::uint8_t>(Mode), Version);
}

std::int32_t TDbUpdateCheckBox::UpdateNeeded() const {
    return box_->UpdateNeeded ? 1 : 0;
}

void ShowNotAvailableYet(const std::string& What) {
    ui().messageBox(MsgDlgType::Information, What.empty() ? kNotAvailableYetText : "［" + What + "］" + kNotAvailableYetText,
                    mbOK);
}

// ---- the data-set information object behind the dialog ----
TDataSentakuInfoAdapter::TDataSentakuInfoAdapter() : info_(std::make_unique<TDataInfomation>()) {}
TDataSentakuInfoAdapter::~TDataSentakuInfoAdapter() = default;
void TDataSentakuInfoAdapter::SetDataPlaceKbn(byte Kbn) { info_->SetDataPlaceKbn(Kbn); }
bool TDataSentakuInfoAdapter::ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) {
    return info_->ReadDataInfo(Folder, Rec) == 1;
}
void TDataSentakuInfoAdapter::ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) {
    info_->ReadIniFile(Host, Folder, Rec);
}
std::int32_t TDataSentakuInfoAdapter::GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) {
    return info_->GetDataInfoRecByPath(Folder, Rec);
}
void TDataSentakuInfoAdapter::ClearDataInfoRec(TDataInfomationRec& Rec) { TDataInfomation::ClearDataInfoRec(Rec); }
void TDataSentakuInfoAdapter::WriteDataStatus(const std::string& Folder, std::int32_t Status) {
    info_->WriteDataStatus(Folder, static_cast<byte>(Status));
}
void TDataSentakuInfoAdapter::WriteShareStatus(const std::string& Folder, std::int32_t Status) {
    info_->WriteShareStatus(Folder, static_cast<byte>(Status));
}
void TDataSentakuInfoAdapter::WriteIniFile(const std::string& Folder, const std::string& Section,
                                           const TDataInfomationRec& Rec) {
    info_->WriteIniFile(Folder, Section, Rec);
}
void TDataSentakuInfoAdapter::WriteIniValue(const std::string& Folder, const std::string& Section, std::int32_t Delete,
                                            const std::string& Value, const std::string& Key) {
    info_->WriteIniValue(Folder, Section, Key, TAccValue::Text(Value), Delete != 0);
}
bool TDataSentakuInfoAdapter::UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                                   const TDataInfomationRec& Rec) {
    TDataInfomationRec written = Rec;
    return info_->UpdateDataInfomation(Host, Folder, written);
}
bool TDataSentakuInfoAdapter::IsDataPasswordAuth(const std::string& Folder) {
    return info_->IsDataPasswordAuth(Folder);
}
bool TDataSentakuInfoAdapter::IsDataSiyouKengen(const std::string& Folder) { return info_->IsDataSiyouKengen(Folder); }

// ---- stand-ins ----
std::int32_t TTusinSetteiStandIn::CloudShareSettei(const std::string&) {
    ShowNotAvailableYet("クラウドシェアの設定");
    return 9;
}

void TDataSentakuWorkersStandIn::DataCopyPaste(TDataSentakuBox&) { ShowNotAvailableYet("コピー"); }
void TDataSentakuWorkersStandIn::DataCreate(TDataSentakuBox&) { ShowNotAvailableYet("新規作成"); }
void TDataSentakuWorkersStandIn::BunsanDataAdd(TDataSentakuBox&) { ShowNotAvailableYet("分散追加"); }
void TDataSentakuWorkersStandIn::DataTakeOut(TDataSentakuBox&) { ShowNotAvailableYet("持ち出し"); }
void TDataSentakuWorkersStandIn::KyoyuDataUnassign(TDataSentakuBox&) { ShowNotAvailableYet("割当解除"); }
void TDataSentakuWorkersStandIn::DataAreaAdd(TDataSentakuBox&) { ShowNotAvailableYet("領域追加"); }
void TDataSentakuWorkersStandIn::DataDelete(TDataSentakuBox&) { ShowNotAvailableYet("ﾃﾞｰﾀ削除"); }
std::int32_t TDataSentakuWorkersStandIn::DataHozon(TDataSentakuBox&, const std::string&) {
    ShowNotAvailableYet("保存");
    return 0;
}
std::int32_t TDataSentakuWorkersStandIn::DataFukugen(TDataSentakuBox&, const std::string&) {
    ShowNotAvailableYet("復元");
    return -1;
}
// The F8 print of the list as shown (the search applies); this worker is no stand-in any more.
void TDataSentakuWorkersStandIn::DataListPrint(TDataSentakuBox& Box) {
    ListPrintRequest request = DataListPrintRequest();
    request.Owner = &Box;
    request.ListEmpty = !Box.PerfectGrid1 || Box.PerfectGrid1->Rows() == 0;
    request.Rows = &Box.DataList;
    request.DispRows = &Box.DispList;
    RunListPrint(request);
}

} // namespace zr
