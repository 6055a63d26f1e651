// One QApplication for the whole test binary, offscreen, then every test. Boxes go to a scripted UI
// double that has no answers: a box that a test did not script fails that test instead of waiting.
#include "common/hang_report.h"
#include "common/test_server_user.h"
#include "platform/fb/environment.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// With the database engine's modules loaded and unloaded over many tests, the sanitizer runtime's
// record of the main thread's dynamic TLS goes stale and its leak check at exit crashes scanning it
// (its own fault, not a finding). Every test binary that opens a database can meet it, so all get this.
// The program's libraries include one that comes ahead of the C library (src/icu_lookup); it defines only
// dlopen, which it hands on, so the runtime's own functions still come first.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:verify_asan_link_order=0"; }
#endif

namespace {

// A binary run in shards gets its shard from the environment, and the processes its tests start (a run
// of one test of the same binary, to be killed or raced) would inherit it and run none. gtest has chosen
// this shard's tests by the time the program starts, so the variables go then.
class ShardVariablesStayHere : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardVariablesStayHere);
    zr::test::StartHangReport(::testing::UnitTest::GetInstance()->listeners());
    zr::test::prepareForTestServer();
    // A working folder of its own: nothing a test writes by a relative name lands in the checkout.
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()))
        return 1;
    zr::ScriptedUiService::setFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    zr::ScriptedUiService unscripted;
    zr::ScopedService<zr::UiService> boxes(unscripted);
    const int rc = RUN_ALL_TESTS();
    return zr::fb::endWithEngineShutdown(rc);
}
