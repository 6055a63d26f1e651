// The data-set transfer through the loopback fakes, step by step:
//   bench_data_transfer <data root> <netfakes.env> [--floor <seconds>] [--real-clock]
// Sends the first data set of the root as a cloud-share send (kind 20, area 3) and receives it back
// (kind 21), stand-alone, through the membership and FTP fakes that tools/test-services.sh started
// (their values in <build>/netfakes.env). The pauses between the visible steps go to a clock that only
// counts them, unless --real-clock waits them out. Prints the time of each step (from one pause of the
// transfer to the next, named for what it holds), send and receive in total, and with --floor the
// ratio of both to the floor that bench/data_transfer_floor.sh measures (gbak backup, curl put and
// get, gbak restore).
//
// The data set of the figures: the builder's set with generated assets,
//   tools/build_data_root.py --root /tmp/zr-transfer-bench --sets "" --bench 10000
// The data root is changed: the set gets a communication ID of its own and cloud-share area 3.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinSteps.h"

#include "bench_login.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace zr;
using Clock = std::chrono::steady_clock;

std::map<std::string, std::string> readEnv(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// The ID in the membership fake's state, under the fake's lock.
void registerId(const std::string& stateFile, const std::string& id) {
    const int lock = ::open((stateFile + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX);
    QFile file(QString::fromStdString(stateFile));
    file.open(QIODevice::ReadOnly);
    QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject ids = state.value("ids").toObject();
    ids[QString::fromStdString(id)] = QJsonObject{{"relay_password", "bench-pw"}, {"areas", QJsonObject{}}};
    state["ids"] = ids;
    QFile out(QString::fromStdString(stateFile + ".bench"));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(QJsonDocument(state).toJson());
    out.close();
    std::filesystem::rename(stateFile + ".bench", stateFile);
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

// Marks the time of every pause; waits it out only on the real clock.
class StepTimes : public tusin::TStepClock {
public:
    explicit StepTimes(bool real) : real_(real) {}
    void Pause(int ms) override {
        if (ms == tusin::StepPauseMilliseconds)
            marks.push_back(Clock::now());
        if (real_)
            real.Pause(ms);
        paused += ms;
    }
    std::vector<Clock::time_point> marks;
    long paused = 0;

private:
    bool real_;
    tusin::TRealStepClock real;
};

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void printSteps(const char* what, Clock::time_point start, const StepTimes& t, Clock::time_point end,
                const std::vector<const char*>& names) {
    Clock::time_point at = start;
    for (std::size_t i = 0; i <= t.marks.size(); ++i) {
        const Clock::time_point next = i < t.marks.size() ? t.marks[i] : end;
        std::printf("  %-6s %-38s %8.3f s\n", what, i < names.size() ? names[i] : "(further step)", secondsBetween(at, next));
        at = next;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <data root> <netfakes.env> [--floor <seconds>] [--real-clock]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const auto fakes = readEnv(argv[2]);
    double floor = 0;
    bool realClock = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--floor" && i + 1 < argc)
            floor = std::atof(argv[++i]);
        else if (a == "--real-clock")
            realClock = true;
    }
    if (fakes.find("ZR_NET_MEMBER_STATE") == fakes.end()) {
        std::fprintf(stderr, "no fakes in %s\n", argv[2]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fb::configureEnvironment(std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : ZR_FIREBIRD_ROOT);
    ScopedScriptedUi ui;

    const std::string folder = root + "/data/0001";
    const std::string id = "BENCH" + std::to_string(::getpid());
    bench::AdoptBuiltRoot(root);
    z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + fakes.at("ZR_NET_HTTPS_PORT");
    z5AppInfo::AppInfo.TusinFtpPort = std::stoi(fakes.at("ZR_NET_FTP_PORT"));
    z5AppInfo::AppInfo.TlsCAFile = fakes.at("ZR_NET_CA_FILE");
    registerId(fakes.at("ZR_NET_MEMBER_STATE"), id);

    TDM dm;
    DM = &dm;
    if (!dm.fnAccDefConnected("", 1) || !dm.fnAccDatConnected("", folder, 1)) {
        std::fprintf(stderr, "data set not connected: %s\n", folder.c_str());
        return 1;
    }
    {
        fb::Statement s(dm.IBDatabaseDAT, dm.IBTransactionDAT);
        fb::inTransaction(dm.IBTransactionDAT, s, [&] {
            s.setSql("UPDATE ACCDEF1 SET WEB_HOLDER=:H, PASWORD=:P, CLOUD_LINE=3 WHERE REC=1");
            s.setString("H", id);
            s.setString("P", "bench1");
            s.execute();
        });
    }
    if (!dm.fnGetAccInfo()) {
        std::fprintf(stderr, "data set information not read\n");
        return 1;
    }

    auto* form = new TfmDataTusin();
    // Send: kind 20 into area 3.
    auto* sendTimes = new StepTimes(realClock);
    form->Clock.reset(sendTimes);
    form->FSyoriType = 20;
    form->FTargetFolder = folder;
    form->FBackupFileName = "vuzaz.fbk";
    const auto sendStart = Clock::now();
    bool sendFailed = !form->CheckDataVersion(true) || !form->GetServerInfo() || form->SendData();
    const auto sendEnd = Clock::now();
    const long sendPaused = sendTimes->paused;
    std::printf("send (kind 20, %s clock): %s\n", realClock ? "real" : "counting", sendFailed ? "FAILED" : "ok");
    printSteps("send", sendStart, *sendTimes, sendEnd,
               {"server information, wait window", "start request, backup", "archive", "check, encryption",
                "server information, upload", "size check, registration"});

    // Receive: kind 21 from area 3.
    auto* receiveTimes = new StepTimes(realClock);
    form->Clock.reset(receiveTimes);
    form->FSyoriType = 21;
    form->FTargetFolder = folder;
    const auto receiveStart = Clock::now();
    const bool receiveFailed = !form->GetServerInfo() || form->ReceiveData();
    const auto receiveEnd = Clock::now();
    std::printf("receive (kind 21): %s\n", receiveFailed ? "FAILED" : "ok");
    printSteps("recv", receiveStart, *receiveTimes, receiveEnd,
               {"server information, kept copy, window", "start request, download", "decryption", "extraction",
                "restore, comparison", "settings, cloud time, clean-up"});

    const double send = secondsBetween(sendStart, sendEnd);
    const double receive = secondsBetween(receiveStart, receiveEnd);
    std::printf("send %.3f s (pauses %.2f s %s), receive %.3f s, total %.3f s\n", send, sendPaused / 1000.0,
                realClock ? "waited" : "counted only", receive, send + receive);
    if (floor > 0)
        std::printf("ratio to the floor (%.3f s): %.2f (target at most 2.5)%s\n", floor, (send + receive) / floor,
                    receiveFailed ? "; the receive failed, so this is no full figure" : "");
    for (const RecordedBox& b : ui->boxes())
        std::printf("box: %s\n", b.text.c_str());
    delete form;
    dm.IBDatabaseDAT.disconnect();
    DM = nullptr;
    return sendFailed || receiveFailed ? 1 : 0;
}
