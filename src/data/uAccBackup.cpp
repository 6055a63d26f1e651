// TDM: backup, restore and validation of a database through the engine's services or the
// command-line backup tool.
#include "data/uAccDM.h"

#include "data/uAccBackup.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccDataSetSwap.h"
#include "data/uBunsanAddIntent.h"
#include "data/uCatalogueRowIntent.h"
#include "data/uAccFunction.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccIBError.h"
#include "data/uAccLimbo.h"
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"
#include "data/uDbUpdateRun.h"
#include "data/uOldWorkNames.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/errno_text.h"
#include "platform/fb/environment.h"
#include "platform/fb/error.h"
#include "platform/fb/services.h"
#include "platform/fb/transaction.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/worker.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

namespace zr {

namespace {

// The services of this computer are the in-process engine's; any other protocol names the server.
std::string serviceHost(std::int32_t Protocol, const std::string& ServerName) {
    return Protocol == ProtocolLocal ? std::string() : ServerName;
}

// Failures that say the check could not run at all, not that the database is damaged: the file is
// not there or cannot be opened, the connection parameters or the server are wrong or unreachable, or
// another process holds the database (validation needs it alone).
bool validationCouldNotRun(const fb::FbError& e) {
    static const int kCodes[] = {
        fb::code::badDpbContent, fb::code::ioError,     fb::code::networkError, fb::code::unavailable,
        fb::code::loginFailed,   fb::code::lockTimeout, fb::code::lockConflict, 335544453 /* object in use */,
        335544528 /* database shut down */,
    };
    for (int c : kCodes)
        if (e.has(c))
            return true;
    return false;
}

int renameFile(const std::string& from, const std::string& to) {
    if (auto* rename = Service<uAccBackup::IBackupRename>::find())
        return rename->Rename(from.c_str(), to.c_str());
    return uAccBackup::TStdRename().Rename(from.c_str(), to.c_str());
}

using paths::joinPath;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A restored data set is opened once (the connection reports its own failure) and loses the operation
// history it brought along.
bool openRestored(TDM& dm, const std::string& host, const std::string& folder) {
    if (!dm.fnAccDatConnected(host, folder, 0))
        return false;
    dm.DeleteOpInf();
    return true;
}

// "vqacc.fbk" with the extension ".fb_": the name a backup has until it is complete.
std::string temporaryBackupName() {
    return std::filesystem::path(BackupFileName).replace_extension(".fb_").string();
}

bool syncFolder(const std::string& folder);

bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies a file's bytes into a new file; 0, or the errno of the read or write that failed (the
// library's copy reports a full disk as an input/output error).
int copyBytes(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    static thread_local char buffer[1 << 16];
    for (ssize_t n; error == 0 && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t done = 0; error == 0 && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
    }
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    return error;
}

// Puts a finished local backup in place: flushed to disk, then renamed over the previous one, so that
// at every instant one complete backup exists under the final name, and the folder flushed so that the
// new name survives a power loss. Across file systems the bytes are copied to a sibling of the target
// first. An error leaves the previous backup as it was. A replaced backup keeps its permissions, as
// every file the program replaces does; a new one gets the database's (it holds the same books).
// Answers 0, or the errno of the step that failed (a full disk: ENOSPC).
int replaceLocalFile(const std::string& source, const std::string& target, const std::string& database) {
    const auto failed = [] { return errno ? errno : EIO; };
    struct stat db {};
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 && ::stat(database.c_str(), &db) == 0 &&
        ::chmod(source.c_str(), db.st_mode & 0666) != 0)
        return failed();
    errno = 0;
    if (!syncFile(source) || !keepPermissions(target, source))
        return failed();
    if (renameFile(source, target) == 0) {
        syncFolder(folderOf(target));
        return 0;
    }
    if (errno != EXDEV)
        return failed();
    const std::string sibling = target + ".part";
    std::error_code ec;
    std::filesystem::remove(sibling, ec);
    const int copyError = copyBytes(source, sibling);
    if (copyError || !keepPermissions(source, sibling) || !syncFile(sibling) || renameFile(sibling, target) != 0) {
        const int error = copyError ? copyError : failed();
        std::filesystem::remove(sibling, ec);
        return error;
    }
    syncFolder(folderOf(target));
    std::filesystem::remove(source, ec);
    return 0;
}

constexpr int kBackupSpaceExhausted = 336331022;   // the backup's "free disk space exhausted"

// The product's words for a backup that stopped at a full disk, before the engine's or the tool's own.
std::runtime_error diskFull(const std::string& detail) {
    return std::runtime_error(ErrnoText(ENOSPC) + "\r" + detail);
}

// The services run quiet: their verbose output costs the engine about a third of a backup's time.
// A failure comes back as the service's status; a restore that stops early without one (a backup cut
// short) leaves its new database shut down, which the probe of that database refuses.
fb::BackupOptions quietBackup() {
    fb::BackupOptions o;
    o.verbose = false;
    return o;
}

// The folder's entry of a file renamed into it is on disk only when the folder is flushed as well.
bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The backup tool's report: in the process's own work folder, where no other user's file of the same
// name can stand in its way or be shown as this run's report.
std::string gbakReportFile() { return joinPath(paths::privateWorkDir(), "gbak.log"); }

const char kBackupFailed[] = "データベースのバックアップに失敗しました。";
const char kRestoreFailed[] = "データベースのリストアに失敗しました。";
const char kMoveFailed[] = "データベースバックアップファイルのMoveに失敗しました。";
const char kAsideKept[] = "前回の復元処理で退避したデータベースが残っています。\r";
const char kRestoredUnusable[] = "復元したデータベースを開くことが出来ませんでした。";
const char kInUse[] = "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。";
const char kSaveInUse[] = "このデータは他のオペレータが使用中です。";
const char kSwapFailed[] = "復元したデータベースを置き換えることが出来ませんでした。";

std::string readReport(const std::string& path, bool& exists) {
    QFile f(QString::fromStdString(path));
    exists = f.open(QIODevice::ReadOnly);
    if (!exists)
        return {};
    // The tool writes in the system's own encoding (UTF-8 here).
    return f.readAll().toStdString();
}

// The last lines a tool wrote to its output: where it says why it stopped when it could not even
// write its report (a full disk).
class ToolOutput {
public:
    void add(const QByteArray& bytes) {
        pending_ += bytes.toStdString();
        for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
            keep(pending_.substr(0, nl));
        if (pending_.size() > kMaxLine)   // a line without end is cut, not held whole
            pending_.erase(0, pending_.size() - kMaxLine);
    }
    std::string lastLines() {
        keep(pending_);
        pending_.clear();
        std::string text;
        for (const auto& l : lines_)
            text += "\r" + l;
        return text;
    }

private:
    static constexpr std::size_t kMaxLines = 10, kMaxLine = 1000;
    void keep(std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            return;
        lines_.push_back(line.substr(0, kMaxLine));
        if (lines_.size() > kMaxLines)
            lines_.pop_front();
    }
    std::string pending_;
    std::deque<std::string> lines_;
};

const char kNextVolumePrompt[] = "Press return to reopen that file";

// How a run of gbak ended, as its worker saw it.
struct ToolEnd {
    bool started = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    std::string error;
};

// Runs gbak hidden with the credentials in its environment, on a worker while the window keeps
// painting, and raises startFailure when it cannot start, failure and its report when it did not finish
// cleanly: "ERROR" in the report, a missing report, a crash or a non-zero exit status. The tool's own
// last output lines follow the report, so that the cause reaches the operator.
void runGbak(const QStringList& arguments, const std::string& report, const std::string& startFailure,
             const std::string& failure) {
    ToolOutput output;
    const ToolEnd ended = RunOnWorker([&] {
        ToolEnd e;
        QProcess tool;
        PrepareHiddenTool(tool, fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
        tool.start(QString::fromStdString(fb::gbakPath()), arguments);
        if (!tool.waitForStarted(30000))
            return e;
        e.started = true;
        // Read as it comes, so that the pipe never fills.
        while (tool.state() != QProcess::NotRunning) {
            tool.waitForReadyRead(-1);
            output.add(tool.readAll());
        }
        output.add(tool.readAll());
        e.status = tool.exitStatus();
        e.code = tool.exitCode();
        e.error = tool.errorString().toStdString();
        return e;
    });
    if (!ended.started)
        throw std::runtime_error(startFailure);
    bool reportExists = false;
    const std::string text = readReport(report, reportExists);
    const std::string said = output.lastLines();
    // Out of room, the tool asks for another volume; the operator hears why, not the question.
    if (said.find(kNextVolumePrompt) != std::string::npos && ended.code != 0)
        throw std::runtime_error(failure + ErrnoText(ENOSPC));
    if (text.find("ERROR") != std::string::npos)
        throw std::runtime_error(failure + text + said);
    if (ended.status != QProcess::NormalExit)
        throw std::runtime_error(failure + text + "gbak: " + ended.error + said);
    if (ended.code != 0)
        throw std::runtime_error(failure + text + "gbak: exit code " + std::to_string(ended.code) + said);
    if (!reportExists)
        throw std::runtime_error(failure + "gbak.log: " + report + said);
}

const char kBackupDamaged[] = "バックアップファイルが破損している可能性があります。\r";

// How a run of the tool as a child process ended: clean is a normal exit with status 0 and nothing the
// tool did not recognise; said holds its last words.
struct ChildToolRun {
    bool started = false;
    bool clean = false;
    std::string said;
    std::string startError;
};

// Runs gbak hidden as a child process on a worker while the window keeps painting; whatever the child
// meets in the backup, this process goes on.
ChildToolRun runToolChild(const QStringList& arguments) {
    return RunOnWorker([&] {
        ChildToolRun run;
        QProcess tool;
        PrepareHiddenTool(tool, fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
        tool.start(QString::fromStdString(fb::gbakPath()), arguments);
        run.started = tool.waitForStarted(30000);
        QByteArray out;
        while (run.started && tool.state() != QProcess::NotRunning) {
            tool.waitForReadyRead(-1);
            out += tool.readAll();
        }
        out += tool.readAll();
        run.said = out.right(2000).toStdString();
        run.startError = tool.errorString().toStdString();
        run.clean = run.started && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 &&
                    run.said.find("do not recognize") == std::string::npos;
        return run;
    });
}

// The restore of this computer's engine as a child process of the tool on the program's engine root,
// into the new database's work name: a backup damaged so that the engine's restore crashes ends only
// the child, and the restore is its own proof, one reading of the backup. False when the tool did not
// start (the caller restores in this process, as it did before there was a proof); a failed restore
// raises the damage named, or a full disk.
bool restoreInChild(const std::string& backup, const std::string& fresh, bool activeIndexes) {
    QStringList arguments{"-rep", "-bu", "4096", "-p", "16384"};
    if (!activeIndexes)
        arguments << "-i";
    arguments << QString::fromStdString(backup) << QString::fromStdString(fresh);
    const ChildToolRun run = runToolChild(arguments);
    if (!run.started) {
        qCWarning(lcData(), "restore in this process, the tool did not start: %s", run.startError.c_str());
        return false;
    }
    if (run.clean)
        return true;
    qCWarning(lcData(), "restore refused, the backup failed in the tool: %s", backup.c_str());
    if (run.said.find("No space left on device") != std::string::npos)
        throw diskFull(run.said);
    throw std::runtime_error(kBackupDamaged + run.said);
}

} // namespace

namespace uAccBackup {
int TStdRename::Rename(const char* from, const char* to) { return std::rename(from, to); }

// A restore service reads the whole backup inside its own process (the server's, or this program's for
// the in-process engine), and the tool restoring through a server hands the server what it read; some
// damaged backups end the server's process either way. A trial that crashes, fails or meets parts it
// does not recognise finds the backup damaged. A sound restore without verbose output says nothing.
std::string BackupDamage(const std::string& Backup) {
    const std::string trial = joinPath(paths::privateWorkDir(), "trial-restore.fdb");
    std::error_code ec;
    std::filesystem::remove(trial, ec);
    const ChildToolRun run =
        runToolChild({"-c", "-m", "-bu", "256", QString::fromStdString(Backup), QString::fromStdString(trial)});
    std::filesystem::remove(trial, ec);
    if (!run.started) {
        // No tool, no proof: the restore goes on as it always did rather than refuse a sound backup.
        qCWarning(lcData(), "backup not proved, the tool did not start: %s", run.startError.c_str());
        return {};
    }
    if (run.clean)
        return {};
    qCWarning(lcData(), "backup refused as damaged: %s", Backup.c_str());
    return kBackupDamaged + run.said;
}
} // namespace uAccBackup

TValidateResult TDM::ValidateFDB(std::int32_t Protocol, const std::string& ServerName,
                                 const std::string& DatabaseFile) {
    const bool wasOpen = IBDatabaseDAT.connected();
    if (wasOpen)
        IBDatabaseDAT.disconnect();

    TValidateResult result = TValidateResult::Sound;
    try {
        fb::Services svc(serviceHost(Protocol, ServerName), SysDef.DbUser, SysDef.DbPassword);
        fb::ValidateOptions options;
        options.full = true;
        options.ignoreChecksum = true;
        // In place, not in a worker's wait: the check sits between an operator's keys (F2, then the
        // target row), and what is typed meanwhile must act after it, not be dropped as a wait drops it.
        svc.validate(DatabaseFile, options, [&](const std::string& line) {
            // A sound database gives no output; any report line is a finding.
            if (line.find_first_not_of(" \t\r\n") != std::string::npos)
                result = TValidateResult::Damaged;
        });
    } catch (const fb::FbError& e) {
        result = validationCouldNotRun(e) ? TValidateResult::Unknown : TValidateResult::Damaged;
    } catch (const std::exception&) {
        result = TValidateResult::Damaged;
    }

    // The data set that was open is open again afterwards, also when the check failed.
    if (wasOpen) {
        try {
            IBDatabaseDAT.connect();
        } catch (const std::exception& e) {
            qCWarning(lcData(), "data set not reopened after validation: %s", e.what());
        }
    }
    return result;
}

bool TDM::BackupFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                    const std::string& BackupFile, bool Direct,
                    const std::function<bool(const std::string& file)>& Complete) {
    // A data set that another process restores, receives or saves is not saved meanwhile; the work
    // files beside it are that process's own.
    const byte location = Protocol == ProtocolLocal ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
    const auto owner = TDataSetWrite::Take(location, DatabaseFile);
    if (!owner) {
        uAccFunction::ReportError(std::runtime_error(kSaveInUse), "TDM.BackupFDB", kBackupFailed, true);
        return false;
    }
    std::string target = Direct ? BackupFile : joinPath(folderOf(DatabaseFile), temporaryBackupName());
    // File names differ by case here: a backup named like the temporary file but for case is a file of
    // its own and is moved into place like any other.
    bool moveAfterwards = !Direct && target != BackupFile;
    try {
        if (Direct && Protocol != ProtocolLocal) {
            // The server would write over an older backup in place and lose it if the run fails; it
            // writes beside it instead, and the new file takes the name only when it is complete. On
            // the server the move is a copy, so it is made only when there is an older file to keep.
            // The whole name is kept in the sibling's, so that two targets never share one.
            const std::string sibling = BackupFile + ".fb_";
            if (ConnectMode == cmStandAlone || FExist(BackupFile, ConnectMode)) {
                target = sibling;
                moveAfterwards = true;
            }
        }
        if (moveAfterwards) {
            // A half-written file of a run that was cut off is no backup.
            if (FExist(target, ConnectMode))
                FDel(target, ConnectMode, false);
        }
        fb::Services svc(serviceHost(Protocol, ServerName), SysDef.DbUser, SysDef.DbPassword);
        try {
            RunOnWorker([&] { svc.backup(DatabaseFile, target, quietBackup()); });
        } catch (const fb::FbError& e) {
            if (e.osError() == ENOSPC || e.has(kBackupSpaceExhausted))
                throw diskFull(e.message());
            throw;
        }
        if (moveAfterwards) {
            // The previous backup goes only when the new one has taken its name.
            if (ConnectMode == cmStandAlone) {
                if (Complete && !Complete(target)) {
                    FDel(target, ConnectMode, false);
                    return false;
                }
                if (const int error = replaceLocalFile(target, BackupFile, DatabaseFile))
                    throw std::runtime_error(std::string(kMoveFailed) + "\r" + ErrnoText(error));
            } else if (!FCopy(target, BackupFile, ConnectMode)) {
                throw std::runtime_error(kMoveFailed);
            } else {
                FDel(target, ConnectMode, false);
            }
        }
        return true;
    } catch (const std::exception& e) {
        // The work file of a backup that failed is no backup, and may hold what the disk had room for.
        if (moveAfterwards && target != BackupFile) {
            try {
                if (FExist(target, ConnectMode))
                    FDel(target, ConnectMode, false);
            } catch (const std::exception& removal) {
                logPassedOver(lcData(), "work file of a failed backup", removal);
            }
        }
        uAccFunction::ReportError(e, "TDM.BackupFDB", kBackupFailed, true);
    }
    return false;
}

int TDM::probeDatabase(byte Location, const std::string& Host, const std::string& File) {
    if (!FExist(File, Location)) {
        qCDebug(lcData(), "probe %s: no such file", File.c_str());
        return 0;
    }
    try {
        fb::Database db;
        connectDatabase(db, Host.empty() ? File : Host + ":" + File);
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        // A restore brings its database online only when it has finished: one still shut down is a
        // restore that stopped half-way.
        const auto [tables, shutdown] = fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0), "
                      "MON$SHUTDOWN_MODE FROM MON$DATABASE");
            st.open();
            const std::int64_t n = st.eof() ? 0 : st.field(0u).asInt64();
            const std::int64_t mode = st.eof() ? 0 : st.field(1u).asInt64();
            st.close();
            return std::pair{n, mode};
        });
        qCDebug(lcData(), "probe %s: %lld tables, shutdown mode %lld", File.c_str(), static_cast<long long>(tables),
                static_cast<long long>(shutdown));
        return tables > 0 && shutdown == 0 ? 1 : 0;
    } catch (const fb::FbError& e) {
        static const int kCouldNotLook[] = {fb::code::networkError, fb::code::netReadError, fb::code::unavailable,
                                            fb::code::loginFailed,  fb::code::lockTimeout,  fb::code::lockConflict,
                                            335544453 /* object in use */};
        for (int c : kCouldNotLook)
            if (e.has(c))
                return -1;
        logPassedOver(lcData(), "probe of a database", e);
        return 0;
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "probe of a database", e);
        return 0;
    }
}

