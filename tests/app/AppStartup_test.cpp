// Start-up: the single-instance table, version packing, the initialisation step on a fresh data root
// (the connection settings file written silently, rewritten when its section is blank, the key rules),
// its failures, and what a calling program hears at the end.
#include "app/AppMain.h"
#include "app/AppStartup.h"
#include "app/caller_link_double.h"
#include "common/damaged_files.h"
#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "common/test_support.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace zr::app {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempFolder;

// ---- versions ------------------------------------------------------------------------------------

TEST(StartupVersion, Packing) {
    // The expected values fit major×10000 + minor×100 + patch: "12.1.3" gives 12×10000 + 1×100 + 3
    // = 120103, and "12.100.0" gives 1200000 + 10000 = 1210000. A part that is not a number counts
    // as 0 ("12.x.3" gives 120003), while four parts, a negative part, an empty text or no digits
    // at all give 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12.0.0", 120000},  {"12", 120000},      {"12.1", 120100},  {"11.9.9", 110909}, {"12.1.3", 120103},
        {"12.100.0", 1210000}, {"", 0},           {"abc", 0},        {"12.x.3", 120003}, {"1.2.3.4", 0},
        {"12.-1.0", 0},
    };
    // The packed value is compared case by case, and streaming the text names the failing input in
    // the report.
    for (const auto& [text, packed] : cases)
        EXPECT_EQ(PackVersion(text), packed) << text;
}

// The cases agree with comparing packed values against the packed minimum of 120000: "12.100.0"
// (1210000) and "13.0.0" pass, while "" and "x" pack to 0 and fail.
TEST(StartupVersion, SupportedAgainstTwelve) {
    const std::pair<const char*, bool> cases[] = {
        {"11.9.9", false}, {"12.0.0", true}, {"12", true}, {"", false}, {"x", false}, {"12.100.0", true}, {"13.0.0", true},
    };
    for (const auto& [version, supported] : cases)
        EXPECT_EQ(IsVersionSupported(version, "12.0.0"), supported) << version;
}

// The product name goes inside the quotes and the minimum version after the colon; the lines are
// joined by carriage returns, with an empty line before the closing sentence.
TEST(StartupVersion, RefusalText) {
    EXPECT_EQ(VersionRefusedMessage("コルベル財務", "12.0.0"),
              "このアプリケーションはインストールされている「コルベル財務」のバージョンに対応していません。\r"
              "バージョン:12.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。");
}

// The expected heights fit twice the amount by which the frame exceeds 4, and never less than
// zero: 5 gives 2, 6 gives 4, while 4 and 0 give 0.
TEST(StartupMetrics, ExtraFrameHeight) {
    const std::pair<int, int> cases[] = {{4, 0}, {5, 2}, {6, 4}, {0, 0}};
    for (const auto& [frame, extra] : cases)
        EXPECT_EQ(GetExtraFrameHeight(frame), extra) << frame;
}

// ---- single instance -----------------------------------------------------------------------------

TEST(StartupInstance, MessageOfTheFirstHeldMutex) {
    // The runtime folder is pointed at an empty temporary folder, so only the mutexes this test
    // holds can be seen, and any file the check made would show up there.
    TempFolder run;
    ScopedEnv env("XDG_RUNTIME_DIR", run.path());
    EXPECT_EQ(RunningInstanceMessage(), "");
    EXPECT_TRUE(fs::is_empty(run.path())) << "the check itself creates nothing";
    {
        // Holding only the program's own mutex yields the already-running message.
        NamedMutex own("ZARUMI_RENDO");
        EXPECT_EQ(RunningInstanceMessage(), "アプリケーションは既に起動しています。");
        // Once the tools mutex is held as well, its message replaces the program's own, so it
        // takes precedence.
        NamedMutex tools("TORVELI_TOOLS");
        EXPECT_EQ(RunningInstanceMessage(), "Brovane財務ツールが起動しています。同時に起動することは出来ません。");
        // With the product mutex held as well, the product message wins over both others, which
        // fixes the order TORVELI000, TORVELI_TOOLS, ZARUMI_RENDO.
        NamedMutex product("TORVELI000");
        EXPECT_EQ(RunningInstanceMessage(), "Brovane財務が起動しています。同時に起動することは出来ません。");
    }
    // Files left behind by holders that are gone never block.
    EXPECT_EQ(RunningInstanceMessage(), "");
}

