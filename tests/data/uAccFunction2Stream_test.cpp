/*
 * Tests the buffered file stream and the routines that find, read and cut a text trailer appended
 * to a file. TBufFileStream takes a buffer size in KiB and reads through that buffer, and no
 * single read may exceed it. FindStrInFile returns a marker's offset, passing over an occurrence
 * at offset 0, together with up to 512 bytes of text from there. ReadFileTrailer can also cut the
 * file at that offset through a work file beside it. Each test writes offset-dependent bytes into
 * a fresh temporary directory.
 */
#include "data/uAccFunction2Stream.h"

#include "data/uAccFunctionFileOp_testfiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

using namespace zr;
using namespace zr::uAccFunction2;

using zr::test::readAll;
using zr::test::writeAll;

namespace {

// Bytes whose value depends on the offset, so a read from the wrong place shows.
std::string pattern(std::size_t n) {
    // Since 7 and 26 share no factor, each run of 26 bytes holds every letter once, and i/26
    // shifts each later run by one more; byte 26 is 'a' + (182 + 1) % 26 = 'b'.
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(StreamTest, ReadsInRequestedCountsUntilTheEnd) {
    const std::string f = path("700.bin");
    const std::string data = pattern(700);
    writeAll(f, data);
    // Reads return the requested count until fewer bytes remain: 512, then the last 188 of 700,
    // then 0, with the position at the file size.
    TBufFileStream s(f, 16, fmOpenRead);
    char buf[512];
    EXPECT_EQ(s.Read(buf, 512), 512);
    EXPECT_EQ(std::string(buf, 512), data.substr(0, 512));
    EXPECT_EQ(s.Read(buf, 512), 188);
    EXPECT_EQ(std::string(buf, 188), data.substr(512));
    EXPECT_EQ(s.Read(buf, 512), 0);
    EXPECT_EQ(s.Position(), 700);
}

TEST_F(StreamTest, ReadsAcrossBufferRefills) {
    // A 1 KiB buffer and reads of 300 bytes: every fourth read straddles a refill.
    const std::string f = path("big.bin");
    const std::string data = pattern(5000);
    writeAll(f, data);
    TBufFileStream s(f, 1, fmOpenRead);
    std::string got;
    char buf[300];
    // The loop ends on the first read that returns 0; 5000 bytes make 16 full reads and one of
    // 200.
    for (std::int32_t n; (n = s.Read(buf, 300)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got, data);
}

TEST_F(StreamTest, ReadLargerThanBufferIsRefused) {
    const std::string f = path("small.bin");
    writeAll(f, pattern(4000));
    TBufFileStream s(f, 1, fmOpenRead);
    std::vector<char> buf(2048);
    try {
        // 1025 bytes is one more than the 1 KiB buffer, so the read throws EStreamError without
        // moving the position, and a read of exactly 1024 still works.
        s.Read(buf.data(), 1025);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "バッファの大きさを越えています。");
    }
    EXPECT_EQ(s.Position(), 0);  // nothing was consumed
    EXPECT_EQ(s.Read(buf.data(), 1024), 1024);
}

TEST_F(StreamTest, SeekFromCurrentIsRelativeToTheLogicalPosition) {
    const std::string f = path("seek.bin");
    const std::string data = pattern(1000);
    writeAll(f, data);
    TBufFileStream s(f, 16, fmOpenRead);
    char buf[50];
    ASSERT_EQ(s.Read(buf, 50), 50);  // the handle itself is at 1000 now
    // soFromCurrent counts from the stream's position 50, not from the handle's position, giving
    // 150. Then soFromEnd -10 gives 990, leaving only 10 bytes to read.
    EXPECT_EQ(s.Seek(100, soFromCurrent), 150);
    ASSERT_EQ(s.Read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(150, 10));
    EXPECT_EQ(s.Seek(-10, soFromEnd), 990);
    EXPECT_EQ(s.Read(buf, 50), 10);
}

TEST_F(StreamTest, MissingFileRaisesOpenError) {
    // A missing file makes the constructor, FindStrInFile and AppendStrToFile all throw
    // EFOpenError, so appending does not create the file.
    EXPECT_THROW(TBufFileStream(path("none.bin"), 16, fmOpenRead), EFOpenError);
    std::string text;
    EXPECT_THROW(FindStrInFile(path("none.bin"), "## TorveliZone", text), EFOpenError);
    EXPECT_THROW(AppendStrToFile(path("none.bin"), "x"), EFOpenError);
}

TEST_F(StreamTest, AppendedTrailerIsFoundAndReadAsText) {
    const std::string f = path("backup.fbk");
    writeAll(f, pattern(3000));
    AppendStrToFile(f, "## TorveliZone\r\nSHOUGOU=株式会社テスト\r\nVERSION=12.0.0\r\n");
    EXPECT_EQ(readAll(f).size(), 3000u + 14 + 2 + 8 + 14 + 2 + 16);  // CP932: 7 characters of 2 bytes
    std::string text;
    // The offset is 3000, where the appended text begins, and the returned text equals the UTF-8
    // source although the file holds CP932 bytes.
    EXPECT_EQ(FindStrInFile(f, "## TorveliZone", text), 3000);
    EXPECT_EQ(text, "## TorveliZone\r\nSHOUGOU=株式会社テスト\r\nVERSION=12.0.0\r\n");
}

TEST_F(StreamTest, MarkerPositionsTable) {
    struct Case { std::size_t size; std::int64_t at; std::int64_t expected; };
    const Case cases[] = {
        {4200, 4096, 4096},  // on a block boundary
        {3000, 1020, 1020},  // straddles two 512-byte blocks
        {3000, 510, 510},    // straddles the first boundary
        {3000, 1, 1},
        {3000, 2986, 2986},  // ends exactly at the end of the file
        {3000, 0, -1},       // the file begins with the marker
        {3000, -1, -1},      // no marker at all
    };
    const std::string marker = "## TorveliZone";
    for (const auto& c : cases) {
        std::string data = pattern(c.size);
        // The marker overwrites bytes at its offset and the resize holds the size, so the file
        // length is the same in every case.
        if (c.at >= 0) data.replace(static_cast<std::size_t>(c.at), marker.size(), marker);
        data.resize(c.size);
        const std::string f = path("m.bin");
        writeAll(f, data);
        std::string text;
        EXPECT_EQ(FindStrInFile(f, marker, text), c.expected) << "marker at " << c.at;
        // A found marker gives the 512 bytes from it, or fewer at the end of the file; a marker
        // only at offset 0, or none, gives -1 and an empty text.
        if (c.expected > 0) {
            EXPECT_EQ(text, data.substr(static_cast<std::size_t>(c.expected), 512)) << c.at;
        } else {
            EXPECT_EQ(text, "");
        }
    }
}

TEST_F(StreamTest, LaterOccurrenceCountsWhenTheFileBeginsWithTheMarker) {
    const std::string f = path("twice.bin");
    // The marker sits at 0 and again at 100; the one at the start is passed over and the later one
    // returned with the rest of the file.
    std::string data = "MARK" + pattern(96) + "MARK" + "tail";
    writeAll(f, data);
    std::string text;
    EXPECT_EQ(FindStrInFile(f, "MARK", text), 100);
    EXPECT_EQ(text, "MARKtail");
}

TEST_F(StreamTest, TrailerTextStopsAtZeroByteAndNeverEndsInHalfACharacter) {
    const std::string f = path("z.bin");
    // The text ends before the zero byte, so "hidden" is not returned.
    std::string data = pattern(600) + "MARK=a" + std::string(1, '\0') + "hidden";
    writeAll(f, data);
    std::string text;
    EXPECT_EQ(FindStrInFile(f, "MARK", text), 600);
    EXPECT_EQ(text, "MARK=a");

    // 511 single bytes then a double-byte character split by the 512-byte cut.
    std::string bytes = pattern(100) + "MARK" + std::string(507, 'x') + "\x82\xA0\x82\xA0";
    writeAll(f, bytes);
    EXPECT_EQ(FindStrInFile(f, "MARK", text), 100);
    EXPECT_EQ(text, "MARK" + std::string(507, 'x'));
}

TEST_F(StreamTest, TrailerCutLeavesExactlyTheBytesBeforeTheMarker) {
    struct Case { std::size_t size; std::size_t at; };
    // 4096 is the boundary case; 1500 and 700 lie inside a block, where a cut at the last whole
    // block would lose the backup's final bytes.
    const Case cases[] = {{4200, 4096}, {3000, 1500}, {1000, 700}};
    for (const auto& c : cases) {
        const std::string f = path("cut.fbk");
        std::string data = pattern(c.at) + "## TorveliZone";
        data += pattern(c.size - data.size());
        writeAll(f, data);
        std::string text;
        // With cut true, the offset and the 512-byte text come back. The file then holds exactly
        // the bytes before the marker, and the work file with extension wk_ is gone.
        EXPECT_EQ(ReadFileTrailer(f, "## TorveliZone", text, true), static_cast<std::int64_t>(c.at));
        EXPECT_EQ(text, data.substr(c.at, 512));
        EXPECT_EQ(readAll(f), data.substr(0, c.at)) << c.at;
        EXPECT_FALSE(std::filesystem::exists(path("cut.wk_")));
    }
}

TEST_F(StreamTest, TrailerWithoutCutOrWithoutMarkerLeavesTheFileAlone) {
    const std::string f = path("keep.fbk");
    std::string data = pattern(800) + "## TorveliZone" + "A=1";
    writeAll(f, data);
    std::string text;
    // Without cut the file stays byte for byte; with the marker only at the start, nothing is
    // found (-1) and the file is not cut.
    EXPECT_EQ(ReadFileTrailer(f, "## TorveliZone", text, false), 800);
    EXPECT_EQ(text, "## TorveliZoneA=1");
    EXPECT_EQ(readAll(f), data);

    const std::string g = path("begin.fbk");
    const std::string head = "## TorveliZone" + pattern(100);
    writeAll(g, head);
    EXPECT_EQ(ReadFileTrailer(g, "## TorveliZone", text, true), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(readAll(g), head);
}

TEST_F(StreamTest, OldWorkFileIsReplacedAndFailedCutKeepsTheOriginal) {
    const std::string f = path("w.fbk");
    std::string data = pattern(1000) + "## TorveliZone";
    writeAll(f, data);
    // A leftover work file does not stop the cut and is removed afterwards.
    writeAll(path("w.wk_"), "stale work file");
    std::string text;
    EXPECT_EQ(ReadFileTrailer(f, "## TorveliZone", text, true), 1000);
    EXPECT_EQ(readAll(f), data.substr(0, 1000));
    EXPECT_FALSE(std::filesystem::exists(path("w.wk_")));

    // A folder where the work file must go makes the cut fail: the original stays whole.
    writeAll(f, data);
    // The folder holds a sub-folder, so it is not empty; the cut reports this as EFOpenError.
    std::filesystem::create_directory(path("w.wk_"));
    std::filesystem::create_directory(path("w.wk_/inside"));
    EXPECT_THROW(ReadFileTrailer(f, "## TorveliZone", text, true), EFOpenError);
    EXPECT_EQ(readAll(f), data);
}

TEST_F(StreamTest, MarkerBeyondTwoGibInSparseFileIsFound) {
    const std::string f = path("huge.fbk");
    const std::int64_t at = (std::int64_t{1} << 31) + 12345;  // past every 32-bit offset
    {
        // Seeking the writer past the end leaves a hole, so the file is over 2 GiB in size but
        // needs little disk space where sparse files are supported.
        std::ofstream out(f, std::ios::binary);
        out.seekp(at);
        out << "## TorveliZone\r\nKEY=1\r\n";
    }
    // 23 is the 14-byte marker, CRLF, "KEY=1" and CRLF.
    ASSERT_EQ(GetFileSizeByName(f), at + 23);
    std::string text;
    EXPECT_EQ(FindStrInFile(f, "## TorveliZone", text), at);
    EXPECT_EQ(text, "## TorveliZone\r\nKEY=1\r\n");
    // Seek and Size must also carry 64-bit offsets.
    TBufFileStream s(f, 16, fmOpenRead);
    EXPECT_EQ(s.Seek(at, soFromBeginning), at);
    EXPECT_EQ(s.Size(), at + 23);
}

TEST_F(StreamTest, FileSizeAndByteComparison) {
    const std::string f = path("size.bin");
    writeAll(f, pattern(1234));
    // A missing file gives size 0, not an error. CompareBytes compares only the first n bytes, so
    // with n = 0 any two buffers match.
    EXPECT_EQ(GetFileSizeByName(f), 1234);
    EXPECT_EQ(GetFileSizeByName(path("missing.bin")), 0);
    EXPECT_TRUE(CompareBytes("abcX", "abcY", 3));
    EXPECT_FALSE(CompareBytes("abcX", "abcY", 4));
    EXPECT_TRUE(CompareBytes("a", "b", 0));
}

TEST_F(StreamTest, WriteGoesStraightToTheFile) {
    const std::string f = path("write.bin");
    {
        // fmCreate makes the file; each write returns its full count, and the bytes are in the
        // file once the stream is destroyed at the end of the block.
        TBufFileStream s(f, 16, fmCreate);
        EXPECT_EQ(s.Write("hello", 5), 5);
        EXPECT_EQ(s.Write(" world", 6), 6);
    }
    EXPECT_EQ(readAll(f), "hello world");
}

} // namespace
