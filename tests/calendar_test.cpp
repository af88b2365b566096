#include "base/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(Calendar, BattleDaysAndTheirMondays) {
    struct Case {
        const char* text;
        const char* day; // dayText of the result, nullptr for no date
        const char* monday;
    };
    const Case cases[] = {
        {"02.03.2026 18:00:00", "02.03.2026", "02.03.2026"}, // a Monday
        {"01.03.2026 23:59:59", "01.03.2026", "23.02.2026"}, // a Sunday: the week before
        {"08.03.2026", "08.03.2026", "02.03.2026"},          // the time may be missing
        {"01.01.2026 00:00:00", "01.01.2026", "29.12.2025"}, // weeks cross the year
        {"29.02.2024 12:00:00", "29.02.2024", "26.02.2024"},
        {"01.01.1970 00:00:00", "01.01.1970", "29.12.1969"},
        {"29.02.2100 12:00:00", nullptr, nullptr}, // not a leap year
        {"31.04.2026 12:00:00", nullptr, nullptr},
        {"00.03.2026 12:00:00", nullptr, nullptr},
        {"12.13.2026 12:00:00", nullptr, nullptr},
        {"2.3.2026 12:00:00", nullptr, nullptr},
        {"2026-03-02 12:00:00", nullptr, nullptr},
        {"Not a replay", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<int32_t> day = battleDay(c.text);
        if (c.day == nullptr) {
            EXPECT_FALSE(day) << c.text;
            continue;
        }
        ASSERT_TRUE(day) << c.text;
        EXPECT_EQ(dayText(*day), c.day) << c.text;
        EXPECT_EQ(dayText(mondayOf(*day)), c.monday) << c.text;
    }
}

} // namespace