bool TDM::IsDataSetDatabase(const std::string& Host, const std::string& File) {
    fb::Database db;
    connectDatabase(db, Host.empty() ? File : Host + ":" + File);
    fb::Transaction tx(db);
    fb::Statement st(db, tx);
    // The company, version, settings and history tables: in the oldest data set as in today's.
    return fb::inTransaction(tx, st, [&] {
        st.setSql("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                  "('ACCDEF1', 'ACCVERSION', 'ACCREG', 'OPINF') AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        st.open();
        const std::int64_t n = st.eof() ? 0 : st.field(0u).asInt64();
        st.close();
        return n == 4;
    });
}

std::string TDM::RestoreWorkName(const std::string& DatabaseFile) {
    return dataswap::OwnerWorkName(DatabaseFile, dataswap::WorkKind::New);
}

std::string TDM::ReceiveKeptName(const std::string& File) {
    return dataswap::OwnerWorkName(File, dataswap::WorkKind::Old, dataswap::kOwnerKept);
}

bool TDM::RecoverRestore(byte Location, const std::string& Host, const std::string& DatabaseFile) {
    // An earlier version's copy aside that has to stay is never restored over.
    if (!SettleOldRestoreNames(Location, Host, DatabaseFile))
        return false;
    return SettleRestore(Location, Host, DatabaseFile, RestoreWorkName(DatabaseFile), {});
}

bool TDM::SettleRestore(byte Location, const std::string& Host, const std::string& DatabaseFile,
                        const std::string& fresh, const std::string& aside) {
    // The work files of a restore that is still running are its own.
    const auto owner = TDataSetWrite::Take(Location, DatabaseFile);
    if (!owner) {
        qCDebug(lcData(), "restore of %s still running elsewhere: its files stay", DatabaseFile.c_str());
        return false;
    }
    if (Location == cmStandAlone) {
        uAccFunction::RemoveDeadCopyLeftovers(folderOf(DatabaseFile));
        // The work file of a backup that was cut off is no backup.
        ::unlink(joinPath(folderOf(DatabaseFile), temporaryBackupName()).c_str());
    }
    auto remove = [&](const std::string& path) {
        if (Location == cmStandAlone)
            return ::unlink(path.c_str()) == 0 || errno == ENOENT;
        return FDel(path, Location, false);
    };
    // A new database that never took its place is never the data set.
    if (FExist(fresh, Location))
        remove(fresh);
    if (aside.empty() || !FExist(aside, Location))
        return true;
    const int now = probeDatabase(Location, Host, DatabaseFile);
    if (now == 1)
        return remove(aside);   // the swap went through; the old database aside is no longer needed
    if (now == 0 && probeDatabase(Location, Host, aside) == 1) {
        qCWarning(lcData(), "database put back from the copy kept aside: %s", DatabaseFile.c_str());
        if (Location == cmStandAlone)
            return renameFile(aside, DatabaseFile) == 0 && syncFolder(folderOf(DatabaseFile));
        return FCopy(aside, DatabaseFile, Location) && FDel(aside, Location, false);
    }
    // Neither is known to be sound: the copy aside stays for the operator.
    qCWarning(lcData(), "copy of a database kept aside left in place: %s", aside.c_str());
    return false;
}

bool TDM::RecoverReceive(byte Location, const std::string& Host, const std::string& Folder) {
    // An earlier version's kept copy that has to stay is never kept over.
    if (!SettleOldReceiveNames(Location, Host, Folder))
        return false;
    return SettleReceive(Location, Host, Folder, ReceiveKeptName(joinPath(Folder, DataDbFileName)),
                         ReceiveKeptName(joinPath(Folder, StatusIniFileName)));
}

bool TDM::SettleReceive(byte Location, const std::string& Host, const std::string& Folder, const std::string& kept,
                        const std::string& keptStatus) {
    const std::string database = joinPath(Folder, DataDbFileName);
    // Status files are kept on this computer only (stand-alone).
    const std::string status = joinPath(Folder, StatusIniFileName);
    // The copies of a receive that is still running are its own.
    const auto owner = TDataSetWrite::Take(Location, database);
    if (!owner) {
        qCDebug(lcData(), "receive of %s still running elsewhere: its copies stay", Folder.c_str());
        return false;
    }
    const bool statusKept = Location == cmStandAlone && FExist(keptStatus, cmStandAlone);
    if (!FExist(kept, Location)) {
        if (statusKept)
            ::unlink(keptStatus.c_str());
        return true;
    }
    // Someone on the data set works with what is there: nothing is put back under them.
    if (othersAttached(Location, Host, database)) {
        qCWarning(lcData(), "data set in use, kept copy of a receive left in place: %s", kept.c_str());
        return false;
    }
    if (probeDatabase(Location, Host, kept) != 1) {
        qCWarning(lcData(), "kept copy of a received data set does not open, left in place: %s", kept.c_str());
        return false;
    }
    qCWarning(lcData(), "data set put back from the copy a cut-off receive kept: %s", database.c_str());
    if (statusKept && renameFile(keptStatus, status) != 0)
        return false;
    if (Location == cmStandAlone)
        return renameFile(kept, database) == 0 && syncFolder(Folder);
    return FCopy(kept, database, Location) && FDel(kept, Location, false);
}

void TDM::restoreBeside(byte Location, const std::string& Host, const std::string& DatabaseFile,
                        const std::function<void(const std::string& fresh)>& restoreInto,
                        const TPrepareRestored& Prepare) {
    const std::string fresh = RestoreWorkName(DatabaseFile);
    // One restore of a database at a time; this one owns it until it has ended.
    const auto owner = TDataSetWrite::Take(Location, DatabaseFile);
    if (!owner)
        throw std::runtime_error(kInUse);
    // The file checks and the swap on a server share one connection to the system database.
    TSystemDatabaseHold heldDef(*this, DatabaseFile);
    // What an earlier run left is settled first; a copy aside that has to stay is never overwritten.
    if (std::string aside; !SettleOldRestoreNames(Location, Host, DatabaseFile, &aside))
        throw std::runtime_error(kAsideKept + aside);
    if (!SettleRestore(Location, Host, DatabaseFile, fresh, {}))
        throw std::runtime_error(kInUse);
    // On this computer the checks of the new and the old database need nothing of the window thread,
    // which keeps painting meanwhile (a server's file checks go through the data module's connection).
    const auto offWindow = [&](const auto& check) { return Location == cmStandAlone ? RunOnWorker(check) : check(); };
    try {
        restoreInto(fresh);
        if (offWindow([&] { return probeDatabase(Location, Host, fresh); }) != 1)
            throw std::runtime_error(kRestoredUnusable);
        // What the caller has to change in the new data set is in it before it is the data set.
        if (Prepare)
            Prepare(Host, fresh);
        if (offWindow([&] { return othersAttached(Location, Host, DatabaseFile); }))
            throw std::runtime_error(kInUse);
        if (Location == cmStandAlone) {
            // The replaced database's permissions are the data set's; the new one takes them over.
            const bool swapped = RunOnWorker([&] {
                if (!syncFile(fresh) || !keepPermissions(DatabaseFile, fresh) || renameFile(fresh, DatabaseFile) != 0)
                    return false;
                syncFolder(folderOf(DatabaseFile));
                return true;
            });
            if (!swapped)
                throw std::runtime_error(kSwapFailed);
        } else {
            // The server renames the new database over the old one: at every instant the database is
            // the old one or the new one whole, so nothing of it is copied aside or over.
            if ((Location != cmClientServer && Location != cmTerminalServer) ||
                !ServerFileOperation("FRename", fresh, DatabaseFile))
                throw std::runtime_error(kSwapFailed);
        }
    } catch (...) {
        try {
            SettleRestore(Location, Host, DatabaseFile, fresh, {});
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "tidying after a failed restore", e);
        }
        throw;
    }
}

