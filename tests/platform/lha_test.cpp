// LHA archives: what the writer makes is read back by liblhasa, the reference reader (member, name,
// method, bytes); the checker refuses damaged archives; extraction writes the one named member only.
#include "common/fb_test_env.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_archive.h"
#include "peak_memory.h"
#include "common/test_support.h"

#include <gtest/gtest.h>
#include <lhasa.h>
#include <openssl/evp.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace zr;
namespace fs = std::filesystem;

namespace {

// Turns bytes into a short hex string, so large contents compare as one line. EVP_Digest fills md
// with the digest and len with its byte count. Each byte becomes two lowercase digits, high half
// first: 0xAB gives "ab".
std::string sha256(const std::string& bytes) {
    unsigned char md[32];
    unsigned len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Journal-like text lines, as a data set's dump holds them.
std::string journalText(std::size_t bytes) {
    // A fixed seed builds the same text on every run, so the compression cases can be repeated.
    std::mt19937 gen(7);
    std::string s;
    const char* accounts[] = {"現金", "普通預金", "売掛金", "買掛金", "旅費交通費", "消耗品費", "売上高"};
    // Whole lines are added until the size is reached. The cut that follows may split the last
    // line, even inside a multibyte character.
    while (s.size() < bytes) {
        s += "2024/" + std::to_string(1 + gen() % 12) + "/" + std::to_string(1 + gen() % 28) + "\t" +
             accounts[gen() % 7] + "\t" + accounts[gen() % 7] + "\t" + std::to_string(gen() % 1000000) +
             "\t摘要その" + std::to_string(gen() % 500) + "\r\n";
    }
    s.resize(bytes);
    return s;
}

// What liblhasa lists: one entry per member.
struct Listed {
    std::string filename, path, method;
    std::size_t length = 0;
    int level = 0;
};

// Lists every member header that liblhasa finds. A file it cannot open gives an empty list, which
// callers take as an archive the reference reader cannot read.
std::vector<Listed> listArchive(const std::string& archive) {
    std::vector<Listed> out;
    // The copy supplies the writable char buffer that the stream call is handed.
    std::string name = archive;
    LHAInputStream* stream = lha_input_stream_from(name.data());
    if (!stream)
        return out;
    LHAReader* reader = lha_reader_new(stream);
    while (LHAFileHeader* h = lha_reader_next_file(reader))
        out.push_back({h->filename ? h->filename : "", h->path ? h->path : "", h->compress_method, h->length,
                       h->header_level});
    // The reader is freed before the stream it reads from.
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return out;
}

// liblhasa's own "-lh5-" decoder over a compressed stream.
std::string decodeLh5(const std::string& packed, std::size_t length) {
    // The read callback's cursor over packed, passed to it as the user pointer.
    struct Source {
        const std::string* data;
        std::size_t at = 0;
    } src{&packed};
    auto read = [](void* buf, std::size_t len, void* user) -> std::size_t {
        auto* s = static_cast<Source*>(user);
        // Copies at most what remains. At the end n is 0, which tells the decoder the input is
        // over.
        const std::size_t n = std::min(len, s->data->size() - s->at);
        std::memcpy(buf, s->data->data() + s->at, n);
        s->at += n;
        return n;
    };
    char method[] = "-lh5-";
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(method), read, &src, length);
    std::string out(length, '\0');
    std::size_t done = 0;
    // Asks for the missing bytes until length are out or the decoder yields nothing more.
    while (done < length) {
        const std::size_t n = lha_decoder_read(d, reinterpret_cast<std::uint8_t*>(out.data()) + done, length - done);
        if (n == 0)
            break;
        done += n;
    }
    lha_decoder_free(d);
    // A stream that decodes short leaves out shorter than length, so the caller's size assertion
    // reports it.
    out.resize(done);
    return out;
}

// Feeds the encoder piece bytes at a time: 10 bytes in pieces of 4 go in as 4, 4 and 2. Every
// output chunk is appended to packed, and finish() ends the stream after the last push.
std::string encodeLh5(const std::string& data, std::size_t piece) {
    std::string packed;
    lha::Lh5Encoder enc([&](const std::uint8_t* b, std::size_t n) { packed.append(reinterpret_cast<const char*>(b), n); });
    for (std::size_t i = 0; i < data.size(); i += piece)
        enc.push(reinterpret_cast<const std::uint8_t*>(data.data()) + i, std::min(piece, data.size() - i));
    enc.finish();
    return packed;
}

// Archives made by hand for the extraction cases: level-2 headers with any name, folder or method, the
// data stored as it is.
struct Crafted {
    std::string name;           // file name extended header
    std::string folder;         // folder extended header, "" for none ("/" separated, written with 0xFF)
    std::string method = "-lh0-";
    std::string data;
};

// Builds the extended headers for each member first, then the 26-byte base header, then chains the
// extended header sizes. The header CRC is taken over the whole header with its slot still zero
// and then written in. A zero byte after the last member ends the archive.
std::string craftArchive(const std::vector<Crafted>& members) {
    std::string out;
    for (const auto& m : members) {
        std::string ext;
        auto addExt = [&](unsigned char type, const std::string& body) {
            const std::size_t size = 1 + body.size() + 2;
            ext += static_cast<char>(type);
            ext += body;
            ext += static_cast<char>(0);
            ext += static_cast<char>(0);
            // The size of this header goes into the two bytes before it (patched below).
            (void)size;
        };
        std::vector<std::size_t> sizes;
        // The common header is 1 type byte, 2 bytes for the header CRC and 2 for the next size,
        // which makes 5.
        sizes.push_back(5);
        addExt(0x00, std::string(2, '\0'));
        if (!m.name.empty()) {
            // Type byte, name and next-size bytes: "vqacc.fbk" (9 bytes) gives 12.
            sizes.push_back(1 + m.name.size() + 2);
            addExt(0x01, m.name);
        }
        if (!m.folder.empty()) {
            std::string f = m.folder;
            for (auto& c : f)
                if (c == '/')
                    c = static_cast<char>(0xFF);
            sizes.push_back(1 + f.size() + 2);
            addExt(0x02, f);
        }
        std::string h(26, '\0');
        // For the name "evil" alone, ext is 5 + 7 = 12 and total is 38, stored low byte first in
        // bytes 0 and 1.
        const std::size_t total = 26 + ext.size();
        h[0] = static_cast<char>(total & 0xFF);
        h[1] = static_cast<char>(total >> 8);
        // Every method used here is five characters long, so the base header stays 26 bytes.
        h.replace(2, 5, m.method);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<char>(v >> (8 * i));
        };
        // The data is stored as it is, so the packed size and the original size are both its
        // length.
        put32(7, static_cast<std::uint32_t>(m.data.size()));
        put32(11, static_cast<std::uint32_t>(m.data.size()));
        put32(15, 1700000000);
        h[19] = 0x20;
        // Header level 2.
        h[20] = 2;
        // CRC-16 of the member's data, stored low byte first.
        const std::uint16_t crc = lha::crc16(m.data.data(), m.data.size());
        h[21] = static_cast<char>(crc & 0xFF);
        h[22] = static_cast<char>(crc >> 8);
        h[23] = 'U';
        // Chain the sizes: the two bytes before each extended header give its size.
        h[24] = static_cast<char>(sizes[0]);
        h[25] = 0;
        std::size_t at = 0;
        // With sizes {5, 12}, at=5 writes 12 into ext[3..4] and at=17 writes 0 into ext[15..16];
        // the 0 ends the chain.
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            at += sizes[i];
            const std::size_t next = i + 1 < sizes.size() ? sizes[i + 1] : 0;
            ext[at - 2] = static_cast<char>(next & 0xFF);
            ext[at - 1] = static_cast<char>(next >> 8);
        }
        std::string header = h + ext;
        // The CRC slot is the common header's 2-byte body at header offsets 27 and 28. It is still
        // zero here, and the CRC computed over the header is then stored there.
        const std::uint16_t hcrc = lha::crc16(header.data(), header.size());
        header[27] = static_cast<char>(hcrc & 0xFF);
        header[28] = static_cast<char>(hcrc >> 8);
        out += header + m.data;
    }
    // A zero byte where the next header size would stand marks the end of the archive.
    out += '\0';
    return out;
}

