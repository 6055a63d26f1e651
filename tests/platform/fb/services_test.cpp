// Backup, restore, validation and attached databases, through the embedded engine and the test server.
#include "common/fb_test_env.h"

#include "platform/fb/environment.h"
#include "platform/fb/error.h"
#include "platform/fb/services.h"
#include "platform/fb/statement.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

// Non-ASCII row text, so comparing rows after a restore also checks that the text came back
// unchanged; row i holds this text followed by i, so row 200 ends in "200".
const std::string kRowText = "株式会社テスト①";

// A database with table T of 200 rows in a temporary folder; `server` reaches it through the test server.
class FbServices : public ::testing::TestWithParam<bool> {
protected:
    // Runs once before any test of the suite, so every SetUp below already has the build's root
    // when it creates its database.
    static void SetUpTestSuite() { te::useBuildRoot(); }

    // The parameter picks the route: false leaves host empty, for the embedded engine, and true
    // takes the test server's host, which connectionName and services then use for every
    // connection.
    void SetUp() override
    {
        if (GetParam()) {
            host = te::serverHost();
            // A fatal failure in SetUp stops gtest from running the test body, so no test runs
            // against a missing server.
            ASSERT_FALSE(host.empty()) << "no Firebird test server: run the tests through tools/test.sh";
        }
        path = folder.file("svc.fdb");
        Database db;
        db.setName(connectionName(path));
        te::setDefaultParams(db);
        // The damaged-page test seeks to page N at N * 4096, which finds the right page only while
        // the database is created with 4096 here.
        db.create(4096);
        Transaction t(db);
        t.start();
        Statement s(db, t);
        s.setSql("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        s.execute();
        // The table is committed before any row is inserted; the inserts then run in a second
        // start of the same Transaction object.
        t.commit();
        t.start();
        // One parameterised statement is executed 200 times with new values for ID and NAME.
        s.setSql("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
        for (int i = 1; i <= 200; ++i) {
            s.setInteger("ID", i);
            s.setString("NAME", kRowText + std::to_string(i));
            s.execute();
        }
        t.commit();
    }

    // The server route prefixes the file with "host:", and the embedded route uses the bare path.
    std::string connectionName(const std::string& file) const { return host.empty() ? file : host + ":" + file; }

    void connect(Database& db, const std::string& file) const
    {
        db.setName(connectionName(file));
        te::setDefaultParams(db);
        db.connect();
    }
    // An empty host gives the embedded engine's services.
    Services services() const { return Services(host, "CORVEL", "tamrox"); }

    // Row count and the text of row 200, read through a fresh connection.
    std::pair<int, std::string> contents(const std::string& file) const
    {
        Database db;
        connect(db, file);
        Transaction t(db);
        t.start();
        Statement s(db, t);
        s.setSql("SELECT COUNT(*) AS N, MAX(NAME) AS LAST FROM T WHERE ID <= 200");
        s.open();
        // The count is taken before the statement is given new SQL, as the next setSql and open
        // replace the result the field reads from.
        std::pair<int, std::string> r{s.field("N").asInteger(), ""};
        s.setSql("SELECT NAME FROM T WHERE ID = 200");
        s.open();
        r.second = s.field("NAME").asString();
        return r;
    }

    std::string host;
    te::DbFolder folder;
    std::string path;
};

} // namespace

TEST_P(FbServices, BackupDeliversVerboseLinesOneByOneAndRestoreGivesTheSameRows)
{
    const std::string backup = folder.file("vqacc.fbk");
    std::vector<std::string> lines;
    // Default options, with a callback that receives each output line of the backup.
    services().backup(path, backup, BackupOptions{}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(std::filesystem::exists(backup));
    // More than 10 lines only shows that verbose output arrived line by line rather than as one
    // block.
    ASSERT_GT(lines.size(), 10u);
    bool sawTable = false;
    for (const std::string& l : lines) {
        // Each delivered line must be a single line: no embedded newline may survive the split.
        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        sawTable = sawTable || l.find("writing data for table T") != std::string::npos;
    }
    // On failure, prints every received line, one per line, to show what the backup reported
    // instead.
    EXPECT_TRUE(sawTable) << [&] {
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        return all;
    }();

    const std::string restored = folder.file("restored.fdb");
    std::vector<std::string> restoreLines;
    services().restore(backup, restored, RestoreOptions{}, [&](const std::string& l) { restoreLines.push_back(l); });
    EXPECT_GT(restoreLines.size(), 10u);
    // All 200 rows and the last row's text must come through the backup and restore unchanged.
    EXPECT_EQ(contents(restored), (std::pair<int, std::string>{200, kRowText + "200"}));

    // The restore asked for 16 KB pages and 4096 buffers.
    Database db;
    connect(db, restored);
    Transaction t(db);
    t.start();
    Statement s(db, t);
    s.setSql("SELECT MON$PAGE_SIZE AS PS, MON$PAGE_BUFFERS AS PB FROM MON$DATABASE");
    s.open();
    // The source was created with 4096-byte pages, so 16384 here can only come from the restore.
    EXPECT_EQ(s.field("PS").asInteger(), 16384);
    EXPECT_EQ(s.field("PB").asInteger(), 4096);
}

TEST_P(FbServices, RestoreReplacesAnExistingDatabaseAndFailureIsAnError)
{
    // Quiet, with a wait callback, as the program runs them: no lines, failures still raised.
    BackupOptions quietBackup;
    quietBackup.verbose = false;
    RestoreOptions quiet;
    quiet.verbose = false;
    std::vector<std::string> lines;
    const auto onLine = [&](const std::string& l) { lines.push_back(l); };
    const auto onWait = [] {};
    const std::string backup = folder.file("vqacc.fbk");
    // The wait callback is passed as the program passes it; the test only checks that the calls
    // still succeed with it.
    services().backup(path, backup, quietBackup, onLine, onWait);
    {
        Database db;
        connect(db, path);
        Transaction t(db);
        t.start();
        Statement s(db, t);
        // Emptying T makes the restore's effect visible: 200 rows afterwards can only come from
        // the backup.
        s.setSql("DELETE FROM T");
        s.execute();
        t.commit();
    }
    // Restoring onto the existing file succeeds with the quiet options, which leave replace as in
    // the defaults; the noReplace case below turns it off.
    services().restore(backup, path, quiet, onLine, onWait);
    EXPECT_EQ(contents(path).first, 200);
    EXPECT_TRUE(lines.empty()) << lines.front();

    RestoreOptions noReplace = quiet;
    noReplace.replace = false;
    // With replace off, restoring onto a file that exists must raise FbError.
    EXPECT_THROW(services().restore(backup, path, noReplace, onLine, onWait), FbError);
    try {
        // Restoring a backup that does not exist, with no callbacks, must raise an FbError with a
        // non-zero status.
        services().restore(folder.file("missing.fbk"), folder.file("x.fdb"), RestoreOptions{});
        FAIL() << "restore from a missing backup succeeded";
    } catch (const FbError& e) {
        EXPECT_NE(e.statusCode(), 0);
    }
}

TEST_P(FbServices, ValidationOfSoundDatabaseReportsNothingAndDamagedPageIsReported)
{
    std::vector<std::string> lines;
    // A sound database gives no output lines at all.
    services().validate(path, ValidateOptions{}, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(lines.empty()) << lines.front();

    // Find the pointer page of T, then overwrite its page type and content.
    int pointerPage = 0;
    {
        Database db;
        connect(db, path);
        Transaction t(db);
        t.start();
        Statement s(db, t);
        s.setSql("SELECT P.RDB$PAGE_NUMBER AS PG FROM RDB$PAGES P JOIN RDB$RELATIONS R "
                 "ON R.RDB$RELATION_ID = P.RDB$RELATION_ID WHERE R.RDB$RELATION_NAME = 'T' AND P.RDB$PAGE_TYPE = 4");
        s.open();
        pointerPage = s.field("PG").asInteger();
    }
    // The query must have found a page; a result of 0 fails here before the file is touched.
    ASSERT_GT(pointerPage, 0);
    {
        // Opening for both input and output keeps the rest of the file instead of truncating it.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // The byte offset of the page is its number times the page size, e.g. page 180 starts at
        // 737280.
        f.seekp(static_cast<std::streamoff>(pointerPage) * 4096);
        std::string junk(4096, '\x5A');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // The engine reports the damage as the service's error.
    try {
        // The fstream above was closed at the end of its block, so the overwritten page is on disk
        // before validation reads it.
        services().validate(path, ValidateOptions{});
        FAIL() << "damaged page not reported";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::validationErrors) << e.message();
    }
}

TEST_P(FbServices, AttachedDatabasesListsAHeldDatabase)
{
    Database db;
    // Keeps an attachment open so the database shows up in the list.
    connect(db, path);
    // The engine answers this only to SYSDBA (the embedded engine trusts the name).
    Services admin(host, "SYSDBA", "masterkey");
    AttachedDatabases held = admin.attachedDatabases();
    EXPECT_GE(held.attachments, 1);
    EXPECT_GE(held.databases, 1);
    // The held file's path must be one of the listed names; on failure the first name listed, or
    // "(none)", is printed.
    EXPECT_NE(std::find(held.names.begin(), held.names.end(), path), held.names.end())
        << (held.names.empty() ? "(none)" : held.names.front());
    try {
        // The fixture's ordinary user must get an error, not an answer.
        services().attachedDatabases();
        FAIL() << "attached databases answered to a user other than SYSDBA";
    } catch (const FbError& e) {
        EXPECT_NE(e.statusCode(), 0);
    }
    // Once the attachment ends, the list must no longer name the file.
    db.disconnect();
    AttachedDatabases released = admin.attachedDatabases();
    EXPECT_EQ(std::find(released.names.begin(), released.names.end(), path), released.names.end());
}

TEST(FbServicesErrors, ValidatingAMissingFileGivesIoError)
{
    te::useBuildRoot();
    te::DbFolder folder;
    try {
        // An empty host uses the embedded engine; the file is never created inside the temporary
        // folder.
        Services("", "CORVEL", "tamrox").validate(folder.file("missing.fdb"), ValidateOptions{});
        FAIL() << "validated a missing file";
    } catch (const FbError& e) {
        EXPECT_EQ(e.statusCode(), code::ioError) << e.message();
    }
}

// Run only as the child of the next test: the embedded restore of a backup cut short, with its
// parent's open pipe as standard input.
TEST(FbServicesStandardInput, ChildRestoreOfACutOffBackup)
{
    const char* fbk = std::getenv("ZR_STDIN_CHILD_FBK");
    const char* db = std::getenv("ZR_STDIN_CHILD_DB");
    // Without both variables set by the parent test, this is an ordinary run and the test skips.
    if (!fbk || !db) {
        GTEST_SKIP() << "run by FbServicesStandardInput.ARestoreOfACutOffBackupEndsOnlyWithItsInputDetached";
    }
    te::useBuildRoot();
    if (std::getenv("ZR_STDIN_CHILD_DETACH")) {
        // Detaches standard input only when the parent asks, so the parent can run the same child
        // both ways.
        ASSERT_TRUE(detachStandardInput());
    }
    RestoreOptions quiet;
    quiet.verbose = false;
    try {
        // The cut-off backup is expected to fail, so any FbError is swallowed: only whether the
        // restore ends matters.
        Services("", "CORVEL", "tamrox").restore(fbk, db, quiet, {}, [] {});
    } catch (const FbError&) {
    }
    // The marker the parent looks for, flushed so it reaches the pipe before the process exits.
    std::printf("RESTORE ENDED\n");
    std::fflush(stdout);
}

TEST(FbServicesStandardInput, ARestoreOfACutOffBackupEndsOnlyWithItsInputDetached)
{
    te::useBuildRoot();
    te::DbFolder folder;
    {
        Database db;
        te::createDatabase(db, folder.file("whole.fdb"),
                           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200))"});
        Transaction t(db);
        t.start();
        Statement s(db, t);
        // 2000 rows of 200 characters make the backup large enough that cutting it in half leaves
        // part of the data missing.
        s.setParamCheck(false);   // the block's own ":I" is no parameter
        s.setSql("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
                 "INSERT INTO T VALUES (:I, LPAD('', 200, 'x')); I = I + 1; END END");
        s.execute();
        t.commit();
        db.disconnect();
    }
    const std::string whole = folder.file("whole.fbk");
    const std::string cut = folder.file("cut.fbk");
    BackupOptions quiet;
    quiet.verbose = false;
    Services("", "CORVEL", "tamrox").backup(folder.file("whole.fdb"), whole, quiet);
    std::filesystem::copy_file(whole, cut);
    // The copy keeps only the first half of the backup's bytes.
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);

    for (const bool detach : {true, false}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZR_STDIN_CHILD_FBK", QString::fromStdString(cut));
        // Each run restores into its own file.
        env.insert("ZR_STDIN_CHILD_DB", QString::fromStdString(folder.file(detach ? "a.fdb" : "b.fdb")));
        if (detach)
            env.insert("ZR_STDIN_CHILD_DETACH", "1");
        child.setProcessEnvironment(env);
        // Standard error is merged, so the output checked below also holds anything the child
        // wrote there.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child's standard input is this pipe, left open until closed below.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=FbServicesStandardInput.ChildRestoreOfACutOffBackup"});
        ASSERT_TRUE(child.waitForStarted()) << detach;
        if (!detach) {
            // Without the detach the restore waits on the open input for the next volume.
            EXPECT_FALSE(child.waitForFinished(3000));
            child.closeWriteChannel();
        }
        // Both runs must end within 120 seconds, print the marker and exit with code 0.
        ASSERT_TRUE(child.waitForFinished(120000)) << detach;
        const QByteArray out = child.readAll();
        EXPECT_TRUE(out.contains("RESTORE ENDED")) << detach << ": " << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << detach << ": " << out.toStdString();
    }
}

// Runs every FbServices test twice, named Embedded and Server.
INSTANTIATE_TEST_SUITE_P(EmbeddedAndServer, FbServices, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });
