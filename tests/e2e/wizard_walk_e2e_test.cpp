// The operator's whole way through the real program by the keyboard alone: login, Next, the data-set
// choice in the selection dialog, the file name, the summary, Finish. The written file must be the
// hand-written intermediate file of the demo corporation, byte for byte.
#include "e2e/dbupdate_walk.h"
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/build_dirs.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "common/test_support.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <poll.h>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The data name of the selection's first row, inside its cell.
const Area kFirstSelectionName{165, 66, 195, 20};
// The progress window's information line (right of the indicator, without a cancel button).
const Area kProgressInfoLine{60, 42, 300, 12};

// A picture of one colour only (4 bytes a pixel): nothing is drawn there.
bool uniform(const std::string& picture) {
    for (std::size_t i = 4; i + 3 < picture.size(); i += 4)
        if (picture.compare(i, 3, picture, 0, 3) != 0)
            return false;
    return true;
}

// The hand-written file as the program must write it: one element per line there, none in the file.
// It was written for function 1; a caller's function number takes its place.
std::string golden(int functionId = 1) {
    std::string text = readBytes(ZR_SOURCE_DIR + "/tests/export/golden/fixture_corp12.xml");
    std::erase(text, '\n');
    const std::string one = "<FUNCTIONID>1</FUNCTIONID>";
    if (const auto at = text.find(one); at != std::string::npos)
        text.replace(at, one.size(), "<FUNCTIONID>" + std::to_string(functionId) + "</FUNCTIONID>");
    else
        ADD_FAILURE() << "the hand-written file has no function 1";
    return cp932::fromUtf8(text);
}

// The first difference, readable, or "" when equal.
std::string firstDifference(const std::string& written, const std::string& expected) {
    if (written == expected)
        return {};
    const auto diff = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    const std::size_t k = static_cast<std::size_t>(diff.first - written.begin());
    const std::size_t from = k < 60 ? 0 : k - 60;
    return "sizes " + std::to_string(written.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(k) + "\nwritten:  " +
           cp932::toUtf8(written.substr(from, 160)) + "\nexpected: " + cp932::toUtf8(expected.substr(from, 160));
}


// The program's shown windows other than `window` (a box, a progress window, a dialog), by name; the
// test caller's own window does not count.
std::vector<std::string> otherWindows(const std::string& window) {
    std::vector<std::string> names;
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "."}));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty() || id == window)
            continue;
        if (std::string name = windowName(id); name != "zarumi test caller")
            names.push_back(name);
    }
    return names;
}

// Waits until the program has caught up (it answers a ping) and the window (or a part of it) then
// shows a picture that `ready` accepts and that it showed on an earlier such look half a second ago
// or more (a blinking text cursor makes two pictures take turns); with `alone`, while no other window
// of the program is shown. This is how the operator waits for the screen: a button pressed by its
// access key clicks only a moment after the key, and a choice runs its connection under a progress
// window before the page shows its result.
bool waitForPicture(const std::string& window, Area part, bool alone,
                    const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout = 30s) {
    Screen screen;
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::map<std::size_t, std::chrono::steady_clock::time_point> seen;
    while (std::chrono::steady_clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!screen.answersPing(window, left))
            break;
        const std::string now = screen.picture(window, part);
        if (now.empty() || !ready(now) || (alone && !otherWindows(window).empty())) {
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

// The window alone, showing something other than `before`, and painted.
bool waitForNewPicture(const std::string& window, const std::string& before, Area part = kWholeWindow) {
    return waitForPicture(window, part, true, [&](const std::string& now) { return now != before; });
}

// A window just shown has painted.
bool waitForStillPicture(const std::string& window) {
    return waitForPicture(window, kWholeWindow, false, [](const std::string&) { return true; });
}

std::string shown(const std::string& window) {
    std::string text;
    for (const std::string& name : otherWindows(window))
        text += " [" + name + "]";
    return text.empty() ? " none" : text;
}

class WizardWalkE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        ASSERT_TRUE(fs::exists(demoDataRoot() + "/data/vqaccdef.fdb"));
        env = programEnvironment(tmp.path());
    }
    void TearDown() override {
        // A walk that stopped half-way leaves the program open: close its windows as the operator
        // would, so that it gives the data set back for the next test; end it only when that fails.
        for (int round = 0; round < 3 && process.state() != QProcess::NotRunning; ++round) {
            std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "."}));
            for (std::string id; std::getline(ids, id);)
                if (!id.empty() && id != mainWindow && windowName(id) != "zarumi test caller")
                    requestClose(id);
            if (!mainWindow.empty())
                requestClose(mainWindow);
            process.waitForFinished(5000);
        }
        if (process.state() == QProcess::NotRunning)
            return;
        if (programPid > 0)
            ::kill(programPid, SIGKILL);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // Login by keys; the wizard's main window on its first page.
    std::string logInToTheWizard() {
        const auto login = waitForWindow("^ログイン", 60s);
        if (!login) {
            ADD_FAILURE() << "the login dialog did not appear; shown:" << shown("");
            return {};
        }
        logIn(*login);
        if (!waitForWindowGone("^ログイン")) {
            ADD_FAILURE() << "the login dialog stayed";
            return {};
        }
        const auto main = waitForWindow("^" + kFullTitle + "$");
        if (!main || !waitForStillPicture(*main)) {
            ADD_FAILURE() << "the wizard did not show";
            return {};
        }
        mainWindow = *main;
        programPid = static_cast<pid_t>(std::atoi(xdotool({"getwindowpid", QString::fromStdString(*main)}).c_str()));
        return *main;
    }

    // Next by its access key, and the next page painted.
    void next(const std::string& main, const char* page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Screen().answersPing(main, 30s)) << "the program does not answer";
        const std::string before = picture(main);
        keys(main, {"alt+n"});
        ASSERT_TRUE(waitForNewPicture(main, before)) << "Next did not lead to " << page << "; shown:" << shown(main);
    }

    // From the first page through the data page: the selection dialog opened by Enter on the focused
    // "data selection" button, the demo corporation chosen by F12, its information listed.
    // The selection's picture is kept under `pictureName` (see keepPicture) and, when asked, given back.
    void chooseTheCorporation(const std::string& main, const std::string& pictureName = "",
                              std::string* selection = nullptr) {
        next(main, "the data page");
        const std::string emptyList = picture(main, kDataInfoList);
        keys(main, {"Return"});
        const auto dialog = waitForWindow("^データ選択");
        ASSERT_TRUE(dialog) << "Enter on the data page did not open the selection; shown:" << shown(main);
        ASSERT_TRUE(waitForStillPicture(*dialog));
        keepPicture(*dialog, pictureName);
        if (selection)
            *selection = picture(*dialog, kFirstSelectionName);
        // The demo root lists the corporation alone (its old data set is below the version asked for):
        // its row is the current one.
        keys(*dialog, {"F12"});
        ASSERT_TRUE(waitForWindowGone("^データ選択")) << "F12 did not choose the data set; shown:" << shown(main);
        ASSERT_TRUE(waitForNewPicture(main, emptyList, kDataInfoList))
            << "the data page lists no data set after the choice; shown:" << shown(main);
    }

    // From the page before the file page: Next, the file name typed, the summary, Finish, the success
    // box answered, and the program ended.
    void writeTheFile(const std::string& main, const std::string& file) {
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
        const auto done = waitForWindow("^情報", 60s);
        ASSERT_TRUE(done) << "no box after Finish; shown:" << shown(main);
        keys(*done, {"Return"});
        ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open after the export";
    }

    test::TempFolder tmp;
    QProcessEnvironment env;
    QProcess process;
    std::string mainWindow;
    pid_t programPid = 0;
};

