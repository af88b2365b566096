/*
 * Checks readReplaySummary and replayBlocksFromText on replay files built byte by byte: a fixed
 * header, a summary JSON object, an optional results array of three objects, and trailing bytes.
 * ReplayParts holds each block as editable member texts and renders them, and replayBytes joins
 * the parts. The ReplayFileTest fixture writes the bytes to a temporary file and reads them back.
 * Its context points at a test language table, a Settings.ini with one ammunition price, and a
 * KeyFileCache. The tests cover how a file is classified, how far into the text the reader looks
 * for the blocks, and how each catalogue column is derived from the JSON.
 */
#include "replay/replayfile.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "tests/tempfolder.h"

namespace {

using std::string_literals::operator""s;

// Raw JSON member values by key; the texts are written as they stand.
using Members = std::map<std::string, std::string>;

// Members come out in the map's key order, joined by ", "; the size check is true only once a
// member follows the opening brace. For {{"a","1"},{"b","2"}} the text is {"a": 1, "b": 2}, and an
// empty map gives {}.
std::string objectText(const Members& members) {
    std::string text = "{";
    for (const auto& [key, value] : members)
        text += (text.size() > 1 ? ", \"" : "\"") + key + "\": " + value;
    return text + "}";
}

// A replay's JSON blocks with plausible defaults; tests change what they need.
struct ReplayParts {
    // Summary members other than mapName and dateTime. summaryText puts mapName first and dateTime
    // last, which the KindsOfFiles cases show the reader requires.
    Members summary = {
        {"playerName", "\"Hero\""},
        {"playerVehicle", "\"merova-MR-07\""},
        {"gameplayID", "\"standoff\""},
        {"vehicles", "{\"1001\": {\"name\": \"Hero\", \"team\": 1}, "
                     "\"1002\": {\"name\": \"Foe\", \"team\": 2}}"},
    };
    std::string mapName = "02_marshvale";
    std::string dateTime = "12.03.2014 18:22:04";
    // First results item, the recording player's figures. With the Settings.ini price of 42, the
    // default 10 shots cost 420.
    Members r0 = {
        {"lifeTime", "325"},
        {"isWinner", "1"},
        {"xp", "1240"},
        {"factors", "{\"dailyXPFactor10\": 10}"},
        {"freeXP", "62"},
        {"xpPenalty", "-3"},
        {"credits", "30000"},
        {"creditsPenalty", "7"},
        {"repair", "5000"},
        {"shots", "10"},
        {"damageDealt", "500"},
        {"potentialDamageDealt", "1500"},
        {"damageReceived", "300"},
        {"potentialDamageReceived", "900"},
        {"hits", "8"},
        {"shotsReceived", "3"},
        {"health", "120"},
        {"capturePoints", "4"},
        {"droppedCapturePoints", "12"},
        {"killerID", "1002"},
    };
    // Second and third results items, keyed by vehicle id: a state object and a figures object for
    // each vehicle.
    Members r1 = {
        {"1001", "{\"name\": \"Hero\", \"isAlive\": 1}"},
        {"1002", "{\"name\": \"Foe\", \"isAlive\": 0}"},
    };
    Members r2 = {
        {"1001", "{\"frags\": 3, \"damageDealt\": 500}"},
        {"1002", "{\"frags\": 1}"},
    };

