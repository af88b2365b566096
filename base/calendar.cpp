/*
 * Converts between "dd.mm.yyyy" dates and day numbers counted from 1 January 1970, and back again
 * for display. battleDay checks the date's fixed layout, reads its digit fields and checks them
 * against the month's length before daysFromCivil counts the days; civilDate inverts that count
 * and dayText formats its result.
 */
#include "base/calendar.h"

#include <cstdio>

namespace {

// Days from the civil calendar (proleptic Gregorian) and back; H. Hinnant's
// algorithms, exact for every year the format can hold.
int32_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March here, so January and February belong to the previous year and a
    // leap day falls last.
    year -= month <= 2 ? 1 : 0;
    // Rounds negative years down, so each era is a full 400-year cycle.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Month 3 maps to index 0: (153*0+2)/5 = 0, and April (index 1) starts at day 31.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The offset makes 01.01.1970 come out as day 0.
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

} // namespace

std::optional<int32_t> battleDay(std::string_view dateTime) {
    // Only the first ten characters are read; any time after them is ignored.
    if (dateTime.size() < 10 || dateTime[2] != '.' || dateTime[5] != '.')
        return std::nullopt;
    const int day = digits(dateTime, 0, 2);
    const int month = digits(dateTime, 3, 2);
    const int year = digits(dateTime, 6, 4);
    // Four digits keep the year in 0 to 9999.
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
