#pragma once
// The update chains of the tests: a list's slots run as the update run runs them, on a copy of a data
// root the builder made at the oldest versions, with the database kept after every slot for the rest of
// the test process, so that a step's own test starts from what the real steps before it made.
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/cache_lock.h"
#include "common/file_digest.h"
#include "common/run_cache.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/fixed_script_clock.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zr::dbupdate::chain {

// The run's globals for a copy of a data root: its folders, the database credentials, the demo
// operator, stand-alone, an ordinary installation. The script folder is the build's.
inline void SetRunGlobals(const std::string& Root) {
    SysDef = TSystemDef{};
    SysDef.DataRoot = Root;
    SysDef.SysDir = Root + "/data";
    SysDef.LogFolder = Root + "/log";
    SysDef.TempFolder = Root + "/temp";
    SysDef.SqlFolder = ZR_BINARY_DIR + "/sql";
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    SysDef.PcName = "WS01";
    SysDef.GroupId = 10000;
    SysDef.OpCode = 100000010;
    SysDef.LoginCode = 10;
    SysDef.OpName = "デモ管理者";
    ConnectMode = cmStandAlone;
    OemKind = 0;
}

// Runs slot Index of the kind's list as the update run does; its result.
inline std::int32_t RunSlot(TDbKind Kind, int Index) {
    const TArrayDbUpdateListRec List = DbUpdateList(Kind);
    const TDbUpdateListRec& Rec = List.at(static_cast<std::size_t>(Index));
    EXPECT_TRUE(static_cast<bool>(Rec.Proc)) << "slot " << Index << " has nothing to run";
    return Rec.Proc ? Rec.Proc() : -1;
}

// The update run's globals for the data set in Folder: its basic information read (through the data
// server where the run's globals name one), then every connection of the data module let go.
inline void ReadAccInf(const std::string& Folder) {
    ASSERT_TRUE(DM->fnAccDefConnected(SysDef.HostName, 1));
    ASSERT_TRUE(DM->fnAccDatConnected(SysDef.HostName, Folder, 0));
    ASSERT_TRUE(DM->fnGetAccInfo());
    DM->AccDatDisconnect(Folder, 0, 0);
    DM->IBDatabaseDEF.disconnect();
}

// Every row of a query on Database, its columns joined by "|" (NULL as "null"), the rows by ",".
inline std::string QueryRows(const std::string& Database, const std::string& Sql) {
    std::string Out;
    test::WithTestDatabase(Database, [&](fb::Database& Db, fb::Transaction& T) {
        fb::Statement S(Db, T);
        S.setSql(Sql);
        S.open();
        for (; !S.eof(); S.next()) {
            Out += Out.empty() ? "" : ",";
            for (unsigned i = 0; i < S.fieldCount(); ++i)
                Out += (i ? "|" : "") + (S.field(i).isNull() ? std::string("null") : S.field(i).asString());
        }
        S.close();
    });
    return Out;
}

// The number of boxes the scripted window service has recorded so far (0 when another is in force).
inline std::size_t BoxesShown() {
    const auto* Ui = dynamic_cast<const ScriptedUiService*>(Service<UiService>::find());
    return Ui ? Ui->boxes().size() : 0;
}

