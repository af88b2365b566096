// The catalogue scan of a large replays folder against a floor: opening each
// replay, reading its first 64 KiB and closing it. Both run over the same
// 10,000 demo replays with the page cache warm.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "catalogue/scan.h"
#include "cli/demo.h"
#include "replay/replayfile.h"

namespace {

// Replays written once and walked by both benchmarks.
constexpr int kReplays = 10000;
// Bytes readHead takes per file, both in the floor benchmark and in the warm-up.
constexpr size_t kBaselineBytes = size_t{64} * 1024;

// Paths shared by prepare, both benchmarks and main; prepare fills it before any benchmark runs.
struct Corpus {
    std::string root;
    std::vector<std::string> replays;
    std::string languagePath;
    std::string settingsPath;
};

// A function-local static, built on first call and kept until exit, so main can still delete root
// after the runs.
Corpus& corpus() {
    static Corpus instance;
    return instance;
}

bool prepare() {
    Corpus& c = corpus();
    char pattern[] = "/tmp/vv_scan_bench_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the folder it made.
    if (!mkdtemp(pattern))
        return false;
    c.root = pattern;
    const DemoFolderResult demo = writeDemoFolder(c.root + "/replays", kReplays, 2024);
    if (!demo.ok)
        return false;
    // The floor reads exactly the files the demo writer reports, so both benchmarks touch the same
    // replays.
    for (const DemoFile& file : demo.replays)
        c.replays.push_back(file.path);
    c.languagePath = std::string(VV_SOURCE_DIR) + "/lang/eng.lng";
    c.settingsPath = c.root + "/Settings.ini";
    // A minimal Settings.ini beside the replays, with a language entry and a small price section
    // for the scan's context.
    std::ofstream(c.settingsPath) << "[filepath]\r\nLang = eng.lng\r\n[cenasnaryda]\r\n"
                                     "VA05_Thessik = 14\r\nKH08_Grenzak = 32\r\n";
    return true;
}

// Returns the bytes read, at most buffer.size(), and 0 when the file cannot be opened.
size_t readHead(const std::string& path, std::vector<char>& buffer) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    // read may return fewer bytes than asked, so it loops; 0 at end of file or -1 on error stops
    // it with what it has so far.
    while (total < buffer.size()) {
        const ssize_t n = read(fd, buffer.data() + total, buffer.size() - total);
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

void BM_OpenRead64KiB(benchmark::State& state) {
    const Corpus& c = corpus();
    std::vector<char> buffer(kBaselineBytes);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& path : c.replays)
            bytes += readHead(path, buffer);
        benchmark::DoNotOptimize(bytes);
    }
    // Items are the files opened per pass, so the rate is files per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.replays.size()));
}

void BM_ScanCatalogue(benchmark::State& state) {
    const Corpus& c = corpus();
    // The table, cache and context are built once and only scanCatalogue is timed, so whatever the
    // cache fills carries over between passes.
    LanguageTable texts = loadLanguageTable(c.languagePath);
    KeyFileCache cache;
    ReplayContext context;
    context.texts = &texts;
    context.languagePath = c.languagePath;
    context.settingsPath = c.settingsPath;
    context.cache = &cache;
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<ReplaySummary> list = scanCatalogue(c.root + "/replays", context, {});
        rows = list.size();
        benchmark::DoNotOptimize(rows);
    }
    // Rows from the last pass; set against the items figure, it shows whether every replay became
    // a row.
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.replays.size()));
}

BENCHMARK(BM_OpenRead64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the run with status 1 before any folder is written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!prepare()) {
        std::fprintf(stderr, "could not write the demo replays\n");
        return 1;
    }
    // Warm the page cache before the first measurement.
    std::vector<char> buffer(kBaselineBytes);
    for (const std::string& path : corpus().replays)
        readHead(path, buffer);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form stores a failure in ignored instead of throwing, so trouble with cleanup
    // never changes the exit status.
    std::filesystem::remove_all(corpus().root, ignored);
    return 0;
}
