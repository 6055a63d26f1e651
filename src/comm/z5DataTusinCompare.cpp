// TfmDataTusin: the comparison of received data with the data set it would replace. The differences
// are the rules of z5DataTusinReceiveRules.h; this unit reads the two records and asks the user.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinRules.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uDataCollation.h"
#include "platform/uiservice.h"

namespace zr {

bool TfmDataTusin::CheckDataDifference(const std::string& Word, const TDataInfomationRec& Source,
                                       const TDataInfomationRec& Target) {
    if (const std::string refusal = tusin::InfoRecordRefusal(Word, Source, Target); !refusal.empty()) {
        ui().messageBox(MsgDlgType::Warning, refusal, mbOK);
        return false;
    }
    FDetailLines = tusin::DifferenceLines(Word, Source, Target, SysDef.WarekiDisp == 1);
    if (FDetailLines.empty())
        return true;
    TMessageInfoRec info = collation::AgreementBox(Word, FDetailLines);
    info.Position = FSyoriType >= tusin::skCloudFirst ? poScreenCenter : poOwnerFormCenter;
    FMessageInfo = info;
    return ui().messageDialog(info) == mrOk;
}

namespace {

// Steps 1 (target) to 3 of the comparisons: false after the message for a blank target; a target
// without data set answers "go on" through Proceed.
enum class TTargetRead { Refused, Proceed, Read };

TTargetRead readTarget(TDataInfomation& Info, const std::string& Word, const std::string& TargetFolder,
                       TDataInfomationRec& Target) {
    if (TargetFolder.empty()) {
        ui().messageBox(MsgDlgType::Warning, Word + "処理先のデータパスが不正です。", mbOK);
        return TTargetRead::Refused;
    }
    if (!DM->DExist(TargetFolder, ConnectMode)) {
        DM->MkDir(TargetFolder, ConnectMode);
        return TTargetRead::Proceed;
    }
    if (!DM->FExist(TargetFolder + "/" + DataDbFileName, ConnectMode))
        return TTargetRead::Proceed;
    Info.UpdateIniFile(TargetFolder, "");
    Info.ReadDataInfo(TargetFolder, Target);
    if (DM->IBDatabaseDAT.connected())
        DM->AccDatDisconnect(TargetFolder, 0, 0);
    return TTargetRead::Read;
}

} // namespace

bool TfmDataTusin::CompareRestoredData(const std::string& Word, const std::string& Host,
                                       const std::string& TargetFolder, const std::string& SourceFolder) {
    if (SourceFolder.empty()) {
        ui().messageBox(MsgDlgType::Warning, Word + "処理元のデータパスが不正です。\r", mbOK);
        return false;
    }
    TDataInfomationRec target;
    TDataInfomation::ClearDataInfoRec(target);
    switch (readTarget(*FDataInfo, Word, TargetFolder, target)) {
    case TTargetRead::Refused: return false;
    case TTargetRead::Proceed: return true;
    case TTargetRead::Read: break;
    }
    // The source is a folder of this computer's work area: its status file is read as stand-alone.
    TDataInfomation sourceInfo;
    sourceInfo.SetDataPlaceKbn(0);
    TDataInfomationRec source;
    sourceInfo.ReadIniFile(Host, SourceFolder, source);
    return CheckDataDifference(Word, source, target);
}

bool TfmDataTusin::CompareDataInfo(const std::string& Word, const TDataInfomationRec& Source,
                                   const std::string& TargetFolder) {
    TDataInfomationRec target;
    TDataInfomation::ClearDataInfoRec(target);
    switch (readTarget(*FDataInfo, Word, TargetFolder, target)) {
    case TTargetRead::Refused: return false;
    case TTargetRead::Proceed: return true;
    case TTargetRead::Read: break;
    }
    return CheckDataDifference(Word, Source, target);
}

} // namespace zr