// A gbak backup of a small data set made here.
std::string makeBackup(const std::string& folder) {
    fb::testenv::useBuildRoot();
    const std::string db = folder + "/bk.fdb";
    {
        fb::Database d;
        d.setName(db);
        fb::testenv::setDefaultParams(d);
        d.create(4096);
        fb::Transaction tx(d);
        tx.start();
        fb::Statement s(d, tx);
        s.setSql("CREATE TABLE J (ID INTEGER NOT NULL PRIMARY KEY, D DATE, T VARCHAR(60), A NUMERIC(18,4))");
        s.execute();
        // The table is committed before the inserts use it. The inserts run in a second start of
        // the same transaction object.
        tx.commit();
        tx.start();
        fb::Statement ins(d, tx);
        ins.setSql("INSERT INTO J (ID, D, T, A) VALUES (:ID, :D, :T, :A)");
        for (int i = 1; i <= 3000; ++i) {
            ins.setInteger("ID", i);
            ins.setDate("D", 45000 + i % 365);
            ins.setString("T", "journal line " + std::to_string(i % 97));
            ins.setInt64("A", std::int64_t(i) * 12345);
            ins.execute();
        }
        tx.commit();
        // Disconnects before gbak reads the database file.
        d.disconnect();
    }
    const std::string backup = folder + "/vqacc.fbk";
    QProcess gbak;
    gbak.setProcessEnvironment(fb::toolEnvironment("CORVEL", "tamrox"));
    gbak.start(QString::fromStdString(fb::gbakPath()), {"-b", "-g", QString::fromStdString(db), QString::fromStdString(backup)});
    // Waits at most 120000 ms. The result is not checked here: the round-trip case asserts a
    // backup of more than 10000 bytes.
    gbak.waitForFinished(120000);
    return test::readFile(backup);
}

} // namespace

