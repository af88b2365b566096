/*
 * Checks that the main window keeps its replay lists in step with changes made on disk while it
 * runs. Each slot prepares demo replays in a fresh working folder and starts the window over a
 * fake platform. It then writes, removes or renames files behind the window's back and waits, up
 * to kSeen milliseconds, for the rows, the count label and the selection or scroll position to
 * settle. rowOf finds the row a file is shown in, and watcher finds a list's FolderWatcher by
 * object name. m_folder and m_platform are the state every slot shares; init sets them up before
 * each slot and cleanup releases the folder after it.
 */
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/cataloguelist.h"
#include "app/folderwatcher.h"
#include "app/mainwindow.h"
#include "cli/demo.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"

// The main window follows its folders while it runs: replays written,
// changed, deleted or moved by others show without a Refresh.
class LiveLibraryTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every test slot, so each slot starts with a newly
    // made folder and a fake platform with nothing recorded or queued.
    void init();
    void cleanup();

    void replayWrittenInTwoPiecesShowsOnceFinished();
    void newRowKeepsTopRowInView();
    void filteredListTakesNewRowsIntoItsSnapshot();
    void newSubfolderAndRemovedFolderAreFollowed();
    void ownDeleteAndMoveAreNotAppliedTwice();
    void watchLimitIsToldOnce();
    void changesDuringARescanAreKept();

private:
    // Searches paths(list) linearly and returns the index of path, or -1 when it is absent. The
    // slots compare this index with view rows, as with rowAt(0), so they treat it as the row the
    // file is shown in.
    int rowOf(const CatalogueList& list, const std::string& path) const {
        const std::vector<std::string> all = paths(list);
        const auto found = std::find(all.begin(), all.end(), path);
        return found == all.end() ? -1 : static_cast<int>(found - all.begin());
    }
    // Looks the watcher up by object name among the window's children. kReplays gives the replays
    // folder's watcher and any other kind gives the favourites one; findChild yields nullptr if no
    // child has that name.
    FolderWatcher* watcher(MainWindow& window, CatalogueKind which) const {
        return window.findChild<FolderWatcher*>(which == kReplays
                                                    ? QStringLiteral("replaysFolderWatcher")
                                                    : QStringLiteral("favouritesFolderWatcher"));
    }

    GuiWorkingFolder m_folder;
    // Reset to a default FakePlatform in init, so messages recorded by one slot are not seen by
    // the next; watchLimitIsToldOnce expects its message list to be empty.
    FakePlatform m_platform;
};

// The quiet period is about two seconds, and the test waits on conditions.
constexpr int kSeen = 15000;

void LiveLibraryTest::init() {
    QVERIFY(m_folder.make());
    m_platform = FakePlatform();
}

void LiveLibraryTest::cleanup() {
    m_folder.release();
}

