#pragma once
// A child run of this test binary for the race and kill tests: one test of the binary started with an
// environment of the caller's, read until it says a word, and the "RESULT n" it prints at its end.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace zr::test {

// The environment of a child process that a test may kill: the child's database engine keeps its lock
// files in `lockFolder` (made here), a folder no other process uses. An engine killed in the middle of
// its work leaves its shared lock files as they were at that moment, and no other test may meet them.
QProcessEnvironment killableChildEnvironment(const std::string& lockFolder);

struct RaceChild {
    QProcess process;
    QByteArray out;
    // Started as a process group of its own and killed as one, with what it started (the engine's tools).
    bool group = false;

    // Starts the test `filter` and waits until it says `ready`; false when it ended first.
    bool start(const QProcessEnvironment& env, const char* filter, const char* ready);
    // Until the child has said `word`, however long it stays silent (five minutes at most); false when it
    // ended first.
    bool waitFor(const char* word);
    // "1" or "0" as the child's RESULT line said, "" when it did not end.
    std::string finish();
    // Kills the child (its group when it has one) at once; true once it has ended.
    bool kill();
};

} // namespace zr::test
