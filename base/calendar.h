#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Days are counted from 1 January 1970 (day 0) in the proleptic Gregorian
// calendar; dates are written day first, as the lists show them.

// The day of a "dd.mm.yyyy hh:mm:ss" text (the time may be missing); nothing
// when the text holds no valid date.
std::optional<int32_t> battleDay(std::string_view dateTime);
// The Monday on or before a day: weeks run Monday to Sunday.
int32_t mondayOf(int32_t day);

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};
CivilDate civilDate(int32_t day);
// "dd.mm.yyyy", the lists' own order.
std::string dayText(int32_t day);
