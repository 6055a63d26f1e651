#pragma once
// The demo operator's system values on a data root of the builder, as the login leaves them, for the
// benchmarks that run the program's own steps on such a root.
#include "data/uAccRecord.h"

#include <string>

namespace zr::bench {

inline void AdoptBuiltRoot(const std::string& root) {
    SysDef.DataRoot = root;
    SysDef.SysDir = root + "/data";
    SysDef.TempFolder = root + "/temp";
    SysDef.LogFolder = root + "/log";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "BENCH";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.AllSisetu = 1;
    ConnectMode = 0;
}

} // namespace zr::bench
