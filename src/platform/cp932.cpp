#include "platform/cp932.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace zr::cp932 {
namespace {

// One converter per direction and thread, opened on first use and kept for the thread's life:
// opening a converter costs far more than converting a name, and the export converts millions.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from), cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string convert(std::string_view in) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw ConversionError(std::string("iconv cannot convert ") + from_ + " to " + to_);
        // Back to the initial state: a failed conversion may have left a partial character behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t done = 0;
        for (;;) {
            char* dst = out.data() + done;
            std::size_t dstLeft = out.size() - done;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            done = out.size() - dstLeft;
            if (r != static_cast<std::size_t>(-1)) {
                // Flush any shift state (none for these encodings, but keep iconv's contract).
                dst = out.data() + done;
                dstLeft = out.size() - done;
                iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
                done = out.size() - dstLeft;
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            const int error = errno;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            const std::size_t at = in.size() - srcLeft;
            throw ConversionError(std::string(error == EILSEQ ? "character not representable"
                                                              : "incomplete character")
                                  + " at byte " + std::to_string(at) + " (" + from_ + " -> " + to_ + ")");
        }
        out.resize(done);
        return out;
    }

private:
    const char* to_;
    const char* from_;
    iconv_t cd_;
};

// Both encodings keep the ASCII bytes as they are (CP932 maps 0x5C and 0x7E to themselves), so a
// text of ASCII only needs no converter at all.
bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Entries learnt on first use, under a lock, and read without one from then on by any thread.
template <typename Entry, std::size_t N>
class LearntOnce {
public:
    template <typename Learn>
    const Entry& get(std::size_t k, Learn&& learn) {
        if (const Entry* e = entries_[k].load(std::memory_order_acquire))
            return *e;
        std::lock_guard<std::mutex> lock(learning_);
        if (const Entry* e = entries_[k].load(std::memory_order_acquire))
            return *e;
        auto e = std::make_unique<Entry>();
        learn(*e);   // under the lock: the learner's converter is used by one thread at a time
        owned_[k] = std::move(e);
        entries_[k].store(owned_[k].get(), std::memory_order_release);
        return *owned_[k];
    }

private:
    std::array<std::atomic<const Entry*>, N> entries_{};
    std::array<std::unique_ptr<Entry>, N> owned_;
    std::mutex learning_;
};

// CP932 to UTF-8 by table, one character at a time: a text with Japanese in it (a data set's names,
// read by the million in a dump or an export) then costs a look-up per character instead of a round
// through the converter. The tables are learnt from the converter itself, one first byte at a time
// when it is first met, so they give its bytes exactly; a byte they do not know (an invalid or cut
// character) sends the whole text to the converter, which refuses it as before.
class TableDecoder {
public:
    // out holds in's UTF-8 (appended) and true, or false when the converter must decide.
    bool decode(std::string_view in, std::string& out) {
        // A short text is built in a buffer of its own and appended once; a byte becomes at most three.
        char buf[768];
        const bool buffered = in.size() <= sizeof buf / 3;
        char* p = buf;
        for (std::size_t i = 0; i < in.size();) {
            const auto c = static_cast<unsigned char>(in[i]);
            if (c < 0x80) {
                if (buffered)
                    *p++ = static_cast<char>(c);
                else
                    out += static_cast<char>(c);
                ++i;
                continue;
            }
            const Row& row = rowFor(c);
            const Char* ch = row.kind == Row::Single ? &row.single
                             : row.kind == Row::Lead && i + 1 < in.size()
                                 ? &row.trail[static_cast<unsigned char>(in[i + 1])]
                                 : nullptr;
            if (!ch || ch->n == 0)
                return false;
            if (buffered) {
                // Three bytes copied, as many kept: the buffer has room for three per byte read.
                std::memcpy(p, ch->utf8, sizeof ch->utf8);
                p += ch->n;
            } else {
                out.append(ch->utf8, ch->n);
            }
            i += row.kind == Row::Lead ? 2 : 1;
        }
        if (buffered)
            out.append(buf, static_cast<std::size_t>(p - buf));
        return true;
    }

private:
    struct Char {
        unsigned char n = 0;   // 0: not known, the converter decides
        char utf8[3] = {};
    };
    struct Row {
        enum Kind { Refused, Single, Lead } kind = Refused;
        Char single;
        std::array<Char, 256> trail{};
    };

    const Row& rowFor(unsigned char first) {
        return rows_.get(first, [&](Row& row) {
            const char one[1] = {static_cast<char>(first)};
            const int alone = convertOne(std::string_view(one, 1), row.single);
            if (alone == 0) {
                row.kind = Row::Single;
            } else if (alone == EINVAL) {
                row.kind = Row::Lead;
                for (int t = 0; t < 256; ++t) {
                    const char two[2] = {static_cast<char>(first), static_cast<char>(t)};
                    convertOne(std::string_view(two, 2), row.trail[t]);
                }
            }
        });
    }

    // One character through the converter into ch: 0, or the converter's errno (ch left unknown).
    int convertOne(std::string_view in, Char& ch) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            cd_ = iconv_open("UTF-8", "CP932");
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return EBADF;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[8];
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return errno;
        const std::size_t n = sizeof buf - dstLeft;
        if (srcLeft != 0 || n == 0 || n > sizeof ch.utf8)
            return EILSEQ;
        ch.n = static_cast<unsigned char>(n);
        std::copy(buf, buf + n, ch.utf8);
        return 0;
    }

    LearntOnce<Row, 256> rows_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// UTF-8 to CP932 by table, the other way round: an export writes every name and text of its file
