/*
 * Finds or builds a cached data root for the tests. BuiltDataRoot makes a key from the builder's
 * source text, the schema scripts, the options and any baseline scripts. It hashes that key into a
 * folder name under test-db-cache and returns the folder when its system database file exists.
 * Otherwise it takes a CacheBuildLock, checks again, runs the Python builder into a temporary
 * folder inside the cache and renames the result into place.
 */
#include "common/built_data_root.h"
#include "common/build_dirs.h"
#include "common/cache_lock.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zr::test {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string rather than
// an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

std::string BuilderSourceText() {
    std::string text = readText(ZR_SOURCE_DIR + "/tools/build_data_root.py");
    std::vector<fs::path> modules;
    for (const auto& e : fs::directory_iterator(ZR_SOURCE_DIR + "/tools/zr"))
        if (e.path().extension() == ".py")
            modules.push_back(e.path());
    // Sorted so directory order cannot change the key; each module's name precedes its text, so
    // renaming a module also changes it.
    std::sort(modules.begin(), modules.end());
    for (const fs::path& module : modules)
        text += module.filename().string() + "\n" + readText(module.string());
    return text;
}

std::string BuiltDataRoot(const std::string& sets, bool shared, bool combined, const std::string& systemAt,
                          const std::string& setsAt) {
    std::string key = BuilderSourceText();
    // The reference rows' file is what a fresh data set starts with besides the schema.
    for (const char* script : {"vqaccdef.sql", "rarev.sql", "vqfileman.sql", "rarev-reference.sql"})
        key += readText((ZR_SOURCE_DIR + "/schema/") + script);
    key += "\n--sets=" + sets + (shared ? "\n--shared" : "") + (combined ? "\n--combined" : "");
    if (!systemAt.empty())
        key += "\n--system-at=" + systemAt + readText(ZR_SOURCE_DIR + "/schema/baseline/vqaccdef-" + systemAt + ".sql");
    if (!setsAt.empty())
        key += "\n--sets-at=" + setsAt + readText(ZR_SOURCE_DIR + "/schema/baseline/rarev-" + setsAt + ".sql");
    const fs::path cache = fs::path(ZR_BINARY_DIR) / "test-db-cache";
    // Equal keys give the same folder name, so a change in any source, script or option leads to a
    // new root.
    const fs::path path = cache / ("root-" + std::to_string(std::hash<std::string>{}(key)));
    const auto complete = [&] { return fs::exists(path / "data" / "vqaccdef.fdb"); };
    if (complete())
        return path.string();
    // The second check under the lock finds a root that another process finished while this one
    // waited.
    const CacheBuildLock lock(cache, path.filename().string());
    if (complete())
        return path.string();

    // Inside the cache folder, so the final rename stays on one file system.
    QTemporaryDir work(QString::fromStdString((cache / "building-XXXXXX").string()));
    if (!work.isValid())
        throw std::runtime_error("no work folder for the data-root builder in " + cache.string());
    const std::string built = work.path().toStdString() + "/root";
    QStringList args{QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root", QString::fromStdString(built)};
    if (!sets.empty())
        args << "--sets" << QString::fromStdString(sets);
    if (shared)
        args << "--shared";
    if (combined)
        args << "--combined";
    if (!systemAt.empty())
        args << "--system-at" << QString::fromStdString(systemAt);
    if (!setsAt.empty())
        args << "--sets-at" << QString::fromStdString(setsAt);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(::zr::test::python3()), args);
    // Ten minutes; a timeout, a crash or a nonzero exit all throw with the builder's merged
    // output.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("data-root builder failed: " + p.readAll().toStdString());
    std::error_code ec;
    fs::rename(built, path, ec);
    // Another test process may have kept its root first; it was built from the same sources.
    if (ec && !complete())
        throw std::runtime_error("cannot keep " + path.string() + ": " + ec.message());
    return path.string();
}

} // namespace zr::test
