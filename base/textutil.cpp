/*
 * Byte-level text helpers: reading a leading integer, folding A to Z to small letters for one
 * byte, a string or a prefix test, a separate Windows-1251 fold table for the filter's prefix
 * test, and escaping cells for output. The functions are independent of each other; the sort and
 * key comparisons use foldLatin, while startsWithFilterFolded alone consults the Cyrillic table.
 */
#include "base/textutil.h"

int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps instead of overflowing; the result keeps the low 32 bits.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

char foldLatin(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string foldLatin(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = foldLatin(c);
    return folded;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (foldLatin(text[i]) != foldLatin(prefix[i]))
            return false;
    }
    return true;
}

namespace {

struct FilterFold {
    // Maps each byte, indexed as unsigned, to its folded byte; built at compile time, so lookups
    // need no setup.
    unsigned char to[256];
    constexpr FilterFold()
        : to() {
        for (int c = 0; c < 256; ++c)
            to[c] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            to[c] = static_cast<unsigned char>(c + 0x20);
        for (int c = 0xC0; c <= 0xDF; ++c) // А..Я -> а..я
            to[c] = static_cast<unsigned char>(c + 0x20);
        to[0xA8] = 0xB8; // Ё -> ё
    }
};
constexpr FilterFold kFilterFold;

} // namespace

bool startsWithFilterFolded(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Bytes are cast to unsigned char before indexing, since a plain char from 0x80 up may be
        // negative.
        if (kFilterFold.to[static_cast<unsigned char>(text[i])] !=
            kFilterFold.to[static_cast<unsigned char>(prefix[i])])
            return false;
    }
    return true;
}

std::string escapeCell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            // Backslash is doubled so that an escape such as \t in the output cannot be confused
            // with a literal backslash and t in the input.
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Other control bytes would reach a terminal raw (ESC starts a
            // control sequence); bytes from 0x80 up are text.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
                static constexpr char kHex[] = "0123456789abcdef";
                const auto byte = static_cast<unsigned char>(c);
                // Each such byte becomes \x and two lower-case hex digits: ESC, 0x1b, has high
                // nibble 1 and low nibble 11, giving \x1b.
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out;
}
