// The data communication form as a new user meets it through the form host under Xvfb, against the
// loopback membership service and relay FTP server of the test command: the relay data set sent into
// area 3 of the relay list by keys, then that area's data deleted from the receive list.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/net_test_env.h"
#include "platform/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;
using namespace std::chrono_literals;

// A box text as the journal writes it.
std::string journalText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class DataTusinE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        base = tmp / "relay";
        ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "relay"}));
        folder = base + "/quenda/zuvudizizav/data/0001";
        ASSERT_TRUE(fs::exists(folder + "/rarev.uvu"));
        // An ID of this test's own, known to the service with ten empty areas as the builder's is.
        id = "E2" + testenv::uniqueToken();
        isql(folder + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1; COMMIT;");
        testenv::changeMemberIds([&](QJsonObject& all) {
            all[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"}, {"areas", QJsonObject{}}};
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

    // The host on the relay data set with the kind's list, after the login by keys; the list's window.
    std::optional<std::string> openList(int kind, const char* caption) {
        host.setProcessEnvironment(env);
        host.start(QString::fromStdString(formHostPath()),
                   {"--data", QString::fromStdString(folder), "XqDataTusin", QString("SyoriType=%1").arg(kind)});
        if (!host.waitForStarted())
            return std::nullopt;
        const auto login = waitForWindow("^ログイン$", 60s);
        if (!login)
            return std::nullopt;
        logIn(*login);
        const auto list = waitForWindow(std::string("^") + caption + "$", 60s);
        if (list)
            waitUntilStill(*list);
        return list;
    }

    std::vector<std::string> journalTexts() const {
        std::vector<std::string> out;
        std::ifstream in(journal, std::ios::binary);
        for (std::string l; std::getline(in, l);)
            out.push_back(l.substr(l.find('\t', l.find('\t') + 1) + 1));
        return out;
    }
    // Waits for box number `index` (from 0), then answers it with Return once its window shows.
    std::string answerBox(std::size_t index, const char* windowCaption) {
        const auto end = std::chrono::steady_clock::now() + 180s;
        while (journalTexts().size() <= index && std::chrono::steady_clock::now() < end)
            QThread::msleep(100);
        const auto texts = journalTexts();
        if (texts.size() <= index)
            return {};
        const auto box = waitForWindow(std::string("^") + windowCaption + "$", 60s);
        if (!box)
            return {};
        waitUntilStill(*box);
        keys(*box, {"Return"});
        waitForWindowGone(std::string("^") + windowCaption + "$", 60s);
        return texts[index];
    }
    std::string printedResult() {
        EXPECT_TRUE(host.waitForFinished(120000));
        const auto out = lines(host.readAllStandardOutput());
        return out.empty() ? std::string() : out.front().substr(0, out.front().find(' '));
    }
    std::vector<std::string> requests() const {
        std::vector<std::string> found;
        for (const QJsonObject& r : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = r.value("request").toString().toStdString();
            const std::string line = raw.substr(0, raw.find("\r\n"));
            if (line.find("sFName=" + id + "&") != std::string::npos)
                found.push_back(line.substr(line.find("Scode=")));
        }
        return found;
    }
    QJsonObject areas() const {
        QFile f(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object().value("ids").toObject().value(QString::fromStdString(id))
            .toObject().value("areas").toObject();
    }

    test::TempFolder tmp;
    std::string base, folder, id, ftpHome, journal;
    QProcessEnvironment env;
    QProcess host;
};

TEST_F(DataTusinE2E, SendIntoAreaThreeThenDeleteIt) {
    const std::string ask = "　\r\n中継サーバーの No.3 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    const std::string sent = "　\r\nデータ送信処理が終了しました。\r\n ";
    const std::string askDelete = "　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ";
    const std::string deleted = "　\r\n中継サーバーのデータを削除しました。\r\n ";

    const auto sendList = openList(1, "データ送信");
    ASSERT_TRUE(sendList) << "the send list did not open";
    keys(*sendList, {"Down", "Down", "F12"});
    EXPECT_EQ(answerBox(0, "確認"), journalText(ask));
    EXPECT_EQ(answerBox(1, "情報"), journalText(sent));
    EXPECT_EQ(printedResult(), "result=0");
    EXPECT_TRUE(fs::exists(ftpHome + "/03/vqacc.wen"));
    const auto asked = requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& r) {
        return r.rfind("Scode=1820", 0) == 0 && r.find("fSname=03") != std::string::npos;
    }));
    EXPECT_TRUE(areas().contains("3"));

    const auto receiveList = openList(2, "データ受信");
    ASSERT_TRUE(receiveList) << "the receive list did not open";
    keys(*receiveList, {"Down", "Down", "F5"});
    EXPECT_EQ(answerBox(2, "確認"), journalText(askDelete));
    EXPECT_EQ(answerBox(3, "情報"), journalText(deleted));
    keys(*receiveList, {"Escape"});
    EXPECT_EQ(printedResult(), "result=0");
    EXPECT_FALSE(areas().contains("3"));
    EXPECT_FALSE(fs::exists(ftpHome + "/03/vqacc.wen"));
    EXPECT_EQ(journalTexts(), (std::vector<std::string>{journalText(ask), journalText(sent), journalText(askDelete),
                                                        journalText(deleted)}));
}

} // namespace
} // namespace zr::e2e
