// Selecting, navigating, refreshing and the row helpers of the data-set selection dialog.
// Placeholder bodies until that work lands: the dialog builds and lists; these commands do nothing.
#include "datasets/DataSentakuBox.h"

#include "datasets/PerfectGrid.h"

namespace zr {

std::int32_t TDataSentakuBox::CheckDataFolder(const std::string&) { return -1; }

void TDataSentakuBox::FormKeyUp(QKeyEvent* event) { TBSDI::FormKeyUp(event); }
void TDataSentakuBox::ESCClick() {}
void TDataSentakuBox::F1Click() {}
void TDataSentakuBox::F2Click() {}
void TDataSentakuBox::F3Click() {}
void TDataSentakuBox::F4Click() {}
void TDataSentakuBox::F5Click() {}
void TDataSentakuBox::F6Click() {}
void TDataSentakuBox::F7Click() {}
void TDataSentakuBox::F8Click() {}
void TDataSentakuBox::F12Click() {}

void TDataSentakuBox::PerfectGrid1CellClick(int, int) {}
void TDataSentakuBox::PerfectGrid1CellGotFocus(int Row, int) {
    if (Row == TPerfectGrid::NoCurrentRow)
        return;
    SetFocusRowColor(Row, true);
    SetFKeyCaptions();
}
void TDataSentakuBox::PerfectGrid1CellLostFocus(int Row, int) {
    if (Row != TPerfectGrid::NoCurrentRow)
        SetFocusRowColor(Row, false);
}
void TDataSentakuBox::PerfectGrid1DblClick() {}
void TDataSentakuBox::PerfectGrid1KeyDown(int&, Qt::KeyboardModifiers) {}
void TDataSentakuBox::PerfectGrid1KeyPress(int&) {}
void TDataSentakuBox::IncSerchTimerTimer() {}
void TDataSentakuBox::LocateRowByFolder(const std::string&) {}
void TDataSentakuBox::RefocusGrid() {}

bool TDataSentakuBox::DataListRefresh(std::int32_t) { return false; }
void TDataSentakuBox::SetDataListRecFromInfo(TDataListRec&, std::int32_t) {}
void TDataSentakuBox::WriteDataListRec(const TDataListRec&) {}
void TDataSentakuBox::btnListUpdateClick() {}

std::int32_t TDataSentakuBox::CheckDataStatus(const std::string&, bool, bool) { return 0; }
void TDataSentakuBox::SetDataStatus(const std::string&, std::int32_t) {}
void TDataSentakuBox::SelectDataListRow(std::int32_t, const TDataListRec&) {}
void TDataSentakuBox::RebuildBunsanRows(std::int32_t) {}
void TDataSentakuBox::ResetChildRows(std::int32_t, std::int32_t) {}
void TDataSentakuBox::CopyChildRows(std::int32_t) {}
void TDataSentakuBox::SetGassanSetting(std::int32_t) {}
void TDataSentakuBox::WriteGassanSetting(std::int32_t, byte, std::int32_t) {}
void TDataSentakuBox::SetKyoyuLock(std::int32_t, TDataSentakuRec&) {}
bool TDataSentakuBox::PrepareKyoyuData() { return false; }
void TDataSentakuBox::cboxKyoyuDataAutoClick() {}

} // namespace zr
