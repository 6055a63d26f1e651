/*
 * Compresses a byte stream into Huffman-coded blocks of literals and back-references, handing the
 * packed bytes to a sink. push copies input into a sliding buffer, and process finds matches
 * through hash chains with a one-step lazy look. literal and match queue symbols and count their
 * frequencies until flushBlock writes a block: its code-length tables, then every coded symbol,
 * bit-packed most significant bit first through putBits. Callers push any number of times and then
 * call finish once.
 */
#include "platform/lha/lh5_encoder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <queue>

namespace zr::lha {

namespace {

// Literal/length symbols: 0..255 are bytes, and 256 + (length - kMinMatch) is a match of that
// length.
constexpr int kNC = 256 + Lh5Encoder::kMaxMatch - Lh5Encoder::kMinMatch + 1; // literals and lengths
// Bit widths of the symbol-count fields in the three table headers; kCBit also carries the size of
// a long zero run in writeCLengths.
constexpr int kCBit = 9;
// A position class is the bit length of distance - 1, so it runs from 0 to kWindowBits.
constexpr int kNP = Lh5Encoder::kWindowBits + 1; // position classes
constexpr int kPBit = 4;
// T symbol 0 is one zero length, 1 is a run of 3 to 18 zeros, 2 is a run of 20 or more, and k + 2
// is length k.
constexpr int kNT = 16 + 3; // code lengths 1..16 and the three zero-run codes
constexpr int kTBit = 5;
constexpr int kMaxCodeBits = 16;

constexpr int kWindow = 1 << Lh5Encoder::kWindowBits;
// Distances run from 1 to kWindow - 1, so distance - 1 fits in kWindowBits bits.
constexpr int kMaxDistance = kWindow - 1;
// The buffer holds the window behind pos_ plus read-ahead; slide runs only when it is full.
constexpr int kBufSize = 1 << 16;
constexpr int kHashBits = 15;
// A block is flushed at this many symbols, which keeps its count within the 16-bit block header.
constexpr int kBlockCodes = 16384;

// Search effort, in the spirit of a general-purpose compressor's default level: a long chain for short
// matches, a short one once a good match is in hand, and no lazy look when a match is already long.
constexpr int kMaxChain = 128;
// With a previous match of 8 or more bytes, the chain walk stops after 32 candidates instead of
// 128.
constexpr int kGoodLength = 8;
constexpr int kNiceLength = 128;
constexpr int kMaxLazy = 16;
// A 3-byte match this far back costs more than three literals.
constexpr int kTooFar = 4096;

// Number of significant bits: 0 gives 0, 1 gives 1, 5 gives 3.
int bitLength(unsigned v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Reads three bytes, so callers hash only positions with pos + 2 < end_.
inline unsigned hash3(const std::uint8_t* p) {
    return ((unsigned(p[0]) << 10) ^ (unsigned(p[1]) << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

// Returns how many symbols have a nonzero count. last gets the highest used index, which is the
// symbol itself when exactly one is used, or 0 when none is.
int usedSymbols(const std::uint32_t* freq, int n, int& last) {
    int used = 0;
    last = 0;
    for (int i = 0; i < n; ++i)
        if (freq[i]) {
            ++used;
            last = i;
        }
    return used;
}

} // namespace

// Unused symbols get length 0. With fewer than two used symbols every length stays 0, and callers
// then write the single-symbol form instead.
std::vector<std::uint8_t> huffmanLengths(const std::uint32_t* freq, int n, int maxBits) {
    std::vector<std::uint8_t> lengths(static_cast<std::size_t>(n), 0);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (freq[i])
            used.push_back(i);
    const int m = static_cast<int>(used.size());
    if (m < 2)
        return lengths;

    // Tree over the used symbols: leaves 0..m-1, inner nodes after them; a parent always has a higher index.
    std::vector<std::uint64_t> weight(static_cast<std::size_t>(2 * m - 1));
    std::vector<int> parent(static_cast<std::size_t>(2 * m - 1), -1);
    using Item = std::pair<std::uint64_t, int>;
    // Min-heap; pairs compare by weight and then by node index, so ties merge the lower index
    // first.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int i = 0; i < m; ++i) {
        weight[static_cast<std::size_t>(i)] = freq[used[static_cast<std::size_t>(i)]];
        heap.push({weight[static_cast<std::size_t>(i)], i});
    }
    int next = m;
    while (heap.size() > 1) {
        const Item a = heap.top();
        heap.pop();
        const Item b = heap.top();
        heap.pop();
        weight[static_cast<std::size_t>(next)] = a.first + b.first;
        parent[static_cast<std::size_t>(a.second)] = next;
        parent[static_cast<std::size_t>(b.second)] = next;
        heap.push({a.first + b.first, next});
        ++next;
    }
    std::vector<int> depth(static_cast<std::size_t>(2 * m - 1), 0);
    // The root is node 2m-2 at depth 0. Parents have higher indices, so walking downward sets a
    // parent's depth before its children's.
    for (int i = 2 * m - 3; i >= 0; --i)
        depth[static_cast<std::size_t>(i)] = depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;

    // Count leaves per length, fold the too-long ones into the longest allowed length and repair the sum
    // of 2^-length back to one by moving leaves down from the deepest shorter lengths.
    std::vector<int> count(static_cast<std::size_t>(maxBits) + 2, 0);
    for (int i = 0; i < m; ++i)
        ++count[static_cast<std::size_t>(std::min(depth[static_cast<std::size_t>(i)], maxBits))];
    // Kraft sum scaled by 2^maxBits; the code is complete when it equals 2^maxBits.
    std::uint64_t cum = 0;
    for (int i = 1; i <= maxBits; ++i)
        cum += static_cast<std::uint64_t>(count[static_cast<std::size_t>(i)]) << (maxBits - i);
    // Removing one leaf at maxBits lowers cum by 1. Splitting a leaf at length i into two at i+1
    // keeps both cum and the leaf count, so each pass lowers cum by exactly one and keeps m
    // leaves.
    while (cum > (std::uint64_t(1) << maxBits)) {
        --count[static_cast<std::size_t>(maxBits)];
        for (int i = maxBits - 1; i >= 1; --i) {
            if (count[static_cast<std::size_t>(i)]) {
                --count[static_cast<std::size_t>(i)];
                count[static_cast<std::size_t>(i) + 1] += 2;
                break;
            }
        }
        --cum;
    }

    // The most frequent symbols take the shortest codes.
    std::vector<int> order = used;
    // Stable, so equal frequencies keep symbol order. Counts are handed out from the shortest
    // length up.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    std::size_t k = 0;
    for (int len = 1; len <= maxBits; ++len)
        for (int c = 0; c < count[static_cast<std::size_t>(len)]; ++c)
            lengths[static_cast<std::size_t>(order[k++])] = static_cast<std::uint8_t>(len);
    return lengths;
}

// Canonical codes: shorter lengths take smaller codes, and within a length codes are consecutive
// in symbol order. Lengths {2,1,3,3} give codes 0b10, 0b0, 0b110, 0b111; zero-length symbols get 0
// and are never written.
std::vector<std::uint16_t> canonicalCodes(const std::uint8_t* lengths, int n) {
    unsigned count[kMaxCodeBits + 2] = {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    unsigned start[kMaxCodeBits + 2] = {};
    for (int len = 1; len <= kMaxCodeBits; ++len)
        start[len + 1] = (start[len] + count[len]) << 1;
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        if (lengths[i])
            codes[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(start[lengths[i]]++);
    return codes;
}

// -1 in head_ and prev_ means no earlier position.
Lh5Encoder::Lh5Encoder(Sink sink)
    : sink_(std::move(sink)), buf_(kBufSize), head_(std::size_t(1) << kHashBits, -1), prev_(kBufSize, -1),
      cFreq_(kNC, 0), pFreq_(kNP, 0) {
    symbols_.reserve(kBlockCodes);
    offsets_.reserve(kBlockCodes);
    out_.reserve(1 << 16);
}

// process(false) after each chunk compresses all but the last kMaxMatch bytes, so the buffer
// rarely fills with unprocessed input.
void Lh5Encoder::push(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (end_ == kBufSize)
            slide();
        const std::size_t room = static_cast<std::size_t>(kBufSize - end_);
        const std::size_t k = size < room ? size : room;
        std::memcpy(buf_.data() + end_, data, k);
        end_ += static_cast<int>(k);
        data += k;
        size -= k;
        process(false);
    }
}

// Compresses the remaining positions, emits the byte held back by the lazy step, writes the last
// block, pads the final partial byte and hands everything to the sink.
void Lh5Encoder::finish() {
    process(true);
    if (matchAvailable_) {
        literal(buf_[static_cast<std::size_t>(pos_ - 1)]);
        matchAvailable_ = false;
    }
    flushBlock();
    if (bitCount_ > 0) {
        // The last bits are left-aligned and the low bits padded with zeros.
        out_.push_back(static_cast<std::uint8_t>(bitBuffer_ << (8 - bitCount_)));
        bitCount_ = 0;
    }
    flushBytes();
}

void Lh5Encoder::slide() {
    // Keep the window behind the current position and the byte a pending literal still needs.
    const int shift = pos_ - kWindow - 1;
    if (shift <= 0)
        return;
    std::memmove(buf_.data(), buf_.data() + shift, static_cast<std::size_t>(end_ - shift));
    // Links are rebased by shift; links to dropped bytes become -1 and end their chains.
    for (auto& h : head_)
        h = h >= shift ? h - shift : -1;
    for (int i = 0; i < end_ - shift; ++i) {
        const int v = prev_[static_cast<std::size_t>(i + shift)];
        prev_[static_cast<std::size_t>(i)] = v >= shift ? v - shift : -1;
    }
    pos_ -= shift;
    end_ -= shift;
}

// Prepends pos to its hash chain; prev_ links run from newer to older positions.
void Lh5Encoder::insert(int pos) {
    const unsigned h = hash3(buf_.data() + pos);
    prev_[static_cast<std::size_t>(pos)] = head_[h];
    head_[h] = pos;
}

int Lh5Encoder::longestMatch(int pos, int candidate, int prevLength, int& distance) const {
    // If no candidate beats prevLength, prevLength comes back and distance is left untouched.
    const int maxLength = std::min(kMaxMatch, end_ - pos);
    int best = prevLength;
    if (best >= maxLength)
        return best;
    int chain = prevLength >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    // Candidates older than pos - kMaxDistance cannot be encoded.
    const int limit = pos - kMaxDistance;
    const std::uint8_t* s = buf_.data() + pos;
    while (candidate >= 0 && candidate >= limit && chain-- > 0) {
        const std::uint8_t* m = buf_.data() + candidate;
        // Cheap rejection: a candidate that differs at best or best - 1 cannot beat best. Callers
        // pass best of at least kMinMatch - 1, so best - 1 is in range.
        if (m[best] == s[best] && m[best - 1] == s[best - 1] && m[0] == s[0] && m[1] == s[1]) {
            // Bytes 0 and 1 already compared equal.
            int len = 2;
            while (len < maxLength && m[len] == s[len])
                ++len;
            if (len > best) {
                best = len;
                distance = pos - candidate;
                if (len >= kNiceLength || len >= maxLength)
                    break;
            }
        }
        candidate = prev_[static_cast<std::size_t>(candidate)];
    }
    return best;
}

void Lh5Encoder::process(bool final) {
    // Outside the final pass, more than kMaxMatch bytes are kept ahead, so a chunk boundary never
    // cuts a match short.
    while (final ? pos_ < end_ : end_ - pos_ > kMaxMatch) {
        int candidate = -1;
        // A chain head only shares a hash with pos_, so longestMatch still compares the bytes.
        if (pos_ + 2 < end_) {
            insert(pos_);
            candidate = prev_[static_cast<std::size_t>(pos_)];
        }
        // Between steps, matchLength_/matchDistance_ hold the match starting at pos_ - 1, and
        // matchAvailable_ means the byte at pos_ - 1 is still unemitted.
        const int prevLength = matchLength_;
        const int prevDistance = matchDistance_;
        matchLength_ = kMinMatch - 1;
        // A previous match of kMaxLazy or more skips the search, so matchLength_ stays below it
        // and that match is taken.
        if (candidate >= 0 && prevLength < kMaxLazy && pos_ - candidate <= kMaxDistance) {
            int distance = 0;
            const int len = longestMatch(pos_, candidate, std::max(prevLength, kMinMatch - 1), distance);
            // distance > 0 only when a match longer than the previous one was found; a minimal
            // match beyond kTooFar is dropped.
            if (distance > 0 && !(len == kMinMatch && distance > kTooFar)) {
                matchLength_ = len;
                matchDistance_ = distance;
            }
        }
        // Example: a 5-byte match found at 10 and only 4 bytes at 11 emits the match at 10, hashes
        // 12 to 14 and moves pos_ to 15.
        if (prevLength >= kMinMatch && matchLength_ <= prevLength) {
            // The match found one position back is at least as good: take it.
            match(prevLength, prevDistance);
            const int after = pos_ - 1 + prevLength;
            for (int p = pos_ + 1; p < after; ++p)
                if (p + 2 < end_)
                    insert(p);
            pos_ = after;
            matchAvailable_ = false;
            matchLength_ = kMinMatch - 1;
        } else if (matchAvailable_) {
            literal(buf_[static_cast<std::size_t>(pos_ - 1)]);
            ++pos_;
        } else {
            // First position after a match or at the start: hold its byte back and look one step
            // further.
            matchAvailable_ = true;
            ++pos_;
        }
    }
}

// The 0 offset keeps offsets_ index-aligned with symbols_.
void Lh5Encoder::literal(std::uint8_t c) {
    symbols_.push_back(c);
    offsets_.push_back(0);
    ++cFreq_[c];
    if (symbols_.size() >= kBlockCodes)
        flushBlock();
}

// Example: distance 6 gives offset 5 (binary 101), position class 3.
void Lh5Encoder::match(int length, int distance) {
    const int symbol = 256 + length - kMinMatch;
    const unsigned offset = static_cast<unsigned>(distance - 1);
    symbols_.push_back(static_cast<std::uint16_t>(symbol));
    offsets_.push_back(static_cast<std::uint16_t>(offset));
    ++cFreq_[static_cast<std::size_t>(symbol)];
    ++pFreq_[static_cast<std::size_t>(bitLength(offset))];
    if (symbols_.size() >= kBlockCodes)
        flushBlock();
}

// Packs bits most significant first. A count of 0 writes nothing, which is how zero-length codes
// of a single-symbol table cost no bits.
void Lh5Encoder::putBits(int count, unsigned value) {
    if (count == 0)
        return;
    bitBuffer_ = (bitBuffer_ << count) | (value & ((1u << count) - 1));
    bitCount_ += count;
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        out_.push_back(static_cast<std::uint8_t>(bitBuffer_ >> bitCount_));
    }
    if (out_.size() >= (1 << 16))
        flushBytes();
}

void Lh5Encoder::flushBytes() {
    if (!out_.empty()) {
        sink_(out_.data(), out_.size());
        out_.clear();
    }
}

// Writes the count of lengths up to the last nonzero one in nbit bits, then each length. special =
// -1 disables the zero-run field.
void Lh5Encoder::writePtLengths(const std::uint8_t* lengths, int n, int nbit, int special) {
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    putBits(nbit, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = lengths[i++];
        if (k <= 6)
            putBits(3, static_cast<unsigned>(k));
        else
            putBits(k - 3, (1u << (k - 3)) - 2); // 7 and up: "111", one more 1 per step, then a 0
        if (i == special) {
            // After the third length, a two-bit count of zero lengths that follow (up to three).
            while (i < 6 && i < n && lengths[i] == 0)
                ++i;
            putBits(2, static_cast<unsigned>(i - special));
        }
    }
}

// Zero runs: 1 or 2 as separate T0 codes, 3 to 18 as T1 plus 4 bits, 20 and up as T2 plus 9 bits.
// A run of 19 is T0 followed by T1 for 18, since 16 does not fit the 4-bit field.
void Lh5Encoder::writeCLengths(const std::vector<std::uint8_t>& cLengths, const std::uint8_t* tLengths,
                               const std::uint16_t* tCodes) {
    int n = kNC;
    while (n > 0 && cLengths[static_cast<std::size_t>(n - 1)] == 0)
        --n;
    putBits(kCBit, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = cLengths[static_cast<std::size_t>(i++)];
        if (k == 0) {
            int run = 1;
            while (i < n && cLengths[static_cast<std::size_t>(i)] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int j = 0; j < run; ++j)
                    putBits(tLengths[0], tCodes[0]);
            } else if (run <= 18) {
                putBits(tLengths[1], tCodes[1]);
                putBits(4, static_cast<unsigned>(run - 3));
            } else if (run == 19) {
                putBits(tLengths[0], tCodes[0]);
                putBits(tLengths[1], tCodes[1]);
                putBits(4, 15);
            } else {
                putBits(tLengths[2], tCodes[2]);
                putBits(kCBit, static_cast<unsigned>(run - 20));
            }
        } else {
            putBits(tLengths[k + 2], tCodes[k + 2]);
        }
    }
}

void Lh5Encoder::flushBlock() {
    if (symbols_.empty())
        return;
    // Each block starts with its symbol count in 16 bits.
    putBits(16, static_cast<unsigned>(symbols_.size()));

    int single = 0;
    std::vector<std::uint8_t> cLengths(kNC, 0);
    if (usedSymbols(cFreq_.data(), kNC, single) >= 2) {
        cLengths = huffmanLengths(cFreq_.data(), kNC, kMaxCodeBits);
        // Frequencies of the codes that write the literal/length code lengths.
        std::uint32_t tFreq[kNT] = {};
        int n = kNC;
        while (n > 0 && cLengths[static_cast<std::size_t>(n - 1)] == 0)
            --n;
        // Must follow writeCLengths step for step; otherwise writeCLengths could emit a T symbol
        // whose length is 0.
        for (int i = 0; i < n;) {
            const int k = cLengths[static_cast<std::size_t>(i++)];
            if (k == 0) {
                int run = 1;
                while (i < n && cLengths[static_cast<std::size_t>(i)] == 0) {
                    ++i;
                    ++run;
                }
                if (run <= 2)
                    tFreq[0] += static_cast<std::uint32_t>(run);
                else if (run <= 18)
                    ++tFreq[1];
                else if (run == 19) {
                    ++tFreq[0];
                    ++tFreq[1];
                } else
                    ++tFreq[2];
            } else {
                ++tFreq[k + 2];
            }
        }
        int tSingle = 0;
        std::vector<std::uint8_t> tLengths(kNT, 0);
        if (usedSymbols(tFreq, kNT, tSingle) >= 2) {
            tLengths = huffmanLengths(tFreq, kNT, kMaxCodeBits);
            writePtLengths(tLengths.data(), kNT, kTBit, 3);
        } else {
            // Single T symbol: a zero count, then the symbol. tLengths stay zero, so each of its
            // uses writes no bits.
            putBits(kTBit, 0);
            putBits(kTBit, static_cast<unsigned>(tSingle));
        }
        const auto tCodes = canonicalCodes(tLengths.data(), kNT);
        writeCLengths(cLengths, tLengths.data(), tCodes.data());
    } else {
        // Single literal/length symbol: an empty T table, a zero count, then the symbol; every
        // symbol in the body then costs no bits.
        putBits(kTBit, 0);
        putBits(kTBit, 0);
        putBits(kCBit, 0);
        putBits(kCBit, static_cast<unsigned>(single));
    }
    const auto cCodes = canonicalCodes(cLengths.data(), kNC);

    int pSingle = 0;
    std::vector<std::uint8_t> pLengths(kNP, 0);
    // A block without matches has no used class, so it writes 0 and class 0.
    if (usedSymbols(pFreq_.data(), kNP, pSingle) >= 2) {
        pLengths = huffmanLengths(pFreq_.data(), kNP, kMaxCodeBits);
        writePtLengths(pLengths.data(), kNP, kPBit, -1);
    } else {
        putBits(kPBit, 0);
        putBits(kPBit, static_cast<unsigned>(pSingle));
    }
    const auto pCodes = canonicalCodes(pLengths.data(), kNP);

    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        const unsigned s = symbols_[i];
        putBits(cLengths[s], cCodes[s]);
        if (s >= 256) {
            const unsigned offset = offsets_[i];
            const int cls = bitLength(offset);
            putBits(pLengths[static_cast<std::size_t>(cls)], pCodes[static_cast<std::size_t>(cls)]);
            // The top bit of the offset is implied by its class, so cls - 1 low bits follow;
            // offset 5 writes class 3 and then binary 01.
            if (cls > 1)
                putBits(cls - 1, offset & ((1u << (cls - 1)) - 1));
        }
    }
    // Frequencies are per block, so each block gets codes built from its own symbols.
    symbols_.clear();
    offsets_.clear();
    std::fill(cFreq_.begin(), cFreq_.end(), 0);
    std::fill(pFreq_.begin(), pFreq_.end(), 0);
}

} // namespace zr::lha
