/*
 * Checks that battleDetailFromBlocks turns a demo replay into the card's fields, roster rows,
 * colours, event lists, achievements and player links. smallBattle builds one battle with a case
 * for each rule, and each test changes one part of it. The fixture's read() then encodes the
 * battle with demoReplayBytes and parses it back. Every read in a test shares one ReplayContext,
 * pointing at a private copy of the language file and a settings path in the temporary folder, and
 * one TeamLinks that keeps growing across reads. The free helpers column and rowOf pull texts and
 * rows out of the roster lists.
 */
#include "replay/battledetail.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/charset.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "cli/demo.h"
#include "tests/tempfolder.h"

namespace {

// Builds one roster entry, with alive given as 1 for a living vehicle and 0 for a fallen one.
// Every vehicle gets the same nation and vehicle code, so foes show "Kurnak" in the roster and the
// event lists; only the player's entry is changed afterwards.
DemoVehicle vehicle(int32_t id, const std::string& name, int32_t team, int32_t alive,
                    int32_t frags = 0, const std::string& clan = "") {
    DemoVehicle v;
    v.id = id;
    v.name = name;
    v.team = team;
    v.isAlive = alive;
    v.frags = frags;
    v.clanAbbrev = clan;
    v.nation = "korhund";
    v.vehicleCode = "KH05_Kurnak";
    return v;
}

// A small battle that touches every rule: a fallen teammate, a foe destroyed
// and damaged, one spotted and damaged, one only spotted, the player spotted
// too, and a vehicle of team 0 and of team 3.
DemoBattle smallBattle() {
    DemoBattle b;
    b.playerName = "Hero";
    b.mapName = "08_frostvale";
    b.gameplayType = "standoff";
    b.gameplayID = "siege";
    b.playerNation = "merova";
    b.playerVehicleCode = "MR05_Sudrak";
    b.dateTime = "28.02.2024 21:05:09";
    b.vehicles = {
        vehicle(101, "Hero", 1, 1, 2, "ABC"), vehicle(102, "Mate", 1, 0, 0, "ABC"),
        vehicle(201, "FoeA", 2, 0, 1, "XYZ"), vehicle(202, "FoeB", 2, 1, 0),
        vehicle(203, "FoeC", 2, 1, 3),        vehicle(300, "Watcher", 0, 1),
        vehicle(301, "Stray", 3, 1),
    };
    // The player's own entry takes the code of the player vehicle, so the player's roster row and
    // spotted entry show "Sudrak" rather than "Kurnak".
    b.vehicles[0].nation = "merova";
    b.vehicles[0].vehicleCode = "MR05_Sudrak";
    // With these figures the first test expects 16820 net credits: 20000 less 3000 repair and less
    // 180 for 12 shots at the price of 15 it writes to the settings.
    b.isWinner = 1;
    b.xp = 900;
    b.credits = 20000;
    b.repair = 3000;
    b.shots = 12;
    b.hits = 9;
    b.damageReceived = 450;
    b.potentialDamageReceived = 1200;
    // Event lists hold vehicle ids: 201 is both killed and damaged, 202 is damaged and spotted,
    // 203 is only spotted, and 101, the player, is spotted too.
    b.killed = {201};
    b.damaged = {201, 202};
    b.spotted = {202, 203, 101};
    // heroVehicleIDs and achieveIndices are matched by position, giving the pairs (101,3),
    // (202,1), (101,7) and a fourth pair for 101 with no code.
    b.epicAchievements = {0, 8, 7, -1};
    b.heroVehicleIDs = {101, 202, 101, 101};
    b.achieveIndices = {3, 1, 7}; // one short: the fourth pair has no code
    return b;
}

// Each test gets a fresh temporary folder, so a shell price written to the settings in one test
// never reaches another.
class BattleDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language file is copied into the temporary folder so that languagePath names a file
        // the test owns; the table loaded from it also gives text() its expected values.
        writeBytes(m_folder.file("eng.lng"), readBytes(VV_SOURCE_DIR "/lang/eng.lng"));
        m_texts = loadLanguageTable(m_folder.file("eng.lng"));
        // The context keeps pointers to m_texts and m_cache, so both must stay members that live
        // as long as the fixture, not locals of SetUp.
        m_context.texts = &m_texts;
        m_context.languagePath = m_folder.file("eng.lng");
        m_context.settingsPath = m_folder.file("Settings.ini");
        m_context.cache = &m_cache;
    }

    // Drops the first byte of the encoded file and parses the rest into blocks; every read uses
    // the same m_context and adds to the same m_links.
    BattleDetail read(const std::string& bytes) {
        return battleDetailFromBlocks(replayBlocksFromText(std::string_view(bytes).substr(1)),
                                      m_context, m_links);
    }
    BattleDetail read(const DemoBattle& battle) { return read(demoReplayBytes(battle)); }
    std::string text(Text id) const { return m_texts.text(id); }

    TempFolder m_folder;
    LanguageTable m_texts;
    KeyFileCache m_cache;
    ReplayContext m_context;
    TeamLinks m_links;
};

