// What a receive cut off at any point leaves beside a data set, settled by the next start of the
// program: the copies a receive keeps while it replaces the data set (today ".rarev.uvu.old-0-1" and
// ".vqacc.ini.old-0-1", in earlier versions "rarev.uvu.rcv_" and "vqacc.ini.rcv_"). A kept database
// copy means the receive never finished: the data set and its status file are put back. A kept status
// file alone belongs to a receive that finished: the received data set stays. A copy that does not open,
// or a data set someone is on, is left as it is.
#include "uAccDM_fixture.h"

#include "common/test_database.h"

#include <iterator>
#include <optional>

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

void place(const std::string& path, const std::optional<std::string>& bytes) {
    fs::remove(path);
    if (bytes)
        std::ofstream(path, std::ios::binary) << *bytes;
}

using ReceiveRecoveryTest = DataModuleTest;

TEST_F(ReceiveRecoveryTest, LeftoversOfACutOffReceiveAreSettledAtStart) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string ini = folder + "/vqacc.ini";
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '受信前の会社')");
    const std::string before = fileBytes(db);
    execSql(db, "UPDATE ACCDEF1 SET SHOUGOU='受信した会社' WHERE REC=1");
    const std::string received = fileBytes(db);
    const std::string bad = "not a database";
    const std::string oldIni = "[DATAINFO]\nSHOUGOU=受信前の会社\n";
    const std::string newIni = "[DATAINFO]\nSHOUGOU=受信した会社\n";

    struct Case {
        const char* name;
        std::optional<std::string> database, keptDatabase, status, keptStatus;   // nullopt: absent
        bool attached;             // another connection on the data set during the start
        std::string company;       // afterwards
        std::optional<std::string> statusAfter;
        bool keptStay;             // the kept copies are left for the operator
    } cases[] = {
        {"cut off after the restore, both copies kept", received, before, newIni, oldIni, false, "受信前の会社",
         oldIni, false},
        {"cut off before anything was replaced", before, before, oldIni, oldIni, false, "受信前の会社", oldIni, false},
        {"put-back cut off after the status file", received, before, oldIni, std::nullopt, false, "受信前の会社",
         oldIni, false},
        {"put-back cut off after the database was removed", std::nullopt, before, oldIni, std::nullopt, false,
         "受信前の会社", oldIni, false},
        {"finished receive, its status copy not yet removed", received, std::nullopt, newIni, oldIni, false,
         "受信した会社", newIni, false},
        {"a kept copy that does not open stays", received, bad, newIni, oldIni, false, "受信した会社", newIni, true},
        {"someone on the data set: the copies stay", received, before, newIni, oldIni, true, "受信した会社", newIni,
         true},
    };
    // The names of the copies: an earlier version's, and today's (the data-set swap's work names for a
    // kept copy, which the start-up's settlement of the folder leaves to the receive's own recovery).
    const struct Names {
        const char* name;
        std::string keptDatabase, keptStatus;
    } families[] = {
        {"an earlier version's names", db + ".rcv_", ini + ".rcv_"},
        {"today's names", folder + "/.rarev.uvu.old-0-1", folder + "/.vqacc.ini.old-0-1"},
    };
    for (const Names& n : families)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(n.name) + ": " + c.name);
            for (const Names& any : families) {
                place(any.keptDatabase, std::nullopt);
                place(any.keptStatus, std::nullopt);
            }
            place(db, c.database);
            place(n.keptDatabase, c.keptDatabase);
            place(ini, c.status);
            place(n.keptStatus, c.keptStatus);
            std::optional<fb::Database> other;
            if (c.attached) {
                other.emplace();
                test::SetTestDatabase(*other, db);
                other->connect();
            }

            dm->RecoverRestores();   // as the next start of the program does

            if (other)
                other->disconnect();
            EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), c.company);
            EXPECT_EQ(querySql(db, "SELECT COUNT(*) FROM ACCDEF1"), "1");
            EXPECT_EQ(fileBytes(ini), c.statusAfter);
            EXPECT_EQ(fs::exists(n.keptDatabase), c.keptStay);
            if (c.keptStay) {
                EXPECT_TRUE(fileBytes(n.keptDatabase) == *c.keptDatabase) << "the kept copy was changed";
                EXPECT_EQ(fileBytes(n.keptStatus), *c.keptStatus);
            } else {
                EXPECT_FALSE(fs::exists(n.keptStatus));
            }
            EXPECT_FALSE(fs::exists(db + ".rs_"));
            EXPECT_TRUE(ui->boxes().empty());
        }
}

} // namespace
} // namespace zr::testdm