TEST(Lha, Crc16IsTheArcVariant) {
    // "123456789" is the usual check input for CRC-16/ARC, and 0xBB3D is its result.
    EXPECT_EQ(lha::crc16("123456789", 9), 0xBB3D);
    // No bytes leave the start value 0.
    EXPECT_EQ(lha::crc16("", 0), 0x0000);
    // Continued over pieces gives the same.
    EXPECT_EQ(lha::crc16("56789", 5, lha::crc16("1234", 4)), 0xBB3D);
}

TEST(Lha, HuffmanLengthsStayWithinSixteenBitsAndFormACompleteCode) {
    struct Case { const char* name; std::vector<std::uint32_t> freq; };
    // Fibonacci weights make an unlimited Huffman tree 29 levels deep for 30 symbols. The limit of
    // 16 therefore has to shorten codes.
    std::vector<std::uint32_t> fib(30);
    fib[0] = fib[1] = 1;
    for (std::size_t i = 2; i < fib.size(); ++i)
        fib[i] = fib[i - 1] + fib[i - 2];
    // Uses 510 symbols with every third one present. For example, i=3 gets 1 + 9 = 10, and i=48
    // gets 1 + 2304 % 1000 = 305.
    std::vector<std::uint32_t> wide(510, 0);
    for (std::size_t i = 0; i < wide.size(); i += 3)
        wide[i] = 1 + static_cast<std::uint32_t>(i * i % 1000);
    const Case cases[] = {
        {"two symbols", {0, 5, 0, 9}},
        {"equal weights", std::vector<std::uint32_t>(19, 4)},
        {"Fibonacci weights need the limit", fib},
        {"wide and sparse", wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.freq.size());
        const auto lengths = lha::huffmanLengths(c.freq.data(), n, 16);
        double kraft = 0;
        for (int i = 0; i < n; ++i) {
            // A symbol gets a code exactly when it occurs.
            EXPECT_EQ(lengths[i] == 0, c.freq[i] == 0) << i;
            EXPECT_LE(lengths[i], 16);
            if (lengths[i])
                kraft += std::ldexp(1.0, -lengths[i]);
        }
        // The sum of 2^-length over used symbols is exactly 1 when no code space is left unused;
        // two 1-bit codes give 1/2 + 1/2.
        EXPECT_DOUBLE_EQ(kraft, 1.0);
        // Canonical codes are prefix-free.
        const auto codes = lha::canonicalCodes(lengths.data(), n);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                // Only pairs where a's code is no longer than b's are tested; equal lengths are
                // compared directly.
                if (a == b || !lengths[a] || !lengths[b] || lengths[a] > lengths[b])
                    continue;
                // Shifting b's code right by the length difference keeps its first lengths[a]
                // bits. If these equal codes[a], then a is a prefix of b, as 2-bit 10 is of 3-bit
                // 101.
                EXPECT_NE(codes[b] >> (lengths[b] - lengths[a]), codes[a]) << a << " prefixes " << b;
            }
    }
}

