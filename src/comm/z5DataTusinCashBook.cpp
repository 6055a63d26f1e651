// TfmDataTusin: the cash-book receive of kinds 4, 6 and 10 once the server information is in: the row it
// takes, the comparison of that row with the open data set (the password warning, the refusal window,
// the master row's name question), the question before a manual receive, the receive with its import
// (z5DataTusinReceive.cpp) and the deletion of the received row on the server.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCashBookRules.h"
#include "comm/z5HikakuMess2.h"
#include "data/DateSerial.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "platform/uiservice.h"

#include <QLabel>
#include <QPushButton>

namespace zr {

namespace {

using tusin::Framed;

std::string dateText(TDate d) { return date::format("yyyy/mm/dd", d); }
std::string cut10(const std::string& s) { return s.substr(0, 10); }

} // namespace

// Fills the comparison window with the open data set's name and period beside the relay row's,
// applies the layout, and answers 1 only when the window's Overwrite was set, else 0. In refusal
// mode it hides Label3, puts the switch-data instruction in Label2, and keeps one OK button moved
// to x 190 (scaled).
int TfmDataTusin::ShowCashReceiveWindow(const std::string& Title1, const tusin::THikakuLayout& Layout, bool Refusal,
                                        const tusin::TAreaRow& Row) {
    TfmHikakuMess2 window(this);
    const int ppi = window.logicalDpiX();
    // Layout numbers are pixels at 96 dots per inch; scaled converts each one with ScaleByPPI for
    // the window's logical dpi before it is used as a position or height.
    const auto scaled = [&](int v) { return uAccFunction2::ScaleByPPI(v, ppi, 96); };
    window.Label(1)->setText(qs(Title1));
    window.Label(2)->setVisible(Layout.Label2Visible);
    if (Refusal) {
        window.Label(2)->setText(QStringLiteral("データを切り換えて実行して下さい。"));
        window.Label(3)->setVisible(false);
        window.Button1()->setText(QStringLiteral("ＯＫ"));
        window.Button1()->move(scaled(190), window.Button1()->y());
        window.Button2()->setVisible(false);
    }
    window.Label(5)->setText(qs("現在利用中の商号　：　" + AccInf.SHOUGOU));
    window.Label(6)->setText(qs("中継サーバーの商号：　" + Row[tusin::acDataName]));
    // The open data set's dates are formatted yyyy/mm/dd so they line up with the first ten
    // characters of the relay row's period text.
    window.Label(8)->setText(qs("現在利用中の会計期間　：　" + dateText(AccInf.KISHU) + " ～ " + dateText(AccInf.KIMATU)));
    window.Label(9)->setText(
        qs("中継サーバーの会計期間：　" + cut10(Row[tusin::acPeriodStart]) + " ～ " + cut10(Row[tusin::acPeriodEnd])));
    for (int label : Layout.Hidden)
        window.Label(label)->setVisible(false);
    for (const auto& [label, top] : Layout.Tops)
        window.Label(label)->move(window.Label(label)->x(), scaled(top));
    for (QPushButton* b : {window.Button1(), window.Button2()})
        b->move(b->x(), scaled(Layout.ButtonTop));
    window.resize(window.width(), scaled(Layout.Height));
    window.exec();
    return window.Overwrite ? 1 : 0;
}

// Answers 0 when nothing is received or the manual question is declined, -1 on a refusal, a wrong
// password or a failed receive (0 for kind 6), and 1 or 2 after a successful receive, 2 meaning
// the master row. An exception answers result: -1, or 1 once the name question was answered yes.
std::int32_t TfmDataTusin::CashBookReceive(int Kind) {
    const auto& table = Client().FAreaTable;
    // A row counts as filled when its data name is not blank after TrimZenkaku.
    const bool filled[3] = {!uAccFunction::TrimZenkaku(table[0][tusin::acDataName]).empty(),
                            !uAccFunction::TrimZenkaku(table[1][tusin::acDataName]).empty(),
                            !uAccFunction::TrimZenkaku(table[2][tusin::acDataName]).empty()};
    const int row = tusin::CashReceiveRow(Kind, filled);
    if (row < 0) {
        // Kind 6 stays silent on an empty server and just answers 0.
        if (Kind != 6)
            ui().messageBox(MsgDlgType::Warning, Framed("受信データがありません。"), mbOK);
        return 0;
    }
    // FCashRow and FMasterReceive are set before the checks, so they still hold this row after a
    // refusal.
    FCashRow = row;
    FMasterReceive = row == 2;
    const tusin::TAreaRow& area = table[static_cast<std::size_t>(row)];
    const bool passwordDiffers = area[tusin::acSendPassword] != AccInf.TusinPassword[1];
    const bool nameDiffers = area[tusin::acDataName] != AccInf.SHOUGOU;
    // Only the period start is compared; a different period end alone does not stop the receive.
    const bool periodDiffers = cut10(area[tusin::acPeriodStart]) != dateText(AccInf.KISHU);
    std::int32_t result = -1;
    switch (tusin::CashReceiveCheck(row, passwordDiffers, nameDiffers, periodDiffers)) {
    case tusin::TCashReceiveCheck::WrongPassword:
        ui().messageBox(MsgDlgType::Warning, Framed("パスワードが違います。"), mbOK);
        return -1;
    case tusin::TCashReceiveCheck::Refuse:
        ShowCashReceiveWindow("中継サーバーのデータと下記相違点があるため受信出来ません。",
                              tusin::CashReceiveRefusalLayout(Kind, row, nameDiffers, periodDiffers), true, area);
        return -1;
    case tusin::TCashReceiveCheck::AskName:
        if (ShowCashReceiveWindow("商号が違いますが、受信を続行しますか？", tusin::CashMasterNameLayout(), false, area) != 1)
            return -1;
        result = 1;
        break;
    case tusin::TCashReceiveCheck::Go: break;
    }
    if (Kind != 6 && ui().messageBox(MsgDlgType::Confirmation, Framed("これよりデータを受信します。"), mbYes | mbNo) != mrYes)
        return 0;
    // Cleared before the receive, so only a failure flagged during this receive suppresses the
    // generic error message below.
    FLoaderFailed = false;
    try {
        if (ReceiveCashBook(row)) {
            // The server row is deleted only after the receive succeeded, so a failed receive
            // leaves it there to be received again.
            DeleteCashBookData(row);
            return row == 2 ? 2 : 1;
        }
        if (!FLoaderFailed)
            ui().messageBox(MsgDlgType::Error, Framed("受信処理が正常に終了していません。"), mbOK);
        // A receive that failed is no received row, whatever was confirmed before it.
        return Kind == 6 ? 0 : -1;
    } catch (const std::exception& e) {
        ui().messageBox(MsgDlgType::Error, std::string("受信処理中にエラーになりました。\r\n") + e.what(), mbOK);
        return result;
    }
}

} // namespace zr
