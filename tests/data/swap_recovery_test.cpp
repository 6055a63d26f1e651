// What a swap cut off between its two renames leaves beside a data set, settled by the next start of
// the program wherever the catalogue keeps the data set: in the data path (DATALIST) and in another
// data place (DATALIST_EX). The old content is put back under the target's name and the new one goes.
#include "uAccDM_fixture.h"

#include "data/uAccDataSetSwap.h"
#include "data/uAccLimbo.h"

namespace zr::testdm {
namespace {

namespace fs = std::filesystem;

using SwapRecoveryTest = DataModuleTest;

TEST_F(SwapRecoveryTest, ASwapCutOffBetweenItsRenamesIsPutBackInEveryDataPlace) {
    struct Case {
        const char* name;
        std::string place;   // the folder holding the data set
        const char* rowSql;  // its catalogue row; %s the data set's folder
    } cases[] = {
        {"data path", sysDir, "INSERT INTO DATALIST (REC, PASNAME) VALUES (7, '%s')"},
        {"another data place", root + "/data01", "INSERT INTO DATALIST_EX (DATAPLACEREC, REC, PASNAME) VALUES (1, 7, '%s')"},
    };
    execSql(sysDbPath(), "INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (1, '別の場所', '" + root + "/data01')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.place + "/0007";
        fs::create_directories(c.place);
        fs::copy_file(templateDataSetDb(), c.place + "/rarev.template", fs::copy_options::overwrite_existing);
        // The killed swap: the target renamed to its ".old-" name, the new content not yet in its place.
        const std::string old = c.place + "/" + dataswap::WorkName("0007", dataswap::WorkKind::Old);
        const std::string fresh = c.place + "/" + dataswap::WorkName("0007", dataswap::WorkKind::New);
        fs::create_directories(old);
        fs::create_directories(fresh);
        fs::rename(c.place + "/rarev.template", old + "/rarev.uvu");
        std::ofstream(fresh + "/rarev.uvu") << "half a copy";
        std::string row = c.rowSql;
        row.replace(row.find("%s"), 2, folder);
        execSql(sysDbPath(), "DELETE FROM DATALIST WHERE REC=7");
        execSql(sysDbPath(), "DELETE FROM DATALIST_EX WHERE REC=7");
        execSql(sysDbPath(), row);

        dm->RecoverRestores();   // as the next start of the program does

        EXPECT_TRUE(fs::exists(folder + "/rarev.uvu"));
        EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT COUNT(*) FROM RDB$DATABASE"), "1");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(c.place))
            if (dataswap::ParseWorkName(e.path().filename().string()))
                left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
        fs::remove_all(folder);
    }
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// A replacement of a data file by a received database cut off after the old file was renamed aside and
// before the new one took its name: the next start puts the old file back wherever the catalogue keeps
// the data set, in the data path and in another data place, and nothing of the replacement stays.
TEST_F(SwapRecoveryTest, AReplacementCutOffBetweenItsRenamesIsPutBackInEveryDataPlace) {
    struct Case {
        const char* name;
        std::string place;
        const char* rowSql;
    } cases[] = {
        {"data path", sysDir, "INSERT INTO DATALIST (REC, PASNAME) VALUES (8, '%s')"},
        {"another data place", root + "/data02", "INSERT INTO DATALIST_EX (DATAPLACEREC, REC, PASNAME) VALUES (2, 8, '%s')"},
    };
    execSql(sysDbPath(), "INSERT INTO DATAPLACEMAN (REC, NAME, PATH) VALUES (2, '別の場所', '" + root + "/data02')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.place + "/0008", db = folder + "/rarev.uvu";
        fs::create_directories(folder);
        fs::copy_file(templateDataSetDb(), DataFileReplaceBackupName(db), fs::copy_options::overwrite_existing);
        execSql(DataFileReplaceBackupName(db), "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '元の会社')");
        std::ofstream(DataFileReplaceWorkName(db)) << "half a copy";
        std::string row = c.rowSql;
        row.replace(row.find("%s"), 2, folder);
        execSql(sysDbPath(), "DELETE FROM DATALIST WHERE REC=8");
        execSql(sysDbPath(), "DELETE FROM DATALIST_EX WHERE REC=8");
        execSql(sysDbPath(), row);

        dm->RecoverRestores();   // as the next start of the program does

        ASSERT_TRUE(fs::exists(db));
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), "元の会社");
        EXPECT_FALSE(fs::exists(DataFileReplaceBackupName(db)));
        EXPECT_FALSE(fs::exists(DataFileReplaceWorkName(db)));
        fs::remove_all(folder);
    }
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

// An earlier version of the program replaced a data file by copying the received database to
// "rarev.uvu.rp_", renaming the file to "rarev.f00", the copy to the file, and removing "rarev.f00".
// Cut off at any of those moments, the next start settles what it left once: the data set holds the
// old database or the received one, and neither name stays.
TEST_F(SwapRecoveryTest, AnEarlierVersionsReplacementCutOffAnywhereIsSettledAtTheNextStart) {
    const std::string folder = sysDir + "/0009", db = folder + "/rarev.uvu";
    const std::string oldWork = db + ".rp_", oldAside = folder + "/rarev.f00";
    fs::create_directories(folder);
    execSql(sysDbPath(), "INSERT INTO DATALIST (REC, PASNAME) VALUES (9, '" + folder + "')");
    const std::string before = folder + "/../before.uvu", received = folder + "/../received.uvu";
    fs::copy_file(templateDataSetDb(), before, fs::copy_options::overwrite_existing);
    execSql(before, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '元の会社')");
    fs::copy_file(templateDataSetDb(), received, fs::copy_options::overwrite_existing);
    execSql(received, "INSERT INTO ACCDEF1 (REC, SHOUGOU) VALUES (1, '受信した会社')");
    struct Case {
        const char* name;
        std::function<void()> cut;
        const char* company;
    } const cases[] = {
        {"half a work copy", [&] { std::ofstream(oldWork) << "torn"; }, "元の会社"},
        {"whole work copy", [&] { fs::copy_file(received, oldWork); }, "元の会社"},
        {"old file renamed, copy not yet",
         [&] {
             fs::copy_file(received, oldWork);
             fs::rename(db, oldAside);
         },
         "元の会社"},
        {"new file in place, old one not yet removed",
         [&] {
             fs::rename(db, oldAside);
             fs::copy_file(received, db);
         },
         "受信した会社"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(before, db, fs::copy_options::overwrite_existing);
        c.cut();

        dm->RecoverRestores();   // as the next start of the program does

        ASSERT_TRUE(fs::exists(db));
        EXPECT_EQ(querySql(db, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), c.company);
        EXPECT_FALSE(fs::exists(oldWork));
        EXPECT_FALSE(fs::exists(oldAside));
    }
}

} // namespace
} // namespace zr::testdm