// through here. The table is learnt from the converter one block of code points at a time, so it
// gives its bytes exactly. Only well-formed sequences of the basic plane are looked up; anything else
// (a character of another plane, a malformed or cut sequence) and any character the converter did not
// take sends the whole text to the converter, which converts or refuses it as before.
class TableEncoder {
public:
    // in's CP932 bytes written to out (room for in.size() bytes) and their number, or npos when the
    // converter must decide.
    std::size_t into(std::string_view in, char* out) {
        char* p = out;
        const bool known = each(in, [&p](const char* bytes, std::size_t n) {
            std::memcpy(p, bytes, n);
            p += n;
        });
        return known ? static_cast<std::size_t>(p - out) : std::string_view::npos;
    }
    // The number of CP932 bytes of in, or false when the converter must decide.
    bool length(std::string_view in, std::size_t& n) {
        n = 0;
        return each(in, [&n](const char*, std::size_t k) { n += k; });
    }

private:
    // Hands the CP932 bytes of each character of in to put, in order; false when the table does not
    // know one (put has then seen part of the text).
    template <typename Put>
    bool each(std::string_view in, Put&& put) {
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        for (std::size_t i = 0; i < n;) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                put(in.data() + i, 1);
                ++i;
                continue;
            }
            char32_t cp = 0;
            if (c >= 0xC2 && c <= 0xDF && i + 1 < n && isTrail(p[i + 1])) {
                cp = (static_cast<char32_t>(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
                i += 2;
            } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && isTrail(p[i + 1]) && isTrail(p[i + 2])) {
                cp = (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(p[i + 1] & 0x3F) << 6) |
                     (p[i + 2] & 0x3F);
                if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                    return false;   // overlong or a surrogate: the converter's to judge
                i += 3;
            } else {
                return false;
            }
            const Char& ch = blockFor(cp).chars[cp & (kBlock - 1)];
            if (ch.n == 0)
                return false;
            put(ch.bytes, ch.n);
        }
        return true;
    }

    static constexpr char32_t kBlock = 128;
    static constexpr std::size_t kBlocks = 0x10000 / kBlock;
    struct Char {
        unsigned char n = 0;   // 0: not known, the converter decides
        char bytes[2] = {};
    };
    struct Block {
        std::array<Char, kBlock> chars{};
    };

    static bool isTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

    const Block& blockFor(char32_t cp) {
        const std::size_t k = cp / kBlock;
        return blocks_.get(k, [&](Block& block) {
            for (char32_t i = 0; i < kBlock; ++i)
                learn(static_cast<char32_t>(k * kBlock + i), block.chars[i]);
        });
    }

    // One code point through the converter into ch; left unknown when the converter refuses it or
    // gives more than two bytes.
    void learn(char32_t cp, Char& ch) {
        if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF))
            return;
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            cd_ = iconv_open("CP932", "UTF-8");
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return;
        char utf8[3];
        std::size_t len = 0;
        if (cp < 0x800) {
            utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
            utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 2;
        } else {
            utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
            utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 3;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = utf8;
        std::size_t srcLeft = len;
        char buf[8];
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return;
        const std::size_t n = sizeof buf - dstLeft;
        if (srcLeft != 0 || n == 0 || n > sizeof ch.bytes)
            return;
        ch.n = static_cast<unsigned char>(n);
        std::copy(buf, buf + n, ch.bytes);
    }

    LearntOnce<Block, kBlocks> blocks_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

TableEncoder& tableEncoder() {
    static TableEncoder& table = *new TableEncoder;   // kept to the end: other threads may convert then
    return table;
}

} // namespace

std::string fromUtf8(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out(utf8.size(), '\0');
    if (const std::size_t n = tableEncoder().into(utf8, out.data()); n != std::string_view::npos) {
        out.resize(n);
        return out;
    }
    thread_local Converter c("CP932", "UTF-8");
    return c.convert(utf8);
}

namespace {
TableDecoder& tableDecoder() {
    static TableDecoder& table = *new TableDecoder;   // kept to the end: other threads may convert then
    return table;
}
} // namespace

std::string toUtf8(std::string_view bytes) {
    std::string out;
    appendUtf8(out, bytes);
    return out;
}

void appendUtf8(std::string& out, std::string_view bytes) {
    if (isAscii(bytes)) {
        out.append(bytes);
        return;
    }
    const std::size_t start = out.size();
    if (tableDecoder().decode(bytes, out))
        return;
    out.resize(start);
    thread_local Converter c("UTF-8", "CP932");
    out += c.convert(bytes);
}

std::size_t fromUtf8Into(std::string_view utf8, char* out) { return tableEncoder().into(utf8, out); }

std::size_t byteLength(std::string_view utf8) {
    std::size_t n = utf8.size();
    if (isAscii(utf8) || tableEncoder().length(utf8, n))
        return n;
    return fromUtf8(utf8).size();
}

std::string leftBytesRaw(std::string_view s, std::size_t n) {
    if (s.size() <= n)
        return std::string(s);
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (isLeadByte(c) && i + 1 < s.size()) {
            if (i + 1 >= n) {
                out.push_back(' ');
                break;
            }
            out.append(s.substr(i, 2));
            i += 2;
        } else {
            out.push_back(s[i]);
            ++i;
        }
    }
    return out;
}

std::string leftBytes(std::string_view utf8, std::size_t n) {
    return toUtf8(leftBytesRaw(fromUtf8(utf8), n));
}

} // namespace zr::cp932
