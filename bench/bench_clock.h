#pragma once
// What the benchmarks share for timing a program against its floor in one process: wall and CPU time
// of a step (CPU of the whole process, the embedded engine's threads included, which a machine shared
// with other work disturbs less than wall time), medians, and the machine's load to print beside them.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zr::bench {

struct Sample {
    double wall = 0;
    double cpu = 0;
};

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its waited-for children.
inline double cpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times one call of step; children: count the CPU of the child processes it waited for as well.
template <typename Step>
Sample measure(Step&& step, bool children = false) {
    const double c0 = cpuSeconds() + (children ? cpuSeconds(RUSAGE_CHILDREN) : 0);
    const auto t0 = std::chrono::steady_clock::now();
    step();
    Sample s;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.cpu = cpuSeconds() + (children ? cpuSeconds(RUSAGE_CHILDREN) : 0) - c0;
    return s;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The samples of one named step over the rounds.
struct Series {
    std::vector<double> wall, cpu;
    void add(const Sample& s) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    double medianWall() const { return median(wall); }
    double medianCpu() const { return median(cpu); }
};

// The first three fields of /proc/loadavg ("1-, 5- and 15-minute load").
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// "ratio wall x (a / b s), cpu y (c / d s)" of a program's series against its floor's.
inline void printRatio(const char* what, const Series& own, const Series& floor) {
    std::printf("%-28s wall %.3f / %.3f s = %.2f   cpu %.3f / %.3f s = %.2f\n", what, own.medianWall(),
                floor.medianWall(), own.medianWall() / floor.medianWall(), own.medianCpu(), floor.medianCpu(),
                own.medianCpu() / floor.medianCpu());
}

} // namespace zr::bench
