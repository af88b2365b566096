/*
 * Builds reproducible demo replays and writes them into a folder tree. demoBattle derives each
 * battle only from the seed and its index through mixSeed, so any single battle can be rebuilt on
 * its own. It draws the kind, time, map and thirty vehicles, runs simulateBattle for the result
 * numbers and varyRoster with a generator of its own, then shuffles the vehicle list.
 * demoSummaryJson and demoResultsJson render the two blocks. demoReplayBytes frames them with a
 * header, a block count, a length before each block and a binary tail. writeDemoFolder spreads the
 * files over subfolders under unique names and adds a fixed set of non-replay files.
 */
#include "cli/demo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/calendar.h"
#include "replay/jsonwriter.h"

namespace {

// splitmix64: small, fast and the same on every platform.
struct Rng {
    // The whole generator state. Only unsigned 64-bit arithmetic touches it, so equal states give
    // equal sequences on any platform.
    uint64_t state;

    uint64_t next() {
        // The state advances by a fixed odd constant, and two multiply-xorshift rounds mix it into
        // the output.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int32_t range(int32_t lo, int32_t hi) {
        // span is computed in 64 bits, so hi - lo + 1 cannot overflow int32_t; range(0, 99) gives
        // a span of 100 and next() % 100. Callers keep lo <= hi.
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
    }
    // chance(18) is true for the draws 0..17 out of 0..99, so 18 times in 100.
    bool chance(int percent) { return range(0, 99) < percent; }
    // Taking a built-in array by reference makes N its length. Repeated entries weight the draw:
    // three of the six battle types are "standoff", so half the battles get it.
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[next() % N]; }
};

// Gives each index its own starting state derived from the seed. The odd multiplier spreads
// neighbouring indices apart, and the first output is discarded before the second is returned.
uint64_t mixSeed(uint64_t seed, uint64_t index) {
    Rng rng{seed ^ (index * 0xD1B54A32D192ED03ull)};
    rng.next();
    return rng.next();
}

struct VehicleInfo {
    const char* nation;
    const char* code;
    int tier;
};

// Five nations, each with one vehicle for every tier from 3 to 10. The tier drives health, shots,
// damage and credits in simulateBattle, and keeps opponents within two tiers of the player.
const VehicleInfo kVehicles[] = {
    {"valdria", "VA03_Pellin", 3},   {"valdria", "VA04_Corvane", 4},
    {"valdria", "VA05_Thessik", 5},  {"valdria", "VA06_Marrowind", 6},
    {"valdria", "VA07_Aldreth", 7},  {"valdria", "VA08_Brennhold", 8},
    {"valdria", "VA09_Castovar", 9}, {"valdria", "VA10_Valgrim", 10},
    {"korhund", "KH03_Dravik", 3},   {"korhund", "KH04_Ostrog", 4},
    {"korhund", "KH05_Kurnak", 5},   {"korhund", "KH06_Zabrun", 6},
    {"korhund", "KH07_Tolvek", 7},   {"korhund", "KH08_Grenzak", 8},
    {"korhund", "KH09_Morvald", 9},  {"korhund", "KH10_Hundrak", 10},
    {"ostrel", "OS03_Felisse", 3},   {"ostrel", "OS04_Arvenne", 4},
    {"ostrel", "OS05_Sorelle", 5},   {"ostrel", "OS06_Cadrienne", 6},
    {"ostrel", "OS07_Lunaret", 7},   {"ostrel", "OS08_Beaumarel", 8},
    {"ostrel", "OS09_Tressange", 9}, {"ostrel", "OS10_Ostrelune", 10},
    {"merova", "MR03_Pelka", 3},     {"merova", "MR04_Vostra", 4},
    {"merova", "MR05_Sudrak", 5},    {"merova", "MR06_Zhelan", 6},
    {"merova", "MR07_Miravets", 7},  {"merova", "MR08_Korolan", 8},
    {"merova", "MR09_Zarnitsa", 9},  {"merova", "MR10_Gorvanek", 10},
    {"tazhir", "TZ03_Sahrim", 3},    {"tazhir", "TZ04_Qadrun", 4},
    {"tazhir", "TZ05_Zafira", 5},    {"tazhir", "TZ06_Hamrat", 6},
    {"tazhir", "TZ07_Bakhtar", 7},   {"tazhir", "TZ08_Tazmeen", 8},
    {"tazhir", "TZ09_Oruzhan", 9},   {"tazhir", "TZ10_Semradan", 10},
};

