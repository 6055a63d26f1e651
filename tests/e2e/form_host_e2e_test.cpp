// The form host (tests/e2e/form_host.cpp) as the acceptance runs use it: the program's own start-up and
// login by keys, a form opened by its ID with the given parameter lines, and the one line it prints.
#include "e2e/e2e_support.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FormHostE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        ASSERT_TRUE(fs::exists(demoDataRoot() + "/data/vqaccdef.fdb"));
        env = programEnvironment(tmp.path());
    }
    void start(const QStringList& args) {
        host.setProcessEnvironment(env);
        host.start(QString::fromStdString(formHostPath()), args);
        ASSERT_TRUE(host.waitForStarted());
        const auto login = waitForWindow("^ログイン$", 60s);
        ASSERT_TRUE(login) << "the host's login";
        logIn(*login);
        ASSERT_TRUE(waitForWindowGone("^ログイン$"));
    }
    // Esc on the selection dialog: the host prints the dialog's own result, nothing chosen, and ends. Pressed
    // again while the dialog still stands: a key that reaches it while it still ends a restore's work is
    // dropped, as the first Esc was on a loaded machine.
    void closeUnchosen(const std::string& dialog) {
        EXPECT_TRUE(keysUntil(dialog, {"Escape"},
                              [&] { return host.state() == QProcess::NotRunning || host.waitForFinished(100); }))
            << "the selection dialog stayed after Esc";
        int exitCode = -1;
        const std::vector<std::string> out = printed(exitCode);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].substr(0, out[0].find(' ')), "result=2");
        EXPECT_EQ(exitCode, 0);
    }
    // The host's printed lines once it has ended, with its exit status.
    std::vector<std::string> printed(int& exitCode) {
        EXPECT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(60000));
        exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        return lines(host.readAllStandardOutput());
    }

    test::TempFolder tmp;
    QProcessEnvironment env;
    QProcess host;
};

// The selection dialog in the mode of another host, closed unchosen: the dialog's own result, nothing
// selected.
TEST_F(FormHostE2E, SelectionDialogOpensInTheGivenModeAndEscReportsTwo) {
    start({"XqDataSenkaku", "SyoriType=0"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog);
    keys(*dialog, {"Escape"});
    int exitCode = -1;
    EXPECT_EQ(printed(exitCode), (std::vector<std::string>{"result=2 datadir= pasname= text="}));
    EXPECT_EQ(exitCode, 0);
}

// The stand-in new-data-set wizard of the host: the parameter lines it got, in order, with the host's
// "FormStyle=2"; answer 1 after copying the template into the data path, or the answer it was given.
TEST_F(FormHostE2E, FakeNewDataWizardLogsItsParametersAndAnswersAsTold) {
    const std::string templ = tmp / "template";
    fs::create_directories(templ);
    std::ofstream(templ + "/rarev.uvu") << "database";
    struct Case {
        const char* answer;
        const char* line;
        bool copied;
    };
    for (const Case& c : {Case{"1", "result=1", true}, Case{"-1", "result=-1", false}, Case{"", "result=2", false}}) {
        SCOPED_TRACE(c.answer);
        const std::string target = tmp / ("new" + std::string(c.answer));
        const std::string log = tmp / ("log" + std::string(c.answer));
        env.insert("ZARUMI_FAKE_KIHONWIZ_LOG", QString::fromStdString(log));
        env.insert("ZARUMI_FAKE_KIHONWIZ_RESULT", c.answer);
        env.insert("ZARUMI_FAKE_KIHONWIZ_TEMPLATE", QString::fromStdString(templ));
        start({"XqKihonWiz", QString::fromStdString("DataPath=" + target), "DataListRec=7", "PHandle=99"});
        int exitCode = -1;
        const std::vector<std::string> out = printed(exitCode);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].substr(0, out[0].find(' ')), c.line);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(readText(log), "DataPath=" + target + "\nDataListRec=7\nPHandle=99\nFormStyle=2\n");
        EXPECT_EQ(fs::exists(target + "/rarev.uvu"), c.copied);
    }
}

