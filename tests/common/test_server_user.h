#pragma once
// The test command's database server never runs as root: started by root it runs as a user of its own
// (tools/test-services.sh; fbserver.env names it). Folders the tests make for it are handed to that
// user's group, and the tests then write with umask 002, so the server can use what they write while
// it can touch nothing else of the machine.
#include <string>

namespace zr::test {

// The server's own user, or "" when it runs as the tests' user (or no server was started).
std::string testServerUser();

// Lets the server's user reach, make and change files in `folder` and everything below it (made by the
// tests, perhaps 0700, perhaps copied with the modes of a private cache): each folder goes to its group,
// group-writable and setgid, so that what is made inside later stays shared; each file goes to its group,
// group-writable. Links are left as they are and never followed. Nothing when the server runs as the
// tests' own user. Call it once a fixture's folder holds what it copied in.
void shareWithTestServer(const std::string& folder);

// Called once at the start of a test binary: umask 002 when the server runs as a user of its own.
void prepareForTestServer();

} // namespace zr::test