const char* const kMaps[] = {
    "01_harrowfield", "02_saltmarsh", "03_greywater",  "05_emberhills",
    "07_quarryton",   "08_frostvale", "10_lanternbay", "11_cinderworks",
    "13_stillriver",  "14_oldcanal",  "16_thornwood",  "19_ochrepass",
};

const char* const kBattleTypes[] = {"standoff", "standoff", "standoff", "clash", "siege", "convoy"};

// The accounts that record the demo battles.
const char* const kOwners[] = {"Velmar_Thorn", "Velmar_Thorn", "Velmar_Thorn", "Iliane_Dusk",
                               "Kestrovik"};

const char* const kNameHeads[] = {"Bra", "Kel", "Vor",  "Ith",  "Mal", "Tor", "Zen",
                                  "Ash", "Fen", "Gri",  "Ulm",  "Dar", "Sev", "Nox",
                                  "Ril", "Jor", "Quel", "Hask", "Orv", "Tam"};
const char* const kNameTails[] = {"ak", "en", "is",   "or",  "un",  "eth", "ar", "ix",
                                  "ov", "el", "amir", "oth", "ius", "ka",  "wyn"};
// The three empty entries make no mark the likeliest draw, at 3 in 13.
const char* const kNameMarks[] = {"",     "",    "",   "_",  "_x",   "_pro", "007",
                                  "1987", "_TT", "__", "42", "_rus", "Jr"};
// Four of the fourteen entries are empty, so about 4 in 14 vehicles have no clan.
const char* const kClans[] = {"",      "",     "",     "",     "ASH",  "GRIM", "VX",
                              "NORD7", "OWLS", "RUST", "KRAK", "IRNV", "M-13", "T_T"};

// Contents of style 1 non-replay files, chosen by tailSeed % 2.
const char* const kNotReplayTexts[] = {
    "This recording was interrupted before the battle started.\r\n",
    "<html><body>404 Not Found</body></html>\n",
};

// A head, one tail (or two, 40 times in 100), then a mark. Names can repeat, so callers redraw
// until the name is new to their set.
std::string makePlayerName(Rng& rng) {
    std::string name = rng.pick(kNameHeads);
    name += rng.pick(kNameTails);
    if (rng.chance(40))
        name += rng.pick(kNameTails);
    name += rng.pick(kNameMarks);
    return name;
}

