// The tests' digest of a database's rows: the same rows give the same digest, whatever order the engine
// stored them in; a different row gives a different one.
#include "common/fb_test_env.h"

#include "common/test_database.h"

namespace te = zr::fb::testenv;

namespace {

TEST(TestDatabaseContents, SameRowsInAnotherStorageOrderGiveTheSameDigest)
{
    te::useBuildRoot();
    te::DbFolder folder;
    const char* ddl = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), N INTEGER)";
    struct Case {
        const char* name;
        std::vector<std::string> rows;   // inserted in this order
        bool same;
    };
    const std::vector<std::string> ascending = {"INSERT INTO T VALUES (1, 'a', NULL)",
                                                "INSERT INTO T VALUES (2, 'b', 2)",
                                                "INSERT INTO T VALUES (3, NULL, 3)"};
    const Case cases[] = {
        {"reversed", {ascending[2], ascending[1], ascending[0]}, true},
        {"shuffled", {ascending[1], ascending[2], ascending[0]}, true},
        {"one value differs", {ascending[0], ascending[1], "INSERT INTO T VALUES (3, NULL, 4)"}, false},
        {"a null for an empty text", {ascending[0], ascending[1], "INSERT INTO T VALUES (3, '', 3)"}, false},
        {"a row fewer", {ascending[0], ascending[1]}, false},
    };
    auto make = [&](const std::string& name, const std::vector<std::string>& rows) {
        zr::fb::Database db;
        te::createDatabase(db, folder.file(name), {ddl});
        db.disconnect();
        // One statement a transaction, as separate writers would: each row goes where the engine puts it.
        for (const std::string& row : rows)
            zr::test::ExecOnDatabase(folder.file(name), row);
        return zr::test::DatabaseContents(folder.file(name));
    };
    const std::string reference = make("reference.fdb", ascending);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string digest = make("case" + std::to_string(++n) + ".fdb", c.rows);
        if (c.same)
            EXPECT_EQ(digest, reference);
        else
            EXPECT_NE(digest, reference);
    }
}

} // namespace
