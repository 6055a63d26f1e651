// The cash-book receive as a new user meets it through the form host under Xvfb, against the loopback
// membership service and relay FTP server of the test command: the sender's data set ("cashpeer") sends
// its data into area 3 of the cash-book ID by keys, then the receiving data set ("cashbook") receives it
// by the automatic kind 10, which replaces its database by the received one and deletes the area; or
// the sender sends its cash book into area 1 (kind 9) and the receiving set takes it in (kind 4) by the
// merge of the cash-book import window, which runs by itself.
#include "e2e/relay_walk.h"

#include "platform/cp932.h"

#include <algorithm>
#include <iterator>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

class CashBookE2E : public RelayWalk {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        // A cash-book ID of this test's own: the sender's relay ID and both sets' cash-book ID.
        makeRoot("cash", {"cashbook", "cashpeer"}, "E3");
        receiver = dataFolder(1);
        sender = dataFolder(2);
        ASSERT_TRUE(fs::exists(receiver + "/rarev.uvu"));
        isql(sender + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1; UPDATE TUSIN_ID SET HOLDER='" +
                                        id + "' WHERE REC=1; COMMIT;");
        isql(receiver + "/rarev.uvu", "UPDATE TUSIN_ID SET HOLDER='" + id + "' WHERE REC=1; COMMIT;");
    }
    // Answers the import window with Return once its run is over: before that neither of its buttons
    // takes the key, so the key is given again until the window goes.
    bool closeImportWindow() {
        const std::string caption = "^現金出納帳の取り込み$";
        const auto window = waitForWindow(caption, std::chrono::seconds(120));
        if (!window)
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < end && host.state() == QProcess::Running) {
            waitUntilStill(*window);
            keys(*window, {"Return"});
            if (waitForWindowGone(caption, std::chrono::seconds(5)))
                return true;
        }
        return false;
    }
    // Once the import window's run is over, its log list as the operator saves it: "ファイル出力" (the
    // button before "閉じる", which has the focus then), the file typed into the file dialog; then
    // the focus back on "閉じる". The saved file's text, empty when the dialog never came.
    std::string saveImportLog(const std::string& file) {
        const auto window = waitForWindow("^現金出納帳の取り込み$", std::chrono::seconds(120));
        if (!window)
            return {};
        std::optional<std::string> dialog;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!dialog && std::chrono::steady_clock::now() < end && host.state() == QProcess::Running) {
            waitUntilStill(*window);
            keys(*window, {"shift+Tab", "space"});
            dialog = waitForWindow("^ファイル出力$", std::chrono::seconds(3));
        }
        if (!dialog)
            return {};
        waitUntilStill(*dialog);
        keys(*dialog, {"ctrl+a"});
        typeText(*dialog, file);
        keys(*dialog, {"Return"});
        waitForWindowGone("^ファイル出力$", std::chrono::seconds(30));
        waitUntilStill(*window);
        keys(*window, {"Tab"});
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return cp932::toUtf8(bytes);
    }
    std::vector<std::string> rows(const std::string& sql) const {
        return lines(QByteArray::fromStdString(isql(receiver + "/rarev.uvu", sql)));
    }

    std::string receiver, sender;
};

TEST_F(CashBookE2E, SenderFillsAreaThreeAndKindTenReplacesTheSetWithIt) {
    const std::string ask = "　\r\n中継サーバーの No.3 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    const std::string sent = "　\r\nデータ送信処理が終了しました。\r\n ";
    const std::string receive = "　\r\nこれよりデータを受信します。\r\n ";
    const auto ownName = rows("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1;");

    const auto sendList = openList(sender, 1, "データ送信");
    ASSERT_TRUE(sendList) << "the send list did not open";
    keys(*sendList, {"Down", "Down", "F12"});
    EXPECT_EQ(answerBox(0, "確認"), journalText(ask));
    EXPECT_EQ(answerBox(1, "情報"), journalText(sent));
    EXPECT_EQ(printedResult(), "result=0");
    ASSERT_TRUE(fs::exists(ftpHome + "/03/vqacc.wen"));
    fs::remove(journal);

    ASSERT_TRUE(startHost(receiver, 10)) << "the receiving host did not start";
    EXPECT_EQ(answerBox(0, "確認"), journalText(receive));
    EXPECT_EQ(printedResult(), "result=2");
    EXPECT_EQ(journalTexts(), std::vector<std::string>{journalText(receive)});
    EXPECT_FALSE(areas().contains("3"));
    EXPECT_FALSE(fs::exists(ftpHome + "/03/vqacc.wen"));
    EXPECT_FALSE(fs::exists(receiver + "/rarev.f00"));
    EXPECT_FALSE(fs::exists(receiver + "/rarev.uvu.rp_"));
    // The sender's journals under the receiver's own list name.
    EXPECT_EQ(rows("SELECT TEKTEXT FROM SIWAKE WHERE TAISHAKU=1 ORDER BY SWKREC;"),
              (std::vector<std::string>{"切手代", "事務用品", "交通費"}));
    EXPECT_EQ(rows("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1;"), ownName);
    EXPECT_EQ(ownName, std::vector<std::string>{"現金商事"});
}

