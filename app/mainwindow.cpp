#include "app/mainwindow.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "app/aboutwindow.h"
#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "app/folderwatcher.h"
#include "app/jobrunner.h"
#include "app/progresswindow.h"
#include "app/settingswindow.h"
#include "app/statisticswindow.h"
#include "base/paths.h"
#include "base/textutil.h"
#include "card/cardwindow.h"
#include "catalogue/scan.h"
#include "catalogue/scanindex.h"
#include "net/upload.h"
#include "net/versioncheck.h"
#include "platform/platform.h"
#include "ui/uitext.h"

namespace {

// A page whose one stretching child keeps its distance from all four edges;
// every other child keeps its fixed place. This is the window's resize rule.
class AnchoredPage : public QWidget {
public:
    explicit AnchoredPage(QWidget* parent = nullptr)
        : QWidget(parent) {}

    void anchor(QWidget* child, const QMargins& margins) {
        m_child = child;
        m_margins = margins;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place() {
        if (!m_child)
            return;
        const int width = std::max(0, this->width() - m_margins.left() - m_margins.right());
        const int height = std::max(0, this->height() - m_margins.top() - m_margins.bottom());
        m_child->setGeometry(m_margins.left(), m_margins.top(), width, height);
    }

    QWidget* m_child = nullptr;
    QMargins m_margins;
};

// A stored position on a screen that is gone (or a damaged file) would open
// the window out of reach: unless a part of its title bar is on a screen, it
// is brought back onto the primary screen.
QPoint onScreen(const QPoint& position, const QSize& size) {
    const QRect titleBar(position, QSize(size.width(), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(titleBar);
        if (shown.width() >= 100 && shown.height() >= 20)
            return position;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return position;
    const QRect area = primary->availableGeometry();
    const int x =
        std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - size.width()));
    const int y =
        std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - size.height()));
    return QPoint(x, y);
}

constexpr QColor kHintColour(94, 163, 255);
constexpr QColor kNewerVersionText(63, 191, 191);
constexpr QColor kNewerVersionBackground(255, 10, 0);

} // namespace

MainWindow::MainWindow(Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , m_platform(platform) {
    m_jobs = new JobRunner(this);
    openSession(m_session, SessionUse::Program);
    m_images = loadImages();
    buildWindow();
    applyStoredLayout();
}

MainWindow::~MainWindow() {
    // First: transfers are cancelled and every job joined, so nothing runs
    // on after the window (a scan still running is waited for).
    delete m_jobs;
    delete m_card;
    delete m_settings;
    delete m_about;
}

QToolButton* MainWindow::imageButton(QWidget* parent, const QString& name, ImageId image, Text tip,
                                     const QRect& geometry) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(m_images.icon(image));
    const QImage& picture = m_images.images[static_cast<size_t>(image)];
    if (!picture.isNull())
        button->setIconSize(picture.size());
    button->setToolTip(uiText(m_session.texts.text(tip)));
    button->setGeometry(geometry);
    return button;
}

