#include "run_fixture.h"

#include "data/uAccModes.h"
#include "data/uDataSetWrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace zr::testcat {

bool OtherWriter::hold(const std::string& database) {
    auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child");
    env.insert("ZR_HOLD_WRITE_DB", QString::fromStdString(database));
    return child.start(env, "DataSetWriteHolderChild.HoldsTheDataSet", "HOLDING");
}

namespace {

// Run only as the child of OtherWriter: holds the write scope of ZR_HOLD_WRITE_DB until its input closes.
TEST(DataSetWriteHolderChild, HoldsTheDataSet) {
    const char* db = std::getenv("ZR_HOLD_WRITE_DB");
    if (!db)
        GTEST_SKIP() << "runs only as the child of the data-set run tests";
    const auto write = TDataSetWrite::Take(cmStandAlone, db);
    std::printf("%s\n", write ? "HOLDING" : "RESULT 0");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("RESULT 1\n");
    std::fflush(stdout);
}

} // namespace
} // namespace zr::testcat
