// The update run on a copy of a real data set: refusals while others use the database, the backup, the
// steps with their row marks, the restore after a failed step, the failure message, the reconnection
// with the catalogue row, and the keys of the dialog. The steps are a test catalogue of three slots
// after the data set's version, whose step functions the cases choose.
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/cell_fit.h"
#include "common/kill_runs.h"
#include "common/one_box.h"
#include "common/press_key.h"
#include "common/race_child.h"
#include "common/slow_suites.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uAccServices.h"
#include "data/uAccModes.h"
#include "data/uDataSetWrite.h"
#include "data/uDbUpdateRun.h"
#include "dbupdate/DbUpdateBox.h"
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/DbUpdateRun.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/fixed_script_clock.h"
#include "platform/desktop_setup.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/uiservice_double.h"
#include "platform/worker.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xCheckBox.h"
#include "ui/xPlButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QStyle>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace zr::dbupdate::run_test {
namespace {

namespace fs = std::filesystem;

// What the three test steps do; each slot's function calls its entry.
std::array<std::function<std::int32_t()>, 3> gSteps;
template <int N>
std::int32_t TestStep() {
    return gSteps[N]();
}

// The catalogue rows the data module writes back when it lets the data set go (the catalogue control
// itself belongs to a higher layer).
class RecordingListCtl : public IDataSentakuListCtl {
public:
    static inline std::vector<std::string> Versions;
    void SetConnectMode(byte) override {}
    void SetDataPlaceRec(std::int32_t) override {}
    void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) override { Row.PASNAME = Folder; }
    void GetDataListRecord(byte, TDataSentakuRec&, std::int32_t) override {}
    bool UpdateDataListRecord(const TDataSentakuRec& Row, std::int32_t, byte) override {
        Versions.push_back(std::to_string(Row.VER_MAJOR) + "." + std::to_string(Row.VER_MINOR1) + "." +
                           std::to_string(Row.VER_MINOR2));
        return true;
    }
    bool ConvLocalPathToSharePath(const std::string&, std::string&, std::int32_t&, std::int32_t&) override {
        return false;
    }
    std::int32_t GetKyoyuDataListRecord(const std::string&, TDataSentakuRec&) override { return 0; }
    std::int32_t KyoyuDataDown(const TDataSentakuRec&, std::int32_t) override { return 0; }
    std::int32_t KyoyuDataUp(const TDataSentakuRec&, std::int32_t) override { return 0; }
};

std::int32_t VersionOnly(std::int32_t Minor2) { return RunVersionOnlyStep(TDbKind::DataSet, 12, 0, Minor2); }

// Step 12.0.1 of the test catalogue that changes rows a restore has to bring back: the journals go,
// every account gets one name.
std::int32_t ChangeRows() {
    TEmbeddedStep Step;
    Step.Major = 12;
    Step.Minor2 = 1;
    Step.Statements = {"DELETE FROM SIWAKE;", "UPDATE KAMOKUMST SET KNAME='x';"};
    return RunEmbeddedStep(Step);
}

// The update's backup and marker of the data set the tests update.
std::string DataSetBackup() { return DbUpdateBackupPath(SysDef.HostName, SysDef.DataDir + "/rarev.uvu"); }
std::string DataSetMarker() { return DbUpdateMarkerPath(SysDef.HostName, SysDef.DataDir + "/rarev.uvu"); }

class DbUpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp_.isValid());
        // A kill test's child entry runs only under its parent: skip it before a data root is copied.
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) == "ChildRun" &&
            !std::getenv("ZR_DBUP_KILL_ROOT"))
            GTEST_SKIP() << "runs only as the child of its kill test";
        // A child of the kill test works on its parent's copy.
        if (const char* Given = std::getenv("ZR_DBUP_KILL_ROOT"); Given && *Given) {
            root_ = Given;
        } else {
            std::string Cached;
            ASSERT_NO_THROW(Cached = test::BuiltDataRoot(sets_, false, false, "", setsAt_));
            root_ = tmp_.path().toStdString() + "/root";
            fs::copy(Cached, root_, fs::copy_options::recursive);
        }
        SysDef = TSystemDef{};
        SysDef.DataRoot = root_;
        SysDef.SysDir = root_ + "/data";
        SysDef.LogFolder = root_ + "/log";
        SysDef.TempFolder = root_ + "/temp";
        SysDef.DocumentsFolder = root_ + "/docs";
        SysDef.SqlFolder = root_ + "/sql";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        SysDef.PcName = "WS01";
        SysDef.GroupId = 10000;
        SysDef.OpCode = 100000010;
        SysDef.LoginCode = 10;
        SysDef.OpName = "デモ管理者";
        ConnectMode = 0;
        IBErrorEnding = 0;
        fs::create_directories(SysDef.TempFolder);
        dm_ = std::make_unique<TDM>();
        DM = dm_.get();
        const std::string First = SysValue("SELECT PASNAME FROM DATALIST WHERE REC=1");
        const std::string Built = First.substr(0, First.rfind("/data/") + 5);
        if (Built != SysDef.SysDir)
            test::ExecOnDatabase(SysDb(), "UPDATE DATALIST SET PASNAME=REPLACE(PASNAME, '" + Built + "', '" +
                                              SysDef.SysDir + "')");
        SysDef.DataDir = SysValue("SELECT PASNAME FROM DATALIST WHERE REC=1");
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        ASSERT_TRUE(DM->fnGetAccInfo());
        box_ = std::make_unique<TDbUpdateBox>();
        box_->UserList.resize(box_->UserList.size() + 3);
        const TDbUpdateProc Procs[] = {&TestStep<0>, &TestStep<1>, &TestStep<2>};
        for (int i = 0; i < 3; ++i) {
            TDbUpdateListRec& Rec = box_->UserList[box_->UserList.size() - 3 + i];
            SetDbUpdateListRec(Rec, 12, 0, i + 1, 1, "test " + std::to_string(i + 1), "");
            Rec.Proc = Procs[i];
        }
        gSteps = {[] { return VersionOnly(1); }, [] { return VersionOnly(2); }, [] { return VersionOnly(3); }};
    }
    void TearDown() override {
        box_.reset();
        DM = nullptr;
        dm_.reset();
        gSteps = {};
        RecordingListCtl::Versions.clear();
    }

    std::string SysDb() const { return SysDef.SysDir + "/vqaccdef.fdb"; }
    std::string DataDb() const { return SysDef.DataDir + "/rarev.uvu"; }
    static std::string SysValue(const std::string& Sql) {
        return test::QueryOnDatabase(SysDef.SysDir + "/vqaccdef.fdb", Sql);
    }
    std::string DataValue(const std::string& Sql) const { return test::QueryOnDatabase(DataDb(), Sql); }
    // What a restore must bring back: the version row and the rows of the tables the steps touch.
    std::string Rows() const {
        return DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || '|' || COALESCE(MEMO, '') FROM ACCVERSION") +
               "|" + DataValue("SELECT COUNT(*) || '|' || COALESCE(SUM(CHAR_LENGTH(KNAME)), 0) FROM KAMOKUMST") + "|" +
               DataValue("SELECT COUNT(*) || '|' || COALESCE(SUM(KINGAKU), 0) FROM SIWAKE");
    }
    // The version the run last wrote back to the catalogue row, "" when it wrote none.
    static std::string CatalogueVersion() {
        return RecordingListCtl::Versions.empty() ? std::string() : RecordingListCtl::Versions.back();
    }
    std::vector<std::string> Column(int Index) const {
        std::vector<std::string> Out;
        for (int i = 0; i < box_->ListView1()->topLevelItemCount(); ++i)
            Out.push_back(box_->ListView1()->topLevelItem(i)->text(Index).toStdString());
        return Out;
    }
    std::vector<int> Marks() const {
        std::vector<int> Out;
        for (int i = 0; i < box_->ListView1()->topLevelItemCount(); ++i) {
            const QVariant Mark = box_->ListView1()->topLevelItem(i)->data(0, Qt::UserRole);
            Out.push_back(Mark.isValid() ? Mark.toInt() : -1);
        }
        return Out;
    }
    // Each row's version and state show whole in their columns at 96 dpi, beside a row's mark.
    void ExpectRowsShowWhole() {
        // The fonts the program draws with, as its start-up installs them.
        InstallFontSubstitutions();
        QTreeWidget* List = box_->ListView1();
        box_->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(List->logicalDpiX(), 96);
        const int IconWidth = List->iconSize().isValid() ? List->iconSize().width()
                                                         : List->style()->pixelMetric(QStyle::PM_SmallIconSize);
        for (int i = 0; i < List->topLevelItemCount(); ++i) {
            QTreeWidgetItem* Item = List->topLevelItem(i);
            for (int Col : {0, 2})
                EXPECT_EQ(test::CellShortfall(*List, List->indexFromItem(Item, Col), List->font(), Item->text(Col),
                                              Item->icon(Col).isNull() ? 0 : IconWidth),
                          0)
                    << "row " << i << " column " << Col << ": " << Item->text(Col).toStdString();
        }
        box_->hide();
    }
    // The data set checked, the three test steps pending, the agreement ticked.
    void Prepare() {
        box_->CheckDbUpdate(1, "");
        ASSERT_TRUE(box_->UpdateNeeded);
        ASSERT_EQ(box_->ListView1()->topLevelItemCount(), 3);
        ASSERT_EQ(box_->BackupCount, 3);
        box_->cboxAgree()->click();
        ASSERT_TRUE(box_->btnOk()->isEnabled());
    }
    void ExpectNoLeftovers() {
        EXPECT_FALSE(fs::exists(DataSetBackup()));
        EXPECT_FALSE(fs::exists(DataSetMarker()));
        std::error_code Ec;
        for (const auto& E : fs::directory_iterator(SysDef.TempFolder, Ec))
            EXPECT_EQ(E.path().filename().string().rfind("dataup", 0), std::string::npos) << E.path();
        EXPECT_FALSE(fs::exists(DataDb() + ".rs_"));
        EXPECT_FALSE(fs::exists(DataDb() + ".sv_"));
    }

    std::string sets_ = "corp12";   // the builder's data sets; the first is the one updated
    std::string setsAt_;            // the builder's --sets-at, empty for the current version
    test::SavedGlobals globals_;
    ScopedService<uAccFunction::IIBErrorEnding> ending_{std::make_unique<test::RecordingEnding>()};
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
    ScopedService<Maker<IDataInfomation>> info_{makerOf<IDataInfomation, TDataInfomation>()};
    ScopedService<Maker<IDataSentakuListCtl>> list_{makerOf<IDataSentakuListCtl, RecordingListCtl>()};
    QTemporaryDir tmp_;
    std::string root_;
    ScopedScriptedUi ui_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TDbUpdateBox> box_;
};

