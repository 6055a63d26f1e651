#pragma once
// The rows a test writes before the step it checks, through one attachment: a connection of its own for
// each statement costs more than most of what the tests check.
#include "common/test_database.h"
#include "platform/fb/statement.h"

#include <string>
#include <vector>

namespace zr::test {

// Statements without metadata changes (a new column is only seen after its commit), run in order in one
// attachment and one transaction, each as it is, without parameters.
inline void ExecInOneTransaction(const std::string& Database, const std::vector<std::string>& Sql) {
    WithTestDatabase(Database, [&](fb::Database& Db, fb::Transaction& T) {
        for (const std::string& Text : Sql) {
            fb::Statement S(Db, T);
            S.setParamCheck(false);
            S.setSql(Text);
            S.execute();
        }
    });
}

} // namespace zr::test
