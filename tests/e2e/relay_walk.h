#pragma once
// The data communication form's walks through the form host under Xvfb, against the loopback
// membership service and relay FTP server of the test command: a data root of the builder with an ID
// of the walk's own on the service, the host started on a data set with a kind, the boxes it shows
// read from its box journal and answered by keys, and what the service holds of the ID.
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/net_test_env.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zr::e2e {

// A box text as the journal writes it.
inline std::string journalText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class RelayWalk : public ::testing::Test {
protected:
    // The builder's root with these sets under tmp/<name>; the ID `prefix` + a token of this run,
    // known to the service with no filled area. The caller writes the ID into its sets.
    void makeRoot(const std::string& name, const QStringList& sets, const std::string& prefix) {
        base = tmp / name;
        ASSERT_TRUE(copyBuiltRoot(base, {"--sets", sets.join(',')}));
        id = prefix + net::testenv::uniqueToken();
        net::testenv::changeMemberIds([&](QJsonObject& all) {
            all[QString::fromStdString(id)] = QJsonObject{{"relay_password", "relay-pw"}, {"areas", QJsonObject{}}};
        });
        ftpHome = net::testenv::fake("ZR_NET_FTP_HOMES") + "/" + id;
        pointAtNetworkFakes(base);
        env = programEnvironment(tmp / "run", base);
        journal = tmp / "boxes.txt";
        env.insert("ZARUMI_BOX_JOURNAL", QString::fromStdString(journal));
    }
    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(10000);
        }
        if (!id.empty())
            net::testenv::forgetMemberIds({id});
        std::error_code ec;
        if (!ftpHome.empty())
            std::filesystem::remove_all(ftpHome, ec);
    }
    std::string dataFolder(int rec) const { return base + "/quenda/zuvudizizav/data/000" + std::to_string(rec); }

    // The host on the data set of `folder` with the kind, after the login by keys; false when it did
    // not come so far.
    bool startHost(const std::string& folder, int kind) {
        host.setProcessEnvironment(env);
        host.start(QString::fromStdString(formHostPath()),
                   {"--data", QString::fromStdString(folder), "XqDataTusin", QString("SyoriType=%1").arg(kind)});
        if (!host.waitForStarted())
            return false;
        const auto login = waitForWindow("^ログイン$", std::chrono::seconds(60));
        if (!login)
            return false;
        logIn(*login);
        return true;
    }
    // startHost, then the kind's list window once it is still.
    std::optional<std::string> openList(const std::string& folder, int kind, const char* caption) {
        if (!startHost(folder, kind))
            return std::nullopt;
        const auto list = waitForWindow(std::string("^") + caption + "$", std::chrono::seconds(60));
        if (list)
            waitUntilStill(*list);
        return list;
    }

    std::vector<std::string> journalTexts() const {
        std::vector<std::string> out;
        std::ifstream in(journal, std::ios::binary);
        for (std::string l; std::getline(in, l);)
            out.push_back(l.substr(l.find('\t', l.find('\t') + 1) + 1));
        return out;
    }
    // Waits for box number `index` (from 0), then answers it with Return once its window shows; its
    // text, empty when it never came.
    std::string answerBox(std::size_t index, const char* windowCaption) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (journalTexts().size() <= index && std::chrono::steady_clock::now() < end && host.state() == QProcess::Running)
            QThread::msleep(100);
        const auto texts = journalTexts();
        if (texts.size() <= index)
            return {};
        const auto box = waitForWindow(std::string("^") + windowCaption + "$", std::chrono::seconds(60));
        if (!box)
            return {};
        waitUntilStill(*box);
        keys(*box, {"Return"});
        waitForWindowGone(std::string("^") + windowCaption + "$", std::chrono::seconds(60));
        return texts[index];
    }
    // The first word of the host's printed line ("result=<r>") once it ended.
    std::string printedResult() {
        EXPECT_TRUE(host.waitForFinished(180000));
        const auto out = lines(host.readAllStandardOutput());
        return out.empty() ? std::string() : out.front().substr(0, out.front().find(' '));
    }
    // The requests of the walk's ID that the membership service logged, in order, each from "Scode=" on.
    std::vector<std::string> requests() const {
        std::vector<std::string> found;
        for (const QJsonObject& r : net::testenv::readLog(net::testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = r.value("request").toString().toStdString();
            const std::string line = raw.substr(0, raw.find("\r\n"));
            if (line.find("sFName=" + id + "&") != std::string::npos && line.find("Scode=") != std::string::npos)
                found.push_back(line.substr(line.find("Scode=")));
        }
        return found;
    }
    // The ID's areas on the service, by number.
    QJsonObject areas() const {
        QFile f(QString::fromStdString(net::testenv::fake("ZR_NET_MEMBER_STATE")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object().value("ids").toObject().value(QString::fromStdString(id))
            .toObject().value("areas").toObject();
    }

    test::TempFolder tmp;
    std::string base, id, ftpHome, journal;
    QProcessEnvironment env;
    QProcess host;
};

} // namespace zr::e2e
