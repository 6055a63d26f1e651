// The error reporter's explanation table and its log records.
#include "data/uAccIBError.h"
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zr;
using namespace zr::uAccFunction;
namespace {

// A missing file reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ExplanationCase {
    int32_t status;
    int32_t sql;
    const char* expected;   // nullptr: the engine's own message in full-width parentheses
};

// GetIBErrorText picks the explanation by status code, and for some codes by SQL code as well:
// 335544788 has text only with -901 and 336330817 only with -902. A code outside the table gives
// one blank. The cases with a null expectation fall in a range that has no fixed text, where the
// engine's own message is wrapped in full-width parentheses.
TEST(GetIBErrorText, TableOfCodes) {
    const ExplanationCase cases[] = {
        {335544321, -802, "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        {335544322, 0, "（データベースキーが無効です）"},
        {335544354, 0, "（データベースキーが無効です）"},
        {335544333, -901, "（isc 内部のソフトウェア一貫性チェック）"},
        {335544335, 0, "（データベースファイルが破損している可能性があります"},
        {335544384, 0, "（内部エラー）"},
        {335544579, 0, "（内部エラー）"},
        {335544415, 0, "（データベースが破損しています）"},
        {335544436, 0, "（SQL エラーコード= <long>）"},
        {335544558, 0, "（ビューまたはテーブルに対する，CHECK 制約<\"\"> に違反しています）"},
        {335544634, 0, "（未知のトークンを指定しました）"},
        {335544665, -803, "（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）"},
        {335544701, 0, "（符号なし16 ビット整数を入力してください）"},
        {335544788, -901, "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）"},
        {335544788, -551, " "},
        {336330817, -902, "（ディレクトリ名・データーベスに全角文字は使用できません。）"},
        {336330817, -901, " "},
        {336330766, 0, "（データベースの上書きはできません。）"},
        // Outside the table: the network error, the gaps between the ranges, codes far away.
        {335544721, -902, " "},
        {335544379, 0, " "},
        {335544385, 0, " "},
        {335544505, 0, " "},
        {335544702, 0, " "},
        {0, 0, " "},
        {-1, 0, " "},
        // Inside the ranges without a fixed text: the engine's own words.
        {335544323, 0, nullptr},
        {335544500, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string got = GetIBErrorText(c.status, c.sql);
        if (c.expected) {
            EXPECT_EQ(got, c.expected);
        } else {
            // The parentheses must enclose some text, not just wrap an empty message.
            ASSERT_GT(got.size(), std::string("（）").size());
            EXPECT_EQ(got.rfind("（", 0), 0u);
            EXPECT_EQ(got.substr(got.size() - std::string("）").size()), "）");
        }
    }
    // The engine's message keeps its parameters as visible markers.
    EXPECT_EQ(GetIBErrorText(335544323, 0), "（file @1 is not a valid database）");
    EXPECT_EQ(GetIBErrorText(335544500, 0), "（database does not use Write-ahead Log）");
}

TEST(IBErrorLog, LinesAsTheLogShowsThem) {
    IBErrorLogHeader h;
    h.time = "2024/03/05 07:08:09";
    h.pcName = "WS01";
    h.opCode = 100001;
    h.hostName = "";
    h.databaseName = "/data/00001/rarev.uvu";
    EXPECT_EQ(IBErrorLogLine1(h), "2024/03/05 07:08:09,WS01,100001,AppVer=,DBName=:/data/00001/rarev.uvu,DataVer=");
    // The network error has the explanation " ": two blanks after the SQL code, then the comma.
    EXPECT_EQ(IBErrorLogLine2("TDM.BackupFDB", 335544721, -902, GetIBErrorText(335544721, -902), "lost"),
              "Error=TDM.BackupFDB [335544721] (-902)  ,lost");
}

// Each report appends its two lines to the .log history and replaces the .txt file with only the
// latest report. Each of the two lines is written in CP932 with a CRLF after it, while a "\n"
// inside a line is kept as it is. No .txt.tmp file may remain afterward.
TEST(IBErrorLog, AppendsHistoryAndReplacesLastReportInCp932WithCrLf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    std::string why;
    ASSERT_TRUE(WriteIBErrorLog(folder, "ErrFbAccess", "一行目,Ａ", "Error=x [1] (2) （説明）,m1", &why)) << why;
    ASSERT_TRUE(WriteIBErrorLog(folder, "ErrFbAccess", "second", "Error=y [3] (4)  ,m2\nmore", &why)) << why;
    const std::string first = zr::cp932::fromUtf8("一行目,Ａ\r\nError=x [1] (2) （説明）,m1\r\n");
    const std::string second = "second\r\nError=y [3] (4)  ,m2\nmore\r\n";
    EXPECT_EQ(readBytes(folder + "/ErrFbAccess.log"), first + second);
    EXPECT_EQ(readBytes(folder + "/ErrFbAccess.txt"), second);
    EXPECT_FALSE(std::filesystem::exists(folder + "/ErrFbAccess.txt.tmp"));
}

// A folder that does not exist gives false rather than an exception, and the reason names both the
// .log and the .txt file.
TEST(IBErrorLog, MissingFolderIsReportedNotThrown) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/no-such-folder";
    std::string why;
    EXPECT_FALSE(WriteIBErrorLog(folder, "ErrFbAccess", "a", "b", &why));
    EXPECT_NE(why.find("ErrFbAccess.log"), std::string::npos);
    EXPECT_NE(why.find("ErrFbAccess.txt"), std::string::npos);
}

// ① exists in CP932 and is kept, while the emoji has no CP932 form and becomes "?".
TEST(IBErrorLog, CharactersOutsideCp932BecomeQuestionMarks) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(WriteIBErrorLog(folder, "E", "①", "a😀b"));
    EXPECT_EQ(readBytes(folder + "/E.txt"), zr::cp932::fromUtf8("①") + "\r\na?b\r\n");
}

} // namespace
