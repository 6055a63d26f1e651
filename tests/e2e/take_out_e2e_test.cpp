// F3 "持ち出し" on a client of the test command's Firebird server, by keys through the form host: the
// server's data set saved, restored into a row of this computer's own list in the nested selection
// dialog, and the server's row marked as taken out; and a take-out killed half-way, settled by the next
// start.
//
// Every key waits for its window to be shown and still, so a loaded machine slows the walk down and
// never makes a key land on a window that is not ready for it.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/build_dirs.h"
#include "platform/ini_file.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A value of the test services' file (<build>/fbserver.env), "" when none was started.
std::string serverValue(const std::string& key) {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// The window named by the expression once it is shown and still; nothing when it does not come.
std::optional<std::string> readyWindow(const std::string& nameRegex, std::chrono::milliseconds timeout = 60s) {
    const auto window = waitForWindow(nameRegex, timeout);
    if (window)
        waitUntilStill(*window);
    return window;
}

// The one line of a query's output, or the whole output when it is not one line.
std::string one(const std::string& output) {
    const std::vector<std::string> l = lines(QByteArray::fromStdString(output));
    return l.size() == 1 ? l[0] : output;
}

class TakeOutE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        host = serverValue("ZR_FB_SERVER");
        const std::string area = serverValue("ZR_FB_SERVER_DATA");
        ASSERT_FALSE(host.empty() || area.empty()) << "no Firebird test server: run tools/test-services.sh start";
        // The server's data root and this computer's own root, whose settings name the server's, both in
        // the server's data area: the server's file plug-in works only there, and the save looks at the
        // data root's "temp" through it (server and client are one machine here).
        serverBase = area + "/e2e-takeout-" + std::to_string(::getpid());
        localBase = serverBase + "-local";
        ASSERT_TRUE(copyBuiltRoot(serverBase, {"--sets", "corp12,corp11"}));
        ASSERT_TRUE(copyBuiltRoot(localBase, {"--sets", "corp11"}));
        serverData = serverBase + "/quenda/zuvudizizav/data";
        localData = localBase + "/quenda/zuvudizizav/data";
        IniFile settings(localBase + "/quenda/zuvudizizav/vqzaimu.ini");
        settings.writeString("APPLICATION", "CONNECT", "1");
        settings.writeString("SERVER", "HOSTNAME", host);
        settings.writeString("SERVER", "SYSDIR", serverData);
        env = programEnvironment(tmp.path(), localBase);
    }
    void TearDown() override {
        if (formHost.state() != QProcess::NotRunning) {
            formHost.kill();
            formHost.waitForFinished(10000);
        }
        std::error_code ec;
        for (const std::string& made : {serverBase, localBase})
            if (!made.empty())
                fs::remove_all(made, ec);
    }
    std::vector<std::string> localRows(const std::string& company) {
        std::vector<std::string> rows = lines(QByteArray::fromStdString(
            isql(localData + "/vqaccdef.fdb", "SELECT PASNAME FROM DATALIST WHERE SHOUGOU='" + company + "';")));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    test::TempFolder tmp;
    QProcessEnvironment env;
    QProcess formHost;
    std::string host, serverBase, localBase, serverData, localData;
};

