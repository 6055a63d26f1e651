/*
 * Tests the zip step through ZipWithDll and ZipQueryEncryption. The linked archiver writes a
 * password-protected archive from one file. An independent Python zipfile run, started by inspect
 * through QProcess, reads that archive back and prints a report, which the tests search line by
 * line. Inputs the archiver must refuse are checked for a nonzero result outside -1..-3 and for no
 * archive left behind. FailingLibrary, passed to the ZipWithDll overload that takes a TZipLibrary,
 * makes the load, entry-point, encryption or zip step fail on demand and records which steps were
 * called.
 */
#include "comm/uAccZip.h"
#include "common/build_dirs.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zr;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of a
        // local copy; each run gets its own folder.
        std::string pattern = (fs::temp_directory_path() / "zr-zip-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    // Joins with a slash, so dir / "dump/vqacc.sql" yields a nested path string; any subfolder
    // must be created by the caller first.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Archive and source paths reach the archiver inside double quotes; RefusalsAreArchiverErrors
// leaves them off to check that the archiver refuses them.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Python's zipfile, an independent reader: prints the entry names, the flag bits and extra-field ids of
// each entry, whether the content read with the password equals `expected`, and what reading without
// and with a wrong password does.
const char* kInspect = R"PY(
import sys, zipfile, struct
archive, password, expected = sys.argv[1], sys.argv[2].encode(), open(sys.argv[3], 'rb').read()
z = zipfile.ZipFile(archive)
print('names', '|'.join(z.namelist()))
for i in z.infolist():
    ids, extra = [], i.extra
    while len(extra) >= 4:
        hid, size = struct.unpack('<HH', extra[:4]); ids.append('%04x' % hid); extra = extra[4 + size:]
    print('flags', i.flag_bits & 1, 'extra', ','.join(ids) or '-')
print('content', 'same' if z.read(z.namelist()[0], pwd=password) == expected else 'differs')
for label, pwd in (('nopassword', None), ('wrongpassword', b'Zizevu7151')):
    try:
        z.read(z.namelist()[0], pwd=pwd); print(label, 'read')
    except RuntimeError:
        print(label, 'refused')
    except Exception as e:
        print(label, 'refused', type(e).__name__)
)PY";

// Runs kInspect with the archive, password and expected file as arguments and returns stdout
// followed by stderr, so a Python traceback lands in the SCOPED_TRACE report; it waits at most 60
// seconds.
std::string inspect(const std::string& archive, const std::string& password, const std::string& expectedFile) {
    QProcess p;
    p.start(QString::fromStdString(::zr::test::python3()), {"-c", kInspect, QString::fromStdString(archive),
                                               QString::fromStdString(password), QString::fromStdString(expectedFile)});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

// A binding whose steps fail on demand; it records what the caller did.
class FailingLibrary : public TZipLibrary {
public:
    // Each flag chooses whether the matching step succeeds; the counters and commandLine let a
    // test check which steps ran and what Zip received.
    bool loads = true, entryPoints = true, encryption = true;
    int loadCalls = 0, unloadCalls = 0, zipCalls = 0;
    std::string commandLine;
    bool Load() override { ++loadCalls; return loads; }
    bool HasEntryPoints() override { return entryPoints; }
    bool QueryEncryption() override { return encryption; }
    int Zip(const std::string& line) override { ++zipCalls; commandLine = line; return 0; }
    void Unload() override { ++unloadCalls; }
};

} // namespace

TEST(AccZip, LinkedArchiverWritesTraditionalEncryption) {
    EXPECT_TRUE(ZipQueryEncryption());
}

