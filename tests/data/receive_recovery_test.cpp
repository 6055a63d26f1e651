// What a receive cut off at any point leaves beside a data set, settled by the next start of the
// program: the copies a receive keeps ("rarev.uvu.rcv_", "vqacc.ini.rcv_") while it replaces the data
// set. A kept database copy means the receive never finished: the data set and its status file are put
// back. A kept status file alone belongs to a receive that finished: the received data set stays. A copy
// that does not open, or a data set someone is on, is left as it is.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(db, c.database);
        place(db + ".rcv_", c.keptDatabase);
        place(ini, c.status);
        place(ini + ".rcv_", c.keptStatus);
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
        EXPECT_EQ(fs::exists(db + ".rcv_"), c.keptStay);
        if (c.keptStay) {
            EXPECT_TRUE(fileBytes(db + ".rcv_") == *c.keptDatabase) << "the kept copy was changed";
            EXPECT_EQ(fileBytes(ini + ".rcv_"), *c.keptStatus);
        } else {
            EXPECT_FALSE(fs::exists(ini + ".rcv_"));
        }
        EXPECT_FALSE(fs::exists(db + ".rs_"));
        EXPECT_TRUE(ui->boxes().empty());
    }
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// The same settlement for the copies a receive keeps today, under the data-set swap's work names for a
// kept copy (".rarev.uvu.old-0-1", ".vqacc.ini.old-0-1"): the start-up's settlement of the folder's work
// names leaves them to the receive's own recovery, so a copy that has to stay is never thrown away.
TEST_F(ReceiveRecoveryTest, TheCopiesAReceiveKeepsTodayAreSettledAtStart) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu", ini = folder + "/vqacc.ini";
    const std::string kept = folder + "/.rarev.uvu.old-0-1", keptIni = folder + "/.vqacc.ini.old-0-1";
    execSql(db, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '受信前の会社')");
    const std::string before = fileBytes(db);
    execSql(db, "UPDATE ACCDEF1 SET SHOUGOU='受信した会社' WHERE REC=1");
    const std::string received = fileBytes(db);
    const std::string oldIni = "[DATAINFO]\nSHOUGOU=受信前の会社\n", newIni = "[DATAINFO]\nSHOUGOU=受信した会社\n";
    struct Case {
        const char* name;
        std::optional<std::string> keptDatabase, keptStatus;   // beside the received data set; nullopt: absent
        bool attached;
        std::string company;
        std::string statusAfter;
        bool keptStay;
    } cases[] = {
        {"cut off after the restore", before, oldIni, false, "受信前の会社", oldIni, false},
        {"finished, its status copy not yet removed", std::nullopt, oldIni, false, "受信した会社", newIni, false},
        {"a kept copy that does not open stays", std::string("not a database"), oldIni, false, "受信した会社", newIni,
         true},
        {"someone on the data set: the copies stay", before, oldIni, true, "受信した会社", newIni, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(db, received);
        place(ini, newIni);
        place(kept, c.keptDatabase);
        place(keptIni, c.keptStatus);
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
        EXPECT_EQ(fileBytes(ini), c.statusAfter);
        EXPECT_EQ(fs::exists(kept), c.keptStay);
        EXPECT_EQ(fs::exists(keptIni), c.keptStay);
        if (c.keptStay) {
            EXPECT_TRUE(fileBytes(kept) == *c.keptDatabase) << "the kept copy was changed";
        }
        EXPECT_TRUE(ui->boxes().empty());
    }
}

} // namespace
} // namespace zr::testdm