// The start refused while another program holds its mutex: one information box with OK, a caller
// named on the command line hears 2, and the check leaves nothing of its own behind.
TEST(StartupInstance, RefusedStartShowsTheMessageAndTellsTheCaller) {
    // Each case gives the mutex held by the other program (null for none), the command line, the
    // expected box text (empty for no box) and what the caller link should record.
    struct Case {
        const char* held;
        std::vector<std::string> args;
        std::string message;
        std::vector<std::string> callerLog;
    };
    // The first case has no caller argument, so nothing is recorded; the last holds no mutex, so
    // the start goes ahead with no box and no message to the caller.
    const Case cases[] = {
        {"ZARUMI_RENDO", {}, "アプリケーションは既に起動しています。", {}},
        {"TORVELI000", {"77,1025,7,/tmp/out.xml"}, "Brovane財務が起動しています。同時に起動することは出来ません。",
         {"ACTIVATE 77", "ENABLE 77", "RESULT 77 1025 7 2"}},
        {"TORVELI_TOOLS", {"77,1025,7,/tmp/out.xml"}, "Brovane財務ツールが起動しています。同時に起動することは出来ません。",
         {"ACTIVATE 77", "ENABLE 77", "RESULT 77 1025 7 2"}},
        {nullptr, {"77,1025,7,/tmp/out.xml"}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held ? c.held : "none");
        // Each case gets its own runtime folder and UI script, so mutex files and boxes from an
        // earlier case cannot be counted.
        TempFolder run;
        ScopedEnv env("XDG_RUNTIME_DIR", run.path());
        ScopedScriptedUi ui;
        test::RecordingCallerLink link;
        std::unique_ptr<NamedMutex> other;
        // The other program's mutex is held for the whole iteration and released when the pointer
        // leaves scope.
        if (c.held)
            other = std::make_unique<NamedMutex>(c.held);
        // Counting happens after the other mutex is taken, so its own file is already included and
        // only files made by the check would change the count.
        const auto before = std::distance(fs::directory_iterator(run.path()), fs::directory_iterator());
        // The OK answer is scripted only when a box is expected, so an unexpected box finds no
        // answer.
        if (!c.message.empty())
            ui->answer(mrOk);
        // The start is refused exactly when some mutex is held.
        EXPECT_EQ(RefuseWhileRunning(c.args), c.held != nullptr);
        if (c.message.empty()) {
            EXPECT_TRUE(ui->boxes().empty());
        } else {
            ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                                       .text = c.message,
                                       .buttons = std::vector<int>{mrOk}}));
        }
        // For "77,1025,7,/tmp/out.xml" the caller is activated, enabled, and sent result 2 with
        // the first three fields.
        EXPECT_EQ(link.log, c.callerLog);
        EXPECT_EQ(std::distance(fs::directory_iterator(run.path()), fs::directory_iterator()), before)
            << "the check made no lock of its own";
    }
}

// ---- the initialisation step ---------------------------------------------------------------------

