/*
 * Checks computeStatistics, which takes pointers to replay summaries, the current day and an
 * optional language table. It returns totals, Monday-to-Sunday weeks, tallies per vehicle and per
 * map, and net credits summed by day. Battle is a hand-filled row whose defaults make a finished
 * victory; row copies it into the columns of a ReplaySummary. statsOf keeps the summaries in its
 * own vector, so the pointers stay valid only for the one call. The tests fix which rows count,
 * how number cells are read, which dates are in range, and how groups are ordered.
 */
#include "catalogue/statistics.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/calendar.h"
#include "base/language.h"

namespace {

// One hand-made row; only the columns the statistics read are filled.
struct Battle {
    // Falls in the week that starts on 02.03.2026, well before kToday, so a default row is dated.
    std::string date = "02.03.2026 18:00:00";
    BattleResult result = BattleResult::Victory;
    std::string vehicle = "MR-07";
    std::string map = "Marshvale";
    std::string xp = "1000";
    std::string credits = "30000";
    std::string netCredits = "20000";
    std::string damage = "1500";
    std::string frags = "2";
    // A Finished row with a known result is what makes a row count; unfinished() and notReplay()
    // change both fields.
    ReplayKind kind = ReplayKind::Finished;
    std::string resultText = "Victory";
};

// Only these columns are set; every other column of record.columns keeps its default value.
ReplaySummary row(const Battle& battle) {
    ReplaySummary summary;
    summary.kind = battle.kind;
    summary.result = battle.result;
    auto& col = summary.record.columns;
    col[ColDateTime] = battle.date;
    col[ColVehicleTitle] = battle.vehicle;
    col[ColMapTitle] = battle.map;
    col[ColResultText] = battle.resultText;
    col[ColXpText] = battle.xp;
    col[ColCredits] = battle.credits;
    col[ColNetCredits] = battle.netCredits;
    col[ColDamageDealt] = battle.damage;
    col[ColFrags] = battle.frags;
    return summary;
}

// The clock's day in these tests; the rows are of early 2026.
const int32_t kToday = *battleDay("10.04.2026");

// today defaults to kToday, so the date-range results do not depend on the real clock. texts stays
// null unless a test needs result texts read.
BattleStatistics statsOf(const std::vector<Battle>& battles, const LanguageTable* texts = nullptr,
                         int32_t today = kToday) {
    std::vector<ReplaySummary> rows;
    rows.reserve(battles.size());
    for (const Battle& battle : battles)
        rows.push_back(row(battle));
    // Pointers are taken only after rows is fully built, because pushing into rows after taking
    // them could reallocate it and leave them dangling.
    std::vector<const ReplaySummary*> pointers;
    pointers.reserve(rows.size());
    for (const ReplaySummary& summary : rows)
        pointers.push_back(&summary);
    return computeStatistics(pointers, today, texts);
}

// An unfinished replay has text in its number cells and an Unknown result; it is left out of every
// tally.
Battle unfinished() {
    Battle battle;
    battle.kind = ReplayKind::Unfinished;
    battle.result = BattleResult::Unknown;
    battle.resultText = battle.xp = battle.frags = "Unfinished";
    battle.credits = battle.netCredits = battle.damage = "";
    return battle;
}

// A file that is not a replay has a date cell no date reading accepts and empty names.
Battle notReplay() {
    Battle battle;
    battle.kind = ReplayKind::NotReplay;
    battle.result = BattleResult::Unknown;
    battle.date = "Not a replay";
    battle.vehicle = battle.map = battle.resultText = battle.xp = "";
    return battle;
}

// A finished battle with a chosen result and result text; the text matters only when the result is
// Unknown.
Battle outcome(BattleResult result, const std::string& text) {
    Battle battle;
    battle.result = result;
    battle.resultText = text;
    return battle;
}

} // namespace

