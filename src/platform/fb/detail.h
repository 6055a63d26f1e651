#pragma once
// Internals shared by the layer's sources: the master interface, a status holder that turns errors into
// FbError, and text decoding of what the engine writes (messages, service output).
#include "platform/fb/error.h"

#include <firebird/Interface.h>

#include <memory>
#include <string>
#include <string_view>

namespace zr::fb::detail {

Firebird::IMaster* master();
Firebird::IUtil* util();

// One status object per call sequence; check() raises the recorded error as FbError.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
    bool failed() const { return (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check();            // throws when an error is recorded
    FbError error();         // the recorded error (call only when failed())
    void clear() { wrapper_.init(); }

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Engine output (messages, service lines) is UTF-8 or the connection's CP932; decode to UTF-8,
// replacing what is neither, so a report is never lost to its own bytes.
std::string decodeEngineText(std::string_view bytes);

// UTF-8 -> CP932 for the wire; a character CP932 cannot hold raises FbError transliterationFailed.
std::string toWire(std::string_view utf8);
// CP932 from the wire -> UTF-8; undecodable bytes raise FbError transliterationFailed.
std::string fromWire(std::string_view cp932);
// fromWire's text appended to out.
void fromWireAppend(std::string& out, std::string_view cp932);

struct XpbDeleter {
    void operator()(Firebird::IXpbBuilder* b) const { b->dispose(); }
};
using Xpb = std::unique_ptr<Firebird::IXpbBuilder, XpbDeleter>;   // parameter-block builder

} // namespace zr::fb::detail
