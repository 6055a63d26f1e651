#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace zr;
using zr::test::TempFolder;

namespace {

std::string fileBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(path, bytes)) << path;
    return bytes;
}

// Writes UTF-8 text to disk as CP932, as a user's editor would.
void writeCp932(const std::string& path, const std::string& utf8) {
    writeFileAtomically(path, cp932::fromUtf8(utf8));
}

// Lines that an editor ended with LF alone come back with CRLF once the class rewrote the file.
std::string withCrLf(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';
        out += bytes[i];
    }
    return out;
}

// A file written by the class and then edited by hand.
const char* const kEdited =
    "; settings of the data folder\r\n"
    "[DATAINFO]\r\n"
    "  DataName   =  テスト商事㈱  \r\n"
    "kikan=\t2023/04/01-2024/03/31\r\n"
    "; a comment with = inside\r\n"
    "Status=1\r\n"
    "STATUS=9\r\n"
    "empty=\r\n"
    "\r\n"
    "[datainfo]\r\n"
    "Later=from the second section\r\n"
    "[ゾーン]\r\n"
    "名前=ソ表\r\n"
    "no equals sign here\r\n"
    "[Share]\n"                    // a line end an editor changed
    "SHARE_STATUS = 1\n";

// The file's renames into place, counted in renames as they happen.
void countRenames(IniFile& ini, int& renames) {
    ini.setRenameFunction([&renames](const char* from, const char* to) {
        ++renames;
        return std::rename(from, to);
    });
}

} // namespace

TEST(IniFile, ReadsAHandEditedFileAsTheProfileFunctionsWould) {
    TempFolder dir;
    const std::string path = dir / "vqacc.ini";
    writeCp932(path, kEdited);
    const IniFile ini(path);
    struct Case { const char* section; const char* key; const char* def; const char* expected; };
    const Case cases[] = {
        {"DATAINFO", "DataName", "-", "テスト商事㈱"},        // blanks around "=" and the value trimmed
        {"DataInfo", "DATANAME", "-", "テスト商事㈱"},        // names without regard to case
        {"DATAINFO", "KIKAN", "-", "2023/04/01-2024/03/31"}, // a tab trimmed
        {"DATAINFO", "status", "-", "1"},                    // the first of two keys wins
        {"DATAINFO", "empty", "-", ""},                      // present but empty: not the default
        {"DATAINFO", "Later", "-", "-"},                     // only the first of two sections counts
        {"DATAINFO", "; a comment with ", "-", "-"},         // comments are no keys
        {"ゾーン", "名前", "-", "ソ表"},                      // "]" as a second byte does not end the name
        {"SHARE", "share_status", "-", "1"},                 // LF-only lines read as well
        {"DATAINFO", "missing", "既定値", "既定値"},
        {"NOSECTION", "DataName", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expected);
    }
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"DATAINFO", "ゾーン", "Share"}));
    EXPECT_EQ(ini.keys("datainfo"), (std::vector<std::string>{"DataName", "kikan", "Status", "empty"}));
    EXPECT_EQ(ini.sectionValues("DATAINFO"),
              (std::vector<std::string>{"DataName=テスト商事㈱", "kikan=2023/04/01-2024/03/31", "Status=1", "empty="}));
    EXPECT_TRUE(ini.sectionExists("share"));
    EXPECT_FALSE(ini.sectionExists("Shares"));
    EXPECT_TRUE(ini.valueExists("DATAINFO", "EMPTY"));
    EXPECT_FALSE(ini.valueExists("DATAINFO", "Later"));
}

