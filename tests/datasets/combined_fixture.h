#pragma once
// The builder's catalogue with its stand-alone combined data set (members 001 and 002, a folder "abc"
// without data file), connected stand-alone: where it is, its record number, its member rows and what
// hidden work entries its folder holds.
#include "catalog_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zr::testcat {

class CombinedSetTest : public CatalogTest {
protected:
    void SetUp() override {
        combinedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        combined = value("SELECT PASNAME FROM DATALIST WHERE GASSAN=1");
        ASSERT_FALSE(combined.empty());
        combinedRec = std::stoi(value("SELECT REC FROM DATALIST WHERE GASSAN=1"));
    }
    std::string memberRows() { return value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=" + std::to_string(combinedRec)); }
    // Entries of the combined folder whose name starts with a dot: work names and intents.
    std::vector<std::string> hidden() {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(combined))
            if (e.path().filename().string().rfind('.', 0) == 0)
                found.push_back(e.path().filename().string());
        return found;
    }
    std::string combined;
    std::int32_t combinedRec = 0;
};

} // namespace zr::testcat
