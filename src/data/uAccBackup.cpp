// TDM: backup, restore and validation of a database through the engine's services or the
// command-line backup tool.
#include "data/uAccDM.h"

#include "data/uAccBackup.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "platform/fb/environment.h"
#include "platform/fb/error.h"
#include "platform/fb/services.h"
#include "platform/service.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <stdexcept>

namespace zr {

namespace {

// The services of this computer are the in-process engine's; any other protocol names the server.
std::string serviceHost(std::int32_t Protocol, const std::string& ServerName) {
    return Protocol == ProtocolLocal ? std::string() : ServerName;
}

// The services run on the main thread: the window keeps painting between their output lines.
void processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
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

std::string joinPath(const std::string& folder, const std::string& file) {
    if (folder.empty())
        return file;
    if (folder.back() == '/')
        return folder + file;
    return folder + "/" + file;
}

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

bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Puts a finished local backup in place: flushed to disk, then renamed over the previous one, so that
// at every instant one complete backup exists under the final name. Across file systems the bytes are
// copied to a sibling of the target first. False leaves the previous backup as it was.
bool replaceLocalFile(const std::string& source, const std::string& target) {
    if (!syncFile(source))
        return false;
    if (renameFile(source, target) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const std::string sibling = target + ".part";
    std::error_code ec;
    std::filesystem::remove(sibling, ec);
    if (!std::filesystem::copy_file(source, sibling, ec) || !syncFile(sibling) ||
        renameFile(sibling, target) != 0) {
        std::filesystem::remove(sibling, ec);
        return false;
    }
    std::filesystem::remove(source, ec);
    return true;
}

// Which file a path names: a file dropped and created again may get the same inode number back, but
// not the same birth time.
struct FileIdentity {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t bornSec = 0;
    std::uint32_t bornNsec = 0;
    bool read(const std::string& path) {
        struct statx sx {};
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0)
            return false;
        dev = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
        ino = sx.stx_ino;
        if (sx.stx_mask & STATX_BTIME) {
            bornSec = sx.stx_btime.tv_sec;
            bornNsec = sx.stx_btime.tv_nsec;
        }
        return true;
    }
    bool operator==(const FileIdentity&) const = default;
};

// The verbose output of a backup or restore. The service can end without an error status although
// the work stopped half-way (a backup file cut short); only its closing line says the work is done.
class ServiceReport {
public:
    fb::LineCallback callback() {
        return [this](const std::string& line) {
            if (line.find_first_not_of(" \t") != std::string::npos) {
                last_.push_back(line);
                if (last_.size() > 5)
                    last_.pop_front();
            }
            processEvents();
        };
    }
    void requireEnd(const std::string& closing) const {
        bool found = false;
        for (const auto& l : last_)
            found = found || l.find(closing) != std::string::npos;
        if (found)
            return;
        std::string text = "gbak:";
        for (const auto& l : last_)
            text += "\r" + l;
        throw std::runtime_error(text);
    }

private:
    std::deque<std::string> last_;   // the closing line is among the last few
};

const char kBackupFailed[] = "データベースのバックアップに失敗しました。";
const char kRestoreFailed[] = "データベースのリストアに失敗しました。";
const char kMoveFailed[] = "データベースバックアップファイルのMoveに失敗しました。";

std::string readReport(const std::string& path, bool& exists) {
    QFile f(QString::fromStdString(path));
    exists = f.open(QIODevice::ReadOnly);
    if (!exists)
        return {};
    // The tool writes in the system's own encoding (UTF-8 here).
    return f.readAll().toStdString();
}

// Runs gbak hidden with the credentials in its environment, keeps the window alive while it runs,
// and raises startFailure when it cannot start, failure and its report when it did not finish
// cleanly: "ERROR" in the report, a missing report, a crash or a non-zero exit status.
void runGbak(const QStringList& arguments, const std::string& report, const std::string& startFailure,
             const std::string& failure) {
    QProcess tool;
    tool.setProcessEnvironment(fb::toolEnvironment(SysDef.DbUser, SysDef.DbPassword));
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QString::fromStdString(fb::gbakPath()), arguments);
    if (!tool.waitForStarted(30000))
        throw std::runtime_error(startFailure);
    while (tool.state() != QProcess::NotRunning) {
        processEvents();
        tool.waitForFinished(20);
        tool.readAll();   // gbak writes to the report; whatever else it says must not fill the pipe
    }
    bool reportExists = false;
    const std::string text = readReport(report, reportExists);
    if (text.find("ERROR") != std::string::npos)
        throw std::runtime_error(failure + text);
    if (tool.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error(failure + text + "gbak: " + tool.errorString().toStdString());
    if (tool.exitCode() != 0)
        throw std::runtime_error(failure + text + "gbak: exit code " + std::to_string(tool.exitCode()));
    if (!reportExists)
        throw std::runtime_error(failure + "gbak.log: " + report);
}

} // namespace

namespace uAccBackup {
int TStdRename::Rename(const char* from, const char* to) { return std::rename(from, to); }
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
        svc.validate(DatabaseFile, options, [&](const std::string& line) {
            // A sound database gives no output; any report line is a finding.
            if (line.find_first_not_of(" \t\r\n") != std::string::npos)
                result = TValidateResult::Damaged;
            processEvents();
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
            qWarning("data set not reopened after validation: %s", e.what());
        }
    }
    return result;
}

bool TDM::BackupFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                    const std::string& BackupFile, bool Direct) {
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
            if (ConnectMode == 0 || FExist(BackupFile, ConnectMode)) {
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
        ServiceReport report;
        svc.backup(DatabaseFile, target, fb::BackupOptions{}, report.callback());
        report.requireEnd("closing file, committing, and finishing");
        if (moveAfterwards) {
            // The previous backup goes only when the new one has taken its name.
            bool moved = false;
            if (ConnectMode == 0)
                moved = replaceLocalFile(target, BackupFile);
            else
                moved = FCopy(target, BackupFile, ConnectMode) && (FDel(target, ConnectMode, false), true);
            if (!moved)
                throw std::runtime_error(kMoveFailed);
        }
        return true;
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "TDM.BackupFDB", kBackupFailed, true);
    }
    return false;
}

