#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/columns.h"
#include "replay/json.h"

struct KeyFileCache;
struct LanguageTable;

enum class ReplayKind { Finished, Unfinished, NotReplay, Unreadable };
const char* replayKindName(ReplayKind kind); // "Finished", "Unfinished", ...

// One catalogue row: a text per column (base/columns.h), Windows-1251 bytes.
struct ReplayRecord {
    std::array<std::string, kCatalogueColumns> columns;
};

struct ReplayBlocks {
    ReplayKind kind = ReplayKind::Unreadable;
    JsonDocument summary; // Finished and Unfinished
    JsonDocument results; // Finished only
};

// The two JSON blocks of a replay file, found in its first ten lines.
ReplayBlocks readReplayBlocks(const std::string& path);
// The same from the bytes that follow the file's first byte (0x12).
ReplayBlocks replayBlocksFromText(std::string_view afterFirstByte);

// What a replay read needs from the program: the language table loaded at
// start, the language file and Settings.ini for names and shell prices.
struct ReplayContext {
    const LanguageTable* texts = nullptr;
    std::string languagePath;
    std::string settingsPath;
    KeyFileCache* cache = nullptr; // parsed copies of the two files
};

// "playerVehicle" is "nation-vehicle". The vehicle code, under which the
// language file names the vehicle and Settings.ini keeps its shell price, is
// that text with every "nation-" removed; without a "-" the nation is empty.
struct VehicleCode {
    std::string nation;
    std::string vehicle;
};
VehicleCode splitPlayerVehicle(std::string_view playerVehicle);

// The player's vehicle id: the key of the last summary vehicle in table order
// whose name is the player's name; 0 without one.
int32_t playerVehicleId(const JsonValue& summary);

// The battle's outcome as the results block gives it ("isWinner" 1, -1, 0).
// The result column holds a language text, which cannot tell the outcomes
// apart when the texts are missing ("n/a" for all three).
enum class BattleResult { Unknown, Victory, Defeat, Draw };

struct ReplaySummary {
    ReplayKind kind = ReplayKind::Unreadable;
    ReplayRecord record; // empty for Unreadable
    // Unknown unless Finished with "isWinner" 1, -1 or 0; made with the row
    // from its facts. The statistics count by it.
    BattleResult result = BattleResult::Unknown;
};

ReplaySummary readReplaySummary(const std::string& path, ReplayContext& context);

// What the file alone decides about its row: the columns that need neither
// the language file nor Settings.ini, and the codes and figures from which
// the others are made. readReplaySummary is the two steps below; the scan
// index keeps the facts, so that its rows follow later changes of names,
// messages and shell prices.
struct ReplayFacts {
    ReplayKind kind = ReplayKind::Unreadable;
    ReplayRecord record; // name, message and price columns left empty
    std::string mapCode;
    std::string battleTypeCode; // gameplayType, or gameplayID when that is empty
    std::string nationCode;
    std::string vehicleCode;
    int32_t isWinner = 0;
    int32_t shots = 0;
    int32_t credits = 0;
    int32_t repair = 0;
};

ReplayFacts readReplayFacts(const std::string& path);
ReplaySummary replaySummaryFromFacts(ReplayFacts facts, ReplayContext& context);
