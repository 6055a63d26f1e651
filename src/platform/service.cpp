/*
 * Out-of-line parts of service lookup: the readable type name and the message of ServiceMissing.
 */
#include "platform/service.h"

#include <cxxabi.h>

#include <cstdlib>

namespace zr {

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Nonzero status falls back to the mangled name; free takes the demangler's buffer, null
    // included.
    std::string name = status == 0 && text ? text : type.name();
    std::free(text);
    return name;
}

ServiceMissing::ServiceMissing(const std::string& interfaceName)
    : std::logic_error("no service installed for " + interfaceName +
                       " (the composition root installs it at start-up; a test overrides it with ScopedService)"),
      interfaceName_(interfaceName) {}

} // namespace zr