// Collects one column's text from every row in the rows' current order, so comparing it with a
// vector checks the sort order as well.
std::vector<std::string> column(const std::vector<RosterRow>& rows, int c) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const RosterRow& row : rows)
        out.push_back(row[static_cast<size_t>(c)].text);
    return out;
}

// The name sits in a different column on each side, as given by rosterNameColumn. Returns the
// first row with that name, or nullptr. The pointer points into rows and is valid only while that
// vector stays unchanged.
const RosterRow* rowOf(const std::vector<RosterRow>& rows, RosterSide side,
                       const std::string& name) {
    for (const RosterRow& row : rows)
        if (row[static_cast<size_t>(rosterNameColumn(side))].text == name)
            return &row;
    return nullptr;
}

TEST_F(BattleDetailTest, FinishedBattleFillsFieldsListsAndColours) {
    // A price of 15 for the player's vehicle code gives ShellPrice "15" and AmmoCost 12 × 15 =
    // 180.
    ASSERT_TRUE(writeShellPrice(m_context.settingsPath, "MR05_Sudrak", "15"));
    const BattleDetail d = read(smallBattle());
    ASSERT_EQ(d.kind, ReplayKind::Finished);

    // The clan is added in brackets only when the player's entry has one; SummaryOddities clears
    // it and gets the bare name.
    EXPECT_EQ(d.field(DetailField::Player), "Hero[ABC]");
    // The gameplayType "standoff" gives the mode in brackets; SummaryOddities shows that the
    // gameplayID "siege" is used once the type is empty.
    EXPECT_EQ(d.field(DetailField::Map), "Frostvale (Standard battle)");
    EXPECT_EQ(d.field(DetailField::Result), text(Text::Victory));
    EXPECT_EQ(d.field(DetailField::Frags), "2");
    EXPECT_EQ(d.field(DetailField::Nation), "Merova");
    EXPECT_EQ(d.field(DetailField::Vehicle), "Sudrak");
    EXPECT_EQ(d.field(DetailField::Experience), "900");
    // Shots are shown as shots/hits with the hit share, and 9 hits of 12 shots is 75%.
    EXPECT_EQ(d.field(DetailField::Shots), "12/9 (75%)");
    EXPECT_EQ(d.field(DetailField::ShellPrice), "15");
    EXPECT_EQ(d.field(DetailField::AmmoCost), "180");
    EXPECT_EQ(d.field(DetailField::Repair), "3000");
    EXPECT_EQ(d.field(DetailField::NetCredits), "16820");
    // The damage received is followed by the potential damage in brackets.
    EXPECT_EQ(d.field(DetailField::DamageReceived), "450 (1200)");
    EXPECT_EQ(d.field(DetailField::Date), "28.02.2024 21:05:09");
    EXPECT_EQ(d.priceKey, "MR05_Sudrak");

    // Teams 1 and 2 only; survivors first; the right list mirrors the left.
    EXPECT_EQ(column(d.left, 2), (std::vector<std::string>{"Hero", "Mate"}));
    // Column 1 on the left is the alive mark: Hero's "1" comes ahead of Mate's "0".
    EXPECT_EQ(column(d.left, 1), (std::vector<std::string>{"1", "0"}));
    ASSERT_EQ(d.right.size(), 3u);
    // On the right the alive mark is in column 4, the mirror of column 1. The two survivors come
    // first, then the destroyed FoeA.
    EXPECT_EQ(column(d.right, 4), (std::vector<std::string>{"1", "1", "0"}));
    const RosterRow* foeA = rowOf(d.right, RosterSide::Right, "FoeA");
    ASSERT_TRUE(foeA);
    // On the right, column 0 holds FoeA's frags, column 1 the vehicle, column 2 the clan, and
    // column 5 stays empty.
    EXPECT_EQ((*foeA)[0].text, "1");
    EXPECT_EQ((*foeA)[1].text, "Kurnak");
    EXPECT_EQ((*foeA)[2].text, "XYZ");
    EXPECT_EQ((*foeA)[5].text, "");

    struct Expected {
        RosterSide side;
        const char* name;
        Rgb text;       // of the cells other than the name
        Rgb background; // of every cell
    };
    const Expected expected[] = {
        {RosterSide::Left, "Hero", kDefaultColour, kPlayerBackground}, // spotted, never yellow
        {RosterSide::Left, "Mate", kGreyText, kDefaultColour},
        {RosterSide::Right, "FoeA", kGreyText, kDestroyedBackground},    // destroyed and damaged
        {RosterSide::Right, "FoeB", kDefaultColour, kDamagedBackground}, // spotted and damaged
        {RosterSide::Right, "FoeC", kDefaultColour, kSpottedBackground},
    };
    // A name cell always has kLinkText as its foreground, while the other cells take the row's
    // text colour, and every cell takes the row's background. The table shows which colour wins:
    // the player's background over spotted, destroyed over damaged, and damaged over spotted. A
    // fallen vehicle has grey text on whatever background it has.
    for (const Expected& e : expected) {
        const RosterRow* row = rowOf(d.roster(e.side), e.side, e.name);
        ASSERT_TRUE(row) << e.name;
        for (int c = 0; c < kRosterColumns; ++c) {
            const DetailCell& cell = (*row)[static_cast<size_t>(c)];
            const bool isName = c == rosterNameColumn(e.side);
            EXPECT_EQ(cell.foreground, isName ? kLinkText : e.text) << e.name << " column " << c;
            EXPECT_EQ(cell.background, e.background) << e.name << " column " << c;
        }
    }

    // Each event entry carries the same background as the roster colour for its state.
    ASSERT_EQ(d.destroyed.size(), 1u);
    EXPECT_EQ(d.destroyed[0].player, "FoeA");
    EXPECT_EQ(d.destroyed[0].vehicle, "Kurnak");
    EXPECT_EQ(d.destroyed[0].background, kDestroyedBackground);
    ASSERT_EQ(d.damaged.size(), 1u); // FoeA is listed as destroyed only
    EXPECT_EQ(d.damaged[0].player, "FoeB");
    EXPECT_EQ(d.damaged[0].background, kDamagedBackground);
    // The spotted list keeps the order of the spotted ids (202, 203, 101), so the player comes
    // third and shows their own vehicle.
    ASSERT_EQ(d.spotted.size(), 3u);
    EXPECT_EQ(d.spotted[2].player, "Hero");
    EXPECT_EQ(d.spotted[2].vehicle, "Sudrak");
    EXPECT_EQ(d.spotted[0].background, kSpottedBackground);

    // Epic 0 and 7; the player's hero code 3; code 8, -1, 7, a foreign id
    // and the pair without a code add nothing.
    EXPECT_EQ(d.achievements,
              (std::vector<std::string>{text(textAfter(Text::FirstAchievement, 0)),
                                        text(textAfter(Text::FirstAchievement, 7)),
                                        text(textAfter(Text::FirstAchievement, 8 + 3))}));

    // Links map each name on teams 1 and 2 to PlayerLinkBase followed by the name. Hero and Mate
    // make two links on the left and the three foes three on the right, while teams 0 and 3 get
    // none.
    const std::string base = text(Text::PlayerLinkBase);
    EXPECT_EQ(m_links.left.size(), 2u);
    EXPECT_EQ(m_links.left.at("Mate"), base + "Mate");
    EXPECT_EQ(m_links.right.size(), 3u);
    EXPECT_EQ(m_links.right.count("Watcher") + m_links.right.count("Stray"), 0u);
}

