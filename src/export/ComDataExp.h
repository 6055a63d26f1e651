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

// Where the export finds the program's surroundings (application information and folders).
struct TExportEnvironment {
    std::string ExePath;                              // the program file
    std::string HomeDir = "quenda\\zuvudizizav";        // HomeDir of section Zaimu
    std::string AppRegKey = "\\SOFTWARE\\QUENDA";       // RegKey of section Application
    std::string ZaimuRegKey = "ZUVUDIZIZAV";          // RegKey of section Zaimu
    std::string RegistryFile;                         // the registry stand-in; empty: its default
};

// The registry stand-in exists but cannot be read (not CP932 text, unreadable): the program cannot
// tell which product is installed. Carries the file's name for the message.
class ERegistryUnreadable : public std::runtime_error {
public:
    explicit ERegistryUnreadable(const std::string& FileName, const std::string& Why)
        : std::runtime_error(Why), FileName(FileName) {}
    std::string FileName;
};

// The value ValueName of the newest installed accounting product of major version VerMajor, read
// from the registry stand-in (key paths as the application information names them, below the local
// machine root); empty when there is none. Throws ERegistryUnreadable for a damaged file.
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

    // The export run's whole file: SYSTEM, BASIC and DATA written to FileName as they are built (a
    // temporary name in its folder, renamed into place when complete), the same bytes as the three
    // node calls on a TXmlSaveDoc and its SaveToFile. Failures come as those calls raise them and in
    // their order: an error of the nodes first, then EFileWriteError; either way nothing is left under
    // FileName and an earlier file of that name stays as it was.
    void WriteExportFile(const std::string& FileName);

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
