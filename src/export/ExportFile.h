#pragma once
// Writing the export's file for others through the platform's atomic writer (a temporary name in the
// target's folder, renamed into place when complete; a replaced file keeps its permissions), with the
// export's own error: a failure never leaves a partial file or harms an earlier file of the same name.
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace zr {

class EFileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteFileAtomically(const std::string& fileName, const std::function<void(std::ostream&)>& write);

} // namespace zr
