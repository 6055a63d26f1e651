#pragma once
// The test command's database server runs as a user of its own when the tests run as root
// (tools/test-services.sh; fbserver.env names it). Folders the tests make for it are handed to that
// user's group, and the tests then write with umask 002, so the server can use what they write while
// it can touch nothing else of the machine.
#include <string>

namespace zr::test {

// The server's own user, or "" when it runs as the tests' user (or no server was started).
std::string testServerUser();

// Lets the server's user make and change files in `folder` (made by the tests, perhaps 0700): the
// folder goes to its group, group-writable and setgid, so what is made inside stays shared. Nothing
// when the server runs as the tests' own user.
void shareWithTestServer(const std::string& folder);

// Called once at the start of a test binary: umask 002 when the server runs as a user of its own.
void prepareForTestServer();

} // namespace zr::test
