#include "replay/replayfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "base/textutil.h"

namespace {

constexpr int kTextLines = 10;
// Bytes read after the first byte while looking for the ten lines: a file
// without line breaks is not read whole.
constexpr size_t kMaxTextBytes = size_t{16} << 20;
constexpr size_t kFirstChunk = size_t{16} << 10;
constexpr size_t kReadChunk = size_t{64} << 10;
constexpr unsigned char kReplayFirstByte = 0x12;

// The first ten lines of a text, joined without their line ends. Fed in
// chunks; a CR at the end of one chunk may pair with an LF at the start of
// the next.
struct TenLines {
    std::string text;
    int lines = 0;
    bool afterCr = false;
};

// Offset of the first line end byte (LF, CR or 0) at or after `from`, or the
// chunk's size. Looks at sixteen (or eight) bytes at a time: the text runs
// for kilobytes between line ends.
size_t findLineEnd(std::string_view chunk, size_t from) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= chunk.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk.data() + i));
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, zero));
        const int mask = _mm_movemask_epi8(ends);
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    auto hasZeroByte = [](uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    for (; i + 8 <= chunk.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, chunk.data() + i, sizeof word);
        if (hasZeroByte(word) || hasZeroByte(word ^ (ones * '\n')) ||
            hasZeroByte(word ^ (ones * '\r')))
            break;
    }
    for (; i < chunk.size(); ++i) {
        if (chunk[i] == '\n' || chunk[i] == '\r' || chunk[i] == '\0')
            return i;
    }
    return i;
}

// Adds a chunk; true once the ten lines are complete.
bool addChunk(TenLines& joined, std::string_view chunk) {
    size_t i = 0;
    const size_t size = chunk.size();
    if (joined.afterCr && size > 0) {
        joined.afterCr = false;
        if (chunk[0] == '\n')
            i = 1;
    }
    while (i < size) {
        size_t j = findLineEnd(chunk, i);
        joined.text.append(chunk.data() + i, j - i);
        if (j == size)
            return false;
        if (++joined.lines == kTextLines)
            return true;
        if (chunk[j] == '\r') {
            if (j + 1 == size)
                joined.afterCr = true;
            else if (chunk[j + 1] == '\n')
                ++j;
        }
        i = j + 1;
    }
    return false;
}

// Position counted from 1 of the first occurrence of `what`, 0 when absent.
int64_t findFrom1(std::string_view text, std::string_view what) {
    const size_t at = text.find(what);
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

// Bytes of `text` from position `from` (counted from 1), at most `count`.
std::string_view middle(std::string_view text, int64_t from, int64_t count) {
    const size_t start = static_cast<size_t>(from < 1 ? 0 : from - 1);
    if (count <= 0 || start >= text.size())
        return {};
    return text.substr(start, static_cast<size_t>(count));
}

// Fills `buffer` as far as the file goes; `failed` tells a read error from
// the end of the file.
size_t readUpTo(int fd, char* buffer, size_t size, bool& failed) {
    size_t total = 0;
    while (total < size) {
        const ssize_t n = ::read(fd, buffer + total, size - total);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        total += static_cast<size_t>(n);
    }
    return total;
}

// Cuts the summary and results blocks out of the joined lines and parses them.
ReplayBlocks blocksFromLines(std::string_view text) {
    ReplayBlocks blocks;
    const int64_t map = findFrom1(text, "{\"map");
    if (map > 0)
        text = text.substr(static_cast<size_t>(map - 1));

    // dateTime closes the summary: key, colon, space and a 19-byte quoted
    // value put the closing brace 32 bytes after the key's first byte.
    const int64_t dateTime = findFrom1(text, "dateTime");
    blocks.summary = parseJson(middle(text, 1, dateTime + 32));
    if (!blocks.summary) {
        blocks.kind = ReplayKind::NotReplay;
        return blocks;
    }

    const int64_t open = findFrom1(text, "[{");
    const int64_t close = findFrom1(text, "}}]");
    blocks.results = parseJson(middle(text, open, close - open + 3));
    // Without "[{" the cut starts at the summary itself, which parses as an
    // object: only an array is a results block.
    if (blocks.results && blocks.results->type != JsonType::Array)
        blocks.results.reset();
    blocks.kind = blocks.results ? ReplayKind::Finished : ReplayKind::Unfinished;
    return blocks;
}

std::string number(int32_t value) {
    return std::to_string(value);
}

std::string message(const ReplayContext& context, Text id) {
    return context.texts ? context.texts->text(id) : std::string("n/a");
}

std::string minutesAndSeconds(int32_t seconds) {
    if (seconds < 0)
        return "00.00";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d", static_cast<int>((seconds % 3600) / 60),
                  static_cast<int>(seconds % 60));
    return buffer;
}

std::string percentText(int32_t part, int32_t whole) {
    const int64_t percent = whole == 0 ? 0 : int64_t{part} * 100 / int64_t{whole};
    return std::to_string(percent) + " %";
}

