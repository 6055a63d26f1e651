// TDataSentakuActions: the copy and paste of data sets (F2). The first press marks the current row's
// data set as the copy source; the second asks the paste's questions and starts the paste's run
// (TPasteRun, DataSetPasteRun.h), whose boxes it shows, and shows the row again afterwards.
//
// A paste never writes into the target's data set in place. On this computer the source's folder (or
// only its database, for a distributed member) is copied under a hidden work name beside the target,
// the copy is made the target's own there (status 1, no cloud-share line, its combined-data settings,
// name, update lock and read-only), and only then does it take the target's place by rename; the old
// content, members included, goes afterwards. Through the server the database copy restores under a
// work name and prepares the same before it replaces the target. A copy that fails or is cut off
// leaves the target as it was; the start-up recovery removes what a killed paste left.
#include "datasets/DataSentakuBoxActions.h"

#include "datasets/DataSetPasteRun.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "platform/uiservice_window_thread.h"
#include "platform/worker.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace zr {

namespace {

// Runs at the end of its scope, whatever way the scope is left.
struct AtCopyEnd {
    std::function<void()> act;
    ~AtCopyEnd() {
        try {
            act();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "end of the paste", e);
        }
    }
};

void copyInfoBox(const std::vector<std::string>& Lines) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    for (std::size_t i = 0; i < Lines.size() && i < std::size(info.Lines); ++i)
        info.Lines[i].Text = Lines[i];
    ui().messageBox2(info);
}

bool copyQuestion(const std::vector<std::string>& Lines) {
    TMessage2InfoRec q;
    InitMessage2InfoRec(3, q);
    q.Buttons = mbOK | mbCancel;
    for (std::size_t i = 0; i < Lines.size() && i < std::size(q.Lines); ++i)
        q.Lines[i].Text = Lines[i];
    return ui().messageBox2(q) == mrOk;
}

void showCopyProgress(TDataSentakuBox& Box) {
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    if (progress.Showing())
        return;
    progress.setCaption(QStringLiteral("コピー中"));
    progress.setInfoLabel(QStringLiteral("データのコピー中…"));
    progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    progress.setCancelBtnShow(false);
    progress.Execute(&Box);
}

bool isClientServer() { return ConnectMode == cmClientServer || ConnectMode == 2; }

} // namespace

void TDataSentakuActions::DataCopyPaste(TDataSentakuBox& Box) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !Box.RowRecord(cur))
        return;
    if (Box.CopyPending == 1)
        copyStep(Box, cur);
    else
        pasteStep(Box, cur);
}

// The first press: the row becomes the copy source, or the copy is cancelled.
void TDataSentakuActions::copyStep(TDataSentakuBox& Box, int Row) {
    const bool clientServer = isClientServer();
    const auto cancel = [&] {
        Box.CopyPending = 0;
        Box.DataListRefresh(Row);
    };
    // 1. The row.
    const std::string folder = Box.GetRowDataPath(Row);
    const TSentakuRowRef ref = *Box.RowRef(Row);
    // 2. A cloud-share source is fetched from its area first.
    if (DM && DM->IsCloudShareMode(0) && Box.RowRecord(Row)->CLOUD == 1 && !fetchCloudShare(Box, Row, folder)) {
        Box.CopyPending = 0;
        return;
    }
    // 3. The damage check.
    if (DM && DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
        TDataListRec& rec = *Box.RowRecord(Row);
        rec.DATA_STATUS = 1;
        Box.WriteDataListRec(rec);
        cancel();
        return;
    }
    // 4. A combined data set with a damaged member is no copy source, from its main row or any member's.
    {
        const TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref.Entry)];
        if (IsParentKind(entry.GASSAN))
            for (const TDataListRec& m : entry.CHILDLIST)
                if (m.DATA_STATUS == 1) {
                    Box.CopyPending = 0;
                    copyInfoBox({sentakurules::kCopyDamagedMemberLines.begin(),
                                 sentakurules::kCopyDamagedMemberLines.end()});
                    return;
                }
    }
    // 5. The state: free, or in another operator's use in client/server work.
    const std::int32_t status = Box.CheckDataStatus(folder, true, true);
    if (!(status == 1 || (clientServer && status == 2))) {
        cancel();
        return;
    }
    // 6. The operator's right to the data set.
    if (!Box.DataInfo->IsDataSiyouKengen(folder)) {
        cancel();
        return;
    }
    // 7. Another operator's data set is copied only when the operator says so.
    if (clientServer && status == 2 && !copyQuestion({sentakurules::kCopyInUseQuestion})) {
        cancel();
        return;
    }
    // 8. The source remembered, with the copy's name.
    const TDataListRec& rec = *Box.RowRecord(Row);
    Box.CopySourcePath = folder;
    Box.CopySourceRec = rec;
    Box.CopySourceRec.ENTTEXT = sentakurules::CopyName(rec.ENTTEXT);
    Box.CopySourceRec.DISPNAME = Box.CopySourceRec.ENTTEXT;
    Box.CopySourceRec.SPARE_NO = ref.Entry;
    Box.CopySourceIndex = ref.Entry;
    // 9. "コピー中" until the paste or the Esc key ends it.
    Box.SetDataStatus(folder, 6);
}

