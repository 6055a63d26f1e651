#pragma once
// The walks of the control host: the host started on a built root's corp12 data set, logged in, and
// its form's window found; a host still running at the end of the test is killed.
#include "common/build_dirs.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>
#include <string>

namespace zr::e2e {

class ControlHostTest : public ::testing::Test {
protected:
    // Starts the host on the root made once under `rootName`; `prepare` may change that root first
    // (given the root's base folder). Call it under ASSERT_NO_FATAL_FAILURE.
    void StartHost(const std::string& rootName, const std::function<void(const std::string&)>& prepare = {}) {
        ASSERT_FALSE(display().empty());
        const std::string& base = builtRootOnce(rootName, {"--sets", "corp12"});
        ASSERT_FALSE(base.empty());
        if (prepare)
            prepare(base);
        process.setProcessEnvironment(programEnvironment(tmp.path(), base));
        process.setWorkingDirectory(QString::fromStdString(tmp.path()));
        process.start(QString::fromStdString(ZR_BINARY_DIR + "/tests/zarumi_test_control_host"),
                      {QString::fromStdString(base + "/quenda/zuvudizizav/data/0001")});
        ASSERT_TRUE(process.waitForStarted());
        const auto login = waitForWindow("^ログイン$");
        ASSERT_TRUE(login) << "no login";
        logIn(*login);
        const auto form = waitForWindow("^コントロールの確認$");
        ASSERT_TRUE(form) << "the host's form did not open: " << process.readAllStandardOutput().toStdString();
        window = *form;
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    test::TempFolder tmp;
    QProcess process;
    std::string window;
};

} // namespace zr::e2e
