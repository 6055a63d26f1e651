// The root guard of the UDR module on its own: the configuration file and the judgement of paths.
// The module is no library of the program, so its guard source is compiled into this test directly.
#include "udr/fileops_guard.cpp"
#include "common/build_dirs.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using zr::udr::Access;
using zr::udr::Refused;

namespace {

class UdrGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::canonical(tmp.path().toStdString()).string();
        data = base + "/data";
        work = base + "/work";
        fs::create_directories(data + "/sub");
        fs::create_directories(work);
        fs::create_directories(base + "/data2");
        writeConfig("DataRoot=" + data + "\nWorkRoot=" + work + "\n");
    }
    void writeConfig(const std::string& text)
    {
        std::ofstream(conf) << text;
    }
    zr::udr::Roots roots() const { return zr::udr::loadRoots(conf); }
    bool allowed(const std::string& path, Access access) const
    {
        try {
            zr::udr::check(roots(), path, access);
            return true;
        } catch (const Refused&) {
            return false;
        }
    }

    QTemporaryDir tmp;
    std::string base, data, work;
    std::string conf = tmp.path().toStdString() + "/zarumi_fileops.conf";
};

} // namespace

TEST_F(UdrGuard, WithoutAConfigurationFileEveryPathIsRefused)
{
    fs::remove(conf);
    EXPECT_TRUE(roots().folders.empty());
    for (Access a : {Access::Read, Access::Write, Access::Delete})
        EXPECT_FALSE(allowed(data + "/sub", a));
}

TEST_F(UdrGuard, OnlyAbsoluteExistingRootsNarrowerThanASystemFolderCount)
{
    writeConfig("# roots of the demo\n\n  DataRoot = " + data + "/sub/..  \nWorkRoot=relative/path\nWorkRoot=" + base +
                "/missing\nDataRoot=/\nDataRoot=/home\nOther=" + work + "\nWorkRoot=" + work + "\n");
    EXPECT_EQ(roots().folders, (std::vector<std::string>{data, work}));
}

TEST_F(UdrGuard, JudgesPathsWithoutFollowingLinks)
{
    fs::create_directories(base + "/etc");   // a decoy: no test links a real system folder
    std::ofstream(base + "/etc/passwd") << "decoy";
    fs::create_symlink(base + "/etc", data + "/to-etc");
    fs::create_symlink(work, data + "/to-work");
    std::ofstream(data + "/file.txt") << "x";
    struct Case {
        std::string path;
        Access access;
        bool allowed;
    } cases[] = {
        {data + "/file.txt", Access::Read, true},
        {data + "/new/deeper", Access::Write, true},
        {data, Access::Read, true},
        {data, Access::Write, true},
        {data, Access::Delete, false},                  // a root itself
        {data + "/sub/..", Access::Delete, false},      // the same root, spelt differently
        {data + "/sub", Access::Delete, true},
        {work + "/x.fbk", Access::Write, true},
        {base + "/data2/x", Access::Read, false},       // shares the root's name as a prefix only
        {base, Access::Read, false},
        {data + "/../data2", Access::Read, false},
        {data + "/to-etc/passwd", Access::Read, false}, // a link leading out
        {data + "/to-etc", Access::Read, false},
        {data + "/to-etc", Access::Delete, true},       // the link itself goes, not /etc
        {data + "/to-work/x", Access::Write, false},    // no link is followed, not even to the other root
        {data + "/to-etc/../file.txt", Access::Read, true}, // ".." is taken lexically, the link not entered
        {"/", Access::Read, false},
        {"/", Access::Delete, false},
        {"", Access::Read, false},
        {"data/file.txt", Access::Read, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.path, c.access), c.allowed) << c.path << " access " << static_cast<int>(c.access);
}

