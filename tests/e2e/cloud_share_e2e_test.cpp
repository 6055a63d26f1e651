// The cloud share as the operator meets it in the real program, driven by keys under Xvfb against the
// loopback membership service and relay FTP server of the test command: a cloud-shared data set chosen
// in the selection dialog is brought up to date from its area (or found current), exported, and sent
// back when the wizard closes; a choice the service refuses says why, changes nothing and offers the
// selection again.
//
// Every key waits for the screen: the program has answered a ping sent after the last key and the
// window shows the picture the step leads to, so a loaded machine slows the walk down and never makes
// a key land on the wrong page.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "platform/ini_file.h"
#include "common/test_support.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <poll.h>
#include <unistd.h>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;
using namespace std::chrono_literals;

const std::string kBuilderId = "ABCD12345678";   // the builder's communication ID of its cloud set

// ---- the screen -------------------------------------------------------------------------------------

// The shown windows other than `window`, by name ("" for a window without one).
std::vector<std::string> otherViewable(const std::string& window) {
    std::vector<std::string> names;
    for (const std::string& id : Screen().viewable())
        if (id != window)
            names.push_back(windowName(id));
    return names;
}

std::string viewableBeside(const std::string& window) {
    std::string text;
    for (const std::string& name : otherViewable(window))
        text += " [" + name + "]";
    return text.empty() ? " none" : text;
}

