/*
 * Names the send's work files and carries the backup through two file steps. ArchiveBackup packs
 * the backup into an .lzh archive and checks that archive; EncryptArchive then ciphers it into the
 * .wen file that is uploaded and reports that file's size. Each step returns a TSendFileStep,
 * which SendFileFailureText turns into the operator's text. The heavy calls go through the
 * caller's run wrapper, and RemoveSendFiles clears all three files afterwards.
 */
#include "comm/z5DataTusinSendFile.h"

#include "comm/z5DataTusinRules.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <filesystem>
#include <system_error>

namespace zr::tusin {

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// True when the file is gone afterwards (also when it never was).
bool removeIfPresent(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // The error code keeps both calls from throwing. symlink_status counts a dangling link as
    // still present, so true means nothing at all is left at the path.
    return !fs::exists(fs::symlink_status(path, ec));
}

std::string baseNameOf(const std::string& fileName) {
    // Only the last dot is cut: "vuzaz.fbk" gives "vuzaz", "a.b.fbk" gives "a.b", and a name
    // without a dot is kept whole.
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace

TSendFileNames SendFileNamesOf(const std::string& workFolder, const std::string& backupFileName) {
    const std::string base = baseNameOf(backupFileName);
    TSendFileNames n;
    n.Backup = paths::joinPath(workFolder, backupFileName);
    n.Archive = paths::joinPath(workFolder, base + ".lzh");
    n.Encrypted = paths::joinPath(workFolder, base + ".wen");
    // The remote name is the bare file name, without the work folder.
    n.RemoteName = base + ".wen";
    return n;
}

std::string TransferPassPhrase(const std::string& password) { return std::string(kTransferPassPrefix) + password; }

std::string SendFileFailureText(TSendFileStep step) {
    switch (step) {
    case TSendFileStep::Ok: return "";
    case TSendFileStep::OldArchiveUndeletable: return "旧圧縮ファイルが削除出来ません。";
    case TSendFileStep::BackupMissing: return "　\r\nバックアップファイルが見つかりません。\r\n ";
    case TSendFileStep::ArchiverFailed: return "圧縮エラー";
    case TSendFileStep::ArchiveUnsound: return kSendCheckFailed;
    case TSendFileStep::ArchiveException: return "圧縮失敗";
    case TSendFileStep::ArchiveMissing: return "　\r\n圧縮ファイルが見つかりません。\r\n ";
    case TSendFileStep::OldEncryptedUndeletable: return "旧ワークファイルが削除出来ません。";
    case TSendFileStep::CipherFailed: return "　\r\n暗号失敗\r\n ";
    case TSendFileStep::EncryptedMissing: return "　\r\n暗号化ファイルが見つかりません。\r\n ";
    }
    return "";
}

TSendFileStep ArchiveBackup(const TSendFileNames& names, const TRunStep& run, const std::function<void()>& pause) {
    try {
        // Removing the old archive first ensures that the archive checked below is the one just
        // written.
        if (!removeIfPresent(names.Archive))
            return TSendFileStep::OldArchiveUndeletable;
        if (!exists(names.Backup))
            return TSendFileStep::BackupMissing;
        lha::Result written = lha::Result::Ok;
        // The lambda writes into a local captured by reference, so the result is read only after
        // run returns.
        run([&] { written = lha::createArchive(names.Archive, names.Backup); });
        if (written != lha::Result::Ok) {
            qCWarning(lcComm(), "archive of the send not written: %d", static_cast<int>(written));
            return TSendFileStep::ArchiverFailed;
        }
        // An empty pause function is skipped.
        if (pause)
            pause();
        // An archive that is there must be sound; one that is missing is the encryption step's to report.
        if (exists(names.Archive)) {
            bool sound = false;
            run([&] { sound = lha::checkArchive(names.Archive); });
            if (!sound)
                return TSendFileStep::ArchiveUnsound;
        }
        return TSendFileStep::Ok;
    } catch (const std::exception& e) {
        qCWarning(lcComm(), "archive of the send failed: %s", e.what());
        return TSendFileStep::ArchiveException;
    }
}

TSendFileStep EncryptArchive(const TSendFileNames& names, const std::string& passPhrase, const TRunStep& run,
                             std::int64_t& size) {
    // The size is reset first, so each early failure leaves it 0.
    size = 0;
    if (!exists(names.Archive))
        return TSendFileStep::ArchiveMissing;
    if (!removeIfPresent(names.Encrypted))
        return TSendFileStep::OldEncryptedUndeletable;
    try {
        run([&] { file_cipher::EncryptFile(names.Archive, names.Encrypted, passPhrase); });
    } catch (const std::exception& e) {
        // The cipher's text names files only, never the pass phrase.
        qCWarning(lcComm(), "encryption of the send failed: %s", e.what());
        return TSendFileStep::CipherFailed;
    }
    if (!exists(names.Encrypted))
        return TSendFileStep::EncryptedMissing;
    std::error_code ec;
    // A size that cannot be read counts the same as a missing file.
    size = static_cast<std::int64_t>(fs::file_size(names.Encrypted, ec));
    if (ec)
        return TSendFileStep::EncryptedMissing;
    return TSendFileStep::Ok;
}

void RemoveSendFiles(const TSendFileNames& names) {
    // Each removal's result is ignored, so one file that cannot be deleted does not stop the
    // removal of the others.
    for (const std::string* file : {&names.Backup, &names.Archive, &names.Encrypted})
        removeIfPresent(*file);
}

} // namespace zr::tusin
