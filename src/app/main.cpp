// zarumi_rendo: the export wizard.
#include "app/AppMain.h"
#include "platform/fb/environment.h"
#include "platform/paths.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Before the first database call: the program's own engine root lets a second process share a data set.
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
    zr::fb::configureEnvironment(zr::app::FirebirdRootFor(exeDir));

    // The arguments byte for byte as the caller gave them (what QApplication left after taking its own
    // options): a file name that is not UTF-8 must reach the file system unchanged, not as U+FFFD.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string exeFile =
        zr::paths::programDir() + "/" + std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).filename().string();
    return zr::app::RunProgram(args, exeFile);
}