bool TDM::othersAttached(byte Location, const std::string& Host, const std::string& File) {
    if (!FExist(File, Location))
        return false;
    try {
        fb::Database db;
        connectDatabase(db, Host.empty() ? File : Host + ":" + File);
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        return fb::inTransaction(tx, st, [&] { return countOtherAttachments(st, Host) > 0; });
    } catch (const std::exception& e) {
        // The database that is replaced need not open (that is what a restore mends).
        logPassedOver(lcData(), "attachments of the database to be replaced", e);
        return false;
    }
}

namespace {

bool endsWithNoCase(const std::string& name, const std::string& end) {
    if (name.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - end.size() + i])) !=
            std::tolower(static_cast<unsigned char>(end[i])))
            return false;
    return true;
}

// The files of a data set's folder that are written under a temporary name and renamed: its status file
// and its intent files; what a cut-off write of one left goes unless a living writer holds it.
void removeDataSetInterruptedWrites(const std::string& Folder) {
    removeInterruptedWritesIn(Folder, [](const std::string& name) {
        return name == StatusIniFileName || (name.size() > 1 && name[0] == '.' && endsWithNoCase(name, ".intent"));
    });
}

} // namespace

void TDM::settleRestoreAndReceive(byte Location, const std::string& Host, const std::string& Folder) {
    const std::string database = joinPath(Folder, DataDbFileName);
    SettleRestore(Location, Host, database, RestoreWorkName(database), {});
    SettleReceive(Location, Host, Folder, ReceiveKeptName(database), ReceiveKeptName(joinPath(Folder, StatusIniFileName)));
}

