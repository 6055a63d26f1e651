#include "datasets/DataSetRestoreRun.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccDM.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5GassanSyori.h"
#include "platform/atomic_file.h"
#include "platform/log.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace zr {

namespace {

constexpr const char* kRestorePrepareFailed = "復元したデータの設定に失敗しました。";

// The restore's copies in this computer's work folder; what cannot go is left to the next run.
void removeRestoreWorkCopies(const std::string& Temp) {
    for (const std::string& name : {BackupFileName, DataDbFileName, std::string("vqacc.ini")}) {
        std::error_code ec;
        std::filesystem::remove(Temp + "/" + name, ec);
    }
}

// The combined-data settings into the database File itself (Host "" this computer's engine), through
// the data module's data-set connection, which is dropped afterwards; errors are passed on.
void writeRestoredGassanSetting(const std::string& Host, const std::string& File, byte Kind, std::int32_t Count) {
    if (!DM)
        return;
    try {
        DM->AccDatConnectFile(Host, File);
        gassan::PutSetting(Kind, Count);
    } catch (...) {
        DM->IBDatabaseDAT.disconnect();
        throw;
    }
    DM->IBDatabaseDAT.disconnect();
}

// Writes into a restored database, still under its work name, what the restore changes in it: no
// cloud-share area (a copy never shares its source's), the combined-data settings when the rule gives
// them, and its information written back as the catalogue will show it. A failure fails the restore.
void prepareRestoredFile(const std::string& Host, const std::string& File,
                         std::optional<sentakurules::GassanSetting> Gassan) {
    if (!TCloudShareIO().ClearSettingOfFile(Host, File))
        throw std::runtime_error(kRestorePrepareFailed);
    if (Gassan)
        writeRestoredGassanSetting(Host, File, static_cast<byte>(Gassan->Kind), Gassan->Count);
    TDataInfomation info;
    TDataInfomationRec restored;
    if (info.GetDataInfoRecOfFile(Host, File, restored) != 1 || !info.UpdateDataInfomationOfFile(Host, File, restored))
        throw std::runtime_error(kRestorePrepareFailed);
}

bool restoreFolderExists(const std::string& Folder) {
    std::error_code ec;
    return std::filesystem::is_directory(Folder, ec);
}

} // namespace

TFailureBox DataSetRestoreFailureBox(TDataSetRestoreFailure failure, const TErrInfomation& error) {
    switch (failure) {
    case TDataSetRestoreFailure::NoBackup:
        return {MsgDlgType::Information,
                "この場所には、バックアップファイル(" + std::string(BackupFileName) + ")がありませんでした。", mbOK};
    case TDataSetRestoreFailure::InUse: return {MsgDlgType::Information, fukugen::kInUseRefusal, mbOK};
    case TDataSetRestoreFailure::CopyFailed:
        return {MsgDlgType::Information, "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。", mbOK};
    case TDataSetRestoreFailure::Trial:
    case TDataSetRestoreFailure::Restore:
        return {MsgDlgType::Warning, error.Message + "\r" + error.Detail, mbYes};
    case TDataSetRestoreFailure::None:
    case TDataSetRestoreFailure::Refused: break;
    }
    return {MsgDlgType::Information, "", mbOK};
}

// What one restore carries from step to step.
struct TDataSetRestoreRun::State {
    std::string ServerWork;         // the trial's folder on the server (location modes 1 and 2)
    bool ServerWorkMade = false;
    std::string Backup;             // the file restored: the copy in the work folder or the data set's own
    TBackupRestoreThread Info{true};  // the backup's information, when read
    bool InfoRead = false;
    bool TargetHeld = false;        // the target folder held a database before
    TDataInfomationRec TargetInfo;  // the target's own information, read before the row was held
    bool TargetRead = false;
    std::string CollatedCompany;    // the company the comparison read; empty when none ran
    bool MembersGo = false;         // a combined target loses its members with this restore
    bool IntentWritten = false;
    std::string RowIntentFolder, RowIntentName;   // where the row's intent lies; empty while none does
    // The data set on this computer is this restore's from "復元中" to its end; null while another
    // process writes it (refused: its state and intent stay that process's).
    std::unique_ptr<TDataSetWrite> Write;
    bool Refused = false;
};

TDataSetRestoreRun::TDataSetRestoreRun(TDataSetRestoreRow row, IDataSentakuInfo& info, IDataSetRestoreHost& host,
                                       TProgressSink& progress, TBackupRunner runBackup)
    : Row(std::move(row)), info_(info), host_(host), progress_(progress), runBackup_(std::move(runBackup)) {}

