#pragma once
// The transfer file of a data-set send, without a window: the work file names of the send work folder,
// the archive of the backup (one member under the backup's base name, checked after writing) and its
// encryption under the pass phrase. Each step says how it ended; the send shows the step's message
// (`SendFileFailureText`) and goes on or stops. The pass phrase is never logged.
#include <cstdint>
#include <functional>
#include <string>

namespace zr::tusin {

// The work files of one send and the name on the server.
struct TSendFileNames {
    std::string Backup;      // <work>/vqacc.fbk, or <work>/vuzaz.fbk for a cloud-share send
    std::string Archive;     // <work>/vqacc.lzh, <work>/vuzaz.lzh
    std::string Encrypted;   // <work>/vqacc.wen, <work>/vuzaz.wen
    std::string RemoteName;  // vqacc.wen, vuzaz.wen
};
// backupFileName: the form's backup file name; the other names take its base name.
TSendFileNames SendFileNamesOf(const std::string& workFolder, const std::string& backupFileName);

// The pass phrase of a transfer file: the fixed head and the communication password.
std::string TransferPassPhrase(const std::string& password);

enum class TSendFileStep {
    Ok,
    OldArchiveUndeletable,     // "旧圧縮ファイルが削除出来ません。"
    BackupMissing,             // "　\r\nバックアップファイルが見つかりません。\r\n "
    ArchiverFailed,            // "圧縮エラー"
    ArchiveUnsound,            // the archive failed its check
    ArchiveException,          // "圧縮失敗"
    ArchiveMissing,            // "　\r\n圧縮ファイルが見つかりません。\r\n "
    OldEncryptedUndeletable,   // "旧ワークファイルが削除出来ません。"
    CipherFailed,              // "　\r\n暗号失敗\r\n "
    EncryptedMissing,          // "　\r\n暗号化ファイルが見つかりません。\r\n "
};

// The message of a step's end; "" for Ok.
std::string SendFileFailureText(TSendFileStep step);

// The size check's message, also that of a refused archive check.
inline constexpr const char* kSendCheckFailed =
    "送信処理に失敗しました。ウイルス対策ソフトを実行中の場合は、終了してから再度送信を行ってください。";

// Runs one blocking call (the archiver, the cipher) the way the caller wants it run.
using TRunStep = std::function<void(const std::function<void()>&)>;

// Archive: an older archive goes first, the backup must exist, the archiver writes the archive (then
// `pause`, when given) and the archive must pass its check.
TSendFileStep ArchiveBackup(const TSendFileNames& names, const TRunStep& run,
                            const std::function<void()>& pause = {});
// Encryption: the archive must exist, an older encrypted file goes first, the cipher writes the file,
// and the encrypted file must exist afterwards; its size comes back in `size`.
TSendFileStep EncryptArchive(const TSendFileNames& names, const std::string& passPhrase, const TRunStep& run,
                             std::int64_t& size);

// Removes the three work files when present; errors are ignored.
void RemoveSendFiles(const TSendFileNames& names);

} // namespace zr::tusin
