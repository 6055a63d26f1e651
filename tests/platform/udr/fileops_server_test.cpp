// The server-side file operations through the test server: the procedures and functions as the
// schema scripts declare them, run by the project's UDR module on the server's file system.
#include "common/udr_test_env.h"

#include "platform/fb/error.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace zr;
using namespace zr::udrtest;
namespace te = zr::fb::testenv;

namespace {

// Text the tests look for in the engine's error when a path lies outside the allowed roots; it is
// matched with find, so any other text the engine puts around it does not matter.
const char kOutside[] = "許可されていない場所のため、サーバーのファイル操作は行えません。";
// Text expected when a deletion is refused, and also when a protected file or folder would be
// renamed away.
const char kNoDelete[] = "ルート・システムディレクトリは、削除できません。";

// Each test gets a fresh database on the test server, plus the server's data and work folders from
// the environment; data and work are built from serverEnv when the fixture is constructed, before
// SetUp checks that the data root is set.
class UdrServer : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any fixture is constructed.
    static void SetUpTestSuite() { te::useBuildRoot(); }

    // The data root is checked before the database is created, so a server without one fails here
    // with a clear message rather than in each procedure call.
    void SetUp() override
    {
        ZR_REQUIRE_SERVER(host);
        ASSERT_FALSE(serverEnv("ZR_FB_SERVER_DATA").empty()) << "the test server has no data root";
        ASSERT_FALSE(data.path().empty());
        createServerDatabase(db, host, dbFolder.file("udr.fdb"));
    }

