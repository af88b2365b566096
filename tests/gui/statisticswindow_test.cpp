#include <algorithm>
#include <memory>
#include <string>

#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "app/mainwindow.h"
#include "app/statisticswindow.h"
#include "tests/gui/fakeplatform.h"
#include "tests/gui/guifixture.h"
#include "ui/uitext.h"

namespace {

// The figures a list's rows give, counted from the texts the list shows.
struct Expected {
    int battles = 0;
    int victories = 0;
    int defeats = 0;
    int draws = 0;
    int leftOut = 0;
};

Expected expectedOf(const CatalogueList& list) {
    Expected e;
    const std::string victory = english(Text::Victory).toStdString();
    const std::string defeat = english(Text::Defeat).toStdString();
    const std::string draw = english(Text::Draw).toStdString();
    for (int row = 0; row < list.rowCount(); ++row) {
        const std::string& result = list.row(row).record.columns[ColResultText];
        const bool finished = list.row(row).kind == ReplayKind::Finished;
        if (finished && result == victory)
            ++e.victories;
        else if (finished && result == defeat)
            ++e.defeats;
        else if (finished && result == draw)
            ++e.draws;
        else
            ++e.leftOut;
    }
    e.battles = e.victories + e.defeats + e.draws;
    return e;
}

bool figuresMatch(const StatisticsWindow& window, const Expected& e) {
    const BattleTally& total = window.statistics().total;
    return total.battles == e.battles && total.victories == e.victories &&
           total.defeats == e.defeats && total.draws == e.draws &&
           window.statistics().leftOut == e.leftOut;
}

} // namespace

class StatisticsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void followsTheFilteredList();
    void followsDeleteAndRescan();
    void emptyListShowsNoCharts();
    void savesChartsAndExportsTheVehicleTable();

private:
    StatisticsWindow* openFromButton(MainWindow& window, const char* button);

    GuiWorkingFolder m_folder;
    FakePlatform m_platform;
};

void StatisticsWindowTest::init() {
    QVERIFY(m_folder.make());
    m_platform = FakePlatform();
    QVERIFY(m_folder.prepare(60, 6));
}

void StatisticsWindowTest::cleanup() {
    m_folder.release();
}

StatisticsWindow* StatisticsWindowTest::openFromButton(MainWindow& window, const char* button) {
    auto* statisticsButton = window.findChild<QToolButton*>(QLatin1String(button));
    if (!statisticsButton)
        return nullptr;
    statisticsButton->click();
    return window.findChild<StatisticsWindow*>();
}

void StatisticsWindowTest::followsTheFilteredList() {
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    const int all = list.rowCount();
    QVERIFY(expectedOf(list).leftOut > 0); // the demo has unfinished battles and other files

    // Opened over a list filtered down to the vehicles of one first letter.
    list.setFilterOn(true);
    const QString vehicle = uiText(list.row(0).record.columns[ColVehicleTitle]);
    typeFilter(list, ColVehicleTitle, vehicle.left(1));
    QTRY_VERIFY(list.rowCount() < all);
    StatisticsWindow* stats = openFromButton(*window, "replaysStatisticsButton");
    QVERIFY(stats);
    QVERIFY(stats->isVisible());
    QVERIFY(figuresMatch(*stats, expectedOf(list)));
    for (const NamedTally& shown : stats->statistics().vehicles)
        QVERIFY(uiText(shown.name).startsWith(vehicle.left(1), Qt::CaseInsensitive));
    auto* summary = stats->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    const QString battles =
        english(Text::Battles) + QStringLiteral(": %1").arg(expectedOf(list).battles);
    QVERIFY2(summary->text().startsWith(battles), qPrintable(summary->text()));

    // Another filter, then none: the figures follow each time.
    const int firstLetter = list.rowCount();
    typeFilter(list, ColVehicleTitle, vehicle);
    QTRY_VERIFY(list.rowCount() < firstLetter);
    QTRY_VERIFY(figuresMatch(*stats, expectedOf(list)));
    for (const NamedTally& shown : stats->statistics().vehicles)
        QVERIFY(uiText(shown.name).startsWith(vehicle, Qt::CaseInsensitive));
    typeFilter(list, ColVehicleTitle, QString());
    QTRY_COMPARE(list.rowCount(), all);
    QTRY_VERIFY(figuresMatch(*stats, expectedOf(list)));

    // The button raises the open window rather than opening a second one.
    QCOMPARE(openFromButton(*window, "replaysStatisticsButton"), stats);
    QCOMPARE(window->findChildren<StatisticsWindow*>().size(), 1);
    // Its charts and table speak the program's language.
    auto* tabs = stats->findChild<QTabWidget*>(QStringLiteral("chartsTabWidget"));
    QCOMPARE(tabs->tabText(0), english(Text::WeeksTab));
    QCOMPARE(stats->findChild<QChartView*>(QStringLiteral("weeksChartView"))->chart()->title(),
             english(Text::WeeksChartTitle));
    auto* table = stats->findChild<QTableView*>(QStringLiteral("vehiclesTableView"));
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), english(Text::Battles));
}