// Waits until the program answers a ping and the window (or a part of it) shows a picture that
// `ready` accepts, the same for half a second (a blinking cursor makes two pictures take turns:
// either counts once seen that long ago); with `alone`, while no other window is shown.
bool waitForSharePicture(const std::string& window, Area part, bool alone,
                    const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout = 60s) {
    Screen screen;
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::map<std::size_t, std::chrono::steady_clock::time_point> seen;
    while (std::chrono::steady_clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!screen.answersPing(window, left))
            break;
        const std::string now = screen.picture(window, part);
        if (now.empty() || !ready(now) || (alone && !otherViewable(window).empty())) {
            seen.clear();
        } else {
            const auto first = seen.emplace(std::hash<std::string>{}(now), std::chrono::steady_clock::now()).first;
            if (std::chrono::steady_clock::now() - first->second >= 500ms)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

bool waitForStillSharePicture(const std::string& window) {
    return waitForSharePicture(window, kWholeWindow, false, [](const std::string&) { return true; });
}

// ---- the data root ----------------------------------------------------------------------------------

// The fakes' log records (HTTPS requests and FTP commands) in the order the fakes met them.
struct Exchange {
    int seq = 0;
    std::string what;   // "1724" for a request of the membership service; "STOR /03/vuzaz.wen" for FTP
};

class CloudShareE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        // The builder's root with the cloud-shared data set (and the membership state it writes for it).
        base = tmp / "cloud";
        ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "cloud"}));
        root = base + "/quenda/zuvudizizav";
        dataSet = root + "/data/0001/rarev.uvu";
        ASSERT_TRUE(fs::exists(dataSet));
        ASSERT_EQ(lines(QByteArray::fromStdString(isql(root + "/data/vqaccdef.fdb", "SELECT PASNAME FROM DATALIST WHERE REC=1;"))),
                  std::vector<std::string>{root + "/data/0001"});

        // A communication ID of this test's own: the data set's and the service's account of it, the
        // account being the one the builder wrote for its ID.
        id = "E2" + testenv::uniqueToken();
        isql(dataSet, "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1; COMMIT;");
        ASSERT_EQ(lines(QByteArray::fromStdString(isql(dataSet, "SELECT WEB_HOLDER FROM ACCDEF1 WHERE REC=1;"))),
                  std::vector<std::string>{id});
        QFile stateFile(QString::fromStdString(root + "/member_state.json"));
        ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly)) << "the builder wrote no membership state";
        account = QJsonDocument::fromJson(stateFile.readAll()).object().value("ids").toObject().value(
            QString::fromStdString(kBuilderId)).toObject();
        ASSERT_FALSE(account.isEmpty());
        ftpHome = testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;

        pointAtNetworkFakes(base);
        env = programEnvironment(tmp / "run", base);
        journal = tmp / "boxes.txt";
        env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    }

    void TearDown() override {
        // A walk stopped half-way: its windows closed as the operator would, ended only when that fails.
        for (int round = 0; round < 3 && process.state() != QProcess::NotRunning; ++round) {
            std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "."}));
            for (std::string w; std::getline(ids, w);)
                if (!w.empty() && w != mainWindow)
                    requestClose(w);
            if (!mainWindow.empty())
                requestClose(mainWindow);
            process.waitForFinished(5000);
        }
        if (process.state() != QProcess::NotRunning) {
            if (programPid > 0)
                ::kill(programPid, SIGKILL);
            process.kill();
            process.waitForFinished(10000);
        }
        if (!id.empty())
            testenv::forgetMemberIds({id});
        std::error_code ec;
        if (!ftpHome.empty())
            fs::remove_all(ftpHome, ec);
    }

    // The service's account of the ID, changed by `change` (area 3 is the data set's).
    void putAccount(const std::function<void(QJsonObject& account, QJsonObject& area)>& change = {}) {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject mine = account;
            QJsonObject areas = mine.value("areas").toObject();
            QJsonObject area = areas.value("3").toObject();
            if (change)
                change(mine, area);
            areas["3"] = area;
            mine["areas"] = areas;
            QJsonObject all = state.value("ids").toObject();
            all[QString::fromStdString(id)] = mine;
            state["ids"] = all;
        });
    }
    QJsonObject areaOnTheService() {
        QFile f(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll())
            .object().value("ids").toObject().value(QString::fromStdString(id)).toObject()
            .value("areas").toObject().value("3").toObject();
    }

    // The membership requests of this ID (by their codes) and the FTP commands of its login (with
    // the path resolved against the folder it changed to), in the order the fakes met them.
    std::vector<Exchange> exchanges() const {
        std::vector<Exchange> all;
        for (const QJsonObject& r : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = r.value("request").toString().toStdString();
            const std::string line = raw.substr(0, raw.find("\r\n"));
            if (line.find("sFName=" + id + "&") == std::string::npos && line.find("sFName=" + id + " ") == std::string::npos)
                continue;
            const auto code = line.find("Scode=");
            all.push_back({r.value("seq").toInt(), code == std::string::npos ? line : line.substr(code + 6, 4)});
        }
        std::string folder = "/";
        for (const QJsonObject& r : testenv::readLog(testenv::fake("ZR_NET_FTP_LOG"))) {
            if (r.value("user").toString().toStdString() != id)
                continue;
            const std::string command = r.value("command").toString().toStdString();
            std::string arg = r.value("arg").toString().toStdString();
            if (command == "CWD")
                folder = arg.rfind('/', 0) == 0 ? arg : folder + (folder.back() == '/' ? "" : "/") + arg;
            if (command == "STOR" || command == "RETR" || command == "SIZE" || command == "DELE" ||
                command == "RNFR" || command == "RNTO")
                all.push_back({r.value("seq").toInt(), command + " " +
                                   (arg.rfind('/', 0) == 0 ? arg : folder + (folder.back() == '/' ? "" : "/") + arg)});
        }
        std::sort(all.begin(), all.end(), [](const Exchange& a, const Exchange& b) { return a.seq < b.seq; });
        return all;
    }
    static std::vector<std::string> whats(const std::vector<Exchange>& list, std::size_t from = 0) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < list.size(); ++i)
            out.push_back(list[i].what);
        return out;
    }
    // The requests, the files stored and fetched and the size check right after a store; what the
    // upload does around them to keep the previous copy (rename aside, delete after) is left out.
    static std::vector<std::string> transfers(const std::vector<std::string>& list) {
        std::vector<std::string> out;
        for (const std::string& w : list) {
            const bool sizeOfStored = w.rfind("SIZE ", 0) == 0 && !out.empty() && out.back() == "STOR " + w.substr(5);
            if (w.find(' ') == std::string::npos || w.rfind("STOR ", 0) == 0 || w.rfind("RETR ", 0) == 0 || sizeOfStored)
                out.push_back(w);
        }
        return out;
    }

    std::string cloudTime() {
        const auto l = lines(QByteArray::fromStdString(isql(dataSet, "SELECT COALESCE(CAST(CLOUD_TIME AS VARCHAR(24)), 'none') FROM ACCDEF1 WHERE REC=1;")));
        return l.empty() ? std::string() : l.front().substr(0, 19);
    }
    // The data set's use and share marks in its status file.
    std::string dataSetStatus() {
        IniFile status(root + "/data/0001/vqacc.ini");
        return status.readString("DATASTS", "STATUS", "") + "/" + status.readString("DATASTS", "SHARE_STATUS", "");
    }
    // What the data set holds where the exchange could change it: its communication values and its assets.
    std::string contents() {
        return isql(dataSet, "SELECT * FROM ACCDEF1; SELECT * FROM KS_SISAN ORDER BY REC;");
    }
    int assets() {
        const auto l = lines(QByteArray::fromStdString(isql(dataSet, "SELECT COUNT(*) FROM KS_SISAN;")));
        return l.empty() ? -1 : std::atoi(l.front().c_str());
    }

    // The journal's lines, as written.
    std::vector<std::string> journalLines() const {
        std::vector<std::string> out;
        std::istringstream in(readBytes(journal));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // Waits for the journal to hold more than `count` lines; the new line, or "" when none came.
    std::string waitForJournalLine(std::size_t count, std::chrono::milliseconds timeout = 120s) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            const auto all = journalLines();
            if (all.size() > count)
                return all[count];
            QThread::msleep(100);
        } while (std::chrono::steady_clock::now() < end);
        return {};
    }

    void start() {
        mainWindow.clear();
        programPid = 0;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(programPath()), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Login by keys; the wizard's window on its first page, painted.
    std::string logInToTheWizard() {
        const auto login = waitForWindow("^ログイン", 60s);
        if (!login || !waitForStillSharePicture(*login)) {
            ADD_FAILURE() << "the login dialog did not appear; shown:" << viewableBeside("");
            return {};
        }
        logIn(*login);
        if (!waitForWindowGone("^ログイン", 60s)) {
            ADD_FAILURE() << "the login dialog stayed";
            return {};
        }
        const auto main = waitForWindow("^" + kFullTitle + "$", 60s);
        if (!main || !waitForStillSharePicture(*main)) {
            ADD_FAILURE() << "the wizard did not show; shown:" << viewableBeside("");
            return {};
        }
        mainWindow = *main;
        programPid = static_cast<pid_t>(std::atoi(xdotool({"getwindowpid", QString::fromStdString(*main)}).c_str()));
        return *main;
    }

    // Next by its access key, and the next page painted with no other window over the wizard.
    void next(const std::string& main, const char* page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Screen().answersPing(main, 60s)) << "the program does not answer";
        const std::string before = picture(main);
        keys(main, {"alt+n"});
        ASSERT_TRUE(waitForSharePicture(main, kWholeWindow, true, [&](const std::string& now) { return now != before; }))
            << "Next did not lead to " << page << "; shown:" << viewableBeside(main) << "; journal: " << readBytes(journal);
    }

    // Enter on the data page's focused selection button; the selection dialog painted.
    std::string openTheSelection(const std::string& main) {
        keys(main, {"Return"});
        const auto dialog = waitForWindow("^データ選択$", 60s);
        if (!dialog || !waitForStillSharePicture(*dialog)) {
            ADD_FAILURE() << "Enter on the data page did not open the selection; shown:" << viewableBeside(main);
            return {};
        }
        return *dialog;
    }

    // From the login to the choice of the cloud-shared data set by F12 (it is the one row listed).
    // Returns the selection dialog's window; the receive runs after it.
    std::string chooseTheDataSet() {
        const std::string main = logInToTheWizard();
        if (main.empty())
            return {};
        next(main, "the data page");
        if (HasFatalFailure())
            return {};
        emptyList = picture(main, kDataInfoList);
        const std::string dialog = openTheSelection(main);
        if (dialog.empty())
            return {};
        keys(dialog, {"F12"});
        if (!waitForWindowGone("^データ選択$", 60s)) {
            ADD_FAILURE() << "F12 did not choose the data set; shown:" << viewableBeside(main);
            return {};
        }
        return main;
    }

    // One whole run: the choice, the file page, the summary, Finish, the box answered, the close
    // (with its upload) waited for. `atChoice` is called once the data page lists the data set, as
    // `listed` shows it when given; `listed` then holds the list as shown.
    void walkToFinish(const std::string& file, std::string& listed, const std::function<void()>& atChoice) {
        start();
        const std::string main = chooseTheDataSet();
        ASSERT_FALSE(main.empty());
        // The list is filled once the choice is over: the receive's windows are gone by then, and
        // until then the list shows nothing but what lies over it.
        ASSERT_TRUE(waitForSharePicture(main, kDataInfoList, true, [&](const std::string& now) {
            return listed.empty() ? now != emptyList : now == listed;
        }, 180s)) << "the data page did not list the data set after the choice; shown:" << viewableBeside(main)
                  << "; journal: " << readBytes(journal);
        listed = picture(main, kDataInfoList);
        atChoice();
        next(main, "the file page");
        if (HasFatalFailure())
            return;
        // The file name edit has the focus on its page; whatever the last run left there is replaced.
        keys(main, {"ctrl+a"});
        typeText(main, file);
        next(main, "the summary");
        if (HasFatalFailure())
            return;
        keys(main, {"alt+f"});
        const std::string box = waitForJournalLine(0);
        ASSERT_EQ(box, "MessageBox\t情報\t中間ファイルが作成されました。\\r" + file) << "shown:" << viewableBeside(main);
        const auto done = waitForWindow("^情報$", 60s);
        ASSERT_TRUE(done) << "no box after Finish; shown:" << viewableBeside(main);
        ASSERT_TRUE(waitForStillSharePicture(*done));
        uploadFrom = exchanges().size();
        keys(*done, {"Return"});
        ASSERT_TRUE(process.waitForFinished(180000)) << "the wizard stayed open after the export; shown:" << viewableBeside(main);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(journalLines(), std::vector<std::string>{box}) << "a box besides the export's";
    }

    test::TempFolder tmp;
    std::string base, root, dataSet, id, journal, ftpHome;
    QJsonObject account;
    QProcessEnvironment env;
    QProcess process;
    std::string mainWindow;
    pid_t programPid = 0;
    std::size_t uploadFrom = 0;
    std::string emptyList;   // the data page's list before the choice
};