class InitStepTest : public ::testing::Test {
protected:
    // Globals are reset so that every test starts from an empty system definition in stand-alone
    // mode (connection mode 0).
    void SetUp() override {
        SysDef = TSystemDef{};
        ConnectMode = 0;
        ProductFolderName = "quenda/zuvudizizav";
        ConnectIniBaseName = "vqzaimu";
        z5AppInfo::AppInfo.EChoboDataDir = "echobo";
        // The data root joins the product folder name to the data root variable, giving
        // tmp/appdata/quenda/zuvudizizav, and the settings file there is named from
        // ConnectIniBaseName plus ".ini".
        dataRoot = tmp / "appdata/quenda/zuvudizizav";
        iniPath = dataRoot + "/vqzaimu.ini";
    }
    // The step allocates both fonts, and the fixture frees them here.
    void TearDown() override {
        delete SysDef.AppFont;
        delete SysDef.DialogFont;
    }
    // Binary mode keeps the "\r\n" line ends byte for byte.
    void writeIni(const std::string& text) {
        fs::create_directories(dataRoot);
        std::ofstream(iniPath, std::ios::binary) << text;
    }
    // The message is discarded here; tests that check it call InitSystemFolders themselves.
    void run(const std::function<bool()>& createIni = CreateConnectionIni) {
        std::string message;
        InitSystemFolders(message, QApplication::font(), createIni);
    }

    test::SavedGlobals globals;
    TempFolder tmp;
    // Every folder the step derives is rooted under the temporary folder through these variables.
    ScopedEnv e1{"ZARUMI_DATA_ROOT", tmp / "appdata"};
    ScopedEnv e2{"ZARUMI_DOCUMENTS", tmp / "docs"};
    ScopedEnv e3{"ZARUMI_PROGRAM_DIR", tmp / "inst/bin"};
    ScopedEnv e4{"ZARUMI_TEMP", tmp / "tmp"};
    // TEMP is removed for the whole test, so the machine's own value cannot reach the step.
    ScopedEnv e5{"TEMP", std::nullopt};
    ScopedScriptedUi ui;   // nothing scripted: a box would fail the test
    std::string dataRoot, iniPath;
};

TEST_F(InitStepTest, FreshComputerWritesTheSettingsFileSilently) {
    fs::create_directories(tmp / "tmp");
    run();
    EXPECT_EQ(SysDef.ProgramFolder, tmp / "inst/bin");
    // The base folder is the parent of the program folder (tmp/inst/bin gives tmp/inst), and the
    // print, help and sql folders sit beneath it.
    EXPECT_EQ(SysDef.BaseFolder, tmp / "inst");
    EXPECT_EQ(SysDef.PrintFolder, tmp / "inst/print");
    EXPECT_EQ(SysDef.HelpFolder, tmp / "inst/help");
    EXPECT_EQ(SysDef.SqlFolder, tmp / "inst/sql");
    EXPECT_EQ(SysDef.DataRoot, dataRoot);
    EXPECT_EQ(SysDef.IniFolder, dataRoot + "/ini");
    EXPECT_EQ(SysDef.LogFolder, dataRoot + "/log");
    EXPECT_EQ(SysDef.TempFolder, dataRoot + "/temp");
    EXPECT_EQ(SysDef.DocumentsFolder, tmp / "docs/quenda/zuvudizizav");
    EXPECT_EQ(SysDef.WinTempFolder, tmp / "tmp");
    // The viewer's temporary folder is the temporary folder joined with EChoboDataDir, set to
    // "echobo" in SetUp.
    EXPECT_EQ(SysDef.ViewerTempFolder, tmp / "tmp/echobo");
    EXPECT_EQ(SysDef.IniFileName, iniPath);
    // The step must create these four folders, not merely name them.
    for (const auto& folder : {SysDef.IniFolder, SysDef.LogFolder, SysDef.TempFolder, SysDef.DocumentsFolder})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    ASSERT_TRUE(fs::exists(iniPath));
    IniFile ini(iniPath);
    // The "?" default shows that HOSTNAME is written with an empty value rather than left out.
    EXPECT_EQ(ini.readString("LOCAL", "HOSTNAME", "?"), "");
    EXPECT_EQ(ini.readString("LOCAL", "USER", ""), "CORVEL");
    EXPECT_EQ(ini.readString("LOCAL", "PASSWORD", ""), "tamrox");
    EXPECT_EQ(ini.readString("LOCAL", "SYSDIR", ""), dataRoot + "/data");
    // ... and read back.
    EXPECT_EQ(SysDef.SysDir, dataRoot + "/data");
    EXPECT_EQ(SysDef.DbUser, "CORVEL");
    EXPECT_EQ(SysDef.DbPassword, "tamrox");
    EXPECT_EQ(SysDef.HostName, "");
    // In stand-alone mode the group ID is 10000, and RunMode stays 0.
    EXPECT_EQ(SysDef.GroupId, 10000);
    EXPECT_EQ(RunMode, 0);
    ASSERT_NE(SysDef.AppFont, nullptr);
    ASSERT_NE(SysDef.DialogFont, nullptr);
    // The two fonts must be separate objects, because each one is deleted in TearDown.
    EXPECT_NE(SysDef.AppFont, SysDef.DialogFont);
}

