// The area list of the data communication form: loading the server information into it, its layouts
// (the ten relay-server areas, the three cash-book rows of the server check, the ten cloud-share
// areas), the row highlight and what F4 (release of an area in use) and F12 (choice of a cloud-share
// area) do in it.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5TusinSetteiPas.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace zr {

namespace {

using namespace tusin;

// One list column: its width in pixels at 96 dots per inch, which LayoutAreaGrid scales to the
// screen, and its header text.
struct TColumn {
    int width;
    const char* header;
};
// The relay list uses seven columns. The eighth entry has width 0 and no header so that all three
// layouts fit the same eight-column loop in LayoutAreaGrid.
constexpr TColumn kRelayLayout[8] = {{40, "No."},       {300, "データ名"}, {80, "会計年度"}, {180, "会計期間"},
                                     {134, "送信日時"}, {134, "受信日時"}, {85, "バージョン"}, {0, ""}};
// The state column comes before the data name here, so the name is column 2, the period 4 and the
// version 7. LayoutAreaGrid and FillAreaGrid pick these indexes whenever `cloud` is set.
constexpr TColumn kCloudLayout[8] = {{40, "No."},        {75, "状況"},           {266, "データ名"},
                                     {53, "年度"},        {175, "会計期間"},       {128, "使用開始日時"},
                                     {128, "最終更新日時"}, {85, "バージョン"}};
// This is the relay layout again, except that column 0 holds the row's operation text from
// kCashBookRows instead of an area number.
constexpr TColumn kCashBookLayout[8] = {{55, "処理"},      {285, "データ名"}, {80, "会計年度"}, {180, "会計期間"},
                                        {134, "送信日時"}, {134, "受信日時"}, {85, "バージョン"}, {0, ""}};
// These are the column-0 texts of the server check, indexed by row 0 to 2. The server-check list
// must therefore have exactly three rows.
constexpr const char* kCashBookRows[3] = {"受信", "送信", "全送信"};

constexpr const char* kSendHint = "［F12］を押すと現在利用中のデータが中継先サーバーの選択したフォルダに送信されます。"
                                  "\r\n\r\n［F5］を押すと中継先サーバーのデータが削除されます。";
constexpr const char* kReceiveHint = "［F12］を押すと選択したデータを受信して、現在利用中のデータに上書きします。"
                                     "\r\n\r\n［F5］を押すと中継先サーバーのデータが削除されます。";
constexpr const char* kServerCheckHint =
    "１行目は現金出納帳から送信されたデータです。　　　２行目はコルベル財務が送信したデータです。\r\n"
    "３行目はコルベル財務が送信したマスターデータです。\r\n\r\n［F5］を押すと中継先サーバーのデータが削除されます。";
constexpr const char* kCloudHint =
    "どの行でクラウドシェアするかを選んで［F12：選択］を押します。\r\n"
    "これからクラウドシェアを始める場合は空白行を、クラウドシェアがスタートしている場合は該当行を選択します。\r\n"
    "［F4：解除］は誰も使用してない筈なのに「使用中」のままになってしまった場合に使用します。\r\n"
    "［F5：削除］は既にクラウドシェアを止めたデータがリストに残っている場合に使用します。";

// The receive list's colours: the window's own background, light blue odd rows, a dark blue focus.
constexpr std::uint32_t kReceiveBack = 0xFFFFFF;
constexpr std::uint32_t kReceiveOddRows = 0xFFD9BB;
constexpr std::uint32_t kReceiveFocus = 0x804000;

// These kinds get the cloud-share layout, the cloud hint and the state-driven F4/F5 keys.
bool CloudList(int kind) { return kind == skCloudAreaSelect || kind == skCloudAreaSelectNextYear; }
// These kinds have a list to load; RefreshServerInfo returns at once for any other kind.
bool ListKind(int kind) { return kind == skDataSend || kind == skDataReceive || CloudList(kind); }
std::string Trimmed(const std::string& text) { return uAccFunction::TrimZenkaku(text); }
// Returns at most the first ten bytes. Shorter text comes back whole, because substr from position
// 0 never throws.
std::string Cut10(const std::string& text) { return text.substr(0, 10); }

// The list's text of a data version "MMmm"; empty for a blank one.
std::string VersionCell(const std::string& code) {
    // Text that is blank after trimming, or shorter than four characters, gives an empty cell. The
    // length check also keeps both substr calls in range.
    if (Trimmed(code).empty() || code.size() < 4)
        return {};
    try {
        // The first two characters are the major number and the last two the minor one, so "1904"
        // gives GetVersionText(19, 4). For a longer code, the characters in between are ignored.
        return GetVersionText(std::stoi(code.substr(0, 2)), std::stoi(code.substr(code.size() - 2)));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

void TfmDataTusin::RefreshServerInfo() {
    // This is cleared on every call, including the early returns below.
    FRefreshOnActivate = false;
    const int kind = FSyoriType;
    if (!ListKind(kind))
        return;
    SetScreenCursorDefault();
    // Kinds below skCloudReceive back up under CommBackupFileName; the cloud-share kinds use a
    // fixed file name.
    FBackupFileName = kind < skCloudReceive ? CommBackupFileName : "vuzaz.fbk";
    // While the menu callback answers 10 with a positive value, only the warning is shown. The
    // list is neither loaded nor filled.
    if (OnMenuCallback && OnMenuCallback(10, "") > 0) {
        ui().messageBox(MsgDlgType::Warning,
                        "　\r\n現在メニュー以外の画面を表示中なので、" + FTitleWord + "処理は行えません。\r\n ", mbOK);
        return;
    }
    SetScreenCursorHourglass();
    const char* box3 = CloudList(kind) ? "クラウドシェア情報確認" : "中継サーバー情報確認";
    // The check window opens before the in-use checks. FWaitMess.reset below closes it on every
    // later path, including a refused load.
    OpenCheckWindow(box3);
    bool load = true;
    if (kind == skDataSend || kind == skDataReceive) {
        setWindowTitle(QString::fromUtf8(kind == skDataSend ? "データ送信" : "データ受信"));
        FHelpFile = kind == skDataSend ? "tsusin01.html" : "tsusin02.html";
        // If another connection holds the data folder and the user answers No, F5 and F12 are
        // disabled. The list is then filled from the area table without asking the server.
        if (DM && DM->AccDatInConnection(1, SysDef.HostName, 0, SysDef.DataDir)) {
            const std::string text = "　\r\nこのデータは他のオペレータが使用中です。" + windowTitle().toStdString() +
                                     "を開始しますか？\r\n ";
            if (ui().messageBox(MsgDlgType::Confirmation, text, mbYes | mbNo) != mrYes) {
                FKey(5)->setEnabled(false);
                FKey(12)->setEnabled(false);
                load = false;
            }
        }
    } else if (ConnectMode != cmStandAlone && DM && DM->AccDatInConnection(1, SysDef.HostName, 0, FTargetFolder)) {
        ui().messageBox(MsgDlgType::Warning, "このデータは他のオペレータが使用中です。 ", mbOK);
        load = false;
    }
    if (load) {
        CheckWindowAsksServer(box3);
        // The result is not checked here; FillAreaGrid fills the list from whatever the area table
        // holds.
        GetServerInfo();
    }
    FWaitMess.reset();
    // The keys come back to the list once the wait window has gone.
    if (isVisible())
        activateWindow();
    SetScreenCursorDefault();
    // FillAreaGrid itself does nothing when GetDataListRecord returns below 1.
    FillAreaGrid();
}

void TfmDataTusin::LayoutAreaGrid() {
    const int kind = FSyoriType;
    TPerfectGrid* grid = PerfectGrid1();
    const bool cloud = CloudList(kind);
    const TColumn* layout = cloud ? kCloudLayout : kind == skServerCheck ? kCashBookLayout : kRelayLayout;
    // A missing or non-positive logical DPI falls back to 96, the base the layout widths are given
    // in.
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    grid->SetRows(0);
    // The row count is cleared first and then set: three rows for the server check, AreaRowCount
    // rows otherwise.
    grid->SetRows(kind == skServerCheck ? 3 : AreaRowCount);
    for (int col = 0; col < 8; ++col) {
        grid->SetHeaderText(col, layout[col].header);
        // Only the data-name column is left-aligned; every other column is centred.
        grid->SetColAlign(col, col == (cloud ? 2 : 1) ? TPerfectGrid::TAlign::Left : TPerfectGrid::TAlign::Center);
        grid->SetHeaderAlign(col, TPerfectGrid::TAlign::Center);
        grid->SetColWidth(col, uAccFunction2::ScaleByPPI(layout[col].width, ppi, 96));
    }
    // The server check's columns are narrowed after scaling and before the fitting below, so the
    // fit starts from the narrowed widths.
    if (kind == skServerCheck)
        NarrowForServerCheck();
    // The period and the version show whole; the data name gives up the room.
    const int name = cloud ? 2 : 1;
    grid->FitColWidth(cloud ? 4 : 3, uAccFunction2::KikanWidestTexts(), name);
    grid->FitColWidth(cloud ? 7 : 6, {"19消改版", "14消改版"}, name);
    // After the period and version columns have taken what their widest texts need, the columns
    // are fitted to the view, again through the name column.
    grid->FitColsToView(name);
}

void TfmDataTusin::FillAreaGrid() {
    // On a result below 1 the list keeps whatever layout and text it had before.
    if (GetDataListRecord() < 1)
        return;
    const int kind = FSyoriType;
    TPerfectGrid* grid = PerfectGrid1();
    const bool cloud = CloudList(kind);
    const int rows = kind == skServerCheck ? 3 : AreaRowCount;
    LayoutAreaGrid();
    for (int row = 0; row < rows; ++row)
        grid->SetCellText(row, 0, kind == skServerCheck ? kCashBookRows[row] : std::to_string(row + 1));
    if (cloud)
        Label1()->clear();

    // skCloudAreaSelectNextYear falls to default: this switch gives it no title, colours or hint.
    switch (kind) {
    case skDataSend:
        setWindowTitle(QString::fromUtf8("データ送信"));
        // The send list takes its colours from the system settings, while the receive list uses
        // the fixed colours above.
        grid->BackColor = static_cast<std::uint32_t>(SysDef.ClientColor1);
        grid->OddRowBackColor = static_cast<std::uint32_t>(SysDef.ClientColor2);
        HintArea()->setPlainText(QString::fromUtf8(kSendHint));
        break;
    case skDataReceive:
        setWindowTitle(QString::fromUtf8("データ受信"));
        grid->BackColor = kReceiveBack;
        grid->OddRowBackColor = kReceiveOddRows;
        grid->FocusBorderColor = kReceiveFocus;
        HintArea()->setPlainText(QString::fromUtf8(kReceiveHint));
        break;
    case skServerCheck:
        setWindowTitle(QString::fromUtf8("サーバー確認"));
        // F12 is hidden in the server check.
        FKey(12)->setVisible(false);
        HintArea()->setPlainText(QString::fromUtf8(kServerCheckHint));
        break;
    case skCloudAreaSelect:
        setWindowTitle(QString::fromUtf8("クラウドシェア領域を選択"));
        HintArea()->setPlainText(QString::fromUtf8(kCloudHint));
        break;
    default: break;
    }

    SetScreenCursorHourglass();
    const TAreaTable& table = Client().FAreaTable;
    if (!cloud) {
        for (int row = 0; row < rows; ++row) {
            const TAreaRow& r = table[row];
            // A relay or cash-book row with no data name keeps only its column-0 label. The
            // version cell is written only when VersionCell gives text.
            if (r[acDataName].empty())
                continue;
            grid->SetCellText(row, 1, r[acDataName]);
            grid->SetCellText(row, 2, r[acTermNo] + "期");
            grid->SetCellText(row, 3, Cut10(r[acPeriodStartText]) + " ～ " + Cut10(r[acPeriodEndText]));
            grid->SetCellText(row, 4, r[acSendTimeText]);
            grid->SetCellText(row, 5, r[acReceiveTimeText]);
            if (const std::string v = VersionCell(r[acDataVersion]); !v.empty())
                grid->SetCellText(row, 6, v);
        }
    } else {
        FHelpFile = "cloudshare_sel.html";
        // CLOUD_LINE counts from 1. A value outside 1 to AreaRowCount leaves the selected name
        // empty and puts the cursor on row 0.
        const int own = AccInf.CLOUD_LINE;
        FSelectedAreaName = own >= 1 && own <= AreaRowCount ? Trimmed(table[own - 1][acDataName]) : std::string();
        for (int row = 0; row < rows; ++row) {
            const TAreaRow& r = table[row];
            if (r[acDataName].empty())
                continue;
            const std::string& state = r[acShareState];
            // A row whose state is neither "1" nor "2" gets an empty state cell and nothing else
            // past its number.
            if (state != "1" && state != "2") {
                grid->SetCellText(row, 1, "");
                continue;
            }
            // For "2" (in use), column 5 shows the receive time and column 6 shows "-". For "1" it
            // is the other way round, matching what ReleaseArea writes.
            const bool inUse = state == "2";
            grid->SetCellText(row, 1, inUse ? "使用中" : "未使用");
            grid->SetCellText(row, 2, r[acDataName]);
            grid->SetCellText(row, 3, r[acTermNo] + "期");
            grid->SetCellText(row, 4, Cut10(r[acPeriodStartText]) + " ～ " + Cut10(r[acPeriodEndText]));
            grid->SetCellText(row, 5, inUse ? r[acReceiveTimeText] : "-");
            grid->SetCellText(row, 6, inUse ? "-" : r[acSendTimeText]);
            grid->SetCellText(row, 7, VersionCell(r[acDataVersion]));
        }
        grid->SetCurCell(own >= 1 && own <= AreaRowCount ? own - 1 : 0, 1);
    }
    SetScreenCursorDefault();
}

void TfmDataTusin::PerfectGrid1CellGotFocus(int Row, int /*Col*/) {
    TPerfectGrid* grid = PerfectGrid1();
    // Rows outside the grid, or no current row at all, are ignored.
    if (Row == TPerfectGrid::NoCurrentRow || Row < 0 || Row >= grid->Rows())
        return;
    grid->SetRowBackColor(Row, static_cast<std::uint32_t>(SysDef.ActiveColor));
    // The system font name is used when set, otherwise the grid's font. Both have every style
    // turned off.
    QFont font = SysDef.FontName.empty() ? grid->font() : QFont(QString::fromStdString(SysDef.FontName));
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    grid->SetRowFont(Row, font);
    // In the cloud kinds, F5 is enabled only on state "1" and F4 only on state "2". The row bound
    // keeps the area-table index in range.
    if (FSyoriType >= skCloudFirst && Row < AreaRowCount) {
        const std::string& state = Client().FAreaTable[Row][acShareState];
        FKey(5)->setEnabled(state == "1");
        FKey(4)->setEnabled(state == "2");
    }
    SetKeyCaptions();
}

void TfmDataTusin::PerfectGrid1CellLostFocus(int Row, int /*Col*/) {
    TPerfectGrid* grid = PerfectGrid1();
    if (Row == TPerfectGrid::NoCurrentRow || Row < 0 || Row >= grid->Rows())
        return;
    // The highlight goes with the current row: the row takes the list's own colours back.
    grid->SetRowBackColor(Row, Row % 2 ? grid->OddRowBackColor : grid->BackColor);
    grid->SetRowForeColor(Row, grid->ForeColor);
    grid->SetRowFont(Row, grid->font());
}

// F4: a cloud-share area left "in use" by no one is released after its password.
void TfmDataTusin::ReleaseArea() {
    TPerfectGrid* grid = PerfectGrid1();
    const int row = grid->CurRow();
    // The row must lie both inside the area table and inside the grid's rows.
    if (row < 0 || row >= AreaRowCount || row >= grid->Rows())
        return;
    TAreaRow& r = Client().FAreaTable[row];
    // Column 2 is the cloud layout's data name. Only a named row in state "2" can be released.
    if (Trimmed(grid->CellText(row, 2)).empty() || r[acShareState] != "2")
        return;
    TfmTusinSettiPas dialog(this);
    dialog.setWindowTitle(QString::fromUtf8("解除"));
    dialog.CheckBox1()->setText(QString::fromUtf8("解除処理を実行します"));
    QStringList hint = dialog.HintArea()->toPlainText().split('\n');
    // Only the first line of the dialog's hint is replaced. QString::split always returns at least
    // one element, so hint[0] exists.
    hint[0] = QString::fromUtf8("「解除処理を実行します」をチェックして、パスワードを入力します。");
    dialog.HintArea()->setPlainText(hint.join('\n'));
    dialog.Label2()->setText(QString::fromStdString(r[acSendPassword]));
    if (dialog.exec() == mrOk) {
        try {
            // SetCloudShareFlag receives the 1-based area number. Only on true do the cells and
            // the table state change to "1", which moves the enabled key from F4 to F5. On false,
            // the row stays as it is.
            if (SetCloudShareFlag(row + 1, 1)) {
                grid->SetCellText(row, 1, "未使用");
                grid->SetCellText(row, 5, "-");
                grid->SetCellText(row, 6, r[acSendTimeText]);
                r[acShareState] = "1";
                FKey(4)->setEnabled(false);
                FKey(5)->setEnabled(true);
                ui().messageBox(MsgDlgType::Information, "使用中を解除しました。", mbYes);
            }
        } catch (...) {
            // The request could not be made: said here, the row stays as it was.
            qCWarning(lcComm(), "area release: %s", tusin::ErrorText(std::current_exception()).c_str());
            ui().messageBox(MsgDlgType::Error, "　\r\nサーバーに接続出来ません。\r\n ", mbOK);
        }
    }
    // Captions are refreshed on every path once the row passed the checks, whether the dialog was
    // confirmed or cancelled.
    SetKeyCaptions();
}

// F12 of the cloud-share list.
void TfmDataTusin::ChooseArea() {
    TPerfectGrid* grid = PerfectGrid1();
    const int row = grid->CurRow();
    if (row < 0 || row >= AreaRowCount || row >= grid->Rows())
        return;
    // Name, state and area are stored before the checks below. A refused choice therefore still
    // overwrites them, while FAreaSelected keeps its previous value.
    FSelectedAreaName = Trimmed(grid->CellText(row, 2));
    FSelectedAreaState = Trimmed(grid->CellText(row, 1));
    FSelectedArea = row + 1;
    const bool hasData = !FSelectedAreaName.empty();
    // Only a row holding data must carry the same password as the data set in use; a blank row
    // passes.
    if (hasData && Client().FAreaTable[row][acSendPassword] != AccInf.PASWORD) {
        ui().messageBox(MsgDlgType::Warning, "クラウド領域のデータと現在選択中のデータのパスワードが一致しません。", mbYes);
        return;
    }
    // During the next-year selection only a blank row is accepted.
    if (FSyoriType == skCloudAreaSelectNextYear && hasData) {
        ui().messageBox(MsgDlgType::Information, "翌年度更新処理中の場合は、空白行を選択してください。", mbYes);
        return;
    }
    // Choosing a blank row for skCloudAreaSelect shows a notice and then goes on to select it.
    if (FSyoriType == skCloudAreaSelect && !hasData)
        ui().messageBox(MsgDlgType::Information, "お手元のデータをアップロードしてクラウドシェアを開始します。", mbOK);
    FAreaSelected = true;
    // The list closes with mrOk; the caller then reads the choice through AreaSelected,
    // SelectedArea (1-based), SelectedAreaName and SelectedAreaState.
    done(mrOk);
    SetKeyCaptions();
}

} // namespace zr