void MainWindow::buildWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vovudar Eviriru ") + QLatin1String(kProgramVersionText) +
                   QStringLiteral(" For Ironvale Clash"));
    if (!m_images.programIcon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(m_images.programIcon)));

    auto* central = new AnchoredPage(this);
    setCentralWidget(central);

    auto folderField = [&](const QString& name, Text tip, const QRect& geometry) {
        auto* field = new QLineEdit(central);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setToolTip(uiText(m_session.texts.text(tip)));
        field->setGeometry(geometry);
        return field;
    };
    m_replaysFolderField = folderField(QStringLiteral("replaysFolderLineEdit"),
                                       Text::ReplaysFolderTip, QRect(10, 10, 320, 20));
    auto* chooseReplays =
        imageButton(central, QStringLiteral("chooseReplaysFolderButton"), ImageFolder,
                    Text::ChooseReplaysFolder, QRect(335, 8, 25, 25));
    m_favouritesFolderField = folderField(QStringLiteral("favouritesFolderLineEdit"),
                                          Text::FavouritesFolderTip, QRect(420, 10, 300, 20));
    auto* chooseFavourites =
        imageButton(central, QStringLiteral("chooseFavouritesFolderButton"), ImageFolder,
                    Text::ChooseFavouritesFolder, QRect(725, 8, 25, 25));
    auto* refreshButton = imageButton(central, QStringLiteral("refreshButton"), ImageRefresh,
                                      Text::RefreshTip, QRect(760, 2, 32, 32));
    auto* settingsButton = imageButton(central, QStringLiteral("settingsButton"), ImageSettings,
                                       Text::SettingsTip, QRect(802, 2, 32, 32));
    m_aboutButton = imageButton(central, QStringLiteral("aboutButton"), ImageAbout, Text::AboutTip,
                                QRect(838, 2, 32, 32));
    showFolder(CatalogueKind::Replays);
    showFolder(CatalogueKind::Favourites);

    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("catalogueTabWidget"));
    m_tabs->setIconSize(QSize(32, 32));
    central->anchor(m_tabs, QMargins(10, 35, 10, 4));
    buildTab(CatalogueKind::Replays);
    buildTab(CatalogueKind::Favourites);

    m_replaysCount = new QLabel(this);
    m_replaysCount->setObjectName(QStringLiteral("replaysCountLabel"));
    m_favouritesCount = new QLabel(this);
    m_favouritesCount->setObjectName(QStringLiteral("favouritesCountLabel"));
    statusBar()->addWidget(m_replaysCount, 1);
    statusBar()->addWidget(m_favouritesCount, 1);
    m_watchLimitLabel = new QLabel(uiText(m_session.texts.text(Text::WatchLimit)), this);
    m_watchLimitLabel->setObjectName(QStringLiteral("watchLimitLabel"));
    m_watchLimitLabel->hide();
    statusBar()->addWidget(m_watchLimitLabel, 2);

    connect(chooseReplays, &QToolButton::clicked, this,
            [this] { chooseFolder(CatalogueKind::Replays); });
    connect(chooseFavourites, &QToolButton::clicked, this,
            [this] { chooseFolder(CatalogueKind::Favourites); });
    connect(refreshButton, &QToolButton::clicked, this, &MainWindow::refresh);
    connect(settingsButton, &QToolButton::clicked, this, &MainWindow::openSettings);
    connect(m_aboutButton, &QToolButton::clicked, this, &MainWindow::openAbout);

    // Every button and both folder fields stay in view, and the lists keep
    // a few rows.
    setMinimumSize(880, 300);
    resize(880, 625);
}