    std::string summaryText() const {
        std::string members = objectText(summary);
        // Strips the outer braces so the members can sit between mapName and dateTime.
        members = members.substr(1, members.size() - 2);
        return "{\"mapName\": \"" + mapName + "\", " + members + ", \"dateTime\": \"" + dateTime +
               "\"}";
    }
    std::string resultsText() const {
        return "[" + objectText(r0) + ", " + objectText(r1) + ", " + objectText(r2) + "]";
    }
};

// Header bytes that hold 0 bytes, so its line ends lead into the blocks.
const std::string kHeader = "\x12\x32\x34\x11\x12\x02\x00\x00\x00\x8a\x05\x00\x00"s;
const std::string kBinaryTail = "\x00\x01\x02\xff\n\r\x7b\x22\x6d\x61\x70\x00\x5d\x5d"s;

// An empty results text leaves out both the four separator bytes and the results block, which
// yields an unfinished replay.
std::string replayBytes(const std::string& summary, const std::string& results) {
    std::string bytes = kHeader + summary;
    if (!results.empty())
        bytes += "\x10\x04\x00\x00"s + results;
    return bytes + kBinaryTail;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string replayBytes(const ReplayParts& parts) {
    return replayBytes(parts.summaryText(), parts.resultsText());
}

// SetUp writes the language table and Settings.ini before loading the table, then points the
// context at the loaded copy. Settings.ini prices MR-07 at 42 in the cenasnaryda section. The
// cache and the table are fixture members, so they outlive every read in a test.
class ReplayFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_temp.path().empty());
        m_folder = m_temp.path() + "/";
        m_context.languagePath = m_folder + "test.lng";
        m_context.settingsPath = m_folder + "Settings.ini";
        m_context.cache = &m_cache;
        write("test.lng", "[text]\r\ntxt3 = Victory\r\ntxt4 = Defeat\r\ntxt5 = Draw\r\n"
                          "txt6 = unfinished\r\ntxt7 = not a replay\r\n"
                          "[mapnames]\r\n02_marshvale = Marshvale\r\n"
                          "[gameplayIDs]\r\nstandoff = Standard\r\nbreach = Breach\r\n"
                          "[nations]\r\nmerova = Merova\r\n"
                          "[vehicles]\r\nMR-07 = MR-07 medium\r\n");
        write("Settings.ini", "[cenasnaryda]\r\nMR-07 = 42\r\n");
        m_texts = loadLanguageTable(m_context.languagePath);
        m_context.texts = &m_texts;
    }

    // Truncates earlier content, so writing a name again replaces the file. Returns the full path.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = m_folder + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Each call overwrites the same battle.krvreplay, so only the latest bytes are read.
    ReplaySummary summarize(const std::string& bytes) {
        return readReplaySummary(write("battle.krvreplay", bytes), m_context);
    }
    // Uses EXPECT, so a wrong kind is reported but the record is still returned and checked.
    ReplayRecord finishedRow(const ReplayParts& parts) {
        const ReplaySummary summary = summarize(replayBytes(parts));
        EXPECT_EQ(summary.kind, ReplayKind::Finished);
        return summary.record;
    }

    TempFolder m_temp;
    std::string m_folder;
    KeyFileCache m_cache;
    LanguageTable m_texts;
    ReplayContext m_context;
};

TEST(ReplayKindName, Names) {
    EXPECT_STREQ(replayKindName(ReplayKind::Finished), "Finished");
    EXPECT_STREQ(replayKindName(ReplayKind::Unfinished), "Unfinished");
    EXPECT_STREQ(replayKindName(ReplayKind::NotReplay), "NotReplay");
    EXPECT_STREQ(replayKindName(ReplayKind::Unreadable), "Unreadable");
}

TEST_F(ReplayFileTest, KindsOfFiles) {
    const ReplayParts parts;
    const std::string summary = parts.summaryText();
    const std::string results = parts.resultsText();
    struct Case {
        const char* name;
        std::string bytes;
        ReplayKind kind;
    };
    // Both blocks must begin within the first ten lines after the first byte. A summary alone
    // gives Unfinished, and a summary out of reach gives NotReplay. Eight CR LF pairs are eight
    // line ends, which puts the summary on line nine and the results on line ten. Eight CR CR
    // pairs are sixteen line ends, which pushes the summary to line seventeen.
    const std::vector<Case> cases = {
        {"complete", replayBytes(parts), ReplayKind::Finished},
        {"empty file", "", ReplayKind::NotReplay},
        {"other first byte", "\x13" + replayBytes(parts).substr(1), ReplayKind::NotReplay},
        {"summary only", replayBytes(summary, ""), ReplayKind::Unfinished},
        {"results after ten lines",
         kHeader + summary + std::string(10, '\n') + results + kBinaryTail, ReplayKind::Unfinished},
        // Lines are joined without their ends, so a break between tokens is harmless.
        {"results over two lines",
         kHeader + summary + results.substr(0, 40) + "\n" + results.substr(40),
         ReplayKind::Finished},
        // CR LF is one line end, CR CR two: eight of each before the blocks.
        {"CR LF line ends", "\x12" + repeat("\r\n", 8) + summary + "\r\n" + results,
         ReplayKind::Finished},
        {"CR CR line ends", "\x12" + repeat("\r\r", 8) + summary + "\n" + results,
         ReplayKind::NotReplay},
        {"a further block after the results",
         replayBytes(summary, results + "[{\"extra\": {\"a\": 1}}]"), ReplayKind::Finished},
        {"no dateTime", replayBytes("{\"mapName\": \"x\", \"playerName\": \"Hero\"}", results),
         ReplayKind::NotReplay},
        {"no map marker", replayBytes("{\"playerName\": \"Hero\"}", results),
         ReplayKind::NotReplay},
        {"dateTime not last",
         replayBytes("{\"mapName\": \"x\", \"dateTime\": \"12.03.2014 18:22:04\", \"a\": 1}",
                     results),
         ReplayKind::NotReplay},
    };
    for (const Case& c : cases) {
        const ReplaySummary summaryRow = summarize(c.bytes);
        EXPECT_EQ(summaryRow.kind, c.kind) << c.name;
        // The text entry point sees the same bytes after the first one.
        if (!c.bytes.empty() && c.bytes[0] == '\x12') {
            // Only cases that begin with the expected first byte are passed on; the text form
            // starts after that byte.
            EXPECT_EQ(replayBlocksFromText(c.bytes.substr(1)).kind, c.kind) << c.name;
        }
    }
}

