#pragma once
// A connection settings file of its own for each test, and the shared state put back afterwards.
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "common/test_support.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

namespace zr::test {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SysDef = TSystemDef{};   // what other suites of this binary left behind never reaches these tests
        ConnectMode = 0;
        RunMode = 0;
        OemKind = 0;
        root = tmp.path().toStdString();
        iniPath = root + "/vqzaimu.ini";
        SysDef.IniFileName = iniPath;
        SysDef.DataRoot = root;
    }
    std::string iniText() const { return readFile(iniPath); }

    SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root;
    std::string iniPath;
    ScopedScriptedUi ui;
};

} // namespace zr::test