void MainWindow::buildTab(CatalogueKind which) {
    const bool replays = which == CatalogueKind::Replays;
    const QString prefix = replays ? QStringLiteral("replays") : QStringLiteral("favourites");
    Tab& t = tab(which);
    t.watcher = new FolderWatcher(this);
    t.watcher->setObjectName(prefix + QStringLiteral("FolderWatcher"));
    connect(t.watcher, &FolderWatcher::replayReady, this, [this, which](const std::string& path) {
        onLiveChange({LiveChange::Kind::ReplayReady, which, path});
    });
    connect(t.watcher, &FolderWatcher::replayGone, this, [this, which](const std::string& path) {
        onLiveChange({LiveChange::Kind::ReplayGone, which, path});
    });
    connect(t.watcher, &FolderWatcher::folderGone, this, [this, which](const std::string& folder) {
        onLiveChange({LiveChange::Kind::FolderGone, which, folder});
    });
    connect(t.watcher, &FolderWatcher::watchLimitReached, this,
            [this] { m_watchLimitLabel->show(); });
    auto* page = new AnchoredPage;
    page->setObjectName(prefix + QStringLiteral("TabPage"));
    t.page = page;
    t.exportButton = imageButton(page, prefix + QStringLiteral("ExportButton"), ImageExport,
                                 replays ? Text::ExportReplaysTip : Text::ExportFavouritesTip,
                                 QRect(10, 5, 32, 32));
    t.cardButton =
        imageButton(page, prefix + QStringLiteral("CardButton"), ImageCard,
                    replays ? Text::CardReplaysTip : Text::CardFavouritesTip, QRect(47, 5, 32, 32));
    t.deleteButton = imageButton(page, prefix + QStringLiteral("DeleteButton"), ImageDelete,
                                 replays ? Text::DeleteReplaysTip : Text::DeleteFavouritesTip,
                                 QRect(109, 5, 32, 32));
    t.moveButton = replays
                       ? imageButton(page, QStringLiteral("toFavouritesButton"), ImageToFavourites,
                                     Text::MoveToFavouritesTip, QRect(171, 5, 32, 32))
                       : imageButton(page, QStringLiteral("toReplaysButton"), ImageToReplays,
                                     Text::MoveToReplaysTip, QRect(171, 5, 32, 32));
    t.filterButton = imageButton(page, prefix + QStringLiteral("FilterButton"), ImageFilter,
                                 Text::FilterTip, QRect(233, 5, 32, 32));
    t.filterButton->setCheckable(true);
    t.statisticsButton = imageButton(page, prefix + QStringLiteral("StatisticsButton"),
                                     ImageStatistics, Text::StatisticsTip, QRect(270, 5, 32, 32));
    t.hintLabel = new QLabel(uiText(m_session.texts.text(Text::Hint)), page);
    t.hintLabel->setObjectName(prefix + QStringLiteral("HintLabel"));
    // 10 pixels right of its old place, clear of the Statistics button.
    t.hintLabel->setGeometry(310, 20, 400, 20);
    QPalette hintPalette = t.hintLabel->palette();
    hintPalette.setColor(QPalette::WindowText, kHintColour);
    t.hintLabel->setPalette(hintPalette);

    t.list = new CatalogueList(which, m_session.texts, page);
    t.list->setObjectName(prefix + QStringLiteral("CatalogueList"));
    // At 8 points a date with its time (101 pixels of text in Arial's
    // metrics) and the longer map names do not fit the 100-pixel columns;
    // half a point less fits them with the cell's margins.
    QFont listFont = t.list->font();
    listFont.setPointSizeF(7.5);
    t.list->setFont(listFont);
    // The favourites list ends 5 pixels short of the replays list's right edge.
    page->anchor(t.list, QMargins(5, 40, replays ? 5 : 10, 5));
    t.list->view()->installEventFilter(this);

    m_tabs->addTab(page, m_images.icon(replays ? ImageReplaysTab : ImageFavouritesTab),
                   uiText(m_session.texts.text(replays ? Text::ReplaysTab : Text::FavouritesTab)));

    connect(t.exportButton, &QToolButton::clicked, this, [this, which] { onExport(which); });
    connect(t.cardButton, &QToolButton::clicked, this, [this, which] { onCardButton(which); });
    connect(t.deleteButton, &QToolButton::clicked, this, [this, which] { onDelete(which); });
    connect(t.moveButton, &QToolButton::clicked, this, [this, which] { onMove(which); });
    connect(t.filterButton, &QToolButton::toggled, this,
            [this, which](bool on) { list(which).setFilterOn(on); });
    connect(t.statisticsButton, &QToolButton::clicked, this,
            [this, which] { openStatistics(which); });
    connect(t.list, &CatalogueList::rowActivated, this, [this, which] { onRowActivated(which); });
    connect(t.list, &CatalogueList::contextMenuRequested, this,
            [this, which](const QPoint& pos) { onContextMenu(which, pos); });
}

MainWindow::Tab& MainWindow::tab(CatalogueKind which) {
    return which == CatalogueKind::Replays ? m_replaysTab : m_favouritesTab;
}

CatalogueList& MainWindow::list(CatalogueKind which) {
    return *tab(which).list;
}

const std::string& MainWindow::folder(CatalogueKind which) const {
    return which == CatalogueKind::Replays ? m_session.folders.replays
                                           : m_session.folders.favourites;
}

CardWindow* MainWindow::cardWindow() const {
    return m_card;
}

SettingsWindow* MainWindow::settingsWindow() const {
    return m_settings;
}

AboutWindow* MainWindow::aboutWindow() const {
    return m_about;
}

