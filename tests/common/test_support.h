#pragma once
// Helpers the tests of every folder share: environment variables set for one scope, temporary folders, and
// running this test binary again as a child process in a helper mode.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zr::test {

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder for one test, removed with its contents at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zr-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Starts this test binary running only `test` (a helper test that does its work when ZR_HELPER is
// `mode` and skips otherwise). The caller reads its output and ends it.
inline void startHelper(QProcess& process, const char* test, const char* mode) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZR_HELPER"), QString::fromUtf8(mode));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + QString::fromUtf8(test), QStringLiteral("--gtest_brief=1")});
}

// Reads the helper's standard output up to a line starting with `prefix`; returns the rest of that line.
inline std::optional<std::string> readHelperLine(QProcess& process, const std::string& prefix, int timeoutMs = 30000) {
    QByteArray buffer;
    for (;;) {
        const qsizetype nl = buffer.indexOf('\n');
        if (nl >= 0) {
            std::string line = buffer.left(nl).toStdString();
            buffer.remove(0, nl + 1);
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
            continue;
        }
        if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0)
            return std::nullopt;
        if (!process.waitForReadyRead(timeoutMs) && process.bytesAvailable() == 0)
            return std::nullopt;
        buffer += process.readAllStandardOutput();
    }
}

// The whole file, or nothing when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One byte when only the file's presence matters.
inline void writeFile(const std::string& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `n` bytes of every value, the same for the same seed.
inline std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// The names in `folder`, sorted.
inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool helperMode(const char* mode) {
    const char* m = std::getenv("ZR_HELPER");
    return m && std::string(m) == mode;
}

} // namespace zr::test
