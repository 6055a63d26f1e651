// zarumi_rendo: the export wizard.
#include "app/AppEntry.h"
#include "app/AppMain.h"
#include "app/SignalEnding.h"
#include "platform/fb/environment.h"
#include "platform/paths.h"
#include "platform/termination_signals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> rawArgs(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto answer = zr::app::TerminalOption(rawArgs)) {
        std::fputs(answer->Text.c_str(), answer->ToStandardError ? stderr : stdout);
        return answer->ExitCode;
    }
    if (!zr::app::DisplayReachable()) {
        std::fprintf(stderr, "%s\n", zr::app::NoDisplayMessage(std::getenv("DISPLAY")).c_str());
        return zr::app::NoDisplayExitCode;
    }
    zr::app::EnsureRuntimeFolder();
    // Before the database client's first call, so that it finds our handlers and calls them from its own.
    zr::TerminationSignals::installHandlers();

    zr::app::TApplication app(argc, argv);
    // Before the first database call: the program's own engine root lets a second process share a data set.
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
    zr::fb::configureEnvironment(zr::app::FirebirdRootFor(exeDir));
    zr::fb::keepAttachmentsOnSignal();
    zr::fb::detachStandardInput();

    // The arguments byte for byte as the caller gave them (what QApplication left after taking its own
    // options): a file name that is not UTF-8 must reach the file system unchanged, not as U+FFFD.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string exeFile =
        zr::paths::programDir() + "/" + std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename().string();
    return zr::fb::endWithEngineShutdown(zr::app::RunProgram(args, exeFile));
}