// 24 bytes hold any int64_t, which needs at most 20 characters including its sign.
void appendInt(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Correct only for 0..99; hours, minutes and seconds stay within that.
void appendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

std::string makeDateTime(Rng& rng) {
    // 1 January 2023 plus up to about eighteen months; evenings are busier.
    const int32_t day = 19358 + rng.range(0, 540);
    const int hour = rng.chance(70) ? rng.range(17, 23) : rng.range(0, 23);
    // writeDemoFolder takes characters 0-1, 3-4, 6-9, 11-12 and 14-15 of this text for the file
    // name, so those positions must hold the digits it wants.
    std::string text = dayText(day);
    text += ' ';
    appendTwoDigits(text, hour);
    text += ':';
    appendTwoDigits(text, rng.range(0, 59));
    text += ':';
    appendTwoDigits(text, rng.range(0, 59));
    return text;
}

// Linear in tier: tier 3 gives 690 and tier 10 gives 1880.
int maxHealthOf(int tier) {
    return 180 + tier * 170;
}

// Fisher-Yates from the end. Position i-1 swaps with a draw from 0..i-1, taken from the caller's
// generator so the order is reproducible.
template <typename T> void shuffle(std::vector<T>& items, Rng& rng) {
    for (size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[rng.next() % i]);
}

// Expects thirty vehicles with the player's at index 0 and fills in every result field from the
// one generator.
void simulateBattle(DemoBattle& battle, Rng& rng, int playerTier) {
    const int playerTeam = battle.vehicles.front().team;
    const int outcome = rng.range(0, 99);
    // 0..47 is a win (1), 48..94 a loss (-1) and 95..99 a draw (0): 48, 47 and 5 in 100.
    battle.isWinner = outcome < 48 ? 1 : outcome < 95 ? -1 : 0;
    // Teams are 1 and 2, so 3 - team is the other team. On a draw winningTeam is never used.
    const int winningTeam = battle.isWinner == 1 ? playerTeam : 3 - playerTeam;

    // Who is destroyed, and by whom.
    std::vector<int> lost(3);
    if (battle.isWinner == 0) {
        lost[1] = rng.range(4, 11);
        lost[2] = rng.range(4, 11);
    } else {
        // On a win or a loss the losing team loses 10..15 vehicles and the winners 2..11. A draw
        // loses 4..11 on each side and runs the full 900.
        lost[winningTeam] = rng.range(2, 11);
        lost[3 - winningTeam] = rng.range(10, 15);
    }
    const int duration = battle.isWinner == 0 ? 900 : rng.range(180, 880);
    for (int team = 1; team <= 2; ++team) {
        std::vector<size_t> members;
        for (size_t i = 0; i < battle.vehicles.size(); ++i) {
            if (battle.vehicles[i].team == team)
                members.push_back(i);
        }
        shuffle(members, rng);
        // The first lost[team] shuffled members are marked destroyed; the size check keeps the
        // count within the team.
        for (int k = 0; k < lost[team] && k < static_cast<int>(members.size()); ++k)
            battle.vehicles[members[k]].isAlive = 0;
    }
    const DemoVehicle& self = battle.vehicles.front();
    for (DemoVehicle& victim : battle.vehicles) {
        if (victim.isAlive)
            continue;
        // The recording player gets a fair share of the kills.
        size_t killer = 0;
        // For 18 in 100 enemy deaths killer stays 0, the player. Deaths on the player's own team,
        // and the other enemy deaths, draw any vehicle of another team. The loop ends because both
        // teams have members.
        if (victim.team == playerTeam || !rng.chance(18)) {
            do {
                killer = rng.next() % battle.vehicles.size();
            } while (battle.vehicles[killer].team == victim.team);
        }
        battle.vehicles[killer].frags += 1;
        if (killer == 0)
            battle.killed.push_back(victim.id);
        if (&victim == &self)
            battle.killerID = battle.vehicles[killer].id;
    }
    for (DemoVehicle& vehicle : battle.vehicles)
        vehicle.damageDealt = vehicle.frags * rng.range(150, 600) + rng.range(0, 1400);

    // What the player did to the other team.
    std::vector<int32_t> enemies;
    for (const DemoVehicle& vehicle : battle.vehicles) {
        if (vehicle.team != playerTeam)
            enemies.push_back(vehicle.id);
    }
    shuffle(enemies, rng);
    // Every enemy the player destroyed is also listed as damaged. The loop adds up to four more
    // distinct enemies from the front of the shuffled list.
    battle.damaged = battle.killed;
    for (int k = 0, extra = rng.range(0, 4); k < extra; ++k) {
        const int32_t id = enemies[static_cast<size_t>(k)];
        if (std::find(battle.damaged.begin(), battle.damaged.end(), id) == battle.damaged.end())
            battle.damaged.push_back(id);
    }
    // spotted is taken from the back of the same list. With 15 enemies, the up to four extra
    // damaged ones and the up to six spotted ones never overlap.
    for (int k = 0, seen = rng.range(0, 6); k < seen; ++k)
        battle.spotted.push_back(enemies[enemies.size() - 1 - static_cast<size_t>(k)]);

    const bool alive = self.isAlive != 0;
    const int maxHealth = maxHealthOf(playerTier);
    // A destroyed player lived 30..duration seconds; max keeps the range valid.
    battle.lifeTime = alive ? duration : rng.range(30, std::max(30, duration));
    battle.shots = rng.range(0, 8 + playerTier * 2);
    // hits lies between a third of shots and all of them, so 9 shots give 3..9.
    battle.hits = battle.shots == 0 ? 0 : rng.range(battle.shots / 3, battle.shots);
    battle.damageDealt = battle.hits * rng.range(40 + playerTier * 20, 80 + playerTier * 35);
    battle.potentialDamageDealt =
        battle.damageDealt == 0 && rng.chance(50) ? 0 : battle.damageDealt + rng.range(0, 2500);
    // A destroyed player has received exactly maxHealth, which leaves health at 0. A survivor
    // keeps at least 1.
    battle.damageReceived = alive ? rng.range(0, maxHealth - 1) : maxHealth;
    battle.potentialDamageReceived = battle.damageReceived + rng.range(0, 3000);
    battle.shotsReceived =
        battle.damageReceived == 0 ? 0 : 1 + battle.damageReceived / rng.range(90, 300);
    battle.health = maxHealth - battle.damageReceived;
    battle.capturePoints = rng.chance(20) ? rng.range(1, 100) : 0;
    battle.droppedCapturePoints = rng.chance(15) ? rng.range(1, 60) : 0;

    const int factorRoll = rng.range(0, 99);
    // Ten times the daily factor: 20 in 12 of 100 battles, 15 in 3 and 10 otherwise.
    battle.dailyXPFactor10 = factorRoll < 12 ? 20 : factorRoll < 15 ? 15 : 10;
    const int baseXp = 60 + battle.damageDealt / 3 + self.frags * 45 +
                       (battle.isWinner == 1 ? 250 : 0) + battle.capturePoints * 2 +
                       static_cast<int>(battle.spotted.size()) * 20;
    // A baseXp of 500 with factor 20 gives xp 1000, and freeXP is 5 percent rounded down, so 50.
    battle.xp = baseXp * battle.dailyXPFactor10 / 10;
    battle.freeXP = battle.xp * 5 / 100;
    battle.credits = 4000 + playerTier * 900 + battle.damageDealt * 11 +
                     (battle.isWinner == 1 ? 6000 : 0) + rng.range(0, 3000);
    battle.repair = battle.damageReceived * (4 + playerTier);
    if (rng.chance(3)) {
        battle.xpPenalty = rng.range(10, 200);
        battle.creditsPenalty = rng.range(500, 8000);
    }

    battle.achievements.clear();
    for (int k = 0, count = rng.range(0, 3); k < count; ++k)
        battle.achievements.push_back(rng.range(300, 420));
    if (rng.chance(8))
        battle.epicAchievements.push_back(rng.range(0, 8));
    // heroVehicleIDs and achieveIndices grow in step, so entry i of one pairs with entry i of the
    // other. varyRoster removes them in pairs.
    for (int k = 0, count = rng.range(0, 4); k < count; ++k) {
        const DemoVehicle& hero =
            rng.chance(40) ? self : battle.vehicles[rng.next() % battle.vehicles.size()];
        battle.heroVehicleIDs.push_back(hero.id);
        battle.achieveIndices.push_back(rng.range(0, 7));
    }
}

template <typename T> void eraseValue(std::vector<T>& items, const T& value) {
    // Removes every occurrence of value and keeps the rest in order.
    items.erase(std::remove(items.begin(), items.end(), value), items.end());
}

// What the battle card meets besides full battles: a team short of vehicles,
// an observer outside both teams, and more epic achievements. Drawn from a
// generator of its own, so the rest of the battle (and its catalogue row)
// stays as it was.
void varyRoster(DemoBattle& battle, uint64_t seed, std::set<std::string>& names) {
    // A separate generator, so the draws here do not shift the sequence of demoBattle's own
    // generator.
    Rng rng{seed};
    if (rng.chance(15)) {
        // Never the player, the player's killer or a vehicle the player destroyed.
        for (int k = 0, drop = rng.range(1, 6); k < drop; ++k) {
            // at is 1..size-1, so index 0, the player, is never dropped. A draw that hits a
            // protected vehicle is skipped, so fewer than drop vehicles may go.
            const size_t at = 1 + rng.next() % (battle.vehicles.size() - 1);
            const int32_t id = battle.vehicles[at].id;
            if (id == battle.killerID ||
                std::find(battle.killed.begin(), battle.killed.end(), id) != battle.killed.end())
                continue;
            battle.vehicles.erase(battle.vehicles.begin() + static_cast<std::ptrdiff_t>(at));
            eraseValue(battle.damaged, id);
            eraseValue(battle.spotted, id);
            // Walked from the end, so erasing entry i leaves the lower entries still to be visited
            // in place. The paired achieveIndices entry is erased with it.
            for (size_t i = battle.heroVehicleIDs.size(); i-- > 0;) {
                if (battle.heroVehicleIDs[i] == id) {
                    battle.heroVehicleIDs.erase(battle.heroVehicleIDs.begin() +
                                                static_cast<std::ptrdiff_t>(i));
                    battle.achieveIndices.erase(battle.achieveIndices.begin() +
                                                static_cast<std::ptrdiff_t>(i));
                }
            }
        }
    }
    if (rng.chance(6)) {
        DemoVehicle observer;
        // Ids rise with list position, since each k adds 7 and the draw adds at most 6. back()
        // therefore holds the largest id, and adding 1000 cannot collide with another vehicle.
        observer.id = battle.vehicles.back().id + 1000;
        do {
            observer.name = makePlayerName(rng);
        } while (!names.insert(observer.name).second);
        // Team 0 places the observer outside both teams. It reuses the player's vehicle type.
        observer.team = 0;
        observer.nation = battle.vehicles.front().nation;
        observer.vehicleCode = battle.vehicles.front().vehicleCode;
        battle.vehicles.push_back(observer);
    }
    if (rng.chance(25))
        battle.epicAchievements.push_back(rng.range(0, 7));
}

// Writes the key followed by an array of the ids; an empty list gives an empty array.
void writeIdList(JsonWriter& json, const char* key, const std::vector<int32_t>& ids) {
    json.key(key);
    json.beginArray();
    for (const int32_t id : ids)
        json.number(id);
    json.endArray();
}

bool isLineBreakByte(unsigned char byte) {
    return byte == 0 || byte == '\n' || byte == '\r';
}

// The blocks are preceded by little-endian 32-bit lengths. A low length byte
// of 0, CR or LF would end a line of its own and push the blocks further down
// the file than the reader looks, so the block is padded with a blank.
void padLength(std::string& block, size_t padAt) {
    // Checks only the two lowest bytes of the size. Each inserted blank adds 1, so a 266-byte
    // block (0x10A, whose low byte is LF) grows to 267. padAt must fall between JSON tokens, where
    // the blank is only whitespace.
    while (isLineBreakByte(static_cast<unsigned char>(block.size() & 0xFF)) ||
           isLineBreakByte(static_cast<unsigned char>((block.size() >> 8) & 0xFF)))
        block.insert(padAt, 1, ' ');
}

// Four bytes, least significant first: 266 gives 0A 01 00 00.
void appendLength(std::string& out, size_t length) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((length >> shift) & 0xFF);
}