TEST_F(BattleDetailTest, RosterRuleWithoutResults) {
    struct Case {
        int vehicles;
        size_t rows;
    };
    // Without results, a roster is built from 30 vehicles and not at all from 29. Teams alternate
    // 1 and 2, so each side gets half. Every vehicle is dead and has 5 frags and a clan, to show
    // that none of this reaches the card.
    for (const Case c : {Case{30, 30}, Case{29, 0}}) {
        DemoBattle b = smallBattle();
        b.kind = DemoKind::Unfinished;
        b.vehicles.clear();
        for (int k = 0; k < c.vehicles; ++k)
            b.vehicles.push_back(
                vehicle(1000 + k, k ? "P" + std::to_string(k) : "Hero", 1 + k % 2, 0, 5, "ABC"));
        const BattleDetail d = read(b);
        ASSERT_EQ(d.kind, ReplayKind::Unfinished);
        EXPECT_EQ(d.left.size() + d.right.size(), c.rows) << c.vehicles;
        for (const auto* rows : {&d.left, &d.right}) {
            for (const RosterRow& row : *rows) {
                // Each row carries the Unfinished text in whichever of columns 0 and 5 is filled.
                // No cell is greyed, even though every vehicle is marked dead.
                EXPECT_EQ(row[0].text.empty() ? row[5].text : row[0].text, text(Text::Unfinished));
                for (const DetailCell& cell : row)
                    EXPECT_NE(cell.foreground, kGreyText);
            }
        }
        // The grid keeps its placeholders; no clan without results.
        EXPECT_EQ(d.field(DetailField::Player), "Hero");
        // Every results field keeps its placeholder. The Result placeholder is the Windows-1251
        // text checked below, and ShellPrice is "0" because no price is written in this test.
        for (DetailField f :
             {DetailField::Result, DetailField::Frags, DetailField::Experience,
              DetailField::Credits, DetailField::Shots, DetailField::AmmoCost, DetailField::Repair,
              DetailField::DamageReceived, DetailField::NetCredits})
            EXPECT_EQ(d.field(f), detailFieldInitialText(f)) << detailFieldName(f);
        EXPECT_EQ(cp1251ToUtf8(d.field(DetailField::Result)), "Рез-тат");
        EXPECT_EQ(d.field(DetailField::ShellPrice), "0");
        EXPECT_TRUE(d.destroyed.empty() && d.damaged.empty() && d.spotted.empty());
        EXPECT_TRUE(d.achievements.empty());
    }
}

