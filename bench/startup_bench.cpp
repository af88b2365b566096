// The program's start-up, from reading Settings.ini to the main window shown,
// over a replays folder of 10,000 demo replays and a favourites folder of 40;
// and the same over two empty folders, for the fixed cost of the window. The
// page cache is warm after the first run.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include "app/cataloguelist.h"
#include "app/mainwindow.h"
#include "cli/demo.h"
#include "platform/desktopplatform.h"

namespace {

// The scans run off the interface thread: served until their rows are in.
void scanAndShow(MainWindow& window) {
    window.scanAndShow();
    while (window.isScanning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

constexpr int kReplays = 10000;
constexpr int kFavourites = 40;

std::string g_root;

bool writeSettings(const std::string& folder, const std::string& replays,
                   const std::string& favourites) {
    std::ofstream out(folder + "/Settings.ini", std::ios::binary);
    out << "[filepath]\r\nLang = eng.lng\r\npath_repl = " << replays
        << "\r\npath_izbr = " << favourites << "\r\n";
    return static_cast<bool>(out);
}

bool prepare() {
    char pattern[] = "/tmp/vv_startup_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_root = pattern;
    for (const char* work : {"/full", "/empty"}) {
        if (!QDir().mkpath(QString::fromStdString(g_root + work)))
            return false;
        if (!QFile::copy(QStringLiteral(VV_SOURCE_DIR "/lang/eng.lng"),
                         QString::fromStdString(g_root + work + "/eng.lng")))
            return false;
    }
    if (!writeDemoFolder(g_root + "/replays/", kReplays, 2024).ok ||
        !writeDemoFolder(g_root + "/favourites/", kFavourites, 7).ok)
        return false;
    QDir().mkpath(QString::fromStdString(g_root + "/none1"));
    QDir().mkpath(QString::fromStdString(g_root + "/none2"));
    return writeSettings(g_root + "/full", g_root + "/replays/", g_root + "/favourites/") &&
           writeSettings(g_root + "/empty", g_root + "/none1/", g_root + "/none2/");
}

void startUp(benchmark::State& state, const char* work, int rows) {
    if (!QDir::setCurrent(QString::fromStdString(g_root + work))) {
        state.SkipWithError("no working folder");
        return;
    }
    DesktopPlatform platform;
    for (auto _ : state) {
        MainWindow window(platform);
        scanAndShow(window);
        QApplication::processEvents();
        if (window.list(CatalogueKind::Replays).rowCount() != rows) {
            state.SkipWithError("unexpected row count");
            break;
        }
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_StartUp10000(benchmark::State& state) {
    startUp(state, "/full", kReplays);
}
void BM_StartUpEmpty(benchmark::State& state) {
    startUp(state, "/empty", 0);
}

// The empty start runs first so its memory figure is not the large one's.
BENCHMARK(BM_StartUpEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartUp10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        std::fprintf(stderr, "cannot write the demo folders under /tmp\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(QString::fromStdString(g_root)).removeRecursively();
    return 0;
}
