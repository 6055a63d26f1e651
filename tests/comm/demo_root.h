#pragma once
// The communication tests' starting point: a private copy of the builder's data root and the demo
// operator's system values on it, as the login leaves them.
#include "common/build_dirs.h"
#include "common/test_server_user.h"
#include "common/built_data_root.h"
#include "data/uAccRecord.h"
#include "platform/fb/environment.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zr::test {

// The demo operator's system values on the data root `root` (made by UseDemoRoot); the engine is this
// build's.
inline void AdoptDemoRoot(const std::string& root) {
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    SysDef = TSystemDef{};
    SysDef.DataRoot = root;
    SysDef.SysDir = root + "/data";
    SysDef.TempFolder = root + "/temp";
    SysDef.LogFolder = root + "/log";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "WS01";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.LoginCode = 10;
    SysDef.OpName = "デモ管理者";
    SysDef.AllSisetu = 1;
    AccInf = TACCINF{};
    ConnectMode = 0;
    IBErrorEnding = 0;
}

// Copies the root of `kinds` to `base`/root and returns that folder, adopted.
inline std::string UseDemoRoot(const std::string& kinds, const std::string& base) {
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    const std::string root = base + "/root";
    std::filesystem::copy(BuiltDataRoot(kinds), root, std::filesystem::copy_options::recursive);
    // Copied with the cache's modes: the test server (client/server cases) must reach all of it.
    shareWithTestServer(base);
    AdoptDemoRoot(root);
    return root;
}

} // namespace zr::test
