// The real program in a real X display: the single-instance refusals, the command-line refusal, the
// version refusal under the start-up title, and a calling program that hears disable, enable and the
// result, with the logon record gone and the wizard settings file written after the close.
#include "e2e/e2e_support.h"
#include "common/damaged_files.h"
#include "platform/cp932.h"
#include "platform/named_mutex.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

std::string readCp932(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return cp932::toUtf8(s.str());
}

class WizardE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty());
        ASSERT_TRUE(fs::exists(demoDataRoot() + "/data/vqaccdef.fdb"));
        env = programEnvironment(tmp.path());
    }
    // Starts the program through the test caller with the caller's argument; `geometry` places the
    // caller's window (WxH+X+Y), else it is at the screen's top-left.
    void startWithCaller(const std::string& fields, const QString& geometry = {}) {
        process.setProcessEnvironment(env);
        QStringList args{"--timeout", "60"};
        if (!geometry.isEmpty())
            args << "--geometry" << geometry;
        args << QString::fromStdString(programPath()) << QString::fromStdString("%w," + fields);
        process.start(QString::fromStdString(callerPath()), args);
        ASSERT_TRUE(process.waitForStarted());
    }
    std::vector<std::string> callerLines() {
        EXPECT_TRUE(process.waitForFinished(60000));
        return lines(process.readAllStandardOutput());
    }

    test::TempFolder tmp;
    QProcessEnvironment env;
    QProcess process;
};

TEST_F(WizardE2E, AnotherRunningProgramRefusesTheStartAndCreatesNothing) {
    for (const char* name : {"TORVELI000", "TORVELI_TOOLS", "ZARUMI_RENDO"}) {
        SCOPED_TRACE(name);
        test::ScopedEnv run("XDG_RUNTIME_DIR", tmp / "run");
        NamedMutex held(name);
        startWithCaller("1025,7," + tmp / "out.xml");
        const auto box = waitForWindow("^情報");
        ASSERT_TRUE(box);
        keys(*box, {"Return"});
        EXPECT_EQ(callerLines(), (std::vector<std::string>{"ACTIVATE", "ENABLE", "RESULT 1025 7 2", "EXIT 2"}));
        EXPECT_FALSE(fs::exists(tmp / "docs")) << "no folder was made";
        EXPECT_FALSE(fs::exists(tmp / "run/ZARUMI_RENDO.lock") && std::string(name) != "ZARUMI_RENDO")
            << "the program's own mutex was not created";
    }
}

TEST_F(WizardE2E, TwoArgumentsEndWithStatusTwo) {
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(programPath()), {"1,1025,7,/tmp/a", "b.xml"});
    const auto box = waitForWindow("^エラー");
    ASSERT_TRUE(box);
    keys(*box, {"Return"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 2);
}

