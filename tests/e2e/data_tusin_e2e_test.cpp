// The data communication form as a new user meets it through the form host under Xvfb, against the
// loopback membership service and relay FTP server of the test command: the relay data set sent into
// area 3 of the relay list by keys, then that area's data deleted from the receive list.
#include "e2e/relay_walk.h"

#include <algorithm>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;

class DataTusinE2E : public RelayWalk {
protected:
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_FALSE(display().empty());
        // An ID of this test's own, known to the service with ten empty areas as the builder's is.
        makeRoot("relay", {"relay"}, "E2");
        folder = dataFolder(1);
        ASSERT_TRUE(fs::exists(folder + "/rarev.uvu"));
        isql(folder + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "' WHERE REC=1; COMMIT;");
    }

    std::string folder;
};

TEST_F(DataTusinE2E, SendIntoAreaThreeThenDeleteIt) {
    const std::string ask = "　\r\n中継サーバーの No.3 フォルダに、現在利用中のデータを送信します。実行しますか？\r\n ";
    const std::string sent = "　\r\nデータ送信処理が終了しました。\r\n ";
    const std::string askDelete = "　\r\n選択した中継サーバーのデータを削除します。実行しますか？\r\n ";
    const std::string deleted = "　\r\n中継サーバーのデータを削除しました。\r\n ";

    const auto sendList = openList(folder, 1, "データ送信");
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

    const auto receiveList = openList(folder, 2, "データ受信");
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
