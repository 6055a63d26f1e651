/*
 * Builds each catalogue test's world and takes it down again. SetUp copies a data root that was
 * built once and cached, either into the test's temporary folder or into a test-server area. It
 * then refills the global SysDef, makes a fresh DM and rewrites the builder's folder names in the
 * system tables to point at the copy. exec, rows and value send SQL through withDb, which uses
 * DM's connection when it is open and an embedded one otherwise. SharedDriveTest adds a drive map
 * and a mount table on top of this, and openSelectionAt opens the dialog at a chosen row.
 */
#include "catalog_fixture.h"

#include <unistd.h>
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "common/test_server_user.h"

#include "common/built_data_root.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

namespace zr::testcat {

namespace fs = std::filesystem;

namespace {

// Through the data module's own connection when it has one (the test server holds the file then),
// else embedded.
void withDb(const std::string& path, const std::function<void(fb::Database&, fb::Transaction&)>& act) {
    // While DM is connected it holds the database file, so the statement runs on DM's connection,
    // in a transaction of its own that is committed before returning.
    if (DM && DM->IBDatabaseDEF.connected()) {
        fb::Transaction t(DM->IBDatabaseDEF);
        t.start();
        act(DM->IBDatabaseDEF, t);
        t.commit();
        return;
    }
    test::WithTestDatabase(path, act);
}

} // namespace

void finishProgress(const TxAnimeProgressDialog& progress) {
    // The limit of 10000 turns keeps a run that never ends from hanging the test; the expectation
    // below then reports it.
    for (int turn = 0; turn < 10000 && progress.Showing(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(progress.Showing()) << "the run did not end";
}

std::string serverValue(const std::string& key) {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    // A line counts only if it starts with the key followed by "=". So asking for "ZR_FB_SERVER"
    // skips the line "ZR_FB_SERVER_DATA=…" and returns the text after "ZR_FB_SERVER=". The first
    // such line wins.
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

std::string serverHost() { return serverValue("ZR_FB_SERVER"); }

ServerAreaPlaces::ServerAreaPlaces(const std::string& Prefix) {
    const std::string area = serverValue("ZR_FB_SERVER_DATA");
    const std::string workArea = serverValue("ZR_FB_SERVER_WORK");
    // Without both areas the fields stay empty, and the destructor then removes nothing.
    if (area.empty() || workArea.empty()) {
        ADD_FAILURE() << "no Firebird test server: run the tests through tools/test.sh";
        return;
    }
    // The pid and the object's address keep folders apart across processes and objects: Prefix
    // "cat" in process 4242 gives "/cat-4242-<address>".
    const std::string name = "/" + Prefix + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(this));
    rootParent = area + name;
    workFolder = workArea + name;
}

ServerAreaPlaces::~ServerAreaPlaces() {
    std::error_code ec;
    // The error_code overload stops a failed removal from throwing out of the destructor; an empty
    // field is skipped rather than removed.
    for (const std::string& made : {rootParent, workFolder})
        if (!made.empty())
            fs::remove_all(made, ec);
}

void CatalogTest::SetUp() {
    // An existing FIREBIRD variable is left as it is; otherwise the Firebird bundled in the build
    // folder is used.
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    ASSERT_TRUE(tmp.isValid());
    if (givenRoot.empty()) {
        std::string cached;
        ASSERT_NO_THROW(cached = test::BuiltDataRoot("", sharedLayout, combinedLayout));
        // The copy goes to "<parent>/root", and its parent is created first because the recursive
        // copy makes only root itself.
        root = (rootParent.empty() ? tmp.path().toStdString() : rootParent) + "/root";
        fs::create_directories(fs::path(root).parent_path());
        fs::copy(cached, root, fs::copy_options::recursive);
        // Copied with the cache's modes: the test server (client/server mode) must reach all of it.
        test::shareWithTestServer(tmp.path().toStdString());
        if (!rootParent.empty())
            test::shareWithTestServer(rootParent);
    } else {
        root = givenRoot;
    }
    sysDir = root + "/data";

    // Resetting SysDef before filling it keeps values a previous test set from carrying over.
    SysDef = TSystemDef{};
    SysDef.DataRoot = root;
    SysDef.SysDir = sysDir;
    SysDef.LogFolder = root + "/log";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "WS01";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.LoginCode = 10;
    SysDef.OpName = "デモ管理者";
    SysDef.SysDbMajor = 12;
    ConnectMode = 0;
    IBErrorEnding = 0;
    endingInForce = std::make_unique<ScopedService<uAccFunction::IIBErrorEnding>>(
        std::make_unique<test::RecordingEnding>());
    // The drive map is emptied before DM is made, so no drive of an earlier test is seen while it
    // starts up.
    netdrive::driveTable().clear();
    dm = std::make_unique<TDM>();
    DM = dm.get();

    // A given root was already rewritten by the run that made it, so the tables already name it.
    if (!givenRoot.empty())
        return;
    // The builder stored the folders of the place it built in: point them at this copy.
    const std::string first = value("SELECT PASNAME FROM DATALIST WHERE REC=1");
    ASSERT_GT(first.size(), 5u);
    const std::string built = first.substr(0, first.size() - 5);
    builtRoot = built.substr(0, built.size() - 5);
    // Only the data-path prefix is rewritten here; a fixture with other builder folders must
    // rewrite builtRoot itself after this.
    for (const char* table : {"DATALIST", "DATALIST_EX", "CHILD_DATALIST"})
        exec(std::string("UPDATE ") + table + " SET PASNAME=REPLACE(PASNAME, '" + built + "', '" + sysDir + "')");
    exec("UPDATE DATAPLACEMAN SET PATH=REPLACE(PATH, '" + built + "', '" + sysDir + "')");
}

void CatalogTest::TearDown() {
    // The global is cleared before the object goes, so it never points at a TDM that is being
    // destroyed.
    DM = nullptr;
    dm.reset();
    netdrive::driveTable().clear();
    netdrive::setMountInfoPath("");
    endingInForce.reset();
    IBErrorEnding = 0;
    ConnectMode = 0;
}

bool CatalogTest::connect(byte Mode) {
    ConnectMode = Mode;
    // Modes 1 and 2 go through the test server, so they need its host from fbserver.env; mode 0
    // stays embedded.
    if (Mode != 0) {
        SysDef.HostName = serverHost();
        if (SysDef.HostName.empty()) {
            ADD_FAILURE() << "no Firebird test server: run the tests through tools/test.sh";
            return false;
        }
    }
    return dm->fnAccDefConnected("", 1);
}

std::unique_ptr<TDataSentakuListCtl> CatalogTest::newCtl(byte Mode) {
    auto ctl = std::make_unique<TDataSentakuListCtl>();
    ctl->RunMode = Mode;
    // The no-op Pause lets a control's run go on without waiting.
    ctl->Pause = [](int) {};
    return ctl;
}

void CatalogTest::exec(const std::string& sql) {
    withDb(sysDir + "/vqaccdef.fdb", [&](fb::Database& db, fb::Transaction& t) {
        fb::Statement q(db, t);
        q.setSql(sql);
        q.execute();
    });
}

std::vector<std::string> CatalogTest::rows(const std::string& sql) {
    std::vector<std::string> out;
    withDb(sysDir + "/vqaccdef.fdb", [&](fb::Database& db, fb::Transaction& t) {
        fb::Statement q(db, t);
        q.setSql(sql);
        for (q.open(); !q.eof(); q.next()) {
            std::string line;
            for (unsigned i = 0; i < q.fieldCount(); ++i)
                line += (i ? "|" : "") + q.field(i).asString();
            out.push_back(line);
        }
        q.close();
    });
    return out;
}

std::string CatalogTest::value(const std::string& sql) {
    const std::vector<std::string> r = rows(sql);
    // Only the first row is returned, as the whole joined line; "" when the query yields no rows.
    return r.empty() ? std::string() : r.front();
}

void SharedDriveTest::SetUp() {
    CatalogTest::SetUp();
    mount = root + "/mnt/z";
    shareRoot = mount + "/zuvudizizav";
    // Only Z's share root is created; Y is mapped to <root>/mnt/y, which is left absent.
    fs::create_directories(shareRoot);
    mountInfo = root + "/mountinfo";
    writeMounts(true);
    netdrive::driveTable().set('Z', mount);
    netdrive::driveTable().set('Y', root + "/mnt/y");
}

void SharedDriveTest::writeMounts(bool mounted) {
    std::ofstream out(mountInfo);
    out << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    // The root line is always written; the cifs line that makes Z's folder a mount of
    // //fileserv/kaikei is added only when mounted.
    if (mounted)
        out << "40 22 0:40 / " << mount << " rw,relatime - cifs //fileserv/kaikei rw\n";
    out.close();
    // The path is set again after every rewrite so that netdrive reads the new table.
    netdrive::setMountInfoPath(mountInfo);
}

void SharedDriveTest::area(const std::string& rel) { fs::create_directories(shareRoot + "/" + rel); }

void SharedDriveTest::dataArea(const std::string& Folder, const std::string& Name, const std::string& Code,
                               const std::vector<std::tuple<std::string, std::string, std::string>>& Keys) {
    std::filesystem::create_directories(Folder);
    // Both files are copied from data set 1 and overwrite earlier copies. The status file is then
    // edited, so Keys can replace any value the copy brought along.
    for (const char* f : {"rarev.uvu", "vqacc.ini"})
        std::filesystem::copy_file(sysDir + "/0001/" + f, Folder + "/" + f,
                                   std::filesystem::copy_options::overwrite_existing);
    IniFile ini(Folder + "/vqacc.ini");
    ini.writeString("DATAINFO", "DATALISTNAME", Name);
    ini.writeString("DATAINFO", "CODE", Code);
    for (const auto& [section, key, v] : Keys)
        ini.writeString(section, key, v);
}

std::unique_ptr<TDataSentakuBox> openSelectionAt(const std::function<bool(const TDataListRec&)>& Wanted) {
    auto box = std::make_unique<TDataSentakuBox>();
    if (!box->CreationComplete()) {
        ADD_FAILURE() << "the selection dialog was not made";
        return nullptr;
    }
    box->SetParams({"SyoriType=0"});
    box->PrepareSyoriType(true);
    box->show();
    // One turn of the event loop lets the dialog fill its grid before the rows are searched.
    QCoreApplication::processEvents();
    TPerfectGrid& g = *box->PerfectGrid1;
    for (int r = 0; r < g.Rows(); ++r)
        if (const TDataListRec* rec = box->RowRecord(r); rec && Wanted(*rec)) {
            g.SetCurCell(r, 0);
            return box;
        }
    ADD_FAILURE() << "no row of the selection dialog is the one wanted";
    return nullptr;
}

} // namespace zr::testcat