void MainWindow::openSettings() {
    if (!m_settings) {
        m_settings = new SettingsWindow({m_platform, m_session.texts, m_session.languageFile,
                                         kSettingsFile, *m_replaysTab.list, *m_favouritesTab.list});
    }
    m_settings->showNormal();
    m_settings->raise();
    m_settings->activateWindow();
}

void MainWindow::openAbout() {
    if (m_about || m_aboutFetching)
        return;
    m_aboutFetching = true;
    // The window stays painted while the server answers; the busy cursor
    // says why it does not react.
    m_jobs->runWhileWindowWaits(
        this,
        [host = readOnlineHosts(kSettingsFile).versionHost, languageFile = m_session.languageFile,
         texts = m_session.texts](const CancelFlag& cancel) {
            HttpLimits limits;
            limits.cancel = &cancel;
            return aboutMessage(checkForNewVersion(host, limits), languageFile, texts);
        },
        [this](const std::string& message) { onAboutMessage(message); });
}

void MainWindow::onAboutMessage(const std::string& message) {
    m_aboutFetching = false;
    // Disabled again, now for as long as the About window is open.
    setEnabled(false);
    m_about = new AboutWindow(m_platform, m_session.texts, message);
    connect(m_about, &AboutWindow::closed, this, &MainWindow::onAboutClosed);
    QWidget* active = QApplication::activeWindow();
    m_about->open(active ? active : this);
}

void MainWindow::onAboutClosed() {
    setEnabled(true);
    activateWindow();
}

StatisticsWindow* MainWindow::statisticsWindow(CatalogueKind which) {
    return tab(which).statistics;
}

StatisticsWindow* MainWindow::openStatistics(CatalogueKind which) {
    Tab& t = tab(which);
    if (!t.statistics) {
        t.statistics = new StatisticsWindow(*t.list, m_session.texts, m_platform, this);
        t.statistics->move(geometry().center() - t.statistics->rect().center());
    }
    t.statistics->show();
    t.statistics->raise();
    t.statistics->activateWindow();
    return t.statistics;
}

void MainWindow::showFolder(CatalogueKind which) {
    const std::string& value = folder(which);
    // A chosen folder is a path; an unset one holds its language text.
    const QString shown = isValidFolder(value) ? uiPath(value) : uiText(value);
    (which == CatalogueKind::Replays ? m_replaysFolderField : m_favouritesFolderField)
        ->setText(shown);
}

ActionContext MainWindow::actionContext() {
    return ActionContext{m_platform, m_session.texts, this, kSettingsFile, &m_exportFolder};
}

void MainWindow::applyStoredLayout() {
    const WindowLayout layout = readWindowLayout(kSettingsFile);
    resize(layout.width, layout.height);
    move(onScreen(QPoint(layout.x, layout.y), size()));
    for (int column = 0; column < kCatalogueColumns; ++column) {
        const int width = layout.columnWidths[static_cast<size_t>(column)];
        m_replaysTab.list->setColumnWidth(column, width);
        m_favouritesTab.list->setColumnWidth(column, width);
    }
    // setColumnOrder keeps the creation order over a damaged file.
    const std::optional<ColumnOrder> order = readColumnOrder(kColumnOrderFile);
    if (order) {
        m_replaysTab.list->setColumnOrder(*order);
        m_favouritesTab.list->setColumnOrder(*order);
    }
}

void MainWindow::saveLayout() {
    WindowLayout layout;
    layout.x = pos().x();
    layout.y = pos().y();
    layout.width = width();
    layout.height = height();
    for (int column = 0; column < kCatalogueColumns; ++column)
        layout.columnWidths[static_cast<size_t>(column)] = m_replaysTab.list->columnWidth(column);
    // A layout that cannot be kept is said, not lost in silence; a settings
    // file refused at start was said then and is left alone.
    if (!m_session.settingsTooLarge && !writeWindowLayout(kSettingsFile, layout))
        warnSettingsNotSaved();
    if (!writeColumnOrder(kColumnOrderFile, m_replaysTab.list->columnOrder()))
        m_platform.showMessage(
            this, Platform::Icon::Warning, uiText(m_session.texts.text(Text::Attention)),
            uiText(m_session.texts.text(Text::SettingsNotSaved)) + uiPath(kColumnOrderFile));
}

