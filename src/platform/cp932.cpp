#include "platform/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace zr::cp932 {
namespace {

std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ConversionError(std::string("iconv cannot convert ") + from + " to " + to);
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t done = 0;
    for (;;) {
        char* dst = out.data() + done;
        std::size_t dstLeft = out.size() - done;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        done = out.size() - dstLeft;
        if (r != static_cast<std::size_t>(-1)) {
            // Flush any shift state (none for these encodings, but keep iconv's contract).
            dst = out.data() + done;
            dstLeft = out.size() - done;
            iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            done = out.size() - dstLeft;
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        iconv_close(cd);
        const std::size_t at = in.size() - srcLeft;
        throw ConversionError(std::string(errno == EILSEQ ? "character not representable"
                                                          : "incomplete character")
                              + " at byte " + std::to_string(at) + " (" + from + " -> " + to + ")");
    }
    iconv_close(cd);
    out.resize(done);
    return out;
}

} // namespace

std::string fromUtf8(std::string_view utf8) { return convert(utf8, "CP932", "UTF-8"); }
std::string toUtf8(std::string_view bytes) { return convert(bytes, "UTF-8", "CP932"); }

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
