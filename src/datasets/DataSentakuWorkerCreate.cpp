// The selection dialog's workers behind F3 that make data: a distributed member of a combined data set
// (stand-alone) and a new data set through the new-data wizard.
#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/z5GassanSyori.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"

namespace zr {

TGassanDataCtl& TDataSentakuWorkers::GassanCtl() {
    if (!gassanCtl_)
        gassanCtl_ = std::make_unique<TGassanDataCtl>();
    return *gassanCtl_;
}

void TDataSentakuWorkers::BunsanDataAdd(TDataSentakuBox& Box) {
    // 1. The combined entry of the highlighted row.
    const int cur = Box.PerfectGrid1->CurRow();
    const TSentakuRowRef* ref = Box.RowRef(cur);
    if (!ref || ref->Entry < 0 || ref->Entry >= static_cast<std::int32_t>(Box.DataList.size()))
        return;
    TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref->Entry)];
    if (!IsParentKind(entry.GASSAN))
        return;
    const std::string folder = Box.GetRowDataPath(cur);
    // 2. and 3.
    if (entry.CHILDCNT > bunsanadd::kMaxMembers - 1) {
        ui().messageBox(MsgDlgType::Information, bunsanadd::kLimitText, mbOK);
        return;
    }
    if (ui().messageBox(MsgDlgType::Confirmation, bunsanadd::kQuestion, mbYes | mbNo) != mrYes)
        return;
    // 4. Every way out lets go of the data set and gives the dialog back.
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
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
        if (progress.Showing())
            progress.Close();
        progress.setCaption(QString::fromUtf8(bunsanadd::kProgressCaption));
        progress.setInfoLabel(QString::fromUtf8(bunsanadd::kProgressInfo));
        progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
        progress.setCancelBtnShow(false);
        progress.Execute(&Box);
        // 5. A failed adding changes neither the count nor the list.
        TGassanDataCtl& ctl = GassanCtl();
        ctl.SetBasePath(folder);
        ctl.SetRec(entry.REC);
        ctl.SetActive(1);
        if (ctl.AddBunsanData("") != 1)
            return;
        ctl.PutGassanSetting(entry.GASSAN, entry.CHILDCNT + 1);
        // 6.
        Box.DataListCtl->GetDataListChildRecord(entry, true);
        Box.DataListRefresh(cur);
    } catch (const std::exception& e) {
        sentakurows::showException(e);
    }
}

} // namespace zr
