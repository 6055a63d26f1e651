// The list of the other logged-on operators opened by its ID through the form host, by keys only: two
// other operators listed by name, Esc leaving the list open, F12 closing it with the answer 1.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The name column of the grid, inside its cell borders, in the form's client coordinates: the grid
// stands at 32,24 (295 × 193) and its columns are 50, 70 and 154 wide.
const Area kNameColumn{32 + 50 + 70 + 8, 26, 154 - 16, 189};

// The runs of scan lines that are not one colour from end to end: each is a line of text in the
// column (the heading, then one per row); the borders between rows are one colour across.
std::vector<std::string> textBands(const std::string& picture, int height) {
    std::vector<std::string> bands;
    if (height <= 0 || picture.empty())
        return bands;
    const std::size_t line = picture.size() / static_cast<std::size_t>(height);
    std::string band;
    for (int y = 0; y < height; ++y) {
        const std::string scan = picture.substr(static_cast<std::size_t>(y) * line, line);
        bool plain = true;
        for (std::size_t x = 4; x + 4 <= scan.size() && plain; x += 4)
            plain = scan.compare(x, 3, scan, 0, 3) == 0;
        if (!plain) {
            band += scan;
        } else if (!band.empty()) {
            bands.push_back(band);
            band.clear();
        }
    }
    if (!band.empty())
        bands.push_back(band);
    return bands;
}

TEST(WebMenuLE2E, OtherOperatorsAreListedEscKeepsTheListAndF12AnswersOne) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = builtRootOnce("webmenul", {});
    const std::string sysDb = base + "/quenda/zuvudizizav/data/vqaccdef.fdb";
    isql(sysDb, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME) VALUES (10000, 12, '経理三郎');");
    isql(sysDb, "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (100000011, 10000, 11, 'WS-A');");
    isql(sysDb, "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (100000012, 10000, 12, 'WS-B');");

    QProcess host;
    host.setProcessEnvironment(programEnvironment(tmp.path(), base));
    host.start(QString::fromStdString(formHostPath()), {"WebMenuL"});
    ASSERT_TRUE(host.waitForStarted());
    const auto login = waitForWindow("^ログイン$", 60s);
    ASSERT_TRUE(login) << "the host's login";
    logIn(*login);
    ASSERT_TRUE(waitForWindowGone("^ログイン$"));

    const auto list = waitForWindow("^ログインユーザー$", 30s);
    ASSERT_TRUE(list) << "the list of the logged-on operators";
    Screen screen;
    // The heading and two names; the two names differ.
    std::vector<std::string> bands;
    for (int tries = 0; tries < 50; ++tries) {
        ASSERT_TRUE(screen.answersPing(*list, 20s));
        bands = textBands(screen.picture(*list, kNameColumn), kNameColumn.height);
        if (bands.size() == 3)
            break;
        QThread::msleep(200);
    }
    ASSERT_EQ(bands.size(), 3u) << "heading and two names in the name column";
    EXPECT_NE(bands[1], bands[2]) << "two different names";

    keys(*list, {"Escape"});
    ASSERT_TRUE(screen.answersPing(*list, 20s));
    EXPECT_FALSE(waitForWindowGone("^ログインユーザー$", 2s)) << "Esc leaves the list open";
    keys(*list, {"F1"});
    ASSERT_TRUE(screen.answersPing(*list, 20s));
    EXPECT_FALSE(waitForWindowGone("^ログインユーザー$", 1s)) << "F1 does nothing";

    keys(*list, {"F12"});
    EXPECT_TRUE(waitForWindowGone("^ログインユーザー$"));
    ASSERT_TRUE(host.waitForFinished(60000));
    const std::vector<std::string> out = lines(host.readAllStandardOutput());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, out[0].find(' ')), "result=1");
    EXPECT_EQ(host.exitCode(), 0);
}

} // namespace
} // namespace zr::e2e