TEST_F(InitStepTest, BlankLocalSectionIsRewritten) {
    // A LOCAL section holding only whitespace counts as blank, so the settings file is created
    // again.
    writeIni("[APPLICATION]\r\nCONNECT=0\r\n[LOCAL]\r\n   \r\n");
    int created = 0;
    // The real creator is wrapped so the test can count how often it is called.
    run([&] {
        ++created;
        return CreateConnectionIni();
    });
    EXPECT_EQ(created, 1);
    EXPECT_EQ(IniFile(iniPath).readString("LOCAL", "USER", ""), "CORVEL");
    EXPECT_EQ(SysDef.DbUser, "CORVEL");
}

// The key rules: USER is upper-cased and PASSWORD lower-cased, SYSDIR is kept as written or empty
// when missing, and only "yes" in any case turns GROUP on ("Y" and "NO" leave it off).
TEST_F(InitStepTest, KeyRulesOfTheLocalSection) {
    struct Case {
        std::string lines;
        std::string user, password, sysdir;
        byte group;
    };
    const Case cases[] = {
        {"USER=corvel\r\nPASSWORD=TamRox\r\nSYSDIR=/srv/Data/Zaimu\r\nGROUP=yes\r\n", "CORVEL", "tamrox", "/srv/Data/Zaimu", 1},
        {"USER=CORVEL\r\nPASSWORD=tamrox\r\nGROUP=Y\r\n", "CORVEL", "tamrox", "", 0},
        {"HOSTNAME=dbhost\r\nGOGLOBAL=YES\r\nGROUP=NO\r\n", "", "", "", 0},
    };
    for (const auto& c : cases) {
        writeIni("[LOCAL]\r\n" + c.lines);
        // The creator must not be called, and since it returns false, a call would also make the
        // step fail.
        run([] {
            ADD_FAILURE() << "the file exists and its section is not blank";
            return false;
        });
        EXPECT_EQ(SysDef.DbUser, c.user) << c.lines;
        EXPECT_EQ(SysDef.DbPassword, c.password) << c.lines;
        EXPECT_EQ(SysDef.SysDir, c.sysdir) << c.lines;
        EXPECT_EQ(SysDef.UseGroup, c.group) << c.lines;
        // Start-up is always stand-alone: no host, no GO-Global.
        EXPECT_EQ(SysDef.HostName, "") << c.lines;
        EXPECT_EQ(SysDef.GoGlobal, 0) << c.lines;
    }
}

