// A status file write killed between making its temporary file and renaming it leaves that file beside
// the data set; the next start of the program removes it, unless a living writer still holds it.
#include "uAccDM_fixture.h"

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

} // namespace
} // namespace zr::testdm
