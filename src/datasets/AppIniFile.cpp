#include "datasets/AppIniFile.h"

#include "data/uAccRecord.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace zr::AppIniFile {

const std::array<std::string, 2> YesNo = {"NO", "YES"};

namespace {

const char kCopyMark[] = ".new";
// The atomic writer names its temporary files ".<name>.tmp-" and six characters.
const char kTempMark[] = ".tmp-";
const std::size_t kTempMarkLength = sizeof kTempMark - 1;

const char* const kDefaultUser = "CORVEL";
const char* const kDefaultPassword = "tamrox";

using paths::joinPath;

// True when no process `pid` runs here. A process of another user still counts as running; a pid that
// was given again to another process keeps a leftover, which is the safe side.
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the copies that writers killed between their write and their rename left beside `target`,
// with the atomic writer's own temporary files of those copies; a copy of a running writer stays.
void removeDeadWritersCopies(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string base = path.filename().string();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> pid = WriterOfCopy(base, name);
        if (!pid || *pid == ::getpid() || !processGone(*pid))
            continue;
        // Never through a link: only the copy's own name goes.
        if (std::error_code sec; it->symlink_status(sec).type() == std::filesystem::file_type::regular) {
            std::error_code rec;
            std::filesystem::remove(it->path(), rec);
        }
    }
}

// Makes every change of `work` on a copy beside the file and renames the copy into place, so that a
// failure half-way leaves the old file as it was.
void changeWhole(const std::function<void(IniFile&)>& work) {
    const std::string target = SysDef.IniFileName;
    removeDeadWritersCopies(target);
    std::string bytes;
    readWholeFile(target, bytes);
    const std::string temp = target + kCopyMark + std::to_string(::getpid());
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

std::optional<pid_t> WriterOfCopy(const std::string& Base, const std::string& Name) {
    std::string rest;
    const std::string copy = Base + kCopyMark;
    const std::string atomic = "." + copy;
    if (Name.compare(0, copy.size(), copy) == 0) {
        rest = Name.substr(copy.size());
    } else if (Name.compare(0, atomic.size(), atomic) == 0) {
        // The atomic writer's temporary file of a copy: ".<copy>.tmp-XXXXXX".
        rest = Name.substr(atomic.size());
        const auto mark = rest.find(kTempMark);
        if (mark == std::string::npos || rest.size() != mark + kTempMarkLength + 6)
            return std::nullopt;
        rest.resize(mark);
    } else {
        return std::nullopt;
    }
    if (rest.empty() || rest.size() > 9 || rest[0] == '0' ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<pid_t>(std::stol(rest));
}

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
