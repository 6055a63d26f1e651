/*
 * Compresses a byte stream into "-lh5-" data. Encoder::run drives the steps: fill slides input
 * from the read callback into a buffer and adds it to the CRC, and parse turns it into literal and
 * match codes queued in block_. endBlock writes each full or final block as Huffman tables plus
 * codes through BitWriter, and drain passes the bytes to the write callback. The CRC and input
 * size that run returns, plus a packed size, go to header to build the member header.
 */
#pragma once
// The transfer floor's own "-lh5-" writer, written for the floor alone (it links nothing of the program):
// LZSS over an 8 KiB window through hash chains with one step of lazy
// evaluation, blocks of at most 16 384 codes with static Huffman tables, a level-2 header.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zr::bench::floor_lh5 {

// kNC is 256 + 256 - 3 + 1 = 510 symbols: 256 literals and match lengths 3 to 256. kNP gives 14
// position classes, one per bit count from 0 to 13.
constexpr int kDicBits = 13, kWindow = 1 << kDicBits, kMaxMatch = 256, kThreshold = 3;
constexpr int kNC = 256 + kMaxMatch - kThreshold + 1, kNP = kDicBits + 1, kNT = 19;
// A search walks up to kChain candidates, or a quarter of that (32) once the best length reaches
// kGood. It stops at kNice, and a later match is only tried while the previous one is shorter than
// kLazy.
constexpr int kBlockCodes = 16384, kChain = 128, kNice = 128, kLazy = 16, kGood = 8;

