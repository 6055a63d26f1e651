// One QApplication for the whole test binary, offscreen, then every test. Boxes go to a scripted UI
// double that has no answers: a box that a test did not script fails that test instead of waiting.
#include "platform/uiservice_double.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    zr::ScriptedUiService::setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    zr::ScriptedUiService unscripted;
    zr::setUiService(&unscripted);
    const int rc = RUN_ALL_TESTS();
    zr::setUiService(nullptr);
    return rc;
}