TEST(Lha, Lh5StreamsDecodeWithTheReferenceDecoder) {
    std::string far = test::randomBytes(9000, 11);
    // Bytes 809 to 1108 come back at position 9000, a distance of 8191.
    far += far.substr(9000 - 8191, 300);  // a match exactly at the farthest distance
    far += far.substr(9000 - 8192, 300);  // one byte too far to be a match of that distance
    std::string skewed;
    {
        std::mt19937 gen(3);
        std::geometric_distribution<int> g(0.35);
        // With p = 0.35 and a cap at 40, the 41 letters from 'A' occur with steeply falling
        // frequency.
        for (int i = 0; i < 400000; ++i)
            skewed += static_cast<char>('A' + std::min(g(gen), 40));
    }
    struct Case { const char* name; std::string data; };
    const Case cases[] = {
        {"one byte (one literal, no positions)", "x"},
        {"three bytes", "abc"},
        {"one byte repeated", std::string(300000, 'a')},
        {"two bytes alternating", [] { std::string s; for (int i = 0; i < 70000; ++i) s += i % 2 ? 'a' : 'b'; return s; }()},
        {"random (literals only, many blocks)", test::randomBytes(300000, 5)},
        {"text over many blocks", journalText(800000)},
        {"matches at the window's edge", far},
        {"skewed literals", skewed},
        {"all byte values", [] { std::string s; for (int r = 0; r < 50; ++r) for (int i = 0; i < 256; ++i) s += char(i * r); return s; }()},
    };
    for (const auto& c : cases) {
        // Each case is encoded whole and in 4093-byte pieces. That size is odd, so piece ends land
        // off any power-of-two boundary.
        for (const std::size_t piece : {std::size_t(1) << 20, std::size_t(4093)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const std::string packed = encodeLh5(c.data, piece);
            const std::string back = decodeLh5(packed, c.data.size());
            ASSERT_EQ(back.size(), c.data.size());
            // EXPECT_TRUE rather than EXPECT_EQ keeps hundreds of kilobytes out of the failure
            // output.
            EXPECT_TRUE(back == c.data);
        }
    }
}

TEST(Lha, RoundTripThroughTheReferenceReader) {
    test::TempFolder dir;
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "out");
    struct Case { std::string name; std::string data; const char* method; };
    // In craftArchive's layout, a 222-byte name header takes 1 + 222 + 2 = 225 bytes, and 26 + 5 +
    // 225 = 256, whose low size byte is zero.
    std::vector<Case> cases = {
        {"empty.dat", "", "-lh0-"},
        {"one.dat", "x", "-lh0-"},
        {"text.txt", journalText(1 << 20), "-lh5-"},
        {"random.bin", test::randomBytes(5 << 20, 9), "-lh0-"},
        {"vqacc.fbk", makeBackup(dir.path()), "-lh5-"},
        // A header of exactly 256 bytes would start with a zero byte: the writer pads it.
        {std::string(222, 'n'), journalText(5000), "-lh5-"},
    };
    // cases[4] is the gbak backup; anything this small means gbak made none.
    ASSERT_GT(cases[4].data.size(), 10000u) << "gbak made no backup";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + " " + c.method);
        const std::string source = dir / ("src/" + c.name);
        test::writeFile(source, c.data);
        const std::string archive = dir / "a.lzh";
        // Every case writes the same a.lzh, replacing the archive of the case before.
        ASSERT_EQ(lha::createArchive(archive, source), lha::Result::Ok);

        const auto listed = listArchive(archive);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].filename, c.name);
        // The member is stored by its name alone, with no folder.
        EXPECT_EQ(listed[0].path, "");
        EXPECT_EQ(listed[0].method, c.method);
        EXPECT_EQ(listed[0].length, c.data.size());
        EXPECT_EQ(listed[0].level, 2);
        if (std::string(c.method) == "-lh5-") {
            // A "-lh5-" member must shrink, while a stored member may add at most 300 bytes of
            // headers.
            EXPECT_LT(fs::file_size(archive), c.data.size());
        } else {
            EXPECT_LT(fs::file_size(archive), c.data.size() + 300);
        }

        EXPECT_TRUE(lha::checkArchive(archive));
        ASSERT_EQ(lha::extractMember(archive, c.name, dir / "out"), lha::Result::Ok);
        EXPECT_EQ(sha256(test::readFile(dir / ("out/" + c.name))), sha256(c.data));
        EXPECT_EQ(test::folderEntries(dir / "out"), std::vector<std::string>{c.name});
        // Removed so that the next case's out folder starts empty again.
        fs::remove(dir / ("out/" + c.name));
        // Besides makeBackup's bk.fdb and vqacc.fbk and the src and out folders, only the archive
        // may remain, with no temporary file.
        EXPECT_EQ(test::folderEntries(dir.path()),
                  (std::vector<std::string>{"a.lzh", "bk.fdb", "out", "src", "vqacc.fbk"}));
    }
}

