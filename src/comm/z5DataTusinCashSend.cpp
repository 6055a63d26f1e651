// TfmDataTusin: the cash-book sends of kinds 3, 7 and 9 and the master send of kind 5 once the server
// information is in: the refusals by what the relay rows hold, the comparison of a row with the open
// data set (CompareRelayData), the deletion of the cash-book row a master send replaces, and the send
// itself (SendCashBook, z5DataTusinSend.cpp).
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCashSendRules.h"
#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5HikakuMess2.h"
#include "data/DateSerial.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "platform/uiservice.h"

#include <QLabel>
#include <QPushButton>

namespace zr {

namespace {

using tusin::Framed;

// The full-width space lines above and below the text frame the message in the box.
constexpr const char* kCashSent = "　\r\n送信処理が終了しました。\r\n　";

std::string sendDateText(TDate d) { return date::format("yyyy/mm/dd", d); }
std::string sendCut10(const std::string& s) { return s.substr(0, 10); }

} // namespace

bool TfmDataTusin::RowHoldsData(int Row) {
    return !uAccFunction::TrimZenkaku(Client().FAreaTable[static_cast<std::size_t>(Row)][tusin::acDataName]).empty();
}

// Answers 2 when password, name and period start all match, 1 when the user agrees to overwrite,
// and -1 otherwise. A different password alone gets a plain yes/no box instead of the comparison
// window.
std::int32_t TfmDataTusin::CompareRelayData(int Row) {
    const tusin::TAreaRow& row = Client().FAreaTable[static_cast<std::size_t>(Row)];
    const bool passwordDiffers = AccInf.TusinPassword[1] != row[tusin::acSendPassword];
    const bool nameDiffers = AccInf.SHOUGOU != row[tusin::acDataName];
    const bool periodDiffers = sendDateText(AccInf.KISHU) != sendCut10(row[tusin::acPeriodStart]);
    if (!passwordDiffers && !nameDiffers && !periodDiffers)
        return 2;
    if (passwordDiffers && !nameDiffers && !periodDiffers) {
        const int answer = ui().messageBox(MsgDlgType::Confirmation,
                                           "中継サーバーに下記相違点のあるデータが存在します。このまま送信して上書きしても"
                                           "いいですか？\r\n\r\nパスワードが違います。",
                                           mbYes | mbNo);
        return answer == mrYes ? 1 : -1;
    }
    const tusin::THikakuLayout layout = tusin::RelayCompareLayout(passwordDiffers, nameDiffers, periodDiffers);
    TfmHikakuMess2 window(this);
    const int ppi = window.logicalDpiX();
    const auto scaled = [&](int v) { return uAccFunction2::ScaleByPPI(v, ppi, 96); };
    // With WarekiDisp set, the open data set's dates go through FormatWarekiSlash and the relay
    // row's period comes from its text columns; otherwise both sides use yyyy/mm/dd.
    const bool wareki = SysDef.WarekiDisp != 0;
    const auto current = [wareki](TDate d) {
        return wareki ? uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, d) : sendDateText(d);
    };
    const std::string rowStart = wareki ? row[tusin::acPeriodStartText] : sendCut10(row[tusin::acPeriodStart]);
    const std::string rowEnd = wareki ? row[tusin::acPeriodEndText] : sendCut10(row[tusin::acPeriodEnd]);
    window.Label(1)->setText(QStringLiteral("中継サーバーに下記相違点のあるデータが存在します。"));
    window.Label(2)->setText(QStringLiteral("このまま送信して上書きしてもいいですか？"));
    window.Label(5)->setText(qs("現在利用中の商号　：　" + AccInf.SHOUGOU));
    window.Label(6)->setText(qs("中継サーバーの商号：　" + row[tusin::acDataName]));
    window.Label(8)->setText(qs("現在利用中の会計期間　：　" + current(AccInf.KISHU) + " ～ " + current(AccInf.KIMATU)));
    window.Label(9)->setText(qs("中継サーバーの会計期間：　" + rowStart + " ～ " + rowEnd));
    for (int label : layout.Hidden)
        window.Label(label)->setVisible(false);
    for (const auto& [label, top] : layout.Tops)
        window.Label(label)->move(window.Label(label)->x(), scaled(top));
    for (QPushButton* b : {window.Button1(), window.Button2()})
        b->move(b->x(), scaled(layout.ButtonTop));
    window.resize(window.width(), scaled(layout.Height));
    window.exec();
    // Unlike the receive window, declining here answers -1, which stops the send.
    return window.Overwrite ? 1 : -1;
}

// Answers -1 on a refusal or a declined overwrite, and 1 whenever the send was tried, even when it
// failed or threw.
std::int32_t TfmDataTusin::CashBookSend(int Kind) {
    // A master row on the relay for the same period start has not been received yet, so sending
    // now is refused.
    if (RowHoldsData(2) && sendCut10(Client().FAreaTable[2][tusin::acPeriodStart]) == sendDateText(AccInf.KISHU)) {
        ui().messageBox(MsgDlgType::Warning, Framed("中継サーバーに未受信の全データが存在しますので送信できません。"), mbOK);
        return -1;
    }
    // Kind 3 is compared against row 1; kinds 7 and 9 against row 0. An empty row skips the
    // comparison.
    const int compared = Kind == 3 ? 1 : 0;
    if (RowHoldsData(compared) && CompareRelayData(compared) == -1)
        return -1;
    try {
        // Kind 7 is the quiet send of the menu's end: it tells nothing when it went through.
        if (SendCashBook() && Kind != 7)
            ui().messageBox(MsgDlgType::Information, kCashSent, mbOK);
    } catch (const std::exception& e) {
        ui().messageBox(MsgDlgType::Error, "送信処理中にエラーになりました。\r\n" + tusin::ErrorText(e), mbOK);
    }
    return 1;
}

// Refuses while row 0 still holds data to receive. A master row for another period needs a yes to
// overwrite; one for the same period passes without a question.
std::int32_t TfmDataTusin::MasterSend() {
    if (RowHoldsData(0)) {
        ui().messageBox(MsgDlgType::Warning, Framed("受信処理を行ってから、マスター送信して下さい。"), mbOK);
        return -1;
    }
    // The period differs here, so CompareRelayData cannot answer 2; only a confirmed overwrite (1)
    // goes on.
    if (RowHoldsData(2) && sendCut10(Client().FAreaTable[2][tusin::acPeriodStart]) != sendDateText(AccInf.KISHU) &&
        CompareRelayData(2) != 1)
        return -1;
    if (RowHoldsData(1)) {
        if (ui().messageBox(MsgDlgType::Confirmation,
                            "中継サーバーに現金出納帳データが存在します。\r\nこのままマスター送信をすると、削除されます。"
                            "続行しますか？",
                            mbYes | mbNo) != mrYes)
            return -1;
        // Row 1 is deleted before the send starts and stays deleted whatever the send then does.
        DeleteCashBookData(1);
    }
    try {
        if (SendCashBook())
            ui().messageBox(MsgDlgType::Information, Framed("送信処理が終了しました。"), mbOK);
    } catch (const std::exception& e) {
        ui().messageBox(MsgDlgType::Error, "送信処理中にエラーになりました。\r\n" + tusin::ErrorText(e), mbOK);
    }
    return 1;
}

} // namespace zr
