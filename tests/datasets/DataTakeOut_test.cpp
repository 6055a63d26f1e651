// F3 "持ち出し" in client/server work: the server's catalogue in the test server's data area, and a data
// root of this computer beside it. Take-out restores the server's data set into a row of this
// computer's list through the nested selection dialog and marks the server row; bring-back saves the
// local row and restores it on the server. Every way out returns to the server's settings.
#include "catalog_fixture.h"

#include "common/built_data_root.h"
#include "common/file_digest.h"
#include "common/one_box.h"
#include "common/press_key.h"
#include "common/race_child.h"
#include "data/uAccDataSetSwap.h"
#include "data/uCatalogueRowIntent.h"
#include "common/data/release_as_ended.h"
#include "common/kill_runs.h"
#include "common/test_database.h"
#include "start_as_program.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5WhichDataSet.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "ui/PerfectGrid.h"
#include "ui/PluginFormHost.h"
#include "common/forms_test_support.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
using test::fileSha256;

struct SettingsSeen {
    byte Mode = 0;
    std::string Host, SysDir;
};

// The workers with a look at the nested dialog: Act runs on it once it is shown (or instead of it,
// when there is no Act and Instead is set).
class NestedSeamWorkers : public TDataSentakuActions {
public:
    std::function<void(TDataSentakuBox&)> Act;
    std::function<std::int32_t(const std::string&)> Instead;
    std::function<void(std::int32_t)> After;
    std::vector<std::string> Params;
    std::vector<SettingsSeen> Seen;

protected:
    std::int32_t RunNested(const std::string& P) override {
        Params.push_back(P);
        Seen.push_back({ConnectMode, SysDef.HostName, SysDef.SysDir});
        if (Instead)
            return Instead(P);
        test::onNextModal([this](QWidget* w) {
            auto* box = qobject_cast<TDataSentakuBox*>(w);
            if (!box) {
                ADD_FAILURE() << "no nested selection dialog";
                return;
            }
            Act(*box);
        });
        const std::int32_t r = TDataSentakuActions::RunNested(P);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (After)
            After(r);
        return r;
    }
};

