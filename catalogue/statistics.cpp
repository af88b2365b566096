#include "catalogue/statistics.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "base/language.h"
#include "base/textutil.h"

namespace {

// Days from the civil calendar (proleptic Gregorian) and back; H. Hinnant's
// algorithms, exact for every year the format can hold.
int32_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The number of `count` digits at `at`, or -1.
int digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The figures of one counted battle, read once from its cells.
struct BattleFigures {
    BattleResult result = BattleResult::Unknown;
    int32_t xp = 0;
    int32_t credits = 0;
    int32_t netCredits = 0;
    int32_t damage = 0;
    int32_t frags = 0;
};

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
    BattleTally& operator[](std::string_view name) {
        const auto found = m_index.find(name);
        if (found != m_index.end())
            return m_groups[found->second].tally;
        m_index.emplace(name, m_groups.size());
        m_groups.push_back({std::string(name), {}});
        return m_groups.back().tally;
    }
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

std::optional<double> BattleTally::winRate() const {
    if (battles == 0)
        return std::nullopt;
    return 100.0 * victories / battles;
}

std::optional<double> BattleTally::average(int64_t sum) const {
    if (battles == 0)
        return std::nullopt;
    return static_cast<double>(sum) / battles;
}

std::optional<int32_t> battleDay(std::string_view dateTime) {
    if (dateTime.size() < 10 || dateTime[2] != '.' || dateTime[5] != '.')
        return std::nullopt;
    const int day = digits(dateTime, 0, 2);
    const int month = digits(dateTime, 3, 2);
    const int year = digits(dateTime, 6, 4);
    if (day < 1 || month < 1 || month > 12 || year < 0 || day > daysInMonth(year, month))
        return std::nullopt;
    return daysFromCivil(year, month, day);
}

int32_t mondayOf(int32_t day) {
    // Day 0 was a Thursday: three days after a Monday.
    const int32_t sinceMonday = ((day + 3) % 7 + 7) % 7;
    return day - sinceMonday;
}

CivilDate civilDate(int32_t day) {
    const int32_t z = day + 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int32_t dayOfEra = z - era * 146097;
    const int32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int32_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    date.month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

std::string dayText(int32_t day) {
    const CivilDate date = civilDate(day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", date.day, date.month, date.year);
    return buffer;
}

BattleResult countedResult(const ReplaySummary& row, const LanguageTable* texts) {
    if (row.kind != ReplayKind::Finished)
        return BattleResult::Unknown;
    if (row.result != BattleResult::Unknown || texts == nullptr)
        return row.result;
    // A row without its own outcome: its result text, when that text names
    // one outcome only ("n/a" for all three names none).
    const std::string& shown = row.record.columns[ColResultText];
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

BattleStatistics computeStatistics(const std::vector<const ReplaySummary*>& rows, int32_t today,
                                   const LanguageTable* texts) {
    BattleStatistics stats;
    Grouper vehicles;
    Grouper maps;
    std::map<int32_t, BattleTally> weeks;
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
        const std::optional<int32_t> day = battleDay(record.columns[ColDateTime]);
        if (!day || *day < kFirstBattleDay || *day > int64_t{today} + 1) {
            ++stats.undated;
            continue;
        }
        addBattle(weeks[mondayOf(*day)], figures);
        credits[*day] += figures.netCredits;
    }
    stats.vehicles = vehicles.mostPlayedFirst();
    stats.maps = maps.mostPlayedFirst();

    stats.weeks.reserve(weeks.size());
    for (const auto& [monday, tally] : weeks)
        stats.weeks.push_back({monday, tally});
    int64_t total = 0;
    stats.netCreditsByDay.reserve(credits.size());
    for (const auto& [day, amount] : credits) {
        total += amount;
        stats.netCreditsByDay.push_back({day, amount, total});
    }
    return stats;
}
