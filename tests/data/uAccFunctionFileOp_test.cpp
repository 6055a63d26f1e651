#include "data/uAccFunctionFileOp.h"

#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/uiservice_double.h"

#include "common/one_box.h"
#include "data/uAccFunctionFileOp_testfiles.h"
#include "data/without_root.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zr;
using namespace zr::uAccFunction;
namespace fs = std::filesystem;

using zr::test::readAll;
using zr::test::writeAll;

namespace {

// Every entry below a folder with its content ("name" for folders), to compare whole trees.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = e.is_directory() ? "<dir>" : readAll(e.path());
    return out;
}

class FileOpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = fs::path(dir.path().toStdString());
        dataRoot = base / "zarumi-rendo";
        fs::create_directories(dataRoot / "data" / "0001");
        writeAll(dataRoot / "data" / "0001" / "rarev.uvu", "database");
        rootEnv.emplace("ZARUMI_DATA_ROOT", dataRoot.string());
    }
    void TearDown() override {
        rootEnv.reset();
    }
    // Source tree used by the copy cases.
    fs::path makeSource() {
        const fs::path src = base / "src";
        writeAll(src / "rarev.uvu", "db");
        writeAll(src / "vqacc.ini", "ini");
        writeAll(src / "001" / "rarev.uvu", "member");
        return src;
    }

    QTemporaryDir dir;
    fs::path base, dataRoot;
    std::optional<test::ScopedEnv> rootEnv;
    ScriptedUiService boxes;
    ScopedService<UiService> boxesInForce{boxes};
};

TEST_F(FileOpTest, GuardRefusesRootsAndSystemFoldersWithTheBoxEvenWhenSilent) {
    // What a request answered: "refused" or "done", then each box as "<type>:<text>".
    auto answer = [&](const std::string& path, int operation, const char* newName) {
        boxes.clear();
        boxes.answer(mrOk);
        std::string said = SafeFileOperation(path, operation, 0, 0, newName) ? "done" : "refused";
        for (const auto& box : boxes.boxes())
            said += "|" + std::to_string(static_cast<int>(box.type)) + ":" + box.text;
        return said;
    };
    auto refusal = [](const std::string& path, const char* verb) {
        return "refused|" + std::to_string(static_cast<int>(MsgDlgType::Error)) + ":ルート・システムディレクトリは、" +
               verb + "できません。<" + path + "> \r";
    };
    // The machine's own folders are asked for by a copy of this process that cannot touch them.
    const std::string system[] = {"", "  ", "/", "/usr", "/home/", "/./", "/usr/bin/..", "/usr/../", "/tmp",
                                  paths::homeDir(), "/home/*"};
    for (const auto& path : system)
        EXPECT_EQ(test::AnswerWithoutRoot([&] { return answer(path, FO_DELETE, ""); }), refusal(path, "削除")) << path;
    EXPECT_EQ(test::AnswerWithoutRoot([&] { return answer("/usr", FO_RENAME, "usr2"); }), refusal("/usr", "変更"));
    const std::string rootName = dataRoot.filename().string();
    for (const auto& path : {dataRoot.string(), dataRoot.string() + "/", dataRoot.string() + "/../" + rootName})
        EXPECT_EQ(answer(path, FO_DELETE, ""), refusal(path, "削除")) << path;
    EXPECT_TRUE(fs::exists(dataRoot / "data" / "0001" / "rarev.uvu"));

    // The data set's folder below the data root is an ordinary folder.
    boxes.clear();
    EXPECT_TRUE(SafeFileOperation((dataRoot / "data" / "0001").string(), FO_DELETE, 0, 0));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(fs::exists(dataRoot / "data" / "0001"));
    EXPECT_TRUE(fs::exists(dataRoot / "data"));
}

