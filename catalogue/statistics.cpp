/*
 * Turns the rows a list shows into battle statistics. Each row's counted outcome is found first,
 * and a row without one only raises leftOut. A counted row's figures are read once from its cells
 * and added to the total and to its vehicle's and map's groups. When its date reads, they also go
 * to its week and to its day's net credits. At the end the groups are sorted most played first,
 * and weeks and days come out oldest first.
 */
#include "catalogue/statistics.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "base/calendar.h"
#include "base/language.h"
#include "base/textutil.h"

namespace {

// The figures of one counted battle, read once from its cells.
struct BattleFigures {
    BattleResult result = BattleResult::Unknown;
    int32_t xp = 0;
    int32_t credits = 0;
    int32_t netCredits = 0;
    int32_t damage = 0;
    int32_t frags = 0;
};

// Each cell gives only the number it starts with, as the xp field's note shows.
BattleFigures battleFigures(BattleResult result, const ReplayRecord& record) {
    const auto& col = record.columns;
    BattleFigures figures;
    figures.result = result;
    figures.xp = leadingInteger(col[ColXpText]);
    figures.credits = leadingInteger(col[ColCredits]);
    figures.netCredits = leadingInteger(col[ColNetCredits]);
    figures.damage = leadingInteger(col[ColDamageDealt]);
    figures.frags = leadingInteger(col[ColFrags]);
    return figures;
}

// Every call adds a battle, but at most one of the three result counts rises. The 32-bit figures
// are summed into 64-bit totals.
void addBattle(BattleTally& tally, const BattleFigures& figures) {
    ++tally.battles;
    switch (figures.result) {
    case BattleResult::Victory:
        ++tally.victories;
        break;
    case BattleResult::Defeat:
        ++tally.defeats;
        break;
    case BattleResult::Draw:
        ++tally.draws;
        break;
    case BattleResult::Unknown:
        break;
    }
    tally.xp += figures.xp;
    tally.credits += figures.credits;
    tally.netCredits += figures.netCredits;
    tally.damage += figures.damage;
    tally.frags += figures.frags;
}

// Groups by a display name; the views point into the rows, which outlive it.
class Grouper {
public:
    // Gives the tally for a name, adding an empty group the first time the name is seen. The map
    // key is the caller's view, not the copy kept in m_groups, so the string behind it must
    // outlive the Grouper.
    BattleTally& operator[](std::string_view name) {
        const auto found = m_index.find(name);
        if (found != m_index.end())
            return m_groups[found->second].tally;
        m_index.emplace(name, m_groups.size());
        m_groups.push_back({std::string(name), {}});
        return m_groups.back().tally;
    }
    // Sorts by battle count, highest first, with ties in byte order of the name. It then moves the
    // groups out, so call it once, after the last operator[].
    std::vector<NamedTally> mostPlayedFirst() {
        std::sort(m_groups.begin(), m_groups.end(), [](const NamedTally& a, const NamedTally& b) {
            if (a.tally.battles != b.tally.battles)
                return a.tally.battles > b.tally.battles;
            return a.name < b.name;
        });
        return std::move(m_groups);
    }

private:
    std::unordered_map<std::string_view, size_t> m_index;
    std::vector<NamedTally> m_groups;
};

} // namespace

// Example: 7 victories in 10 battles give 70.0.
std::optional<double> BattleTally::winRate() const {
    if (battles == 0)
        return std::nullopt;
    return 100.0 * victories / battles;
}

// Example: 12,400 xp over 10 battles gives 1240.0.
std::optional<double> BattleTally::average(int64_t sum) const {
    if (battles == 0)
        return std::nullopt;
    return static_cast<double>(sum) / battles;
}

BattleResult countedResult(const ReplaySummary& row, const LanguageTable* texts) {
    if (row.kind != ReplayKind::Finished)
        return BattleResult::Unknown;
    if (row.result != BattleResult::Unknown || texts == nullptr)
        return row.result;
    // A row without its own outcome: its result text, when that text names
    // one outcome only ("n/a" for all three names none).
    const std::string& shown = row.record.columns[ColResultText];
    // Counting matches instead of stopping at the first one means that a text shared by two
    // outcome names leaves the row out.
    BattleResult found = BattleResult::Unknown;
    int matches = 0;
    for (const auto& [id, result] : {std::pair{Text::Victory, BattleResult::Victory},
                                     std::pair{Text::Defeat, BattleResult::Defeat},
                                     std::pair{Text::Draw, BattleResult::Draw}}) {
        if (texts->text(id) == shown) {
            found = result;
            ++matches;
        }
    }
    return matches == 1 ? found : BattleResult::Unknown;
}

BattleStatistics computeStatistics(const std::vector<const ReplaySummary*>& rows,
                                   const LanguageTable* texts) {
    BattleStatistics stats;
    Grouper vehicles;
    Grouper maps;
    // Weeks are keyed by their Monday's day number. The credits map is ordered, so its first and
    // last keys bound the span of days.
    std::unordered_map<int32_t, BattleTally> weeks;
    std::map<int32_t, int64_t> credits;
    for (const ReplaySummary* row : rows) {
        const BattleResult result = countedResult(*row, texts);
        if (result == BattleResult::Unknown) {
            ++stats.leftOut;
            continue;
        }
        const ReplayRecord& record = row->record;
        const BattleFigures figures = battleFigures(result, record);
        addBattle(stats.total, figures);
        addBattle(vehicles[record.columns[ColVehicleTitle]], figures);
        addBattle(maps[record.columns[ColMapTitle]], figures);
        // A row whose date does not read still counts in the total, vehicle and map, just not in
        // the weeks or days.
        const std::optional<int32_t> day = battleDay(record.columns[ColDateTime]);
        if (!day) {
            ++stats.undated;
            continue;
        }
        addBattle(weeks[mondayOf(*day)], figures);
        credits[*day] += figures.netCredits;
    }
    stats.vehicles = vehicles.mostPlayedFirst();
    stats.maps = maps.mostPlayedFirst();

    // Every Monday from the first day's week to the last day's week is pushed, with an empty tally
    // where no battle fell. Example: Mondays 15000 and 15021 give 21 / 7 + 1 = 4 weeks.
    if (!credits.empty()) {
        const int32_t first = mondayOf(credits.begin()->first);
        const int32_t last = mondayOf(credits.rbegin()->first);
        stats.weeks.reserve(static_cast<size_t>(last - first) / 7 + 1);
        for (int32_t monday = first; monday <= last; monday += 7) {
            const auto found = weeks.find(monday);
            stats.weeks.push_back({monday, found == weeks.end() ? BattleTally{} : found->second});
        }
    }
    // Days run in ascending order. Example: 300 then -100 give totals of 300 and 200.
    int64_t total = 0;
    stats.netCreditsByDay.reserve(credits.size());
    for (const auto& [day, amount] : credits) {
        total += amount;
        stats.netCreditsByDay.push_back({day, amount, total});
    }
    return stats;
}