    // Runs one selectable procedure in a transaction of its own and returns its WBOOL column; an
    // error raised by the engine leaves through open as fb::FbError, which errorOf catches.
    int wbool(const std::string& sql, const std::string& mode, const std::string& p1, const std::string* p2)
    {
        fb::Transaction t(db);
        t.start();
        fb::Statement s(db, t);
        s.setSql(sql);
        s.setString("MODE", mode);
        s.setString("FILEPATH1", p1);
        // DIRECTORYTEST has no FILEPATH2 parameter, so dirTest passes nullptr and nothing is bound
        // for it.
        if (p2)
            s.setString("FILEPATH2", *p2);
        s.open();
        // EXPECT rather than ASSERT, because googletest's ASSERT macros only work in functions
        // returning void.
        EXPECT_FALSE(s.eof());
        const int v = s.field("WBOOL").asInteger();
        // A second row would mean the procedure answered more than once for a single call.
        EXPECT_FALSE(s.next()) << "one row only";
        t.commit();
        return v;
    }
    // FILEPATH2 is always bound here; modes that take one path get the empty default.
    int fileOp(const std::string& mode, const std::string& p1, const std::string& p2 = {})
    {
        return wbool("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)", mode, p1, &p2);
    }
    int dirTest(const std::string& mode, const std::string& p1)
    {
        return wbool("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)", mode, p1, nullptr);
    }
    // There is no eof check: for a missing file the procedure still returns a row, whose SHORTNAME
    // is empty (see the short-name test).
    std::string shortName(const std::string& longName)
    {
        fb::Transaction t(db);
        t.start();
        fb::Statement s(db, t);
        s.setSql("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
        s.setString("LONGNAME", longName);
        s.open();
        const std::string v = s.field("SHORTNAME").asString();
        t.commit();
        return v;
    }

    // Holds the database file that SetUp creates; db stays attached to it for the whole test.
    te::DbFolder dbFolder;
    fb::Database db;
    // data and work give the tests paths inside the server's two roots through file(); both are
    // used as a procedure's source or target.
    ServerFolder data{serverEnv("ZR_FB_SERVER_DATA")};
    ServerFolder work{serverEnv("ZR_FB_SERVER_WORK")};
};

// Runs f and answers the engine's message of the error it raised ("" when none).
template <typename F>
std::string errorOf(F&& f)
{
    // Only fb::FbError is caught, so any other exception still ends the test. A call that raises
    // nothing yields "", and a later find of the expected text then gives npos and fails the
    // check.
    try {
        f();
    } catch (const fb::FbError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(UdrServer, FolderAndFileOperationsWorkOnTheServersFileSystem)
{
    // Both levels are new, so this MKDIR has to make the intermediate folder as well.
    const std::string sub = data.file("新規/深い");
    EXPECT_EQ(dirTest("MKDIR", sub), 1);
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_EQ(dirTest("DEXIST", sub), 1);
    // A second MKDIR on the same folder must still answer 1, not 0.
    EXPECT_EQ(dirTest("MKDIR", sub), 1) << "an existing folder counts as made";

    const std::string source = data.file("元.fbk");
    // The length is given explicitly so the embedded NUL is kept: 6 letters, NUL, two high bytes,
    // " bytes" (6) and CR LF make 17. The copy must carry all of them unchanged.
    const std::string bytes("backup\0\x82\xa0 bytes\r\n", 17);
    writeFile(source, bytes);
    const std::string copy = sub + "/写し.fbk";
    EXPECT_EQ(fileOp("FCOPY", source, copy), 1);
    EXPECT_EQ(readFile(copy), bytes);
    EXPECT_EQ(fileOp("FEXIST", copy), 1);
    const std::string inWork = work.file("作業.fbk");
    // The copy goes across roots, from the data root into the work root.
    EXPECT_EQ(fileOp("FCOPY", copy, inWork), 1) << "from the data root into the work root";
    EXPECT_EQ(readFile(inWork), bytes);

    EXPECT_EQ(fileOp("FDEL", copy), 1);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(fileOp("FEXIST", copy), 0);
    EXPECT_EQ(readFile(source), bytes) << "the source of a copy stays";

    // A file is left inside the subfolder, so RMDIR of the parent must remove a non-empty tree,
    // not just an empty folder.
    writeFile(sub + "/残り.txt", "x");
    EXPECT_EQ(dirTest("RMDIR", data.file("新規")), 1) << "a folder goes with its contents";
    EXPECT_FALSE(fs::exists(data.file("新規")));
    EXPECT_EQ(dirTest("DEXIST", data.file("新規")), 0);
}

TEST_F(UdrServer, FCopyReplacesTheTargetAndLeavesNoTemporaryFile)
{
    writeFile(data.file("a.txt"), "new contents");
    writeFile(data.file("b.txt"), "old");
    // The target b.txt already exists; the copy must replace its contents.
    EXPECT_EQ(fileOp("FCOPY", data.file("a.txt"), data.file("b.txt")), 1);
    EXPECT_EQ(readFile(data.file("b.txt")), "new contents");
    // The folder listing must hold exactly the two files, so no temporary name used while copying
    // may remain.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A rename puts the source file itself under the target's name: the same file (not a copy), the old
// target gone with nothing beside it, the source's permissions kept, the source's name free.
TEST_F(UdrServer, FRenameGivesTheSourceFileTheTargetsNameReplacingTheOld)
{
    // For each case the source is written fresh, because a successful rename removes it.
    struct Case {
        const char* what;
        std::string source, target;
        bool targetExists;
    } cases[] = {
        {"over an older file", data.file("新.fdb"), data.file("旧.fdb"), true},
        {"to a free name", data.file("新.fdb"), data.file("空き.fdb"), false},
        {"into another root", data.file("新.fdb"), work.file("作業.fdb"), true},
    };
    for (const Case& c : cases) {
        writeFile(c.source, "new database");
        ::chmod(c.source.c_str(), 0640);
        if (c.targetExists)
            writeFile(c.target, "old database");
        // The inode is taken before the call; an equal inode afterwards proves the file was
        // renamed, not copied. For the case into the work root this holds only when both roots lie
        // on one file system.
        struct stat before {};
        ASSERT_EQ(::stat(c.source.c_str(), &before), 0) << c.what;
        EXPECT_EQ(fileOp("FRENAME", c.source, c.target), 1) << c.what;
        struct stat after {};
        ASSERT_EQ(::stat(c.target.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": the target is a copy, not the file itself";
        // Masking with 07777 keeps only the permission and special bits, dropping the file-type
        // bits from st_mode.
        EXPECT_EQ(after.st_mode & 07777, 0640u) << c.what;
        EXPECT_EQ(readFile(c.target), "new database") << c.what;
        EXPECT_FALSE(fs::exists(c.source)) << c.what;
        // Every entry left in either root must be the target itself: no source, no old target and
        // no temporary file.
        for (const ServerFolder* folder : {&data, &work})
            for (const auto& e : fs::directory_iterator(folder->path()))
                EXPECT_TRUE(e.path() == c.target) << c.what << ": left beside it: " << e.path();
        // The target is removed so the next case starts with empty roots, which the listing check
        // above relies on.
        fs::remove(c.target);
    }
}

TEST_F(UdrServer, OperationsThatCannotSucceedAnswerZeroAndChangeNothing)
{
    // These three things (file.txt with "keep", the folder, and the absence of x.txt) are checked
    // after every failing call.
    writeFile(data.file("file.txt"), "keep");
    fs::create_directories(data.file("folder"));
    const std::string missing = data.file("ない.txt");
    struct Case {
        const char* what;
        bool directory;
        std::string mode, p1, p2;
    } cases[] = {
        {"copy of a missing file", false, "FCOPY", missing, data.file("x.txt")},
        {"copy into a missing folder", false, "FCOPY", data.file("file.txt"), data.file("ない/x.txt")},
        {"copy of a folder", false, "FCOPY", data.file("folder"), data.file("x.txt")},
        {"copy onto a folder", false, "FCOPY", data.file("file.txt"), data.file("folder")},
        {"rename of a missing file", false, "FRENAME", missing, data.file("x.txt")},
        {"rename into a missing folder", false, "FRENAME", data.file("file.txt"), data.file("ない/x.txt")},
        {"rename of a folder", false, "FRENAME", data.file("folder"), data.file("x.txt")},
        {"rename onto a folder", false, "FRENAME", data.file("file.txt"), data.file("folder")},
        {"delete of a missing file", false, "FDEL", missing, ""},
        {"delete of a folder as a file", false, "FDEL", data.file("folder"), ""},
        {"file test on a folder", false, "FEXIST", data.file("folder"), ""},
        {"folder test on a file", true, "DEXIST", data.file("file.txt"), ""},
        {"folder test on nothing", true, "DEXIST", missing, ""},
        {"removal of a file as a folder", true, "RMDIR", data.file("file.txt"), ""},
        {"removal of a missing folder", true, "RMDIR", missing, ""},
        {"folder made where a file is", true, "MKDIR", data.file("file.txt"), ""},
    };
    for (const Case& c : cases) {
        // The directory flag chooses the procedure. Every case must answer 0 without raising an
        // error: errors are not caught here.
        EXPECT_EQ(c.directory ? dirTest(c.mode, c.p1) : fileOp(c.mode, c.p1, c.p2), 0) << c.what;
        EXPECT_EQ(readFile(data.file("file.txt")), "keep") << c.what;
        EXPECT_TRUE(fs::is_directory(data.file("folder"))) << c.what;
        // x.txt is the target of every copy and rename case, so finding it would mean some failing
        // call still wrote a file.
        EXPECT_FALSE(fs::exists(data.file("x.txt"))) << c.what;
    }
}

TEST_F(UdrServer, PathsOutsideTheAllowedRootsAreRefusedWithoutTouchingAFile)
{
    // The raw root value is used to spell paths that begin with the root text but climb out of it
    // through "..".
    const std::string root = serverEnv("ZR_FB_SERVER_DATA");
    writeFile(data.file("file.txt"), "keep");
    // mkdtemp rewrites the X's in place, so the template must be a writable array; each run gets
    // its own folder.
    char outsideTmpl[] = "/tmp/udr-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    writeFile(outside + "/victim.txt", "outside");
    // A decoy system folder of the test's own behind the link: a fault may reach nothing real.
    fs::create_directories(outside + "/etc");
    writeFile(outside + "/etc/passwd", "decoy");
    // A link inside the data root that leads to the decoy folder outside; "link/passwd" then names
    // the decoy file.
    fs::create_symlink(outside + "/etc", data.file("link"));
    struct Case {
        const char* what;
        bool directory;
        std::string mode, p1, p2;
        const char* message;
    } cases[] = {
        {"the file-system root", true, "DEXIST", "/", "", kOutside},
        {"removal of the file-system root", true, "RMDIR", "/", "", kNoDelete},
        {"removal of a system folder", true, "RMDIR", "/usr", "", kNoDelete},   // the server's user cannot touch it
        {"a system file", false, "FEXIST", "/etc/passwd", "", kOutside},
        {"a folder beside the roots", true, "MKDIR", outside + "/made", "", kOutside},
        {"a delete beside the roots", false, "FDEL", outside + "/victim.txt", "", kOutside},
        {"a way out through ..", false, "FDEL", root + "/../../../../../../.." + outside + "/victim.txt", "", kOutside},
        {"a way out through a link", false, "FEXIST", data.file("link/passwd"), "", kOutside},
        {"a copy out of the roots", false, "FCOPY", data.file("file.txt"), outside + "/copy.txt", kOutside},
        {"a copy from outside", false, "FCOPY", outside + "/victim.txt", data.file("copy.txt"), kOutside},
        {"a rename out of the roots", false, "FRENAME", data.file("file.txt"), outside + "/copy.txt", kOutside},
        {"a rename from outside", false, "FRENAME", outside + "/victim.txt", data.file("copy.txt"), kOutside},
        {"a rename of a link", false, "FRENAME", data.file("link"), data.file("copy.txt"), kOutside},
        {"a rename over a link", false, "FRENAME", data.file("file.txt"), data.file("link"), kOutside},
        {"a rename through ..", false, "FRENAME", data.file("file.txt"),
         root + "/../../../../../../.." + outside + "/copy.txt", kOutside},
        {"a relative path", false, "FEXIST", "file.txt", "", kOutside},
        {"removal of the data root itself", true, "RMDIR", root, "", kNoDelete},
    };
    // Every case must raise an error whose message holds the expected text; a call that just
    // answers 0 gives "" and fails.
    for (const Case& c : cases) {
        const std::string message =
            errorOf([&] { c.directory ? dirTest(c.mode, c.p1) : fileOp(c.mode, c.p1, c.p2); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // After all the cases, the outside files, the link and the data root must be exactly as they
    // were set up.
    EXPECT_EQ(readFile(outside + "/victim.txt"), "outside");
    EXPECT_EQ(readFile(outside + "/etc/passwd"), "decoy");
    EXPECT_FALSE(fs::exists(outside + "/made"));
    EXPECT_FALSE(fs::exists(outside + "/copy.txt"));
    EXPECT_FALSE(fs::exists(data.file("copy.txt")));
    EXPECT_EQ(readFile(data.file("file.txt")), "keep");
    EXPECT_TRUE(fs::is_symlink(data.file("link")));
    EXPECT_TRUE(fs::is_directory(root));
    fs::remove_all(outside);
}

// The further data places live beside the data root as "<root>01" ... "<root>99": made, filled and
// emptied through the plug-in, but never deleted themselves; nothing else named like the root opens.
TEST_F(UdrServer, ANumberedPlaceBesideTheDataRootIsMadeAndFilledButNeverDeleted)
{
    const std::string root = serverEnv("ZR_FB_SERVER_DATA");
    // Suffix 58 lies in the range 01 to 99 that the test expects to be accepted.
    const std::string place = root + "58";
    char outsideTmpl[] = "/tmp/udr-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    // The destructor removes the place, the link and the outside folder even when a fatal
    // assertion ends the test early; the error_code overload keeps remove_all from throwing inside
    // a destructor.
    struct Cleanup {
        std::vector<std::string> paths;
        ~Cleanup()
        {
            std::error_code ec;
            for (const std::string& p : paths)
                fs::remove_all(p, ec);
        }
    } cleanup{{place, root + "59", outside}};
    // Leftovers from an earlier run are removed first, so MKDIR really creates the place and the
    // symlink can be made.
    fs::remove_all(place);
    fs::remove(root + "59");
    // root + "59" matches the place pattern but is a link to a folder outside; every call through
    // it must be refused.
    fs::create_directory_symlink(outside, root + "59");   // named like a place, leads elsewhere

    EXPECT_EQ(dirTest("MKDIR", place), 1);
    EXPECT_TRUE(fs::is_directory(place));
    EXPECT_EQ(dirTest("DEXIST", place), 1);
    // A subfolder inside a place can be made like any folder under the data root.
    EXPECT_EQ(dirTest("MKDIR", place + "/0001"), 1);
    const std::string bytes("backup\0\x82\xa0 bytes", 15);
    writeFile(data.file("元.fbk"), bytes);
    const std::string copy = place + "/0001/写し.fbk";
    EXPECT_EQ(fileOp("FCOPY", data.file("元.fbk"), copy), 1);
    EXPECT_EQ(readFile(copy), bytes);
    EXPECT_EQ(fileOp("FEXIST", copy), 1);
    // The copy goes back from a place into the data root.
    EXPECT_EQ(fileOp("FCOPY", copy, data.file("戻し.fbk")), 1) << "from a place back into the data root";
    EXPECT_EQ(readFile(data.file("戻し.fbk")), bytes);

    struct Case {
        const char* what;
        bool directory;
        std::string mode, p1, p2;
        const char* message;
    } cases[] = {
        {"removal of the place itself", true, "RMDIR", place, "", kNoDelete},
        {"removal of the place spelt otherwise", true, "RMDIR", place + "/0001/..", "", kNoDelete},
        {"a file over the place itself", false, "FCOPY", data.file("元.fbk"), place, kOutside},
        {"a file renamed over the place itself", false, "FRENAME", data.file("元.fbk"), place, kOutside},
        {"the place itself renamed away", false, "FRENAME", place, data.file("移動"), kNoDelete},
        {"one digit", true, "MKDIR", root + "7", "", kOutside},
        {"three digits", true, "MKDIR", root + "100", "", kOutside},
        {"not a number", true, "MKDIR", root + "0a", "", kOutside},
        {"number zero", true, "MKDIR", root + "00", "", kOutside},
        {"beside the work root", true, "MKDIR", serverEnv("ZR_FB_SERVER_WORK") + "58", "", kOutside},
        {"through a link named like a place", true, "MKDIR", root + "59/made", "", kOutside},
        {"a link named like a place", true, "DEXIST", root + "59", "", kOutside},
        {"a copy through such a link", false, "FCOPY", data.file("元.fbk"), root + "59/copy.txt", kOutside},
        {"removal of such a link", true, "RMDIR", root + "59", "", kNoDelete},
    };
    for (const Case& c : cases) {
        const std::string message =
            errorOf([&] { c.directory ? dirTest(c.mode, c.p1) : fileOp(c.mode, c.p1, c.p2); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // The refused calls must have left the place, its copy and the source file untouched, created
    // none of the wrongly named folders, and written nothing through the link.
    EXPECT_TRUE(fs::is_directory(place));
    EXPECT_EQ(readFile(copy), bytes);
    EXPECT_EQ(readFile(data.file("元.fbk")), bytes);
    EXPECT_FALSE(fs::exists(data.file("移動")));
    for (const char* name : {"7", "100", "0a", "00"})
        EXPECT_FALSE(fs::exists(root + name)) << name;
    EXPECT_FALSE(fs::exists(serverEnv("ZR_FB_SERVER_WORK") + "58"));
    EXPECT_TRUE(fs::is_symlink(root + "59"));
    EXPECT_TRUE(fs::is_empty(outside));

    // Only the place itself is protected; a folder inside it is removed normally.
    EXPECT_EQ(dirTest("RMDIR", place + "/0001"), 1) << "what lies in a place may go";
    EXPECT_FALSE(fs::exists(place + "/0001"));
    EXPECT_TRUE(fs::is_directory(place));
}

TEST_F(UdrServer, AModeOfTheOtherProcedureIsAnError)
{
    // Each procedure accepts only its own modes, and a mode is matched case-sensitively; none of
    // the three calls may create x.
    EXPECT_NE(errorOf([&] { fileOp("MKDIR", data.file("x")); }).find("unknown mode"), std::string::npos);
    EXPECT_NE(errorOf([&] { dirTest("FDEL", data.file("x")); }).find("unknown mode"), std::string::npos);
    EXPECT_NE(errorOf([&] { dirTest("mkdir", data.file("x")); }).find("unknown mode"), std::string::npos)
        << "modes come in capitals";
    EXPECT_FALSE(fs::exists(data.file("x")));
}

TEST_F(UdrServer, ShortNameIsTheResolvedPathOfAnExistingFileAndEmptyOtherwise)
{
    writeFile(data.file("長い名前のファイル.fdb"), "x");
    // No folder named sub is created in this test, so the result can only match if the procedure
    // takes away "sub/.." by name before it resolves the file.
    EXPECT_EQ(shortName(data.path() + "/./sub/../長い名前のファイル.fdb"),
              fs::canonical(data.file("長い名前のファイル.fdb")).string());
    // A missing file inside the roots yields an empty name rather than an error.
    EXPECT_EQ(shortName(data.file("ない.fdb")), "");
    // A path outside the roots raises an error instead of returning an empty name.
    EXPECT_NE(errorOf([&] { shortName("/etc/passwd"); }).find(kOutside), std::string::npos);
}

TEST_F(UdrServer, FiveMegabytesTravelByteIdenticalThroughTheTransferFunctions)
{
    // Adding 123 to five mebibytes makes the length odd, so it is not a whole multiple of any
    // power-of-two buffer size.
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    // A xorshift generator fills each byte with the low byte of its state, so every run produces
    // the same bytes.
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    const std::string serverFile = work.file("vqacc.10010");
    writeFile(serverFile, bytes);

    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    // Server file into the table, and back to the workstation.
    s.setSql("INSERT INTO FILETRANS(CONTENT_ID,CONTENT) VALUES(:CONTENT_ID,SP_FILETOBLOB(:FILEPATH))");
    s.setString("CONTENT_ID", "VQZ_10010");
    s.setString("FILEPATH", serverFile);
    s.execute();
    // commitRetaining keeps transaction t open, so the same Statement can run the next SQL text.
    t.commitRetaining();
    s.setSql("SELECT CONTENT_ID,CONTENT FROM FILETRANS WHERE CONTENT_ID=:CONTENT_ID");
    s.setString("CONTENT_ID", "VQZ_10010");
    s.open();
    ASSERT_FALSE(s.eof());
    // Comparing inside EXPECT_TRUE keeps googletest from printing both five-megabyte strings when
    // the check fails.
    EXPECT_TRUE(s.field("CONTENT").asBytes() == bytes) << "blob from the server file differs";
    s.close();

    // Workstation bytes into the table, and out into a server file (replacing the old one).
    std::string changed = bytes;
    // One byte is flipped with a nonzero mask, so the file written back must carry the new
    // contents, not the old ones.
    changed[4711] ^= 0x5a;
    s.setSql("UPDATE FILETRANS SET CONTENT=:CONTENT WHERE CONTENT_ID=:CONTENT_ID");
    s.setBytes("CONTENT", changed);
    s.setString("CONTENT_ID", "VQZ_10010");
    s.execute();
    t.commitRetaining();
    // SP_BLOBTOFILE writes the blob to the server file and returns the number of bytes written;
    // that count is checked against the size at 395.
    s.setSql("SELECT CONTENT_ID,SP_BLOBTOFILE(:FILEPATH, CONTENT) AS CONTENT FROM FILETRANS "
             "WHERE CONTENT_ID=:CONTENT_ID");
    s.setString("FILEPATH", serverFile);
    s.setString("CONTENT_ID", "VQZ_10010");
    s.open();
    ASSERT_FALSE(s.eof());
    EXPECT_EQ(s.field("CONTENT").asInt64(), static_cast<std::int64_t>(changed.size()));
    s.close();
    t.commit();
    // The file is read only after the commit, and must equal the changed bytes exactly.
    EXPECT_TRUE(readFile(serverFile) == changed) << "server file from the blob differs";
}

TEST_F(UdrServer, TransferFunctionsRefusePathsOutsideTheRoots)
{
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    // RDB$DATABASE has a single row, so the function is evaluated exactly once.
    s.setSql("SELECT SP_FILETOBLOB(:FILEPATH) AS CONTENT FROM RDB$DATABASE");
    s.setString("FILEPATH", "/etc/passwd");
    EXPECT_NE(errorOf([&] { s.open(); }).find(kOutside), std::string::npos);
    // The statement is closed before new SQL text is set on it.
    s.close();

    char outsideTmpl[] = "/tmp/udr-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    s.setSql("SELECT SP_BLOBTOFILE(:FILEPATH, :CONTENT) AS N FROM RDB$DATABASE");
    s.setString("FILEPATH", outside + "/written");
    s.setBytes("CONTENT", "data");
    EXPECT_NE(errorOf([&] { s.open(); }).find(kOutside), std::string::npos);
    // The refused write must not have created anything in the outside folder.
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(outside);

    s.setSql("SELECT SP_FILETOBLOB(:FILEPATH) AS CONTENT FROM RDB$DATABASE");
    s.setString("FILEPATH", data.file("ない.fbk"));
    // A missing file inside the roots gives the read-failure message rather than the outside
    // message.
    EXPECT_NE(errorOf([&] { s.open(); }).find("ファイルを読み込めません。"), std::string::npos);
}

// Paths checked and then used again by name could be bent out of the roots by a link swapped in
// during the call. A folder below the root changes places with a link to a folder outside, over and
// over, while files are written into it and deleted from it: nothing outside may be written or lost.
TEST_F(UdrServer, ALinkSwappedInDuringTheCallsNeverLeadsOutOfTheRoots)
{
    char outsideTmpl[] = "/tmp/udr-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    writeFile(outside + "/victim.txt", "outside");
    writeFile(data.file("source.txt"), "written by the server");
    fs::create_directories(data.file("x"));
    // An O_PATH descriptor keeps pointing at the real folder even after the swapper has moved its
    // name, so the victim can always be recreated inside it.
    const int inside = ::open(data.file("x").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(inside, 0);
    // y is a link to the outside folder; each exchange swaps the names x and y at once, so data/x
    // is in turn the real folder and the link.
    fs::create_directory_symlink(outside, data.file("y"));

    std::atomic<bool> done{false};
    std::thread swapper([&] {
        // renameat2 with RENAME_EXCHANGE swaps both names atomically; failures are ignored and the
        // loop simply tries again.
        const int dir = ::open(data.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (!done.load())
            ::renameat2(dir, "x", dir, "y", RENAME_EXCHANGE);
        ::close(dir);
    });
    fb::Transaction t(db);
    t.start();
    fb::Statement blobToFile(db, t);
    blobToFile.setSql("SELECT SP_BLOBTOFILE(:FILEPATH, :CONTENT) AS N FROM RDB$DATABASE");
    // Many rounds give the swaps a chance to fall between a check and a use inside each call.
    for (int i = 0; i < 600; ++i) {
        // The victim inside is made again through the folder's own descriptor, wherever it stands.
        ::close(::openat(inside, "victim.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0640));
        // Results and errors are discarded on purpose: which side of a swap a call meets is
        // chance, and only the state of the outside folder is judged at the end.
        errorOf([&] { fileOp("FCOPY", data.file("source.txt"), data.file("x/copied.txt")); });
        errorOf([&] { fileOp("FDEL", data.file("x/victim.txt")); });
        // A rename out of the folder and one into it, in turn.
        if (i % 2 == 0) {
            ::close(::openat(inside, "victim.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0640));
            errorOf([&] { fileOp("FRENAME", data.file("x/victim.txt"), data.file("taken.txt")); });
        } else {
            writeFile(data.file("moved.txt"), "renamed by the server");
            errorOf([&] { fileOp("FRENAME", data.file("moved.txt"), data.file("x/renamed.txt")); });
        }
        errorOf([&] { dirTest("MKDIR", data.file("x/made")); });
        errorOf([&] {
            // The prepared statement is reused each round with new parameters, then opened and
            // closed.
            blobToFile.setString("FILEPATH", data.file("x/blob.txt"));
            blobToFile.setBytes("CONTENT", "blob");
            blobToFile.open();
            blobToFile.close();
        });
    }
    // The swapper is stopped and joined before the commit and before the outside folder is
    // inspected.
    done = true;
    swapper.join();
    t.commit();
    ::close(inside);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside))
        names.push_back(e.path().filename().string());
    // Only the victim may remain outside: no copy, renamed file, folder or blob file may have
    // landed there through the link.
    EXPECT_EQ(names, std::vector<std::string>{"victim.txt"}) << "a file was written outside the roots";
    // Victims are created without O_TRUNC, so the outside victim keeps its text unless a call
    // deleted or rewrote it.
    EXPECT_EQ(readFile(outside + "/victim.txt"), "outside") << "a file outside the roots was deleted";
    fs::remove_all(outside);
}

// A FIFO inside the root is no file to read or replace: the plug-in refuses it at once instead of
// waiting for a writer (one keeps coming here, so that a plug-in that waits ends with a wrong success
// instead of hanging the test).
TEST_F(UdrServer, AFifoIsRefusedAtOnceAsASourceOfReadsAndCopies)
{
    const std::string fifo = data.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader of the test's own keeps the writer from waiting, so nothing here can hang.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::atomic<bool> done{false};
    // While the reader is open, each write-only open finishes at once, so the writer loop keeps
    // opening and closing the FIFO without blocking.
    std::thread writer([&] {
        while (!done.load())
            ::close(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    });

    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    s.setSql("SELECT SP_FILETOBLOB(:FILEPATH) AS CONTENT FROM RDB$DATABASE");
    s.setString("FILEPATH", fifo);
    // Reading a FIFO is refused with the same read-failure message as a missing file.
    EXPECT_NE(errorOf([&] { s.open(); }).find("ファイルを読み込めません。"), std::string::npos);
    s.close();
    t.commit();
    // Copying from the FIFO, the file test on it, and copying or renaming onto it all answer 0 and
    // leave everything in place.
    EXPECT_EQ(fileOp("FCOPY", fifo, data.file("copy.txt")), 0);
    EXPECT_FALSE(fs::exists(data.file("copy.txt")));
    EXPECT_EQ(fileOp("FEXIST", fifo), 0);
    writeFile(data.file("file.txt"), "keep");
    EXPECT_EQ(fileOp("FCOPY", data.file("file.txt"), fifo), 0) << "a FIFO is not replaced";
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fileOp("FRENAME", fifo, data.file("renamed")), 0) << "a FIFO is not renamed";
    EXPECT_EQ(fileOp("FRENAME", data.file("file.txt"), fifo), 0) << "a FIFO is not renamed over";
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(data.file("renamed")));
    EXPECT_EQ(readFile(data.file("file.txt")), "keep");

    // The writer is stopped before the reader is closed: without a reader, the writer's open would
    // block and join would never return.
    done = true;
    writer.join();
    ::close(reader);
}

// Owner locks taken through different databases of one server: attachment numbers are counted per
// database, so a lock is judged only by the attachments of the database it was taken through. A call
// through another database neither frees it nor counts as its owner.
TEST_F(UdrServer, AnOwnerLockIsJudgedOnlyByTheAttachmentsOfItsOwnDatabase)
{
    ZR_REQUIRE_SERVER(host);
    // Two files in separate folders, so the second database can lock one without touching the lock
    // on the other.
    const std::string dataSet = data.file("00001/rarev.uvu");
    const std::string otherSet = data.file("00002/rarev.uvu");
    fs::create_directories(data.file("00001"));
    fs::create_directories(data.file("00002"));
    fb::Database second;
    createServerDatabase(second, host, dbFolder.file("udr2.fdb"));
    // Works like wbool but through whichever attachment is given, with FILEPATH2 fixed to an empty
    // literal in the SQL text.
    auto ask = [](fb::Database& through, const char* mode, const std::string& file) {
        fb::Transaction t(through);
        t.start();
        fb::Statement s(through, t);
        s.setSql("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,'')");
        s.setString("MODE", mode);
        s.setString("FILEPATH1", file);
        s.open();
        const int v = s.field("WBOOL").asInteger();
        t.commit();
        return v;
    };
    // Several attachments of the second database, so that one of them shares the owner's number.
    std::vector<std::unique_ptr<fb::Database>> others;
    for (int i = 0; i < 4; ++i) {
        others.push_back(std::make_unique<fb::Database>());
        // Four more attachments to the second database, so that one of their attachment numbers
        // can match the owner's.
        others.back()->setName(host + ":" + dbFolder.file("udr2.fdb"));
        te::setDefaultParams(*others.back());
        others.back()->connect();
    }

    // The fixture's attachment to the first database takes the lock that the rest of the test
    // judges.
    ASSERT_EQ(ask(db, "FLOCK", dataSet), 1);
    EXPECT_EQ(ask(second, "FLOCK", otherSet), 1) << "another data set is free";
    for (auto& other : others) {
        // No attachment of the second database may take the lock; FUNLOCK through it answers 1,
        // yet the checks at 564 and 565 show the lock stays held.
        EXPECT_EQ(ask(*other, "FLOCK", dataSet), 0) << "a second owner through another database";
        EXPECT_EQ(ask(*other, "FUNLOCK", dataSet), 1);
    }
    EXPECT_EQ(ask(second, "FLOCK", dataSet), 0) << "the lock was freed through another database";
    // Asking again through the owning attachment still answers 1.
    EXPECT_EQ(ask(db, "FLOCK", dataSet), 1) << "its owner still holds it";

    // The owner leaves without FUNLOCK, so its lock entry stays behind.
    db.disconnect();   // without letting go
    fb::Database again;
    again.setName(host + ":" + dbFolder.file("udr.fdb"));
    te::setDefaultParams(again);
    again.connect();
    // A new attachment to the first database can now take the lock, because the owner's attachment
    // is no longer present in that database.
    EXPECT_EQ(ask(again, "FLOCK", dataSet), 1) << "an owner that is gone is judged through its own database";
}

// Spellings that lead out of the roots through every routine of the module: NUL-ended ".." names,
// control bytes, backslashes, overlong names. Each call is refused as outside the roots, and the decoy
// tree beside the roots (a folder of the test's own, standing for a system folder) stays whole.
TEST_F(UdrServer, HostileSpellingsAreRefusedByEveryRoutineAndTouchNothingOutside)
{
    char outsideTmpl[] = "/tmp/udr-outside-XXXXXX";
    const std::string outside = ::mkdtemp(outsideTmpl);
    struct Cleanup {
        std::string path;
        ~Cleanup() { std::error_code ec; fs::remove_all(path, ec); }
    } cleanup{outside};
    ::zr::test::shareWithTestServer(outside);   // a fault could reach it: the decoy is the server's too
    fs::create_directories(outside + "/etc/deep");
    writeFile(outside + "/etc/hostname", "decoy");
    writeFile(outside + "/etc/deep/file", "decoy");
    writeFile(data.file("file.txt"), "keep");
    fs::create_directories(data.file("sub"));
    const std::string nul("\0", 1);
    // One "/.." followed by a NUL for each slash in the data path: for a path like "/a/b/c" that
    // gives three, which climbs to "/" if the NUL were ignored.
    std::string up;   // from this test's folder back to "/" by NUL-ended ".." names
    for (std::size_t i = 0, n = std::count(data.path().begin(), data.path().end(), '/'); i < n; ++i)
        up += "/.." + nul;
    const std::string away = data.path() + up + outside;
    // Each spelling is refused by every routine, including ones inside the root that use control
    // bytes, backslashes or a 300-byte name (beyond the usual 255-byte name limit).
    const std::string hostile[] = {
        away + "/etc/hostname",
        away + "/etc",
        away + "/etc/made",
        data.file("sub/..") + nul + "/..",
        data.file("file.txt") + nul + "/../../x",
        data.file("sub/\x01x"),
        data.file("sub/a\rb"),
        data.file("sub/\x7f"),
        data.file("sub\\..\\..\\..\\x"),
        data.file(std::string(300, 'n')),
    };
    // good and fresh are the other end of each copy and rename; both lie plainly inside the root.
    const std::string good = data.file("file.txt");
    const std::string fresh = data.file("sub/fresh.txt");
    for (const std::string& p : hostile) {
        // PrintToString escapes NUL and control bytes, so a failure shows which spelling was used.
        SCOPED_TRACE(::testing::PrintToString(p));
        struct Call {
            const char* what;
            std::function<void()> run;
        } calls[] = {
            {"FEXIST", [&] { fileOp("FEXIST", p); }},
            {"FCOPY from", [&] { fileOp("FCOPY", p, fresh); }},
            {"FCOPY to", [&] { fileOp("FCOPY", good, p); }},
            {"FDEL", [&] { fileOp("FDEL", p); }},
            {"FRENAME from", [&] { fileOp("FRENAME", p, fresh); }},
            {"FRENAME to", [&] { fileOp("FRENAME", good, p); }},
            {"FLOCK", [&] { fileOp("FLOCK", p); }},
            {"DEXIST", [&] { dirTest("DEXIST", p); }},
            {"MKDIR", [&] { dirTest("MKDIR", p); }},
            {"RMDIR", [&] { dirTest("RMDIR", p); }},
            {"LONGTOSHORTFILENAME", [&] { shortName(p); }},
            {"SP_FILETOBLOB", [&] {
                 fb::Transaction t(db);
                 t.start();
                 fb::Statement s(db, t);
                 s.setSql("SELECT SP_FILETOBLOB(:FILEPATH) AS CONTENT FROM RDB$DATABASE");
                 s.setString("FILEPATH", p);
                 s.open();
             }},
            {"SP_BLOBTOFILE", [&] {
                 fb::Transaction t(db);
                 t.start();
                 fb::Statement s(db, t);
                 s.setSql("SELECT SP_BLOBTOFILE(:FILEPATH, :CONTENT) AS N FROM RDB$DATABASE");
                 s.setString("FILEPATH", p);
                 s.setBytes("CONTENT", "written");
                 s.open();
                 t.commit();
             }},
        };
        // Every routine must raise the outside message for every spelling; an answer of 0 without
        // an error fails the check.
        for (const Call& c : calls) {
            const std::string message = errorOf(c.run);
            EXPECT_NE(message.find(kOutside), std::string::npos) << c.what << ": " << message;
        }
    }
    // The tree below outside, listed relative to it, must be exactly the decoy tree as it was
    // made.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(outside))
        names.push_back(e.path().string().substr(outside.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"/etc", "/etc/deep", "/etc/deep/file", "/etc/hostname"}));
    EXPECT_EQ(readFile(outside + "/etc/hostname"), "decoy");
    EXPECT_EQ(readFile(good), "keep");
    // fresh is the target of "FCOPY from" and "FRENAME from", so it must never have been created.
    EXPECT_FALSE(fs::exists(fresh));
}

// The system and file-manager databases, and a folder holding one at any depth, are never deleted on
// the server; what lies beside them may go.
TEST_F(UdrServer, SystemDatabasesAndTheFoldersHoldingThemAreNeverDeleted)
{
    // One protected database lies a level deeper and the other directly in sys, so both the direct
    // and the deeper holding folder are tested.
    fs::create_directories(data.file("sys/deep"));
    writeFile(data.file("sys/deep/vqaccdef.fdb"), "system");
    writeFile(data.file("sys/vqfileman.fdb"), "files");
    writeFile(data.file("sys/other.txt"), "other");
    struct Case {
        const char* what;
        bool directory;
        std::string mode, p1, p2;
    } cases[] = {
        {"the folder holding them", true, "RMDIR", data.file("sys"), ""},
        {"a folder holding one deeper", true, "RMDIR", data.file("sys/deep"), ""},
        {"the folder spelt otherwise", true, "RMDIR", data.file("sys/deep/.."), ""},
        {"the system database", false, "FDEL", data.file("sys/deep/vqaccdef.fdb"), ""},
        {"the file-manager database", false, "FDEL", data.file("sys/vqfileman.fdb"), ""},
        {"the system database renamed away", false, "FRENAME", data.file("sys/deep/vqaccdef.fdb"), data.file("x.fdb")},
    };
    // Every case must raise the no-delete message, renaming the system database away included.
    for (const Case& c : cases) {
        const std::string message =
            errorOf([&] { c.directory ? dirTest(c.mode, c.p1) : fileOp(c.mode, c.p1, c.p2); });
        EXPECT_NE(message.find(kNoDelete), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_EQ(readFile(data.file("sys/deep/vqaccdef.fdb")), "system");
    EXPECT_EQ(readFile(data.file("sys/vqfileman.fdb")), "files");
    // A plain file beside the protected databases can be deleted normally.
    EXPECT_EQ(fileOp("FDEL", data.file("sys/other.txt")), 1) << "what lies beside them may go";
}
