#include "data/uBackupRestoreThread.h"

#include "data/uAccBackup.h"
#include "data/uAccDM.h"
#include "data/z5AppInfo.h"
#include "data/z5ComMyNumber.h"
#include "data/uAccFunction.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/cp932.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "platform/worker.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zr {

namespace {

const char kMarker[] = "## TorveliZone";
// The trailer begins on a 512-byte boundary with the marker and the first key: data of the backup
// itself that happens to hold the marker text is not taken for it.
const char kMarkerWithFirstKey[] = "## TorveliZone\r\nSHOUGOU=";
constexpr std::int64_t kTrailerAlign = 512;
constexpr std::int64_t kTrailerMax = 512;

const char kBackupStopped[] = "データベースの保存処理を中止しました。";
const char kRestoreStopped[] = "データベースの復元処理を中止しました。";
const char kNotOurData[] = "指定されたファイルはコルベル財務用のデータではありません。";

std::string restoreFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string productTitle() { return z5AppInfo::AppInfo.ZaimuAppTitle; }

// A workstation name as it may appear in a file name and a key.
std::string workstationTag() {
    std::string out;
    for (char c : SysDef.PcName)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? std::string("_") : out;
}

std::int32_t toInt(const std::string& s) {
    try {
        return static_cast<std::int32_t>(std::stol(s));
    } catch (const std::exception&) {
        return 0;
    }
}

// Offset of the trailer (a multiple of 512 above 0), or -1.
std::int64_t findTrailer(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return -1;
    const std::string probe = kMarkerWithFirstKey;
    constexpr std::int64_t chunk = 1 << 20;   // a multiple of the alignment
    std::vector<char> buf(static_cast<std::size_t>(chunk) + probe.size());
    for (std::int64_t base = 0;; base += chunk) {
        in.clear();
        in.seekg(base);
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const std::int64_t got = in.gcount();
        if (got <= 0)
            return -1;
        for (std::int64_t k = 0; k < chunk && k + static_cast<std::int64_t>(probe.size()) <= got; k += kTrailerAlign) {
            if (base + k == 0)
                continue;
            if (std::equal(probe.begin(), probe.end(), buf.begin() + k))
                return base + k;
        }
        if (got < static_cast<std::int64_t>(buf.size()))
            return -1;
    }
}

bool isRemoteHost(const std::string& host) { return !host.empty() && host != "127.0.0.1"; }

// The transfer row of a run's key in the file-manager database.
void dropTransferRow(fb::Statement& q, const std::string& key) {
    q.setSql("DELETE FROM FILETRANS WHERE CONTENT_ID=:CONTENT_ID");
    q.setString("CONTENT_ID", key);
    q.execute();
}

// This operator's and workstation's work file on the server, its folder made when missing.
std::string serverWorkFile() {
    if (!DM->DExist(SysDef.BackupWorkFolder, ConnectMode))
        DM->MkDir(SysDef.BackupWorkFolder, ConnectMode);
    return TBackupRestoreThread::TransferWorkFile();
}

void setError(TErrInfomation& info, const char* proc, const char* code, const std::string& message,
              const std::string& detail) {
    info.IsError = 1;
    info.ProcName = proc;
    info.Code = code;
    info.Message = message;
    info.Detail = detail;
}

// Runs at the end of its scope, whatever way the scope is left.
struct ScopeExit {
    std::function<void()> f;
    ~ScopeExit() {
        try {
            if (f)
                f();
        } catch (const std::exception& e) {
            qCWarning(lcData(), "clean-up after backup or restore failed: %s", e.what());
        }
    }
};

} // namespace

TBackupRestoreThread::TBackupRestoreThread(bool) : ProcName(productTitle()) { ClearBackupInfo(); }

TBackupRestoreThread::~TBackupRestoreThread() {
    // A step may still be waiting for the main thread: the worker's wait serves it until the body has
    // ended.
    RunOnWorker([this] { wait(); });
}

std::string TBackupRestoreThread::TransferKey() {
    return "VQZ_" + std::to_string(SysDef.OpCode) + "_" + workstationTag();
}

std::string TBackupRestoreThread::TransferWorkFile() {
    std::string name = BackupFileName;
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return SysDef.BackupWorkFolder + "/" + name + "." + std::to_string(SysDef.OpCode) + "." + workstationTag();
}