TEST_F(WizardE2E, OldAccountingProductIsRefusedUnderTheStartingTitleAndTheCallerHearsIt) {
    std::ofstream(tmp / "registry.ini", std::ios::binary)
        << cp932::fromUtf8("[SOFTWARE\\QUENDA\\ZUVUDIZIZAV12]\r\nProduct=コルベル財務１２\r\nVersion=11.9.9\r\n");
    env.insert("ZARUMI_REGISTRY", QString::fromStdString(tmp / "registry.ini"));
    startWithCaller("1025,7," + tmp / "out.xml");
    const auto box = waitForWindow("^エラー");
    ASSERT_TRUE(box);
    EXPECT_EQ(windowName(*box), "エラー") << "the box's caption alone";
    keys(*box, {"Return"});
    EXPECT_EQ(callerLines(), (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 2", "EXIT 2"}));
}

// What a person types on a terminal: the two options answer without any display, every other start
// without a display is refused in one line with status 2 (the window system would abort the process).
TEST_F(WizardE2E, TerminalOptionsAnswerWithoutADisplayAndANoDisplayStartSaysSo) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* inOutput;   // a text the standard output holds; null: it stays empty
        bool displayLine;       // one line on the standard error about the display
        const char* inError = nullptr;   // else a text the standard error holds; null: it stays empty
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "ウィンドウID,メッセージ番号,パラメータ,中間ファイル", false},
        {"short help", {"-h"}, 0, "ウィンドウID,メッセージ番号,パラメータ,中間ファイル", false},
        {"version", {"--version"}, 0, "zarumi_rendo 12.", false},
        {"unknown option", {"--frobnicate"}, 2, nullptr, false, "不明なオプションです: --frobnicate\n\n使い方: "},
        {"no argument", {}, 2, nullptr, true},
        {"a caller's argument", {"1,1025,7,/tmp/x.xml"}, 2, nullptr, true},
        {"help with more", {"--help", "x"}, 2, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment noDisplay = env;
        noDisplay.remove("DISPLAY");
        noDisplay.remove("WAYLAND_DISPLAY");
        noDisplay.remove("QT_QPA_PLATFORM");
        QProcess p;
        p.setProcessEnvironment(noDisplay);
        p.start(QString::fromStdString(programPath()), c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const std::string out = p.readAllStandardOutput().toStdString();
        const std::string err = p.readAllStandardError().toStdString();
        if (c.inOutput)
            EXPECT_NE(out.find(c.inOutput), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        if (c.displayLine) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("画面に接続できません"), std::string::npos) << err;
        } else if (c.inError) {
            EXPECT_NE(err.find(c.inError), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    // The usage names the environment the program reads.
    QProcess help;
    help.start(QString::fromStdString(programPath()), {"--help"});
    ASSERT_TRUE(help.waitForFinished(20000));
    const std::string usage = help.readAllStandardOutput().toStdString();
    for (const char* variable : {"DISPLAY", "ZARUMI_DATA_ROOT", "ZARUMI_PROGRAM_DIR", "ZARUMI_REGISTRY",
                                "ZARUMI_MOUNTINFO", "FIREBIRD", "ZARUMI_PDF_PRINTER", "ZARUMI_BOX_JOURNAL"})
        EXPECT_NE(usage.find(variable), std::string::npos) << variable;
}

// A start without a runtime folder from the desktop session: the program's lock folder serves, and Qt
// has nothing to warn about.
TEST_F(WizardE2E, StartWithoutARuntimeFolderShowsTheLoginWithoutWarnings) {
    QProcessEnvironment noRuntime = env;
    noRuntime.remove("XDG_RUNTIME_DIR");
    process.setProcessEnvironment(noRuntime);
    process.start(QString::fromStdString(programPath()), {});
    ASSERT_TRUE(process.waitForStarted());
    const auto login = waitForWindow("^ログイン$");
    ASSERT_TRUE(login);
    requestClose(*login);
    ASSERT_TRUE(process.waitForFinished(20000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
}

TEST_F(WizardE2E, CloseRequestAfterLoginCancelsLogsOffAndRemembersTheSettings) {
    for (const bool caller : {true, false}) {
        SCOPED_TRACE(caller ? "with a caller" : "stand-alone");
        const std::string settings = demoDataRoot() + "/ini/Zarumi.ini";
        fs::remove(settings);
        if (caller) {
            // The caller's window in the middle of the screen: the wizard opens over it.
            startWithCaller("1025,7," + tmp / "out.xml", "200x100+540+462");
        } else {
            process.setProcessEnvironment(env);
            process.start(QString::fromStdString(programPath()), {});
        }
        const auto login = waitForWindow("^ログイン");
        ASSERT_TRUE(login);
        EXPECT_EQ(windowName(*login), "ログイン") << "the dialog's caption alone";
        logIn(*login);
        ASSERT_TRUE(waitForWindowGone("^ログイン"));
        const auto main = waitForWindow("^" + kFullTitle + "$");
        ASSERT_TRUE(main);
        EXPECT_EQ(windowName(*main), kFullTitle) << "the form's caption alone";
        // Centred on the screen (no window manager: the window is its frame).
        const auto place = windowGeometry(*main);
        ASSERT_TRUE(place);
        EXPECT_NEAR(place->x, (kScreenWidth - place->width) / 2.0, 1.0);
        EXPECT_NEAR(place->y, (kScreenHeight - place->height) / 2.0, 1.0);
        EXPECT_EQ(logonRows(), 1) << "logged on";
        requestClose(*main);
        if (caller) {
            EXPECT_EQ(callerLines(), (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 1", "EXIT 1"}));
        } else {
            ASSERT_TRUE(process.waitForFinished(20000));
            EXPECT_EQ(process.exitCode(), 1);
        }
        EXPECT_EQ(logonRows(), 0) << "the logon record is gone";
        const std::string ini = readCp932(settings);
        EXPECT_NE(ini.find("[RENKETUNOUZEI_G]"), std::string::npos) << ini;
        EXPECT_NE(ini.find("KOMONSAKI="), std::string::npos) << ini;
        EXPECT_EQ(ini.find("EXPORTFILE=") != std::string::npos, !caller) << ini;
    }
}

// With a calling program the wizard opens centred over the caller's window, kept inside the screen;
// a caller's window off the screen leaves it centred on the screen.
TEST_F(WizardE2E, WithACallerTheWizardOpensOverTheCallersWindow) {
    enum Expect { OverTheCaller, AtTheBottomRightCorner, OnTheScreen };
    struct Case {
        const char* geometry;
        Expect expect;
    };
    const Case cases[] = {
        {"400x300+700+500", OverTheCaller},
        {"200x100+1060+900", AtTheBottomRightCorner},
        {"200x100+3000+2500", OnTheScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        startWithCaller("1025,7," + tmp / "out.xml", c.geometry);
        const auto login = waitForWindow("^ログイン");
        ASSERT_TRUE(login);
        logIn(*login);
        ASSERT_TRUE(waitForWindowGone("^ログイン"));
        const auto main = waitForWindow("^" + kFullTitle + "$");
        ASSERT_TRUE(main);
        const auto caller = waitForWindow("^zarumi test caller$");
        ASSERT_TRUE(caller);
        const auto place = windowGeometry(*main);
        const auto callerPlace = windowGeometry(*caller);
        ASSERT_TRUE(place && callerPlace);
        switch (c.expect) {
        case OverTheCaller:
            EXPECT_NEAR(place->x + place->width / 2.0, callerPlace->x + callerPlace->width / 2.0, 1.0);
            EXPECT_NEAR(place->y + place->height / 2.0, callerPlace->y + callerPlace->height / 2.0, 1.0);
            break;
        case AtTheBottomRightCorner:
            EXPECT_EQ(place->x + place->width, kScreenWidth);
            EXPECT_EQ(place->y + place->height, kScreenHeight);
            break;
        case OnTheScreen:
            EXPECT_NEAR(place->x, (kScreenWidth - place->width) / 2.0, 1.0);
            EXPECT_NEAR(place->y, (kScreenHeight - place->height) / 2.0, 1.0);
            break;
        }
        requestClose(*main);
        EXPECT_EQ(callerLines(), (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 1", "EXIT 1"}));
    }
}

// The operator's way to the data-set choice with the mouse; the selection dialog of the program opens
// by its plug-in ID and Esc closes it unchosen.
TEST_F(WizardE2E, SelectionOpensFromTheDataPageAndNextWithoutAChoiceIsRefused) {
    const std::string file = tmp / "out.xml";
    startWithCaller("1025,7," + file);
    const auto login = waitForWindow("^ログイン");
    ASSERT_TRUE(login);
    logIn(*login);
    ASSERT_TRUE(waitForWindowGone("^ログイン"));
    const auto main = waitForWindow("^" + kFullTitle + "$");
    ASSERT_TRUE(main);
    // Places on the form: the Next button, and the "データ選択を開く" button of the data page.
    auto click = [&](const char* x, const char* y) {
        xdotool({"mousemove", "--window", QString::fromStdString(*main), x, y, "click", "1"});
    };
    click("504", "416");
    click("100", "72");
    const auto dialog = waitForWindow("^データ選択");
    ASSERT_TRUE(dialog) << "the selection dialog opened";
    keys(*dialog, {"Escape"});
    ASSERT_TRUE(waitForWindowGone("^データ選択"));
    click("504", "416");
    const auto warning = waitForWindow("^警告");
    ASSERT_TRUE(warning) << "no data set chosen: the page check refuses";
    keys(*warning, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^警告"));
    requestClose(*main);
    EXPECT_EQ(callerLines(), (std::vector<std::string>{"DISABLE", "ACTIVATE", "ENABLE", "RESULT 1025 7 1", "EXIT 1"}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(logonRows(), 0);
}

// The damaged settings files that stop the start (the registry stand-in, the application information
// and the connection settings file, each written as UTF-8, cut inside a character or with NUL bytes
// in its values): one error box, after which the caller's window is enabled again and told 2; the
// program never aborts.
TEST_F(WizardE2E, DamagedSettingsFilesEndWithAMessageAndTheCallerHearsTwo) {
    const std::string programDir = tmp / "program";
    fs::create_directories(programDir);
    fs::copy_file(demoBase() + "/program/AppInfo.ini", programDir + "/AppInfo.ini");
    fs::copy_file(demoBase() + "/registry.ini", tmp / "registry.ini");
    env.insert("ZARUMI_PROGRAM_DIR", QString::fromStdString(programDir));
    env.insert("ZARUMI_REGISTRY", QString::fromStdString(tmp / "registry.ini"));
    const std::string connection = demoDataRoot() + "/vqzaimu.ini";
    for (const std::string& path : {tmp / "registry.ini", programDir + "/AppInfo.ini", connection}) {
        std::ifstream in(path, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A Japanese value in the section that is read, so that every kind of damage reaches it.
        std::string good = cp932::toUtf8(kept);
        if (const auto local = good.find("[LOCAL]\r\n"); local != std::string::npos)
            good.insert(local + 9, "MEMO=データ\r\n");
        for (const test::DamagedFile& d : test::damagedVersionsOf(good)) {
            if (d.kind != "utf8" && d.kind != "cut" && d.kind != "nul")
                continue;
            SCOPED_TRACE(path + " " + d.kind);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << d.bytes;
            startWithCaller("1025,7," + tmp / "out.xml");
            const auto box = waitForWindow("^エラー");
            ASSERT_TRUE(box);
            keys(*box, {"Return"});
            const std::vector<std::string> heard = callerLines();
            ASSERT_GE(heard.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(heard.end() - 3, heard.end()),
                      (std::vector<std::string>{"ENABLE", "RESULT 1025 7 2", "EXIT 2"}));
            process.close();
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kept;
    }
}

} // namespace
} // namespace zr::e2e
