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
    p.start("python3", {QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root",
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
