#pragma once
// The machine registry, read only, as an ini file: one section per key path (below the local-machine
// root, written without the leading "\"), one "name=value" line per value. Key paths and names compare
// without regard to ASCII case, as registry names do.
//
//   [SOFTWARE\QUENDA\ZAIMU12]
//   Product=...
//   Version=12.0.0
//
// The file is ZARUMI_REGISTRY, else /etc/zarumi-rendo/registry.ini. The user-account-control switch
// "EnableLUA" always reads as 0: there is nothing like it to honour here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zr {

class Registry {
public:
    Registry(); // the file of the environment or the fixed system path
    explicit Registry(std::string fileName);
    static std::string defaultFileName();
    const std::string& fileName() const { return fileName_; }

    // A key exists when it has a section or a key below it has one.
    bool keyExists(const std::string& keyPath) const;
    // Names of the keys directly below, in file order, each once.
    std::vector<std::string> subKeys(const std::string& keyPath) const;
    // The value as text; nullopt when the key or the value is absent.
    std::optional<std::string> readValue(const std::string& keyPath, const std::string& name) const;
    // The value as a whole number; the default when absent or not a number.
    std::int32_t readInteger(const std::string& keyPath, const std::string& name, std::int32_t def) const;

private:
    std::string fileName_;
};

} // namespace zr
