#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Synthetic replays for the demo folders, the tests and the benchmarks. Maps,
// nations, vehicles and players are all made up; lang/*.lng carry display
// names for every code used here. The same seed gives byte-identical files.

enum class DemoKind { Finished, Unfinished, NotReplay };

struct DemoVehicle {
    int32_t id = 0;
    std::string name;
    std::string clanAbbrev;
    std::string nation;
    std::string vehicleCode; // without the nation prefix
    int32_t team = 1;
    int32_t isAlive = 1;
    int32_t frags = 0;
    int32_t damageDealt = 0;
};

struct DemoBattle {
    DemoKind kind = DemoKind::Finished;
    std::string dateTime = "01.01.2024 12:00:00"; // dd.mm.yyyy hh:mm:ss
    std::string playerName;
    std::string mapName;
    std::string gameplayType; // may be empty; gameplayID then names the battle type
    std::string gameplayID;
    std::string playerNation; // playerVehicle is nation "-" vehicle code
    std::string playerVehicleCode;
    std::vector<DemoVehicle> vehicles; // both teams; the player's entry among them

    // The recording player's results.
    int32_t lifeTime = 0;
    int32_t isWinner = 0;
    int32_t xp = 0;
    int32_t freeXP = 0;
    int32_t xpPenalty = 0;
    int32_t credits = 0;
    int32_t creditsPenalty = 0;
    int32_t repair = 0;
    int32_t shots = 0;
    int32_t hits = 0;
    int32_t damageDealt = 0;
    int32_t potentialDamageDealt = 0;
    int32_t damageReceived = 0;
    int32_t potentialDamageReceived = 0;
    int32_t shotsReceived = 0;
    int32_t health = 0;
    int32_t capturePoints = 0;
    int32_t droppedCapturePoints = 0;
    int32_t killerID = 0;
    int32_t dailyXPFactor10 = 10;
    std::vector<int32_t> killed;
    std::vector<int32_t> damaged;
    std::vector<int32_t> spotted;
    std::vector<int32_t> achievements;
    std::vector<int32_t> epicAchievements;
    std::vector<int32_t> heroVehicleIDs;
    std::vector<int32_t> achieveIndices; // parallel to heroVehicleIDs

    int64_t fileSize = 0;   // the file is extended to this size (sparse) when larger
    uint64_t tailSeed = 0;  // seeds the binary data after the blocks
    int notReplayStyle = 0; // NotReplay only: 0 empty, 1 text, 2 foreign binary
};

// Battle number `index` of the demo folder written with `seed`.
DemoBattle demoBattle(uint64_t seed, int index);
// The player's entry in battle.vehicles, or nullptr.
const DemoVehicle* demoPlayerVehicle(const DemoBattle& battle);

// The summary block: one line, starting {"mapName", ending with dateTime.
std::string demoSummaryJson(const DemoBattle& battle);
// The results block: one line, [{R0}, {R1}, {R2}].
std::string demoResultsJson(const DemoBattle& battle);
// The bytes of the file as written (without the sparse extension to fileSize).
std::string demoReplayBytes(const DemoBattle& battle);
bool writeDemoReplay(const std::string& path, const DemoBattle& battle);

struct DemoFile {
    std::string path;
    DemoKind kind = DemoKind::Finished;
};

struct DemoFolderResult {
    bool ok = false;
    int written = 0;               // replay files (of every kind) written
    std::vector<DemoFile> replays; // in writing order
    std::vector<std::string> otherFiles;
};

// Writes `count` replay files into `folder` and its subfolders (created as
// needed), plus a few files that a scan must pass over. Stops at the first
// failure; `written` then tells how far it got.
DemoFolderResult writeDemoFolder(const std::string& folder, int count, uint64_t seed);