TEST(Lha, CreationRefusals) {
    test::TempFolder dir;
    test::writeFile(dir / "old.lzh", "older archive");
    {
        // A sparse file one byte above 4 GiB.
        const int fd = ::open((dir / "huge.fbk").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // One byte over kMaxMemberSize. ftruncate leaves a hole, so no disk space is used.
        ASSERT_EQ(::ftruncate(fd, off_t(lha::kMaxMemberSize) + 1), 0);
        ::close(fd);
    }
    fs::create_directory(dir / "folder");
    test::writeFile(dir / "small.fbk", "data");
    struct Case { const char* name; std::string archive, source; lha::Result result; };
    const Case cases[] = {
        {"member above 4 GiB", dir / "old.lzh", dir / "huge.fbk", lha::Result::MemberTooLarge},
        {"missing source", dir / "old.lzh", dir / "missing.fbk", lha::Result::SourceUnreadable},
        {"source is a folder", dir / "old.lzh", dir / "folder", lha::Result::SourceUnreadable},
        {"archive folder missing", dir / "none/new.lzh", dir / "small.fbk", lha::Result::ArchiveUnwritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal must leave old.lzh as it was and create no new or partial file.
        EXPECT_EQ(lha::createArchive(c.archive, c.source), c.result);
        EXPECT_EQ(test::readFile(dir / "old.lzh"), "older archive");
        EXPECT_EQ(test::folderEntries(dir.path()),
                  (std::vector<std::string>{"folder", "huge.fbk", "old.lzh", "small.fbk"}));
    }
}

TEST(Lha, DamagedArchivesFailTheCheckAndExtractNothing) {
    test::TempFolder dir;
    test::writeFile(dir / "vqacc.fbk", journalText(300000));
    ASSERT_EQ(lha::createArchive(dir / "good.lzh", dir / "vqacc.fbk"), lha::Result::Ok);
    const std::string good = test::readFile(dir / "good.lzh");
    // A level-2 header begins with its total size, stored low byte first.
    const std::size_t headerSize = static_cast<unsigned char>(good[0]) | static_cast<unsigned char>(good[1]) << 8;
    test::writeFile(dir / "stored.fbk", test::randomBytes(20000, 1));
    ASSERT_EQ(lha::createArchive(dir / "stored.lzh", dir / "stored.fbk"), lha::Result::Ok);
    const std::string stored = test::readFile(dir / "stored.lzh");

    // Works on a copy and flips one bit of one byte.
    auto flipped = [](std::string s, std::size_t at) { s[at] ^= 0x10; return s; };
    // A ZIP archive (local header, central directory, end record) renamed ".lzh".
    const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "vqacc.fbk" +
                            std::string("PK\x05\x06", 4) + std::string(18, '\0');
    struct Case { const char* name; std::string bytes; const char* member; };
    // Offset 16 lies in the time field at bytes 15 to 18, as craftArchive lays it out, so only the
    // header CRC can reveal that change.
    const Case cases[] = {
        {"flipped byte in the compressed data", flipped(good, headerSize + good.size() / 2), "vqacc.fbk"},
        {"flipped byte in stored data", flipped(stored, stored.size() / 2), "stored.fbk"},
        {"flipped byte in the header's time", flipped(good, 16), "vqacc.fbk"},
        {"cut inside the header", good.substr(0, headerSize / 2), "vqacc.fbk"},
        {"cut inside the data", good.substr(0, headerSize + 1000), "vqacc.fbk"},
        {"cut inside stored data", stored.substr(0, stored.size() - 100), "stored.fbk"},
        {"empty file", "", "vqacc.fbk"},
        {"ZIP renamed", zip, "vqacc.fbk"},
        {"garbage after the end mark", good + "garbage", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir / "bad.lzh", c.bytes);
        // Every damaged case fails the check. The trailing-garbage case has no member and is
        // checked only.
        EXPECT_FALSE(lha::checkArchive(dir / "bad.lzh"));
        if (!c.member)
            continue;
        // Extraction is tried into an empty target and into one holding an older copy. The copy
        // must survive, and the empty target must stay empty.
        for (const bool older : {false, true}) {
            SCOPED_TRACE(older ? "older file present" : "empty target");
            fs::remove_all(dir / "target");
            fs::create_directory(dir / "target");
            if (older)
                test::writeFile(dir / ("target/" + std::string(c.member)), "older backup");
            EXPECT_NE(lha::extractMember(dir / "bad.lzh", c.member, dir / "target"), lha::Result::Ok);
            if (older) {
                EXPECT_EQ(test::readFile(dir / ("target/" + std::string(c.member))), "older backup");
                EXPECT_EQ(test::folderEntries(dir / "target"), std::vector<std::string>{c.member});
            } else {
                EXPECT_TRUE(test::folderEntries(dir / "target").empty());
            }
        }
    }
    EXPECT_FALSE(lha::checkArchive(dir / "missing.lzh"));
    EXPECT_TRUE(lha::checkArchive(dir / "good.lzh"));
}

TEST(Lha, ExtractionWritesTheNamedMemberOnlyInsideTheTarget) {
    test::TempFolder dir;
    const std::string outside = dir / "outside";
    fs::create_directory(outside);
    // An absolute path inside outside; substr up to its last '/' gives the outside folder itself.
    const std::string absoluteEvil = outside + "/evil";
    struct Case {
        const char* name;
        std::vector<Crafted> members;
        bool written;          // "<target>/vqacc.fbk" written with the content "backup"
        bool plantLink;        // a link at "<target>/vqacc.fbk" pointing outside
    };
    const std::vector<Case> cases = {
        {"parent folder in the name", {{"../evil", "", "-lh0-", "evil"}}, false, false},
        {"parent folder as the folder", {{"evil", "..", "-lh0-", "evil"}}, false, false},
        {"absolute folder", {{"evil", absoluteEvil.substr(0, absoluteEvil.rfind('/')), "-lh0-", "evil"}}, false, false},
        {"absolute name", {{absoluteEvil, "", "-lh0-", "evil"}}, false, false},
        {"member in a subfolder, written by its base name", {{"vqacc.fbk", "sub", "-lh0-", "backup"}}, true, false},
        // A link as Unix archivers write it: a folder-type entry named "name|target".
        {"link entry", {{"vqacc.fbk|" + absoluteEvil, ".", "-lhd-", ""}}, false, false},
        {"folder entry", {{"", "vqacc.fbk", "-lhd-", ""}}, false, false},
        {"second member beside it",
         {{"other.txt", "", "-lh0-", "other"}, {"vqacc.fbk", "", "-lh0-", "backup"}, {"after.txt", "", "-lh0-", "x"}},
         true, false},
        {"link planted at the target", {{"vqacc.fbk", "", "-lh0-", "backup"}}, true, true},
        {"evil members around it",
         {{"../vqacc.fbk", "", "-lh0-", "evil"}, {"evil", "..", "-lh0-", "evil"}, {"vqacc.fbk", "", "-lh0-", "backup"},
          {"vqacc.fbk", "..", "-lh0-", "evil"}},
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "target");
        fs::create_directory(dir / "target");
        fs::remove_all(outside);
        fs::create_directory(outside);
        // The file that a planted link points to, checked after each case to be unchanged.
        test::writeFile(outside + "/linked", "outside file");
        if (c.plantLink)
            fs::create_symlink(outside + "/linked", dir / "target/vqacc.fbk");
        test::writeFile(dir / "a.lzh", craftArchive(c.members));
        // Confirms that liblhasa parses the crafted archive, so a refusal comes from extractMember
        // and not from a malformed archive.
        ASSERT_FALSE(listArchive(dir / "a.lzh").empty()) << "the reference reader reads the crafted archive";

        // Asks only for "vqacc.fbk", whatever other members the archive holds.
        const lha::Result r = lha::extractMember(dir / "a.lzh", "vqacc.fbk", dir / "target");
        if (c.written) {
            EXPECT_EQ(r, lha::Result::Ok);
            EXPECT_EQ(test::folderEntries(dir / "target"), std::vector<std::string>{"vqacc.fbk"});
            // A planted link must have been replaced by a regular file, not written through.
            EXPECT_FALSE(fs::is_symlink(dir / "target/vqacc.fbk"));
            EXPECT_EQ(test::readFile(dir / "target/vqacc.fbk"), "backup");
        } else {
            EXPECT_EQ(r, lha::Result::MemberMissing);
            EXPECT_TRUE(test::folderEntries(dir / "target").empty());
        }
        EXPECT_EQ(test::readFile(outside + "/linked"), "outside file");
        EXPECT_EQ(test::folderEntries(outside), std::vector<std::string>{"linked"});
        // Nothing is written beside the archive, the target or the outside folder.
        EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"a.lzh", "outside", "target"}));
    }
}

