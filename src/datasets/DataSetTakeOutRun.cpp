#include "datasets/DataSetTakeOutRun.h"

#include "data/uAccDM.h"
#include "data/uAccFunction2.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uCatalogueRowIntent.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include <cstdlib>

#include <unistd.h>

namespace zr {

namespace takeout {

TConnectionSettings TConnectionSettings::Current() {
    return {ConnectMode,         SysDef.HostName,   SysDef.SysDir,     SysDef.DataDir,
            SysDef.SharedDataPath, SysDef.AllSisetuSystem, SysDef.SysDbMajor, SysDef.SysDbMinor1,
            SysDef.SysDbMinor2};
}

void TConnectionSettings::Apply() const {
    ConnectMode = Mode;
    SysDef.HostName = Host;
    SysDef.SysDir = SysDir;
    SysDef.DataDir = DataDir;
    SysDef.SharedDataPath = SharedDataPath;
    SysDef.AllSisetuSystem = AllSisetu;
    SysDef.SysDbMajor = Major;
    SysDef.SysDbMinor1 = Minor1;
    SysDef.SysDbMinor2 = Minor2;
}

TSwitchConnection::TSwitchConnection() : kept_(TConnectionSettings::Current()) {}

TSwitchConnection::~TSwitchConnection() {
    if (returned_)
        return;
    try {
        Back();
    } catch (const std::exception& e) {
        logPassedOver(lcDatasets(), "return to the server's settings", e);
    }
}

void TSwitchConnection::ToLocal() {
    if (SysDef.DataRoot.empty()) {
        std::string text = kNoDataFolderText;
        text.replace(text.find("%s"), 2, SysDef.AppTitle);
        throw std::runtime_error(text);
    }
    returned_ = false;
    ConnectMode = cmStandAlone;
    SysDef.HostName.clear();
    SysDef.SysDir = SysDef.DataRoot + "/data";
    SysDef.AllSisetuSystem = 1;
    if (DM) {
        DM->IBDatabaseDAT.disconnect();
        DM->IBDatabaseDEF.disconnect();
        DM->fnAccDefConnected("", 0);
        DM->GetSysDBVersion();
    }
}

bool TSwitchConnection::Back() {
    returned_ = true;
    kept_.Apply();
    if (!DM)
        return true;
    DM->IBDatabaseDAT.disconnect();
    DM->IBDatabaseDEF.disconnect();
    return DM->fnAccDefConnected(kept_.Host, 1);
}

std::string NestedParams(bool Restore, const std::string& TransferFolder) {
    return std::string("SyoriType=5\rOnlySA_Syori=") + (Restore ? "Restore" : "Backup") +
           "\rOnlySA_BackupPath=" + TransferFolder;
}

namespace {

// The take-out under way in this process, whose intent the nested dialog's restore completes.
struct TPendingTakeOut {
    std::string Name;
    rowintent::TTakeOutIntent Intent;
};
TPendingTakeOut* g_pendingTakeOut = nullptr;

} // namespace

void NoteRestoreTarget(const std::string& Folder, const TDataListRec& Row) {
    if (!g_pendingTakeOut)
        return;
    rowintent::TTakeOutIntent& intent = g_pendingTakeOut->Intent;
    intent.LocalFolder = uAccFunction2::ExcludeLastDelimiter(Folder);
    intent.LocalRec = Row.REC;
    intent.LocalRowNo = Row.ROWNO;
    intent.Prior = rowintent::FileIdentity(intent.LocalFolder + "/" + DataDbFileName);
    rowintent::WriteTakeOutIntent(g_pendingTakeOut->Name, intent);
}

} // namespace takeout

namespace {

// A folder of this run inside the process's own work folder, removed with this object.
class TTransferFolder {
public:
    TTransferFolder() {
        std::string pattern = paths::privateWorkDir() + "/takeout-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            throw std::runtime_error("転送用フォルダの作成に失敗しました。");
    }
    ~TTransferFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The intent of a take-out, from before its first change (the server save) to its end. At the end the
// server save's work file goes, and the intent with it unless a copy stands here that the server row's
// mark does not follow yet: the next start finishes that take-out. A bring-back keeps one too, for the
// work file of its restore on the server; its mark has an intent of its own.
class TTakeOutRecord {
public:
    TTakeOutRecord(const TDataListRec& ServerRow, std::int32_t Place) {
        static int taken = 0;
        pending_.Name = std::string(rowintent::kTakeOutIntentPrefix) + std::to_string(::getpid()) + "-" +
                        std::to_string(++taken) + ".intent";
        rowintent::TTakeOutIntent& intent = pending_.Intent;
        intent.Host = SysDef.HostName;
        intent.ServerRec = ServerRow.REC;
        intent.ServerPlace = Place;
        intent.Mark = sentakurows::codeInGroup(SysDef.OpCode);
        intent.Work = TBackupRestoreThread::TransferWorkFile();
        intent.Owner = paths::privateWorkDir();
        rowintent::WriteTakeOutIntent(pending_.Name, intent);
        takeout::g_pendingTakeOut = &pending_;
    }
    ~TTakeOutRecord() {
        takeout::g_pendingTakeOut = nullptr;
        try {
            settle();
        } catch (const std::exception& e) {
            logPassedOver(lcDatasets(), "end of a take-out", e);
        }
    }
    TTakeOutRecord(const TTakeOutRecord&) = delete;
    TTakeOutRecord& operator=(const TTakeOutRecord&) = delete;
    void Marked() { marked_ = true; }
    // Whether the nested restore put a database in its row's folder: the nested dialog closes with OK
    // also when its restore did nothing.
    bool CopyStands() const {
        const rowintent::TTakeOutIntent& intent = pending_.Intent;
        return !intent.LocalFolder.empty() &&
               rowintent::FileIdentity(intent.LocalFolder + "/" + DataDbFileName) != intent.Prior;
    }

private:
    void settle() {
        const rowintent::TTakeOutIntent& intent = pending_.Intent;
        // Back on the server's settings, the save's work file (a whole copy of the books) goes.
        bool workGone = false;
        if (DM && ConnectMode != cmStandAlone)
            workGone = !DM->FExist(intent.Work, ConnectMode) || DM->FDel(intent.Work, ConnectMode, false);
        const bool copyUnmarked = !marked_ && CopyStands();
        if (workGone && !copyUnmarked)
            rowintent::DropTakeOutIntent(pending_.Name);
    }

