#include "comm/z5DataTusinSendRelay.h"

#include "platform/log.h"
#include "platform/net/transports.h"

#include <utility>

namespace zr::tusin {

std::string RelayStepFailureText(TRelayStep step) {
    switch (step) {
    case TRelayStep::Ok: return "";
    case TRelayStep::ConnectFailed: return "　\r\nサーバーの接続に失敗しました。\r\n ";
    case TRelayStep::FolderMissing: return "　\r\n転送先のディレクトリが存在しません。\r\n ";
    case TRelayStep::SizeMismatch: return kSendCheckFailed;
    case TRelayStep::PutFailed: return "　\r\nデータの送信に失敗しました。\r\n ";
    }
    return "";
}

std::string RelayFolderOf(int area) {
    const std::string digits = "0" + std::to_string(area);
    return "/" + digits.substr(digits.size() - 2);
}

TRelayUpload::TRelayUpload(net::Transports& transports, net::NetOptions options, TRunStep run,
                           std::function<void(int)> pause)
    : transports_(transports), options_(std::move(options)), run_(std::move(run)), pause_(std::move(pause)) {}

TRelayUpload::~TRelayUpload() { close(); }

net::FtpResult TRelayUpload::call(const std::function<net::FtpResult(net::FtpSession&)>& step, bool quiet) {
    net::FtpResult result;
    result.failure = net::FtpFailure::Connect;
    if (!session_)
        return result;
    run_([&] { result = step(*session_); });
    if (!result.ok() && !quiet)
        qCWarning(lcComm(), "relay server step %d failed: %s", static_cast<int>(result.failure), result.detail.c_str());
    return result;
}

TRelayStep TRelayUpload::open() {
    close();
    session_ = transports_.ftpSession(options_);
    if (!call([&](net::FtpSession& s) { return s.connect(Login); }).ok()) {
        session_.reset();
        return TRelayStep::ConnectFailed;
    }
    if (!call([&](net::FtpSession& s) { return s.changeFolder(Folder); }).ok()) {
        close();
        return TRelayStep::FolderMissing;
    }
    return TRelayStep::Ok;
}

void TRelayUpload::close() {
    if (!session_)
        return;
    // A log-out the server does not answer changes nothing of what was sent.
    if (!call([](net::FtpSession& s) { return s.quit(); }).ok() && pause_)
        pause_(QuitPauseMs);
    session_.reset();
}

bool TRelayUpload::exists(const std::string& name) {
    std::int64_t bytes = -1;
    return call([&](net::FtpSession& s) { return s.size(name, bytes); }, true).ok() && bytes >= 0;
}

void TRelayUpload::settle() {
    // A copy put aside by a run that did not get to put the new one (or the old one) in its place
    // takes its name again; a new file that never took its name goes.
    if (!exists(RemoteName) && exists(keptName()))
        call([&](net::FtpSession& s) { return s.rename(keptName(), RemoteName); });
    // Asked without a size first: a server that gives none still loses the file.
    call([&](net::FtpSession& s) { return s.remove(stagedName()); }, true);
}

void TRelayUpload::undo() {
    // The session the failure came from may be dead: the server is put back through a new one, and
    // when it cannot be reached, by the next upload.
    if (open() != TRelayStep::Ok) {
        qCWarning(lcComm(), "relay server not reached: the next send puts it back");
        return;
    }
    // A copy kept aside by this upload takes the name again, also when the new file took it before
    // the failure was seen.
    if (keptCopy_ && exists(keptName())) {
        call([&](net::FtpSession& s) { return s.remove(RemoteName); }, true);
        call([&](net::FtpSession& s) { return s.rename(keptName(), RemoteName); });
    }
    settle();
    keptCopy_ = false;
    close();
}

TRelayStep TRelayUpload::Upload(const std::string& localFile, std::int64_t localSize) {
    keptCopy_ = false;
    uploaded_ = false;
    if (const TRelayStep opened = open(); opened != TRelayStep::Ok)
        return opened;
    settle();
    // The new file goes under a name of its own and takes the relay name only when it is whole: the
    // relay name always holds a whole copy, the old one or the new one.
    const auto failed = [&](TRelayStep step) {
        close();
        undo();
        return step;
    };
    if (!call([&](net::FtpSession& s) { return s.put(localFile, stagedName()); }).ok())
        return failed(TRelayStep::PutFailed);
    if (pause_)
        pause_(SizeCheckPauseMs);
    std::int64_t remote = -1;
    const net::FtpResult sized = call([&](net::FtpSession& s) { return s.size(stagedName(), remote); });
    if (!sized.ok() && sized.cause != net::Cause::Refused)
        return failed(TRelayStep::PutFailed);
    if (remote != localSize)
        return failed(TRelayStep::SizeMismatch);
    // The current copy is kept until the caller knows the send was registered; a copy of an earlier
    // send that is in the way goes first.
    if (exists(RemoteName)) {
        if (exists(keptName()))
            call([&](net::FtpSession& s) { return s.remove(keptName()); });
        if (!call([&](net::FtpSession& s) { return s.rename(RemoteName, keptName()); }).ok())
            return failed(TRelayStep::PutFailed);
        keptCopy_ = true;
    }
    if (!call([&](net::FtpSession& s) { return s.rename(stagedName(), RemoteName); }).ok())
        return failed(TRelayStep::PutFailed);
    close();
    uploaded_ = true;
    return TRelayStep::Ok;
}

void TRelayUpload::RollBack() {
    if (!uploaded_)
        return;
    uploaded_ = false;
    if (open() != TRelayStep::Ok) {
        qCWarning(lcComm(), "relay server not reached: the unregistered file stays");
        return;
    }
    call([&](net::FtpSession& s) { return s.remove(RemoteName); });
    if (keptCopy_ && call([&](net::FtpSession& s) { return s.rename(keptName(), RemoteName); }).ok())
        keptCopy_ = false;
    close();
}

void TRelayUpload::DropKeptCopy() {
    uploaded_ = false;
    if (!keptCopy_)
        return;
    if (open() != TRelayStep::Ok)
        return;   // the kept copy stays; the next send replaces it
    if (call([&](net::FtpSession& s) { return s.remove(keptName()); }).ok())
        keptCopy_ = false;
    close();
}

} // namespace zr::tusin
