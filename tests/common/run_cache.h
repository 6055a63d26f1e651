#pragma once
// Work that several test processes of one test run would repeat (an update chain from the oldest
// databases, for one), kept for the rest of that run. ctest starts every test in a process of its own;
// the processes it starts share one folder, so a later test picks up what an earlier one made. A new run
// starts empty, so every run still does that work at least once; what the keys are made of keeps a
// changed program or script from reusing what an older one made.
#include <string>

namespace zr::test {

// This run's folder below the build folder's test-db-cache, made when missing: one per process that
// started the test processes (ctest, or the shell that started a binary by hand). The folders of runs
// whose process has ended are removed on first use.
const std::string& runCacheFolder();

// Puts a copy of `from` at `to` (a path in the run's folder) under a private name and renames it into
// place, so that no other process ever takes half a file. With `link` a hard link where the file systems
// allow it, for a file its process never writes again.
void keepForTheRun(const std::string& from, const std::string& to, bool link = false);

// SHA-256 in hex of the running test binary, read once per process.
const std::string& programDigest();

// SHA-256 in hex over every file below `folder`: its path inside the folder and its bytes, in name order.
// Empty when the folder is missing.
std::string folderDigest(const std::string& folder);

// SHA-256 in hex of a text.
std::string textDigest(const std::string& text);

} // namespace zr::test
