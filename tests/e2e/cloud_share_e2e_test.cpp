// The cloud share as the operator meets it in the real program: a cloud-shared data set chosen in the
// selection dialog is refused before anything is transferred when the membership service cannot be
// reached or its area is taken by another office. The box stands word for word in the box journal,
// the selection dialog opens again, the data set is as it was and the area was not released.
//
// The data root holds the builder's cloud-shared data set; the program reaches the test command's
// membership fake through AppInfo.ini, under a communication ID of this test's own.
#include "e2e/e2e_support.h"
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "platform/ini_file.h"
#include "platform/test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;
using namespace std::chrono_literals;

const std::string kFullTitle = "連結納税のザルミ（平成25年度版 以降） from コルベル財務１２（減価償却）";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data root with the cloud-shared data set, made once for the binary in the layout of demoBase().
const std::string& cloudBase() {
    static const std::string base = [] {
        const std::string b = (fs::temp_directory_path() / ("zr-e2e-cloud-" + std::to_string(getpid()))).string();
        // The builder as buildDataRoot() runs it, with room for a loaded machine; never left running.
        QProcess builder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FIREBIRD", QString::fromStdString(ZR_BINARY_DIR + "/firebird"));
        environment.insert("FIREBIRD_LOCK", QString::fromStdString(ZR_BINARY_DIR + "/firebird/lock"));
        builder.setProcessEnvironment(environment);
        builder.setProcessChannelMode(QProcess::MergedChannels);
        builder.start("python3", {QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root",
                                  QString::fromStdString(b + "/quenda/zuvudizizav"), "--program-dir",
                                  QString::fromStdString(b + "/program"), "--registry-file",
                                  QString::fromStdString(b + "/registry.ini"), "--sets", "cloud"});
        if (!builder.waitForFinished(300000)) {
            builder.kill();
            builder.waitForFinished(10000);
        }
        if (builder.exitStatus() != QProcess::NormalExit || builder.exitCode() != 0)
            ADD_FAILURE() << "the data-root builder failed: " << builder.readAll().toStdString();
        return b;
    }();
    static struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(base, ec);
        }
    } cleanup;
    return base;
}

class CloudShareE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        base = cloudBase();
        dataSet = base + "/quenda/zuvudizizav/data/0001/rarev.uvu";
        ASSERT_TRUE(fs::exists(dataSet));
        id = "E2" + testenv::uniqueToken();
        isql(dataSet, "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1; COMMIT;");
        ASSERT_NE(isql(dataSet, "SELECT WEB_HOLDER FROM ACCDEF1 WHERE REC=1;").find(id), std::string::npos);
        IniFile appInfo(base + "/program/AppInfo.ini");
        appInfo.writeString("Application", "TusinServer", "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT"));
        appInfo.writeString("Application", "TlsCAFile", testenv::fake("ZR_NET_CA_FILE"));
        appInfo.writeString("Application", "TusinFtpPort", testenv::fake("ZR_NET_FTP_PORT"));
        env = programEnvironment(tmp / "run", base);
        journal = tmp / "boxes.txt";
        env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    }
    void TearDown() override {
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
            process.kill();
            process.waitForFinished(10000);
        }
        if (!testenv::fake("ZR_NET_MEMBER_STATE").empty())
            testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
                QJsonObject all = state.value("ids").toObject();
                all.remove(QString::fromStdString(id));
                state["ids"] = all;
            });
    }

    // The service's account of the ID: area 3 holds the data set, sent after the local copy's cloud time.
    void putAccount(const QString& share) {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("ids").toObject();
            QJsonObject area{{"name", "ザルミ商事"},       {"term", "5"},
                             {"start", "2024/04/01"},     {"end", "2025/03/31"},
                             {"send_time", "2024/05/02 08:00:00"},
                             {"receive_time", "0000/00/00 00:00:00"},
                             {"password", "abc123"},      {"version", "1200"},
                             {"share", share}};
            all[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"},
                                                          {"areas", QJsonObject{{"3", area}}}};
            state["ids"] = all;
        });
    }

    std::vector<std::string> requestsOfTheId() {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            if (raw.find("&sFName=" + id + "&") != std::string::npos ||
                raw.find("&sFName=" + id + " ") != std::string::npos)
                found.push_back(raw.substr(0, raw.find("\r\n")));
        }
        return found;
    }

    std::string dataSetValues() {
        return isql(dataSet, "SELECT CLOUD_TIME, CLOUD_LINE, (SELECT COUNT(*) FROM KS_SISAN) FROM ACCDEF1 WHERE REC=1;");
    }

    // Login, Next, the selection dialog, F12 on the cloud-shared data set; then the box, answered
    // with Enter, and the selection dialog again, left with Esc.
    void chooseAndExpectRefusal(const std::string& boxTitle, const std::string& journalLine) {
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(programPath()), {});
        ASSERT_TRUE(process.waitForStarted());
        const auto login = waitForWindow("^ログイン", 60s);
        ASSERT_TRUE(login);
        logIn(*login);
        const auto main = waitForWindow("^" + kFullTitle + "$", 30s);
        ASSERT_TRUE(main);
        mainWindow = *main;
        keys(*main, {"alt+n"});
        std::optional<std::string> dialog;
        for (int tries = 0; tries < 3 && !dialog; ++tries) {
            keys(*main, {"Return"});
            dialog = waitForWindow("^データ選択", 10s);
        }
        ASSERT_TRUE(dialog) << "the selection dialog did not open";
        const std::string before = dataSetValues();
        keys(*dialog, {"F12"});
        const auto box = waitForWindow("^" + boxTitle + "$", 60s);
        ASSERT_TRUE(box) << "no box; journal: " << readText(journal);
        keys(*box, {"Return"});
        const auto again = waitForWindow("^データ選択", 30s);
        EXPECT_TRUE(again) << "the selection dialog did not open again";
        EXPECT_EQ(readText(journal), journalLine + "\n");
        if (again) {
            keys(*again, {"Escape"});
            EXPECT_TRUE(waitForWindowGone("^データ選択"));
        }
        EXPECT_EQ(dataSetValues(), before) << "the data set changed";
        for (const std::string& r : requestsOfTheId())
            EXPECT_EQ(r.find("Scode=1730"), std::string::npos) << r;
    }

    test::TempFolder tmp;
    std::string base, dataSet, id, journal;
    QProcessEnvironment env;
    QProcess process;
    std::string mainWindow;
};

TEST_F(CloudShareE2E, NoServiceWhereTheSettingsPointIsSaidAndTheChoiceOffered) {
    putAccount("1");
    IniFile(base + "/program/AppInfo.ini")
        .writeString("Application", "TusinServer", "127.0.0.1:" + std::to_string(testenv::closedPort()));
    chooseAndExpectRefusal("エラー", "MessageBox\tエラー\t　\\r\\nサーバーに接続出来ません。\\r\\n ");
    EXPECT_TRUE(requestsOfTheId().empty());
}

TEST_F(CloudShareE2E, AnAreaInUseByAnotherOfficeIsRefusedBeforeAnyTransfer) {
    putAccount("2");
    chooseAndExpectRefusal("情報", "MessageBox\t情報\t現在使用中のため選択できません。 ");
    const auto requests = requestsOfTheId();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("Scode=1724"), std::string::npos) << requests[0];
}

} // namespace
} // namespace zr::e2e