TEST(IniFile, AMissingFileGivesDefaultsAndNoNames) {
    TempFolder dir;
    const IniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.readString("A", "B", "d"), "d");
    EXPECT_EQ(ini.readInteger("A", "B", 42), 42);
    EXPECT_TRUE(ini.readBool("A", "B", true));
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_TRUE(ini.keys("A").empty());
    IniFile(dir / "none.ini").deleteKey("A", "B"); // nothing to delete: no file is made
    IniFile(dir / "none.ini").eraseSection("A");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(IniFile, IntegersAndBooleansFollowTheTextRules) {
    TempFolder dir;
    const std::string path = dir / "n.ini";
    struct Case { const char* text; std::int32_t asInteger; bool asBool; };
    const Case cases[] = {
        {"12", 12, true},          {" 7 ", 7, true},          {"-3", -3, true},
        {"+5", 5, true},           {"0", 0, false},           {"$1F", 31, true},
        {"0x10", 16, true},        {"$FFFFFFFF", -1, true},   {"2147483647", 2147483647, true},
        {"-2147483648", INT32_MIN, false /* see below */},
        {"12abc", -99, true},      {"abc", -99, true},        {"", -99, true},
        {"true", -99, true},       {"99999999999", -99, true}, {"1.5", -99, true},
    };
    std::string text = "[N]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    writeCp932(path, text);
    const IniFile ini(path);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(ini.readInteger("N", key, -99), cases[i].asInteger);
        // Not a number gives the default; any number but 0 is true.
        const bool expectedBool = cases[i].asInteger == -99 ? true : cases[i].asInteger != 0;
        EXPECT_EQ(ini.readBool("N", key, true), expectedBool);
        EXPECT_EQ(ini.readBool("N", key, false), cases[i].asInteger == -99 ? false : cases[i].asInteger != 0);
    }
}

TEST(IniFile, WritesCp932WithCrLf) {
    TempFolder dir;
    const std::string path = dir / "Zarumi.ini";
    IniFile ini(path);
    ini.writeString("RC_G", "DATA", "①㈱～－ｱｶﾞ表ソ");
    ini.writeInteger("RC_G", "KOMONSAKI", -12);
    ini.writeBool("RC_G", "FLAG", true);
    ini.writeString("二番目", "EXPORTFILE", "/home/keiri/出力.xml");
    EXPECT_EQ(fileBytes(path), cp932::fromUtf8("[RC_G]\r\nDATA=①㈱～－ｱｶﾞ表ソ\r\nKOMONSAKI=-12\r\nFLAG=1\r\n"
                                               "[二番目]\r\nEXPORTFILE=/home/keiri/出力.xml\r\n"));
    EXPECT_EQ(ini.readString("rc_g", "data", ""), "①㈱～－ｱｶﾞ表ソ");
    EXPECT_EQ(ini.readInteger("RC_G", "KOMONSAKI", 0), -12);
}

TEST(IniFile, AWriteChangesOnlyItsLine) {
    TempFolder dir;
    const std::string path = dir / "vqacc.ini";
    writeCp932(path, kEdited);
    const std::string before = cp932::fromUtf8(kEdited);
    IniFile ini(path);

    struct Case { const char* section; const char* key; const char* value; const char* oldLine; const char* newLine; };
    const Case cases[] = {
        // An existing key: that line becomes "key=value", whatever its spelling was.
        {"datainfo", "STATUS", "5", "Status=1\r\n", "STATUS=5\r\n"},
        {"ゾーン", "名前", "新しい値", "名前=ソ表\r\n", "名前=新しい値\r\n"},
        // A new key: after the section's last non-blank line.
        {"DATAINFO", "NEWKEY", "x", "empty=\r\n", "empty=\r\nNEWKEY=x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        writeCp932(path, kEdited);
        ini.writeString(c.section, c.key, c.value);
        std::string expected = before;
        const std::string oldLine = cp932::fromUtf8(c.oldLine);
        expected.replace(expected.find(oldLine), oldLine.size(), cp932::fromUtf8(c.newLine));
        EXPECT_EQ(fileBytes(path), withCrLf(expected));
    }

    // A new section goes to the end.
    writeCp932(path, "[A]\r\nk=1\r\n");
    ini.writeString("B", "k", "2");
    EXPECT_EQ(fileBytes(path), "[A]\r\nk=1\r\n[B]\r\nk=2\r\n");
}

TEST(IniFile, DeletingAKeyOrErasingASectionKeepsEveryOtherLine) {
    TempFolder dir;
    const std::string path = dir / "vqacc.ini";
    IniFile ini(path);
    struct Case { const char* name; std::function<void()> change; const char* removed; };
    const Case cases[] = {
        {"key", [&] { ini.deleteKey("DATAINFO", "status"); }, "Status=1\r\n"},
        {"key of the second name", [&] { ini.deleteKey("ゾーン", "名前"); }, "名前=ソ表\r\n"},
        {"absent key", [&] { ini.deleteKey("DATAINFO", "Later"); }, ""},
        {"section", [&] { ini.eraseSection("ゾーン"); }, "[ゾーン]\r\n名前=ソ表\r\nno equals sign here\r\n"},
        {"first of two sections",
         [&] { ini.eraseSection("DataInfo"); },
         "[DATAINFO]\r\n  DataName   =  テスト商事㈱  \r\nkikan=\t2023/04/01-2024/03/31\r\n"
         "; a comment with = inside\r\nStatus=1\r\nSTATUS=9\r\nempty=\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCp932(path, kEdited);
        const std::string before = cp932::fromUtf8(kEdited);
        c.change();
        const std::string removed = cp932::fromUtf8(c.removed);
        if (removed.empty()) {
            EXPECT_EQ(fileBytes(path), before); // nothing to remove: the file is not rewritten
            continue;
        }
        std::string expected = before;
        expected.erase(expected.find(removed), removed.size());
        EXPECT_EQ(fileBytes(path), withCrLf(expected));
    }
    EXPECT_EQ(ini.readString("DATAINFO", "Later", "-"), "from the second section"); // now the first one
}

TEST(IniFile, AFailedRenameLeavesTheOldFileIntact) {
    TempFolder dir;
    const std::string path = dir / "vqacc.ini";
    writeCp932(path, kEdited);
    const std::string before = fileBytes(path);
    IniFile ini(path);
    int calls = 0;
    ini.setRenameFunction([&](const char*, const char*) {
        ++calls;
        errno = EIO; // as if the machine stopped between writing and renaming
        return -1;
    });
    EXPECT_THROW(ini.writeString("DATAINFO", "Status", "5"), IniError);
    EXPECT_THROW(ini.deleteKey("DATAINFO", "Status"), IniError);
    EXPECT_THROW(ini.eraseSection("DATAINFO"), IniError);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"vqacc.ini"}); // no temporary file left
    EXPECT_EQ(ini.readString("DATAINFO", "Status", ""), "1");
}

