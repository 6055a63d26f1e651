#include "comm/z5DataTusinSendRun.h"

#include "comm/TusinRequestRules.h"
#include "platform/log.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace zr::tusin {

namespace {

namespace fs = std::filesystem;

// "YYYY/MM/DD hh:mm" of a reply time "YYYY/MM/DD hh:mm:ss".
std::string minutesOf(const std::string& time) { return time.substr(0, 16); }

} // namespace

TFailureBox SendFailureBox(const TSendResult& result) {
    using F = TSendFailure;
    const auto fileError = [](std::string text) { return TFailureBox{MsgDlgType::Error, std::move(text), mbYes}; };
    const auto netError = [](std::string text) { return TFailureBox{MsgDlgType::Error, std::move(text), mbOK}; };
    const TRequestReply& r = result.Reply;
    switch (result.Failure) {
    case F::None: return netError("");
    case F::StartRefused: return netError(RequestFailureText(TRequestUse::SendStart, r.failure, r.code));
    case F::StartTime: return netError("ローカルデータの最終更新日付更新エラー");
    case F::WorkFolder: return fileError("送信用フォルダの作成に失敗しました。");
    case F::OldBackup: return fileError("旧バックアップファイルが削除出来ません。");
    case F::Backup: return fileError("");
    case F::Archive:
    case F::Encrypt: return fileError(SendFileFailureText(result.FileStep));
    case F::ServerInfo: return netError("");
    case F::Upload:
        return result.RelayStep == TRelayStep::SizeMismatch ? fileError(RelayStepFailureText(result.RelayStep))
                                                             : netError(RelayStepFailureText(result.RelayStep));
    case F::Complete: return netError(RequestFailureText(TRequestUse::SendComplete, r.failure, r.code));
    case F::SendTime: return netError("ローカルデータの送信時間更新エラー");
    case F::Analysis: return netError("");
    }
    return netError("");
}

TSendRun::TSendRun(TSendJob job, TTusinRequestClient& client, net::Transports& transports, TStepClock& clock,
                   TProgressSink& progress, ISendHost& host, TRunStep run, TRunStep runArchiver)
    : Job(std::move(job)), client_(client), transports_(transports), clock_(clock), progress_(progress),
      host_(host), run_(std::move(run)), runArchiver_(std::move(runArchiver)) {}

TSendRun::~TSendRun() = default;

void TSendRun::pause() { clock_.Pause(StepPauseMilliseconds); }

bool TSendRun::failWith(TSendFailure failure) {
    result_.Failure = failure;
    return false;
}

TSendResult TSendRun::Run() {
    try {
        if (!steps())
            host_.Failed(SendFailureBox(result_));
    } catch (...) {
        cleanUp(true);
        throw;
    }
    cleanUp(result_.Failure != TSendFailure::None);
    return result_;
}

bool TSendRun::steps() {
    // 2. The wait window, box 1 running.
    progress_.step(0, TStepState::Running);
    pause();
    if (!start() || !prepare())
        return false;
    // 6. The backup.
    if (!host_.Backup())
        return failWith(TSendFailure::Backup);
    if (!pack())
        return false;
    return registration();
}

// 3. A cloud-share send takes the area first.
bool TSendRun::start() {
    if (!Job.Cloud)
        return true;
    host_.FillContext();
    run_([&] { result_.Reply = client_.Request1833(Job.Area); });
    if (!result_.Reply.ok())
        return failWith(TSendFailure::StartRefused);
    // The area is this send's from here on: every end that is not a success frees it again.
    started_ = true;
    if (!host_.UpdateCloudTime(client_.FAreaUseTime))
        return failWith(TSendFailure::StartTime);
    return true;
}

// 4. and 5. The work folder, without an older backup.
bool TSendRun::prepare() {
    std::error_code ec;
    fs::create_directories(Job.WorkFolder, ec);
    if (!fs::is_directory(Job.WorkFolder, ec))
        return failWith(TSendFailure::WorkFolder);
    fs::remove(Job.Names.Backup, ec);
    if (fs::exists(fs::symlink_status(Job.Names.Backup, ec)))
        return failWith(TSendFailure::OldBackup);
    return true;
}