std::string dataSetStatus() {
    return IniFile(demoDataRoot() + "/data/0001/vqacc.ini").readString("DATASTS", "STATUS", "");
}

// SIGINT, SIGTERM and SIGHUP, whenever they come, end the run as Cancel would: a box that is open is
// answered, the data set is given back with its status written, the logon record goes and the caller
// hears "cancelled". The database client must not have shut the connections down before.
TEST_F(WizardWalkE2E, TerminatingSignalsEndTheRunAsCancelWould) {
    enum Moment { AtTheLogin, DataSetChosen, QuestionOpen };
    struct Case {
        const char* name;
        int signal;
        Moment moment;
    };
    const Case cases[] = {
        {"SIGTERM with the data set chosen", SIGTERM, DataSetChosen},
        {"SIGINT at the login", SIGINT, AtTheLogin},
        {"SIGHUP while Cancel asks", SIGHUP, QuestionOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tmp / "signal.xml";
        process.setProcessEnvironment(env);
        // The caller's own deadline runs from the start: the login and the choice before the signal take
        // two minutes when the machine is loaded.
        process.start(QString::fromStdString(callerPath()),
                      {"--timeout", "300", QString::fromStdString(programPath()), QString::fromStdString("%w,1025,7," + file)});
        ASSERT_TRUE(process.waitForStarted());
        if (c.moment == AtTheLogin) {
            const auto login = waitForWindow("^ログイン$", 60s);
            ASSERT_TRUE(login);
            programPid = static_cast<pid_t>(std::atoi(xdotool({"getwindowpid", QString::fromStdString(*login)}).c_str()));
        } else {
            const std::string main = logInToTheWizard();
            ASSERT_FALSE(main.empty());
            chooseTheCorporation(main);
            if (HasFatalFailure())
                return;
            ASSERT_NE(dataSetStatus(), "1") << "the chosen data set is marked in use";
            if (c.moment == QuestionOpen) {
                // The Cancel button of the form; its question waits for Yes or No.
                xdotool({"mousemove", "--window", QString::fromStdString(main), "624", "416", "click", "1"});
                ASSERT_TRUE(waitForWindow("^情報$"));
            }
        }
        EXPECT_EQ(logonRows(), c.moment == AtTheLogin ? 0 : 1);
        ASSERT_GT(programPid, 0);
        ASSERT_EQ(::kill(programPid, c.signal), 0);
        // The ending starts within a turn of the event loop; what follows is Cancel's own close-down
        // (the status file and both databases synced and detached) and the process's teardown, which
        // take 0.2 s on a quiet machine and up to 3 s when every core is shared six ways. A signal
        // that waits for a box, a worker or the operator never ends the run.
        if (!process.waitForFinished(10000)) {
            ADD_FAILURE() << "still running 10 s after the signal; shown:" << shown(mainWindow);
            ASSERT_TRUE(process.waitForFinished(60000));
        }
        EXPECT_EQ(lines(process.readAllStandardOutput()),
                  (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 1", "EXIT 1"}));
        EXPECT_EQ(logonRows(), 0) << "the logon record is gone";
        EXPECT_EQ(dataSetStatus(), "1") << "the data set was given back";
        EXPECT_FALSE(fs::exists(file));
        mainWindow.clear();
        programPid = 0;
    }
}

TEST_F(WizardWalkE2E, StandAloneWalkByKeysWritesTheDemoCorporationsFile) {
    const std::string file = tmp / "rendo.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    writeTheFile(main, file);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    ASSERT_TRUE(fs::exists(file)) << "no file at the name typed on the file page";
    const std::string difference = firstDifference(readBytes(file), golden());
    EXPECT_TRUE(difference.empty()) << difference;
    EXPECT_EQ(IniFile(demoDataRoot() + "/ini/Zarumi.ini").readString("RENKETUNOUZEI_G", "EXPORTFILE", ""), file)
        << "the next run offers the file of this one";
}

TEST_F(WizardWalkE2E, WalkByKeysForACallerWritesItsFileAndReportsCreated) {
    const std::string file = tmp / "caller.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(callerPath()),
                  {"--timeout", "120", QString::fromStdString(programPath()), QString::fromStdString("%w,1025,7," + file)});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    // The caller named the file: the data page leads straight to the summary.
    next(main, "the summary");
    if (HasFatalFailure())
        return;
    keys(main, {"alt+f"});
    ASSERT_TRUE(process.waitForFinished(60000)) << "the wizard stayed open after the export; shown:" << shown(main);
    EXPECT_EQ(lines(process.readAllStandardOutput()),
              (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 0", "EXIT 0"}));

    ASSERT_TRUE(fs::exists(file)) << "no file at the caller's name";
    const std::string difference = firstDifference(readBytes(file), golden(7));
    EXPECT_TRUE(difference.empty()) << difference;
}

// A caller's file name whose bytes are not UTF-8 is written under exactly those bytes (the shell
// hands the program the raw bytes; nothing on the way may turn them into another name).
TEST_F(WizardWalkE2E, ACallersFileNameThatIsNotUtf8IsWrittenByteForByte) {
    const std::string file = tmp / "caller-\xff\xfe.xml";
    process.setProcessEnvironment(env);
    process.start("/bin/sh", {"-c", QString::fromStdString("exec \"$0\" --timeout 120 \"$1\" \"%w,1025,7,$(printf \"$2\")\""),
                              QString::fromStdString(callerPath()), QString::fromStdString(programPath()),
                              QString::fromStdString(tmp / "caller-\\377\\376.xml")});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());
    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    next(main, "the summary");
    if (HasFatalFailure())
        return;
    keys(main, {"alt+f"});
    ASSERT_TRUE(process.waitForFinished(60000)) << "the wizard stayed open after the export; shown:" << shown(main);
    EXPECT_EQ(lines(process.readAllStandardOutput()),
              (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 0", "EXIT 0"}));
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        if (e.path().filename().string().rfind("caller-", 0) == 0)
            written.push_back(e.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{"caller-\xff\xfe.xml"}) << "the file is not where the caller looks";
    EXPECT_TRUE(fs::exists(file));
}

// A catalogue row whose update is prohibited asks the update dialog's version check; the corporation
// is at the last version, so the walk goes on as before and the update dialog never shows.
TEST_F(WizardWalkE2E, ProhibitedUpdateOfACurrentDataSetKeepsTheWalkGoing) {
    const std::string base = tmp / "locked";
    ASSERT_TRUE(copyBuiltRoot(base, {}));
    const std::string sysDb = base + "/quenda/zuvudizizav/data/vqaccdef.fdb";
    isql(sysDb, "UPDATE DATALIST SET UPDATE_LOCK=1 WHERE REC=1; COMMIT;");
    ASSERT_EQ(lines(QByteArray::fromStdString(isql(sysDb, "SELECT UPDATE_LOCK || '/' || VER_MAJOR FROM DATALIST WHERE REC=1;"))),
              (std::vector<std::string>{"1/12"}));
    env = programEnvironment(tmp.path(), base);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(waitForWindow("データベースの更新", 2s)) << "the update dialog showed";
    next(main, "the file page");
    EXPECT_FALSE(waitForWindow("データベースの更新", 1s)) << "the update dialog showed";
}

// A corporation at the oldest data-set version with ten thousand journal lines, brought through every
// data-set step at once from the update dialog by keys (the backup's progress window coming and going),
// then chosen in the program's selection as a new user would and exported.
TEST_F(WizardWalkE2E, EveryDataSetStepByKeysThenTheWizardExportsTheDataSet) {
    const std::string base = tmp / "oldest";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "dump", "--journals", "10000", "--sets-at", "0.1.0"}));
    ASSERT_TRUE(installLayout(base, {"scripts"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    ASSERT_EQ(lines(QByteArray::fromStdString(isql(r.dataDb, "SELECT COUNT(*) FROM SIWAKE;"))),
              std::vector<std::string>{"10000"});

    UpdateWalkPlan plan;
    plan.watchProgress = true;
    plan.pictureName = "every_step";
    const auto started = std::chrono::steady_clock::now();
    const UpdateWalk walk = walkUpdate(tmp.path(), base, r.folder, "", plan);
    std::printf("[ walk     ] every step: 0.1.0 -> 12.0.0 in %lld s\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));
    EXPECT_EQ(walk.printed, std::vector<std::string>{"result=1 version=12.0.0"});
    EXPECT_TRUE(walk.progressCame) << "no progress window before the steps";
    EXPECT_TRUE(walk.progressWent) << "the progress window stayed";
    ASSERT_EQ(walk.rows.size(), 58u);
    EXPECT_EQ(walk.rows.front(), "0.1.1|減価償却処理を追加　他|完了");
    EXPECT_EQ(walk.rows.back(), "12.0.0|データの参照専用化 他|完了");
    std::vector<std::string> notDone;
    for (const std::string& row : walk.rows)
        if (row.substr(row.rfind('|') + 1) != "完了")
            notDone.push_back(row);
    EXPECT_EQ(notDone, std::vector<std::string>{});
    EXPECT_EQ(walk.boxes, std::vector<std::string>{});
    EXPECT_EQ(dataSetVersion(r.dataDb), "12.0.0");
    EXPECT_EQ(catalogueVersion(r.sysDb), std::vector<std::string>{"12.0.0"});

    // An asset entered afterwards, as the accounting program would: the export has something to write.
    isql(r.dataDb, "INSERT INTO KS_SISAN (REC, SCODE, KANRI, KCODE, HCODE, MEISYOU, SURYO, GSHOUHOU, SYUTODATE, "
                   "SYUTOKIN, KISOKIN, SYOUKIKANSTR, SYOUKIKANEND, TAIYOUYY, SYOURITU, FUTUSYOUKIN, SYOUKINKEI, "
                   "MATUMISYOUKIN, KISYUMISYOUKIN) VALUES (1, '', 'A001', '1401', ' ', '更新後の建物', 1, 1, "
                   "'2010-06-15', 30000000, 30000000, 1, 12, 39, 0.026, 780000, 780000, 18720000, 19500000); COMMIT;");
    const std::string journal = tmp / "wizard-boxes.txt";
    env = programEnvironment(tmp.path(), base);
    env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    const std::string file = tmp / "updated.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());
    std::string selection;
    chooseTheCorporation(main, "every_step-selection", &selection);
    if (HasFatalFailure())
        return;
    writeTheFile(main, file);
    if (HasFatalFailure()) {
        ADD_FAILURE() << "boxes: " << readBytes(journal);
        return;
    }
    // The current row in the list's focus colour (orange): a row still marked for update is grey.
    std::size_t orange = 0;
    for (std::size_t i = 0; i + 3 < selection.size(); i += 4) {
        const int b = static_cast<unsigned char>(selection[i]), g = static_cast<unsigned char>(selection[i + 1]),
                  r = static_cast<unsigned char>(selection[i + 2]);
        orange += r > 220 && g > 80 && g < 140 && b < 80;
    }
    EXPECT_GT(orange, 0u) << "the data set's row is not in the normal colour of the current row";
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(fs::exists(file)) << "no file at the name typed on the file page";
    const std::string written = readBytes(file);
    EXPECT_NE(written.find(cp932::fromUtf8("ダンプ商事")), std::string::npos) << "the file does not name the data set";
    EXPECT_NE(written.find(cp932::fromUtf8("更新後の建物")), std::string::npos) << "the file lacks the asset";
    std::istringstream boxes(readBytes(journal));
    std::vector<std::string> shownBoxes;
    for (std::string line; std::getline(boxes, line);)
        shownBoxes.push_back(line);
    // The export's own success box alone: the selection asked for no update.
    ASSERT_EQ(shownBoxes.size(), 1u) << readBytes(journal);
    EXPECT_NE(shownBoxes[0].find("情報"), std::string::npos) << shownBoxes[0];
    EXPECT_EQ(catalogueVersion(r.sysDb), std::vector<std::string>{"12.0.0"});
}

// A data set with many assets: the file is written while the progress window keeps answering the window
// manager's pings and keeps its busy indicator turning, and the file holds every asset. The answers are
// judged by what they show, not by how fast a loaded machine serves them: ping after ping answered while
// the work goes on (a window thread held by the work answers its first only as the window closes), and
// none so late that an operator would take the window for hung. How prompt they were is recorded.
TEST_F(WizardWalkE2E, LargeExportKeepsTheProgressWindowAnsweringAndPainting) {
    constexpr int kAssets = 100000;
    constexpr std::chrono::milliseconds kHung{2000};
    const std::string base = tmp / "bench";
    ASSERT_TRUE(buildDataRoot(base, {"--sets", "", "--bench", QString::number(kAssets)}));
    // The program folder has no animation file: the busy indicator is the program's own.
    ASSERT_FALSE(fs::exists(base + "/program/progress.avi"));
    env = programEnvironment(tmp.path(), base);
    const std::string file = tmp / "bench.xml";
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(callerPath()),
                  {"--timeout", "600", QString::fromStdString(programPath()), QString::fromStdString("%w,1025,7," + file)});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());
    chooseTheCorporation(main);
    if (HasFatalFailure())
        return;
    next(main, "the summary");
    if (HasFatalFailure())
        return;

    keys(main, {"alt+f"});
    const auto progress = waitForWindow("^連動データの作成中", 30s);
    ASSERT_TRUE(progress) << "no progress window after Finish; shown:" << shown(main);
    EXPECT_EQ(windowName(*progress), "連動データの作成中") << "the progress window's caption alone";
    // Pings one after the other until the window is gone. The last one may meet the window closing:
    // then the time until it was gone counts instead (a program that does not look at its events
    // answers no ping until its work is over and the window closes).
    Screen screen;
    std::vector<std::chrono::milliseconds> waits;
    std::size_t answeredWhileShown = 0;
    std::set<std::size_t> pictures;
    bool infoLinePainted = false;
    while (screen.shows(*progress)) {
        const Screen::Ping ping = screen.ping(*progress, 30s, true);
        ASSERT_TRUE(ping.answered || ping.gone) << "the progress window answered no ping for 30 s";
        waits.push_back(ping.after);
        if (ping.gone)
            break;
        answeredWhileShown += screen.shows(*progress) ? 1 : 0;
        if (const std::string now = screen.picture(*progress); !now.empty())
            pictures.insert(std::hash<std::string>{}(now));
        if (const std::string line = screen.picture(*progress, kProgressInfoLine); !line.empty())
            infoLinePainted = infoLinePainted || !uniform(line);
    }
    ASSERT_FALSE(waits.empty()) << "the progress window was gone before it could be watched";
    const auto worst = *std::max_element(waits.begin(), waits.end());
    std::sort(waits.begin(), waits.end());
    RecordProperty("pings", static_cast<int>(waits.size()));
    RecordProperty("ping_ms_p95", static_cast<int>(waits[waits.size() * 95 / 100].count()));
    RecordProperty("slowest_ping_ms", static_cast<int>(worst.count()));
    EXPECT_GE(answeredWhileShown, 20u) << "pings answered while the work went on; " << waits.size() << " sent";
    EXPECT_LE(worst, kHung) << "the window was still for " << worst.count() << " ms";
    EXPECT_GE(pictures.size(), 2u) << "the progress window did not repaint its busy indicator";
    EXPECT_TRUE(infoLinePainted) << "the information line was never on the screen";

    ASSERT_TRUE(process.waitForFinished(300000)) << "the wizard stayed open after the export; shown:" << shown(main);
    EXPECT_EQ(lines(process.readAllStandardOutput()),
              (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 0", "EXIT 0"}));
    // One row element per asset the schedules take: small-amount assets only inside the business year.
    const std::string rows = isql(base + "/quenda/zuvudizizav/data/0001/rarev.uvu",
                                  "SELECT COUNT(*) FROM KS_SISAN KS INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)"
                                  " WHERE KS.GSHOUHOU IN (1, 2, 3, 4, 6) OR (KS.GSHOUHOU=5 AND KS.SYUTODATE"
                                  " BETWEEN DATE '2024-04-01' AND DATE '2025-03-31');");
    const std::string written = readBytes(file);
    std::size_t rowElements = 0;
    for (auto at = written.find(" line=\""); at != std::string::npos; at = written.find(" line=\"", at + 1))
        ++rowElements;
    EXPECT_EQ(std::to_string(rowElements), std::string(QString::fromStdString(rows).trimmed().toStdString()));
}

// The details of the demo corporation opened from the selection dialog: the list name replaced by keys
// reaches the catalogue, the folder's status file and the data set.
TEST_F(WizardWalkE2E, DetailsRenameTheDemoCorporation) {
    const std::string base = tmp / "details";
    ASSERT_TRUE(copyBuiltRoot(base, {}));
    const std::string dataDir = base + "/quenda/zuvudizizav/data";
    env = programEnvironment(tmp.path(), base);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());
    next(main, "the data page");
    if (HasFatalFailure())
        return;
    keys(main, {"Return"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog) << "Enter on the data page did not open the selection; shown:" << shown(main);
    ASSERT_TRUE(waitForStillPicture(*dialog));
    // The 情報 button of the upper panel (it takes no focus: the mouse reaches it).
    xdotool({"mousemove", "--window", QString::fromStdString(*dialog), "716", "20", "click", "1"});
    const auto details = waitForWindow("^データの詳細情報");
    ASSERT_TRUE(details) << "no details dialog; shown:" << shown(*dialog);
    ASSERT_TRUE(waitForStillPicture(*details));
    keys(*details, {"ctrl+a"});
    typeText(*details, "DEMO-HONSHA");
    keys(*details, {"F12"});
    ASSERT_TRUE(waitForWindowGone("^データの詳細情報")) << "F12 did not take the name; shown:" << shown(*dialog);
    keys(*dialog, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^データ選択"));
    // The wizard cancelled: the program ends and gives its databases back.
    requestClose(main);
    ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open; shown:" << shown(main);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";

    EXPECT_EQ(lines(QByteArray::fromStdString(isql(dataDir + "/vqaccdef.fdb", "SELECT ENTTEXT FROM DATALIST WHERE REC=1;"))),
              (std::vector<std::string>{"DEMO-HONSHA"}));
    EXPECT_EQ(IniFile(dataDir + "/0001/vqacc.ini").readString("DATAINFO", "DATALISTNAME", ""), "DEMO-HONSHA");
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(dataDir + "/0001/rarev.uvu", "SELECT ENTTEXT FROM ACCDEF1;"))),
              (std::vector<std::string>{"DEMO-HONSHA"}));
}

// A value of the test services' file (<build>/fbserver.env), "" when none was started.
std::string serverEnv(const std::string& key) {
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// A client of the test server makes a data place by keys (the places button takes no focus: the
// mouse reaches it): the places button, F2 on the first unnamed place, a name, 閉じる; the place is
// then chosen in the combo box, which locks the list until Tab leaves the box and loads the place.
TEST_F(WizardWalkE2E, AClientMakesADataPlaceAndChoosesIt) {
    const std::string host = serverEnv("ZR_FB_SERVER");
    const std::string area = serverEnv("ZR_FB_SERVER_DATA");
    ASSERT_FALSE(host.empty() || area.empty()) << "no Firebird test server: run tools/test-services.sh start";
    // The data root lies where the server's file plug-in may make the place's folder.
    const std::string base = area + "/e2e-places-" + std::to_string(::getpid());
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{base};
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12"}));
    const std::string root = base + "/quenda/zuvudizizav";
    const std::string dataDir = root + "/data";
    {
        IniFile settings(root + "/vqzaimu.ini");
        settings.writeString("APPLICATION", "CONNECT", "1");
        settings.writeString("SERVER", "HOSTNAME", host);
        settings.writeString("SERVER", "SYSDIR", dataDir);
    }
    const std::string systemDb = host + ":" + dataDir + "/vqaccdef.fdb";
    auto query = [&](const std::string& sql) { return lines(QByteArray::fromStdString(isql(systemDb, sql))); };

    env = programEnvironment(tmp.path(), base);
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());
    next(main, "the data page");
    if (HasFatalFailure())
        return;
    keys(main, {"Return"});
    const auto dialog = waitForWindow("^データ選択（サーバー）$");
    ASSERT_TRUE(dialog) << "Enter on the data page did not open the server's selection; shown:" << shown(main);
    ASSERT_TRUE(waitForStillPicture(*dialog));
    EXPECT_EQ(query("SELECT COUNT(*) FROM DATAPLACEMAN WHERE NAME <> '';"), std::vector<std::string>{"1"})
        << "the first use seeds the places with the standard one named";

    xdotool({"mousemove", "--window", QString::fromStdString(*dialog), "604", "20", "click", "1"});
    const auto places = waitForWindow("^データの場所の設定$");
    ASSERT_TRUE(places) << "no places dialog; shown:" << shown(*dialog);
    ASSERT_TRUE(waitForStillPicture(*places));
    keys(*places, {"Down", "F2"});
    const auto input = waitForWindow("^新規作成$");
    ASSERT_TRUE(input) << "F2 on the first unnamed place asked for no name; shown:" << shown(*places);
    ASSERT_TRUE(waitForStillPicture(*input));
    // A name of keys on the keyboard: xdotool types other characters by remapping a key for each,
    // and under load the program can read the first one before it has seen the new map.
    typeText(*input, "TOKYO");
    keys(*input, {"Return", "Return"});
    ASSERT_TRUE(waitForWindowGone("^新規作成$")) << "the name was not taken; shown:" << shown(*places);
    ASSERT_TRUE(waitForStillPicture(*places));
    EXPECT_EQ(otherWindows(*places).size(), 2u) << "a box after the making; shown:" << shown(*places);
    // 閉じる is the last control of the dialog's order.
    keys(*places, {"shift+Tab", "space"});
    ASSERT_TRUE(waitForWindowGone("^データの場所の設定$")) << "閉じる did not close; shown:" << shown(*dialog);

    // The places button had the focus; the combo box stands before it. Choosing the place locks the
    // list (F12 turns bare) until Tab leaves the box, which loads the place and gives F12 back.
    ASSERT_TRUE(waitForStillPicture(*dialog));
    const Area keyBar{8, 524, 976, 36};
    const std::string unlocked = picture(*dialog, keyBar);
    keys(*dialog, {"shift+Tab", "Down"});
    // (The wizard's own window stays on the screen below the dialog.)
    EXPECT_TRUE(waitForPicture(*dialog, keyBar, false, [&](const std::string& now) { return now != unlocked; }))
        << "choosing the place did not lock the list";
    keys(*dialog, {"Tab"});
    EXPECT_TRUE(waitForPicture(*dialog, keyBar, false, [&](const std::string& now) { return now == unlocked; }))
        << "leaving the combo box did not load the place; shown:" << shown(*dialog);
    keys(*dialog, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^データ選択")) << "shown:" << shown(main);
    requestClose(main);
    ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open; shown:" << shown(main);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";

    EXPECT_EQ(query("SELECT REC || '|' || ORDERKBN || '|' || NAME || '|' || PATH FROM DATAPLACEMAN WHERE NAME <> '' "
                    "ORDER BY ORDERKBN;"),
              (std::vector<std::string>{"0|1|標準の場所|" + dataDir, "1|2|TOKYO|" + dataDir + "01"}));
    EXPECT_EQ(query("SELECT COUNT(*) || '|' || MIN(PASNAME) || '|' || MAX(PASNAME) FROM DATALIST_EX WHERE DATAPLACEREC=1;"),
              (std::vector<std::string>{"120|" + dataDir + "01/0001|" + dataDir + "01/0120"}));
    EXPECT_TRUE(fs::is_directory(dataDir + "01")) << "the place's folder was made on the server";
}


// ---- shared data on the network drive ------------------------------------------------------------------

// The builder's root with the network drive Z (its mount table in ZARUMI_MOUNTINFO), whose catalogue row
// of the shared corporation in sv0001 (REC 2) the test makes an unused slot, so that sv0001 is reached
// only through the shared-data dialog. The slot keeps its kind and version columns: the wizard's
// selection lists only rows of the kind and version it asks for. The shared catalogue copy gets the row
// of the empty area sv0003 that a list update would write. Each test works on a copy of the builder's
// root whose folders, settings, mount table and catalogue rows name the copy's place.

// The corporation kind of another linkage, by keys: a data set whose entry starts in its fourth month
// takes the full year with a box, the equity statement page follows, and the settings that the
// kind's export adds to its linkage file are stored in the data set after the run.
TEST_F(WizardWalkE2E, CorporationKindTakesTheFullYearAndStoresItsLinkageSettings) {
    const std::string base = tmp / "kinds";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12,corp07"}));
    const std::string file = tmp / "hj.xml";
    const std::string journal = tmp / "boxes.txt";
    env = programEnvironment(tmp.path(), base);
    env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(ZR_BINARY_DIR + "/tests/zarumi_test_wizard_kind"), {"HJ"});
    ASSERT_TRUE(process.waitForStarted());
    const std::string main = logInToTheWizard();
    ASSERT_FALSE(main.empty());

    next(main, "the data page");
    if (HasFatalFailure())
        return;
    const std::string emptyList = picture(main, kDataInfoList);
    keys(main, {"Return"});
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog) << "Enter on the data page did not open the selection; shown:" << shown(main);
    ASSERT_TRUE(waitForStillPicture(*dialog));
    // The second row is the data set whose entry starts in its fourth month.
    keys(*dialog, {"Down"});
    ASSERT_TRUE(waitForStillPicture(*dialog));
    keys(*dialog, {"F12"});
    ASSERT_TRUE(waitForWindowGone("^データ選択")) << "F12 did not choose the data set; shown:" << shown(main);
    ASSERT_TRUE(waitForNewPicture(main, emptyList, kDataInfoList)) << "no data set listed; shown:" << shown(main);

    next(main, "the calculation page");
    if (HasFatalFailure())
        return;
    // The period panel has the focus: one month to the right, then Next.
    const std::string before = picture(main);
    keys(main, {"Right"});
    ASSERT_TRUE(waitForNewPicture(main, before)) << "Right did not move the period";
    keys(main, {"alt+n"});
    const auto box = waitForWindow("^情報", 30s);
    ASSERT_TRUE(box) << "no box for the mid-year start; shown:" << shown(main);
    ASSERT_TRUE(waitForStillPicture(*box));
    keys(*box, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^情報")) << "the box stayed";
    ASSERT_TRUE(waitForPicture(main, kWholeWindow, true, [&](const std::string& now) { return now != before; }))
        << "the equity statement page did not show";
    writeTheFile(main, file);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(fs::exists(file));
    std::vector<std::string> boxes;
    std::istringstream in(readBytes(journal));
    for (std::string line; std::getline(in, line);)
        boxes.push_back(line);
    EXPECT_EQ(boxes, (std::vector<std::string>{"MessageBox\t情報\t期中開始のため、計算対象期間は通期に設定します。\\r",
                                               "MessageBox\t情報\t中間ファイルが作成されました。\\r" + file}));

    const std::string dataDb = base + "/quenda/zuvudizizav/data/0002/rarev.uvu";
    const std::string stored = isql(dataDb, "SELECT CAST(CAST(FVALUE AS VARCHAR(200) CHARACTER SET OCTETS) AS "
                                            "VARCHAR(200) CHARACTER SET SJIS_0208) FROM ACCREG_BLOB_BINARY "
                                            "WHERE FKEY=_UTF8 '設定情報';");
    EXPECT_EQ(lines(QByteArray::fromStdString(stored)), (std::vector<std::string>{"HostRun=1"})) << stored;
}

class SharedDataWalkE2E : public WizardWalkE2E {
protected:
    void SetUp() override {
        // Not the demo root of the other walks: this root is all these need.
        ASSERT_FALSE(display().empty());
        base = tmp / "shared";
        ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--shared"}));
        root = base + "/quenda/zuvudizizav";
        share = root + "/mnt/z/zuvudizizav";
        isql(root + "/data/vqaccdef.fdb",
             "UPDATE DATALIST SET ENTTEXT='', SHOUGOU='', DATACODE='', NETDRIVE=0, KYOYULOCK=0, PASNAME='" + root +
                 "/data/0002' WHERE REC=2;\n"
                 "INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, "
                 "NENDO, KISHU, KIMATU, VER_MAJOR, VER_MINOR1, VER_MINOR2, GASSAN, DATACODE) VALUES (10000, 'Z', 4, "
                 "'空き領域', '', '" + share + "/sv0003', 0, 0, 0, '1899-12-30', '1899-12-30', 0, 0, 0, 0, '');\nCOMMIT;");
        ASSERT_EQ(lines(QByteArray::fromStdString(
                      isql(root + "/data/vqaccdef.fdb", "SELECT NETDRIVE || '|' || ENTTEXT || '|' FROM DATALIST WHERE REC=2;"))),
                  std::vector<std::string>{"0||"});
        ASSERT_EQ(lines(QByteArray::fromStdString(isql(
                      root + "/data/vqaccdef.fdb",
                      "SELECT COUNT(*) FROM SERVERDATALIST WHERE PASNAME NOT STARTING WITH '" + share + "/';"))),
                  std::vector<std::string>{"0"});
        env = programEnvironment(tmp.path(), base);
        env.insert("ZARUMI_MOUNTINFO", QString::fromStdString(root + "/mountinfo"));
    }

    // From the wizard's first page: the selection dialog of the data page, the slot (the second row)
    // current, and 共有取得 clicked (the buttons of the upper panel take no focus: the mouse reaches
    // them); the shared-data dialog painted. Empty when it did not come.
    std::string openTheSharedDialog(const std::string& main, std::string& selection) {
        next(main, "the data page");
        if (HasFatalFailure())
            return {};
        keys(main, {"Return"});
        const auto dialog = waitForWindow("^データ選択$");
        if (!dialog || !waitForStillPicture(*dialog)) {
            ADD_FAILURE() << "Enter on the data page did not open the selection; shown:" << shown(main);
            return {};
        }
        selection = *dialog;
        const std::string before = picture(*dialog);
        keys(*dialog, {"Down"});
        if (!waitForPicture(*dialog, kWholeWindow, false, [&](const std::string& now) { return now != before; })) {
            ADD_FAILURE() << "Down did not reach the slot";
            return {};
        }
        xdotool({"mousemove", "--window", QString::fromStdString(*dialog), "44", "20", "click", "1"});
        const auto shared = waitForWindow("^共有データの選択$");
        if (!shared || !waitForStillPicture(*shared)) {
            ADD_FAILURE() << "共有取得 on the slot did not open the shared-data dialog; shown:" << shown(*dialog);
            return {};
        }
        return *shared;
    }

    // The program started (its PDF printer writing into `pdf` when one is given), logged in, and the
    // shared-data dialog opened from the data page; `shared` empty when any of it did not come.
    struct TSharedStart {
        std::string main, selection, shared;
    };
    TSharedStart startToTheSharedDialog(const std::string& pdf = {}) {
        TSharedStart s;
        if (!pdf.empty()) {
            fs::create_directories(pdf);
            env.insert("ZARUMI_PDF_PRINTER", QString::fromStdString(pdf));
        }
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(programPath()), {});
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "the program did not start";
            return s;
        }
        s.main = logInToTheWizard();
        if (!s.main.empty())
            s.shared = openTheSharedDialog(s.main, s.selection);
        return s;
    }

    // F8 in the shared-data dialog, プレビュー in the list print dialog, "現在のページを印刷" in the
    // preview, and the preview closed again: the one PDF then in `pdf` (the PDF printer's folder), or
    // empty when it did not come.
    std::string printTheSharedList(const std::string& shared, const std::string& pdf) {
        keys(shared, {"F8"});
        const auto dialog = waitForWindow("^共有データリストの印刷$");
        if (!dialog || !waitForStillPicture(*dialog)) {
            ADD_FAILURE() << "F8 opened no print dialog; shown:" << shown(shared);
            return {};
        }
        // OK has the focus; Cancel and the portrait choice lie before プレビュー.
        keys(*dialog, {"Tab", "Tab", "Tab", "space"});
        const auto preview = waitForWindow("^印刷プレビュー$");
        if (!preview || !waitForStillPicture(*preview)) {
            ADD_FAILURE() << "プレビュー opened no preview; shown:" << shown(shared);
            return {};
        }
        const std::vector<std::string> under = otherWindows(*preview);
        EXPECT_EQ(std::count(under.begin(), under.end(), "共有データリストの印刷"), 0) << "shown:" << shown(*preview);
        // From the close button, 13 tool buttons on: "現在のページを印刷".
        std::vector<std::string> tabs(13, "Tab");
        tabs.push_back("space");
        keys(*preview, tabs);
        std::vector<std::string> printed;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (printed.empty() && std::chrono::steady_clock::now() < end) {
            for (const auto& e : fs::directory_iterator(pdf))
                if (e.path().extension() == ".pdf")
                    printed.push_back(e.path().string());
            QThread::msleep(100);
        }
        if (printed.size() != 1u || !Screen().answersPing(*preview, 30s)) {
            ADD_FAILURE() << "no PDF of the current page";
            return {};
        }
        // Esc closes the preview on its press; its release must not close the shared-data dialog below.
        keys(*preview, {"Escape"});
        if (!waitForWindowGone("^印刷プレビュー$") || !Screen().answersPing(shared, 30s)) {
            ADD_FAILURE() << "the preview did not close; shown:" << shown(shared);
            return {};
        }
        // The ping is answered after the key's release was handled: the dialog is on the screen or gone.
        if (!waitForWindow("^共有データの選択$", 0s) || !waitForStillPicture(shared)) {
            ADD_FAILURE() << "Esc in the preview closed the shared-data dialog too; shown:" << shown(shared);
            return {};
        }
        return printed.front();
    }

    std::string base, root, share;
};

// What a PDF tool says of a file: its text (pdftotext) or its information (pdfinfo).
std::string pdfTool(const char* tool, const std::string& path) {
    QProcess p;
    const QString file = QString::fromStdString(path);
    p.start(tool, std::string_view(tool) == "pdftotext" ? QStringList{file, "-"} : QStringList{file});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return p.readAllStandardOutput().toStdString();
}

// F8 in the shared-data dialog, プレビュー in the list print dialog, "現在のページを印刷" in the preview:
// one page of the shared-data list on the PDF printer, its rows in the order of the dialog's list.
TEST_F(SharedDataWalkE2E, TheSharedListIsPrintedFromItsPreview) {
    const std::string pdf = tmp / "pdf";
    const auto [main, selection, shared] = startToTheSharedDialog(pdf);
    ASSERT_FALSE(shared.empty());

    const std::string printed = printTheSharedList(shared, pdf);
    ASSERT_FALSE(printed.empty());
    keys(shared, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^共有データの選択$")) << "shown:" << shown(selection);
    keys(selection, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^データ選択$")) << "shown:" << shown(main);
    requestClose(main);
    ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open; shown:" << shown(main);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";

    const std::string info = pdfTool("pdfinfo", printed);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    const std::string text = pdfTool("pdftotext", printed);
    EXPECT_NE(text.find("共有データリスト"), std::string::npos) << text;
    std::size_t at = 0;
    for (const char* name : {"共有商事", "合算工業", "01 合算工業", "02 合算工業", "空き領域"}) {
        const std::size_t found = text.find(name, at);
        EXPECT_NE(found, std::string::npos) << name << " after byte " << at << " of\n" << text;
        if (found != std::string::npos)
            at = found + 1;
    }
}

// The shared corporation fetched through the shared-data dialog, with the automatic fetch and store
// ticked: the wizard exports it, and at the end it is stored back on the share.
TEST_F(SharedDataWalkE2E, ASharedCorporationIsFetchedExportedAndStoredBack) {
    const std::string file = tmp / "shared.xml";
    const auto [main, selection, shared] = startToTheSharedDialog();
    ASSERT_FALSE(shared.empty());

    // The list as the shared catalogue copy has it, sorted by folder: sv0001 first and current.
    // The selection dialog shows a change with nothing over it but under it the wizard.
    auto changed = [&](const std::string& before) {
        return waitForPicture(selection, kWholeWindow, false, [&](const std::string& now) {
            return now != before && otherWindows(selection) == std::vector<std::string>{kFullTitle};
        });
    };
    const std::string before = picture(selection);
    keys(shared, {"F12"});
    ASSERT_TRUE(waitForWindowGone("^共有データの選択$")) << "F12 did not choose sv0001; shown:" << shown(selection);
    ASSERT_TRUE(changed(before)) << "the slot did not receive sv0001; shown:" << shown(selection);
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(root + "/data/vqaccdef.fdb",
                                                   "SELECT NETDRIVE || '|' || KYOYULOCK || '|' || PASNAME FROM DATALIST "
                                                   "WHERE REC=2;"))),
              std::vector<std::string>{"1|1|" + share + "/sv0001"});
    EXPECT_EQ(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", "SHARE_STATUS", ""), "2");
    EXPECT_NE(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", "SHARE_OPCODE", ""), "")
        << "the share does not name who holds it";
    // Fetched into the slot's local working folder, the share's data set as it is there.
    ASSERT_TRUE(fs::exists(root + "/data/0002/rarev.uvu")) << "nothing fetched into the local working folder";
    EXPECT_EQ(readBytes(root + "/data/0002/rarev.uvu"), readBytes(share + "/sv0001/rarev.uvu"));

    // Tab leads from the list to the box "共有データの取得と保管を自動化する"; Space ticks it, and back.
    const std::string unticked = picture(selection);
    keys(selection, {"Tab", "space"});
    ASSERT_TRUE(changed(unticked)) << "the box was not ticked";
    const std::string ticked = picture(selection);
    keys(selection, {"shift+Tab"});
    ASSERT_TRUE(changed(ticked)) << "the list did not take the focus back";
    const std::string dataPage = picture(main, kDataInfoList);
    keys(selection, {"F12"});
    ASSERT_TRUE(waitForWindowGone("^データ選択$")) << "F12 did not choose the fetched row; shown:" << shown(main);
    ASSERT_TRUE(waitForNewPicture(main, dataPage, kDataInfoList)) << "shown:" << shown(main);

    next(main, "the file page");
    if (HasFatalFailure())
        return;
    keys(main, {"ctrl+a"});
    typeText(main, file);
    next(main, "the summary");
    if (HasFatalFailure())
        return;
    keys(main, {"alt+f"});
    const auto done = waitForWindow("^情報", 60s);
    ASSERT_TRUE(done) << "no box after Finish; shown:" << shown(main);
    // Exported, and still held here until the program closes.
    EXPECT_EQ(lines(QByteArray::fromStdString(
                  isql(root + "/data/vqaccdef.fdb", "SELECT NETDRIVE || '|' || KYOYULOCK FROM DATALIST WHERE REC=2;"))),
              std::vector<std::string>{"1|1"});
    EXPECT_EQ(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", "SHARE_STATUS", ""), "2");
    ASSERT_TRUE(waitForStillPicture(*done));
    keys(*done, {"Return"});
    ASSERT_TRUE(process.waitForFinished(60000)) << "the wizard stayed open after the export; shown:" << shown(main);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    // sv0001 holds the demo corporation's assets: the data part is the hand-written file's.
    ASSERT_TRUE(fs::exists(file));
    auto dataPart = [](const std::string& text) {
        const std::size_t from = text.find("<DATA>"), to = text.find("</DATA>");
        return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
    };
    const std::string written = dataPart(readBytes(file));
    ASSERT_FALSE(written.empty());
    const std::string difference = firstDifference(written, dataPart(golden()));
    EXPECT_TRUE(difference.empty()) << difference;

    // Stored back: the share holds the working copy, free again, and the row is no longer held.
    EXPECT_EQ(readBytes(share + "/sv0001/rarev.uvu"), readBytes(root + "/data/0002/rarev.uvu"));
    EXPECT_EQ(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", "SHARE_STATUS", ""), "1");
    for (const char* key : {"SHARE_OPCODE", "SHARE_OPERATOR"})
        EXPECT_EQ(IniFile(share + "/sv0001/vqacc.ini").readString("DATASTS", key, "-"), "-")
            << key << " still names a holder";
    EXPECT_EQ(lines(QByteArray::fromStdString(
                  isql(root + "/data/vqaccdef.fdb", "SELECT NETDRIVE || '|' || KYOYULOCK FROM DATALIST WHERE REC=2;"))),
              std::vector<std::string>{"1|0"});
}

// The shared-data areas kept by keys: F4 adds the proposed area sv0004 (Enter takes the proposal), F2
// on sv0001 marks it for copying, F2 on the new area pastes it there. The share then holds the copy
// under the name the list shows, and the shared catalogue lists it for drive Z.
class SharedAreaWalkE2E : public SharedDataWalkE2E {};

TEST_F(SharedAreaWalkE2E, AnAreaIsAddedAndASharedCorporationPastedIntoIt) {
    const std::string pdf = tmp / "pdf";
    const auto [main, selection, shared] = startToTheSharedDialog(pdf);
    ASSERT_FALSE(shared.empty());
    const std::string catalogue = root + "/data/vqaccdef.fdb";
    auto status = [&](const std::string& area, const char* key) {
        return IniFile(share + "/" + area + "/vqacc.ini").readString("DATASTS", key, "");
    };
    // The shared dialog alone over the selection, showing something new and painted.
    auto changed = [&](const std::string& before) {
        return waitForPicture(shared, kWholeWindow, false, [&](const std::string& now) {
            const std::vector<std::string> others = otherWindows(shared);
            return now != before && std::count(others.begin(), others.end(), "データ選択") == 1 && others.size() == 2;
        });
    };
    ASSERT_FALSE(fs::exists(share + "/sv0004"));

    // F4: the area dialog proposes the next free name; Enter leads from it to OK, Enter there takes it.
    keys(shared, {"F4"});
    const auto input = waitForWindow("^データの領域追加$");
    ASSERT_TRUE(input) << "F4 opened no area dialog; shown:" << shown(shared);
    ASSERT_TRUE(waitForStillPicture(*input));
    const std::string proposed = picture(*input);
    keys(*input, {"Return"});
    ASSERT_TRUE(waitForPicture(*input, kWholeWindow, false, [&](const std::string& now) { return now != proposed; }))
        << "Enter did not lead to OK";
    std::string before = picture(shared);
    keys(*input, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^データの領域追加$")) << "Enter did not take the name; shown:" << shown(shared);
    ASSERT_TRUE(changed(before)) << "the list did not show the new area; shown:" << shown(shared);
    EXPECT_TRUE(fs::is_directory(share + "/sv0004")) << "the proposal was not sv0004";
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  catalogue, "SELECT DRIVELETTER || '|' || ENTTEXT FROM SERVERDATALIST WHERE PASNAME='" + share +
                                 "/sv0004';"))),
              std::vector<std::string>{"Z|新しい領域"});

    // The new area is current; the first row is sv0001. F2 marks it (its status says "copying").
    before = picture(shared);
    keys(shared, {"ctrl+Home"});
    ASSERT_TRUE(changed(before)) << "ctrl+Home did not reach sv0001";
    before = picture(shared);
    keys(shared, {"F2"});
    ASSERT_TRUE(waitUntil([&] { return status("sv0001", "STATUS") == "6"; })) << "F2 did not mark sv0001";
    ASSERT_TRUE(changed(before)) << "the keys did not turn to pasting";

    // The new area is the last row: F2 there pastes; the copy is done when the source is free again.
    before = picture(shared);
    keys(shared, {"ctrl+End"});
    ASSERT_TRUE(changed(before)) << "ctrl+End did not reach the new area";
    before = picture(shared);
    keys(shared, {"F2"});
    ASSERT_TRUE(waitUntil([&] { return status("sv0001", "STATUS") == "1"; }, 60s)) << "the paste did not end";
    ASSERT_TRUE(changed(before)) << "the list did not show the paste; shown:" << shown(shared);
    // What the list shows, printed as it stands: the copy's name in the new area's row, the last.
    const std::string printed = printTheSharedList(shared, pdf);
    ASSERT_FALSE(printed.empty());
    std::string list = pdfTool("pdftotext", printed);
    // The font draws the full-width tilde and the wave dash with one glyph, which the PDF's text may
    // name by either.
    for (std::size_t wave; (wave = list.find("〜")) != std::string::npos;)
        list.replace(wave, std::string("〜").size(), "～");
    std::size_t at = 0;
    for (const char* name : {"共有商事", "合算工業", "空き領域", "共有商事～コピー"}) {
        const std::size_t found = list.find(name, at);
        EXPECT_NE(found, std::string::npos) << name << " after byte " << at << " of\n" << list;
        if (found != std::string::npos)
            at = found + 1;
    }
    EXPECT_EQ(list.find("新しい領域"), std::string::npos) << list;

    keys(shared, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^共有データの選択$")) << "shown:" << shown(selection);
    ASSERT_TRUE(waitForStillPicture(selection));
    keys(selection, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^データ選択$")) << "shown:" << shown(main);
    ASSERT_TRUE(waitForStillPicture(main));
    // The wizard cancelled: the program ends and gives its databases back.
    requestClose(main);
    ASSERT_TRUE(process.waitForFinished(30000)) << "the wizard stayed open; shown:" << shown(main);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";

    ASSERT_TRUE(fs::exists(share + "/sv0004/rarev.uvu")) << "nothing was pasted";
    EXPECT_TRUE(readBytes(share + "/sv0004/rarev.uvu") == readBytes(share + "/sv0001/rarev.uvu"))
        << "the copy differs from sv0001's data set";
    EXPECT_EQ(IniFile(share + "/sv0004/vqacc.ini").readString("DATAINFO", "DATALISTNAME", ""), "共有商事～コピー");
    EXPECT_EQ(IniFile(share + "/sv0004/vqacc.ini").readString("DATAINFO", "CODE", ""), "S001");
    for (const char* area : {"sv0001", "sv0004"}) {
        SCOPED_TRACE(area);
        EXPECT_EQ(status(area, "STATUS"), "1");
        EXPECT_EQ(status(area, "SHARE_STATUS"), "1");
    }
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  catalogue, "SELECT DRIVELETTER || '|' || DATACODE FROM SERVERDATALIST WHERE PASNAME='" + share +
                                 "/sv0004';"))),
              std::vector<std::string>{"Z|S001"});
    // The name as its bytes: the client's conversion would show "～" as another character.
    const QByteArray name = QByteArray::fromStdString(cp932::fromUtf8("共有商事～コピー")).toHex().toUpper();
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(
                  catalogue, "SELECT CAST(ENTTEXT AS VARCHAR(80) CHARACTER SET OCTETS) FROM SERVERDATALIST WHERE "
                             "PASNAME='" + share + "/sv0004';"))),
              std::vector<std::string>{name.toStdString()});
}

} // namespace
} // namespace zr::e2e