    takeout::TPendingTakeOut pending_;
    bool marked_ = false;
};

} // namespace

TFailureBox TakeOutFailureBox(TTakeOutFailure) { return {MsgDlgType::Error, "", mbOK}; }

TDataSetTakeOutRun::TDataSetTakeOutRun(TTakeOutRow Row, ITakeOutHost& Host, TProgressSink& Progress)
    : row_(std::move(Row)), host_(Host), progress_(Progress) {}

TTakeOutFailure TDataSetTakeOutRun::Run(TTakeOutWay Way) {
    const TTransferFolder transfer;
    const TTakeOutFailure failure =
        Way == TTakeOutWay::TakeOut ? takeOut(transfer.path()) : bringBack(transfer.path());
    progress_.close();
    return failure;
}

TTakeOutFailure TDataSetTakeOutRun::takeOut(const std::string& Transfer) {
    // Recorded before the first change, so that a cut-off take-out is finished or undone at the next start.
    TTakeOutRecord record(row_.ServerRow, row_.Place);
    // The server's data set is only read: backed up into the transfer folder.
    progress_.step(0, TStepState::Running);
    if (!host_.Save(Transfer))
        return TTakeOutFailure::SaveFailed;
    progress_.step(0, TStepState::Done);
    // This computer's data-set list comes next: the operator picks where the copy goes.
    host_.Announce(takeout::kTakeOutLine1, takeout::kTakeOutLine2);
    // The copy is restored here by a nested run over this computer's connection; then the server's
    // connection is back.
    progress_.step(1, TStepState::Running);
    bool reconnected = false;
    const std::int32_t nested = host_.OnThisComputer(true, Transfer, reconnected);
    if (!reconnected)
        return TTakeOutFailure::NotReconnected;
    progress_.step(1, TStepState::Done);
    // The mark follows the local copy: written only once the copy stands here.
    const bool copied = nested == 1 && record.CopyStands();
    host_.SetMark(copied || row_.TakenOut, 0);
    if (copied)
        record.Marked();
    return TTakeOutFailure::None;
}

TTakeOutFailure TDataSetTakeOutRun::bringBack(const std::string& Transfer) {
    // Bringing back needs the right to use the server's data set; this computer's list comes next.
    if (!host_.MayUse(row_.Folder))
        return TTakeOutFailure::NoRight;
    host_.Announce(takeout::kBringBackLine1, takeout::kBringBackLine2);
    // The restore's work file on the server (the books brought back) goes at the end, or at the next start.
    TTakeOutRecord record(row_.ServerRow, row_.Place);
    // The chosen local data set is backed up into the transfer folder by a nested run over this
    // computer's connection; then the server's connection is back.
    progress_.step(0, TStepState::Running);
    bool reconnected = false;
    const std::int32_t nested = host_.OnThisComputer(false, Transfer, reconnected);
    if (nested != 1)
        return TTakeOutFailure::NothingBrought;
    if (!reconnected)
        return TTakeOutFailure::NotReconnected;
    progress_.step(0, TStepState::Done);
    // The restore needs the row free of its mark; a refused or failed restore gets the mark back, so
    // that the server's older books stay closed to others while the newer ones are on this computer.
    // A cut-off bring-back gets the mark back at the next start: the intent stands until the restore's
    // outcome has set the mark for good.
    const std::int32_t holder = host_.Mark();
    std::optional<rowintent::TMarkIntent> markIntent;
    if (holder != 0) {
        markIntent = rowintent::TMarkIntent{SysDef.HostName, host_.RowRec(), row_.Place, holder, row_.Folder,
                                            rowintent::DatabaseStamp(SysDef.HostName, row_.Folder)};
        rowintent::WriteMarkIntent(*markIntent);
        host_.SetMark(false, 0);
    }
    progress_.step(1, TStepState::Running);
    bool restored = false;
    {
        sentakurows::AtScopeEnd keepMark{[&] {
                                             if (holder != 0 && !restored)
                                                 host_.SetMark(true, holder);
                                             if (markIntent)
                                                 rowintent::DropMarkIntent(*markIntent);
                                         },
                                         "take-out mark after a failed bring-back"};
        restored = host_.Restore(Transfer);
    }
    progress_.step(1, TStepState::Done);
    return TTakeOutFailure::None;
}

} // namespace zr