bool TBackupRestoreThread::backupByTool(const std::string& Database, const std::string& Backup,
                                        const std::function<bool(const std::string&)>& Complete) {
    try {
        return DM->BackupFDBByGbak(0, HostName, Database, Backup, false, Complete);
    } catch (const std::exception& e) {
        // The tool's own failure text, then the run's outcome as for any failed backup.
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        return false;
    }
}

void TBackupRestoreThread::Synchronize(const std::function<void()>& Step) {
    auto guarded = [&] {
        try {
            Step();
        } catch (const std::exception& e) {
            // What the application's own handler would show for an error that escaped a step.
            ResultOK = 0;
            ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        }
    };
    // A step handed back takes input while it runs, so its boxes can be answered during the wait.
    RunOnWindowThread(guarded);
}

void TBackupRestoreThread::Execute() {
    ResultOK = 0;
    ErrInfo = TErrInfomation{};
    bool stoppedByCheck = false;
    // The personal-number question on the main thread; a refusal stops the run before its work.
    const auto passesMyNumberCheck = [this, &stoppedByCheck] {
        Synchronize([this] { CheckMyNumber(); });
        stoppedByCheck = !ResultOK;
        ResultOK = 0;
        return !stoppedByCheck;
    };
    switch (Mode) {
    case 0:
        if (MyNumberCheck == 1 && USEMYNUMBER == 0)
            WithMyNumber = 0;
        if (MyNumberCheck == 1 && USEMYNUMBER == 1 && !passesMyNumberCheck())
            break;
        Synchronize([this] { BackupDatabase(); });
        // An error that escaped the step was shown as it stands; the caller still hears the outcome.
        if (!ResultOK && ErrInfo.Code.empty())
            setError(ErrInfo, "BackupDatabase", "100", "データベースの保存に失敗しました。", kBackupStopped);
        break;
    case 1:
        if (!(MyNumberCheck == 1 && !passesMyNumberCheck())) {
            Synchronize([this] { RestoreDatabase(); });
            if (!ResultOK && ErrInfo.Code.empty())
                setError(ErrInfo, "RestoreDatabase", "200", "データベースの復元に失敗しました。", kRestoreStopped);
        }
        // The user's backup file is left as it was found, whatever became of the restore.
        Synchronize([this] { putBackCutTrailer(); });
        break;
    case 2:
        Synchronize([this] { CopyDatabase(); });
        break;
    case 3:
        Synchronize([this] { RebuildDatabase(); });
        break;
    default:
        break;
    }
    if (!stoppedByCheck)
        ErrInfo.IsError = ResultOK ? 0 : 1;
    terminated_ = true;
}

void TBackupRestoreThread::ClearBackupInfo() {
    SHOUGOU.clear();
    KISHU.clear();
    KIMATU.clear();
    SIWAKE = 0;
    TOTALSIWAKE = 0;
    DATAVARSION.clear();
    GASSAN = gkNormal;
    USEMYNUMBER = 0;
}

void TBackupRestoreThread::WriteBackupInfo(const std::string& File) { appendBackupInfo(File, true); }

std::string TBackupRestoreThread::trailerBlock(std::int64_t Size) const {
    if (SHOUGOU.empty())
        return {};
    const std::string text = std::string(kMarker) + "\r\n" + "SHOUGOU=" + SHOUGOU + "\r\n" + "KISHU=" + KISHU +
                             "\r\n" + "KIMATU=" + KIMATU + "\r\n" + "SIWAKE=" + std::to_string(SIWAKE) + "\r\n" +
                             "TOTALSIWAKE=" + std::to_string(TOTALSIWAKE) + "\r\n" + "DATAVARSION=" + DATAVARSION +
                             "\r\n" + "GASSAN=" + std::to_string(GASSAN) + "\r\n" +
                             "USEMYNUMBER=" + std::to_string(USEMYNUMBER) + "\r\n";
    // Zero bytes up to the next boundary (a backup ends in a zero-filled block; the restore ignores them).
    std::string block(static_cast<std::size_t>((kTrailerAlign - Size % kTrailerAlign) % kTrailerAlign), '\0');
    return block + cp932::fromUtf8(text);
}