TEST_F(DbUpdateRunTest, AllStepsDoneLeaveTheNewVersionEverywhere) {
    // A copy the operator kept from an earlier version goes with the backup.
    const std::string Kept = SysDef.DocumentsFolder + "/更新前データ";
    fs::create_directories(Kept + "/0001");
    Prepare();
    box_->btnOkClick();
    EXPECT_EQ(box_->xAnimeProgressDialog1()->Caption().toStdString(), "データ更新の準備中");
    EXPECT_EQ(box_->xAnimeProgressDialog1()->InfoLabel().toStdString(), "準備中、しばらくお待ちください…");
    EXPECT_FALSE(box_->xAnimeProgressDialog1()->Showing());
    EXPECT_FALSE(fs::exists(Kept));
    EXPECT_EQ(box_->result(), 1);
    EXPECT_TRUE(box_->UpdateDone);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", "完了", "完了"}));
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0}));
    ExpectRowsShowWhole();
    EXPECT_EQ(box_->ProgressBar1()->value(), 3);
    EXPECT_TRUE(ui_->boxes().empty());
    ExpectNoLeftovers();
    EXPECT_EQ(DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 || ' ' || MEMO FROM ACCVERSION"),
              "12.0.3 2025/01/02 03:04:05");
    EXPECT_EQ(CatalogueVersion(), "12.0.3");
    EXPECT_TRUE(DM->IBDatabaseDAT.connected());
    box_->CheckDbUpdate(1, "");
    EXPECT_FALSE(box_->UpdateNeeded);
}

TEST_F(DbUpdateRunTest, FailedStepIsUndoneFromTheBackup) {
    struct Case {
        const char* Name;
        std::function<std::int32_t()> Second;
        std::string Mark;
        std::string Text;
    };
    const std::vector<Case> Cases = {
        {"script file missing", [] { return DBUP_FILE_MISSING; }, "ﾌｧｲﾙ不足", "会計データの更新に失敗しました。"},
        {"step raises", []() -> std::int32_t { throw std::runtime_error("更新ファイルが読めません。"); }, "失敗",
         "会計データの更新に失敗しました。\r[エラー内容]\r更新ファイルが読めません。"},
    };
    const std::string Before = Rows();
    int ThirdRan = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ui_->clear();
        ThirdRan = 0;
        // The first step changes rows and the version, the second fails, the third must not run.
        gSteps = {ChangeRows,
                  C.Second, [&ThirdRan] { ++ThirdRan; return DBUP_OK; }};
        Prepare();
        ui_->answer(mrOk);
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 4);
        EXPECT_FALSE(box_->UpdateDone);
        EXPECT_EQ(ThirdRan, 0);
        EXPECT_EQ(box_->xAnimeProgressDialog1()->Caption().toStdString(), "更新前データの復元中");
        EXPECT_EQ(box_->xAnimeProgressDialog1()->InfoLabel().toStdString(), "復元中、しばらくお待ちください…");
        EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", C.Mark, ""}));
        EXPECT_EQ(Marks(), (std::vector<int>{0, 1, -1}));
        ExpectRowsShowWhole();
        EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2, .caption = "エラー", .text = C.Text}));
        EXPECT_EQ(Rows(), Before);
        EXPECT_EQ(CatalogueVersion(), "12.0.0");
        ExpectNoLeftovers();
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        box_->cboxAgree()->click();
    }
}

// A step that cannot use its shipped script file: the failure message names the file and the folder it
// was looked for in on its detail line, whatever is wrong with it.
TEST_F(DbUpdateRunTest, ScriptFileThatCannotBeUsedIsNamedUnderTheFailure) {
    const std::string Folder = SysDef.SqlFolder + "/1202";
    const std::string File = Folder + "/vqzup01.sql";
    // A file the process may not read; a superuser reads any file, so for one a folder stands in its place.
    const auto MakeUnreadable = [&] {
        fs::create_directories(Folder);
        if (geteuid() == 0) {
            fs::create_directories(File);
            return;
        }
        std::ofstream(File) << "DROP TABLE SIWAKE;\n";
        fs::permissions(File, fs::perms::none);
    };
    struct Case {
        const char* Name;
        std::function<void()> Make;
        std::string Mark;
        std::string Message;
    };
    const std::vector<Case> Cases = {
        {"script file missing", [&] { fs::create_directories(Folder); }, "ﾌｧｲﾙ不足",
         "更新ファイル(vqzup01.sql)が見つかりません。"},
        {"script file unreadable", MakeUnreadable, "失敗", "更新ファイル(vqzup01.sql)を読み込めません。"},
        {"script folder missing", [] {}, "ﾌｧｲﾙ不足", "更新ファイルのフォルダ(" + SysDef.SqlFolder + ")が見つかりません。"},
    };
    const std::string Before = Rows();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ui_->clear();
        std::error_code Ec;
        fs::permissions(File, fs::perms::owner_all, Ec);
        fs::remove_all(SysDef.SqlFolder, Ec);
        C.Make();
        gSteps = {ChangeRows,
                  [] {
                      TFileStep Step;
                      Step.Major = 12;
                      Step.Minor2 = 2;
                      Step.MissingStops = true;
                      Step.Files = {"vqzup01.sql"};
                      return RunFileStep(Step);
                  },
                  [] { return VersionOnly(3); }};
        Prepare();
        ui_->answer(mrOk);
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 4);
        EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", C.Mark, ""}));
        EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2, .caption = "エラー",
                                    .text = "会計データの更新に失敗しました。\r[エラー内容]\r" + C.Message +
                                            "\rファイル: vqzup01.sql　フォルダ: " + Folder}));
        EXPECT_EQ(Rows(), Before);
        ExpectNoLeftovers();
        box_->cboxAgree()->click();
    }
    std::error_code Ec;
    fs::permissions(File, fs::perms::owner_all, Ec);
}

