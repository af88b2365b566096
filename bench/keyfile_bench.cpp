// A Settings.ini at the size limit, read as the key-file cache reads it at
// start: parsed and indexed. "held" is what the parsed copy and its index keep
// on the heap, the file's own bytes included.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "base/keyfile.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Short key lines in one group up to `limit` bytes, the shape of a price list
// that grew without bound; with the byte order mark, as a language file.
// Keys are veh0000000, veh0000001 and on.
std::string settingsOfSize(size_t limit, bool bom) {
    std::string bytes = bom ? "\xEF\xBB\xBF" : "";
    bytes += "[filepath]\r\nLang = eng.lng\r\n[cenasnaryda]\r\n";
    char line[32];
    for (int n = 0;; ++n) {
        const int size = std::snprintf(line, sizeof line, "veh%07d = %d\r\n", n, n % 900);
        if (bytes.size() + static_cast<size_t>(size) > limit)
            break;
        bytes.append(line, static_cast<size_t>(size));
    }
    return bytes;
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_ParseAndIndex(benchmark::State& state) {
    const std::string bytes = settingsOfSize(kMaxKeyFileBytes, state.range(0) != 0);
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        KeyFile file;
        keyFileParse(file, bytes);
        const KeyFileIndex index = keyFileIndex(file);
        held = heapInUse() - before;
        benchmark::DoNotOptimize(keyFileLookup(file, index, "cenasnaryda", "veh0000001", ""));
    }
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / kMiB;
    state.counters["held_MiB"] = static_cast<double>(held) / kMiB;
    state.counters["held_per_file_byte"] =
        static_cast<double>(held) / static_cast<double>(bytes.size());
}

// What a scan pays per row: the price of one vehicle, in a file of the size
// of a language file and in one at the limit.
void BM_IndexedLookup(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    KeyFile file;
    keyFileParse(file, settingsOfSize(size, false));
    const KeyFileIndex index = keyFileIndex(file);
    const size_t keys = file.lines.size() - 3;
    size_t n = 0;
    for (auto _ : state) {
        char key[32];
        std::snprintf(key, sizeof key, "VEH%07zu", n);
        n = (n + 7919) % keys;
        benchmark::DoNotOptimize(keyFileLookup(file, index, "CenasNaryda", key, "0"));
    }
    state.counters["keys"] = static_cast<double>(keys);
}

} // namespace

BENCHMARK(BM_ParseAndIndex)->ArgName("bom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedLookup)->ArgName("bytes")->Arg(10000)->Arg(kMaxKeyFileBytes);

BENCHMARK_MAIN();
