// The database engine finds its Unicode library by trying several hundred versioned names in turn, on
// each process's first attachment; every miss makes the loader look into each library folder, about
// 1 900 failed file opens before the installed version answers. This library stands in front of the
// loader's dlopen (the program links it ahead of the C library; the program hands it to the gbak and
// isql-fb it starts as LD_PRELOAD): a bare name of the Unicode library that is in none of the places the
// loader would look fails at once, and the engine goes on to its next name as it would have.
//
// The places are those the loader searches for a caller without a search path of its own: the folders
// of LD_LIBRARY_PATH, the names of the loader's cache (/etc/ld.so.cache) and the system folders. A caller
// that carries a search path of its own, a name with a folder, any other name, and every process where
// no Unicode library is found in those places at all go to the loader as they are. Every call reaches
// the loader's dlopen as a tail call, so the loader still sees the caller's own return address.
// Only the C library is used: the library is preloaded into programs that are not ours.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxNames = 128;
constexpr std::size_t kMaxName = 96;
char g_names[kMaxNames][kMaxName];
int g_count = 0;
bool g_overflow = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

bool isUnicodeLibrary(const char* name) { return std::strncmp(name, "libicu", 6) == 0; }

void addName(const char* name, std::size_t length) {
    if (length >= kMaxName || g_count == kMaxNames) {
        g_overflow = true;
        return;
    }
    for (int i = 0; i < g_count; ++i)
        if (std::strncmp(g_names[i], name, length) == 0 && g_names[i][length] == '\0')
            return;
    std::memcpy(g_names[g_count], name, length);
    g_names[g_count][length] = '\0';
    ++g_count;
}

void readFolder(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir))
        if (isUnicodeLibrary(entry->d_name))
            addName(entry->d_name, std::strlen(entry->d_name));
    closedir(dir);
}

// The names the loader's cache knows ("glibc-ld.so.cache1.1": a header, 24-byte entries whose key is the
// offset of the name from the header's start). A cache it cannot read leaves the search to the loader.
void readCache() {
    const int fd = open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    void* map = fstat(fd, &st) == 0 && st.st_size > 0
                    ? mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) {
        g_overflow = true;
        return;
    }
    const auto* bytes = static_cast<const char*>(map);
    const auto size = static_cast<std::size_t>(st.st_size);
    static const char kMagic[] = "glibc-ld.so.cache1.1";
    const char* base = static_cast<const char*>(memmem(bytes, size, kMagic, sizeof kMagic - 1));
    constexpr std::size_t kHeader = 48, kEntry = 24;
    if (!base || static_cast<std::size_t>(base - bytes) + kHeader > size) {
        g_overflow = true;
    } else {
        const std::size_t room = size - static_cast<std::size_t>(base - bytes);
        std::uint32_t entries = 0;
        std::memcpy(&entries, base + 20, sizeof entries);
        if (kHeader + static_cast<std::size_t>(entries) * kEntry > room)
            g_overflow = true;
        for (std::uint32_t i = 0; !g_overflow && i < entries; ++i) {
            std::uint32_t key = 0;
            std::memcpy(&key, base + kHeader + i * kEntry + 4, sizeof key);
            if (key >= room)
                continue;
            const char* name = base + key;
            const std::size_t length = strnlen(name, room - key);
            if (length < room - key && isUnicodeLibrary(name))
                addName(name, length);
        }
    }
    munmap(map, size);
}

void readNames() {
    // ZR_ICU_LOOKUP=0 hands every name to the loader: the engine's own search, for measuring the short cut.
    if (const char* off = std::getenv("ZR_ICU_LOOKUP"); off && std::strcmp(off, "0") == 0) {
        g_overflow = true;
        return;
    }
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        char folder[4096];
        while (*list) {
            const std::size_t length = std::strcspn(list, ":;");
            if (length > 0 && length < sizeof folder) {
                std::memcpy(folder, list, length);
                folder[length] = '\0';
                readFolder(folder);
            }
            list += length + (list[length] != '\0');
        }
    }
    readCache();
    static const char* const systemFolders[] = {
        "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
        "/lib64", "/usr/lib64", "/lib", "/usr/lib"};
    for (const char* folder : systemFolders)
        readFolder(folder);
}

// False only when the name is surely in none of the places: when in doubt the loader looks for itself.
bool mayExist(const char* file) {
    pthread_once(&g_once, readNames);
    if (g_overflow || g_count == 0)
        return true;
    for (int i = 0; i < g_count; ++i)
        if (std::strcmp(g_names[i], file) == 0)
            return true;
    return false;
}

// Whether the object that holds `address` carries a search path of its own (DT_RPATH or DT_RUNPATH),
// which the loader would search too; an address no object holds counts as one that does.
bool callerHasSearchPath(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !map->l_ld)
        return true;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_RPATH || d->d_tag == DT_RUNPATH)
            return true;
    return false;
}

using DlOpen = void* (*)(const char*, int);

DlOpen next() {
    static DlOpen real = reinterpret_cast<DlOpen>(dlsym(RTLD_NEXT, "dlopen"));
    return real;
}

} // namespace

extern "C" {

// The path of this library as the loader mapped it, for the programs the program starts; null when unknown.
__attribute__((visibility("default"))) const char* zr_icu_lookup_library() {
    static char path[4096];
    Dl_info info{};
    if (!path[0] && dladdr(reinterpret_cast<void*>(&zr_icu_lookup_library), &info) && info.dli_fname &&
        info.dli_fname[0] == '/' && std::strlen(info.dli_fname) < sizeof path)
        std::strcpy(path, info.dli_fname);
    return path[0] ? path : nullptr;
}

__attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
    // A miss still goes through the loader, on a path that cannot exist, so that dlerror() says why.
    if (file && !std::strchr(file, '/') && isUnicodeLibrary(file) && !mayExist(file) &&
        !callerHasSearchPath(__builtin_extract_return_addr(__builtin_return_address(0))))
        file = "/nonexistent/libicu-not-installed.so";
    return next()(file, mode);
}

} // extern "C"
