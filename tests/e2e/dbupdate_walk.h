#pragma once
// The update walks' shared steps: the first data set of a built root, and one run of the form host,
// logged in by keys, with the update dialog's keys pressed once the dialog is still.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

namespace zr::e2e {

// The built root's folders and databases: the system database, the first catalogue row's data set.
struct UpdateRoot {
    std::string root, sysDb, folder, dataDb;
};

inline UpdateRoot firstDataSet(const std::string& base) {
    UpdateRoot r;
    r.root = base + "/quenda/zuvudizizav";
    r.sysDb = r.root + "/data/vqaccdef.fdb";
    const std::vector<std::string> rows =
        lines(QByteArray::fromStdString(isql(r.sysDb, "SELECT PASNAME FROM DATALIST WHERE REC=1;")));
    if (rows.size() == 1) {
        r.folder = rows.front();
        r.dataDb = r.folder + "/rarev.uvu";
    }
    return r;
}

// The version the catalogue's first row records, "a.b.c".
inline std::vector<std::string> catalogueVersion(const std::string& sysDb) {
    return lines(QByteArray::fromStdString(
        isql(sysDb, "SELECT VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 FROM DATALIST WHERE REC=1;")));
}

// The host with `args` on the root at `base`, logged in by keys; `dialogKeys` pressed in the update
// dialog once it shows and is still (none: no dialog is expected). What the host printed.
inline std::vector<std::string> runUpdate(const std::string& tmp, const std::string& base, const QStringList& args,
                                          const std::vector<std::string>& dialogKeys) {
    using namespace std::chrono_literals;
    QProcess host;
    host.setProcessEnvironment(programEnvironment(tmp, base));
    host.start(QString::fromStdString(formHostPath()), args);
    EXPECT_TRUE(host.waitForStarted());
    const auto login = waitForWindow("^ログイン$", 60s);
    EXPECT_TRUE(login) << "the host's login";
    if (!login) {
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << host.readAllStandardOutput().toStdString() << host.readAllStandardError().toStdString();
        return {};
    }
    logIn(*login);
    if (!dialogKeys.empty()) {
        const auto dialog = waitForWindow("^データベースの更新$", 60s);
        EXPECT_TRUE(dialog) << "the update dialog";
        if (dialog) {
            waitUntilStill(*dialog);
            EXPECT_FALSE(picture(*dialog).empty());
            keys(*dialog, dialogKeys);
        }
    }
    EXPECT_TRUE(host.waitForFinished(300000));
    EXPECT_EQ(host.exitCode(), 0);
    return lines(host.readAllStandardOutput());
}

} // namespace zr::e2e
