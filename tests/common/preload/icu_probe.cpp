// Preloaded into the test processes and the programs they start (never into the product's own runs).
// The database engine finds its Unicode library by trying several hundred versioned names in turn;
// every miss makes the loader walk each library folder, and that was over half of what an isql-fb
// start costs here, paid thousands of times per test run. A name that is in none of the folders the
// loader searches fails here at once, and the engine goes on to the next name as it would have.
// Only the C library is used: it is preloaded into every program the tests start, scripts included.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxNames = 128;
constexpr std::size_t kMaxName = 96;
char g_names[kMaxNames][kMaxName];
int g_count = 0;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

void readFolder(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "libicu", 6) == 0 && std::strlen(entry->d_name) < kMaxName &&
            g_count < kMaxNames)
            std::strcpy(g_names[g_count++], entry->d_name);
    closedir(dir);
}

// The Unicode library's names in LD_LIBRARY_PATH's folders and the system's, read once per process.
void readNames() {
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        char folder[4096];
        while (*list) {
            const std::size_t length = std::strcspn(list, ":");
            if (length > 0 && length < sizeof folder) {
                std::memcpy(folder, list, length);
                folder[length] = '\0';
                readFolder(folder);
            }
            list += length + (list[length] == ':');
        }
    }
    static const char* const systemFolders[] = {
        "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
        "/lib64", "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib", "/usr/local/lib64"};
    for (const char* folder : systemFolders)
        readFolder(folder);
}

bool installed(const char* file) {
    pthread_once(&g_once, readNames);
    // A folder with more such names than the table holds: let the loader look for itself.
    if (g_count == kMaxNames)
        return true;
    for (int i = 0; i < g_count; ++i)
        if (std::strcmp(g_names[i], file) == 0)
            return true;
    return false;
}

} // namespace

extern "C" void* dlopen(const char* file, int mode) {
    static void* (*next)(const char*, int);
    if (!next)
        next = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
    // Only the Unicode library's bare names: anything else, and any name that exists, goes through as is.
    // The miss still goes through the loader, on a path that cannot exist, so that dlerror() says why.
    if (file && !std::strchr(file, '/') && std::strncmp(file, "libicu", 6) == 0 && !installed(file))
        return next("/nonexistent/libicu-not-installed.so", mode);
    return next(file, mode);
}
