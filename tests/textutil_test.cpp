#include "base/textutil.h"

#include <utility>

#include <gtest/gtest.h>

#include "base/charset.h"
#include "base/paths.h"

namespace {

TEST(TextUtil, LeadingInteger) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" \t 42x", 42},
        {"+7", 7},
        {"-0", 0},
        {"\n5", 0},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"4294967296", 0},
        {"4294967295", -1},
        {"99999999999999999999", 1661992959},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadingInteger(c.text), c.expected) << c.text;
}

TEST(TextUtil, FoldingTouchesOnlyLatinLetters) {
    EXPECT_EQ(foldLatin("AbZ@[`\xC0\xDF"), "abz@[`\xC0\xDF");
    EXPECT_TRUE(startsWithFolded("KRVReplay.x", "krvreplay"));
    EXPECT_TRUE(startsWithFolded("abc", ""));
    EXPECT_FALSE(startsWithFolded("ab", "abc"));
    EXPECT_FALSE(startsWithFolded("\xC0", "\xE0")); // Cyrillic letters are not folded
}

// The filter folds Cyrillic letters too; the Latin fold, which sorting and
// key look-ups use, does not.
TEST(TextUtil, FilterFoldsCyrillicLettersAsWell) {
    const struct {
        const char* text;
        const char* prefix;
        bool matches;
    } cases[] = {
        {"\xD1\xF2\xE0\xF0\xFB\xE9 \xEA\xE0\xED\xE0\xEB", "\xF1\xF2\xE0\xF0",
         true},                                         // Старый канал / стар
        {"\xF1\xF2\xE0\xF0", "\xD1\xD2\xC0\xD0", true}, // стар / СТАР
        {"\xA8\xEB\xEA\xE0", "\xB8\xEB", true},         // Ёлка / ёл
        {"\xB8", "\xA8", true},
        {"\xDF", "\xFF", true},  // Я / я
        {"\xC0", "\xE1", false}, // А / б
        {"\xE5", "\xB8", false}, // е / ё are two letters
        {"Frostvale", "fROST", true},
        {"\xC0"
         "b",
         "\xE0"
         "B\xE0",
         false}, // longer than the text
        {"\x80", "\xA0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startsWithFilterFolded(c.text, c.prefix), c.matches)
            << c.text << " / " << c.prefix;
    EXPECT_FALSE(startsWithFolded("\xD1\xF2\xE0\xF0", "\xF1"));
    EXPECT_EQ(foldLatin("\xD1\xA8Z"), "\xD1\xA8z");
}

TEST(TextUtil, EscapeCell) {
    EXPECT_EQ(escapeCell("a\\b\tc\nd\re\"f"), "a\\\\b\\tc\\nd\\re\"f");
    EXPECT_EQ(escapeCell(""), "");
    // Every other control byte as \xHH, so a cell cannot drive a terminal;
    // Windows-1251 letters stay as they are.
    EXPECT_EQ(escapeCell(std::string("\x1b[31m\x07\x00\x01\x1f\x7f ~\x80\xc0\xff", 15)),
              "\\x1b[31m\\x07\\x00\\x01\\x1f\\x7f ~\x80\xc0\xff");
}

TEST(Paths, FoldersAndFileNames) {
    EXPECT_TRUE(isValidFolder("/home/me/replays/"));
    EXPECT_FALSE(isValidFolder(""));
    EXPECT_FALSE(isValidFolder("C:\\games\\"));
    EXPECT_FALSE(isValidFolder("n/a"));
    EXPECT_EQ(withTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(withTrailingSeparator("/a/b/"), "/a/b/");
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_TRUE(isInFolder("/a/b/c.krvreplay", "/a/b/"));
    EXPECT_TRUE(isInFolder("/a/b/", "/a/b/"));
    EXPECT_FALSE(isInFolder("/a/bc/x", "/a/b/"));
    EXPECT_FALSE(isInFolder("/a/", "/a/b/"));
    EXPECT_FALSE(isInFolder("/A/b/x", "/a/b/")); // bytes, not folded
    // "\\" is an ordinary character of a file name: only "/" separates.
    const std::pair<const char*, const char*> names[] = {
        {"/a/b/c.krvreplay", "c.krvreplay"},
        {"/r/x\\b.krvreplay", "x\\b.krvreplay"},
        {"C:\\x\\y.krvreplay", "C:\\x\\y.krvreplay"},
        {"/a\\b/c\\d", "c\\d"},
        {"plain", "plain"},
        {"/a/", ""},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(fileNamePart(path), name) << path;
}

TEST(Charset, EveryWindows1251CharacterRoundTrips) {
    std::string all;
    for (int c = 1; c < 256; ++c) {
        if (c != 0x98) // the one byte Windows-1251 leaves unassigned
            all += static_cast<char>(c);
    }
    EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(all)), all);
    EXPECT_EQ(cp1251ToUtf8("\xC0\x88"), "\xD0\x90\xE2\x82\xAC"); // А, euro sign
    EXPECT_EQ(cp1251ToUtf8("a\x98z"), "a?z");
}

TEST(Charset, UnconvertibleAndMalformedUtf8BecomeQuestionMarks) {
    const struct {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"\xE6\x97\xA5x", "?x"},   // a CJK character: one "?" for the whole character
        {"\xF0\x9F\x98\x80", "?"}, // outside the basic plane
        {"a\xFF"
         "b",
         "a?b"},                 // a byte that never starts a character
        {"\xD0", "?"},           // cut off at the end
        {"\xD0\x41", "?A"},      // cut off in the middle
        {"\xC0\xAF", "??"},      // overlong form
        {"\xED\xA0\x80", "???"}, // encoded surrogate
        {"\xD0\x90\xE2\x82\xAC", "\xC0\x88"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToCp1251(c.utf8), c.expected) << c.utf8;
}

} // namespace
