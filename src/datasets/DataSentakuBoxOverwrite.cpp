// TDataSentakuBox: the checks a paste or a restore runs before it overwrites the data set of a row's
// folder: the combined-kind check and the collation box. What they refuse and list is decided by the
// plain functions of DataSentakuRules.h; nothing here writes the target but its missing folder and its
// status file's summary.
#include "datasets/DataSentakuBox.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uDataCollation.h"
#include "datasets/DataSentakuRules.h"
#include "platform/uiservice.h"
#include "ui/xAnimeProgressDialog.h"

namespace zr {

namespace {

void closeProgress(TxAnimeProgressDialog* Progress) {
    if (Progress && Progress->Showing())
        Progress->Close();
}

} // namespace

std::int32_t TDataSentakuBox::CheckGassanKubun(const std::string& Operation, const TDataInfomationRec& Source,
                                               const std::string& TargetFolder, const TDataInfomationRec* Target) {
    // 1. to 3. A target without a data set passes; a missing folder is made for the operation.
    if (uAccFunction::TrimZenkaku(TargetFolder).empty()) {
        ui().messageBox(MsgDlgType::Warning, Operation + "先のデータパスが不正です。\r", mbYes);
        return 0;
    }
    const std::string folder = uAccFunction2::ExcludeLastDelimiter(TargetFolder);
    const auto location = static_cast<byte>(ConnectMode);
    std::int32_t result = 1;
    if (!DM->DExist(folder, location)) {
        DM->MkDir(folder, location);
    } else if (DM->FExist(folder + "/" + DataDbFileName, location)) {
        // 4. The kinds of the two, then 5. the collation.
        TDataInfomationRec target;
        if (Target) {
            target = *Target;
        } else {
            DataInfo->UpdateIniFile(folder, "");
            DataInfo->ReadDataInfo(folder, target);
        }
        if (sentakurules::GassanPairRefusal(Source.GASSANKBN, target.GASSANKBN)) {
            closeProgress(xAnimeProgressDialog1);
            TMessageInfoRec info;
            InitMessageInfoRec(info);
            info.Kind = 1;
            info.Caption = "警告";
            info.Message = sentakurules::GassanRefusalMessage(Operation);
            info.Color = clRed;
            info.Details.push_back(sentakurules::kGassanPatternHeading);
            info.Details.insert(info.Details.end(), sentakurules::kGassanPatternLines.begin(),
                                sentakurules::kGassanPatternLines.end());
            ui().messageDialog(info);
            return 0;
        }
        result = DataSyougouCheck(Operation, Source, target);
    }
    // 6. A restore remembers what it brings, for the combined-data settings afterwards.
    if (result == 1 && Operation == sentakurules::kOpRestore) {
        CopySourceRec.SHOUGOU = Source.SHOUGOU;
        CopySourceRec.KISHU = uAccFunction2::StrToDateFixed(Source.KISHU);
        CopySourceRec.KIMATU = uAccFunction2::StrToDateFixed(Source.KIMATU);
        CopySourceRec.VER_TEXT = Source.VERSION2;
        CopySourceRec.GASSAN = Source.GASSANKBN;
    }
    return result;
}

std::int32_t TDataSentakuBox::DataSyougouCheck(const std::string& Operation, const TDataInfomationRec& Source,
                                               const TDataInfomationRec& Target) {
    if (const std::string refusal = sentakurules::CollationInputRefusal(Operation, Source, Target); !refusal.empty()) {
        ui().messageBox(MsgDlgType::Warning, refusal, mbYes);
        return 0;
    }
    MessageLines = sentakurules::CollateDataInfo(Operation, Source, Target, ConnectMode == cmStandAlone);
    if (MessageLines.empty())
        return 1;
    closeProgress(xAnimeProgressDialog1);
    return AskCollationAgreement(Operation, MessageLines) ? 1 : 0;
}

bool AskCollationAgreement(const std::string& Operation, const std::vector<std::string>& Lines) {
    return ui().messageDialog(collation::AgreementBox(Operation, Lines)) == mrOk;
}

} // namespace zr
