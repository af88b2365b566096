/*
 * Drives MainWindow end to end through a FakePlatform. The fake records every message box, dialog
 * title and start folder, menu, and opened file or URL, and it answers dialogs and questions from
 * queues the slots fill in beforehand (nextFolders, nextSaveFiles, nextAnswers, nextMenuChoice).
 * init gives each slot a fresh working folder, and prepare fills it with a language file, demo
 * replays in both folders and closed online hosts. start opens the window over it, and the window
 * scans both folders. The slots act through child widgets found by object name and wait for scans
 * with waitForScans. They then check rows, labels, files on disk, the settings file and the
 * recorded messages; the online slots point the settings at a loopback server to choose the HTTP
 * reply.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "app/filterbar.h"
#include "app/folderwatcher.h"
#include "app/mainwindow.h"
#include "base/charset.h"
#include "base/keyfile.h"
#include "base/settings.h"
#include "base/sorttypes.h"
#include "card/cardwindow.h"
#include "cli/demo.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"
#include "tests/local_server.h"

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after every slot; firstStartWithoutSettings depends on
    // no settings file being there before the window starts.
    void init();
    void cleanup();

    void firstStartWithoutSettings();
    void startOverDemoFolders();
    void controlsCarryTheirTexts();
    void resizeMovesOnlyPanelAndLists();
    void storedPositionOffScreenIsBroughtBack_data();
    void storedPositionOffScreenIsBroughtBack();
    void restartKeepsLayout();
    void damagedColumnOrderIsIgnored();
    void chooseFolder_data();
    void chooseFolder();
    void readOnlySettingsAreLeftAloneAndReported();
    void unsavedColumnOrderIsReportedAtClose();
    void oversizedSettingsAreSaidOnceAndNeverWritten();
    void refreshPicksUpNewReplays();
    void deleteRemovesSelectedRowsAndFiles();
    void filteredListCountsAndForgetsDeletedRows();
    void moveKeepsAnotherReplayOfTheNameAndRescans();
    void moveKeepsReplaysOfTheSameName();
    void moveKeepsABackslashInTheName();
    void moveSurvivesAFilterChangeMeanwhile();
    void moveWithUnsetFolderChangesNothing();
    void exportAsksAndOpens_data();
    void exportAsksAndOpens();
    void exportFailureIsReported();
    void doubleClickLaunches();
    void rightClickMenu();
    void upload_data();
    void upload();
    void newerVersionMarksAboutButton();
    void f3WorksAgainAfterTheCardCloses();
    void f3InAFilterBoxOpensNoCard();
    void dialogsStartInTheirFolders();
    void uploadWaitsWithTheWindowDisabled();
    void closingEndsAWaitingTransferAtOnce_data();
    void closingEndsAWaitingTransferAtOnce();

private:
    // Language file, both folders with demo replays, closed online hosts.
    void prepare(int replays = 12, int favourites = 4, const char* uploadHost = kClosedHost);
    std::unique_ptr<MainWindow> start();

    GuiWorkingFolder m_folder;
    FakePlatform m_platform;
};

void MainWindowTest::init() {
    QVERIFY(m_folder.make());
    m_platform = FakePlatform();
}

void MainWindowTest::cleanup() {
    m_folder.release();
}

void MainWindowTest::prepare(int replays, int favourites, const char* uploadHost) {
    // A failing QVERIFY here returns from prepare only, not from the calling slot.
    QVERIFY(m_folder.prepare(replays, favourites, uploadHost));
}

std::unique_ptr<MainWindow> MainWindowTest::start() {
    return startMainWindow(m_platform);
}

// Without prepare there is no language file, no settings and no folder. Every text read back is
// therefore "n/a", both lists are empty, and the count label is that text followed by 0; the
// settings file is still written at start.
void MainWindowTest::firstStartWithoutSettings() {
    auto window = start();
    QVERIFY(exists(kSettingsFile));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vovudar Eviriru v.0.1.0 For Ironvale Clash"));
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("replaysFolderLineEdit"))->text(),
             QStringLiteral("n/a"));
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("favouritesFolderLineEdit"))->text(),
             QStringLiteral("n/a"));
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("catalogueTabWidget"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("n/a"));
    QCOMPARE(window->list(kReplays).rowCount(), 0);
    QCOMPARE(window->list(kFavourites).rowCount(), 0);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             QStringLiteral("n/a0"));
    // The defaults when nothing is stored: position (100, 80), size 880 × 625, and every column
    // 100 wide in both lists.
    QCOMPARE(window->pos(), QPoint(100, 80));
    QCOMPARE(window->size(), QSize(880, 625));
    for (int column = 0; column < kCatalogueColumns; ++column) {
        QCOMPARE(window->list(kReplays).columnWidth(column), 100);
        QCOMPARE(window->list(kFavourites).columnWidth(column), 100);
    }
    QVERIFY(m_platform.messages.empty());
}

void MainWindowTest::startOverDemoFolders() {
    prepare(15, 5);
    auto window = start();
    QVERIFY(window->isVisible());
    CatalogueList& replays = window->list(kReplays);
    QCOMPARE(replays.rowCount(), 15);
    QCOMPARE(window->list(kFavourites).rowCount(), 5);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("15"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("favouritesCountLabel"))->text(),
             english(Text::FavouritesCount) + QStringLiteral("5"));
    // Each row's date must compare >= the next one's under day-first parsing, so the first scan
    // leaves the list newest first.
    for (int row = 1; row < replays.rowCount(); ++row)
        QVERIFY(compareDayFirstDate(replays.row(row - 1).record.columns[ColDateTime],
                                    replays.row(row).record.columns[ColDateTime]) >= 0);
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("replaysFolderLineEdit"))->text(),
             QString::fromStdString(m_folder.replays));

    // A rescan leaves the date column marked as the last sorted, newest first.
    replays.sortNow(ColMapTitle, 1);
    window->refresh();
    QVERIFY(waitForScans(*window));
    const QHeaderView* header = replays.view()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), int(ColDateTime));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void MainWindowTest::controlsCarryTheirTexts() {
    prepare(1, 1);
    auto window = start();
    const std::vector<std::pair<const char*, Text>> tooltips = {
        {"replaysFolderLineEdit", Text::ReplaysFolderTip},
        {"chooseReplaysFolderButton", Text::ChooseReplaysFolder},
        {"favouritesFolderLineEdit", Text::FavouritesFolderTip},
        {"chooseFavouritesFolderButton", Text::ChooseFavouritesFolder},
        {"refreshButton", Text::RefreshTip},
        {"settingsButton", Text::SettingsTip},
        {"aboutButton", Text::AboutTip},
        {"replaysExportButton", Text::ExportReplaysTip},
        {"replaysCardButton", Text::CardReplaysTip},
        {"replaysDeleteButton", Text::DeleteReplaysTip},
        {"toFavouritesButton", Text::MoveToFavouritesTip},
        {"replaysFilterButton", Text::FilterTip},
        {"replaysStatisticsButton", Text::StatisticsTip},
        {"favouritesExportButton", Text::ExportFavouritesTip},
        {"favouritesCardButton", Text::CardFavouritesTip},
        {"favouritesDeleteButton", Text::DeleteFavouritesTip},
        {"toReplaysButton", Text::MoveToReplaysTip},
        {"favouritesFilterButton", Text::FilterTip},
        {"favouritesStatisticsButton", Text::StatisticsTip},
    };
    // QVERIFY2 carries the object name, so a failure names the widget that is missing or lacks its
    // tooltip. The icon check below reuses this table, and its names that are not tool buttons
    // give nullptr there and are skipped.
    for (const auto& [name, text] : tooltips) {
        auto* widget = window->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget, name);
        QVERIFY2(widget->toolTip() == english(text), name);
    }
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("catalogueTabWidget"));
    QCOMPARE(tabs->tabText(0), english(Text::ReplaysTab));
    QCOMPARE(tabs->tabText(1), english(Text::FavouritesTab));
    QVERIFY(!tabs->tabIcon(0).isNull());
    QVERIFY(!tabs->tabIcon(1).isNull());
    auto* hint = window->findChild<QLabel*>(QStringLiteral("replaysHintLabel"));
    QCOMPARE(hint->text(), english(Text::Hint));
    QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(94, 163, 255));
    // Every button shows its picture, decoded at start.
    for (const auto& [name, text] : tooltips)
        if (auto* button = window->findChild<QToolButton*>(QLatin1String(name)))
            QVERIFY2(!button->icon().isNull(), name);

    // The filter toggle stays pressed while the list's filter bar is on.
    auto* filter = window->findChild<QToolButton*>(QStringLiteral("favouritesFilterButton"));
    // The toggle acts on its own list only: clicking the favourites button turns on that list's
    // filter bar and leaves the replays list's bar off.
    filter->click();
    QVERIFY(filter->isChecked());
    QVERIFY(window->list(kFavourites).isFilterOn());
    QVERIFY(!window->list(kReplays).isFilterOn());
    filter->click();
    QVERIFY(!window->list(kFavourites).isFilterOn());
}

// Without prepare, the window has its default 880 × 625 size. The table holds the controls whose
// rectangles, relative to their parents, must not change when the window is resized.
void MainWindowTest::resizeMovesOnlyPanelAndLists() {
    auto window = start();
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("catalogueTabWidget"));
    QCOMPARE(tabs->geometry().topLeft(), QPoint(10, 35));
    QCOMPARE(tabs->width(), 860);
    const struct {
        const char* name;
        QRect geometry;
    } fixed[] = {
        {"replaysFolderLineEdit", QRect(10, 10, 320, 20)},
        {"chooseReplaysFolderButton", QRect(335, 8, 25, 25)},
        {"favouritesFolderLineEdit", QRect(420, 10, 300, 20)},
        {"chooseFavouritesFolderButton", QRect(725, 8, 25, 25)},
        {"refreshButton", QRect(760, 2, 32, 32)},
        {"settingsButton", QRect(802, 2, 32, 32)},
        {"aboutButton", QRect(838, 2, 32, 32)},
        {"replaysExportButton", QRect(10, 5, 32, 32)},
        {"replaysCardButton", QRect(47, 5, 32, 32)},
        {"replaysDeleteButton", QRect(109, 5, 32, 32)},
        {"toFavouritesButton", QRect(171, 5, 32, 32)},
        {"replaysFilterButton", QRect(233, 5, 32, 32)},
        {"replaysStatisticsButton", QRect(270, 5, 32, 32)},
        {"replaysHintLabel", QRect(310, 20, 400, 20)},
    };
    CatalogueList& list = window->list(kReplays);
    const QRect tabsBefore = tabs->geometry();
    const QRect listBefore = list.geometry();
    QCOMPARE(listBefore.topLeft(), QPoint(5, 40));
    // The favourites list is 5 pixels narrower than the replays list.
    tabs->setCurrentIndex(1);
    const QRect favouritesBefore = window->list(kFavourites).geometry();
    // The favourites tab is made current before its list's geometry is read; the list equals the
    // replays list's rectangle with 5 pixels less on the right.
    QCOMPARE(favouritesBefore, listBefore.adjusted(0, 0, -5, 0));
    tabs->setCurrentIndex(0);

    // Growing the window by 200 × 100 grows the tab widget and the list by exactly that, while
    // every control in the table keeps its rectangle.
    window->resize(1080, 725);
    QCOMPARE(tabs->geometry(), tabsBefore.adjusted(0, 0, 200, 100));
    QCOMPARE(list.geometry(), listBefore.adjusted(0, 0, 200, 100));
    for (const auto& control : fixed)
        QCOMPARE(window->findChild<QWidget*>(QLatin1String(control.name))->geometry(),
                 control.geometry);
    // The window shrinks no narrower than its row of buttons and fields.
    window->resize(700, 500);
    // A width of 700 is below the minimum, so the width stays 880. The height of 500 is 125 less
    // than 625, and the tabs and the favourites list lose those 125 pixels.
    QCOMPARE(window->size(), QSize(880, 500));
    QCOMPARE(tabs->geometry(), tabsBefore.adjusted(0, 0, 0, -125));
    tabs->setCurrentIndex(1);
    QCOMPARE(window->list(kFavourites).geometry(), favouritesBefore.adjusted(0, 0, 0, -125));
    window->resize(880, 100);
    // A height of 100 is raised to the minimum of 300.
    QCOMPARE(window->height(), 300);
}

void MainWindowTest::storedPositionOffScreenIsBroughtBack_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");
    // stored is written into the settings file, and kept says whether the window must open exactly
    // there.
    QTest::newRow("default") << QPoint(100, 80) << true;
    QTest::newRow("right of every screen") << QPoint(5000, 80) << false;
    QTest::newRow("below every screen") << QPoint(100, 4000) << false;
    QTest::newRow("above every screen") << QPoint(100, -600) << false;
    QTest::newRow("partly out, title bar in reach") << QPoint(-300, 10) << true;
}

void MainWindowTest::storedPositionOffScreenIsBroughtBack() {
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);
    // Only a [WndSett] section with wndX and wndY, in CRLF lines; everything else takes its
    // default.
    writeFile(kSettingsFile, "[WndSett]\r\nwndX = " + std::to_string(stored.x()) +
                                 "\r\nwndY = " + std::to_string(stored.y()) + "\r\n");
    auto window = start();
    if (kept) {
        QCOMPARE(window->pos(), stored);
        return;
    }
    // For a refused position only the result is checked: its top-left must lie inside the primary
    // screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(window->pos()));
}

void MainWindowTest::restartKeepsLayout() {
    prepare(3, 2);
    // Filled below with the identity order, which is written back when nothing was changed.
    ColumnOrder order;
    for (int i = 0; i < kCatalogueColumns; ++i)
        order[static_cast<size_t>(i)] = i;
    {
        // Each window lives in its own block, so it is closed and destroyed, with its files
        // written, before the next one starts.
        auto window = start();
        // An untouched order is written back as 0 to 33.
        window->close();
        const std::string bytes = readFile(kColumnOrderFile);
        // 136 bytes for the 34 entries 0 to 33, four bytes each.
        QCOMPARE(bytes.size(), size_t(136));
        QCOMPARE(readColumnOrder(kColumnOrderFile).value(), order);
    }
    // Two swaps make an order that the restart must bring back unchanged.
    std::swap(order[1], order[4]);
    std::swap(order[10], order[30]);
    {
        auto window = start();
        window->move(40, 50);
        window->resize(900, 700);
        // Only the replays list's widths and order are changed, including a column hidden at width
        // 0. After the restart both lists show them, while favourites' column 8 is back at 100.
        window->list(kReplays).setColumnWidth(3, 0);
        window->list(kReplays).setColumnWidth(7, 155);
        window->list(kReplays).setColumnOrder(order);
        // The favourites list's own changes are not kept.
        window->list(kFavourites).setColumnWidth(8, 20);
        window->close();
    }
    auto window = start();
    // The position and size set before the close come back.
    QCOMPARE(window->pos(), QPoint(40, 50));
    QCOMPARE(window->size(), QSize(900, 700));
    for (CatalogueKind kind : {kReplays, kFavourites}) {
        CatalogueList& list = window->list(kind);
        QCOMPARE(list.columnWidth(3), 0);
        QCOMPARE(list.columnWidth(7), 155);
        QCOMPARE(list.columnWidth(8), 100);
        QCOMPARE(list.columnOrder(), order);
    }
}

void MainWindowTest::damagedColumnOrderIsIgnored() {
    // With 0 in every place, column 0 repeats, so the stored order is not used and both lists keep
    // the identity.
    writeFile(kColumnOrderFile, std::string(40, '\0')); // short: the rest reads as 0
    auto window = start();
    ColumnOrder identity;
    for (int i = 0; i < kCatalogueColumns; ++i)
        identity[static_cast<size_t>(i)] = i;
    QCOMPARE(window->list(kReplays).columnOrder(), identity);
}

// which is 0 for the replays folder and 1 for favourites. message is the Text value expected in a
// single Attention box, compared after a cast.
void MainWindowTest::chooseFolder_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("answer"); // "-" cancels; relative to the work folder otherwise
    QTest::addColumn<int>("message");    // 0 when the folder is taken
    QTest::newRow("cancelled") << 0 << "-" << 114;
    QTest::newRow("relative path") << 0 << "rel/" << 114;
    QTest::newRow("favourites inside replays") << 1 << "replays/sub/" << 113;
    QTest::newRow("replays inside favourites") << 0 << "favourites/deeper/" << 113;
    QTest::newRow("the same folder") << 1 << "replays/" << 113;
    // "replays-old" begins with the same characters as "replays" but is a sibling, not inside it,
    // so it is accepted.
    QTest::newRow("a name that merely begins alike") << 1 << "replays-old/" << 0;
    QTest::newRow("new replays folder") << 0 << "other/" << 0;
    // The replays folder's text inside the new path, but not as its start.
    QTest::newRow("the other path within, not nested") << 1 << "nest{work}replays/" << 0;
}

void MainWindowTest::chooseFolder() {
    QFETCH(int, which);
    QFETCH(QString, answer);
    QFETCH(int, message);
    prepare(3, 2);
    // The folders that accepted answers point to: replays-old with 6 replays and other with 7; the
    // nest folder gets its own 6.
    QVERIFY(writeDemoFolder(m_folder.work + "replays-old/", 6, 3).ok);
    QVERIFY(writeDemoFolder(m_folder.work + "other/", 7, 4).ok);
    // {work} becomes the working folder's absolute path, so "nest{work}replays/" names a folder
    // under work whose path holds the replays folder's path in its middle.
    answer.replace(QStringLiteral("{work}"), QString::fromStdString(m_folder.work));
    if (answer.startsWith(QStringLiteral("nest")))
        QVERIFY(writeDemoFolder(m_folder.work + answer.toStdString(), 6, 5).ok);
    const CatalogueKind kind = which == 0 ? kReplays : kFavourites;
    auto window = start();
    const std::string before = window->folder(kind);
    const int rowsBefore = window->list(kind).rowCount();
    const std::string settingsBefore = readFile(kSettingsFile);
    // A cancelled dialog is queued as nullopt. A relative answer is passed as typed, and any other
    // answer becomes an absolute path under the working folder.
    if (answer == QStringLiteral("-"))
        m_platform.nextFolders.push_back(std::nullopt);
    else if (answer.startsWith(QStringLiteral("rel")))
        m_platform.nextFolders.push_back(answer.toStdString());
    else
        m_platform.nextFolders.push_back(m_folder.work + answer.toStdString());

    window
        ->findChild<QToolButton*>(which == 0 ? QStringLiteral("chooseReplaysFolderButton")
                                             : QStringLiteral("chooseFavouritesFolderButton"))
        ->click();
    // The scan of a newly chosen folder, if any, finishes before the checks.
    QVERIFY(waitForScans(*window));
    QCOMPARE(m_platform.dialogTitles.back(),
             english(which == 0 ? Text::ChooseReplaysFolder : Text::ChooseFavouritesFolder));
    // A refused choice shows one Attention box and leaves the folder, the list's rows and the
    // settings file, byte for byte, as they were.
    if (message != 0) {
        QCOMPARE(m_platform.messages.size(), size_t(1));
        QCOMPARE(m_platform.messages[0].title, english(Text::Attention));
        QCOMPARE(m_platform.messages[0].text, english(static_cast<Text>(message)));
        QCOMPARE(window->folder(kind), before);
        QCOMPARE(window->list(kind).rowCount(), rowsBefore);
        QCOMPARE(readFile(kSettingsFile), settingsBefore);
        return;
    }
    QVERIFY(m_platform.messages.empty());
    const std::string chosen = m_folder.work + answer.toStdString();
    QCOMPARE(window->folder(kind), chosen);
    // other/ holds 7 replays; replays-old/ and the nest folder hold 6 each.
    const int expectedRows = answer.startsWith(QStringLiteral("other")) ? 7 : 6;
    QCOMPARE(window->list(kind).rowCount(), expectedRows);
    KeyFile settings;
    QVERIFY(keyFileOpen(settings, kSettingsFile));
    // The chosen folder is saved under [filepath]: path_repl for replays and path_izbr for
    // favourites.
    QCOMPARE(keyFileLookup(settings, "filepath", which == 0 ? "path_repl" : "path_izbr", ""),
             chosen);
    QVERIFY(window
                ->findChild<QLabel*>(which == 0 ? QStringLiteral("replaysCountLabel")
                                                : QStringLiteral("favouritesCountLabel"))
                ->text()
                .endsWith(QString::number(expectedRows)));
}

void MainWindowTest::readOnlySettingsAreLeftAloneAndReported() {
    prepare(2, 1);
    QVERIFY(writeDemoFolder(m_folder.work + "other/", 3, 4).ok);
    // Read-only for its owner; the bytes are kept to show that the file is never rewritten.
    QVERIFY(QFile::setPermissions(QString::fromLatin1(kSettingsFile), QFile::ReadOwner));
    const std::string settingsBefore = readFile(kSettingsFile);
    auto window = start();
    m_platform.nextFolders.push_back(m_folder.work + "other/");
    window->findChild<QToolButton*>(QStringLiteral("chooseReplaysFolderButton"))->click();
    QVERIFY(waitForScans(*window));

    // The folder is used for this run; the file the user locked stays as it was.
    QCOMPARE(window->list(kReplays).rowCount(), 3);
    // The folder change cannot be saved, so one message names the settings file.
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].text,
             english(Text::SettingsNotSaved) + QString::fromLatin1(kSettingsFile));
    // The layout cannot be kept at close either, and that is said too.
    window->close();
    QCOMPARE(readFile(kSettingsFile), settingsBefore);
    QCOMPARE(m_platform.messages.size(), size_t(2));
    QCOMPARE(m_platform.messages[1].text,
             english(Text::SettingsNotSaved) + QString::fromLatin1(kSettingsFile));
}

void MainWindowTest::oversizedSettingsAreSaidOnceAndNeverWritten() {
    prepare(2, 1);
    // The current settings plus ";" and kMaxKeyFileBytes more bytes, so the file is over the limit
    // whatever its size was before.
    const std::string settings = readFile(kSettingsFile) + ";" + std::string(kMaxKeyFileBytes, 'x');
    writeFile(kSettingsFile, settings);
    // rus.lng is copied into the current directory. The warning is expected in that table's text,
    // converted from CP1251, which is what the window shows when the settings cannot be read.
    QVERIFY(QFile::copy(QStringLiteral(VV_SOURCE_DIR "/lang/rus.lng"), QStringLiteral("rus.lng")));
    auto window = start();
    // The defaults apply: the default language, no folder, so no rows.
    QCOMPARE(window->list(kReplays).rowCount(), 0);
    QCOMPARE(m_platform.messages.size(), size_t(1));
    const LanguageTable russian = loadLanguageTable("rus.lng");
    QCOMPARE(m_platform.messages[0].text,
             QString::fromStdString(cp1251ToUtf8(russian.text(Text::SettingsTooLarge))) +
                 QString::fromLatin1(kSettingsFile));
    window->close();
    // Closing adds no second message, and the oversized file is left exactly as it was.
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QVERIFY(readFile(kSettingsFile) == settings);
}

void MainWindowTest::unsavedColumnOrderIsReportedAtClose() {
    prepare(2, 1);
    auto window = start();
    // A folder in its place: nothing can write the file, root included.
    QVERIFY(QDir().mkpath(QString::fromLatin1(kColumnOrderFile)));
    window->close();
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].text,
             english(Text::SettingsNotSaved) + QString::fromLatin1(kColumnOrderFile));
}

void MainWindowTest::refreshPicksUpNewReplays() {
    prepare(4, 2);
    auto window = start();
    // A new subfolder with three replays; Refresh scans it in, so 4 + 3 = 7.
    QVERIFY(writeDemoFolder(m_folder.replays + "later/", 3, 9).ok);
    window->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    QVERIFY(waitForScans(*window));
    QCOMPARE(window->list(kReplays).rowCount(), 7);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("7"));
}

void MainWindowTest::deleteRemovesSelectedRowsAndFiles() {
    prepare(8, 1);
    auto window = start();
    CatalogueList& list = window->list(kReplays);
    const std::vector<std::string> before = paths(list);
    // A file that cannot be deleted (a folder stands in its place) keeps its row.
    QVERIFY(QFile::remove(QString::fromStdString(before[5])));
    QVERIFY(QDir().mkpath(QString::fromStdString(before[5] + "/x")));
    list.selectRows({1, 2, 5, 6});
    window->findChild<QToolButton*>(QStringLiteral("replaysDeleteButton"))->click();

    // Of the four selected rows only row 5 stays, in its old place between rows 4 and 7, and no
    // message is shown for it.
    const std::vector<std::string> expected = {before[0], before[3], before[4], before[5],
                                               before[7]};
    QCOMPARE(paths(list), expected);
    for (int gone : {1, 2, 6})
        QVERIFY(!exists(before[static_cast<size_t>(gone)]));
    QVERIFY(exists(before[0]) && exists(before[3]));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("5"));
    QVERIFY(m_platform.messages.empty());
}

void MainWindowTest::filteredListCountsAndForgetsDeletedRows() {
    prepare(6, 1);
    auto window = start();
    CatalogueList& list = window->list(kReplays);
    const std::vector<std::string> before = paths(list);
    auto* label = window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"));
    window->findChild<QToolButton*>(QStringLiteral("replaysFilterButton"))->click();
    // The filter box of column 32 is found by its object name; typing the first file's full path
    // leaves one row.
    auto* box = list.findChild<QLineEdit*>(QStringLiteral("filter32LineEdit"));
    QVERIFY(box);
    QTest::keyClicks(box, QString::fromStdString(before[0]));
    QTRY_COMPARE(list.rowCount(), 1);

    // The count is the folder's, not the filter's.
    list.selectRows({0});
    window->findChild<QToolButton*>(QStringLiteral("replaysDeleteButton"))->click();
    // After the one visible row is deleted, the label reads 5, the folder's count, although the
    // list shows no row.
    QCOMPARE(label->text(), english(Text::ReplaysCount) + QStringLiteral("5"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Clearing the box brings back the snapshot, which no longer holds the deleted file.
    QTRY_COMPARE(list.rowCount(), 5);
    const std::vector<std::string> now = paths(list);
    QVERIFY(std::find(now.begin(), now.end(), before[0]) == now.end());

    // A rescan with the filter on takes the folder as it is now.
    QVERIFY(QFile::remove(QString::fromStdString(before[1])));
    // The file was removed on disk, and the rescan runs with the filter still on; its count is 4.
    window->refresh();
    QVERIFY(waitForScans(*window));
    QCOMPARE(label->text(), english(Text::ReplaysCount) + QStringLiteral("4"));
    // Typing "/" applies the filter again and all 4 rows pass, so the snapshot holds the folder as
    // rescanned. The removed file's path then matches no row.
    QTest::keyClicks(box, QStringLiteral("/"));
    QTRY_COMPARE(list.rowCount(), 4);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromStdString(before[1]));
    QTRY_COMPARE(list.rowCount(), 0);
}

void MainWindowTest::moveKeepsAnotherReplayOfTheNameAndRescans() {
    prepare(6, 2);
    auto window = start();
    CatalogueList& replays = window->list(kReplays);
    const std::vector<std::string> before = paths(replays);
    const std::string name = before[2].substr(before[2].rfind('/') + 1);
    const std::string content = readFile(before[2]);
    // A different file under the first selected replay's name already sits in favourites.
    writeFile(m_folder.favourites + name, "an older file of the same name");

    replays.selectRows({2, 4});
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));

    // Nothing is destroyed: the moved replay takes a free name, said once.
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].text, english(Text::KeptUnderNewName));
    QCOMPARE(replays.rowCount(), 4);
    QVERIFY(!exists(before[2]) && !exists(before[4]));
    QCOMPARE(readFile(m_folder.favourites + name), std::string("an older file of the same name"));
    // The new name puts " (2)" before the extension: "abc.krvreplay" becomes "abc (2).krvreplay",
    // which holds the moved bytes.
    const std::string renamed =
        m_folder.favourites + name.substr(0, name.rfind('.')) + " (2).krvreplay";
    QCOMPARE(readFile(renamed), content);
    CatalogueList& favourites = window->list(kFavourites);
    QCOMPARE(favourites.rowCount(), 5); // 2 + 2 moved + the older file
    const std::vector<std::string> now = paths(favourites);
    QVERIFY(std::find(now.begin(), now.end(), renamed) != now.end());
    // After the rescan that follows the move, the favourites list is newest first.
    for (int row = 1; row < favourites.rowCount(); ++row)
        QVERIFY(compareDayFirstDate(favourites.row(row - 1).record.columns[ColDateTime],
                                    favourites.row(row).record.columns[ColDateTime]) >= 0);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("replaysCountLabel"))->text(),
             english(Text::ReplaysCount) + QStringLiteral("4"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("favouritesCountLabel"))->text(),
             english(Text::FavouritesCount) + QStringLiteral("5"));

    // Back again, with a file that cannot be moved: text 79, its row stays.
    m_platform.messages.clear();
    // Rows 0 and 1 go back. Row 0's file is turned into a folder below, so only row 1 moves:
    // favourites go from 5 to 4 and replays from 4 to 5.
    favourites.selectRows({0, 1});
    const std::string blocked = favourites.row(0).record.columns[ColFilePath];
    // A folder in the replay's place: only replay files move. The list's
    // watcher would take the row away as soon as the file goes, which is not
    // what this is about.
    window->findChild<FolderWatcher*>(QStringLiteral("favouritesFolderWatcher"))->watch({});
    QVERIFY(QFile::remove(QString::fromStdString(blocked)));
    QVERIFY(QDir().mkpath(QString::fromStdString(blocked + "/x")));
    window->findChild<QToolButton*>(QStringLiteral("toReplaysButton"))->click();
    QVERIFY(waitForScans(*window));
    QCOMPARE(m_platform.messages.size(), size_t(1));
    // The copy fails for the folder in the file's place; its row stays first, and the folder
    // remains.
    QCOMPARE(m_platform.messages[0].text, english(Text::CopyFailed));
    QCOMPARE(favourites.rowCount(), 4);
    QCOMPARE(favourites.row(0).record.columns[ColFilePath], blocked);
    QVERIFY(exists(blocked + "/x"));
    QCOMPARE(replays.rowCount(), 5);
}

void MainWindowTest::moveKeepsReplaysOfTheSameName() {
    prepare(4, 1);
    std::vector<std::string> before;
    {
        auto window = start();
        // This first window only reads the paths and is destroyed at the end of the block, before
        // the files are rearranged.
        before = paths(window->list(kReplays));
    }
    // Two different replays of one name, in two folders of the tree.
    const std::string name = before[0].substr(before[0].rfind('/') + 1);
    const std::string twin = m_folder.replays + "twin/" + name;
    QVERIFY(QDir().mkpath(QString::fromStdString(m_folder.replays + "twin")));
    // before[1] is moved into twin/ under before[0]'s name, which gives two files of one name with
    // different bytes.
    QVERIFY(QFile::rename(QString::fromStdString(before[1]), QString::fromStdString(twin)));
    const std::string first = readFile(before[0]);
    const std::string second = readFile(twin);
    QVERIFY(first != second);

    auto window = start();
    CatalogueList& replays = window->list(kReplays);
    const std::vector<std::string> now = paths(replays);
    std::vector<int> rows;
    for (const std::string& path : {before[0], twin})
        rows.push_back(static_cast<int>(std::find(now.begin(), now.end(), path) - now.begin()));
    replays.selectRows(rows);
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));

    // Both move; the later one under a free name, said once.
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].text, english(Text::KeptUnderNewName));
    QCOMPARE(replays.rowCount(), 2);
    QVERIFY(!exists(before[0]) && !exists(twin));
    const std::string renamed =
        m_folder.favourites + name.substr(0, name.rfind('.')) + " (2).krvreplay";
    const std::string a = readFile(m_folder.favourites + name);
    const std::string b = readFile(renamed);
    // Which of the two keeps the plain name is not fixed; either way, each file's bytes survive
    // under one of the two names.
    QVERIFY((a == first && b == second) || (a == second && b == first));
    // One prepared favourite plus the two moved.
    QCOMPARE(window->list(kFavourites).rowCount(), 3);
}

void MainWindowTest::moveKeepsABackslashInTheName() {
    prepare(2, 1);
    std::string favourite;
    std::string source;
    {
        auto window = start();
        favourite = paths(window->list(kFavourites))[0];
        source = paths(window->list(kReplays))[0];
    }
    // "x\\<name of a favourite>" is a name of its own, not "<name>" in folder "x".
    const std::string name = favourite.substr(favourite.rfind('/') + 1);
    const std::string odd = m_folder.replays + "x\\" + name;
    QVERIFY(QFile::rename(QString::fromStdString(source), QString::fromStdString(odd)));
    const std::string favouriteBytes = readFile(favourite);
    const std::string oddBytes = readFile(odd);

    auto window = start();
    CatalogueList& replays = window->list(kReplays);
    const std::vector<std::string> now = paths(replays);
    replays.selectRows({static_cast<int>(std::find(now.begin(), now.end(), odd) - now.begin())});
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));

    QVERIFY(m_platform.messages.empty());
    // The favourite with the plain name keeps its bytes. The moved file arrives under its full
    // name, backslash included, with no message about a name clash.
    QCOMPARE(readFile(favourite), favouriteBytes);
    QCOMPARE(readFile(m_folder.favourites + "x\\" + name), oddBytes);
    QCOMPARE(window->list(kFavourites).rowCount(), 2);
}

void MainWindowTest::moveSurvivesAFilterChangeMeanwhile() {
    prepare(6, 1);
    auto window = start();
    CatalogueList& replays = window->list(kReplays);
    // The filter's snapshot is newest first; the list is then shown oldest first.
    window->findChild<QToolButton*>(QStringLiteral("replaysFilterButton"))->click();
    replays.sortNow(ColDateTime, 1);
    const std::vector<std::string> before = paths(replays);
    // A filter change is pending when the move starts: the box was just cleared.
    auto* box = replays.findChild<QLineEdit*>(QStringLiteral("filter3LineEdit"));
    QVERIFY(box);
    box->setText(QStringLiteral("x"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);

    // The destination already holds this very file (a second link to it):
    // moving it onto itself would lose it, so it stays.
    const std::string blocked = before[0];
    // A hard link to the first listed file is made in favourites under the same name; ::link
    // returns 0 on success.
    QVERIFY(::link(blocked.c_str(),
                   (m_folder.favourites + blocked.substr(blocked.rfind('/') + 1)).c_str()) == 0);
    // The first move fails; while its message is open the filter rebuilds the
    // list in snapshot order.
    m_platform.whileMessageShown = [&] { QTRY_COMPARE(paths(replays).front(), before.back()); };
    // Rows 0 and 1 hold before[0], the blocked file, and before[1]. The checks below show that the
    // move kept to those two files, even though the rows were reordered while its message was
    // open.
    replays.selectRows({0, 1});
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));

    QCOMPARE(m_platform.messages.size(), size_t(1));
    QVERIFY(exists(blocked));
    QVERIFY(!exists(before[1]));
    for (size_t i = 2; i < before.size(); ++i)
        QVERIFY(exists(before[i]));
    const std::vector<std::string> now = paths(replays);
    // One row fewer, with before[1] gone; the other files, the blocked one included, are still on
    // disk.
    QCOMPARE(now.size(), before.size() - 1);
    QVERIFY(std::find(now.begin(), now.end(), before[1]) == now.end());
}

void MainWindowTest::moveWithUnsetFolderChangesNothing() {
    prepare(3, 1);
    // The settings name a replays folder but no favourites folder, so a move has no destination.
    writeFile(kSettingsFile, "[filepath]\r\nLang = eng.lng\r\npath_repl = " + m_folder.replays +
                                 "\r\n[online]\r\nVersionHost = " + kClosedHost + "\r\n");
    auto window = start();
    const std::vector<std::string> before = paths(window->list(kReplays));
    window->list(kReplays).selectRows({0, 1});
    window->findChild<QToolButton*>(QStringLiteral("toFavouritesButton"))->click();
    QVERIFY(waitForScans(*window));
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].title, english(Text::Attention));
    QCOMPARE(m_platform.messages[0].text, english(Text::DestinationNotChosen));
    // Nothing moved: the same rows in the same order, and every file still on disk.
    QCOMPARE(paths(window->list(kReplays)), before);
    for (const std::string& path : before)
        QVERIFY(exists(path));
}

void MainWindowTest::exportAsksAndOpens_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("yes");
    // name is what the save dialog returns, written is the file that must appear, and yes is the
    // answer to the question about opening it.
    QTest::newRow("extension added, opened on Yes") << "list"
                                                    << "list.xls" << true;
    QTest::newRow("lower-case xls kept, No") << "list.xls"
                                             << "list.xls" << false;
}

void MainWindowTest::exportAsksAndOpens() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, yes);
    prepare(3, 1);
    auto window = start();
    // A cancelled dialog exports nothing.
    window->findChild<QToolButton*>(QStringLiteral("favouritesExportButton"))->click();
    QCOMPARE(m_platform.dialogTitles.back(), english(Text::ExportTitle));
    QVERIFY(m_platform.messages.empty());

    m_platform.nextSaveFiles.push_back(m_folder.work + name.toStdString());
    m_platform.nextAnswers.push_back(yes);
    window->findChild<QToolButton*>(QStringLiteral("replaysExportButton"))->click();
    const std::string path = m_folder.work + written.toStdString();
    QVERIFY(exists(path));
    // Exactly one .xls file in the working folder, so a name already ending in .xls gets no second
    // extension.
    QCOMPARE(
        QDir(QString::fromStdString(m_folder.work)).entryList({QStringLiteral("*.xls")}).size(), 1);
    QCOMPARE(m_platform.messages.size(), size_t(1));
    const FakePlatform::Message& question = m_platform.messages[0];
    QVERIFY(question.question);
    QCOMPARE(question.icon, Platform::Icon::None);
    QCOMPARE(question.title, QStringLiteral("Excel Writer"));
    QCOMPARE(question.text, english(Text::OpenSpreadsheet) + QString::fromStdString(path) +
                                english(Text::OpenSpreadsheet));
    // The file is opened only when the queued answer is Yes.
    QCOMPARE(m_platform.openedFiles.size(), size_t(yes ? 1 : 0));
    if (yes)
        QCOMPARE(m_platform.openedFiles[0], path);
}

void MainWindowTest::exportFailureIsReported() {
    prepare(2, 1);
    auto window = start();
    // The folder does not exist, so writing the file fails.
    const std::string path = m_folder.work + "missing-folder/list.xls";
    m_platform.nextSaveFiles.push_back(path);
    m_platform.nextAnswers.push_back(true);
    window->findChild<QToolButton*>(QStringLiteral("replaysExportButton"))->click();
    QCOMPARE(m_platform.messages.size(), size_t(1));
    // One plain Attention box and no question: the queued Yes is never used, and nothing is
    // opened.
    QVERIFY(!m_platform.messages[0].question);
    QCOMPARE(m_platform.messages[0].title, english(Text::Attention));
    QCOMPARE(m_platform.messages[0].text,
             english(Text::ExportFailed) + QString::fromStdString(path));
    QVERIFY(m_platform.openedFiles.empty());
}

void MainWindowTest::doubleClickLaunches() {
    prepare(3, 1);
    auto window = start();
    CatalogueList& list = window->list(kReplays);
    // Activating row 0 while nothing is selected opens nothing.
    emit list.rowActivated(0); // nothing selected: no current row
    QVERIFY(m_platform.openedFiles.empty());
    list.selectRows({1});
    emit list.rowActivated(1);
    // The file opened is the path of row 1.
    QCOMPARE(m_platform.openedFiles, std::vector<std::string>{paths(list)[1]});
    QVERIFY(m_platform.messages.empty());

    // No program took the replay: the user is told, not left waiting.
    m_platform.openSucceeds = false;
    // The fake's open call fails from now on, and the failure is reported with the replay's path.
    emit list.rowActivated(1);
    QCOMPARE(m_platform.messages.size(), size_t(1));
    QCOMPARE(m_platform.messages[0].title, english(Text::Attention));
    QCOMPARE(m_platform.messages[0].text,
             english(Text::ReplayNotOpened) + QString::fromStdString(paths(list)[1]));
}

void MainWindowTest::rightClickMenu() {
    prepare(2, 1);
    auto window = start();
    CatalogueList& list = window->list(kFavourites);
    // A right click with nothing selected shows no menu.
    emit list.contextMenuRequested(QPoint(10, 10));
    QVERIFY(m_platform.menus.empty());
    list.selectRows({0});
    emit list.contextMenuRequested(QPoint(10, 10));
    QCOMPARE(m_platform.menus.size(), size_t(1));
    // The menu has a single item: the upload text, then "/" and the service name.
    QCOMPARE(m_platform.menus[0],
             QStringList{english(Text::UploadTo) + QStringLiteral("/ReelVault")});
    QVERIFY(m_platform.messages.empty()); // no item chosen: nothing happens
}

void MainWindowTest::upload_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("message"); // the text shown; 0 when none
    QTest::addColumn<QString>("opened");
    // A full HTTP reply whose JSON body carries a card address with escaped slashes.
    const QByteArray ok =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
        "{\"status\":\"ok\",\"detailCard\":\"http:\\/\\/reelvault.example\\/b\\/7\"}";
    // message is the Text value of the expected box, or 0 for none. opened is the URL the platform
    // must open, or empty for none.
    QTest::newRow("no password") << "" << ok << true << 115 << "";
    QTest::newRow("ok, Yes") << "pw" << ok << true << 116 << "http://reelvault.example/b/7";
    QTest::newRow("ok, No") << "pw" << ok << false << 116 << "";
    // A card address with the file scheme is not opened, even on Yes.
    QTest::newRow("ok with a local address")
        << "pw" << QByteArray("{\"status\":\"ok\",\"detailCard\":\"file:///bin/sh\"}") << true
        << 116 << "";
    QTest::newRow("error") << "pw" << QByteArray("{\"status\":\"error\"}") << true << 117 << "";
    QTest::newRow("unknown status")
        << "pw" << QByteArray("{\"status\":\"busy\"}") << true << 123 << "";
    QTest::newRow("a server's error page")
        << "pw" << QByteArray("HTTP/1.1 500 Internal Server Error\r\n\r\nInternal error") << true
        << 123 << "";
    // An empty reply stands for the closed host in the settings, so the connection fails.
    QTest::newRow("service unreachable") << "pw" << QByteArray() << true << 120 << "";
}

void MainWindowTest::upload() {
    QFETCH(QString, password);
    QFETCH(QByteArray, reply);
    QFETCH(bool, yes);
    QFETCH(int, message);
    QFETCH(QString, opened);
    // The loopback server is made in every row; in the no-password row, its accepted() shows that
    // nothing connected.
    auto server = std::make_unique<LocalServer>(
        LocalServer::Options{uploadRequestSent, {{reply.toStdString()}}});
    const std::string host = reply.isEmpty() ? std::string(kClosedHost) : server->hostText();
    prepare(2, 1, host.c_str());
    // Account "tanker" with the row's password; the first row's empty password means there is
    // none.
    QVERIFY(writeAccount(kSettingsFile, {"tanker", password.toStdString()}));
    auto window = start();
    CatalogueList& list = window->list(kReplays);
    list.selectRows({1});
    const QString path = QString::fromStdString(paths(list)[1]);
    // The menu choice and the Yes or No for the question are queued before the right click that
    // starts the upload.
    m_platform.nextMenuChoice = QStringLiteral("ReelVault");
    m_platform.nextAnswers.push_back(yes);
    emit list.contextMenuRequested(QPoint(5, 5));
    // The window is disabled while the upload waits, so seeing it enabled again means the reply
    // was handled.
    QTRY_VERIFY(window->isEnabled());

    if (message == 0) {
        QVERIFY(m_platform.messages.empty());
    } else {
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const FakePlatform::Message& shown = m_platform.messages[0];
        // Most texts are built around the replay's path. The default branch covers a message with
        // a fixed text, which here is only the no-password row.
        switch (message) {
        case 116:
            QVERIFY(shown.question);
            QCOMPARE(shown.title, english(Text::HostingService));
            QCOMPARE(shown.text, english(Text::HostingService) + path + english(Text::Uploaded));
            break;
        case 117:
            QCOMPARE(shown.title, english(Text::Attention));
            QCOMPARE(shown.text, path + english(Text::UploadFailed));
            break;
        case 120:
            QCOMPARE(shown.text, english(Text::ServiceUnreachable) + path);
            break;
        case 123:
            QCOMPARE(shown.title, english(Text::Attention));
            QCOMPARE(shown.text, english(Text::UploadReplyUnreadable) + path);
            break;
        default:
            QCOMPARE(shown.title, english(Text::Attention));
            QCOMPARE(shown.text, english(static_cast<Text>(message)));
        }
    }
    // Only a Yes answer to a reply with a web card address opens it. After these checks, any reply
    // that was actually sent must have carried the account name in its request.
    if (opened.isEmpty())
        QVERIFY(m_platform.openedUrls.empty());
    else
        QCOMPARE(m_platform.openedUrls, std::vector<std::string>{opened.toStdString()});
    // Without a password nothing is sent.
    if (message == 115)
        QVERIFY(!server->accepted());
    else if (!reply.isEmpty())
        QVERIFY(server->request().find("tanker") != std::string::npos);
}

void MainWindowTest::newerVersionMarksAboutButton() {
    // The server answers the version request with lastversion 11, which turns the About button's
    // tooltip into the newer-version text.
    LocalServer server({headersArrived, {{httpReply("200 OK", "{\"lastversion\": 11}")}}});
    prepare(1, 1);
    writeFile(kSettingsFile, "[filepath]\r\nLang = eng.lng\r\n[online]\r\nVersionHost = " +
                                 server.hostText() + "\r\n");
    auto window = start();
    auto* about = window->findChild<QToolButton*>(QStringLiteral("aboutButton"));
    QCOMPARE(about->toolTip(), english(Text::AboutTip));
    window->startVersionCheck();
    QTRY_COMPARE(about->toolTip(), english(Text::NewerVersion));
    // rfind at position 0 checks for a prefix, so the request must be a GET of /version.txt.
    QVERIFY(server.request().rfind("GET /version.txt ", 0) == 0);
    // The button colours set when a newer version is known.
    QCOMPARE(about->palette().color(QPalette::ButtonText), QColor(63, 191, 191));
    QCOMPARE(about->palette().color(QPalette::Button), QColor(255, 10, 0));
    QVERIFY(!about->icon().isNull());
}

void MainWindowTest::f3WorksAgainAfterTheCardCloses() {
    prepare(2, 3);
    auto window = start();
    // Key clicks go to the focus widget, so the window has to be active first.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->findChild<QTabWidget*>(QStringLiteral("catalogueTabWidget"))->setCurrentIndex(1);
    CatalogueList& list = window->list(kFavourites);
    // A replay of the finished kind is selected before F3 is pressed.
    const int finished = rowOfKind(list, ReplayKind::Finished);
    QVERIFY(finished >= 0);
    list.selectRows({finished});
    list.view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list.view());
    // Twice, so the second F3 shows that the key still works after a card has closed and focus has
    // come back to this list.
    for (int time = 0; time < 2; ++time) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QVERIFY(window->cardWindow());
        window->cardWindow()->close();
        QTRY_VERIFY(!window->cardWindow());
        // Back in the list the card came from, not in a folder field.
        QTRY_COMPARE(QApplication::focusWidget(), list.view());
    }
}

void MainWindowTest::f3InAFilterBoxOpensNoCard() {
    prepare(3, 1);
    auto window = start();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    CatalogueList& list = window->list(kReplays);
    list.selectRows({rowOfKind(list, ReplayKind::Finished)});
    window->findChild<QToolButton*>(QStringLiteral("replaysFilterButton"))->click();
    auto* header = qobject_cast<FilterHeader*>(list.view()->horizontalHeader());
    QVERIFY(header);
    QLineEdit* box = header->filterEdit(ColMapTitle);
    QVERIFY(box);
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_F3);
    // F3 typed in the map column's filter box stays with the box, and no card opens.
    QVERIFY(!window->cardWindow());
    // The key stays armed, so the F3 below, from the list view, still opens the card.
    QVERIFY(window->isCardKeyArmed());
    // The list's own F3 still opens one.
    list.view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list.view());
    QTest::keyClick(list.view(), Qt::Key_F3);
    QVERIFY(window->cardWindow());
}

void MainWindowTest::dialogsStartInTheirFolders() {
    prepare(2, 1);
    // Only the replays folder is set.
    writeFile(kSettingsFile,
              "[filepath]\r\nLang = eng.lng\r\npath_repl = " + m_folder.replays + "\r\n");
    auto window = start();
    window->findChild<QToolButton*>(QStringLiteral("chooseReplaysFolderButton"))->click();
    // An unset folder gives the chooser no start: the platform opens the home folder.
    window->findChild<QToolButton*>(QStringLiteral("chooseFavouritesFolderButton"))->click();
    QCOMPARE(m_platform.dialogFolders, (std::vector<std::string>{m_folder.replays, std::string()}));

    const std::string home = QDir::homePath().toStdString() + "/";
    const std::string exports = m_folder.work + "exports/";
    QVERIFY(QDir().mkpath(QString::fromStdString(exports)));
    m_platform.dialogFolders.clear();
    // The first export saves first.xls in exports, and the second is cancelled. The first dialog
    // opens at home; the second opens where the last file was saved.
    m_platform.nextSaveFiles = {exports + "first.xls", std::nullopt};
    auto* exportButton = window->findChild<QToolButton*>(QStringLiteral("replaysExportButton"));
    exportButton->click();
    exportButton->click();
    QCOMPARE(m_platform.dialogFolders, (std::vector<std::string>{home, exports}));
}

void MainWindowTest::uploadWaitsWithTheWindowDisabled() {
    // Meanwhile the window is disabled and shows the busy cursor, and the
    // event loop goes on.
    LocalServer server({uploadRequestSent, {{"{\"status\":\"error\"}"}}});
    prepare(2, 1, server.hostText().c_str());
    QVERIFY(writeAccount(kSettingsFile, {"tanker", "pw"}));
    auto window = start();
    CatalogueList& list = window->list(kReplays);
    list.selectRows({0});
    m_platform.nextMenuChoice = QStringLiteral("ReelVault");
    // emit returns while the request is still pending: the window is disabled and shows the busy
    // cursor.
    emit list.contextMenuRequested(QPoint(5, 5));
    QVERIFY(!window->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(m_platform.messages.empty());

    // Afterwards all is as before, and the reply is acted on.
    QTRY_COMPARE(m_platform.messages.size(), size_t(1));
    // The wait above kept the event loop running so the reply could arrive. Once it is handled,
    // the window is enabled and the cursor is restored.
    QVERIFY(window->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_platform.messages[0].text,
             QString::fromStdString(paths(list)[0]) + english(Text::UploadFailed));
}

void MainWindowTest::closingEndsAWaitingTransferAtOnce_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("version check") << false;
}

void MainWindowTest::closingEndsAWaitingTransferAtOnce() {
    QFETCH(bool, upload);
    // A server that takes the request and never answers.
    LocalServer silent({upload ? uploadRequestSent : headersArrived, {}, true});
    // In the upload row the upload host is the silent server and the version host is closed; the
    // version row swaps them.
    QVERIFY(m_folder.prepare(2, 1, upload ? silent.hostText() : kClosedHost,
                             upload ? kClosedHost : silent.hostText()));
    QVERIFY(writeAccount(kSettingsFile, {"tanker", "pw"}));
    auto window = start();
    if (upload) {
        window->list(kReplays).selectRows({0});
        m_platform.nextMenuChoice = QStringLiteral("ReelVault");
        emit window->list(kReplays).contextMenuRequested(QPoint(5, 5));
    } else {
        window->startVersionCheck();
    }
    // The transfer must be under way before the window closes.
    QTRY_VERIFY(silent.requestReceived());

    // Closed, and then gone with the end of main(): the transfer is
    // cancelled, its thread joined and its connection closed.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->close());
    // The clock spans both close and the destructor, so a join that kept waiting for the silent
    // server would break the time limit.
    window.reset();
    silent.request();
    // On failure the elapsed milliseconds are printed.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QApplication::overrideCursor());
    // No busy cursor remains, and no message box was shown for the cut-off transfer.
    QVERIFY(m_platform.messages.empty());
}

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
