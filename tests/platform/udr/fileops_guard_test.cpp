// The root guard of the UDR module on its own: the configuration file and the judgement of paths.
// The module is no library of the program, so its guard source is compiled into this test directly.
#include "udr/fileops_guard.cpp"
#include "common/build_dirs.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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
    fs::create_symlink("/etc", data + "/to-etc");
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
