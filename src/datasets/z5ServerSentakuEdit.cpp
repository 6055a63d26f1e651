// The shared-data selection dialog's area maintenance: adding an area (F4), deleting the data set of an
// area (F5) and printing the list as shown (F8), with the plain rules they decide by.
#include "datasets/z5ServerSentaku.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunctionFileOp.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/text.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"

#include <filesystem>

namespace zr {

namespace col = servercol;
namespace fs = std::filesystem;

// ---- rules ---------------------------------------------------------------------------------------------

namespace serverrules {

const char* const kDeleteCloudText = "クラウドシェアデータのため削除処理は行えません。";
const char* const kDeleteFailedText = "データの削除に失敗しました。\r削除処理を中止しました。";

std::string AreaFolderName(const std::string& Input) { return uAccFunction::TrimZenkaku(text::lowerAscii(Input)); }

std::string AreaLimitText() {
    return "これ以上の領域追加は行えません。(最大" + std::to_string(kMaxAreas) + "件)";
}

std::string AreaExistsText(const std::string& Folder) { return "\"" + Folder + "\"は既に作成されています。"; }

std::string AreaCreateFailedText(const std::string& Folder) { return "\"" + Folder + "\"の作成に失敗しました。"; }

DeleteStep DecideDelete(const DeleteInput& in) {
    if (!in.HasRow || in.MemberRow)
        return DeleteStep::Nothing;
    if (in.CloudRestricted && in.Cloud == 1)
        return DeleteStep::RefuseCloud;
    return DeleteStep::Ask;
}

std::vector<std::string> DeleteDetailLines(const std::string& Name, const std::string& Period,
                                           const std::string& Folder) {
    return {"【データ名】", "　" + Name, "", "【会計期間】", "　" + Period, "", "【データフォルダ】", "　" + Folder};
}

} // namespace serverrules

namespace {

void editWarning(const std::string& Text) { ui().messageBox(MsgDlgType::Warning, Text, mbYes); }

using serverrules::kNotInFolderName;
using serverrules::kNotInFolderNameText;

// The area folder to the trash through the guarded delete. A trash that cannot take a folder of the
// share's file system leaves it where it was: it is then deleted for good, as files on a network drive
// never went to a recycle bin, and the operator has agreed to the delete. A refusal of the guard has
// shown its box and stays a failed delete.
bool deleteAreaFolder(const std::string& Folder) {
    if (uAccFunction::SafeFileOperation(Folder, uAccFunction::FO_DELETE, 1, 0))
        return true;
    if (!uAccFunction::IsOperableFolder(Folder))
        return false;
    return uAccFunction::SafeFileOperation(Folder, uAccFunction::FO_DELETE, 0, 1);
}

} // namespace

// ---- F4: adding an area --------------------------------------------------------------------------------

void TServerSentakuBox::AddArea() {
    // 1. Refuse beyond the limit.
    if (Entries.size() >= static_cast<std::size_t>(serverrules::kMaxAreas)) {
        editWarning(serverrules::AreaLimitText());
        return;
    }
    // 2. Ask the name.
    if (!AreaInputDlg) {
        AreaInputDlg = std::make_unique<InputDlgRequest>();
        InputDlgRequest& r = *AreaInputDlg;
        r.InputKind = 0;
        r.CaptionText = "データの領域追加";
        r.MessageText = "新しく作成するフォルダ名を入力して下さい。";
        r.MessageColor = clWindowText;
        r.HintText = "ﾌｫﾙﾀﾞ名を指定して［OK］するとﾃﾞｰﾀ領域が追加されます。|"
                     "ﾌｫﾙﾀﾞ名を指定して［OK］するとﾃﾞｰﾀ領域が追加されます。";
        r.MaxLen = serverrules::kAreaNameBytes;
        r.InputImeMode = imDisable;
        // Every character is taken as typed; one that a folder name cannot hold is refused below with
        // a message rather than dropped unseen.
        r.KeyFilter = 0;
    }
    std::string proposal;
    DataListCtl->GetNewServerFolderName(KyoyuRootPath, 1, proposal);
    AreaInputDlg->ValueText = proposal;
    const InputDlgAnswer answer = ui().inputDialog(*AreaInputDlg);
    if (answer.result != mrOk)
        return;
    // 3. The folder name.
    const std::string name = serverrules::AreaFolderName(answer.ValueText);
    if (name.empty())
        return;
    if (name.find_first_of(kNotInFolderName) != std::string::npos) {
        editWarning(kNotInFolderNameText);
        return;
    }
    const std::string folder = uAccFunction2::ExcludeLastDelimiter(KyoyuRootPath) + "/" + name;
    // 4. Refuse an existing folder.
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        editWarning(serverrules::AreaExistsText(folder));
        return;
    }
    // A leading dot hides the folder here, and the area lists leave hidden folders out.
    if (name.front() == '.' || !uAccFunction2::MakeDir(folder)) {
        editWarning(serverrules::AreaCreateFailedText(folder));
        return;
    }
    // 5. Register the area.
    TDataSentakuRec entry;
    SetRowFromInfo(entry, 1);
    entry.ENTTEXT = KyoyuNewAreaName;
    entry.DISPNAME = KyoyuNewAreaName;
    entry.PASNAME = folder;
    Entries.push_back(entry);
    CheckDataFile(Entries.back());
    // 6. Show the new row.
    LoadList(false);
    ShowList(-1);
    TPerfectGrid& g = *PerfectGrid1;
    for (int row = 0; row < g.Rows(); ++row) {
        if (text::equalsIgnoreCaseAscii(g.CellText(row, col::Folder), folder)) {
            g.SetCurCell(row, col::Name);
            g.ShowRow(row);
            break;
        }
    }
    g.setFocus(Qt::OtherFocusReason);
}

