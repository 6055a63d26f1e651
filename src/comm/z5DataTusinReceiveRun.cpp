/*
 * Runs one receive from a relay-server or cloud-share area as a chain of steps: ownership and
 * keeping of the data set in use, the work folder, an optional cloud start request, download(),
 * unpack(), the host's restore, keepCombined() and complete(). Each step returns a
 * TReceiveFailure, and the first one that is not None ends the chain. Run() then shows that
 * failure's box through the host, and it calls cleanUp() on every end, including when a step
 * throws. reply_ holds a refused request's reply for the box, and started_ records whether the
 * cloud start request took the area. The progress sink's boxes 0 to 3 each go Running and then
 * Done, in order.
 */
#include "comm/z5DataTusinReceiveRun.h"

#include "comm/TusinRequestRules.h"
#include "data/uAccDM.h"
#include "platform/fb/transaction.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/log.h"
#include "platform/net/transports.h"

#include <filesystem>
#include <utility>

namespace zr::tusin {

namespace {

namespace fs = std::filesystem;

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool fileHere(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Deletes a work file when present; false when it stays.
bool deleteIfPresent(const std::string& path) {
    // An absent file counts as deleted, so callers fail only when an existing file stays.
    std::error_code ec;
    if (!fs::exists(path, ec))
        return true;
    // The file counts as gone only when remove reports a removal and sets no error.
    return fs::remove(path, ec) && !ec;
}

std::int64_t localSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    // -1 on error can never equal a remote size that passed the greater-than-zero check, so an
    // unreadable local file fails the download.
    return ec ? -1 : static_cast<std::int64_t>(n);
}

} // namespace

TFailureBox ReceiveFailureBox(TReceiveFailure failure, const TRequestReply& reply) {
    using F = TReceiveFailure;
    // File-side failures get a Yes button, network-side failures an OK button.
    const auto fileError = [](std::string text) { return TFailureBox{MsgDlgType::Error, std::move(text), mbYes}; };
    const auto netError = [](std::string text) { return TFailureBox{MsgDlgType::Error, std::move(text), mbOK}; };
    switch (failure) {
    case F::None: return {MsgDlgType::Error, "", mbOK};
    case F::InUse: return {MsgDlgType::Warning, "このデータは他のオペレータが使用中です。 ", mbOK};
    case F::KeepFailed: return fileError("ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。");
    case F::WorkFolder: return fileError(Framed("受信用フォルダの作成に失敗しました。"));
    // An empty text means no message is shown for this failure; Restore and CombinedSettings below
    // are the same.
    case F::StartShort: return netError("");
    case F::StartRefused: return netError(RequestFailureText(TRequestUse::ReceiveStart, reply.failure, reply.code));
    case F::OldTransfer: return fileError("旧ワークファイルが削除出来ません。");
    case F::Connect: return netError(Framed("サーバーの接続に失敗しました。"));
    case F::NotFound: return {MsgDlgType::Warning, Framed("ダウンロードファイルが見つかりません。"), mbOK};
    case F::Download: return netError(Framed("データの受信に失敗しました。"));
    case F::TransferMissing: return fileError(Framed("受信ファイルが見つかりません。"));
    case F::OldArchive: return fileError("旧圧縮ファイルが削除出来ません。");
    case F::Decrypt: return fileError(Framed("暗号解読失敗"));
    case F::NotWhole: return fileError(Framed("受信したデータが完全ではありません。送信元で送信をやり直してください。"));
    case F::ArchiveMissing: return fileError(Framed("解読ファイルが見つかりません。"));
    case F::OldBackup: return fileError("旧復元ファイルが削除出来ません。");
    case F::Extract: return fileError(Framed("解凍失敗"));
    case F::BackupMissing: return fileError(Framed("解凍ファイルが見つかりません。"));
    case F::Restore: return fileError("");
    case F::CombinedSettings: return fileError("");
    case F::Complete: return netError(RequestFailureText(TRequestUse::ReceiveComplete, reply.failure, reply.code));
    case F::CloudTime: return netError("ローカルデータの最終更新日付更新エラー");
    }
    // Reached only for a value outside the enumerators.
    return {MsgDlgType::Error, "", mbOK};
}

TReceiveRun::TReceiveRun(TReceiveJob job, TTusinRequestClient& client, net::Transports& transports,
                         TStepClock& clock, TProgressSink& progress, IReceiveHost& host, TRunStep run,
                         TRunStep runArchiver)
    : Job(std::move(job)), client_(client), transports_(transports), clock_(clock), progress_(progress),
      host_(host), run_(std::move(run)), runArchiver_(std::move(runArchiver)) {
    // The three work files share the work folder and are later deleted together by cleanUp().
    transferFile_ = Job.WorkFolder + "/" + Job.Names.Transfer;
    archiveFile_ = Job.WorkFolder + "/" + Job.Names.Archive;
    backupFile_ = Job.WorkFolder + "/" + Job.Names.Backup;
}

void TReceiveRun::pause() { clock_.Pause(StepPauseMilliseconds); }

TReceiveFailure TReceiveRun::Run() {
    TReceiveFailure failure = TReceiveFailure::None;
    try {
        failure = steps();
        if (failure != TReceiveFailure::None)
            host_.Failed(ReceiveFailureBox(failure, reply_));
    } catch (...) {
        // A thrown step still counts as failed, so the kept data set is put back before the
        // exception passes on.
        cleanUp(true);
        throw;
    }
    // The flag decides whether Settle puts the kept data set back or drops it.
    cleanUp(failure != TReceiveFailure::None);
    return failure;
}

TReceiveFailure TReceiveRun::steps() {
    // The data set in use, kept as it is before anything of this receive attaches to it.
    const bool replaces = Job.Kind != 22 && !cashBook();
    if (replaces && !host_.OwnDataSet())
        return TReceiveFailure::InUse;
    if (replaces && !host_.KeepDataSet())
        return TReceiveFailure::KeepFailed;
    // 2. The combined-data settings of the data set in use.
    const TCombinedValues saved = cashBook() ? TCombinedValues{} : host_.SavedCombined();
    // 3. The wait window, box 1 running.
    progress_.step(0, TStepState::Running);
    pause();
    // 4. The work folder.
    std::error_code ec;
    // The creation error is ignored; the is_directory check decides, so an existing folder passes.
    fs::create_directories(Job.WorkFolder, ec);
    if (!fs::is_directory(Job.WorkFolder, ec))
        return TReceiveFailure::WorkFolder;
    // 5. Cloud-share: the start of the receive on the area.
    if (cloud()) {
        TRequestReply reply;
        run_([&] { reply = client_.Request1833(Job.Area); });
        if (reply.line5.size() < 11)
            return TReceiveFailure::StartShort;
        if (!reply.ok()) {
            reply_ = reply;
            return TReceiveFailure::StartRefused;
        }
        // Set only after an accepted start, so cleanUp() releases the area only when this run took
        // it.
        started_ = true;
    }
    if (const TReceiveFailure f = download(); f != TReceiveFailure::None)
        return f;
    if (const TReceiveFailure f = unpack(); f != TReceiveFailure::None)
        return f;
    // 11. 12. Restore and comparison.
    progress_.step(2, TStepState::Done);
    progress_.step(3, TStepState::Running);
    pause();
    if (!fileHere(backupFile_))
        return TReceiveFailure::BackupMissing;
    if (!host_.Restore())
        return TReceiveFailure::Restore;
    progress_.step(3, TStepState::Done);
    pause();
    // 13. The combined-data settings the received data set keeps.
    host_.RestoreEnded();
    // The cash-book receive ends after the restore, with no combined settings and no completion
    // request.
    if (cashBook()) {
        progress_.close();
        return TReceiveFailure::None;
    }
    if (const TReceiveFailure f = keepCombined(saved); f != TReceiveFailure::None)
        return f;
    if (DM && DM->IBTransactionDEF.active())
        fb::commitQuietly(DM->IBTransactionDEF);
    progress_.close();
    return complete();
}

// 6. 7. The download, whole.
TReceiveFailure TReceiveRun::download() {
    // Any earlier transfer file goes first, so a leftover cannot pass the size check below.
    if (!deleteIfPresent(transferFile_))
        return TReceiveFailure::OldTransfer;
    std::unique_ptr<net::FtpSession> ftp = transports_.ftpSession(Job.Options);
    // Used on every exit once the session exists; a failed log-out adds a QuitPauseMs (100 ms)
    // pause.
    const auto quit = [&] {
        net::FtpResult quitted;
        run_([&] { quitted = ftp->quit(); });
        if (!quitted.ok())
            clock_.Pause(QuitPauseMs);
    };
    net::FtpResult connected;
    run_([&] { connected = ftp->connect(Job.Login); });
    if (!connected.ok()) {
        quit();
        return TReceiveFailure::Connect;
    }
    std::int64_t remoteSize = -1;
    const std::string folder = "/" + AreaParam(Job.Area);
    bool sized = false;
    // Short-circuit: the size is asked only when the folder change succeeded.
    run_([&] { sized = ftp->changeFolder(folder).ok() && ftp->size(Job.Names.Transfer, remoteSize).ok(); });
    // A zero-byte remote file counts as not found, like a missing one.
    if (!sized || remoteSize <= 0) {
        quit();
        return TReceiveFailure::NotFound;
    }
    net::FtpResult got;
    run_([&] { got = ftp->get(Job.Names.Transfer, transferFile_); });
    // A transfer that ended early is no transfer: the file must be as long as the server's.
    if (!got.ok() || localSize(transferFile_) != remoteSize) {
        qCWarning(lcData(), "receive download failed: %s", got.detail.c_str());
        quit();
        deleteIfPresent(transferFile_);
        return TReceiveFailure::Download;
    }
    quit();
    return TReceiveFailure::None;
}

// 8. to 10. Decryption, then extraction with Esc swallowed.
TReceiveFailure TReceiveRun::unpack() {
    progress_.step(0, TStepState::Done);
    progress_.step(1, TStepState::Running);
    pause();
    if (!fileHere(transferFile_))
        return TReceiveFailure::TransferMissing;
    if (!deleteIfPresent(archiveFile_))
        return TReceiveFailure::OldArchive;
    const std::string passPhrase = std::string(kTransferPassPrefix) + Job.Password;
    TReceiveFailure decrypted = TReceiveFailure::None;
    // Cipher exceptions are caught inside the step, so they become failures instead of reaching
    // Run()'s catch.
    run_([&] {
        try {
            file_cipher::DecryptFile(transferFile_, archiveFile_, passPhrase);
        } catch (const file_cipher::IncompleteFileError& e) {
            // A copy cut short on the server is no question of the pass phrase: the operator hears so.
            qCWarning(lcComm(), "received file not whole: %s", e.what());
            decrypted = TReceiveFailure::NotWhole;
        } catch (const std::exception&) {
            decrypted = TReceiveFailure::Decrypt;
        }
    });
    if (decrypted != TReceiveFailure::None)
        return decrypted;

    progress_.step(1, TStepState::Done);
    progress_.step(2, TStepState::Running);
    pause();
    if (!fileHere(archiveFile_))
        return TReceiveFailure::ArchiveMissing;
    if (!deleteIfPresent(backupFile_))
        return TReceiveFailure::OldBackup;
    lha::Result extracted = lha::Result::Ok;
    // Extraction runs through its own runner and takes only the member named by Names.Backup.
    runArchiver_([&] { extracted = lha::extractMember(archiveFile_, Job.Names.Backup, Job.WorkFolder); });
    if (extracted != lha::Result::Ok)
        return TReceiveFailure::Extract;
    return TReceiveFailure::None;
}

TReceiveFailure TReceiveRun::keepCombined(const TCombinedValues& saved) {
    std::string receivedKind;
    // The received kind is read only when a kind was saved and the rule asks for it.
    if (!saved.Kind.empty() && NeedsReceivedCombinedKind(Job.StandAlone, saved.Kind))
        receivedKind = host_.ReceivedCombinedKind();
    // The rule decides whether anything is written and which kind and count.
    const TCombinedWrite write = CombinedSettingsAfterReceive(Job.StandAlone, saved.Kind, saved.Count, receivedKind);
    if (!write.Write)
        return TReceiveFailure::None;
    // The write reports its own errors; a data set that holds other values afterwards is no finished
    // receive (one without the settings' rows has nothing to take them).
    const TCombinedValues now = host_.WriteCombined({write.Kind, write.Count});
    // An empty read-back field is accepted. Only a differing non-empty value fails: writing kind
    // "10" and reading "" passes, while reading "00" fails.
    if ((!now.Kind.empty() && now.Kind != write.Kind) || (!now.Count.empty() && now.Count != write.Count))
        return TReceiveFailure::CombinedSettings;
    return TReceiveFailure::None;
}

// 14. 15. The service hears of the receive.
TReceiveFailure TReceiveRun::complete() {
    if (!cloud()) {
        TRequestReply reply;
        run_([&] { reply = client_.Request1830(Job.Area); });
        // The receive time is stored whenever the reply carries one, even if the reply then counts
        // as refused.
        if (!reply.time.text.empty()) {
            // Areas are 1-based, so area 3 is table row 2; the time keeps its first 16 characters.
            TAreaRow& row = client_.FAreaTable[static_cast<std::size_t>(Job.Area - 1)];
            row[acReceiveTime] = reply.time.text.substr(0, 16);
            row[acReceiveTimeText] = DisplayTime(row[acReceiveTime], Job.WarekiDisp, true);
            host_.ReceiveTimeChanged(Job.Area);
        }
        if (!reply.ok()) {
            reply_ = reply;
            return TReceiveFailure::Complete;
        }
    } else if (Job.Kind == skCloudReceive && !host_.UpdateCloudTime(client_.FAreaUseTime)) {
        return TReceiveFailure::CloudTime;
    }
    // Only a relay-server receive shows the completion message.
    if (!cloud())
        host_.Completed();
    return TReceiveFailure::None;
}

// 16. Every end after the checks.
void TReceiveRun::cleanUp(bool failed) {
    // Settle comes first so the data set is put back or dropped before the area is released.
    host_.Settle(failed);
    if (DM && DM->IBTransactionDEF.active())
        fb::commitQuietly(DM->IBTransactionDEF);
    // The area is released with 1730 only for a failed cloud receive whose own 1833 took it.
    if (cloud() && failed && started_) {
        TRequestReply reply;
        run_([&] { reply = client_.Request1730(Job.Area, 1); });
        // Only a Code failure of the release shows a box; other failures pass silently.
        if (reply.failure == TRequestFailure::Code)
            host_.Failed({MsgDlgType::Error,
                          RequestFailureText(TRequestUse::CloudShareFlag, reply.failure, reply.code), mbOK});
    }
    progress_.close();
    // All three work files are removed on every end, and their results are ignored.
    for (const std::string& file : {transferFile_, archiveFile_, backupFile_})
        deleteIfPresent(file);
}

} // namespace zr::tusin
