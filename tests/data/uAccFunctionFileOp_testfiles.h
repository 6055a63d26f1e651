#pragma once
// Whole-file reads and writes for the file helper tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zr::test {

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file's bytes, making its folder first when needed.
inline void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace zr::test
