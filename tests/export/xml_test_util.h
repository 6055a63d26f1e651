#pragma once
// Helpers of the export tests: temporary folders, whole-file reads and an independent XML reader.
#include "platform/cp932.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zr::test {

inline std::string readFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFileBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A fresh folder below the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zr-export-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Parses CP932 file bytes with pugixml after decoding them to UTF-8 (the declaration's encoding
// name is not trusted; the decoding is done here).
inline pugi::xml_document parseCp932(const std::string& bytes) {
    const std::string utf8 = zr::cp932::toUtf8(bytes);
    pugi::xml_document doc;
    const auto r = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration,
                                   pugi::encoding_utf8);
    EXPECT_TRUE(r) << r.description() << " at " << r.offset;
    return doc;
}

} // namespace zr::test
