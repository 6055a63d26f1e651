#pragma once
// Settings files as the original program kept them: CP932 text with CRLF line ends, "[section]"
// headers and "key=value" lines. Section and key names compare without regard to ASCII case, names and
// values are trimmed of blanks and tabs, the first matching section and key win, and a missing key
// gives the caller's default. Every call reads the file afresh; every change rewrites it through a
// temporary file that is renamed into place, keeping every line it did not change byte for byte.
#include "platform/atomic_file.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr {

// A settings file that cannot be read or written, or a name or value that cannot be stored in one.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(std::string fileName);
    const std::string& fileName() const { return fileName_; }

    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a whole number (decimal, or hexadecimal after "$" or "0x") gives the default.
    std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    // The integer rule, then anything but 0 is true.
    bool readBool(const std::string& section, const std::string& key, bool def) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, std::int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value); // "1" / "0"

    void deleteKey(const std::string& section, const std::string& key);
    void eraseSection(const std::string& section);

    // Several changes in one rewrite of the file, so that a reader never sees half of them.
    // A key with a value is written, a key without one is removed.
    using KeyChange = std::pair<std::string, std::optional<std::string>>;
    void writeValues(const std::string& section, const std::vector<KeyChange>& changes);
    // Each section is replaced by exactly the given keys, in their order: where it stood, or at the end
    // of the file when it is new.
    using SectionContent = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
    void replaceSections(const std::vector<SectionContent>& sections);

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    // Section names in file order, each once.
    std::vector<std::string> sections() const;
    // Key names of a section in file order, each once.
    std::vector<std::string> keys(const std::string& section) const;
    // "key=value" lines of a section (trimmed, each key once, its first value).
    std::vector<std::string> sectionValues(const std::string& section) const;

    // The rename step of every write (tests make it fail).
    void setRenameFunction(RenameFunction rename) { rename_ = std::move(rename); }

private:
    std::string fileName_;
    RenameFunction rename_;
};

} // namespace zr
