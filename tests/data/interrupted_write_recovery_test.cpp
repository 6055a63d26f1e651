// A status file write killed between making its temporary file and renaming it leaves that file beside
// the data set; the next start of the program removes it, unless a living writer still holds it.
#include "uAccDM_fixture.h"
#include "data/uDbUpdateRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

using InterruptedWriteRecoveryTest = DataModuleTest;

TEST_F(InterruptedWriteRecoveryTest, TheStartRemovesWhatACutOffStatusWriteLeftAndKeepsAWriteUnderWay) {
    const std::string folder = sysDir + "/0007";
    fs::create_directories(folder);
    fs::copy_file(templateDataSetDb(), folder + "/rarev.uvu", fs::copy_options::overwrite_existing);
    const struct {
        const char* name;
        bool left;   // still there after the start
    } files[] = {
        {"vqacc.ini", true},
        {".vqacc.ini.tmp-ab12CD", false},   // the killed write's
        {".vqacc.ini.tmp-HELD01", true},    // a write under way
        {".other.ini.tmp-ab12CD", true},    // not the status file's
    };
    for (const auto& f : files)
        std::ofstream(folder + "/" + f.name) << f.name;
    const int held = ::open((folder + "/.vqacc.ini.tmp-HELD01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    execSql(sysDbPath(), "INSERT INTO DATALIST (REC, PASNAME) VALUES (7, '" + folder + "')");

    dm->RecoverRestores();   // as the next start of the program does
    ::close(held);

    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(fs::exists(folder + "/" + f.name), f.left);
        if (f.left) {
            EXPECT_EQ(fileBytes(folder + "/" + f.name), f.name);
        }
    }
}

// Every file written under a temporary name in a data set's folder, a member's folder or the data root:
// the intent files, the status file, the settings and the update run's marker. A write of each killed
// between making its temporary file and renaming it leaves that file; the next start removes it, and
// leaves alone one that a living writer (a second instance) still holds.
TEST_F(InterruptedWriteRecoveryTest, TheStartRemovesWhatACutOffWriteOfEveryAtomicFileLeft) {
    const std::string folder = sysDir + "/0007", member = folder + "/001";
    fs::create_directories(member);
    fs::copy_file(templateDataSetDb(), folder + "/rarev.uvu", fs::copy_options::overwrite_existing);
    execSql(sysDbPath(), "INSERT INTO DATALIST (REC, PASNAME) VALUES (7, '" + folder + "')");
    SysDef.IniFolder = root + "/ini";
    SysDef.TempFolder = root + "/temp";
    fs::create_directories(SysDef.IniFolder);
    fs::create_directories(SysDef.TempFolder);
    const struct {
        const char* label;
        std::string folder, name;
    } files[] = {
        {"the members intent of a restore", folder, ".restore-members.intent"},
        {"the add intent of a member", folder, ".bunsan-add.intent"},
        {"a member's status file", member, "vqacc.ini"},
        {"the connection settings", root, "vqzaimu.ini"},
        {"the location history", SysDef.IniFolder, "history.ini"},
        {"the update run's marker", SysDef.TempFolder, "dataup.run"},
        {"the update run's marker of a data set", SysDef.TempFolder,
         fs::path(DbUpdateMarkerPath(SysDef.HostName, folder + "/rarev.uvu")).filename().string()},
    };
    std::vector<int> held;
    for (const auto& f : files) {
        std::ofstream(f.folder + "/." + f.name + ".tmp-ab12CD") << "killed";
        std::ofstream(f.folder + "/." + f.name + ".tmp-HELD01") << "under way";
        const int fd = ::open((f.folder + "/." + f.name + ".tmp-HELD01").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }

    dm->RecoverRestores();   // as the next start of the program does
    for (const int fd : held)
        ::close(fd);

    for (const auto& f : files) {
        SCOPED_TRACE(f.label);
        EXPECT_FALSE(fs::exists(f.folder + "/." + f.name + ".tmp-ab12CD"));
        EXPECT_TRUE(fs::exists(f.folder + "/." + f.name + ".tmp-HELD01"));
    }
}

} // namespace
} // namespace zr::testdm
