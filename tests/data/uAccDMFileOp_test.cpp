// The data module's file and folder operations: on this computer (location 0), on the test server's
// file system through the system database's procedures (locations 1 and 2), and nowhere otherwise.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "data/without_root.h"
#include "platform/cp932.h"
#include "common/udr_test_env.h"

#include <sys/stat.h>

#include <functional>

using namespace zr;
using namespace zr::testdm;
using zr::udrtest::readFile;
using zr::udrtest::serverEnv;
using zr::udrtest::ServerFolder;
using zr::udrtest::writeFile;
namespace fs = std::filesystem;

namespace {

// The data module in client/server mode against the test server, with folders the server's module
// may touch.
class DataModuleServerFiles : public DataModuleTest {
protected:
    // Puts the data module in client/server mode against the test server. Both assertions end the
    // test early when the environment lacks a server or its data root.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        host = serverHost();
        ASSERT_FALSE(host.empty()) << "no Firebird test server: run the tests through tools/test.sh";
        ASSERT_FALSE(data.path().empty()) << "the test server has no data root";
        // With ConnectMode 1 and the host set, locations 1 and 2 go through the server's
        // procedures.
        ConnectMode = 1;
        SysDef.HostName = host;
    }

    std::string host;
    // Two folders the server module accepts, so a move can cross from one to the other.
    ServerFolder data{serverEnv("ZR_FB_SERVER_DATA")};
    ServerFolder work{serverEnv("ZR_FB_SERVER_WORK")};
};

// A host where no server listens: any attempt to reach it would show a connection error box.
const char kNoServer[] = "127.0.0.1/1";

} // namespace

// ---------------------------------------------------------------- on the server