// The guard judges the folder a path leads to, not its spelling: a link to the data root's parent or
// to the home folder names a protected folder as surely as its own path does.
TEST_F(FileOpTest, GuardSeesThroughSymbolicLinksAndRefusesWhatCannotBeResolved) {
    const fs::path home = base / "home" / "user";
    writeAll(home / "books.txt", "client books");
    test::ScopedEnv homeEnv("HOME", home.string());
    fs::create_directories(base / "links");
    fs::create_directory_symlink(base, base / "links" / "parent");
    fs::create_directory_symlink(home, base / "links" / "home");
    fs::create_directory_symlink(base / "links" / "loop2", base / "links" / "loop1");
    fs::create_directory_symlink(base / "links" / "loop1", base / "links" / "loop2");
    const std::string rootName = dataRoot.filename().string();
    const std::string refused[] = {
        (base / "links" / "parent" / rootName).string(),
        (base / "links" / "parent" / rootName / "").string(),
        (base / "links" / "parent" / "." / rootName).string(),
        (base / "links" / "home").string(),
        (base / "links" / "home" / "*").string(),
        (base / "links" / "loop1").string(),
        (base / "links" / "loop1" / "x").string(),
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        boxes.clear();
        boxes.answer(mrOk);
        EXPECT_FALSE(SafeFileOperation(path, FO_DELETE, 0, 0));
        ASSERT_TRUE(IsOneBox(boxes, {.type = MsgDlgType::Error}));
        EXPECT_EQ(boxes.boxes()[0].text, "ルート・システムディレクトリは、削除できません。<" + path + "> \r");
        if (path.find('*') == std::string::npos) {
            EXPECT_FALSE(IsOperableFolder(path));
        }
    }
    EXPECT_EQ(readAll(dataRoot / "data" / "0001" / "rarev.uvu"), "database");
    EXPECT_EQ(readAll(home / "books.txt"), "client books");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(base / "links" / "home")));

    // Copies and moves are judged the same way.
    boxes.clear();
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove((base / "links" / "home").string(), (base / "elsewhere").string(), FO_MOVE));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(readAll(home / "books.txt"), "client books");

    // A folder below the data root reached through the same link is an ordinary folder.
    boxes.clear();
    EXPECT_TRUE(SafeFileOperation((base / "links" / "parent" / rootName / "data" / "0001").string(), FO_DELETE, 0, 0));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(fs::exists(dataRoot / "data" / "0001"));
    EXPECT_TRUE(fs::exists(dataRoot / "data"));
}

// A pattern is judged by its folder and by every entry it expands to: one protected entry among its
// matches, reached by name or through a link, refuses the whole delete, move or copy before anything
// is touched; the contents of an ordinary folder go.
TEST_F(FileOpTest, PatternsAreJudgedByEveryEntryTheyName) {
    writeAll(base / "other" / "keep.txt", "other");
    writeAll(base / "mixed" / "a.txt", "a");
    writeAll(base / "mixed" / "b.txt", "b");
    fs::create_directory_symlink(dataRoot, base / "mixed" / "r");
    fs::create_directories(base / "links");
    fs::create_directory_symlink(base, base / "links" / "parent");
    fs::create_directory_symlink(dataRoot, base / "links" / "root");
    const std::map<std::string, std::string> before = tree(base);
    struct Case {
        const char* name;
        std::string pattern;
    } refused[] = {
        {"<parent>/*: the data root among the matches", (base / "*").string()},
        {"<alias>/*: the parent reached through a link", (base / "links" / "parent" / "*").string()},
        {"<root>/*: the data root's contents", (dataRoot / "*").string()},
        {"a pattern through a link to a protected folder", (base / "links" / "root" / "*").string()},
        {"one match a link to a protected folder", (base / "mixed" / "*").string()},
        {"a name pattern that matches the data root", (base / "zarumi-*").string()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        for (const int kind : {FO_DELETE, FO_MOVE, FO_COPY}) {
            boxes.clear();
            boxes.answer(mrOk);
            const bool done = kind == FO_DELETE ? SafeFileOperation(c.pattern, kind, 0, 1)
                                                : SafeFolderCopyMove(c.pattern, (base / "target").string(), kind);
            EXPECT_FALSE(done) << kind;
            ASSERT_TRUE(IsOneBox(boxes, {.type = MsgDlgType::Error})) << kind;
            EXPECT_EQ(tree(base), before) << kind;
        }
    }

    EXPECT_TRUE(SafeFileOperation((base / "other" / "*").string(), FO_DELETE, 0, 1));
    EXPECT_TRUE(fs::is_empty(base / "other"));
    fs::remove(base / "mixed" / "r");
    EXPECT_TRUE(SafeFileOperation((base / "mixed" / "*").string(), FO_DELETE, 0, 1));
    EXPECT_TRUE(fs::is_empty(base / "mixed"));
    EXPECT_EQ(readAll(dataRoot / "data" / "0001" / "rarev.uvu"), "database");
}

TEST_F(FileOpTest, RefusalShowsACommaPathOnSeveralLines) {
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFileOperation("/usr/../", FO_DELETE, 0, 1));
    boxes.clear();
    boxes.answer(mrOk);
    const std::string root = dataRoot.string() + "/a,b/..";
    EXPECT_FALSE(SafeFileOperation(root, FO_DELETE, 0, 0));
    EXPECT_EQ(boxes.boxes().at(0).text,
              "ルート・システムディレクトリは、削除できません。<" + dataRoot.string() + "/a\rb/..> \r");
}

