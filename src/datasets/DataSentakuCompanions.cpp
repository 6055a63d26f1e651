// The companions the selection dialog is given (DataSentakuCompanions.h) and the plain parts its
// actions and the data-set runs share.
#include "datasets/DataSentakuCompanions.h"

#include "comm/z5TusinSettei.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "datasets/DataSentakuBoxRows.h"
#include "dbupdate/DbUpdateBox.h"
#include "platform/paths.h"

#include <QSysInfo>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace zr {

// The update box is made with the check object and lives exactly as long as it.
TDbUpdateCheckBox::TDbUpdateCheckBox() : box_(std::make_unique<TDbUpdateBox>()) {}

TDbUpdateCheckBox::~TDbUpdateCheckBox() = default;

void TDbUpdateCheckBox::CheckDbUpdate(std::int32_t Mode, const std::string& Version) {
    // Mode is narrowed to one byte: 0 and 1 pass unchanged, while 256 would become 0.
    box_->CheckDbUpdate(static_cast<std::uint8_t>(Mode), Version);
}

std::int32_t TDbUpdateCheckBox::UpdateNeeded() const {
    return box_->UpdateNeeded ? 1 : 0;
}

// ---- the data-set information object behind the dialog ----
TDataSentakuInfoAdapter::TDataSentakuInfoAdapter() : info_(std::make_unique<TDataInfomation>()) {}
TDataSentakuInfoAdapter::~TDataSentakuInfoAdapter() = default;
void TDataSentakuInfoAdapter::SetDataPlaceKbn(byte Kbn) { info_->SetDataPlaceKbn(Kbn); }
bool TDataSentakuInfoAdapter::ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) {
    // Only the information object's answer 1 counts as read.
    return info_->ReadDataInfo(Folder, Rec) == 1;
}
void TDataSentakuInfoAdapter::ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec) {
    info_->ReadIniFile(Host, Folder, Rec);
}
void TDataSentakuInfoAdapter::UpdateIniFile(const std::string& Folder, const std::string& Section) {
    info_->UpdateIniFile(Folder, Section);
}
std::int32_t TDataSentakuInfoAdapter::GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) {
    return info_->GetDataInfoRecByPath(Folder, Rec);
}
void TDataSentakuInfoAdapter::ClearDataInfoRec(TDataInfomationRec& Rec) { TDataInfomation::ClearDataInfoRec(Rec); }
void TDataSentakuInfoAdapter::WriteDataStatus(const std::string& Folder, std::int32_t Status) {
    // Status is narrowed to a byte, so only values 0 to 255 pass unchanged.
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
    // The interface gives Delete, Value, Key. The object takes Key before the value, which is
    // wrapped as text, and any non-zero Delete becomes true.
    info_->WriteIniValue(Folder, Section, Key, TAccValue::Text(Value), Delete != 0);
}
void TDataSentakuInfoAdapter::WriteServerIniFile(const std::string& Folder, const std::string& Section,
                                                 const TDataInfomationRec& Rec,
                                                 const std::vector<IniFile::KeyChange>& Status) {
    info_->WriteServerIniFile(Folder, Section, Rec, Status);
}
bool TDataSentakuInfoAdapter::UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                                   const TDataInfomationRec& Rec) {
    // A copy is handed over so that whatever the object does to its record never reaches the
    // caller's const Rec.
    TDataInfomationRec written = Rec;
    return info_->UpdateDataInfomation(Host, Folder, written);
}
bool TDataSentakuInfoAdapter::IsDataPasswordAuth(const std::string& Folder) {
    return info_->IsDataPasswordAuth(Folder);
}
bool TDataSentakuInfoAdapter::IsDataSiyouKengen(const std::string& Folder) { return info_->IsDataSiyouKengen(Folder); }

// ---- the communication settings dialog ----
std::int32_t TTusinSetteiBox::CloudShareSettei(const std::string& Folder) {
    // The form is made on first use with the owner as parent. Since QPointer turns null once the
    // form is destroyed, the next call makes a new one.
    if (!form_)
        form_ = new TfrmTusinSettei(owner_);
    return form_->CloudShareSettei(Folder);
}
// Before any form exists, AreaNo answers 0 and AreaEmpty false.
std::int32_t TTusinSetteiBox::AreaNo() const { return form_ ? form_->FNewCloudLine : 0; }
bool TTusinSetteiBox::AreaEmpty() const { return form_ && form_->FCloudSend; }

namespace hozon {

bool IsTempFolder(const std::string& Folder, const std::string& TempFolder) {
    // A folder blank after trimming, or an empty temp folder, is never the temp folder.
    if (uAccFunction::TrimZenkaku(Folder).empty() || TempFolder.empty())
        return false;
    const auto normal = [](const std::string& path) {
        return std::filesystem::path(uAccFunction2::ExcludeLastDelimiter(path)).lexically_normal().string();
    };
    // For example, "/data/x/../temp/" normalizes to "/data/temp" and then matches "/DATA/temp",
    // since sameFolder ignores ASCII case.
    return sentakurows::sameFolder(normal(Folder), normal(TempFolder));
}

} // namespace hozon

namespace fukugen {

// For example, BackupWorkFolder "/srv/work/", login code 1203, host "pc1" and process 4711 give
// "/srv/work/1203-pc1-4711".
std::string ServerWorkFolder() {
    // Two instances of one operator each have their own: the login code, this computer and the process.
    return uAccFunction2::ExcludeLastDelimiter(SysDef.BackupWorkFolder) + "/" + std::to_string(SysDef.LoginCode) +
           "-" + QSysInfo::machineHostName().toStdString() + "-" + std::to_string(::getpid());
}

std::string LocalWorkFolder() { return paths::privateWorkDir(); }

} // namespace fukugen

void TakeDataSetValues(TDataListRec& Row, const TDataInfomationRec& Info) {
    Row.DATACODE = Info.CODE;
    Row.ENTTEXT = Info.DATALISTNAME;
    Row.DISPNAME = Info.DATALISTNAME;
    Row.UPDATE_LOCK = Info.UPDATE_LOCK;
    Row.READ_ONLY = Info.READ_ONLY;
    Row.GASSAN = Info.GASSANKBN;
    Row.CLOUD = Info.CLOUD_SHARE;
    // Every field of the row not named above keeps its value.
    Row.DATA_STATUS = 0;
}

namespace shinki {

// For example, Folder "/d/a", Rec 3 and WindowId 42 give
// "DataPath=/d/a\rDataListRec=3\rPHandle=42".
std::string WizardParams(const std::string& Folder, std::int32_t Rec, std::uint64_t WindowId) {
    return "DataPath=" + Folder + "\rDataListRec=" + std::to_string(Rec) + "\rPHandle=" + std::to_string(WindowId);
}

} // namespace shinki

} // namespace zr
