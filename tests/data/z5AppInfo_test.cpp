/*
 * Tests that read an AppInfo.ini lying beside a program path into a TAppInfoRec, and then apply
 * that record to the program's shared settings. The AppInfoFile fixture writes the file in CP932
 * with CR LF into a temporary folder and checks the results of ReadAppInfo: 1 when the file is
 * read, 0 when there is no file, -1 when there is no usable OEM value, and -2 or below when the
 * file cannot be read. It also checks the error text that ReadAppInfoErrorText gives for each
 * result. AppliedValues saves every global that ApplyAppInfo changes and puts it back after each
 * test. The network drive tests point the mount table at a written file through ZARUMI_MOUNTINFO.
 */
#include "data/z5AppInfo.h"

#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/netdrive.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

using namespace zr;
using namespace zr::z5AppInfo;

namespace {

// A program folder of its own with an AppInfo.ini written in CP932 with CR LF.
class AppInfoFile : public ::testing::Test {
protected:
    // Every path used later lies inside this folder, so a test cannot go on without it.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // No file is made at this path; the tests expect ReadAppInfo(exe(), …) to find the AppInfo.ini
    // that ini() names in the same folder.
    std::string exe() const { return dir_.filePath("zarumi_rendo").toStdString(); }
    std::string ini() const { return dir_.filePath("AppInfo.ini").toStdString(); }
    // Each "\n" becomes "\r\n" before the text is encoded, so "A\nB" is written as "A\r\nB". The
    // stream is binary so that no further newline translation happens, and it truncates any
    // earlier file.
    void write(const std::string& utf8Lines) {
        std::string text;
        for (char c : utf8Lines)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::ofstream(ini(), std::ios::binary) << cp932::fromUtf8(text);
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Holds good values next to non-numbers (VerMajorDiff, DataListCnt) and leaves out keys such as
// Omu, so that one read covers number fallbacks and missing keys together.
const char* kFullFile =
    "[Application]\n"
    "OEM=-\n"
    "Since=2009-2024\n"
    "RegKey=\\SOFTWARE\\QUENDA\n"
    "VerMajorDiff=x\n"
    "VerMinorDiff=2\n"
    "OptionBlind=2\n"
    "WebVelmoraServer=velmora.example\n"
    "[Company]\n"
    "Name=テスト商事株式会社\n"
    "URL=https://example.jp/\n"
    "[Zaimu]\n"
    "AppName=vqzaimu\n"
    "AppTitle=コルベル財務\n"
    "HomeDir=quenda\\zuvudizizav\n"
    "ServerDir=\\zuvudizizav\\data\n"
    "DataInitFile=acc%d.gbk\n"
    "DataIniFile=vqacc.ini\n"
    "DataListCnt=abc\n"
    "[Menu]\n"
    "DataConOmu01=ＯｍＵ保存\n";

} // namespace

// The record is filled in beforehand to show that a missing file returns 0 without writing
// anything into it.
TEST_F(AppInfoFile, MissingFileLeavesTheRecordAlone) {
    TAppInfoRec info;
    info.OEM = "untouched";
    EXPECT_EQ(ReadAppInfo(exe(), info), 0);
    EXPECT_EQ(info.OEM, "untouched");
    EXPECT_EQ(ReadAppInfoErrorText(0),
              "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。");
}

// None of these files has a non-empty OEM under [Application], and each one gives -1 with all
// built-in values. Even the file holding Since=1999 ends up with "2009-2019", so nothing from such
// a file is kept.
TEST_F(AppInfoFile, WithoutAUsableOemValueTheBuiltInValuesAreKept) {
    for (const char* file : {"[Application]\nOEM=\nSince=1999\n", "[Application]\nSince=1999\n", "", "[Zaimu]\nOEM=x\n"}) {
        SCOPED_TRACE(file);
        write(file);
        TAppInfoRec info;
        EXPECT_EQ(ReadAppInfo(exe(), info), -1);
        EXPECT_EQ(info.OEM, "-");
        EXPECT_EQ(info.Since, "2009-2019");
        EXPECT_EQ(info.ZaimuDataListCnt, 120);
        EXPECT_EQ(info.ZaimuDataInitFile, "acc%d.gbk");
        EXPECT_EQ(info.MenuDataConOmu02, "ＯｍＵ復元");
    }
    EXPECT_EQ(ReadAppInfoErrorText(-1),
              "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。");
}

// The two non-numbers fall back differently: VerMajorDiff becomes 0, while ZaimuDataListCnt keeps
// its default of 120.
TEST_F(AppInfoFile, ReadsEveryValueAsWritten) {
    write(kFullFile);
    TAppInfoRec info;
    EXPECT_EQ(ReadAppInfo(exe(), info), 1);
    EXPECT_EQ(info.OEM, "-");
    EXPECT_EQ(info.Since, "2009-2024");
    EXPECT_EQ(info.RegKey, "\\SOFTWARE\\QUENDA");
    EXPECT_EQ(info.VerMajorDiff, 0);        // not a number
    EXPECT_EQ(info.VerMinorDiff, 2);
    EXPECT_EQ(info.OptionBlind, 2);
    EXPECT_EQ(info.WebVelmoraServer, "velmora.example");
    EXPECT_EQ(info.CompanyName, "テスト商事株式会社");
    EXPECT_EQ(info.ZaimuAppTitle, "コルベル財務");
    EXPECT_EQ(info.ZaimuDataListCnt, 120);  // not a number
    EXPECT_EQ(info.MenuDataConOmu01, "ＯｍＵ保存");
    // Keys that are missing read as empty texts and 0, not as built-in values.
    EXPECT_EQ(info.Omu, "");
    EXPECT_EQ(info.ZaimuDataFile, "");
    EXPECT_EQ(info.MenuDataCon, "");
    EXPECT_EQ(info.ZuvevedoBlind, 0);
}

// Defaults set before the read do not survive it: a file with only OEM empties Since and HomeDir,
// and only the list count stays at 120.
TEST_F(AppInfoFile, OemAloneGivesEmptyValuesAndTheDefaultListSize) {
    write("[Application]\nOEM=Halvorenkai\n");
    TAppInfoRec info;
    SetDefaultAppInfo(info);
    EXPECT_EQ(ReadAppInfo(exe(), info), 1);
    EXPECT_EQ(info.OEM, "Halvorenkai");
    EXPECT_EQ(info.ZaimuHomeDir, "");
    EXPECT_EQ(info.Since, "");
    EXPECT_EQ(info.VerRevDiff, 0);
    EXPECT_EQ(info.ZaimuDataListCnt, 120);
}

// The third case shows that a bad number, whether "x", empty or "21a", also takes the default
// rather than 0 or a partial parse.
TEST_F(AppInfoFile, NetworkSettingsHaveTheirDefaults) {
    struct Case { const char* lines; std::int32_t velmoraFtp; const char* tusin; std::int32_t tusinFtp; const char* ca;
                  std::int32_t connect, read; };
    const Case cases[] = {
        // Missing numbers take their default; a missing text reads empty, as every text of the file.
        {"", 21, "", 21, "", 15, 60},
        {"WebVelmoraFtpPort=2121\nTusinServer=127.0.0.1:8443\nTusinFtpPort=990\nTlsCAFile=/etc/zr/ca.pem\n"
         "NetConnectTimeout=5\nNetReadTimeout=1\n", 2121, "127.0.0.1:8443", 990, "/etc/zr/ca.pem", 5, 1},
        {"NetConnectTimeout=x\nNetReadTimeout=\nTusinFtpPort=21a\n", 21, "", 21, "", 15, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        write(std::string("[Application]\nOEM=-\n") + c.lines);
        TAppInfoRec info;
        ASSERT_EQ(ReadAppInfo(exe(), info), 1);
        EXPECT_EQ(info.WebVelmoraFtpPort, c.velmoraFtp);
        EXPECT_EQ(info.TusinServer, c.tusin);
        EXPECT_EQ(info.TusinFtpPort, c.tusinFtp);
        EXPECT_EQ(info.TlsCAFile, c.ca);
        EXPECT_EQ(info.NetConnectTimeout, c.connect);
        EXPECT_EQ(info.NetReadTimeout, c.read);
    }
    // The built-in values, without any file, match the defaults used for missing keys above.
    TAppInfoRec builtIn;
    SetDefaultAppInfo(builtIn);
    EXPECT_EQ(builtIn.TusinServer, "member.quenda.example.jp");
    EXPECT_EQ(builtIn.WebVelmoraFtpPort, 21);
    EXPECT_EQ(builtIn.TusinFtpPort, 21);
    EXPECT_EQ(builtIn.TlsCAFile, "");
    EXPECT_EQ(builtIn.NetConnectTimeout, 15);
    EXPECT_EQ(builtIn.NetReadTimeout, 60);
}

// The NetDrive section is read in file order with no checks on its keys. A later file without the
// section empties the list, and SetDefaultAppInfo empties it too.
TEST_F(AppInfoFile, NetworkDrivesAreReadAsWrittenInFileOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    write("[Application]\nOEM=-\n[NetDrive]\nZ=/mnt/kaikei\ny:=/srv/共有/\nAB=/bad\n");
    TAppInfoRec info;
    info.NetDrive = {{"Q", "/from/before"}};
    ASSERT_EQ(ReadAppInfo(exe(), info), 1);
    // Letters are checked where the table is made; the record holds the lines as they stand.
    EXPECT_EQ(info.NetDrive, (Pairs{{"Z", "/mnt/kaikei"}, {"y:", "/srv/共有/"}, {"AB", "/bad"}}));

    write("[Application]\nOEM=-\n");
    ASSERT_EQ(ReadAppInfo(exe(), info), 1);
    EXPECT_TRUE(info.NetDrive.empty());
    info.NetDrive = {{"Q", "/from/before"}};
    SetDefaultAppInfo(info);
    EXPECT_TRUE(info.NetDrive.empty());
}

// A folder with the file's name makes the open fail, which gives the unreadable-file result rather
// than the missing-file one.
TEST_F(AppInfoFile, UnreadableFileIsAnError) {
    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directory(ini());
    TAppInfoRec info;
    const int result = ReadAppInfo(exe(), info);
    EXPECT_LE(result, -2);
    EXPECT_EQ(ReadAppInfoErrorText(result),
              "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。");
    // Every result at -2 or below shares one text, and a successful read (1) has no text.
    EXPECT_EQ(ReadAppInfoErrorText(-10), ReadAppInfoErrorText(result));
    EXPECT_EQ(ReadAppInfoErrorText(1), "");
}

namespace {

// Puts back the shared state that applying the values changes.
class AppliedValues : public ::testing::Test {
protected:
    // The drive table and mount path are put back through this object; TearDown restores the
    // globals listed below.
    test::SavedGlobals saved_;   // the network drives among them

    void TearDown() override {
        OemKind = oem_;
        DefaultColors = colors_;
        OptionBlind = blind_;
        DataListCount = listCount_;
        InitDbFileNames = initNames_;
        ProductFolderName = folder_;
        ServerDataPath = serverData_;
        ServerTempPath = serverTemp_;
        CompanyName = company_;
        CommBackupFileName = commBackup_;
        SysDbFileName = sysDb_;
        DataDbFileName = dataDb_;
        StatusIniFileName = statusIni_;
        ConnectIniBaseName = iniBase_;
        AnalysisHomeFolder = analysis_;
    }
    TAppInfoRec defaults() {
        TAppInfoRec info;
        SetDefaultAppInfo(info);
        return info;
    }

    // These members are set when the fixture is constructed, before each test body runs, so they
    // hold the values that TearDown puts back.
    byte oem_ = OemKind;
    TDefaultColors colors_ = DefaultColors;
    bool blind_ = OptionBlind;
    std::int32_t listCount_ = DataListCount;
    std::array<std::string, 5> initNames_ = InitDbFileNames;
    std::string folder_ = ProductFolderName, serverData_ = ServerDataPath, serverTemp_ = ServerTempPath,
                company_ = CompanyName, commBackup_ = CommBackupFileName, sysDb_ = SysDbFileName,
                dataDb_ = DataDbFileName, statusIni_ = StatusIniFileName, iniBase_ = ConnectIniBaseName,
                analysis_ = AnalysisHomeFolder;
};

} // namespace

// Only the exact code "Halvorenkai" sets OemKind to 1 and the green colours; other codes leave 0
// and the orange ones, and ClientColor never changes. OemKind and the colours are reset each round
// so that one case cannot pass its result on to the next.
TEST_F(AppliedValues, DistributorCodeSetsTheFlagAndItsColours) {
    struct Case { const char* oem; byte kind; std::int32_t client2, total, active; };
    const Case cases[] = {
        {"Halvorenkai", 1, 0x00F2FFEE, 0x00D6FFC8, 0x00008000},
        {"halvorenkai", 0, 0x00E1F0FF, 0x008EC7FF, 0x00246BFF},   // the code is compared exactly
        {"-", 0, 0x00E1F0FF, 0x008EC7FF, 0x00246BFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oem);
        OemKind = 0;
        DefaultColors = colors_;
        TAppInfoRec info = defaults();
        info.OEM = c.oem;
        ApplyAppInfo(info);
        EXPECT_EQ(OemKind, c.kind);
        EXPECT_EQ(DefaultColors.ClientColor2, c.client2);
        EXPECT_EQ(DefaultColors.TotalColor, c.total);
        EXPECT_EQ(DefaultColors.ActiveColor, c.active);
        EXPECT_EQ(DefaultColors.ClientColor, colors_.ClientColor);
    }
    // The second variant, set elsewhere, takes the same colours.
    OemKind = 2;
    DefaultColors = colors_;
    ApplyAppInfo(defaults());
    EXPECT_EQ(OemKind, 2);
    EXPECT_EQ(DefaultColors.ActiveColor, 0x00008000);
}

// HomeDir "quenda\zuvudizizav" is expected with slashes, and the temp path lies beside the data
// path. The "%d" in "acc%d.gbk" is filled with 11, 21, 22, 23 and 31.
TEST_F(AppliedValues, ValuesReachTheProductConstants) {
    TAppInfoRec info = defaults();
    info.CompanyName = "テスト商事";
    info.ZaimuDataBackupFile = "other.fbk";
    info.ZaimuDataListCnt = 300;
    ApplyAppInfo(info);
    EXPECT_EQ(CompanyName, "テスト商事");
    EXPECT_EQ(ProductFolderName, "quenda/zuvudizizav");   // "\" becomes "/"
    EXPECT_EQ(ServerDataPath, "/zuvudizizav/data");
    EXPECT_EQ(ServerTempPath, "/zuvudizizav/temp");
    EXPECT_EQ(AnalysisHomeFolder, "quenda/zuvudizizav");
    EXPECT_EQ(CommBackupFileName, "other.fbk");
    EXPECT_EQ(BackupFileName, "vqacc.fbk");                // kept
    EXPECT_EQ(InitDbFileNames, (std::array<std::string, 5>{"acc11.gbk", "acc21.gbk", "acc22.gbk", "acc23.gbk", "acc31.gbk"}));
    EXPECT_EQ(DataListCount, 300);
    EXPECT_EQ(SysDbFileName, "vqaccdef.fdb");
    EXPECT_EQ(DataDbFileName, "rarev.uvu");
    EXPECT_EQ(StatusIniFileName, "vqacc.ini");
    EXPECT_EQ(ConnectIniBaseName, "vqzaimu");

    // Only OptionBlind 1 turns the flag on; 2 and 0 both leave it off.
    struct BlindCase { std::int32_t value; bool blind; };
    for (const BlindCase c : {BlindCase{1, true}, BlindCase{2, false}, BlindCase{0, false}}) {
        info.OptionBlind = c.value;
        ApplyAppInfo(info);
        EXPECT_EQ(OptionBlind, c.blind) << c.value;
    }
}

// Only %d and %% are replaced, so "%s%n_%d_%%.gbk" gives "%s%n_11_%.gbk" and the other directives
// stay as literal text.
TEST_F(AppliedValues, InitialFileNamePatternIsFilledSafely) {
    TAppInfoRec info = defaults();
    info.ZaimuDataInitFile = "%s%n_%d_%%.gbk";   // only %d and %% are filled
    ApplyAppInfo(info);
    EXPECT_EQ(InitDbFileNames[0], "%s%n_11_%.gbk");
    EXPECT_EQ(InitDbFileNames[4], "%s%n_31_%.gbk");
}

// The drive table keeps only single letters with a non-empty folder, as capitals without the colon
// or a trailing slash. So "y:" with "/srv/share/" becomes 'Y' with "/srv/share", and "AB" and the
// empty "X" are dropped. universalName swaps the mount point for the cifs source.
TEST_F(AppliedValues, NetworkDrivesAndTheMountTableAreSetUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string mounts = dir.filePath("mountinfo").toStdString();
    std::ofstream(mounts) << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                             "95 22 0:52 / /mnt/kaikei rw,relatime - cifs //fileserv/kaikei rw,vers=3.0\n";
    TAppInfoRec info = defaults();
    info.NetDrive = {{"Z", "/mnt/kaikei"}, {"y:", "/srv/share/"}, {"AB", "/bad"}, {"X", ""}};
    {
        // The variable is set only while ApplyAppInfo runs; the path it read stays in use after
        // the scope ends.
        test::ScopedEnv env("ZARUMI_MOUNTINFO", mounts);
        ApplyAppInfo(info);
    }
    EXPECT_EQ(netdrive::driveTable().entries(), (std::map<char, std::string>{{'Y', "/srv/share"}, {'Z', "/mnt/kaikei"}}));
    EXPECT_EQ(netdrive::mountInfoPath(), mounts);
    EXPECT_EQ(netdrive::universalName("/mnt/kaikei/zuvudizizav/sv0001"), "//fileserv/kaikei/zuvudizizav/sv0001");
    EXPECT_TRUE(netdrive::isReachable("/mnt/kaikei/zuvudizizav"));
    EXPECT_FALSE(netdrive::isReachable("/srv/share/sv0001")) << "configured, not in the mount table";

    // Without the variable, or with it empty, the process's own mount table; no lines, no drives.
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        netdrive::setMountInfoPath(mounts);
        test::ScopedEnv env("ZARUMI_MOUNTINFO", value);
        ApplyAppInfo(defaults());
        EXPECT_EQ(netdrive::mountInfoPath(), "/proc/self/mountinfo") << value.has_value();
        EXPECT_TRUE(netdrive::driveTable().entries().empty());
    }
}