class DataTakeOutTest : public CatalogTest {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_TAKEOUT_CHILD_ROOT"))
            givenRoot = given;
        // The kill test's child entry runs only under its parent: skip it before two roots are copied.
        if (givenRoot.empty() &&
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) == "ChildTakeOut")
            GTEST_SKIP() << "runs only as the child of the take-out kill test";
        server = std::make_unique<ServerAreaPlaces>("takeout");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        workersMaker = std::make_unique<ScopedService<Maker<IDataSentakuActions>>>(
            makerFn<IDataSentakuActions>([this] {
                // The nested dialog makes workers of its own: the test looks at the outer dialog's.
                auto* w = new NestedSeamWorkers;
                if (!workers)
                    workers = w;
                return w;
            }));
        ASSERT_TRUE(connect(1));
        // A child of the kill tests works in its parent's server work folder, where the parent looks for
        // what a killed save left.
        const char* givenWork = std::getenv("ZR_TAKEOUT_CHILD_WORK");
        SysDef.BackupWorkFolder = givenWork ? std::string(givenWork) : server->workFolder;
        serverWork = SysDef.BackupWorkFolder;
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.JobLevel = 9;
        SysDef.AppTitle = "コルベル財務";
        SysDef.IniFolder = root + "/ini";
        SysDef.TempFolder = root + "/temp";
        // This computer's own data root, its catalogue pointing at its own folders.
        if (const char* given = std::getenv("ZR_TAKEOUT_CHILD_LOCAL")) {
            localRoot = given;
        } else {
            localRoot = tmp.path().toStdString() + "/local";
            fs::copy(test::BuiltDataRoot(""), localRoot, fs::copy_options::recursive);
            const std::string localSys = localRoot + "/data/vqaccdef.fdb";
            for (const char* table : {"DATALIST", "DATALIST_EX", "CHILD_DATALIST"})
                test::ExecOnDatabase(localSys, std::string("UPDATE ") + table + " SET PASNAME=REPLACE(PASNAME, '" +
                                                   builtRoot + "/data', '" + localRoot + "/data')");
            // Where this computer's program finds the server when its operator logs in to client/server work.
            IniFile settings(localRoot + "/vqzaimu.ini");
            settings.writeString("SERVER", "HOSTNAME", SysDef.HostName);
            settings.writeString("SERVER", "SYSDIR", sysDir);
        }
        SysDef.DataRoot = localRoot;
        corp12 = sysDir + "/0001";
        RegisterDataSentakuBox();
        OnSyoriKidou = OpenPluginForm;
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        workersMaker.reset();
        CatalogTest::TearDown();
        server.reset();
    }
    void openCorp12() {
        box.reset();
        workers = nullptr;
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == corp12; });
        ASSERT_TRUE(box);
        row = box->PerfectGrid1->CurRow();
    }
    // Answers the choice dialog: OK on Choice (0 take out, 1 bring back).
    void choose(int choice) {
        test::onNextModal([choice](QWidget* w) {
            auto* which = qobject_cast<TWhichDataSetBox*>(w);
            if (!which) {
                ADD_FAILURE() << "no choice dialog";
                return;
            }
            if (choice == 1)
                test::widget<QRadioButton>(*which, "btnMochikaeri").click();
            test::widget<QPushButton>(*which, "btnOK").click();
        });
    }
    // The nested dialog: the first row of this computer's list without a data set, then F12.
    static void pickEmptyRowAndChoose(TDataSentakuBox& nested) {
        TPerfectGrid& g = *nested.PerfectGrid1;
        for (int r = 0; r < g.Rows(); ++r)
            if (const TDataListRec* rec = nested.RowRecord(r); rec && rec->ENTTEXT.empty()) {
                g.SetCurCell(r, 0);
                nested.F12Click();
                return;
            }
        ADD_FAILURE() << "no empty row in this computer's list";
        nested.done(mrCancel);
    }
    std::string serverLock() { return value("SELECT DATALOCK FROM DATALIST WHERE PASNAME='" + corp12 + "'"); }
    std::vector<std::string> transferFolders() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(paths::privateWorkDir()))
            if (e.path().filename().string().rfind("takeout-", 0) == 0)
                found.push_back(e.path().string());
        return found;
    }
    // What a data set holds, as far as a take-out could change it.
    std::string books(const std::string& folder) {
        return test::QueryOnDatabase(SysDef.HostName + ":" + folder + "/rarev.uvu",
                                     "SELECT (SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1) || '|' || (SELECT COUNT(*) FROM KS_SISAN) "
                                     "FROM RDB$DATABASE");
    }
    // corp12 saved into Made and marked as taken out, then the server's own books made to differ from
    // those the backup brings back (one asset fewer). Returns {brought back, the server's own}.
    std::pair<std::string, std::string> readyForABringBack(const std::string& Made) {
        openCorp12();
        EXPECT_EQ(box->DataHozon(Made), 1);
        std::string brought = books(corp12);
        takeout::SetTakeOutMark(*box, row, true);
        ReleaseAsEnded(box);
        test::ExecOnDatabase(SysDef.HostName + ":" + corp12 + "/rarev.uvu",
                             "DELETE FROM KS_SISAN WHERE REC=(SELECT MIN(REC) FROM KS_SISAN)");
        return {brought, books(corp12)};
    }
    int localCompanies() { return static_cast<int>(localFolders().size()); }
    // The folders of this computer's rows that hold corp12's company.
    std::vector<std::string> localFolders() {
        std::vector<std::string> found;
        std::string all = test::QueryOnDatabase(localRoot + "/data/vqaccdef.fdb",
                                                "SELECT LIST(PASNAME, '|') FROM DATALIST WHERE SHOUGOU='デモ株式会社'");
        for (std::size_t from = 0; !all.empty() && from <= all.size();) {
            const std::size_t to = std::min(all.find('|', from), all.size());
            found.push_back(all.substr(from, to - from));
            from = to + 1;
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // What a take-out may leave behind it: the server save's work file, the restore's copies in this
    // computer's "temp" folder and in the work folder of a process that is gone, and its intent.
    std::vector<std::string> leftovers(long DeadPid = 0) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(serverWork, ec))
            if (e.path().filename().string().rfind("vqacc.", 0) == 0)
                found.push_back(e.path().string());
        for (const auto& e : fs::directory_iterator(localRoot + "/temp", ec))
            if (const std::string name = e.path().filename().string();
                name == "vqacc.fbk" || name == "rarev.uvu" || name.rfind(".takeout", 0) == 0)
                found.push_back(e.path().string());
        if (DeadPid > 0)
            for (const auto& e : fs::directory_iterator(paths::tempDir(), ec))
                if (e.path().filename().string().rfind("zarumi-rendo-" + std::to_string(DeadPid) + "-", 0) == 0)
                    found.push_back(e.path().string());
        return found;
    }
    // The folders of this computer's data path that hold a data set whose catalogue row does not name its
    // company (a row without a name included).
    std::vector<std::string> rowsThatLie() {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(localRoot + "/data", ec)) {
            const std::string folder = e.path().string();
            if (!fs::exists(folder + "/rarev.uvu"))
                continue;
            std::string company, row;
            try {
                company = test::QueryOnDatabase(folder + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
                row = test::QueryOnDatabase(localRoot + "/data/vqaccdef.fdb",
                                            "SELECT ENTTEXT || '|' || SHOUGOU FROM DATALIST WHERE PASNAME='" + folder + "'");
            } catch (const std::exception& ex) {
                found.push_back(folder + ": " + ex.what());
                continue;
            }
            if (row.size() < 2 || row[0] == '|' || row.substr(row.find('|') + 1) != company)
                found.push_back(folder + ": row '" + row + "', data set of " + company);
        }
        return found;
    }

    // The kill tests' parts.
    struct TakeOutBefore {
        std::string serverBooks;
        std::vector<std::string> localFolders;   // sorted
        std::string companyAssets;
    };
    TakeOutBefore takeOutBefore();
    QProcessEnvironment childEnvironment(const std::string& LockFolder);
    bool settledAfterKill(const TakeOutBefore& Before, long DeadPid);

    std::unique_ptr<ServerAreaPlaces> server;
    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
    NestedSeamWorkers* workers = nullptr;
    std::unique_ptr<TDataSentakuBox> box;
    std::string localRoot, corp12;
    std::string serverWork;   // the server's work folder of the saves and restores
    int row = -1;
};

