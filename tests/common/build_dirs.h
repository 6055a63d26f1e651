#pragma once
// The source tree and the build folder of this checkout, for tests that read fixtures, start the tools
// or find the test services. Only build_dirs.cpp is compiled with the two paths, so a clone in another
// folder recompiles that one file and every other test object comes from the compiler cache.
#include <string>

namespace zr::test {

const std::string& sourceDir();
const std::string& binaryDir();
// The interpreter for the tools' scripts: the Debian one setup installs, when present. A version
// manager's shim earlier on PATH costs most of a second per start, and the tests start many.
const std::string& python3();

} // namespace zr::test

#define ZR_SOURCE_DIR ::zr::test::sourceDir()
#define ZR_BINARY_DIR ::zr::test::binaryDir()