void MainWindow::scanAndShow() {
    m_showWhenScanned = true;
    m_startLock = std::make_unique<QEventLoopLocker>();
    rescan(CatalogueKind::Replays);
    rescan(CatalogueKind::Favourites);
    if (!isScanning())
        showScanned();
}

void MainWindow::showScanned() {
    m_showWhenScanned = false;
    updateStatusBar();
    m_replaysTab.list->view()->setFocus();
    show();
    m_startLock.reset();
    if (m_versionCheckWanted)
        checkVersion();
    if (m_session.settingsTooLarge)
        m_platform.showMessage(
            this, Platform::Icon::Warning, uiText(m_session.texts.text(Text::Attention)),
            uiText(m_session.texts.text(Text::SettingsTooLarge)) + uiPath(kSettingsFile));
}

void MainWindow::startVersionCheck() {
    m_versionCheckWanted = true;
    if (isVisible())
        checkVersion();
}

void MainWindow::checkVersion() {
    if (m_versionCheckStarted)
        return;
    m_versionCheckStarted = true;
    m_jobs->run(
        [host = readOnlineHosts(kSettingsFile).versionHost](const CancelFlag& cancel) {
            HttpLimits limits;
            limits.cancel = &cancel;
            return checkForNewVersion(host, limits).state;
        },
        [this](VersionState state) {
            if (state == VersionState::Newer)
                markNewerVersion();
        });
}

void MainWindow::markNewerVersion() {
    QPalette palette = m_aboutButton->palette();
    palette.setColor(QPalette::ButtonText, kNewerVersionText);
    palette.setColor(QPalette::Button, kNewerVersionBackground);
    palette.setColor(QPalette::Window, kNewerVersionBackground);
    m_aboutButton->setPalette(palette);
    m_aboutButton->setAutoFillBackground(true);
    m_aboutButton->setToolTip(uiText(m_session.texts.text(Text::NewerVersion)));
}

void MainWindow::rescan(CatalogueKind which) {
    if (!isValidFolder(folder(which)))
        return;
    // Asked again while queued: the one scan to come reads the folder as it is then.
    if (std::find(m_scanQueue.begin(), m_scanQueue.end(), which) == m_scanQueue.end())
        m_scanQueue.push_back(which);
    startNextScan();
}

bool MainWindow::isScanning() const {
    return m_scanning || !m_scanQueue.empty();
}

void MainWindow::startNextScan() {
    if (m_scanning || m_scanQueue.empty())
        return;
    const CatalogueKind which = m_scanQueue.front();
    m_scanQueue.pop_front();
    const std::string path = folder(which);
    m_scanning = which;
    // The folder is watched from before the walk begins: what changes in it
    // meanwhile is told, and held until the rows are in (onLiveChange).
    FolderWatcher* watcher = tab(which).watcher;
    if (watcher->folder() != path || watcher->watchCount() == 0)
        watcher->watch(path);
    ScanRequest request;
    request.folder = path;
    request.texts = m_session.texts;
    request.languagePath = m_session.languageFile;
    request.settingsPath = kSettingsFile;
    request.index = std::move(m_session.index);
    request.observer = m_scanObserver;
    scanWithProgress(*m_jobs, std::move(request), [this, which, path](ScanOutcome outcome) {
        onScanned(which, path, std::move(outcome));
    });
}

void MainWindow::onScanned(CatalogueKind which, const std::string& path, ScanOutcome outcome) {
    m_session.index = std::move(outcome.index);
    m_scanning.reset();
    // A folder chosen anew meanwhile has its own scan queued.
    if (path == folder(which)) {
        CatalogueList& target = list(which);
        target.setRows(std::move(outcome.rows));
        // The rows come newest first: the date header is marked so, and its
        // next click sorts oldest first.
        target.markSorted(kNewestFirstColumn, -1);
    }
    for (const LiveChange& change : std::exchange(m_heldChanges, {}))
        applyLiveChange(change);
    updateStatusBar();
    if (!m_scanQueue.empty()) {
        startNextScan();
        return;
    }
    if (m_showWhenScanned)
        showScanned();
    emit scansFinished();
}

