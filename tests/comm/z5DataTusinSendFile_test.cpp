// The send's transfer file on real files: names by backup file, each step's ending and its message,
// the archive and encryption as the receiver opens them, and the work files removed.
#include "comm/z5DataTusinSendFile.h"
#include "comm/z5DataTusinSendRelay.h"
#include "comm/z5DataTusinRules.h"

#include "platform/file_cipher/file_cipher.h"
#include "platform/lha/lha_archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::tusin {
namespace {

namespace fs = std::filesystem;

const TRunStep inPlace = [](const std::function<void()>& step) { step(); };

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SendFileTest, NamesFollowTheBackupFileName) {
    const TSendFileNames relay = SendFileNamesOf("/w/ComS", "vqacc.fbk");
    EXPECT_EQ(relay.Backup, "/w/ComS/vqacc.fbk");
    EXPECT_EQ(relay.Archive, "/w/ComS/vqacc.lzh");
    EXPECT_EQ(relay.Encrypted, "/w/ComS/vqacc.wen");
    EXPECT_EQ(relay.RemoteName, "vqacc.wen");
    const TSendFileNames cloud = SendFileNamesOf("/w/ComS", "vuzaz.fbk");
    EXPECT_EQ(cloud.Encrypted, "/w/ComS/vuzaz.wen");
    EXPECT_EQ(cloud.RemoteName, "vuzaz.wen");
    EXPECT_EQ(RelayFolderOf(3), "/03");
    EXPECT_EQ(RelayFolderOf(10), "/10");
    // Two upper-case letters and four digits, then the password.
    const std::string phrase = TransferPassPhrase("abc123");
    ASSERT_EQ(phrase.size(), 12u);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(phrase[0])) && std::isupper(static_cast<unsigned char>(phrase[1])));
    EXPECT_TRUE(std::all_of(phrase.begin() + 2, phrase.begin() + 6, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(phrase.substr(6), "abc123");
}

TEST(SendFileTest, StepsEndWithTheirMessages) {
    QTemporaryDir tmp;
    const std::string work = tmp.path().toStdString();
    const TSendFileNames names = SendFileNamesOf(work, "vuzaz.fbk");
    std::int64_t size = -1;

    // Nothing to archive, nothing to encrypt.
    EXPECT_EQ(ArchiveBackup(names, inPlace), TSendFileStep::BackupMissing);
    EXPECT_EQ(EncryptArchive(names, "RT0000pw", inPlace, size), TSendFileStep::ArchiveMissing);
    // A folder where the old archive or the old encrypted file stands cannot be cleared.
    fs::create_directories(names.Archive + "/x");
    EXPECT_EQ(ArchiveBackup(names, inPlace), TSendFileStep::OldArchiveUndeletable);
    fs::remove_all(names.Archive);
    // An archiver that throws.
    std::ofstream(names.Backup, std::ios::binary) << std::string(100000, 'b') << "## TorveliZone\r\n";
    // This runner never calls the step it is given, so the only outcome the step sees is the
    // thrown exception.
    const TRunStep throwing = [](const std::function<void()>&) { throw std::runtime_error("stopped"); };
    EXPECT_EQ(ArchiveBackup(names, throwing), TSendFileStep::ArchiveException);

    // An archive damaged after it was written fails its check.
    int calls = 0;
    // Only the first runner call, the one that writes the archive, is damaged: one byte at offset
    // 200 is overwritten afterwards. Later calls run untouched, so the damage shows up only when
    // the archive is checked.
    const TRunStep damaging = [&](const std::function<void()>& step) {
        step();
        if (++calls == 1) {
            std::fstream f(names.Archive, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(200);
            f.put('\x5a');
        }
    };
    EXPECT_EQ(ArchiveBackup(names, damaging), TSendFileStep::ArchiveUnsound);

    // The whole way: the pause comes between writing and checking the archive.
    int pauses = 0;
    // The third argument is a pause hook, and it is expected to fire exactly once in a full
    // successful run.
    EXPECT_EQ(ArchiveBackup(names, inPlace, [&] { ++pauses; }), TSendFileStep::Ok);
    EXPECT_EQ(pauses, 1);
    fs::create_directories(names.Encrypted + "/x");
    EXPECT_EQ(EncryptArchive(names, "RT0000pw", inPlace, size), TSendFileStep::OldEncryptedUndeletable);
    fs::remove_all(names.Encrypted);
    EXPECT_EQ(EncryptArchive(names, "RT0000pw", inPlace, size), TSendFileStep::Ok);
    // size started at -1, so this equality shows EncryptArchive reported the real byte count of
    // the encrypted file on disk.
    EXPECT_EQ(size, static_cast<std::int64_t>(fs::file_size(names.Encrypted)));
    // Round trip as the receiver does it: decrypt with the same pass phrase, extract the member
    // named after the backup file, then compare bytes with the original backup.
    file_cipher::DecryptFile(names.Encrypted, work + "/back.lzh", "RT0000pw");
    fs::create_directories(work + "/out");
    ASSERT_EQ(lha::extractMember(work + "/back.lzh", "vuzaz.fbk", work + "/out"), lha::Result::Ok);
    EXPECT_EQ(readFile(work + "/out/vuzaz.fbk"), readFile(names.Backup));
    // A cipher that fails leaves no encrypted file behind.
    const TRunStep failing = [](const std::function<void()>&) { throw file_cipher::CipherError("refused"); };
    // The encrypted file from the successful run is removed first, so a leftover copy cannot
    // decide the result.
    fs::remove(names.Encrypted);
    EXPECT_EQ(EncryptArchive(names, "RT0000pw", failing, size), TSendFileStep::CipherFailed);
    // A runner that silently does nothing leaves no encrypted file, which is reported separately
    // from a cipher that throws.
    EXPECT_EQ(EncryptArchive(names, "RT0000pw", [](const std::function<void()>&) {}, size),
              TSendFileStep::EncryptedMissing);

    // RemoveSendFiles is expected to delete all three work files: the backup, the archive and the
    // encrypted file.
    RemoveSendFiles(names);
    EXPECT_FALSE(fs::exists(names.Backup));
    EXPECT_FALSE(fs::exists(names.Archive));
    EXPECT_FALSE(fs::exists(names.Encrypted));

    struct Text {
        TSendFileStep step;
        const char* text;
    };
    // Ok maps to an empty message; the missing-file and cipher messages are wrapped in a leading
    // wide space and CRLF breaks, while the other messages are bare.
    const Text texts[] = {
        {TSendFileStep::Ok, ""},
        {TSendFileStep::OldArchiveUndeletable, "旧圧縮ファイルが削除出来ません。"},
        {TSendFileStep::BackupMissing, "　\r\nバックアップファイルが見つかりません。\r\n "},
        {TSendFileStep::ArchiverFailed, "圧縮エラー"},
        {TSendFileStep::ArchiveUnsound, kSendCheckFailed},
        {TSendFileStep::ArchiveException, "圧縮失敗"},
        {TSendFileStep::ArchiveMissing, "　\r\n圧縮ファイルが見つかりません。\r\n "},
        {TSendFileStep::OldEncryptedUndeletable, "旧ワークファイルが削除出来ません。"},
        {TSendFileStep::CipherFailed, "　\r\n暗号失敗\r\n "},
        {TSendFileStep::EncryptedMissing, "　\r\n暗号化ファイルが見つかりません。\r\n "},
    };
    // The step's numeric value is streamed with each failure so a mismatch names the entry that
    // broke.
    for (const Text& t : texts)
        EXPECT_EQ(SendFileFailureText(t.step), t.text) << static_cast<int>(t.step);
}

} // namespace
} // namespace zr::tusin
