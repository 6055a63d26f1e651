// The paste and the distributed member's adding as runs without a dialog, on the builder's catalogue
// with its combined data set: each way a run can end, made to happen for real, with the failure it
// answers, the box that failure gives and what is left in the folders and the catalogue.
#include "combined_fixture.h"
#include "run_fixture.h"

#include "common/race_child.h"
#include "common/test_database.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccModes.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuRules.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/DataSetAddMemberRun.h"
#include "datasets/DataSetPasteRun.h"
#include "datasets/z5GassanSyori.h"
#include "platform/ini_file.h"
#include "platform/worker.h"

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// What a run told its progress window.
struct RunRecordedProgress : TProgressSink {
    std::vector<std::pair<int, TStepState>> steps;
    int closes = 0;
    void step(int index, TStepState state) override { steps.emplace_back(index, state); }
    void close() override { ++closes; }
};

class DataSetRunsTest : public CombinedRunTest {
protected:
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "(none)");
    }
    std::string accdef(const std::string& folder, const char* column) {
        return test::QueryOnDatabase(folder + "/rarev.uvu", std::string("SELECT ") + column + " FROM ACCDEF1 WHERE REC=1");
    }
    // Hidden work entries left directly in Folder.
    static std::vector<std::string> workEntries(const std::string& folder) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (dataswap::ParseWorkName(e.path().filename().string()))
                found.push_back(e.path().string());
        return found;
    }
    TPasteRef pasteOf(const std::string& source, const std::string& target) {
        TPasteRef ref;
        ref.Source = source;
        ref.Folder = target;
        ref.TargetStatus = 1;
        ref.Values.Name = "写しの名前";
        ref.Values.UpdateLock = 1;
        ref.RowIntent.Folder = target;
        return ref;
    }
};