// Run 1 finds the data set current on the service: nothing is downloaded, the file is written and the
// close sends the data set up, taking the registration's time. Run 2, after an asset was deleted
// locally and the cloud time cleared, downloads the service's copy: the file is run 1's byte for byte,
// and the close sends it up again.
TEST_F(CloudShareE2E, TheWizardExchangesTheDataSetWithItsArea) {
    const std::string first = tmp / "first.xml", second = tmp / "second.xml";
    const int assetsBefore = assets();
    ASSERT_GT(assetsBefore, 1);
    ASSERT_EQ(cloudTime(), "2024-05-01 10:00:00");
    ASSERT_EQ(areaOnTheService().value("send_time").toString().toStdString(), "");   // no account yet
    putAccount([](QJsonObject& mine, QJsonObject&) { mine["now"] = "2026/12/13 09:05:30"; });
    ASSERT_EQ(areaOnTheService().value("send_time").toString().toStdString(), "2024/05/01 10:00:00");

    const std::vector<std::string> upload{"1724", "1833", "1724", "STOR /03/vuzaz.wen.part", "SIZE /03/vuzaz.wen.part",
                                          "1823"};
    std::vector<std::string> atChoice;
    std::string listed;
    walkToFinish(first, listed, [&] { atChoice = whats(exchanges()); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(atChoice, (std::vector<std::string>{"1724", "1833"})) << "the choice of a current data set";
    EXPECT_EQ(transfers(whats(exchanges(), uploadFrom)), upload) << ::testing::PrintToString(whats(exchanges(), uploadFrom));
    ASSERT_TRUE(fs::exists(first));
    const std::string exported = readBytes(first);
    EXPECT_NE(exported.find("<DATA>"), std::string::npos);
    EXPECT_EQ(cloudTime(), "2026-12-13 09:05:30") << "the registration's time";
    const QJsonObject sent = areaOnTheService();
    EXPECT_EQ(sent.value("send_time").toString().toStdString(), "2026/12/13 09:05:30");
    EXPECT_EQ(sent.value("share").toString().toStdString(), "1") << "the area is free again";
    EXPECT_TRUE(fs::exists(ftpHome + "/03/vuzaz.wen"));

    // The local copy loses an asset and its cloud time: the service's copy is the newer one.
    isql(dataSet, "DELETE FROM KS_SISAN WHERE REC=(SELECT MIN(REC) FROM KS_SISAN); "
                  "UPDATE ACCDEF1 SET CLOUD_TIME=NULL WHERE REC=1; COMMIT;");
    ASSERT_EQ(assets(), assetsBefore - 1);
    ASSERT_EQ(cloudTime(), "none");
    testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
        QJsonObject all = state.value("ids").toObject();
        QJsonObject mine = all.value(QString::fromStdString(id)).toObject();
        mine["now"] = "2026/12/13 09:40:00";
        all[QString::fromStdString(id)] = mine;
        state["ids"] = all;
    });
    const std::size_t secondFrom = exchanges().size();
    fs::remove(journal);

    // The same data set listed as in run 1 (the list is filled only once the download is over).
    walkToFinish(second, listed, [&] { atChoice = whats(exchanges(), secondFrom); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(transfers(atChoice), (std::vector<std::string>{"1724", "1833", "RETR /03/vuzaz.wen"}))
        << ::testing::PrintToString(atChoice);
    EXPECT_EQ(std::count_if(atChoice.begin(), atChoice.end(), [](const std::string& w) { return w.rfind("STOR", 0) == 0; }), 0)
        << ::testing::PrintToString(atChoice);
    EXPECT_EQ(assets(), assetsBefore) << "the service's copy replaced the local one";
    ASSERT_TRUE(fs::exists(second));
    EXPECT_TRUE(readBytes(second) == exported) << "the second file differs from the first";
    EXPECT_EQ(transfers(whats(exchanges(), uploadFrom)), upload) << ::testing::PrintToString(whats(exchanges(), uploadFrom));
    EXPECT_EQ(cloudTime(), "2026-12-13 09:40:00") << "the registration's time";
    EXPECT_FALSE(fs::exists(ftpHome + "/03/vuzaz.wenbak")) << "the previous copy was left on the server";
}

// The refusals of the choice: the box's text stands in the journal word for word, the selection
// dialog opens again, the data set is untouched and the area was never released.
TEST_F(CloudShareE2E, RefusedChoicesSayWhyAndOfferTheSelectionAgain) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;                    // the journal's line
        std::vector<std::string> requests;   // what reached the fakes
    };
    const std::string newer = "2026/12/01 08:00:00";
    const Case cases[] = {
        {"no service where the settings point",
         [&] {
             putAccount();
             IniFile(base + "/program/AppInfo.ini")
                 .writeString("Application", "TusinServer", "127.0.0.1:" + std::to_string(testenv::closedPort()));
         },
         "MessageBox\tエラー\t　\\r\\nサーバーに接続出来ません。\\r\\n ", {}},
        {"another password on the area",
         [&] {
             putAccount([&](QJsonObject&, QJsonObject& area) {
                 area["password"] = "zzz999";
                 area["send_time"] = QString::fromStdString(newer);
             });
         },
         "MessageBox\t警告\t　\\r\\nクラウドデータと現在利用中のデータではパスワードが一致しません。\\r\\n ", {"1724"}},
        {"the area in use by another office",
         [&] {
             putAccount([&](QJsonObject&, QJsonObject& area) {
                 area["share"] = "2";
                 area["send_time"] = QString::fromStdString(newer);
             });
         },
         "MessageBox\t情報\t現在使用中のため選択できません。 ", {"1724"}},
    };
    const std::string appInfo = readBytes(base + "/program/AppInfo.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(base + "/program/AppInfo.ini", std::ios::binary | std::ios::trunc) << appInfo;
        fs::remove(journal);
        c.arrange();
        const std::size_t from = exchanges().size();
        // Every attachment rewrites the database's header page: the file's bytes change even when
        // nothing in it does, so its contents and its status file are compared.
        const std::string before = contents();
        const QJsonObject areaBefore = areaOnTheService();
        const std::string statusBefore = dataSetStatus();
        ASSERT_NE(before.find(id), std::string::npos);

        start();
        const std::string main = chooseTheDataSet();
        ASSERT_FALSE(main.empty());
        const std::string line = waitForJournalLine(0);
        ASSERT_EQ(line, c.line) << "shown:" << viewableBeside(main);
        const std::string caption = line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1);
        const auto box = waitForWindow("^" + caption + "$", 60s);
        ASSERT_TRUE(box) << "the box is not shown; shown:" << viewableBeside(main);
        ASSERT_TRUE(waitForStillSharePicture(*box));
        keys(*box, {"Return"});
        const auto again = waitForWindow("^データ選択$", 60s);
        ASSERT_TRUE(again) << "the selection dialog did not open again; shown:" << viewableBeside(main);
        ASSERT_TRUE(waitForStillSharePicture(*again));
        EXPECT_EQ(journalLines(), std::vector<std::string>{c.line});
        keys(*again, {"Escape"});
        ASSERT_TRUE(waitForWindowGone("^データ選択$", 60s)) << "shown:" << viewableBeside(main);
        ASSERT_TRUE(waitForStillSharePicture(main));
        requestClose(main);
        ASSERT_TRUE(process.waitForFinished(60000)) << "the wizard stayed open; shown:" << viewableBeside(main);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";

        EXPECT_EQ(contents(), before) << "the data set changed";
        EXPECT_EQ(dataSetStatus(), statusBefore) << "the data set is not free again";
        EXPECT_FALSE(fs::exists(dataSet + ".rcv_"));
        // Neither taken nor released: no 1833, no 1730, no file.
        EXPECT_EQ(whats(exchanges(), from), c.requests);
        EXPECT_EQ(areaOnTheService(), areaBefore);
    }
}

} // namespace
} // namespace zr::e2e