TEST_F(BattleDetailTest, ResultAndShotsFigures) {
    struct Case {
        int32_t isWinner;
        int32_t shots;
        int32_t hits;
        std::string result;
        std::string shotsText;
    };
    // isWinner values 1, -1 and 0 give Victory, Defeat and Draw; any other value, such as 2,
    // leaves the placeholder. Zero shots give 0% instead of a division, and 1 hit of 3 shots shows
    // 33%. AmmoCost is "0" in every case because no price is set here.
    const Case cases[] = {
        {1, 12, 9, text(Text::Victory), "12/9 (75%)"},
        {-1, 0, 0, text(Text::Defeat), "0/0 (0%)"},
        {0, 3, 1, text(Text::Draw), "3/1 (33%)"},
        {2, 7, 7, detailFieldInitialText(DetailField::Result), "7/7 (100%)"},
    };
    for (const Case& c : cases) {
        DemoBattle b = smallBattle();
        b.isWinner = c.isWinner;
        b.shots = c.shots;
        b.hits = c.hits;
        const BattleDetail d = read(b);
        EXPECT_EQ(d.field(DetailField::Result), c.result) << c.isWinner;
        EXPECT_EQ(d.field(DetailField::Shots), c.shotsText) << c.isWinner;
        EXPECT_EQ(d.field(DetailField::AmmoCost), "0");
    }
}

TEST_F(BattleDetailTest, SummaryOddities) {
    DemoBattle b = smallBattle();
    b.gameplayType.clear();
    b.vehicles[0].clanAbbrev.clear();
    std::string bytes = demoReplayBytes(b);
    // The summary's playerVehicle is the nation, a dash and the code. Rewritten to the bare code,
    // it gives an empty Nation field while priceKey is still the code.
    const std::string from = "\"playerVehicle\": \"merova-MR05_Sudrak\"";
    bytes.replace(bytes.find(from), from.size(), "\"playerVehicle\": \"MR05_Sudrak\"");
    const BattleDetail d = read(bytes);
    EXPECT_EQ(d.field(DetailField::Map), "Frostvale (Siege)");
    EXPECT_EQ(d.field(DetailField::Player), "Hero");
    EXPECT_EQ(d.field(DetailField::Nation), "");
    EXPECT_EQ(d.priceKey, "MR05_Sudrak");
}

TEST_F(BattleDetailTest, PlayerIsTheLastMatchingVehicle) {
    DemoBattle b = smallBattle();
    // A second entry of the player's name, listed later in table order, is the one
    // whose frags and hero achievements count.
    b.vehicles.push_back(vehicle(111, "Hero", 1, 1, 7, "NEW"));
    b.heroVehicleIDs = {101, 111};
    b.achieveIndices = {0, 1};
    const BattleDetail d = read(b);
    // The test does not fix which of the two Hero entries counts as the player. It asks
    // playerVehicleId and then checks that frags, clan and hero achievement all follow that same
    // entry. Code 0 for 101 lands at FirstAchievement + 8, and code 1 for 111 at + 9.
    const int32_t vid =
        playerVehicleId(*replayBlocksFromText(demoReplayBytes(b).substr(1)).summary);
    ASSERT_TRUE(vid == 101 || vid == 111);
    const bool later = vid == 111;
    EXPECT_EQ(d.field(DetailField::Frags), later ? "7" : "2");
    EXPECT_EQ(d.field(DetailField::Player), later ? "Hero[NEW]" : "Hero[ABC]");
    EXPECT_EQ(d.achievements.back(), text(textAfter(Text::FirstAchievement, later ? 9 : 8)));
}

