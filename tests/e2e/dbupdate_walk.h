#pragma once
// The update walks' shared steps: the first data set of a built root, and one run of the form host,
// logged in by keys, with the update dialog's keys pressed once the dialog is still.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::e2e {

// The built root's folders and databases: the system database, the first catalogue row's data set.
struct UpdateRoot {
    std::string root, sysDb, folder, dataDb;
};

inline UpdateRoot dataSetOfRow(const std::string& base, int rec) {
    UpdateRoot r;
    r.root = base + "/quenda/zuvudizizav";
    r.sysDb = r.root + "/data/vqaccdef.fdb";
    const std::vector<std::string> rows = lines(QByteArray::fromStdString(
        isql(r.sysDb, "SELECT PASNAME FROM DATALIST WHERE REC=" + std::to_string(rec) + ";")));
    if (rows.size() == 1) {
        r.folder = rows.front();
        r.dataDb = r.folder + "/rarev.uvu";
    }
    return r;
}

inline UpdateRoot firstDataSet(const std::string& base) { return dataSetOfRow(base, 1); }

// The version the data set's database records, "a.b.c".
inline std::string dataSetVersion(const std::string& dataDb) {
    const std::vector<std::string> v = lines(QByteArray::fromStdString(
        isql(dataDb, "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1;")));
    return v.size() == 1 ? v[0] : std::string();
}

// The version a catalogue row records, "a.b.c"; the first row's alone as a line.
inline std::string catalogueVersionOfRow(const std::string& sysDb, int rec) {
    const std::vector<std::string> v = lines(QByteArray::fromStdString(
        isql(sysDb, "SELECT VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 FROM DATALIST WHERE REC=" +
                        std::to_string(rec) + ";")));
    return v.size() == 1 ? v[0] : std::string();
}

inline std::vector<std::string> catalogueVersion(const std::string& sysDb) {
    return lines(QByteArray::fromStdString(
        isql(sysDb, "SELECT VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 FROM DATALIST WHERE REC=1;")));
}

// The form host at `hostPath` with the environment `env` and `args`, logged in by keys; `dialogKeys`
// pressed in the update dialog once it shows and is still (none: no dialog is expected). What the host
// printed.
inline std::vector<std::string> runUpdateOf(const std::string& hostPath, const QProcessEnvironment& env,
                                            const QStringList& args, const std::vector<std::string>& dialogKeys) {
    using namespace std::chrono_literals;
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QString::fromStdString(hostPath), args);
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

// The build's form host with `args` on the root at `base`.
inline std::vector<std::string> runUpdate(const std::string& tmp, const std::string& base, const QStringList& args,
                                          const std::vector<std::string>& dialogKeys) {
    return runUpdateOf(formHostPath(), programEnvironment(tmp, base), args, dialogKeys);
}

// What a walk through the update dialog saw: the host's result line, the step list's rows as
// "Ver.|説明|状況" and the description pane when the dialog closed, whether the backup's progress window
// came and went, and the boxes of the run (their journal lines).
struct UpdateWalk {
    std::vector<std::string> printed;
    std::vector<std::string> rows;
    std::string description;
    bool progressCame = false;
    bool progressWent = false;
    std::vector<std::string> boxes;
};

// The walk's choices: the row (from 0) the operator clicks before ticking the agreement (-1: none),
// whether the backup's progress window is watched for, and a name for the pictures of the dialog that
// are kept in the folder ZR_E2E_PICTURES names (when set) for a person to look at.
struct UpdateWalkPlan {
    int clickRow = -1;
    bool watchProgress = false;
    std::string pictureName;
};

// The dialog's step list (its place in the dialog) and the column the rows' highlight is read in
// ("状況", empty before the run).
inline const Area kStepList{16, 64, 440, 249};
inline constexpr int kStatusColumnX = 400;

// The top and height of the highlighted (selected) row in a picture of the step list (4 bytes a pixel,
// blue first): the first run of strongly coloured pixels down the status column; {-1, 0} when none.
inline std::pair<int, int> highlightedRow(const std::string& list) {
    const auto coloured = [&](int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * kStepList.width + kStatusColumnX) * 4;
        if (at + 2 >= list.size())
            return false;
        const int b = static_cast<unsigned char>(list[at]), g = static_cast<unsigned char>(list[at + 1]),
                  r = static_cast<unsigned char>(list[at + 2]);
        return std::max({r, g, b}) - std::min({r, g, b}) > 60;
    };
    int top = 0;
    while (top < kStepList.height && !coloured(top))
        ++top;
    int bottom = top;
    while (bottom < kStepList.height && coloured(bottom))
        ++bottom;
    return top < kStepList.height ? std::pair{top, bottom - top} : std::pair{-1, 0};
}