// The program keeps its further data places beside the data root as "<root>01" ... "<root>99":
// those, and nothing else named like the root, open as roots of their own.
TEST_F(UdrGuard, NumberedPlacesBesideTheDataRootCountAsRootsOfTheirOwn)
{
    fs::create_directories(data + "07/0001");
    std::ofstream(data + "07/0001/file.txt") << "x";
    for (const char* name : {"/data7", "/data100", "/data0a", "/data00", "/dataxx", "/work07", "/other", "/outside"})
        fs::create_directories(base + name + "/0001");
    fs::create_directory_symlink(base + "/outside", data + "05");   // named like a place, leads elsewhere
    fs::create_directory_symlink(data, data + "06");                // even into the data root itself
    struct Case {
        std::string path;
        Access access;
        bool allowed;
    } cases[] = {
        {data + "07", Access::Read, true},
        {data + "07/0001", Access::Write, true},
        {data + "07/0001/file.txt", Access::Read, true},
        {data + "07/0001/new/deeper", Access::Write, true},
        {data + "07/0001", Access::Delete, true},
        {data + "07/0001/file.txt", Access::Delete, true},
        {data + "07", Access::Delete, false},                 // a place itself, as a root
        {data + "07/0001/..", Access::Delete, false},         // the same, spelt differently
        {data + "07/", Access::Delete, false},
        {data + "07", Access::Write, false},                  // only ever made as a folder
        {data + "01/0001", Access::Write, true},              // the first and the last number,
        {data + "99/0001", Access::Write, true},              // whether made yet or not
        {data + "7/0001", Access::Read, false},
        {data + "100/0001", Access::Read, false},
        {data + "0a/0001", Access::Read, false},
        {data + "00/0001", Access::Read, false},
        {data + "xx/0001", Access::Read, false},
        {data + "07x", Access::Read, false},
        {base + "/other/0001", Access::Read, false},
        {work + "07/0001", Access::Read, false},              // a work root has no numbered places
        {data + "/sub07", Access::Delete, true},              // inside the root: an ordinary folder
        {data + "/sub", Access::Delete, true},
        {data + "05", Access::Read, false},                   // a link named like a place
        {data + "05/0001", Access::Read, false},
        {data + "05/0001", Access::Write, false},
        {data + "05/0001", Access::Delete, false},
        {data + "05", Access::Delete, false},
        {data + "06/sub", Access::Read, false},
        {data + "07/../other/0001", Access::Read, false},     // ".." leaves the place lexically
        {data + "07/../data/sub", Access::Read, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.path, c.access), c.allowed) << c.path << " access " << static_cast<int>(c.access);

    // Making a place's folder goes through its parent by the place's own name, never through a link.
    const zr::udr::Place made = zr::udr::open(roots(), data + "42", Access::Write, true);
    ASSERT_TRUE(made.parent);
    EXPECT_EQ(made.name, "data42");
    EXPECT_EQ(made.path, data + "42");
    const zr::udr::Place deep = zr::udr::open(roots(), data + "43/0001/x", Access::Write, true);
    ASSERT_TRUE(deep.parent);
    EXPECT_TRUE(fs::is_directory(data + "43/0001"));
    EXPECT_THROW(zr::udr::open(roots(), data + "05/0001/x", Access::Write, true), Refused);
    EXPECT_TRUE(fs::is_empty(base + "/outside/0001")) << "nothing made through the link";
    EXPECT_FALSE(fs::exists(base + "/outside/0001/x"));
}

TEST_F(UdrGuard, NumberedPlacesFollowTheDataRootAsConfiguredByEitherSpellingOfItsFolder)
{
    fs::create_directory_symlink(base, base + "/alias");
    fs::create_directory_symlink(data, base + "/renamed");
    writeConfig("DataRoot=" + base + "/alias/data\nWorkRoot=" + work + "\n");
    EXPECT_EQ(zr::udr::check(roots(), base + "/alias/data07/0001", Access::Write), data + "07/0001");
    EXPECT_EQ(zr::udr::check(roots(), data + "07/0001", Access::Write), data + "07/0001");
    EXPECT_FALSE(allowed(base + "/alias/data07", Access::Delete));

    // Configured through a link of another name, the places are named after the configured name.
    writeConfig("DataRoot=" + base + "/renamed\n");
    EXPECT_TRUE(allowed(base + "/renamed07/0001", Access::Write));
    EXPECT_FALSE(allowed(data + "07/0001", Access::Write));
    EXPECT_TRUE(allowed(base + "/renamed/sub", Access::Delete));
}

TEST_F(UdrGuard, ARefusalNamesThePathAndTheReason)
{
    try {
        zr::udr::check(roots(), "/", Access::Delete);
        FAIL() << "not refused";
    } catch (const Refused& e) {
        EXPECT_STREQ(e.what(), "ルート・システムディレクトリは、削除できません。</>");
    }
    try {
        zr::udr::check(roots(), "/etc/passwd", Access::Read);
        FAIL() << "not refused";
    } catch (const Refused& e) {
        EXPECT_STREQ(e.what(), "許可されていない場所のため、サーバーのファイル操作は行えません。</etc/passwd>");
    }
}

