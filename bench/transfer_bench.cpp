// The transfer file's steps on one backup:
//   bench_transfer <backup file> [work folder]
// Archives the backup as "-lh5-" and times it against "gzip -6" of the same file (the floor), then
// checks the archive, encrypts it, decrypts it and extracts the backup again. Prints times (wall and
// CPU), sizes, their ratios and the peak resident memory of each step, each step measured in a child
// process of its own so that one step's memory does not hide another's.
//
// The backup used for the figures: the data set with generated assets of the demo builder,
//   tools/build_data_root.py --root /tmp/zr-bench-root --sets "" --bench 100000
//   gbak -b -g <its rarev.uvu> /tmp/vqacc.fbk      (FIREBIRD set to build/firebird, ISC_USER/ISC_PASSWORD)
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace zr;

struct Measure {
    double wall = 0, cpu = 0;
    long peakKb = 0;
    int status = 0;
};

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs `work` in a child process; its exit status is work's result.
Measure inChild(const std::function<int()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.peakKb = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

void report(const char* step, const Measure& m) {
    std::printf("%-22s wall %8.3f s  cpu %8.3f s  peak %7ld KiB  %s\n", step, m.wall, m.cpu, m.peakKb,
                m.status == 0 ? "ok" : "FAILED");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <backup file> [work folder]\n", argv[0]);
        return 2;
    }
    const std::string backup = argv[1];
    const std::string work = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string() + "/zr-transfer-bench";
    std::filesystem::create_directories(work + "/out");
    const std::string archive = work + "/vqacc.lzh", sealed = work + "/vqacc.wen", opened = work + "/opened.lzh";
    const std::string gz = work + "/vqacc.fbk.gz";
    const std::string name = std::filesystem::path(backup).filename().string();
    const std::string phrase = "AB1234password";

    const Measure gzip = inChild([&] {
        const int fd = ::open(gz.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        execlp("gzip", "gzip", "-6", "-c", backup.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    const Measure lh5 = inChild([&] { return static_cast<int>(lha::createArchive(archive, backup)); });
    const Measure check = inChild([&] { return lha::checkArchive(archive) ? 0 : 1; });
    const Measure encrypt = inChild([&] {
        try {
            file_cipher::EncryptFile(archive, sealed, phrase);
            return 0;
        } catch (...) {
            return 1;
        }
    });
    const Measure decrypt = inChild([&] {
        try {
            file_cipher::DecryptFile(sealed, opened, phrase);
            return 0;
        } catch (...) {
            return 1;
        }
    });
    const Measure extract = inChild([&] { return static_cast<int>(lha::extractMember(opened, name, work + "/out")); });

    const double size = double(std::filesystem::file_size(backup));
    const double gzSize = double(std::filesystem::file_size(gz));
    const double lzhSize = double(std::filesystem::file_size(archive));
    std::printf("backup                 %.0f bytes\n", size);
    report("gzip -6 (floor)", gzip);
    report("lh5 archive", lh5);
    report("archive check", check);
    report("encrypt", encrypt);
    report("decrypt", decrypt);
    report("extract", extract);
    std::printf("sizes: gzip %.0f, lzh %.0f; lzh/gzip size %.3f, lzh/backup %.3f\n", gzSize, lzhSize, lzhSize / gzSize,
                lzhSize / size);
    std::printf("time lh5/gzip: wall %.2f, cpu %.2f\n", lh5.wall / gzip.wall, lh5.cpu / gzip.cpu);
    const bool same = std::system(("cmp -s '" + backup + "' '" + work + "/out/" + name + "'").c_str()) == 0;
    std::printf("extracted backup %s the original\n", same ? "equals" : "DIFFERS FROM");
    return same && lh5.status == 0 && check.status == 0 && encrypt.status == 0 && decrypt.status == 0 &&
                   extract.status == 0
               ? 0
               : 1;
}
