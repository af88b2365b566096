/*
 * Checks the cell comparisons that sort catalogue columns: text with only Latin letters folded, a
 * 32-bit leading integer, a single-precision leading float with NaN after every number, and
 * day-first dates turned into year-month-day keys. expectTable runs each row both ways round, so
 * every row also checks that swapping the cells flips the sign. Other tests check floatKey and
 * dayFirstDateKey directly, and which sort type each column of each catalogue kind gets. The last
 * test checks that stableSortOrder gives the same index order as a stable sort driven by
 * compareCells.
 */
#include "base/sorttypes.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One table row: two cells and the expected sign of compareCells(a, b), which is -1, 0 or 1; the
// swapped pair is expected to give the opposite sign.
struct Case {
    const char* a;
    const char* b;
    int expected; // sign of the comparison
};

// Reduces any comparison result to -1, 0 or 1, so the tables do not depend on the size
// compareCells returns; for 7 it gives (1) - (0) = 1.
int signOf(int value) {
    return (value > 0) - (value < 0);
}

void expectTable(SortType type, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The streamed pair names the failing row, since one table holds many cases.
        EXPECT_EQ(signOf(compareCells(type, c.a, c.b)), c.expected)
            << "\"" << c.a << "\" vs \"" << c.b << "\"";
        // Every comparison must be antisymmetric, or a sort goes astray.
        EXPECT_EQ(signOf(compareCells(type, c.b, c.a)), -c.expected)
            << "\"" << c.b << "\" vs \"" << c.a << "\"";
    }
}

// Bytes compare as unsigned after A-Z alone are folded. A text that is a prefix of a longer one
// sorts first, and the empty text sorts before any other.
TEST(SortTypes, TextFoldsLatinLettersOnly) {
    expectTable(SortType::Text,
                {
                    {"Frostvale", "frostvale", 0},
                    {"abc", "ABD", -1},
                    {"ab", "abc", -1},
                    {"", "a", -1},
                    // Windows-1251 capital A against z: unsigned bytes.
                    {"\xC0", "z", 1},
                    // Cyrillic is not folded: capital and small differ.
                    {"\xC0", "\xE0", -1},
                    // Folded before comparing: Z (0x5A) counts as z (0x7A), after [ (0x5B).
                    {"[x]", "Zed", -1},
                });
}

// Only the leading number counts, so marks such as (x2) or % after it are ignored. A cell with no
// leading number compares as 0, so the empty text, a lone minus and a name all tie with 0.
TEST(SortTypes, IntegerUsesTheLeadingNumber) {
    expectTable(SortType::Integer, {
                                       {"1200(x2)", "1200", 0},
                                       {"1200(x2)", "999", 1},
                                       {"45 %", "5 %", 1},
                                       {"45 %", "45", 0},
                                       {"-3", "2", -1},
                                       {"", "0", 0},
                                       {"-", "0", 0},
                                       {"Torius_TT", "0", 0},
                                       // Kept to 32 bits: 2^31 wraps to the most negative value.
                                       {"2147483648", "1", -1},
                                   });
}

// Values past single-precision range become infinities, so 1e50 equals +infinity and 1e-60 equals
// 0. Reading stops where a decimal float can go no further, so 0x10 ties with 0, 12,5 with 12 and
// 1.5e with 1.5. NaN in any letter case equals NaN and sorts above +Infinity.
TEST(SortTypes, FloatReadsASinglePrecisionLeadingNumber) {
    expectTable(SortType::Float, {
                                     // Durations sort as numbers, not as text.
                                     {"05.07", "10.30", -1},
                                     {"10.30", "9.59", 1},
                                     {"00.59", "00.6", -1},
                                     {"-1.5", "1", -1},
                                     {"+Infinity", "3e38", 1},
                                     {"-INFINITY", "-3e38", -1},
                                     {"infinity", "+Infinity", 0},
                                     {"1e50", "+infinity", 0},
                                     {"1e-60", "0", 0},
                                     // Single precision: these two are the same float.
                                     {"16777217", "16777216", 0},
                                     {"abc", "0", 0},
                                     {"", "0", 0},
                                     {"0x10", "0", 0},
                                     {"12,5", "12", 0},
                                     {"1.5e", "1.5", 0},
                                     {".5", "0.5", 0},
                                     {"NaN", "nAn", 0},
                                     {"NaN", "+Infinity", 1},
                                     {"nan", "-1", 1},
                                 });
}

// A stable sort needs a consistent order. NaN sorts above every number and ties with every other
// NaN, so the three NaN spellings end last in their input order.
TEST(SortTypes, FloatSortWithNaNIsWellDefined) {
    std::vector<std::string> cells = {"NaN", "3", "-Infinity", "nan", "1.5", "NAN", "0", "2"};
    std::stable_sort(cells.begin(), cells.end(), [](const std::string& a, const std::string& b) {
        return compareFloat(a, b) < 0;
    });
    const std::vector<std::string> expected = {"-Infinity", "0",   "1.5", "2",
                                               "3",         "NaN", "nan", "NAN"};
    EXPECT_EQ(cells, expected);
    // floatKey reads the same leading float: a NaN cell keeps a NaN key, leading spaces are
    // skipped and the unit after the number is ignored.
    EXPECT_TRUE(std::isnan(floatKey("NaN")));
    EXPECT_FLOAT_EQ(floatKey(" 5.25 s"), 5.25f);
}

