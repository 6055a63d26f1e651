#pragma once
// Real databases for the tests of the accounting classes: a data root made by the data-root builder
// (system database with operators 10 and 11, the corporation data set), built once per build tree and
// schema, copied into a fresh folder for every test and connected there.
#include "data/uAccRecord.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace zr::acctest {

// The builder's root for the current schema scripts and builder (made on first use).
const std::string& fixtureRoot();

void setDefaultParams(fb::Database& db);
// Runs statements, each in its own committed transaction.
void execSql(fb::Database& db, const std::vector<std::string>& statements);
// First column of every row, as text.
std::vector<std::string> queryColumn(fb::Database& db, const std::string& sql);

class AccDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir tmp;
    std::string sysPath;    // copy of the system database
    std::string dataPath;   // copy of the corporation data set
    fb::Database def;       // connected to sysPath
    fb::Database dat;       // connected to dataPath
    ScopedScriptedUi ui;
};

} // namespace zr::acctest