TEST(AccZip, ArchiveOpensInPythonWithThePasswordOnly) {
    TempDir dir;
    fs::create_directory(dir / "dump");
    const std::string source = dir / "dump/vqacc.sql";
    {
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 2000; ++i)
            out << "INSERT INTO KS_SISAN VALUES (" << i << ", '資産');\n";
    }
    const std::string archive = dir / "dump/vqacc.zip";
    // A zero result is success; the report must then name the entry without its dump folder, show
    // flag bit 1 set, match the source byte for byte and refuse both a missing and a wrong
    // password.
    ASSERT_EQ(ZipWithDll("-D -P Zizevu7150 -q -j", quoted(archive), quoted(source)), 0);
    const std::string report = inspect(archive, "Zizevu7150", source);
    SCOPED_TRACE(report);
    EXPECT_NE(report.find("names vqacc.sql\n"), std::string::npos);
    EXPECT_NE(report.find("flags 1 extra"), std::string::npos);
    EXPECT_EQ(report.find("9901"), std::string::npos) << "no AES extra field";
    EXPECT_NE(report.find("content same\n"), std::string::npos);
    EXPECT_NE(report.find("nopassword refused"), std::string::npos);
    EXPECT_NE(report.find("wrongpassword refused"), std::string::npos);

    // A second run replaces the archive.
    ASSERT_EQ(ZipWithDll("-D -P Zizevu7150 -q -j", quoted(archive), quoted(source)), 0);
    EXPECT_NE(inspect(archive, "Zizevu7150", source).find("names vqacc.sql\n"), std::string::npos);
}

TEST(AccZip, RefusalsAreArchiverErrors) {
    TempDir dir;
    std::ofstream(dir / "vqacc.sql") << "data";
    struct Case { const char* name; std::string options, archive, source; };
    // Each case breaks one requirement; the 1000-character name pushes the joined command line
    // past 1024 characters.
    const Case cases[] = {
        {"missing source", "-D -P Zizevu7150 -q -j", quoted(dir / "a.zip"), quoted(dir / "missing.sql")},
        {"source is a folder", "-D -P Zizevu7150 -q -j", quoted(dir / "a.zip"), quoted(dir.path())},
        {"archive folder missing", "-D -P Zizevu7150 -q -j", quoted(dir / "no/a.zip"), quoted(dir / "vqacc.sql")},
        {"other options", "-r -P Zizevu7150 -q -j", quoted(dir / "a.zip"), quoted(dir / "vqacc.sql")},
        {"no password", "-D -q -j", quoted(dir / "a.zip"), quoted(dir / "vqacc.sql")},
        {"unquoted archive", "-D -P Zizevu7150 -q -j", dir / "a.zip", quoted(dir / "vqacc.sql")},
        {"unquoted source", "-D -P Zizevu7150 -q -j", quoted(dir / "a.zip"), dir / "vqacc.sql"},
        {"command line over 1024 characters", "-D -P Zizevu7150 -q -j", quoted(dir / std::string(1000, 'a')),
         quoted(dir / "vqacc.sql")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = ZipWithDll(c.options, c.archive, c.source);
        // Results -1, -2 and -3 belong to library failures, so a refusal must come back as some
        // other nonzero result, and no archive may be written.
        EXPECT_NE(result, 0);
        EXPECT_NE(result, -1);
        EXPECT_NE(result, -2);
        EXPECT_NE(result, -3);
        EXPECT_FALSE(fs::exists(dir / "a.zip"));
    }
}

TEST(AccZip, LibraryFailuresGiveTheirOwnResults) {
    struct Case { const char* name; bool loads, entryPoints, encryption; std::string options; int result;
                  int unloads; bool zipCalled; };
    // Unload follows only a successful Load; the encryption query decides the result only when the
    // options carry uppercase -P, so lowercase -p without encryption still zips.
    const Case cases[] = {
        {"library not loadable", false, true, true, "-D -P pw -q -j", -1, 0, false},
        {"entry point missing", true, false, true, "-D -P pw -q -j", -2, 1, false},
        {"no encryption", true, true, false, "-D -P pw -q -j", -3, 1, false},
        {"no encryption needed without -P", true, true, false, "-D -q -j", 0, 1, true},
        {"-p is not -P", true, true, false, "-D -p pw -q -j", 0, 1, true},
        {"all present", true, true, true, "-D -P pw -q -j", 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingLibrary library;
        library.loads = c.loads;
        library.entryPoints = c.entryPoints;
        library.encryption = c.encryption;
        // The paths are never touched because Zip is faked; the expected command line is the
        // options, archive and source joined by single spaces.
        EXPECT_EQ(ZipWithDll(library, c.options, "\"/x/a.zip\"", "\"/x/a.sql\""), c.result);
        EXPECT_EQ(library.loadCalls, 1);
        EXPECT_EQ(library.unloadCalls, c.unloads);
        EXPECT_EQ(library.zipCalls, c.zipCalled ? 1 : 0);
        if (c.zipCalled) {
            EXPECT_EQ(library.commandLine, c.options + " \"/x/a.zip\" \"/x/a.sql\"");
        }
    }
}