// A step that fails anywhere keeps nothing after its failing statement and never claims its version:
// isql stops at the first failing statement and leaves what was not committed; a shipped-file step's
// version record comes last; a step's own work after its script writes the version with that work.
// Then a run with such a step in the middle is undone by the run's restore, as ever.
TEST_F(DbUpdateRunTest, FailedStepKeepsItsVersionAndNothingAfterTheFailure) {
    const std::string Fail = "DROP TRIGGER NO_SUCH_TRIGGER;";
    const auto Objects = [this] {
        return DataValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0") + "|" +
               DataValue("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0") + "|" +
               DataValue("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0");
    };
    const auto Embedded = [](std::vector<std::string> Statements) {
        return [Statements] {
            TEmbeddedStep Step;
            Step.Major = 12;
            Step.Minor2 = 1;
            Step.Statements = Statements;
            return RunEmbeddedStep(Step);
        };
    };
    struct Case {
        const char* Name;
        std::string StartVersion;   // the version row is set to this first
        std::function<std::int32_t()> Step;
        bool Box;                   // the script's failure message
    };
    const std::vector<Case> Cases = {
        {"first statement", "12.0.0",
         Embedded({Fail, "DELETE FROM SIWAKE;", "CREATE TABLE ZR_AFTER (X INTEGER);", "COMMIT;"}), true},
        {"middle statement", "12.0.0",
         Embedded({"DELETE FROM SIWAKE;", Fail, "UPDATE KAMOKUMST SET KNAME='x';", "COMMIT;",
                   "CREATE TABLE ZR_AFTER (X INTEGER);"}),
         true},
        {"last statement", "12.0.0", Embedded({"DELETE FROM SIWAKE;", "UPDATE KAMOKUMST SET KNAME='x';", Fail}), true},
        // The shipped step 12.0.0 on a data set that already has its column: its first file statement fails.
        {"shipped files, first statement", "11.1.0",
         [] {
             SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
             return DbUpdateProc(TDbKind::DataSet, 57);
         },
         true},
        {"own work after the script, its last statement", "12.0.0",
         [] {
             TEmbeddedStep Step;
             Step.Major = 12;
             Step.Minor2 = 1;
             Step.Statements = {"UPDATE KAMOKUMST SET KNAME=KNAME;", "COMMIT;"};
             Step.PostOnDataSet = true;
             Step.Post = [](fb::Statement& Sql) {
                 Sql.setSql("DELETE FROM SIWAKE");
                 Sql.execute();
                 Sql.setSql("DROP TRIGGER NO_SUCH_TRIGGER");
                 Sql.execute();
             };
             return RunEmbeddedStep(Step);
         },
         false},
    };
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    const std::string Before = Rows();
    const std::string BeforeObjects = Objects();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ui_->clear();
        const std::string Start = C.StartVersion;
        test::ExecOnDatabase(DataDb(), "UPDATE ACCVERSION SET MAJOR=" + Start.substr(0, Start.find('.')) + ", MINOR1=" +
                                           Start.substr(Start.find('.') + 1, 1) + ", MINOR2=" + Start.substr(Start.size() - 1));
        if (C.Box)
            ui_->answer(mrOk);
        EXPECT_NE(C.Step(), DBUP_OK);
        EXPECT_EQ(DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"), Start);
        test::ExecOnDatabase(DataDb(), "UPDATE ACCVERSION SET MAJOR=12, MINOR1=0, MINOR2=0");
        EXPECT_EQ(Rows(), Before);
        EXPECT_EQ(Objects(), BeforeObjects);
        EXPECT_EQ(ui_->boxes().size(), C.Box ? 1u : 0u);
    }

    ui_->clear();
    ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
    gSteps = {ChangeRows,
              [] {
                  TEmbeddedStep Step;
                  Step.Major = 12;
                  Step.Minor2 = 2;
                  Step.Statements = {"DELETE FROM KAMOKUMST;", "DROP TRIGGER NO_SUCH_TRIGGER;",
                                     "CREATE TABLE ZR_AFTER (X INTEGER);"};
                  return RunEmbeddedStep(Step);
              },
              [] { return VersionOnly(3); }};
    Prepare();
    ui_->answer(mrOk).answer(mrOk);
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 4);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", "失敗", ""}));
    EXPECT_EQ(Rows(), Before);
    EXPECT_EQ(Objects(), BeforeObjects);
    EXPECT_EQ(CatalogueVersion(), "12.0.0");
    ExpectNoLeftovers();
}

// A box that raises instead of answering: the next Times of its kind that are asked for after Arm.
class RaisingUi : public ScriptedUiService {
public:
    enum class Kind { None, MessageBox, MessageBox2 };
    void Arm(Kind Which, int Times = 1) {
        armed_ = Which;
        times_ = Times;
    }
    using ScriptedUiService::messageBox;
    int messageBox(const MessageBoxRequest& Request) override {
        RaiseIf(Kind::MessageBox);
        return ScriptedUiService::messageBox(Request);
    }
    int messageBox2(TMessage2InfoRec& Info) override {
        RaiseIf(Kind::MessageBox2);
        return ScriptedUiService::messageBox2(Info);
    }

private:
    void RaiseIf(Kind Which) {
        if (armed_ != Which || times_ <= 0)
            return;
        --times_;
        throw std::runtime_error("画面を表示できません。");
    }
    Kind armed_ = Kind::None;
    int times_ = 0;
};

// The final part of the run (reconnection, the data set's catalogue row and information read again, the
// dialog's result) also follows work that raised: a box that cannot be shown during the refusal check is
// reported as a failed run; when the failure message cannot be shown either, its error passes on after
// that part.
TEST_F(DbUpdateRunTest, RunThatRaisesStillReconnectsAndEnds) {
    const std::string Before = Rows();
    RaisingUi Raising;
    ScopedService<UiService> Scope{Raising};
    {
        SCOPED_TRACE("the refusal's box raises");
        fb::Database Other;
        test::SetTestDatabase(Other, DataDb());
        Other.connect();
        Prepare();
        AccInf = TACCINF{};
        Raising.Arm(RaisingUi::Kind::MessageBox);
        Raising.answer(mrOk);
        EXPECT_NO_THROW(box_->btnOkClick());
        EXPECT_EQ(box_->result(), 4);
        EXPECT_EQ(box_->OkTag(), 0);
        ASSERT_EQ(Raising.boxes().size(), 1u);
        EXPECT_EQ(Raising.boxes()[0].text,
                  "会計データの更新に失敗しました。\r[エラー内容]\r画面を表示できません。");
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(CatalogueVersion(), "12.0.0");
        EXPECT_EQ(AccInf.VerMajor, 12);
    }
    {
        SCOPED_TRACE("the failure message raises, also when it reports that");
        Raising.clear();
        RecordingListCtl::Versions.clear();
        box_->cboxAgree()->click();
        gSteps = {ChangeRows, [] { return DBUP_FILE_MISSING; }, [] { return DBUP_OK; }};
        Prepare();
        AccInf = TACCINF{};
        Raising.Arm(RaisingUi::Kind::MessageBox2, 2);
        EXPECT_THROW(box_->btnOkClick(), std::runtime_error);
        EXPECT_EQ(box_->result(), 4);
        EXPECT_EQ(box_->OkTag(), 0);
        EXPECT_EQ(Rows(), Before);
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(CatalogueVersion(), "12.0.0");
        EXPECT_EQ(AccInf.VerMajor, 12);
        EXPECT_FALSE(box_->xAnimeProgressDialog1()->Showing());
        ExpectNoLeftovers();
    }
}

// Every slot of the dialog's list runs Counting instead of its step, so a test sees whether any ran.
int gStepsRun = 0;
std::int32_t CountingStep() {
    ++gStepsRun;
    return DBUP_OK;
}
void CountEverySlot(TDbUpdateBox& Box) {
    gStepsRun = 0;
    for (TDbUpdateListRec& Rec : Box.UserList)
        Rec.Proc = &CountingStep;
}

// A current data set whose version row is gone, holds no numbers, reads older than its objects, or whose
// catalogue text is no version: its version information is damaged, no update is offered, and OK runs
// nothing (the first step would drop the asset tables of the current data set).
TEST_F(DbUpdateRunTest, DamagedVersionOfACurrentDataSetRunsNothing) {
    struct Case {
        const char* Name;
        std::string Damage;
        std::string Text;   // the version text the check is given; empty: read from the database
    };
    const std::vector<Case> Cases = {
        {"row deleted", "DELETE FROM ACCVERSION", ""},
        {"numbers NULL", "UPDATE ACCVERSION SET MAJOR=NULL, MINOR1=NULL, MINOR2=NULL", ""},
        {"row older than the objects", "UPDATE ACCVERSION SET MAJOR=5", ""},
        {"row deleted, catalogue says 0.0.0", "DELETE FROM ACCVERSION", "0.0.0"},
        {"catalogue text garbage", "", "abc"},
    };
    CountEverySlot(*box_);
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
    fs::copy_file(DataDb(), Pristine);
    const std::string Tables = "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                               "('KS_SISAN', 'KS_DAICHO', 'KS_SETSWK', 'KS_SETSWK_INIT')";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ui_->clear();
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
        if (!C.Damage.empty())
            test::ExecOnDatabase(DataDb(), C.Damage);
        const std::string Before = Rows();
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        box_->CheckDbUpdate(1, C.Text);
        if (C.Text.empty()) {
            EXPECT_FALSE(box_->UpdateNeeded);
            EXPECT_TRUE(box_->VersionDamaged);
            EXPECT_EQ(box_->ListView1()->topLevelItemCount(), 0);
            EXPECT_EQ(box_->RichEdit1()->toPlainText().toStdString(), kVersionDamagedText);
        }
        if (!box_->cboxAgree()->isChecked())
            box_->cboxAgree()->click();
        ui_->answer(mrOk);
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 4);
        EXPECT_EQ(gStepsRun, 0);
        EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2, .caption = "エラー",
                                    .text = std::string("会計データの更新に失敗しました。\r[エラー内容]\r") +
                                            kVersionDamagedText}));
        EXPECT_EQ(Rows(), Before);
        EXPECT_EQ(DataValue(Tables), "4");
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
        ExpectNoLeftovers();
    }
}

// A data set that really is at the oldest version updates whether or not its version row can be read.
class DbUpdateOldDataSetTest : public DbUpdateRunTest {
protected:
    DbUpdateOldDataSetTest() { setsAt_ = "0.1.0"; }
};