TEST_F(DataModuleServerFiles, FolderAndFileOperationsWorkOnTheServer)
{
    // Locations 1 and 2 both reach the server. The results are checked with std::filesystem here,
    // so the test server works on this machine's file system.
    for (byte location : {byte(1), byte(2)}) {
        SCOPED_TRACE(static_cast<int>(location));
        // MkDir makes both missing levels in one call.
        const std::string folder = data.file("新規/深い");
        EXPECT_TRUE(dm->MkDir(folder, location));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(dm->DExist(folder, location));

        const std::string source = data.file("元.fbk");
        // Written afresh in each pass, since the move below takes it away.
        writeFile(source, "backup bytes");
        const std::string copy = folder + "/写し.fbk";
        EXPECT_TRUE(dm->FCopy(source, copy, location));
        EXPECT_EQ(readFile(copy), "backup bytes");
        EXPECT_TRUE(dm->FExist(copy, location));
        // After the delete, both the local check and the server's FExist see the file gone.
        EXPECT_TRUE(dm->FDel(copy, location, true));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(dm->FExist(copy, location));

        // The move crosses from the data folder to the work folder.
        EXPECT_TRUE(dm->FMove(source, work.file("移動.fbk"), location));
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(readFile(work.file("移動.fbk")), "backup bytes");
        // Cleared so the second pass starts from the same state as the first.
        fs::remove(work.file("移動.fbk"));

        // RmDir with true removes 新規 together with 深い inside it.
        EXPECT_TRUE(dm->RmDir(data.file("新規"), location, true));
        EXPECT_FALSE(fs::exists(data.file("新規")));
        EXPECT_FALSE(dm->DExist(data.file("新規"), location));
    }
    // Neither pass showed a box.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleServerFiles, AMoveWhoseCopyFailsKeepsTheSourceAndAnswersFalse)
{
    const std::string source = data.file("元.fbk");
    writeFile(source, "keep me");
    // The target folder ない does not exist, so the copy half fails. FMove answers false, keeps the
    // source and creates no folder.
    EXPECT_FALSE(dm->FMove(source, data.file("ない/先.fbk"), 1));
    EXPECT_EQ(readFile(source), "keep me");
    EXPECT_FALSE(fs::exists(data.file("ない")));
    EXPECT_TRUE(ui->boxes().empty()) << "a copy that did not succeed is no error";
}

TEST_F(DataModuleServerFiles, TheModeIsSentInCapitals)
{
    writeFile(data.file("a.txt"), "x");
    // Modes given in lower or mixed case still work, because they are sent as capitals.
    EXPECT_TRUE(dm->ServerFileOperation("fexist", data.file("a.txt"), ""));
    EXPECT_TRUE(dm->ServerFileOperation("dExist", data.path(), ""));
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleServerFiles, ADisconnectedSystemDatabaseIsConnectedForOneCallOnly)
{
    writeFile(data.file("a.txt"), "x");
    // The database starts disconnected; a server call connects it and disconnects it again
    // afterwards.
    ASSERT_FALSE(dm->IBDatabaseDEF.connected());
    EXPECT_TRUE(dm->FExist(data.file("a.txt"), 1));
    EXPECT_FALSE(dm->IBDatabaseDEF.connected());
    std::string shortName;
    dm->LongToShortFileName(data.file("a.txt"), 1, shortName);
    // On the server the short name is the canonical path, with links resolved.
    EXPECT_EQ(shortName, fs::canonical(data.file("a.txt")).string());
    EXPECT_FALSE(dm->IBDatabaseDEF.connected());

    // A connected database and the caller's transaction are left as they were.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    dm->IBTransactionDEF.start();
    EXPECT_TRUE(dm->DExist(data.path(), 1));
    EXPECT_TRUE(dm->IBDatabaseDEF.connected());
    EXPECT_TRUE(dm->IBTransactionDEF.active());
    dm->IBTransactionDEF.commit();
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleServerFiles, AProcedureFailureIsReportedWithTheTagAndTheMode)
{
    writeFile(data.file("a.txt"), "x");
    // mkdtemp makes a unique folder outside the folders the server module accepts.
    char outsideTmpl[] = "/tmp/dm-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    ui->answer(mrOk);
    EXPECT_FALSE(dm->FCopy(data.file("a.txt"), outside + "/a.txt", 1));
    EXPECT_FALSE(fs::exists(outside + "/a.txt"));
    fs::remove_all(outside);
    ASSERT_TRUE(IsOneBox(*ui, {}));
    const std::string& box = ui->boxes()[0].text;
    // The box opens with the mode in capitals and the detail header, with its lines split by \r,
    // and it carries the module's refusal.
    EXPECT_EQ(box.rfind("サーバーへのファイル操作(FCOPY)に失敗しました。\r\r[詳細情報]\r", 0), 0u) << box;
    EXPECT_NE(box.find("許可されていない場所のため、サーバーのファイル操作は行えません。"), std::string::npos) << box;
    // The log is CP932, so it is converted to UTF-8 before searching for the failing method's tag.
    const std::string log = cp932::toUtf8(readFile(logDir + "/ErrFbAccess.log"));
    EXPECT_NE(log.find("TDM.ServerFileOperation"), std::string::npos) << log;
    EXPECT_FALSE(dm->IBDatabaseDEF.connected()) << "disconnected again after the failure";
    EXPECT_TRUE(endings.empty());
}

TEST_F(DataModuleServerFiles, ServerDeletesOfRootsAndSystemFoldersAreRefused)
{
    // The root, a system folder and the data root itself are each refused with the module's
    // message, and the data root survives.
    for (const std::string& path : {std::string("/"), std::string("/etc"), serverEnv("ZR_FB_SERVER_DATA")}) {
        ui->clear();
        ui->answer(mrOk);
        EXPECT_FALSE(dm->RmDir(path, 1, false)) << path;
        ASSERT_TRUE(IsOneBox(*ui, {})) << path;
        EXPECT_EQ(ui->boxes()[0].text.rfind("サーバーへのファイル操作(RMDIR)に失敗しました。", 0), 0u);
        EXPECT_NE(ui->boxes()[0].text.find("ルート・システムディレクトリは、削除できません。"), std::string::npos)
            << ui->boxes()[0].text;
    }
    EXPECT_TRUE(fs::is_directory(serverEnv("ZR_FB_SERVER_DATA")));
}

TEST_F(DataModuleServerFiles, ShortNameOfAFileTheServerDoesNotHaveIsEmpty)
{
    std::string shortName = "old";
    // A missing file gives an empty short name, replacing the old value, whereas locally a missing
    // path comes back unchanged.
    dm->ServerLongToShortFileName(data.file("ない.fdb"), shortName);
    EXPECT_EQ(shortName, "");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleServerFiles, FileManagerDatabaseIsLookedForOnTheServer)
{
    // The file-manager database is looked for in SysDir on the server.
    SysDef.SysDir = data.path();
    fs::copy_file(templateSystemDb(), data.file("vqaccdef.fdb"));
    // Before vqfileman.fdb exists, the connection fails without showing anything.
    EXPECT_FALSE(dm->fnFileManConnected(""));
    EXPECT_FALSE(dm->IBFileMan.connected());
    EXPECT_TRUE(ui->boxes().empty()) << "a missing file-manager database is no error";

    {
        fb::Database made;
        zr::udrtest::createServerDatabase(made, host, data.file("vqfileman.fdb"));
    }
    ASSERT_TRUE(dm->fnFileManConnected(""));
    // The name is host:path, built from the server folder.
    EXPECT_EQ(dm->IBFileMan.name(), host + ":" + data.file("vqfileman.fdb"));
    EXPECT_FALSE(dm->IBDatabaseDEF.connected()) << "the system database was needed for the one question only";
    dm->IBFileMan.disconnect();
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleServerFiles, NobodyIsAttachedToADataSetTheServerDoesNotHave)
{
    // Folder 0009 does not exist on the server, so the answer is false without a box.
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, data.file("0009")));
    EXPECT_TRUE(ui->boxes().empty());
}