TEST_F(DataTakeOutTest, TakeOutRestoresIntoThisComputersListAndMarksTheServerRow) {
    openCorp12();
    const auto before = takeout::TConnectionSettings::Current();
    const std::string settingsFile = fileSha256(root + "/vqzaimu.ini");
    const auto sysdef = [&] { return rows("SELECT * FROM SYSDEF ORDER BY OPCODE"); };
    const std::vector<std::string> sysdefBefore = sysdef();
    const std::string serverBooks = books(corp12);
    const int localBefore = localCompanies();
    workers->Act = [&](TDataSentakuBox& nested) {
        EXPECT_EQ(nested.SyoriType, 5);
        pickEmptyRowAndChoose(nested);
    };
    workers->After = [&](std::int32_t r) { EXPECT_EQ(r, 1); };
    ui->answer(mrOk);   // "続いて、このコンピュータのデータリストを表示します。"
    choose(0);
    box->F3Click();

    ASSERT_EQ(workers->Params.size(), 1u);
    EXPECT_EQ(workers->Params[0].rfind("SyoriType=5\rOnlySA_Syori=Restore\rOnlySA_BackupPath=", 0), 0u);
    ASSERT_EQ(workers->Seen.size(), 1u);
    EXPECT_EQ(workers->Seen[0].Mode, 0);
    EXPECT_EQ(workers->Seen[0].Host, "");
    EXPECT_EQ(workers->Seen[0].SysDir, localRoot + "/data");
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "続いて、このコンピュータのデータリストを表示します。\r持ち出し先を選んで下さい。"}));
    // A row of this computer's list now holds corp12's data set.
    EXPECT_EQ(localCompanies(), localBefore + 1);
    // The server row is marked; the server's data set was only read; nothing of the settings was written.
    EXPECT_EQ(serverLock(), "10");
    EXPECT_EQ(static_cast<std::int32_t>(box->PerfectGrid1->CellValue(row, sentakucol::DataLock)), 10);
    EXPECT_EQ(books(corp12), serverBooks);
    EXPECT_EQ(fileSha256(root + "/vqzaimu.ini"), settingsFile);
    EXPECT_EQ(sysdef(), sysdefBefore);
    EXPECT_EQ(takeout::TConnectionSettings::Current(), before);
    EXPECT_TRUE(DM->IBDatabaseDEF.connected());
    EXPECT_EQ(transferFolders(), std::vector<std::string>{});
    // The server save's work file (a whole copy of the books) has served the take-out.
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(rowsThatLie(), std::vector<std::string>{});
}