// Every occurrence of `what` removed, scanning left to right.
std::string removeAll(std::string_view text, std::string_view what) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

int32_t wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The columns of a finished battle that the file alone decides, and the
// figures from which the others are made.
void fillResults(ReplayFacts& facts, const JsonValue& summary, const JsonValue& results) {
    auto& col = facts.record.columns;
    const JsonValue& r0 = jsonItem(results, 0);
    const JsonValue& r1 = jsonItem(results, 1);
    const JsonValue& r2 = jsonItem(results, 2);
    const std::string vid = number(playerVehicleId(summary));
    auto figure = [&](std::string_view key) { return jsonMember(r0, key).integer; };

    col[ColDuration] = minutesAndSeconds(figure("lifeTime"));
    facts.isWinner = figure("isWinner");
    col[ColAliveMark] = jsonMember(jsonMember(r1, vid), "isAlive").integer != 0 ? "+" : "-";
    col[ColFrags] = number(jsonMember(jsonMember(r2, vid), "frags").integer);

    const int32_t xp = figure("xp");
    int32_t factor = jsonMember(jsonMember(r0, "factors"), "dailyXPFactor10").integer / 10;
    if (factor == 0)
        factor = 1; // absent or below 10: no daily bonus
    if (factor == 1) {
        col[ColXpText] = number(xp);
        col[ColBaseXp] = number(xp);
    } else {
        col[ColXpText] = number(xp) + "(x" + number(factor) + ")";
        col[ColBaseXp] = number(wrap32(int64_t{xp} / factor));
    }
    col[ColFreeXp] = number(figure("freeXP"));
    col[ColXpPenalty] = number(figure("xpPenalty"));

    facts.credits = figure("credits");
    facts.repair = figure("repair");
    facts.shots = figure("shots");
    col[ColCredits] = number(facts.credits);
    col[ColCreditsPenalty] = number(figure("creditsPenalty"));
    col[ColRepair] = number(facts.repair);

    const int32_t damageDealt = figure("damageDealt");
    const int32_t potentialDealt = figure("potentialDamageDealt");
    col[ColDamageDealt] = number(damageDealt);
    col[ColPotentialDamageDealt] = number(potentialDealt);
    col[ColDamagePercent] = percentText(damageDealt, potentialDealt);
    col[ColDamageReceived] = number(figure("damageReceived"));
    col[ColPotentialDamageReceived] = number(figure("potentialDamageReceived"));

    const int32_t hits = figure("hits");
    col[ColShots] = number(facts.shots);
    col[ColHits] = number(hits);
    col[ColHitPercent] = percentText(hits, facts.shots);
    col[ColShotsReceived] = number(figure("shotsReceived"));
    col[ColHealth] = number(figure("health"));
    col[ColCapturePoints] = number(figure("capturePoints"));
    col[ColDroppedCapturePoints] = number(figure("droppedCapturePoints"));

    const int32_t killer = figure("killerID");
    if (killer != 0)
        col[ColKillerName] = jsonMember(jsonMember(r1, number(killer)), "name").text;
}

} // namespace

int32_t playerVehicleId(const JsonValue& summary) {
    const std::string_view player = jsonMember(summary, "playerName").text;
    int32_t id = 0;
    jsonMembers(jsonMember(summary, "vehicles"),
                [&](std::string_view key, const JsonValue& vehicle) {
                    if (jsonMember(vehicle, "name").text == player)
                        id = leadingInteger(key);
                });
    return id;
}

const char* replayKindName(ReplayKind kind) {
    switch (kind) {
    case ReplayKind::Finished:
        return "Finished";
    case ReplayKind::Unfinished:
        return "Unfinished";
    case ReplayKind::NotReplay:
        return "NotReplay";
    case ReplayKind::Unreadable:
        return "Unreadable";
    }
    return "Unreadable";
}

ReplayBlocks replayBlocksFromText(std::string_view afterFirstByte) {
    TenLines joined;
    addChunk(joined, afterFirstByte.substr(0, kMaxTextBytes));
    return blocksFromLines(joined.text);
}

ReplayBlocks readReplayBlocks(const std::string& path) {
    ReplayBlocks blocks;
    // Plain descriptor reads: a stream would add a buffer and a stat per file.
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never
    // come; pipes and devices are no replays and are never read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return blocks; // Unreadable
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return blocks;
    }

    // The blocks of a replay usually end within its first 16 KiB; larger
    // chunks are read only when the ten lines go on.
    char first[kFirstChunk];
    bool failed = false;
    size_t got = readUpTo(fd, first, sizeof first, failed);
    if (got == 0 && failed) {
        // Opened but not readable (a folder, a device error): no row.
        ::close(fd);
        return blocks;
    }
    if (got == 0 || static_cast<unsigned char>(first[0]) != kReplayFirstByte) {
        ::close(fd);
        blocks.kind = ReplayKind::NotReplay;
        return blocks;
    }

    TenLines joined;
    joined.text.reserve(sizeof first);
    size_t total = got - 1;
    bool complete = addChunk(joined, std::string_view(first + 1, got - 1));
    std::vector<char> buffer;
    while (!complete && !failed && total < kMaxTextBytes) {
        buffer.resize(kReadChunk);
        got = readUpTo(fd, buffer.data(), std::min(buffer.size(), kMaxTextBytes - total), failed);
        if (got == 0)
            break;
        total += got;
        complete = addChunk(joined, std::string_view(buffer.data(), got));
    }
    ::close(fd);
    return blocksFromLines(joined.text);
}