TEST(SortTypes, DayFirstDateComparesYearMonthDayThenTime) {
    // The year goes first, then month, then day, then the time with its space dropped, so plain
    // byte order of the keys gives date order.
    EXPECT_EQ(dayFirstDateKey("28.02.2024 21:05:09"), "2024022821:05:09");
    // The last row shows that month outranks day: 1 February sorts after 2 January even though its
    // text starts with a smaller day.
    expectTable(SortType::DayFirstDate, {
                                            {"31.12.2023 23:59:59", "01.01.2024 00:00:00", -1},
                                            {"05.03.2024 10:00:00", "04.12.2023 11:00:00", 1},
                                            {"05.03.2024 10:00:00", "05.03.2024 09:59:59", 1},
                                            {"05.03.2024 10:00:00", "05.03.2024 10:00:00", 0},
                                            {"01.02.2024 10:00:00", "02.01.2024 10:00:00", 1},
                                        });
}

// Every pair is compared both ways, so texts of any length must still give an antisymmetric order.
TEST(SortTypes, DayFirstDateIsSafeOnShortTexts) {
    // No crash and a consistent order on texts too short to rearrange.
    const std::vector<std::string> cells = {
        "", "1", "12.05", "12.05.20", "Not a replay", "05.03.2024 10:00:00"};
    for (const std::string& a : cells) {
        for (const std::string& b : cells)
            EXPECT_EQ(signOf(compareDayFirstDate(a, b)), -signOf(compareDayFirstDate(b, a)));
    }
    EXPECT_EQ(dayFirstDateKey(""), "");
    // These keys fix the short-text rule: the empty text keys to the empty text, and 12.05 keys to
    // 05, then 12, then the whole text 12.05.
    EXPECT_EQ(dayFirstDateKey("12.05"), "051212.05");
}

// Checks columns 0 to 33 of both catalogue kinds. Column 1 sorts as a day-first date, 9 to 30 as
// integers and the rest as text, except column 2, which sorts as float only for replays.
TEST(SortTypes, CatalogueColumnsFollowTheTable) {
    for (int column = 0; column < 34; ++column) {
        SortType expected = SortType::Text;
        if (column == 1)
            expected = SortType::DayFirstDate;
        else if (column >= 9 && column <= 30)
            expected = SortType::Integer;
        if (column == 2) {
            EXPECT_EQ(catalogueSortType(CatalogueKind::Replays, column), SortType::Float);
            EXPECT_EQ(catalogueSortType(CatalogueKind::Favourites, column), SortType::Text);
            continue;
        }
        EXPECT_EQ(catalogueSortType(CatalogueKind::Replays, column), expected) << column;
        EXPECT_EQ(catalogueSortType(CatalogueKind::Favourites, column), expected) << column;
    }
}

} // namespace

// The expected order comes from stable-sorting indices with compareCells itself, so
// stableSortOrder must match it exactly, tie order included, for all four types and both
// directions.
TEST(SortTypes, KeyedSortOrderAgreesWithTheComparisons) {
    // The cells give every type ties and awkward input: the same letter in both cases, high bytes,
    // numbers with marks, an integer past 32 bits, NaN spellings, an empty cell, a short date and
    // a repeated date.
    const std::vector<std::string_view> cells{"b",
                                              "B",
                                              "a",
                                              "\xC0\xE1",
                                              "\xE0",
                                              "1200(x2)",
                                              "45 %",
                                              "-30",
                                              "2147483648",
                                              "1.1.1",
                                              "x",
                                              "05.07",
                                              "nan",
                                              "NaN",
                                              "-Infinity",
                                              "",
                                              "01.02",
                                              "31.01.2024 23:59:59",
                                              "01.02.2024 10:00:00",
                                              "01.02.2024 10:00:00"};
    for (SortType type :
         {SortType::Text, SortType::Integer, SortType::Float, SortType::DayFirstDate}) {
        for (bool descending : {false, true}) {
            std::vector<size_t> expected(cells.size());
            std::iota(expected.begin(), expected.end(), size_t{0});
            std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                const int result = compareCells(type, cells[a], cells[b]);
                // Descending flips the test but keeps the stable sort, so tied cells stay in index
                // order instead of being reversed.
                return descending ? result > 0 : result < 0;
            });
            EXPECT_EQ(stableSortOrder(cells, type, descending), expected)
                << static_cast<int>(type) << (descending ? " descending" : " ascending");
        }
    }
}