TEST_F(DbUpdateOldDataSetTest, MissingOrEmptyVersionOfAnOldDataSetStillUpdates) {
    struct Case {
        const char* Name;
        std::string Damage;
    };
    const std::vector<Case> Cases = {
        {"as built", ""},
        {"row deleted", "DELETE FROM ACCVERSION"},
        {"numbers NULL", "UPDATE ACCVERSION SET MAJOR=NULL, MINOR1=NULL, MINOR2=NULL"},
    };
    CountEverySlot(*box_);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ui_->clear();
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        if (!C.Damage.empty())
            test::ExecOnDatabase(DataDb(), C.Damage);
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        box_->CheckDbUpdate(1, "");
        EXPECT_TRUE(box_->UpdateNeeded);
        EXPECT_FALSE(box_->VersionDamaged);
        EXPECT_EQ(box_->FirstIndex, 0);
        if (!box_->cboxAgree()->isChecked())
            box_->cboxAgree()->click();
        gStepsRun = 0;
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 1);
        EXPECT_EQ(gStepsRun, static_cast<int>(box_->UserList.size()));
        EXPECT_TRUE(ui_->boxes().empty());
    }
}

TEST_F(DbUpdateRunTest, FailedBackupRunsNoStep) {
    // Something that is no file where the backup goes: the backup cannot be written.
    fs::create_directories(DataSetBackup() + "/in-the-way");
    int Ran = 0;
    gSteps = {[&Ran] { ++Ran; return DBUP_OK; }, [&Ran] { ++Ran; return DBUP_OK; }, [&Ran] { ++Ran; return DBUP_OK; }};
    Prepare();
    const std::string Before = Rows();
    // The backup's own report of its failure.
    ui_->answer(mrOk);
    EXPECT_EQ(box_->ExecDbUpdate(), -1);
    EXPECT_EQ(Ran, 0);
    EXPECT_EQ(box_->FirstIndex, -1);
    EXPECT_NE(box_->ErrInfo.Message, "");
    EXPECT_EQ(ui_->boxes().size(), 1u);
    EXPECT_EQ(Rows(), Before);
    EXPECT_FALSE(fs::exists(DataSetMarker()));
}

// A catalogue whose pending slots ask for no backup runs its steps straight on the database: no backup,
// no marker, and nothing to restore after a failure (what the steps did stays). OK with nothing pending
// shows the failure message.
TEST_F(DbUpdateRunTest, WithoutBackupSlotsNothingIsBackedUpOrRestored) {
    for (std::size_t i = box_->UserList.size() - 3; i < box_->UserList.size(); ++i)
        box_->UserList[i].Backup = 0;
    bool SawBackup = false;
    const auto LookForBackup = [&] {
        SawBackup = SawBackup || fs::exists(DataSetBackup()) || fs::exists(DataSetMarker());
    };
    gSteps = {[&] { LookForBackup(); return ChangeRows(); }, [&] { LookForBackup(); return DBUP_FILE_MISSING; },
              [] { return DBUP_OK; }};
    box_->CheckDbUpdate(1, "");
    ASSERT_TRUE(box_->UpdateNeeded);
    EXPECT_EQ(box_->BackupCount, 0);
    box_->cboxAgree()->click();
    ui_->answer(mrOk);
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 4);
    EXPECT_FALSE(SawBackup);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", "ﾌｧｲﾙ不足", ""}));
    EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2, .caption = "エラー",
                                .text = "会計データの更新に失敗しました。"}));
    EXPECT_EQ(DataValue("SELECT COUNT(*) FROM SIWAKE"), "0");
    EXPECT_EQ(DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"), "12.0.1");
    EXPECT_EQ(box_->xAnimeProgressDialog1()->Caption().toStdString(), "");
    ExpectNoLeftovers();

    // The rest succeeds; then nothing is pending and OK only reports the failure.
    gSteps = {[] { return DBUP_OK; }, [] { return VersionOnly(2); }, [] { return VersionOnly(3); }};
    ui_->clear();
    box_->CheckDbUpdate(1, "");
    ASSERT_EQ(box_->ListView1()->topLevelItemCount(), 2);
    box_->cboxAgree()->click();
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 1);
    EXPECT_EQ(CatalogueVersion(), "12.0.3");
    box_->CheckDbUpdate(1, "");
    EXPECT_FALSE(box_->UpdateNeeded);
    ui_->clear();
    ui_->answer(mrOk);
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 4);
    EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2, .caption = "エラー",
                                .text = "会計データの更新に失敗しました。"}));
    EXPECT_EQ(CatalogueVersion(), "12.0.3");
}

TEST_F(DbUpdateRunTest, KeysAndASecondOkDuringTheRun) {
    box_->CheckDbUpdate(1, "");
    ASSERT_FALSE(box_->btnOk()->isEnabled());
    test::pressKey(*box_, "F12");
    EXPECT_EQ(box_->OkTag(), 0);
    EXPECT_EQ(CatalogueVersion(), "");
    EXPECT_TRUE(ui_->boxes().empty());

    // During the run OK, Cancel and Esc change nothing.
    int Reentered = 0;
    gSteps[1] = [&] {
        // The steps run off the window thread: the presses reach the dialog on its own thread, as a
        // user's do, while the run waits.
        QMetaObject::invokeMethod(
            box_.get(),
            [&] {
                EXPECT_EQ(box_->OkTag(), 1);
                box_->btnOkClick();
                box_->btnCancelClick();
                test::pressKey(*box_, "Esc");
                ++Reentered;
            },
            Qt::BlockingQueuedConnection);
        return VersionOnly(2);
    };
    box_->cboxAgree()->click();
    test::pressKey(*box_, "F12");
    EXPECT_EQ(Reentered, 1);
    EXPECT_EQ(box_->result(), 1);
    EXPECT_EQ(CatalogueVersion(), "12.0.3");
    EXPECT_EQ(box_->OkTag(), 0);

    for (std::uint8_t Mode : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(Mode));
        box_->CheckDbUpdate(Mode, "0.1.0");
        box_->setResult(0);
        test::pressKey(*box_, "Esc");
        EXPECT_EQ(box_->result(), 2);
    }
}

TEST_F(DbUpdateRunTest, OthersOnTheDatabaseRefuseTheRun) {
    test::ExecOnDatabase(SysDb(), "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, DATAPAS, "
                                  "JIMUSHO, OKINIIRI, KANSA, MYNUMBER_ADM, SHONIN) VALUES "
                                  "(10000, 12, '他端末の担当', 5, '', '', 0, 0, 0, 0, 0)");
    for (const auto& [Code, Operator, Pc] : {std::tuple{100000012, 12, "WS02"}, std::tuple{100000010, 10, "WS01"}})
        test::ExecOnDatabase(SysDb(), "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (" +
                                          std::to_string(Code) + ", 10000, " + std::to_string(Operator) + ", '" + Pc +
                                          "')");
    {
        SCOPED_TRACE("system database");
        fb::Database Other;
        test::SetTestDatabase(Other, SysDb());
        Other.connect();
        box_->CheckDbUpdate(0, "11.0.0");
        ui_->answer(mrOk);
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 4);
        ASSERT_EQ(ui_->boxes().size(), 1u);
        const RecordedBox& Box = ui_->boxes()[0];
        EXPECT_EQ(Box.kind, BoxKind::MessageDialog);
        EXPECT_EQ(Box.messageInfo.Kind, 1);
        EXPECT_EQ(Box.messageInfo.Caption, "情報");
        EXPECT_EQ(Box.messageInfo.Message, "現在、他のオペレータがシステムを利用中です。\r"
                                           "データベースの更新を行うには、システムを終了するようにご連絡して下さい。");
        EXPECT_EQ(Box.messageInfo.Details, (std::vector<std::string>{"利用中のオペレータ (異常終了時のオペレータ含む)", "",
                                                                     "[ 0012 ]:  他端末の担当\r"}));
        EXPECT_TRUE(DM->IBDatabaseDEF.connected());
        EXPECT_FALSE(fs::exists(DataSetBackup()));
    }
    {
        SCOPED_TRACE("data set");
        ui_->clear();
        fb::Database Other;
        test::SetTestDatabase(Other, DataDb());
        Other.connect();
        Prepare();
        ui_->answer(mrYes);
        box_->btnOkClick();
        EXPECT_EQ(box_->result(), 4);
        EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox,
                                    .type = MsgDlgType::Information,
                                    .text = "現在、他のオペレータが会計データを利用中です。\r"
                                            "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。",
                                    .buttons = std::vector<int>{mrYes}}));
        EXPECT_EQ(CatalogueVersion(), "12.0.0");
        EXPECT_TRUE(DM->IBDatabaseDAT.connected());
    }
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// A backup without its marker, left by a run cut off before its first step or after its last, is
// removed at start-up; the database stays as it is.
TEST_F(DbUpdateRunTest, BackupWithoutMarkerIsRemovedAtStartUp) {
    const std::string Before = Rows();
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    fs::create_directories(SysDef.TempFolder);
    std::ofstream(DataSetBackup(), std::ios::binary) << "cut-off backup";
    DM->RecoverRestores();
    ExpectNoLeftovers();
    EXPECT_EQ(Rows(), Before);
}