bool TDM::RestoreFDB(std::int32_t Protocol, const std::string& ServerName, const std::string& DatabaseFile,
                     const std::string& BackupFile, bool ActiveIndexes) {
    const std::string folder = folderOf(DatabaseFile);
    bool result = false;
    // The restore drops the database it replaces before it writes the new one, so one that fails
    // half-way (a damaged backup, a full disk) would leave no data set at all. A database on this
    // computer is copied aside first and put back when the file it was is gone or replaced.
    const std::string saved = DatabaseFile + ".sv_";
    FileIdentity before;
    const bool keepOld = Protocol == ProtocolLocal && before.read(DatabaseFile);
    std::error_code ec;
    try {
        if (keepOld) {
            std::filesystem::remove(saved, ec);
            std::filesystem::copy_file(DatabaseFile, saved);
        }
        fb::Services svc(serviceHost(Protocol, ServerName), SysDef.DbUser, SysDef.DbPassword);
        fb::RestoreOptions options;
        options.deactivateIndexes = !ActiveIndexes;
        auto restoreInto = [&](const std::string& target) {
            ServiceReport report;
            svc.restore(BackupFile, target, options, report.callback());
            report.requireEnd("finishing, closing, and going home");
        };
        // On a server the database cannot be copied aside: the backup is first restored beside it as
        // a trial, and the database is replaced only after the trial went through to the end.
        if (!keepOld && Protocol != ProtocolLocal && FExist(DatabaseFile, ConnectMode)) {
            const std::string trial = DatabaseFile + ".rs_";
            auto dropTrial = [&] {
                if (FExist(trial, ConnectMode))
                    FDel(trial, ConnectMode, false);
            };
            dropTrial();
            try {
                restoreInto(trial);
            } catch (...) {
                dropTrial();
                throw;
            }
            dropTrial();
        }
        try {
            restoreInto(DatabaseFile);
        } catch (...) {
            FileIdentity now;
            const bool replaced = !now.read(DatabaseFile) || !(now == before);
            if (keepOld && replaced && std::rename(saved.c_str(), DatabaseFile.c_str()) != 0)
                qWarning("previous database not put back: %s", saved.c_str());
            throw;
        }
        result = true;
        if (DatabaseFile.find(DataDbFileName) != std::string::npos) {
            std::string host = ServerName;
            if ((ConnectMode == 1 || ConnectMode == 2) && Protocol == ProtocolLocal && host.empty())
                host = "127.0.0.1";
            result = openRestored(*this, host, folder);
        }
    } catch (const std::exception& e) {
        result = false;
        uAccFunction::ReportError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    }
    if (keepOld)
        std::filesystem::remove(saved, ec);
    AccDatDisconnect(folder, 0, 0);
    return result;
}

