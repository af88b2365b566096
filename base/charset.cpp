#include "base/charset.h"

#include <cerrno>

#include <iconv.h>

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 when it is not one.
size_t utf8SequenceLength(const unsigned char* s, size_t n) {
    if (n == 0)
        return 0;
    const unsigned char b = s[0];
    size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi)
        return 0;
    for (size_t i = 2; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    }
    return len;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Converts with iconv; every input unit iconv refuses becomes one "?". `skip`
// tells how many input bytes that unit covers.
template <typename Skip>
std::string convert(const char* to, const char* from, std::string_view in, Skip skip) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's own failure value.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: keep ASCII, mark everything else.
        out.reserve(in.size());
        for (char c : in)
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: an unconvertible or malformed unit.
        size_t n = skip(reinterpret_cast<const unsigned char*>(src), srcLeft);
        if (n == 0 || n > srcLeft)
            n = 1;
        out += '?';
        src += n;
        srcLeft -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string utf8ToCp1251(std::string_view utf8) {
    if (isAscii(utf8))
        return std::string(utf8);
    // A well-formed character without a Windows-1251 form is skipped whole;
    // a malformed byte is skipped alone.
    return convert("WINDOWS-1251", "UTF-8", utf8, utf8SequenceLength);
}

std::string cp1251ToUtf8(std::string_view cp1251) {
    if (isAscii(cp1251))
        return std::string(cp1251);
    return convert("UTF-8", "WINDOWS-1251", cp1251,
                   [](const unsigned char*, size_t) { return size_t{1}; });
}
