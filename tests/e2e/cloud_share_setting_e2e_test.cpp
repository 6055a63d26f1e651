// The cloud-share setting as a new user makes it, through the form host under Xvfb against the
// loopback membership service and relay FTP server of the test command: the selection dialog's cloud
// button on corp12, the settings dialog filled in by keys, an empty area of the list chosen, the
// upload confirmed; the data set, its catalogue row, its status file and the service then agree.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/net_test_env.h"
#include "platform/ini_file.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;
using namespace std::chrono_literals;

// A click at a point of the window (the cloud button and the settings' controls take no key focus
// of their own).
void clickAt(const std::string& window, int x, int y) {
    xdotool({"mousemove", "--window", QString::fromStdString(window), QString::number(x), QString::number(y)});
    xdotool({"click", "1"});
}

class CloudShareSettingE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        base = tmp / "setting";
        ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12"}));
        root = base + "/quenda/zuvudizizav";
        const auto rows = lines(QByteArray::fromStdString(isql(root + "/data/vqaccdef.fdb",
                                                                "SELECT PASNAME FROM DATALIST WHERE REC=1;")));
        ASSERT_EQ(rows.size(), 1u);
        folder = rows.front();
        ASSERT_TRUE(fs::exists(folder + "/rarev.uvu"));
        // An ID of this test's own (twelve letters and digits, as the dialog takes them), known to the
        // service with a relay password, ten empty areas and a fixed clock.
        std::string token;
        for (char c : testenv::uniqueToken())
            if (std::isalnum(static_cast<unsigned char>(c)))
                token += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        id = "WXYZ98765432" + token;
        id = id.substr(id.size() - 12);
        testenv::changeMemberIds([&](QJsonObject& all) {
            all[QString::fromStdString(id)] = QJsonObject{
                {"relay_password", "relay-pw"}, {"areas", QJsonObject{}}, {"now", "2026/12/13 09:05:30"}};
        });
        ftpHome = testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;
        pointAtNetworkFakes(base);
        env = programEnvironment(tmp / "run", base);
        journal = tmp / "boxes.txt";
        env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    }
    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(10000);
        }
        if (!id.empty())
            testenv::forgetMemberIds({id});
        std::error_code ec;
        if (!ftpHome.empty())
            fs::remove_all(ftpHome, ec);
    }

    std::optional<std::string> start(const QStringList& args, const std::string& caption) {
        host.setProcessEnvironment(env);
        host.start(QString::fromStdString(formHostPath()), args);
        if (!host.waitForStarted())
            return std::nullopt;
        const auto login = waitForWindow("^ログイン$", 60s);
        if (!login)
            return std::nullopt;
        logIn(*login);
        const auto window = waitForWindow("^" + caption + "$", 60s);
        if (window)
            waitUntilStill(*window);
        return window;
    }
    std::string journalTexts() const {
        std::ifstream in(journal, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string printedResult() {
        EXPECT_TRUE(host.state() == QProcess::NotRunning || host.waitForFinished(120000));
        const auto out = lines(host.readAllStandardOutput());
        return out.empty() ? std::string() : out.front().substr(0, out.front().find(' '));
    }
    std::string dataSet(const std::string& sql) {
        const auto l = lines(QByteArray::fromStdString(isql(folder + "/rarev.uvu", sql)));
        return l.empty() ? std::string() : l.front();
    }
    QJsonObject area(const char* number) const {
        QFile f(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object().value("ids").toObject().value(QString::fromStdString(id))
            .toObject().value("areas").toObject().value(number).toObject();
    }

    test::TempFolder tmp;
    std::string base, root, folder, id, ftpHome, journal;
    QProcessEnvironment env;
    QProcess host;
};

TEST_F(CloudShareSettingE2E, TheCloudButtonSharesCorp12IntoAreaFour) {
    const auto dialog = start({"XqDataSenkaku", "SyoriType=0"}, "データ選択");
    ASSERT_TRUE(dialog) << "the selection dialog did not open";
    const std::string name = lines(QByteArray::fromStdString(
        isql(root + "/data/vqaccdef.fdb", "SELECT SHOUGOU FROM DATALIST WHERE REC=1;"))).front();

    clickAt(*dialog, 196, 20);   // "ｸﾗｳﾄﾞ"
    const auto settei = waitForWindow("^クラウドシェア設定$", 60s);
    ASSERT_TRUE(settei) << "the cloud button opened no settings; boxes: " << journalTexts();
    waitUntilStill(*settei);
    clickAt(*settei, 100, 27);   // "クラウドシェアを利用する"
    clickAt(*settei, 190, 81);   // the ID
    keys(*settei, {"Home"});
    typeText(*settei, id);
    clickAt(*settei, 160, 142);   // the password
    typeText(*settei, "abc123");
    clickAt(*settei, 410, 198);   // "クラウドシェア領域を選択"
    const auto list = waitForWindow("^クラウドシェア領域を選択$", 60s);
    ASSERT_TRUE(list) << "no area list; boxes: " << journalTexts();
    waitUntilStill(*list);
    keys(*list, {"Down", "Down", "Down", "F12"});
    const auto told = waitForWindow("^情報$", 60s);
    ASSERT_TRUE(told) << "no word before the upload; boxes: " << journalTexts();
    waitUntilStill(*told);
    EXPECT_EQ(journalTexts(), "MessageBox\t情報\tお手元のデータをアップロードしてクラウドシェアを開始します。\n");
    keys(*told, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^クラウドシェア設定$", 180s)) << "the settings stayed; boxes: " << journalTexts();
    // The upload runs after the settings close, with the dialog's panels disabled; a key sent before
    // the status file shows the share would be swallowed there.
    ASSERT_TRUE(waitUntil([&] { return IniFile(folder + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-") == "1"; },
                          180s))
        << "the upload did not end; boxes: " << journalTexts();
    waitUntilStill(*dialog);
    EXPECT_TRUE(keysUntil(*dialog, {"Escape"}, [&] { return host.state() == QProcess::NotRunning || host.waitForFinished(100); }))
        << "the dialog stayed; boxes: " << journalTexts();
    EXPECT_EQ(printedResult(), "result=2");

    EXPECT_EQ(dataSet("SELECT WEB_HOLDER FROM ACCDEF1 WHERE REC=1;"), id);
    EXPECT_EQ(dataSet("SELECT PASWORD FROM ACCDEF1 WHERE REC=1;"), "abc123");
    EXPECT_EQ(dataSet("SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1;"), "4");
    EXPECT_EQ(dataSet("SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1 WHERE REC=1;").substr(0, 19),
              "2026-12-13 09:05:30");
    EXPECT_EQ(lines(QByteArray::fromStdString(
                  isql(root + "/data/vqaccdef.fdb", "SELECT CLOUD FROM DATALIST WHERE REC=1;"))).front(), "1");
    EXPECT_EQ(IniFile(folder + "/vqacc.ini").readString("DATAINFO", "CLOUD_SHARE", "-"), "1");
    EXPECT_TRUE(fs::exists(ftpHome + "/04/vuzaz.wen"));
    EXPECT_EQ(area("4").value("name").toString().toStdString(), name);
    EXPECT_EQ(area("4").value("share").toString().toStdString(), "1");
}

// The same host on corp12 opened straight into the cash-book settings: the values typed are the
// communication table's first row.
TEST_F(CloudShareSettingE2E, CashBookSettingsStoreTheCommunicationRow) {
    const auto settei = start({"--data", QString::fromStdString(folder), "XqTusinSettei", "SyoriType=2"},
                              "現金出納帳通信設定");
    ASSERT_TRUE(settei) << "the cash-book settings did not open";
    keys(*settei, {"Home"});
    typeText(*settei, "EFGH56781234");
    keys(*settei, {"Tab"});
    typeText(*settei, "xyz789");
    keys(*settei, {"F12"});
    host.waitForFinished(60000);
    const auto row = lines(QByteArray::fromStdString(
        isql(folder + "/rarev.uvu", "SELECT HOLDER, PASWORD FROM TUSIN_ID WHERE REC=1;")));
    ASSERT_FALSE(row.empty()) << "boxes: " << journalTexts();
    std::istringstream fields(row.front());
    std::string holder, password;
    fields >> holder >> password;
    EXPECT_EQ(holder, "EFGH56781234");
    EXPECT_EQ(password, "xyz789");
}

} // namespace
} // namespace zr::e2e
