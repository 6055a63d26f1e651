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

bool TRelayUpload::open() {
    close();
    session_ = transports_.ftpSession(options_);
    if (!call([&](net::FtpSession& s) { return s.connect(Login); }).ok()) {
        session_.reset();
        return false;
    }
    if (!call([&](net::FtpSession& s) { return s.changeFolder(Folder); }).ok()) {
        close();
        return false;
    }
    return true;
}

void TRelayUpload::close() {
    if (!session_)
        return;
    // A log-out the server does not answer changes nothing of what was sent.
    if (!call([](net::FtpSession& s) { return s.quit(); }).ok() && pause_)
        pause_(QuitPauseMs);
    session_.reset();
}

void TRelayUpload::undo(bool putDone) {
    // Without a kept copy a refused put may have left the server's current copy under the name: it stays.
    if (putDone || keptCopy_)
        call([&](net::FtpSession& s) { return s.remove(RemoteName); });
    if (keptCopy_ && call([&](net::FtpSession& s) { return s.rename(keptName(), RemoteName); }).ok())
        keptCopy_ = false;
}

TRelayStep TRelayUpload::Upload(const std::string& localFile, std::int64_t localSize) {
    keptCopy_ = false;
    uploaded_ = false;
    session_ = transports_.ftpSession(options_);
    if (!call([&](net::FtpSession& s) { return s.connect(Login); }).ok()) {
        session_.reset();
        return TRelayStep::ConnectFailed;
    }
    if (!call([&](net::FtpSession& s) { return s.changeFolder(Folder); }).ok()) {
        close();
        return TRelayStep::FolderMissing;
    }
    // The current copy is kept whenever the server lets it be renamed; a copy of an earlier send that
    // is in the way goes first, but only when there is a current copy to take its place.
    // An area without a current copy (its first send) refuses both asks: that is no failure to log.
    keptCopy_ = call([&](net::FtpSession& s) { return s.rename(RemoteName, keptName()); }, true).ok();
    if (!keptCopy_) {
        std::int64_t current = -1;
        if (call([&](net::FtpSession& s) { return s.size(RemoteName, current); }, true).ok() && current >= 0) {
            call([&](net::FtpSession& s) { return s.remove(keptName()); });
            keptCopy_ = call([&](net::FtpSession& s) { return s.rename(RemoteName, keptName()); }).ok();
        }
    }
    if (!call([&](net::FtpSession& s) { return s.put(localFile, RemoteName); }).ok()) {
        undo(false);
        close();
        return TRelayStep::PutFailed;
    }
    if (pause_)
        pause_(SizeCheckPauseMs);
    std::int64_t remote = -1;
    const net::FtpResult sized = call([&](net::FtpSession& s) { return s.size(RemoteName, remote); });
    if (!sized.ok() && sized.cause != net::Cause::Refused) {
        undo(true);
        close();
        return TRelayStep::PutFailed;
    }
    if (remote != localSize) {
        undo(true);
        close();
        return TRelayStep::SizeMismatch;
    }
    close();
    uploaded_ = true;
    return TRelayStep::Ok;
}

void TRelayUpload::RollBack() {
    if (!uploaded_)
        return;
    uploaded_ = false;
    if (!open()) {
        qCWarning(lcComm(), "relay server not reached: the unregistered file stays");
        return;
    }
    undo(true);
    close();
}

void TRelayUpload::DropKeptCopy() {
    uploaded_ = false;
    if (!keptCopy_)
        return;
    if (!open())
        return;   // the kept copy stays; the next send replaces it
    if (call([&](net::FtpSession& s) { return s.remove(keptName()); }).ok())
        keptCopy_ = false;
    close();
}

} // namespace zr::tusin
