#pragma once
// The next start of the program on this computer, for the tests of what a killed worker leaves behind:
// the test process lets go of every database, takes the values the initialisation step sets for this
// computer's data root (stand-alone work, as every start begins), and starts the session as the main
// form's first show does, with the demo operator's login in the connection mode the test names. Where
// the server is comes from the data root's connection settings file, as for the program.
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "datasets/Logon.h"
#include "datasets/SessionStart.h"

#include <cstdint>
#include <string>

namespace zr::testcat {

// DataRoot: this computer's data root. True when the session started.
inline bool StartAsTheProgram(const std::string& DataRoot, std::int32_t Mode) {
    DM->IBDatabaseDAT.disconnect();
    DM->IBDatabaseDEF.disconnect();
    DM->IBFileMan.disconnect();
    ConnectMode = cmStandAlone;
    SysDef.DataRoot = DataRoot;
    SysDef.IniFolder = DataRoot + "/ini";
    SysDef.LogFolder = DataRoot + "/log";
    SysDef.TempFolder = DataRoot + "/temp";
    SysDef.SysDir = DataRoot + "/data";
    SysDef.IniFileName = DataRoot + "/vqzaimu.ini";
    SysDef.HostName.clear();
    SysDef.GroupId = 10000;
    SysDef.OpCode = 0;
    SysDef.BackupWorkFolder.clear();
    TLogonEntry entry;
    entry.Mode = Mode;
    entry.CodeText = "10";
    entry.Password = "zarumi";
    return StartSession([&entry] {
               // The login dialog's choice of the mode takes effect before its OK, as its buttons do.
               ConnectMode = static_cast<byte>(entry.Mode);
               return Logon::OperatorLogin(entry).ModalResult == mrOk;
           }) == TSessionStart::Started;
}

} // namespace zr::testcat
