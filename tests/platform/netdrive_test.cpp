/*
 * Tests the network-drive layer against a mount table written to a temporary file, plus one test
 * against the process's real table. The fixture points the module at that file and empties the
 * process-wide drive table before and after each test, so no case sees another's state. The tests
 * cover: parsing the table; turning a local path into the share it comes from; deciding whether a
 * path is on the network, mounted or reachable; the letter-to-mount-point table; failure on an
 * unreadable table; and start-up configuration from settings pairs and an environment variable.
 */
#include "platform/netdrive.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

using namespace zr::netdrive;

namespace {

// A mount table with a local root, an SMB share, an NFS export, a share mounted from a sub-folder
// and a mount point with a blank in its name.
constexpr const char* kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:25 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "40 22 0:40 / /mnt/z rw,relatime shared:20 - cifs //fileserv/kaikei rw,vers=3.0\n"
    "41 22 0:41 / /mnt/nfs rw,relatime shared:21 - nfs4 nas01:/export/acc rw\n"
    "42 22 0:42 /sub/dir /mnt/y rw master:3 - cifs //fs2/share rw\n"
    "43 22 0:43 / /mnt/with\\040blank rw - nfs nas02:/vol rw\n"
    "44 22 8:2 / /home rw,relatime - ext4 /dev/sda2 rw\n"
    "garbage line\n";

// The mount-table path and the drive table are module-wide state, so both are reset on entry and
// exit; without the TearDown reset, later tests in the binary would read this fixture's deleted
// file.
class NetDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("mountinfo").toStdString();
        std::ofstream(file) << kMountInfo;
        setMountInfoPath(file);
        driveTable().clear();
    }
    void TearDown() override {
        setMountInfoPath("");
        driveTable().clear();
    }
    QTemporaryDir dir;
    std::string file;
};

TEST_F(NetDriveTest, ParsesMountInfoAndDecodesEscapes) {
    auto mounts = readMountInfo();
    // The table has eight lines but seven entries are expected, so the malformed last line must be
    // dropped rather than fail the read; indices follow file order, with the blank-named mount at
    // index 5.
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/z");
    EXPECT_EQ(mounts[2].fsType, "cifs");
    EXPECT_EQ(mounts[2].source, "//fileserv/kaikei");
    EXPECT_EQ(mounts[4].root, "/sub/dir");
    EXPECT_EQ(mounts[5].mountPoint, "/mnt/with blank");
}

