// The isql run of an update step: the failure rule over the log, the two error logs, the messages of
// each result, the credentials kept off command lines and files, and the file step's missing-file rule.
// A recording stand-in for isql (ZR_ISQL) writes the log a case gives; the real isql-fb runs the
// scripts that need a database.
#include "common/data/saved_globals.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/fixed_script_clock.h"
#include "dbupdate/DbUpdateSteps.h"
#include "platform/fb/environment.h"
#include "platform/uiservice_double.h"
#include "common/test_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zr::dbupdate::isql_test {
namespace {

namespace fs = std::filesystem;

// Builds an embedded step from a version triple, its statements and its memo form; with the
// defaults (no statements, date-time memo) the step only records its version, which is the script
// the credentials test spells out.
TEmbeddedStep Embedded(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2,
                       std::vector<std::string> Statements = {}, TMemoForm Memo = TMemoForm::DateTime) {
    TEmbeddedStep Step;
    Step.Major = Major;
    Step.Minor1 = Minor1;
    Step.Minor2 = Minor2;
    Step.Statements = std::move(Statements);
    Step.Memo = Memo;
    return Step;
}

// Reads in binary so the CR LF line ends reach the comparisons unchanged; a file that does not
// exist reads as an empty string, so Runs gives 0 when the tool never started.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The file is opened in binary so the bytes land exactly as given; it gets mode 0755 only when
// Executable is set, which is how the cannot-start test gets a script the system refuses to run.
void WriteFile(const std::string& Path, const std::string& Bytes, bool Executable = false) {
    std::ofstream(Path, std::ios::binary) << Bytes;
    if (Executable)
        ::chmod(Path.c_str(), 0755);
}

// Each test starts from fixed SysDef values, log, data and sql folders under its own temporary
// directory, and no work script or work log left by an earlier test.
class IsqlTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SysDef.PcName = "PC1";
        SysDef.OpCode = 100000001;
        SysDef.LoginCode = 1;
        SysDef.OpName = "山田";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        SysDef.HostName = "";
        ConnectMode = cmStandAlone;
        SysDef.LogFolder = Dir() + "/log";
        SysDef.DataDir = Dir() + "/data";
        SysDef.SqlFolder = Dir() + "/sql";
        fs::create_directories(SysDef.DataDir);
        // The earlier ZR_ISQL is saved along with whether it was set at all, so TearDown can tell
        // an unset variable from an empty one and restore it exactly.
        const char* Old = std::getenv("ZR_ISQL");
        savedIsql_ = Old ? Old : "";
        hadIsql_ = Old != nullptr;
        // The work script and work log are removed here and again in TearDown, so one test's
        // leftovers cannot decide the next test's result.
        fs::remove(WorkScriptPath());
        fs::remove(WorkLogPath());
    }
    void TearDown() override {
        if (hadIsql_)
            ::setenv("ZR_ISQL", savedIsql_.c_str(), 1);
        else
            ::unsetenv("ZR_ISQL");
        fs::remove(WorkScriptPath());
        fs::remove(WorkLogPath());
    }
    std::string Dir() const { return dir_.path().toStdString(); }
    // The failure tests show this text file replaced on each failure, while ErrLog keeps growing.
    std::string ErrTxt() const { return SysDef.LogFolder + "/ErrDataup.txt"; }
    std::string ErrLog() const { return SysDef.LogFolder + "/ErrDataup.log"; }

    // The stand-in isql: records its arguments, credentials and the script it got, and appends (as a
    // tool that never truncates would) the log the case put in "givenlog".
    void UseFakeIsql() {
        // The tool writes its arguments one per line, its full command line read from /proc with
        // the NULs turned into newlines, ISC_USER and ISC_PASSWORD, and one line in "runs" per
        // start. It copies $2, the script path that follows -i, and uses eval to take its last
        // argument as the output log, which it appends to.
        const std::string Tool = Dir() + "/isql";
        WriteFile(Tool,
                  "#!/bin/sh\n"
                  "d='" + Dir() + "'\n"
                  "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                  "tr '\\0' '\\n' < /proc/$$/cmdline > \"$d/cmdline\"\n"
                  "printf '%s\\n%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" > \"$d/env\"\n"
                  "echo run >> \"$d/runs\"\n"
                  "cp \"$2\" \"$d/script\"\n"
                  "eval out=\\${$#}\n"
                  "cat \"$d/givenlog\" >> \"$out\"\n",
                  true);
        ::setenv("ZR_ISQL", Tool.c_str(), 1);
    }
    // Sets the text the tool appends to the work log on its next run.
    void GiveLog(const std::string& Text) { WriteFile(Dir() + "/givenlog", Text); }
    // Counts one start per line of the "runs" file.
    int Runs() const {
        const std::string Text = ReadFile(Dir() + "/runs");
        return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
    }
    // Saves a data-set work script with the given statements followed by EXIT; ExecIsqlScript then
    // runs whatever was saved last.
    void SaveScript(const std::vector<std::string>& Statements) {
        TUpdateScript Script(TDbKind::DataSet, false);
        for (const std::string& S : Statements)
            Script.Add(S);
        Script.Add("EXIT;");
        Script.Save();
    }
    // Checks a recorded box's kind, type and exact text, and that OK is its only button.
    static void ExpectBox(const RecordedBox& Box, MsgDlgType Type, const std::string& Text) {
        EXPECT_EQ(Box.kind, BoxKind::MessageBox);
        EXPECT_EQ(Box.type, Type);
        EXPECT_EQ(Box.text, Text);
        EXPECT_EQ(Box.buttons, std::vector<int>{mrOk});
    }

    test::SavedGlobals globals_;
    // Fixes the time written into the script header and the MEMO, so the expected scripts and
    // versions can be given in full.
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
    QTemporaryDir dir_;
    std::string savedIsql_;
    bool hadIsql_ = false;
};

