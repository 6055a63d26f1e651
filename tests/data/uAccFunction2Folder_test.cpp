/*
 * Tests the folder, path, dialog, registry and ini helpers inside a temporary directory. Each
 * FolderTest gets a fresh QTemporaryDir with a Documents folder that an environment variable
 * points to. A scripted UI service is installed for the test's lifetime; it answers message boxes
 * and dialogs in queued order and records what was shown. The mount tests point the network-drive
 * module at a hand-written mount table and reset it afterwards. The save-location tests call the
 * detail:: variants with the check switch passed as 1, since the public functions read it as 0.
 */
#include "data/uAccFunction2Folder.h"

#include "common/one_box.h"
#include "data/uAccFunction2Win.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "common/test_support.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

using namespace zr;
using namespace zr::uAccFunction2;
namespace fs = std::filesystem;

namespace {

// The exact warning asked when a save location is the root with the check switch on; lines end in
// carriage returns and IsOneBox compares the whole text.
constexpr const char* kQuestion =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

// Environment variables set for one test, put back at its end.
class EnvGuard {
public:
    // Each test::ScopedEnv holds one setting, so one test can set the same variable twice, as TEMP
    // is below.
    void set(const char* name, const std::string& value) { vars_.push_back(std::make_unique<test::ScopedEnv>(name, value)); }
    // The guards are popped one by one because std::vector's own destructor does not promise an
    // order; reverse order matters for a name set twice.
    ~EnvGuard() {
        while (!vars_.empty()) vars_.pop_back();  // the last one set is put back first
    }

private:
    std::vector<std::unique_ptr<test::ScopedEnv>> vars_;
};

class FolderTest : public ::testing::Test {
protected:
    // The documents variable is set before the test body runs, so GetMyDocumentsFolder and the
    // Documents fallback of the save checks resolve inside this temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path().toStdString();
        docs = base + "/Documents";
        fs::create_directories(docs);
        env.set("ZARUMI_DOCUMENTS", docs);
    }
    QTemporaryDir dir;
    std::string base, docs;
    EnvGuard env;
    ScriptedUiService boxes;
    // Members are destroyed in reverse order, so this is torn down before the boxes object it was
    // built from.
    ScopedService<UiService> boxesInForce{boxes};
};

