// The statistics window opened over a list of 100,000 rows, until it is
// painted, on the offscreen platform.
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

void BM_OpenStatisticsWindow(benchmark::State& state) {
    CatalogueList list(CatalogueKind::Replays, texts());
    list.setRows(statisticsRows());
    NoPlatform platform;
    for (auto _ : state) {
        auto* window = new StatisticsWindow(list, texts(), platform);
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->statistics().total.battles);
        state.PauseTiming();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = list.rowCount();
}

// A filter change while the window is open: the list rebuilds, the window
// counts again and redraws.
void BM_RefreshStatisticsWindow(benchmark::State& state) {
    CatalogueList list(CatalogueKind::Replays, texts());
    list.setRows(statisticsRows());
    NoPlatform platform;
    StatisticsWindow window(list, texts(), platform);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.refresh();
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_OpenStatisticsWindow)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RefreshStatisticsWindow)->Unit(benchmark::kMillisecond)->Iterations(8);
