/*
 * Fetches the process-wide master and util interfaces once, and pairs each engine status with a
 * CheckStatusWrapper that Status turns into FbError carrying decoded text. The wire converters
 * wrap the cp932 functions and turn their ConversionError into FbError transliterationFailed.
 * decodeEngineText tries UTF-8, then CP932, then plain ASCII.
 */
#include "platform/fb/detail.h"

#include "platform/cp932.h"
#include "platform/log.h"

#include <QString>

namespace zr::fb::detail {

Firebird::IMaster* master()
{
    // A static local, so the lookup runs once and is initialized safely even on first use from
    // several threads.
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() { status_->dispose(); }

FbError Status::error()
{
    char buffer[4096] = {};
    util()->formatStatus(buffer, sizeof buffer, &wrapper_);
    FbError e(wrapper_.getErrors(), decodeEngineText(buffer));
    return e;
}

void Status::check()
{
    if (failed()) {
        FbError e = error();
        // The wrapper is reset before the throw, so the same Status can be reused after the error
        // is caught.
        wrapper_.init();
        throw e;
    }
}

namespace {

bool validUtf8(std::string_view s)
{
    QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    // Invalid bytes become replacement characters in QString, so the round trip no longer matches
    // the input.
    return q.toUtf8() == QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

std::string decodeEngineText(std::string_view bytes)
{
    if (validUtf8(bytes))
        return std::string(bytes);
    try {
        return cp932::toUtf8(bytes);
    } catch (const cp932::ConversionError& e) {
        logPassedOver(lcPlatform(), "engine text as CP932", e);
    }
    std::string out;
    // This is the last resort: the bytes 41 E9 become "A?".
    for (unsigned char c : bytes)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string toWire(std::string_view utf8)
{
    try {
        return cp932::fromUtf8(utf8);
    } catch (const cp932::ConversionError& e) {
        throw FbError::withCode(code::transliterationFailed, e.what());
    }
}

void fromWireAppend(std::string& out, std::string_view bytes)
{
    try {
        cp932::appendUtf8(out, bytes);
    } catch (const cp932::ConversionError& e) {
        throw FbError::withCode(code::transliterationFailed, e.what());
    }
}

std::string fromWire(std::string_view bytes)
{
    try {
        return cp932::toUtf8(bytes);
    } catch (const cp932::ConversionError& e) {
        throw FbError::withCode(code::transliterationFailed, e.what());
    }
}

} // namespace zr::fb::detail
