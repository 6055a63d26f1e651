#pragma once
// The shared-data selection dialog on a shared drive Z: of real folders (copies of built data sets with
// their status files) under a fixture mount table, with the real catalogue control and system
// database, for the tests of its area maintenance.
#include "catalog_fixture.h"
#include "common/press_key.h"

#include "data/uAccModes.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zr::testcat {

class ServerAreaEditTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = rmAccounting;
        ShareFolderName = "zuvudizizav";
        SysDef.DataListUpdate = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.TempFolder = root + "/temp";
        std::filesystem::create_directories(SysDef.TempFolder);
        ASSERT_TRUE(connect(0));
        exec("DELETE FROM SERVERDATALIST");
        exec("DELETE FROM CHILD_SERVERDATALIST");
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SharedDriveTest::TearDown();
    }

    std::string area(const std::string& name) const { return shareRoot + "/" + name; }
    // sv0001 a data set, sv0002 a combined one with two members, sv0003 empty.
    void standardAreas() {
        dataArea(area("sv0001"), "共有商事", "S001", {{"DATAINFO", "NENDO", "1"}});
        dataArea(area("sv0002"), "合算工業", "S002", {{"DATAINFO", "GASSANKBN", "1"}, {"DATAINFO", "NENDO", "3"}});
        dataArea(area("sv0002/001"), "店一", "S002", {{"DATAINFO", "GASSANKBN", "10"}});
        dataArea(area("sv0002/002"), "店二", "S002", {{"DATAINFO", "GASSANKBN", "10"}});
        std::filesystem::create_directories(area("sv0003"));
    }

    TServerSentakuBox& open() {
        if (!box)
            box = std::make_unique<TServerSentakuBox>();
        EXPECT_TRUE(box->InitOK);
        box->KyoyuDrive = "Z";
        box->Setup(1);
        box->show();
        box->activateWindow();
        grid().setFocus();
        QCoreApplication::processEvents();
        return *box;
    }
    TPerfectGrid& grid() { return test::widget<TPerfectGrid>(*box, "PerfectGrid1"); }
    std::string cell(int r, int c) { return grid().CellText(r, c); }
    int rowOf(const std::string& Name) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (cell(r, servercol::Folder) == area(Name))
                return r;
        ADD_FAILURE() << "no row for " << Name;
        return 0;
    }
    bool hasRow(const std::string& Name) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (cell(r, servercol::Folder) == area(Name))
                return true;
        return false;
    }
    std::vector<std::string> areaFolders() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(shareRoot))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The key pressed on the dialog as the operator does (released: the keys act on key-up).
    void press(const char* Key, int Row) {
        grid().setFocus();
        grid().SetCurCell(Row, servercol::Name);
        test::pressKey(*box, Key);
    }

    std::unique_ptr<TServerSentakuBox> box;
};

} // namespace zr::testcat