void MainWindow::onLiveChange(LiveChange change) {
    // One rule for the start-up scan and every rescan: what the watchers tell
    // while a scan runs is held, and applied once the scan's rows are in
    // place. Applied at once, it would go to rows the scan is about to
    // replace, and a change in a folder the walk has passed would be lost.
    if (m_scanning) {
        m_heldChanges.push_back(std::move(change));
        return;
    }
    applyLiveChange(change);
    updateStatusBar();
}

void MainWindow::applyLiveChange(const LiveChange& change) {
    CatalogueList& target = list(change.list);
    switch (change.kind) {
    case LiveChange::Kind::ReplayReady: {
        ReplaySummary row = readReplayIndexed(change.path, *m_session.index, m_session.context);
        // Gone again before it could be read: no row, as in a scan.
        if (row.kind == ReplayKind::Unreadable)
            target.removePath(change.path);
        else
            target.putRow(std::move(row));
        break;
    }
    case LiveChange::Kind::ReplayGone:
        target.removePath(change.path);
        break;
    case LiveChange::Kind::FolderGone:
        target.removeFolder(change.path);
        break;
    }
}

void MainWindow::refresh() {
    rescan(CatalogueKind::Replays);
    rescan(CatalogueKind::Favourites);
}

void MainWindow::warnSettingsNotSaved() {
    // A read-only Settings.ini is left as it is; the user chose that.
    m_platform.showMessage(
        this, Platform::Icon::Warning, uiText(m_session.texts.text(Text::Attention)),
        uiText(m_session.texts.text(Text::SettingsNotSaved)) + uiPath(kSettingsFile));
}

void MainWindow::updateStatusBar() {
    m_replaysCount->setText(uiText(m_session.texts.text(Text::ReplaysCount) +
                                   std::to_string(m_replaysTab.list->folderRowCount())));
    m_favouritesCount->setText(uiText(m_session.texts.text(Text::FavouritesCount) +
                                      std::to_string(m_favouritesTab.list->folderRowCount())));
}

void MainWindow::chooseFolder(CatalogueKind which) {
    const bool replays = which == CatalogueKind::Replays;
    const QString title = uiText(
        m_session.texts.text(replays ? Text::ChooseReplaysFolder : Text::ChooseFavouritesFolder));
    const std::string& current = folder(which);
    const std::string chosen =
        m_platform.chooseFolder(this, title, isValidFolder(current) ? current : std::string())
            .value_or(std::string());
    auto warn = [this](Text text) {
        m_platform.showMessage(this, Platform::Icon::Warning,
                               uiText(m_session.texts.text(Text::Attention)),
                               uiText(m_session.texts.text(text)));
    };
    if (!isValidFolder(chosen)) {
        warn(Text::NotAFolder);
        return;
    }
    const std::string& replaysFolder = replays ? chosen : m_session.folders.replays;
    const std::string& favouritesFolder = replays ? m_session.folders.favourites : chosen;
    // One folder inside the other (or both the same) would list the same
    // replays twice and make a move copy files onto themselves. An unset
    // folder holds a language text and conflicts with nothing.
    if (isValidFolder(replaysFolder) && isValidFolder(favouritesFolder) &&
        (isInFolder(favouritesFolder, replaysFolder) ||
         isInFolder(replaysFolder, favouritesFolder))) {
        warn(Text::FoldersConflict);
        return;
    }
    bool saved = false;
    if (replays) {
        m_session.folders.replays = chosen;
        saved = writeReplaysFolder(kSettingsFile, chosen);
    } else {
        m_session.folders.favourites = chosen;
        saved = writeFavouritesFolder(kSettingsFile, chosen);
    }
    if (!saved)
        warnSettingsNotSaved();
    showFolder(which);
    rescan(which);
}

