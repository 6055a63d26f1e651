// The step tables and what they point at: the embedded statements compiled in exactly as they lie in
// the tree and each folder owned by a step that reads it, the shipped script files converted to CP932
// into the build's script folder, the fragments read in name order, and a step without anything to run.
#include "common/build_dirs.h"
#include "common/data/saved_globals.h"
#include "dbupdate/DbUpdateSteps.h"
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::dbupdate::steps_test {
namespace {

namespace fs = std::filesystem;

// Returns the raw bytes of the file. A file that cannot be opened yields an empty string, so a
// missing built file shows up as a content mismatch.
std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Parent folders are created first, so fragments can be written under folders that do not yet
// exist.
void WriteFile(const fs::path& Path, const std::string& Bytes) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// The lines of a fragment as the reader must give them: line ends gone, blank lines kept.
std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> Lines;
    std::istringstream In(Text);
    // getline splits on LF and a trailing CR is stripped, so CR LF and LF files give the same
    // lines. A last line without an end is still returned, and a final LF adds no extra empty
    // line.
    for (std::string Line; std::getline(In, Line);) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(Line);
    }
    return Lines;
}

// Finds the step whose version, in dotted text, equals Version. It returns nullptr when no row
// matches, which the embedded test reports as a folder without its step.
const TStepRow* RowOf(TDbKind Kind, const std::string& Version) {
    for (const TStepRow& Row : StepTable(Kind))
        if (VersionText(Row.Version.Major, Row.Version.Minor1, Row.Version.Minor2) == Version)
            return &Row;
    return nullptr;
}

// Pairs each database kind with its folder name under embedded/ and in trace labels.
struct KindFolder {
    TDbKind Kind;
    const char* Name;
};
constexpr KindFolder kKinds[] = {{TDbKind::System, "system"}, {TDbKind::DataSet, "dataset"}};

// Every version folder under embedded/<kind> must belong to a step whose work is Embedded. Its
// compiled fragments must match the tree's files name for name and line for line, and must be
// returned in name order. A kind without a folder is skipped.
TEST(DbUpdateStepsTest, EmbeddedStatementsAreCompiledInAsTheyLieInTheTree) {
    const fs::path Root = fs::path(ZR_SOURCE_DIR) / "src/dbupdate/embedded";
    for (const KindFolder& K : kKinds) {
        const fs::path KindRoot = Root / K.Name;
        if (!fs::exists(KindRoot))
            continue;
        for (const auto& Folder : fs::directory_iterator(KindRoot)) {
            const std::string Version = Folder.path().filename().string();
            SCOPED_TRACE(std::string(K.Name) + "/" + Version);
            const TStepRow* Row = RowOf(K.Kind, Version);
            ASSERT_NE(Row, nullptr) << "a folder of statements without its step";
            EXPECT_EQ(Row->Work, TStepWork::Embedded);
            // The maps are keyed by file name, so the comparison does not depend on
            // directory_iterator's unspecified order.
            std::map<std::string, std::vector<std::string>> InTree;
            for (const auto& File : fs::directory_iterator(Folder.path()))
                InTree[File.path().filename().string()] = LinesOf(ReadFile(File.path()));
            std::map<std::string, std::vector<std::string>> Compiled;
            std::vector<std::string> Order;
            for (const TStatementFragment& Fragment : ReadStatementFragments(EmbeddedFolder(K.Kind, Row->Version))) {
                Compiled[Fragment.Name] = Fragment.Lines;
                Order.push_back(Fragment.Name);
            }
            EXPECT_EQ(Compiled, InTree);
            // Order is checked separately, because the maps would compare equal whatever order the
            // fragments came in.
            EXPECT_TRUE(std::is_sorted(Order.begin(), Order.end()));
        }
    }
}

