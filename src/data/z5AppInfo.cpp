#include "data/z5AppInfo.h"

#include "data/uAccRecord.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "platform/paths.h"

#include <filesystem>

namespace zr::z5AppInfo {

TAppInfoRec AppInfo;

namespace {

// One key of the file. A text key has `text` and its built-in text; a number key has `number`, its
// built-in value and the value it takes when the entry is missing or no number.
struct Key {
    const char* section;
    const char* key;
    std::string TAppInfoRec::*text;
    std::int32_t TAppInfoRec::*number;
    const char* builtInText;
    std::int32_t builtInNumber;
    std::int32_t whenMissing;
};

// Every key after OEM, in the order the file is read: the rest of Application, then Company, Zaimu,
// EChobo, Velmora, Zuvevedo and Menu.
const Key kKeys[] = {
    {"Application", "Since", &TAppInfoRec::Since, nullptr, "2009-2019", 0, 0},
    {"Application", "RegKey", &TAppInfoRec::RegKey, nullptr, "\\SOFTWARE\\QUENDA", 0, 0},
    {"Application", "Omu", &TAppInfoRec::Omu, nullptr, "ＯｍＵキーステーション", 0, 0},
    {"Application", "OmuAlias", &TAppInfoRec::OmuAlias, nullptr, "ＯｍＵ", 0, 0},
    {"Application", "VerMajorDiff", nullptr, &TAppInfoRec::VerMajorDiff, nullptr, 0, 0},
    {"Application", "VerMinorDiff", nullptr, &TAppInfoRec::VerMinorDiff, nullptr, 0, 0},
    {"Application", "VerRevDiff", nullptr, &TAppInfoRec::VerRevDiff, nullptr, 0, 0},
    {"Application", "VerTest", &TAppInfoRec::VerTest, nullptr, "", 0, 0},
    {"Application", "OptionBlind", nullptr, &TAppInfoRec::OptionBlind, nullptr, 0, 0},
    {"Application", "OptionURL", &TAppInfoRec::OptionURL, nullptr, "https://www.quenda.example.jp/option/", 0, 0},
    {"Application", "ZuvevedoBlind", nullptr, &TAppInfoRec::ZuvevedoBlind, nullptr, 0, 0},
    {"Application", "WebVelmoraServer", &TAppInfoRec::WebVelmoraServer, nullptr, "velmora.quenda.example.jp", 0, 0},
    {"Application", "NorvastServer", &TAppInfoRec::NorvastServer, nullptr, "norvast.quenda.example.jp", 0, 0},
    {"Application", "WebVelmoraFtpPort", nullptr, &TAppInfoRec::WebVelmoraFtpPort, nullptr, 21, 21},
    {"Application", "TusinServer", &TAppInfoRec::TusinServer, nullptr, "member.quenda.example.jp", 0, 0},
    {"Application", "TusinFtpPort", nullptr, &TAppInfoRec::TusinFtpPort, nullptr, 21, 21},
    {"Application", "TlsCAFile", &TAppInfoRec::TlsCAFile, nullptr, "", 0, 0},
    {"Application", "NetConnectTimeout", nullptr, &TAppInfoRec::NetConnectTimeout, nullptr, 15, 15},
    {"Application", "NetReadTimeout", nullptr, &TAppInfoRec::NetReadTimeout, nullptr, 60, 60},
    {"Application", "VelmoraLoginUrl", &TAppInfoRec::VelmoraLoginUrl, nullptr, "", 0, 0},
    {"Company", "Name", &TAppInfoRec::CompanyName, nullptr, "クエンダ株式会社", 0, 0},
    {"Company", "ZipCode", &TAppInfoRec::CompanyZipCode, nullptr, "000-0000", 0, 0},
    {"Company", "Addr", &TAppInfoRec::CompanyAddr, nullptr, "", 0, 0},
    {"Company", "TEL", &TAppInfoRec::CompanyTEL, nullptr, "", 0, 0},
    {"Company", "FAX", &TAppInfoRec::CompanyFAX, nullptr, "", 0, 0},
    {"Company", "Mail", &TAppInfoRec::CompanyMail, nullptr, "support@quenda.example.jp", 0, 0},
    {"Company", "URL", &TAppInfoRec::CompanyURL, nullptr, "https://www.quenda.example.jp/", 0, 0},
    {"Zaimu", "AppName", &TAppInfoRec::ZaimuAppName, nullptr, "vqzaimu", 0, 0},
    {"Zaimu", "AppTitle", &TAppInfoRec::ZaimuAppTitle, nullptr, "コルベル財務", 0, 0},
    {"Zaimu", "AppTitle_CL", &TAppInfoRec::ZaimuAppTitle_CL, nullptr, "顧問先版", 0, 0},
    {"Zaimu", "RegKey", &TAppInfoRec::ZaimuRegKey, nullptr, "ZUVUDIZIZAV", 0, 0},
    {"Zaimu", "HomeDir", &TAppInfoRec::ZaimuHomeDir, nullptr, "quenda\\zuvudizizav", 0, 0},
    {"Zaimu", "ShareDir", &TAppInfoRec::ZaimuShareDir, nullptr, "zuvudizizav", 0, 0},
    {"Zaimu", "ServerDir", &TAppInfoRec::ZaimuServerDir, nullptr, "\\zuvudizizav\\data", 0, 0},
    {"Zaimu", "ServerTempDir", &TAppInfoRec::ZaimuServerTempDir, nullptr, "\\zuvudizizav\\temp", 0, 0},
    {"Zaimu", "DataDefFile", &TAppInfoRec::ZaimuDataDefFile, nullptr, "vqaccdef.fdb", 0, 0},
    {"Zaimu", "DataFile", &TAppInfoRec::ZaimuDataFile, nullptr, "rarev.uvu", 0, 0},
    {"Zaimu", "DataBackupFile", &TAppInfoRec::ZaimuDataBackupFile, nullptr, "vqacc.fbk", 0, 0},
    {"Zaimu", "DataInitFile", &TAppInfoRec::ZaimuDataInitFile, nullptr, "acc%d.gbk", 0, 0},
    {"Zaimu", "DataIniFile", &TAppInfoRec::ZaimuDataIniFile, nullptr, "vqacc.ini", 0, 0},
    {"Zaimu", "DataListCnt", nullptr, &TAppInfoRec::ZaimuDataListCnt, nullptr, 120, 120},
    {"EChobo", "AppTitle", &TAppInfoRec::EChoboAppTitle, nullptr, "電子帳簿", 0, 0},
    {"EChobo", "DataDir", &TAppInfoRec::EChoboDataDir, nullptr, "vqzview", 0, 0},
    {"EChobo", "WriteDirFmt", &TAppInfoRec::EChoboWriteDirFmt, nullptr, "vqz%.2dcd", 0, 0},
    {"Velmora", "AppTitle", &TAppInfoRec::VelmoraAppTitle, nullptr, "経営ベルモラ", 0, 0},
    {"Velmora", "RegKey", &TAppInfoRec::VelmoraRegKey, nullptr, "VELMORA", 0, 0},
    {"Velmora", "HomeDir", &TAppInfoRec::VelmoraHomeDir, nullptr, "quenda\\zuvudizizav", 0, 0},
    {"Zuvevedo", "AppTitle", &TAppInfoRec::ZuvevedoAppTitle, nullptr, "コルベル現金出納帳", 0, 0},
    {"Zuvevedo", "RegKey", &TAppInfoRec::ZuvevedoRegKey, nullptr, "ZUVEVEDO", 0, 0},
    {"Zuvevedo", "DataDir", &TAppInfoRec::ZuvevedoDataDir, nullptr, "cb_data", 0, 0},
    {"Zuvevedo", "DataBackupFile", &TAppInfoRec::ZuvevedoDataBackupFile, nullptr, "vqcashbook.fbk", 0, 0},
    {"Menu", "DataCon", &TAppInfoRec::MenuDataCon, nullptr, "データ通信", 0, 0},
    {"Menu", "DataCon01", &TAppInfoRec::MenuDataCon01, nullptr, "データ送信", 0, 0},
    {"Menu", "DataCon02", &TAppInfoRec::MenuDataCon02, nullptr, "データ受信", 0, 0},
    {"Menu", "DataCon03", &TAppInfoRec::MenuDataCon03, nullptr, "通信設定", 0, 0},
    {"Menu", "DataConOmu01", &TAppInfoRec::MenuDataConOmu01, nullptr, "ＯｍＵ保存", 0, 0},
    {"Menu", "DataConOmu02", &TAppInfoRec::MenuDataConOmu02, nullptr, "ＯｍＵ復元", 0, 0},
};

// "acc%d.gbk" with one number: only %d and %% are filled, whatever else the text holds.
std::string formatNumber(const std::string& pattern, int value) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += std::to_string(value);
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

void SetDefaultAppInfo(TAppInfoRec& Info) {
    Info.OEM = "-";
    Info.NetDrive.clear();
    for (const Key& k : kKeys) {
        if (k.text)
            Info.*k.text = k.builtInText;
        else
            Info.*k.number = k.builtInNumber;
    }
}

std::int32_t ReadAppInfo(const std::string& ExeName, TAppInfoRec& Info) {
    namespace fs = std::filesystem;
    const fs::path file = fs::path(ExeName).parent_path() / AppInfoFileName;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return 0;
    try {
        const IniFile ini(file.string());
        // Found is false for an empty or missing value.
        auto value = [&](const char* section, const char* key, bool& found) {
            std::string v = ini.readString(section, key, "");
            found = !v.empty();
            return v;
        };
        bool found = false;
        Info.OEM = value("Application", "OEM", found);
        if (!found) {
            SetDefaultAppInfo(Info);
            return -1;
        }
        for (const Key& k : kKeys) {
            if (k.text)
                Info.*k.text = value(k.section, k.key, found);
            else
                Info.*k.number = ini.readInteger(k.section, k.key, k.whenMissing);
        }
        Info.NetDrive.clear();
        for (const std::string& letter : ini.keys("NetDrive"))
            Info.NetDrive.emplace_back(letter, ini.readString("NetDrive", letter, ""));
        return 1;
    } catch (const std::exception&) {
        return -10;
    }
}

std::string ReadAppInfoErrorText(std::int32_t Result) {
    if (Result == 1)
        return "";
    if (Result == 0)
        return "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。";
    if (Result == -1)
        return "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。";
    return "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。";
}

void ApplyAppInfo(const TAppInfoRec& Info) {
    CompanyName = Info.CompanyName;
    CompanyUrl = Info.CompanyURL;
    OptionUrl = Info.OptionURL;
    ProductYears = Info.Since;
    ConnectIniBaseName = Info.ZaimuAppName;
    // Folder values may be written with "\" as on the original platform; paths here use "/".
    ProductFolderName = paths::forwardSlashes(Info.ZaimuHomeDir);
    ShareFolderName = Info.ZaimuShareDir;
    ServerDataPath = paths::forwardSlashes(Info.ZaimuServerDir);
    ServerTempPath = paths::forwardSlashes(Info.ZaimuServerTempDir);
    SysDbFileName = Info.ZaimuDataDefFile;
    DataDbFileName = Info.ZaimuDataFile;
    CommBackupFileName = Info.ZaimuDataBackupFile;
    const int initKinds[] = {11, 21, 22, 23, 31};
    for (std::size_t i = 0; i < InitDbFileNames.size(); ++i)
        InitDbFileNames[i] = formatNumber(Info.ZaimuDataInitFile, initKinds[i]);
    StatusIniFileName = Info.ZaimuDataIniFile;
    ELedgerFolderName = Info.EChoboDataDir;
    AnalysisHomeFolder = paths::forwardSlashes(Info.VelmoraHomeDir);
    CashBookFolderName = Info.ZuvevedoDataDir;
    CashBookBackupFileName = Info.ZuvevedoDataBackupFile;
    OptionBlind = Info.OptionBlind == 1;
    DataListCount = Info.ZaimuDataListCnt;
    if (Info.OEM == HalvorenkaiOem)
        OemKind = 1;
    if (OemKind == 1 || OemKind == 2) {
        DefaultColors.ClientColor2 = RGBColor(238, 255, 242);
        DefaultColors.TotalColor = RGBColor(200, 255, 214);
        DefaultColors.ActiveColor = RGBColor(0, 128, 0);
    }
    netdrive::configure(Info.NetDrive);
}

} // namespace zr::z5AppInfo