TEST_F(NetDriveTest, UniversalNameTable) {
    struct Case { const char* path; const char* expected; };
    // Each network result is the mount's source written as //host/path: a cifs source is kept as
    // is, an NFS `host:/path` becomes //host/path, and a mount from a sub-folder inserts its root,
    // as in /mnt/y/data giving //fs2/share/sub/dir/data. The path is resolved lexically first, so
    // /mnt/z//data/./x/../0002 matches /mnt/z with rest /data/0002.
    const Case cases[] = {
        {"/mnt/z/data/0001", "//fileserv/kaikei/data/0001"},
        {"/mnt/z", "//fileserv/kaikei"},
        {"/mnt/z/", "//fileserv/kaikei"},
        {"/mnt/z//data/./x/../0002", "//fileserv/kaikei/data/0002"},
        {"/mnt/nfs/a/b", "//nas01/export/acc/a/b"},
        {"/mnt/y/data", "//fs2/share/sub/dir/data"},
        {"/mnt/with blank/f", "//nas02/vol/f"},
        {"/home/user/data", "/home/user/data"},     // local: the path itself
        {"/mnt/zz/data", "/mnt/zz/data"},           // a name that only starts like the mount point
        {"", ""},
        {"   ", "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(universalName(c.path), c.expected) << c.path;
}

TEST_F(NetDriveTest, NetworkPathFromFileSystemOrDriveTable) {
    EXPECT_TRUE(isNetworkPath("/mnt/z/data"));
    EXPECT_TRUE(isNetworkPath("/mnt/nfs"));
    EXPECT_FALSE(isNetworkPath("/home/user"));
    EXPECT_FALSE(isNetworkPath(""));
    // A configured mount point counts as network even on a local file system.
    ASSERT_TRUE(driveTable().set('q', "/srv/share/"));
    // The configured mount point /srv/share matches whole path components only, so /srv/shared,
    // which merely starts with the same letters, is not counted as network.
    EXPECT_TRUE(isNetworkPath("/srv/share/sv0001"));
    EXPECT_FALSE(isNetworkPath("/srv/shared"));
}

TEST_F(NetDriveTest, MountedAndReachable) {
    EXPECT_TRUE(isMounted("/mnt/z"));
    EXPECT_TRUE(isMounted("/mnt/z/"));
    // isMounted is true only for a mount point itself, with or without a trailing slash, not for
    // folders inside one.
    EXPECT_FALSE(isMounted("/mnt/z/data"));  // inside a mount, but not a mount point itself
    EXPECT_FALSE(isMounted("/srv/share"));
    EXPECT_FALSE(isMounted(""));

    driveTable().set('Z', "/mnt/z");
    driveTable().set('S', "/srv/share");
    EXPECT_TRUE(isReachable("/mnt/z/sv0001"));
    // A path under a configured drive is reachable only if that drive's mount point is actually
    // mounted; a path under no drive is not checked and counts as reachable.
    EXPECT_FALSE(isReachable("/srv/share/sv0001"));  // configured but not mounted
    EXPECT_TRUE(isReachable("/home/user"));          // not in the table at all
}

TEST_F(NetDriveTest, DriveTableLettersAndSettingsPairs) {
    // Of the five pairs only Z and y: are kept: a digit letter, a two-letter name and a blank
    // mount point are each rejected. Letters are taken case-insensitively with an optional colon,
    // and the trailing slash of /mnt/y/ is dropped.
    DriveTable t = DriveTable::fromPairs(
        {{"Z", "/mnt/z"}, {"y:", "/mnt/y/"}, {"1", "/bad"}, {"AB", "/bad"}, {"X", "  "}});
    EXPECT_EQ(t.entries().size(), 2u);
    EXPECT_EQ(t.mountPoint('z').value(), "/mnt/z");
    EXPECT_EQ(t.mountPoint('Y').value(), "/mnt/y");
    EXPECT_FALSE(t.mountPoint('X'));
    EXPECT_EQ(t.letterOf("/mnt/y/sv0002/001").value(), 'Y');
    EXPECT_FALSE(t.letterOf("/mnt/yy"));
    // Nested mount points: the deeper one names the drive.
    t.set('N', "/mnt/z/inner");
    EXPECT_EQ(t.letterOf("/mnt/z/inner/x").value(), 'N');
    EXPECT_EQ(t.letterOf("/mnt/z/other").value(), 'Z');

    auto pairs = t.toPairs();
    EXPECT_EQ(DriveTable::fromPairs(pairs).entries(), t.entries());
    t.remove('n');
    EXPECT_FALSE(t.mountPoint('N'));
}

TEST_F(NetDriveTest, UnreadableMountTableIsAnError) {
    setMountInfoPath(dir.filePath("missing").toStdString());
    // A path that needs the table raises std::system_error when the file cannot be read, while the
    // empty path returns without reading it and isMounted answers false instead of throwing.
    EXPECT_THROW(universalName("/mnt/z/data"), std::system_error);
    EXPECT_EQ(universalName(""), "");  // a blank path never needs the table
    EXPECT_FALSE(isMounted("/mnt/z"));
}

TEST_F(NetDriveTest, StartUpTakesTheDrivesAndTheMountTableVariable) {
    struct Case { std::optional<std::string> variable; std::string mountInfo; bool zMounted; };
    const Case cases[] = {
        {file, file, true},
        {std::nullopt, "/proc/self/mountinfo", false},
        {std::string(), "/proc/self/mountinfo", false},   // set but empty: as unset
    };
    // Each round first plants a stale mount-table path and drive Q so that configure is shown to
    // replace both. With the variable unset or empty, the path falls back to /proc/self/mountinfo,
    // where /mnt/z is not expected to be mounted, so /mnt/z/sv0001 is unreachable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("(unset)"));
        setMountInfoPath(dir.filePath("stale").toStdString());
        driveTable().set('Q', "/stale");
        zr::test::ScopedEnv env(MountInfoVariable, c.variable);
        configure({{"Z", "/mnt/z"}, {"s:", "/srv/share/"}, {"1", "/bad"}});
        EXPECT_EQ(mountInfoPath(), c.mountInfo);
        EXPECT_EQ(driveTable().entries(), (std::map<char, std::string>{{'S', "/srv/share"}, {'Z', "/mnt/z"}}));
        EXPECT_EQ(isReachable("/mnt/z/sv0001"), c.zMounted);
    }
    configure({});
    EXPECT_TRUE(driveTable().entries().empty());
}

TEST(NetDriveReal, OwnMountTableReadsAndRootIsMounted) {
    // An empty mount-table path makes the module read the process's own table, in which / is
    // always a mount point.
    setMountInfoPath("");
    EXPECT_FALSE(readMountInfo().empty());
    EXPECT_TRUE(isMounted("/"));
    EXPECT_EQ(lexicalPath("/a/../../b/"), "/b");
    EXPECT_EQ(lexicalPath("//x///y/."), "/x/y");
}

} // namespace