// Every way a stand-alone paste ends: the failure, its box, the target as it was (its state back, or
// no status file where it had none) or the named copy in its place, and no work entry anywhere.
TEST_F(DataSetRunsTest, APasteAnswersHowItEndedAndLeavesTheTargetOldOrNew) {
    const std::string company = accdef(corp12, "SHOUGOU");
    struct Case {
        const char* name;
        std::function<TPasteRef()> make;   // the fixture: the row the run works on
        TPasteFailure failure;
        std::string boxText;               // the box the dialog shows ("" none)
        MsgDlgType boxType;
        int ownBoxes;                      // boxes the copy shows itself
        bool copied;
    };
    OtherWriter other;
    const std::vector<Case> cases{
        {"onto an empty folder",
         [&] {
             fs::create_directories(sysDir + "/0090");
             return pasteOf(corp12, sysDir + "/0090");
         },
         TPasteFailure::None, "", MsgDlgType::Information, 0, true},
        {"onto a data set another process holds",
         [&] {
             EXPECT_TRUE(other.hold(corp11 + "/rarev.uvu"));
             return pasteOf(corp12, corp11);
         },
         TPasteFailure::InUse, sentakurules::kPasteInUseRefusal, MsgDlgType::Information, 0, false},
        {"into a folder inside its source",
         [&] {
             fs::create_directories(corp12 + "/inner");
             return pasteOf(corp12, corp12 + "/inner");
         },
         TPasteFailure::InsideSource, sentakurules::kPasteInsideSource, MsgDlgType::Error, 0, false},
        {"from a source that is gone",
         [&] { return pasteOf(root + "/gone", corp11); },
         TPasteFailure::CopyFailed, "", MsgDlgType::Information, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        TPasteRef ref = c.make();
        const std::string target = ref.Folder;
        const bool hadData = fs::exists(target + "/rarev.uvu");
        const bool hadStatus = fs::exists(target + "/vqacc.ini");
        const std::string statusBefore = status(target);
        const std::string companyBefore = hadData ? accdef(target, "SHOUGOU") : "";
        for (int i = 0; i < c.ownBoxes; ++i)
            ui->answer(mrOk);
        TDataSentakuInfoAdapter info;
        RecordedPasteHost host;
        RunRecordedProgress progress;
        TPasteRun run(std::move(ref), info, host, progress);
        EXPECT_EQ(run.Run(), c.failure);
        EXPECT_EQ(PasteFailureBox(c.failure).Text, c.boxText);
        EXPECT_EQ(ui->boxes().size(), static_cast<std::size_t>(c.ownBoxes));
        if (c.boxText.empty()) {
            EXPECT_TRUE(host.failed.empty());
        } else {
            ASSERT_EQ(host.failed.size(), 1u);
            EXPECT_EQ(host.failed[0].Text, c.boxText);
            EXPECT_EQ(host.failed[0].Type, c.boxType);
            EXPECT_EQ(progress.closes, 1) << "the progress window goes before the box";
        }
        ASSERT_FALSE(progress.steps.empty());
        EXPECT_EQ(progress.steps.front(), std::make_pair(0, TStepState::Running));
        if (c.copied) {
            EXPECT_EQ(accdef(target, "SHOUGOU"), company);
            EXPECT_EQ(accdef(target, "ENTTEXT"), "写しの名前");
            EXPECT_EQ(accdef(target, "DATALOCK"), "1");
            EXPECT_EQ(status(target), "1");
            EXPECT_EQ(IniFile(target + "/vqacc.ini").readString("DATAINFO", "DATALISTNAME", ""), "写しの名前");
            EXPECT_EQ(host.taken, std::vector<std::string>{"写しの名前"});
            EXPECT_EQ(host.longSteps, 1);
        } else {
            EXPECT_EQ(fs::exists(target + "/rarev.uvu"), hadData);
            if (hadData) {
                EXPECT_EQ(accdef(target, "SHOUGOU"), companyBefore);
            }
            EXPECT_EQ(fs::exists(target + "/vqacc.ini"), hadStatus);
            EXPECT_EQ(status(target), statusBefore);
            EXPECT_TRUE(host.taken.empty());
        }
        EXPECT_EQ(workEntries(fs::path(target).parent_path().string()), std::vector<std::string>{});
        EXPECT_EQ(status(corp12), "1") << "the source is not the run's to release";
        other.child.kill();
    }
}

// Every way an adding ends: the failure, its box, and the combined data set with its two members as
// they were or with the third whole, its row and its count.
TEST_F(DataSetRunsTest, AnAddingAnswersHowItEndedAndLeavesNoHalfMember) {
    const auto count = [&] {
        return test::QueryOnDatabase(combined + "/rarev.uvu",
                                     "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'");
    };
    struct Case {
        const char* name;
        std::function<TAddMemberRef()> make;
        TAddMemberFailure failure;
        std::string boxText;
        bool added;
    };
    OtherWriter other;
    const auto entry = [&](std::int32_t kind, std::int32_t members) {
        return TAddMemberRef{combined, combinedRec, kind, members};
    };
    const std::vector<Case> cases{
        {"an ordinary data set", [&] { return entry(gkNormal, 2); }, TAddMemberFailure::NotCombined, "", false},
        {"a combined data set with 99 members", [&] { return entry(gkCombined, 99); }, TAddMemberFailure::TooMany,
         bunsanadd::kLimitText, false},
        {"a combined data set another process holds",
         [&] {
             EXPECT_TRUE(other.hold(combined + "/rarev.uvu"));
             return entry(gkCombined, 2);
         },
         TAddMemberFailure::NotAdded, "", false},
        {"a combined data set with two members", [&] { return entry(gkCombined, 2); }, TAddMemberFailure::None, "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAddMemberRef ref = c.make();
        EXPECT_EQ(AddMemberAllowed(ref),
                  c.failure == TAddMemberFailure::NotCombined || c.failure == TAddMemberFailure::TooMany
                      ? c.failure
                      : TAddMemberFailure::None);
        TGassanDataCtl ctl;
        RunRecordedProgress progress;
        int longSteps = 0;
        TAddMemberRun run(std::move(ref), ctl, progress, [&](const std::function<void()>& Step) {
            ++longSteps;
            RunOnWorker(Step);
        });
        EXPECT_EQ(run.Run(), c.failure);
        DM->AccDatDisconnect(combined, 0, 0);
        EXPECT_EQ(AddMemberFailureBox(c.failure).Text, c.boxText);
        EXPECT_TRUE(ui->boxes().empty());
        EXPECT_EQ(longSteps, c.failure == TAddMemberFailure::None || c.failure == TAddMemberFailure::NotAdded ? 1 : 0);
        EXPECT_EQ(fs::exists(combined + "/003/rarev.uvu"), c.added);
        EXPECT_EQ(memberRows(), c.added ? "3" : "2");
        EXPECT_EQ(count(), c.added ? "3" : "2");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        other.child.kill();
    }
}

// A client of the test server: the data root in the server's data area, its work area the server's.
class DataSetRunsServerTest : public CatalogTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("runs");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        combinedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(1));
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        CatalogTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

// The paste through the server: the row held by the operator while the thread copies and free again
// afterwards; a copy the thread cannot make answers with its box and leaves the target as it was.
TEST_F(DataSetRunsServerTest, APasteThroughTheServerAnswersHowItEnded) {
    const std::string corp12 = sysDir + "/0001", corp11 = sysDir + "/0002";
    const auto company = [&](const std::string& folder) {
        return test::QueryOnDatabase(SysDef.HostName + ":" + folder + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1");
    };
    const std::string theirs = company(corp12), ours = company(corp11);
    ASSERT_NE(theirs, ours);
    struct Case {
        const char* name;
        bool spoil;   // a file where the work folder should be
        TPasteFailure failure;
        std::string boxText;
    } cases[] = {
        {"a work folder that is a file", true, TPasteFailure::ServerCopyFailed, copypaste::kCopyFailedText},
        {"a usable work folder", false, TPasteFailure::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        fs::remove_all(server->workFolder);
        if (c.spoil) {
            std::ofstream(server->workFolder) << "not a folder";
            ui->answer(mrOk);   // the engine's report of the backup it cannot write
        }
        TPasteRef ref;
        ref.Source = corp12;
        ref.Folder = corp11;
        ref.ClientServer = true;
        ref.Values.Name = "写しの名前";
        ref.RowIntent.Host = SysDef.HostName;
        ref.RowIntent.Folder = corp11;
        TDataSentakuInfoAdapter info;
        RecordedPasteHost host;
        RunRecordedProgress progress;
        TPasteRun run(std::move(ref), info, host, progress);
        EXPECT_EQ(run.Run(), c.failure);
        ASSERT_EQ(host.holds.size(), 2u);
        EXPECT_NE(host.holds[0], 0);
        EXPECT_EQ(host.holds[1], 0);
        EXPECT_EQ(PasteFailureBox(c.failure).Text, c.boxText);
        EXPECT_EQ(progress.steps.at(1), std::make_pair(1, TStepState::Running));
        if (c.spoil) {
            ASSERT_EQ(host.failed.size(), 1u);
            EXPECT_EQ(host.failed[0].Type, MsgDlgType::Warning);
            EXPECT_EQ(host.failed[0].Text, c.boxText);
            EXPECT_EQ(host.failed[0].Buttons, mbYes);
            EXPECT_EQ(company(corp11), ours);
            EXPECT_TRUE(host.taken.empty());
            fs::remove(server->workFolder);
        } else {
            EXPECT_TRUE(host.failed.empty());
            EXPECT_EQ(company(corp11), theirs);
            EXPECT_EQ(host.taken, std::vector<std::string>{"写しの名前"});
        }
    }
}

} // namespace
} // namespace zr::testcat