namespace {

// The paste's progress window: shown when the copy starts (again, when a check closed it), its line
// changed when the server's copy starts.
class TPasteProgress : public TProgressSink {
public:
    explicit TPasteProgress(TDataSentakuBox& Box) : box_(Box) {}
    void step(int index, TStepState state) override {
        if (state != TStepState::Running)
            return;
        if (index == 0)
            showCopyProgress(box_);
        else
            box_.xAnimeProgressDialog1->setInfoLabel(QStringLiteral("データをコピー中…"));
    }
    void close() override { box_.xAnimeProgressDialog1->Close(); }

private:
    TDataSentakuBox& box_;
};

// The lines of an information box: the text split at each "\r".
std::vector<std::string> pasteBoxLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = Text.find('\r', from)) != std::string::npos; from = at + 1)
        lines.push_back(Text.substr(from, at - from));
    lines.push_back(Text.substr(from));
    return lines;
}

// What the dialog lends the paste of its row Row.
class TPasteDialogHost : public IPasteHost {
public:
    TPasteDialogHost(TDataSentakuBox& Box, int Row,
                     std::function<void(TBackupRestoreThread&, std::int32_t)> RunThread)
        : box_(Box), row_(Row), runThread_(std::move(RunThread)) {}
    void HoldTargetRow(std::int32_t Code) override {
        if (TDataListRec* rec = box_.RowRecord(row_)) {
            rec->DATALOCK = Code;
            box_.WriteDataListRec(*rec);
        }
    }
    void RunCopyThread(TBackupRestoreThread& Thread, std::int32_t PollMs) override { runThread_(Thread, PollMs); }
    void RunLong(const std::function<void()>& Step) override {
        WindowThreadBoxes boxes;
        RunOnWorker(Step);
    }
    void TakeCopy(const TDataInfomationRec* Info) override {
        TDataListRec* rec = box_.RowRecord(row_);
        if (!rec)
            return;
        if (!Info) {
            rec->DATA_STATUS = 1;
            box_.WriteDataListRec(*rec);
            return;
        }
        // The row takes the copy's values in one write, its company among them; the copy shares no
        // cloud area.
        TakeDataSetValues(*rec, *Info);
        rec->CLOUD = 0;
        rec->SHOUGOU = Info->SHOUGOU;
        rec->NENDO = Info->NENDO;
        rec->KISHU = uAccFunction2::StrToDateFixed(Info->KISHU);
        rec->KIMATU = uAccFunction2::StrToDateFixed(Info->KIMATU);
        rec->DATATYPE = Info->DATAKBN;
        rec->CODETYPE = Info->CODEKBN;
        rec->TANTOU = Info->TANTO;
        rec->VER_MAJOR = Info->VerMajor;
        rec->VER_MINOR1 = Info->VerMinor1;
        rec->VER_MINOR2 = Info->VerMinor2;
        rec->VER_TEXT = Info->VERSION2;
        box_.WriteDataListRec(*rec);
        box_.CopyChildRows(row_);
    }
    void DropOldMemberRows(const TDataListArray& Old) override {
        const TSentakuRowRef* ref = box_.RowRef(row_);
        if (!ref)
            return;
        const TDataListArray& now = box_.DataList[static_cast<std::size_t>(ref->Entry)].CHILDLIST;
        for (const TDataListRec& old : Old)
            if (std::none_of(now.begin(), now.end(), [&](const TDataListRec& m) { return m.ROWNO == old.ROWNO; }))
                box_.DataListCtl->DeleteDataListChildRecord(old, true);
    }
    void Failed(const TFailureBox& Box) override {
        if (Box.Type == MsgDlgType::Information)
            copyInfoBox(pasteBoxLines(Box.Text));
        else
            ui().messageBox(Box.Type, Box.Text, Box.Buttons);
    }

private:
    TDataSentakuBox& box_;
    const int row_;
    std::function<void(TBackupRestoreThread&, std::int32_t)> runThread_;
};

} // namespace

