/*
 * Finds the server's user in the build folder's fbserver.env and, only when the tests run as root,
 * hands a folder tree to the group named like that user. The umask is changed under the same two
 * conditions, so that files made later stay group-writable.
 */
#include "common/test_server_user.h"

#include "common/build_dirs.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zr::test {

namespace {

// One entry to the server's group: folders group-writable and setgid, files group-writable.
void shareEntryWithGroup(const std::filesystem::path& path, gid_t group) {
    struct stat st {};
    // lstat looks at the link itself, so a link is skipped rather than followed.
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // When the group cannot be changed the mode is left alone.
    if (st.st_gid != group && ::lchown(path.c_str(), static_cast<uid_t>(-1), group) != 0)
        return;
    // Folders gain group read, write and search plus setgid; files gain group read and write;
    // other bits are kept.
    const mode_t wanted = S_ISDIR(st.st_mode) ? (st.st_mode | S_IRWXG | S_ISGID) : (st.st_mode | S_IRGRP | S_IWGRP);
    // A chown drops the setgid bit: the mode is always set again.
    ::chmod(path.c_str(), wanted & 07777);
}

} // namespace

std::string testServerUser() {
    std::ifstream in(binaryDir() + "/fbserver.env");
    const std::string key = "ZR_FB_SERVER_USER=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return {};
}

void shareWithTestServer(const std::string& folder) {
    // Without root the tests' user cannot give entries to another user's group.
    if (folder.empty() || ::geteuid() != 0)
        return;
    const std::string user = testServerUser();
    if (user.empty())
        return;
    const group* g = ::getgrnam(user.c_str());
    if (!g)
        return;
    const gid_t gid = g->gr_gid;
    namespace fs = std::filesystem;
    shareEntryWithGroup(folder, gid);
    std::error_code ec;
    // The iterator stops at its first error, and with no options it does not descend into linked
    // folders.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        shareEntryWithGroup(it->path(), gid);
}

void prepareForTestServer() {
    if (::geteuid() == 0 && !testServerUser().empty())
        ::umask(002);
}

} // namespace zr::test