// ---------------------------------------------------------------- nothing to do

TEST_F(DataModuleTest, BlankPathsUnknownModesAndOtherLocationsTouchNothing)
{
    // In client/server mode, locations 1 and 2 would reach for the server.
    ConnectMode = 1;
    SysDef.HostName = kNoServer;   // a call that reached for the server would show a box
    const std::string file = root + "/a.txt";
    writeFile(file, "x");
    fs::create_directories(root + "/folder");
    std::string shortName = "old";
    // An empty or whitespace path, a blank second path for FCOPY and the unknown mode COPY all
    // answer false before any call goes out.
    EXPECT_FALSE(dm->ServerFileOperation("FEXIST", "", ""));
    EXPECT_FALSE(dm->ServerFileOperation("FEXIST", " \t", ""));
    EXPECT_FALSE(dm->ServerFileOperation("FCOPY", file, "  "));
    EXPECT_FALSE(dm->ServerFileOperation("COPY", file, file));
    EXPECT_FALSE(dm->FExist("", 1));
    EXPECT_FALSE(dm->DExist(" ", 2));
    // A blank path clears the short name.
    dm->ServerLongToShortFileName(" ", shortName);
    EXPECT_EQ(shortName, "");
    // Locations 3 and 255 are outside 0 to 2: every operation answers false and the short name is
    // cleared.
    for (byte location : {byte(3), byte(255)}) {
        EXPECT_FALSE(dm->FExist(file, location));
        EXPECT_FALSE(dm->DExist(root + "/folder", location));
        EXPECT_FALSE(dm->MkDir(root + "/new", location));
        EXPECT_FALSE(dm->RmDir(root + "/folder", location, false));
        EXPECT_FALSE(dm->FDel(file, location, false));
        EXPECT_FALSE(dm->FCopy(file, root + "/b.txt", location));
        EXPECT_FALSE(dm->FMove(file, root + "/b.txt", location));
        shortName = "old";
        dm->LongToShortFileName(file, location, shortName);
        EXPECT_EQ(shortName, "");
    }
    // Nothing was changed on disk, the system database stayed disconnected and no box appeared.
    EXPECT_EQ(readFile(file), "x");
    EXPECT_TRUE(fs::is_directory(root + "/folder"));
    EXPECT_FALSE(fs::exists(root + "/new"));
    EXPECT_FALSE(fs::exists(root + "/b.txt"));
    EXPECT_FALSE(dm->IBDatabaseDEF.connected());
    EXPECT_TRUE(ui->boxes().empty());
}

// ---------------------------------------------------------------- on this computer