// Binary data after the blocks; never any brace or bracket, so no block
// marker can turn up in the lines the reader takes.
void appendBinary(std::string& out, uint64_t seed, size_t bytes) {
    Rng rng{seed};
    const size_t start = out.size();
    out.resize(start + bytes);
    // Each next() word gives eight bytes, low byte first. The last word is cut short when bytes is
    // not a multiple of 8.
    for (size_t i = 0; i < bytes; i += 8) {
        uint64_t word = rng.next();
        for (size_t k = 0; k < 8 && i + k < bytes; ++k, word >>= 8) {
            char c = static_cast<char>(word & 0xFF);
            if (c == '[' || c == ']' || c == '{' || c == '}')
                c = static_cast<char>(c ^ 0x40);
            out[start + i + k] = c;
        }
    }
}

// Creates each prefix that ends before a slash, accepting EEXIST; a final stat confirms the whole
// path is a folder. Searching from pos + 1 keeps a leading slash in the first prefix, so "/a/b/"
// tries "/a", then "/a/b", then "/a/b/".
bool makeFolders(const std::string& path) {
    std::string partial;
    size_t pos = 0;
    while (pos < path.size()) {
        const size_t slash = path.find('/', pos + 1);
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        pos = slash == std::string::npos ? path.size() : slash;
        if (partial.empty() || partial == "/")
            continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of bytes, retrying on EINTR and short writes, then extends the file to size if size
// is larger. A size not above bytes.size() leaves exactly bytes. A failing close also counts as
// failure.
bool writeWholeFile(const std::string& path, const std::string& bytes, int64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write returning 0 ends the loop as a failure instead of repeating forever.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The rest of a large replay is a hole: it reads as zeros and costs no disk.
    if (ok && size > static_cast<int64_t>(bytes.size()))
        ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    return close(fd) == 0 && ok;
}

// The six empty entries send 6 in 11 replays to the root. Every entry is also created up front,
// the empty one being the root itself.
const char* const kSubfolders[] = {
    "",
    "",
    "",
    "",
    "",
    "",
    "archive/",
    "archive/2023/",
    "tournament/",
    "tournament/finals/",
    "Clan wars/",
};

struct OtherFile {
    const char* path;
    const char* content;
};

// Written into the tree after the replays. None of these paths ends in the .krvreplay extension.
const OtherFile kOtherFiles[] = {
    {"notes.txt", "Replays worth another look: the siege ones.\r\n"},
    {"replay_list.dat", "\x01\x02\x03\x04"},
    {"archive/krvreplay", "\x12 a file named like the extension, without a dot"},
    {"tournament/readme.TXT", "Finals of the spring cup.\r\n"},
    {"Clan wars/roster.krvreplay.bak", "\x12 backup"},
    {"archive/2023/thumbs.db", "\x00\x00"},
};

} // namespace

// The same seed and index always give the same battle, whatever other indices are built.
DemoBattle demoBattle(uint64_t seed, int index) {
    Rng rng{mixSeed(seed, static_cast<uint64_t>(index))};
    DemoBattle battle;
    const int kindRoll = rng.range(0, 99);
    // 0..1 is no replay (2 in 100), 2..14 unfinished (13) and the rest finished (85).
    battle.kind = kindRoll < 2    ? DemoKind::NotReplay
                  : kindRoll < 15 ? DemoKind::Unfinished
                                  : DemoKind::Finished;
    // Style 0 is an empty file, 1 a short text and 2 binary bytes. It is drawn for every kind, so
    // the draws after it do not depend on the kind.
    battle.notReplayStyle = rng.range(0, 2);
    battle.dateTime = makeDateTime(rng);
    battle.playerName = rng.pick(kOwners);
    battle.mapName = rng.pick(kMaps);
    const std::string battleType = rng.pick(kBattleTypes);
    battle.gameplayID = battleType;
    // One battle in ten leaves gameplayType empty while gameplayID keeps the type.
    battle.gameplayType = rng.chance(10) ? std::string() : battleType;

    const VehicleInfo& own = rng.pick(kVehicles);
    battle.playerNation = own.nation;
    battle.playerVehicleCode = own.code;

    // Thirty vehicles, the player's first; tiers within two of the player's.
    const int playerTeam = rng.range(1, 2);
    // Each vehicle adds 7 plus a draw of 0..6 to firstId, so the thirty ids are distinct and rise
    // with k.
    const int32_t firstId = rng.range(10000000, 90000000);
    // Seeded with the owner, so no other vehicle gets the player's name; demoPlayerVehicle depends
    // on that to find the player.
    std::set<std::string> names{battle.playerName};
    for (int k = 0; k < 30; ++k) {
        DemoVehicle vehicle;
        vehicle.id = firstId + k * 7 + rng.range(0, 6);
        vehicle.team = k < 15 ? playerTeam : 3 - playerTeam;
        if (k == 0) {
            vehicle.name = battle.playerName;
            vehicle.nation = own.nation;
            vehicle.vehicleCode = own.code;
            // Only the first entry of kOwners gets a clan tag.
            vehicle.clanAbbrev = battle.playerName == kOwners[0] ? "OWLS" : "";
        } else {
            do {
                vehicle.name = makePlayerName(rng);
            } while (!names.insert(vehicle.name).second);
            const VehicleInfo* info = nullptr;
            do {
                // Redrawn until the tier is within two of the player's. Every tier from 3 to 10
                // has vehicles, so some draw always qualifies.
                info = &rng.pick(kVehicles);
            } while (std::abs(info->tier - own.tier) > 2);
            vehicle.nation = info->nation;
            vehicle.vehicleCode = info->code;
            vehicle.clanAbbrev = rng.pick(kClans);
        }
        battle.vehicles.push_back(vehicle);
    }
    simulateBattle(battle, rng, own.tier);
    // Changing the seed before mixing makes varyRoster's draws differ from the main ones at the
    // same index.
    varyRoster(battle, mixSeed(seed ^ 0xCA2Dull, static_cast<uint64_t>(index)), names);
    // The file lists the vehicles in no particular order.
    shuffle(battle.vehicles, rng);

    // 100 KiB to 1 MiB. writeWholeFile extends the replay to this size past its written bytes.
    battle.fileSize = rng.range(100 * 1024, 1024 * 1024);
    battle.tailSeed = rng.next();
    return battle;
}

// Found by name, since the shuffle moves the player away from index 0. Returns null when no
// vehicle carries the player's name.
const DemoVehicle* demoPlayerVehicle(const DemoBattle& battle) {
    for (const DemoVehicle& vehicle : battle.vehicles) {
        if (vehicle.name == battle.playerName)
            return &vehicle;
    }
    return nullptr;
}

std::string demoSummaryJson(const DemoBattle& battle) {
    std::string out;
    out.reserve(6000);
    JsonWriter json(out, JsonWriter::Style::Spaced);
    json.beginObject();
    json.member("mapName", battle.mapName);
    json.member("playerName", battle.playerName);
    // Derived only from the name's length: a 12-character name gives 50000000 + 95028.
    json.member("playerID", 50000000 + static_cast<int64_t>(battle.playerName.size()) * 7919);
    json.key("vehicles");
    json.beginObject();
    for (const DemoVehicle& vehicle : battle.vehicles) {
        json.key(std::to_string(vehicle.id));
        json.beginObject();
        // vehicleType joins nation and code with ':', while playerVehicle further down joins them
        // with '-'.
        json.member("vehicleType", vehicle.nation + ":" + vehicle.vehicleCode);
        json.member("name", vehicle.name);
        json.member("clanAbbrev", vehicle.clanAbbrev);
        json.member("isTeamKiller", 0);
        json.member("team", vehicle.team);
        json.endObject();
    }
    json.endObject();
    json.member("serverName", "Ironvale 3");
    json.member("battleType", 1);
    json.member("gameplayType", battle.gameplayType);
    json.member("gameplayID", battle.gameplayID);
    json.member("playerVehicle", battle.playerNation + "-" + battle.playerVehicleCode);
    // dateTime must stay the last member: readers find the block's end from it.
    json.member("dateTime", battle.dateTime);
    json.endObject();
    // The first comma follows the first member, so the blank lands as whitespace between two
    // members.
    padLength(out, out.find(',') + 1);
    return out;
}

// An array of three objects: the player's results, then per-vehicle details, then per-vehicle
// frags and damage, the last two keyed by vehicle id.
std::string demoResultsJson(const DemoBattle& battle) {
    std::string out;
    out.reserve(14000);
    JsonWriter json(out, JsonWriter::Style::Spaced);
    json.beginArray();
    json.beginObject();
    json.member("lifeTime", battle.lifeTime);
    json.member("isWinner", battle.isWinner);
    json.member("xp", battle.xp);
    json.member("freeXP", battle.freeXP);
    json.member("xpPenalty", battle.xpPenalty);
    json.member("credits", battle.credits);
    json.member("creditsPenalty", battle.creditsPenalty);
    json.member("repair", battle.repair);
    json.member("shots", battle.shots);
    json.member("hits", battle.hits);
    json.member("damageDealt", battle.damageDealt);
    json.member("potentialDamageDealt", battle.potentialDamageDealt);
    json.member("damageReceived", battle.damageReceived);
    json.member("potentialDamageReceived", battle.potentialDamageReceived);
    json.member("shotsReceived", battle.shotsReceived);
    json.member("health", battle.health);
    json.member("capturePoints", battle.capturePoints);
    json.member("droppedCapturePoints", battle.droppedCapturePoints);
    json.member("killerID", battle.killerID);
    writeIdList(json, "killed", battle.killed);
    writeIdList(json, "damaged", battle.damaged);
    writeIdList(json, "spotted", battle.spotted);
    writeIdList(json, "achievements", battle.achievements);
    writeIdList(json, "epicAchievements", battle.epicAchievements);
    writeIdList(json, "heroVehicleIDs", battle.heroVehicleIDs);
    writeIdList(json, "achieveIndices", battle.achieveIndices);
    json.key("factors");
    json.beginObject();
    json.member("dailyXPFactor10", battle.dailyXPFactor10);
    json.endObject();
    json.endObject();
    json.beginObject();
    for (const DemoVehicle& vehicle : battle.vehicles) {
        json.key(std::to_string(vehicle.id));
        json.beginObject();
        json.member("name", vehicle.name);
        json.member("clanAbbrev", vehicle.clanAbbrev);
        json.member("vehicleType", vehicle.nation + ":" + vehicle.vehicleCode);
        json.member("team", vehicle.team);
        json.member("isAlive", vehicle.isAlive);
        json.member("isTeamKiller", 0);
        json.endObject();
    }
    json.endObject();
    json.beginObject();
    for (const DemoVehicle& vehicle : battle.vehicles) {
        json.key(std::to_string(vehicle.id));
        json.beginObject();
        json.member("frags", vehicle.frags);
        json.member("damageDealt", vehicle.damageDealt);
        json.endObject();
    }
    json.endObject();
    json.endArray();
    // The blank goes in at offset 2, just past the opening of the array.
    padLength(out, 2);
    return out;
}

// A non-replay battle gives an empty file for style 0, a text for style 1 or a short prefix plus
// 2048 binary bytes for style 2. A replay is a four-byte header, the block count, each block after
// its length, and 4096 binary bytes. An unfinished battle has only the summary block.
std::string demoReplayBytes(const DemoBattle& battle) {
    std::string out;
    if (battle.kind == DemoKind::NotReplay) {
        if (battle.notReplayStyle == 1) {
            out = kNotReplayTexts[battle.tailSeed % 2];
        } else if (battle.notReplayStyle == 2) {
            out = "\x11\x34\x32";
            appendBinary(out, battle.tailSeed, 2048);
        }
        return out;
    }
    const bool finished = battle.kind == DemoKind::Finished;
    const std::string summary = demoSummaryJson(battle);
    const std::string results = finished ? demoResultsJson(battle) : std::string();
    out.reserve(summary.size() + results.size() + 4200);
    out += "\x12\x32\x34\x11";
    appendLength(out, finished ? 2 : 1); // the number of blocks
    appendLength(out, summary.size());
    out += summary;
    if (finished) {
        appendLength(out, results.size());
        out += results;
    }
    appendBinary(out, battle.tailSeed, 4096);
    return out;
}

bool writeDemoReplay(const std::string& path, const DemoBattle& battle) {
    // Non-replay files are written at their exact size; replays are extended to fileSize.
    const int64_t size = battle.kind == DemoKind::NotReplay ? 0 : battle.fileSize;
    return writeWholeFile(path, demoReplayBytes(battle), size);
}

// Stops at the first folder or file that cannot be written, returning ok false with the replays
// written so far and their count.
DemoFolderResult writeDemoFolder(const std::string& folder, int count, uint64_t seed) {
    DemoFolderResult result;
    std::string root = folder;
    if (root.empty() || root.back() != '/')
        root += '/';
    for (const char* sub : kSubfolders) {
        if (!makeFolders(root + sub))
            return result;
    }
    std::set<std::string> taken;
    // Placement has a generator of its own, so where files land does not change the battles
    // themselves.
    Rng placement{mixSeed(seed, 0xF01DE5ull)};
    for (int index = 0; index < count; ++index) {
        const DemoBattle battle = demoBattle(seed, index);
        // Names as the game gives them: date, time, vehicle and map.
        const std::string& when = battle.dateTime;
        // Takes characters 6-9, 3-4 and 0-1 of dateTime, then 11-12 and 14-15, followed by nation,
        // vehicle code and map.
        std::string name = when.substr(6, 4) + when.substr(3, 2) + when.substr(0, 2) + "_" +
                           when.substr(11, 2) + when.substr(14, 2) + "_" + battle.playerNation +
                           "-" + battle.playerVehicleCode + "_" + battle.mapName;
        std::string path = root + placement.pick(kSubfolders) + name;
        // 4 in 100 replays get the extension in upper case.
        const char* extension = placement.chance(4) ? ".KRVREPLAY" : ".krvreplay";
        // taken holds full paths including the extension. On a clash the name gets _2, _3 and so
        // on, each in a freshly drawn subfolder, until the path is unused.
        for (int copy = 2; !taken.insert(path + extension).second; ++copy) {
            path = root + placement.pick(kSubfolders) + name + "_";
            appendInt(path, copy);
        }
        path += extension;
        if (!writeDemoReplay(path, battle))
            return result;
        result.replays.push_back({path, battle.kind});
        result.written += 1;
    }
    for (const OtherFile& other : kOtherFiles) {
        const std::string path = root + other.path;
        // The contents are C strings; thumbs.db is two zero bytes.
        const std::string bytes =
            std::strlen(other.content) == 0 ? std::string(2, '\0') : std::string(other.content);
        // A size of 0 writes exactly these bytes with nothing beyond them.
        if (!writeWholeFile(path, bytes, 0))
            return result;
        result.otherFiles.push_back(path);
    }
    result.ok = true;
    return result;
}
