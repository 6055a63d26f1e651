#pragma once
// What the network tests share: the loopback fakes the test command starts (tools/test-services.sh
// writes their ports, CA file, state and log files to <build>/netfakes.env), state files rewritten
// between cases, and the fakes' logs read back as JSON lines.
#include "platform/net/net_options.h"
#include "common/build_dirs.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zr::net::testenv {

inline std::map<std::string, std::string> readEnvFile(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The values of this build's fakes; empty when the test command started none.
inline const std::map<std::string, std::string>& fakes()
{
    static const std::map<std::string, std::string> values = readEnvFile(ZR_BINARY_DIR + "/netfakes.env");
    return values;
}

inline std::string fake(const std::string& key)
{
    const auto it = fakes().find(key);
    return it == fakes().end() ? std::string() : it->second;
}

inline int fakePort(const std::string& key)
{
    const std::string value = fake(key);
    return value.empty() ? 0 : std::stoi(value);
}

// A network test without the fakes fails: a missing service must never look like a pass.
#define ZR_REQUIRE_NETFAKES()                                                                            \
    if (::zr::net::testenv::fake("ZR_NET_CA_FILE").empty())                                              \
    FAIL() << "no network fakes: run the tests through tools/test.sh "                                   \
              "(tools/test-services.sh start " + ZR_BINARY_DIR + ")"

// Options trusting the fakes' CA; the connect time-out stays at its default, so that a case bounded by
// the read time-out shows that this one, not the other, ended the wait.
inline NetOptions fakeOptions(std::chrono::seconds readTimeout = std::chrono::seconds(10))
{
    NetOptions options;
    options.caFile = fake("ZR_NET_CA_FILE");
    options.readTimeout = readTimeout;
    return options;
}

// Changes a state file that tests running at the same time share: read, changed and replaced whole
// under a lock (the fakes read it at every login or request; the replacement is atomic).
void updateState(const std::string& path, const std::function<void(QJsonObject&)>& change);

// The membership fake's accounts by communication ID, changed by `change`; forgetMemberIds removes a
// case's accounts when it ends. Nothing happens without the fakes.
void changeMemberIds(const std::function<void(QJsonObject& ids)>& change);
void forgetMemberIds(const std::vector<std::string>& ids);

// A text no other test process uses at the same time, to keep users, routes and log lines apart.
std::string uniqueToken();

// Replaces the HTTPS fake's routes that carry `token` in their query ("tok=…") with `routes`; the
// routes of other cases running at the same time stay.
void setTokenRoutes(const std::string& token, const QJsonArray& routes);

inline std::vector<QJsonObject> readLog(const std::string& path)
{
    std::vector<QJsonObject> records;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            records.push_back(QJsonDocument::fromJson(line).object());
    return records;
}

// A loopback port nothing listens on: bound once by this process and released again.
int closedPort();

} // namespace zr::net::testenv