TEST(IniFile, RefusesWhatCannotBeStoredAndLeavesTheFileAlone) {
    TempFolder dir;
    const std::string path = dir / "a.ini";
    writeCp932(path, "[A]\r\nk=1\r\n");
    IniFile ini(path);
    struct Case { const char* name; const char* section; const char* key; const char* value; };
    const Case cases[] = {
        {"line break in the value", "A", "k", "1\r\n[B]\r\nx=y"},
        {"character outside CP932", "A", "k", "😀"},
        {"IBM extension outside CP932", "A", "k", "한"},
        {"= in the key", "A", "a=b", "1"},
        {"empty key", "A", " ", "1"},
        {"empty section", "", "k", "1"},
        {"] in the section", "A]x", "k", "1"},
        {"line break in the section", "A\nB", "k", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ini.writeString(c.section, c.key, c.value), IniError);
        EXPECT_EQ(fileBytes(path), "[A]\r\nk=1\r\n");
    }
}

// A NUL byte cuts a value short wherever it is handed on as a C string (a folder "/data\0/../etc" would
// be "/data" there and something else here): a key line holding one is damage, and reading its value
// names the file as an undecodable value does, wherever on the line the NUL stands. A NUL inside a
// name makes it another name; the other lines of the file read as before.
TEST(IniFile, AValueHoldingANulByteIsRefusedNamingTheFile) {
    TempFolder dir;
    const std::string path = dir / "vqzaimu.ini";
    struct Case {
        const char* name;
        std::string line;
        std::optional<std::string> expected; // none: the read raises IniError naming the file
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"right after =", "SYSDIR=\0/data"s, std::nullopt},
        {"inside", "SYSDIR=/data\0/../etc"s, std::nullopt},
        {"at the end", "SYSDIR=/data\0"s, std::nullopt},
        {"after trailing blanks", "SYSDIR=/data  \0"s, std::nullopt},
        {"only a NUL", "SYSDIR=\0"s, std::nullopt},
        {"before the name", "\0SYSDIR=/data"s, std::nullopt},
        {"before =", "SYSDIR\0=/data"s, std::nullopt},
        {"in the key name", "SYS\0DIR=/data"s, "-"},   // names another key
        {"none", "SYSDIR=/data"s, "/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(path, "[LOCAL]\r\nUSER=CORVEL\r\n" + c.line + "\r\nPASSWORD=tamrox\r\n");
        const IniFile ini(path);
        if (c.expected) {
            EXPECT_EQ(ini.readString("LOCAL", "SYSDIR", "-"), *c.expected);
        } else {
            try {
                ini.readString("LOCAL", "SYSDIR", "-");
                ADD_FAILURE() << "read a value holding a NUL byte";
            } catch (const IniError& e) {
                EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
            }
            EXPECT_THROW(ini.sectionValues("LOCAL"), IniError);
            EXPECT_THROW(ini.readInteger("LOCAL", "SYSDIR", 7), IniError) << "never a number read from part of it";
        }
        EXPECT_EQ(ini.readString("LOCAL", "USER", "-"), "CORVEL");
        EXPECT_EQ(ini.readString("LOCAL", "PASSWORD", "-"), "tamrox");
    }
    // Nor is one ever written.
    IniFile ini(path);
    const std::string before = fileBytes(path);
    EXPECT_THROW(ini.writeString("LOCAL", "SYSDIR", "/data\0/x"s), IniError);
    EXPECT_THROW(ini.writeString("LOCAL", "SYS\0DIR"s, "/data"), IniError);
    EXPECT_THROW(ini.writeString("LO\0CAL"s, "SYSDIR", "/data"), IniError);
    EXPECT_THROW(ini.writeValues("LOCAL", {{"SYSDIR", "/data\0/x"s}}), IniError);
    EXPECT_THROW(ini.replaceSections({{"LOCAL", {{"SYSDIR", "/data\0/x"s}}}}), IniError);
    EXPECT_EQ(fileBytes(path), before);
}