TDataSetRestoreRun::~TDataSetRestoreRun() = default;

TDataSetRestoreFailure TDataSetRestoreRun::Run() {
    if (!(DM && DM->FExist(Row.Source + "/" + BackupFileName, Row.Location)))
        return failed(TDataSetRestoreFailure::NoBackup);
    s_ = std::make_unique<State>();
    // From here on every way out releases the data set and closes the progress window.
    struct End {
        TDataSetRestoreRun& run;
        ~End() {
            try {
                run.end();
            } catch (const std::exception& e) {
                logPassedOver(lcData(), "end of the restore", e);
            }
        }
    } end{*this};
    progress_.step(0, TStepState::Running);
    readTarget();
    host_.Hold();
    // A failure's box is shown inside the run's scope: the data set still says "復元中", the row is still
    // held and the progress window up until it is answered.
    return failed(steps());
}

TDataSetRestoreFailure TDataSetRestoreRun::failed(TDataSetRestoreFailure Failure) {
    if (const TFailureBox box = DataSetRestoreFailureBox(Failure, error_); !box.Text.empty())
        host_.Failed(box);
    return Failure;
}

// Client/server work: once the row is held it reads as a lock from the catalogue alone, so the target's
// own information (its journal counts for the collation) is read before, its status file rewritten from
// the data set first.
void TDataSetRestoreRun::readTarget() {
    if (!(Row.Mode == 1 || Row.Mode == 2) || !DM->FExist(Row.Folder + "/" + DataDbFileName, Row.Mode))
        return;
    info_.ClearDataInfoRec(s_->TargetInfo);
    info_.UpdateIniFile(Row.Folder, "");
    info_.ReadDataInfo(Row.Folder, s_->TargetInfo);
    s_->TargetRead = true;
}

TDataSetRestoreFailure TDataSetRestoreRun::steps() {
    if (!backup())
        return TDataSetRestoreFailure::CopyFailed;
    s_->TargetHeld = DM->FExist(Row.Folder + "/" + DataDbFileName, Row.Mode);
    // The server work folder has served the checks; a refusal ends here.
    TDataSetRestoreFailure checked = TDataSetRestoreFailure::Refused;
    if (Row.Damaged) {
        progress_.close();
        if (host_.ConfirmDamaged())
            checked = TDataSetRestoreFailure::None;
    } else {
        checked = checks();
    }
    removeServerWork();
    if (checked != TDataSetRestoreFailure::None)
        return checked;
    progress_.step(2, TStepState::Running);
    if (Row.Mode == cmStandAlone) {
        s_->Write = TDataSetWrite::Take(cmStandAlone, Row.Folder + "/" + DataDbFileName);
        s_->Refused = !s_->Write;
        // Its state, intents and books stay the other process's.
        if (s_->Refused)
            return TDataSetRestoreFailure::InUse;
    }
    prepareTarget();
    if (!restore())
        return TDataSetRestoreFailure::Restore;
    takeRestored();
    progress_.step(2, TStepState::Done);
    return TDataSetRestoreFailure::None;
}

// The backup to restore. A place of this computer gives a copy in the work folder with its trailer read
// and cut off (the user's file is only read); the data set's own place on the server gives its own
// backup and the server work folder for a trial. False: the copy failed.
bool TDataSetRestoreRun::backup() {
    const std::string temp = fukugen::LocalWorkFolder();
    removeRestoreWorkCopies(temp);
    const std::string sourceBackup = Row.Source + "/" + BackupFileName;
    if (Row.Location != 0) {
        // A leftover of a cut-off run would refuse the trial restore's database: start afresh.
        s_->ServerWork = fukugen::ServerWorkFolder();
        // Named in this process's own work folder first: a kill leaves the next start the name to sweep.
        writeFileAtomically(fukugen::LocalWorkFolder() + "/" + TDM::ServerWorkNote, s_->ServerWork + "\n");
        if (DM->DExist(s_->ServerWork, Row.Location))
            DM->RmDir(s_->ServerWork, Row.Location, false);
        DM->MkDir(s_->ServerWork, Row.Location);
        s_->ServerWorkMade = true;
        s_->Backup = sourceBackup;
        return true;
    }
    s_->Backup = temp + "/" + BackupFileName;
    std::error_code ec;
    if (!std::filesystem::copy_file(sourceBackup, s_->Backup, std::filesystem::copy_options::overwrite_existing, ec))
        return false;
    s_->InfoRead = s_->Info.ReadBackupInfo(s_->Backup, true);
    return true;
}