// With no counted battles, winRate and average give empty values instead of dividing by zero.
TEST(StatisticsTest, EmptyListHasNoRates) {
    const BattleStatistics stats = statsOf({});
    EXPECT_EQ(stats.total.battles, 0);
    EXPECT_FALSE(stats.total.winRate());
    EXPECT_FALSE(stats.total.average(stats.total.xp));
    EXPECT_TRUE(stats.weeks.empty());
    EXPECT_TRUE(stats.vehicles.empty());
    EXPECT_TRUE(stats.netCreditsByDay.empty());

    // Only rows that do not count: the same empty figures, all of them left out.
    const BattleStatistics none = statsOf({unfinished(), notReplay()});
    EXPECT_EQ(none.total.battles, 0);
    EXPECT_EQ(none.leftOut, 2);
    EXPECT_FALSE(none.total.winRate());
    EXPECT_TRUE(none.maps.empty());
}

TEST(StatisticsTest, OnlyFinishedBattlesWithAnOutcomeCount) {
    // With an Unknown result and a text naming no outcome, this row is left out. Along with the
    // unfinished row and the non-replay, that makes three rows left out.
    Battle otherOutcome = outcome(BattleResult::Unknown, "2"); // "isWinner" 2
    const BattleStatistics stats = statsOf({
        outcome(BattleResult::Victory, "Victory"),
        outcome(BattleResult::Victory, "Victory"),
        outcome(BattleResult::Defeat, "Defeat"),
        outcome(BattleResult::Draw, "Draw"),
        unfinished(),
        notReplay(),
        otherOutcome,
    });
    EXPECT_EQ(stats.total.battles, 4);
    EXPECT_EQ(stats.total.victories, 2);
    EXPECT_EQ(stats.total.defeats, 1);
    EXPECT_EQ(stats.total.draws, 1);
    EXPECT_EQ(stats.leftOut, 3);
    // 2 victories of 4 counted battles give 50 percent; the draw stays in the divisor.
    EXPECT_DOUBLE_EQ(*stats.total.winRate(), 50.0);
    // Rows left out reach no group either.
    ASSERT_EQ(stats.vehicles.size(), 1u);
    EXPECT_EQ(stats.vehicles[0].tally.battles, 4);
    EXPECT_EQ(stats.weeks.size(), 1u);
}

TEST(StatisticsTest, AveragesReadTheCellsLeadingNumbers) {
    Battle doubled;
    doubled.xp = "1240(x2)";
    doubled.credits = "25000";
    doubled.netCredits = "-500";
    doubled.damage = "0";
    doubled.frags = "0";
    Battle plain;
    plain.xp = "1000";
    plain.credits = "35000";
    plain.netCredits = "12500";
    plain.damage = "3000";
    plain.frags = "3";
    const BattleTally total = statsOf({doubled, plain}).total;
    // Only the leading number is read, so 1240(x2) counts as 1240 and (1240 + 1000) / 2 = 1120.
    // Net credits give (-500 + 12500) / 2 = 6000.
    EXPECT_DOUBLE_EQ(*total.average(total.xp), 1120.0);
    EXPECT_DOUBLE_EQ(*total.average(total.credits), 30000.0);
    EXPECT_DOUBLE_EQ(*total.average(total.netCredits), 6000.0);
    EXPECT_DOUBLE_EQ(*total.average(total.damage), 1500.0);
    EXPECT_DOUBLE_EQ(*total.average(total.frags), 1.5);
}

