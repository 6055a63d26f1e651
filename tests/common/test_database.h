#pragma once
// Direct access of the tests to the databases they make: the product's database user and character
// set, the embedded engine for a plain path.
#include "platform/fb/database.h"

#include <functional>
#include <string>
#include <vector>

namespace zr::test {

// Names the database and sets the product's connection parameters (replacing any set before).
void SetTestDatabase(fb::Database& db, const std::string& path);

// Connects to the database in one transaction, runs act and commits.
void WithTestDatabase(const std::string& path, const std::function<void(fb::Database&, fb::Transaction&)>& act);

// One statement, committed; the text is run as it is, without parameters.
void ExecOnDatabase(const std::string& path, const std::string& sql);

// Statements run in order in one attachment and one transaction, each as it is, then committed: a
// fixture's rows written in one go (no metadata change among them: a new column is only seen after
// its commit).
void ExecAllOnDatabase(const std::string& path, const std::vector<std::string>& sql);

// The first column of the first row as text, empty when there is no row.
std::string QueryOnDatabase(const std::string& path, const std::string& sql);

// What the engine's full validation reports of the database, a line each (nothing for a sound one), or
// why it could not run: the message of a failed soundness check.
std::string ValidationReport(const std::string& path);

// A digest (SHA-256, hex) of every row of every user table, in table order and each table's rows sorted
// (not in the engine's storage order): two databases with the same digest hold the same data.
std::string DatabaseContents(const std::string& path);

} // namespace zr::test