using IsqlRunTest = IsqlTestBase;

// The cases fix the rule: a log fails only when it has at least three lines and one of them, other
// than an echo of a script statement, holds "Error" or "failed" with that exact case.
TEST_F(IsqlRunTest, LogDecidesTheResult) {
    UseFakeIsql();
    struct Case {
        const char* Name;
        std::string Log;
        std::int32_t Result;
    };
    const std::vector<Case> Cases = {
        {"three lines, Errors inside a word", "line one\nline two\n3 Errors found\n", DBUP_SCRIPT_ERROR},
        {"three lines, failed", "a\nStatement failed, SQLSTATE = 42000\nc\n", DBUP_SCRIPT_ERROR},
        {"two lines with Error", "Error one\nError two\n", DBUP_OK},
        {"lower case only", "error\nno error here\nerrors\n", DBUP_OK},
        {"the word only in an echo of the script", "x\nSELECT 'Error failed' FROM RDB$DATABASE;\ny\n", DBUP_OK},
        {"clean", "a\nb\nc\nd\n", DBUP_OK},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case starts without a log folder, so any error file found afterwards was written by
        // this case.
        fs::remove_all(SysDef.LogFolder);
        SaveScript({"SELECT 'Error failed' FROM RDB$DATABASE;"});
        GiveLog(C.Log);
        ScopedScriptedUi Ui;
        // An answer is queued only for failing cases, since only a failure shows a box.
        if (C.Result != DBUP_OK)
            Ui->answer(mrOk);
        EXPECT_EQ(ExecIsqlScript("1.0.0"), C.Result);
        // The work log and work script are gone after every run, whether it passed or failed.
        EXPECT_FALSE(fs::exists(WorkLogPath()));
        EXPECT_FALSE(fs::exists(WorkScriptPath()));
        if (C.Result == DBUP_OK) {
            EXPECT_TRUE(Ui->boxes().empty());
            EXPECT_FALSE(fs::exists(ErrTxt()));
            EXPECT_FALSE(fs::exists(ErrLog()));
            continue;
        }
        ASSERT_EQ(Ui->boxes().size(), 1u);
        ExpectBox(Ui->boxes()[0], MsgDlgType::Error, "Ver 1.0.0のデータベース更新に失敗しました。");
        // Builds the expected error files by ending each log line in CR LF; for example "a\nb\n"
        // gives At=0, End=1 ("a\r\n"), then At=2, End=3 ("b\r\n"), then At=4 equals the size and
        // the loop stops. Every case log ends in a newline, so find always succeeds.
        std::string CrLf;
        for (std::size_t At = 0, End; At < C.Log.size(); At = End + 1) {
            End = C.Log.find('\n', At);
            CrLf += C.Log.substr(At, End - At) + "\r\n";
        }
        EXPECT_EQ(ReadFile(ErrTxt()), CrLf);
        EXPECT_EQ(ReadFile(ErrLog()), CrLf);
    }
}