void StatisticsWindowTest::followsDeleteAndRescan() {
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kFavourites);
    StatisticsWindow* stats = window->openStatistics(kFavourites);
    QVERIFY(figuresMatch(*stats, expectedOf(list)));
    const int before = stats->statistics().total.battles + stats->statistics().leftOut;
    QCOMPARE(before, list.rowCount());

    // Two rows deleted in one go.
    list.selectRows({0, 1});
    deleteSelected(list);
    QCOMPARE(list.rowCount(), before - 2);
    QTRY_VERIFY(figuresMatch(*stats, expectedOf(list)));
    QCOMPARE(stats->statistics().total.battles + stats->statistics().leftOut, before - 2);

    // A replay copied in and a rescan.
    QVERIFY(writeDemoFolder(m_folder.favourites + "more/", 3, 9).ok);
    window->rescan(kFavourites);
    QTRY_COMPARE(stats->statistics().total.battles + stats->statistics().leftOut, before + 1);
    QVERIFY(figuresMatch(*stats, expectedOf(list)));

    // The replays list's window is its own.
    StatisticsWindow* replays = window->openStatistics(kReplays);
    QVERIFY(replays != stats);
    QVERIFY(figuresMatch(*replays, expectedOf(window->list(kReplays))));
}

void StatisticsWindowTest::emptyListShowsNoCharts() {
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    StatisticsWindow* stats = window->openStatistics(kReplays);
    auto* pages = stats->findChild<QStackedWidget*>(QStringLiteral("statisticsStackedWidget"));
    auto* save = stats->findChild<QPushButton*>(QStringLiteral("saveChartButton"));
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(save->isEnabled());

    list.setFilterOn(true);
    typeFilter(list, ColVehicleTitle, QStringLiteral("no such vehicle"));
    QTRY_COMPARE(list.rowCount(), 0);
    QTRY_COMPARE(stats->statistics().total.battles, 0);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("emptyLabel"));
    QVERIFY(!save->isEnabled());
    auto* summary = stats->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    QVERIFY2(summary->text().contains(english(Text::WinRate) + QStringLiteral(": -")),
             qPrintable(summary->text()));
    QVERIFY(stats->statistics().weeks.empty());
    QCOMPARE(stats->findChild<QTableView*>()->model()->rowCount(), 0);

    typeFilter(list, ColVehicleTitle, QString());
    QTRY_COMPARE(pages->currentIndex(), 0);
}

void StatisticsWindowTest::savesChartsAndExportsTheVehicleTable() {
    auto window = startMainWindow(m_platform);
    StatisticsWindow* stats = window->openStatistics(kReplays);
    auto* tabs = stats->findChild<QTabWidget*>(QStringLiteral("chartsTabWidget"));
    auto* save = stats->findChild<QPushButton*>(QStringLiteral("saveChartButton"));
    auto* exportButton = stats->findChild<QPushButton*>(QStringLiteral("exportVehiclesButton"));

    // Every chart, each from its own tab; ".png" is added when missing.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        const std::string name = m_folder.work + "chart" + std::to_string(tab);
        m_platform.nextSaveFiles.push_back(tab == 0 ? name + ".PNG" : name);
        save->click();
        const QImage image(QString::fromStdString(tab == 0 ? name + ".PNG" : name + ".png"));
        QVERIFY2(!image.isNull(), name.c_str());
        QVERIFY(image.width() > 200 && image.height() > 150);
    }
    QVERIFY(m_platform.messages.empty());
    // After the first, each dialog opens where the last file went.
    QCOMPARE(m_platform.dialogFolders.back(), m_folder.work);

    m_platform.nextSaveFiles.push_back(m_folder.work + "missing/chart.png");
    save->click();
    QCOMPARE(m_platform.messages.size(), size_t{1});
    QVERIFY(m_platform.messages[0].text.startsWith(english(Text::ImageFailed)));

    // The table goes out in the order it is shown, sorted here by name.
    tabs->setCurrentIndex(1);
    QVERIFY(exportButton->isEnabled());
    auto* table = stats->findChild<QTableView*>(QStringLiteral("vehiclesTableView"));
    table->sortByColumn(0, Qt::AscendingOrder);
    m_platform.nextSaveFiles.push_back(m_folder.work + "vehicles");
    m_platform.nextAnswers.push_back(true);
    exportButton->click();
    const std::string path = m_folder.work + "vehicles.xls";
    QCOMPARE(m_platform.openedFiles, std::vector<std::string>{path});
    const std::string bytes = readFile(path);
    std::vector<std::string> names;
    for (const NamedTally& vehicle : stats->statistics().vehicles)
        names.push_back(vehicle.name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return uiText(a).localeAwareCompare(uiText(b)) < 0;
    });
    size_t at = bytes.find(english(Text::AverageFrags).toStdString());
    QVERIFY(at != std::string::npos);
    for (const std::string& name : names) {
        at = bytes.find(name, at);
        QVERIFY2(at != std::string::npos, name.c_str());
    }
}

QTEST_MAIN(StatisticsWindowTest)
#include "statisticswindow_test.moc"
