#pragma once
// The start of an operator's session, as the main form's first show runs it and every host of the
// program's forms does: what a crash cut off on this computer is settled before anything opens its
// databases; the login then fixes the connection mode; in client/server work what cut-off workers left
// of the server's rows (take-outs, bring-backs, rows behind their data sets) is settled next, before
// anything reads those rows; then the operator's settings and the era table are read.
#include <functional>

namespace zr {

enum class TSessionStart {
    Started,       // logged in, the operator's settings and the eras read
    NotLoggedIn,   // the login was cancelled or refused: the system database is let go
    NoSettings,    // the operator's settings could not be read: the logon record is deleted
};

// Login runs the login (the login dialog in the program) and answers whether the operator is in.
TSessionStart StartSession(const std::function<bool()>& Login);

} // namespace zr