// Keeps a picture of the window as a PPM file for a person to look at, when ZR_E2E_PICTURES names a folder.
inline void keepPicture(const std::string& window, const std::string& name) {
    const char* folder = std::getenv("ZR_E2E_PICTURES");
    const auto geometry = windowGeometry(window);
    if (!folder || !*folder || name.empty() || !geometry)
        return;
    const std::string bytes = picture(window);
    if (bytes.size() != static_cast<std::size_t>(geometry->width) * geometry->height * 4)
        return;
    QDir().mkpath(folder);
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << geometry->width << " " << geometry->height << "\n255\n";
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        out << bytes[i + 2] << bytes[i + 1] << bytes[i];
}

// The host with --dbupdate 1 on `folder` (up to `to`, all steps when empty) on the root at `base`, logged
// in by keys; in the dialog the planned row clicked, Space and F12; every box of the run answered by Enter.
inline UpdateWalk walkUpdate(const std::string& tmp, const std::string& base, const std::string& folder,
                             const std::string& to, const UpdateWalkPlan& plan = {}) {
    using namespace std::chrono_literals;
    UpdateWalk walk;
    const std::string journal = tmp + "/boxes-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    QProcessEnvironment env = programEnvironment(tmp, base);
    env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    QStringList args{"--dbupdate", "1", "--folder", QString::fromStdString(folder), "--rows", "1"};
    if (!to.empty())
        args << "--to" << QString::fromStdString(to);
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QString::fromStdString(formHostPath()), args);
    EXPECT_TRUE(host.waitForStarted());
    const auto login = waitForWindow("^ログイン$", 60s);
    EXPECT_TRUE(login) << "the host's login";
    const auto dialog = login ? (logIn(*login), waitForWindow("^データベースの更新$", 60s)) : std::nullopt;
    EXPECT_TRUE(dialog) << "the update dialog";
    if (!dialog) {
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << host.readAllStandardOutput().toStdString() << host.readAllStandardError().toStdString();
        return walk;
    }
    waitUntilStill(*dialog);
    const auto keep = [&](const std::string& window, const char* what) {
        if (!plan.pictureName.empty())
            keepPicture(window, plan.pictureName + what);
    };
    keep(*dialog, "-1-listed");
    if (plan.clickRow >= 0) {
        // The rows' height read from the first row's highlight, their pitch from the second row's.
        const auto click = [&](int y) {
            xdotool({"mousemove", "--window", QString::fromStdString(*dialog), QString::number(kStepList.x + kStatusColumnX),
                     QString::number(kStepList.y + y), "click", "1"});
            waitUntilStill(*dialog);
            return highlightedRow(picture(*dialog, kStepList));
        };
        const auto [first, height] = highlightedRow(picture(*dialog, kStepList));
        EXPECT_GT(height, 0) << "no row is highlighted in the step list";
        const int pitch = plan.clickRow == 0 ? height : click(first + height + height / 2).first - first;
        EXPECT_EQ(click(first + plan.clickRow * pitch + height / 2).first, first + plan.clickRow * pitch)
            << "the clicked row is not the highlighted one";
        keep(*dialog, "-2-selected");
    }
    keys(*dialog, {"space", "F12"});
    if (plan.watchProgress) {
        walk.progressCame = waitForWindow("^データ更新の準備中$", 120s).has_value();
        walk.progressWent = walk.progressCame && waitForWindowGone("^データ更新の準備中$", 300s);
    }
    // The run ends with the dialog closing; a box on the way is read from the journal and answered.
    const auto end = std::chrono::steady_clock::now() + 900s;
    auto looked = std::chrono::steady_clock::now();
    while (!host.waitForFinished(200) && std::chrono::steady_clock::now() < end) {
        if (const auto box = waitForWindow("^(エラー|情報|確認|警告)$", 0ms)) {
            waitUntilStill(*box);
            keep(*box, "-4-box");
            keep(*dialog, "-3-marked");
            keys(*box, {"Return"});
            waitForWindowGone("^(エラー|情報|確認|警告)$", 10s);
        } else if (std::chrono::steady_clock::now() - looked > 2s) {
            keep(*dialog, "-3-running");
            looked = std::chrono::steady_clock::now();
        }
    }
    EXPECT_EQ(host.state(), QProcess::NotRunning) << "the run did not end";
    if (host.state() != QProcess::NotRunning) {
        host.kill();
        host.waitForFinished();
    }
    EXPECT_EQ(host.exitCode(), 0);
    for (const std::string& line : lines(host.readAllStandardOutput())) {
        if (line.rfind("row=", 0) == 0)
            walk.rows.push_back(line.substr(4));
        else if (line.rfind("description=", 0) == 0)
            walk.description = line.substr(12);
        else
            walk.printed.push_back(line);
    }
    std::ifstream in(journal, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        walk.boxes.push_back(line);
    return walk;
}

} // namespace zr::e2e