// 01.03.2026 is a Sunday and falls in the week of 23.02. One second past midnight on 02.03 starts
// the next week, and 08.03 is that week's Sunday.
TEST(StatisticsTest, WeeksRunMondayToSundayAndOnlyWeeksWithBattlesAreKept) {
    auto on = [](const char* date, BattleResult result) {
        Battle battle = outcome(result, "");
        battle.date = date;
        return battle;
    };
    Battle undated = on("", BattleResult::Victory);
    const BattleStatistics stats = statsOf({
        on("16.03.2026 10:00:00", BattleResult::Defeat), // rows need not be in order
        on("01.03.2026 23:59:59", BattleResult::Victory),
        on("02.03.2026 00:00:01", BattleResult::Victory),
        on("08.03.2026 23:00:00", BattleResult::Defeat),
        undated,
    });
    // The week of 09.03.2026 has no battles and no entry.
    ASSERT_EQ(stats.weeks.size(), 3u);
    // Weeks come out in date order, whatever order the rows came in.
    const char* mondays[] = {"23.02.2026", "02.03.2026", "16.03.2026"};
    const int battles[] = {1, 2, 1};
    const int victories[] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dayText(stats.weeks[i].monday), mondays[i]);
        EXPECT_EQ(stats.weeks[i].tally.battles, battles[i]) << mondays[i];
        EXPECT_EQ(stats.weeks[i].tally.victories, victories[i]) << mondays[i];
    }
    // A battle without a readable date counts everywhere but in time.
    EXPECT_EQ(stats.total.battles, 5);
    EXPECT_EQ(stats.undated, 1);
}

// Dates before 2010, or more than a day after today, count as undated. The cases sit on both sides
// of each limit: the first second of 2010, and the last second of the day after today.
TEST(StatisticsTest, DatesOutsideTheGamesYearsAndTheClockAreUndated) {
    struct Case {
        const char* date;
        bool dated;
    };
    // The clock reads 10.04.2026: a day more is allowed for the time zones.
    const Case cases[] = {
        {"31.12.2009 23:59:59", false}, {"01.01.2010 00:00:00", true},
        {"10.04.2026 23:59:59", true},  {"11.04.2026 23:59:59", true},
        {"12.04.2026 00:00:00", false}, {"31.12.9999 23:59:59", false},
        {"01.01.0000 00:00:00", false},
    };
    for (const Case& c : cases) {
        Battle battle;
        battle.date = c.date;
        // The second, default row is always dated, so a dated case gives two weeks and two days
        // and an undated case gives one of each.
        const BattleStatistics stats = statsOf({battle, Battle()});
        EXPECT_EQ(stats.total.battles, 2) << c.date;
        EXPECT_EQ(stats.vehicles[0].tally.battles, 2) << c.date;
        EXPECT_EQ(stats.undated, c.dated ? 0 : 1) << c.date;
        EXPECT_EQ(stats.weeks.size(), c.dated ? 2u : 1u) << c.date;
        EXPECT_EQ(stats.netCreditsByDay.size(), c.dated ? 2u : 1u) << c.date;
    }

    // The clock moves on: the same battle counts once its day has come.
    Battle early;
    early.date = "20.04.2026 12:00:00";
    EXPECT_EQ(statsOf({early}).undated, 1);
    // With 19.04.2026 as today, 20.04.2026 is the one day ahead that is allowed.
    EXPECT_EQ(statsOf({early}, nullptr, *battleDay("19.04.2026")).undated, 0);
}

