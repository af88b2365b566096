#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "app/images.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "base/sorttypes.h"
#include "catalogue/scan.h"
#include "catalogue/session.h"
#include "replay/battledetail.h"
#include "replay/replayfile.h"

class AboutWindow;
class CardWindow;
class CatalogueList;
class FolderWatcher;
class JobRunner;
class Platform;
class SettingsWindow;
class QEventLoopLocker;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class StatisticsWindow;
struct ActionContext;
struct ScanIndex;
struct ScanOutcome;

// The main window and the program-wide data of one run: the session (the
// language table, the two folders, the replay context and the index), the
// menu file, the card key and the card's player links.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Start-up up to the window built hidden: reads Settings.ini (creating it
    // when missing), the language table and the folders, builds the window and
    // applies the stored geometry, column widths and column order.
    explicit MainWindow(Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Scans each valid folder into its list, then sets the counts and shows
    // the window.
    void scanAndShow();
    // Asks the program's web server for a newer version off the interface
    // thread, once the window is shown.
    void startVersionCheck();

    // Scans the list's folder off the interface thread and puts its rows in
    // place of the list's; nothing when the folder is not valid. Scans run
    // one after the other; scansFinished() follows the last.
    void rescan(CatalogueKind which);
    void refresh();
    bool isScanning() const;
    // Called on the scan's thread before each replay a scan reads (for tests).
    void setScanObserver(ScanProgress observer) { m_scanObserver = std::move(observer); }
    void updateStatusBar();
    void chooseFolder(CatalogueKind which);
    // Whether a card window was opened for the row.
    bool openCard(CatalogueKind which, int row);
    // The statistics of the list's shown rows; one window per list, raised
    // when it is open already.
    StatisticsWindow* openStatistics(CatalogueKind which);

    CatalogueList& list(CatalogueKind which);
    const std::string& folder(CatalogueKind which) const;
    const LanguageTable& texts() const { return m_session.texts; }
    bool isCardKeyArmed() const { return m_cardKeyArmed; }
    CardWindow* cardWindow() const;
    // Opens the settings window, or brings the open one to the front.
    void openSettings();
    // Fetches the About message off the interface thread, then opens the
    // About window; nothing while a fetch runs or the window is open.
    void openAbout();
    SettingsWindow* settingsWindow() const;
    AboutWindow* aboutWindow() const;
    StatisticsWindow* statisticsWindow(CatalogueKind which);

signals:
    void scansFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Settings.ini refused a change the user made (read-only or not writable).
    void warnSettingsNotSaved();

    struct Tab {
        QWidget* page = nullptr;
        CatalogueList* list = nullptr;
        QToolButton* exportButton = nullptr;
        QToolButton* cardButton = nullptr;
        QToolButton* deleteButton = nullptr;
        QToolButton* moveButton = nullptr;
        QToolButton* filterButton = nullptr;
        QToolButton* statisticsButton = nullptr;
        QLabel* hintLabel = nullptr;
        FolderWatcher* watcher = nullptr; // the list's folder tree
        QPointer<StatisticsWindow> statistics;
    };
    void buildWindow();
    void buildTab(CatalogueKind which);
    QToolButton* imageButton(QWidget* parent, const QString& name, ImageId image, Text tip,
                             const QRect& geometry);
    void applyStoredLayout();
    void saveLayout();
    void showFolder(CatalogueKind which);
    void startNextScan();
    void onScanned(CatalogueKind which, const std::string& path, ScanOutcome outcome);
    void showScanned();
    void checkVersion();
    // What a folder watcher told of a list.
    struct LiveChange {
        enum class Kind { ReplayReady, ReplayGone, FolderGone };
        Kind kind;
        CatalogueKind list;
        std::string path;
    };
    void onLiveChange(LiveChange change);
    void applyLiveChange(const LiveChange& change);
    ActionContext actionContext();

    void onCardButton(CatalogueKind which);
    void onDelete(CatalogueKind which);
    void onMove(CatalogueKind from);
    void onExport(CatalogueKind which);
    void onRowActivated(CatalogueKind which);
    void onContextMenu(CatalogueKind which, const QPoint& globalPos);
    void onCardClosed(const std::string& vehicleCode, const std::string& priceText);
    void markNewerVersion();
    void onAboutMessage(const std::string& message);
    void upload(const std::string& path);
    void onAboutClosed();

    Tab& tab(CatalogueKind which);

    Platform& m_platform;
    Session m_session;           // the language table, the folders, the replay context, the index
    JobRunner* m_jobs = nullptr; // every job of this window's, joined with it
    std::deque<CatalogueKind> m_scanQueue;
    std::optional<CatalogueKind> m_scanning;
    ScanProgress m_scanObserver;
    std::vector<LiveChange> m_heldChanges; // told while a scan ran
    bool m_showWhenScanned = false;
    // While the start-up scans run, the closing of their progress windows
    // (the only windows shown) must not end the program.
    std::unique_ptr<QEventLoopLocker> m_startLock;
    bool m_versionCheckWanted = false;
    bool m_versionCheckStarted = false;
    Images m_images;
    std::string m_menuFile;
    std::string m_exportFolder; // of the last export, where the next one starts
    bool m_cardKeyArmed = true;
    // Settings.ini was too large to read at start: defaults, never written.
    CatalogueKind m_cardFrom = CatalogueKind::Replays; // the list the open card came from
    QPointer<CardWindow> m_card;
    TeamLinks m_teamLinks; // the card's player links, kept for the whole run
    QPointer<SettingsWindow> m_settings;
    QPointer<AboutWindow> m_about;
    bool m_aboutFetching = false;

    QLineEdit* m_replaysFolderField = nullptr;
    QLineEdit* m_favouritesFolderField = nullptr;
    QToolButton* m_aboutButton = nullptr;
    QTabWidget* m_tabs = nullptr;
    Tab m_replaysTab;
    Tab m_favouritesTab;
    QLabel* m_replaysCount = nullptr;
    QLabel* m_favouritesCount = nullptr;
    QLabel* m_watchLimitLabel = nullptr; // shown once the system refuses watches
};
