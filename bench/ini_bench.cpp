// Reading a large settings file:
//   bench_ini [megabytes, default 10]
// Writes a CP932 settings file of about that size (one large section of keys, then many small sections,
// a few values in Japanese) and times the readers that walk the whole file — the section list, the
// values of the large section, one key of the last section — against the floor: reading the same bytes
// and counting their lines. Prints each time and its ratio to the floor; a reader that is linear in the
// file's size keeps the same ratio when the size doubles (run with 5 and 10 to see it).
#include "platform/cp932.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::size_t size = static_cast<std::size_t>(megabytes * 1024 * 1024);
    const std::string path = "/tmp/bench_ini_" + std::to_string(::getpid()) + ".ini";
    std::string bytes = "[BIG]\r\n";
    const std::string japanese = zr::cp932::fromUtf8("株式会社テスト");
    for (int i = 0; bytes.size() < size / 2; ++i)
        bytes += "Key" + std::to_string(i) + "=" + (i % 10 == 0 ? japanese : "value " + std::to_string(i)) + "\r\n";
    int sections = 0;
    for (; bytes.size() < size; ++sections)
        bytes += "[Section" + std::to_string(sections) + "]\r\nName=" + japanese + "\r\nCount=" +
                 std::to_string(sections) + "\r\n";
    std::ofstream(path, std::ios::binary) << bytes;

    const zr::IniFile ini(path);
    const std::string last = "Section" + std::to_string(sections - 1);
    std::size_t lines = 0;
    const double floor = seconds([&] {
        std::ifstream in(path, std::ios::binary);
        const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        lines = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    });
    std::size_t found = 0;
    const struct {
        const char* name;
        std::function<void()> work;
    } readers[] = {
        {"section list", [&] { found = ini.sections().size(); }},
        {"values of [BIG]", [&] { found = ini.sectionValues("BIG").size(); }},
        {"key of the last section", [&] { found = ini.readString(last, "Count", "").size(); }},
    };
    std::printf("%.1f MB, %zu lines; floor (read and count lines) %.3f s\n", bytes.size() / 1048576.0, lines, floor);
    for (const auto& r : readers) {
        const double t = seconds(r.work);
        std::printf("%-26s %8.3f s  %8.1f x floor  (%zu)\n", r.name, t, t / floor, found);
    }
    std::remove(path.c_str());
    return 0;
}
