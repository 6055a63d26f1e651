// The selection dialog's actions behind F3 that make data: a distributed member of a combined data set
// (stand-alone) and a new data set through the new-data wizard.
#include "datasets/DataSentakuBoxActions.h"

#include "datasets/DataSetAddMemberRun.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/z5GassanSyori.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "platform/uiservice_window_thread.h"
#include "platform/worker.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"

namespace zr {

TGassanDataCtl& TDataSentakuActions::GassanCtl() {
    if (!gassanCtl_)
        gassanCtl_ = std::make_unique<TGassanDataCtl>();
    return *gassanCtl_;
}

namespace {

// The adding's progress window, shown when the adding starts.
class TAddMemberProgress : public TProgressSink {
public:
    explicit TAddMemberProgress(TDataSentakuBox& Box) : box_(Box) {}
    void step(int index, TStepState state) override {
        if (index != 0 || state != TStepState::Running)
            return;
        TxAnimeProgressDialog& progress = *box_.xAnimeProgressDialog1;
        if (progress.Showing())
            progress.Close();
        progress.setCaption(QString::fromUtf8(bunsanadd::kProgressCaption));
        progress.setInfoLabel(QString::fromUtf8(bunsanadd::kProgressInfo));
        progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
        progress.setCancelBtnShow(false);
        progress.Execute(&box_);
    }
    void close() override { box_.xAnimeProgressDialog1->Close(); }

private:
    TDataSentakuBox& box_;
};

} // namespace

void TDataSentakuActions::BunsanDataAdd(TDataSentakuBox& Box) {
    // 1. The combined entry of the highlighted row.
    const int cur = Box.PerfectGrid1->CurRow();
    const TSentakuRowRef* ref = Box.RowRef(cur);
    if (!ref || ref->Entry < 0 || ref->Entry >= static_cast<std::int32_t>(Box.DataList.size()))
        return;
    TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref->Entry)];
    TAddMemberRef member;
    member.Rec = entry.REC;
    member.Kind = entry.GASSAN;
    member.MemberCount = entry.CHILDCNT;
    if (AddMemberAllowed(member) == TAddMemberFailure::NotCombined)
        return;
    member.Folder = Box.GetRowDataPath(cur);
    // 2. and 3. No more than the most members a combined set takes, and only when the operator agrees.
    if (const TFailureBox refused = AddMemberFailureBox(AddMemberAllowed(member)); !refused.Text.empty()) {
        ui().messageBox(refused.Type, refused.Text, refused.Buttons);
        return;
    }
    if (ui().messageBox(MsgDlgType::Confirmation, bunsanadd::kQuestion, mbYes | mbNo) != mrYes)
        return;
    // 4. Every way out lets go of the data set and gives the dialog back.
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    const std::string folder = member.Folder;
    sentakurows::AtScopeEnd done{[&] {
                                     if (DM)
                                         DM->AccDatDisconnect(folder, 0, 0);
                                     Box.raise();
                                     Box.activateWindow();
                                     progress.Close();
                                     Box.show();
                                 },
                                 "end of the distributed member's adding"};
    try {
        // 5. The adding, its copy and reset of the database off the window thread.
        TAddMemberProgress sink(Box);
        TAddMemberRun run(std::move(member), GassanCtl(), sink, [](const std::function<void()>& Step) {
            WindowThreadBoxes boxes;
            RunOnWorker(Step);
        });
        if (const TAddMemberFailure failure = run.Run(); failure != TAddMemberFailure::None) {
            if (const TFailureBox box = AddMemberFailureBox(failure); !box.Text.empty())
                ui().messageBox(box.Type, box.Text, box.Buttons);
            return;
        }
        // 6. The members are read again from the catalogue, so the new one shows below its parent.
        Box.DataListCtl->GetDataListChildRecord(entry, true);
        Box.DataListRefresh(cur);
    } catch (const std::exception& e) {
        sentakurows::showException(e);
    }
}

