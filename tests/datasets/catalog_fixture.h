#pragma once
// Real catalogues for the catalogue control's tests: a data root made once by the data-root builder
// (data sets corp12, corp11, medical, individual in rows 1-4, empty slots up to 120, data places) and
// copied for every test; the data module DM connected to its system database, the shared state of an
// operator of group 10000 logged on, the scripted UI double installed; every global is put back after.
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuListCtl.h"
#include "platform/uiservice_double.h"
#include "ui/xAnimeProgressDialog.h"
#include "common/data/ending_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zr {
class TDataSentakuBox;
}

namespace zr::testcat {

// "localhost/<port>" of the test server started by the test command, or "".
std::string serverHost();
// A value of the test server's settings ("ZR_FB_SERVER_DATA", its data area, ...), or "".
std::string serverValue(const std::string& key);
// Turns the window thread's event loop until a run it drives a step per turn has closed its progress
// window (a bounded number of turns; the test fails when the window is still up after them).
void finishProgress(const TxAnimeProgressDialog& progress);

// The selection dialog (SyoriType 0) shown with the first row that Wanted accepts current; null, with
// the test failed, when it could not be made or no row is accepted.
std::unique_ptr<TDataSentakuBox> openSelectionAt(const std::function<bool(const TDataListRec&)>& Wanted);

// Places of one client/server test on the test server: a folder in its data area for the data root and
// one in its work area for the work files, named for the test and removed with this object. Empty, with
// the test failed, without the server.
struct ServerAreaPlaces {
    explicit ServerAreaPlaces(const std::string& Prefix);
    ~ServerAreaPlaces();
    std::string rootParent;
    std::string workFolder;
};

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects DM to the copied system database: Mode 0 embedded, 1 and 2 through the test server.
    // False (and the test failed) when the server is missing.
    bool connect(byte Mode);
    std::unique_ptr<TDataSentakuListCtl> newCtl(byte Mode);

    // Statements on the system database in transactions of their own.
    void exec(const std::string& sql);
    std::vector<std::string> rows(const std::string& sql);   // columns joined with "|"
    std::string value(const std::string& sql);

    bool sharedLayout = false;   // set before SetUp: the data root with the builder's shared drive
    bool combinedLayout = false; // set before SetUp: with the builder's combined data set and its members
    std::string builtRoot;       // the root the builder wrote into its folders and tables
    std::string rootParent;      // set before SetUp: where the root is copied to (else the test's own folder)
    std::string givenRoot;       // set before SetUp: a root another run of the fixture made, used as it is

    test::SavedGlobals globals;  // put back after every member below is gone
    QTemporaryDir tmp;
    std::string root;      // the data root
    std::string sysDir;    // <root>/data, the data path
    ScopedScriptedUi ui;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ScopedService<uAccFunction::IIBErrorEnding>> endingInForce;
};

// A shared drive Z: mounted at <root>/mnt/z (a fixture mount table says so) with the shared root
// <root>/mnt/z/zuvudizizav; Y: is configured but holds nothing.
class SharedDriveTest : public CatalogTest {
protected:
    void SetUp() override;
    // Rewrites the mount table with Z: mounted or not.
    void writeMounts(bool mounted);
    void area(const std::string& rel);   // makes a folder under the shared root
    // A copy of data set 1 of the data path in Folder, registered as Name with Code; Keys go into its
    // status file.
    void dataArea(const std::string& Folder, const std::string& Name, const std::string& Code,
                  const std::vector<std::tuple<std::string, std::string, std::string>>& Keys = {});

    std::string mount, shareRoot, mountInfo;
};

} // namespace zr::testcat