// Reflected CRC-16 with polynomial 0xA001; passing the previous result as crc continues it across
// pieces, as fill does.
inline std::uint16_t crc16(const std::uint8_t* p, std::size_t n, std::uint16_t crc = 0) {
    static const auto table = [] {
        std::vector<std::uint16_t> t(256);
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? (c >> 1) ^ 0xA001 : c >> 1;
            t[i] = static_cast<std::uint16_t>(c);
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

class BitWriter {
public:
    std::vector<std::uint8_t> bytes;
    // Bits go out most significant first, and v is masked to n bits. acc_ holds at most 7
    // unwritten bits before the shift, so the 16-bit writes here fit easily; older bits pushed
    // higher were already written. Example: put(3,5) then put(5,1) emits the byte 0xA1.
    void put(int n, unsigned v) {
        if (n == 0)
            return;
        acc_ = acc_ << n | (v & ((1u << n) - 1));
        for (used_ += n; used_ >= 8;)
            bytes.push_back(static_cast<std::uint8_t>(acc_ >> (used_ -= 8)));
    }
    // Pads the last partial byte with zero bits on the low side.
    void flush() {
        if (used_)
            bytes.push_back(static_cast<std::uint8_t>(acc_ << (8 - used_)));
        used_ = 0;
    }

private:
    std::uint64_t acc_ = 0;
    int used_ = 0;
};

// Code lengths of at most 16 bits: plain Huffman, frequencies halved until the deepest leaf fits.
inline std::vector<int> codeLengths(std::vector<std::uint32_t> freq) {
    const int n = static_cast<int>(freq.size());
    std::vector<int> len(n, 0);
    for (;;) {
        std::vector<std::pair<std::uint64_t, int>> nodes; // weight, node
        std::vector<int> parent;
        for (int i = 0; i < n; ++i)
            if (freq[i])
                nodes.push_back({freq[i], static_cast<int>(parent.size())}), parent.push_back(-1);
        const int leaves = static_cast<int>(parent.size());
        // With zero or one used symbol every length stays 0; callers write such tables in their
        // own short form.
        if (leaves < 2)
            return len;
        auto cmp = [](const auto& a, const auto& b) { return a.first > b.first; };
        std::make_heap(nodes.begin(), nodes.end(), cmp);
        while (nodes.size() > 1) {
            std::pop_heap(nodes.begin(), nodes.end(), cmp);
            const auto a = nodes.back();
            nodes.pop_back();
            std::pop_heap(nodes.begin(), nodes.end(), cmp);
            const auto b = nodes.back();
            nodes.pop_back();
            parent.push_back(-1);
            // Leaves take indices 0 to leaves-1 in symbol order, and each merged node is appended
            // after them.
            parent[a.second] = parent[b.second] = static_cast<int>(parent.size()) - 1;
            nodes.push_back({a.first + b.first, static_cast<int>(parent.size()) - 1});
            std::push_heap(nodes.begin(), nodes.end(), cmp);
        }
        std::vector<int> depth(parent.size(), 0);
        // The root is the last node and each parent has a higher index than its children, so
        // walking downward from second-to-last sets each depth after its parent's.
        for (int i = static_cast<int>(parent.size()) - 2; i >= 0; --i)
            depth[i] = depth[parent[i]] + 1;
        int deepest = 0;
        for (int i = 0, leaf = 0; i < n; ++i)
            if (freq[i])
                deepest = std::max(deepest, len[i] = depth[leaf++]);
        if (deepest <= 16)
            return len;
        // Rounding up keeps every used symbol's frequency at least 1, so it stays in the tree.
        for (auto& f : freq)
            f = f ? (f + 1) / 2 : 0;
    }
}

inline std::vector<unsigned> canonical(const std::vector<int>& len) {
    std::vector<unsigned> code(len.size(), 0);
    unsigned next = 0;
    // Codes are dealt out by length, then by symbol, with next doubled between lengths. Example:
    // lengths {1,2,2} give codes 0, 10 and 11.
    for (int bits = 1; bits <= 16; ++bits, next <<= 1)
        for (std::size_t s = 0; s < len.size(); ++s)
            if (len[s] == bits)
                code[s] = next++;
    return code;
}

// The one used symbol of a table that has no more.
inline unsigned firstUsed(const std::vector<std::uint32_t>& freq) {
    // Returns the table's size when no symbol is used.
    return static_cast<unsigned>(std::find_if(freq.begin(), freq.end(), [](auto f) { return f > 0; }) - freq.begin());
}

// Counts significant bits: 0 gives 0, 1 gives 1, 5 gives 3. This is the position class of a match
// distance.
inline int bitCount(unsigned v) {
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// Reads its input through `read` in pieces and hands the packed bytes to `write` in pieces; positions
// are counted from the start of the input, the buffer holding the window behind and the look-ahead.
class Encoder {
public:
    using Read = std::function<std::size_t(std::uint8_t*, std::size_t)>;
    using Write = std::function<void(const std::uint8_t*, std::size_t)>;
    // head_ has one slot per 15-bit hash value; prev_ is indexed by position modulo the window.
    Encoder(Read read, Write write)
        : read_(std::move(read)), write_(std::move(write)), buf_(kBuffer), head_(1 << 15, -1), prev_(kWindow, -1) {}

    // Packs the whole input; returns its CRC and sets its size.
    std::uint16_t run(std::uint64_t& size) {
        // fill must load the buffer before parse. endBlock writes the last partial block, flush
        // pads it, and drain(true) hands over everything left. end_ is then the total number of
        // bytes read.
        fill(0);
        parse();
        endBlock();
        out_.flush();
        drain(true);
        size = static_cast<std::uint64_t>(end_);
        return crc_;
    }

private:
    using Pos = std::int64_t;
    // Look-ahead is a longest match plus the bytes read by hash.
    static constexpr Pos kBuffer = 1 << 16, kLookahead = kMaxMatch + 3;
    // c is a literal byte or 256 + length - 3; p is distance - 1 for a match and 0 for a literal.
    struct Code {
        std::uint16_t c, p;
    };

    std::uint8_t at(Pos i) const { return buf_[static_cast<std::size_t>(i - base_)]; }
    const std::uint8_t* ptr(Pos i) const { return buf_.data() + (i - base_); }
    // Keeps the window behind `pos` (and the byte of a pending literal) and reads on to the buffer's end.
    void fill(Pos pos) {
        // Refills only when fewer than kLookahead bytes remain ahead of pos.
        if (eof_ || end_ - pos >= kLookahead)
            return;
        // Keeps kWindow + 1 bytes behind pos, so the oldest candidate and the pending literal at
        // pos - 1 stay addressable. Example: pos 70000 keeps from 61807.
        const Pos keep = std::max<Pos>(base_, pos - kWindow - 1);
        std::memmove(buf_.data(), ptr(keep), static_cast<std::size_t>(end_ - keep));
        base_ = keep;
        // Reads until the buffer is full or read returns 0, which marks end of input.
        while (!eof_ && end_ - base_ < kBuffer) {
            const auto room = static_cast<std::size_t>(kBuffer - (end_ - base_));
            const std::size_t n = read_(buf_.data() + (end_ - base_), room);
            crc_ = crc16(ptr(end_), n, crc_);
            end_ += static_cast<Pos>(n);
            eof_ = n == 0;
        }
    }
    unsigned hash(Pos i) const {
        const std::uint8_t* p = ptr(i);
        return ((unsigned(p[0]) << 10) ^ (unsigned(p[1]) << 5) ^ p[2]) & 0x7FFF;
    }
    // Returns the newest earlier position with the same hash, or -1 near the end where three bytes
    // aren't available. prev_ slots are reused every window, so longest rejects candidates at
    // distance kWindow or more.
    Pos insert(Pos i) {
        if (i + 2 >= end_)
            return -1;
        const unsigned h = hash(i);
        const Pos cand = head_[h];
        prev_[static_cast<std::size_t>(i & (kWindow - 1))] = cand;
        head_[h] = i;
        return cand;
    }
    // Returns best unchanged unless a candidate beats it, in which case dist is set.
    int longest(Pos pos, Pos cand, int best, int& dist) const {
        const int limit = static_cast<int>(std::min<Pos>(kMaxMatch, end_ - pos));
        const std::uint8_t* s = ptr(pos);
        if (best >= limit)
            return best;
        for (int chain = best >= kGood ? kChain / 4 : kChain; cand >= 0 && pos - cand < kWindow && chain > 0;
             --chain, cand = prev_[static_cast<std::size_t>(cand & (kWindow - 1))]) {
            const std::uint8_t* m = ptr(cand);
            // A longer match must agree at index best, so that byte is tested first to reject
            // candidates cheaply.
            if (m[best] != s[best] || m[0] != s[0] || m[1] != s[1])
                continue;
            // Bytes 0 and 1 are known equal; byte 2 is compared in the loop because hashes can
            // collide.
            int l = 2;
            while (l < limit && m[l] == s[l])
                ++l;
            if (l > best) {
                best = l;
                dist = static_cast<int>(pos - cand);
                if (l >= kNice || l >= limit)
                    break;
            }
        }
        return best;
    }
    // A block holds at most 16384 codes, whose count endBlock writes in 16 bits.
    void push(std::uint16_t c, std::uint16_t p) {
        block_.push_back({c, p});
        if (block_.size() == kBlockCodes)
            endBlock();
    }
    void parse() {
        int prevLen = kThreshold - 1, prevDist = 0;
        bool pending = false;
        for (Pos pos = 0; pos < end_;) {
            fill(pos);
            const Pos cand = insert(pos);
            int len = kThreshold - 1, dist = 0;
            // The match found at pos - 1 (prevLen, prevDist) is held back. A search at pos runs
            // only while that match is shorter than kLazy, and it must find something longer to
            // win.
            if (cand >= 0 && prevLen < kLazy) {
                len = longest(pos, cand, std::max(prevLen, kThreshold - 1), dist);
                // A length-3 match farther than 4096 bytes is dropped, and pos - 1 falls back to a
                // literal.
                if (dist == 0 || (len == kThreshold && dist > 4096))
                    len = kThreshold - 1;
            }
            if (prevLen >= kThreshold && len <= prevLen) {
                push(static_cast<std::uint16_t>(256 + prevLen - kThreshold), static_cast<std::uint16_t>(prevDist - 1));
                // The held match started at pos - 1, so hashes are inserted up to its last byte
                // and the loop resumes after it. Example: pos 10, prevLen 5 inserts 11 to 13 and
                // resumes at 14.
                const Pos end = pos - 1 + prevLen;
                while (++pos < end)
                    insert(pos);
                pending = false;
                prevLen = kThreshold - 1;
                continue;
            }
            // pending means the byte at pos - 1 has not yet been coded.
            if (pending)
                push(at(pos - 1), 0);
            pending = true;
            prevLen = len;
            prevDist = dist;
            ++pos;
        }
        if (pending)
            push(at(end_ - 1), 0);
    }
    void drain(bool all) {
        // Hands bytes over once 64 KiB have collected, or all of them when all is set.
        if (all || out_.bytes.size() >= (1u << 16)) {
            write_(out_.bytes.data(), out_.bytes.size());
            out_.bytes.clear();
        }
    }
    // Trailing zero lengths are trimmed and the count is written in nbit bits. Lengths up to 6
    // take 3 bits; longer ones take k - 3 bits of ones ending in a zero, so 8 becomes 11110.
    void writePt(const std::vector<int>& len, int nbit, int special) {
        int n = static_cast<int>(len.size());
        while (n > 0 && len[n - 1] == 0)
            --n;
        out_.put(nbit, static_cast<unsigned>(n));
        for (int i = 0; i < n;) {
            const int k = len[i++];
            if (k <= 6)
                out_.put(3, static_cast<unsigned>(k));
            else
                out_.put(k - 3, (1u << (k - 3)) - 2);
            // With special 3, a 2-bit count of up to three skipped zero lengths follows the third
            // entry; -1 never matches.
            if (i == special) {
                int z = 0;
                while (z < 3 && i < n && len[i] == 0)
                    ++z, ++i;
                out_.put(2, static_cast<unsigned>(z));
            }
        }
    }
    // Runs of zero lengths in the literal/length table as the three run codes of the length table.
    template <typename Put>
    static void walkC(const std::vector<int>& c, Put&& put) {
        int n = kNC;
        while (n > 0 && c[n - 1] == 0)
            --n;
        for (int i = 0; i < n;) {
            if (c[i]) {
                put(c[i++] + 2, 0, 0);
                continue;
            }
            int run = 0;
            while (i < n && c[i] == 0)
                ++run, ++i;
            // Runs of 1 or 2 zeros use symbol 0 per zero, and 3 to 18 use symbol 1 with 4 extra
            // bits. A run of 19 becomes one zero plus an 18-run, and 20 or more use symbol 2 with
            // 9 bits. A nonzero length k is symbol k + 2.
            if (run <= 2)
                for (int r = 0; r < run; ++r)
                    put(0, 0, 0);
            else if (run <= 18)
                put(1, 4, run - 3);
            else if (run == 19)
                put(0, 0, 0), put(1, 4, 15);
            else
                put(2, 9, run - 20);
        }
    }
    void writeTables(const std::vector<int>& cLen) {
        int n = kNC;
        while (n > 0 && cLen[n - 1] == 0)
            --n;
        std::vector<std::uint32_t> tFreq(kNT, 0);
        walkC(cLen, [&](int t, int, int) { ++tFreq[t]; });
        const auto tLen = codeLengths(tFreq);
        // A length table with one used symbol is written as a zero count followed by that symbol
        // in 5 bits.
        if (std::count_if(tFreq.begin(), tFreq.end(), [](auto f) { return f > 0; }) < 2) {
            out_.put(5, 0);
            out_.put(5, firstUsed(tFreq));
        } else {
            writePt(tLen, 5, 3);
        }
        const auto tCode = canonical(tLen);
        out_.put(9, static_cast<unsigned>(n));
        walkC(cLen, [&](int t, int extraBits, int extra) {
            out_.put(tLen[t], tCode[t]);
            out_.put(extraBits, static_cast<unsigned>(extra));
        });
    }
    void endBlock() {
        if (block_.empty())
            return;
        std::vector<std::uint32_t> cFreq(kNC, 0), pFreq(kNP, 0);
        for (const Code& k : block_) {
            ++cFreq[k.c];
            if (k.c >= 256)
                ++pFreq[bitCount(k.p)];
        }
        out_.put(16, static_cast<unsigned>(block_.size()));
        const auto cLen = codeLengths(cFreq);
        const auto cUsed = std::count_if(cFreq.begin(), cFreq.end(), [](auto f) { return f > 0; });
        // A block with a single distinct code gets empty tables and that code in 9 bits. Its code
        // length stays 0, so each code then writes no bits.
        if (cUsed < 2) {
            out_.put(5, 0), out_.put(5, 0), out_.put(9, 0);
            out_.put(9, static_cast<unsigned>(block_.front().c));
        } else {
            writeTables(cLen);
        }
        const auto pLen = codeLengths(pFreq);
        const auto pUsed = std::count_if(pFreq.begin(), pFreq.end(), [](auto f) { return f > 0; });
        // The same short form for the position table, with 4-bit fields.
        if (pUsed < 2) {
            out_.put(4, 0);
            out_.put(4, firstUsed(pFreq));
        } else {
            writePt(pLen, 4, -1);
        }
        const auto cCode = canonical(cLen), pCode = canonical(pLen);
        for (const Code& k : block_) {
            out_.put(cLen[k.c], cCode[k.c]);
            if (k.c < 256)
                continue;
            const int cls = bitCount(k.p);
            out_.put(pLen[cls], pCode[cls]);
            // The class implies the top bit, so only the lower cls - 1 bits follow. Example: p 5
            // (binary 101) is class 3 with extra bits 01.
            if (cls > 1)
                out_.put(cls - 1, k.p & ((1u << (cls - 1)) - 1));
        }
        block_.clear();
        drain(false);
    }

    Read read_;
    Write write_;
    std::vector<std::uint8_t> buf_;
    Pos base_ = 0, end_ = 0;
    bool eof_ = false;
    std::uint16_t crc_ = 0;
    std::vector<Pos> head_, prev_;
    std::vector<Code> block_;
    BitWriter out_;
};

// Stores v little-endian.
inline void put16(std::vector<std::uint8_t>& h, std::size_t at, unsigned v) {
    h[at] = static_cast<std::uint8_t>(v), h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& h, std::size_t at, std::uint32_t v) {
    put16(h, at, v & 0xFFFF), put16(h, at + 2, v >> 16);
}

// The level-2 header of one "-lh5-" member.
inline std::vector<std::uint8_t> header(std::uint64_t packed, std::uint64_t original, std::uint16_t crc,
                                        const std::string& name, std::uint32_t mtime) {
    std::size_t size = 26 + 5 + 3 + name.size();
    // A total whose low byte is zero grows by one byte; for example, 256 becomes 257.
    size += (size & 0xFF) == 0;
    std::vector<std::uint8_t> out(size, 0);
    put16(out, 0, static_cast<unsigned>(size));
    std::memcpy(&out[2], "-lh5-", 5);
    put32(out, 7, static_cast<std::uint32_t>(packed));
    put32(out, 11, static_cast<std::uint32_t>(original));
    put32(out, 15, mtime);
    out[19] = 0x20, out[20] = 2;
    put16(out, 21, crc);
    out[23] = 'U';
    put16(out, 24, 5);
    put16(out, 29, static_cast<unsigned>(3 + name.size()));
    out[31] = 1;
    std::memcpy(&out[32], name.data(), name.size());
    // The header CRC covers the whole header, computed while its own field is still zero.
    put16(out, 27, crc16(out.data(), out.size()));
    return out;
}

} // namespace zr::bench::floor_lh5
