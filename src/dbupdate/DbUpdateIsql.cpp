#include "dbupdate/DbUpdateIsql.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "platform/worker.h"

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>


namespace zr::dbupdate {

namespace {

constexpr const char* kErrLogBase = "ErrDataup";

std::string JoinCrLf(const std::vector<std::string>& Lines) {
    std::string Out;
    for (const std::string& Line : Lines)
        Out += Line + "\r\n";
    return Out;
}

std::string ErrLogPath(const char* Extension) {
    return paths::joinPath(SysDef.LogFolder, std::string(kErrLogBase) + Extension);
}

void RemoveFile(const std::string& Path) {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
}

// Starts isql on the script and waits for its end off the window thread. False when it could not be
// started. The tool dies with the program: a killed run must not go on writing a database that the
// recovery restores. "-bail" stops the script at its first failing statement; isql then rolls back
// what was not committed yet, so nothing after the failure (the version record least of all) is kept.
bool RunIsql(const std::string& Script, const std::string& Log) {
    return RunOnWorker([&] {
        QProcess Tool;
        PrepareHiddenTool(Tool, fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
        Tool.setStandardOutputFile(QProcess::nullDevice());
        Tool.start(QString::fromStdString(fb::isqlPath()),
                   {QStringLiteral("-i"), QString::fromStdString(Script), QStringLiteral("-e"), QStringLiteral("-m"),
                    QStringLiteral("-bail"), QStringLiteral("-o"), QString::fromStdString(Log)});
        if (!Tool.waitForStarted(-1))
            return false;
        Tool.waitForFinished(-1);
        return true;
    });
}

// The version record is always the script's last statement, so that a script cut off or stopped
// anywhere before it never claims the step's version.
void AddVersionAndCommit(TUpdateScript& Script, const TStepFrame& S) {
    Script.AddVersionRecord(S.Major, S.Minor1, S.Minor2, S.Memo, S.TwoLineVersion);
    Script.Add("COMMIT;");
}

// The version record in the transaction of a step's post-processing, after its work: the version moves
// together with the last of the step's work, or not at all.
void WriteVersionRecord(fb::Statement& Sql, const TStepFrame& S) {
    if (S.Kind == TDbKind::System)
        Sql.setSql("INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO) VALUES(:MAJOR,:MINOR1,:MINOR2,:MEMO)");
    else
        Sql.setSql("UPDATE ACCVERSION SET MAJOR=:MAJOR,MINOR1=:MINOR1,MINOR2=:MINOR2,MEMO=:MEMO WHERE REC=1");
    Sql.setInteger("MAJOR", S.Major);
    Sql.setInteger("MINOR1", S.Minor1);
    Sql.setInteger("MINOR2", S.Minor2);
    Sql.setString("MEMO", MemoText(S.Memo));
    Sql.execute();
}

// The script's version record (unless post-processing writes it), its COMMIT and EXIT; saved and run,
// then the step's post-processing and its closing work.
std::int32_t FinishAndRun(TUpdateScript& Script, const TStepFrame& S) {
    if (!S.Post)
        AddVersionAndCommit(Script, S);
    Script.Add("EXIT;");
    Script.Save();
    std::int32_t Result = ExecIsqlScript(VersionText(S.Major, S.Minor1, S.Minor2));
    if (S.Post) {
        // Work on the step's own database takes the version record into its transaction; work on the
        // other database is followed by the version record once it stands.
        const bool SameDatabase = S.PostOnDataSet == (S.Kind == TDbKind::DataSet);
        const auto Work = [&S, SameDatabase](fb::Statement& Sql) {
            S.Post(Sql);
            if (SameDatabase)
                WriteVersionRecord(Sql, S);
        };
        Result = S.PostOnDataSet ? RunDatasetPostProcessing(Result, Work) : RunPostProcessing(Result, Work);
        if (!SameDatabase) {
            const auto Version = [&S](fb::Statement& Sql) { WriteVersionRecord(Sql, S); };
            Result = S.Kind == TDbKind::DataSet ? RunDatasetPostProcessing(Result, Version)
                                                : RunPostProcessing(Result, Version);
        }
    }
    if (S.Finally)
        S.Finally();
    return Result;
}

} // namespace

bool LogShowsFailure(const std::vector<std::string>& LogLines, const std::vector<std::string>& ScriptLines) {
    if (LogLines.size() <= 2)
        return false;
    const std::set<std::string> Echoes(ScriptLines.begin(), ScriptLines.end());
    for (const std::string& Line : LogLines) {
        if (Echoes.count(Line))
            continue;
        if (Line.find("failed") != std::string::npos || Line.find("Error") != std::string::npos)
            return true;
    }
    return false;
}

void AppendErrDataupLog(const std::vector<std::string>& Lines) {
    std::error_code Ec;
    std::filesystem::create_directories(SysDef.LogFolder, Ec);
    const std::string Path = ErrLogPath(".log");
    std::ofstream Out(Path, std::ios::binary | std::ios::app);
    Out << JoinCrLf(Lines);
    Out.flush();
    if (!Out)
        throw std::runtime_error("cannot append to " + Path);
}

std::int32_t ExecIsqlScript(const std::string& VersionText) {
    std::int32_t Result = DBUP_OK;
    const std::string Script = WorkScriptPath();
    const std::string Log = WorkLogPath();
    // A log that a killed run left behind must not be judged as this run's.
    RemoveFile(Log);
    std::error_code Ec;
    std::string ScriptBytes;
    if (!std::filesystem::is_regular_file(Script, Ec) || !readWholeFile(Script, ScriptBytes)) {
        ui().messageBox(MsgDlgType::Custom, "更新ファイル(" + Script + ")が見つかりません。\r処理を中止します。", mbOK);
        return DBUP_FILE_MISSING;
    }
    if (!RunIsql(Script, Log)) {
        RemoveFile(Log);
        ui().messageBox(MsgDlgType::Custom, "ISQL.EXEが起動できません。\r処理を中止します。", mbOK);
        return DBUP_ISQL_ERROR;
    }
    std::string LogBytes;
    const bool HaveLog = readWholeFile(Log, LogBytes);
    RemoveFile(Log);
    if (!HaveLog)
        throw std::runtime_error("isql wrote no log: " + Log);
    const std::vector<std::string> LogLines = SplitScriptLines(LogBytes);
    if (LogShowsFailure(LogLines, SplitScriptLines(ScriptBytes))) {
        Result = DBUP_SCRIPT_ERROR;
        ui().messageBox(MsgDlgType::Error, "Ver " + VersionText + "のデータベース更新に失敗しました。", mbOK);
        std::filesystem::create_directories(SysDef.LogFolder, Ec);
        writeFileAtomically(ErrLogPath(".txt"), JoinCrLf(LogLines));
        AppendErrDataupLog(LogLines);
    }
    RemoveFile(Script);
    return Result;
}

std::int32_t RunEmbeddedStep(const TEmbeddedStep& Step) {
    if (Step.Pre)
        Step.Pre();
    if (Step.Gate && !Step.Gate())
        return DBUP_SCRIPT_ERROR;
    TUpdateScript Script(Step.Kind, Step.SetNames);
    for (const std::string& Statement : Step.Statements)
        Script.Add(Statement);
    return FinishAndRun(Script, Step);
}

std::int32_t RunVersionOnlyStep(TDbKind Kind, std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2) {
    TEmbeddedStep Step;
    Step.Kind = Kind;
    Step.Major = Major;
    Step.Minor1 = Minor1;
    Step.Minor2 = Minor2;
    return RunEmbeddedStep(Step);
}

std::int32_t RunFileStep(const TFileStep& Step) {
    if (Step.Pre)
        Step.Pre();
    const std::string Folder = ScriptFileFolder(Step.Major, Step.Minor1, Step.Minor2);
    TUpdateScript Script(Step.Kind, Step.SetNames);
    for (const std::string& Statement : Step.Before)
        Script.Add(Statement);
    for (const std::string& File : Step.Files) {
        const std::string Path = paths::joinPath(Folder, File);
        std::error_code Ec;
        if (!std::filesystem::exists(Path, Ec)) {
            if (Step.MissingStops) {
                NoteScriptFileProblem(Folder, File);
                return DBUP_FILE_MISSING;
            }
            continue;
        }
        if (Step.Wanted && !Step.Wanted(File))
            continue;
        if (!Script.AddScriptFile(Path))
            throw std::runtime_error(NoteScriptFileProblem(Folder, File));
    }
    for (const std::string& Statement : Step.After)
        Script.Add(Statement);
    return FinishAndRun(Script, Step);
}

std::int32_t RunPostProcessing(std::int32_t Result, const std::function<void(fb::Statement&)>& Work) {
    if (Result != DBUP_OK)
        return Result;
    if (!DM->fnAccDefConnected(SysDef.HostName, 1))
        return DBUP_POST_ERROR;
    try {
        fb::Statement Sql(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        fb::inTransaction(DM->IBTransactionDEF, Sql, [&] { Work(Sql); });
    } catch (const std::exception&) {
        Result = DBUP_POST_ERROR;
    }
    DM->IBDatabaseDEF.disconnect();
    return Result;
}

std::int32_t RunDatasetPostProcessing(std::int32_t Result, const std::function<void(fb::Statement&)>& Work) {
    if (Result != DBUP_OK)
        return Result;
    if (!DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        return DBUP_POST_ERROR;
    try {
        fb::Statement Sql(DM->IBDatabaseDAT, DM->IBTransactionDAT);
        fb::inTransaction(DM->IBTransactionDAT, Sql, [&] { Work(Sql); });
    } catch (const std::exception&) {
        Result = DBUP_POST_ERROR;
    }
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    return Result;
}

} // namespace zr::dbupdate