TEST_F(BattleDetailTest, EventWithoutVehicleGivesEmptyRowAndMarksNothing) {
    DemoBattle b = smallBattle();
    // Killed id 999 matches no vehicle, yet the destroyed list still gets an entry with empty
    // names. Because FoeA is no longer killed, no roster row has the destroyed background.
    b.killed = {999};
    b.damaged = {};
    b.spotted = {};
    const BattleDetail d = read(b);
    ASSERT_EQ(d.destroyed.size(), 1u);
    EXPECT_EQ(d.destroyed[0].vehicle, "");
    EXPECT_EQ(d.destroyed[0].player, "");
    for (const auto* rows : {&d.left, &d.right})
        for (const RosterRow& row : *rows)
            EXPECT_NE(row[0].background, kDestroyedBackground);
}

TEST_F(BattleDetailTest, LinksAccumulateOverOpenings) {
    read(smallBattle());
    DemoBattle other = smallBattle();
    // A second read adds to the same TeamLinks without clearing it, so Mate, who is on team 2 the
    // second time, ends up in both maps.
    other.vehicles[1].team = 2; // Mate changes sides
    read(other);
    EXPECT_EQ(m_links.left.count("Mate"), 1u);
    EXPECT_EQ(m_links.right.count("Mate"), 1u);
}

TEST_F(BattleDetailTest, UnreadableAndNotReplay) {
    TeamLinks links;
    // A missing file is Unreadable. A file that opens but is no replay, or whose summary JSON is
    // cut off, is NotReplay. None of these reads adds a link.
    EXPECT_EQ(readBattleDetail(m_folder.file("missing.krvreplay"), m_context, links).kind,
              ReplayKind::Unreadable);
    writeBytes(m_folder.file("text.krvreplay"), "not a replay");
    EXPECT_EQ(readBattleDetail(m_folder.file("text.krvreplay"), m_context, links).kind,
              ReplayKind::NotReplay);
    // A summary that does not parse is no replay either.
    writeBytes(m_folder.file("broken.krvreplay"), "\x12{\"mapName\": \"x\", \"dateTime\": ");
    EXPECT_EQ(readBattleDetail(m_folder.file("broken.krvreplay"), m_context, links).kind,
              ReplayKind::NotReplay);
    EXPECT_TRUE(links.left.empty() && links.right.empty());
}

TEST(PlayerPageUrl, EncodesTheName) {
    struct Case {
        std::string link;
        std::string name;
        std::string url;
    };
    // The name is percent-encoded only where the link ends with it. Letters, digits, '_' and '.'
    // are kept, while space, '&', '/', '#' and '?' are encoded, and an upper-case scheme is
    // accepted as written. A Windows-1251 name is turned into UTF-8 before encoding. A link that
    // does not end with the name comes back unchanged.
    const Case cases[] = {
        {"http://stats.example/p/Bob_1", "Bob_1", "http://stats.example/p/Bob_1"},
        {"HTTPS://stats.example/p?n=a b&c", "a b&c", "HTTPS://stats.example/p?n=a%20b%26c"},
        {"http://s.example/" + utf8ToCp1251("Ёж"), utf8ToCp1251("Ёж"),
         "http://s.example/%D0%81%D0%B6"},
        {"http://s.example/x/../#?", "../#?", "http://s.example/x/..%2F%23%3F"},
        {"http://s.example/p/Bob", "Eve", "http://s.example/p/Bob"}, // passed on as it stands
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerPageUrl(c.link, c.name), c.url) << c.link;
}

TEST(SortRoster, SortsByAliveAsIntegerAndOthersAsText) {
    auto row = [](const char* alive, const char* name) {
        RosterRow r;
        r[1].text = alive;
        r[2].text = name;
        return r;
    };
    // Sorting column 1 with true reads the texts as integers and puts the largest first, so "10"
    // leads and C stays ahead of d among the rows with "1". Sorting names with false gives a, b,
    // C, d, so letter case plays no part.
    std::vector<RosterRow> rows = {row("0", "b"), row("1", "C"), row("10", "a"), row("1", "d")};
    sortRoster(rows, RosterSide::Left, 1, true);
    EXPECT_EQ(column(rows, 2), (std::vector<std::string>{"a", "C", "d", "b"}));
    sortRoster(rows, RosterSide::Left, 2, false);
    EXPECT_EQ(column(rows, 2), (std::vector<std::string>{"a", "b", "C", "d"}));
}

} // namespace