// prepare(10, 2) gives ten rows in the replays list, so the new file must bring the count to 11.
// Row 3's file path is kept so that the selection is later checked by file, not by row index.
void LiveLibraryTest::replayWrittenInTwoPiecesShowsOnceFinished() {
    QVERIFY(m_folder.prepare(10, 2));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    list.sortNow(ColMapTitle, 1);
    list.selectRows({3});
    const std::string selected = list.row(3).record.columns[ColFilePath];

    DemoBattle battle = demoBattle(77, 0);
    battle.kind = DemoKind::Finished;
    const std::string bytes = demoReplayBytes(battle);
    const std::string path = m_folder.replays + "20240101_new.krvreplay";
    int inserted = 0;
    bool secondPieceWritten = false;
    bool earlyRow = false;
    // Counts every row insertion and records whether any came before the second piece was written;
    // a row built from the incomplete file would set earlyRow.
    connect(list.view()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        ++inserted;
        earlyRow = earlyRow || !secondPieceWritten;
    });

    // The game writes the summary first and the results when the battle ends.
    std::ofstream out(path, std::ios::binary);
    // Only the first third goes out at first, by integer division: for 300 bytes, 100 now and 200
    // later. The flush puts it on disk, so the watcher sees a file that has begun but is not
    // complete.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
    out.flush();
    QTimer::singleShot(1000, this, [&] {
        // Writes size minus size/3 bytes, so the two pieces add up to the whole even when the size
        // is not divisible by three: for 301 bytes, 100 and then 201.
        out.write(bytes.data() + bytes.size() / 3,
                  static_cast<std::streamsize>(bytes.size() - bytes.size() / 3));
        out.close();
        secondPieceWritten = true;
    });

    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 11, kSeen);
    // No row appeared before the file was complete, and exactly one was inserted for it in all.
    QVERIFY(!earlyRow);
    QCOMPARE(inserted, 1);
    const int row = rowOf(list, path);
    QVERIFY(row >= 0);
    QCOMPARE(list.row(row).kind, ReplayKind::Finished);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("11"));
    // Sorted into place by the map column, the selection still on its replay.
    const std::vector<std::string> shown = paths(list);
    // Sorting again by the same column and order leaves the rows as they are, which shows that the
    // live insert put the new row in its sorted place.
    list.sortNow(ColMapTitle, 1);
    QCOMPARE(paths(list), shown);
    QCOMPARE(list.selectedRows().size(), size_t{1});
    QCOMPARE(list.row(list.currentRow()).record.columns[ColFilePath], selected);

    QVERIFY(QFile::remove(QString::fromStdString(path)));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 10, kSeen);
    QCOMPARE(rowOf(list, path), -1);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("10"));
    QCOMPARE(list.row(list.currentRow()).record.columns[ColFilePath], selected);
}

// Eighty replays make the list taller than its view. The scroll bar's maximum must exceed 20 so
// that setValue(20) is not clamped, and the file at the top of the view is remembered.
void LiveLibraryTest::newRowKeepsTopRowInView() {
    QVERIFY(m_folder.prepare(80, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    QScrollBar* scroll = list.view()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 20);
    scroll->setValue(20);
    const int top = list.view()->rowAt(0);
    const std::string topPath = list.row(top).record.columns[ColFilePath];

    // Newest of all: it goes above the rows in view.
    DemoBattle battle = demoBattle(78, 0);
    battle.kind = DemoKind::Finished;
    battle.dateTime = "31.12.2099 23:59:59";
    const std::string path = m_folder.replays + "newest.krvreplay";
    // Its date is later than that of every prepared replay, so with the list newest first it takes
    // row 0, above the rows in view.
    QVERIFY(writeDemoReplay(path, battle));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 81, kSeen);
    QCOMPARE(rowOf(list, path), 0);
    // The view's top row still shows the file it showed before, so the scroll value moved on by
    // the inserted row.
    QCOMPARE(list.row(list.view()->rowAt(0)).record.columns[ColFilePath], topPath);

    // At the top of the list, the new row is what comes into view.
    scroll->setValue(0);
    const std::string second = m_folder.replays + "newer.krvreplay";
    battle.dateTime = "31.12.2100 23:59:59";
    QVERIFY(writeDemoReplay(second, battle));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 82, kSeen);
    QCOMPARE(list.view()->rowAt(0), rowOf(list, second));
}

