// The update script: its frame, the version records and MEMO forms, shipped script files, the bytes on
// disk, and the quotes of run-time texts.
#include "common/data/saved_globals.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateScript.h"
#include "dbupdate/fixed_script_clock.h"
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace zr::dbupdate::script_test {
namespace {

// Fixture for the script tests. globals_ is declared first, so it is built before and destroyed
// after the clock service and the temporary folder. SetUp puts the system and data folders inside
// that folder and selects stand-alone mode with no host, which the frame tests rely on.
class DbUpdateScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path set below lies inside the temporary folder, so the test stops here if that
        // folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        SysDef.PcName = "PC1";
        SysDef.OpCode = 100000001;
        SysDef.LoginCode = 1;
        SysDef.OpName = "山田";
        // Both folders hang off Dir(), so the expected CONNECT lines can be built from the same
        // temporary path.
        SysDef.SysDir = Dir() + "/sys";
        SysDef.DataDir = Dir() + "/data";
        // An empty host together with cmStandAlone gives a CONNECT path with no "host:" prefix.
        SysDef.HostName = "";
        ConnectMode = cmStandAlone;
    }
    std::string Dir() const { return dir_.path().toStdString(); }
    // Binary mode writes the bytes with no line-end translation. The stream is a temporary, so the
    // file is closed at the end of the statement, before any test reads it.
    void WriteFile(const std::string& Path, const std::string& Bytes) {
        std::ofstream(Path, std::ios::binary) << Bytes;
    }

    test::SavedGlobals globals_;
    // Installs FixedScriptClock as the TScriptClock for the fixture's lifetime. Every expected
    // header time and memo time in these tests comes from it.
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
    QTemporaryDir dir_;
};