// The second press: the marked source pasted into the row.
void TDataSentakuActions::pasteStep(TDataSentakuBox& Box, int Row) {
    const bool clientServer = isClientServer();
    TPasteRef ref;
    ref.ClientServer = clientServer;
    ref.Source = uAccFunction2::ExcludeLastDelimiter(Box.CopySourcePath);
    const std::string source = ref.Source;
    const auto release = [&] { Box.SetDataStatus(source, 1); };
    // 1. The target.
    ref.Folder = uAccFunction2::ExcludeLastDelimiter(Box.GetRowDataPath(Row));
    const TDataListRec& target = *Box.RowRecord(Row);
    // 2. and 3. The source row itself, and the targets that are refused.
    sentakurules::PasteTargetInput in;
    in.SourceFolder = ref.Source;
    in.TargetFolder = ref.Folder;
    in.CloudShareMode = DM && DM->IsCloudShareMode(0);
    in.TargetCloud = target.CLOUD;
    in.SourceGassan = Box.CopySourceRec.GASSAN;
    in.SourceRec = Box.CopySourceRec.REC;
    in.TargetRec = target.REC;
    const sentakurules::PasteTarget step = sentakurules::DecidePasteTarget(in);
    if (step != sentakurules::PasteTarget::ReadStatus) {
        if (const std::string text = sentakurules::PasteTargetRefusalText(step); !text.empty())
            copyInfoBox({text});
        release();
        return;
    }
    // 4. The target's state: free or damaged.
    ref.TargetStatus = Box.CheckDataStatus(ref.Folder, false, true);
    const sentakurules::PasteConsent consent = sentakurules::DecidePasteConsent(ref.TargetStatus, clientServer);
    if (consent == sentakurules::PasteConsent::Stop || consent == sentakurules::PasteConsent::StopInUse) {
        if (consent == sentakurules::PasteConsent::StopInUse)
            copyInfoBox({sentakurules::kPasteInUseRefusal});
        release();
        return;
    }
    // 5. A damaged target is let go by the data module and needs no usage right.
    const bool damaged = consent == sentakurules::PasteConsent::ConfirmDamaged;
    if (damaged) {
        if (DM)
            DM->AccDatDisconnect(ref.Folder, 0, 0);
    } else if (!Box.DataInfo->IsDataSiyouKengen(ref.Folder)) {
        release();
        return;
    }

    // 6. From here on every way out closes the progress window and releases the source.
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    AtCopyEnd done{[&] {
        progress.Close();
        release();
        Box.show();
        Box.raise();
        Box.activateWindow();
    }};
    try {
        showCopyProgress(Box);
        // 7. The source's information.
        TDataInfomationRec src;
        Box.DataInfo->ClearDataInfoRec(src);
        Box.DataInfo->ReadDataInfo(ref.Source, src);
        // 8. The checks before the target is overwritten.
        if (damaged) {
            progress.Close();
            if (!copyQuestion({sentakurules::kPasteDamagedQuestion, "よろしいですか？"}))
                return;
        } else if (Box.CheckGassanKubun(sentakurules::kOpPaste, src, ref.Folder) != 1) {
            return;
        }
        // The copy takes the source's name and locks and the combined-data settings of the target.
        ref.TargetKind = static_cast<byte>(Box.PerfectGrid1->CellValue(Row, sentakucol::Gassan));
        ref.Values.Name = Box.CopySourceRec.ENTTEXT;
        ref.Values.UpdateLock = Box.CopySourceRec.UPDATE_LOCK;
        ref.Values.ReadOnly = Box.CopySourceRec.READ_ONLY;
        // The target's members go with its old content, so it counts none of its own.
        ref.Values.Gassan = sentakurules::GassanSettingFor(ConnectMode, Box.CopySourceRec.GASSAN, ref.TargetKind, 0);
        // The row follows the copy: cut off before it is written, the next start writes it from the folder.
        ref.RowIntent.Host = clientServer ? SysDef.HostName : std::string();
        ref.RowIntent.Folder = ref.Folder;
        if (const TDataListRec* now = Box.RowRecord(Row)) {
            ref.RowIntent.Rec = now->REC;
            ref.RowIntent.RowNo = ref.TargetKind == gkMember ? now->ROWNO : 0;
        }
        ref.RowIntent.Place = ref.TargetKind == gkMember ? 0 : Box.DataListCtl->DataPlaceRec;
        if (const TSentakuRowRef* at = Box.RowRef(Row); at && at->Member < 0 && !clientServer)
            ref.OldMembers = Box.DataList[static_cast<std::size_t>(at->Entry)].CHILDLIST;
        // 9. to 15. The run: "貼り付け中", the copy, the target takes it.
        TPasteProgress sink(Box);
        TPasteDialogHost host(Box, Row, [this](TBackupRestoreThread& Thread, std::int32_t PollMs) {
            RunBackup(Thread, PollMs);
        });
        TPasteRun run(std::move(ref), *Box.DataInfo, host, sink);
        const TPasteFailure failure = run.Run();
        // A target refused for lying inside its source is not read again, as after any other error.
        if (failure == TPasteFailure::InsideSource)
            return;
        // 16. The row again.
        Box.DataListRefresh(Row);
        if (failure != TPasteFailure::None)
            return;
        if (Row < Box.PerfectGrid1->Rows())
            Box.PerfectGrid1->SetCurCell(Row, 0);
        // 17. Shared data held on this computer goes back to its network place at once and stays held.
        if (const TSentakuRowRef* at = Box.RowRef(Row); at && Box.GetKyoyuState(1, at->Entry) == 2) {
            if (Box.KyoyuDataUpExec(1) > 0)
                Box.SetKyoyuLock(1, Box.DataList[static_cast<std::size_t>(at->Entry)]);
            Box.DataListRefresh(Row);
            if (Row < Box.PerfectGrid1->Rows())
                Box.PerfectGrid1->SetCurCell(Row, 0);
        }
    } catch (const std::exception& e) {
        progress.Close();
        sentakurows::showException(e);
    }
}

} // namespace zr