TEST_F(ReplayFileTest, UnreadableFiles) {
    EXPECT_EQ(readReplaySummary(m_folder + "missing.krvreplay", m_context).kind,
              ReplayKind::Unreadable);
    std::filesystem::create_directory(m_folder + "folder.krvreplay");
    const ReplaySummary folder = readReplaySummary(m_folder + "folder.krvreplay", m_context);
    EXPECT_EQ(folder.kind, ReplayKind::Unreadable);
    // Unlike a NotReplay row, an unreadable file leaves even the path column empty.
    EXPECT_EQ(folder.record.columns[ColFilePath], "");
}

TEST_F(ReplayFileTest, NestedEndMarkerCutsTheResults) {
    // "}}]" inside the results block ends the results text early.
    ReplayParts parts;
    // The nested array ends in "}}]", so the results text is cut inside member 1003 and cannot be
    // parsed, while the summary is still found.
    parts.r1["1003"] = "{\"name\": \"Ally\", \"marks\": [{\"a\": {\"b\": 1}}]}";
    const ReplayBlocks blocks = replayBlocksFromText(replayBytes(parts).substr(1));
    EXPECT_EQ(blocks.kind, ReplayKind::Unfinished);
    EXPECT_TRUE(blocks.summary);
    EXPECT_FALSE(blocks.results);
}

TEST_F(ReplayFileTest, EndMarkerWithoutResultsBlock) {
    // A replay without results whose first lines hold "}}]" but no "[{": the
    // cut from the start of the text is the summary object, not results.
    const ReplayParts parts;
    // The 0 byte ends the summary's line, and the following object ends in "}}]" without any "[{"
    // before it.
    const std::string bytes = kHeader + parts.summaryText() + "\x00{\"a\": {\"b\": 1}}]"s;
    const ReplaySummary row = summarize(bytes + kBinaryTail);
    EXPECT_EQ(row.kind, ReplayKind::Unfinished);
    EXPECT_EQ(row.record.columns[ColResultText], "unfinished");
    EXPECT_EQ(replayBlocksFromText(bytes.substr(1)).kind, ReplayKind::Unfinished);
}

TEST_F(ReplayFileTest, LineEndSplitAcrossReadChunks) {
    // The file is read in chunks (16 KiB, then 64 KiB): a CR as the last byte
    // of a chunk and the LF opening the next are one line end.
    const ReplayParts parts;
    // Byte 0 is the first byte, so the x's fill bytes 1 to crAt-1 and the CR lands at index 16383,
    // the last byte of the 16 KiB chunk. In the second pass it lands at the last byte of the
    // following 64 KiB chunk. With the seven 0 bytes, CR LF must count as one line end to put the
    // summary on line nine and the results on line ten. Counted as two, the results would fall on
    // line eleven.
    for (const size_t crAt : {size_t{16383}, size_t{16383 + 65536}}) {
        std::string bytes = "\x12" + std::string(crAt - 1, 'x') + "\r\n";
        ASSERT_EQ(bytes[crAt], '\r');
        bytes +=
            std::string(7, '\0') + parts.summaryText() + "\n" + parts.resultsText() + kBinaryTail;
        EXPECT_EQ(summarize(bytes).kind, ReplayKind::Finished) << crAt;
        EXPECT_EQ(replayBlocksFromText(bytes.substr(1)).kind, ReplayKind::Finished) << crAt;
    }
}