void TDataSentakuActions::DataCreate(TDataSentakuBox& Box) {
    // 1. The highlighted row, its entry and its folder.
    const int cur = Box.PerfectGrid1->CurRow();
    const TSentakuRowRef* ref = Box.RowRef(cur);
    if (cur == TPerfectGrid::NoCurrentRow || !ref || ref->Entry < 0 ||
        ref->Entry >= static_cast<std::int32_t>(Box.DataList.size()))
        return;
    const std::size_t entryIndex = static_cast<std::size_t>(ref->Entry);
    const std::string folder = Box.GetRowDataPath(cur);
    const bool clientServer = ConnectMode == cmClientServer || ConnectMode == cmTerminalServer;
    try {
        // 2. Only a free folder (an empty one counts as free).
        if (Box.CheckDataStatus(folder, false, false) != 1)
            return;
        // 3. and 4. The folder says "新規作成中" until the wizard has answered.
        // An empty folder was not read: nothing of another data set's status goes into it.
        if (!sentakurows::fileExistsHere(folder + "/" + DataDbFileName))
            Box.DataInfo->ClearDataInfoRec(Box.DataInfoRec);
        if (DM)
            DM->MkDir(folder, ConnectMode);
        Box.DataInfoRec.STATUS = 9;
        Box.DataInfoRec.OPCODE = SysDef.OpCode;
        Box.DataInfoRec.OPERATOR = SysDef.OpName;
        Box.DataInfo->WriteIniFile(folder, "DATASTS", Box.DataInfoRec);
        std::int32_t result = 0;
        {
            // 5. and 8. Held by this operator in the catalogue while the wizard runs.
            sentakurows::AtScopeEnd unlock{[&] {
                                               if (!clientServer)
                                                   return;
                                               if (TDataListRec* rec = Box.RowRecord(cur)) {
                                                   rec->DATALOCK = 0;
                                                   Box.WriteDataListRec(*rec);
                                               }
                                           },
                                           "release of a new data set's row"};
            if (clientServer)
                if (TDataListRec* rec = Box.RowRecord(cur)) {
                    rec->DATALOCK = sentakurows::codeInGroup(SysDef.OpCode);
                    Box.WriteDataListRec(*rec);
                }
            // 6. The wizard.
            const std::int32_t entryRec = Box.DataList[entryIndex].REC;
            result = OnSyoriKidou ? OnSyoriKidou(shinki::kWizardFormID, 1,
                                                 shinki::WizardParams(folder, entryRec, static_cast<std::uint64_t>(Box.winId())))
                                  : -1;
            // 7. A made data set: its entry and members are read again (members made in the local work
            // folder of a network data set get its network path) and the folder is free again; a data set
            // the wizard gave up on (2) leaves no folder behind, unless it is on the network drive.
            TDataSentakuRec& entry = Box.DataList[entryIndex];
            if (result == 1) {
                Box.DataListCtl->GetDataListRecord(1, entry, 1);
                Box.DataListCtl->GetDataListChildRecord(entry, false);
                if (entry.NETDRIVE == 1) {
                    const std::string local = Box.DataListCtl->GetLocalWorkPath(entry);
                    for (TDataListRec& m : entry.CHILDLIST) {
                        m.NETDRIVE = 1;
                        if (m.PASNAME.compare(0, local.size(), local) == 0)
                            m.PASNAME = entry.PASNAME + m.PASNAME.substr(local.size());
                        Box.WriteDataListRec(m);
                    }
                }
                Box.DataInfo->WriteDataStatus(folder, 1);
            } else if (result == 2 && entry.NETDRIVE != 1) {
                if (DM)
                    DM->RmDir(folder, ConnectMode, false);
            }
        }
        // 9. Shared data held here goes back to its network place at once.
        if (Box.GetKyoyuState(1, static_cast<std::int32_t>(entryIndex)) == 2) {
            const std::int32_t stored = result == 1 ? Box.KyoyuDataUpExec(1) : 1;
            if (stored > 0)
                Box.SetKyoyuLock(1, Box.DataList[entryIndex]);
        }
    } catch (const std::exception& e) {
        sentakurows::showException(e);
    }
    // 10. Whatever came of it, the list shows the row as it stands now.
    Box.DataListRefresh(cur);
}

} // namespace zr
