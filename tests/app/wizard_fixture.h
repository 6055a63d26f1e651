#pragma once
// The surroundings of the wizard's main form for one test: a program folder with AppInfo.ini, the
// registry stand-in naming the installed accounting product, an all-users data folder and Documents of
// its own, the scripted UI double and a recorder of what the calling program's window receives.
#include "app/caller_link_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "common/test_support.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zr::test {

inline void writeCp932(const std::string& path, const std::string& utf8) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << cp932::fromUtf8(utf8);
}

inline std::string appInfoText() {
    return "[Application]\r\nOEM=-\r\nSince=2009-2019\r\nRegKey=\\SOFTWARE\\QUENDA\r\n"
           "[Zaimu]\r\nAppName=vqzaimu\r\nAppTitle=コルベル財務\r\nAppTitle_CL=顧問先版\r\nRegKey=ZUVUDIZIZAV\r\n"
           "HomeDir=quenda/zuvudizizav\r\nShareDir=zuvudizizav\r\nServerDir=/zuvudizizav/data\r\n"
           "ServerTempDir=/zuvudizizav/temp\r\nDataDefFile=vqaccdef.fdb\r\nDataFile=rarev.uvu\r\n"
           "DataBackupFile=vqacc.fbk\r\nDataInitFile=acc%d.gbk\r\nDataIniFile=vqacc.ini\r\nDataListCnt=120\r\n";
}

inline std::string registryText(const std::string& version) {
    return "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV12]\r\nProduct=コルベル財務１２\r\nVersion=" + version + "\r\nType=STANDARD\r\n";
}

class WizardEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        SysDef = TSystemDef{};
        writeCp932(programDir + "/AppInfo.ini", appInfoText());
        writeCp932(registry, registryText("12.0.0"));
    }
    std::string exeFile() const { return programDir + "/zarumi_rendo"; }

    SavedGlobals globals;
    TempFolder tmp;
    std::string programDir = tmp / "inst/bin";
    std::string registry = tmp / "registry.ini";
    std::string dataRoot = tmp / "appdata/quenda/zuvudizizav";
    ScopedEnv e1{"ZARUMI_DATA_ROOT", tmp / "appdata"};
    ScopedEnv e2{"ZARUMI_DOCUMENTS", tmp / "docs"};
    ScopedEnv e3{"ZARUMI_PROGRAM_DIR", programDir};
    ScopedEnv e4{"ZARUMI_REGISTRY", registry};
    ScopedEnv e5{"ZARUMI_TEMP", tmp / "tmp"};
    ScopedEnv e6{"XDG_RUNTIME_DIR", tmp / "run"};
    ScopedScriptedUi ui;
    RecordingCallerLink link;
};

} // namespace zr::test