TEST_F(DataModuleTest, LocalOperationsUseThisComputersFileSystem)
{
    const std::string folder = root + "/作業/深い";
    // Location 0 acts directly on this computer's file system.
    EXPECT_TRUE(dm->MkDir(folder, 0));
    EXPECT_TRUE(dm->DExist(folder, 0));
    // FExist and DExist tell files from folders: each one is false for the other kind.
    EXPECT_FALSE(dm->FExist(folder, 0));
    writeFile(folder + "/a.txt", "contents");
    EXPECT_TRUE(dm->FExist(folder + "/a.txt", 0));
    EXPECT_FALSE(dm->DExist(folder + "/a.txt", 0));

    EXPECT_TRUE(dm->FCopy(root + "/作業", root + "/写し", 0)) << "a whole folder is copied";
    EXPECT_EQ(readFile(root + "/写し/深い/a.txt"), "contents");

    EXPECT_TRUE(dm->FMove(folder + "/a.txt", folder + "/b.txt", 0));
    EXPECT_FALSE(fs::exists(folder + "/a.txt"));
    writeFile(folder + "/c.txt", "other");
    // An existing target refuses the move, and both files keep their contents.
    EXPECT_FALSE(dm->FMove(folder + "/b.txt", folder + "/c.txt", 0)) << "an existing target stays";
    EXPECT_EQ(readFile(folder + "/b.txt"), "contents");
    EXPECT_EQ(readFile(folder + "/c.txt"), "other");

    EXPECT_TRUE(dm->FDel(folder + "/c.txt", 0, false));
    EXPECT_FALSE(fs::exists(folder + "/c.txt"));
    // RmDir with false still removes 作業, although 深い and b.txt remain inside it.
    EXPECT_TRUE(dm->RmDir(root + "/作業", 0, false));
    EXPECT_FALSE(fs::exists(root + "/作業"));
    EXPECT_TRUE(ui->boxes().empty());

    // The file-system root is asked for by a copy of this process that cannot touch it.
    const std::string refusal = test::AnswerWithoutRoot([&] {
        // Queued inside the lambda, which runs in the other process.
        ui->answer(mrOk);
        // The result and each box's text are joined by '|' into one string returned to this
        // process.
        std::string said = dm->RmDir("/", 0, false) ? "done" : "refused";
        for (const auto& box : ui->boxes())
            said += "|" + box.text;
        return said;
    });
    EXPECT_EQ(refusal.rfind("refused|ルート・システムディレクトリは、削除できません。", 0), 0u) << refusal;
    // "refused|" is eight characters long, so a '|' found from position 8 onward would mean a
    // second box.
    EXPECT_EQ(refusal.find('|', 8), std::string::npos) << "one box: " << refusal;
}

TEST_F(DataModuleTest, LocalMoveToAnotherFileSystemCopiesThenRemovesTheSource)
{
    // /dev/shm is a memory file system on Linux: a move there crosses file systems from the data root.
    struct stat a, b;
    ASSERT_EQ(::stat(root.c_str(), &a), 0);
    // The same st_dev means the same file system, so there would be nothing to cross.
    if (::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system beside the test folder";
    // The process id keeps runs made at the same time from sharing one target name.
    const std::string target = "/dev/shm/zr-move-" + std::to_string(::getpid());
    writeFile(root + "/a.txt", "moved");
    ASSERT_TRUE(dm->FMove(root + "/a.txt", target, 0));
    EXPECT_FALSE(fs::exists(root + "/a.txt"));
    EXPECT_EQ(readFile(target), "moved");
    writeFile(root + "/b.txt", "second");
    // Across file systems an existing target is also refused, and the source stays.
    EXPECT_FALSE(dm->FMove(root + "/b.txt", target, 0)) << "an existing target stays";
    EXPECT_EQ(readFile(target), "moved");
    EXPECT_EQ(readFile(root + "/b.txt"), "second");
    fs::remove(target);
}

TEST_F(DataModuleTest, LocalShortNameOfAMissingPathIsThePathItself)
{
    std::string shortName;
    dm->LongToShortFileName(root + "/ない/長い名前.fdb", 0, shortName);
    // Locally a missing path is returned as given.
    EXPECT_EQ(shortName, root + "/ない/長い名前.fdb");
    writeFile(root + "/a.fdb", "x");
    dm->LongToShortFileName(root + "/a.fdb", 0, shortName);
    // An existing file keeps its own path too.
    EXPECT_EQ(shortName, root + "/a.fdb");
}

// A path holding NUL or another control byte never goes to the server: each operation answers False
// with one box carrying the server module's own refusal (no server listens at the host, so a call that
// went out would show a connection failure instead).
TEST_F(DataModuleServerFiles, ControlBytesAreRefusedBeforeTheServerIsAsked)
{
    // No server listens at this host, so only a refusal made on this side can show the expected
    // text.
    SysDef.HostName = kNoServer;
    // Built with an explicit length, since a std::string made from "\0" alone would be empty.
    const std::string nul("\0", 1);
    // The hex escape is split from b so that it stays the single byte 0x01 and does not take b
    // into the escape. The paths carry NUL with .., 0x01, a newline and 0x7f.
    const std::string paths[] = {data.path() + "/.." + nul + "/.." + nul + "/etc", data.file("a\x01" "b"),
                                 data.file("a\nb"), data.file("\x7f")};
    for (const std::string& p : paths) {
        // Every server operation is tried; LongToShortFileName is judged by whether it returned a
        // name.
        const std::function<bool()> calls[] = {
            [&] { return dm->FExist(p, 1); },
            [&] { return dm->DExist(p, 2); },
            [&] { return dm->MkDir(p, 1); },
            [&] { return dm->RmDir(p, 1, false); },
            [&] { return dm->FDel(p, 1, false); },
            [&] { return dm->FCopy(data.file("a.txt"), p, 1); },
            [&] { return dm->FMove(p, data.file("a.txt"), 1); },
            [&] { std::string s; dm->LongToShortFileName(p, 1, s); return !s.empty(); },
        };
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE(::testing::PrintToString(p) + " call " + std::to_string(i));
            ui->clear();
            // Each call should show one box, so an answer is queued for each one.
            ui->answer(mrOk);
            EXPECT_FALSE(calls[i]());
            ASSERT_TRUE(IsOneBox(*ui, {}));
            EXPECT_NE(ui->boxes()[0].text.find("許可されていない場所のため、サーバーのファイル操作は行えません。"),
                      std::string::npos) << ui->boxes()[0].text;
        }
    }
    EXPECT_TRUE(endings.empty());
}