bool TDM::settleDeadWorkDir(const std::string& Folder) {
    std::string serverWork;
    if (!readWholeFile(joinPath(Folder, ServerWorkNote), serverWork))
        return true;
    while (!serverWork.empty() && (serverWork.back() == '\n' || serverWork.back() == '\r'))
        serverWork.pop_back();
    if (serverWork.empty())
        return true;
    if (ConnectMode != cmStandAlone) {
        const auto location = static_cast<byte>(ConnectMode);
        if (!DExist(serverWork, location) || RmDir(serverWork, location, false))
            return true;
    }
    // The server is out of reach (before the login, or it failed): the copies of the books here go now,
    // the note and the lock stay for the start that reaches the server.
    const std::string owner = paths::workDirOwnerFileName();
    std::error_code ec;
    std::vector<std::filesystem::path> others;
    for (const auto& e : std::filesystem::directory_iterator(Folder, ec))
        if (const std::string name = e.path().filename().string(); name != ServerWorkNote && name != owner)
            others.push_back(e.path());
    for (const auto& path : others) {
        std::error_code ignore;
        std::filesystem::remove_all(path, ignore);
    }
    return false;
}

void TDM::settleServerRestores(fb::Database& Def) {
    const auto location = static_cast<byte>(ConnectMode);
    const std::string sysDb = joinPath(SysDef.SysDir, SysDbFileName);
    try {
        SettleRestore(location, SysDef.HostName, sysDb, RestoreWorkName(sysDb), {});
        std::set<std::string> folders, members;
        for (const char* sql : {"SELECT DISTINCT PASNAME FROM DATALIST", "SELECT DISTINCT PASNAME FROM DATALIST_EX"})
            ReadCatalogueFolders(Def, sql, "server catalogue read for the restore recovery", folders);
        ReadCatalogueFolders(Def, "SELECT DISTINCT PASNAME FROM CHILD_DATALIST",
                             "server member rows read for the restore recovery", members, folders);
        for (const auto& folder : folders)
            settleRestoreAndReceive(location, SysDef.HostName, folder);
        for (const auto& folder : members)
            settleRestoreAndReceive(location, SysDef.HostName, folder);
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "restore recovery on the server after the login", e);
    }
}