TEST_F(UdrGuard, AnAllowedPathComesBackInItsPlainForm)
{
    EXPECT_EQ(zr::udr::check(roots(), data + "//sub/./x/../y/", Access::Write), data + "/sub/y");
}

TEST_F(UdrGuard, TheDemoBuilderWritesAConfigurationAllowingItsDataAndTempFolders)
{
    const std::string root = base + "/demo";
    fs::create_directories(root + "/data/0001");
    fs::create_directories(root + "/temp");
    const std::string written = base + "/plugins/udr/zarumi_fileops.conf";
    QProcess p;
    p.start(QString::fromStdString(::zr::test::python3()), {QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root",
                        QString::fromStdString(root), "--fileops-conf", QString::fromStdString(written)});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const zr::udr::Roots demo = zr::udr::loadRoots(written);
    EXPECT_EQ(demo.folders, (std::vector<std::string>{root + "/data", root + "/temp"}));
    EXPECT_NO_THROW(zr::udr::check(demo, root + "/data/0001", Access::Delete));
    EXPECT_NO_THROW(zr::udr::check(demo, root + "/temp/vqacc.10010", Access::Write));
    EXPECT_THROW(zr::udr::check(demo, root + "/vqzaimu.ini", Access::Read), Refused);
    EXPECT_THROW(zr::udr::check(demo, root + "/data", Access::Delete), Refused);
}

// Paths that spell their way out: a NUL ends the name the system opens while the text goes on
// ("..<NUL>" passes the lexical form as a name and opens ".."), control bytes, backslashes, names longer
// than the system takes. Each is refused for every access, before anything is opened or made; the
// decoy beside the roots stays as it was.
TEST_F(UdrGuard, HostileSpellingsAreRefusedBeforeAnythingIsOpened)
{
    fs::create_directories(base + "/decoy/etc");
    std::ofstream(base + "/decoy/etc/passwd") << "decoy";
    std::string up;   // from the data root back to "/" by NUL-ended ".." names
    for (std::size_t i = 0, n = std::count(data.begin(), data.end(), '/'); i < n; ++i)
        up += std::string("/..\0", 4);
    const std::string nul("\0", 1);
    const std::string paths[] = {
        data + up + base + "/decoy/etc/passwd",
        data + up + base + "/decoy/etc/made",
        data + "/sub/.." + nul + "/.." + nul + "/decoy",
        data + "/file" + nul + ".txt",
        data + "/sub" + nul,
        data + "/sub/\x01name",
        data + "/sub/na\nme",
        data + "/sub/\x1b[2J",
        data + "/sub/\x7f",
        data + "/sub\\..\\..\\decoy",
        data + "\\..\\decoy\\etc",
        data + "/" + std::string(NAME_MAX + 1, 'a'),
        data + "/sub/" + std::string(PATH_MAX, 'b'),
    };
    for (const std::string& path : paths)
        for (Access a : {Access::Read, Access::Write, Access::Delete}) {
            SCOPED_TRACE(::testing::PrintToString(path) + " access " + std::to_string(static_cast<int>(a)));
            EXPECT_THROW(zr::udr::open(roots(), path, a, a == Access::Write), Refused);
        }
    EXPECT_TRUE(fs::is_directory(data + "/sub"));
    EXPECT_FALSE(fs::exists(base + "/decoy/etc/made"));
    std::vector<std::string> inSub;
    for (const auto& e : fs::directory_iterator(data + "/sub"))
        inSub.push_back(e.path().filename().string());
    EXPECT_TRUE(inSub.empty()) << inSub.front();
    try {
        zr::udr::check(roots(), data + "/a" + nul + "b", Access::Read);
        FAIL() << "not refused";
    } catch (const Refused& e) {
        EXPECT_EQ(std::string(e.what()), "許可されていない場所のため、サーバーのファイル操作は行えません。<" + data + "/a?b>")
            << "the refusal shows the byte, and its text does not end at it";
    }
}

