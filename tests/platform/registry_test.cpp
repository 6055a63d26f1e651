/*
 * Tests a read-only registry view over an INI-style file written in CP932. Keys are backslash
 * paths with optional leading and trailing backslashes, matched case-insensitively. A key exists
 * either through its own section or through a deeper one. Sub-keys come back in the order they
 * first appear in the file, and values are returned in UTF-8. The file's location comes from an
 * environment variable, with a fixed default.
 */
#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

using namespace zr;
using zr::test::ScopedEnv;
using zr::test::TempFolder;

namespace {

const char* const kRegistry =
    "[SOFTWARE\\QUENDA\\ZAIMU12]\r\n"
    "Product=コルベル財務会計\r\n"
    "Version=12.0.0\r\n"
    "Type=1\r\n"
    "[SOFTWARE\\QUENDA\\ZAIMU11]\r\n"
    "Version=11.2.0\r\n"
    "[SOFTWARE\\QUENDA\\Velmora\\Deep]\r\n"   // "Velmora" exists only through its sub-key
    "x=1\r\n"
    "[software\\quenda\\zaimu12]\r\n"          // the same key again: the first section wins
    "Version=99.0.0\r\n"
    "[SOFTWARE\\QUENDA\\ABC]\r\n"
    "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n"
    "EnableLUA=1\r\n"
    "[SOFTWARE\\QUENDAX]\r\n"
    "Version=1.0.0\r\n";

struct RegistryFile {
    TempFolder dir;
    // Members are built in declaration order, so the temporary folder exists before the path is
    // formed inside it.
    std::string path = dir / "registry.ini";
    RegistryFile() { writeFileAtomically(path, cp932::fromUtf8(kRegistry)); }
};

} // namespace

TEST(Registry, ReadsValuesOfAKeyPath) {
    RegistryFile file;
    const Registry reg(file.path);
    struct Case { const char* key; const char* name; std::optional<std::string> value; };
    // A repeated section with different letter case does not override the first, so Version stays
    // 12.0.0 rather than 99.0.0. EnableLUA is expected to read "0" under any key, even though the
    // file holds 1.
    const Case cases[] = {
        {"\\SOFTWARE\\QUENDA\\ZAIMU12", "Product", "コルベル財務会計"},
        {"SOFTWARE\\QUENDA\\ZAIMU12", "VERSION", "12.0.0"},
        {"\\software\\Quenda\\zaimu12\\", "version", "12.0.0"},
        {"SOFTWARE\\QUENDA\\ZAIMU11", "Version", "11.2.0"},
        {"SOFTWARE\\QUENDA\\ZAIMU11", "Product", std::nullopt},    // no such value
        {"SOFTWARE\\QUENDA\\ZAIMU10", "Version", std::nullopt},    // no such key
        {"SOFTWARE\\QUENDA", "Version", std::nullopt},             // a key without values of its own
        {"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA", "0"},
        {"SOFTWARE\\Elsewhere", "enablelua", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        EXPECT_EQ(reg.readValue(c.key, c.name), c.value);
    }
    EXPECT_EQ(reg.readInteger("SOFTWARE\\QUENDA\\ZAIMU12", "Type", -1), 1);
    // 12.0.0 is not a whole integer, so the given default comes back.
    EXPECT_EQ(reg.readInteger("SOFTWARE\\QUENDA\\ZAIMU12", "Version", -1), -1); // not a number
    EXPECT_EQ(reg.readInteger("SOFTWARE\\QUENDA\\ZAIMU12", "None", -1), -1);
    EXPECT_EQ(reg.readInteger("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA", -1), 0);
}

TEST(Registry, ListsSubKeysInFileOrder) {
    RegistryFile file;
    const Registry reg(file.path);
    struct Case { const char* key; std::vector<std::string> subKeys; bool exists; };
    // Velmora and QUENDA count as keys only through deeper sections. ABC has no values but is
    // still listed. The lower-case repeat of ZAIMU12 adds no second entry. QUENDAX is not a child
    // of QUENDA, nor is QUEN a key.
    const Case cases[] = {
        {"\\SOFTWARE\\QUENDA", {"ZAIMU12", "ZAIMU11", "Velmora", "ABC"}, true},
        {"software\\quenda\\", {"ZAIMU12", "ZAIMU11", "Velmora", "ABC"}, true},
        {"SOFTWARE\\QUENDA\\Velmora", {"Deep"}, true},
        {"SOFTWARE\\QUENDA\\ZAIMU12", {}, true},
        {"SOFTWARE", {"QUENDA", "Microsoft", "QUENDAX"}, true},
        {"SOFTWARE\\QUEN", {}, false},   // a prefix of a name is not a key
        {"SOFTWARE\\NONE", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reg.subKeys(c.key), c.subKeys);
        EXPECT_EQ(reg.keyExists(c.key), c.exists);
    }
}

TEST(Registry, LocationComesFromTheEnvironment) {
    {
        ScopedEnv env("ZARUMI_REGISTRY", std::nullopt);
        EXPECT_EQ(Registry::defaultFileName(), "/etc/zarumi-rendo/registry.ini");
    }
    RegistryFile file;
    ScopedEnv env("ZARUMI_REGISTRY", file.path);
    EXPECT_EQ(Registry().fileName(), file.path);
    EXPECT_EQ(Registry().readValue("SOFTWARE\\QUENDA\\ZAIMU11", "Version"), "11.2.0");
}

TEST(Registry, AMissingFileHasNoKeys) {
    TempFolder dir;
    const Registry reg(dir / "none.ini");
    EXPECT_FALSE(reg.keyExists("SOFTWARE\\QUENDA"));
    EXPECT_TRUE(reg.subKeys("SOFTWARE\\QUENDA").empty());
    EXPECT_EQ(reg.readValue("SOFTWARE\\QUENDA\\ZAIMU12", "Version"), std::nullopt);
    // Even with no file, EnableLUA still reads "0".
    EXPECT_EQ(reg.readValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA"), "0");
}
