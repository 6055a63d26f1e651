// The data-set transfer through the loopback fakes, step by step, against its floor:
//   bench_data_transfer <data root> <netfakes.env> [--rounds N] [--real-clock]
// Sends the first data set of the root as a cloud-share send (kind 20, area 3) and receives it back
// (kind 21), stand-alone, through the membership and FTP fakes that tools/test-services.sh started
// (their values in <build>/netfakes.env). The pauses between the visible steps go to a clock that only
// counts them, unless --real-clock waits them out; they are reported apart. Each round takes the
// program's send and receive and the floor's (bench/transfer_floor.h: the same work without the program)
// in turn, the order changing every round, and prints the time of each step (from one pause of the
// transfer to the next, named for what it holds), wall and CPU of the whole process; then the medians
// and the ratios of send and receive to the floor's.
//
// The data set of the figures: the builder's set with generated assets,
//   tools/build_data_root.py --root /tmp/zr-transfer-bench --sets "" --bench 10000
// The data root is changed: the set gets a communication ID of its own and cloud-share area 3; the floor
// works on a copy of the set's database in <data root>/floor and logs in to the FTP fake as "floor".
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinSteps.h"

#include "bench_clock.h"
#include "bench_login.h"
#include "transfer_floor.h"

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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

// Changes the JSON state file of a fake under the fake's lock.
template <typename Change>
void changeState(const std::string& stateFile, Change&& change) {
    const int lock = ::open((stateFile + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX);
    QFile file(QString::fromStdString(stateFile));
    file.open(QIODevice::ReadOnly);
    QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    change(state);
    QFile out(QString::fromStdString(stateFile + ".bench"));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(QJsonDocument(state).toJson());
    out.close();
    std::filesystem::rename(stateFile + ".bench", stateFile);
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

// The ID in the membership fake's state.
void registerId(const std::string& stateFile, const std::string& id) {
    changeState(stateFile, [&](QJsonObject& state) {
        QJsonObject ids = state.value("ids").toObject();
        ids[QString::fromStdString(id)] = QJsonObject{{"relay_password", "bench-pw"}, {"areas", QJsonObject{}}};
        state["ids"] = ids;
    });
}

// The floor's user in the FTP fake's state.
void registerFloorUser(const std::string& stateFile) {
    changeState(stateFile, [](QJsonObject& state) {
        QJsonObject users = state.value("users").toObject();
        users["floor"] = QJsonObject{{"passwords", QJsonArray{"floor-pw"}}};
        state["users"] = users;
    });
}

double cpuNow() { return bench::cpuSeconds() + bench::cpuSeconds(RUSAGE_CHILDREN); }

// Marks the time of every pause; waits it out only on the real clock.
class StepTimes : public tusin::TStepClock {
public:
    explicit StepTimes(bool real) : real_(real) {}
    void Pause(int ms) override {
        if (ms == tusin::StepPauseMilliseconds)
            marks.push_back({Clock::now(), cpuNow()});
        if (real_)
            real.Pause(ms);
        paused += ms;
    }
    struct Mark {
        Clock::time_point wall;
        double cpu;
    };
    std::vector<Mark> marks;
    long paused = 0;

private:
    bool real_;
    tusin::TRealStepClock real;
};

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

using Rounds = std::map<std::string, bench::Series>;   // step (or "send", "receive") → its samples

// The steps from one pause to the next, each into its series, printed.
void addSteps(const char* what, StepTimes::Mark start, const StepTimes& t, StepTimes::Mark end,
              const std::vector<const char*>& names, Rounds& rounds) {
    StepTimes::Mark at = start;
    for (std::size_t i = 0; i <= t.marks.size(); ++i) {
        const StepTimes::Mark next = i < t.marks.size() ? t.marks[i] : end;
        const std::string name = std::string(what) + " " + (i < names.size() ? names[i] : "(further step)");
        const bench::Sample s{secondsBetween(at.wall, next.wall), next.cpu - at.cpu};
        rounds[name].add(s);
        std::printf("  %-46s wall %8.3f s  cpu %8.3f s\n", name.c_str(), s.wall, s.cpu);
        at = next;
    }
}

struct Program {
    std::string folder, id;
    bool realClock = false;
    long pausedSend = 0, pausedReceive = 0;   // milliseconds of the last round
};

bool connectSet(TDM& dm, const Program& p) {
    if (!dm.fnAccDefConnected("", 1) || !dm.fnAccDatConnected("", p.folder, 1)) {
        std::fprintf(stderr, "data set not connected: %s\n", p.folder.c_str());
        return false;
    }
    fb::Statement s(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    fb::inTransaction(dm.IBTransactionDAT, s, [&] {
        s.setSql("UPDATE ACCDEF1 SET WEB_HOLDER=:H, PASWORD=:P, CLOUD_LINE=3 WHERE REC=1");
        s.setString("H", p.id);
        s.setString("P", "bench1");
        s.execute();
    });
    if (!dm.fnGetAccInfo()) {
        std::fprintf(stderr, "data set information not read\n");
        return false;
    }
    return true;
}

// One operation of the form (kind 20 or 21) timed step by step; its pauses in `paused`. True when it
// succeeded.
template <typename Operation>
bool timedOperation(TfmDataTusin& form, const Program& p, int kind, const char* what,
                    const std::vector<const char*>& names, Operation&& operation, long& paused, Rounds& rounds) {
    auto* times = new StepTimes(p.realClock);
    form.Clock.reset(times);
    form.FSyoriType = kind;
    form.FTargetFolder = p.folder;
    const StepTimes::Mark start{Clock::now(), cpuNow()};
    const bool ok = operation();
    const StepTimes::Mark end{Clock::now(), cpuNow()};
    paused = times->paused;
    std::printf(" program %s (kind %d): %s\n", what, kind, ok ? "ok" : "FAILED");
    addSteps(what, start, *times, end, names, rounds);
    rounds[std::string("program ") + what].add({secondsBetween(start.wall, end.wall), end.cpu - start.cpu});
    return ok;
}

// One send and receive of the program; false when either failed.
bool programRound(TDM& dm, Program& p, Rounds& rounds) {
    if (!connectSet(dm, p))
        return false;
    auto form = std::make_unique<TfmDataTusin>();
    form->FBackupFileName = "vuzaz.fbk";
    const bool sent = timedOperation(
        *form, p, 20, "send",
        {"server information, wait window", "start request, backup", "archive", "check, encryption",
         "server information, upload", "size check, registration"},
        [&] { return form->CheckDataVersion(true) && form->GetServerInfo() && !form->SendData(); }, p.pausedSend,
        rounds);
    const bool received = timedOperation(
        *form, p, 21, "receive",
        {"server information, kept copy, window", "start request, download", "decryption", "extraction",
         "restore, comparison", "settings, cloud time, clean-up"},
        [&] { return sent && form->GetServerInfo() && !form->ReceiveData(); }, p.pausedReceive, rounds);
    form.reset();
    dm.IBDatabaseDAT.disconnect();
    return sent && received;
}

void floorRound(const bench::transfer_floor::Setup& setup, Rounds& rounds) {
    const auto add = [&](const char* what, const bench::transfer_floor::Steps& steps) {
        bench::Sample total;
        for (const auto& [name, s] : steps) {
            rounds[std::string("floor ") + what + " " + name].add(s);
            std::printf("  floor %-7s %-32s wall %8.3f s  cpu %8.3f s\n", what, name.c_str(), s.wall, s.cpu);
            total.wall += s.wall;
            total.cpu += s.cpu;
        }
        rounds[std::string("floor ") + what].add(total);
    };
    add("send", bench::transfer_floor::send(setup));
    add("receive", bench::transfer_floor::receive(setup));
}

void printMedians(const Rounds& rounds) {
    std::printf("medians over the rounds:\n");
    for (const auto& [name, series] : rounds)
        std::printf("  %-52s wall %8.3f s  cpu %8.3f s\n", name.c_str(), series.medianWall(), series.medianCpu());
    bench::printRatio("send / floor send", rounds.at("program send"), rounds.at("floor send"));
    bench::printRatio("receive / floor receive", rounds.at("program receive"), rounds.at("floor receive"));
    std::printf("target at most 1.5 each\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <data root> <netfakes.env> [--rounds N] [--real-clock]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const auto fakes = readEnv(argv[2]);
    int roundCount = 1;
    Program program;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            roundCount = std::max(1, std::atoi(argv[++i]));
        else if (a == "--real-clock")
            program.realClock = true;
    }
    if (fakes.find("ZR_NET_MEMBER_STATE") == fakes.end() || fakes.find("ZR_NET_FTP_STATE") == fakes.end()) {
        std::fprintf(stderr, "no fakes in %s\n", argv[2]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fb::configureEnvironment(std::getenv("FIREBIRD") ? std::getenv("FIREBIRD") : ZR_FIREBIRD_ROOT);
    ScopedScriptedUi ui;

    program.folder = root + "/data/0001";
    program.id = "BENCH" + std::to_string(::getpid());
    bench::AdoptBuiltRoot(root);
    z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + fakes.at("ZR_NET_HTTPS_PORT");
    z5AppInfo::AppInfo.TusinFtpPort = std::stoi(fakes.at("ZR_NET_FTP_PORT"));
    z5AppInfo::AppInfo.TlsCAFile = fakes.at("ZR_NET_CA_FILE");
    registerId(fakes.at("ZR_NET_MEMBER_STATE"), program.id);
    registerFloorUser(fakes.at("ZR_NET_FTP_STATE"));

    bench::transfer_floor::Setup floor;
    floor.work = root + "/floor";
    floor.database = floor.work + "/floor.uvu";
    floor.ftpBase = "ftp://127.0.0.1:" + fakes.at("ZR_NET_FTP_PORT") + "/03/";
    floor.userPassword = "floor:floor-pw";
    floor.passPhrase = "floor-bench1";
    floor.user = SysDef.DbUser;
    floor.password = SysDef.DbPassword;
    std::filesystem::create_directories(floor.work);
    std::filesystem::copy_file(program.folder + "/rarev.uvu", floor.database,
                               std::filesystem::copy_options::overwrite_existing);

    TDM dm;
    DM = &dm;
    Rounds rounds;
    bool failed = false;
    for (int r = 0; r < roundCount && !failed; ++r) {
        std::printf("round %d (load %s)\n", r + 1, bench::loadAverage().c_str());
        if (r % 2)
            floorRound(floor, rounds);
        failed = !programRound(dm, program, rounds);
        if (r % 2 == 0)
            floorRound(floor, rounds);
        std::printf(" pauses of the program's steps: send %.2f s, receive %.2f s (%s)\n", program.pausedSend / 1000.0,
                    program.pausedReceive / 1000.0, program.realClock ? "waited" : "counted only");
    }
    if (!failed)
        printMedians(rounds);
    for (const RecordedBox& b : ui->boxes())
        std::printf("box: %s\n", b.text.c_str());
    std::printf("load at the end: %s\n", bench::loadAverage().c_str());
    DM = nullptr;
    return failed ? 1 : 0;
}
