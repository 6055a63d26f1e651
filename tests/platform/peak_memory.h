#pragma once
// Peak resident memory of this process's own address space, in KiB. Unlike getrusage's maxrss, which a
// child started by fork and exec inherits from its (possibly much larger) parent, the kernel's VmHWM
// starts afresh with the exec, so a helper child measures only itself. -1 when it cannot be read.
#include <fstream>
#include <string>

namespace zr::test {

inline long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace zr::test
