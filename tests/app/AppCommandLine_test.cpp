// The command line: stand-alone, one argument of four fields, too many arguments, and fields that are
// no numbers (the fields read before the bad one keep their values, so the caller still hears the end).
#include "app/AppCommandLine.h"
#include "app/AppEntry.h"

#include <gtest/gtest.h>

namespace zr::app {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    TCommandLine::Kind kind;
    std::int32_t wnd, msg, param;
    std::string file;
    std::string error;   // empty: converted
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
    const Case& c = GetParam();
    const TCommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.kind, c.kind);
    EXPECT_EQ(cl.CallerWnd, c.wnd);
    EXPECT_EQ(cl.CallerMsg, c.msg);
    EXPECT_EQ(cl.CallerParam, c.param);
    EXPECT_EQ(cl.CallerFile, c.file);
    EXPECT_EQ(cl.ConversionError, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        Case{"none", {}, TCommandLine::StandAlone, 0, 0, 0, "", ""},
        Case{"four_fields", {"4194311,1025,7,/tmp/out.xml"}, TCommandLine::Caller, 4194311, 1025, 7, "/tmp/out.xml", ""},
        Case{"three_fields_no_file", {"12,1025,5"}, TCommandLine::Caller, 12, 1025, 5, "", ""},
        Case{"line_break_separates", {"12\n1025\r\n5\r/x.xml"}, TCommandLine::Caller, 12, 1025, 5, "/x.xml", ""},
        Case{"file_cut_at_comma", {"12,1025,5,/a,b.xml"}, TCommandLine::Caller, 12, 1025, 5, "/a", ""},
        Case{"signed_numbers", {"+12,-3,0,f"}, TCommandLine::Caller, 12, -3, 0, "f", ""},
        Case{"path_with_blank", {"12,1,2,/tmp/a b.xml"}, TCommandLine::Caller, 12, 1, 2, "/tmp/a b.xml", ""},
        Case{"two_arguments", {"12,1,2,/tmp/a", "b.xml"}, TCommandLine::TooMany, 0, 0, 0, "", ""},
        Case{"second_field_bad", {"12,abc,7,/x.xml"}, TCommandLine::Caller, 12, 0, 0, "", "'abc' は有効な整数値ではありません"},
        Case{"first_field_bad", {"0x1f,1025,7,/x.xml"}, TCommandLine::Caller, 0, 0, 0, "", "'0x1f' は有効な整数値ではありません"},
        Case{"third_field_missing", {"12,1025"}, TCommandLine::Caller, 12, 1025, 0, "", "'' は有効な整数値ではありません"},
        Case{"trailing_blank_is_no_number", {"12 ,1,2,f"}, TCommandLine::Caller, 0, 0, 0, "", "'12 ' は有効な整数値ではありません"},
        Case{"out_of_range", {"4294967296,1,2,f"}, TCommandLine::Caller, 0, 0, 0, "", "'4294967296' は有効な整数値ではありません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, FieldsOfAnEmptyArgument) {
    EXPECT_TRUE(SplitCommandFields("").empty());
    EXPECT_EQ(SplitCommandFields("a,,b"), (std::vector<std::string>{"a", "", "b"}));
}

// What a person types on a terminal: the usage for --help and -h, the version, and the usage on the
// standard error with status 2 for an option the program does not know; a caller's argument (its window
// id may carry a sign) and more than one argument are no terminal option.
TEST(TerminalOption, AnswersOptionsAloneAndLeavesTheRest) {
    struct Case {
        std::vector<std::string> args;
        bool answered;
        int exitCode;
        bool toError;
        const char* startsWith;
    };
    const Case cases[] = {
        {{"--help"}, true, 0, false, "使い方: "},
        {{"-h"}, true, 0, false, "使い方: "},
        {{"--version"}, true, 0, false, "zarumi_rendo "},
        {{"-x"}, true, 2, true, "zarumi_rendo: 不明なオプションです: -x\n\n使い方: "},
        {{"--frobnicate"}, true, 2, true, "zarumi_rendo: 不明なオプションです: --frobnicate\n\n使い方: "},
        {{"--"}, true, 2, true, "zarumi_rendo: 不明なオプションです: --\n"},
        {{"-5,1025,7,/tmp/x.xml"}, false, 0, false, ""},
        {{"12,1025,7,/tmp/x.xml"}, false, 0, false, ""},
        {{"-"}, false, 0, false, ""},
        {{"--help", "x"}, false, 0, false, ""},
        {{}, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " +" + std::to_string(c.args.size() - 1));
        const auto answer = TerminalOption(c.args);
        ASSERT_EQ(answer.has_value(), c.answered);
        if (!answer)
            continue;
        EXPECT_EQ(answer->ExitCode, c.exitCode);
        EXPECT_EQ(answer->ToStandardError, c.toError);
        EXPECT_EQ(answer->Text.rfind(c.startsWith, 0), 0u) << answer->Text;
    }
}

// The usage names every environment variable the program reads.
TEST(TerminalOption, UsageNamesTheEnvironmentTheProgramReads) {
    const std::string usage = UsageText();
    // The name as a word of its own: blank before, blank or comma after.
    const auto names = [&](const std::string& v) {
        for (std::size_t at = usage.find(" " + v); at != std::string::npos; at = usage.find(" " + v, at + 1)) {
            const char after = at + 1 + v.size() < usage.size() ? usage[at + 1 + v.size()] : '\0';
            if (after == ' ' || after == ',')
                return true;
        }
        return false;
    };
    for (const char* variable :
         {"DISPLAY", "ZARUMI_PROGRAM_DIR", "ZARUMI_DATA_ROOT", "ZARUMI_DOCUMENTS", "ZARUMI_TEMP", "ZARUMI_APPDATA",
          "ZARUMI_REGISTRY", "ZARUMI_MOUNTINFO", "ZARUMI_PDF_PRINTER", "ZARUMI_BOX_JOURNAL", "FIREBIRD",
          "FIREBIRD_LOCK", "ZR_GBAK", "ZR_ISQL", "TEMP", "TMPDIR", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
        SCOPED_TRACE(variable);
        EXPECT_TRUE(names(variable));
    }
}

} // namespace
} // namespace zr::app
