// The first data-set step as a new user meets it, through the form host: an oldest data set, the
// dialog listing the step, the agreement ticked by Space and the run started by F12; the data set's
// version, its new asset settings and its journal lines afterwards.
#include "e2e/dbupdate_walk.h"
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DbUpdateDatasetE2E, FirstStepRunsByKeysOnAnOldestDataSet) {
    ASSERT_FALSE(display().empty());
    test::TempFolder tmp;
    const std::string base = tmp / "base";
    ASSERT_TRUE(copyBuiltRoot(base, {"--sets", "corp12", "--sets-at", "0.1.0"}));
    const UpdateRoot r = firstDataSet(base);
    ASSERT_FALSE(r.folder.empty());
    const std::string& dataDb = r.dataDb;
    // A few journal lines as an older program wrote them; the step must leave them as they are.
    isql(dataDb, "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, BCODE, NUK, ZEI, "
                 "KINGAKU, TEKTEXT) VALUES (1, 0, 1, '2024-04-01', 1, '', '1401', ' ', ' ', 1000, 100, 1100, '購入'); "
                 "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, BCODE, NUK, ZEI, "
                 "KINGAKU, TEKTEXT) VALUES (2, 0, 2, '2024-04-01', 1, '', '1111', ' ', ' ', 1000, 100, 1100, '購入'); "
                 "INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, HIZUKE, MNUM, SCODE, KCODE, HCODE, BCODE, NUK, ZEI, "
                 "KINGAKU, TEKTEXT) VALUES (3, 1, 1, '2024-05-01', 2, '', '1111', ' ', ' ', 50, 0, 50, '取消'); COMMIT;");
    const std::string journal =
        "SELECT COUNT(*) || ' ' || COALESCE(SUM(HASH("
        "COALESCE(REC || '', '-') || '|' || COALESCE(DELFLG || '', '-') || '|' || "
        "COALESCE(TAISHAKU || '', '-') || '|' || COALESCE(HIZUKE || '', '-') || '|' || "
        "COALESCE(MNUM || '', '-') || '|' || COALESCE(SCODE || '', '-') || '|' || "
        "COALESCE(KCODE || '', '-') || '|' || COALESCE(HCODE || '', '-') || '|' || "
        "COALESCE(BCODE || '', '-') || '|' || COALESCE(NUK || '', '-') || '|' || "
        "COALESCE(ZEI || '', '-') || '|' || COALESCE(KINGAKU || '', '-') || '|' || "
        "COALESCE(TEKTEXT || '', '-'))), 0) FROM SIWAKE;";
    const std::vector<std::string> before = lines(QByteArray::fromStdString(isql(dataDb, journal)));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].substr(0, 2), "3 ");

    EXPECT_EQ(runUpdate(tmp.path(), base, {"--dbupdate", "1", "--folder", QString::fromStdString(r.folder), "--to", "0.1.1"},
                        {"space", "F12"}),
              (std::vector<std::string>{"result=1 version=0.1.1"}));

    EXPECT_EQ(lines(QByteArray::fromStdString(
                  isql(dataDb, "SELECT REC || ' ' || MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION;"))),
              (std::vector<std::string>{"1 0.1.1"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(dataDb, "SELECT COUNT(*) FROM KS_SETSWK_INIT;"))),
              (std::vector<std::string>{"70"}));
    EXPECT_EQ(lines(QByteArray::fromStdString(isql(dataDb, journal))), before);
    EXPECT_EQ(catalogueVersion(r.sysDb), (std::vector<std::string>{"0.1.1"}));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(r.root + "/temp/dataup.run"));
}

} // namespace
} // namespace zr::e2e