// The branches of the other connection modes (start-up itself is always stand-alone): terminal
// server takes its group from the settings, client/server needs a database host and gives up after
// asking once.
TEST_F(InitStepTest, ConnectionModeBranches) {
    // In mode 2, "yes" for GROUP gives group 0 and "yes" for GOGLOBAL sets the flag, while "Y"
    // leaves group 10000 and no flag. Mode 1 keeps the host but ignores both settings, and with an
    // empty host it shows the host box twice and then fails.
    struct Case {
        byte mode;
        std::string lines;
        std::int32_t groupId;      // -1: the step fails
        std::string host;
        byte goGlobal;
        int boxes;
    };
    const Case cases[] = {
        {2, "HOSTNAME=ts\r\nGROUP=yes\r\nGOGLOBAL=yes\r\nUSER=CORVEL\r\n", 0, "ts", 1, 0},
        {2, "HOSTNAME=ts\r\nGROUP=Y\r\nGOGLOBAL=Y\r\nUSER=CORVEL\r\n", 10000, "ts", 0, 0},
        {1, "HOSTNAME=dbhost\r\nGROUP=YES\r\nGOGLOBAL=YES\r\nUSER=CORVEL\r\n", 10000, "dbhost", 0, 0},
        {1, "HOSTNAME=\r\nUSER=CORVEL\r\n", -1, "", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        writeIni("[LOCAL]\r\n" + c.lines);
        ConnectMode = c.mode;
        // The group ID is set to -5 so that each case proves the step writes it.
        SysDef.GroupId = -5;
        // One OK answer is scripted for each expected host box.
        for (int i = 0; i < c.boxes; ++i)
            ui->answer(mrOk);
        std::string message;
        if (c.groupId < 0) {
            // No creator is passed, so the default creator runs.
            EXPECT_THROW(InitSystemFolders(message, QApplication::font()), std::runtime_error);
            EXPECT_EQ(message, "アプリケーションの初期設定がおこなわれていないため\rを終了します。");
        } else {
            InitSystemFolders(message, QApplication::font(), [] {
                ADD_FAILURE() << "the file exists and its section is not blank";
                return false;
            });
            EXPECT_EQ(SysDef.GroupId, c.groupId);
            EXPECT_EQ(SysDef.HostName, c.host);
            EXPECT_EQ(SysDef.GoGlobal, c.goGlobal);
            if (c.mode == 1) {
                EXPECT_EQ(SysDef.UseGroup, 0) << "client/server clears both flags";
            }
        }
        // The box count is checked in every case, including the cases where no box may appear.
        ASSERT_EQ(ui->boxes().size(), std::size_t(c.boxes));
        for (const auto& box : ui->boxes()) {
            EXPECT_EQ(box.type, MsgDlgType::Information);
            EXPECT_EQ(box.text, "データベースサーバーのコンピュータ名が設定されていません。\r初期設定画面を開きます。");
        }
        // Boxes are cleared so the next case counts only its own.
        ui->clear();
    }
}

TEST_F(InitStepTest, SettingsFileThatCannotBeMadeStopsTheStep) {
    std::string message;
    // With no settings file and a creator that fails, the step throws and fills in the
    // not-initialised message.
    EXPECT_THROW(InitSystemFolders(message, QApplication::font(), [] { return false; }), std::runtime_error);
    EXPECT_EQ(message, "アプリケーションの初期設定がおこなわれていないため\rを終了します。");
}

// A damaged connection settings file: a file that cannot be read stops the step with a message that
// names it (never a settings dialog that writes into the damaged file, never a login against a
// folder nobody chose); a file without a readable LOCAL section asks for the settings as a missing
// one does.
TEST_F(InitStepTest, DamagedConnectionSettingsFileIsNamedOrAskedForAgain) {
    // The sound file has every LOCAL key and a SYSDIR that contains non-ASCII characters.
    const std::string good = "[APPLICATION]\r\nCONNECT=0\r\n[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\n"
                             "SYSDIR=" + tmp / "データ" + "\r\nUSER=CORVEL\r\nPASSWORD=tamrox\r\n";
    // Kinds of damage mapped to "asked" make the step call the creator; kinds mapped to "named"
    // make it stop with a message naming the file.
    const std::map<std::string, std::string> expected = {
        {"empty", "asked"}, {"random", "asked"}, {"utf8", "named"}, {"cut", "named"}, {"nul", "named"}};
    for (const test::DamagedFile& d : test::damagedVersionsOf(good)) {
        SCOPED_TRACE(d.kind);
        // Each case starts from an empty block; the fonts of the previous case are this test's to free.
        delete SysDef.AppFont;
        delete SysDef.DialogFont;
        SysDef = TSystemDef{};
        writeIni(d.bytes);
        int asked = 0;
        std::string message, outcome;
        try {
            // The creator counts its calls and returns false, so any case that asks ends in an
            // exception.
            InitSystemFolders(message, QApplication::font(), [&] {
                ++asked;
                return false;
            });
            outcome = "read";
        } catch (const std::runtime_error&) {
            // An exception after asking is "asked"; an exception without asking is "named"; "read"
            // would mean no exception, which no kind expects.
            outcome = asked > 0 ? "asked" : "named";
        }
        EXPECT_EQ(outcome, expected.at(d.kind));
        if (outcome == "named") {
            EXPECT_EQ(message, DamagedSettingsFileMessage(iniPath));
        }
        // The creator is asked at most once, and only in the "asked" cases.
        EXPECT_EQ(asked, outcome == "asked" ? 1 : 0);
    }
}

TEST_F(InitStepTest, InitApplicationCreatesTheDataModuleAndSetsTheTitles) {
    // The data module must not exist yet, because InitApplication is expected to create it.
    ASSERT_EQ(DM, nullptr);
    QWidget form;
    std::string message;
    // The title provider's text becomes both the form's title and the application title.
    ASSERT_TRUE(InitApplication(&form, [] { return std::string("連結納税のザルミ（平成25年度版 以降） from P（減価償却）"); }, message));
    EXPECT_NE(DM, nullptr);
    EXPECT_EQ(form.windowTitle().toStdString(), "連結納税のザルミ（平成25年度版 以降） from P（減価償却）");
    EXPECT_EQ(ApplicationTitle(), "連結納税のザルミ（平成25年度版 以降） from P（減価償却）");
    EXPECT_EQ(message, "アプリケーションの初期化に失敗しました。\rを終了します。");
    // The test frees the data module and nulls it, so later tests start without one.
    delete DM;
    DM = nullptr;
}

TEST_F(InitStepTest, FailedInitialisationShowsItsMessageWithYes) {
    ui->answer(mrYes);
    QWidget form;
    std::string message;
    // A creator that fails makes InitApplication return false without creating the data module.
    EXPECT_FALSE(InitApplication(&form, [] { return std::string("T"); }, message, [] { return false; }));
    EXPECT_EQ(DM, nullptr);
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .text = "アプリケーションの初期設定がおこなわれていないため\rを終了します。",
                               .buttons = std::vector<int>{mrYes}}));
}

