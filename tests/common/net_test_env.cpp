/*
 * Changes the fakes' shared JSON state files under a file lock, builds tokens unique across test
 * processes, and finds a free loopback port. updateState is the one path by which state is
 * written, and changeMemberIds and setTokenRoutes each hand it a change to one key.
 */
#include "common/net_test_env.h"

#include <QSaveFile>

#include <arpa/inet.h>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zr::net::testenv {

void updateState(const std::string& path, const std::function<void(QJsonObject&)>& change)
{
    // The lock is a file of its own beside the state, since the state file itself is replaced on
    // each write.
    const int lock = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0660);   // shared with the fakes
    ASSERT_GE(lock, 0);
    ::flock(lock, LOCK_EX);
    // A missing or unreadable file starts the change from an empty object.
    QJsonObject state;
    {
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly))
            state = QJsonDocument::fromJson(file.readAll()).object();
    }
    change(state);
    QSaveFile file(QString::fromStdString(path));
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // Checked only after the lock is released, because a failed assertion returns at once.
    ASSERT_TRUE(written) << path;
}

void changeMemberIds(const std::function<void(QJsonObject& ids)>& change)
{
    const std::string path = fake("ZR_NET_MEMBER_STATE");
    if (path.empty())
        return;
    updateState(path, [&](QJsonObject& state) {
        // The ids object is a copy, so it is written back after the change.
        QJsonObject ids = state.value("ids").toObject();
        change(ids);
        state["ids"] = ids;
    });
}

void forgetMemberIds(const std::vector<std::string>& ids)
{
    changeMemberIds([&](QJsonObject& all) {
        for (const std::string& id : ids)
            all.remove(QString::fromStdString(id));
    });
}

std::string uniqueToken()
{
    // Process ids wrap within one long test run while the fakes' logs keep growing, so the process's
    // start second goes in as well (base 36, to keep the token short enough for an ID column).
    auto base36 = [](unsigned long long n) {
        std::string out;
        do {
            out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
            n /= 36;
        } while (n);
        return out;
    };
    // Computed once per process. The start second is cut down by a fixed modulus to keep its part
    // short.
    static const std::string process = base36(static_cast<unsigned long long>(::getpid())) + "s" +
                                       base36(static_cast<unsigned long long>(::time(nullptr)) % 60466176ULL);
    static int counter = 0;
    // The closing z keeps one token from being the start of another, as with x1z against x12z.
    return "t" + process + "x" + std::to_string(++counter) + "z";
}

void setTokenRoutes(const std::string& token, const QJsonArray& routes)
{
    const QString tok = QString::fromStdString(token);
    updateState(fake("ZR_NET_HTTPS_STATE"), [&](QJsonObject& state) {
        QJsonArray kept;
        // Routes carrying another case's tok stay. With routes for a and b and the token a, b's
        // route is kept and the new routes follow it.
        for (const QJsonValue& route : state.value("routes").toArray())
            if (route.toObject().value("query").toObject().value("tok").toString() != tok)
                kept.append(route);
        for (const QJsonValue& route : routes)
            kept.append(route);
        state["routes"] = kept;
    });
}

int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Binding port 0 lets the system pick a free port. 0 comes back when binding or reading the
    // name fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace zr::net::testenv
