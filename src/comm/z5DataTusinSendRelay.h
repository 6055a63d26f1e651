#pragma once
// The relay-server upload of a send's transfer file, without a window: log in, change to the area
// folder, put the new file under "<name>.part" and check its size once, after a pause; only a whole
// file takes the relay name, and the server's current copy is kept as "<name>bak" meanwhile. The kept
// copy stays until the caller knows the send was registered: then `DropKeptCopy` removes it; a send
// that fails after the upload calls `RollBack`, which deletes the new file and gives the kept copy its
// name again, so the server holds what it held before. A failed upload is undone on a new session; what
// an upload that could not be undone left (a ".part", a kept copy without the file it was kept for) the
// next upload settles first.
//
// Every call to the server goes through the caller's run function (the form's RunBlocking); the pause
// before the size check and after a failed log-out through its pause function (the form's clock).
#include "comm/z5DataTusinSendFile.h"
#include "platform/net/ftp_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zr::net { class Transports; }

namespace zr::tusin {

enum class TRelayStep {
    Ok,
    ConnectFailed,   // "　\r\nサーバーの接続に失敗しました。\r\n "
    FolderMissing,   // "　\r\n転送先のディレクトリが存在しません。\r\n "
    SizeMismatch,    // kSendCheckFailed
    PutFailed,       // "　\r\nデータの送信に失敗しました。\r\n "
};
std::string RelayStepFailureText(TRelayStep step);

// "/01" to "/10".
std::string RelayFolderOf(int area);

class TRelayUpload {
public:
    TRelayUpload(net::Transports& transports, net::NetOptions options, TRunStep run,
                 std::function<void(int)> pause);
    ~TRelayUpload();
    TRelayUpload(const TRelayUpload&) = delete;
    TRelayUpload& operator=(const TRelayUpload&) = delete;

    net::FtpLogin Login;
    std::string Folder;       // "/03"
    std::string RemoteName;   // "vuzaz.wen"

    // The upload up to the size check; the session is closed at its end whatever became of it. A
    // failure after the current copy was kept has already put the server back as it was.
    TRelayStep Upload(const std::string& localFile, std::int64_t localSize);
    // After an upload that went through: the new file goes, the kept copy takes its name again.
    void RollBack();
    // After an upload that went through and was registered: the kept copy goes.
    void DropKeptCopy();

    bool KeptCopy() const { return keptCopy_; }

    // The pause before the size check.
    static constexpr int SizeCheckPauseMs = 480;
    // The pause after a log-out that failed.
    static constexpr int QuitPauseMs = 100;

private:
    // A failed step is logged unless `quiet`.
    net::FtpResult call(const std::function<net::FtpResult(net::FtpSession&)>& step, bool quiet = false);
    TRelayStep open();
    void close();
    // Whether the server gives a size for the name in the area folder.
    bool exists(const std::string& name);
    // Puts back what an upload that was cut off left: its ".part" goes, a kept copy without the file
    // it was kept for takes its name again.
    void settle();
    // After a failed upload, on a new session.
    void undo();
    std::string keptName() const { return RemoteName + "bak"; }
    std::string stagedName() const { return RemoteName + ".part"; }

    net::Transports& transports_;
    net::NetOptions options_;
    TRunStep run_;
    std::function<void(int)> pause_;
    std::unique_ptr<net::FtpSession> session_;
    bool keptCopy_ = false;
    bool uploaded_ = false;
};

} // namespace zr::tusin
