// The permissions of the files the program writes. Writing never changes the process's file creation
// mask, not even for a moment: the database engine's threads create files meanwhile, and a file made in
// that moment would get no mask at all. A new file still gets the usual mode (0666 less the mask).
#include "platform/atomic_file.h"
#include "platform/staged_file/staged_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <string>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<int> g_maskChanges{0};

} // namespace

// Every umask call of this test binary comes here: the calls that change the mask are counted.
extern "C" mode_t umask(mode_t mask) {
    const auto old = static_cast<mode_t>(::syscall(SYS_umask, mask));
    if (g_watching && old != mask)
        ++g_maskChanges;
    return old;
}

namespace zr {
namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileModeTest, NewFilesGetTheUsualModeWithoutTheMaskEverChanging) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    struct Writer {
        const char* name;
        void (*write)(const std::string& path);
    } writers[] = {
        {"atomic file", [](const std::string& path) { writeFileAtomically(path, std::string_view("bytes")); }},
        {"staged file",
         [](const std::string& path) {
             StagedFile f(path);
             f.write("bytes", 5);
             f.commit();
         }},
    };
    const mode_t saved = ::umask(027);
    for (const mode_t mask : {mode_t(027), mode_t(002), mode_t(077)}) {
        ::umask(mask);
        for (const auto& w : writers) {
            SCOPED_TRACE(std::string(w.name) + ", mask " + std::to_string(mask));
            EXPECT_EQ(processUmask(), mask);
            const std::string path = folder + "/" + w.name + std::to_string(mask);
            g_maskChanges = 0;
            g_watching = true;
            w.write(path);
            g_watching = false;
            EXPECT_EQ(g_maskChanges, 0) << "the mask was changed while the file was written";
            EXPECT_EQ(modeOf(path), 0666 & ~mask);
        }
    }
    ::umask(saved);
}

} // namespace
} // namespace zr
