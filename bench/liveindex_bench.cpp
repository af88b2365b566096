// The live library at scale: start-up to the shown window over 100,000 demo
// replays with a warm index, against the same start with no usable index
// (every file read, as before the index) and with a missing index (every file
// read and the index written); 20,000 replays with an index after the page
// cache is dropped; the time from a replay's last write to its row; and the
// memory of 100,000 rows.
//
// Runs take minutes: the folder is written once (about 100,000 files).
// VV_BENCH_REPLAYS and VV_BENCH_COLD_REPLAYS change the two counts.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>

#include "app/cataloguelist.h"
#include "app/mainwindow.h"
#include "catalogue/scanindex.h"
#include "cli/demo.h"
#include "platform/desktopplatform.h"

namespace {

// The scans run off the interface thread: served until their rows are in.
void scanAndShow(MainWindow& window) {
    window.scanAndShow();
    while (window.isScanning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int g_replays = 100000;
int g_coldReplays = 20000;
std::string g_root;

int envCount(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

bool writeSettings(const std::string& work, const std::string& replays) {
    QDir().mkpath(QString::fromStdString(work));
    QFile::copy(QStringLiteral(VV_SOURCE_DIR "/lang/eng.lng"),
                QString::fromStdString(work + "/eng.lng"));
    std::ofstream out(work + "/Settings.ini", std::ios::binary);
    out << "[filepath]\r\nLang = eng.lng\r\npath_repl = " << replays << "\r\npath_izbr = " << g_root
        << "/favourites/\r\n";
    return static_cast<bool>(out);
}

// Old enough for the index to keep every file (it skips files written in
// the last two seconds).
void ageFiles(const std::string& folder) {
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
    while (it.hasNext())
        utimensat(AT_FDCWD, it.next().toLocal8Bit().constData(), old, 0);
}

bool prepare() {
    char pattern[] = "/tmp/vv_liveindex_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    g_root = pattern;
    QDir().mkpath(QString::fromStdString(g_root + "/favourites"));
    std::fprintf(stderr, "writing %d + %d demo replays...\n", g_replays, g_coldReplays);
    if (!writeDemoFolder(g_root + "/big/", g_replays, 2024).ok ||
        !writeDemoFolder(g_root + "/cold/", g_coldReplays, 2025).ok)
        return false;
    ageFiles(g_root + "/big/");
    ageFiles(g_root + "/cold/");
    // "warm" and "missing" share the big folder; "none" cannot keep an index
    // (a folder stands where its file would be).
    for (const char* work : {"/warm", "/missing", "/none"})
        writeSettings(g_root + work, g_root + "/big/");
    writeSettings(g_root + "/coldwork", g_root + "/cold/");
    writeSettings(g_root + "/watch", g_root + "/favourites/");
    return QDir().mkpath(QString::fromStdString(g_root + "/none/" + kScanIndexFile));
}

// Heap bytes in use: what the rows and the window hold, whatever the
// allocator kept from earlier runs. Large blocks (a vector of 100,000 rows)
// are mapped apart from the heap and counted too.
long heapKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Evicts the pages of every file below `folder` (and the index) from the
// page cache: the whole cache when the system lets us, else file by file.
bool g_droppedWhole = false;
void dropPageCache(const std::string& folder, const std::string& index) {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    g_droppedWhole = static_cast<bool>(drop);
    if (g_droppedWhole)
        return;
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    auto evict = [](const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    };
    while (it.hasNext())
        evict(it.next().toLocal8Bit().constData());
    for (const char* suffix : {"", "-wal", "-shm"})
        evict((index + suffix).c_str());
}

void startUp(benchmark::State& state, const char* work, int rows, bool removeIndex,
             bool dropCache) {
    const std::string folder = g_root + work;
    if (!QDir::setCurrent(QString::fromStdString(folder))) {
        state.SkipWithError("no working folder");
        return;
    }
    DesktopPlatform platform;
    long rowsKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (removeIndex) {
            for (const char* suffix : {"", "-wal", "-shm"})
                ::unlink((folder + "/" + kScanIndexFile + suffix).c_str());
        }
        if (dropCache)
            dropPageCache(g_root + "/cold/", folder + "/" + kScanIndexFile);
        const long before = heapKiB();
        state.ResumeTiming();

        MainWindow window(platform);
        scanAndShow(window);
        QApplication::processEvents();

        state.PauseTiming();
        if (window.list(CatalogueKind::Replays).rowCount() != rows) {
            state.SkipWithError("unexpected row count");
            break;
        }
        rowsKiB = heapKiB() - before;
        window.hide();
        state.ResumeTiming();
    }
    state.counters["rowsMiB"] = static_cast<double>(rowsKiB) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (dropCache)
        state.SetLabel(g_droppedWhole ? "whole page cache dropped"
                                      : "files evicted one by one (drop_caches refused)");
}

// The warm start runs first, so its memory figures are not the full scans'.
void BM_StartUpWarmIndex(benchmark::State& state) {
    // The index is made once, untimed: a start with no index writes it.
    QDir::setCurrent(QString::fromStdString(g_root + "/warm"));
    {
        DesktopPlatform platform;
        MainWindow window(platform);
        scanAndShow(window);
    }
    startUp(state, "/warm", g_replays, false, false);
}
void BM_StartUpNoUsableIndex(benchmark::State& state) {
    startUp(state, "/none", g_replays, false, false);
}
void BM_StartUpMissingIndex(benchmark::State& state) {
    startUp(state, "/missing", g_replays, true, false);
}
void BM_ColdStartUpWithIndex(benchmark::State& state) {
    QDir::setCurrent(QString::fromStdString(g_root + "/coldwork"));
    {
        DesktopPlatform platform;
        MainWindow window(platform);
        scanAndShow(window);
    }
    startUp(state, "/coldwork", g_coldReplays, false, true);
}

// From the close of a replay written into a watched folder to its row.
void BM_WatchLatency(benchmark::State& state) {
    QDir::setCurrent(QString::fromStdString(g_root + "/watch"));
    DesktopPlatform platform;
    MainWindow window(platform);
    scanAndShow(window);
    CatalogueList& list = window.list(CatalogueKind::Favourites);
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path =
            g_root + "/favourites/live" + std::to_string(written++) + ".krvreplay";
        const int want = list.rowCount() + 1;
        state.ResumeTiming();
        if (!writeDemoReplay(path, demoBattle(99, written))) {
            state.SkipWithError("cannot write");
            break;
        }
        QElapsedTimer limit;
        limit.start();
        while (list.rowCount() < want && limit.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        if (list.rowCount() < want) {
            state.SkipWithError("the row did not come");
            break;
        }
    }
}

BENCHMARK(BM_StartUpWarmIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StartUpNoUsableIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUpMissingIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ColdStartUpWithIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WatchLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_replays = envCount("VV_BENCH_REPLAYS", g_replays);
    g_coldReplays = envCount("VV_BENCH_COLD_REPLAYS", g_coldReplays);
    if (!prepare()) {
        std::fprintf(stderr, "cannot write the demo folders under /tmp\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(QString::fromStdString(g_root)).removeRecursively();
    return 0;
}