// A run cut off after some steps leaves marker and backup behind (copied aside by a step and put back
// after the run, as a killed run would leave them): the start-up recovery, and the next run before its
// backup, bring the database back to what the backup holds.
TEST_F(DbUpdateRunTest, MarkedDatabaseIsRestoredAtStartUpAndBeforeTheNextRun) {
    const std::string Before = Rows();
    for (const char* Where : {"start-up", "next run"}) {
        SCOPED_TRACE(Where);
        const std::string Aside = tmp_.path().toStdString() + "/aside";
        fs::remove_all(Aside);
        fs::create_directories(Aside);
        gSteps[1] = [&] {
            fs::copy_file(DataSetMarker(), Aside + "/dataup.run");
            fs::copy_file(DataSetBackup(), Aside + "/dataup.fbk");
            return VersionOnly(2);
        };
        Prepare();
        box_->btnOkClick();
        ASSERT_EQ(box_->result(), 1);
        ASSERT_NE(Rows(), Before);
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        fs::copy_file(Aside + "/dataup.run", DataSetMarker());
        fs::copy_file(Aside + "/dataup.fbk", DataSetBackup());
        if (std::string(Where) == "start-up") {
            DM->IBDatabaseDEF.disconnect();
            DM->RecoverRestores();
            ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        } else {
            // The run puts the data set back before its own backup, and stops there: what it found pending
            // was read from the database as the cut-off run had left it.
            int Ran = 0;
            gSteps = {[&Ran] { return ++Ran; }, [&Ran] { return ++Ran; }, [&Ran] { return ++Ran; }};
            box_->CheckDbUpdate(1, "12.0.2");
            box_->cboxAgree()->click();
            ui_->answer(mrOk);
            box_->btnOkClick();
            EXPECT_EQ(Ran, 0);
            EXPECT_EQ(box_->result(), 4);
            EXPECT_TRUE(IsOneBox(*ui_, {.kind = BoxKind::MessageBox2,
                                        .text = "会計データの更新に失敗しました。\r[エラー内容]\r"
                                                "中断された更新の前のデータに復元しました。\r"
                                                "再度、データベースの更新を行って下さい。"}));
            EXPECT_EQ(CatalogueVersion(), "12.0.0");
        }
        EXPECT_EQ(Rows(), Before);
        ExpectNoLeftovers();
        ASSERT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0));
        gSteps = {[] { return VersionOnly(1); }, [] { return VersionOnly(2); }, [] { return VersionOnly(3); }};
        box_->cboxAgree()->click();
        ui_->clear();
    }
}

// A backup that cannot be read back: the restore fails, and backup and marker stay for the next try,
// named in the failure message.
TEST_F(DbUpdateRunTest, FailedRestoreKeepsTheBackupAndNamesIt) {
    gSteps[1] = [] {
        std::ofstream(DataSetBackup(), std::ios::binary | std::ios::trunc) << "not a backup";
        return DBUP_SCRIPT_ERROR;
    };
    Prepare();
    // The restore's own report, then the run's failure message.
    ui_->answer(mrOk).answer(mrOk);
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 4);
    EXPECT_TRUE(fs::exists(DataSetBackup()));
    EXPECT_TRUE(fs::exists(DataSetMarker()));
    ASSERT_FALSE(ui_->boxes().empty());
    const RecordedBox& Last = ui_->boxes().back();
    EXPECT_EQ(Last.kind, BoxKind::MessageBox2);
    EXPECT_NE(Last.text.find("[エラー内容]"), std::string::npos);
    EXPECT_NE(Last.text.find(DataSetBackup()), std::string::npos);
    TDbUpdateRunMarker Marker;
    ASSERT_TRUE(ReadDbUpdateMarker(DataSetMarker(), Marker));
    EXPECT_EQ(Marker.Mode, 1);
    EXPECT_EQ(Marker.DatabaseFile, DataDb());
    EXPECT_EQ(Marker.BackupFile, DataSetBackup());
    EXPECT_EQ(Marker.StartVersion, "12.0.0");
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// Starts this test binary as the child test Filter on the parent's data root, in a process group of
// its own (a kill takes its isql along) and with a lock folder of its own (one killed inside the engine
// leaves its lock files to nobody); true once the child says it is about to run.
bool StartKillChild(test::RaceChild& Child, const std::string& Root, const std::string& Lock, const char* Filter,
                    const std::vector<std::pair<QString, QString>>& More) {
    QProcessEnvironment Env = test::killableChildEnvironment(Lock);
    Env.insert("ZR_DBUP_KILL_ROOT", QString::fromStdString(Root));
    for (const auto& [Name, Value] : More)
        Env.insert(Name, Value);
    Child.group = true;
    return Child.start(Env, Filter, "RUNNING");
}

// The update of a data set with a thousand journals killed at any moment, the whole process group with
// isql: after the start-up recovery the data set opens at its old version with its old rows, or at the
// new one; neither marker nor backup nor a copy aside remains. "fail" runs a last step that fails, so
// that the restore is killed as well (and the old rows are then the only right outcome).
class DbUpdateKillTest : public DbUpdateRunTest {
protected:
    DbUpdateKillTest() { sets_ = "dump"; }
    // The kills of one kind of run, "pass" or "fail", each kind a test of its own: as one they took past an
    // entry's limit on a loaded machine, most of it in the failing runs, each of which restores its backup.
    void KillUpdates(const char* Kind) {
        const std::string Old = Rows();
        const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM->IBDatabaseDEF.disconnect();
        fs::copy_file(DataDb(), Pristine);
        QTemporaryDir Locks;
        int Started = 0;
        const bool Fail = std::string(Kind) == "fail";
        testcat::KillRuns Kills;
        Kills.reset = [&] { fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing); };
        Kills.start = [&](test::RaceChild& Child) {
            return StartKillChild(Child, root_, Locks.path().toStdString() + "/child-" + std::to_string(++Started),
                                  "DbUpdateKillTest.ChildRun", {{"ZR_DBUP_KILL_KIND", Kind}});
        };
        Kills.answer = Fail ? "4" : "1";
        Kills.past = 1.2;
        Kills.afterKill = [&] {
            // The next start of the program.
            DM->RecoverRestores();
            std::string Now;
            ASSERT_NO_THROW(Now = Rows()) << "the data set does not open";
            const std::string Version = Now.substr(0, Now.find('|'));
            if (Fail || Version == "12.0.0")
                EXPECT_EQ(Now, Old);
            else
                EXPECT_EQ(Version, "12.0.3");
            ExpectNoLeftovers();
            DM->IBDatabaseDEF.disconnect();
        };
        testcat::RunKilledAnywhere(Kills, 3);
    }
};

// Run only as the child of the kill test: one update run as the environment says.
TEST_F(DbUpdateKillTest, ChildRun) {
    const char* Kind = std::getenv("ZR_DBUP_KILL_KIND");
    if (!Kind || !std::getenv("ZR_DBUP_KILL_ROOT"))
        GTEST_SKIP() << "runs only as the child of the update kill test";
    const bool Fail = std::string(Kind) == "fail";
    gSteps = {ChangeRows,
              [] { return VersionOnly(2); },
              [Fail] { return Fail ? RunEmbeddedStep([] {
                                         TEmbeddedStep Step;
                                         Step.Major = 12;
                                         Step.Minor2 = 3;
                                         Step.Statements = {"DROP TRIGGER NO_SUCH_TRIGGER;"};
                                         return Step;
                                     }())
                                   : VersionOnly(3); }};
    ui_->answer(mrOk).answer(mrOk).answer(mrOk);
    Prepare();
    std::fputs("RUNNING\n", stdout);
    std::fflush(stdout);
    box_->btnOkClick();
    std::printf("RESULT %d\n", box_->result());
    std::fflush(stdout);
}

TEST_F(DbUpdateKillTest, KilledAnywhereLeavesTheOldOrTheNewVersion) {
    KillUpdates("pass");
}

TEST_F(DbUpdateKillTest, KilledAnywhereInARunWhoseLastStepFailsLeavesTheOldVersion) {
    KillUpdates("fail");
}

// The whole chain of a data set at the oldest version, the builder's corporation with a thousand journal
// lines, killed at moments spread over the run, the whole process group with isql and the backup: after
// the start-up recovery the data set opens with every table and row as it was at 0.1.0, or exactly as
// the uninterrupted run leaves it at 12.0.0; never in between. ZR_CHAIN_KILL_RUNS sets the number of
// kills for a long hunt.
class DbUpdateChainKillTest : public DbUpdateRunTest {
protected:
    DbUpdateChainKillTest() {
        sets_ = "dump";
        setsAt_ = "0.1.0";
    }
    void SetUp() override {
        DbUpdateRunTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
        // The real catalogue of steps only.
        box_ = std::make_unique<TDbUpdateBox>();
    }
    // The version, every row of every table, and the tables' columns with their types, the procedures,
    // triggers, indices and generators by name.
    std::string State() const {
        return DataValue("SELECT COUNT(*) || ' ' || LIST(MAJOR || '.' || MINOR1 || '.' || MINOR2) FROM ACCVERSION") +
               "|" + test::DatabaseContents(DataDb()) + "|" +
               DataValue("SELECT COUNT(*) || ':' || SUM(MOD(HASH(N), 1000000007)) FROM ("
                         "SELECT 'F' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ':' || "
                         "F.RDB$FIELD_TYPE || ',' || COALESCE(F.RDB$FIELD_LENGTH, 0) || ',' || "
                         "COALESCE(F.RDB$FIELD_SCALE, 0) || ',' || COALESCE(RF.RDB$NULL_FLAG, 0) AS N "
                         "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE "
                         "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0)=0 "
                         "UNION ALL SELECT 'P' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 "
                         "UNION ALL SELECT 'T' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 "
                         "UNION ALL SELECT 'I' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 "
                         "UNION ALL SELECT 'G' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0)");
    }
};