bool TDM::BackupFDBByGbak(std::int32_t, const std::string& ServerName, const std::string& DatabaseFile,
                          const std::string& BackupFile, bool Direct) {
    if (ServerName == "127.0.0.1")
        return BackupFDB(ProtocolLocal, "", DatabaseFile, BackupFile, Direct);
    const std::string report = joinPath(SysDef.WinTempFolder, "gbak.log");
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
        if (!replaceLocalFile(work, BackupFile))
            throw std::runtime_error(kMoveFailed);
    } catch (...) {
        std::filesystem::remove(work, ec);
        throw;
    }
    return true;
}

bool TDM::RestoreFDBByGbak(std::int32_t, const std::string& ServerName, const std::string& DatabaseFile,
                           const std::string& BackupFile, bool ActiveIndexes) {
    if (ServerName == "127.0.0.1")
        return RestoreFDB(ProtocolLocal, "", DatabaseFile, BackupFile, ActiveIndexes);
    const std::string folder = folderOf(DatabaseFile);
    const std::string report = joinPath(SysDef.WinTempFolder, "gbak.log");
    std::error_code ec;
    std::filesystem::remove(report, ec);
    const std::string database = ServerName.empty() ? DatabaseFile : ServerName + ":" + DatabaseFile;
    if (!std::filesystem::is_regular_file(BackupFile, ec))
        return false;
    bool result = false;
    // "-rep": replace the database (a bare "-r" refuses an existing one with this engine's gbak).
    auto restoreInto = [&](const std::string& target) {
        std::filesystem::remove(report, ec);
        runGbak({"-rep", "-bu", "4096", "-p", "16384", "-y", QString::fromStdString(report),
                 QString::fromStdString(BackupFile), QString::fromStdString(target)},
                report, "リストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                "リストア中にエラーが発生しました。\r");
    };
    // The tool drops the database before it writes the new one. The backup is first restored beside it
    // as a trial and dropped again; only a backup that went through to the end replaces the database.
    const std::string trial = database + ".rs_";
    auto dropTrial = [&] {
        if (ServerName.empty()) {
            std::filesystem::remove(trial, ec);
            return;
        }
        try {
            fb::Database db;
            connectDatabase(db, trial);
            db.drop();
        } catch (const std::exception&) {
            // none was made, or it cannot be opened: the next trial replaces it
        }
    };
    try {
        try {
            restoreInto(trial);
        } catch (...) {
            dropTrial();
            throw;
        }
        dropTrial();
        restoreInto(database);
        result = database.find(DataDbFileName) == std::string::npos || openRestored(*this, ServerName, folder);
    } catch (const std::exception& e) {
        result = false;
        uAccFunction::ReportError(e, "TDM.RestoreFDB", kRestoreFailed, true);
    }
    AccDatDisconnect(folder, 0, 0);
    return result;
}

} // namespace zr
