/*
 * Builds a repeatable list of fake ReplaySummary rows for benchmarks. A single linear congruential
 * value, advanced once per row, drives every varied cell, so the same count always yields the same
 * rows. Each row gets a date, map, vehicle and file path. About one row in fifty becomes
 * Unfinished and skips the figures; the rest get a result and numeric cells.
 */
#pragma once

// 100,000 rows for the statistics benchmarks: 60 vehicles, 25 maps, three
// years of battles, a few unfinished ones and the experience cell's factor mark.

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replayfile.h"

inline std::vector<ReplaySummary> statisticsRows(int count = 100000) {
    // Keeps only the last two decimal digits, zero-padded: 7 gives "07", and 100 gives "00".
    auto twoDigits = [](int value) {
        return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
               static_cast<char>('0' + value % 10);
    };
    std::vector<ReplaySummary> rows;
    rows.reserve(static_cast<size_t>(count) + 1); // room for one more a benchmark adds
    uint32_t random = 2024;
    for (int i = 0; i < count; ++i) {
        // Unsigned 32-bit arithmetic wraps modulo 2^32. After the shift, r lies between 0 and 2^24
        // - 1, so every % below gives a non-negative value.
        random = random * 1103515245u + 12345u;
        const auto r = static_cast<int>(random >> 8);
        ReplaySummary row;
        auto& c = row.record.columns;
        // Day 1 to 28, month and year come from r, and the time of day from i. For example, r =
        // 1000 gives day 21, month 12 and year 2025, and i = 3725 gives 01:02:05.
        c[ColDateTime] = twoDigits(r % 28 + 1) + "." + twoDigits(r / 28 % 12 + 1) + "." +
                         std::to_string(2023 + r / 336 % 3) + " " + twoDigits(i / 3600 % 24) + ":" +
                         twoDigits(i / 60 % 60) + ":" + twoDigits(i % 60);
        c[ColMapTitle] = "Map " + std::to_string(r % 25);
        c[ColVehicleTitle] = "Vehicle " + std::to_string(r / 7 % 60);
        c[ColFilePath] = "/home/user/replays/" + std::to_string(i) + ".krvreplay";
        if (r % 50 == 0) {
            row.kind = ReplayKind::Unfinished;
            c[ColResultText] = c[ColXpText] = c[ColFrags] = "Unfinished";
            rows.push_back(std::move(row));
            continue;
        }
        row.kind = ReplayKind::Finished;
        // Outcome 0 to 48 is a victory, 49 to 96 a defeat, and 97 to 99 a draw.
        const int outcome = r / 11 % 100;
        row.result = outcome < 49   ? BattleResult::Victory
                     : outcome < 97 ? BattleResult::Defeat
                                    : BattleResult::Draw;
        c[ColResultText] = row.result == BattleResult::Victory  ? "Victory"
                           : row.result == BattleResult::Defeat ? "Defeat"
                                                                : "Draw";
        c[ColXpText] = std::to_string(r % 2000) + ((r & 1) ? "(x2)" : "");
        c[ColCredits] = std::to_string(r % 40000);
        // Ranges from -12000 to 27999, so some net figures are negative.
        c[ColNetCredits] = std::to_string(r % 40000 - 12000);
        c[ColDamageDealt] = std::to_string(r % 4000);
        c[ColFrags] = std::to_string(r % 6);
        rows.push_back(std::move(row));
    }
    return rows;
}
