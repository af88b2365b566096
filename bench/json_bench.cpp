/*
 * Measures the JSON parser on a replay's summary and results blocks built in code, the cutting of
 * both blocks out of a replay's raw text, and how much heap a parse needs at its peak. Plain and
 * array new and delete are replaced globally, so those allocations go through heap::take and
 * heap::give, which keep a running byte count and its high-water mark. parseMemory resets that
 * mark before each parse and reads it afterwards. The block builders run once per benchmark,
 * outside the timed loop.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "replay/json.h"
#include "replay/replayfile.h"

// Heap bytes in use and their peak, for the memory figures below. Every block
// carries its size in front of it.
namespace heap {
// Bytes handed out through the replaced operators, not counting the headers.
std::atomic<size_t> inUse{0};
// High-water mark of inUse: take only raises it, and parseMemory resets it from outside.
std::atomic<size_t> peak{0};
// The header is as large as the strictest fundamental alignment, so the pointer past it keeps
// malloc's alignment; where max_align_t aligns to 16, each block costs 16 extra bytes.
constexpr size_t kHeader = alignof(std::max_align_t);

void* take(size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    // inUse += size returns the new total atomically, so now is the total just after this thread's
    // own add.
    const size_t now = inUse += size;
    size_t seen = peak.load();
    // On failure compare_exchange_weak reloads seen, so the loop retries until peak is at least
    // now; a spurious weak failure only repeats the test.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block + kHeader;
}

void give(void* pointer) {
    // Deleting null must do nothing, and there is no header to read.
    if (!pointer)
        return;
    // Steps back over the header to the block malloc returned and the size stored there.
    char* block = static_cast<char*>(pointer) - kHeader;
    inUse -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}
} // namespace heap

void* operator new(size_t size) {
    return heap::take(size);
}
void* operator new[](size_t size) {
    return heap::take(size);
}
void operator delete(void* pointer) noexcept {
    heap::give(pointer);
}
void operator delete[](void* pointer) noexcept {
    heap::give(pointer);
}
// The sized forms ignore the size passed in and read the stored one, so every form subtracts the
// same amount.
void operator delete(void* pointer, size_t) noexcept {
    heap::give(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    heap::give(pointer);
}

namespace {

// Shared by both builders, so the summary and the results name the same vehicle ids.
constexpr int kVehicles = 30;

// Ids are 37 apart: i = 0 gives 4823000 and i = 2 gives 4823074.
std::string vehicleId(int i) {
    return std::to_string(4823000 + i * 37);
}

// A summary block as a replay carries it: map, player and 30 vehicles.
std::string summaryBlock() {
    std::string text =
        "{\"mapName\": \"05_prohorovka\", \"clientVersionFromExe\": \"0, 7, 4, 0\", "
        "\"regionCode\": \"RU\", \"playerID\": 1843201, \"serverName\": \"RU2\", "
        "\"gameplayID\": \"standoff\", \"battleType\": 1, \"playerName\": \"Player_07\", "
        "\"playerVehicle\": \"merova-MR-07-85\", \"vehicles\": {";
    // The first entry has no leading comma, so the object stays valid JSON; team alternates 1 and
    // 2, and clanAbbrev cycles CLAN0 to CLAN6.
    for (int i = 0; i < kVehicles; ++i) {
        text += (i ? ", \"" : "\"") + vehicleId(i) + "\": {\"vehicleType\": \"germany:Pz_IV_" +
                std::to_string(i) + "\", \"name\": \"Player_" + std::to_string(i) +
                "\", \"clanAbbrev\": \"CLAN" + std::to_string(i % 7) +
                "\", \"team\": " + std::to_string(1 + i % 2) +
                ", \"isAlive\": true, \"isTeamKiller\": false}";
    }
    return text + "}, \"dateTime\": \"12.03.2014 18:22:04\"}";
}

// A results block: the player's 30 figures, then 30 vehicles' fates and 30
// vehicles' figures.
std::string resultsBlock() {
    static const char* const figures[] = {
        "lifeTime",
        "isWinner",
        "xp",
        "freeXP",
        "xpPenalty",
        "credits",
        "creditsPenalty",
        "repair",
        "shots",
        "damageDealt",
        "potentialDamageDealt",
        "damageReceived",
        "potentialDamageReceived",
        "hits",
        "shotsReceived",
        "health",
        "capturePoints",
        "droppedCapturePoints",
        "killerID",
        "spotted",
        "damaged",
        "kills",
        "tkills",
        "he_hits",
        "pierced",
        "mileage",
        "eventCredits",
        "eventXP",
    };
    // An array of three objects: the player's figures, each vehicle's fate and each vehicle's
    // figures, the last two keyed by vehicleId.
    std::string text = "[{";
    int n = 0;
    for (const char* name : figures) {
        // The first operand is wrapped in std::string because adding two char pointers does not
        // compile; values follow n * 137 % 5000, so n = 3 gives 411.
        text += std::string(n ? ", \"" : "\"") + name + "\": " + std::to_string(n * 137 % 5000);
        ++n;
    }
    text += ", \"achievements\": [12, 37, 41], \"factors\": {\"dailyXPFactor10\": 20, "
            "\"premiumXPFactor10\": 15}}, {";
    for (int i = 0; i < kVehicles; ++i) {
        // isAlive comes from to_string of a bool, so it is written as 1 or 0; every third vehicle,
        // from i = 0, gets 0.
        text += (i ? ", \"" : "\"") + vehicleId(i) + "\": {\"name\": \"Player_" +
                std::to_string(i) + "\", \"isAlive\": " + std::to_string(i % 3 != 0) +
                ", \"isTeamKiller\": false, \"clanAbbrev\": \"CLAN" + std::to_string(i % 7) +
                "\", \"team\": " + std::to_string(1 + i % 2) + ", \"vehicleType\": \"merova:T-" +
                std::to_string(i) + "\"}";
    }
    text += "}, {";
    for (int i = 0; i < kVehicles; ++i) {
        // Each killerID is the next vehicle's id, so i = 29 names vehicleId(30), 4824110, which is
        // not one of the keys.
        text += (i ? ", \"" : "\"") + vehicleId(i) +
                "\": {\"spotted\": 2, \"damageAssisted\": 340, \"killerID\": " + vehicleId(i + 1) +
                ", \"damageReceived\": 1200, \"shots\": 14, \"hits\": 11, \"he_hits\": 0, "
                "\"pierced\": 9, \"damageDealt\": 1875, \"frags\": " +
                std::to_string(i % 4) +
                ", \"lifeTime\": 412.5, \"xp\": 654, \"credits\": 31200, "
                "\"achievements\": [], \"team\": " +
                std::to_string(1 + i % 2) + "}";
    }
    return text + "}]";
}

void parseBlock(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        JsonDocument root = parseJson(text);
        // Keeps the parse from being dropped as unused; the document is freed at the end of each
        // pass, so its teardown is timed too.
        benchmark::DoNotOptimize(root.get());
    }
    // Bytes per pass give a throughput figure, and the bytes counter records the block's size
    // beside it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseSummary(benchmark::State& state) {
    parseBlock(state, summaryBlock());
}
void BM_ParseResults(benchmark::State& state) {
    parseBlock(state, resultsBlock());
}

// Both blocks cut out of a replay's text and parsed, as a scan does per file.
void BM_ReplayBlocksFromText(benchmark::State& state) {
    // Fixed leading bytes and three zero bytes, then the summary block, four separator bytes, the
    // results block and 2000 zero bytes of tail.
    std::string text = "\x32\x34\x11\x12\x02";
    // The separator gets an explicit length because its embedded zeros would otherwise end the
    // literal after two bytes.
    text += std::string(3, '\0') + summaryBlock() + std::string("\x10\x04\0\0", 4) +
            resultsBlock() + std::string(2000, '\0');
    for (auto _ : state) {
        ReplayBlocks blocks = replayBlocksFromText(text);
        benchmark::DoNotOptimize(blocks.results.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// The heap a parse takes at its peak, per byte of text: a results block as
// replays carry it, and the largest block a replay may hold (16 MiB) made of
// one array of 8 million one-digit numbers, the worst case per text byte.
void parseMemory(benchmark::State& state, const std::string& text) {
    size_t peak = 0;
    bool parsed = false;
    for (auto _ : state) {
        // Resetting peak to the current total makes the mark follow only this parse, and
        // subtracting before leaves the bytes the parse added.
        const size_t before = heap::inUse.load();
        heap::peak = before;
        {
            // The inner scope frees the document before the next pass reads before, so one pass's
            // tree never enters the next pass's baseline.
            JsonDocument root = parseJson(text);
            parsed = root != nullptr;
            benchmark::DoNotOptimize(root.get());
        }
        // Keeps the largest figure over all passes.
        peak = std::max(peak, heap::peak.load() - before);
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_text_byte"] =
        static_cast<double>(peak) / static_cast<double>(text.size());
    // Shows whether the last parse gave a non-null document, so a failed parse is not mistaken for
    // a small peak.
    state.counters["parsed"] = parsed ? 1 : 0;
}

void BM_ParseMemoryResults(benchmark::State& state) {
    parseMemory(state, resultsBlock());
}

void BM_ParseMemoryNumberArray(benchmark::State& state) {
    std::string text = "[";
    // Reserving the full size avoids repeated growth while building. The text is complete before
    // parseMemory takes its baseline, so building is not counted.
    text.reserve(size_t{16} << 20);
    // Appends "0," until only two bytes remain for the closing "0]", about 8 million elements.
    while (text.size() + 2 < (size_t{16} << 20))
        text += "0,";
    text += "0]";
    parseMemory(state, text);
}

} // namespace

BENCHMARK(BM_ParseMemoryResults);
// One pass only, reported in milliseconds.
BENCHMARK(BM_ParseMemoryNumberArray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSummary);
BENCHMARK(BM_ParseResults);
BENCHMARK(BM_ReplayBlocksFromText);

BENCHMARK_MAIN();
