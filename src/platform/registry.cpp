/*
 * Answers registry-style queries from an INI file in which each section name is a backslash key
 * path. Keys are matched case-insensitively after keyName strips empty parts. Every query opens
 * the file anew, so edits show at the next call. The value named EnableLUA, in any case, reads as
 * 0 whatever the file holds.
 */
#include "platform/registry.h"

#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/text.h"

#include <cstdint>
#include <cstdlib>

namespace zr {

namespace {

// "\SOFTWARE\\QUENDA\" -> "SOFTWARE\QUENDA"
std::string keyName(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

bool isEnableLua(const std::string& name) { return text::lowerAscii(name) == "enablelua"; }

} // namespace

Registry::Registry() : fileName_(defaultFileName()) {}

Registry::Registry(std::string fileName) : fileName_(std::move(fileName)) {}

std::string Registry::defaultFileName() {
    const char* v = std::getenv("ZARUMI_REGISTRY");
    return v && *v ? std::string(v) : std::string("/etc/zarumi-rendo/registry.ini");
}

// A key exists if a section equals it or lies below it: a lone section "A\B\C" makes "A" and "A\B"
// exist. The added "\" keeps "A\BC" from counting for "A\B".
bool Registry::keyExists(const std::string& keyPath) const {
    const std::string key = text::lowerAscii(keyName(keyPath));
    if (key.empty())
        return true; // the root
    for (const auto& section : IniFile(fileName_).sections()) {
        const std::string s = text::lowerAscii(keyName(section));
        if (s == key || s.rfind(key + "\\", 0) == 0)
            return true;
    }
    return false;
}

// Lists the direct children, keeping the first spelling and skipping case-insensitive duplicates:
// sections "A\B\C", "A\b\D" and "A\E" give "B" and "E" under "A". The key itself is skipped. For
// the root, the first part of each section is listed.
std::vector<std::string> Registry::subKeys(const std::string& keyPath) const {
    const std::string key = keyName(keyPath);
    const std::string prefix = key.empty() ? std::string() : text::lowerAscii(key) + "\\";
    std::vector<std::string> out;
    std::vector<std::string> seen;
    for (const auto& section : IniFile(fileName_).sections()) {
        const std::string name = keyName(section);
        if (text::lowerAscii(name).rfind(prefix, 0) != 0 || name.size() == prefix.size())
            continue;
        std::string sub = name.substr(prefix.size());
        sub = sub.substr(0, sub.find('\\'));
        const std::string f = text::lowerAscii(sub);
        bool dup = false;
        for (const auto& s : seen)
            dup = dup || s == f;
        if (dup)
            continue;
        seen.push_back(f);
        out.push_back(sub);
    }
    return out;
}

// Only the first section that matches is consulted. A missing value gives nullopt, not an empty
// string.
std::optional<std::string> Registry::readValue(const std::string& keyPath, const std::string& name) const {
    if (isEnableLua(name))
        return std::string("0");
    const IniFile ini(fileName_);
    const std::string key = text::lowerAscii(keyName(keyPath));
    for (const auto& section : ini.sections()) {
        if (text::lowerAscii(keyName(section)) != key)
            continue;
        if (!ini.valueExists(section, name))
            return std::nullopt;
        return ini.readString(section, name, std::string());
    }
    return std::nullopt;
}

// The whole text must be consumed and fit in 32 bits: "12x" and "3000000000" give def. stoll
// accepts leading spaces and a sign, so " -5" gives -5. Only exceptions are logged.
std::int32_t Registry::readInteger(const std::string& keyPath, const std::string& name, std::int32_t def) const {
    if (isEnableLua(name))
        return 0;
    const auto v = readValue(keyPath, name);
    if (!v)
        return def;
    // A decimal whole number, nothing else.
    try {
        std::size_t used = 0;
        const long long n = std::stoll(*v, &used, 10);
        if (used == v->size() && n >= INT32_MIN && n <= INT32_MAX)
            return static_cast<std::int32_t>(n);
    } catch (const std::exception& e) {
        logPassedOver(lcPlatform(), "registry value as a number", e);
    }
    return def;
}

} // namespace zr