bool MainWindow::openCard(CatalogueKind which, int row) {
    const std::string path = list(which).row(row).record.columns[ColFilePath];
    // The card is built before the main window is disabled, so that its
    // message, when it cannot show the replay, has a usable parent.
    CardWindow* card = CardWindow::create(path, m_session.context, m_teamLinks, m_platform, this);
    if (!card) {
        m_cardKeyArmed = true;
        return false;
    }
    m_card = card;
    m_cardFrom = which;
    connect(card, &CardWindow::closed, this, &MainWindow::onCardClosed);
    setEnabled(false);
    card->show();
    card->activateWindow();
    return true;
}

void MainWindow::onCardClosed(const std::string& vehicleCode, const std::string& priceText) {
    const bool unsaved = !vehicleCode.empty() && leadingInteger(priceText) != 0 &&
                         !writeShellPrice(kSettingsFile, vehicleCode, priceText);
    setEnabled(true);
    m_cardKeyArmed = true;
    activateWindow();
    // Disabling the window moved the focus on to the folder field; F3 is to
    // work again at once, in the list the card came from.
    list(m_cardFrom).view()->setFocus(Qt::OtherFocusReason);
    if (unsaved)
        warnSettingsNotSaved();
}

void MainWindow::onCardButton(CatalogueKind which) {
    const int row = list(which).currentRow();
    if (row >= 0)
        openCard(which, row);
}

void MainWindow::onDelete(CatalogueKind which) {
    deleteSelected(list(which));
    updateStatusBar();
}

void MainWindow::onMove(CatalogueKind from) {
    const CatalogueKind to =
        from == CatalogueKind::Replays ? CatalogueKind::Favourites : CatalogueKind::Replays;
    if (!moveSelected(list(from), folder(to), actionContext()))
        return;
    updateStatusBar();
    rescan(to);
}

void MainWindow::onExport(CatalogueKind which) {
    exportList(list(which), actionContext());
}

void MainWindow::onRowActivated(CatalogueKind which) {
    const int row = list(which).currentRow();
    if (row >= 0)
        launchReplay(list(which).row(row).record.columns[ColFilePath], actionContext());
}

void MainWindow::onContextMenu(CatalogueKind which, const QPoint& globalPos) {
    const int row = list(which).currentRow();
    if (row < 0)
        return;
    m_menuFile = list(which).row(row).record.columns[ColFilePath];
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("listMenu"));
    QMenu* submenu = menu.addMenu(uiText(m_session.texts.text(Text::UploadTo)));
    submenu->setObjectName(QStringLiteral("uploadMenu"));
    QAction* upload = submenu->addAction(QLatin1String(kHostingSiteName));
    if (m_platform.execMenu(menu, globalPos) == upload)
        this->upload(m_menuFile);
}

void MainWindow::upload(const std::string& path) {
    const std::optional<UploadInputs> inputs = uploadInputs(path, actionContext());
    if (!inputs)
        return;
    m_jobs->runWhileWindowWaits(
        this,
        [inputs = *inputs](const CancelFlag& cancel) {
            UploadLimits limits;
            limits.cancel = &cancel;
            return uploadReplay(inputs.host, inputs.account.login, inputs.account.password,
                                inputs.path, limits);
        },
        [this, path](const UploadResult& result) { actOnUpload(path, result, actionContext()); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        // A held key repeats; only the first press counts, and only while
        // no card opened by F3 is still open.
        const bool repeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
        const CatalogueKind which = watched == m_replaysTab.list->view()
                                        ? CatalogueKind::Replays
                                        : CatalogueKind::Favourites;
        // A key a filter box did not take comes on to the list; only the
        // list's own F3 opens a card.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus != watched)
            return false;
        const int row = list(which).currentRow();
        if (!repeat && m_cardKeyArmed && row >= 0) {
            m_cardKeyArmed = false;
            openCard(which, row);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    // Other windows end with the main window; a card closed this way stores
    // nothing.
    if (m_card) {
        disconnect(m_card, nullptr, this, nullptr);
        delete m_card;
    }
    delete m_settings;
    delete m_about;
    // A transfer still waiting for its server ends with the window.
    m_jobs->cancelAll();
    m_aboutFetching = false;
    event->accept();
}