TEST_F(FolderTest, Delimiters) {
    struct Case { const char* in; const char* excluded; const char* included; };
    // Exclude strips every trailing slash ('/data//' -> '/data') but keeps a lone root. Include
    // leaves exactly one trailing slash and turns an empty path into the root. A multi-byte name
    // keeps its bytes.
    const Case cases[] = {
        {"/data/0001/", "/data/0001", "/data/0001/"}, {"/data/0001", "/data/0001", "/data/0001/"},
        {"/data//", "/data", "/data/"},               {"/", "/", "/"},
        {"", "", "/"},                                {"データ/", "データ", "データ/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExcludeLastDelimiter(c.in), c.excluded) << c.in;
        EXPECT_EQ(IncludeLastDelimiter(c.in), c.included) << c.in;
    }
}

TEST_F(FolderTest, MakeDir) {
    // MakeDir creates all missing levels and accepts a trailing slash. An existing folder succeeds
    // untouched (same write time), while empty or blank paths and a path below a regular file
    // fail.
    EXPECT_TRUE(MakeDir(base + "/a/b/c/"));
    EXPECT_TRUE(fs::is_directory(base + "/a/b/c"));
    const auto before = fs::last_write_time(base + "/a/b");
    EXPECT_TRUE(MakeDir(base + "/a/b"));  // exists: nothing written
    EXPECT_EQ(fs::last_write_time(base + "/a/b"), before);
    EXPECT_FALSE(MakeDir(""));
    EXPECT_FALSE(MakeDir("   "));
    std::ofstream(base + "/file") << "x";
    EXPECT_FALSE(MakeDir(base + "/file/sub"));

    // A configured share that is not mounted: nothing is made on the local disk in its place.
    const std::string info = base + "/mountinfo";
    std::ofstream(info) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    netdrive::setMountInfoPath(info);
    fs::create_directories(base + "/mnt/z");
    netdrive::driveTable().set('Z', base + "/mnt/z");
    EXPECT_FALSE(MakeDir(base + "/mnt/z/sv0001"));
    EXPECT_FALSE(fs::exists(base + "/mnt/z/sv0001"));
    // Reset so the drive table and mount file do not carry over to later tests.
    netdrive::driveTable().clear();
    netdrive::setMountInfoPath("");
}

// Sub-folders in name order whatever order the file system's listing has (a hashed folder lists "003"
// before "002"), letters without regard to case.
TEST_F(FolderTest, SubFolderList) {
    for (const char* name : {"b", "003", "0002", "A", "abc", "001", "002"})
        fs::create_directories(base + "/list/" + name);
    std::ofstream(base + "/list/vqacc.ini") << "x";
    std::vector<std::string> list = {"old"};
    // Argument 1 gives bare names and 0 gives full paths. The list is emptied first, so "old" is
    // gone, and plain files such as the ini are left out. Names compare character by character, so
    // 0002 comes before 001.
    GetSubFolderList(base + "/list/", 1, list);
    EXPECT_EQ(list, (std::vector<std::string>{"0002", "001", "002", "003", "A", "abc", "b"}));
    GetSubFolderList(base + "/list", 0, list);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0], base + "/list/0002");
    EXPECT_EQ(list[6], base + "/list/b");
    // A missing folder or a blank path leaves an empty list, not the earlier contents.
    GetSubFolderList(base + "/missing", 1, list);
    EXPECT_TRUE(list.empty());
    list = {"old"};
    GetSubFolderList(" ", 1, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(FolderTest, SpecialFoldersTempAndShortPath) {
    // The desktop comes from the XDG user-dirs file under XDG_CONFIG_HOME, and an unknown name
    // falls back to the program folder.
    EXPECT_EQ(GetMyDocumentsFolder(), docs);
    EXPECT_EQ(GetSpecialFolder("MyDocument"), docs);
    fs::create_directories(base + "/cfg");
    std::ofstream(base + "/cfg/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << base << "/Desk\"\n";
    env.set("XDG_CONFIG_HOME", base + "/cfg");
    EXPECT_EQ(GetSpecialFolder("Desktop"), base + "/Desk");
    EXPECT_EQ(GetSpecialFolder("other"), paths::programDir());
    env.set("ZARUMI_APPDATA", base + "/own/");
    env.set("ZARUMI_DATA_ROOT", base + "/shared");
    // The per-user folder loses its trailing slash; argument 1 selects the shared data root
    // instead.
    EXPECT_EQ(GetAppDataFolder(0), base + "/own");
    EXPECT_EQ(GetAppDataFolder(1), base + "/shared");

    // GetTempFolder uses TEMP without its final slash when that folder exists, and the given
    // default when it does not.
    env.set("TEMP", base + "/");
    EXPECT_EQ(GetTempFolder("/default"), base);
    env.set("TEMP", base + "/missing");
    EXPECT_EQ(GetTempFolder("/default"), "/default");

    // An existing path comes back as it is; a missing one throws EConvertError with the not-found
    // message.
    std::string s;
    GetShortPath(base, s);
    EXPECT_EQ(s, base);
    try {
        GetShortPath(base + "/missing", s);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "ファイルが見つかりません。");
    }
}

// Lines follow the kernel's mountinfo format. A cifs source is used as given, while an nfs4 source
// server:/export becomes //server/export, and the rest of the path follows the mount point. Local
// and empty paths come back unchanged, and an unreadable mount table throws std::system_error.
TEST_F(FolderTest, UniversalNamesOfNetworkMounts) {
    const std::string info = base + "/mountinfo";
    std::ofstream(info) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "2 1 0:40 / /mnt/z rw - cifs //server/share rw\n"
                           "3 1 0:41 / /mnt/n rw - nfs4 server:/export rw\n";
    netdrive::setMountInfoPath(info);
    EXPECT_EQ(GetUNCPath("/mnt/z/rest/0001"), "//server/share/rest/0001");
    EXPECT_EQ(GetUNCPath("/mnt/n/rest"), "//server/export/rest");
    EXPECT_EQ(GetUNCPath(base + "/local"), base + "/local");
    EXPECT_EQ(GetUNCPath(""), "");
    netdrive::setMountInfoPath(base + "/missing");
    EXPECT_THROW(GetUNCPath("/mnt/z/rest"), std::system_error);
    netdrive::setMountInfoPath("");
}

TEST_F(FolderTest, SaveLocationCheckWithTheSwitchOff) {
    // The registry stand-in has no switch: no question, also for the root.
    EXPECT_EQ(ReadSaveCheckSwitch(), 0);
    std::string f = "/";
    EXPECT_TRUE(CheckSaveFolder(f));
    EXPECT_EQ(f, "/");
    // With the switch off a folder only gains its trailing slash, and a file name in a folder
    // passes unchanged.
    f = base + "/work";
    EXPECT_TRUE(CheckSaveFolder(f));
    EXPECT_EQ(f, base + "/work/");
    std::string file = base + "/work/out.xml";
    EXPECT_TRUE(CheckSaveFileName(file));
    EXPECT_EQ(file, base + "/work/out.xml");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FolderTest, SaveLocationCheckWithTheSwitchOn) {
    // At the root, answer No refuses and keeps the path. With Yes a root path ('//' too) is
    // replaced by the Documents folder, without a trailing slash. An ordinary folder passes with
    // no question, hence two boxes in all.
    std::string f = "/";
    boxes.answer(mrNo);
    EXPECT_FALSE(detail::checkSaveFolder(f, 1));
    EXPECT_EQ(f, "/");
    ASSERT_TRUE(IsOneBox(boxes, {.type = MsgDlgType::Warning,
                                 .text = kQuestion,
                                 .buttons = std::vector<int>{mrYes, mrNo}}));

    boxes.answer(mrYes);
    f = "//";
    EXPECT_TRUE(detail::checkSaveFolder(f, 1));
    EXPECT_EQ(f, docs);

    f = base;
    EXPECT_TRUE(detail::checkSaveFolder(f, 1));
    EXPECT_EQ(f, base + "/");
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

// With no title given, a default one is shown and the current folder is preselected; on Cancel the
// folder keeps its earlier value.
TEST_F(FolderTest, SelectFolder) {
    std::string folder = base;
    boxes.answerFolder(base + "/picked");
    EXPECT_TRUE(SelectFolder("", folder));
    EXPECT_EQ(folder, base + "/picked");
    ASSERT_TRUE(IsOneBox(boxes, {}));
    EXPECT_EQ(boxes.boxes()[0].folderDialog.title, "フォルダを選択して下さい");
    EXPECT_EQ(boxes.boxes()[0].folderDialog.folder, base);

    boxes.cancel();
    EXPECT_FALSE(SelectFolder("保存先", folder));
    EXPECT_EQ(folder, base + "/picked");

    // Over 255 bytes: refused, the long path is left in the argument.
    const std::string longPath = "/" + std::string(128, 'x') + "/" + std::string(126, 'y');
    boxes.clear();
    // The dialog returns 1 + 128 + 1 + 126 = 256 bytes, one over the limit. The error box answered
    // with OK is box 1, after the dialog at 0.
    boxes.answerFolder(longPath).answer(mrOk);
    EXPECT_FALSE(SelectFolder("t", folder));
    EXPECT_EQ(folder, longPath);
    EXPECT_EQ(boxes.boxes().at(1).text, "選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r");

    // The root with the switch on: No shows the dialog again, Yes takes Documents.
    boxes.clear();
    // Four queued answers: the dialog gives the root, the question gets No, the reopened dialog
    // gives the root again, the question gets Yes; all four are recorded as boxes.
    boxes.answerFolder("/").answer(mrNo).answerFolder("/").answer(mrYes);
    folder = base;
    EXPECT_TRUE(detail::selectFolder("t", folder, 1, ""));
    EXPECT_EQ(folder, docs);
    EXPECT_EQ(boxes.boxes().size(), 4u);
}

// The current name is preselected and the chosen one taken. With the switch on, a file in the root
// leads to the same question: after No the dialog reopens, and after Yes the file keeps its name
// but moves into Documents.
TEST_F(FolderTest, FileDialogAndComputer) {
    FileDialogRequest req;
    req.save = true;
    req.title = "保存";
    std::string name = base + "/a.xml";
    boxes.answerFile(base + "/b.xml");
    EXPECT_TRUE(ExecuteFileDialog(req, name));
    EXPECT_EQ(name, base + "/b.xml");
    EXPECT_EQ(boxes.boxes().at(0).fileDialog.fileName, base + "/a.xml");

    boxes.answerFile("/c.xml").answer(mrNo).answerFile("/c.xml").answer(mrYes);
    EXPECT_TRUE(detail::executeFileDialog(req, name, 1));
    EXPECT_EQ(name, docs + "/c.xml");

    boxes.cancel();
    EXPECT_FALSE(ExecuteFileDialog(req, name));

    // The computer name comes from an input box; Cancel leaves the old host in place.
    std::string host = "old";
    boxes.answerInput("dbserver");
    EXPECT_TRUE(SelectComputer("", host));
    EXPECT_EQ(host, "dbserver");
    EXPECT_EQ(boxes.boxes().back().caption, "コンピュータを選択して下さい");
    boxes.cancel();
    EXPECT_FALSE(SelectComputer("", host));
    EXPECT_EQ(host, "dbserver");
}

TEST_F(FolderTest, RegistryAndIniHelpers) {
    // The registry file is CP932 with CRLF lines and one section per key path. A numeric value
    // reads as int and other values as text. A missing name, or the same path under
    // HKEY_CURRENT_USER, resets the value to 0.
    const std::string reg = base + "/registry.ini";
    std::ofstream(reg, std::ios::binary) << cp932::fromUtf8(
        "[SOFTWARE\\QUENDA\\ZUVUDIZIZAV12]\r\nVersion=12.0.0\r\nCount=42\r\nType=財務\r\n"
        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\nEnableLUA=1\r\n");
    env.set("ZARUMI_REGISTRY", reg);
    RegValue v = std::string("x");
    ReadRegValue(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version", v);
    EXPECT_EQ(v, RegValue(std::string("12.0.0")));
    ReadRegValue(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Count", v);
    EXPECT_EQ(v, RegValue(42));
    ReadRegValue(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Missing", v);
    EXPECT_EQ(v, RegValue(0));
    ReadRegValue(HKEY_CURRENT_USER, "\\SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version", v);
    EXPECT_EQ(v, RegValue(0));
    EXPECT_EQ(ReadSaveCheckSwitch(), 0);  // the switch reads 0 even when the file holds 1

    // Text and numbers are both written. Passing true with empty text removes the key, so NAME is
    // gone. An empty section name leaves the text untouched, and otherwise the section comes back
    // as CRLF lines.
    const std::string ini = base + "/vqacc.ini";
    WriteIniValue(ini, "DATASTS", "STATUS", TAccValue::Int(2), false);
    WriteIniValue(ini, "DATASTS", "NAME", TAccValue::Text("株式会社"), false);
    EXPECT_EQ(IniFile(ini).readString("DATASTS", "NAME", ""), "株式会社");
    WriteIniValue(ini, "DATASTS", "NAME", TAccValue::Text(""), true);
    std::string text = "unchanged";
    ReadIniSectionText(ini, "", text);
    EXPECT_EQ(text, "unchanged");
    ReadIniSectionText(ini, "DATASTS", text);
    EXPECT_EQ(text, "STATUS=2\r\n");

    // The section is replaced, so STATUS goes. A key repeated without regard to case keeps its
    // first value (a=3 is dropped), and an entry without '=' gets an empty value.
    WriteIniSectionList(ini, "DATASTS", {"A=1", "B=2", "a=3", "C"});
    ReadIniSectionText(ini, "DATASTS", text);
    EXPECT_EQ(text, "A=1\r\nB=2\r\nC=\r\n");
}

} // namespace