// A root that was resolved when the configuration was read and is a link to elsewhere by the time it
// is opened leads nowhere; so does a folder on the way that is no longer where its names say.
TEST_F(UdrGuard, ARootSwappedForALinkLeadsNowhere)
{
    fs::create_directories(base + "/decoy/sub");
    const zr::udr::Roots judged = roots();
    fs::rename(data, base + "/data-away");
    fs::create_directory_symlink(base + "/decoy", data);
    for (Access a : {Access::Read, Access::Write, Access::Delete})
        EXPECT_THROW(zr::udr::open(judged, data + "/sub/x", a, a == Access::Write), Refused) << static_cast<int>(a);
    EXPECT_FALSE(fs::exists(base + "/decoy/sub/x"));
    fs::remove(data);
    fs::rename(base + "/data-away", data);
    EXPECT_NO_THROW(zr::udr::open(judged, data + "/sub/x", Access::Write));
}

// The module holds each root as it resolved it when it first read the configuration: a root swapped
// for a link since is not resolved again, so the link leads nowhere, while reading the file afresh
// would follow it. A changed configuration is resolved anew, and a root not there yet is looked for
// again until it is.
TEST_F(UdrGuard, HeldRootsStayWhereTheyWereFirstResolved)
{
    fs::create_directories(base + "/decoy/sub");
    EXPECT_EQ(zr::udr::heldRoots(conf).folders, (std::vector<std::string>{data, work}));
    fs::rename(data, base + "/data-away");
    fs::create_directory_symlink(base + "/decoy", data);
    EXPECT_EQ(zr::udr::loadRoots(conf).folders, (std::vector<std::string>{base + "/decoy", work}))
        << "read afresh, the root is where the link leads";
    const zr::udr::Roots held = zr::udr::heldRoots(conf);
    EXPECT_EQ(held.folders, (std::vector<std::string>{data, work}));
    for (Access a : {Access::Read, Access::Write, Access::Delete})
        EXPECT_THROW(zr::udr::open(held, data + "/sub/x", a, a == Access::Write), Refused) << static_cast<int>(a);
    EXPECT_FALSE(fs::exists(base + "/decoy/sub/x"));

    // Another text of the configuration is resolved as it stands.
    writeConfig("# changed\nDataRoot=" + data + "\nWorkRoot=" + base + "/later\n");
    EXPECT_EQ(zr::udr::heldRoots(conf).folders, (std::vector<std::string>{base + "/decoy"}));
    fs::remove(data);
    fs::rename(base + "/data-away", data);
    EXPECT_EQ(zr::udr::heldRoots(conf).folders, (std::vector<std::string>{base + "/decoy"}))
        << "held as first resolved";
    fs::create_directories(base + "/later");
    EXPECT_EQ(zr::udr::heldRoots(conf).folders, (std::vector<std::string>{base + "/decoy", base + "/later"}))
        << "a root missing at first is taken once it is there";
}

// The system and file-manager databases, and every folder that holds one at any depth, are never
// deleted, while they can still be read and the folders beside them deleted.
TEST_F(UdrGuard, SystemDatabasesAndTheFoldersHoldingThemAreNeverDeleted)
{
    fs::create_directories(data + "/sys/deep/er");
    std::ofstream(data + "/sys/deep/er/vqaccdef.fdb") << "x";
    fs::create_directories(data + "/fm");
    std::ofstream(data + "/fm/VQFILEMAN.FDB") << "x";
    fs::create_directories(data + "/set/0001");
    std::ofstream(data + "/set/0001/rarev.uvu") << "x";
    struct Case {
        std::string path;
        Access access;
        bool allowed;
    } cases[] = {
        {data + "/sys/deep/er/vqaccdef.fdb", Access::Delete, false},
        {data + "/sys/deep/er", Access::Delete, false},
        {data + "/sys", Access::Delete, false},
        {data + "/sys/deep/er/../../deep", Access::Delete, false},
        {data + "/fm/VQFILEMAN.FDB", Access::Delete, false},
        {data + "/fm", Access::Delete, false},
        {data + "/sys/deep/er/vqaccdef.fdb", Access::Read, true},
        {data + "/sys", Access::Write, true},
        {data + "/set/0001", Access::Delete, true},
        {data + "/set", Access::Delete, true},
        {data + "/sys/deep/er/vqaccdef.fdb.old", Access::Delete, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.path, c.access), c.allowed) << c.path << " access " << static_cast<int>(c.access);
}
