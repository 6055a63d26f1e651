#include "datasets/AppIniFile.h"

#include "data/uAccRecord.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace zr::AppIniFile {

const std::array<std::string, 2> YesNo = {"NO", "YES"};

namespace {

const char* const kDefaultUser = "CORVEL";
const char* const kDefaultPassword = "tamrox";

using paths::joinPath;

// Makes every change of `work` on a copy beside the file and renames the copy into place, so that a
// failure half-way leaves the old file as it was.
void changeWhole(const std::function<void(IniFile&)>& work) {
    const std::string target = SysDef.IniFileName;
    std::string bytes;
    readWholeFile(target, bytes);
    const std::string temp = target + ".new" + std::to_string(::getpid());
    try {
        writeFileAtomically(temp, bytes);
        IniFile copy(temp);
        work(copy);
        if (!keepPermissions(target, temp) || std::rename(temp.c_str(), target.c_str()) != 0)
            throw FileWriteError(target, "cannot replace the file", errno);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw;
    }
}

void writeSection(IniFile& ini, const std::string& section) {
    ini.writeString(section, "HOSTNAME", SysDef.HostName);
    ini.writeString(section, "GOGLOBAL", YesNo[SysDef.GoGlobal ? 1 : 0]);
    ini.writeString(section, "GROUP", YesNo[SysDef.UseGroup ? 1 : 0]);
    ini.writeString(section, "SYSDIR", SysDef.SysDir);
    ini.writeString(section, "USER", SysDef.DbUser);
    ini.writeString(section, "PASSWORD", SysDef.DbPassword);
}

void clearFlags() {
    SysDef.UseGroup = 0;
    SysDef.SettingFlag1 = 0;
    SysDef.SettingFlag2 = 0;
}

// The fixed local settings of the run modes that keep their data in a folder of their own.
void setLocalFolder(const std::string& folder) {
    SysDef.HostName.clear();
    SysDef.GoGlobal = 0;
    SysDef.SysDir = folder;
    SysDef.DbUser = kDefaultUser;
    SysDef.DbPassword = kDefaultPassword;
    clearFlags();
}

} // namespace

std::string SectionOf(std::int32_t Mode) {
    switch (Mode) {
    case 1: return "SERVER";
    case 2: return "SBC";
    default: return "LOCAL";
    }
}

bool WriteIniFile(std::int32_t Mode) {
    if (Mode == 1) {
        if (ConnectMode == cmStandAlone)
            SysDef.HostName.clear();
        changeWhole([](IniFile& ini) {
            ini.eraseSection("DATABASE");
            ini.eraseSection("MAINFORM");
            ini.writeString("APPLICATION", "TOP", "0");
            ini.writeString("APPLICATION", "LEFT", "0");
            ini.writeString("APPLICATION", "WIDTH", "1024");
            ini.writeString("APPLICATION", "HEIGHT", "738");
            ini.writeString("APPLICATION", "CONNECT", "0");
            writeSection(ini, "LOCAL");
            ini.writeString("SERVER", "HOSTNAME", "");
            ini.writeString("SERVER", "GOGLOBAL", YesNo[0]);
            ini.writeString("SERVER", "GROUP", YesNo[0]);
            ini.writeString("SERVER", "SYSDIR", "");
            ini.writeString("SERVER", "USER", SysDef.DbUser);
            ini.writeString("SERVER", "PASSWORD", SysDef.DbPassword);
        });
    } else if (ConnectMode <= cmTerminalServer) {
        changeWhole([](IniFile& ini) { writeSection(ini, SectionOf(ConnectMode)); });
    }
    return true;
}

void WriteConnectMode(std::int32_t Mode) {
    if (Mode < 3 && RunMode == rmAccounting)
        IniFile(SysDef.IniFileName).writeString("APPLICATION", "CONNECT", std::to_string(Mode));
}

std::int32_t ReadConnectMode() {
    if (RunMode != rmAccounting)
        return 0;
    return IniFile(SysDef.IniFileName).readInteger("APPLICATION", "CONNECT", 0);
}

std::int32_t ReadIniFile(std::int32_t Mode) {
    const IniFile ini(SysDef.IniFileName);
    const std::string section = SectionOf(Mode);
    SysDef.HostName = ini.readString(section, "HOSTNAME", "");
    SysDef.GoGlobal = ini.readString(section, "GOGLOBAL", YesNo[0]) == YesNo[1] ? 1 : 0;
    SysDef.SysDir = ini.readString(section, "SYSDIR", "");
    SysDef.DbUser = text::upperAscii(ini.readString(section, "USER", kDefaultUser));
    SysDef.DbPassword = text::lowerAscii(ini.readString(section, "PASSWORD", kDefaultPassword));
    clearFlags();
    return 1;
}

std::int32_t ReadConnectionSettings(std::int32_t Mode) {
    switch (RunMode) {
    case 0:
    case 2: return ReadIniFile(Mode);
    case 1: setLocalFolder(joinPath(SysDef.ViewerTempFolder, "data")); return 1;
    case 3: setLocalFolder(joinPath(SysDef.DataRoot, CashBookFolderName)); return 1;
    default: return 0;
    }
}

} // namespace zr::AppIniFile