// The nested dialog closes with OK also when its restore did nothing (answer 0: here the backup it was
// given is gone before F12): no copy stands on this computer, so the server row stays free.
TEST_F(DataTakeOutTest, ANestedRestoreThatDidNothingLeavesTheServerRowFree) {
    openCorp12();
    const int localBefore = localCompanies();
    workers->Act = [&](TDataSentakuBox& nested) {
        fs::remove(nested.OnlySABackupPath + "/vqacc.fbk");
        pickEmptyRowAndChoose(nested);
    };
    workers->After = [&](std::int32_t r) { EXPECT_EQ(r, 1) << "the nested dialog no longer answers 1 here"; };
    ui->answer(mrOk);   // "続いて、このコンピュータのデータリストを表示します。"
    ui->answer(mrOk);   // the restore's "no backup file" box
    choose(0);
    box->F3Click();

    ASSERT_EQ(workers->Params.size(), 1u);
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].text.find("この場所には、バックアップファイル(vqacc.fbk)がありませんでした。"), 0u)
        << ui->boxes()[1].text;
    EXPECT_EQ(localCompanies(), localBefore);
    EXPECT_EQ(serverLock(), "0");
    EXPECT_EQ(static_cast<std::int32_t>(box->PerfectGrid1->CellValue(row, sentakucol::DataLock)), 0);
    EXPECT_EQ(transferFolders(), std::vector<std::string>{});
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(DataTakeOutTest, EveryWayOutOfTheLocalStretchReturnsToTheServer) {
    struct Case {
        const char* name;
        std::function<std::int32_t(const std::string&)> nested;
        bool errorBox;
    } cases[] = {
        {"the nested dialog cancelled", [](const std::string&) { return 2; }, false},
        {"an exception in the nested dialog", [](const std::string&) -> std::int32_t { throw std::runtime_error("壊れました"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        openCorp12();
        const auto before = takeout::TConnectionSettings::Current();
        workers->Instead = c.nested;
        ui->answer(mrOk);
        if (c.errorBox)
            ui->answer(mrOk);
        choose(0);
        box->F3Click();
        EXPECT_EQ(workers->Params.size(), 1u);
        EXPECT_EQ(takeout::TConnectionSettings::Current(), before);
        EXPECT_TRUE(DM->IBDatabaseDEF.connected());
        EXPECT_EQ(serverLock(), "0");
        EXPECT_EQ(static_cast<std::int32_t>(box->PerfectGrid1->CellValue(row, sentakucol::DataLock)), 0);
        EXPECT_EQ(transferFolders(), std::vector<std::string>{});
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        if (c.errorBox) {
            ASSERT_EQ(ui->boxes().size(), 2u);
            EXPECT_EQ(ui->boxes()[1].text, "壊れました");
        }
        // The server's catalogue answers again, and so does the next F3.
        EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE PASNAME='" + corp12 + "'"), "1");
        bool askedAgain = false;
        test::onNextModal([&](QWidget* w) {
            askedAgain = qobject_cast<TWhichDataSetBox*>(w) != nullptr;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        });
        box->F3Click();
        EXPECT_TRUE(askedAgain);
        EXPECT_EQ(workers->Params.size(), 1u);
        box.reset();
    }
}

TEST_F(DataTakeOutTest, BringBackRestoresTheServerRowAndClearsTheMarkOnlyAfterARestore) {
    struct Case {
        const char* name;
        bool damage;   // the backup brought back is damaged on its way
        std::string lockAfter;
        std::size_t restoreBoxes;   // what the restore reports
    } cases[] = {{"restored", false, "0", 0}, {"restore failed", true, "10", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        openCorp12();
        // The nested dialog stands for this computer's save: the backup it writes into the transfer
        // folder is one of the server's corp12 made beforehand, damaged on its way for the failing case.
        const std::string made = tmp.path().toStdString() + "/made-" + c.name;
        ASSERT_EQ(box->DataHozon(made), 1);
        if (c.damage) {
            std::fstream f(made + "/vqacc.fbk", std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(200);
            f << std::string(4096, 'x');
        }
        takeout::SetTakeOutMark(*box, row, true);
        ASSERT_EQ(serverLock(), "10");
        workers->Instead = [&](const std::string& params) -> std::int32_t {
            const std::string folder = params.substr(params.find("OnlySA_BackupPath=") + 18);
            EXPECT_EQ(params, "SyoriType=5\rOnlySA_Syori=Backup\rOnlySA_BackupPath=" + folder);
            fs::copy_file(made + "/vqacc.fbk", folder + "/vqacc.fbk");
            return 1;
        };
        ui->answer(mrOk);   // "このコンピュータのデータリストを表示します。"
        for (std::size_t i = 0; i < c.restoreBoxes; ++i)
            ui->answer(mrOk);
        choose(1);
        box->F3Click();
        ASSERT_EQ(ui->boxes().size(), 1 + c.restoreBoxes);
        EXPECT_EQ(ui->boxes()[0].text, "このコンピュータのデータリストを表示します。\r持ち帰ったデータを選んで下さい。");
        EXPECT_EQ(serverLock(), c.lockAfter);
        EXPECT_EQ(transferFolders(), std::vector<std::string>{});
        // The restore's work file on the server (the books brought back) has served.
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        box.reset();
    }
}

// A data set shared through a cloud area is not taken out: the box, and nothing asked, saved or marked.
TEST_F(DataTakeOutTest, ACloudShareRowIsNotTakenOut) {
    exec("UPDATE DATALIST SET CLOUD=1 WHERE PASNAME='" + corp12 + "'");
    openCorp12();
    ASSERT_EQ(box->RowRecord(row)->CLOUD, 1);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        if (auto* which = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            which->reject();
        }
    });
    ui->answer(mrOk);
    box->F3Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = takeout::kCloudRefusal}));
    EXPECT_TRUE(workers->Params.empty());
    EXPECT_EQ(serverLock(), "0");
    EXPECT_EQ(transferFolders(), std::vector<std::string>{});
}

