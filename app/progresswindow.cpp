#include "app/progresswindow.h"

#include <atomic>
#include <mutex>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "app/inputdropper.h"
#include "app/jobrunner.h"
#include "base/keyfile.h"
#include "ui/uitext.h"

namespace {

// How long an indexed scan runs before its window is shown: a warm start
// of a large library takes under a second, and a window that flashes up for
// a moment (and counts every file for its bar) helps no one.
constexpr qint64 kQuietScanMs = 1000;
constexpr int kRepaintMs = 30;

// What the scan's thread tells the window: the replays read so far, and the
// file being read whenever the window has asked for it since.
struct ProgressShare {
    std::atomic<int> readSoFar{0};
    std::atomic<bool> pathWanted{true};
    std::mutex mutex;
    std::string path; // guarded by `mutex`
};

// The progress window of one scan and the input dropped meanwhile; gone when
// the scan's rows are delivered (or with the job runner, when they never are).
class ScanProgressView : public QObject {
public:
    ScanProgressView(JobRunner& jobs, const LanguageTable& texts, const std::string& folder,
                     bool quietFirst, std::shared_ptr<ProgressShare> share);
    ~ScanProgressView() override;

private:
    void tick();
    void showWindow();

    JobRunner& m_jobs;
    std::string m_folder;
    std::shared_ptr<ProgressShare> m_share;
    QWidget m_window;
    QLabel* m_fileLabel = nullptr;
    QProgressBar* m_bar = nullptr;
    // A click or key press made during the scan must not act afterwards on
    // rows that changed under it.
    UserInputDropper m_dropper{true};
    QTimer m_repaint;
    QElapsedTimer m_clock;
    bool m_quietFirst;
};

ScanProgressView::ScanProgressView(JobRunner& jobs, const LanguageTable& texts,
                                   const std::string& folder, bool quietFirst,
                                   std::shared_ptr<ProgressShare> share)
    : QObject(&jobs)
    , m_jobs(jobs)
    , m_folder(folder)
    , m_share(std::move(share))
    , m_window(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_quietFirst(quietFirst) {
    m_window.setObjectName(QStringLiteral("scanProgressWidget"));
    m_window.setAttribute(Qt::WA_ShowWithoutActivating);
    m_window.setWindowTitle(uiText(texts.text(Text::ReadingReplays)));
    m_window.setFixedSize(608, 100);
    auto* folderLabel =
        new QLabel(uiText(texts.text(Text::FolderLabel)) + uiPath(folder), &m_window);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setGeometry(10, 10, 310, 20);
    m_fileLabel = new QLabel(&m_window);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->setGeometry(10, 36, 580, 20);
    m_bar = new QProgressBar(&m_window);
    m_bar->setObjectName(QStringLiteral("scanProgressBar"));
    m_bar->setGeometry(7, 60, 580, 20);

    m_clock.start();
    connect(&m_repaint, &QTimer::timeout, this, &ScanProgressView::tick);
    m_repaint.start(kRepaintMs);
    // Without an index every file is read: the window shows at once.
    if (!m_quietFirst)
        showWindow();
}

ScanProgressView::~ScanProgressView() {
    m_window.close();
}

void ScanProgressView::showWindow() {
    // Busy until the files are counted: a large tree takes a while.
    m_bar->setRange(0, 0);
    if (const QWidget* active = QApplication::activeWindow()) {
        const QRect frame = active->frameGeometry();
        m_window.move(frame.x() + (frame.width() - m_window.width()) / 2,
                      frame.y() + (frame.height() - m_window.height()) / 2);
    } else {
        m_window.move(332, 329);
    }
    m_window.show();
    const QPointer<ScanProgressView> view(this);
    m_jobs.run([folder = m_folder](const CancelFlag&) { return countFiles(folder); },
               [view](int total) {
                   if (!view)
                       return;
                   view->m_bar->setRange(0, total);
                   view->m_bar->setValue(view->m_share->readSoFar);
               });
}

void ScanProgressView::tick() {
    if (!m_window.isVisible()) {
        if (m_clock.elapsed() < kQuietScanMs)
            return;
        showWindow();
    }
    if (m_bar->maximum() > 0)
        m_bar->setValue(m_share->readSoFar);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_share->mutex);
        path = m_share->path;
    }
    if (!path.empty())
        m_fileLabel->setText(uiPath(path));
    m_share->pathWanted = true;
}

} // namespace

void scanWithProgress(JobRunner& jobs, ScanRequest request, std::function<void(ScanOutcome)> done) {
    auto share = std::make_shared<ProgressShare>();
    const bool indexed = request.index && request.index->db;
    const QPointer<ScanProgressView> view =
        new ScanProgressView(jobs, request.texts, request.folder, indexed, share);
    jobs.run(
        [request = std::move(request), share, indexed](const CancelFlag&) mutable {
            KeyFileCache cache;
            ReplayContext context;
            context.texts = &request.texts;
            context.languagePath = request.languagePath;
            context.settingsPath = request.settingsPath;
            context.cache = &cache;
            const ScanProgress progress = [&](int readSoFar, const std::string& path) {
                share->readSoFar.store(readSoFar, std::memory_order_relaxed);
                if (share->pathWanted.load(std::memory_order_relaxed) &&
                    share->pathWanted.exchange(false)) {
                    std::lock_guard<std::mutex> lock(share->mutex);
                    share->path = path;
                }
                if (request.observer)
                    request.observer(readSoFar, path);
            };
            ScanOutcome outcome;
            outcome.rows =
                indexed ? scanCatalogueIndexed(request.folder, *request.index, context, progress)
                        : scanCatalogue(request.folder, context, progress);
            outcome.index = std::move(request.index);
            return outcome;
        },
        [view, done = std::move(done)](ScanOutcome outcome) {
            delete view.data();
            done(std::move(outcome));
        });
}
