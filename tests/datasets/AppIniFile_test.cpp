// The connection settings file: recreation, the section of the connection mode, the reads with their
// defaults and case rules, the connection mode of the last login and the run modes' own settings.
#include "datasets/AppIniFile.h"
#include "settings_fixture.h"

#include "platform/atomic_file.h"
#include "platform/ini_file.h"

#include <filesystem>
#include <optional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::test {
namespace {

using AppIniFileTest = SettingsTest;

// Fills the SysDef connection fields that WriteIniFile writes out, in the order host, GOGLOBAL
// flag, GROUP flag, data folder, user, password.
void setCurrent(const std::string& host, byte goGlobal, byte group, const std::string& sysDir,
                const std::string& user, const std::string& password) {
    SysDef.HostName = host;
    SysDef.GoGlobal = goGlobal;
    SysDef.UseGroup = group;
    SysDef.SysDir = sysDir;
    SysDef.DbUser = user;
    SysDef.DbPassword = password;
}

TEST_F(AppIniFileTest, RecreatesAMissingFileWithTheDefaults) {
    setCurrent("ws01", 0, 0, "/srv/zarumi/Data", "CORVEL", "tamrox");
    // With no file present, APPLICATION gets fixed window defaults and CONNECT=0. LOCAL gets the
    // current values with the host cleared. SERVER gets only the user and password, with an empty
    // host and SYSDIR.
    ASSERT_TRUE(AppIniFile::WriteIniFile(1));
    EXPECT_EQ(iniText(), "[APPLICATION]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=1024\r\nHEIGHT=738\r\nCONNECT=0\r\n"
                         "[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=/srv/zarumi/Data\r\n"
                         "USER=CORVEL\r\nPASSWORD=tamrox\r\n"
                         "[SERVER]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=\r\nUSER=CORVEL\r\n"
                         "PASSWORD=tamrox\r\n");
    // Recreation also clears SysDef.HostName itself, not only the LOCAL key.
    EXPECT_EQ(SysDef.HostName, "") << "stand-alone work has no host";
}

TEST_F(AppIniFileTest, RecreationErasesTheOldSectionsAndKeepsTheOthers) {
    // Of the five sections, recreation drops DATABASE and MAINFORM, keeps SBC as it was, resets
    // CONNECT to 0 and empties SERVER's host and folder.
    writeFile(iniPath, "[DATABASE]\r\nX=1\r\n[SBC]\r\nHOSTNAME=ts\r\n[MAINFORM]\r\nTOP=5\r\n"
                       "[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=old\r\nSYSDIR=/old\r\n");
    ConnectMode = 1;
    setCurrent("db-host", 1, 1, "/data", "U", "p");
    AppIniFile::WriteIniFile(1);
    const IniFile ini(iniPath);
    EXPECT_FALSE(ini.sectionExists("DATABASE"));
    EXPECT_FALSE(ini.sectionExists("MAINFORM"));
    EXPECT_EQ(ini.readString("SBC", "HOSTNAME", "-"), "ts");
    EXPECT_EQ(ini.readString("APPLICATION", "CONNECT", "-"), "0");
    // Flags set to 1 are written as YES.
    EXPECT_EQ(ini.readString("LOCAL", "HOSTNAME", "-"), "db-host") << "only stand-alone work clears the host";
    EXPECT_EQ(ini.readString("LOCAL", "GOGLOBAL", "-"), "YES");
    EXPECT_EQ(ini.readString("LOCAL", "GROUP", "-"), "YES");
    EXPECT_EQ(ini.readString("SERVER", "HOSTNAME", "-"), "");
    EXPECT_EQ(ini.readString("SERVER", "SYSDIR", "-"), "");
    EXPECT_EQ(ini.readString("SERVER", "USER", "-"), "U");
    EXPECT_EQ(ini.readString("SERVER", "PASSWORD", "-"), "p");
    // The side copy, named with ".new" and this process's id, is gone once it has replaced the
    // file.
    EXPECT_FALSE(std::filesystem::exists(iniPath + ".new" + std::to_string(::getpid())));
}

// The settings file is rewritten through a copy beside it; the file that replaces it keeps its
// permissions, whichever way it is written.
TEST_F(AppIniFileTest, ARewrittenFileKeepsItsPermissions) {
    setCurrent("ws01", 0, 0, "/data", "U", "p");
    // Each permission mode is checked after a full rewrite and again after a CONNECT-only write.
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        writeFile(iniPath, "[APPLICATION]\r\nCONNECT=1\r\n");
        ASSERT_EQ(::chmod(iniPath.c_str(), mode), 0);
        ASSERT_TRUE(AppIniFile::WriteIniFile(1));
        EXPECT_EQ(IniFile(iniPath).readString("LOCAL", "SYSDIR", "-"), "/data");
        struct stat st {};
        ASSERT_EQ(::stat(iniPath.c_str(), &st), 0);
        // The 07777 mask keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        AppIniFile::WriteConnectMode(2);
        ASSERT_EQ(::stat(iniPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(AppIniFileTest, OtherModesWriteTheSectionOfTheConnectionMode) {
    const std::string before = "; kept\r\n[LOCAL]\r\nSYSDIR=/local\r\n[SERVER]\r\nHOSTNAME=a\r\n";
    const struct {
        byte connect;
        std::string section;   // empty: nothing written
    } cases[] = {{0, "LOCAL"}, {1, "SERVER"}, {2, "SBC"}, {3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.connect));
        writeFile(iniPath, before);
        ConnectMode = c.connect;
        setCurrent("srv", 0, 0, "/Srv/Data", "CORVEL", "tamrox");
        // WriteIniFile(0) reports success even for mode 3, where it writes nothing.
        EXPECT_TRUE(AppIniFile::WriteIniFile(0));
        if (c.section.empty()) {
            EXPECT_EQ(iniText(), before);
            continue;
        }
        const IniFile ini(iniPath);
        EXPECT_EQ(ini.readString(c.section, "HOSTNAME", "-"), "srv");
        EXPECT_EQ(ini.readString(c.section, "SYSDIR", "-"), "/Srv/Data");
        EXPECT_EQ(ini.readString(c.section, "GOGLOBAL", "-"), "NO");
        EXPECT_EQ(ini.readString(c.section, "USER", "-"), "CORVEL");
        EXPECT_EQ(ini.readString(c.section, "PASSWORD", "-"), "tamrox");
        // rfind from position 0 checks that the file still begins with its comment line, so the
        // rewrite keeps what it does not own.
        EXPECT_EQ(iniText().rfind("; kept\r\n", 0), 0u);
        // For LOCAL and SBC, the SERVER section's own host "a" is left alone.
        if (c.section != "SERVER") {
            EXPECT_EQ(ini.readString("SERVER", "HOSTNAME", "-"), "a");
        }
    }
}

TEST_F(AppIniFileTest, ReadsASectionWithItsCaseRulesAndDefaults) {
    writeFile(iniPath, "[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=yes\r\nGROUP=YES\r\nSYSDIR=/home/Jimu/Data\r\n"
                       "USER=corvel\r\nPASSWORD=AbC\r\n"
                       "[SERVER]\r\nHOSTNAME=localhost\r\nGOGLOBAL=YES\r\nSYSDIR=/srv/Zarumi\r\n"
                       "[SBC]\r\nUSER=Ts\r\n");
    const struct {
        std::int32_t mode;
        std::string host;
        byte goGlobal;
        std::string sysDir, user, password;
    } cases[] = {
        {0, "", 0, "/home/Jimu/Data", "CORVEL", "abc"},   // "yes" is not "YES" here
        {1, "localhost", 1, "/srv/Zarumi", "CORVEL", "tamrox"},
        {2, "", 0, "", "TS", "tamrox"},
        {7, "", 0, "/home/Jimu/Data", "CORVEL", "abc"},   // any other mode reads LOCAL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // All three flags are set to 1 before each read, so the sum check shows that every read
        // clears each of them.
        SysDef.UseGroup = SysDef.SettingFlag1 = SysDef.SettingFlag2 = 1;
        // ReadIniFile returns 1 for every mode here, including the unknown mode 7.
        EXPECT_EQ(AppIniFile::ReadIniFile(c.mode), 1);
        EXPECT_EQ(SysDef.HostName, c.host);
        EXPECT_EQ(SysDef.GoGlobal, c.goGlobal);
        EXPECT_EQ(SysDef.SysDir, c.sysDir) << "a path keeps its case";
        EXPECT_EQ(SysDef.DbUser, c.user);
        EXPECT_EQ(SysDef.DbPassword, c.password);
        EXPECT_EQ(SysDef.UseGroup + SysDef.SettingFlag1 + SysDef.SettingFlag2, 0);
    }
}

TEST_F(AppIniFileTest, AMissingFileReadsAsTheDefaults) {
    SysDef.HostName = "x";
    EXPECT_EQ(AppIniFile::ReadIniFile(1), 1);
    EXPECT_EQ(SysDef.HostName, "");
    EXPECT_EQ(SysDef.SysDir, "");
    EXPECT_EQ(SysDef.DbUser, "CORVEL");
    EXPECT_EQ(SysDef.DbPassword, "tamrox");
    // With no file, the last connection mode reads as 0 as well.
    EXPECT_EQ(AppIniFile::ReadConnectMode(), 0);
    EXPECT_FALSE(std::filesystem::exists(iniPath)) << "reading never makes the file";
}

TEST_F(AppIniFileTest, ConnectModeOfTheLastLogin) {
    const struct {
        std::string value;
        std::int32_t expected;
    } reads[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"x", 0}, {"", 0}};
    for (const auto& r : reads) {
        writeFile(iniPath, "[APPLICATION]\r\nCONNECT=" + r.value + "\r\n");
        EXPECT_EQ(AppIniFile::ReadConnectMode(), r.expected) << r.value;
    }
    // Run mode 1 neither reads nor writes CONNECT.
    RunMode = 1;
    writeFile(iniPath, "[APPLICATION]\r\nCONNECT=1\r\n");
    EXPECT_EQ(AppIniFile::ReadConnectMode(), 0) << "other products always start stand-alone";
    AppIniFile::WriteConnectMode(2);
    EXPECT_EQ(iniText(), "[APPLICATION]\r\nCONNECT=1\r\n") << "nor do they write it";
    RunMode = 0;
    // Mode 3 is out of range, so nothing is written. A valid write replaces only the value and
    // keeps the CRLF layout.
    AppIniFile::WriteConnectMode(3);
    EXPECT_EQ(iniText(), "[APPLICATION]\r\nCONNECT=1\r\n") << "no such connection mode";
    AppIniFile::WriteConnectMode(2);
    EXPECT_EQ(AppIniFile::ReadConnectMode(), 2);
    AppIniFile::WriteConnectMode(0);
    EXPECT_EQ(iniText(), "[APPLICATION]\r\nCONNECT=0\r\n");
}

TEST_F(AppIniFileTest, ConnectionSettingsByRunMode) {
    writeFile(iniPath, "[LOCAL]\r\nHOSTNAME=h\r\nGOGLOBAL=YES\r\nSYSDIR=/Local/Data\r\nUSER=u\r\nPASSWORD=P\r\n");
    // Run mode 1 takes its data folder from ViewerTempFolder plus "/data".
    SysDef.ViewerTempFolder = root + "/Temp/vqzview";
    const struct {
        byte runMode;
        std::int32_t result;
        std::string host, sysDir, user, password;
    } cases[] = {
        {0, 1, "h", "/Local/Data", "U", "p"},
        {2, 1, "h", "/Local/Data", "U", "p"},
        {1, 1, "", root + "/Temp/vqzview/data", "CORVEL", "tamrox"},
        {3, 1, "", root + "/cb_data", "CORVEL", "tamrox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.runMode));
        RunMode = c.runMode;
        SysDef.UseGroup = 1;
        EXPECT_EQ(AppIniFile::ReadConnectionSettings(0), c.result);
        EXPECT_EQ(SysDef.HostName, c.host);
        EXPECT_EQ(SysDef.SysDir, c.sysDir);
        EXPECT_EQ(SysDef.DbUser, c.user);
        EXPECT_EQ(SysDef.DbPassword, c.password);
        // Every handled run mode clears UseGroup.
        EXPECT_EQ(SysDef.UseGroup, 0);
    }
    // Run mode 4 returns 0 and leaves the data folder as it was.
    RunMode = 4;
    SysDef.SysDir = "/untouched";
    EXPECT_EQ(AppIniFile::ReadConnectionSettings(0), 0);
    EXPECT_EQ(SysDef.SysDir, "/untouched");
}

TEST_F(AppIniFileTest, AFileThatCannotBeWrittenRaises) {
    SysDef.IniFileName = root + "/no-such-folder/vqzaimu.ini";
    EXPECT_THROW(AppIniFile::WriteIniFile(1), std::exception);
    EXPECT_THROW(AppIniFile::WriteIniFile(0), std::exception);
    // Writing into a missing folder throws in both modes and does not create the folder.
    EXPECT_FALSE(std::filesystem::exists(root + "/no-such-folder"));
    // A folder where the file should be: it is neither read as settings nor replaced.
    std::filesystem::create_directory(iniPath);
    SysDef.IniFileName = iniPath;
    EXPECT_THROW(AppIniFile::WriteIniFile(1), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(iniPath));
}

// The names of the copies a rewrite makes beside the file, and nothing else, give their writer.
TEST(AppIniFileCopies, TheWriterOfACopyIsReadFromItsNameOnly) {
    // Only two forms name a writer: the file name plus ".new" and the process number, and that
    // same name with a leading dot and ".tmp-" plus six letters or digits. Leading zeros, signs,
    // trailing text, eleven digits, other suffix lengths, other case and other names are all
    // rejected.
    const struct {
        const char* name;
        pid_t writer; // 0: not a copy of "vqzaimu.ini"
    } cases[] = {
        {"vqzaimu.ini.new4242", 4242},
        {".vqzaimu.ini.new4242.tmp-a1B2c3", 4242},   // the atomic writer's temporary file of the copy
        {"vqzaimu.ini.new1", 1},
        {"vqzaimu.ini", 0},
        {".vqzaimu.ini.tmp-a1B2c3", 0},              // the file's own temporary file: the writer's to tidy
        {"vqzaimu.ini.new", 0},
        {"vqzaimu.ini.new42x", 0},
        {"vqzaimu.ini.new-42", 0},
        {"vqzaimu.ini.new042", 0},
        {"vqzaimu.ini.new12345678901", 0},           // no process number of this system
        {"vqzaimu.ini.new42.bak", 0},
        {".vqzaimu.ini.new42.tmp-a1B2", 0},
        {".vqzaimu.ini.new42.tmp-a1B2c3d", 0},
        {".vqzaimu.ini.new.tmp-a1B2c3", 0},
        {"VQZAIMU.INI.new42", 0},
        {"other.ini.new42", 0},
        {"xvqzaimu.ini.new42", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<pid_t> writer = AppIniFile::WriterOfCopy("vqzaimu.ini", c.name);
        // A name that is not a copy gives an empty optional, which value_or turns into 0.
        EXPECT_EQ(writer.value_or(0), c.writer);
    }
}

// A writer killed between writing its copy and renaming it leaves the copy (and perhaps the atomic
// writer's temporary file of it) beside the settings file. The next rewrite removes those of writers
// that are gone, and never the copy of a writer still running, nor any other file, nor through a link.
TEST_F(AppIniFileTest, TheNextRewriteRemovesTheCopiesOfKilledWritersOnly) {
    // Writers that are gone: children that have ended and been reaped.
    auto goneProcess = [] {
        // The child exits at once, and the waitpid below reaps it, so its number names a finished
        // writer.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        EXPECT_GT(pid, 0);
        EXPECT_EQ(::waitpid(pid, nullptr, 0), pid);
        return pid;
    };
    const pid_t gone = goneProcess(), goneToo = goneProcess();
    ASSERT_GT(gone, 0);
    ASSERT_GT(goneToo, 0);
    // A writer still running: a child that waits until the test kills it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t running = ::fork();
    ASSERT_GE(running, 0);
    // The child blocks in read until the parent's write end is closed. read then returns 0 and the
    // loop ends; the loop repeats only on an error return.
    if (running == 0) {
        char c;
        ::close(pipeFds[1]);
        while (::read(pipeFds[0], &c, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(pipeFds[0]);
    // Reap kills and reaps the running child on every exit from the test, including failed
    // assertions; a pid of 0 turns it off.
    struct Reap {
        pid_t pid;
        int fd;
        ~Reap() {
            if (pid <= 0)
                return;
            ::close(fd);   // ends the child's read
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{running, pipeFds[1]};

    writeFile(iniPath, "[APPLICATION]\r\nCONNECT=0\r\n");
    const std::string outside = root + "/outside";
    std::filesystem::create_directory(outside);
    writeFile(outside + "/kept.txt", "kept");
    const std::string goneCopy = iniPath + ".new" + std::to_string(gone);
    // The temporary files use the leading-dot form with a six-character suffix, which WriterOfCopy
    // accepts.
    const std::string goneTemp = root + "/.vqzaimu.ini.new" + std::to_string(gone) + ".tmp-Ab12Cd";
    const std::string runningCopy = iniPath + ".new" + std::to_string(running);
    const std::string runningTemp = root + "/.vqzaimu.ini.new" + std::to_string(running) + ".tmp-Ab12Cd";
    // This file carries a finished writer's number but a different base name, so it must stay.
    const std::string otherFile = root + "/other.ini.new" + std::to_string(gone);
    // The link has a finished writer's copy name but points outside the folder, to a file that
    // must stay unchanged.
    const std::string goneLink = iniPath + ".new" + std::to_string(goneToo);
    for (const std::string& f : {goneCopy, goneTemp, runningCopy, runningTemp, otherFile})
        writeFile(f, "[APPLICATION]\r\nCONNECT=1\r\n");
    // A link named as a gone writer's copy: whatever it names stays.
    std::filesystem::create_symlink(outside + "/kept.txt", goneLink);

    setCurrent("", 0, 0, "/data", "CORVEL", "tamrox");
    // The fixture left the connection mode at 0, so this rewrite fills LOCAL.
    ASSERT_TRUE(AppIniFile::WriteIniFile(0));
    EXPECT_EQ(IniFile(iniPath).readString("LOCAL", "SYSDIR", "-"), "/data");
    EXPECT_FALSE(std::filesystem::exists(goneCopy));
    EXPECT_FALSE(std::filesystem::exists(goneTemp));
    EXPECT_TRUE(std::filesystem::exists(runningCopy)) << "a running writer's copy";
    EXPECT_TRUE(std::filesystem::exists(runningTemp)) << "a running writer's temporary file";
    EXPECT_TRUE(std::filesystem::exists(otherFile));
    // Both the link target's content and the link itself survive the cleanup.
    EXPECT_EQ(readFile(outside + "/kept.txt"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(goneLink));
    EXPECT_FALSE(std::filesystem::exists(iniPath + ".new" + std::to_string(::getpid())));

    // Once that writer is gone too, the next rewrite removes its files as well.
    ::close(reap.fd);
    // Closing the write end lets the child's read return 0 so it exits; zeroing pid stops Reap
    // from waiting on it again.
    reap.pid = 0;   // reaped here
    ASSERT_EQ(::waitpid(running, nullptr, 0), running);
    // Now that the writer is reaped, this rewrite removes its copy and temporary file, while the
    // other-named file still stays.
    ASSERT_TRUE(AppIniFile::WriteIniFile(0));
    EXPECT_FALSE(std::filesystem::exists(runningCopy));
    EXPECT_FALSE(std::filesystem::exists(runningTemp));
    EXPECT_TRUE(std::filesystem::exists(otherFile));
}

} // namespace
} // namespace zr::test