// The combined-kind and collation checks against the data set in place: None, Refused, or Trial when
// the trial restore failed (its error kept).
TDataSetRestoreFailure TDataSetRestoreRun::checks() {
    host_.ResetSource();
    if (!s_->TargetHeld)
        return TDataSetRestoreFailure::None;
    progress_.step(1, TStepState::Running);
    TDataInfomationRec src;
    info_.ClearDataInfoRec(src);
    if (s_->InfoRead) {
        const TBackupRestoreThread& info = s_->Info;
        src.SHOUGOU = info.SHOUGOU;
        src.KISHU = info.KISHU;
        src.KIMATU = info.KIMATU;
        src.SIWAKE = info.SIWAKE;
        src.TOTALSIWAKE = info.TOTALSIWAKE;
        src.VERSION2 = info.DATAVARSION;
        src.GASSANKBN = static_cast<byte>(info.GASSAN);
        src.USEMYNUMBER = info.USEMYNUMBER;
    } else if (!trial(src)) {
        return TDataSetRestoreFailure::Trial;
    }
    const bool accepted = host_.Collate(src, s_->TargetRead ? &s_->TargetInfo : nullptr);
    s_->CollatedCompany = src.SHOUGOU;
    return accepted ? TDataSetRestoreFailure::None : TDataSetRestoreFailure::Refused;
}

// Without a trailer: the backup restored on trial into the work folder and its information read there;
// False when the trial failed (its error kept). A place of this computer is restored with this
// computer's engine into its own work folder, also in client/server work, and read there.
bool TDataSetRestoreRun::trial(TDataInfomationRec& Src) {
    const std::string folder = Row.Location == 0 ? fukugen::LocalWorkFolder() : s_->ServerWork;
    const std::string host = Row.Location == 0 ? std::string() : Row.Host;
    TBackupRestoreThread trial(true);
    trial.Mode = 1;
    trial.RemoteMode = 0;
    trial.HostName = host;
    trial.DatabaseFile = folder + "/" + DataDbFileName;
    trial.BackupFile = s_->Backup;
    trial.MyNumberCheck = 0;
    runBackup_(trial);
    if (trial.ResultOK != 1) {
        error_ = trial.ErrInfo;
        return false;
    }
    TDataInfomation().GetDataInfoRecOfFile(host, trial.DatabaseFile, Src);
    // What the trial read is the backup's information for the real restore too (its My Number use
    // above all), as a trailer's would be.
    TBackupRestoreThread& info = s_->Info;
    info.SHOUGOU = Src.SHOUGOU;
    info.KISHU = Src.KISHU;
    info.KIMATU = Src.KIMATU;
    info.SIWAKE = Src.SIWAKE;
    info.TOTALSIWAKE = Src.TOTALSIWAKE;
    info.DATAVARSION = Src.VERSION2;
    info.GASSAN = Src.GASSANKBN;
    info.USEMYNUMBER = Src.USEMYNUMBER;
    s_->InfoRead = true;
    return true;
}

// The target folder in state "復元中"; the members of a combined target whose company changes go only
// once the new database stands, and an intent lets the start-up finish that after a kill.
void TDataSetRestoreRun::prepareTarget() {
    s_->MembersGo = Row.Mode == cmStandAlone && Row.Entry && (Row.EntryKind == 1 || Row.EntryKind == 2) &&
                    Row.EntryCompany != s_->CollatedCompany;
    if (!DM->DExist(Row.Folder, Row.Mode))
        DM->MkDir(Row.Folder, Row.Mode);
    info_.WriteDataStatus(Row.Folder, 5);
    if (!s_->MembersGo)
        return;
    dataswap::TMembersIntent intent{s_->CollatedCompany, Row.EntryRec, {}};
    for (const std::string& m : Row.Members)
        intent.Members.push_back(uAccFunction2::ExcludeLastDelimiter(m));
    dataswap::WriteMembersIntent(Row.Folder, intent);
    s_->IntentWritten = true;
}

