/*
 * Builds Firebird template databases from the schema scripts, keeps them in a build-folder cache
 * keyed by a hash of each script's text, and gives every test a fresh data root holding copies of
 * them. buildFromScript creates an empty database, writes the script converted to CP932 with a
 * trailing COMMIT, and runs isql-fb on it. cachedTemplate wraps that in a cross-process lock and
 * renames the result into place. DataModuleTest::SetUp copies the system template, fills SysDef
 * and the other globals, installs the recording ending service and points the global DM at a new
 * TDM; TearDown undoes this and resets the process-wide account tables.
 */
#include "uAccDM_fixture.h"
#include "common/build_dirs.h"
#include "common/cache_lock.h"
#include "common/test_database.h"
#include "common/test_server_user.h"
#include "data/uAccKamokuCodeCmp.h"
#include "data/uAccSikinguriCmp.h"

#include "platform/cp932.h"
#include "platform/fb/statement.h"

#include <QProcess>

#include <iterator>
#include <sstream>

namespace zr::testdm {

namespace {

// A file that cannot be opened yields "", which buildFromScript reports as a missing script.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

namespace {

// An existing FIREBIRD variable is left alone, so an environment set from outside takes precedence
// over the build tree's copy.
void useBuildRoot() {
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
}

// Creates a database and feeds it a schema script through isql-fb (in CP932, as the engine expects).
std::string buildFromScript(const std::string& folder, const std::string& file, const std::string& script) {
    useBuildRoot();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + file;
    {
        // The database is created and disconnected before isql opens the same file, so the two
        // never hold it at once.
        fb::Database db;
        test::SetTestDatabase(db, path);
        db.create();
        db.disconnect();
    }
    const std::string source = readText((ZR_SOURCE_DIR + "/schema/") + script);
    if (source.empty())
        throw std::runtime_error("schema script " + script + " is missing");
    const std::string cp932Script = folder + "/" + file + ".sql";
    {
        std::ofstream out(cp932Script, std::ios::binary);
        out << cp932::fromUtf8(source) << "\nCOMMIT;\n";
    }
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-bail", "-ch", "SJIS_0208", "-user", "CORVEL", "-password", "tamrox", "-i",
                           QString::fromStdString(cp932Script), QString::fromStdString(path)});
    // Waits at most 120000 ms (two minutes); failure is judged only by exit status and exit code.
    isql.waitForFinished(120000);
    const QByteArray out = isql.readAll();
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw std::runtime_error("schema " + script + " failed: " + out.toStdString());
    // The converted script is removed only on success; a failing run throws first and leaves it in
    // the folder.
    std::filesystem::remove(cp932Script);
    return path;
}

// Each test runs in a process of its own under ctest: the databases are made once per script text and
// kept in the build folder (built under a private name and renamed into place, so that parallel tests
// never see half a file).
std::string cachedTemplate(const std::string& file, const std::string& script) {
    const std::string text = readText((ZR_SOURCE_DIR + "/schema/") + script);
    const std::string cache = (ZR_BINARY_DIR + "/test-db-cache");
    const std::string path = cache + "/" + std::to_string(std::hash<std::string>{}(text)) + "-" + file;
    if (std::filesystem::exists(path))
        return path;
    const test::CacheBuildLock lock(cache, std::filesystem::path(path).filename().string());
    // Checked again under the lock: another test process may have finished the build while this
    // one waited.
    if (std::filesystem::exists(path))
        return path;
    // Building inside the cache folder keeps the rename on one filesystem, and QTemporaryDir
    // removes the work folder when it goes out of scope.
    QTemporaryDir work(QString::fromStdString(cache + "/build-XXXXXX"));
    const std::string built = buildFromScript(work.path().toStdString(), file, script);
    std::error_code ec;
    std::filesystem::rename(built, path, ec);
    // A failed rename is accepted when the target exists, since a concurrent process may have put
    // its copy there first.
    if (ec && !std::filesystem::exists(path))
        throw std::runtime_error("cannot keep " + path + ": " + ec.message());
    return path;
}

} // namespace

std::string serverHost() {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ZR_FB_SERVER=", 0) == 0)
            return line.substr(13);
    return {};
}

const std::string& templateSystemDb() {
    // A function-local static, so each process builds or looks up this template at most once, even
    // across tests.
    static const std::string path = cachedTemplate("vqaccdef.fdb", "vqaccdef.sql");
    return path;
}

const std::string& templateDataSetDb() {
    static const std::string path = cachedTemplate("rarev.uvu", "rarev.sql");
    return path;
}

const std::string& templateFileManDb() {
    static const std::string path = cachedTemplate("vqfileman.fdb", "vqfileman.sql");
    return path;
}

void execSql(const std::string& dbPath, const std::string& sql) { test::ExecOnDatabase(dbPath, sql); }

std::string querySql(const std::string& dbPath, const std::string& sql) {
    return test::QueryOnDatabase(dbPath, sql);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string markerCount(const std::string& db) {
    // The count comes back as text, such as "1" for the old database and "0" for the restored one.
    return querySql(db, "SELECT COUNT(*) FROM ACCREG WHERE ACODE='後から'");
}

void DataModuleTest::SetUp() {
    useBuildRoot();
    ASSERT_TRUE(tmp.isValid());
    // The root folder has a non-ASCII name, so every path built from it carries multibyte
    // characters.
    root = tmp.path().toStdString() + "/ルート";
    sysDir = root + "/data";
    logDir = root + "/log";
    std::filesystem::create_directories(sysDir);
    std::filesystem::create_directories(logDir);
    // copy_file throws if the target exists; each test's fresh temporary folder keeps it absent.
    std::filesystem::copy_file(templateSystemDb(), sysDbPath());
    // The test server opens these databases too: the whole folder goes to its group.
    test::shareWithTestServer(tmp.path().toStdString());

    SysDef = TSystemDef{};
    SysDef.DataRoot = root;
    SysDef.SysDir = sysDir;
    SysDef.LogFolder = logDir;
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "WS01";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100001;
    SysDef.OpName = "担当者一";
    SysDef.WinTempFolder = tmp.path().toStdString();
    ConnectMode = 0;
    RunMode = 0;
    OemKind = 0;
    IBErrorEnding = 0;
    // Each ending request goes to the recording double, which appends one entry to endings.
    endingInForce = std::make_unique<ScopedService<uAccFunction::IIBErrorEnding>>(
        std::make_unique<test::RecordingEnding>(&endings));
    dm = std::make_unique<TDM>();
    // DM is a raw alias of dm; TearDown clears it before dm is destroyed so no dangling pointer
    // remains.
    DM = dm.get();
}

void DataModuleTest::TearDown() {
    DM = nullptr;
    dm.reset();
    endingInForce.reset();
    IBErrorEnding = 0;
    OnDataHasonCheck = nullptr;
    // Reading a medical corporation's data set switches the process-wide account layout; the next test
    // of the same process starts from the normal one, in which the program starts.
    SetKamokuCodeTable(0);
    // Both tables go back to layout 0 so a later test in the same process does not inherit a
    // switched layout.
    uAccSikinguriCmp::SetSikinguriList(0);
}

std::string DataModuleTest::makeDataSet(const std::string& name) {
    const std::string folder = sysDir + "/" + name;
    std::filesystem::create_directories(folder);
    // Copying onto an existing name throws, so each name can be used only once per test.
    std::filesystem::copy_file(templateDataSetDb(), folder + "/rarev.uvu");
    return folder;
}

} // namespace zr::testdm
