#include "app/progresswindow.h"

#include <optional>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "app/busywait.h"
#include "app/fileactions.h"
#include "base/language.h"
#include "catalogue/scan.h"
#include "catalogue/scanindex.h"
#include "ui/uitext.h"

namespace {

// How long an indexed scan runs before its window is shown: a warm start
// of a large library takes under a second, and a window that flashes up for
// a moment (and counts every file for its bar) helps no one.
constexpr qint64 kQuietScanMs = 1000;
constexpr qint64 kServeEveryMs = 15;

void serveWindowSystem() {
    QCoreApplication::processEvents();
}

} // namespace

std::vector<ReplaySummary> scanWithProgress(const std::string& folder, ReplayContext& context,
                                            const LanguageTable& texts, ScanIndex* index) {
    const QSize size(608, 100);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("scanProgressWidget"));
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowTitle(uiText(texts.text(Text::ReadingReplays)));
    window.setFixedSize(size);

    auto* folderLabel = new QLabel(uiText(texts.text(Text::FolderLabel)) + uiPath(folder), &window);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setGeometry(10, 10, 310, 20);
    auto* fileLabel = new QLabel(&window);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setGeometry(10, 36, 580, 20);
    auto* bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("scanProgressBar"));
    bar->setGeometry(7, 60, 580, 20);

    // A click or key press made during the scan must not act afterwards on
    // rows that changed under it: input is dropped while the window shows.
    std::optional<UserInputDropper> dropper;
    auto showWindow = [&] {
        // Busy until the files are counted: a large tree takes a while.
        bar->setRange(0, 0);
        if (const QWidget* active = QApplication::activeWindow()) {
            const QRect frame = active->frameGeometry();
            window.move(frame.x() + (frame.width() - size.width()) / 2,
                        frame.y() + (frame.height() - size.height()) / 2);
        } else {
            window.move(332, 329);
        }
        dropper.emplace(true);
        window.show();
        serveWindowSystem();
        int total = 0;
        waitOffThread([&] { total = countFiles(folder); });
        bar->setRange(0, total);
        bar->setValue(0);
    };
    // Without an index every file is read and the window shows at once; with
    // one, most rows come from the index and the window shows only when the
    // reading takes long enough to be seen.
    QElapsedTimer clock;
    clock.start();
    if (!index)
        showWindow();

    // Rows from the index come by the thousand between two paints: the
    // window is then served every few milliseconds, not after every replay.
    QElapsedTimer sinceServed;
    sinceServed.start();
    const ScanProgress progress = [&](int readSoFar, const std::string& path) {
        if (!window.isVisible()) {
            if (clock.elapsed() < kQuietScanMs)
                return;
            showWindow();
        } else if (index && sinceServed.elapsed() < kServeEveryMs) {
            return;
        }
        fileLabel->setText(uiPath(path));
        bar->setValue(readSoFar);
        serveWindowSystem();
        sinceServed.restart();
    };
    std::vector<ReplaySummary> rows = index
                                          ? scanCatalogueIndexed(folder, *index, context, progress)
                                          : scanCatalogue(folder, context, progress);
    if (window.isVisible()) {
        serveWindowSystem(); // input still queued is dropped too
        dropper.reset();
        window.close();
    }
    return rows;
}