// The server's system data folder, the folders holding it and the system databases are refused on this
// side before any server is asked.
TEST_F(DataModuleServerFiles, TheServersSystemFolderAndDatabasesAreNeverDeleted)
{
    SysDef.HostName = kNoServer;
    // SysDir names the server's system data folder for the checks below.
    SysDef.SysDir = "/srv/zarumi/data";
    // The paths are the folder itself, the folder with a trailing slash, its parent, a path
    // reaching it through .., and both system databases, one in capitals. Each is refused whatever
    // its spelling.
    for (const std::string& p : {std::string("/srv/zarumi/data"), std::string("/srv/zarumi/data/"),
                                 std::string("/srv/zarumi"), std::string("/srv/zarumi/x/../data"),
                                 std::string("/srv/zarumi/data/vqaccdef.fdb"), std::string("/srv/zarumi/data/VQFILEMAN.FDB")}) {
        // Each path goes through both RmDir and FDel.
        for (bool folder : {true, false}) {
            SCOPED_TRACE(p + (folder ? " RmDir" : " FDel"));
            ui->clear();
            ui->answer(mrOk);
            EXPECT_FALSE(folder ? dm->RmDir(p, 1, false) : dm->FDel(p, 1, false));
            ASSERT_TRUE(IsOneBox(*ui, {}));
            EXPECT_NE(ui->boxes()[0].text.find("ルート・システムディレクトリは、削除できません。"), std::string::npos)
                << ui->boxes()[0].text;
        }
    }
}

// A file read or written whole on the server takes the same check on this side as the other server
// operations: a blank path answers False without a word, a path holding a control byte False with one
// box carrying the module's refusal; neither reaches for the server (none listens at the host, so a
// call that went out would show a connection failure instead).
TEST_F(DataModuleTest, WholeServerFilesOfRefusedPathsNeverGoOut)
{
    ConnectMode = 1;
    SysDef.HostName = kNoServer;
    const std::string nul("\0", 1);
    // box says whether the path should show the refusal or fail without a word.
    struct Case {
        std::string path;
        bool box;
    } cases[] = {
        {"", false},
        {" \t", false},
        {root + "/data/.." + nul + "/.." + nul + "/etc/passwd", true},
        {root + "/data/vqacc" + nul + ".ini", true},
        {root + "/data/a\x01" "b", true},
        {root + "/data/a\nb", true},
        {root + "/data/\x7f", true},
    };
    for (const Case& c : cases)
        for (bool write : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(c.path) + (write ? " write" : " read"));
            ui->clear();
            // An answer is queued only when a box is expected.
            if (c.box)
                ui->answer(mrOk);
            // Seeded to show that a refused read leaves the output untouched.
            std::string bytes = "unchanged";
            // write picks WriteServerFile; otherwise ReadServerFile reads into bytes.
            EXPECT_FALSE(write ? dm->WriteServerFile(c.path, "bytes") : dm->ReadServerFile(c.path, bytes));
            EXPECT_EQ(bytes, "unchanged");
            if (!c.box) {
                EXPECT_TRUE(ui->boxes().empty());
                continue;
            }
            ASSERT_TRUE(IsOneBox(*ui, {}));
            EXPECT_NE(ui->boxes()[0].text.find("許可されていない場所のため、サーバーのファイル操作は行えません。"),
                      std::string::npos) << ui->boxes()[0].text;
        }
    // None of the refused calls connected either database.
    EXPECT_FALSE(dm->IBDatabaseDEF.connected());
    EXPECT_FALSE(dm->IBFileMan.connected());
    EXPECT_TRUE(endings.empty());
}
