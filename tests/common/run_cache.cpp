/*
 * Names each run's cache folder after the process that started the test processes, by its pid and
 * start time, and removes the folders of ended runs before making its own. The digests hash the
 * test binary, a folder tree or a text with SHA-256 to make cache keys, and keepForTheRun writes a
 * file under a private name before renaming it into place.
 */
#include "common/run_cache.h"

#include "common/build_dirs.h"
#include "common/cache_lock.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zr::test {

namespace {

namespace fs = std::filesystem;

// The start time of process `pid` in clock ticks since boot (field 22 of its stat line); empty when
// the process is gone. With the pid it names one process over the machine's uptime.
std::string startTime(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name in parentheses may itself hold spaces or ')', so fields are read only after
    // the last ')'; a missing process gives an empty line and so an empty answer.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Field 3 is the first after ") ", so the loop reads fields 3 to 22 in turn and leaves field
    // 22 in field.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return field;
}

void addFile(QCryptographicHash& hash, const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
}

// Removes the folders of runs whose starting process has ended ("run-<pid>-<start>").
void removeEndedRuns(const fs::path& cache) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("run-", 0) != 0 || !entry.is_directory(ec))
            continue;
        // For "run-1234-5678" the dash after the pid is at index 8, so the pid is "1234" and the
        // start time "5678".
        const std::size_t dash = name.find('-', 4);
        if (dash == std::string::npos)
            continue;
        // A pid reused by a new process has another start time, so the folder is still taken as
        // ended.
        if (startTime(name.substr(4, dash - 4)) != name.substr(dash + 1))
            fs::remove_all(entry.path(), ec);
    }
}

} // namespace

const std::string& runCacheFolder() {
    // A function-local static: the folder is chosen, pruned and made once per process.
    static const std::string folder = [] {
        const fs::path cache = fs::path(ZR_BINARY_DIR) / "test-db-cache";
        const std::string parent = std::to_string(::getppid());
        const fs::path mine = cache / ("run-" + parent + "-" + startTime(parent));
        const CacheBuildLock lock(cache, "runs");
        removeEndedRuns(cache);
        fs::create_directories(mine);
        return mine.string();
    }();
    return folder;
}

const std::string& programDigest() {
    static const std::string digest = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        addFile(hash, "/proc/self/exe");
        return hash.result().toHex().toStdString();
    }();
    return digest;
}

std::string folderDigest(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return {};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    // Sorted so that the digest does not depend on the order in which the directory is listed.
    std::sort(files.begin(), files.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const fs::path& file : files) {
        // The NUL after each name and after each file's bytes keeps a name "a" with bytes "bc"
        // from hashing like a name "ab" with bytes "c".
        hash.addData(QByteArray::fromStdString(fs::relative(file, folder, ec).string()).append('\0'));
        addFile(hash, file);
        hash.addData(QByteArray(1, '\0'));
    }
    return hash.result().toHex().toStdString();
}

std::string textDigest(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

void keepForTheRun(const std::string& from, const std::string& to, bool link) {
    // The pid in the private name keeps two processes that keep the same file from writing one
    // temporary.
    const std::string part = to + ".part-" + std::to_string(::getpid());
    std::error_code ec;
    // A part left by an earlier failure is removed first, since both the link and the copy fail on
    // an existing file.
    fs::remove(part, ec);
    ec.clear();
    if (link)
        fs::create_hard_link(from, part, ec);
    // A failed link, for one across file systems, falls back to a copy.
    if (!link || ec) {
        ec.clear();
        fs::copy_file(from, part, ec);
    }
    if (!ec)
        fs::rename(part, to, ec);
}

} // namespace zr::test
