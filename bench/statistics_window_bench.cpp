// The statistics window opened over a list of 100,000 rows, until it is
// painted, on the offscreen platform; the argument 1 adds one battle dated
// 31.12.9999, which must cost no more than any other. windowMiB is what the
// first window opened added to the resident memory; maxRssMiB is the
// process's peak, so compare it between runs of one case each
// (--benchmark_filter=Open.*/0, then Open.*/1).
#include <algorithm>
#include <fstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "app/cataloguelist.h"
#include "app/statisticswindow.h"
#include "base/language.h"
#include "bench/statisticsrows.h"
#include "platform/platform.h"

namespace {

// The window asks for nothing while it opens.
class NoPlatform : public Platform {
public:
    std::optional<std::string> chooseFolder(QWidget*, const QString&, const std::string&) override {
        return {};
    }
    std::optional<std::string> chooseSaveFile(QWidget*, const QString&, const QString&,
                                              const std::string&) override {
        return {};
    }
    void showMessage(QWidget*, Icon, const QString&, const QString&) override {}
    bool askYesNo(QWidget*, Icon, const QString&, const QString&) override { return false; }
    QAction* execMenu(QMenu&, const QPoint&) override { return nullptr; }
    bool openFile(const std::string&) override { return false; }
    bool openWebPage(const std::string&) override { return false; }
};

const LanguageTable& texts() {
    static const LanguageTable table = loadLanguageTable(VV_SOURCE_DIR "/lang/eng.lng");
    return table;
}

std::vector<ReplaySummary> rows(bool farDate) {
    std::vector<ReplaySummary> rows = statisticsRows();
    if (farDate) {
        const auto finished = std::find_if(rows.begin(), rows.end(), [](const ReplaySummary& row) {
            return row.kind == ReplayKind::Finished;
        });
        ReplaySummary far = *finished;
        far.record.columns[ColDateTime] = "31.12.9999 23:59:59";
        rows.push_back(std::move(far));
    }
    return rows;
}

double residentMiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void countMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpenStatisticsWindow(benchmark::State& state) {
    CatalogueList list(CatalogueKind::Replays, texts());
    list.setRows(rows(state.range(0) != 0));
    NoPlatform platform;
    const double before = residentMiB();
    double windowMiB = -1;
    for (auto _ : state) {
        auto* window = new StatisticsWindow(list, texts(), platform);
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->statistics().total.battles);
        state.PauseTiming();
        if (windowMiB < 0)
            windowMiB = residentMiB() - before;
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = list.rowCount();
    state.counters["windowMiB"] = windowMiB;
    countMemory(state);
}

// A filter change while the window is open: the list rebuilds, the window
// counts again and redraws.
void BM_RefreshStatisticsWindow(benchmark::State& state) {
    CatalogueList list(CatalogueKind::Replays, texts());
    list.setRows(rows(state.range(0) != 0));
    NoPlatform platform;
    StatisticsWindow window(list, texts(), platform);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.refresh();
        QApplication::processEvents();
    }
    countMemory(state);
}

} // namespace

BENCHMARK(BM_OpenStatisticsWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RefreshStatisticsWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