TEST_F(FileOpTest, MountPointsAreRootsToo) {
    const std::string info = (base / "mountinfo").string();
    writeAll(info, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:40 / " + (base / "share").string() +
                       " rw - cifs //srv/share rw\n");
    netdrive::setMountInfoPath(info);
    netdrive::driveTable().set('Q', (base / "q").string());
    fs::create_directories(base / "share");
    fs::create_directories(base / "q");
    EXPECT_FALSE(IsOperableFolder((base / "share").string()));
    EXPECT_FALSE(IsOperableFolder((base / "q/").string()));
    EXPECT_TRUE(IsOperableFolder((base / "share" / "sv0001").string()));
    netdrive::setMountInfoPath("");
    netdrive::driveTable().clear();
}

TEST_F(FileOpTest, OtherKindsAreNotServed) {
    EXPECT_FALSE(SafeFileOperation((dataRoot / "data").string(), FO_COPY, 0, 1));
    EXPECT_FALSE(SafeFolderCopyMove((dataRoot / "data").string(), (base / "x").string(), FO_DELETE));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(fs::exists(dataRoot / "data" / "0001"));
}

TEST_F(FileOpTest, DeleteFilesPatternsAndMissingPaths) {
    writeAll(base / "w" / "a.ini", "1");
    writeAll(base / "w" / "b.ini", "2");
    writeAll(base / "w" / "c.uvu", "3");
    EXPECT_TRUE(SafeFileOperation((base / "w" / "*.ini").string(), FO_DELETE, 0, 1));
    EXPECT_EQ(tree(base / "w"), (std::map<std::string, std::string>{{"c.uvu", "3"}}));
    EXPECT_TRUE(SafeFileOperation((base / "w" / "c.uvu").string(), FO_DELETE, 0, 1));
    EXPECT_TRUE(tree(base / "w").empty());

    // A missing path fails; the box comes only when errors are to be shown.
    EXPECT_FALSE(SafeFileOperation((base / "none").string(), FO_DELETE, 0, 0));
    EXPECT_TRUE(boxes.boxes().empty());
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFileOperation((base / "none").string(), FO_DELETE, 0, 1));
    ASSERT_TRUE(IsOneBox(boxes, {}));
    EXPECT_EQ(boxes.boxes()[0].text.rfind("削除できませんでした。<" + (base / "none").string() + ">\r", 0), 0u);
}

TEST_F(FileOpTest, DeleteWithRecycleMovesToTheTrash) {
    test::ScopedEnv xdg("XDG_DATA_HOME", (base / "xdg").string());
    fs::create_directories(base / "xdg");
    writeAll(base / "gone" / "rarev.uvu", "db");
    EXPECT_TRUE(SafeFileOperation((base / "gone").string(), FO_DELETE, 1, 1));
    EXPECT_FALSE(fs::exists(base / "gone"));
    EXPECT_EQ(readAll(base / "xdg" / "Trash" / "files" / "gone" / "rarev.uvu"), "db");
}

// A trash that cannot be made (its folder would have to be where a file is) takes nothing: the entry
// stays where it was and the delete fails, and nothing of it lands in the working folder, where the
// move to a trash without a place would put it ("files/", "info/").
TEST_F(FileOpTest, DeleteWithRecycleAndNoUsableTrashLeavesTheEntryWhereItWas) {
    const fs::path work = base / "work";
    fs::create_directories(work);
    const fs::path was = fs::current_path();
    fs::current_path(work);
    writeAll(base / "xdg", "a file");
    fs::create_directories(base / "home");
    test::ScopedEnv home("HOME", (base / "home").string());   // the home trash is the one to take it
    test::ScopedEnv xdg("XDG_DATA_HOME", (base / "xdg").string());
    writeAll(base / "kept" / "rarev.uvu", "db");
    const bool deleted = SafeFileOperation((base / "kept").string(), FO_DELETE, 1, 0);
    fs::current_path(was);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(readAll(base / "kept" / "rarev.uvu"), "db");
    EXPECT_TRUE(fs::is_empty(work)) << "something landed in the working folder";
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FileOpTest, RenameTakesANewName) {
    writeAll(base / "r" / "f.txt", "x");
    EXPECT_FALSE(SafeFileOperation((base / "r").string(), FO_RENAME, 0, 0));
    EXPECT_TRUE(SafeFileOperation((base / "r").string(), FO_RENAME, 0, 0, "r2"));
    EXPECT_EQ(readAll(base / "r2" / "f.txt"), "x");
}