// Each file under src/dbupdate/sql must exist under the build's sql folder at the same relative
// path, with its bytes equal to the UTF-8 source converted to CP932.
TEST(DbUpdateStepsTest, ShippedScriptFilesAreBuiltAsCp932) {
    const fs::path Root = fs::path(ZR_SOURCE_DIR) / "src/dbupdate/sql";
    const fs::path Built = fs::path(ZR_BINARY_DIR) / "sql";
    std::map<std::string, std::vector<std::string>> FilesOfFolder;
    if (fs::exists(Root)) {
        for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
            if (!Entry.is_regular_file())
                continue;
            const fs::path Rel = fs::relative(Entry.path(), Root);
            SCOPED_TRACE(Rel.string());
            EXPECT_EQ(ReadFile(Built / Rel), cp932::fromUtf8(ReadFile(Entry.path())));
            // Files are grouped by their parent folder, which is the run-together version folder
            // such as "1004".
            FilesOfFolder[Rel.parent_path().string()].push_back(Rel.filename().string());
        }
    }
    // Every file a step names is shipped, and the steps name the installation's whole set of files.
    struct Named {
        const KindFolder& Kind;
        std::size_t Files;
    };
    // The counts are the totals of the file names that the Files steps list: 8 for the system
    // database and 185 for the data set. Adding or dropping a named file changes them.
    for (const Named& N : {Named{kKinds[0], 8}, Named{kKinds[1], 185}}) {
        std::size_t Files = 0;
        for (const TStepRow& Row : StepTable(N.Kind.Kind)) {
            if (Row.Work != TStepWork::Files)
                continue;
            // Only the last component of ScriptFileFolder is kept, the numbers folder, so the
            // lookup matches the grouping above whatever SqlFolder holds.
            const std::string Folder = fs::path(ScriptFileFolder(Row.Version.Major, Row.Version.Minor1,
                                                                 Row.Version.Minor2)).filename().string();
            SCOPED_TRACE(std::string(N.Kind.Name) + " " + Folder);
            EXPECT_FALSE(Row.Files.empty());
            Files += Row.Files.size();
            const std::vector<std::string>& Shipped = FilesOfFolder[Folder];
            for (const std::string& File : Row.Files) {
                EXPECT_NE(std::find(Shipped.begin(), Shipped.end(), File), Shipped.end()) << File;
                // The file must also exist in the build's folder, not just in the source tree.
                EXPECT_TRUE(fs::is_regular_file(Built / Folder / File)) << File;
            }
        }
        EXPECT_EQ(Files, N.Files) << N.Kind.Name;
    }
}

// The fragments are written out of name order to show the reader sorts by file name. The middle
// one mixes CR LF with an empty and a spaces-only line, and the first ends without a line end.
TEST(DbUpdateStepsTest, FragmentsAreReadInNameOrderWithTheirLines) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const fs::path Folder = Dir.path().toStdString();
    WriteFile(Folder / "10_last.sql", "COMMIT;\n");
    WriteFile(Folder / "02_body.sql", "SET TERM ^ ;\r\nCREATE TRIGGER T FOR A\r\n\r\nAS BEGIN END ^\r\n  \r\nSET TERM ; ^\r\n");
    WriteFile(Folder / "01_first.sql", "ALTER TABLE A ADD B INTEGER;");
    const std::vector<TStatementFragment> Fragments = ReadStatementFragments(Folder.string());
    ASSERT_EQ(Fragments.size(), 3u);
    EXPECT_EQ(Fragments[0].Name, "01_first.sql");
    EXPECT_EQ(Fragments[0].Lines, std::vector<std::string>{"ALTER TABLE A ADD B INTEGER;"});
    EXPECT_EQ(Fragments[1].Name, "02_body.sql");
    EXPECT_EQ(Fragments[1].Lines, (std::vector<std::string>{"SET TERM ^ ;", "CREATE TRIGGER T FOR A", "",
                                                            "AS BEGIN END ^", "  ", "SET TERM ; ^"}));
    EXPECT_EQ(Fragments[2].Name, "10_last.sql");
    EXPECT_EQ(Fragments[2].Lines, std::vector<std::string>{"COMMIT;"});
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ReadStatementFragments((Folder / "none").string()).empty());
    // Embedded folders are Qt resource paths of the form ":/dbupdate/<kind>/<dotted version>".
    EXPECT_EQ(EmbeddedFolder(TDbKind::System, {0, 3, 1}), ":/dbupdate/system/0.3.1");
    EXPECT_EQ(EmbeddedFolder(TDbKind::DataSet, {11, 1, 0}), ":/dbupdate/dataset/11.1.0");
}

// DbUpdateList and StepTable are index-aligned. An entry has a procedure exactly when its step has
// work. For a step without work, DbUpdateProc must throw runtime_error naming the version.
TEST(DbUpdateStepsTest, StepWithoutWorkHasNoProcedureAndRefusesToRun) {
    test::SavedGlobals Globals;
    for (const KindFolder& K : kKinds) {
        const TArrayDbUpdateListRec List = DbUpdateList(K.Kind);
        ASSERT_EQ(List.size(), StepTable(K.Kind).size());
        for (std::size_t i = 0; i < List.size(); ++i) {
            const TStepRow& Row = StepTable(K.Kind)[i];
            const std::string Version = VersionText(Row.Version.Major, Row.Version.Minor1, Row.Version.Minor2);
            SCOPED_TRACE(std::string(K.Name) + " " + Version);
            // The size assertion above makes index i valid in both lists.
            EXPECT_EQ(static_cast<bool>(List[i].Proc), Row.Work != TStepWork::None);
            if (Row.Work != TStepWork::None)
                continue;
            try {
                DbUpdateProc(K.Kind, i);
                // Reached only when DbUpdateProc returned without throwing.
                ADD_FAILURE() << "ran";
            } catch (const std::runtime_error& E) {
                EXPECT_EQ(std::string(E.what()), "Ver " + Version + "の更新処理がありません。");
            }
        }
    }
}

} // namespace
} // namespace zr::dbupdate::steps_test