VehicleCode splitPlayerVehicle(std::string_view playerVehicle) {
    VehicleCode code;
    const size_t dash = playerVehicle.find('-');
    if (dash != std::string_view::npos)
        code.nation = playerVehicle.substr(0, dash);
    code.vehicle = removeAll(playerVehicle, code.nation + "-");
    return code;
}

ReplayFacts readReplayFacts(const std::string& path) {
    ReplayFacts facts;
    ReplayBlocks blocks = readReplayBlocks(path);
    facts.kind = blocks.kind;
    if (blocks.kind == ReplayKind::Unreadable)
        return facts;

    auto& col = facts.record.columns;
    col[ColFilePath] = path;
    if (blocks.kind == ReplayKind::NotReplay)
        return facts;

    const JsonValue& s = *blocks.summary;
    col[ColDateTime] = jsonMember(s, "dateTime").text;
    col[ColPlayerName] = jsonMember(s, "playerName").text;
    facts.mapCode = jsonMember(s, "mapName").text;
    facts.battleTypeCode = jsonMember(s, "gameplayType").text;
    if (facts.battleTypeCode.empty())
        facts.battleTypeCode = jsonMember(s, "gameplayID").text;
    VehicleCode code = splitPlayerVehicle(jsonMember(s, "playerVehicle").text);
    facts.nationCode = std::move(code.nation);
    facts.vehicleCode = std::move(code.vehicle);
    if (blocks.kind == ReplayKind::Finished)
        fillResults(facts, s, *blocks.results);
    return facts;
}

ReplaySummary replaySummaryFromFacts(ReplayFacts facts, ReplayContext& context) {
    ReplaySummary summary;
    summary.kind = facts.kind;
    summary.record = std::move(facts.record);
    auto& col = summary.record.columns;
    switch (facts.kind) {
    case ReplayKind::Unreadable:
        return summary;
    case ReplayKind::NotReplay:
        col[ColDateTime] = message(context, Text::NotReplay);
        return summary;
    case ReplayKind::Unfinished:
    case ReplayKind::Finished:
        break;
    }

    KeyFileCache localCache;
    KeyFileCache& cache = context.cache ? *context.cache : localCache;
    // The four names come from one reading of the language file, a code
    // without a name standing for itself (as displayName does).
    const KeyFileCache::Entry& language = cachedKeyFileEntry(cache, context.languagePath);
    auto name = [&](std::string_view group, const std::string& code) {
        return keyFileLookup(language.file, language.index, group, code, code);
    };
    col[ColMapTitle] = name("mapnames", facts.mapCode);
    std::string battleTitle = name("gameplayIDs", facts.battleTypeCode);
    col[ColNationTitle] = name("nations", facts.nationCode);
    col[ColVehicleTitle] = name("vehicles", facts.vehicleCode);

    if (facts.kind == ReplayKind::Unfinished) {
        const std::string placeholder = message(context, Text::Unfinished);
        for (int c : {ColDuration, ColResultText, ColAliveMark, ColFrags, ColXpText})
            col[c] = placeholder;
        return summary;
    }
    col[ColBattleType] = std::move(battleTitle);
    switch (facts.isWinner) {
    case 1:
        col[ColResultText] = message(context, Text::Victory);
        summary.result = BattleResult::Victory;
        break;
    case -1:
        col[ColResultText] = message(context, Text::Defeat);
        summary.result = BattleResult::Defeat;
        break;
    case 0:
        col[ColResultText] = message(context, Text::Draw);
        summary.result = BattleResult::Draw;
        break;
    default:
        col[ColResultText] = number(facts.isWinner);
        break;
    }
    const int32_t price =
        leadingInteger(readShellPrice(cache, context.settingsPath, facts.vehicleCode));
    const int32_t ammoCost = wrap32(int64_t{facts.shots} * price);
    col[ColAmmoCost] = number(ammoCost);
    col[ColNetCredits] = number(wrap32(int64_t{facts.credits} - facts.repair - ammoCost));
    return summary;
}

ReplaySummary readReplaySummary(const std::string& path, ReplayContext& context) {
    return replaySummaryFromFacts(readReplayFacts(path), context);
}
