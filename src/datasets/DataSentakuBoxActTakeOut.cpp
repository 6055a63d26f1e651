// The selection dialog's F3 in client/server work: a data set of the data server taken out to this
// computer's data list, or brought back from it, through a save into a transfer folder of this run, a
// nested selection dialog over this computer's list and a restore. While the nested dialog runs the
// process works stand-alone against this computer's system database; every way out of that stretch
// returns to the server's settings and reconnects the server's system database.
#include "datasets/DataSentakuBoxActions.h"

#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSetTakeOutRun.h"
#include "datasets/z5WhichDataSet.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"

#include <stdexcept>
#include <string>

namespace zr {

namespace takeout {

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

} // namespace takeout

namespace {

// The take-out shows no wait window of its own: its save and restore show theirs.
class TTakeOutNoWindow : public TProgressSink {
public:
    void step(int, TStepState) override {}
    void close() override {}
};

void infoBox(const std::string& Line1, const std::string& Line2) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    info.Lines[0].Text = Line1;
    if (!Line2.empty())
        info.Lines[1].Text = Line2;
    ui().messageBox2(info);
}

} // namespace

std::int32_t TDataSentakuActions::RunNested(const std::string& Params) {
    return OnSyoriKidou ? OnSyoriKidou(kDataSentakuFormID, 1, Params) : -1;
}

std::int32_t TDataSentakuActions::onThisComputer(bool Restore, const std::string& TransferFolder, bool& Reconnected) {
    takeout::TSwitchConnection local;
    local.ToLocal();
    const std::int32_t nested = RunNested(takeout::NestedParams(Restore, TransferFolder));
    Reconnected = local.Back();
    return nested;
}

std::int32_t TDataSentakuActions::takeOut(TDataSentakuBox& Box) {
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
    // What only the dialog can do for the run: the save and restore of its row, the nested dialog, the
    // row's mark in its grid.
    class TBoxHost : public ITakeOutHost {
    public:
        TBoxHost(TDataSentakuActions& Actions, TDataSentakuBox& Box, int Row)
            : actions_(Actions), box_(Box), row_(Row) {}
        bool Save(const std::string& Folder) override { return box_.DataHozon(Folder) == 1; }
        void Announce(const std::string& Line1, const std::string& Line2) override { infoBox(Line1, Line2); }
        std::int32_t OnThisComputer(bool Restore, const std::string& Folder, bool& Reconnected) override {
            return actions_.onThisComputer(Restore, Folder, Reconnected);
        }
        bool MayUse(const std::string& Folder) override { return box_.DataInfo->IsDataSiyouKengen(Folder); }
        std::int32_t Mark() override {
            return static_cast<std::int32_t>(box_.PerfectGrid1->CellValue(row_, sentakucol::DataLock));
        }
        std::int32_t RowRec() override {
            const TDataListRec* now = box_.RowRecord(row_);
            return now ? now->REC : 0;
        }
        void SetMark(bool TakenOut, std::int32_t Holder) override {
            takeout::SetTakeOutMark(box_, row_, TakenOut, Holder);
        }
        bool Restore(const std::string& Folder) override { return box_.DataFukugen(Folder) == 1; }

    private:
        TDataSentakuActions& actions_;
        TDataSentakuBox& box_;
        int row_;
    };
    TTakeOutRow target;
    target.ServerRow = *rec;
    target.Place = Box.DataListCtl->DataPlaceRec;
    target.Folder = folder;
    target.TakenOut = takenOut;
    TBoxHost host(*this, Box, cur);
    TTakeOutNoWindow progress;
    TDataSetTakeOutRun run(target, host, progress);
    const TTakeOutWay way = choice == TWhichDataSetBox::chTakeOut ? TTakeOutWay::TakeOut : TTakeOutWay::BringBack;
    return run.Run(way) == TTakeOutFailure::None ? 1 : 0;
}

void TDataSentakuActions::DataTakeOut(TDataSentakuBox& Box) {
    try {
        takeOut(Box);
    } catch (const std::exception& e) {
        sentakurows::showException(e);
    }
}

} // namespace zr
