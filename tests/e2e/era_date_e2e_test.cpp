// The era date edits in a real window, driven by keys only: the control host logs in with the era
// display on, and its form's creation gives both of its era date edits the era entry and the system's
// era table.
#include "e2e/control_host_run.h"
#include "e2e/e2e_screen.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace zr::e2e {
namespace {

class EraDateE2E : public ControlHostTest {
protected:
    void SetUp() override {
        // The demo operator's settings with the era display on (bit 10 of RESERVE4).
        ASSERT_NO_FATAL_FAILURE(StartHost("eradate", [](const std::string& base) {
            isql(base + "/quenda/zuvudizizav/data/vqaccdef.fdb",
                 "MERGE INTO SYSDEF s USING (SELECT GROUPID * 10000 + OPCODE AS C FROM OPERATOR WHERE OPCODE = 10) o "
                 "ON s.OPCODE = o.C WHEN MATCHED THEN UPDATE SET RESERVE4 = 512 "
                 "WHEN NOT MATCHED THEN INSERT (OPCODE, RESERVE4) VALUES (o.C, 512); COMMIT;");
        }));
    }

    // Ends the host by Esc and answers what it printed.
    std::vector<std::string> finish() {
        keys(window, {"Escape"});
        EXPECT_TRUE(process.waitForFinished(30000)) << "the host did not end";
        EXPECT_EQ(process.exitCode(), 0);
        return lines(process.readAllStandardOutput());
    }
};

bool has(const std::vector<std::string>& out, const std::string& line) {
    return std::find(out.begin(), out.end(), line) != out.end();
}

TEST_F(EraDateE2E, DatesAreTypedByKeysAndAWrongOneIsMendedWhereTheFocusWent) {
    Screen screen;
    // From the F12 button past the four period panels into the first edit's era box; Down opens its
    // list on its first item, 令和, Enter chooses it and moves on; Enter after each part moves to the next.
    keys(window, {"Tab", "Tab", "Tab", "Tab", "Tab", "Down", "Return"});
    keys(window, {"6", "Return", "4", "Return", "1", "Return"});
    // The second edit: 令和 7, month 13, day 31, and F12 reads both.
    keys(window, {"Down", "Return", "7", "Return", "1", "3", "Return", "3", "1", "F12"});
    const auto box = waitForWindow("^日付時刻入力$");
    ASSERT_TRUE(box) << "no box for month 13";
    keys(*box, {"Return"});
    ASSERT_TRUE(waitForWindowGone("^日付時刻入力$"));
    // The focus is in the second edit's year field: a digit there replaces the year.
    keys(window, {"8", "Tab", "3", "F12"});
    ASSERT_TRUE(screen.answersPing(window, std::chrono::seconds(10)));
    const std::vector<std::string> out = finish();
    EXPECT_TRUE(has(out, "DateEdit1=2024/04/01")) << ::testing::PrintToString(out);
    EXPECT_TRUE(has(out, "DateEdit2=2026/03/31")) << ::testing::PrintToString(out);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("DateEdit1=", 0) == 0; }), 1)
        << "the wrong date left the first F12 before anything was printed";
}

TEST_F(EraDateE2E, TheInputDialogAsksForADatePairInEraDateEdits) {
    keys(window, {"F5"});
    const auto dialog = waitForWindow("^期間入力$");
    ASSERT_TRUE(dialog) << "no date pair dialog";
    // The first edit has the focus in its era box; the second stays empty and reads as no date.
    keys(*dialog, {"Down", "Return", "6", "Return", "4", "Return", "1", "Return", "F12"});
    ASSERT_TRUE(waitForWindowGone("^期間入力$"));
    const std::vector<std::string> out = finish();
    EXPECT_TRUE(has(out, "DatePair=1 2024/04/01")) << ::testing::PrintToString(out);
}

} // namespace
} // namespace zr::e2e
