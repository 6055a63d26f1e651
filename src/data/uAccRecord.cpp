/*
 * Defines the storage for the globals that the header declares: the mode bytes, the host hooks,
 * the product names, the colours, the text tables and the operator and data-set records. Every
 * global here starts from a fixed initial value. The three Call wrappers test their hook before
 * calling it, so shared code can call them whether or not a host has assigned one. The record
 * globals SysDef and AccInf start with their member defaults and are filled in later by other
 * code.
 */
#include "data/uAccRecord.h"

namespace zr {

// All mode bytes start at 0, which is rmAccounting, cmStandAlone, the normal OEM kind and
// TerminalNames[0].
byte RunMode = 0;
byte ConnectMode = 0;
byte OemKind = 0;
byte TerminalKind = 0;
byte IBErrorEnding = 0;

TMenuCallback OnMenuCallback;
TFormActivate OnFormActivate;
TSyoriKidou OnSyoriKidou;
TDataHasonCheck OnDataHasonCheck;
THostDataReset OnHostDataReset;
THostDataInfo OnHostDataInfo;
THostDataState OnHostDataState;

// An unassigned std::function is false, so without a host this call returns having done nothing.
void CallHostDataReset(std::int32_t Code) {
    if (OnHostDataReset)
        OnHostDataReset(Code);
}

void CallHostDataInfo(std::int32_t Code, const std::string& Text, std::int32_t Value, const std::string& Text2) {
    if (OnHostDataInfo)
        OnHostDataInfo(Code, Text, Value, Text2);
}

void CallHostDataState(std::int32_t Code, bool Flag) {
    if (OnHostDataState)
        OnHostDataState(Code, Flag);
}

// Each of the three groups starts with empty text and zeros in major, minor and revision.
std::array<TVersionGroup, 3> VersionGroups;

std::string ProductFolderName = "quenda/zuvudizizav";
std::string ConnectIniBaseName = "vqzaimu";
std::string ViewerFolderName = "vqzview";
std::string ProductKeyName = "zuvudizizav";
std::string ServerDataPath = "/zuvudizizav/data";
std::string ServerTempPath = "/zuvudizizav/temp";
std::string ShareFolderName = "zuvudizizav";
std::string SysDbFileName = "vqaccdef.fdb";
std::string DataDbFileName = "rarev.uvu";
const std::string BackupFileName = "vqacc.fbk";
std::string CommBackupFileName = "vqacc.fbk";
std::string StatusIniFileName = "vqacc.ini";
std::string CashBookFolderName = "cb_data";
std::string CashBookBackupFileName = "vqcashbook.fbk";
std::string ELedgerFolderName = "vqzview";
std::string AnalysisHomeFolder = "quenda/zuvudizizav";
std::array<std::string, 5> InitDbFileNames = {"acc11.gbk", "acc21.gbk", "acc22.gbk", "acc23.gbk", "acc31.gbk"};
std::string CompanyName;
std::string CompanyUrl;
std::string OptionUrl;
std::string ProductYears;
std::string ProductPageUrl;
bool OptionBlind = false;
std::int32_t DataListCount = 120;

// Each colour is packed by RGBColor. For example, ActiveColor (255, 107, 36) is 255 + 107·256 +
// 36·65536 = 2386943.
TDefaultColors DefaultColors = {
    RGBColor(219, 219, 219), // ColHeaderColor
    RGBColor(255, 255, 255), // ColHeaderGradColor1
    RGBColor(219, 219, 219), // ColHeaderGradColor2
    RGBColor(255, 255, 255), // ClientColor
    RGBColor(255, 255, 255), // ClientColor1
    RGBColor(255, 240, 225), // ClientColor2
    RGBColor(255, 199, 142), // TotalColor
    RGBColor(255, 107, 36),  // ActiveColor
};

const std::array<std::string, 4> TerminalNames = {"", "GO-Global", "RDS", "XenDesktop"};
const std::array<std::string, 13> FunctionKeyCaptions = {"ESC:", "F1:", "F2:", "F3:", "F4:",  "F5:", "F6:",
                                                         "F7:",  "F8:", "F9:", "F10:", "F11:", "F12:"};
const std::array<std::string, 2> SortMarks = {"▲", "▼"};
const std::array<std::string, 2> FontNames = {"ＭＳ 明朝", "ＭＳ ゴシック"};
const std::array<std::string, 6> DataKindNames = {"法人",     "個人(一般)",       "個人(不動産)",
                                                  "医療法人", "個人(クリニック)", "個人(農業)"};
const std::array<std::string, 3> WholeCompanyNames = {"法人全体", "総体", "法人全体"};
const std::array<std::string, 5> MedicalDivisionNames = {"法人全体", "病院・診療所", "老人保健施設",
                                                         "指定訪問看護", "その他の事業"};
const std::array<std::int32_t, 4> KobetuGenkaKetaWidths = {3, 4, 5, 6};
// The first set allows lock states 0 to 2. The second excludes state 0.
const std::array<std::vector<std::int32_t>, 2> LockStateSets = {std::vector<std::int32_t>{0, 1, 2},
                                                                std::vector<std::int32_t>{1, 2}};

TSystemDef SysDef;
TACCINF AccInf;

// Kinds 0 and anything above 3 fall to the default and get an empty caption.
std::string TorveliSyoriKindText(byte Kind) {
    switch (Kind) {
    case 1: return "情報";
    case 2: return "警告";
    case 3: return "エラー";
    default: return "";
    }
}

} // namespace zr