TEST_F(ReplayFileTest, LineEndsFoundAtEveryOffset) {
    // Nine short lines put the blocks on line ten, ten lines push them out:
    // a line end missed or invented at any offset changes the outcome.
    const ReplayParts parts;
    const std::string blocks = parts.summaryText() + parts.resultsText();
    // "\0"s is a one-character string holding a 0 byte, which the reader treats as a line end just
    // like CR and LF.
    for (const std::string& end : {"\n"s, "\r"s, "\r\n"s, "\0"s}) {
        for (size_t length = 0; length < 40; ++length) {
            std::string nine;
            // Line i has length+i characters, so each of the forty passes moves every line end to
            // a new offset.
            for (int line = 0; line < 9; ++line)
                nine += std::string(length + static_cast<size_t>(line), 'x') + end;
            EXPECT_EQ(replayBlocksFromText(nine + blocks + end).kind, ReplayKind::Finished)
                << length;
            // The extra line moves both blocks to line eleven, beyond the search, so neither is
            // found.
            EXPECT_EQ(replayBlocksFromText(nine + "x" + end + blocks + end).kind,
                      ReplayKind::NotReplay)
                << length;
        }
    }
}

TEST_F(ReplayFileTest, LongFileWithoutLineBreaks) {
    // The line read stops after 16 MiB; blocks beyond that are not seen.
    const ReplayParts parts;
    // The summary is found, so the date column is filled, but the results lie past the 16 MiB
    // limit.
    const std::string bytes =
        kHeader + parts.summaryText() + std::string(17u << 20, 'x') + parts.resultsText();
    const ReplaySummary summary = summarize(bytes);
    EXPECT_EQ(summary.kind, ReplayKind::Unfinished);
    EXPECT_EQ(summary.record.columns[ColDateTime], "12.03.2014 18:22:04");
}

TEST_F(ReplayFileTest, FinishedRow) {
    const std::string path = write("battle.krvreplay", replayBytes(ReplayParts()));
    const ReplaySummary summary = readReplaySummary(path, m_context);
    ASSERT_EQ(summary.kind, ReplayKind::Finished);
    // Columns in catalogue order. A lifeTime of 325 s is 5 min 25 s. Damage of 500 out of 1500
    // truncates to 33 %, and 8 hits out of 10 shots give 80 %. The vehicle, map, nation and
    // battle-type titles come from the language table.
    const std::array<std::string, kCatalogueColumns> expected = {
        "",                    // 0
        "12.03.2014 18:22:04", // dateTime
        "05.25",               // lifeTime 325
        "Hero",
        "Marshvale",
        "Merova",
        "MR-07 medium",
        "Victory",
        "+",     // 1001 is alive
        "3",     // frags
        "1240",  // xp, factor 1
        "62",    // freeXP
        "-3",    // xpPenalty
        "1240",  // baseXp
        "30000", // credits
        "7",     // creditsPenalty
        "5000",  // repair
        "420",   // 10 shots at 42
        "24580", // 30000 - 5000 - 420
        "500",
        "1500",
        "33 %",
        "300",
        "900",
        "10",
        "8",
        "80 %",
        "3",
        "120",
        "4",
        "12",
        "Foe", // killer 1002
        path,
        "Standard", // gameplayID standoff
    };
    EXPECT_EQ(summary.record.columns, expected);
}

TEST_F(ReplayFileTest, UnfinishedAndNotReplayRows) {
    const ReplayParts parts;
    const std::string path = write("half.krvreplay", replayBytes(parts.summaryText(), ""));
    const ReplaySummary unfinished = readReplaySummary(path, m_context);
    ASSERT_EQ(unfinished.kind, ReplayKind::Unfinished);
    std::array<std::string, kCatalogueColumns> expected{};
    expected[ColDateTime] = "12.03.2014 18:22:04";
    expected[ColPlayerName] = "Hero";
    expected[ColMapTitle] = "Marshvale";
    expected[ColNationTitle] = "Merova";
    expected[ColVehicleTitle] = "MR-07 medium";
    // The five columns that need the results all read txt6.
    for (int c : {ColDuration, ColResultText, ColAliveMark, ColFrags, ColXpText})
        expected[c] = "unfinished";
    expected[ColFilePath] = path;
    EXPECT_EQ(unfinished.record.columns, expected);

    // Bytes with another first byte give NotReplay: only the date column carries the message, and
    // the path column carries the file.
    const std::string other = write("other.krvreplay", "PK\x03\x04");
    const ReplaySummary notReplay = readReplaySummary(other, m_context);
    ASSERT_EQ(notReplay.kind, ReplayKind::NotReplay);
    std::array<std::string, kCatalogueColumns> expectedOther{};
    expectedOther[ColDateTime] = "not a replay";
    expectedOther[ColFilePath] = other;
    EXPECT_EQ(notReplay.record.columns, expectedOther);

    // Without a language table the messages read "n/a".
    m_context.texts = nullptr;
    EXPECT_EQ(readReplaySummary(other, m_context).record.columns[ColDateTime], "n/a");
}

