// The catalogue list at 100,000 rows: fill, header sorts, one filter rebuild
// and the resident memory, on the offscreen platform.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/cataloguelist.h"
#include "app/filterbar.h"
#include "base/language.h"
#include "cli/demo.h"
#include "replay/replayfile.h"

namespace {

constexpr int kRows = 100000;

const LanguageTable& texts() {
    static const LanguageTable table = [] {
        LanguageTable t;
        for (int n = 1; n <= kLanguageTextCount; ++n)
            t.texts[static_cast<size_t>(n)] = "Text " + std::to_string(n);
        return t;
    }();
    return table;
}

std::string twoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

// A few demo replays, read once.
const std::vector<ReplaySummary>& demoRows() {
    static const std::vector<ReplaySummary> rows = [] {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/replays/";
        const DemoFolderResult demo = writeDemoFolder(folder, 24, 11);
        ReplayContext context;
        context.texts = &texts();
        context.languagePath = dir.path().toStdString() + "/none.lng";
        context.settingsPath = dir.path().toStdString() + "/Settings.ini";
        std::vector<ReplaySummary> read;
        for (const DemoFile& file : demo.replays) {
            ReplaySummary summary = readReplaySummary(file.path, context);
            if (summary.kind != ReplayKind::Unreadable)
                read.push_back(std::move(summary));
        }
        if (read.empty())
            std::abort();
        return read;
    }();
    return rows;
}

// 100,000 rows from the demo replays, varied so that every sorted column has
// many distinct values. Made anew each time: the list takes them over.
std::vector<ReplaySummary> makeRows() {
    const std::vector<ReplaySummary>& read = demoRows();
    const std::string folder = "/home/user/replays/";
    std::vector<ReplaySummary> out;
    out.reserve(kRows);
    uint32_t random = 12345;
    for (int i = 0; i < kRows; ++i) {
        random = random * 1103515245u + 12345u;
        ReplaySummary row = read[static_cast<size_t>(i) % read.size()];
        auto& c = row.record.columns;
        const int day = static_cast<int>(random >> 8) % 28 + 1;
        const int month = static_cast<int>(random >> 13) % 12 + 1;
        const int year = 2015 + static_cast<int>(random >> 17) % 10;
        c[ColDateTime] = twoDigits(day) + "." + twoDigits(month) + "." + std::to_string(year) +
                         " " + twoDigits(i / 3600 % 24) + ":" + twoDigits(i / 60 % 60) + ":" +
                         twoDigits(i % 60);
        c[ColXpText] = std::to_string(random % 3000) + ((random & 1) ? "(x2)" : "");
        c[ColMapTitle] = c[ColMapTitle] + " " + std::to_string(random % 977);
        c[ColFilePath] = folder + "sub/" + std::to_string(i) + ".krvreplay";
        out.push_back(std::move(row));
    }
    return out;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

struct ShownList {
    CatalogueList list{CatalogueKind::Replays, texts()};
    ShownList() {
        list.resize(845, 490);
        list.show();
        list.setRows(makeRows());
        QApplication::processEvents();
    }
};

void BM_Fill(benchmark::State& state) {
    CatalogueList list(CatalogueKind::Replays, texts());
    list.resize(845, 490);
    list.show();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ReplaySummary> rows = makeRows();
        list.clear();
        state.ResumeTiming();
        list.setRows(std::move(rows));
        QApplication::processEvents();
    }
    // Runs first: what the process holds is the list and Qt.
    state.counters["rows"] = list.rowCount();
    state.counters["rss_MiB"] = static_cast<double>(residentKiB()) / 1024.0;
}

// Each run sorts the other way, so no run meets rows already in order.
void sortBench(benchmark::State& state, int column, bool selectAll = false) {
    ShownList shown;
    if (selectAll)
        shown.list.view()->selectAll();
    else
        shown.list.selectRows({1, 500, 70000});
    int direction = 1;
    for (auto _ : state) {
        shown.list.sortNow(column, direction);
        QApplication::processEvents();
        direction = -direction;
    }
}

void BM_SortText(benchmark::State& state) {
    sortBench(state, ColMapTitle);
}
void BM_SortInteger(benchmark::State& state) {
    sortBench(state, ColXpText);
}
void BM_SortDate(benchmark::State& state) {
    sortBench(state, ColDateTime);
}
// Every row selected: the selection is carried through the sort row by row.
void BM_SortIntegerAllSelected(benchmark::State& state) {
    sortBench(state, ColXpText, true);
}

// One rebuild from the snapshot, as after a pause in typing; runs alternate
// between a prefix that keeps about a tenth of the rows and an empty box.
void BM_FilterRebuild(benchmark::State& state) {
    ShownList shown;
    shown.list.setFilterOn(true);
    auto* header = static_cast<FilterHeader*>(shown.list.view()->horizontalHeader());
    bool narrow = true;
    for (auto _ : state) {
        // A hidden column is sized to its content by every rebuild.
        state.PauseTiming();
        shown.list.setColumnWidth(ColVehicleTitle, 0);
        state.ResumeTiming();
        emit header->filterEdited(ColXpText, narrow ? QStringLiteral("1") : QString());
        QApplication::processEvents();
        narrow = !narrow;
    }
}

} // namespace

BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SortInteger)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SortDate)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SortIntegerAllSelected)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_FilterRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);