// Groups sort by battle count, most first, then by name in byte order; Anvil and Breaker tie at
// one battle each.
TEST(StatisticsTest, VehiclesAndMapsMostPlayedFirst) {
    auto in = [](const char* vehicle, const char* map, BattleResult result) {
        Battle battle = outcome(result, "");
        battle.vehicle = vehicle;
        battle.map = map;
        return battle;
    };
    const BattleStatistics stats = statsOf({
        in("Breaker", "Ashfield", BattleResult::Defeat),
        in("Anvil", "Marshvale", BattleResult::Victory),
        in("Cinder", "Marshvale", BattleResult::Victory),
        in("Cinder", "Marshvale", BattleResult::Defeat),
        in("Cinder", "Ashfield", BattleResult::Draw),
    });
    ASSERT_EQ(stats.vehicles.size(), 3u);
    // Ties by name, byte for byte.
    EXPECT_EQ(stats.vehicles[0].name, "Cinder");
    EXPECT_EQ(stats.vehicles[1].name, "Anvil");
    EXPECT_EQ(stats.vehicles[2].name, "Breaker");
    EXPECT_EQ(stats.vehicles[0].tally.battles, 3);
    EXPECT_EQ(stats.vehicles[0].tally.draws, 1);
    EXPECT_DOUBLE_EQ(*stats.vehicles[0].tally.winRate(), 100.0 / 3);
    ASSERT_EQ(stats.maps.size(), 2u);
    EXPECT_EQ(stats.maps[0].name, "Marshvale");
    // Marshvale holds 2 victories in 3 battles, 200/3 percent; Ashfield holds a defeat and a draw,
    // 0 percent.
    EXPECT_DOUBLE_EQ(*stats.maps[0].tally.winRate(), 200.0 / 3);
    EXPECT_DOUBLE_EQ(*stats.maps[1].tally.winRate(), 0.0);
}

// Battles on the same day are summed, so 05.03 gives -3000 + 1000 = -2000. total is the running
// sum in date order, starting from the earliest day.
TEST(StatisticsTest, NetCreditsSummedByDayInDateOrder) {
    auto earned = [](const char* date, const char* net) {
        Battle battle;
        battle.date = date;
        battle.netCredits = net;
        return battle;
    };
    const BattleStatistics stats = statsOf({
        earned("05.03.2026 20:00:00", "-3000"), earned("03.03.2026 20:00:00", "10000"),
        earned("05.03.2026 09:00:00", "1000"),
        earned("31.12.2025 23:00:00", "2147483647"), // sums do not wrap at 32 bits
    });
    ASSERT_EQ(stats.netCreditsByDay.size(), 3u);
    EXPECT_EQ(dayText(stats.netCreditsByDay[0].day), "31.12.2025");
    EXPECT_EQ(stats.netCreditsByDay[1].netCredits, 10000);
    // 2147483647 + 10000 does not fit in 32 bits, so this value shows the running total is held
    // wider.
    EXPECT_EQ(stats.netCreditsByDay[1].total, 2147483647LL + 10000);
    EXPECT_EQ(stats.netCreditsByDay[2].netCredits, -2000);
    EXPECT_EQ(stats.netCreditsByDay[2].total, 2147483647LL + 8000);
}

// With a language table, a row whose result is Unknown is matched against the Victory, Defeat and
// Draw texts. A row with its own result ignores its text.
TEST(StatisticsTest, RowsWithoutTheirOwnOutcomeGoByTheirText) {
    LanguageTable texts;
    texts.texts[textNumber(Text::Victory)] = "Victory";
    texts.texts[textNumber(Text::Defeat)] = "Defeat";
    texts.texts[textNumber(Text::Draw)] = "Draw";
    const BattleStatistics stats = statsOf(
        {
            outcome(BattleResult::Unknown, "Victory"), outcome(BattleResult::Unknown, "Defeat"),
            outcome(BattleResult::Unknown, "2"),
            outcome(BattleResult::Defeat, "Victory"), // the row's own outcome wins
        },
        &texts);
    // The Victory text gives one victory; the Defeat text and the defeat row give two defeats; 2
    // matches no text and is left out.
    EXPECT_EQ(stats.total.victories, 1);
    EXPECT_EQ(stats.total.defeats, 2);
    EXPECT_EQ(stats.leftOut, 1);

    // Texts that do not tell the outcomes apart decide nothing.
    LanguageTable missing;
    for (Text id : {Text::Victory, Text::Defeat, Text::Draw})
        missing.texts[textNumber(id)] = "n/a";
    const BattleStatistics unknown = statsOf({outcome(BattleResult::Unknown, "n/a")}, &missing);
    EXPECT_EQ(unknown.total.battles, 0);
    EXPECT_EQ(unknown.leftOut, 1);
}
