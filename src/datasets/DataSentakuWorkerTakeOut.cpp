// The selection dialog's F3 in client/server work: a data set of the data server taken out to this
// computer's data list, or brought back from it, through a save into a transfer folder of this run, a
// nested selection dialog over this computer's list and a restore. While the nested dialog runs the
// process works stand-alone against this computer's system database; every way out of that stretch
// returns to the server's settings and reconnects the server's system database.
#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "data/uCatalogueRowIntent.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/z5WhichDataSet.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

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

void SetTakeOutMark(TDataSentakuBox& Box, std::int32_t Row, bool TakenOut, std::int32_t Holder) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    if (Row < 0 || Row >= g.Rows())
        return;
    const std::int32_t code = !TakenOut ? 0 : Holder != 0 ? Holder : sentakurows::codeInGroup(SysDef.OpCode);
    g.SetCellPicture(Row, sentakucol::LockMark, Box.ImageList1[TakenOut ? 1 : 0]);
    g.SetCellValue(Row, sentakucol::DataLock, code);
    if (TDataListRec* rec = Box.RowRecord(Row)) {
        rec->DATALOCK = code;
        Box.WriteDataListRec(*rec);
    }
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

std::string NestedParams(bool Restore, const std::string& TransferFolder) {
    return std::string("SyoriType=5\rOnlySA_Syori=") + (Restore ? "Restore" : "Backup") +
           "\rOnlySA_BackupPath=" + TransferFolder;
}

} // namespace takeout

namespace {

void infoBox(const std::string& Line1, const std::string& Line2) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = Line1;
    if (!Line2.empty())
        info.Lines[1].Text = Line2;
    ui().messageBox2(info);
}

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

std::int32_t TDataSentakuWorkers::RunNested(const std::string& Params) {
    return OnSyoriKidou ? OnSyoriKidou(kDataSentakuFormID, 1, Params) : -1;
}

std::int32_t TDataSentakuWorkers::onThisComputer(bool Restore, const std::string& TransferFolder, bool& Reconnected) {
    takeout::TSwitchConnection local;
    local.ToLocal();
    const std::int32_t nested = RunNested(takeout::NestedParams(Restore, TransferFolder));
    Reconnected = local.Back();
    return nested;
}

std::int32_t TDataSentakuWorkers::takeOut(TDataSentakuBox& Box) {
    // A terminal-server client has no computer of its own to take a data set to; no row, nothing to take.
    if (ConnectMode == cmTerminalServer)
        return 1;
    TPerfectGrid& g = *Box.PerfectGrid1;
    const int cur = g.CurRow();
    const TDataListRec* rec = cur == TPerfectGrid::NoCurrentRow ? nullptr : Box.RowRecord(cur);
    if (!rec)
        return 0;
    // A cloud-share data set is never taken out.
    if (DM && DM->IsCloudShareMode(0) && rec->CLOUD == 1) {
        infoBox(takeout::kCloudRefusal, "");
        return 0;
    }
    const std::string folder = Box.GetRowDataPath(cur);
    // Take out or bring back: the operator chooses; the row's mark tells whether the data set is out now.
    const bool takenOut = static_cast<std::int32_t>(g.CellValue(cur, sentakucol::DataLock)) != 0;
    std::int32_t choice = TWhichDataSetBox::chTakeOut;
    {
        TWhichDataSetBox which(&Box);
        which.Choice = TWhichDataSetBox::chTakeOut;
        which.TakenOut = takenOut ? 1 : 0;
        which.Setup(1);
        if (which.exec() != mrOk)
            return 0;
        choice = which.Choice;
    }
    if (choice != TWhichDataSetBox::chTakeOut && choice != TWhichDataSetBox::chBringBack)
        return 1;
    const TTransferFolder transfer;
    if (choice == TWhichDataSetBox::chTakeOut) {
        // Recorded before the first change, so that a cut-off take-out is finished or undone at the next start.
        TTakeOutRecord record(*rec, Box.DataListCtl->DataPlaceRec);
        // The server's data set is only read: backed up into the transfer folder.
        if (Box.DataHozon(transfer.path()) != 1)
            return 0;
        // This computer's data-set list comes next: the operator picks where the copy goes.
        infoBox(takeout::kTakeOutLine1, takeout::kTakeOutLine2);
        // The copy is restored here by a nested run over this computer's connection; then the server's
        // connection is back.
        bool reconnected = false;
        const std::int32_t nested = onThisComputer(true, transfer.path(), reconnected);
        if (!reconnected)
            return 0;
        // The mark follows the local copy: written only once the copy stands here.
        const bool copied = nested == 1 && record.CopyStands();
        takeout::SetTakeOutMark(Box, cur, copied || takenOut);
        if (copied)
            record.Marked();
        return 1;
    }
    // Bringing back needs the right to use the server's data set; this computer's list comes next.
    if (!Box.DataInfo->IsDataSiyouKengen(folder))
        return 0;
    infoBox(takeout::kBringBackLine1, takeout::kBringBackLine2);
    // The restore's work file on the server (the books brought back) goes at the end, or at the next start.
    TTakeOutRecord record(*rec, Box.DataListCtl->DataPlaceRec);
    // The chosen local data set is backed up into the transfer folder by a nested run over this
    // computer's connection; then the server's connection is back.
    bool reconnected = false;
    const std::int32_t nested = onThisComputer(false, transfer.path(), reconnected);
    if (nested != 1 || !reconnected)
        return 0;
    // The restore needs the row free of its mark; a refused or failed restore gets the mark back, so
    // that the server's older books stay closed to others while the newer ones are on this computer.
    // A cut-off bring-back gets the mark back at the next start: the intent stands until the restore's
    // outcome has set the mark for good.
    const auto holder = static_cast<std::int32_t>(g.CellValue(cur, sentakucol::DataLock));
    std::optional<rowintent::TMarkIntent> markIntent;
    if (holder != 0) {
        const TDataListRec* now = Box.RowRecord(cur);
        markIntent = rowintent::TMarkIntent{SysDef.HostName, now ? now->REC : 0, Box.DataListCtl->DataPlaceRec, holder};
        rowintent::WriteMarkIntent(*markIntent);
        takeout::SetTakeOutMark(Box, cur, false);
    }
    std::int32_t restored = -1;
    {
        sentakurows::AtScopeEnd keepMark{[&] {
                                             if (holder != 0 && restored != 1)
                                                 takeout::SetTakeOutMark(Box, cur, true, holder);
                                             if (markIntent)
                                                 rowintent::DropMarkIntent(*markIntent);
                                         },
                                         "take-out mark after a failed bring-back"};
        restored = Box.DataFukugen(transfer.path());
    }
    return 1;
}

void TDataSentakuWorkers::DataTakeOut(TDataSentakuBox& Box) {
    try {
        takeOut(Box);
    } catch (const std::exception& e) {
        sentakurows::showException(e);
    }
}

} // namespace zr
