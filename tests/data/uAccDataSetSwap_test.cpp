// Write safety of a data set's folder: the work names, new content taking a target's place (files and
// folders), folders retired, intent files, and the settlement of every kind of leftover a killed process
// can leave.
#include "data/uAccDataSetSwap.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::dataswap {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so a case can name a file deep inside a work folder.
void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted, so comparisons do not depend on the order the directory is listed in.
std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DataSetSwapTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder that is removed with the fixture.
    QTemporaryDir tmp;
    std::string dir() const { return tmp.path().toStdString(); }
};

TEST(DataSetSwapNames, WorkNamesAreHiddenSiblingsAndAreKnownAgain) {
    const std::string pid = std::to_string(::getpid());
    // Each kind of work name lies beside its target in the same parent. It starts with a dot and
    // the target's name, contains the process id followed by "-", and parses back to the same kind
    // and target.
    for (WorkKind kind : {WorkKind::New, WorkKind::Old, WorkKind::Del}) {
        const fs::path name = WorkName("/r/data/0001", kind);
        EXPECT_EQ(name.parent_path(), "/r/data");
        const std::string file = name.filename().string();
        EXPECT_EQ(file.rfind(".0001.", 0), 0u) << file;
        EXPECT_NE(file.find(pid + "-"), std::string::npos) << file;
        const auto parsed = ParseWorkName(file);
        ASSERT_TRUE(parsed) << file;
        EXPECT_EQ(parsed->Kind, kind);
        EXPECT_EQ(parsed->TargetName, "0001");
    }
    // Two calls with the same target and kind give different names.
    EXPECT_NE(WorkName("/r/x", WorkKind::New), WorkName("/r/x", WorkKind::New));
    struct Case {
        const char* name;
        bool work;
    };
    // A work name needs the leading dot, a target name, a kind, and two numbers joined by "-".
    // Without the dot, with a non-numeric first number, with the second number missing, or with an
    // empty target, it is rejected; the status and intent files are not work names.
    for (const Case& c : {Case{".rarev.uvu.new-12-3", true}, Case{".a.b.old-1-1", true}, Case{".001.del-99-7", true},
                          Case{"rarev.uvu.new-12-3", false}, Case{".rarev.uvu.new-x-3", false},
                          Case{".rarev.uvu.new-12", false}, Case{".new-1-1", false}, Case{"vqacc.ini", false},
                          Case{".restore-members.intent", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseWorkName(c.name).has_value(), c.work);
    }
}

TEST_F(DataSetSwapTest, NewContentTakesThePlaceOfAFileOrAFolderOnlyWhenCommitted) {
    struct Case {
        const char* label;
        bool folder;
        bool targetThere;
        bool commit;
    };
    for (const Case& c : {Case{"file committed", false, true, true}, Case{"file abandoned", false, true, false},
                          Case{"folder committed", true, true, true}, Case{"folder abandoned", true, true, false},
                          Case{"new folder", true, false, true}, Case{"new file", false, false, true}}) {
        SCOPED_TRACE(c.label);
        const std::string parent = dir() + "/" + c.label;
        fs::create_directories(parent);
        const std::string target = parent + "/target";
        const std::string oldFile = c.folder ? target + "/rarev.uvu" : target;
        if (c.targetThere)
            write(oldFile, "old");
        {
            // Until Commit, new content is written at a work path that does not exist yet. Leaving
            // the scope either puts it in the target's place or discards it.
            TNewContent fresh(target);
            EXPECT_FALSE(fs::exists(fresh.Path()));
            const std::string newFile = c.folder ? fresh.Path() + "/rarev.uvu" : fresh.Path();
            write(newFile, "new");
            if (c.commit)
                fresh.Commit();
        }
        if (c.commit || c.targetThere)
            EXPECT_EQ(read(oldFile), c.commit ? "new" : "old");
        else
            EXPECT_FALSE(fs::exists(target));
        // Nothing but the target is left in the parent.
        EXPECT_EQ(names(parent), (c.commit || c.targetThere) ? std::vector<std::string>{"target"}
                                                             : std::vector<std::string>{});
    }
}

TEST_F(DataSetSwapTest, ARetiredFolderIsGoneAtOnce) {
    write(dir() + "/0001/002/rarev.uvu", "member");
    write(dir() + "/0001/rarev.uvu", "set");
    // Retiring removes the folder at once and returns true; a folder that does not exist also
    // returns true.
    EXPECT_TRUE(RetireFolder(dir() + "/0001/002"));
    EXPECT_EQ(names(dir() + "/0001"), std::vector<std::string>{"rarev.uvu"});
    EXPECT_TRUE(RetireFolder(dir() + "/0001/nothing"));
}

TEST_F(DataSetSwapTest, IntentsAreWholeOrAbsent) {
    EXPECT_FALSE(ReadMembersIntent(dir()));
    TMembersIntent intent{"別会社株式会社", 5, {dir() + "/001", dir() + "/002"}};
    // The intent is one file under kMembersIntent, and it reads back with the same company, entry
    // and members.
    WriteMembersIntent(dir(), intent);
    EXPECT_EQ(names(dir()), std::vector<std::string>{kMembersIntent});
    const auto back = ReadMembersIntent(dir());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Shougou, intent.Shougou);
    EXPECT_EQ(back->Rec, 5);
    EXPECT_EQ(back->Members, intent.Members);
    // A file that names no company and entry is no intent.
    write(dir() + "/" + kMembersIntent, "REC=5\n");
    EXPECT_FALSE(ReadMembersIntent(dir()));
    DropIntent(dir(), kMembersIntent);
    EXPECT_TRUE(names(dir()).empty());
}

// Each case lays out what a killed process could leave behind. Settlement restores old content
// whose target is missing and drops old content that has a target beside it. It drops uncommitted
// new content and retired folders, and keeps hidden files that are not work names.
TEST_F(DataSetSwapTest, SettlementPutsBackOrRemovesEachKindOfLeftover) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;   // relative path, content
        std::map<std::string, std::string> after;                 // relative path, content
    };
    const std::vector<Case> cases = {
        {"target missing beside its old content",
         {{".rarev.uvu.old-1-1", "old"}, {".rarev.uvu.new-1-2", "new"}},
         {{"rarev.uvu", "old"}}},
        {"folder missing beside its old content",
         {{".001.old-1-1/rarev.uvu", "old member"}},
         {{"001/rarev.uvu", "old member"}}},
        {"old content beside its target", {{"rarev.uvu", "new"}, {".rarev.uvu.old-1-1", "old"}}, {{"rarev.uvu", "new"}}},
        {"new content never committed", {{"rarev.uvu", "old"}, {".rarev.uvu.new-9-9", "half"}}, {{"rarev.uvu", "old"}}},
        {"retired folder", {{"rarev.uvu", "set"}, {".002.del-3-4/rarev.uvu", "member"}}, {{"rarev.uvu", "set"}}},
        {"nothing to settle", {{"rarev.uvu", "set"}, {".hidden", "kept"}}, {{"rarev.uvu", "set"}, {".hidden", "kept"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = dir() + "/" + c.label;
        fs::create_directories(folder);
        for (const auto& [path, text] : c.files)
            write(folder + "/" + path, text);
        SettleFolder(folder);
        std::map<std::string, std::string> after;
        // Only regular files are compared, with their contents.
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                after[fs::relative(e.path(), folder).string()] = read(e.path().string());
        EXPECT_EQ(after, c.after);
    }
}

} // namespace
} // namespace zr::dataswap