void LiveLibraryTest::filteredListTakesNewRowsIntoItsSnapshot() {
    QVERIFY(m_folder.prepare(6, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    list.setFilterOn(true);
    const std::string player = list.row(0).record.columns[ColPlayerName];
    QLineEdit* edit =
        list.findChild<QLineEdit*>(QStringLiteral("filter%1LineEdit").arg(ColPlayerName));
    QVERIFY(edit);
    // The count is read only after a model reset, since the filter is applied later than the key
    // clicks.
    QSignalSpy applied(list.view()->model(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(edit, QString::fromStdString(player));
    QTRY_VERIFY(applied.count() > 0);
    const int filtered = list.rowCount();

    // One replay of another player (hidden by the filter), one of this player.
    DemoBattle other = demoBattle(79, 0);
    other.kind = DemoKind::Finished;
    other.playerName = "Zz" + player;
    DemoBattle same = other;
    same.playerName = player;
    QVERIFY(writeDemoReplay(m_folder.replays + "other.krvreplay", other));
    QVERIFY(writeDemoReplay(m_folder.replays + "same.krvreplay", same));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), filtered + 1, kSeen);
    QVERIFY(rowOf(list, m_folder.replays + "same.krvreplay") >= 0);
    QCOMPARE(rowOf(list, m_folder.replays + "other.krvreplay"), -1);
    // The status bar counts the folder's replays, hidden ones too.
    QTRY_COMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
                 english(Text::ReplaysCount) + QStringLiteral("8"));

    // Clearing the box brings back the snapshot, with both new replays.
    edit->selectAll();
    // With the box emptied, the rows come from the filter's snapshot, which now holds 6 + 2 = 8.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTRY_COMPARE(list.rowCount(), 8);
}

void LiveLibraryTest::newSubfolderAndRemovedFolderAreFollowed() {
    QVERIFY(m_folder.prepare(4, 1));
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    // Made and filled at once: the files may be there before the new
    // folder's watch is.
    QVERIFY(writeDemoFolder(m_folder.replays + "season/2024/", 3, 40).ok);
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 7, kSeen);

    // Moved out of the tree: its rows leave; a replay written later in the
    // moved folder is not picked up.
    QVERIFY(QDir().rename(QString::fromStdString(m_folder.replays + "season"),
                          QString::fromStdString(m_folder.work + "season")));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 4, kSeen);
    QVERIFY(writeDemoReplay(m_folder.work + "season/late.krvreplay", demoBattle(41, 1)));
    // The marker goes into the watched folder. Once it is listed (five rows, not six), the watcher
    // has had time to report, so the file written in the moved folder was not followed.
    QVERIFY(writeDemoReplay(m_folder.replays + "marker.krvreplay", demoBattle(41, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 5, kSeen);
    QVERIFY(rowOf(list, m_folder.replays + "marker.krvreplay") >= 0);
}

void LiveLibraryTest::ownDeleteAndMoveAreNotAppliedTwice() {
    QVERIFY(m_folder.prepare(6, 2));
    auto window = startMainWindow(m_platform);
    CatalogueList& replays = window->list(kReplays);
    CatalogueList& favourites = window->list(kFavourites);
    QSignalSpy replaysGone(watcher(*window, kReplays), &FolderWatcher::replayGone);
    QSignalSpy favouritesReady(watcher(*window, kFavourites), &FolderWatcher::replayReady);

    replays.selectRows({0});
    window->findChild<QToolButton*>(QStringLiteral("replaysDeleteButton"))->click();
    QCOMPARE(replays.rowCount(), 5);
    replays.selectRows({1, 2});
    // After the delete, rows 1 and 2 are moved. Row 0's path is kept to show that the row left in
    // front does not change as the watcher's reports come in.
    const std::string kept = replays.row(0).record.columns[ColFilePath];
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));
    QCOMPARE(replays.rowCount(), 3);
    QCOMPARE(favourites.rowCount(), 4);

    // The watcher sees all three changes (each applied as it is told); the
    // lists stay as the actions left them.
    QTRY_VERIFY_WITH_TIMEOUT(replaysGone.count() >= 3 && favouritesReady.count() >= 2, kSeen);
    QCOMPARE(replays.rowCount(), 3);
    QCOMPARE(favourites.rowCount(), 4);
    std::vector<std::string> moved = paths(favourites);
    // Three gone reports (one delete, two moves out) and two ready ones have come. Sorting the
    // paths puts duplicates side by side, so adjacent_find returning end means that no file is
    // listed twice.
    std::sort(moved.begin(), moved.end());
    QVERIFY(std::adjacent_find(moved.begin(), moved.end()) == moved.end());
    QCOMPARE(replays.row(0).record.columns[ColFilePath], kept);
}

