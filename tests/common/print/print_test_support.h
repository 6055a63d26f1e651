#pragma once
// Helpers of the print tests: a fixed clock, a recorder for the two runs, a printer with chosen
// answers, reading a written file back, and a fixture that puts the global settings block back.
#include "platform/printer.h"
#include "platform/service.h"
#include "common/test_support.h"
#include "print/Quillmar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zr::test {

class FixedClock : public IPrintClock {
public:
    explicit FixedClock(QDate date) : date_(date) {}
    QDate today() const override { return date_; }

private:
    QDate date_;
};

// Records the block each run receives and answers a chosen result.
class RecordingRuns : public IPrintRuns {
public:
    int previewResult = 0;
    int printResult = 0;
    std::vector<TQuillmarDEF> previewBlocks;
    std::vector<TQuillmarDEF> printBlocks;
    std::vector<bool> printGotGlobal;
    // Whether the data file existed while the run held it (it is deleted after the run).
    std::vector<bool> dataFileSeen;

    int RunPreview(TQuillmarDEF& block) override {
        previewBlocks.push_back(block);
        dataFileSeen.push_back(std::ifstream(block.DataFile).good());
        return previewResult;
    }
    int PrintDataFile(TQuillmarDEF& block) override {
        printBlocks.push_back(block);
        printGotGlobal.push_back(&block == &QuillmarDef());
        dataFileSeen.push_back(std::ifstream(block.DataFile).good());
        return printResult;
    }
};

// A printer with a list, a selected index and a copy count of the test's choosing.
class FakePrinter : public NoPrinter {
public:
    FakePrinter(std::vector<std::string> names, int index, int copies) : names_(std::move(names)), index_(index) {
        setCopies(copies);
    }
    std::vector<std::string> printerNames() const override { return names_; }
    int printerIndex() const override { return index_; }
    void setPrinterIndex(int index) override { index_ = index; }

private:
    std::vector<std::string> names_;
    int index_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a file split at CR LF; nullopt when some line ends otherwise.
inline std::optional<std::vector<std::string>> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string line = bytes.substr(start, end - start);
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
            return std::nullopt;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Every print test starts from the default global block, a fixed date and no printer; the block is
// put back afterwards.
class PrintFixture : public ::testing::Test {
protected:
    PrintFixture() { ResetQuillmarDef(); }
    ~PrintFixture() override { ResetQuillmarDef(); }

    static QDate fixedDate() { return QDate(2026, 3, 7); }
    ScopedService<IPrintClock> clock_{std::make_unique<FixedClock>(fixedDate())};
    ScopedService<IPrinter> printer_{std::make_unique<NoPrinter>()};
    TempFolder folder_;
};

} // namespace zr::test
