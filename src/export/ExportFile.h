#pragma once
// Writing a file for others: the content goes to a temporary name in the target's folder and is
// renamed into place only when complete, so a failure never leaves a partial file or harms an
// earlier file of the same name.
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
