// Where the wizard's frame opens: on the screen's free area, centred over a caller's window that is on
// it, else centred on the area; never partly off the area.
#include "app/WizardPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WizardPlacementTest, CentredOverTheCallerInsideTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect panelled(0, 30, 1280, 994); // a panel along the top
    const QSize frame(683, 469);
    struct Case {
        const char* name;
        QRect area;
        std::optional<QRect> caller;
        QPoint expected;
    };
    const Case cases[] = {
        {"stand-alone: the screen's centre", screen, std::nullopt, {298, 277}},
        {"stand-alone below a panel", panelled, std::nullopt, {298, 292}},
        {"over the caller's centre (900, 650)", screen, QRect(700, 500, 400, 300), {558, 415}},
        {"a caller smaller than the wizard", screen, QRect(500, 400, 200, 100), {258, 215}},
        {"caller at the bottom right: held at the corner", screen, QRect(1060, 900, 200, 100), {597, 555}},
        {"caller at the top left: held at the corner", screen, QRect(0, 0, 200, 100), {0, 0}},
        {"caller under the panel: held below it", panelled, QRect(100, 0, 300, 60), {0, 30}},
        {"caller partly off the screen still counts", screen, QRect(-150, 300, 300, 200), {0, 165}},
        {"caller wholly off the screen: the screen's centre", screen, QRect(3000, 2500, 200, 100), {298, 277}},
        {"caller with no size: the screen's centre", screen, QRect(700, 500, 0, 0), {298, 277}},
        {"a second screen to the right", QRect(1280, 0, 1024, 768), QRect(1500, 200, 400, 300), {1358, 115}},
        {"a frame larger than the area starts at its corner", QRect(0, 0, 640, 400), QRect(100, 100, 50, 50), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zr::app::WizardFramePlace(c.area, frame, c.caller), c.expected);
    }
}

} // namespace
