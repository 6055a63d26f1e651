// A backup that meets a full disk, on a small file system of the test's own: through the engine's
// services (the backup's place full, or the data set's folder where the new backup is first written)
// and through the command-line tool. The previous backup stays as it was, no work file is left, and
// the operator reads that the disk is full, not only that a step failed (nor the tool's question for
// another volume).
#include "uAccDM_fixture.h"

#include <sys/mount.h>

#include <iterator>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

const char kDiskFull[] = "ディスクの空き容量が不足しています。";

class BackupDiskFullTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        db = makeDataSet("00001") + "/rarev.uvu";
        execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '株式会社テスト')");
        // How much room a backup takes, measured where there is room.
        const std::string measure = root + "/measure.fbk";
        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", db, measure, false));
        backupSize = fs::file_size(measure);
        fs::remove(measure);
    }
    void TearDown() override {
        if (!mounted.empty())
            ::umount2(mounted.c_str(), MNT_DETACH);
        DataModuleTest::TearDown();
    }
    // A file system of `bytes` at `folder`; false where this process may not mount one.
    bool smallDisk(const std::string& folder, std::uintmax_t bytes) {
        fs::create_directories(folder);
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
            return false;
        mounted = folder;
        return true;
    }
    // No file of a backup's work ("vqacc.fb_", "*.fb_", "*.part") in these folders.
    static void expectNoWorkFiles(const std::vector<std::string>& folders) {
        for (const auto& folder : folders)
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string ext = e.path().extension().string();
                EXPECT_TRUE(ext != ".fb_" && ext != ".part") << e.path() << " left behind";
            }
    }
    std::string boxText() { return ui->boxes().empty() ? std::string() : ui->boxes()[0].text; }

    std::string db, mounted;
    std::uintmax_t backupSize = 0;
};

#define ZR_REQUIRE_SMALL_DISK(folder, bytes)                                                             \
    if (!smallDisk(folder, bytes))                                                                       \
    GTEST_SKIP() << "a small file system cannot be mounted here (needs the right to mount)"

TEST_F(BackupDiskFullTest, ServicesBackupToAFullDiskKeepsTheOldBackupAndSaysTheDiskIsFull) {
    const std::string disk = root + "/disk";
    ZR_REQUIRE_SMALL_DISK(disk, backupSize / 2);
    const std::string backup = disk + "/vqacc.fbk";
    std::ofstream(backup) << "the previous backup";
    ui->answer(mrOk);
    EXPECT_FALSE(dm->BackupFDB(ProtocolLocal, "", db, backup, false));
    EXPECT_EQ(fileBytes(backup), "the previous backup");
    expectNoWorkFiles({disk, fs::path(db).parent_path().string()});
    EXPECT_NE(boxText().find(kDiskFull), std::string::npos) << boxText();
}

TEST_F(BackupDiskFullTest, ServicesBackupInAFullDataSetFolderLeavesNoWorkFile) {
    // The data set itself on the small disk, with room for less than its backup.
    const std::string disk = root + "/disk";
    ZR_REQUIRE_SMALL_DISK(disk, fs::file_size(db) + backupSize / 2);
    const std::string onDisk = disk + "/rarev.uvu";
    fs::copy_file(db, onDisk);
    const std::string backup = root + "/vqacc.fbk";
    std::ofstream(backup) << "the previous backup";
    ui->answer(mrOk);
    EXPECT_FALSE(dm->BackupFDB(ProtocolLocal, "", onDisk, backup, false));
    EXPECT_EQ(fileBytes(backup), "the previous backup");
    expectNoWorkFiles({disk, root});
    EXPECT_NE(boxText().find(kDiskFull), std::string::npos) << boxText();
}

TEST_F(BackupDiskFullTest, ToolBackupToAFullDiskSaysTheDiskIsFullNotTheToolsQuestion) {
    const std::string disk = root + "/disk";
    ZR_REQUIRE_SMALL_DISK(disk, backupSize / 2);
    const std::string backup = disk + "/vqacc.fbk";
    std::ofstream(backup) << "the previous backup";
    std::string said;
    try {
        dm->BackupFDBByGbak(0, "", db, backup, false);
        ADD_FAILURE() << "the backup did not fail";
    } catch (const std::runtime_error& e) {
        said = e.what();
    }
    EXPECT_NE(said.find(kDiskFull), std::string::npos) << said;
    EXPECT_EQ(said.find("Press return"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(backup), "the previous backup");
    expectNoWorkFiles({disk});
}

} // namespace
} // namespace zr::testdm

// This source's own: it must not reach the next source compiled in the same object.
#undef ZR_REQUIRE_SMALL_DISK