// Run only as the child of the chain kill test: the whole update of the data set, as the operator
// starts it.
TEST_F(DbUpdateChainKillTest, ChildRun) {
    if (!std::getenv("ZR_DBUP_CHAIN_KILL") || !std::getenv("ZR_DBUP_KILL_ROOT"))
        GTEST_SKIP() << "runs only as the child of the chain kill test";
    box_->CheckDbUpdate(1, "");
    ASSERT_TRUE(box_->UpdateNeeded);
    box_->cboxAgree()->click();
    std::fputs("RUNNING\n", stdout);
    std::fflush(stdout);
    box_->btnOkClick();
    std::printf("RESULT %d\n", box_->result());
    std::fflush(stdout);
}

TEST_F(DbUpdateChainKillTest, KilledAnywhereLeavesTheBaselineOrTheLastVersion) {
    const std::string Old = State();
    ASSERT_EQ(Old.substr(0, Old.find('|')), "1 0.1.0");
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    // Every run starts from the same installation: the steps' post-processing also writes the system
    // database.
    const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
    const std::string PristineSys = tmp_.path().toStdString() + "/pristine.fdb";
    fs::copy_file(DataDb(), Pristine);
    fs::copy_file(SysDb(), PristineSys);
    QTemporaryDir Locks;
    int Started = 0;
    // The data set opens after the next start of the program; its state.
    auto Recovered = [&] {
        DM->RecoverRestores();
        EXPECT_TRUE(DM->fnAccDefConnected("", 1));
        EXPECT_TRUE(DM->fnAccDatConnected("", SysDef.DataDir, 0)) << "the data set does not open";
        EXPECT_TRUE(DM->fnGetAccInfo());
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        DM->IBDatabaseDEF.disconnect();
        return State();
    };

    // One whole run: the state it leaves, and the length over which the kill points are spread; then
    // one kill in each of Runs slices of the run and a little past its end, the slices taken in a
    // shuffled order so that a long hunt stopped early has still seen the whole run.
    std::string New;
    testcat::KillRuns Kills;
    Kills.reset = [&] {
        fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
        fs::copy_file(PristineSys, SysDb(), fs::copy_options::overwrite_existing);
    };
    Kills.start = [&](test::RaceChild& Child) {
        return StartKillChild(Child, root_, Locks.path().toStdString() + "/child-" + std::to_string(++Started),
                              "DbUpdateChainKillTest.ChildRun", {{"ZR_DBUP_CHAIN_KILL", "1"}});
    };
    Kills.afterWhole = [&] {
        New = Recovered();
        ASSERT_EQ(New.substr(0, New.find('|')), "1 12.0.0");
        ExpectNoLeftovers();
    };
    Kills.afterKill = [&] {
        const std::string Now = Recovered();
        const std::string Version = Now.substr(0, Now.find('|'));
        if (Version == "1 12.0.0")
            EXPECT_EQ(Now, New);
        else
            EXPECT_EQ(Now, Old);
        ExpectNoLeftovers();
        std::printf("after the kill: %s\n", Version.c_str());
        std::fflush(stdout);
    };
    Kills.past = 1.2;
    Kills.variable = "ZR_CHAIN_KILL_RUNS";
    Kills.shuffled = true;
    Kills.wholeLimitMs = 1800000;
    testcat::RunKilledAnywhere(Kills, 3);
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// The post-processing after a step's script: its work on the system database is committed after a
// clean script, undone and turned into 19 (without a box) when it raises, and not run after a failed
// script.
TEST_F(DbUpdateRunTest, PostProcessingFollowsOnlyACleanScript) {
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    struct Case {
        const char* Name;
        std::vector<std::string> Statements;
        bool Raise;
        std::int32_t Result;
        std::string Entry;   // the catalogue row's text afterwards
    };
    const std::string Before = SysValue("SELECT ENTTEXT FROM DATALIST WHERE REC=1");
    const std::vector<Case> Cases = {
        {"clean", {}, false, DBUP_OK, "post"},
        {"raises", {}, true, DBUP_POST_ERROR, Before},
        {"script failed", {"DROP TRIGGER NO_SUCH_TRIGGER;"}, false, DBUP_SCRIPT_ERROR, Before},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        test::ExecOnDatabase(SysDb(), "UPDATE DATALIST SET ENTTEXT='" + Before + "' WHERE REC=1");
        ui_->clear();
        if (C.Result == DBUP_SCRIPT_ERROR)
            ui_->answer(mrOk);
        int Ran = 0;
        TEmbeddedStep Step;
        Step.Major = 12;
        Step.Minor2 = 1;
        Step.Statements = C.Statements;
        Step.Pre = [&Ran] { ++Ran; };
        Step.Post = [&](fb::Statement& Sql) {
            ++Ran;
            Sql.setSql("UPDATE DATALIST SET ENTTEXT='post' WHERE REC=1");
            Sql.execute();
            if (C.Raise)
                throw std::runtime_error("conversion failed");
        };
        EXPECT_EQ(RunEmbeddedStep(Step), C.Result);
        EXPECT_EQ(Ran, C.Result == DBUP_SCRIPT_ERROR ? 1 : 2);
        EXPECT_EQ(SysValue("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), C.Entry);
        EXPECT_EQ(ui_->boxes().size(), C.Result == DBUP_SCRIPT_ERROR ? 1u : 0u);
        EXPECT_FALSE(DM->IBDatabaseDEF.connected());
    }
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// What the update run tells the dialog, in order: the backup's window, the gauge and the marks.
class RecordingRunHost final : public IDbUpdateHost, public TProgressSink {
public:
    std::vector<std::string> Calls;
    void BackupShown(bool Restore) override { Calls.push_back(Restore ? "restore" : "backup"); }
    void BackupClosed() override { Calls.push_back("window closed"); }
    void StepEnded(std::int32_t Index, std::int32_t StepResult) override {
        Calls.push_back("row " + std::to_string(Index) + "=" + std::to_string(StepResult));
    }
    void step(int Index, TStepState State) override {
        Calls.push_back("step " + std::to_string(Index) + (State == TStepState::Running ? " running" : " done"));
    }
    void progress(int Done, int Total) override {
        Calls.push_back("gauge " + std::to_string(Done) + "/" + std::to_string(Total));
    }
    void close() override { Calls.push_back("close"); }
};

// The update run driven without a dialog, on the test copy of a data set; and its owner lock against
// another process, either way round.
class DbUpdateRunOwnerTest : public DbUpdateRunTest {
protected:
    // The data set at 12.0.0 with the three test steps pending, Backup as each slot asks.
    TDbUpdateTarget Target(bool Backup) const {
        TDbUpdateTarget T;
        T.Mode = 1;
        T.DatabaseFile = DataDb();
        T.StartVersion = "12.0.0";
        T.Backup = Backup;
        T.AsideFolder = SysDef.DocumentsFolder + "/更新前データ";
        for (int i = 0; i < 3; ++i) {
            TDbUpdateListRec Rec;
            SetDbUpdateListRec(Rec, 12, 0, i + 1, Backup ? 1 : 0, "test " + std::to_string(i + 1), "");
            Rec.Proc = [i] { return gSteps[static_cast<std::size_t>(i)](); };
            T.Steps.push_back(Rec);
        }
        return T;
    }
    // Starts this binary as DbUpdateRunOwnerTest.ChildRun of the kind given, on this data root; true
    // once it says Ready.
    bool StartOwnerChild(test::RaceChild& Child, const char* Kind, const char* Ready) {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("ZR_DBUP_KILL_ROOT", QString::fromStdString(root_));
        Env.insert("ZR_DBUP_OWNER", Kind);
        return Child.start(Env, "DbUpdateRunOwnerTest.ChildRun", Ready);
    }
    // Lets the child go on (it reads its input to the end) and waits for its end.
    static std::string FinishChild(test::RaceChild& Child) {
        Child.process.closeWriteChannel();
        return Child.finish();
    }
};

// Waits until the parent closes this process's input.
void WaitForParent() {
    while (std::getchar() != EOF) {
    }
}

// Run only as the child of the owner tests: "hold" holds the data set's owner lock until its input ends;
// "update" runs the update without a dialog and stops inside its first step until then.
TEST_F(DbUpdateRunOwnerTest, ChildRun) {
    const char* Kind = std::getenv("ZR_DBUP_OWNER");
    if (!Kind)
        GTEST_SKIP() << "runs only as the child of the owner tests";
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    if (std::string(Kind) == "hold") {
        const auto Owner = TDataSetWrite::Take(cmStandAlone, DataDb());
        ASSERT_TRUE(Owner);
        std::puts("RUNNING");
        std::fflush(stdout);
        WaitForParent();
        std::puts("RESULT 1");
        std::fflush(stdout);
        return;
    }
    gSteps = {[] {
                  std::puts("IN STEP");
                  std::fflush(stdout);
                  WaitForParent();
                  return VersionOnly(1);
              },
              [] { return VersionOnly(2); }, [] { return VersionOnly(3); }};
    RecordingRunHost Host;
    TDbUpdateRun Run(Target(true), Host, Host);
    const TDbUpdateFailure Failure = Run.Run();
    std::printf("RESULT %d\n", Failure == TDbUpdateFailure::None ? 1 : 0);
    std::fflush(stdout);
}

// Every way the run can end, each made to happen for real on the data set: the failure, the box the
// dialog shows for it, and what is left of the data set, its backup and its marker.
TEST_F(DbUpdateRunOwnerTest, EveryFailureWithItsBoxAndWhatIsLeft) {
    const std::string Before = Rows();
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
    fs::copy_file(DataDb(), Pristine);
    const std::string Failed = "会計データの更新に失敗しました。";
    const std::string Backup = DataSetBackup();
    const auto VersionSteps = [] {
        gSteps = {[] { return VersionOnly(1); }, [] { return VersionOnly(2); }, [] { return VersionOnly(3); }};
    };
    std::unique_ptr<test::RaceChild> Holder;

    enum class Left { Old, New, OldMarked, Changed, OldUnmarked };
    struct Case {
        const char* Name;
        std::function<void()> Arrange;   // the fixture of the case, after the data set is put back
        bool Backup;
        int Steps;                       // how many of the three slots are pending
        int Answers;                     // boxes of the backup or the restore to answer
        TDbUpdateFailure Failure;
        TFailureBox Box;                 // the text "" for no box; a text ending in "…" is a prefix
        Left After;
        std::vector<std::string> Calls;  // empty: not compared
    };
    const std::vector<Case> Cases = {
        {"all done", VersionSteps, true, 3, 0, TDbUpdateFailure::None, {MsgDlgType::Error, "", mbOK}, Left::New,
         {"backup", "window closed", "gauge 0/3", "step 0 running", "row 0=1", "step 0 done", "gauge 1/3",
          "step 1 running", "row 1=1", "step 1 done", "gauge 2/3", "step 2 running", "row 2=1", "step 2 done",
          "gauge 3/3", "close"}},
        {"nothing pending", VersionSteps, true, 0, 0, TDbUpdateFailure::NothingPending,
         {MsgDlgType::Error, Failed, mbOK}, Left::Old, {}},
        {"held by another process",
         [&] {
             VersionSteps();
             Holder = std::make_unique<test::RaceChild>();
             ASSERT_TRUE(StartOwnerChild(*Holder, "hold", "RUNNING")) << Holder->out.toStdString();
         },
         true, 3, 0, TDbUpdateFailure::InUse,
         {MsgDlgType::Information,
          "現在、他のオペレータが会計データを利用中です。\r"
          "データベースの更新を行うには、会計データの利用を停止するようにご連絡して下さい。",
          mbYes},
         Left::Old, {}},
        {"a cut-off run is undone first",
         [&] {
             VersionSteps();
             ASSERT_TRUE(DM->BackupFDBByGbak(0, "", DataDb(), Backup, true));
             WriteDbUpdateMarker({1, "", DataDb(), Backup, "12.0.0"});
             test::ExecOnDatabase(DataDb(), "DELETE FROM SIWAKE");
         },
         true, 3, 0, TDbUpdateFailure::Recovered,
         {MsgDlgType::Error,
          Failed + "\r[エラー内容]\r中断された更新の前のデータに復元しました。\r再度、データベースの更新を行って下さい。",
          mbOK},
         Left::Old, {}},
        {"the cut-off run's backup does not restore",
         [&] {
             VersionSteps();
             std::ofstream(Backup, std::ios::binary) << "not a backup";
             WriteDbUpdateMarker({1, "", DataDb(), Backup, "12.0.0"});
         },
         true, 3, 1, TDbUpdateFailure::RecoveryFailed, {MsgDlgType::Error, Failed + "\r[エラー内容]\r…", mbOK},
         Left::OldMarked, {}},
        {"the backup cannot be written",
         [&] {
             VersionSteps();
             fs::create_directories(Backup + "/in-the-way");
         },
         true, 3, 1, TDbUpdateFailure::Backup, {MsgDlgType::Error, Failed + "\r[エラー内容]\r…", mbOK},
         Left::OldUnmarked,
         {"backup", "window closed"}},
        {"a step fails and the backup is restored",
         [] { gSteps = {ChangeRows, [] { return DBUP_FILE_MISSING; }, [] { return VersionOnly(3); }}; }, true, 3, 0,
         TDbUpdateFailure::Step, {MsgDlgType::Error, Failed, mbOK}, Left::Old,
         {"backup", "window closed", "gauge 0/3", "step 0 running", "row 0=1", "step 0 done", "gauge 1/3",
          "step 1 running", "row 1=18", "close", "restore", "window closed"}},
        {"a step fails without a backup",
         [] { gSteps = {ChangeRows, [] { return DBUP_FILE_MISSING; }, [] { return VersionOnly(3); }}; }, false, 3, 0,
         TDbUpdateFailure::Step, {MsgDlgType::Error, Failed, mbOK}, Left::Changed,
         {"gauge 0/3", "step 0 running", "row 0=1", "step 0 done", "gauge 1/3", "step 1 running", "row 1=18",
          "close"}},
        {"a step fails and the restore fails",
         [] {
             gSteps = {ChangeRows,
                       [] {
                           std::ofstream(DataSetBackup(), std::ios::binary | std::ios::trunc) << "not a backup";
                           return DBUP_SCRIPT_ERROR;
                       },
                       [] { return VersionOnly(3); }};
         },
         true, 3, 1, TDbUpdateFailure::Restore,
         {MsgDlgType::Error, Failed + "\r[エラー内容]\r…", mbOK}, Left::OldMarked, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove(DataSetMarker());
        fs::remove_all(Backup);
        fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
        ui_->clear();
        C.Arrange();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < C.Answers; ++i)
            ui_->answer(mrOk);
        TDbUpdateTarget T = Target(C.Backup);
        T.Steps.resize(static_cast<std::size_t>(C.Steps));
        RecordingRunHost Host;
        TDbUpdateRun Run(std::move(T), Host, Host);
        const TDbUpdateFailure Failure = Run.Run();
        if (Holder) {
            EXPECT_EQ(FinishChild(*Holder), "1") << Holder->out.toStdString();
            Holder.reset();
        }
        EXPECT_EQ(Failure, C.Failure);
        const TFailureBox Box = DbUpdateFailureBox(Failure, 1, Run.ErrInfo());
        EXPECT_EQ(Box.Type, C.Box.Type);
        EXPECT_EQ(Box.Buttons, C.Box.Buttons);
        if (const std::string Ellipsis = "…"; C.Box.Text.ends_with(Ellipsis)) {
            const std::string Prefix = C.Box.Text.substr(0, C.Box.Text.size() - Ellipsis.size());
            EXPECT_EQ(Box.Text.substr(0, Prefix.size()), Prefix);
            EXPECT_GT(Box.Text.size(), Prefix.size());
        } else {
            EXPECT_EQ(Box.Text, C.Box.Text);
        }
        if (!C.Calls.empty()) {
            EXPECT_EQ(Host.Calls, C.Calls);
        }
        const std::string Now = Rows();
        switch (C.After) {
        case Left::New:
            EXPECT_EQ(Now.substr(0, Now.find('|')), "12.0.3");
            ExpectNoLeftovers();
            break;
        case Left::Old:
            EXPECT_EQ(Now, Before);
            ExpectNoLeftovers();
            break;
        case Left::OldUnmarked:
            // What stood in the backup's way stays; no marker says the data set is being updated.
            EXPECT_EQ(Now, Before);
            EXPECT_FALSE(fs::exists(DataSetMarker()));
            break;
        case Left::Changed:
            // What the steps before the failure did stays when no backup was asked for.
            EXPECT_EQ(Now.substr(0, Now.find('|')), "12.0.1");
            EXPECT_EQ(DataValue("SELECT COUNT(*) FROM SIWAKE"), "0");
            ExpectNoLeftovers();
            break;
        case Left::OldMarked: {
            // The backup stays with its marker for the next try, named under the failure message.
            TDbUpdateRunMarker Marker;
            EXPECT_TRUE(ReadDbUpdateMarker(DataSetMarker(), Marker));
            EXPECT_TRUE(fs::exists(Backup));
            EXPECT_NE(Box.Text.find(Backup), std::string::npos);
            break;
        }
        }
        // Every box the backup or the restore showed was one the case expected.
        EXPECT_EQ(ui_->boxes().size(), static_cast<std::size_t>(C.Answers));
    }
}

// The dialog's steps run off the window thread: meanwhile the window thread keeps running its timers
// (and so paints), and the run comes back to it for the marks and the gauge.
TEST_F(DbUpdateRunTest, StepsRunOffTheWindowThreadWhileItKeepsItsTimers) {
    std::atomic<int> Ticks{0};
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Tick.start(5);
    std::vector<bool> OnWindow;
    std::vector<bool> TimerRan;
    const auto Watch = [&](int Minor2) {
        return [&, Minor2] {
            OnWindow.push_back(OnWindowThread());
            // The window thread's timer ticks on while the step waits, or the step gives up after a while.
            const int Seen = Ticks.load();
            QDeadlineTimer Limit(30000);
            while (Ticks.load() < Seen + 3 && !Limit.hasExpired())
                QThread::msleep(1);
            TimerRan.push_back(Ticks.load() >= Seen + 3);
            return VersionOnly(Minor2);
        };
    };
    gSteps = {Watch(1), Watch(2), Watch(3)};
    Prepare();
    box_->btnOkClick();
    EXPECT_EQ(box_->result(), 1);
    EXPECT_EQ(OnWindow, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(TimerRan, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"完了", "完了", "完了"}));
    EXPECT_EQ(box_->ProgressBar1()->value(), 3);
    EXPECT_FALSE(box_->pnlProgress()->isVisible());
    EXPECT_EQ(CatalogueVersion(), "12.0.3");
}

// While another process updates the data set, a restore and another update of it are refused with
// their in-use texts; the update itself goes on to its end.
TEST_F(DbUpdateRunOwnerTest, OtherWorkIsRefusedWhileAnotherProcessUpdates) {
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    test::RaceChild Updater;
    ASSERT_TRUE(StartOwnerChild(Updater, "update", "IN STEP")) << Updater.out.toStdString();

    EXPECT_FALSE(TDataSetWrite::Take(cmStandAlone, DataDb()));
    const std::string Received = tmp_.path().toStdString() + "/received.fbk";
    std::ofstream(Received, std::ios::binary) << "a backup to restore";
    ui_->answer(mrOk);
    EXPECT_FALSE(DM->RestoreFDBByGbak(0, "", DataDb(), Received, true));
    ASSERT_EQ(ui_->boxes().size(), 1u);
    EXPECT_NE(ui_->boxes()[0].text.find("このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。"),
              std::string::npos)
        << ui_->boxes()[0].text;

    RecordingRunHost Host;
    int Ran = 0;
    gSteps = {[&Ran] { return ++Ran; }, [&Ran] { return ++Ran; }, [&Ran] { return ++Ran; }};
    TDbUpdateRun Second(Target(true), Host, Host);
    EXPECT_EQ(Second.Run(), TDbUpdateFailure::InUse);
    EXPECT_EQ(Ran, 0);
    EXPECT_TRUE(Host.Calls.empty());

    EXPECT_EQ(FinishChild(Updater), "1") << Updater.out.toStdString();
    EXPECT_EQ(DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"), "12.0.3");
    ExpectNoLeftovers();
    EXPECT_TRUE(TDataSetWrite::Take(cmStandAlone, DataDb()));
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// Two data sets of one data root updated at once (the second while the first is inside a step, as a
// second process would): each run keeps its own backup and marker. The second neither takes the first's
// backup for a cut-off run of its own nor writes over it, so the first, failing afterwards, gets its own
// data set back; nothing of either run stays in the temporary folder.
TEST_F(DbUpdateRunOwnerTest, UpdatesOfTwoDataSetsOfOneRootKeepTheirOwnBackups) {
    const std::string Before = Rows();
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
    fs::copy_file(DataDb(), Pristine);
    const std::string OtherFolder = root_ + "/data/other";
    fs::create_directories(OtherFolder);
    const std::string Other = OtherFolder + "/rarev.uvu";
    fs::copy_file(DataDb(), Other);
    test::ExecOnDatabase(Other, "UPDATE KAMOKUMST SET KNAME='other'");
    const auto OtherRows = [&] {
        return test::QueryOnDatabase(Other, "SELECT COUNT(*) || '|' || LIST(DISTINCT KNAME) FROM KAMOKUMST");
    };
    const std::string OtherBefore = OtherRows();

    struct Case {
        const char* Name;
        std::function<std::int32_t()> FirstLastStep;   // the first run's last step
        TDbUpdateFailure First;
    } const Cases[] = {
        {"the first run fails after the second ended", [] { return DBUP_SCRIPT_ERROR; }, TDbUpdateFailure::Step},
        {"the first run succeeds after the second ended", [] { return VersionOnly(3); }, TDbUpdateFailure::None},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<TDbUpdateFailure> Second;
        int SecondRan = 0;
        gSteps = {[] { return VersionOnly(1); },
                  [&] {
                      TDbUpdateTarget T;
                      T.Mode = 1;
                      T.DatabaseFile = Other;
                      T.StartVersion = "12.0.0";
                      T.Backup = true;
                      TDbUpdateListRec Rec;
                      SetDbUpdateListRec(Rec, 12, 0, 1, 1, "other", "");
                      Rec.Proc = [&SecondRan] { return ++SecondRan, 1; };
                      T.Steps.push_back(Rec);
                      RecordingRunHost OtherHost;
                      TDbUpdateRun Run(std::move(T), OtherHost, OtherHost);
                      Second = Run.Run();
                      return VersionOnly(2);
                  },
                  C.FirstLastStep};
        RecordingRunHost Host;
        TDbUpdateRun First(Target(true), Host, Host);
        EXPECT_EQ(First.Run(), C.First);
        ASSERT_TRUE(Second.has_value());
        EXPECT_EQ(*Second, TDbUpdateFailure::None);
        EXPECT_EQ(SecondRan, 1);
        EXPECT_EQ(OtherRows(), OtherBefore);
        if (C.First == TDbUpdateFailure::Step)
            EXPECT_EQ(Rows(), Before);
        else
            EXPECT_EQ(DataValue("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION"), "12.0.3");
        std::error_code Ec;
        for (const auto& E : fs::directory_iterator(SysDef.TempFolder, Ec))
            EXPECT_EQ(E.path().filename().string().rfind("dataup", 0), std::string::npos) << E.path();
        fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
    }
}

} // namespace
} // namespace zr::dbupdate::run_test

namespace zr::dbupdate::run_test {
namespace {

// An earlier version of the program kept one backup and one marker for the whole data root
// ("dataup.fbk", "dataup.run"). Whatever moment of its run was cut off, the next start settles them once:
// the data set is the old one or the new one, and nothing of the pair stays.
TEST_F(DbUpdateRunTest, AnEarlierVersionsUpdatePairIsSettledAtTheNextStart) {
    const std::string Before = Rows();
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    DM->IBDatabaseDEF.disconnect();
    const std::string Pristine = tmp_.path().toStdString() + "/pristine.uvu";
    fs::copy_file(DataDb(), Pristine);
    const std::string OldBackup = SysDef.TempFolder + "/dataup.fbk", OldMarker = SysDef.TempFolder + "/dataup.run";
    const std::string Marked = "dataup.run 1\n1\n\n" + DataDb() + "\n" + OldBackup + "\n12.0.0\n";
    const auto Change = [this] { test::ExecOnDatabase(DataDb(), "UPDATE KAMOKUMST SET KNAME='x'"); };
    const auto MakeBackup = [&] { ASSERT_TRUE(DM->BackupFDBByGbak(0, "", DataDb(), OldBackup, true)); };
    struct Case {
        const char* Name;
        std::function<void()> Cut;
        bool Changed;   // the data set as the earlier version's run left it stays changed
    } const Cases[] = {
        {"cut off while the backup was written", [&] { std::ofstream(OldBackup, std::ios::binary) << "half"; }, false},
        {"cut off while the marker was written",
         [&] {
             MakeBackup();
             std::ofstream(SysDef.TempFolder + "/.dataup.run.tmp-ab12CD") << "dataup.run 1\n1\n";
         },
         false},
        {"cut off before the first step", [&] {
             MakeBackup();
             std::ofstream(OldMarker, std::ios::binary) << Marked;
         },
         false},
        {"cut off inside the steps",
         [&] {
             MakeBackup();
             std::ofstream(OldMarker, std::ios::binary) << Marked;
             Change();
         },
         false},
        {"cut off after the last step, the marker gone",
         [&] {
             MakeBackup();
             Change();
         },
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::copy_file(Pristine, DataDb(), fs::copy_options::overwrite_existing);
        C.Cut();
        if (HasFatalFailure())
            return;
        const std::string Cut = Rows();
        DM->RecoverRestores();   // the next start
        EXPECT_EQ(Rows(), C.Changed ? Cut : Before);
        EXPECT_FALSE(fs::exists(OldBackup));
        EXPECT_FALSE(fs::exists(OldMarker));
        ExpectNoLeftovers();
        EXPECT_TRUE(ui_->boxes().empty());
        DM->IBDatabaseDEF.disconnect();
    }
}

} // namespace
} // namespace zr::dbupdate::run_test