TEST_F(FileOpTest, CopyIntoExistingFolderIntoNewFolderAndContents) {
    const fs::path src = makeSource();
    const auto original = tree(src);

    fs::create_directories(base / "existing");
    EXPECT_TRUE(SafeFolderCopyMove(src.string(), (base / "existing").string(), FO_COPY));
    EXPECT_EQ(tree(base / "existing" / "src"), original);  // the folder goes inside

    EXPECT_TRUE(SafeFolderCopyMove(src.string(), (base / "fresh").string(), FO_COPY));
    EXPECT_EQ(tree(base / "fresh"), original);  // the folder becomes the new one
    EXPECT_TRUE(SafeFolderCopyMove(src.string(), (base / "deep" / "er" / "copy").string(), FO_COPY));
    EXPECT_EQ(tree(base / "deep" / "er" / "copy"), original);  // missing folders on the way are made

    EXPECT_TRUE(SafeFolderCopyMove((src / "*").string(), (base / "contents" / "x").string(), FO_COPY));
    EXPECT_EQ(tree(base / "contents" / "x"), original);  // its contents, the target made first

    // A single file into a folder, then over an older copy of itself.
    fs::create_directories(base / "member");
    EXPECT_TRUE(SafeFolderCopyMove((src / "rarev.uvu").string(), (base / "member").string(), FO_COPY));
    EXPECT_EQ(readAll(base / "member" / "rarev.uvu"), "db");
    writeAll(src / "rarev.uvu", "db v2");
    EXPECT_TRUE(SafeFolderCopyMove((src / "rarev.uvu").string(), (base / "member").string(), FO_COPY));
    EXPECT_EQ(readAll(base / "member" / "rarev.uvu"), "db v2");

    EXPECT_TRUE(boxes.boxes().empty());
    for (auto& e : fs::recursive_directory_iterator(base))
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();  // no temporaries left
}

TEST_F(FileOpTest, FailedCopyReturnsFalseAndLeavesSourceAndTargetAlone) {
    const fs::path src = makeSource();
    const auto original = tree(src);

    // A new target whose last file cannot be written: nothing of it appears.
    writeAll(base / "blocked", "a file where a folder must be made");
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove(src.string(), (base / "blocked" / "sub").string(), FO_COPY));
    EXPECT_EQ(readAll(base / "blocked"), "a file where a folder must be made");

    // Merging into an existing folder where a folder stands in the way of a file.
    fs::create_directories(base / "merge" / "src" / "vqacc.ini");
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove(src.string(), (base / "merge").string(), FO_COPY));

    // A folder into itself.
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove(src.string(), (src / "001").string(), FO_COPY));
    EXPECT_EQ(boxes.boxes().back().text.find("コピー先がコピー元のフォルダの中にあります。") != std::string::npos, true);

    // A missing source.
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove((base / "none").string(), (base / "t").string(), FO_COPY));
    EXPECT_FALSE(fs::exists(base / "t"));

    EXPECT_EQ(boxes.boxes().size(), 4u);
    for (auto& b : boxes.boxes()) EXPECT_EQ(b.type, MsgDlgType::Error);
    EXPECT_EQ(tree(src), original);

    // The guard on either side.
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove(src.string(), "/", FO_COPY));
    EXPECT_EQ(boxes.boxes().back().text, "指定ディレクトリ[" + src.string() + "->/]の複写・移動はできません。 \r");
}

TEST_F(FileOpTest, MoveDeletesTheSourceOnlyAfterEverythingArrived) {
    const fs::path src = makeSource();
    const auto original = tree(src);
    EXPECT_TRUE(SafeFolderCopyMove(src.string(), (base / "moved").string(), FO_MOVE));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(tree(base / "moved"), original);

    // A move that fails half-way keeps the source complete.
    const fs::path src2 = makeSource();
    fs::create_directories(base / "into" / "src" / "vqacc.ini");
    boxes.answer(mrOk);
    EXPECT_FALSE(SafeFolderCopyMove(src2.string(), (base / "into").string(), FO_MOVE));
    EXPECT_EQ(tree(src2), original);
}

TEST_F(FileOpTest, CopyFileOverwrite) {
    writeAll(base / "a.uvu", "new");
    writeAll(base / "b.uvu", "old");
    EXPECT_TRUE(CopyFileOverwrite((base / "a.uvu").string(), (base / "b.uvu").string()));
    EXPECT_EQ(readAll(base / "b.uvu"), "new");
    EXPECT_TRUE(CopyFileOverwrite((base / "a.uvu").string(), (base / "c.uvu").string()));
    EXPECT_EQ(readAll(base / "c.uvu"), "new");
    EXPECT_FALSE(CopyFileOverwrite((base / "none").string(), (base / "d.uvu").string()));
    EXPECT_FALSE(CopyFileOverwrite((base / "a.uvu").string(), base.string()));
    EXPECT_FALSE(CopyFileOverwrite((base / "a.uvu").string(), (base / "nodir" / "x").string()));
    EXPECT_EQ(readAll(base / "a.uvu"), "new");
}

} // namespace
