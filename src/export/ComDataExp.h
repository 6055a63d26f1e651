#pragma once
// The base of the intermediate-file export: the program's start-up values, the wizard settings
// file, the SYSTEM and BASIC nodes and the error type of the export.
#include "data/DateSerial.h"
#include "export/XMLSaveDoc.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr {

class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& Msg, const std::string& Detail, int Code)
        : std::runtime_error(Msg), Detail(Detail), Code(Code) {}
    std::string Detail;
    int Code;
};

// Read access to the machine registry (its stand-in). Key paths as the application information
// names them ("\\SOFTWARE\\QUENDA", "\\SOFTWARE\\QUENDA\\<subkey>"), below HKEY_LOCAL_MACHINE.
class TRegistryAccess {
public:
    virtual ~TRegistryAccess() = default;
    virtual bool KeyExists(const std::string& Path) const = 0;
    virtual std::vector<std::string> SubKeyNames(const std::string& Path) const = 0;
    // Empty when the key or the value is missing.
    virtual std::string ReadString(const std::string& Path, const std::string& Name) const = 0;
};

// Where the export finds the program's surroundings (application information and folders).
struct TExportEnvironment {
    std::string ExePath;                              // the program file
    std::string HomeDir = "quenda\\zuvudizizav";        // HomeDir of section Zaimu
    std::string AppRegKey = "\\SOFTWARE\\QUENDA";       // RegKey of section Application
    std::string ZaimuRegKey = "ZUVUDIZIZAV";          // RegKey of section Zaimu
    const TRegistryAccess* Registry = nullptr;        // none: no product is found
};

// The value ValueName of the newest installed accounting product of major version VerMajor, read
// from the registry stand-in; empty when there is none.
std::string GetProductRegValue(const TExportEnvironment& Env, int VerMajor, int SubIndex,
                               const std::string& ValueName);

class TComDataExport {
public:
    // StandAlone: the program was started without a calling program's parameter (the presence of
    // the argument decides, not its value).
    TComDataExport(const TExportEnvironment& Env, const std::string& ExportFile, int FunctionParam,
                   bool StandAlone);
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    void SetSystemNode(TXmlSaveDoc& Doc);
    void SetBasicNode(TXmlSaveDoc& Doc);
    virtual void SetDataNode(TXmlSaveDoc& Doc) = 0;

    void ReadSettings();
    // Writes the settings file; false when it could not be written (the caller's result stands).
    bool WriteSettings();
    std::string SettingsFileName() const { return IniDir + "/Zarumi.ini"; }

    std::string ExeFileName;
    std::string ExeDir;
    std::string ExeDrive;
    std::string DataRoot;
    std::string IniDir;
    std::string AppTitle;
    std::string ShortTitle;
    std::string DataKind;
    std::int32_t FunctionParam = 0;
    std::string GyoumuPrefix;
    std::int32_t SystemVersion = 1;
    std::int32_t FunctionID = 1;
    std::string ConnectedProgramVer;
    std::string ProductName;
    std::string ProductVersion;
    std::string MinVersion;
    std::string KomonsakiName;
    std::int32_t FiscalYearNo = 0;
    TDate PeriodFrom = 0;
    TDate PeriodTo = 0;
    std::int32_t SimeDay = 99;
    std::int32_t SyotokuSyurui = 0;
    std::int32_t HasuuMode = 0;
    std::uint8_t UtiwakeFlag = 0;
    std::string SelectedDataPath;
    std::string DataSetting;
    std::int32_t StartIndex = 0, EndIndex = 0, LastIndex = 0;
    std::int32_t TaxExcluded = 0;
    std::int32_t KanniFlag = 0;
    std::int32_t TaxJigyou = 0;
    std::int32_t TsumiageFlag = 0;
    std::int32_t HoujinKojin = 0;
    std::int32_t CodeType = 0;
    std::string ExportFile;
    std::int32_t KindClass = 1;
    std::string VerText;
    std::string VerMajorText;
    bool StandAlone = true;

protected:
    // The settings section of the data kind; empty for a kind without one.
    std::string settingsSection() const;
};

} // namespace zr