TEST_F(IsqlRunTest, SecondFailureReplacesTheTextFileAndAddsToTheLog) {
    UseFakeIsql();
    ScopedScriptedUi Ui;
    // Two answers are queued, one for each failing run's box.
    Ui->answer(mrOk).answer(mrOk);
    SaveScript({"DROP TRIGGER T1;"});
    GiveLog("1\nfirst Error\n3\n");
    EXPECT_EQ(ExecIsqlScript("0.2.0"), DBUP_SCRIPT_ERROR);
    SaveScript({"DROP TRIGGER T2;"});
    GiveLog("1\nsecond failed\n3\n");
    EXPECT_EQ(ExecIsqlScript("0.3.0"), DBUP_SCRIPT_ERROR);
    EXPECT_EQ(ReadFile(ErrTxt()), "1\r\nsecond failed\r\n3\r\n");
    EXPECT_EQ(ReadFile(ErrLog()), "1\r\nfirst Error\r\n3\r\n1\r\nsecond failed\r\n3\r\n");
    ASSERT_EQ(Ui->boxes().size(), 2u);
    EXPECT_EQ(Ui->boxes()[1].text, "Ver 0.3.0のデータベース更新に失敗しました。");
}

TEST_F(IsqlRunTest, StaleLogOfAKilledRunIsNotJudged) {
    UseFakeIsql();
    // This stale failure has to be removed before the run, because the tool appends; otherwise
    // "clean" would follow "Statement failed" in the judged log.
    WriteFile(WorkLogPath(), "a\nStatement failed\nc\n");
    SaveScript({"COMMIT;"});
    GiveLog("clean\n");
    ScopedScriptedUi Ui;
    EXPECT_EQ(ExecIsqlScript("1.0.0"), DBUP_OK);
    EXPECT_TRUE(Ui->boxes().empty());
}

// A tool lacking the execute bit gives DBUP_ISQL_ERROR and a Custom box; the work script is kept
// while the stale work log is removed.
TEST_F(IsqlRunTest, ToolThatCannotStartGives17AndKeepsTheScript) {
    const std::string Tool = Dir() + "/not-executable";
    WriteFile(Tool, "#!/bin/sh\nexit 0\n");
    ::setenv("ZR_ISQL", Tool.c_str(), 1);
    SaveScript({"COMMIT;"});
    WriteFile(WorkLogPath(), "stale\n");
    ScopedScriptedUi Ui;
    Ui->answer(mrOk);
    EXPECT_EQ(ExecIsqlScript("1.0.0"), DBUP_ISQL_ERROR);
    ASSERT_EQ(Ui->boxes().size(), 1u);
    ExpectBox(Ui->boxes()[0], MsgDlgType::Custom, "ISQL.EXEが起動できません。\r処理を中止します。");
    EXPECT_TRUE(fs::exists(WorkScriptPath()));
    EXPECT_FALSE(fs::exists(WorkLogPath()));
}

// No script is saved and SetUp removed the old one, so the step stops before starting the tool, as
// Runs() == 0 confirms.
TEST_F(IsqlRunTest, ScriptGoneBeforeTheStartGives18) {
    UseFakeIsql();
    ScopedScriptedUi Ui;
    Ui->answer(mrOk);
    EXPECT_EQ(ExecIsqlScript("1.0.0"), DBUP_FILE_MISSING);
    ASSERT_EQ(Ui->boxes().size(), 1u);
    ExpectBox(Ui->boxes()[0], MsgDlgType::Custom,
              "更新ファイル(" + WorkScriptPath() + ")が見つかりません。\r処理を中止します。");
    EXPECT_EQ(Runs(), 0);
}