// 7. to 14. The archive (Esc swallowed while the archiver runs), the encryption and the upload.
bool TSendRun::pack() {
    progress_.step(0, TStepState::Done);
    progress_.step(1, TStepState::Running);
    pause();
    result_.FileStep = ArchiveBackup(Job.Names, runArchiver_, [this] { pause(); });
    if (result_.FileStep != TSendFileStep::Ok)
        return failWith(TSendFailure::Archive);

    progress_.step(1, TStepState::Done);
    progress_.step(2, TStepState::Running);
    std::int64_t size = 0;
    result_.FileStep = EncryptArchive(Job.Names, TransferPassPhrase(Job.Password), run_, size);
    if (result_.FileStep != TSendFileStep::Ok && result_.FileStep != TSendFileStep::EncryptedMissing)
        return failWith(TSendFailure::Encrypt);
    progress_.step(2, TStepState::Done);
    progress_.step(3, TStepState::Running);
    pause();
    if (result_.FileStep != TSendFileStep::Ok)
        return failWith(TSendFailure::Encrypt);

    // 13. A cloud-share send reads the relay values again.
    if (Job.Cloud && !host_.GetServerInfo())
        return failWith(TSendFailure::ServerInfo);
    return upload(size);
}

// 14. The upload; the server's current copy is kept until the send is registered.
bool TSendRun::upload(std::int64_t size) {
    upload_ = std::make_unique<TRelayUpload>(transports_, Job.Options, run_, [this](int ms) { clock_.Pause(ms); });
    upload_->Login.server = {client_.FRelayHost, Job.FtpPort};
    upload_->Login.user = Job.User;
    upload_->Login.password = client_.FRelayPassword;
    upload_->Folder = RelayFolderOf(Job.Area);
    upload_->RemoteName = Job.Names.RemoteName;
    result_.RelayStep = upload_->Upload(Job.Names.Encrypted, size);
    if (result_.RelayStep != TRelayStep::Ok)
        return failWith(TSendFailure::Upload);
    return true;
}

// 15. to 18. The registration (its time taken before its result is looked at), the list row, the
// analysis upload.
bool TSendRun::registration() {
    host_.FillContext();
    run_([&] {
        result_.Reply = Job.Cloud      ? client_.Request1823(Job.Area)
                        : Job.CashBook ? client_.Request1810(Job.Area)
                                       : client_.Request1820(Job.Area);
    });
    const TRequestReply& done = result_.Reply;
    TAreaRow& row = client_.FAreaTable[static_cast<std::size_t>(Job.Area - 1)];
    if (!done.time.text.empty()) {
        if (Job.Cloud)
            client_.FAreaUseTime = done.time.value;
        else
            row[acSendTime] = minutesOf(done.time.text);
        row[acReceiveTime] = "-";
        row[acReceiveTimeText] = "-";
    }
    if (!done.ok()) {
        upload_->RollBack();
        return failWith(TSendFailure::Complete);
    }
    upload_->DropKeptCopy();
    if (Job.Cloud) {
        if (!host_.UpdateCloudTime(client_.FAreaUseTime))
            return failWith(TSendFailure::SendTime);
        started_ = false;
    } else {
        const std::string sendText = DisplayTime(minutesOf(done.time.text), Job.WarekiDisp, true);
        row[acSendTimeText] = sendText;
        host_.RowSent(Job.Area, sendText);
    }
    progress_.step(3, TStepState::Done);
    if (Job.Analysis) {
        progress_.step(4, TStepState::Running);
        pause();
        if (!host_.UploadAnalysis())
            return failWith(TSendFailure::Analysis);
        progress_.step(4, TStepState::Done);
        pause();
    }
    progress_.close();
    host_.Completed();
    return true;
}

// 19. Every end, also one by an exception.
void TSendRun::cleanUp(bool failed) {
    progress_.close();
    // An upload that was not registered does not stay on the server (a no-op once it was).
    if (upload_ && failed) {
        try {
            upload_->RollBack();
        } catch (const std::exception& e) {
            qCWarning(lcComm(), "relay server not put back: %s", e.what());
        }
    }
    upload_.reset();
    RemoveSendFiles(Job.Names);
    if (started_)
        host_.ReleaseArea(Job.Area);
}

} // namespace zr::tusin