// The databases after each slot of one list, kept for the test process and (when Shared), through the
// run's cache folder, for the other test processes of the run that start the same chain from the same
// database.
class KeptChain {
public:
    explicit KeptChain(TDbKind Kind, bool Shared = true) : kind_(Kind), shared_(Shared) {}
    // Database as slots 0 .. First-1 leave it: the latest kept copy put in place, the slots after it run.
    void StartAt(const std::string& Database, int First) {
        ASSERT_TRUE(folder_.isValid());
        const std::string Key = shared_ ? RunKey(Database) : std::string();
        int Done = First - 1;
        while (Done >= 0 && !copies_.count(Done) && !(shared_ && std::filesystem::exists(RunCopy(Key, Done))))
            --Done;
        if (Done >= 0) {
            // The run's copy serves this process's later starts too, from whatever the test wrote since.
            if (!copies_.count(Done))
                copies_[Done] = RunCopy(Key, Done);
            std::filesystem::copy_file(copies_[Done], Database, std::filesystem::copy_options::overwrite_existing);
        }
        for (int i = Done + 1; i < First; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            // Another process of the run may be running this slot of the same chain: it keeps the
            // database afterwards, and this one takes it rather than running the slot again.
            std::optional<test::CacheBuildLock> Lock;
            if (shared_)
                Lock.emplace(test::runCacheFolder(), Key + "-" + std::to_string(i));
            if (shared_ && std::filesystem::exists(RunCopy(Key, i))) {
                std::filesystem::copy_file(RunCopy(Key, i), Database, std::filesystem::copy_options::overwrite_existing);
                copies_[i] = RunCopy(Key, i);
                continue;
            }
            const std::size_t Boxes = BoxesShown();
            ASSERT_EQ(RunSlot(kind_, i), DBUP_OK);
            const std::string Copy = folder_.path().toStdString() + "/after-" + std::to_string(i);
            // A file of its own: the run's copy may be a second name of it.
            std::filesystem::remove(Copy);
            std::filesystem::copy_file(Database, Copy);
            copies_[i] = Copy;
            // Only a slot that ran as the chain's tests expect it to run is handed on.
            if (shared_ && BoxesShown() == Boxes && !::testing::Test::HasFailure())
                test::keepForTheRun(Copy, RunCopy(Key, i), true);
        }
    }

private:
    // What the slots' outcome depends on: the program, the script files, the database the chain starts
    // from (so that rows a test writes before the chain make another chain) and the run's globals the
    // steps read.
    std::string RunKey(const std::string& Database) const {
        std::ostringstream Text;
        Text << "kind " << static_cast<int>(kind_) << "\nprogram " << test::programDigest() << "\nscripts "
             << test::folderDigest(SysDef.SqlFolder) << "\nstart " << test::fileSha256(Database) << "\noem "
             << int(OemKind) << " mode " << int(ConnectMode) << "\noperator " << SysDef.GroupId << " "
             << SysDef.OpCode << " " << SysDef.LoginCode << " " << SysDef.OpName << " " << SysDef.PcName
             << "\ndata set " << AccInf.DATATYPE << " " << AccInf.CODETYPE << " " << AccInf.BumonCount << " "
             << int(AccInf.IryouHoujin) << " " << AccInf.KISHU << " " << AccInf.KIMATU << "\nprint "
             << SysDef.ZeroPrint << " " << SysDef.SankakuPlus << " " << SysDef.Reserve2 << " "
             << SysDef.HanbaihiKumiire << " " << SysDef.TegataSousai << "\nisql "
             << (std::getenv("ZR_ISQL") ? std::getenv("ZR_ISQL") : "");
        return test::textDigest(Text.str()).substr(0, 24);
    }
    static std::string RunCopy(const std::string& Key, int Slot) {
        return test::runCacheFolder() + "/" + Key + "-" + std::to_string(Slot);
    }
    TDbKind kind_;
    bool shared_;
    QTemporaryDir folder_;
    std::map<int, std::string> copies_;
};

// The selected data set as slots 0 .. Target-1 leave it (from the run's kept copies where another test
// process ran the same chain).
inline void ReachDataSetSlot(int Target) {
    KeptChain Chain(TDbKind::DataSet);
    Chain.StartAt(SysDef.DataDir + "/rarev.uvu", Target);
}

inline KeptChain& Kept(TDbKind Kind) {
    static KeptChain System(TDbKind::System);
    static KeptChain DataSet(TDbKind::DataSet);
    return Kind == TDbKind::System ? System : DataSet;
}

// The kept chain of one more data set of a root, by a name of the test's choosing: each kind of data set
// runs the whole list once per test process. Kept for the process only: such a chain starts from rows
// its test wrote, which no other test process starts from.
inline KeptChain& KeptDataSet(const std::string& Name) {
    static std::map<std::string, std::unique_ptr<KeptChain>> Chains;
    std::unique_ptr<KeptChain>& Chain = Chains[Name];
    if (!Chain)
        Chain = std::make_unique<KeptChain>(TDbKind::DataSet, false);
    return *Chain;
}

// tools/dbschema.py steps over databases or schema scripts, each read once: the diff from each to the
// next (lines sorted), one list per pair.
inline std::vector<std::vector<std::string>> SchemaSteps(const std::vector<std::string>& Chain) {
    QStringList Arguments{"-B", QString::fromStdString(ZR_SOURCE_DIR + "/tools/dbschema.py"), "steps"};
    for (const std::string& Database : Chain)
        Arguments << QString::fromStdString(Database);
    QProcess P;
    P.start(QString::fromStdString(::zr::test::python3()), Arguments);
    EXPECT_TRUE(P.waitForFinished(600000));
    EXPECT_EQ(P.readAllStandardError().toStdString(), "");
    std::vector<std::vector<std::string>> Pairs(Chain.empty() ? 0 : Chain.size() - 1);
    std::istringstream In(P.readAllStandardOutput().toStdString());
    for (std::string Line; std::getline(In, Line);) {
        const std::size_t Space = Line.find(' ');
        const std::string Number = Line.substr(0, Space);
        const bool Numbered = Space != std::string::npos && Space > 0 &&
                              Number.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t Pair = Numbered ? std::stoul(Number) : 0;
        EXPECT_TRUE(Pair >= 1 && Pair <= Pairs.size()) << Line;
        if (Pair >= 1 && Pair <= Pairs.size())
            Pairs[Pair - 1].push_back(Line.substr(Space + 1));
    }
    for (std::vector<std::string>& Lines : Pairs)
        std::sort(Lines.begin(), Lines.end());
    return Pairs;
}

