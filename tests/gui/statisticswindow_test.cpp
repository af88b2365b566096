/*
 * Checks that the statistics window counts a catalogue list's battles and shows them in charts, a
 * summary and a vehicle table. Most tests start the main window on a demo working folder with a
 * fake platform and change the list by filter, deletion or rescan. They then compare the window's
 * figures with figures counted independently from the list's texts. Chart checks read plotted data
 * and axis labels back from QCustomPlot widgets found by object name. The other tests build lists
 * from hand-made battles and set the window's today themselves; saving and exporting go through
 * the fake platform's queued file names and answers.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <qcustomplot.h>

#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "app/mainwindow.h"
#include "app/statisticscharts.h"
#include "app/statisticswindow.h"
#include "base/calendar.h"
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
    // Rows not counted as battles: replays that are not Finished, and finished ones whose result
    // text is none of the three.
    int leftOut = 0;
};

Expected expectedOf(const CatalogueList& list) {
    Expected e;
    const std::string victory = english(Text::Victory).toStdString();
    const std::string defeat = english(Text::Defeat).toStdString();
    const std::string draw = english(Text::Draw).toStdString();
    // Matching is on the English result texts, so the list must show English. A row that is not
    // Finished is left out even when its text reads Victory.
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
    // battles is derived rather than counted, so battles plus leftOut is always the row count;
    // followsDeleteAndRescan relies on this.
    e.battles = e.victories + e.defeats + e.draws;
    return e;
}

bool figuresMatch(const StatisticsWindow& window, const Expected& e) {
    // All four totals and leftOut must agree. A mismatch gives false without saying which figure
    // differs.
    const BattleTally& total = window.statistics().total;
    return total.battles == e.battles && total.victories == e.victories &&
           total.defeats == e.defeats && total.draws == e.draws &&
           window.statistics().leftOut == e.leftOut;
}

QCustomPlot* chart(const StatisticsWindow& window, const char* name) {
    // Looks up the object name among all descendants, giving nullptr if none has that name.
    return window.findChild<QCustomPlot*>(QLatin1String(name));
}

using Points = std::vector<std::pair<double, double>>;

// What a chart's bars or line hold, in key order; the line's breaks left out.
template <typename Plottable> Points pointsOf(const QCPAbstractPlottable* plottable) {
    Points points;
    // A plottable of another type, or nullptr, gives an empty list, so the comparison with
    // expected points fails.
    const auto* series = qobject_cast<const Plottable*>(plottable);
    if (series == nullptr)
        return points;
    // QCustomPlot keeps its data sorted by key, so the points come out in key order. NaN values,
    // which a QCPGraph draws as gaps, are skipped.
    for (auto it = series->data()->constBegin(); it != series->data()->constEnd(); ++it)
        if (!std::isnan(it->value))
            points.emplace_back(it->key, it->value);
    return points;
}

// The labels of an axis as last drawn.
QStringList tickLabels(const QCPAxis* axis) {
    // tickVectorLabels holds the labels computed at the last replot, not labels recomputed for the
    // current range.
    return axis->tickVectorLabels();
}

// A finished battle made by hand: only what the statistics read.
ReplaySummary battle(const std::string& date, BattleResult result, const std::string& vehicle,
                     const std::string& credits = "30000", const std::string& net = "10000") {
    // Every row is Finished. Any result other than Victory is shown as Defeat, and all rows share
    // the same map.
    ReplaySummary row;
    row.kind = ReplayKind::Finished;
    row.result = result;
    auto& c = row.record.columns;
    c[ColDateTime] = date;
    c[ColVehicleTitle] = vehicle;
    c[ColMapTitle] = "Marshvale";
    c[ColResultText] = result == BattleResult::Victory ? "Victory" : "Defeat";
    c[ColXpText] = "1000";
    c[ColCredits] = credits;
    c[ColNetCredits] = net;
    c[ColDamageDealt] = "1500";
    c[ColFrags] = "1";
    // The file path joins date and vehicle, so rows that differ in either get distinct paths.
    c[ColFilePath] = "/replays/" + date + vehicle + ".krvreplay";
    return row;
}

const LanguageTable& languageTable(const char* file) {
    // Each file's table is loaded once and kept for the whole run. std::map never moves its
    // elements on insertion, so references returned earlier stay valid.
    static std::map<std::string, LanguageTable> tables;
    auto found = tables.find(file);
    if (found == tables.end())
        found = tables.emplace(file, loadLanguageTable(std::string(VV_SOURCE_DIR "/lang/") + file))
                    .first;
    return found->second;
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
    void escapeCloses();
    void chartsShowTheCountedSeries();
    void farDatesStayOutOfTheTimeCharts();
    void numbersFollowTheLanguage();
    void numbersFollowTheLanguage_data();
    void savesChartsAndExportsTheVehicleTable();

private:
    // Clicks the named tool button and returns the statistics window then found under the main
    // window, or nullptr when the button is missing. A second call shows whether the window is
    // reused.
    StatisticsWindow* openFromButton(MainWindow& window, const char* button);

    GuiWorkingFolder m_folder;
    FakePlatform m_platform;
};

void StatisticsWindowTest::init() {
    // init makes and fills a working folder before each test, and cleanup releases it afterwards.
    QVERIFY(m_folder.make());
    // A fresh fake platform for each test means queued names and answers, and recorded messages,
    // never carry over.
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
    // Filtering on the first letter of row 0's vehicle keeps at least that row and, as the next
    // check requires, drops some others.
    const QString vehicle = uiText(list.row(0).record.columns[ColVehicleTitle]);
    typeFilter(list, ColVehicleTitle, vehicle.left(1));
    // The QTRY_ macros poll until the condition holds or time runs out, so the filter and the
    // window's update may finish later.
    QTRY_VERIFY(list.rowCount() < all);
    StatisticsWindow* stats = openFromButton(*window, "replaysStatisticsButton");
    QVERIFY(stats);
    QVERIFY(stats->isVisible());
    // The figures are compared with the rows the filter left, not with the whole list.
    QVERIFY(figuresMatch(*stats, expectedOf(list)));
    for (const NamedTally& shown : stats->statistics().vehicles)
        QVERIFY(uiText(shown.name).startsWith(vehicle.left(1), Qt::CaseInsensitive));
    auto* summary = stats->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    const QString battles =
        english(Text::Battles) + QStringLiteral(": %1").arg(expectedOf(list).battles);
    // The summary must begin with the English battles label, ": " and the expected battle count.
    QVERIFY2(summary->text().startsWith(battles), qPrintable(summary->text()));

    // Another filter, then none: the figures follow each time.
    const int firstLetter = list.rowCount();
    // The whole vehicle name narrows the list further. The row count can fall only if the demo has
    // other vehicles sharing that first letter.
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
    QCOMPARE(chartTitle(*chart(*stats, "weeksChart")), english(Text::WeeksChartTitle));
    auto* table = stats->findChild<QTableView*>(QStringLiteral("vehiclesTableView"));
    // Column 1 of the vehicle table carries the battles header.
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), english(Text::Battles));
}

void StatisticsWindowTest::followsDeleteAndRescan() {
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kFavourites);
    // openStatistics opens the window directly rather than through the button.
    StatisticsWindow* stats = window->openStatistics(kFavourites);
    QVERIFY(figuresMatch(*stats, expectedOf(list)));
    const int before = stats->statistics().total.battles + stats->statistics().leftOut;
    // Battles plus leftOut covers every row once, so before any change this sum equals the row
    // count.
    QCOMPARE(before, list.rowCount());

    // Two rows deleted in one go.
    list.selectRows({0, 1});
    deleteSelected(list);
    QCOMPARE(list.rowCount(), before - 2);
    // The list shrinks at once, while the window's figures may update later, hence QTRY.
    QTRY_VERIFY(figuresMatch(*stats, expectedOf(list)));
    QCOMPARE(stats->statistics().total.battles + stats->statistics().leftOut, before - 2);

    // A replay copied in and a rescan.
    QVERIFY(writeDemoFolder(m_folder.favourites + "more/", 3, 9).ok);
    window->rescan(kFavourites);
    // From before - 2 the sum must reach before + 1, so the rescan must add three rows, counted
    // either as battles or as left out.
    QTRY_COMPARE(stats->statistics().total.battles + stats->statistics().leftOut, before + 1);
    QVERIFY(figuresMatch(*stats, expectedOf(list)));

    // The replays list's window is its own.
    StatisticsWindow* replays = window->openStatistics(kReplays);
    // Each list gets its own window with its own figures.
    QVERIFY(replays != stats);
    QVERIFY(figuresMatch(*replays, expectedOf(window->list(kReplays))));
}

void StatisticsWindowTest::escapeCloses() {
    auto window = startMainWindow(m_platform);
    // QPointer turns null when the window object is destroyed, so !stats shows that closing also
    // deleted it.
    QPointer<StatisticsWindow> stats = window->openStatistics(kReplays);
    QVERIFY(QTest::qWaitForWindowActive(stats));
    // Input is dropped while a scan runs, so the key is pressed until the
    // window takes it.
    QTRY_VERIFY_WITH_TIMEOUT(((stats ? QTest::keyClick(stats, Qt::Key_Escape) : void()), !stats),
                             10000);
}

void StatisticsWindowTest::emptyListShowsNoCharts() {
    auto window = startMainWindow(m_platform);
    CatalogueList& list = window->list(kReplays);
    StatisticsWindow* stats = window->openStatistics(kReplays);
    auto* pages = stats->findChild<QStackedWidget*>(QStringLiteral("statisticsStackedWidget"));
    auto* save = stats->findChild<QPushButton*>(QStringLiteral("saveChartButton"));
    // Page 0 holds the charts while there are battles, and saving is enabled then.
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(save->isEnabled());

    list.setFilterOn(true);
    // A filter text that matches no vehicle empties the list.
    typeFilter(list, ColVehicleTitle, QStringLiteral("no such vehicle"));
    QTRY_COMPARE(list.rowCount(), 0);
    QTRY_COMPARE(stats->statistics().total.battles, 0);
    // With no battles the stack shows the page named emptyLabel, and saving a chart is disabled.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("emptyLabel"));
    QVERIFY(!save->isEnabled());
    auto* summary = stats->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    // With zero battles there is no win rate, so it shows as a dash.
    QVERIFY2(summary->text().contains(english(Text::WinRate) + QStringLiteral(": -")),
             qPrintable(summary->text()));
    QVERIFY(stats->statistics().weeks.empty());
    QCOMPARE(stats->findChild<QTableView*>()->model()->rowCount(), 0);

    typeFilter(list, ColVehicleTitle, QString());
    // Clearing the filter brings the charts page back.
    QTRY_COMPARE(pages->currentIndex(), 0);
}

void StatisticsWindowTest::chartsShowTheCountedSeries() {
    auto window = startMainWindow(m_platform);
    StatisticsWindow* stats = window->openStatistics(kReplays);
    const BattleStatistics& counted = stats->statistics();
    // The demo data must span more than three weeks.
    QVERIFY(counted.weeks.size() > 3);

    // Battles per week and the win rate, at each week's Monday.
    Points weeks;
    Points rates;
    for (const WeekTally& week : counted.weeks) {
        weeks.emplace_back(week.monday, week.tally.battles);
        // Each week gives one bar for its battle count and one point for its win rate, both keyed
        // by its Monday.
        rates.emplace_back(week.monday, *week.tally.winRate());
    }
    QCustomPlot* weeksChart = chart(*stats, "weeksChart");
    // Plottable 0 is the bars, and plottable 1 is the win-rate line.
    QCOMPARE(weeksChart->plottableCount(), 2);
    QCOMPARE(pointsOf<QCPBars>(weeksChart->plottable(0)), weeks);
    QCOMPARE(pointsOf<QCPGraph>(weeksChart->plottable(1)), rates);

    // The ten most played vehicles and every map, by win rate, the best at the top.
    auto rateBars = [](const std::vector<NamedTally>& groups) {
        std::vector<double> values;
        values.reserve(groups.size());
        for (const NamedTally& group : groups)
            values.push_back(*group.tally.winRate());
        std::stable_sort(values.begin(), values.end());
        Points points;
        for (size_t i = 0; i < values.size(); ++i)
            points.emplace_back(i + 1, values[i]);
        return points;
    };
    // Only the first ten entries of counted.vehicles are charted, so more than ten are needed for
    // the cut to be tested.
    QVERIFY(counted.vehicles.size() > 10);
    QCOMPARE(pointsOf<QCPBars>(chart(*stats, "vehiclesChart")->plottable(0)),
             rateBars({counted.vehicles.begin(), counted.vehicles.begin() + 10}));
    QCOMPARE(pointsOf<QCPBars>(chart(*stats, "mapsChart")->plottable(0)), rateBars(counted.maps));
    // Map names sit on the y axis, each followed by its battle count in brackets. A map with 7
    // battles reads "<name> (7)".
    const QStringList mapNames = tickLabels(chart(*stats, "mapsChart")->yAxis);
    QCOMPARE(mapNames.size(), static_cast<int>(counted.maps.size()));
    for (const NamedTally& map : counted.maps)
        QVERIFY(
            mapNames.contains(uiText(map.name) + QStringLiteral(" (%1)").arg(map.tally.battles)));

    // The credits summed day by day.
    Points credits;
    // One point per day, keyed by the day and holding that day's net credits total.
    for (const DayCredits& day : counted.netCreditsByDay)
        credits.emplace_back(day.day, static_cast<double>(day.total));
    QCOMPARE(pointsOf<QCPGraph>(chart(*stats, "creditsChart")->plottable(0)), credits);

    // A refresh replaces the bars and lines; the old ones are gone.
    const QPointer<QCPAbstractPlottable> oldBars = weeksChart->plottable(0);
    const int items = chart(*stats, "mapsChart")->itemCount();
    // Each map bar has one text item, so after the refresh the count must be unchanged rather than
    // doubled.
    QCOMPARE(items, static_cast<int>(counted.maps.size())); // one rate label per bar
    stats->refresh();
    QVERIFY(oldBars.isNull());
    QCOMPARE(weeksChart->plottableCount(), 2);
    QCOMPARE(chart(*stats, "mapsChart")->itemCount(), items);
    QCOMPARE(pointsOf<QCPBars>(weeksChart->plottable(0)), weeks);
}

void StatisticsWindowTest::farDatesStayOutOfTheTimeCharts() {
    // This test builds its own list from hand-made rows instead of using the demo folder.
    const LanguageTable& texts = languageTable("eng.lng");
    CatalogueList list(kReplays, texts);
    // One battle a week over three weeks with one week between without any,
    // and battles of impossible dates.
    list.setRows({
        battle("02.03.2026 20:00:00", BattleResult::Victory, "Anvil"),
        battle("10.03.2026 20:00:00", BattleResult::Defeat, "Anvil"),
        battle("26.03.2026 20:00:00", BattleResult::Victory, "Anvil"),
        battle("31.12.9999 23:59:59", BattleResult::Victory, "Anvil"),
        battle("01.01.0000 00:00:00", BattleResult::Defeat, "Anvil"),
        battle("11.04.2026 10:00:00", BattleResult::Defeat, "Anvil"), // after the clock's tomorrow
    });
    StatisticsWindow stats(list, texts, m_platform);
    // With today at 09.04.2026, 11.04 lies past tomorrow and joins the two impossible dates as
    // undated.
    stats.setToday(*battleDay("09.04.2026"));
    // Undated battles still count in the totals and in the vehicle tally; only the time charts
    // leave them out.
    QCOMPARE(stats.statistics().total.battles, 6);
    QCOMPARE(stats.statistics().undated, 3);
    QCOMPARE(stats.statistics().vehicles[0].tally.battles, 6);
    auto* summary = stats.findChild<QLabel*>(QStringLiteral("summaryLabel"));
    QVERIFY2(summary->text().contains(english(Text::Undated) + QStringLiteral(": 3")),
             qPrintable(summary->text()));

    // Three bars, no more; the axis spans their weeks and is labelled by their Mondays.
    QCustomPlot* weeks = chart(stats, "weeksChart");
    QCOMPARE(pointsOf<QCPBars>(weeks->plottable(0)).size(), size_t{3});
    const QCPRange span = weeks->xAxis->range();
    // The axis lies strictly between the Monday before the first week and the Monday after the
    // last, so no extra week is shown on either side.
    QVERIFY(span.lower > *battleDay("23.02.2026") && span.upper < *battleDay("30.03.2026"));
    QCOMPARE(tickLabels(weeks->xAxis).front(), QStringLiteral("02.03.2026"));
    QVERIFY(tickLabels(weeks->xAxis).size() <= 8);
    // The win rate breaks over the week without battles.
    const auto* rate = qobject_cast<QCPGraph*>(weeks->plottable(1));
    // Four points: the three weeks with battles plus a NaN for the empty week of 16.03, which is
    // third by key and breaks the line.
    QCOMPARE(rate->dataCount(), 4);
    QVERIFY(std::isnan((rate->data()->constBegin() + 2)->value));
    // Counts in whole numbers only, each once.
    const QStringList counts = tickLabels(weeks->yAxis);
    QVERIFY(counts.size() >= 2);
    // Every count tick must be a whole number, and no label may appear twice.
    for (int i = 0; i < counts.size(); ++i) {
        QCOMPARE(weeks->yAxis->tickVector()[i], std::round(weeks->yAxis->tickVector()[i]));
        QCOMPARE(counts.count(counts[i]), 1);
    }
    // The credits chart has one point per dated day, which means only the three March battles.
    QCOMPARE(chart(stats, "creditsChart")->plottable(0)->interface1D()->dataCount(), 3);

    // The clock moves on: the battle of 11.04 joins the time charts.
    stats.setToday(*battleDay("10.04.2026"));
    QCOMPARE(stats.statistics().undated, 2);
    QCOMPARE(pointsOf<QCPBars>(weeks->plottable(0)).size(), size_t{4});
}

void StatisticsWindowTest::numbersFollowTheLanguage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rate");    // of two victories in three battles
    QTest::addColumn<QString>("credits"); // the average credits, 12345
    QTest::addColumn<QString>("total");   // the net credits, 80 million
    // QChar 0x00A0 is the no-break space. It goes before the percent sign and, in Russian, between
    // digit groups.
    const QString nbsp(QChar(0x00A0));
    // Two of three battles is 66.666…, shown with one decimal as 66.7. Three rows of 12345 average
    // to 12345, and 40,000,000 + 0 + 40,000,000 makes 80,000,000.
    QTest::newRow("English") << QStringLiteral("eng.lng")
                             << QStringLiteral("66.7") + nbsp + QLatin1Char('%')
                             << QStringLiteral("12,345") << QStringLiteral("80,000,000");
    // Russian uses a decimal comma and groups digits with no-break spaces.
    QTest::newRow("Russian") << QStringLiteral("rus.lng")
                             << QStringLiteral("66,7") + nbsp + QLatin1Char('%')
                             << QStringLiteral("12") + nbsp + QStringLiteral("345")
                             << QStringLiteral("80") + nbsp + QStringLiteral("000") + nbsp +
                                    QStringLiteral("000");
}

void StatisticsWindowTest::numbersFollowTheLanguage() {
    QFETCH(QString, file);
    QFETCH(QString, rate);
    QFETCH(QString, credits);
    QFETCH(QString, total);
    // The temporary QByteArray lives to the end of the full expression, and languageTable copies
    // the name into its key, so the pointer is not kept.
    const LanguageTable& texts = languageTable(file.toLatin1().constData());
    CatalogueList list(kReplays, texts);
    list.setRows({
        battle("02.03.2026 20:00:00", BattleResult::Victory, "Anvil", "12345", "40000000"),
        battle("03.03.2026 20:00:00", BattleResult::Victory, "Anvil", "12345", "0"),
        battle("10.03.2026 20:00:00", BattleResult::Defeat, "Anvil", "12345", "40000000"),
    });
    StatisticsWindow stats(list, texts, m_platform);
    auto* summary = stats.findChild<QLabel*>(QStringLiteral("summaryLabel"));
    // The rate in the summary follows ": " and must be formatted for the chosen language.
    QVERIFY2(summary->text().contains(QStringLiteral(": ") + rate), qPrintable(summary->text()));
    auto* table = stats.findChild<QTableView*>(QStringLiteral("vehiclesTableView"));
    // Column 2 holds the win rate and column 4 the average credits of the only vehicle, Anvil.
    QCOMPARE(table->model()->index(0, 2).data().toString(), rate);
    QCOMPARE(table->model()->index(0, 4).data().toString(), credits);
    // One of the credits axis labels must show the 80 million total in the language's format.
    QVERIFY(tickLabels(chart(stats, "creditsChart")->yAxis).contains(total));
    // The chart's own labels too: each bar's rate.
    QCustomPlot* vehicles = chart(stats, "vehiclesChart");
    // One vehicle means one bar, and so one text item holding its rate.
    QCOMPARE(vehicles->itemCount(), 1);
    QCOMPARE(qobject_cast<QCPItemText*>(vehicles->item(0))->text(), rate);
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
        // The file must load as an image larger than 200 by 150.
        QVERIFY(image.width() > 200 && image.height() > 150);
    }
    QVERIFY(m_platform.messages.empty());
    // After the first, each dialog opens where the last file went.
    QCOMPARE(m_platform.dialogFolders.back(), m_folder.work);

    // A folder that does not exist makes the save fail. The failure must be reported as exactly
    // one message that starts with the image-failed text.
    m_platform.nextSaveFiles.push_back(m_folder.work + "missing/chart.png");
    save->click();
    QCOMPARE(m_platform.messages.size(), size_t{1});
    QVERIFY(m_platform.messages[0].text.startsWith(english(Text::ImageFailed)));

    // The table goes out in the order it is shown, sorted here by name.
    tabs->setCurrentIndex(1);
    QVERIFY(exportButton->isEnabled());
    auto* table = stats->findChild<QTableView*>(QStringLiteral("vehiclesTableView"));
    // Sorting by column 0 ascending sets the order the export must follow.
    table->sortByColumn(0, Qt::AscendingOrder);
    m_platform.nextSaveFiles.push_back(m_folder.work + "vehicles");
    // A yes is queued for the export's question. With it, the written file must be opened under
    // the bare name with .xls added.
    m_platform.nextAnswers.push_back(true);
    exportButton->click();
    const std::string path = m_folder.work + "vehicles.xls";
    QCOMPARE(m_platform.openedFiles, std::vector<std::string>{path});
    const std::string bytes = readFile(path);
    std::vector<std::string> names;
    for (const NamedTally& vehicle : stats->statistics().vehicles)
        names.push_back(vehicle.name);
    // The expected order sorts the names by their displayed text with localeAwareCompare.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return uiText(a).localeAwareCompare(uiText(b)) < 0;
    });
    // The search starts at the AverageFrags header, and each name is searched from where the
    // previous one was found. So every name must come after the header, in the sorted order.
    size_t at = bytes.find(english(Text::AverageFrags).toStdString());
    QVERIFY(at != std::string::npos);
    for (const std::string& name : names) {
        at = bytes.find(name, at);
        QVERIFY2(at != std::string::npos, name.c_str());
    }
}

QTEST_MAIN(StatisticsWindowTest)
#include "statisticswindow_test.moc"