TEST(IniFile, AMissingFolderIsAnErrorForWritesOnly) {
    TempFolder dir;
    IniFile ini(dir / "no/such/folder/vqacc.ini");
    EXPECT_EQ(ini.readString("A", "k", "d"), "d");
    EXPECT_THROW(ini.writeString("A", "k", "v"), IniError);
    EXPECT_THROW(ini.writeInteger("A", "k", 1), IniError);
}

TEST(IniFile, LinesThatAreNotCp932SurviveAWriteUnchanged) {
    TempFolder dir;
    const std::string path = dir / "a.ini";
    // "\x81\x20" is no CP932 character: an editor in another code page left it there.
    const std::string odd = "odd=\x81\x20 text";
    writeFileAtomically(path, "[A]\r\n" + odd + "\r\nk=1\r\n");
    IniFile ini(path);
    ini.writeString("A", "k", "2");
    EXPECT_EQ(fileBytes(path), "[A]\r\n" + odd + "\r\nk=2\r\n");
    EXPECT_THROW(ini.readString("A", "odd", ""), IniError); // never a silently changed value
    EXPECT_EQ(ini.readString("A", "k", ""), "2");
}

TEST(IniFile, BatchWritesChangeTheFileInOneRenameAndKeepOtherLines) {
    TempFolder dir;
    const std::string path = dir / "vqacc.ini";
    writeFileAtomically(path, "; note\r\n[S]\r\nold=1\r\ngone=2\r\n\r\n[Other]\r\nx=1\r\n");
    IniFile ini(path);
    int renames = 0;
    countRenames(ini, renames);
    ini.replaceSections({{"S", {{"A", "名前"}, {"B", ""}}}, {"New", {{"k", "v"}}}});
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(fileBytes(path), cp932::fromUtf8("; note\r\n[S]\r\nA=名前\r\nB=\r\n\r\n[Other]\r\nx=1\r\n"
                                               "[New]\r\nk=v\r\n"));
    ini.writeValues("S", {{"A", std::nullopt}, {"C", "3"}, {"B", "2"}, {"missing", std::nullopt}});
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(fileBytes(path), "; note\r\n[S]\r\nB=2\r\nC=3\r\n\r\n[Other]\r\nx=1\r\n[New]\r\nk=v\r\n");
    // A value that cannot be stored refuses the whole batch before the file is touched.
    EXPECT_THROW(ini.writeValues("S", {{"B", "9"}, {"C", "a\rb"}}), IniError);
    EXPECT_THROW(ini.replaceSections({{"S", {{"B", "9"}}}, {"Other", {{"x", "\xff\xfe"}}}}), IniError);
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(ini.readString("S", "B", ""), "2");
    EXPECT_THROW(IniFile(dir / "no/such/vqacc.ini").replaceSections({{"S", {{"A", "1"}}}}), IniError);
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const std::string path = dir / "out.xml";
    writeFileAtomically(path, "first");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask); // a new file: the usual permissions

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    writeFileAtomically(path, std::string("second\0bytes", 12));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // a replaced file keeps its permissions
    EXPECT_EQ(fileBytes(path), std::string("second\0bytes", 12));
    EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"out.xml"});

    writeFileAtomically(path, "");
    EXPECT_EQ(fileBytes(path), "");
}