// The child process of the large case: archives, checks and extracts the file named by ZR_LHA_FILE and
// reports its own peak resident memory before and after.
TEST(Lha, LargeFileHelper) {
    // Runs only when started by the large-file case; elsewhere it is skipped.
    if (!test::helperMode("lha-large"))
        GTEST_SKIP() << "runs only as the child of the large-file case";
    const std::string file = std::getenv("ZR_LHA_FILE");
    // The archive and the out folder go beside the file.
    const std::string folder = file.substr(0, file.rfind('/'));
    const long before = test::peakResidentKb();
    const bool ok = lha::createArchive(folder + "/big.lzh", file) == lha::Result::Ok &&
                    lha::checkArchive(folder + "/big.lzh") &&
                    lha::extractMember(folder + "/big.lzh", "big.fbk", folder + "/out") == lha::Result::Ok;
    const long after = test::peakResidentKb();
    // The line the parent parses: 1 or 0 for success, then the peak before and after in KiB.
    std::printf("PEAK %d %ld %ld\n", ok ? 1 : 0, before, after);
    std::fflush(stdout);
}

TEST(Lha, ALargeFileStreamsInLittleMemory) {
    test::TempFolder dir;
    fs::create_directory(dir / "out");
    const std::string file = dir / "big.fbk";
    constexpr off_t kSize = off_t(128) << 20;
    {
        // Mostly a hole, with pages of random bytes every 4 MiB so both coders take turns.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        const std::string page = test::randomBytes(65536, 21);
        // 32 random pages of 64 KiB, which is 2 MiB of random data in a 128 MiB file.
        for (off_t at = 0; at < kSize; at += off_t(4) << 20)
            ASSERT_EQ(::pwrite(fd, page.data(), page.size(), at), static_cast<ssize_t>(page.size()));
        ::close(fd);
    }
    test::ScopedEnv env("ZR_LHA_FILE", file);
    QProcess child;
    // A separate process, so the measured peak belongs to the archiver alone and not to earlier
    // tests.
    test::startHelper(child, "Lha.LargeFileHelper", "lha-large");
    // Waits up to 600000 ms for the PEAK line.
    const auto peak = test::readHelperLine(child, "PEAK ", 600000);
    child.waitForFinished(60000);
    ASSERT_TRUE(peak.has_value()) << child.readAllStandardError().toStdString();
    int ok = 0;
    long beforeKb = 0, afterKb = 0;
    std::istringstream(*peak) >> ok >> beforeKb >> afterKb;
    EXPECT_EQ(ok, 1);
    ASSERT_GT(beforeKb, 0) << "no memory figure from the child";
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's shadow memory would be measured, not the archiver's
    // Both limits are far below the 128 MiB file, so the file is never held whole in memory.
    EXPECT_LT(afterKb, 64 * 1024) << "peak resident memory in KiB";
    EXPECT_LT(afterKb - beforeKb, 16 * 1024) << "growth while streaming, KiB";
#endif
    std::printf("peak resident memory of the child: %ld KiB before, %ld KiB after\n", beforeKb, afterKb);
    // kSize / 20 is about 6.4 MiB. The 2 MiB of random pages and the compressed holes must fit
    // under it.
    EXPECT_LT(fs::file_size(dir / "big.lzh"), std::uintmax_t(kSize) / 20);
    ASSERT_EQ(fs::file_size(dir / "out/big.fbk"), std::uintmax_t(kSize));
    std::ifstream a(file, std::ios::binary), b(dir / "out/big.fbk", std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    bool same = true;
    // Compares 1 MiB blocks. The size is a multiple of 1 MiB, so each read is full until a read
    // fails at the end.
    while (same && a.read(x.data(), x.size()) && b.read(y.data(), y.size()))
        same = x == y;
    EXPECT_TRUE(same);
}