void LiveLibraryTest::watchLimitIsToldOnce() {
    QVERIFY(m_folder.prepare(3, 1));
    auto window = startMainWindow(m_platform);
    auto* label = window->findChild<QLabel*>(QStringLiteral("watchLimitLabel"));
    QVERIFY(!label->isVisible());

    // Room for the folder itself but for none of its subfolders.
    FolderWatcher* replays = watcher(*window, kReplays);
    QSignalSpy limit(replays, &FolderWatcher::watchLimitReached);
    // One watch in all: re-watching the replays folder after two subfolders were made spends it on
    // the folder itself, which leaves a and b without one. watch() acts at once, so the signal is
    // counted without waiting.
    replays->setMaxWatches(1);
    QVERIFY(QDir().mkpath(QString::fromStdString(m_folder.replays + "a")));
    QVERIFY(QDir().mkpath(QString::fromStdString(m_folder.replays + "b")));
    replays->watch(m_folder.replays);
    QCOMPARE(limit.count(), 1);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), english(Text::WatchLimit));

    // The watched folder goes on; nothing failed.
    QVERIFY(writeDemoReplay(m_folder.replays + "root.krvreplay", demoBattle(50, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(window->list(kReplays).rowCount(), 4, kSeen);
    QCOMPARE(limit.count(), 1);
    QVERIFY(m_platform.messages.empty());
}

void LiveLibraryTest::changesDuringARescanAreKept() {
    QVERIFY(m_folder.prepare(2, 1));
    QVERIFY(writeDemoFolder(m_folder.replays + "a/", 3, 60).ok);
    QVERIFY(writeDemoFolder(m_folder.replays + "b/", 3, 61).ok);
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    QCOMPARE(list.rowCount(), 8);
    FolderWatcher* replays = watcher(*window, kReplays);
    // A quiet period of 0 lets the watcher report at once. The scan observer below blocks until
    // both reports arrive, so a debounce would only lengthen the wait.
    replays->setQuietMs(0);

    // Once the walk has left the first of the two folders it entered, a
    // replay is written there and another one deleted. The walk goes on only
    // when the watcher has told of both, so both come while the scan runs.
    std::mutex mutex;
    // The mutex guards written, deleted and the two Seen flags, which the observer reads while the
    // watcher's slots set them. The observer must therefore run on a thread other than the one
    // that delivers those signals, or its wait could end only by timeout.
    std::condition_variable told;
    std::string written, deleted;
    bool writtenSeen = false, deletedSeen = false;
    connect(replays, &FolderWatcher::replayReady, this, [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        writtenSeen = writtenSeen || path == written;
        told.notify_all();
    });
    connect(replays, &FolderWatcher::replayGone, this, [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        deletedSeen = deletedSeen || path == deleted;
        told.notify_all();
    });
    std::string entered;
    std::string lastPath;
    // Called for each path the scan reaches. The first path in a subfolder sets entered. Paths in
    // that folder, and every path once the action is done, only move lastPath on and return.
    window->setScanObserver([&](int, const std::string& path) {
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        const bool inSubfolder = folder != m_folder.replays;
        if (entered.empty() && inSubfolder)
            entered = folder;
        if (!deleted.empty() || entered.empty() || folder == entered) {
            lastPath = path;
            return;
        }
        // This is the first path outside the entered folder. A replay is written into that folder,
        // which the walk has already passed, and lastPath, the last file read there, is deleted. A
        // scan alone would miss the first change and keep the second file.
        std::unique_lock<std::mutex> lock(mutex);
        written = entered + "written.krvreplay";
        deleted = lastPath;
        writeDemoReplay(written, demoBattle(62, 1));
        std::remove(deleted.c_str());
        // Waits with the mutex released for both reports, for 20 seconds at most; a timeout leaves
        // the flags false, and the QVERIFY after the scan fails.
        told.wait_for(lock, std::chrono::seconds(20), [&] { return writtenSeen && deletedSeen; });
    });
    window->refresh();
    QVERIFY(waitForScans(*window));
    // The observer captures locals by reference, so it is cleared before they go out of scope.
    window->setScanObserver({});
    QVERIFY(writtenSeen && deletedSeen);

    const std::vector<std::string> shown = paths(list);
    QVERIFY(std::find(shown.begin(), shown.end(), written) != shown.end());
    QVERIFY(std::find(shown.begin(), shown.end(), deleted) == shown.end());
    QCOMPARE(list.rowCount(), 8);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("8"));
}

QTEST_MAIN(LiveLibraryTest)
#include "livelibrary_test.moc"
