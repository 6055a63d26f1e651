// The program's short cut for the engine's search of the Unicode library (src/icu_lookup): every program of
// the tree loads it ahead of the C library, so the engine's dlopen reaches it; an installed name must still
// load and a name that is not installed must still fail with the loader's reason; and the gbak and isql-fb
// the program starts get it too.
#include "platform/fb/environment.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <string>
#include <system_error>

extern "C" const char* zr_icu_lookup_library();

namespace icu_lookup_test {

namespace fs = std::filesystem;

// The file name of the Unicode library the engine loads (libicuuc.so.<version>), or empty.
std::string InstalledIcuName() {
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                               "/usr/lib64", "/usr/lib"}) {
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            const std::string::size_type prefix = std::string("libicuuc.so.").size();
            if (name.rfind("libicuuc.so.", 0) == 0 && name.size() > prefix &&
                name.find('.', prefix) == std::string::npos)
                return name;
        }
    }
    return {};
}

TEST(IcuLookup, TheProcessesDlopenIsTheShortCutAndHandsOnWhatIsInstalled) {
    const char* library = zr_icu_lookup_library();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(fs::exists(library)) << library;
    // The engine's calls find the short cut first, not the C library's dlopen (under the address sanitizer
    // its runtime's dlopen comes first and hands on to the next one, the short cut).
#if !defined(__SANITIZE_ADDRESS__)
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, "dlopen"), &info), 0);
    EXPECT_EQ(fs::canonical(info.dli_fname), fs::canonical(library));
#endif

    const std::string installed = InstalledIcuName();
    ASSERT_FALSE(installed.empty()) << "no libicuuc.so.<version> in the library folders";
    void* handle = dlopen(installed.c_str(), RTLD_LAZY);
    EXPECT_NE(handle, nullptr) << installed << ": " << dlerror();
    if (handle)
        dlclose(handle);

    for (const char* missing : {"libicuuc.so.1", "libicuuc.so.419", "libicui18n.so.52", "libicu"}) {
        SCOPED_TRACE(missing);
        dlerror();
        EXPECT_EQ(dlopen(missing, RTLD_LAZY), nullptr);
        EXPECT_NE(dlerror(), nullptr);
    }
    // Anything else goes to the loader as it is.
    void* self = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(self, nullptr);
    if (self)
        dlclose(self);
}

TEST(IcuLookup, ToolsStartedByTheProgramPreloadItOnce) {
    const std::string library = zr_icu_lookup_library();
    const struct {
        const char* inherited;   // LD_PRELOAD of this process; null: none
        QString expected;
    } cases[] = {
        {nullptr, QString::fromStdString(library)},
        {"/x/libother.so", QString::fromStdString(library) + ":/x/libother.so"},
        {library.c_str(), QString::fromStdString(library)},
    };
    const char* saved = std::getenv("LD_PRELOAD");
    const std::string keep = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inherited ? c.inherited : "(none)");
        c.inherited ? setenv("LD_PRELOAD", c.inherited, 1) : unsetenv("LD_PRELOAD");
        EXPECT_EQ(zr::fb::toolEnvironment("U", "P").value("LD_PRELOAD"), c.expected);
    }
    saved ? setenv("LD_PRELOAD", keep.c_str(), 1) : unsetenv("LD_PRELOAD");

    // A started program has it mapped.
    QProcess tool;
    tool.setProcessEnvironment(zr::fb::toolEnvironment("U", "P"));
    tool.start("/bin/cat", {"/proc/self/maps"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_NE(tool.readAllStandardOutput().toStdString().find(library), std::string::npos);
}

} // namespace icu_lookup_test