// The restore itself; the new database is prepared under its work name before it takes the target's
// place. False when the run failed (its error kept).
bool TDataSetRestoreRun::restore() {
    const bool clientServer = Row.Mode == 1 || Row.Mode == 2;
    const auto gassan = sentakurules::GassanSettingFor(Row.Mode, host_.SourceKind(), Row.ShownKind,
                                                       s_->MembersGo || !Row.Entry ? 0 : Row.MemberCount);
    TBackupRestoreThread t(true);
    if (s_->InfoRead) {
        const TBackupRestoreThread& info = s_->Info;
        t.SHOUGOU = info.SHOUGOU;
        t.KISHU = info.KISHU;
        t.KIMATU = info.KIMATU;
        t.SIWAKE = info.SIWAKE;
        t.TOTALSIWAKE = info.TOTALSIWAKE;
        t.DATAVARSION = info.DATAVARSION;
        t.GASSAN = info.GASSAN;
        t.USEMYNUMBER = info.USEMYNUMBER;
    }
    t.ProcName = "データ選択";
    t.Mode = 1;
    t.RemoteMode = clientServer && Row.Location == 0 ? 1 : 0;
    t.HostName = Row.Host;
    t.DatabaseFile = Row.Folder + "/" + DataDbFileName;
    t.BackupFile = s_->Backup;
    t.ReplaceMode = 1;
    t.AskInclude = 1;
    t.WithMyNumber = 1;
    t.PrepareRestored = [gassan](const std::string& Host, const std::string& File) {
        prepareRestoredFile(Host, File, gassan);
    };
    writeRowIntent();
    runBackup_(t);
    if (t.ResultOK != 1) {
        // The data set in place stays, and the row that names it.
        dropRowIntent();
        error_ = t.ErrInfo;
        return false;
    }
    if (s_->MembersGo) {
        host_.MembersGone();
        dataswap::DropIntent(Row.Folder, dataswap::kMembersIntent);
        s_->IntentWritten = false;
    }
    return true;
}

// Once the new database stands the status file's summary takes the restored data set's values (its own
// information went into it before), then the dialog's record and row.
void TDataSetRestoreRun::takeRestored() {
    TDataInfomationRec restored;
    const bool read = info_.GetDataInfoRecByPath(Row.Folder, restored) == 1;
    // The database was prepared before it took the place; the status file's summary still describes the
    // data set it replaced.
    if (Row.Mode == cmStandAlone)
        info_.UpdateIniFile(Row.Folder, "DATAINFO");
    else if (read)   // a status file on the server, free as the stand-alone restore leaves its own
        info_.WriteServerIniFile(Row.Folder, "DATAINFO", restored,
                                 {{"STATUS", "1"}, {"OPCODE", std::nullopt}, {"OPERATOR", std::nullopt}});
    host_.Restored(restored, s_->TargetHeld);
}

// The database file cannot carry the intent: on this computer it lies beside it, for a data set on the
// server in this computer's data root; either way from just before the restore, so that whichever
// database stands after a kill, the next start writes the row from it.
void TDataSetRestoreRun::writeRowIntent() {
    if (Row.RowIntent.Folder.empty())
        return;
    const bool here = Row.RowIntent.Host.empty();
    s_->RowIntentFolder = here ? Row.Folder : rowintent::ServerIntentFolder();
    s_->RowIntentName = here ? std::string(rowintent::kRowIntent) : rowintent::ServerIntentName(Row.RowIntent);
    rowintent::WriteRowIntent(s_->RowIntentFolder, s_->RowIntentName, Row.RowIntent);
}

void TDataSetRestoreRun::dropRowIntent() {
    if (s_->RowIntentFolder.empty())
        return;
    rowintent::DropRowIntent(s_->RowIntentFolder, s_->RowIntentName);
    s_->RowIntentFolder.clear();
}

void TDataSetRestoreRun::removeServerWork() {
    if (s_->ServerWorkMade && DM->DExist(s_->ServerWork, Row.Location))
        DM->RmDir(s_->ServerWork, Row.Location, false);
    s_->ServerWorkMade = false;
}

void TDataSetRestoreRun::end() {
    removeServerWork();
    // The release writes the row again: the intent stays until it has, so a kill before that still
    // leaves the next start to write the row from the database that stands.
    host_.Release();
    dropRowIntent();
    if (s_->IntentWritten)
        dataswap::DropIntent(Row.Folder, dataswap::kMembersIntent);
    removeRestoreWorkCopies(fukugen::LocalWorkFolder());
    progress_.close();
    if (!s_->Refused && restoreFolderExists(Row.Folder))
        info_.WriteDataStatus(Row.Folder, 1);
    s_->Write.reset();
    host_.Ended();
}

} // namespace zr
