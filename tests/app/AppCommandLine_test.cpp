// The command line: stand-alone, one argument of four fields, too many arguments, and fields that are
// no numbers (the fields read before the bad one keep their values, so the caller still hears the end).
#include "app/AppCommandLine.h"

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

} // namespace
} // namespace zr::app
