#pragma once
// Small text helpers shared by the catalogue control's units.
#include "data/uAccIBError.h"
#include "platform/text.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

namespace zr::catalogue {

// ASCII letters upper-cased, as the catalogue compares folders.
using text::upperAscii;

// The whole text as a decimal number, else Default.
inline std::int32_t toIntDef(const std::string& s, std::int32_t Default) {
    try {
        std::size_t used = 0;
        const long v = std::stol(s, &used, 10);
        return used == s.size() ? static_cast<std::int32_t>(v) : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

// The lines of a statement; empty pieces are left out.
inline std::string joinLines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += p;
    }
    return out;
}

// Called inside a catch block: with reporting on, a database error goes to the reporter and any other
// error to an error box; with it off the error reaches the caller.
inline void reportOrRethrow(bool Show, const std::string& Tag, const std::string& Message) {
    if (!Show)
        throw;
    try {
        throw;
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, Tag, Message, false);
    }
}

// Runs Work; a failure is reported or passed on as reportOrRethrow decides, and answers false.
template <class Work>
bool reported(bool Show, const std::string& Tag, const std::string& Message, Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception&) {
        reportOrRethrow(Show, Tag, Message);
        return false;
    }
}

} // namespace zr::catalogue
