#include "export/ExportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr {
namespace {

[[noreturn]] void fail(const std::string& fileName, int err) {
    throw EFileWriteError("ファイル \"" + fileName + "\" を作成できません。" +
                          (err ? std::string("（") + std::strerror(err) + "）" : std::string()));
}

} // namespace

void WriteFileAtomically(const std::string& fileName, const std::function<void(std::ostream&)>& write) {
    if (fileName.empty())
        fail(fileName, ENOENT);
    const auto slash = fileName.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : fileName.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (base.empty())
        fail(fileName, EISDIR);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        fail(fileName, errno);
    bool renamed = false;
    try {
        {
            // The filebuf owns the descriptor from here on and closes it on every path.
            __gnu_cxx::stdio_filebuf<char> buf(fd, std::ios::out | std::ios::binary, 1 << 16);
            const mode_t mask = umask(0);
            umask(mask);
            if (fchmod(fd, 0666 & ~mask) != 0)
                fail(fileName, errno);
            std::ostream out(&buf);
            out.exceptions(std::ios::badbit | std::ios::failbit);
            try {
                write(out);
                out.flush();
            } catch (const std::ios_base::failure&) {
                fail(fileName, errno);
            }
            if (fsync(fd) != 0)
                fail(fileName, errno);
            if (buf.close() == nullptr)
                fail(fileName, errno);
        }
        if (std::rename(tmp.c_str(), fileName.c_str()) != 0)
            fail(fileName, errno);
        renamed = true;
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            fsync(dfd);
            ::close(dfd);
        }
    } catch (...) {
        if (!renamed)
            std::remove(tmp.c_str());
        throw;
    }
}

} // namespace zr