// F3 on corp12's row, OK in the choice dialog and on the box, Down to an empty row of this computer's
// list and F12: this computer's new data set holds corp12's books, and back in the server's list
// corp12's row is held by the operator.
TEST_F(TakeOutE2E, TakeOutByKeysIntoAnEmptyRowOfThisComputer) {
    const std::string serverCatalogue = host + ":" + serverData + "/vqaccdef.fdb";
    const std::string corp12 = one(isql(serverCatalogue, "SELECT TRIM(PASNAME) FROM DATALIST WHERE REC=1;"));
    const std::string company = one(isql(host + ":" + corp12 + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1;"));
    const std::string assets = one(isql(host + ":" + corp12 + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;"));
    ASSERT_EQ(one(isql(serverCatalogue, "SELECT DATALOCK FROM DATALIST WHERE REC=1;")), "0");
    const std::vector<std::string> before = localRows(company);

    env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(tmp / "boxes.txt"));
    formHost.setProcessEnvironment(env);
    formHost.start(QString::fromStdString(formHostPath()), {"XqDataSenkaku", "SyoriType=0"});
    ASSERT_TRUE(formHost.waitForStarted());
    const auto login = readyWindow("^ログイン$");
    ASSERT_TRUE(login) << "the host's login";
    logIn(*login);
    ASSERT_TRUE(waitForWindowGone("^ログイン$"));

    const auto server = readyWindow("^データ選択（サーバー）$");
    ASSERT_TRUE(server) << "the server's selection dialog";
    keys(*server, {"F3"});
    const auto which = readyWindow("^データの持ち出し／持ち帰り$");
    ASSERT_TRUE(which) << "the choice dialog";
    // "データを持ち出します" has the focus; Tab leaves the pair of choices for OK.
    keys(*which, {"Tab", "Return"});
    ASSERT_TRUE(waitForWindowGone("^データの持ち出し／持ち帰り$"));
    const auto box = readyWindow("^情報$");
    ASSERT_TRUE(box) << "the box before this computer's list";
    keys(*box, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^情報$"));
    const auto local = readyWindow("^データ選択$");
    ASSERT_TRUE(local) << "this computer's list";
    // corp11 is the first row; the next is empty.
    keys(*local, {"Down", "F12"});
    EXPECT_TRUE(waitForWindowGone("^データ選択$", 120s)) << "the restore into this computer's row did not end";
    waitUntilStill(*server);
    keys(*server, {"Escape"});
    ASSERT_TRUE(formHost.waitForFinished(60000));
    const std::vector<std::string> out = lines(formHost.readAllStandardOutput());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, out[0].find(' ')), "result=2");

    // The one box on the way was the one before this computer's list.
    std::ifstream journal(tmp / "boxes.txt");
    std::vector<std::string> boxes;
    for (std::string line; std::getline(journal, line);)
        boxes.push_back(line);
    EXPECT_EQ(boxes, (std::vector<std::string>{"MessageBox2\t情報\t続いて、このコンピュータのデータリストを表示します。\\r"
                                               "持ち出し先を選んで下さい。"}));
    // The server's row is held by the operator; this computer has corp12's books in a new row.
    EXPECT_EQ(one(isql(serverCatalogue, "SELECT DATALOCK FROM DATALIST WHERE REC=1;")), "10");
    std::vector<std::string> made;
    for (const std::string& folder : localRows(company))
        if (!std::binary_search(before.begin(), before.end(), folder))
            made.push_back(folder);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(one(isql(made[0] + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN;")), assets);
    EXPECT_EQ(one(isql(made[0] + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1;")), company);
}

// The form host killed while this computer's list is up for the take-out: the server's data set has
// been saved into the server's work file and the take-out's intent stands. The next start of the host in
// client/server work settles both before the server's list is read: no intent and no unencrypted work
// file is left, the server row is free and this computer's list holds no copy.
TEST_F(TakeOutE2E, TakeOutKilledIsSettledByTheNextStartInClientServerWork) {
    const std::string serverCatalogue = host + ":" + serverData + "/vqaccdef.fdb";
    const std::string corp12 = one(isql(serverCatalogue, "SELECT TRIM(PASNAME) FROM DATALIST WHERE REC=1;"));
    const std::string company = one(isql(host + ":" + corp12 + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1;"));
    const std::vector<std::string> before = localRows(company);
    // The take-out's intent and the server save's work file lie in this computer's data root's "temp".
    const std::string temp = localBase + "/quenda/zuvudizizav/temp";
    const auto leftovers = [&] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(temp, ec))
            if (const std::string name = e.path().filename().string();
                name.rfind(".takeout", 0) == 0 || name.rfind("vqacc.", 0) == 0)
                found.push_back(name);
        std::sort(found.begin(), found.end());
        return found;
    };

    formHost.setProcessEnvironment(env);
    formHost.start(QString::fromStdString(formHostPath()), {"XqDataSenkaku", "SyoriType=0"});
    ASSERT_TRUE(formHost.waitForStarted());
    auto login = readyWindow("^ログイン$");
    ASSERT_TRUE(login) << "the host's login";
    logIn(*login);
    ASSERT_TRUE(waitForWindowGone("^ログイン$"));
    auto server = readyWindow("^データ選択（サーバー）$");
    ASSERT_TRUE(server) << "the server's selection dialog";
    keys(*server, {"F3"});
    const auto which = readyWindow("^データの持ち出し／持ち帰り$");
    ASSERT_TRUE(which) << "the choice dialog";
    keys(*which, {"Tab", "Return"});
    ASSERT_TRUE(waitForWindowGone("^データの持ち出し／持ち帰り$"));
    const auto box = readyWindow("^情報$", 120s);
    ASSERT_TRUE(box) << "the box before this computer's list";
    keys(*box, {"Return"});
    ASSERT_TRUE(readyWindow("^データ選択$")) << "this computer's list";
    const std::vector<std::string> cutOff = leftovers();
    ASSERT_EQ(cutOff.size(), 2u) << "the intent and the work file before the kill";
    formHost.kill();
    ASSERT_TRUE(formHost.waitForFinished(30000));

    // The next start.
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(QString::fromStdString(formHostPath()), {"XqDataSenkaku", "SyoriType=0"});
    ASSERT_TRUE(next.waitForStarted());
    login = readyWindow("^ログイン$");
    ASSERT_TRUE(login) << "the login of the next start";
    logIn(*login);
    ASSERT_TRUE(waitForWindowGone("^ログイン$"));
    server = readyWindow("^データ選択（サーバー）$");
    ASSERT_TRUE(server) << "the server's selection dialog of the next start";
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "settled before the server's list is up";
    keys(*server, {"Escape"});
    EXPECT_TRUE(next.waitForFinished(60000));
    if (next.state() != QProcess::NotRunning) {
        next.kill();
        next.waitForFinished(10000);
    }
    EXPECT_EQ(one(isql(serverCatalogue, "SELECT DATALOCK FROM DATALIST WHERE REC=1;")), "0");
    EXPECT_EQ(localRows(company), before);
}

} // namespace
} // namespace zr::e2e