TEST_F(ReplayFileTest, DurationAndResult) {
    // Durations are minutes and seconds, with the minutes taken modulo 60 and negative times shown
    // as zero. For example, 3725 s is 62 min 5 s, shown as 02.05, and 86399 s is 1439 min 59 s,
    // shown as 59.59.
    const std::vector<std::pair<std::string, std::string>> durations = {
        {"59", "00.59"}, {"600", "10.00"}, {"3600", "00.00"},  {"3725", "02.05"},
        {"-5", "00.00"}, {"0", "00.00"},   {"86399", "59.59"},
    };
    for (const auto& [lifeTime, text] : durations) {
        ReplayParts parts;
        parts.r0["lifeTime"] = lifeTime;
        EXPECT_EQ(finishedRow(parts).columns[ColDuration], text) << lifeTime;
    }
    struct Result {
        std::string isWinner;
        std::string text;
        BattleResult result;
    };
    // Only 1, -1 and 0 map to outcomes; any other isWinner is printed as it stands, with an
    // unknown result.
    const std::vector<Result> results = {
        {"1", "Victory", BattleResult::Victory}, {"-1", "Defeat", BattleResult::Defeat},
        {"0", "Draw", BattleResult::Draw},       {"2", "2", BattleResult::Unknown},
        {"-7", "-7", BattleResult::Unknown},
    };
    for (const Result& expected : results) {
        ReplayParts parts;
        parts.r0["isWinner"] = expected.isWinner;
        const ReplaySummary row = summarize(replayBytes(parts));
        EXPECT_EQ(row.record.columns[ColResultText], expected.text) << expected.isWinner;
        EXPECT_EQ(row.result, expected.result) << expected.isWinner;
    }
    // The outcome does not depend on the texts: without them all three read "n/a".
    m_context.texts = nullptr;
    ReplayParts defeat;
    defeat.r0["isWinner"] = "-1";
    EXPECT_EQ(summarize(replayBytes(defeat)).result, BattleResult::Defeat);
    // An unfinished battle has no outcome.
    EXPECT_EQ(summarize(replayBytes(defeat.summaryText(), "")).result, BattleResult::Unknown);
}

// N is dailyXPFactor10 divided by 10, fraction dropped. The xp column gets "(xN)" only when N is
// neither 0 nor 1, and baseXp is then xp divided by N. So 20 gives 1240(x2) and 620, and 35 gives
// x3 and 413. A factor of 15 (N 1) or 5 (N 0) leaves both at 1240. With N -1 and xp -2147483648,
// baseXp stays -2147483648.
TEST_F(ReplayFileTest, DailyFactor) {
    struct Case {
        std::string factors; // raw "factors" member, empty for none
        std::string xp;
        std::string xpText;
        std::string baseXp;
    };
    const std::vector<Case> cases = {
        {"{\"dailyXPFactor10\": 20}", "1240", "1240(x2)", "620"},
        {"{\"dailyXPFactor10\": 10}", "1240", "1240", "1240"},
        {"{\"dailyXPFactor10\": 15}", "1240", "1240", "1240"},
        {"{\"dailyXPFactor10\": 35}", "1240", "1240(x3)", "413"},
        {"{\"dailyXPFactor10\": 5}", "1240", "1240", "1240"},
        {"{\"dailyXPFactor10\": -20}", "1240", "1240(x-2)", "-620"},
        {"{\"dailyXPFactor10\": -10}", "-2147483648", "-2147483648(x-1)", "-2147483648"},
        {"", "1240", "1240", "1240"},
    };
    for (const Case& c : cases) {
        ReplayParts parts;
        // Removing "factors" first makes the empty case a replay with no factors member at all.
        parts.r0.erase("factors");
        if (!c.factors.empty())
            parts.r0["factors"] = c.factors;
        parts.r0["xp"] = c.xp;
        const ReplayRecord row = finishedRow(parts);
        EXPECT_EQ(row.columns[ColXpText], c.xpText) << c.factors;
        EXPECT_EQ(row.columns[ColBaseXp], c.baseXp) << c.factors;
    }
}