TEST(AtomicFile, FailuresAreReportedAndChangeNothing) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "sub");
    EXPECT_THROW(writeFileAtomically(dir / "sub", "x"), FileWriteError);   // a folder is never replaced
    EXPECT_THROW(writeFileAtomically(dir / "none/f", "x"), FileWriteError); // no such folder
    const std::string path = dir / "f";
    writeFileAtomically(path, "old");
    try {
        writeFileAtomically(path, "new", [](const char*, const char*) { errno = ENOSPC; return -1; });
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.error(), ENOSPC);
        EXPECT_EQ(e.path(), path);
    }
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 2u); // "sub" and "f"
}

// Only a regular file is ever replaced: a FIFO, a device (here through a link) and a folder stay
// what they are, no temporary file is left, and the error says why.
TEST(AtomicFile, WhatIsNotARegularFileIsNeverReplaced) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir / "device");
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"fifo", EEXIST}, {"device", EEXIST}, {"folder", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileAtomically(dir / c.name, "x");
            ADD_FAILURE() << "replaced";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.error(), c.error);
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "device"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 3u);
}

// A write killed half-way leaves its temporary file behind; the next write of the same target
// removes it. Another target's temporary file, and one that a live writer holds, stay.
TEST(AtomicFile, TheNextWriteRemovesTheLeftoversOfKilledWrites) {
    TempFolder dir;
    const std::string path = dir / "out.xml";
    writeFileAtomically(path, "good");
    for (int i = 0; i < 3; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                writeFileAtomically(path, [](std::ostream& out) {
                    out << std::string(100000, 'x');
                    out.flush();
                    ::raise(SIGKILL);
                });
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_EQ(fileBytes(path), "good");
    ASSERT_GE(test::folderEntries(dir.path()).size(), 2u) << "a killed write left its temporary file";

    writeFileAtomically(dir / ".other.xml.tmp-abcdef", "another target's");
    std::filesystem::rename(dir / ".other.xml.tmp-abcdef", dir / ".other.xml.tmp-ABCDEF");
    writeFileAtomically(dir / "held", "a write under way");
    std::filesystem::rename(dir / "held", dir / ".out.xml.tmp-HELD01");
    const int held = ::open((dir / ".out.xml.tmp-HELD01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    writeFileAtomically(path, "new");
    EXPECT_EQ(fileBytes(path), "new");
    auto names = test::folderEntries(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".other.xml.tmp-ABCDEF", ".out.xml.tmp-HELD01", "out.xml"}));
    ::close(held);
}

// A write that would store what the file holds already leaves the file as it is: not renamed, not
// touched, the same file; a change among unchanged values writes once.
TEST(IniFile, WritingWhatTheFileHoldsAlreadyLeavesItAlone) {
    TempFolder dir;
    const std::string path = dir / "Zarumi.ini";
    writeFileAtomically(path, "[S]\r\nA=1\r\nB = 2\r\n");
    IniFile ini(path);
    int renames = 0;
    countRenames(ini, renames);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    struct Case {
        const char* what;
        std::function<void()> write;
        int renames;
    };
    const Case cases[] = {
        {"the same value", [&] { ini.writeString("S", "A", "1"); }, 0},
        {"the same values, and a missing key erased", [&] { ini.writeValues("S", {{"A", "1"}, {"Z", std::nullopt}}); }, 0},
        {"a value spelt otherwise on disk", [&] { ini.writeString("S", "B", "2"); }, 1},
        {"one change among the same values", [&] { ini.writeValues("S", {{"A", "1"}, {"B", "3"}}); }, 2},
        {"a new key", [&] { ini.writeString("S", "C", ""); }, 3},
        {"a new section", [&] { ini.writeString("T", "A", "1"); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int earlier = renames;
        c.write();
        EXPECT_EQ(renames, c.renames);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, renames == earlier);   // replaced exactly when written
        before = after;
    }
    EXPECT_EQ(fileBytes(path), "[S]\r\nA=1\r\nB=3\r\nC=\r\n[T]\r\nA=1\r\n");
}
