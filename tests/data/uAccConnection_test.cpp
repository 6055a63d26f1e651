// The one way the program opens a database: the parameters each set of options gives (no server), and
// the connection it makes on the test server.
#include "uAccDM_fixture.h"

#include "common/data/saved_globals.h"
#include "data/uAccConnection.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"

using namespace zr;

namespace {

// Builds options for the cases below. An absent User or Password leaves the system definition's
// value in force, as the table shows.
TConnectOptions options(std::optional<std::string> User, std::optional<std::string> Password, bool CharacterSet,
                        int PageBuffers) {
    TConnectOptions o;
    o.User = std::move(User);
    o.Password = std::move(Password);
    o.CharacterSet = CharacterSet;
    o.PageBuffers = PageBuffers;
    return o;
}

// name labels the case through SCOPED_TRACE when a comparison fails.
struct ParamsCase {
    const char* name;
    TConnectOptions options;
    std::vector<std::string> expected;
};

} // namespace

TEST(ConnectionParams, EachOptionSetGivesItsParameters) {
    test::SavedGlobals saved;
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    // The order is fixed: user, password, then lc_ctype only when CharacterSet is true, then
    // num_buffers only when PageBuffers is above 0. A default TConnectOptions gives the same
    // result as options({}, {}, true, 0). An empty password is passed on as password= rather than
    // falling back to tamrox.
    const ParamsCase cases[] = {
        {"the system definition's user, the character set", TConnectOptions{},
         {"user_name=CORVEL", "password=tamrox", "lc_ctype=SJIS_0208"}},
        {"without the character set", options({}, {}, false, 0), {"user_name=CORVEL", "password=tamrox"}},
        {"another user and password", options("OTHER", "secret", true, 0),
         {"user_name=OTHER", "password=secret", "lc_ctype=SJIS_0208"}},
        {"an empty password is given as it is", options({}, "", true, 0),
         {"user_name=CORVEL", "password=", "lc_ctype=SJIS_0208"}},
        {"a page cache of its own", options({}, {}, true, 75),
         {"user_name=CORVEL", "password=tamrox", "lc_ctype=SJIS_0208", "num_buffers=75"}},
        {"no page cache asked for", options({}, {}, true, 0),
         {"user_name=CORVEL", "password=tamrox", "lc_ctype=SJIS_0208"}},
        {"a page cache without the character set", options({}, {}, false, 60),
         {"user_name=CORVEL", "password=tamrox", "num_buffers=60"}},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionParams(c.options), c.expected);
    }
    // The defaults are read when the parameters are made, not when the options were.
    const TConnectOptions defaults;
    // Changed after defaults was built; the user in the result follows the new value.
    SysDef.DbUser = "LATER";
    EXPECT_EQ(ConnectionParams(defaults).front(), "user_name=LATER");
}

TEST(ConnectionParams, NameOnAServerOrOfALocalFile) {
    // An empty host gives the bare path, a local connection.
    EXPECT_EQ(ConnectionName("", "/d/data/rarev.uvu"), "/d/data/rarev.uvu");
    // Otherwise host and path are joined by a colon, with the port staying inside the host part.
    EXPECT_EQ(ConnectionName("localhost/3051", "/d/data/rarev.uvu"), "localhost/3051:/d/data/rarev.uvu");
}

namespace {

class OpenDatabaseTest : public testdm::DataModuleTest {};

} // namespace

namespace {

// Holds what the server reports for this attachment; the zeros and the empty user remain when the
// query finds no row.
struct TOpenedAs {
    std::string user;
    int characterSet = 0;
    int pageBuffers = 0;
};

TOpenedAs openedAs(fb::Database& Db) {
    TOpenedAs r;
    fb::Transaction tx(Db);
    fb::Statement st(Db, tx);
    // The query runs in its own transaction on the connection under test.
    fb::inTransaction(tx, st, [&] {
        // CURRENT_CONNECTION picks this attachment out of MON$ATTACHMENTS. MON$DATABASE has one
        // row, so the cross join adds its page-buffer count without multiplying rows.
        st.setSql("SELECT CURRENT_USER AS U, A.MON$CHARACTER_SET_ID AS CS, D.MON$PAGE_BUFFERS AS PB "
                  "FROM MON$ATTACHMENTS A CROSS JOIN MON$DATABASE D WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        st.open();
        if (!st.eof())
            r = {st.field("U").asString(), st.field("CS").asInteger(), st.field("PB").asInteger()};
        st.close();
    });
    return r;
}

// The id that MON$CHARACTER_SET_ID shows for SJIS_0208.
constexpr int kSjis0208 = 5;

} // namespace

TEST_F(OpenDatabaseTest, OpensOnTheServerWithTheGivenOptions) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string file = makeDataSet("00001") + "/rarev.uvu";
    fb::Database db;
    // A parameter left over from an earlier use of the connection object does not stay.
    db.addParam("bogus=1");
    OpenDatabase(db, ConnectionName(host, file));
    ASSERT_TRUE(db.connected());
    // The connection keeps its name as built, host:path.
    EXPECT_EQ(db.name(), host + ":" + file);
    const TOpenedAs opened = openedAs(db);
    EXPECT_EQ(opened.user, "CORVEL");
    EXPECT_EQ(opened.characterSet, kSjis0208);
    db.disconnect();

    // The password given reaches the server: a wrong one is refused.
    fb::Database refused;
    // A refused login raises FbError and leaves the object disconnected.
    EXPECT_THROW(OpenDatabase(refused, ConnectionName(host, file), options({}, "wrong", true, 0)), fb::FbError);
    EXPECT_FALSE(refused.connected());
}

TEST_F(OpenDatabaseTest, LocalConnectionTakesItsOwnPageCache) {
    const std::string file = makeDataSet("00001") + "/rarev.uvu";
    // 0 asks for no page cache of its own; 150 asks for one.
    for (const int pages : {0, 150}) {
        SCOPED_TRACE(pages);
        fb::Database db;
        OpenDatabase(db, ConnectionName("", file), options({}, {}, false, pages));
        const TOpenedAs opened = openedAs(db);
        EXPECT_EQ(opened.user, "CORVEL");
        // Without lc_ctype the client layer still connects with SJIS_0208.
        EXPECT_EQ(opened.characterSet, kSjis0208);
        // Only a requested count is checked exactly. With 0 the server's own count applies, which
        // only has to differ from the 150 of the other pass.
        if (pages > 0)
            EXPECT_EQ(opened.pageBuffers, pages);
        else
            EXPECT_NE(opened.pageBuffers, 150);
    }
}
