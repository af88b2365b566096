#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replayfile.h"

struct LanguageTable;

// What the battles of a list say: results, per week, per vehicle, per map and
// the net credits over time. Only finished battles with a known outcome count;
// every other row is left out of every figure.

// The counted battles of one group: the whole list, a week, a vehicle, a map.
struct BattleTally {
    int battles = 0; // victories + defeats + draws
    int victories = 0;
    int defeats = 0;
    int draws = 0;
    // Sums over the battles, for the averages.
    int64_t xp = 0; // the experience cell's leading number: "1240(x2)" is 1240
    int64_t credits = 0;
    int64_t netCredits = 0;
    int64_t damage = 0;
    int64_t frags = 0;

    // Percent of the battles won; nothing without battles.
    std::optional<double> winRate() const;
    // One of the sums above per battle; nothing without battles.
    std::optional<double> average(int64_t sum) const;
};

struct NamedTally {
    std::string name; // as the list shows it, Windows-1251
    BattleTally tally;
};

struct WeekTally {
    int32_t monday = 0; // day number of the week's Monday, see base/calendar.h
    BattleTally tally;
};

struct DayCredits {
    int32_t day = 0;
    int64_t netCredits = 0; // of the battles of that day
    int64_t total = 0;      // running sum up to and including that day
};

struct BattleStatistics {
    BattleTally total;
    int leftOut = 0; // rows not counted: unfinished, not a replay, no known outcome
    // Counted battles in no time chart: their date cannot be read, or lies
    // outside the days a battle can have been fought (see computeStatistics).
    int undated = 0;
    // The weeks with battles, oldest first: a week without any is not here.
    std::vector<WeekTally> weeks;
    // Most played first, then by name.
    std::vector<NamedTally> vehicles;
    std::vector<NamedTally> maps;
    // The days with battles, oldest first.
    std::vector<DayCredits> netCreditsByDay;
};

// The first day a battle can carry: 01.01.2010.
constexpr int32_t kFirstBattleDay = 14610;

// The statistics of the rows a list shows. A battle dated before
// kFirstBattleDay or more than one day after `today` (the clock's day, see
// battleDay(); a day of slack for the time zones) counts as undated: one
// replay from a wrong clock must not stretch the time charts over centuries.
// `texts`, the language table in force, tells a finished row's outcome from
// its result text when the row carries none of its own (rows kept from before
// the outcome was recorded).
BattleStatistics computeStatistics(const std::vector<const ReplaySummary*>& rows, int32_t today,
                                   const LanguageTable* texts = nullptr);

// The outcome that counts for a row: Unknown for every row left out.
BattleResult countedResult(const ReplaySummary& row, const LanguageTable* texts);