// Copy and paste by keys: F2 on corp12, Down to the first empty row, F2; the paste runs under its
// progress window and the empty row's folder becomes a copy of corp12 under the copy's name.
TEST_F(FormHostE2E, CopyAndPasteByKeysOntoAnEmptyRow) {
    const std::string base = builtRootOnce("copy", {"--sets", "corp12,corp11"});
    env = programEnvironment(tmp.path(), base);
    const std::string root = base + "/quenda/zuvudizizav";
    const std::string catalogue = root + "/data/vqaccdef.fdb";
    const auto one = [](const std::string& text) {
        const std::vector<std::string> l = lines(QByteArray::fromStdString(text));
        return l.size() == 1 ? l[0] : text;
    };
    const std::string name = one(isql(catalogue, "SELECT TRIM(ENTTEXT) FROM DATALIST WHERE REC=1;"));
    const std::string source = one(isql(catalogue, "SELECT TRIM(PASNAME) FROM DATALIST WHERE REC=1;"));
    const std::string target = one(isql(catalogue, "SELECT TRIM(PASNAME) FROM DATALIST WHERE REC=3;"));
    const std::string assets = one(isql(source + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;"));
    ASSERT_FALSE(fs::exists(target + "/rarev.uvu"));

    start({"XqDataSenkaku", "SyoriType=0"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog);
    keys(*dialog, {"F2", "Down", "Down", "F2"});
    EXPECT_TRUE(waitForWindow("^コピー中$", 20s)) << "the progress window";
    EXPECT_TRUE(waitForWindowGone("^コピー中$", 60s));
    keys(*dialog, {"Escape"});
    int exitCode = -1;
    const std::vector<std::string> out = printed(exitCode);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, out[0].find(' ')), "result=2");

    // isql-fb reads the CP932 pair of "～" as the wave dash "〜".
    EXPECT_EQ(one(isql(catalogue, "SELECT TRIM(ENTTEXT) FROM DATALIST WHERE REC=3;")), name + "〜コピー");
    EXPECT_EQ(IniFile(target + "/vqacc.ini").readString("DATAINFO", "DATALISTNAME", ""), name + "～コピー");
    EXPECT_EQ(one(isql(target + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;")), assets);
    EXPECT_EQ(IniFile(target + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
    EXPECT_EQ(IniFile(source + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
}

// The save of a data set as a new user makes it, by keys: F6 on corp11, the second place of the history
// in the save location dialog, F12; the backup lands there under the progress window, and that place
// is the history's first afterwards.
TEST_F(FormHostE2E, SaveByKeysIntoAPlaceOfTheHistory) {
    const std::string base = builtRootOnce("save", {"--sets", "corp12,corp11"});
    env = programEnvironment(tmp.path(), base);
    const std::string root = base + "/quenda/zuvudizizav";
    const std::string a = tmp / "docs/placeA";
    const std::string b = tmp / "docs/placeB";
    fs::create_directories(a);
    fs::create_directories(b);
    fs::create_directories(root + "/ini");
    const std::string history = root + "/ini/history.ini";
    std::ofstream(history, std::ios::binary) << cp932::fromUtf8("[DataBackFolder]\r\nHIST1=" + a + "\r\nHIST2=" + b + "\r\n");

    start({"XqDataSenkaku", "SyoriType=0"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog);
    keys(*dialog, {"Down", "F6"});
    const auto place = waitForWindow("^データの保存$");
    ASSERT_TRUE(place) << "the save location dialog";
    keys(*place, {"Down", "F12"});
    EXPECT_TRUE(waitForWindow("^保存中$", 20s)) << "the progress window";
    EXPECT_TRUE(waitForWindowGone("^保存中$", 60s));
    closeUnchosen(*dialog);

    const std::string fbk = readText(b + "/vqacc.fbk");
    const auto at = fbk.rfind("## TorveliZone");
    ASSERT_NE(at, std::string::npos) << "no backup with its trailer in the chosen place";
    EXPECT_NE(cp932::toUtf8(fbk.substr(at)).find("\r\nSHOUGOU=旧版商事株式会社\r\n"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(a));
    const IniFile ini(history);
    EXPECT_EQ(ini.readString("DataBackFolder", "HIST1", ""), b);
    EXPECT_EQ(ini.readString("DataBackFolder", "HIST2", ""), a);
    EXPECT_EQ(ini.readString("DataBackFolder", "HIST3", ""), "");
}

// The restore of another company's backup over a data set, by keys: F6 saves corp12 into the place of
// the history, then Down to corp11, F7, F12 in the restore location dialog; the collation box is agreed
// to by keys and OK; corp11's folder then holds corp12's data set and its row names it.
TEST_F(FormHostE2E, RestoreByKeysOverAnotherCompanysDataSet) {
    const std::string base = builtRootOnce("restore", {"--sets", "corp12,corp11"});
    env = programEnvironment(tmp.path(), base);
    const std::string root = base + "/quenda/zuvudizizav";
    const std::string place = tmp / "docs/place";
    fs::create_directories(place);
    fs::create_directories(root + "/ini");
    std::ofstream(root + "/ini/history.ini", std::ios::binary) << cp932::fromUtf8("[DataBackFolder]\r\nHIST1=" + place + "\r\n");
    const auto one = [](const std::string& out) {
        const auto l = lines(QByteArray::fromStdString(out));
        return l.empty() ? std::string() : l.front();
    };
    const std::string catalogue = root + "/data/vqaccdef.fdb";
    const std::string corp12 = one(isql(catalogue, "SELECT PASNAME FROM DATALIST WHERE SHOUGOU='デモ株式会社';"));
    const std::string corp11 = one(isql(catalogue, "SELECT PASNAME FROM DATALIST WHERE SHOUGOU='旧版商事株式会社';"));
    ASSERT_FALSE(corp12.empty());
    ASSERT_FALSE(corp11.empty());
    const std::string assets12 = one(isql(corp12 + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;"));
    ASSERT_NE(assets12, one(isql(corp11 + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;")));

    start({"XqDataSenkaku", "SyoriType=0"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog);
    keys(*dialog, {"F6"});
    const auto savePlace = waitForWindow("^データの保存$");
    ASSERT_TRUE(savePlace) << "the save location dialog";
    keys(*savePlace, {"F12"});
    // The work windows are waited for before their end: under load they come up after the key.
    EXPECT_TRUE(waitForWindow("^保存中$", 20s)) << "the save's progress window";
    EXPECT_TRUE(waitForWindowGone("^保存中$", 60s));
    ASSERT_TRUE(fs::exists(place + "/vqacc.fbk")) << "corp12 was not saved";

    keys(*dialog, {"Down", "F7"});
    const auto restorePlace = waitForWindow("^データの復元$");
    ASSERT_TRUE(restorePlace) << "the restore location dialog";
    keys(*restorePlace, {"F12"});
    const auto collation = waitForWindow("^データ照合チェックの結果$", 60s);
    ASSERT_TRUE(collation) << "the collation box";
    // The focus starts on Cancel; OK is off until the agree box is ticked.
    keys(*collation, {"shift+Tab", "space", "Tab", "space"});
    EXPECT_TRUE(waitForWindowGone("^データ照合チェックの結果$"));
    EXPECT_TRUE(waitForWindow("^復元中$", 20s)) << "the restore's progress window";
    EXPECT_TRUE(waitForWindowGone("^復元中$", 60s));
    closeUnchosen(*dialog);

    EXPECT_EQ(one(isql(corp11 + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1;")), "デモ株式会社");
    EXPECT_EQ(one(isql(corp11 + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;")), assets12);
    EXPECT_EQ(one(isql(catalogue, "SELECT SHOUGOU FROM DATALIST WHERE PASNAME='" + corp11 + "';")), "デモ株式会社");
}

// The delete of corp11 by keys: F5, the agree box ticked and OK pressed by keys; its row is empty at
// once, and its folder and its catalogue name are gone.
TEST_F(FormHostE2E, DeleteByKeysAfterTickingTheAgreeBox) {
    const std::string base = builtRootOnce("delete", {"--sets", "corp12,corp11"});
    env = programEnvironment(tmp.path(), base);
    const std::string root = base + "/quenda/zuvudizizav";
    const auto row = lines(QByteArray::fromStdString(
        isql(root + "/data/vqaccdef.fdb", "SELECT PASNAME FROM DATALIST WHERE REC=2;")));
    ASSERT_FALSE(row.empty());
    const std::string corp11 = row.back();
    ASSERT_TRUE(fs::exists(corp11 + "/rarev.uvu"));

    start({"XqDataSenkaku", "SyoriType=0"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog);
    keys(*dialog, {"Down", "F5"});
    const auto ask = waitForWindow("^データの削除$");
    ASSERT_TRUE(ask) << "the agreement box";
    // The focus starts on Cancel; the agree box is the control before the OK button that it enables.
    keys(*ask, {"shift+Tab", "space", "Tab", "space"});
    ASSERT_TRUE(waitForWindowGone("^データの削除$"));
    closeUnchosen(*dialog);
    EXPECT_FALSE(fs::exists(corp11));
    const auto name = lines(QByteArray::fromStdString(
        isql(root + "/data/vqaccdef.fdb", "SELECT '[' || COALESCE(ENTTEXT, '') || ']' FROM DATALIST WHERE REC=2;")));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.back(), "[]");
}

} // namespace
} // namespace zr::e2e