// The user and the password reach isql only through the environment: the arguments are -i script
// -e -m -bail -o log, and neither the command line nor the script contains the password.
TEST_F(IsqlRunTest, CredentialsGoThroughTheEnvironmentOnly) {
    UseFakeIsql();
    GiveLog("ok\n");
    ScopedScriptedUi Ui;
    EXPECT_EQ(RunEmbeddedStep(Embedded(0, 2, 0)), DBUP_OK);
    EXPECT_EQ(ReadFile(Dir() + "/env"), "CORVEL\ntamrox\n");
    EXPECT_EQ(ReadFile(Dir() + "/args"),
              "-i\n" + WorkScriptPath() + "\n-e\n-m\n-bail\n-o\n" + WorkLogPath() + "\n");
    EXPECT_EQ(ReadFile(Dir() + "/cmdline").find("tamrox"), std::string::npos);
    const std::string Script = ReadFile(Dir() + "/script");
    EXPECT_EQ(Script.find("tamrox"), std::string::npos);
    // The script holds a header with the time, PC name and operator code, then a blank line, a
    // CONNECT to the data set's rarev.uvu with no password, the ACCVERSION update with its MEMO
    // time, then COMMIT and EXIT, every line ending in CR LF.
    EXPECT_EQ(Script, "/* 2025/01/02 03:04:05,PC1,100000001 */\r\n\r\nCONNECT '" + SysDef.DataDir +
                          "/rarev.uvu';\r\nUPDATE ACCVERSION SET MAJOR=0,MINOR1=2,MINOR2=0,MEMO='2025/01/02 "
                          "03:04:05'\r\nWHERE REC=1;\r\nCOMMIT;\r\nEXIT;\r\n");
}

TEST_F(IsqlRunTest, FileStepSkipsOrStopsOnAMissingFile) {
    UseFakeIsql();
    GiveLog("ok\n");
    // The files of step 10.0.4 are read from the sql folder "1004".
    fs::create_directories(SysDef.SqlFolder + "/1004");
    WriteFile(SysDef.SqlFolder + "/1004/vqzup01.sql", "ALTER TABLE A ADD B INTEGER;\r\n\r\nCOMMIT;\r\n");
    WriteFile(SysDef.SqlFolder + "/1004/vqzup03.sql", "DROP VIEW V;\r\n");
    TFileStep Base;
    Base.Major = 10;
    Base.Minor2 = 4;
    Base.Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql"};
    {
        SCOPED_TRACE("skipped");
        ScopedScriptedUi Ui;
        EXPECT_EQ(RunFileStep(Base), DBUP_OK);
        EXPECT_EQ(Runs(), 1);
        const std::string Script = ReadFile(Dir() + "/script");
        // 13 is the length of "rarev.uvu';\r\n", so Tail begins right after the CONNECT line.
        const std::string Tail = Script.substr(Script.find("rarev.uvu';\r\n") + 13);
        // The blank line of vqzup01.sql is dropped, the missing vqzup02.sql is skipped, and the
        // remaining files follow in list order before the version update.
        EXPECT_EQ(Tail, "ALTER TABLE A ADD B INTEGER;\r\nCOMMIT;\r\nDROP VIEW V;\r\n"
                        "UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=4,MEMO='2025/01/02 03:04:05'\r\n"
                        "WHERE REC=1;\r\nCOMMIT;\r\nEXIT;\r\n");
    }
    {
        SCOPED_TRACE("stops, before a file the data set leaves out");
        TFileStep Stops = Base;
        // With MissingStops set, the missing vqzup02.sql ends the step with DBUP_FILE_MISSING even
        // though Wanted leaves that file out: isql is not started (Runs stays at the 1 from the
        // case above), no work script is left and no box is shown.
        Stops.MissingStops = true;
        Stops.Wanted = [](const std::string& File) { return File != "vqzup02.sql"; };
        ScopedScriptedUi Ui;
        EXPECT_EQ(RunFileStep(Stops), DBUP_FILE_MISSING);
        EXPECT_EQ(Runs(), 1);
        EXPECT_FALSE(fs::exists(WorkScriptPath()));
        EXPECT_TRUE(Ui->boxes().empty());
    }
}