// ---- F5: deleting the data set of an area --------------------------------------------------------------

void TServerSentakuBox::DeleteData(std::int32_t ShowFailure) {
    TPerfectGrid& g = *PerfectGrid1;
    const int cur = g.CurRow();
    // 1., 2. Refusals.
    serverrules::DeleteInput in;
    in.HasRow = cur != TPerfectGrid::NoCurrentRow && RowRef(cur) != nullptr;
    in.MemberRow = in.HasRow && IsMemberRow(cur);
    in.CloudRestricted = DM && DM->IsCloudShareMode(0);
    const TDataListRec rec = in.HasRow ? GetRowRec(cur) : TDataListRec{};
    in.Cloud = rec.CLOUD;
    switch (serverrules::DecideDelete(in)) {
    case serverrules::DeleteStep::Nothing: return;
    case serverrules::DeleteStep::RefuseCloud:
        ui().messageBox(MsgDlgType::Information, serverrules::kDeleteCloudText, mbYes);
        return;
    case serverrules::DeleteStep::Ask: break;
    }
    // 3. Check the status.
    const std::int32_t state = CheckDataStatus(rec.PASNAME, false, true);
    if (state != 1 && state != 10)
        return;
    // 4., 5. Ask for agreement.
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 2;
    info.Caption = "データの削除";
    info.Message = "選択中のデータを削除します。";
    info.Color = clRed;
    info.Details = serverrules::DeleteDetailLines(g.CellText(cur, col::Name), g.CellText(cur, col::Kikan),
                                                  g.CellText(cur, col::Folder));
    info.AgreeText = "データの削除に同意します";
    MessageLines = info.Details;
    if (ui().messageDialog(info) != mrOk)
        return;
    // 6. Delete.
    const bool deleted = deleteAreaFolder(uAccFunction2::ExcludeLastDelimiter(rec.PASNAME));
    RebuildList();
    if (!deleted && ShowFailure == 1)
        ui().messageBox(MsgDlgType::Error, serverrules::kDeleteFailedText, mbYes);
}

// ---- F8: printing the list -----------------------------------------------------------------------------

void TServerSentakuBox::PrintList() {
    ListPrintRequest request = SharedListPrintRequest();
    request.Owner = this;
    request.ListEmpty = PerfectGrid1->Rows() == 0;
    request.Rows = &Entries;
    request.DispRows = &DispList;
    RunListPrint(request);
}

} // namespace zr