void TDM::RecoverRestores() {
    // The work folders of programs that were killed hold unencrypted copies of the books, and so may
    // their work folders on the server: those go first, and a local folder whose server folder could
    // not go stays to name it at a later start.
    paths::removeDeadWorkDirs([this](const std::string& Folder) { return settleDeadWorkDir(Folder); });
    // Settings files of the data root and its "ini" folder written when a kill came: their temporary
    // files go (a write under way in another instance holds its own and stays).
    for (const std::string& folder : {SysDef.DataRoot, SysDef.IniFolder})
        removeInterruptedWritesIn(folder, [](const std::string& name) { return endsWithNoCase(name, ".ini"); });
    // What an earlier version of the program left under its own work names, before anything opens the
    // databases and before the current names are settled.
    try {
        SettleOldWorkNames();
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "work files of an earlier version", e);
    }
    // On a server every file check below is a call into the system database: one connection serves
    // them all instead of a connection of its own per check (two or more per data set).
    TSystemDatabaseHold heldDef(*this);
    RecoverLimboTransactions();   // commits over two databases cut off: settled before anything opens them
    const auto location = static_cast<byte>(ConnectMode);
    const std::string host = ConnectMode == cmStandAlone ? std::string() : SysDef.HostName;
    const std::string sysDb = joinPath(SysDef.SysDir, SysDbFileName);
    try {
        // The system database first: the catalogue of the data sets is read from it. On this computer
        // it can be mended before it is opened; on a server its own procedures do the file work, so a
        // server that does not answer is left to the login to report.
        if (ConnectMode == cmStandAlone)
            SettleRestore(location, host, sysDb, RestoreWorkName(sysDb), {});
        fb::Database def;
        try {
            connectDatabase(def, DatabaseName(SysDef.HostName, SysDef.SysDir, SysDbFileName));
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "system database for the restore recovery", e);
            return;
        }
        if (ConnectMode != cmStandAlone)
            SettleRestore(location, host, sysDb, RestoreWorkName(sysDb), {});
        std::set<std::string> folders;
        if (ConnectMode == cmStandAlone) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(SysDef.SysDir, ec))
                if (e.is_directory(ec))
                    folders.insert(e.path().string());
        }
        // The data path's catalogue and that of the other data places; an older system database
        // without the second still gives the first.
        for (const char* sql : {"SELECT DISTINCT PASNAME FROM DATALIST", "SELECT DISTINCT PASNAME FROM DATALIST_EX"})
            ReadCatalogueFolders(def, sql, "catalogue read for the restore recovery", folders);
        // A restore or receive of a distributed member works in the member's folder, which only its member
        // row names: what one cut off left there is settled as beside a main data set.
        std::set<std::string> members;
        ReadCatalogueFolders(def, "SELECT DISTINCT PASNAME FROM CHILD_DATALIST", "member rows read for the restore recovery",
                             members, folders);
        if (ConnectMode == cmStandAlone) {
            // A swap's work names stand beside its target: in the data path, and in every other folder
            // that holds a data set of the catalogue. What a living worker holds is its own.
            std::set<std::string> parents{SysDef.SysDir};
            for (const auto& folder : folders)
                if (const std::string parent = std::filesystem::path(folder).parent_path().string(); !parent.empty())
                    parents.insert(parent);
            for (const auto& parent : parents)
                dataswap::SettleFolder(parent, [&parent](const std::string& Target) {
                    return TDataSetWrite::Take(cmStandAlone, joinPath(joinPath(parent, Target), DataDbFileName)) != nullptr;
                });
        }
        std::vector<std::string> known{sysDb};   // the databases an update run may have been cut off in
        for (const auto& folder : folders) {
            if (dataswap::ParseWorkName(std::filesystem::path(folder).filename().string()))
                continue;   // settled with the data path above
            known.push_back(joinPath(folder, DataDbFileName));
            settleRestoreAndReceive(location, host, folder);
            if (ConnectMode == cmStandAlone)
                settleDataSetFolder(folder, def);
        }
        // The rest of a member's folder (swap names, intents, states) is settled with its main data set's.
        for (const auto& folder : members) {
            known.push_back(joinPath(folder, DataDbFileName));
            settleRestoreAndReceive(location, host, folder);
        }
        if (ConnectMode != cmStandAlone)
            settleServerRows(def);
        def.disconnect();
        heldDef.release();   // the update run's recovery may put another system database in place
        RecoverDbUpdateRuns(known);  // update runs cut off: their databases back as they were before the run
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "restore recovery at start-up", e);
    }
}

