#include "common/build_dirs.h"

namespace zr::test {

const std::string& sourceDir() {
    static const std::string dir = ZR_SOURCE_DIR_PATH;
    return dir;
}

const std::string& binaryDir() {
    static const std::string dir = ZR_BINARY_DIR_PATH;
    return dir;
}

} // namespace zr::test