// ---- killed at any moment ----------------------------------------------------------------------------

// A take-out run in a child process on roots this test made, killed at points spread over the whole
// run. After each kill and the next start of both sides the server's data set is as it was, and the
// server row is marked only when this computer holds the whole copy.
using DataTakeOutKillTest = DataTakeOutTest;

// Run only as the child of the test below.
TEST_F(DataTakeOutKillTest, ChildTakeOut) {
    if (givenRoot.empty())
        GTEST_SKIP() << "runs only as the child of the take-out kill test";
    openCorp12();
    workers->Act = pickEmptyRowAndChoose;
    ui->answer(mrOk);   // "続いて、このコンピュータのデータリストを表示します。"
    choose(0);
    std::fputs("TAKING\n", stdout);
    std::fflush(stdout);
    box->F3Click();
    std::printf("RESULT %d\n", serverLock() == "10" ? 1 : 0);
    std::fflush(stdout);
}

// The next start of both sides after a killed take-out, then what it must find: the server's data set as
// it was; either the whole copy here, its row naming it, and the server row marked, or no copy and the
// server row free; no work file of the take-out left. DeadPid: the killed child. Answers whether the
// copy is here.
bool DataTakeOutTest::settledAfterKill(const TakeOutBefore& Before, long DeadPid) {
    ReleaseAsEnded(box);
    EXPECT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
    EXPECT_EQ(books(corp12), Before.serverBooks);
    EXPECT_EQ(IniFile(corp12 + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
    const std::string lock = serverLock();
    EXPECT_TRUE(lock == "0" || lock == "10") << lock;
    // A row of this computer that took the copy holds it whole.
    std::vector<std::string> copies;
    for (const std::string& folder : localFolders())
        if (!std::binary_search(Before.localFolders.begin(), Before.localFolders.end(), folder))
            copies.push_back(folder);
    EXPECT_LE(copies.size(), 1u);
    for (const std::string& folder : copies) {
        std::string assets;
        EXPECT_NO_THROW(assets = test::QueryOnDatabase(folder + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN"))
            << "the local copy does not open";
        EXPECT_EQ(assets, Before.companyAssets);
        EXPECT_EQ(IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
    }
    // The mark says exactly whether the copy is here, and every data set here has the row that names it.
    EXPECT_EQ(lock == "10", copies.size() == 1u) << "mark " << lock << ", copies " << copies.size();
    EXPECT_EQ(rowsThatLie(), std::vector<std::string>{});
    EXPECT_EQ(leftovers(DeadPid), std::vector<std::string>{});
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(localRoot + "/data", ec))
        EXPECT_FALSE(dataswap::ParseWorkName(e.path().filename().string())) << e.path();
    ReleaseAsEnded(box);
    return copies.size() == 1u;
}

QProcessEnvironment DataTakeOutTest::childEnvironment(const std::string& LockFolder) {
    auto env = test::killableChildEnvironment(LockFolder);
    env.insert("ZR_TAKEOUT_CHILD_ROOT", QString::fromStdString(root));
    env.insert("ZR_TAKEOUT_CHILD_LOCAL", QString::fromStdString(localRoot));
    env.insert("ZR_TAKEOUT_CHILD_WORK", QString::fromStdString(serverWork));
    return env;
}

DataTakeOutTest::TakeOutBefore DataTakeOutTest::takeOutBefore() {
    return {books(corp12), localFolders(),
            test::QueryOnDatabase(SysDef.HostName + ":" + corp12 + "/rarev.uvu", "SELECT COUNT(*) FROM KS_SISAN")};
}

TEST_F(DataTakeOutKillTest, ATakeOutKilledAnywhereLeavesTheServerAsItWasAndNoMarkWithoutACopy) {
    const TakeOutBefore before = takeOutBefore();
    ReleaseAsEnded(box);
    QTemporaryDir locks;
    int started = 0;
    long pid = 0;
    KillRuns runs;
    runs.reset = PutBackAsNow(tmp.path().toStdString(), {root, localRoot});
    runs.start = [&](test::RaceChild& child) {
        const bool ready = child.start(childEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started)),
                                       "DataTakeOutKillTest.ChildTakeOut", "TAKING");
        pid = static_cast<long>(child.process.processId());
        return ready;
    };
    runs.afterKill = [&] { settledAfterKill(before, pid); };
    RunKilledAnywhere(runs, 6);
}

// Killed the moment the copy stands on this computer, before its row and the server's mark follow: the
// next start finishes the take-out.
TEST_F(DataTakeOutKillTest, ATakeOutKilledAsItsCopyStandsIsFinishedAtTheNextStart) {
    const TakeOutBefore before = takeOutBefore();
    // The folders of this computer's rows without a data set: the nested dialog picks the first.
    std::vector<std::string> empty;
    const std::string all = test::QueryOnDatabase(localRoot + "/data/vqaccdef.fdb",
                                                  "SELECT LIST(PASNAME, '|') FROM DATALIST WHERE COALESCE(ENTTEXT, '')=''");
    for (std::size_t from = 0; from < all.size();) {
        const std::size_t to = std::min(all.find('|', from), all.size());
        if (const std::string folder = all.substr(from, to - from); !fs::exists(folder + "/rarev.uvu"))
            empty.push_back(folder);
        from = to + 1;
    }
    ASSERT_FALSE(empty.empty());
    ReleaseAsEnded(box);
    QTemporaryDir locks;
    test::RaceChild child;
    ASSERT_TRUE(child.start(childEnvironment(locks.path().toStdString() + "/child"), "DataTakeOutKillTest.ChildTakeOut",
                            "TAKING"));
    QElapsedTimer clock;
    clock.start();
    bool stands = false;
    while (child.process.state() == QProcess::Running && clock.elapsed() < 300000 && !stands) {
        stands = std::any_of(empty.begin(), empty.end(), [](const std::string& f) { return fs::exists(f + "/rarev.uvu"); });
        if (!stands)
            child.process.waitForReadyRead(0);
    }
    const long pid = static_cast<long>(child.process.processId());
    child.process.kill();
    child.process.waitForFinished(30000);
    ASSERT_TRUE(stands) << child.out.toStdString();
    EXPECT_TRUE(settledAfterKill(before, pid));
}

// Run only as the child of the test below: brings back the backup the parent made.
TEST_F(DataTakeOutKillTest, ChildBringBack) {
    const char* made = std::getenv("ZR_TAKEOUT_CHILD_BACKUP");
    if (givenRoot.empty() || !made)
        GTEST_SKIP() << "runs only as the child of the bring-back kill test";
    openCorp12();
    const std::string backup = made;
    workers->Instead = [backup](const std::string& params) -> std::int32_t {
        fs::copy_file(backup, params.substr(params.find("OnlySA_BackupPath=") + 18) + "/vqacc.fbk");
        return 1;
    };
    ui->answer(mrOk);   // "このコンピュータのデータリストを表示します。"
    choose(1);
    std::fputs("BRINGING\n", stdout);
    std::fflush(stdout);
    box->F3Click();
    std::printf("RESULT %d\n", serverLock() == "0" ? 1 : 0);
    std::fflush(stdout);
}

// Killed the moment the bring-back lifts the take-out mark to restore: after the next start the server
// row is marked again, as the newer books are still only on this computer.
TEST_F(DataTakeOutKillTest, ABringBackKilledAsItLiftsTheMarkGetsItBack) {
    const std::string made = tmp.path().toStdString() + "/made";
    openCorp12();
    ASSERT_EQ(box->DataHozon(made), 1);
    takeout::SetTakeOutMark(*box, row, true);
    ASSERT_EQ(serverLock(), "10");
    ReleaseAsEnded(box);
    ASSERT_TRUE(connect(1));
    QTemporaryDir locks;
    test::RaceChild child;
    auto env = childEnvironment(locks.path().toStdString() + "/child");
    env.insert("ZR_TAKEOUT_CHILD_BACKUP", QString::fromStdString(made + "/vqacc.fbk"));
    ASSERT_TRUE(child.start(env, "DataTakeOutKillTest.ChildBringBack", "BRINGING"));
    QElapsedTimer clock;
    clock.start();
    bool lifted = false;
    while (child.process.state() == QProcess::Running && clock.elapsed() < 120000 && !lifted)
        lifted = serverLock() == "0";
    const long pid = static_cast<long>(child.process.processId());
    child.process.kill();
    child.process.waitForFinished(30000);
    ASSERT_TRUE(lifted) << child.out.toStdString();
    // The next start.
    ReleaseAsEnded(box);
    ASSERT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
    EXPECT_EQ(serverLock(), "10");
    EXPECT_EQ(leftovers(pid), std::vector<std::string>{});
    ReleaseAsEnded(box);
}

// Killed the moment the books brought back take the server database's place, before the bring-back has
// settled its mark: after the next start the row is free, as the finished bring-back leaves it.
TEST_F(DataTakeOutKillTest, ABringBackKilledAsItsRestoreStandsLeavesTheRowFree) {
    const std::string made = tmp.path().toStdString() + "/made";
    const auto ready = readyForABringBack(made);
    const std::string broughtBooks = ready.first, ownBooks = ready.second;
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(ownBooks, broughtBooks);
    const std::string database = corp12 + "/rarev.uvu";
    const std::string before = rowintent::FileIdentity(database);
    QTemporaryDir locks;
    test::RaceChild child;
    auto env = childEnvironment(locks.path().toStdString() + "/child");
    env.insert("ZR_TAKEOUT_CHILD_BACKUP", QString::fromStdString(made + "/vqacc.fbk"));
    ASSERT_TRUE(child.start(env, "DataTakeOutKillTest.ChildBringBack", "BRINGING"));
    QElapsedTimer clock;
    clock.start();
    bool stands = false;
    // The server renames the restored database into place: its file changes, and nothing attaches to look.
    while (child.process.state() == QProcess::Running && clock.elapsed() < 120000 && !stands)
        stands = rowintent::FileIdentity(database) != before;
    const long pid = static_cast<long>(child.process.processId());
    child.process.kill();
    child.process.waitForFinished(30000);
    child.out += child.process.readAll();
    ASSERT_TRUE(stands) << child.out.toStdString();
    ASSERT_FALSE(child.out.contains("RESULT")) << "the bring-back ended before the kill";
    ASSERT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
    EXPECT_EQ(books(corp12), broughtBooks);
    EXPECT_EQ(serverLock(), "0");
    EXPECT_EQ(IniFile(corp12 + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
    EXPECT_EQ(leftovers(pid), std::vector<std::string>{});
    ReleaseAsEnded(box);
}

// A bring-back run in a child process, killed at points spread over the whole run. After each kill and
// the next start the server holds its own books or those brought back, whole; the server row is marked
// exactly while only this computer holds the newer books; no intent and no work file of the bring-back
// is left, and this computer's rows still name their data sets.
TEST_F(DataTakeOutKillTest, ABringBackKilledAnywhereLeavesTheServerOldOrNewAndTheMarkTrue) {
    const std::string made = tmp.path().toStdString() + "/made";
    const auto ready = readyForABringBack(made);
    const std::string broughtBooks = ready.first, ownBooks = ready.second;
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(ownBooks, broughtBooks);
    ASSERT_EQ(serverLock(), "10");
    QTemporaryDir locks;
    int started = 0;
    long pid = 0;
    KillRuns runs;
    runs.reset = PutBackAsNow(tmp.path().toStdString(), {root, localRoot});
    runs.start = [&](test::RaceChild& child) {
        auto env = childEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_TAKEOUT_CHILD_BACKUP", QString::fromStdString(made + "/vqacc.fbk"));
        const bool ready = child.start(env, "DataTakeOutKillTest.ChildBringBack", "BRINGING");
        pid = static_cast<long>(child.process.processId());
        return ready;
    };
    runs.afterKill = [&] {
        ReleaseAsEnded(box);
        EXPECT_TRUE(StartAsTheProgram(localRoot, cmClientServer));
        std::string now;
        EXPECT_NO_THROW(now = books(corp12)) << "the server's data set does not open";
        EXPECT_TRUE(now == ownBooks || now == broughtBooks) << now;
        if (now == ownBooks)
            EXPECT_EQ(serverLock(), "10") << "the server's older books stand free while the newer ones are only here";
        else
            EXPECT_EQ(serverLock(), "0") << "the books brought back stand on the server, still marked taken out";
        EXPECT_EQ(IniFile(corp12 + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
        EXPECT_EQ(leftovers(pid), std::vector<std::string>{});
        EXPECT_EQ(rowsThatLie(), std::vector<std::string>{});
        ReleaseAsEnded(box);
    };
    RunKilledAnywhere(runs, 6);
}

} // namespace
} // namespace zr::testcat