std::string TDM::companyOf(const std::string& Host, const std::string& File) {
    try {
        fb::Database db;
        connectDatabase(db, Host.empty() ? File : Host + ":" + File);
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        return fb::inTransaction(tx, st, [&] {
            st.setSql("SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
            st.open();
            std::string name = st.eof() ? std::string() : st.field(0u).asString();
            st.close();
            return name;
        });
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "company name of a data set", e);
        return {};
    }
}

void TDM::settleDataSetFolder(const std::string& Folder, fb::Database& Def) {
    const std::string database = joinPath(Folder, DataDbFileName);
    // What a living worker does in the folder is its own.
    const auto owner = TDataSetWrite::Take(cmStandAlone, database);
    if (!owner)
        return;
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return;
    std::vector<std::string> members;
    // A status file or intent write cut off leaves its temporary file until the next write of that name
    // (an intent's may never come); the start settles them, here and in the members.
    removeDataSetInterruptedWrites(Folder);
    dataswap::SettleFolder(Folder);
    bunsan::SettleAdd(Folder, Def, [this](fb::Database& Db, const std::string& File) { connectDatabase(Db, File); });
    for (const auto& e : std::filesystem::directory_iterator(Folder, ec))
        if (e.is_directory(ec) && e.path().filename().string().rfind('.', 0) != 0)
            members.push_back(e.path().string());
    for (const std::string& member : members) {
        removeDataSetInterruptedWrites(member);
        dataswap::SettleFolder(member);
    }
    // A restore that was to remove the members once its database stood: finished when the database there
    // is the restored one, dropped otherwise (the old data set keeps its members).
    if (const auto intent = dataswap::ReadMembersIntent(Folder)) {
        if (probeDatabase(cmStandAlone, "", database) == 1 && companyOf("", database) == intent->Shougou) {
            qCWarning(lcData(), "members of a restored combined data set removed: %s", Folder.c_str());
            for (const std::string& member : intent->Members)
                if (std::filesystem::path(member).parent_path() == std::filesystem::path(Folder))
                    dataswap::RetireFolder(member);
            try {
                fb::Transaction tx(Def);
                fb::Statement st(Def, tx);
                fb::inTransaction(tx, st, [&] {
                    st.setSql("DELETE FROM CHILD_DATALIST WHERE REC=:REC");
                    st.setInteger("REC", intent->Rec);
                    st.execute();
                });
            } catch (const std::exception& e) {
                logPassedOver(lcData(), "member rows of a restored combined data set", e);
            }
        }
        dataswap::DropIntent(Folder, dataswap::kMembersIntent);
    }
    // A row the worker that replaced a data set here had not written yet.
    settleRowIntent(Folder, rowintent::kRowIntent, Def);
    for (const std::string& member : members)
        settleRowIntent(member, rowintent::kRowIntent, Def);
    // Saving, restoring, copying, pasting and deleting are states only a running worker holds; the
    // program runs once on this computer, so none is running now.
    TDataInfomation info;
    for (const std::string& folder : [&] {
             std::vector<std::string> all{Folder};
             all.insert(all.end(), members.begin(), members.end());
             return all;
         }()) {
        const std::string status = IniFile(joinPath(folder, StatusIniFileName)).readString("DATASTS", "STATUS", "");
        if (status == "4" || status == "5" || status == "6" || status == "7" || status == "8") {
            qCWarning(lcData(), "work state %s of a cut-off worker set back: %s", status.c_str(), folder.c_str());
            info.WriteDataStatus(folder, 1);
            // The worker may have been cut off after its database took the place and before the status
            // file's summary followed: it is read again from the database that stands there.
            if (probeDatabase(cmStandAlone, "", joinPath(folder, DataDbFileName)) == 1)
                info.UpdateIniFile(folder, "DATAINFO");
        }
    }
}

