/*
 * Compares and sorts catalogue cell texts under four sort types: plain text with A to Z folded, a
 * leading integer, a single-precision number, and a day-first date rearranged so that text order
 * becomes date order. compareCells picks one comparison per type, and catalogueSortType maps a
 * catalogue column to its type. stableSortOrder sorts whole columns by building one key per cell
 * with the same readers the comparisons use, so that both rank cells alike. A type value not
 * listed falls back to text.
 */
#include "base/sorttypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "base/columns.h"
#include "base/textutil.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A folded match of `word` against the text from `at`, so "Infinity" and "NAN" are recognised as
// well as the lower-case forms.
bool matchesWordFolded(std::string_view text, size_t at, std::string_view word) {
    return text.size() - at >= word.size() && startsWithFolded(text.substr(at), word);
}

// Characters `from` (1-based) to `from + count - 1`, clipped to the text.
std::string_view middle(std::string_view text, size_t from, size_t count) {
    // `from` is 1-based, so `from - 1` is the offset; a start past the end gives an empty view,
    // and substr clips `count` to the characters that remain.
    if (from - 1 >= text.size())
        return {};
    return text.substr(from - 1, count);
}

} // namespace

// Bytes are folded and then compared as unsigned, so Windows-1251 letters from 0x80 up sort after
// ASCII; "abc" against "ABD" gives -1 at the third byte, and when one text is a prefix of the
// other the shorter comes first, as "ab" before "ABC".
int compareText(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(foldLatin(a[i]));
        const auto y = static_cast<unsigned char>(foldLatin(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Only the leading integer counts, so "1500(x2)" ties with "1500" and cells without digits compare
// as 0.
int compareInteger(std::string_view a, std::string_view b) {
    const int32_t x = leadingInteger(a);
    const int32_t y = leadingInteger(b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

// Reads only the number at the start of the text and ignores what follows, e.g. " -2.5e1km" gives
// -25; no digits at all gives 0.
float floatKey(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The words must be spelled in full: "-Infinity" gives minus infinity, while "inf" alone has
    // no digits and yields 0.
    if (matchesWordFolded(text, i, "infinity"))
        return negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    if (matchesWordFolded(text, i, "nan"))
        return std::numeric_limits<float>::quiet_NaN();

    // Digits, an optional fraction and an optional exponent; nothing else, so
    // that neither hexadecimal forms nor the locale's decimal mark creep in.
    const size_t digitsAt = i;
    // Counts digits on both sides of the point, so ".5" reads as 0.5 but a lone "." gives 0.
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return 0.0f;
    bool negativeExponent = false;
    // The exponent is taken only when a digit follows the e and its sign; otherwise i stays before
    // the e, so "3e" and "3e+" both read as 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    float value = 0.0f;
    // The span starts after the sign consumed above and ends at i, so from_chars sees exactly the
    // scanned characters.
    const auto result =
        std::from_chars(text.data() + digitsAt, text.data() + i, value, std::chars_format::general);
    // On out_of_range from_chars leaves value untouched, so it is set here: "1e50" becomes
    // infinity and "1e-50" becomes 0 because its exponent carries a minus.
    if (result.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
    return negative ? -value : value;
}

int compareFloat(std::string_view a, std::string_view b) {
    const float x = floatKey(a);
    const float y = floatKey(b);
    const bool xNan = std::isnan(x);
    const bool yNan = std::isnan(y);
    if (xNan || yNan)
        return xNan == yNan ? 0 : (xNan ? 1 : -1);
    return x == y ? 0 : (x < y ? -1 : 1);
}

std::string dayFirstDateKey(std::string_view text) {
    std::string key;
    key.reserve(16);
    // Pieces go year, month, day, then the last eight characters, so "dd.mm.yyyy hh:mm:ss" becomes
    // "yyyymmddhh:mm:ss" with no space; a piece beyond a short text is empty, and a text of eight
    // characters or fewer is appended whole.
    key += middle(text, 7, 4);
    key += middle(text, 4, 2);
    key += middle(text, 1, 2);
    key += text.size() > 8 ? text.substr(text.size() - 8) : text;
    return key;
}

int compareDayFirstDate(std::string_view a, std::string_view b) {
    return compareText(dayFirstDateKey(a), dayFirstDateKey(b));
}

int compareCells(SortType type, std::string_view a, std::string_view b) {
    switch (type) {
    case SortType::Integer:
        return compareInteger(a, b);
    case SortType::Float:
        return compareFloat(a, b);
    case SortType::DayFirstDate:
        return compareDayFirstDate(a, b);
    case SortType::Text:
        break;
    }
    // Any value not handled in the switch, Text included, uses the folded text comparison.
    return compareText(a, b);
}

SortType catalogueSortType(CatalogueKind list, int column) {
    if (column == ColDateTime)
        return SortType::DayFirstDate;
    // Duration sorts as a number only in the Replays list; in Favourites it sorts as text.
    if (column == ColDuration)
        return list == CatalogueKind::Replays ? SortType::Float : SortType::Text;
    // From the frags to the dropped capture points every column is a count.
    if (column >= ColFrags && column <= ColDroppedCapturePoints)
        return SortType::Integer;
    return SortType::Text;
}

namespace {

template <typename Key, typename MakeKey, typename Less>
std::vector<size_t> orderByKeys(const std::vector<std::string_view>& cells, bool descending,
                                MakeKey makeKey, Less less) {
    std::vector<Key> keys;
    keys.reserve(cells.size());
    for (std::string_view cell : cells)
        keys.push_back(makeKey(cell));
    // Sorts indices rather than cells, so the caller can reorder rows held elsewhere by this
    // permutation.
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Descending swaps the arguments rather than reversing the result, so stable_sort still keeps
    // equal keys in their original order.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return less(keys[b], keys[a]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
    return order;
}

// NaN equals NaN and sorts after every number, as in compareFloat.
bool floatLess(float a, float b) {
    // A NaN is never less than anything and every number is less than NaN, which puts NaN last
    // ascending and first descending.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

} // namespace

std::vector<size_t> stableSortOrder(const std::vector<std::string_view>& cells, SortType type,
                                    bool descending) {
    // Text keys are folded bytes; std::string compares them as unsigned bytes.
    switch (type) {
    case SortType::Integer:
        // The same leadingInteger as compareInteger, so this key order matches compareCells.
        return orderByKeys<int32_t>(cells, descending, leadingInteger, std::less<int32_t>());
    case SortType::Float:
        return orderByKeys<float>(cells, descending, floatKey, floatLess);
    case SortType::DayFirstDate:
        // The date key is folded like a text key, matching compareDayFirstDate, which folds inside
        // compareText.
        return orderByKeys<std::string>(
            cells, descending,
            [](std::string_view cell) { return foldLatin(dayFirstDateKey(cell)); },
            std::less<std::string>());
    case SortType::Text:
        break;
    }
    return orderByKeys<std::string>(
        cells, descending, [](std::string_view cell) { return foldLatin(cell); },
        std::less<std::string>());
}
