#pragma once
// The "-lh5-" compressor: LZSS over an 8 KiB window (matches of 3 to 256 bytes found through hash chains
// with one step of lazy evaluation) whose literals, lengths and match positions are coded in blocks,
// each with its own static Huffman tables written at the block's start. Input is pushed in pieces and
// the compressed bytes leave through the sink as they are made, so memory stays fixed whatever the size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zr::lha {

class Lh5Encoder {
public:
    using Sink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
    explicit Lh5Encoder(Sink sink);

    void push(const std::uint8_t* data, std::size_t size);
    // Codes what is left, ends the last block and pads the last byte with zero bits.
    void finish();

    static constexpr int kWindowBits = 13;
    static constexpr int kMaxMatch = 256;
    static constexpr int kMinMatch = 3;

private:
    void process(bool final);
    void slide();
    void insert(int pos);
    int longestMatch(int pos, int candidate, int prevLength, int& distance) const;
    void literal(std::uint8_t c);
    void match(int length, int distance);
    void flushBlock();
    void putBits(int count, unsigned value);
    void flushBytes();
    void writePtLengths(const std::uint8_t* lengths, int n, int nbit, int special);
    void writeCLengths(const std::vector<std::uint8_t>& cLengths, const std::uint8_t* tLengths,
                       const std::uint16_t* tCodes);

    Sink sink_;
    std::vector<std::uint8_t> buf_;
    std::vector<std::int32_t> head_, prev_;
    int pos_ = 0, end_ = 0;
    int matchLength_ = kMinMatch - 1, matchDistance_ = 0;
    bool matchAvailable_ = false;

    std::vector<std::uint16_t> symbols_, offsets_; // one block: symbol, and position value of a match
    std::vector<std::uint32_t> cFreq_, pFreq_;

    std::uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::vector<std::uint8_t> out_;
};

// Huffman code lengths (at most maxBits) for the frequencies; symbols of frequency 0 get length 0.
// With fewer than two used symbols every length is 0 (the caller writes the one-symbol form).
std::vector<std::uint8_t> huffmanLengths(const std::uint32_t* freq, int n, int maxBits);
// Canonical codes for lengths: shorter codes first, equal lengths in symbol order.
std::vector<std::uint16_t> canonicalCodes(const std::uint8_t* lengths, int n);

} // namespace zr::lha