void TDM::settleRowIntent(const std::string& IntentFolder, const std::string& Name, fb::Database& Def) {
    const auto intent = rowintent::ReadRowIntent(IntentFolder, Name);
    if (!intent) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(IntentFolder) / Name, ec))
            rowintent::DropRowIntent(IntentFolder, Name);   // unreadable: nothing can be done with it
        return;
    }
    const byte location = intent->Host.empty() ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
    const std::string database = joinPath(intent->Folder, DataDbFileName);
    // A data set a living worker holds is its own; the intent waits for the next start.
    const auto owner = TDataSetWrite::Take(location, database);
    if (!owner)
        return;
    const int usable = probeDatabase(location, intent->Host, database);
    if (usable < 0)
        return;   // the server or the file could not be reached: tried again at the next start
    if (usable == 1) {
        try {
            TDataInfomationRec info;
            TDataInfomation reader;
            if (reader.GetDataInfoRecOfFile(intent->Host, database, info) == 1) {
                qCWarning(lcData(), "catalogue row of a cut-off worker written from its folder: %s",
                          intent->Folder.c_str());
                rowintent::WriteRowFromInfo(Def, *intent, info);
                // A status file on the server is read for the row in client/server work: it names the
                // same data set.
                if (!intent->Host.empty() && !reader.WriteServerIniFile(intent->Folder, "DATAINFO", info, {}))
                    return;
            }
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "catalogue row of a cut-off worker", e);
            return;
        }
    }
    rowintent::DropRowIntent(IntentFolder, Name);
}

void TDM::settleServerRowIntents(fb::Database& Def) {
    const std::string folder = rowintent::ServerIntentFolder();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".catalogue-row-", 0) == 0 && name.size() > 7 && name.substr(name.size() - 7) == ".intent")
            names.push_back(name);
    }
    for (const std::string& name : names)
        if (const auto intent = rowintent::ReadRowIntent(folder, name); intent && intent->Host == SysDef.HostName)
            settleRowIntent(folder, name, Def);
    // A bring-back cut off before its restore stood: the take-out mark goes back on the server row. Once
    // the restore had put the books brought back in place, the row is free, as the finished bring-back
    // leaves it (the restore's own hold of the row, the same operator's code, goes with its process).
    names.clear();
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (const std::string name = e.path().filename().string(); name.rfind(rowintent::kMarkIntentPrefix, 0) == 0)
            names.push_back(name);
    for (const std::string& name : names) {
        const auto intent = rowintent::ReadMarkIntent(name);
        if (!intent || intent->Host != SysDef.HostName)
            continue;
        const std::string now = rowintent::DatabaseStamp(intent->Host, intent->Folder);
        const bool restored = !intent->Before.empty() && !now.empty() && now != intent->Before;
        try {
            if (restored) {
                qCWarning(lcData(), "bring-back cut off after its restore: row %d left free", intent->Rec);
                rowintent::WriteMark(Def, {intent->Host, intent->Rec, intent->Place, 0});
            } else {
                qCWarning(lcData(), "take-out mark of a cut-off bring-back put back: row %d", intent->Rec);
                rowintent::WriteMark(Def, *intent);
            }
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "take-out mark of a cut-off bring-back", e);
            continue;
        }
        rowintent::DropMarkIntent(*intent);
    }
}