// Ammo cost is shots times price, and net credits are credits minus repair minus ammo cost; the
// defaults give 30000 - 5000 - ammo. "12abc" reads as 12, giving 120 and 24880, and a missing key
// means price 0. 100000 shots at 100000 make 10^10, which wraps to 1410065408 in 32 bits. Credits
// of -2147483648 minus 1 wrap to 2147483647. The damage percentage 214748364700 exceeds 32 bits,
// and a zero divisor gives 0 %.
TEST_F(ReplayFileTest, CreditsAndPercentages) {
    struct Case {
        Members r0;
        std::string price; // the Settings.ini value for MR-07, empty for none
        std::string ammoCost, netCredits, damagePercent, hitPercent;
    };
    const std::vector<Case> cases = {
        {{}, "", "0", "25000", "33 %", "80 %"},
        {{}, "12abc", "120", "24880", "33 %", "80 %"},
        {{}, "-5", "-50", "25050", "33 %", "80 %"},
        {{{"shots", "100000"}}, "100000", "1410065408", "-1410040408", "33 %", "0 %"},
        {{{"shots", "0"}, {"potentialDamageDealt", "0"}}, "42", "0", "25000", "0 %", "0 %"},
        {{{"damageDealt", "2147483647"}, {"potentialDamageDealt", "1"}},
         "42",
         "420",
         "24580",
         "214748364700 %",
         "80 %"},
        {{{"hits", "-3"}, {"shots", "2"}}, "0", "0", "25000", "33 %", "-150 %"},
        {{{"credits", "-2147483648"}, {"repair", "1"}}, "0", "0", "2147483647", "33 %", "80 %"},
    };
    for (const Case& c : cases) {
        // The key is written in lower case, so the price look-up ignores case. The file is
        // rewritten for each case while the cache stays, so every read must see the new price.
        write("Settings.ini", c.price.empty() ? "[cenasnaryda]\r\nKV-1 = 9\r\n"
                                              : "[cenasnaryda]\r\nmr-07 = " + c.price + "\r\n");
        ReplayParts parts;
        for (const auto& [key, value] : c.r0)
            parts.r0[key] = value;
        const ReplayRecord row = finishedRow(parts);
        EXPECT_EQ(row.columns[ColAmmoCost], c.ammoCost) << c.price;
        EXPECT_EQ(row.columns[ColNetCredits], c.netCredits) << c.price;
        EXPECT_EQ(row.columns[ColDamagePercent], c.damagePercent) << c.price;
        EXPECT_EQ(row.columns[ColHitPercent], c.hitPercent) << c.price;
    }
}

TEST_F(ReplayFileTest, PlayerVehicleAndKiller) {
    // "7" lies in bucket 5 and "11" in bucket 0, so "7" is enumerated last
    // although the document names it first.
    ReplayParts both;
    // Two vehicles are named Hero. The row takes the figures of "7", the one enumerated last:
    // alive, with 4 frags.
    both.summary["vehicles"] = "{\"7\": {\"name\": \"Hero\"}, \"11\": {\"name\": \"Hero\"}, "
                               "\"12\": {\"name\": \"Foe\"}}";
    both.r1 = {
        {"7", "{\"isAlive\": 1}"}, {"11", "{\"isAlive\": 0}"}, {"12", "{\"name\": \"Foe\"}"}};
    both.r2 = {{"7", "{\"frags\": 4}"}, {"11", "{\"frags\": 9}"}};
    both.r0["killerID"] = "12";
    ReplayRecord row = finishedRow(both);
    EXPECT_EQ(row.columns[ColAliveMark], "+");
    EXPECT_EQ(row.columns[ColFrags], "4");
    EXPECT_EQ(row.columns[ColKillerName], "Foe");

    // Leading zeros find the vehicle but not its results; no killer.
    ReplayParts zeros;
    zeros.summary["vehicles"] = "{\"007\": {\"name\": \"Hero\"}}";
    zeros.r1 = {{"007", "{\"isAlive\": 1}"}};
    zeros.r2 = {{"007", "{\"frags\": 4}"}};
    // A killerID of 0 matches no vehicle, so the killer column stays empty.
    zeros.r0["killerID"] = "0";
    row = finishedRow(zeros);
    EXPECT_EQ(row.columns[ColAliveMark], "-");
    EXPECT_EQ(row.columns[ColFrags], "0");
    EXPECT_EQ(row.columns[ColKillerName], "");

    // No player vehicle at all: VID 0 and absent figures.
    ReplayParts none;
    none.summary.erase("vehicles");
    row = finishedRow(none);
    EXPECT_EQ(row.columns[ColAliveMark], "-");
    EXPECT_EQ(row.columns[ColFrags], "0");
}