// tools/dbschema.py's differences between two databases or schema scripts: its lines, sorted.
inline std::vector<std::string> SchemaDiff(const std::string& From, const std::string& To) {
    return SchemaSteps({From, To}).front();
}

// SchemaDiff's lines between two databases or schema scripts, and the views, procedures, triggers and
// functions whose stored texts differ, comments and blanks included (sorted), from one run of
// tools/dbschema.py, which reads each of the two once.
struct SchemaAndSources {
    std::vector<std::string> Schema, Sources;
};
inline SchemaAndSources SchemaAndSourceDiff(const std::string& From, const std::string& To) {
    QProcess P;
    P.start(QString::fromStdString(::zr::test::python3()),
            {"-B", QString::fromStdString(ZR_SOURCE_DIR + "/tools/dbschema.py"), "both", QString::fromStdString(From),
             QString::fromStdString(To)});
    EXPECT_TRUE(P.waitForFinished(600000));
    EXPECT_EQ(P.readAllStandardError().toStdString(), "");
    SchemaAndSources Out;
    std::istringstream In(P.readAllStandardOutput().toStdString());
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("diff ", 0) == 0)
            Out.Schema.push_back(Line.substr(5));
        else if (Line.rfind("sources ", 0) == 0)
            Out.Sources.push_back(Line.substr(8));
        else
            ADD_FAILURE() << "dbschema.py both: " << Line;
    }
    std::sort(Out.Schema.begin(), Out.Schema.end());
    std::sort(Out.Sources.begin(), Out.Sources.end());
    return Out;
}

// tools/reference_rows.py's differences between the reference rows and generator values of a database and
// those a fresh data set of its kind (DATATYPE, CODETYPE, of a distributor's installation or not) starts
// with: its lines.
inline std::vector<std::string> ReferenceDiff(const std::string& Database, int DataType, int CodeType, bool Distributor) {
    QProcess P;
    P.start(QString::fromStdString(::zr::test::python3()),
            {"-B", QString::fromStdString(ZR_SOURCE_DIR + "/tools/reference_rows.py"), "diff",
             QString::fromStdString(Database), QString::number(DataType), QString::number(CodeType),
             Distributor ? "1" : "0"});
    EXPECT_TRUE(P.waitForFinished(600000));
    EXPECT_EQ(P.readAllStandardError().toStdString(), "");
    std::vector<std::string> Lines;
    std::istringstream In(P.readAllStandardOutput().toStdString());
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

// A test on a private copy of a root of the builder (built once for its sources), with the run's globals
// set for it, the script clock held, boxes scripted and the data module made with nothing connected,
// as the run lets it be before its first step.
class ChainTest : public ::testing::Test {
protected:
    // The builder's --sets, --system-at and --sets-at.
    void UseRoot(const std::string& Sets, const std::string& SystemAt, const std::string& SetsAt) {
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp_.isValid());
        std::string Cached;
        ASSERT_NO_THROW(Cached = test::BuiltDataRoot(Sets, false, false, SystemAt, SetsAt));
        root_ = tmp_.path().toStdString() + "/root";
        std::filesystem::copy(Cached, root_, std::filesystem::copy_options::recursive);
        SetRunGlobals(root_);
        IBErrorEnding = 0;
        dm_ = std::make_unique<TDM>();
        DM = dm_.get();
    }
    void TearDown() override {
        DM = nullptr;
        dm_.reset();
    }

    // The step table's slot of a data-set version.
    static int SlotOf(const TStepVersion& V) {
        const std::vector<TStepRow>& Table = DatasetStepTable();
        for (std::size_t i = 0; i < Table.size(); ++i)
            if (Table[i].Version.Major == V.Major && Table[i].Version.Minor1 == V.Minor1 &&
                Table[i].Version.Minor2 == V.Minor2)
                return static_cast<int>(i);
        ADD_FAILURE() << "no slot " << VersionText(V.Major, V.Minor1, V.Minor2);
        return 0;
    }
    // A data set's folder of the copied root, and the open data set's database.
    std::string Folder(int Rec) const {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        return root_ + "/data/" + Name;
    }
    std::string DataDb() const { return SysDef.DataDir + "/rarev.uvu"; }
    // The open data set's database as the run's connection names it: its file, or through the data
    // server in client/server mode.
    std::string DataName() const { return TDM::DatabaseName(SysDef.HostName, SysDef.DataDir, "rarev.uvu"); }
    std::string Value(const std::string& Sql) const { return test::QueryOnDatabase(DataName(), Sql); }
    void Exec(const std::string& Sql) const { test::ExecOnDatabase(DataName(), Sql); }

    test::SavedGlobals globals_;
    ScopedService<uAccFunction::IIBErrorEnding> ending_{std::make_unique<test::RecordingEnding>()};
    ScopedService<TScriptClock> clock_{std::make_unique<FixedScriptClock>()};
    ScopedScriptedUi ui_;
    QTemporaryDir tmp_;
    std::string root_;
    std::unique_ptr<TDM> dm_;
};

} // namespace zr::dbupdate::chain
