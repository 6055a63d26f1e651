#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>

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

} // namespace

std::string fromUtf8(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    thread_local Converter c("CP932", "UTF-8");
    return c.convert(utf8);
}

std::string toUtf8(std::string_view bytes) {
    if (isAscii(bytes))
        return std::string(bytes);
    thread_local Converter c("UTF-8", "CP932");
    return c.convert(bytes);
}

std::size_t byteLength(std::string_view utf8) { return fromUtf8(utf8).size(); }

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