// The nation is the text before the first '-' in playerVehicle, and the vehicle code is
// playerVehicle with every "nation-" removed, case sensitive. So "-MR-07", with an empty nation,
// loses each '-' and gives MR07, and "Merova-merova-MR-07" keeps merova-MR-07. Codes missing from
// the language table are shown raw. A non-empty gameplayType string takes precedence over
// gameplayID, and a numeric gameplayID gives an empty battle type.
TEST_F(ReplayFileTest, NamesAndCodes) {
    struct Case {
        std::string playerVehicle, map, gameplayType, gameplayId;
        std::string nationTitle, vehicleTitle, mapTitle, battleType;
    };
    const std::vector<Case> cases = {
        {"merova-MR-07", "02_marshvale", "", "\"standoff\"", "Merova", "MR-07 medium", "Marshvale",
         "Standard"},
        {"-MR-07", "99_new", "\"breach\"", "\"standoff\"", "", "MR07", "99_new", "Breach"},
        {"MR07", "x", "", "\"standoff\"", "", "MR07", "x", "Standard"},
        {"germany-Pz-IV-germany-", "x", "\"\"", "\"domination\"", "germany", "Pz-IV-", "x",
         "domination"},
        {"Merova-merova-MR-07", "x", "", "7", "Merova", "merova-MR-07", "x", ""},
        {"", "x", "", "", "", "", "x", ""},
    };
    for (const Case& c : cases) {
        ReplayParts parts;
        parts.summary["playerVehicle"] = "\"" + c.playerVehicle + "\"";
        parts.mapName = c.map;
        parts.summary.erase("gameplayType");
        parts.summary.erase("gameplayID");
        if (!c.gameplayType.empty())
            parts.summary["gameplayType"] = c.gameplayType;
        if (!c.gameplayId.empty())
            parts.summary["gameplayID"] = c.gameplayId;
        const ReplayRecord row = finishedRow(parts);
        EXPECT_EQ(row.columns[ColNationTitle], c.nationTitle) << c.playerVehicle;
        EXPECT_EQ(row.columns[ColVehicleTitle], c.vehicleTitle) << c.playerVehicle;
        EXPECT_EQ(row.columns[ColMapTitle], c.mapTitle) << c.playerVehicle;
        EXPECT_EQ(row.columns[ColBattleType], c.battleType) << c.playerVehicle;
    }
}

TEST_F(ReplayFileTest, ShortResultsAndEditedPrices) {
    // A results array of one item: the missing items read as absent members.
    ReplayParts parts;
    // "frags" is an object, and items two and three are absent, so the alive and frags columns
    // fall back to - and 0.
    const std::string oneItem = "[{\"xp\": 5, \"frags\": {\"a\": 1}}]";
    const ReplaySummary shortRow = summarize(replayBytes(parts.summaryText(), oneItem));
    ASSERT_EQ(shortRow.kind, ReplayKind::Finished);
    EXPECT_EQ(shortRow.record.columns[ColXpText], "5");
    EXPECT_EQ(shortRow.record.columns[ColAliveMark], "-");
    EXPECT_EQ(shortRow.record.columns[ColFrags], "0");

    // A price edited between two reads is seen by the second.
    EXPECT_EQ(finishedRow(parts).columns[ColAmmoCost], "420");
    write("Settings.ini", "[cenasnaryda]\r\nMR-07 = 1500\r\n");
    // The cached look-up notices the rewritten file: 10 shots at 1500 give 15000.
    EXPECT_EQ(finishedRow(parts).columns[ColAmmoCost], "15000");

    // Without a cache the look-ups read the files directly.
    m_context.cache = nullptr;
    EXPECT_EQ(finishedRow(parts).columns[ColAmmoCost], "15000");
}

} // namespace