// ---- the calling program -------------------------------------------------------------------------

TEST(StartupCaller, EndOfRunMessagesInOrder) {
    test::RecordingCallerLink link;
    // A zero handle means stand-alone, so nothing is sent.
    NotifyCaller(0, 1025, 7, 0);
    EXPECT_TRUE(link.log.empty()) << "stand-alone: nothing is sent";
    // A nonzero handle produces three messages in order: activate, enable, then the result with
    // the given codes.
    NotifyCaller(4194311, 1025, 7, 1);
    EXPECT_EQ(link.log, (std::vector<std::string>{"ACTIVATE 4194311", "ENABLE 4194311", "RESULT 4194311 1025 7 1"}));
}

// ---- hooks -----------------------------------------------------------------------------------------

TEST(StartupHooks, InstalledAndCleared) {
    // The data-check function passed in is what OnDataHasonCheck forwards to, as its return of 5
    // shows.
    InstallFrameworkHooks([](const std::string&, const std::string&, bool) { return 5u; });
    ASSERT_TRUE(OnMenuCallback && OnSyoriKidou && OnDataHasonCheck);
    // The menu callback returns 0, both for a named menu and for an empty one.
    EXPECT_EQ(OnMenuCallback(10, "TorveliMenu"), 0);
    EXPECT_EQ(OnMenuCallback(4, ""), 0);
    EXPECT_EQ(OnDataHasonCheck("", "/x", true), 5u);
    EXPECT_EQ(OnSyoriKidou("", 1, ""), -1) << "an empty form ID opens nothing";
    // Clearing empties all three hooks, not just some of them.
    ClearFrameworkHooks();
    EXPECT_FALSE(OnMenuCallback || OnSyoriKidou || OnDataHasonCheck);
}

} // namespace
} // namespace zr::app
