/*
 * Returns the compiled-in source and build paths and the Python interpreter, each a function-local
 * static fixed on its first call.
 */
#include "common/build_dirs.h"

#include <filesystem>

namespace zr::test {

const std::string& sourceDir() {
    static const std::string dir = ZR_SOURCE_DIR_PATH;
    return dir;
}

const std::string& binaryDir() {
    static const std::string dir = ZR_BINARY_DIR_PATH;
    return dir;
}

const std::string& python3() {
    // Checked once per process; later calls reuse the choice.
    static const std::string program = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return program;
}

} // namespace zr::test
