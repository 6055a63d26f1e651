// The printing run through a print queue of the system: the private print scheduler of the test
// services (tools/test-services.sh) with its raw queue, whose backend puts each job's data unchanged
// into a folder. What reaches the queue is read back with the PDF tools and the scheduler's own records.
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "platform/uiservice_double.h"
#include "print/QuillmarPrint.h"

#include "common/print/render_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

using namespace zr;
using namespace zr::test;

namespace {

// The scheduler's client library keeps, per thread, the server it first read from CUPS_SERVER; an
// earlier test of this process may have read it without the variable. Setting null makes it read again.
void rereadCupsServer() {
    if (void* library = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
        using SetServer = void (*)(const char*);
        if (auto set = reinterpret_cast<SetServer>(::dlsym(library, "cupsSetServer")))
            set(nullptr);
        ::dlclose(library);
    }
}

// CUPS_SERVER pointed at the private scheduler for one scope, and put back afterwards.
class ScopedCupsServer {
public:
    explicit ScopedCupsServer(const std::string& server) {
        env_.emplace("CUPS_SERVER", server);
        rereadCupsServer();
    }
    ~ScopedCupsServer() {
        env_.reset();
        rereadCupsServer();
    }

private:
    std::optional<ScopedEnv> env_;
};

// The job numbers lpstat lists for `queue` ("<queue>-<n> user size date" lines) in one state.
std::set<int> jobsOf(const std::string& queue, const char* which) {
    const std::string out = runTool("lpstat", {"-W", which, "-o", QString::fromStdString(queue)});
    std::set<int> jobs;
    const QRegularExpression line("^" + QRegularExpression::escape(QString::fromStdString(queue)) + R"(-(\d+)\s)",
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromStdString(out)); it.hasNext();)
        jobs.insert(it.next().captured(1).toInt());
    return jobs;
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

class CupsPrintTest : public RenderFixture {
protected:
    CupsPrintTest() { TNowPrintingdlg::SetTimerInterval(0); }
    ~CupsPrintTest() override { TNowPrintingdlg::SetTimerInterval(500); }

    const std::map<std::string, std::string> env_ = net::testenv::readEnvFile(ZR_BINARY_DIR + "/cups.env");
    std::string value(const char* key) const {
        const auto it = env_.find(key);
        return it == env_.end() ? std::string() : it->second;
    }
    const std::string queue_ = value("ZR_CUPS_QUEUE");
    const std::string out_ = value("ZR_CUPS_OUT");
    ScopedCupsServer server_{value("CUPS_SERVER")};
    TQuillmarRuns runs_;
    ScopedService<IPrintRuns> runsInstalled_{runs_};
    ScopedScriptedUi ui_;
};

TEST_F(CupsPrintTest, PrinterZeroIsTheQueueAndOneRunIsOneJob) {
    ASSERT_FALSE(value("CUPS_SERVER").empty())
        << "no print scheduler: run the tests through tools/test.sh (tools/test-services.sh start " + ZR_BINARY_DIR +
               "; it needs cupsd, which tools/setup.sh installs)";
    const std::unique_ptr<IPrinter> system = makeSystemPrinter("");
    ScopedService<IPrinter> installed{*system};
    ASSERT_FALSE(system->printerNames().empty());
    EXPECT_EQ(system->printerNames()[0], queue_);

    const std::set<int> jobsBefore = jobsOf(queue_, "completed");
    const std::set<std::string> filesBefore = filesIn(out_);
    TQuillmarDEF b;
    b.DataFile = writePrintFile("three.dat", dataFile(3));
    b.PrinterNum = 0;
    b.PrnDlg = false;
    b.DocTitle = "cups-list";
    b.Title = "cups-list";
    EXPECT_EQ(runs_.PrintDataFile(b), -1);
    EXPECT_TRUE(ui_->boxes().empty());

    // The scheduler runs the job on its own time: wait until it has none left, for a bounded time.
    // Job numbers are compared, not counted: the scheduler keeps a bounded history and drops the oldest.
    std::vector<int> newJobs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::set<int> jobsAfter = jobsOf(queue_, "completed");
        newJobs.clear();
        std::set_difference(jobsAfter.begin(), jobsAfter.end(), jobsBefore.begin(), jobsBefore.end(),
                            std::back_inserter(newJobs));
        if (!newJobs.empty() && jobsOf(queue_, "not-completed").empty())
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job did not complete";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(newJobs.size(), 1u);
    std::vector<std::string> newFiles;
    const std::set<std::string> filesAfter = filesIn(out_);
    std::set_difference(filesAfter.begin(), filesAfter.end(), filesBefore.begin(), filesBefore.end(),
                        std::back_inserter(newFiles));
    ASSERT_EQ(newFiles, std::vector<std::string>{std::to_string(newJobs[0]) + ".prn"});

    const std::string job = out_ + "/" + newFiles[0];
    const QString info = QString::fromStdString(runTool("pdfinfo", {QString::fromStdString(job)}));
    EXPECT_TRUE(QRegularExpression(R"(Pages:\s+3\n)").match(info).hasMatch()) << info.toStdString();
    // A4 portrait: 595.3 x 841.9 points, however the tool rounds them.
    EXPECT_TRUE(QRegularExpression(R"(Page size:\s+59[56](\.\d+)? x 84[12](\.\d+)? pts)").match(info).hasMatch())
        << info.toStdString();
    const std::vector<std::string> pages = pdfPages(job);
    ASSERT_EQ(pages.size(), 3u);
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(holds(pages[static_cast<std::size_t>(k - 1)], "PAGE-" + std::to_string(k))) << k;
    // The job carries the document's title (the scheduler's page log: "<queue> <user> <job> [date] ... <name> ...").
    const std::string log = readBytes(value("ZR_CUPS_PAGE_LOG"));
    const QRegularExpression line("^" + QRegularExpression::escape(QString::fromStdString(queue_)) + R"( \S+ )" +
                                  QString::number(newJobs[0]) + R"( .* cups-list )",
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(QString::fromStdString(log)).hasMatch()) << log;
}

} // namespace
