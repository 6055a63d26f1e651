// The logging categories: an error passed over on purpose is silent unless a logging rule turns its
// library's debug messages on; warnings show without any rule. Each case runs this binary again with
// its own environment, as the rules are read once per process.
#include "platform/log.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <stdexcept>

namespace {

TEST(LogHelper, PassesOverOneErrorAndWarnsOnce) {
    if (!zr::test::helperMode("log"))
        GTEST_SKIP() << "runs as a helper of the logging tests";
    zr::logPassedOver(zr::lcData(), "reading a test value", std::runtime_error("bad value"));
    qCWarning(zr::lcExport(), "a warning of the export");
}

TEST(Log, PassedOverErrorsAreOffByDefaultAndOnWithTheRules) {
    struct Case {
        const char* rules; // nullptr: no rule at all
        bool passedOverShown;
    };
    const Case cases[] = {
        {nullptr, false},
        {"zr.*.debug=true", true},
        {"zr.data.debug=true", true},
        {"zr.export.debug=true", false},   // another library's category
        {"zr.*.debug=true;zr.data.debug=false", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules ? c.rules : "(no rules)");
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_LOGGING_CONF"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}|%{type}|%{message}"));
        if (c.rules)
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromUtf8(c.rules));
        env.insert(QStringLiteral("ZR_HELPER"), QStringLiteral("log"));
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=LogHelper.PassesOverOneErrorAndWarnsOnce")});
        ASSERT_TRUE(helper.waitForFinished(30000));
        ASSERT_EQ(helper.exitCode(), 0);
        const std::string err = helper.readAllStandardError().toStdString();
        EXPECT_EQ(err.find("zr.data|debug|passed over: reading a test value: bad value") != std::string::npos,
                  c.passedOverShown)
            << err;
        EXPECT_NE(err.find("zr.export|warning|a warning of the export"), std::string::npos) << err;
    }
}

} // namespace
