// The failure words of the isql log must come from isql alone: no statement the steps write, embed or
// ship may hold them, or a clean step would fail on its own text (the echoes are left out of the
// test, but a statement isql reports in another form would not be).
#include "common/build_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace zr::dbupdate::sql_lint_test {
namespace {

namespace fs = std::filesystem;

bool HasFailureWord(const std::string& Text) {
    return Text.find("Error") != std::string::npos || Text.find("failed") != std::string::npos;
}

TEST(DbUpdateSqlLint, NoStepTextHoldsAFailureWord) {
    const fs::path Root = fs::path(ZR_SOURCE_DIR) / "src/dbupdate";
    ASSERT_TRUE(fs::is_directory(Root / "dataset"));
    const std::regex Literal(R"("(?:[^"\\\n]|\\.)*")");
    int Files = 0;
    for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
        if (!Entry.is_regular_file())
            continue;
        const fs::path& Path = Entry.path();
        const std::string Rel = fs::relative(Path, Root).string();
        // The step units and whatever SQL lies below the folder: shipped scripts, embedded statements.
        const bool Sql = Path.extension() == ".sql";
        const bool StepUnit = Rel.rfind("system/", 0) == 0 || Rel.rfind("dataset/", 0) == 0 ||
                              Rel.rfind("embedded/", 0) == 0;
        if (!Sql && !StepUnit)
            continue;
        ++Files;
        std::ifstream In(Path, std::ios::binary);
        std::stringstream Text;
        Text << In.rdbuf();
        SCOPED_TRACE(Rel);
        if (Sql) {
            EXPECT_FALSE(HasFailureWord(Text.str()));
            continue;
        }
        const std::string Source = Text.str();
        for (auto It = std::sregex_iterator(Source.begin(), Source.end(), Literal); It != std::sregex_iterator(); ++It)
            EXPECT_FALSE(HasFailureWord(It->str())) << It->str();
    }
    EXPECT_GT(Files, 0);
}

} // namespace
} // namespace zr::dbupdate::sql_lint_test