TEST_F(CashBookE2E, CashBookSentToAreaOneIsMergedOnceByTheImportWindow) {
    const std::string ask = "  \r\n中継サーバーにデータを送信します。\r\n ";
    const std::string sent = "　\r\n送信処理が終了しました。\r\n　";
    const std::string receive = "　\r\nこれよりデータを受信します。\r\n ";
    const std::string nothing = "　\r\n受信データがありません。\r\n ";
    const std::string journalQuery =
        "SELECT TEKTEXT || ':' || DELFLG || ':' || COALESCE(LOCALFLG, 0) FROM SIWAKE WHERE TAISHAKU=1 ORDER BY HIZUKE, SWKREC;";

    ASSERT_TRUE(startHost(sender, 9)) << "the sending host did not start";
    EXPECT_EQ(answerBox(0, "確認"), journalText(ask));
    EXPECT_EQ(answerBox(1, "情報"), journalText(sent));
    printedResult();
    ASSERT_TRUE(fs::exists(ftpHome + "/01/vqacc.wen"));
    EXPECT_TRUE(areas().contains("1"));
    fs::remove(journal);

    ASSERT_TRUE(startHost(receiver, 4)) << "the receiving host did not start";
    EXPECT_EQ(answerBox(0, "確認"), journalText(receive));
    // The run's log as its list shows it and the window saves it: the sets' cash balances differ (their
    // opening balances do), and the merge succeeded.
    EXPECT_EQ(saveImportLog(tmp / "import-log.csv"),
              "'警告','201','本データと出納帳データの間で現金残高の違いが発生しました。前回のデータ送信後に現金取引の追加・訂正を"
              "行っていると残高の違いは発生します。',\r\n\r\n'情報','1','取り込み処理が成功しました。',\r\n\r\n");
    ASSERT_TRUE(closeImportWindow()) << "the import window did not finish";
    EXPECT_EQ(printedResult(), "result=1");
    // The file dialog of the save is journalled without a text.
    EXPECT_EQ(journalTexts(), (std::vector<std::string>{journalText(receive), ""}));
    // The received data leaves area 1 of the cash-book ID by the service's own deletion request.
    const auto asked = requests();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& r) {
        return r.rfind("Scode=1750", 0) == 0 && r.find("fSname=01") != std::string::npos;
    })) << testing::PrintToString(asked);
    // The receiver's own entries stay; the sender's cash entries join them, marked as received.
    const std::vector<std::string> merged{"会議費:0:0", "切手代:0:10", "取消した支払:1:0", "事務用品:0:10",
                                          "振替の現金:0:0", "交通費:0:10"};
    EXPECT_EQ(rows(journalQuery), merged);
    EXPECT_FALSE(areas().contains("1"));
    EXPECT_FALSE(fs::exists(ftpHome + "/01/vqacc.wen"));
    fs::remove(journal);

    ASSERT_TRUE(startHost(receiver, 4)) << "the receiving host did not start again";
    EXPECT_EQ(answerBox(0, "警告"), journalText(nothing));
    printedResult();
    EXPECT_EQ(journalTexts(), std::vector<std::string>{journalText(nothing)});
    EXPECT_EQ(rows(journalQuery), merged);
}

} // namespace
} // namespace zr::e2e
