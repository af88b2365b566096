// The statistics of a 100,000-row list, as the statistics window asks for
// them after every change of the list.
#include <vector>

#include <benchmark/benchmark.h>

#include "base/calendar.h"
#include "bench/statisticsrows.h"
#include "catalogue/statistics.h"

namespace {

// After the last day of the rows.
const int32_t kToday = *battleDay("01.01.2026");

void BM_ComputeStatistics(benchmark::State& state) {
    const std::vector<ReplaySummary> rows = statisticsRows();
    for (auto _ : state) {
        // The window gathers the row pointers each time too.
        std::vector<const ReplaySummary*> pointers;
        pointers.reserve(rows.size());
        for (const ReplaySummary& row : rows)
            pointers.push_back(&row);
        const BattleStatistics stats = computeStatistics(pointers, kToday);
        benchmark::DoNotOptimize(stats.total.battles);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

} // namespace

BENCHMARK(BM_ComputeStatistics)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
