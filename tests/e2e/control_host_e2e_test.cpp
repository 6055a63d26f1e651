// The framework's controls in a real window, driven by keys only: the control host logs in, opens a
// data set and shows its form, whose period panels the form's creation set from that data set.
#include "common/build_dirs.h"
#include "e2e/control_host_run.h"
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace zr::e2e {
namespace {

// Where the host's form puts its first period panel, and the cells of a 232-pixel strip.
constexpr int kStripLeft = 10, kStripTop = 10, kStripWidth = 232, kStripHeight = 22;
constexpr int kCellWidth = 14, kCellLeft = 4, kCellMiddle = 11;

using Pixel = std::array<int, 3>;  // red, green, blue

// A cell's colour in a picture of the strip (32-bit pixels, blue first), clear of its caption.
Pixel cellColour(const std::string& strip, int cell) {
    const int x = kCellLeft + kCellWidth * cell + 1;
    const std::size_t at = (static_cast<std::size_t>(kCellMiddle) * kStripWidth + static_cast<std::size_t>(x)) * 4;
    if (strip.size() < at + 3)
        return {-1, -1, -1};
    const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(strip[i])); };
    return {byte(at + 2), byte(at + 1), byte(at)};
}

class ControlHostE2E : public ControlHostTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartHost("kikan")); }
};

TEST_F(ControlHostE2E, KeysSelectARangeOnThePeriodPanel) {
    Screen screen;
    // Tab from the form's first control to "KikanPanel16", two cells right, then two more with Shift
    // held down throughout, Shift up, and on to the next control.
    keys(window, {"Tab", "Right", "Right"});
    xdotool({"keydown", "shift"});
    xdotool({"key", "--delay", "20", "Right", "Right"});
    xdotool({"keyup", "shift"});
    keys(window, {"Tab"});
    ASSERT_TRUE(screen.answersPing(window, std::chrono::seconds(10)));

    // corp12 runs April to March, entry from April: cells 2 to 4 are the selection, the rest button face.
    const std::string strip = screen.picture(window, {kStripLeft, kStripTop, kStripWidth, kStripHeight});
    ASSERT_EQ(strip.size(), static_cast<std::size_t>(kStripWidth * kStripHeight * 4));
    const Pixel navy{0, 0, 128};
    const Pixel face = cellColour(strip, 0);
    EXPECT_NE(face, navy);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cellColour(strip, i), i >= 2 && i <= 4 ? navy : face) << "cell " << i;

    keys(window, {"F12"});
    ASSERT_TRUE(screen.answersPing(window, std::chrono::seconds(10)));
    keys(window, {"Escape"});
    ASSERT_TRUE(process.waitForFinished(30000)) << "the host did not end";
    EXPECT_EQ(process.exitCode(), 0);
    const std::vector<std::string> out = lines(process.readAllStandardOutput());
    EXPECT_EQ(std::count(out.begin(), out.end(), "KikanPanel16 mouseUp"), 1)
        << "leaving the panel after the keys tells its owner once";
    EXPECT_NE(std::find(out.begin(), out.end(), "KikanPanel16 Stno=2 Edno=4 LastNo=15"), out.end());
    // The other panels as the form's creation set them from the data set (period number 1).
    EXPECT_NE(std::find(out.begin(), out.end(), "KikanPanel12 Stno=0 Edno=11 LastNo=11"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "KikanPanel4 Stno=0 Edno=3 LastNo=3"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "KikanPanel2 Stno=0 Edno=1 LastNo=1"), out.end());
}

} // namespace
} // namespace zr::e2e
