// Deletion of server data: the service is told to empty one relay-server, cloud-share or cash-book area
// of a communication ID, and the list forgets the row. Only the request goes out; the service cleans
// its relay server itself.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5TusinSetteiPas.h"
#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QLabel>

namespace zr {

namespace {

using namespace tusin;

constexpr const char* kNoData = "　\r\n選択したフォルダには、データは存在しません。\r\n ";
constexpr const char* kRelayDeleted = "　\r\n中継サーバーのデータを削除しました。\r\n ";

std::string Trimmed(const std::string& text) { return uAccFunction::TrimZenkaku(text); }

void EmptyCells(TPerfectGrid& grid, int row, int lastCol) {
    for (int col = 1; col <= lastCol; ++col)
        grid.SetCellText(row, col, "");
}

} // namespace

// The request with the progress dialog; true on "000". A failure closes the dialog and is said.
bool TfmDataTusin::RunDeletion(const std::function<TRequestReply()>& Request) {
    xAnimeProgressDialog1->setCaption(QStringLiteral("削除中"));
    xAnimeProgressDialog1->setInfoLabel(QStringLiteral("データ削除中…"));
    xAnimeProgressDialog1->setAviFile(QString::fromUtf8(kProgramAnimationFile));
    xAnimeProgressDialog1->Execute(this);
    SetScreenCursorHourglass();
    FillRequestContext();
    TRequestReply reply;
    try {
        reply = Request();
    } catch (...) {
        qCWarning(lcComm(), "deletion: %s", ErrorText(std::current_exception()).c_str());
        reply.failure = TRequestFailure::Connection;
    }
    xAnimeProgressDialog1->Close();
    if (!reply.ok()) {
        qCWarning(lcComm(), "deletion failed: %s", reply.detail.c_str());
        ui().messageBox(MsgDlgType::Error, RequestFailureText(TRequestUse::Delete, reply.failure, reply.code), mbOK);
    }
    SetScreenCursorDefault();
    return reply.ok();
}

void TfmDataTusin::DeleteServerData() {
    TPerfectGrid* grid = PerfectGrid1();
    const int row = grid->CurRow();
    if (row < 0 || row >= AreaRowCount || row >= grid->Rows())
        return;
    const bool cloud = FSyoriType >= skCloudFirst;
    if (!cloud) {
        if (Trimmed(grid->CellText(row, 1)).empty()) {
            ui().messageBox(MsgDlgType::Information, kNoData, mbYes);
            return;
        }
        if (ui().messageBox(MsgDlgType::Confirmation,
                            "　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ", mbYes | mbNo) != mrYes)
            return;
    } else {
        if (Trimmed(grid->CellText(row, 2)).empty())
            return;
        const TAreaRow& r = Client().FAreaTable[row];
        if (r[acShareState] == "2") {
            ui().messageBox(MsgDlgType::Information, "現在使用中のため削除できません。 ", mbOK);
            return;
        }
        TfmTusinSettiPas dialog(this);
        dialog.Label2()->setText(QString::fromStdString(r[acSendPassword]));
        if (dialog.exec() != mrOk)
            return;
    }
    const int area = row + 1;
    const bool deleted = RunDeletion([&] {
        return cloud ? Client().Request1753(area) : Client().Request1750(AccInf.WEB_HOLDER, area);
    });
    if (!deleted)
        return;
    EmptyCells(*grid, row, cloud ? 7 : 6);
    activateWindow();
    if (cloud) {
        FKey(5)->setEnabled(false);
        ui().messageBox(MsgDlgType::Information, "　\r\nクラウドシェアのデータを削除しました。\r\n ", mbYes);
        if (area == AccInf.CLOUD_LINE)
            FSelectedAreaName.clear();
    } else {
        ui().messageBox(MsgDlgType::Information, kRelayDeleted, mbYes);
    }
}

void TfmDataTusin::DeleteCashBookData(int Row) {
    if (Row < 0 || Row > 2)
        return;
    TPerfectGrid* grid = PerfectGrid1();
    const bool listed = FSyoriType == skServerCheck;
    if (listed && (Row >= grid->Rows() || Trimmed(grid->CellText(Row, 1)).empty())) {
        ui().messageBox(MsgDlgType::Information, kNoData, mbYes);
        return;
    }
    if (!RunDeletion([&] { return Client().Request1750(AccInf.TusinHolder[1], Row + 1); }))
        return;
    if (listed) {
        EmptyCells(*grid, Row, 6);
        activateWindow();
        ui().messageBox(MsgDlgType::Information, kRelayDeleted, mbYes);
    }
}

} // namespace zr
