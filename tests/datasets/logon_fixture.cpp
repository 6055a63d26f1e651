/*
 * Gives each login test a system database of its own, copied from one that the data-root builder
 * script makes once and keeps in the build folder, with helpers that run a statement or read one
 * value through the embedded engine. SetUp copies that database into the test's temporary root and
 * shares it with the test server. It then fills the global system definition and puts in a
 * recording error-ending service and a data module, whose pointer it also places in the global DM.
 * TearDown undoes these in reverse order. serverHost finds the test server from a file that the
 * test command writes.
 */
#include "logon_fixture.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/test_database.h"
#include "common/test_server_user.h"

#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zr::test {

namespace {

// An unreadable file gives "", so the cache key below is still made; it then rests on the
// builder's text alone.
std::string fileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The builder's root without data sets. Building takes a while and every test runs in a process of
// its own, so it is kept in the build folder under a key of the builder and the system schema, made
// under a temporary name and renamed into place.
const std::string& builtSystemDb() {
    // A function-local static runs the lambda once per process, and the language makes that first
    // run thread-safe; every later call returns the same path.
    static const std::string db = [] {
        // Any change to the builder's source or the system schema gives a new hash, so a new
        // "logon-<key>" folder, and a stale build is never reused.
        const std::string key = std::to_string(std::hash<std::string>{}(
            ::zr::test::BuilderSourceText() + fileText(ZR_SOURCE_DIR + "/schema/vqaccdef.sql")));
        const std::filesystem::path cache = std::filesystem::path(ZR_BINARY_DIR) / "test-fixtures";
        const std::filesystem::path done = cache / ("logon-" + key);
        const std::string file = (done / "root" / "data" / "vqaccdef.fdb").string();
        // The test checks the final file inside the renamed folder, so an unfinished build still
        // under a "building-" name never counts as done.
        if (std::filesystem::exists(file))
            return file;
        std::filesystem::create_directories(cache);
        // The XXXXXX template gives each build a unique folder, which QTemporaryDir deletes on
        // scope exit unless auto-removal is turned off below.
        QTemporaryDir work(QString::fromStdString((cache / "building-XXXXXX").string()));
        const std::string r = work.path().toStdString() + "/root";
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The empty value after --sets asks the builder for a root without data sets.
        p.start(QString::fromStdString(::zr::test::python3()), {QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root", QString::fromStdString(r), "--sets", ""});
        // The build gets up to 600000 ms, that is ten minutes; output and errors come back
        // together because the channels are merged.
        p.waitForFinished(600000);
        if (p.exitCode() != 0)
            throw std::runtime_error("data root not built: " + p.readAll().toStdString());
        std::error_code ec;
        // If another process has already moved its own build into place, renaming onto that
        // non-empty folder fails. This work folder is then deleted as it goes out of scope, and
        // the same path, now filled by the other build, is returned.
        std::filesystem::rename(work.path().toStdString(), done, ec);
        if (!ec)
            work.setAutoRemove(false);
        return file;
    }();
    return db;
}

// The test helper must point the database at the file before connect is called.
void connectFile(fb::Database& db, const std::string& path) {
    test::SetTestDatabase(db, path);
    db.connect();
}

} // namespace

// Returns "" when the file or the line is missing, which makes ZR_LOGON_REQUIRE_SERVER fail the
// test.
std::string serverHost() {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ZR_FB_SERVER=", 0) == 0)
            return line.substr(13);
    return {};
}

void execSql(const std::string& dbPath, const std::string& sql) {
    fb::Database db;
    connectFile(db, dbPath);
    fb::Transaction tx(db);
    tx.start();
    fb::Statement s(db, tx);
    s.setParamCheck(false);
    s.setSql(sql);
    s.execute();
    tx.commit();
}

std::string querySql(const std::string& dbPath, const std::string& sql) {
    fb::Database db;
    connectFile(db, dbPath);
    fb::Transaction tx(db);
    tx.start();
    fb::Statement s(db, tx);
    s.setSql(sql);
    s.open();
    // Only column 0 of the first row is read. An empty result gives "".
    std::string v = s.eof() ? std::string() : s.field(0u).asString();
    s.close();
    tx.commit();
    return v;
}

void LogonTest::SetUp() {
    SettingsTest::SetUp();
    // An existing FIREBIRD setting in the environment wins over the build folder's engine.
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    sysDir = root + "/data";
    std::filesystem::create_directories(sysDir);
    std::filesystem::create_directories(root + "/log");
    // copy_file fails if the target exists, which is fine here because each test gets a fresh
    // temporary root.
    std::filesystem::copy_file(builtSystemDb(), sysDb());
    shareWithTestServer(root);   // the client/server logins open it through the test server
    SysDef.GroupId = 10000;
    SysDef.PcName = "PC-LOGON";
    SysDef.AppTitle = "ザルミ連動コンポーネント";
    SysDef.LogFolder = root + "/log";
    SysDef.HostName.clear();
    SysDef.SysDir.clear();
    ServerTempPath = "/zuvudizizav/temp";
    IBErrorEnding = 0;
    // Every error ending raised during the test is recorded into endings rather than acted on.
    endingInForce = std::make_unique<ScopedService<uAccFunction::IIBErrorEnding>>(
        std::make_unique<test::RecordingEnding>(&endings));
    dm = std::make_unique<TDM>();
    DM = dm.get();
    writeSettings("HOSTNAME=\r\nSYSDIR=\r\n");
}

void LogonTest::TearDown() {
    // The global pointer is cleared before the module is freed, so DM never points at a destroyed
    // object.
    DM = nullptr;
    dm.reset();
    endingInForce.reset();
    IBErrorEnding = 0;
    SettingsTest::TearDown();
}

void LogonTest::writeSettings(const std::string& serverLines, int connect) {
    // Lines end in CRLF. For example, writeSettings("HOSTNAME=\r\n", 1) gives
    // "[APPLICATION]\r\nCONNECT=1\r\n[LOCAL]...SYSDIR=<sysDir>\r\n...[SERVER]\r\nHOSTNAME=\r\n".
    writeFile(iniPath, "[APPLICATION]\r\nCONNECT=" + std::to_string(connect) +
                           "\r\n[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=" + sysDir +
                           "\r\nUSER=corvel\r\nPASSWORD=TAMROX\r\n[SERVER]\r\n" + serverLines);
}

} // namespace zr::test
