// The test processes preload a short cut for the loader's search of the Unicode library's names
// (tests/common/preload/icu_probe.cpp): an installed name must still load, and a name that is not installed
// must still fail with the loader's reason, as without it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace icu_probe_test {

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

TEST(IcuProbe, InstalledNameLoadsAndOtherNamesFailWithTheLoadersReason) {
    const std::string installed = InstalledIcuName();
    ASSERT_FALSE(installed.empty()) << "no libicuuc.so.<version> in the library folders";
    void* library = dlopen(installed.c_str(), RTLD_LAZY);
    EXPECT_NE(library, nullptr) << installed << ": " << dlerror();
    if (library)
        dlclose(library);

    for (const char* missing : {"libicuuc.so.1", "libicuuc.so.419", "libicui18n.so.52", "libicu"}) {
        dlerror();
        EXPECT_EQ(dlopen(missing, RTLD_LAZY), nullptr) << missing;
        const char* reason = dlerror();
        EXPECT_NE(reason, nullptr) << missing;
    }
}

} // namespace icu_probe_test
