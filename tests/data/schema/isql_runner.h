#pragma once
// Runs isql-fb on the embedded engine for the schema and data-root tests: scripts go in as CP932,
// output comes back as UTF-8. Credentials travel in the environment, never on the command line.
#include <QProcessEnvironment>
#include <string>
#include <vector>

namespace zr::test {

struct IsqlResult {
    int exitCode = -1;
    std::string out;   // standard output, UTF-8
    std::string err;   // standard error, UTF-8 (isql writes every failing statement here)
};

// The engine environment: FIREBIRD/FIREBIRD_LOCK when they name a usable Firebird root (the lock
// folder is created when missing), otherwise the installed engine's defaults.
QProcessEnvironment engineEnvironment();

// Runs a UTF-8 script; with a database path the script runs attached to it.
IsqlResult runIsql(const std::string& utf8Script, const std::string& database = {});

// Creates a database from nothing and runs one of the schema/ scripts in it.
IsqlResult createFromSchema(const std::string& database, const std::string& schemaFile);

// Runs a query whose rows are one text column each (heading off) and returns the trimmed lines.
std::vector<std::string> queryLines(const std::string& database, const std::string& utf8Select);

std::string sourcePath(const std::string& relative);

} // namespace zr::test
