#include "common/test_server_user.h"

#include "common/build_dirs.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zr::test {

std::string testServerUser() {
    std::ifstream in(binaryDir() + "/fbserver.env");
    const std::string key = "ZR_FB_SERVER_USER=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return {};
}

void shareWithTestServer(const std::string& folder) {
    if (folder.empty() || ::geteuid() != 0)
        return;
    const std::string user = testServerUser();
    if (user.empty())
        return;
    if (const group* g = ::getgrnam(user.c_str()))
        if (::chown(folder.c_str(), static_cast<uid_t>(-1), g->gr_gid) == 0)
            ::chmod(folder.c_str(), 02775);
}

void prepareForTestServer() {
    if (::geteuid() == 0 && !testServerUser().empty())
        ::umask(002);
}

} // namespace zr::test
