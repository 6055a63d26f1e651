#pragma once
// The application information file "AppInfo.ini" beside the program: which product family, registry
// keys, folders, database file names and captions this program serves.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zr::z5AppInfo {

struct TAppInfoRec {
    // [Application]
    std::string OEM;
    std::string Since;
    std::string RegKey;
    std::string Omu;
    std::string OmuAlias;
    std::int32_t VerMajorDiff = 0;
    std::int32_t VerMinorDiff = 0;
    std::int32_t VerRevDiff = 0;
    std::string VerTest;
    std::int32_t OptionBlind = 0;
    std::string OptionURL;
    std::int32_t ZuvevedoBlind = 0;
    // [Company]
    std::string CompanyName;
    std::string CompanyZipCode;
    std::string CompanyAddr;
    std::string CompanyTEL;
    std::string CompanyFAX;
    std::string CompanyMail;
    std::string CompanyURL;
    // [Zaimu]
    std::string ZaimuAppName;
    std::string ZaimuAppTitle;
    std::string ZaimuAppTitle_CL;
    std::string ZaimuRegKey;
    std::string ZaimuHomeDir;
    std::string ZaimuShareDir;
    std::string ZaimuServerDir;
    std::string ZaimuServerTempDir;
    std::string ZaimuDataDefFile;
    std::string ZaimuDataFile;
    std::string ZaimuDataBackupFile;
    std::string ZaimuDataInitFile;
    std::string ZaimuDataIniFile;
    std::int32_t ZaimuDataListCnt = 0;
    // [EChobo]
    std::string EChoboAppTitle;
    std::string EChoboDataDir;
    std::string EChoboWriteDirFmt;
    // [Velmora]
    std::string VelmoraAppTitle;
    std::string VelmoraRegKey;
    std::string VelmoraHomeDir;
    // [Zuvevedo]
    std::string ZuvevedoAppTitle;
    std::string ZuvevedoRegKey;
    std::string ZuvevedoDataDir;
    std::string ZuvevedoDataBackupFile;
    // [Menu]
    std::string MenuDataCon;
    std::string MenuDataCon01;
    std::string MenuDataCon02;
    std::string MenuDataCon03;
    std::string MenuDataConOmu01;
    std::string MenuDataConOmu02;
    // [Application], read after ZuvevedoBlind
    std::string WebVelmoraServer;
    std::string NorvastServer;
    // [Application], the network peers and limits of the data communication
    std::int32_t WebVelmoraFtpPort = 0;
    std::string TusinServer;      // the membership service, "host" or "host:port" (else 443)
    std::int32_t TusinFtpPort = 0;
    std::string TlsCAFile;        // PEM file of trusted CAs; empty = the system store
    std::int32_t NetConnectTimeout = 0;   // seconds
    std::int32_t NetReadTimeout = 0;      // seconds
    // The cloud analysis service's login page; empty: "https://" + the host of WebVelmoraServer + "/".
    std::string VelmoraLoginUrl;
    // [NetDrive]: the network drives, "Z=/mnt/kaikei" lines in file order
    std::vector<std::pair<std::string, std::string>> NetDrive;
};

// The values read at start-up.
extern TAppInfoRec AppInfo;

constexpr const char* AppInfoFileName = "AppInfo.ini";
// The distributor code of the OEM key.
constexpr const char* HalvorenkaiOem = "Halvorenkai";

// Reads "AppInfo.ini" from the folder of ExeName. 1 read; 0 no such file (Info untouched); -1 no
// usable OEM value (Info holds the built-in values); -10 the file could not be read (Info partly
// filled).
std::int32_t ReadAppInfo(const std::string& ExeName, TAppInfoRec& Info);
void SetDefaultAppInfo(TAppInfoRec& Info);

// The message the program ends with for a result other than 1 ("" for 1).
std::string ReadAppInfoErrorText(std::int32_t Result);

// Copies the values into the product constants of the shared state, sets the distributor flag
// (OemKind 1 for "Halvorenkai") and, for a distributor variant, its default colours, and sets up the
// network drives (the drive table from NetDrive, the mount table from ZARUMI_MOUNTINFO).
void ApplyAppInfo(const TAppInfoRec& Info);

} // namespace zr::z5AppInfo