void TBackupRestoreThread::appendBackupInfo(const std::string& File, bool Sync) {
    if (SHOUGOU.empty())
        return;
    const int fd = ::open(File.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("バックアップ情報を書き込めません。<" + File + ">");
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const std::string block = trailerBlock(size);
    const char* p = block.data();
    std::size_t left = block.size();
    bool ok = size >= 0;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && (!Sync || ::fsync(fd) == 0);
    ::close(fd);
    if (!ok)
        throw std::runtime_error("バックアップ情報を書き込めません。<" + File + ">");
}

void TBackupRestoreThread::putBackCutTrailer() {
    const std::string file = std::move(cutFile_);
    const std::string tail = std::move(cutTail_);
    const std::int64_t at = cutAt_;
    cutFile_.clear();
    cutTail_.clear();
    cutAt_ = -1;
    std::error_code ec;
    if (file.empty() || file != BackupFile || static_cast<std::int64_t>(std::filesystem::file_size(file, ec)) != at || ec)
        return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < tail.size();) {
        const ssize_t n = ::write(fd, tail.data() + done, tail.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        qCWarning(lcData(), "backup information not put back: %s", file.c_str());
}

bool TBackupRestoreThread::ReadBackupInfo(const std::string& File, bool Cut) {
    ClearBackupInfo();
    const std::int64_t at = findTrailer(File);
    if (at <= 0)
        return false;
    std::string raw(static_cast<std::size_t>(kTrailerMax), '\0');
    {
        std::ifstream in(File, std::ios::binary);
        in.seekg(at);
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        raw.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    if (const auto z = raw.find('\0'); z != std::string::npos)
        raw.resize(z);
    std::string text;
    try {
        text = cp932::toUtf8(raw);
    } catch (const std::exception&) {
        // A trailer cut at 512 bytes may end in half a character: keep the whole lines before it.
        const auto lastLine = raw.rfind("\r\n");
        text = lastLine == std::string::npos ? std::string() : cp932::toUtf8(raw.substr(0, lastLine));
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "SHOUGOU") SHOUGOU = value;
        else if (key == "KISHU") KISHU = value;
        else if (key == "KIMATU") KIMATU = value;
        else if (key == "SIWAKE") SIWAKE = toInt(value);
        else if (key == "TOTALSIWAKE") TOTALSIWAKE = toInt(value);
        else if (key == "DATAVARSION") DATAVARSION = value;
        else if (key == "GASSAN") GASSAN = toInt(value);
        else if (key == "USEMYNUMBER") USEMYNUMBER = toInt(value);
    }
    if (Cut) {
        std::string tail;
        {
            std::ifstream in(File, std::ios::binary);
            in.seekg(at);
            tail.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (::truncate(File.c_str(), static_cast<off_t>(at)) != 0)
            throw std::runtime_error("バックアップ情報を切り離せません。<" + File + ">");
        cutFile_ = File;
        cutAt_ = at;
        cutTail_ = std::move(tail);
    }
    return !SHOUGOU.empty();
}

void TBackupRestoreThread::CheckMyNumber() {
    Answer = 0;
    if (Mode == 0) {
        ResultOK = 1;
        if (AskInclude != 1) {
            Answer = 6;
            return;
        }
        if (SysDef.MyNumberAdmin == 1) {
            TMessage2InfoRec info;
            InitMessage2InfoRec(3, info);
            info.Buttons = mbYes | mbNo;
            info.Lines[0].Text = "保存データにマイナンバー情報を含めますか？";
            if (ui().messageBox2(info) == mrYes) {
                Answer = 6;
                TMyNumberIO io;
                io.GetMyNumberInfo(HostName, DatabaseFile, "", ProcName);
                if (!z5ComMyNumber::CheckMyNumberPassword(io.KeyText)) {
                    ResultOK = 0;
                    setError(ErrInfo, "BackupDatabase", "100", kBackupStopped, "");
                }
            } else {
                ClearMyNumber = 1;
            }
        } else {
            TMessage2InfoRec info;
            InitMessage2InfoRec(2, info);
            info.Lines[0].Text = "保存データにマイナンバー情報は含まれません。";
            ui().messageBox2(info);
            ClearMyNumber = 1;
        }
    } else if (Mode == 1) {
        ResultOK = 1;
        TMyNumberIO io;
        io.GetMyNumberInfo(HostName, DatabaseFile, "", "");
        if (io.UseMyNumber == 1 && USEMYNUMBER == 0) {
            ResultOK = 0;
            setError(ErrInfo, "RestoreDatabase", "200", "マイナンバー情報を管理しているデータへの復元はおこなえません。",
                     kRestoreStopped);
        } else if (USEMYNUMBER == 1) {
            Answer = 7;
        }
    }
}

void TBackupRestoreThread::BackupDatabase() {
    const bool systemDb = DatabaseFile.find(SysDbFileName) != std::string::npos;
    if (!systemDb && DatabaseFile.find(DataDbFileName) == std::string::npos) {
        ResultOK = 0;
        setError(ErrInfo, "BackupDatabase", "101", kNotOurData, kBackupStopped);
        return;
    }
    TMyNumberIO io;
    // Settings cleared for the backup go back into the data set on every way out of here.
    bool settingsCleared = false;
    auto putSettingsBack = [&] {
        if (!settingsCleared)
            return;
        settingsCleared = false;
        io.SetMyNumberInfo(HostName, DatabaseFile);
        USEMYNUMBER = io.UseMyNumber;
    };
    ScopeExit guard{putSettingsBack};
    if (!systemDb) {
        if (WithMyNumber == 1 && Answer == 6) {
            TMyNumberLogRec rec;
            io.MakeLogRec(rec, 6, ProcName);
            io.AddLogByPath(rec, HostName, DatabaseFile);
        }
        if (ClearMyNumber == 1) {
            USEMYNUMBER = 0;
            settingsCleared = true;
            io.GetMyNumberInfo(HostName, DatabaseFile, kMyNumberClearKeyword, ProcName + "＞データ保存");
            // A backup that would carry the settings while its information says it does not is not made.
            if (!io.SettingsReset) {
                ResultOK = 0;
                setError(ErrInfo, "BackupDatabase", "100", "データベースの保存に失敗しました。", kBackupStopped);
                return;
            }
        }
    }

    // The trailer goes into a local backup before it takes the backup's name: the one flush before the
    // rename covers both, and a run cut off at any moment leaves the earlier backup whole.
    bool trailerWritten = false;
    std::exception_ptr trailerFailure;
    const auto appendTrailer = [&](const std::string& file) {
        trailerWritten = true;
        try {
            appendBackupInfo(file, false);
            return true;
        } catch (const std::exception&) {
            trailerFailure = std::current_exception();
            return false;
        }
    };
    if (RemoteMode == 0) {
        if (isRemoteHost(HostName))
            ResultOK = DM->BackupFDB(ProtocolTCP, HostName, DatabaseFile, BackupFile, true);
        else if (AddBackupInfo == 1)
            ResultOK = DM->BackupFDB(ProtocolLocal, "", DatabaseFile, BackupFile, false, appendTrailer);
        else
            ResultOK = DM->BackupFDB(ProtocolLocal, "", DatabaseFile, BackupFile, false);
        if (trailerFailure)
            std::rethrow_exception(trailerFailure);
    } else {
        ScopeExit disconnect{[] { DM->IBFileMan.disconnect(); }};
        if (DM->fnFileManConnected(SysDef.HostName)) {
            const std::string work = serverWorkFile();
            // The work file of an earlier run is no backup to keep: without it the server writes this
            // run's backup straight under the name that is this operator's and workstation's alone.
            if (DM->FExist(work, ConnectMode))
                DM->FDel(work, ConnectMode, false);
            ResultOK = DM->BackupFDB(ProtocolTCP, HostName, DatabaseFile, work, true);
            if (ResultOK) {
                try {
                    const std::string key = TransferKey();
                    fb::TransactionScope tx(DM->IBTransFileMan);
                    fb::Statement& q = DM->IBSQLFileMan;
                    dropTransferRow(q, key);
                    q.setSql("INSERT INTO FILETRANS(CONTENT_ID,CONTENT) VALUES(:CONTENT_ID,SP_FILETOBLOB(:FILEPATH))");
                    q.setString("CONTENT_ID", key);
                    q.setString("FILEPATH", work);
                    q.execute();
                    DM->IBTransFileMan.commitRetaining();
                    q.setSql("SELECT CONTENT_ID,CONTENT FROM FILETRANS WHERE CONTENT_ID=:CONTENT_ID");
                    q.setString("CONTENT_ID", key);
                    q.open();
                    while (!q.eof()) {
                        std::string bytes = q.field("CONTENT").asBytes();
                        ResultOK = !bytes.empty();
                        if (ResultOK && AddBackupInfo == 1) {
                            // The trailer goes in with the backup: the file takes its name whole or not at all.
                            bytes += trailerBlock(static_cast<std::int64_t>(bytes.size()));
                            trailerWritten = true;
                        }
                        if (ResultOK)
                            writeFileAtomically(BackupFile, bytes);
                        q.next();
                    }
                    q.close();
                    dropTransferRow(q, key);
                    tx.commit();
                } catch (const std::exception& e) {
                    qCWarning(lcData(), "backup transfer failed: %s", e.what());
                    DM->IBSQLFileMan.close();
                    ResultOK = 0;
                    setError(ErrInfo, "BackupDatabase", "102",
                             "バックアップファイルの転送処理（vqfileman.fdb）に失敗しました。", kBackupStopped);
                }
            }
        } else {
            ResultOK = AddBackupInfo == 1 ? backupByTool(DatabaseFile, BackupFile, appendTrailer)
                                          : backupByTool(DatabaseFile, BackupFile);
            if (trailerFailure)
                std::rethrow_exception(trailerFailure);
        }
    }

    if (ResultOK && AddBackupInfo == 1 && !trailerWritten)
        WriteBackupInfo(BackupFile);
    else if (!ResultOK && ErrInfo.Code.empty())
        setError(ErrInfo, "BackupDatabase", "100", "データベースの保存に失敗しました。", kBackupStopped);
    putSettingsBack();
}

void TBackupRestoreThread::RestoreDatabase() {
    const bool systemDb = DatabaseFile.find(SysDbFileName) != std::string::npos;
    if (!systemDb && DatabaseFile.find(DataDbFileName) == std::string::npos) {
        ResultOK = 0;
        setError(ErrInfo, "RestoreDatabase", "201", kNotOurData, kRestoreStopped);
        return;
    }
    // The file checks on a server share one connection to the system database.
    TDM::TSystemDatabaseHold heldDef(*DM, DatabaseFile);
    if (DM->AccDatInConnection(systemDb ? 0 : 1, HostName, 0, restoreFolderOf(DatabaseFile))) {
        ResultOK = 0;
        setError(ErrInfo, "RestoreDatabase", "202",
                 "このデータは、他のオペレータが使用中のため復元処理を行うことが出来ません。", kRestoreStopped);
        return;
    }
    TMyNumberIO io;
    if (!systemDb && Answer == 7)
        io.GetLogListByPath(HostName, DatabaseFile);

    // A backup that a server's restore service will read is proved here first, where this computer can
    // read it; a damaged one never reaches the server. This computer's engine restores in a child
    // process, which is its own proof. (A restore by the tool proves its backup itself.)
    const auto refusedAsDamaged = [this](const std::string& backup) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(backup, ec))
            return false;
        const std::string damage = uAccBackup::BackupDamage(backup);
        if (damage.empty())
            return false;
        uAccFunction::ShowErrorDetail("データベースのリストアに失敗しました。", damage, MsgDlgType::Error);
        ResultOK = 0;
        return true;
    };
    // A data set is replaced only by a data set: the backup of another database is refused on its new
    // database, before that takes the target's place.
    bool notOurs = false;
    const TDM::TPrepareRestored prepare =
        systemDb ? PrepareRestored
                 : TDM::TPrepareRestored([this, &notOurs](const std::string& host, const std::string& file) {
                       // Its own connection: read off the window thread, which keeps painting.
                       if (!RunOnWorker([&] { return DM->IsDataSetDatabase(host, file); })) {
                           notOurs = true;
                           throw uAccBackup::TNotOurBackup(kNotOurData);
                       }
                       if (PrepareRestored)
                           PrepareRestored(host, file);
                   });
    if (RemoteMode == 0) {
        if (!isRemoteHost(HostName))
            ResultOK = DM->RestoreFDB(ProtocolLocal, "", DatabaseFile, BackupFile, ReplaceMode == 1, prepare);
        else if (!refusedAsDamaged(BackupFile))
            ResultOK = DM->RestoreFDB(ProtocolTCP, HostName, DatabaseFile, BackupFile, ReplaceMode == 1, prepare);
    } else {
        ScopeExit disconnect{[] { DM->IBFileMan.disconnect(); }};
        if (!DM->fnFileManConnected(SysDef.HostName)) {
            // The tool proves the backup itself before the server is given any of it.
            ResultOK = DM->RestoreFDBByGbak(0, HostName, DatabaseFile, BackupFile, ReplaceMode == 1, prepare);
        } else if (!refusedAsDamaged(BackupFile)) {
            const std::string work = serverWorkFile();
            bool transferred = false;
            try {
                std::string bytes;
                if (!readWholeFile(BackupFile, bytes))
                    throw std::runtime_error("no backup file " + BackupFile);
                const std::string key = TransferKey();
                fb::TransactionScope tx(DM->IBTransFileMan);
                fb::Statement& q = DM->IBSQLFileMan;
                dropTransferRow(q, key);
                q.setSql("INSERT INTO FILETRANS(CONTENT_ID,CONTENT) VALUES(:CONTENT_ID,:CONTENT)");
                q.setString("CONTENT_ID", key);
                q.setBytes("CONTENT", bytes);
                q.execute();
                DM->IBTransFileMan.commitRetaining();
                q.setSql("SELECT CONTENT_ID,SP_BLOBTOFILE(:FILEPATH, CONTENT) AS CONTENT FROM FILETRANS "
                         "WHERE CONTENT_ID=:CONTENT_ID");
                q.setString("FILEPATH", work);
                q.setString("CONTENT_ID", key);
                q.open();
                q.close();
                dropTransferRow(q, key);
                tx.commit();
                transferred = true;
            } catch (const std::exception& e) {
                qCWarning(lcData(), "restore transfer failed: %s", e.what());
                DM->IBSQLFileMan.close();
                ResultOK = 0;
                setError(ErrInfo, "RestoreDatabase", "203",
                         "バックアップファイルの転送処理（vqfileman.fdb）に失敗しました。", kRestoreStopped);
            }
            if (transferred)
                ResultOK = DM->RestoreFDB(ProtocolTCP, HostName, DatabaseFile, work, ReplaceMode == 1, prepare);
        }
    }

    if (!ResultOK && notOurs)
        setError(ErrInfo, "RestoreDatabase", "201", kNotOurData, kRestoreStopped);
    else if (!ResultOK && ErrInfo.Code.empty())
        setError(ErrInfo, "RestoreDatabase", "200", "データベースの復元に失敗しました。", kRestoreStopped);
    if (!systemDb && ResultOK && Answer == 7) {
        if (ProcName.empty())
            ProcName = productTitle();
        if (WithMyNumber == 1) {
            TMyNumberLogRec rec;
            io.MakeLogRec(rec, 7, ProcName);
            io.AddLogByPath(rec, HostName, DatabaseFile);
        }
        io.MergeLog(HostName, DatabaseFile);
    }
}

bool TBackupRestoreThread::CopyDatabase() {
    bool ok = false;
    const bool replace = ReplaceMode == 1;
    if (RemoteMode == 0) {
        if (isRemoteHost(HostName)) {
            ok = DM->BackupFDB(ProtocolTCP, HostName, DatabaseFile, BackupFile, true);
            if (ok)
                ok = DM->RestoreFDB(ProtocolTCP, HostName, TargetFile, BackupFile, replace, PrepareRestored);
        } else {
            ok = DM->BackupFDB(ProtocolLocal, "", DatabaseFile, BackupFile, false);
            if (ok)
                ok = DM->RestoreFDB(ProtocolLocal, "", TargetFile, BackupFile, replace, PrepareRestored);
        }
    } else {
        ok = backupByTool(DatabaseFile, BackupFile);
        if (ok)
            ok = DM->RestoreFDBByGbak(0, HostName, TargetFile, BackupFile, replace, PrepareRestored);
    }
    ResultOK = ok;
    return ok;
}

bool TBackupRestoreThread::RebuildDatabase() {
    TargetFile = DatabaseFile;
    return CopyDatabase();
}

void WaitBackupRestore(TBackupRestoreThread& Thread, std::int32_t PollMs, const TBackupRestoreWaitClock& Clock) {
    if (!Thread.isRunning() && !Thread.IsTerminated())
        return;   // never resumed: nothing will end the wait
    // The window thread waits in the worker's loop, which serves the steps the thread hands over, and
    // goes on the moment the thread has ended.
    if (!Clock.NowMs && !Clock.Pause) {
        RunOnWorker([&Thread] { Thread.wait(); });
        return;
    }
    // With a clock of the caller's (stepped by hand) the worker counts the wait in passes of PollMs at
    // the most, in pauses of 1 ms of that clock, each after up to a millisecond's wait for the thread;
    // the caller goes on as soon as the thread has finished, not at the end of the pass.
    QElapsedTimer timer;
    timer.start();
    const auto now = Clock.NowMs ? Clock.NowMs : std::function<std::int64_t()>([&timer] { return timer.elapsed(); });
    const auto pause = Clock.Pause ? Clock.Pause : std::function<void(std::int32_t)>([&Thread](std::int32_t ms) {
        Thread.wait(QDeadlineTimer(ms));
    });
    RunOnWorker([&] {
        while (!Thread.IsTerminated()) {
            const std::int64_t passStart = now();
            do {
                Thread.wait(QDeadlineTimer(1));
                pause(1);
            } while (!Thread.IsTerminated() && now() - passStart < PollMs);
        }
        Thread.wait();
    });
}

} // namespace zr
