// The shared-data selection list of a full share:
//   bench_shared_list <data root> [areas]
// The data root is one made for it by tools/build_data_root.py --root <root> --sets "" (it is written
// into). The bench puts [areas] (default 2000, the areas' limit) data-set folders, each with a data
// file and its status file, under <root>/mnt/z/zuvudizizav as drive Z (a mount table of its own says
// it is mounted), rebuilds the share's catalogue copy once, then times
//   - the floor: reading the status files once with the project's ini reader,
//   - a showing read from the catalogue copy (best of five), the dialog's every showing,
//   - the first showing, which rebuilds the list and its catalogue copy from the folders,
// and prints each with its ratio to the floor. Target: the showing at most 3 times the floor.
#include "comm/z5DataTusinCloudShare.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5DataSyosaiInfo.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/fb/environment.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"
#include "platform/service.h"
#include "ui/PerfectGrid.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string areaName(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "sv%04d", i);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shared_list <data root> [areas]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string root = fs::absolute(argv[1]).string();
    const int areas = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string sysDir = root + "/data", mount = root + "/mnt/z", share = mount + "/zuvudizizav";

    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(root + "/../firebird");
    SysDef.DataRoot = root;
    SysDef.SysDir = sysDir;
    SysDef.LogFolder = root + "/log";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.LoginCode = 10;
    SysDef.OpName = "デモ管理者";
    SysDef.DataListUpdate = 0;
    ConnectMode = 0;

    // The share: a mount table of its own and the areas with their status files.
    fs::create_directories(share);
    const std::string mountInfo = root + "/bench-mountinfo";
    std::ofstream(mountInfo) << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 0:40 / " << mount
                             << " rw,relatime - cifs //fileserv/kaikei rw\n";
    netdrive::setMountInfoPath(mountInfo);
    netdrive::driveTable().clear();
    netdrive::driveTable().set('Z', mount);
    for (int i = 1; i <= areas; ++i) {
        const std::string folder = share + "/" + areaName(i);
        if (fs::exists(folder + "/vqacc.ini"))
            continue;
        fs::create_directories(folder);
        std::ofstream(folder + "/rarev.uvu") << "bench";
        IniFile ini(folder + "/vqacc.ini");
        ini.writeInteger("DATASTS", "STATUS", 1);
        ini.writeInteger("DATASTS", "SHARE_STATUS", i % 7 == 0 ? 2 : 1);
        ini.writeString("DATAINFO", "DATALISTNAME", "共有データ" + std::to_string(i));
        ini.writeString("DATAINFO", "CODE", "C" + std::to_string(10000 + i));
        ini.writeInteger("DATAINFO", "DATAKBN", 1);
        ini.writeInteger("DATAINFO", "CODEKBN", 1);
        ini.writeInteger("DATAINFO", "NENDO", 1 + i % 30);
        ini.writeString("DATAINFO", "KISHU", "2024/04/01");
        ini.writeString("DATAINFO", "KIMATU", "2025/03/31");
        ini.writeString("DATAINFO", "VERSION1", "12.0.0");
    }

    Service<Maker<IDataSentakuInfo>>::install(makerOf<IDataSentakuInfo, TDataSentakuInfoAdapter>());
    Service<Maker<IDataSyosaiInfoBox>>::install(makerOf<IDataSyosaiInfoBox, TDataSyosaiInfoBox>());
    InstallDataTusin();
    Service<Maker<IServerSentakuWorkers>>::install(makerOf<IServerSentakuWorkers, TServerSentakuWorkers>());
    TDM dm;
    DM = &dm;
    if (!dm.fnAccDefConnected("", 1)) {
        std::fprintf(stderr, "the system database of %s does not open\n", root.c_str());
        return 1;
    }
    TServerSentakuBox box;
    if (!box.InitOK) {
        std::fprintf(stderr, "the dialog was not created\n");
        return 1;
    }
    const TPerfectGrid& grid = *box.findChild<TPerfectGrid*>("PerfectGrid1");
    box.KyoyuDrive = "Z";
    auto t = Clock::now();
    box.Setup(1);   // an empty catalogue copy: rebuilt from the folders here
    const double rebuild = msSince(t);
    if (grid.Rows() != areas) {
        std::fprintf(stderr, "the list holds %d rows, not %d areas\n", grid.Rows(), areas);
        return 1;
    }

    // The floor: every status file read once.
    t = Clock::now();
    std::size_t names = 0;
    for (int i = 1; i <= areas; ++i) {
        const IniFile ini(share + "/" + areaName(i) + "/vqacc.ini");
        names += ini.readString("DATAINFO", "DATALISTNAME", "").size() > 0;
        names += ini.readInteger("DATASTS", "SHARE_STATUS", 1) == 2;
    }
    const double floor = msSince(t);

    double show = 1e300;
    for (int k = 0; k < 5; ++k) {
        t = Clock::now();
        box.Setup(1);   // the catalogue copy is read: the automatic update is off
        show = std::min(show, msSince(t));
    }

    std::printf("areas %d, rows %d (%zu names read)\n", areas, grid.Rows(), names);
    std::printf("floor: status files read once   %9.1f ms\n", floor);
    std::printf("a showing, best of 5              %9.1f ms  %5.2f x floor (target <= 3)\n", show, show / floor);
    std::printf("the first showing, rebuilt       %9.1f ms  %5.2f x floor\n", rebuild, rebuild / floor);
    DM = nullptr;
    return 0;
}