// Each case expects exactly three frame lines: the time/workstation/operator-code comment, an
// empty line, and the CONNECT. SET NAMES is added only when SetNames is true, whichever database
// kind is chosen.
TEST_F(DbUpdateScriptTest, FrameNamesTimeWorkstationOperatorAndDatabase) {
    struct Case {
        const char* Name;
        byte Mode;
        std::string Host;
        TDbKind Kind;
        bool SetNames;
        std::string Connect;
    };
    const std::vector<Case> Cases = {
        {"data set stand-alone", cmStandAlone, "", TDbKind::DataSet, false, "CONNECT '" + Dir() + "/data/rarev.uvu';"},
        {"data set client/server", cmClientServer, "srv", TDbKind::DataSet, false,
         "CONNECT 'srv:" + Dir() + "/data/rarev.uvu';"},
        {"system stand-alone", cmStandAlone, "", TDbKind::System, true, "CONNECT '" + Dir() + "/sys/vqaccdef.fdb';"},
        {"system client/server", cmClientServer, "srv", TDbKind::System, true,
         "CONNECT 'srv:" + Dir() + "/sys/vqaccdef.fdb';"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The mode and the host decide the CONNECT form. A client/server host "srv" turns the path
        // into "srv:<path>".
        ConnectMode = C.Mode;
        SysDef.HostName = C.Host;
        // Credentials are set on purpose, so that the last two checks can prove the encoded script
        // carries neither the user nor the password.
        SysDef.DbUser = "SYSDBA";
        SysDef.DbPassword = "secret-pw";
        const TUpdateScript Script(C.Kind, C.SetNames);
        // "PC1" and 100000001 are the PcName and OpCode set in SetUp, and the time is the fixed
        // clock's.
        std::vector<std::string> Expected = {"/* 2025/01/02 03:04:05,PC1,100000001 */", "", C.Connect};
        if (C.SetNames)
            Expected.push_back("SET NAMES SJIS_0208;");
        EXPECT_EQ(Script.Lines(), Expected);
        // The check runs on Bytes(), the encoded output, so the credentials cannot reach the file
        // by any path.
        EXPECT_EQ(Script.Bytes().find("secret-pw"), std::string::npos);
        EXPECT_EQ(Script.Bytes().find("SYSDBA"), std::string::npos);
    }
}

// A single quote in the data folder and one in the operator name must each reach the SQL doubled,
// in the CONNECT line and in the memo.
TEST_F(DbUpdateScriptTest, QuotesOfRunTimeTextsAreDoubled) {
    SysDef.DataDir = Dir() + "/o'k";
    SysDef.OpName = "O'Neil";
    TUpdateScript Script(TDbKind::DataSet, false);
    // The long memo form joins the clock time, login code 1, the operator name and the PC name
    // with commas, as the UPDATE line below shows.
    Script.AddVersionRecord(10, 0, 1, TMemoForm::Long);
    EXPECT_EQ(Script.Lines()[2], "CONNECT '" + Dir() + "/o''k/rarev.uvu';");
    EXPECT_EQ(Script.Lines()[3],
              "UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=1,MEMO='2025/01/02 03:04:05,1,O''Neil,PC1'");
    // SqlQuoted doubles every quote on its own, with no collapsing. An input holding three quotes
    // comes back with six, and text without quotes is returned unchanged.
    EXPECT_EQ(SqlQuoted("''a'"), "''''a''");
    EXPECT_EQ(SqlQuoted("none"), "none");
}

// The system database inserts a new VERSION row, while the data set updates the single ACCVERSION
// row REC=1. TwoLines only splits the system INSERT before VALUES; the data set's WHERE always
// stands on its own line.
TEST_F(DbUpdateScriptTest, VersionRecordsOfBothDatabases) {
    struct Case {
        const char* Name;
        TDbKind Kind;
        bool TwoLines;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> Cases = {
        {"system", TDbKind::System, false,
         {"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO) VALUES(7,0,4,'2025/01/02 03:04:05');"}},
        {"system in two lines", TDbKind::System, true,
         {"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)", "VALUES(7,0,4,'2025/01/02 03:04:05');"}},
        {"data set", TDbKind::DataSet, false,
         {"UPDATE ACCVERSION SET MAJOR=7,MINOR1=0,MINOR2=4,MEMO='2025/01/02 03:04:05'", "WHERE REC=1;"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TUpdateScript Script(C.Kind, false);
        Script.AddVersionRecord(7, 0, 4, TMemoForm::DateTime, C.TwoLines);
        const std::vector<std::string> Tail(Script.Lines().begin() + 3, Script.Lines().end());
        EXPECT_EQ(Tail, C.Lines);
    }
}

// The fixed forms cut at 127 bytes and never split a two-byte character. LongFixed pads to exactly
// 127 bytes, while LongFixedTrimmed drops the padding. The Long form is never cut.
TEST_F(DbUpdateScriptTest, MemoFormsCutAt127BytesWithoutSplittingACharacter) {
    const std::string Head = "2025/01/02 03:04:05,1,";
    // Head is 22 bytes; ",PC1" follows the name.
    struct Case {
        const char* Name;
        std::string OpName;
        TMemoForm Form;
        std::string Memo;
    };
    const std::string Short = "山田";
    // Gives 22 + 120 + 4 = 146 bytes in the long form. The fixed forms keep the first 127, which
    // ends inside the name and loses ",PC1". Because byte 127 is 'n', trimming changes nothing.
    const std::string LongAscii(120, 'n');
    // 104 ASCII bytes put the two-byte "漢" on bytes 127 and 128 of the long form.
    const std::string Straddle = std::string(104, 'a') + "漢字";
    // Short name worked through: 22 bytes of head, 4 of name and 4 of ",PC1" give 30, so LongFixed
    // adds 97 spaces. For Straddle, 126 bytes come before the character on the cut, so it is
    // dropped: the padded form adds one space and the trimmed form stays at 126.
    const std::vector<Case> Cases = {
        {"date-time", Short, TMemoForm::DateTime, "2025/01/02 03:04:05"},
        {"long, uncut", LongAscii, TMemoForm::Long, Head + LongAscii + ",PC1"},
        {"short, padded", Short, TMemoForm::LongFixed, Head + Short + ",PC1" + std::string(127 - 30, ' ')},
        {"short, trimmed", Short, TMemoForm::LongFixedTrimmed, Head + Short + ",PC1"},
        {"long, cut", LongAscii, TMemoForm::LongFixed, (Head + LongAscii).substr(0, 127)},
        {"long, cut and trimmed", LongAscii, TMemoForm::LongFixedTrimmed, (Head + LongAscii).substr(0, 127)},
        {"character on the cut, padded", Straddle, TMemoForm::LongFixed, Head + std::string(104, 'a') + " "},
        {"character on the cut, trimmed", Straddle, TMemoForm::LongFixedTrimmed, Head + std::string(104, 'a')},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SysDef.OpName = C.OpName;
        const std::string Memo = MemoText(C.Form);
        EXPECT_EQ(Memo, C.Memo);
        // Only LongFixed promises the full 127 bytes; the trimmed form may be shorter.
        if (C.Form == TMemoForm::LongFixed) {
            EXPECT_EQ(cp932::byteLength(Memo), 127u);
        }
    }
}

// Bytes() ends every line with CR LF, including the last, and encodes the text as CP932. The
// full-width characters in the SELECT must therefore come out as the two-byte CP932 sequences, not
// as UTF-8.
TEST_F(DbUpdateScriptTest, BytesAreCp932WithCrLf) {
    TUpdateScript Script(TDbKind::DataSet, false);
    Script.Add("SELECT '－～' FROM RDB$DATABASE;");
    Script.Add("EXIT;");
    const std::string Bytes = Script.Bytes();
    const std::string Expected = "/* 2025/01/02 03:04:05,PC1,100000001 */\r\n\r\nCONNECT '" + Dir() +
                                 "/data/rarev.uvu';\r\nSELECT '\x81\x7C\x81\x60' FROM RDB$DATABASE;\r\nEXIT;\r\n";
    EXPECT_EQ(Bytes, Expected);
    // Save writes to WorkScriptPath(). Reading the file back in binary must give exactly Bytes(),
    // so nothing converts line ends or encoding on the way to disk.
    Script.Save();
    std::ifstream In(WorkScriptPath(), std::ios::binary);
    const std::string OnDisk((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(OnDisk, Expected);
}

// The folder under SqlFolder is the three numbers run together, with no separator. For example,
// 10,0,4 gives "1004" and 11,1,0 gives "1110".
TEST_F(DbUpdateScriptTest, ScriptFileFoldersRunTheNumbersTogether) {
    SysDef.SqlFolder = "/inst/sql";
    struct Case {
        std::int32_t Major, Minor1, Minor2;
        std::string Folder;
    };
    const std::vector<Case> Cases = {
        {7, 0, 0, "/inst/sql/700"}, {10, 0, 4, "/inst/sql/1004"}, {11, 1, 0, "/inst/sql/1110"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Folder);
        EXPECT_EQ(ScriptFileFolder(C.Major, C.Minor1, C.Minor2), C.Folder);
    }
}

TEST_F(DbUpdateScriptTest, ScriptFileLinesDropOnlyEmptyLines) {
    const std::string Path = Dir() + "/vqzup01.sql";
    // CP932 on disk; CR LF and bare LF ends, a blank-only line, an empty last line without an end.
    WriteFile(Path, "ALTER TABLE A\r\n\r\n   \r\n  ADD B \x8A\xBF\x8E\x9A;\n\n\tCOMMIT;\r\n");
    TUpdateScript Script(TDbKind::DataSet, false);
    ASSERT_TRUE(Script.AddScriptFile(Path));
    // The three frame lines are skipped, leaving only the file's four kept lines.
    const std::vector<std::string> Tail(Script.Lines().begin() + 3, Script.Lines().end());
    EXPECT_EQ(Tail, (std::vector<std::string>{"ALTER TABLE A", "   ", "  ADD B 漢字;", "\tCOMMIT;"}));
    // A missing file returns false and adds nothing, so the count stays 3 frame lines plus 4 file
    // lines, 7 in all.
    EXPECT_FALSE(Script.AddScriptFile(Dir() + "/missing.sql"));
    EXPECT_EQ(Script.Lines().size(), 7u);
}

} // namespace
} // namespace zr::dbupdate::script_test