namespace {

// Whether the services of a server answer a new connection: a service whose connection broke while
// they do was ended early by the server (a restore of a backup that was cut short), which is that
// operation's failure, not a lost server.
bool servicesAnswer(const std::string& host) {
    try {
        fb::Services(host, SysDef.DbUser, SysDef.DbPassword).attachedDatabases();
        return true;
    } catch (const fb::FbError& e) {
        if (uAccFunction::IsLostConnectionCode(e.statusCode()))
            return false;
        // A refusal is an answer too; its code is kept, since it decides how the failure is reported.
        qCWarning(lcData(), "the services answered with a refusal (%d): %s", static_cast<int>(e.statusCode()),
                  e.message().c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool TDM::RestoreFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                     const std::string& BackupFile, bool ActiveIndexes, const TPrepareRestored& Prepare) {
    const std::string folder = folderOf(DatabaseFile);
    const std::string host = serviceHost(Protocol, ServerName);
    // Files on this computer when the engine is this process's; otherwise where the connection mode
    // says, as the backup does.
    const byte location = Protocol == ProtocolLocal ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
    bool result = false;
    try {
        restoreBeside(location, host, DatabaseFile, [&](const std::string& fresh) {
            // This computer's engine restores in a child process; a server's services in the server.
            if (Protocol == ProtocolLocal && restoreInChild(BackupFile, fresh, ActiveIndexes))
                return;
            fb::Services svc(host, SysDef.DbUser, SysDef.DbPassword);
            fb::RestoreOptions options;
            options.deactivateIndexes = !ActiveIndexes;
            options.verbose = false;
            RunOnWorker([&] { svc.restore(BackupFile, fresh, options); });
        }, Prepare);
        result = true;
        if (DatabaseFile.find(DataDbFileName) != std::string::npos) {
            // What this computer's engine restored is opened by it, in client/server work as well: no
            // server runs here.
            if (Protocol == ProtocolLocal) {
                AccDatConnectFile("", DatabaseFile);
                DeleteOpInf();
            } else {
                result = openRestored(*this, ServerName, folder);
            }
        }
    } catch (const uAccBackup::TNotOurBackup& e) {
        result = false;
        qCWarning(lcData(), "restore refused: %s", e.what());
    } catch (const fb::FbError& e) {
        result = false;
        if (!host.empty() && uAccFunction::IsLostConnectionCode(e.statusCode()) && servicesAnswer(host))
            uAccFunction::ReportError(std::runtime_error(e.message()), "TDM.RestoreFDB", kRestoreFailed, true);
        else
            uAccFunction::ReportError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    } catch (const std::exception& e) {
        result = false;
        uAccFunction::ReportError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    }
    AccDatDisconnect(folder, 0, 0);
    return result;
}

bool TDM::BackupFDBByGbak(std::int32_t, const std::string& ServerName, const std::string& DatabaseFile,
                          const std::string& BackupFile, bool Direct,
                          const std::function<bool(const std::string& file)>& Complete) {
    if (ServerName == "127.0.0.1")
        return BackupFDB(ProtocolLocal, "", DatabaseFile, BackupFile, Direct, Complete);
    const byte location = ServerName.empty() ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
    const auto owner = TDataSetWrite::Take(location, DatabaseFile);
    if (!owner)
        throw std::runtime_error(kSaveInUse);
    const std::string report = gbakReportFile();
    std::error_code ec;
    std::filesystem::remove(report, ec);
    const std::string database = ServerName.empty() ? DatabaseFile : ServerName + ":" + DatabaseFile;
    // The tool writes beside the backup and the result takes the backup's name only when complete.
    const std::string work = std::filesystem::path(BackupFile).replace_extension(".fb_").string();
    std::filesystem::remove(work, ec);
    try {
        runGbak({"-b", "-g", "-y", QString::fromStdString(report), QString::fromStdString(database),
                 QString::fromStdString(work)},
                report, "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                "バックアップ中にエラーが発生しました。\r");
        if (Complete && !Complete(work)) {
            std::filesystem::remove(work, ec);
            return false;
        }
        if (const int error = replaceLocalFile(work, BackupFile, DatabaseFile))
            throw std::runtime_error(std::string(kMoveFailed) + "\r" + ErrnoText(error));
    } catch (...) {
        std::filesystem::remove(work, ec);
        throw;
    }
    return true;
}

bool TDM::RestoreFDBByGbak(std::int32_t, const std::string& ServerName, const std::string& DatabaseFile,
                           const std::string& BackupFile, bool ActiveIndexes, const TPrepareRestored& Prepare) {
    if (ServerName == "127.0.0.1")
        return RestoreFDB(ProtocolLocal, "", DatabaseFile, BackupFile, ActiveIndexes, Prepare);
    const std::string folder = folderOf(DatabaseFile);
    const std::string report = gbakReportFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(BackupFile, ec))
        return false;
    const byte location = ServerName.empty() ? static_cast<byte>(cmStandAlone) : static_cast<byte>(ConnectMode);
    bool result = false;
    try {
        // "-rep": replace the database (a bare "-r" refuses an existing one with this engine's gbak).
        restoreBeside(location, ServerName, DatabaseFile, [&](const std::string& fresh) {
            // Through a server the tool hands the server what it reads, and some damage ends the
            // server's process for every workstation: the backup is proved first, under the lock.
            if (!ServerName.empty())
                if (const std::string damage = uAccBackup::BackupDamage(BackupFile); !damage.empty())
                    throw std::runtime_error(damage);
            std::filesystem::remove(report, ec);
            const std::string target = ServerName.empty() ? fresh : ServerName + ":" + fresh;
            runGbak({"-rep", "-bu", "4096", "-p", "16384", "-y", QString::fromStdString(report),
                     QString::fromStdString(BackupFile), QString::fromStdString(target)},
                    report, "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                    "リストア中にエラーが発生しました。\r");
        }, Prepare);
        result = DatabaseFile.find(DataDbFileName) == std::string::npos || openRestored(*this, ServerName, folder);
    } catch (const uAccBackup::TNotOurBackup& e) {
        result = false;
        qCWarning(lcData(), "restore refused: %s", e.what());
    } catch (const std::exception& e) {
        result = false;
        uAccFunction::ReportError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    }
    std::filesystem::remove(report, ec);
    AccDatDisconnect(folder, 0, 0);
    return result;
}

} // namespace zr