// The real isql-fb on a data-set database of the test's own.
class IsqlRealTest : public IsqlTestBase {
protected:
    void SetUp() override {
        IsqlTestBase::SetUp();
        ::unsetenv("ZR_ISQL");
    }
    // Creates a rarev.uvu that holds only ACCVERSION, at 0.1.5 with an empty MEMO, with the
    // credentials passed in variables; DataDir then points at the new folder.
    void MakeDatabase(const std::string& Folder) {
        fs::create_directories(Folder);
        const std::string Path = Folder + "/rarev.uvu";
        const std::string Create = Dir() + "/create.sql";
        WriteFile(Create, "CREATE DATABASE '" + Path + "' DEFAULT CHARACTER SET SJIS_0208;\n"
                          "CREATE TABLE ACCVERSION (REC INTEGER, MAJOR INTEGER, MINOR1 INTEGER, MINOR2 INTEGER,"
                          " MEMO VARCHAR(128));\n"
                          "INSERT INTO ACCVERSION VALUES (1, 0, 1, 5, '');\nCOMMIT;\nEXIT;\n");
        const std::string Command = "ISC_USER=CORVEL ISC_PASSWORD=tamrox " + fb::isqlPath() + " -q -i '" +
                                    Create + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(Command.c_str()), 0);
        SysDef.DataDir = Folder;
    }
    // Returns the version and the MEMO, separated by a space.
    std::string Version() const {
        return test::QueryOnDatabase(SysDef.DataDir + "/rarev.uvu",
                                     "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || MEMO FROM ACCVERSION");
    }
    // Every file below the folder, none of which may hold the password.
    static void ExpectNoPassword(const std::string& Folder) {
        for (const auto& E : fs::recursive_directory_iterator(Folder)) {
            // The .uvu database files are not searched.
            if (!E.is_regular_file() || E.path().extension() == ".uvu")
                continue;
            SCOPED_TRACE(E.path().string());
            EXPECT_EQ(ReadFile(E.path().string()).find("tamrox"), std::string::npos);
        }
    }
};

TEST_F(IsqlRealTest, FailingStatementGives16WithTheLogKept) {
    MakeDatabase(Dir() + "/data/0001");
    ScopedScriptedUi Ui;
    Ui->answer(mrOk);
    EXPECT_EQ(RunEmbeddedStep(Embedded(0, 2, 0, {"DROP TRIGGER NO_SUCH;"})),
              DBUP_SCRIPT_ERROR);
    // The failing DROP leaves isql's own "Statement failed" text in ErrDataup.txt.
    EXPECT_NE(ReadFile(ErrTxt()).find("Statement failed"), std::string::npos);
    ExpectNoPassword(Dir());
}

TEST_F(IsqlRealTest, VersionOnlyStepsRecordTheirVersionWhateverTheNamesSay) {
    // The folder, operator and PC names all carry "Error" or "failed" and reach the script and the
    // log, yet every step must still pass.
    MakeDatabase(Dir() + "/Error-failed/0001");
    SysDef.OpName = "failed";
    SysDef.PcName = "Error";
    ScopedScriptedUi Ui;
    // The data-set steps that record their version and nothing else, run in list order as the run would
    // (the others need a whole data set).
    std::vector<std::string> Ran;
    const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::DataSet);
    for (std::size_t i = 0; i < List.size(); ++i) {
        // The step list and DatasetStepTable are read with the same index, so the two must list
        // the steps in the same order.
        const TStepRow& Row = DatasetStepTable().at(i);
        // A step counts as version-only when it has a Proc and is Embedded with no hook and no
        // statement fragments in its folder.
        const bool VersionOnly = List[i].Proc && Row.Work == TStepWork::Embedded && !Row.EmbeddedHook &&
                                 ReadStatementFragments(EmbeddedFolder(TDbKind::DataSet, Row.Version)).empty();
        if (!VersionOnly)
            continue;
        Ran.push_back(VersionText(List[i].Major, List[i].Minor1, List[i].Minor2));
        SCOPED_TRACE(Ran.back());
        EXPECT_EQ(List[i].Proc(), DBUP_OK);
    }
    // Running the four steps in order lifts the version from 0.1.5 to 0.4.0.
    EXPECT_EQ(Ran, (std::vector<std::string>{"0.2.0", "0.3.0", "0.3.2", "0.4.0"}));
    EXPECT_EQ(Version(), "0.4.0 2025/01/02 03:04:05");
    // The operator's name reaches the script in the long MEMO form.
    EXPECT_EQ(RunEmbeddedStep(Embedded(0, 4, 0, {}, TMemoForm::Long)), DBUP_OK);
    // The Long form adds the login code, operator name and PC name after the time.
    EXPECT_EQ(Version(), "0.4.0 2025/01/02 03:04:05,1,failed,Error");
    EXPECT_TRUE(Ui->boxes().empty());
    EXPECT_FALSE(fs::exists(ErrTxt()));
    ExpectNoPassword(Dir());
    // The work script's folder is searched as well as the temporary directory.
    ExpectNoPassword(fs::path(WorkScriptPath()).parent_path().string());
}

} // namespace
} // namespace zr::dbupdate::isql_test
