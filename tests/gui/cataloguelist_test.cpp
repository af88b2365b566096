/*
 * Tests the catalogue list widget and its model: cell texts and titles, header sorting per column
 * type, how the selection follows rows, column widths and order, the filter bar, and the scan
 * progress window. Rows are built in memory with makeRow or columnRows. Text cells go in as
 * Windows-1251 bytes and come back through cp1251ToUtf8, while the file-path column keeps the file
 * system's bytes both ways. Titles come from a language table whose text n reads "T" plus n, so a
 * header can be checked by its number. Most tests show the list and wait for it to be exposed
 * before clicking, because header clicks and filter boxes need real geometry.
 */
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/cataloguelist.h"
#include "app/cataloguemodel.h"
#include "app/jobrunner.h"
#include "app/progresswindow.h"
#include "base/language.h"
#include "catalogue/scan.h"
#include "cli/demo.h"
#include "tests/gui/guifixture.h"

namespace {

// Background of an unfinished replay's cells, as the model test and the selection colours below
// expect.
const QColor kPink(250, 216, 222);

// Fills texts 1 to kLanguageTextCount with "T" plus the number, so a header reading T18 names text
// 18; index 0 is left as it was.
LanguageTable testTexts() {
    LanguageTable table;
    for (int n = 1; n <= kLanguageTextCount; ++n)
        table.texts[static_cast<size_t>(n)] = "T" + std::to_string(n);
    return table;
}

// A row named by its path (column 32), with the given cells.
ReplaySummary makeRow(const std::string& id, const std::vector<std::pair<int, std::string>>& cells,
                      ReplayKind kind = ReplayKind::Finished) {
    // Every other column keeps its default. A later pair for the same column overwrites an earlier
    // one.
    ReplaySummary row;
    row.kind = kind;
    row.record.columns[ColFilePath] = id;
    for (const auto& [column, text] : cells)
        row.record.columns[static_cast<size_t>(column)] = text;
    return row;
}

// Rows id0, id1, ... holding `cells` in `column`.
// Cells as a list holds them: Windows-1251 texts, paths as the file
// system's bytes.
std::string cellBytes(int column, const QString& text) {
    // Only the path column skips the conversion from UTF-8.
    return column == ColFilePath ? text.toStdString() : utf8ToCp1251(text.toStdString());
}

// Row i gets the path "id" plus i, so ids(list) shows the order the rows are in after any sort or
// filter.
std::vector<ReplaySummary> columnRows(int column, const QStringList& cells) {
    std::vector<ReplaySummary> rows;
    rows.reserve(static_cast<size_t>(cells.size()));
    for (int i = 0; i < cells.size(); ++i)
        rows.push_back(makeRow("id" + std::to_string(i), {{column, cellBytes(column, cells[i])}}));
    return rows;
}

// The reverse of cellBytes: every column except the path is decoded from Windows-1251.
QStringList columnTexts(const CatalogueList& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.rowCount(); ++i)
        texts << (column == ColFilePath
                      ? QString::fromStdString(list.row(i).record.columns[ColFilePath])
                      : QString::fromStdString(
                            cp1251ToUtf8(list.row(i).record.columns[static_cast<size_t>(column)])));
    return texts;
}

// Builds the list from UTF-8 literals, so Cyrillic paths compare equal to what the list shows.
QStringList names(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// Finds the scan window by object name among the visible top-level widgets; nullptr when none is
// shown, which tests use to see that it has gone.
QProgressBar* findVisibleProgressBar() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("scanProgressWidget") && widget->isVisible())
            return widget->findChild<QProgressBar*>(QStringLiteral("scanProgressBar"));
    }
    return nullptr;
}

QStringList ids(const CatalogueList& list) {
    return columnTexts(list, ColFilePath);
}

// Scrolls the column into view first, because a section outside the viewport would be missed.
// Scrolling needs a row, hence the guard on an empty list. The click lands at a quarter of the
// header's height, above where filter boxes sit along the header's bottom edge.
void clickHeader(CatalogueList& list, int column) {
    QHeaderView* header = list.view()->horizontalHeader();
    if (list.rowCount() > 0)
        list.view()->scrollTo(list.view()->model()->index(0, column));
    const QPoint pos(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                     header->viewport()->height() / 4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
}

} // namespace

class CatalogueListTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_folder.release(); }
    void modelCellsTitlesAndBackground();
    void headerSortPerType_data();
    void headerSortPerType();
    void clickDirectionAlternates();
    void markSortedKeepsTheOrder();
    void selectionFollowsRows();
    void selectionShownUnfocusedOnlyInReplays();
    void rowSignals();
    void widthsAndOrderRoundTrip();
    void filterKeepsRowsByPrefix();
    void filterOnlyChangedBoxFilters();
    void pathColumnIsAPath();
    void filterShowsHiddenColumns();
    void filterOffKeepsRowsAndListsAreIndependent();
    void filterBoxesFollowColumns();
    void scanShowsProgress();

private:
    // Built once per test object; every list in these tests takes its titles from it.
    LanguageTable m_texts = testTexts();
    GuiWorkingFolder m_folder;
};

void CatalogueListTest::init() {
    QVERIFY(m_folder.make());
}

void CatalogueListTest::modelCellsTitlesAndBackground() {
    ColumnTitles titles;
    titles[1] = "\xC4\xE0\xF2\xE0"; // "Дата" in Windows-1251
    CatalogueListState state;
    CatalogueModel model(titles, state);
    // From here on, the tester checks every model change for consistent signals and fails the test
    // on a violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    std::vector<ReplaySummary> rows;
    rows.push_back(makeRow("a", {{ColMapTitle, "\xCF\xF0\xEE\xF5\xEE\xF0\xEE\xE2\xEA\xE0"}}));
    // Row b is the only unfinished row, so it is the only one expected to get the pink background.
    rows.push_back(makeRow("b", {{ColDuration, "n/a"}}, ReplayKind::Unfinished));
    rows.push_back(makeRow("c", {{ColFrags, "3"}}));
    setListRows(state, rows, model);

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 34);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Дата"));
    QCOMPARE(model.data(model.index(0, ColMapTitle)).toString(), QStringLiteral("Прохоровка"));
    for (int column = 0; column < kCatalogueColumns; ++column) {
        // Every column of the unfinished row is pink; the finished row has no background value at
        // all.
        QCOMPARE(model.data(model.index(1, column), Qt::BackgroundRole).value<QColor>(), kPink);
        QVERIFY(!model.data(model.index(0, column), Qt::BackgroundRole).isValid());
    }

    // Every change of the state reaches the model as the tester expects it.
    QPersistentModelIndex held(model.index(2, 0));
    // Descending by frags: only c holds a number, 3, so c comes first.
    sortList(state, ColFrags, -1, model);
    QCOMPARE(model.cell(0, ColFilePath), std::string("c"));
    QCOMPARE(held.row(), 0);
    // Each state function also takes the model, so the model can announce every row it adds,
    // replaces or removes.
    putListRow(state, makeRow("d", {{ColFrags, "1"}}), model);
    putListRow(state, makeRow("a", {{ColFrags, "9"}}), model);
    removeListRow(state, 2, model);
    removeListRowsWhere(
        state, [](const ReplaySummary& row) { return row.record.columns[ColFilePath] == "a"; },
        model);
    QCOMPARE(model.rowCount(), 2);
    clearList(state, model);
    QCOMPARE(model.rowCount(), 0);

    // The list's column titles and the export's view of it.
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.setRows(columnRows(ColPlayerName, {QStringLiteral("x"), QStringLiteral("y")}));
    // exportSource is a reference into the same list, so it reflects the later sort without being
    // fetched again.
    const CatalogueSource& source = list.exportSource();
    QCOMPARE(source.rowCount(), 2);
    // Row -1 asks for column titles: column 0 has none, and columns 1, 32 and 33 show texts 18, 49
    // and 87.
    QCOMPARE(source.cellText(-1, 0), std::string());
    QCOMPARE(source.cellText(-1, 1), std::string("T18"));
    QCOMPARE(source.cellText(-1, 32), std::string("T49"));
    QCOMPARE(source.cellText(-1, 33), std::string("T87"));
    // Descending by player name puts y before x.
    list.sortNow(ColPlayerName, -1);
    QCOMPARE(source.cellText(0, ColPlayerName), std::string("y"));
    QCOMPARE(list.view()->model()->headerData(33, Qt::Horizontal).toString(),
             QStringLiteral("T87"));
}

void CatalogueListTest::headerSortPerType_data() {
    // The list kind matters because the same column may sort differently in replays and
    // favourites.
    QTest::addColumn<bool>("favourites");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");

    const QStringList durations{QStringLiteral("10.30"), QStringLiteral("n/a"),
                                QStringLiteral("05.07")};
    // In replays, duration compares as a number, with n/a lowest. In favourites it compares as
    // text, where digits come before letters.
    QTest::newRow("duration as number in replays")
        << false << 2 << durations
        << QStringList{QStringLiteral("n/a"), QStringLiteral("05.07"), QStringLiteral("10.30")};
    QTest::newRow("duration as text in favourites")
        << true << 2 << durations
        << QStringList{QStringLiteral("05.07"), QStringLiteral("10.30"), QStringLiteral("n/a")};
    // Compared by the number each cell starts with: 1200(x2) counts as 1200, and abc, with no
    // leading digits, falls between -30 and 950.
    QTest::newRow("leading integer")
        << false << int(ColXpText)
        << QStringList{QStringLiteral("950"), QStringLiteral("1200(x2)"), QStringLiteral("-30"),
                       QStringLiteral("abc")}
        << QStringList{QStringLiteral("-30"), QStringLiteral("abc"), QStringLiteral("950"),
                       QStringLiteral("1200(x2)")};
    QTest::newRow("percentage") << true << int(ColHitPercent)
                                << QStringList{QStringLiteral("45 %"), QStringLiteral("100 %"),
                                               QStringLiteral("9 %")}
                                << QStringList{QStringLiteral("9 %"), QStringLiteral("45 %"),
                                               QStringLiteral("100 %")};
    // Dates are read day first and compared by year, month, day, then time, so 31.01.2024 comes
    // before 01.02.2024 although its text is larger.
    QTest::newRow("day-first date")
        << false << int(ColDateTime)
        << QStringList{QStringLiteral("01.02.2024 10:00:00"), QStringLiteral("31.01.2024 23:59:59"),
                       QStringLiteral("15.12.2023 08:00:00"), QStringLiteral("31.01.2024 09:00:00")}
        << QStringList{QStringLiteral("15.12.2023 08:00:00"), QStringLiteral("31.01.2024 09:00:00"),
                       QStringLiteral("31.01.2024 23:59:59"),
                       QStringLiteral("01.02.2024 10:00:00")};
    // Only A-Z fold, and they fold to lower case: '_' (0x5F) sorts before the lower-case letters
    // (0x61 and up), so _x comes first, and alpha sorts with Alpha2.
    QTest::newRow("text folds A-Z only")
        << false << int(ColMapTitle)
        << QStringList{QStringLiteral("beta"), QStringLiteral("Alpha2"), QStringLiteral("_x"),
                       QStringLiteral("alpha")}
        << QStringList{QStringLiteral("_x"), QStringLiteral("alpha"), QStringLiteral("Alpha2"),
                       QStringLiteral("beta")};
}

// The first click on a column sorts ascending and the second reverses it.
void CatalogueListTest::headerSortPerType() {
    QFETCH(bool, favourites);
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);

    CatalogueList list(favourites ? CatalogueKind::Favourites : CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows(columnRows(column, cells));

    clickHeader(list, column);
    QCOMPARE(columnTexts(list, column), ascending);
    clickHeader(list, column);
    QStringList descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(columnTexts(list, column), descending);
}

// A scan's rows come sorted: marking them so sorts nothing, yet the header
// and the next click are as after sortNow.
void CatalogueListTest::markSortedKeepsTheOrder() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.view()->horizontalHeader();

    list.markSorted(ColDateTime, -1); // an empty list is left alone
    QCOMPARE(header->sortIndicatorSection(), -1);

    // Not in date order, to show that nothing is sorted.
    list.setRows({makeRow("mid", {{ColDateTime, "05.06.2023 10:00:00"}}),
                  makeRow("new", {{ColDateTime, "02.01.2024 10:00:00"}}),
                  makeRow("old", {{ColDateTime, "01.01.2023 10:00:00"}})});
    // markSorted only sets the header's indicator and the direction for the next click; the rows
    // stay exactly as they were given.
    list.markSorted(ColDateTime, -1);
    QCOMPARE(ids(list), names({"mid", "new", "old"}));
    QCOMPARE(header->sortIndicatorSection(), int(ColDateTime));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The next click goes the other way, ascending, and this time it does sort.
    clickHeader(list, ColDateTime);
    QCOMPARE(ids(list), names({"old", "mid", "new"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void CatalogueListTest::clickDirectionAlternates() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.view()->horizontalHeader();

    list.sortNow(ColDateTime, -1); // an empty list is left alone
    QCOMPARE(header->sortIndicatorSection(), -1);

    list.setRows({makeRow("old", {{ColDateTime, "01.01.2023 10:00:00"}, {ColFrags, "2"}}),
                  makeRow("new", {{ColDateTime, "02.01.2024 10:00:00"}, {ColFrags, "1"}}),
                  makeRow("mid", {{ColDateTime, "05.06.2023 10:00:00"}, {ColFrags, "3"}})});
    // Descending by date: new (2024), then mid and old (2023).
    list.sortNow(ColDateTime, -1);
    QCOMPARE(ids(list), names({"new", "mid", "old"}));
    QCOMPARE(header->sortIndicatorSection(), int(ColDateTime));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // After sortNow the next click on that column goes the other way, then alternates.
    clickHeader(list, ColDateTime);
    QCOMPARE(ids(list), names({"old", "mid", "new"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(list, ColDateTime);
    QCOMPARE(ids(list), names({"new", "mid", "old"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A new column starts ascending, whatever the direction last used.
    clickHeader(list, ColFrags);
    // Frags 1, 2 and 3 ascending give new, old, mid.
    QCOMPARE(ids(list), names({"new", "old", "mid"}));
    QCOMPARE(header->sortIndicatorSection(), int(ColFrags));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // With frags set ascending by sortNow, the next click on frags descends: mid, old, new. A
    // click on the date column then starts ascending again.
    list.sortNow(ColFrags, +1);
    clickHeader(list, ColFrags);
    QCOMPARE(ids(list), names({"mid", "old", "new"}));
    clickHeader(list, ColDateTime);
    QCOMPARE(ids(list), names({"old", "mid", "new"}));
}

void CatalogueListTest::selectionFollowsRows() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.setRows(
        columnRows(ColFrags, {QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("4"),
                              QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(list.currentRow(), -1);
    // Rows given in any order come back from selectedRows in ascending order.
    list.selectRows({3, 0, 2});
    QCOMPARE(list.selectedRows(), (std::vector<int>{0, 2, 3}));
    QCOMPARE(list.currentRow(), 0);

    list.sortNow(ColFrags, +1); // frags 1 2 3 4 5 = id1 id3 id4 id2 id0
    QCOMPARE(ids(list), names({"id1", "id3", "id4", "id2", "id0"}));
    // Selection follows the rows: the selected id0, id2 and id3 now sit at rows 4, 3 and 1.
    QCOMPARE(list.selectedRows(), (std::vector<int>{1, 3, 4}));
    QCOMPARE(list.currentRow(), 1);

    // Row 1 (id3) leaves the selection, and the rows below it move up one: 3 and 4 become 2 and 3.
    list.removeRow(1);
    QCOMPARE(list.selectedRows(), (std::vector<int>{2, 3}));
    // An empty selection clears the current row as well.
    list.selectRows({});
    QCOMPARE(list.currentRow(), -1);
}

void CatalogueListTest::selectionShownUnfocusedOnlyInReplays() {
    // Pixel colour of a selected cell while the list does not have the focus.
    auto selectedCellColour = [this](CatalogueKind kind, ReplayKind rowKind, bool focused) {
        CatalogueList list(kind, m_texts);
        list.resize(400, 200);
        list.setRows({makeRow("a", {}, rowKind)});
        list.selectRows({0});
        list.show();
        // A failed wait returns an invalid QColor, which then fails the comparison.
        if (!QTest::qWaitForWindowExposed(&list))
            return QColor();
        if (focused) {
            QApplication::setActiveWindow(&list);
            list.view()->setFocus();
            if (!QTest::qWaitForWindowActive(&list) || !list.view()->hasFocus())
                return QColor();
        } else {
            list.view()->clearFocus();
        }
        // The colour is sampled at the centre of column 1 in a grab of the viewport, so it is what
        // is actually painted.
        const QRect cell = list.view()->visualRect(list.view()->model()->index(0, 1));
        return list.view()->viewport()->grab().toImage().pixelColor(cell.center());
    };
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);

    // Without focus, replays keep the highlight, while favourites show the plain base, or pink for
    // an unfinished row. With focus, favourites show the highlight too.
    QCOMPARE(selectedCellColour(CatalogueKind::Replays, ReplayKind::Finished, false), highlight);
    QCOMPARE(selectedCellColour(CatalogueKind::Favourites, ReplayKind::Finished, false), base);
    QCOMPARE(selectedCellColour(CatalogueKind::Favourites, ReplayKind::Unfinished, false), kPink);
    QCOMPARE(selectedCellColour(CatalogueKind::Favourites, ReplayKind::Finished, true), highlight);
}

void CatalogueListTest::rowSignals() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(400, 200);
    list.setRows(columnRows(ColMapTitle, {QStringLiteral("a"), QStringLiteral("b")}));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy activated(&list, &CatalogueList::rowActivated);
    QSignalSpy menu(&list, &CatalogueList::contextMenuRequested);

    QWidget* viewport = list.view()->viewport();
    const QPoint second = list.view()->visualRect(list.view()->model()->index(1, 2)).center();
    // The single click only makes row 1 current; the double click emits rowActivated exactly once,
    // with row 1.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, second);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 1);
    QCOMPARE(list.currentRow(), 1);

    // A context-menu event on the viewport is re-emitted with its global position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, second, viewport->mapToGlobal(second));
    QApplication::sendEvent(viewport, &event);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), viewport->mapToGlobal(second));
}

void CatalogueListTest::widthsAndOrderRoundTrip() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    // A new list shows its columns in logical order.
    const ColumnOrder creation = list.columnOrder();
    for (int i = 0; i < kCatalogueColumns; ++i)
        QCOMPARE(creation[static_cast<size_t>(i)], i);

    // Width 0 hides a column, and reading it back gives 0.
    const std::vector<std::pair<int, int>> widths{{0, 0}, {1, 137}, {2, 45}, {5, 0}, {33, 260}};
    for (auto [column, width] : widths)
        list.setColumnWidth(column, width);
    for (auto [column, width] : widths)
        QCOMPARE(list.columnWidth(column), width);
    list.setColumnWidth(5, 80); // a width again shows the column
    QCOMPARE(list.columnWidth(5), 80);
    QVERIFY(!list.view()->isColumnHidden(5));

    // i × 7 + 3 modulo the column count: i = 0 gives 3 and i = 1 gives 10, so visual position 0
    // shows logical column 3.
    ColumnOrder order;
    for (int i = 0; i < kCatalogueColumns; ++i)
        order[static_cast<size_t>(i)] = (i * 7 + 3) % kCatalogueColumns;
    list.setColumnOrder(order);
    QCOMPARE(list.columnOrder(), order);
    QCOMPARE(list.view()->horizontalHeader()->logicalIndex(0), 3);

    // A damaged order (short file: trailing zeros) leaves the columns as they are.
    ColumnOrder damaged{};
    // A single 1 among zeros is not a permutation, so the order is refused and the last good one
    // stays.
    damaged[0] = 1;
    list.setColumnOrder(damaged);
    QCOMPARE(list.columnOrder(), order);
}

void CatalogueListTest::filterKeepsRowsByPrefix() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows(columnRows(ColMapTitle, {QStringLiteral("Marshvale"), QStringLiteral("Hollowmere"),
                                          QStringLiteral("MAGIC"), QStringLiteral("mirefield"),
                                          QStringLiteral("ma")}));
    // Turning the filter on shows a box over each visible column and takes a snapshot of the rows
    // shown.
    list.setFilterOn(true);
    QVERIFY(list.isFilterOn());
    QVERIFY(filterEdit(list, ColMapTitle)->isVisible());

    // Case-insensitive prefix match: Marshvale, MAGIC and ma begin with ma, but Hollowmere and
    // mirefield do not. The filter applies after a delay, hence the QTRY.
    typeFilter(list, ColMapTitle, QStringLiteral("ma"));
    QTRY_COMPARE(list.rowCount(), 3);
    QCOMPARE(columnTexts(list, ColMapTitle), names({"Marshvale", "MAGIC", "ma"}));

    // Rows reordered meanwhile come back in snapshot order; a removed row
    // (deleted or moved away) never comes back.
    list.removeRow(0);
    // Removing Marshvale drops it from the snapshot as well. Clearing the filter brings back the
    // other rows in snapshot order, not in the descending order just applied.
    list.sortNow(ColMapTitle, -1);
    typeFilter(list, ColMapTitle, QString());
    QTRY_COMPARE(list.rowCount(), 4);
    QCOMPARE(columnTexts(list, ColMapTitle), names({"Hollowmere", "MAGIC", "mirefield", "ma"}));
    // folderRowCount counts the snapshot, here 4 after the removal.
    QCOMPARE(list.folderRowCount(), 4);

    // New rows while the filter is on (a rescan) are filtered by the last
    // filter and filtered from then on.
    typeFilter(list, ColMapTitle, QStringLiteral("m"));
    QTRY_COMPARE(list.rowCount(), 3);
    // The rows loaded while the filter reads m go into the snapshot, all 3 of them, but only the
    // two starting with M are shown.
    list.clear();
    list.setRows(columnRows(ColMapTitle, {QStringLiteral("Mudhollow"), QStringLiteral("Rustcombe"),
                                          QStringLiteral("Marshvale")}));
    QCOMPARE(columnTexts(list, ColMapTitle), names({"Mudhollow", "Marshvale"}));
    QCOMPARE(list.folderRowCount(), 3);
    typeFilter(list, ColMapTitle, QString());
    QTRY_COMPARE(columnTexts(list, ColMapTitle), names({"Mudhollow", "Rustcombe", "Marshvale"}));

    // Russian letters fold as Latin ones do.
    list.clear();
    list.setRows(columnRows(ColMapTitle, {QStringLiteral("Старый канал"), QStringLiteral("Ёлки"),
                                          QStringLiteral("Стрела")}));
    // стар matches Старый канал only, since Стрела starts with стр.
    typeFilter(list, ColMapTitle, QStringLiteral("стар"));
    QTRY_COMPARE(list.rowCount(), 1);
    // ёЛ, in mixed case and with ё, still matches Ёлки.
    typeFilter(list, ColMapTitle, QStringLiteral("ёЛ"));
    QTRY_COMPARE(columnTexts(list, ColMapTitle), QStringList{QStringLiteral("Ёлки")});
}

void CatalogueListTest::filterOnlyChangedBoxFilters() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows({makeRow("1", {{ColPlayerName, "ann"}, {ColMapTitle, "Mirefield"}}),
                  makeRow("2", {{ColPlayerName, "bob"}, {ColMapTitle, "Millbrook"}}),
                  makeRow("3", {{ColPlayerName, "bea"}, {ColMapTitle, "Saltflats"}})});
    list.setFilterOn(true);

    // b keeps bob and bea.
    typeFilter(list, ColPlayerName, QStringLiteral("b"));
    QTRY_COMPARE(ids(list), names({"2", "3"}));
    // The player box still reads "b", but only the map box filters now.
    typeFilter(list, ColMapTitle, QStringLiteral("mi"));
    // mi is applied to all rows, not to those b left: Mirefield and Millbrook match, so ann
    // returns and bea goes.
    QTRY_COMPARE(ids(list), names({"1", "2"}));
    QCOMPARE(filterEdit(list, ColPlayerName)->text(), QStringLiteral("b"));
}

void CatalogueListTest::pathColumnIsAPath() {
    // Column 32 holds the file system's bytes (UTF-8 here), not Windows-1251.
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows({makeRow("/r/Реплеи/a.krvreplay", {}), makeRow("/r/Избранное/b.krvreplay", {}),
                  makeRow("/r/Реплеи/c.krvreplay", {})});
    QCOMPARE(list.view()->model()->index(0, ColFilePath).data().toString(),
             QStringLiteral("/r/Реплеи/a.krvreplay"));
    list.setFilterOn(true);
    QLineEdit* edit = filterEdit(list, ColFilePath);
    // A single KeyPress that carries text types all of it into the edit at once, including
    // non-ASCII letters.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("/r/Ре"));
    QApplication::sendEvent(edit, &typed);
    // The prefix is compared in the path's own UTF-8 bytes, which keeps both files under Реплеи.
    QTRY_COMPARE(ids(list), names({"/r/Реплеи/a.krvreplay", "/r/Реплеи/c.krvreplay"}));
}

void CatalogueListTest::filterShowsHiddenColumns() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows(
        {makeRow("1", {{ColMapTitle, "Mirefield"}, {ColVehicleTitle, "A long vehicle name"}}),
         makeRow("2", {{ColMapTitle, "Saltflats"}})});
    // A zero-width column gets no visible filter box.
    list.setColumnWidth(ColVehicleTitle, 0);
    list.setFilterOn(true);
    QVERIFY(!filterEdit(list, ColVehicleTitle)->isVisible());

    typeFilter(list, ColMapTitle, QStringLiteral("s"));
    QTRY_COMPARE(list.rowCount(), 1);
    // Filtering widens the hidden column again, and its box appears.
    QVERIFY(list.columnWidth(ColVehicleTitle) > 0);
    QVERIFY(filterEdit(list, ColVehicleTitle)->isVisible());
    QCOMPARE(list.columnWidth(ColPlayerName), 100); // other columns keep their width
}

void CatalogueListTest::filterOffKeepsRowsAndListsAreIndependent() {
    CatalogueList replays(CatalogueKind::Replays, m_texts);
    CatalogueList favourites(CatalogueKind::Favourites, m_texts);
    for (CatalogueList* list : {&replays, &favourites}) {
        list->resize(600, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
    }
    replays.setRows(
        columnRows(ColMapTitle, {QStringLiteral("Mirefield"), QStringLiteral("Rustcombe"),
                                 QStringLiteral("Mudhollow")}));
    favourites.setRows(
        columnRows(ColMapTitle, {QStringLiteral("Rustcombe"), QStringLiteral("Mirefield")}));
    replays.setFilterOn(true);
    favourites.setFilterOn(true);

    // Each list filters on its own: m in replays, r in favourites.
    typeFilter(replays, ColMapTitle, QStringLiteral("m"));
    typeFilter(favourites, ColMapTitle, QStringLiteral("r"));
    QTRY_COMPARE(columnTexts(replays, ColMapTitle), names({"Mirefield", "Mudhollow"}));
    QTRY_COMPARE(columnTexts(favourites, ColMapTitle), names({"Rustcombe"}));

    // Off: the bar goes, the filtered rows stay; a pending edit is dropped.
    typeFilter(replays, ColMapTitle, QStringLiteral("x"));
    replays.setFilterOn(false);
    QVERIFY(!replays.isFilterOn());
    QVERIFY(!filterEdit(replays, ColMapTitle)->isVisible());
    for (const QTimer* timer : replays.findChildren<QTimer*>())
        QVERIFY(!timer->isActive());
    QCOMPARE(columnTexts(replays, ColMapTitle), names({"Mirefield", "Mudhollow"}));

    // The favourites list filters from its own snapshot all along.
    typeFilter(favourites, ColMapTitle, QString());
    QTRY_COMPARE(favourites.rowCount(), 2);

    // On again: the snapshot is what the list shows now.
    replays.setFilterOn(true);
    // The boxes start empty. The new snapshot holds only Mirefield and Mudhollow, so clearing the
    // filter gives 2 rows, not 3.
    QVERIFY(filterEdit(replays, ColMapTitle)->text().isEmpty());
    typeFilter(replays, ColMapTitle, QStringLiteral("mu"));
    QTRY_COMPARE(replays.rowCount(), 1);
    typeFilter(replays, ColMapTitle, QString());
    QTRY_COMPARE(replays.rowCount(), 2);
}

void CatalogueListTest::filterBoxesFollowColumns() {
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRows(columnRows(ColMapTitle, {QStringLiteral("a")}));
    list.setFilterOn(true);
    QHeaderView* header = list.view()->horizontalHeader();

    // A box is aligned when it matches its section's left edge and width and sits on the header's
    // bottom edge.
    auto aligned = [&](int column) {
        const QRect box = filterEdit(list, column)->geometry();
        return box.left() == header->sectionViewportPosition(column) &&
               box.width() == header->sectionSize(column) && box.bottom() == header->height() - 1;
    };
    // The header grows taller than a box to make room for the boxes; with the filter off it drops
    // back below twice a box's height.
    QVERIFY(header->height() > filterEdit(list, 1)->height());
    QVERIFY(aligned(1) && aligned(2));

    list.setColumnWidth(1, 160);
    QVERIFY(aligned(1) && aligned(2));
    // Moving column 3 to the front: the boxes follow the visual order.
    header->moveSection(header->visualIndex(3), 0);
    QVERIFY(aligned(1) && aligned(3));
    list.setColumnWidth(2, 0);
    QVERIFY(!filterEdit(list, 2)->isVisible());
    QVERIFY(aligned(3));
    // Scrolled to the far right, the boxes still track their sections, including column 33's.
    list.view()->horizontalScrollBar()->setValue(list.view()->horizontalScrollBar()->maximum());
    QVERIFY(aligned(1) && aligned(33));

    list.setFilterOn(false);
    QVERIFY(header->height() < filterEdit(list, 1)->height() * 2);
}

void CatalogueListTest::scanShowsProgress() {
    // Paths are the file system's bytes (UTF-8 here), not language texts.
    const std::string folder = m_folder.work + "replays \u00c9t\u00e9/";
    const DemoFolderResult demo = writeDemoFolder(folder, 6, 7);
    // demo.written is the number of replays the scan must return.
    QVERIFY(demo.ok);
    JobRunner jobs;

    // The scan's thread waits before its fourth replay until the window has
    // shown how far it got.
    std::mutex mutex;
    std::condition_variable changed;
    bool seen = false;
    // A fresh ScanRequest per scan. The observer runs on the scan's thread after each replay. The
    // 20-second bound on its wait keeps a missed notification from hanging the test.
    auto request = [&] {
        ScanRequest r;
        r.folder = folder;
        r.texts = m_texts;
        r.languagePath = "none.lng";
        r.settingsPath = "Settings.ini";
        r.observer = [&](int readSoFar, const std::string&) {
            std::unique_lock<std::mutex> lock(mutex);
            if (readSoFar == 3)
                changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen; });
        };
        return r;
    };

    QRect geometry;
    QString title, folderText, fileText;
    int maximum = -1, lastValue = -1;
    // With a zero interval, the timer fires on every turn of the event loop and records the scan
    // window's state for as long as it is visible.
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != QLatin1String("scanProgressWidget") || !widget->isVisible())
                continue;
            geometry = widget->geometry();
            title = widget->windowTitle();
            folderText = widget->findChild<QLabel*>(QStringLiteral("folderLabel"))->text();
            fileText = widget->findChild<QLabel*>(QStringLiteral("fileLabel"))->text();
            auto* bar = widget->findChild<QProgressBar*>(QStringLiteral("scanProgressBar"));
            maximum = bar->maximum();
            lastValue = bar->value();
            // Once the bar has moved and a file name shows, setting seen releases the scan thread
            // waiting at its third replay.
            if (lastValue > 0 && !fileText.isEmpty()) {
                std::lock_guard<std::mutex> lock(mutex);
                seen = true;
                changed.notify_all();
            }
        }
    });
    watch.start();

    std::optional<std::vector<ReplaySummary>> rows;
    // scanWithProgress returns at once; the callback fills rows when the scan ends, and
    // QTRY_VERIFY waits for that.
    scanWithProgress(jobs, request(), [&](ScanOutcome outcome) { rows = std::move(outcome.rows); });
    // Shown at once, the bar busy until the files are counted.
    auto* bar = findVisibleProgressBar();
    QVERIFY(bar);
    QCOMPARE(bar->maximum(), 0);
    // A key pressed while the scan runs is dropped, not handled afterwards.
    QLineEdit typedDuringScan;
    // Posted, not sent, so it is queued while the scan runs; the edit staying empty shows that it
    // was dropped.
    QCoreApplication::postEvent(
        &typedDuringScan,
        new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QTRY_VERIFY(rows);
    watch.stop();
    QVERIFY(seen);
    QVERIFY(typedDuringScan.text().isEmpty());

    QCOMPARE(static_cast<int>(rows->size()), demo.written);
    QCOMPARE(geometry, QRect(332, 329, 608, 100));
    QCOMPARE(title, QStringLiteral("T82"));
    QCOMPARE(folderText, QStringLiteral("T83") + QString::fromStdString(folder));
    QVERIFY(fileText.startsWith(QString::fromStdString(folder)));
    // The bar's maximum is the count of files in the folder. A last value below demo.written shows
    // the window was sampled in the middle of the scan.
    QCOMPARE(maximum, countFiles(folder));
    QVERIFY(lastValue > 0 && lastValue < demo.written);
    QVERIFY(!findVisibleProgressBar());
    // No job is left pending once the scan has ended.
    QCOMPARE(jobs.pendingCount(), 0);

    // The caller's sortNow on the already sorted rows keeps them; the next click on
    // the date header sorts oldest first.
    CatalogueList list(CatalogueKind::Replays, m_texts);
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    std::vector<ReplaySummary> copy = *rows;
    list.setRows(std::move(copy));
    // The scan's rows are already newest first, so this sort must keep them in the same order.
    list.sortNow(ColDateTime, -1);
    for (int i = 0; i < list.rowCount(); ++i)
        QCOMPARE(list.row(i).record.columns[ColFilePath],
                 (*rows)[static_cast<size_t>(i)].record.columns[ColFilePath]);
    clickHeader(list, ColDateTime);
    // Ascending: the first row's date is no later than the last row's.
    QVERIFY(compareDayFirstDate(list.row(0).record.columns[ColDateTime],
                                list.row(list.rowCount() - 1).record.columns[ColDateTime]) <= 0);

    // A later scan centres its window over the active window.
    list.move(40, 30);
    QApplication::setActiveWindow(&list);
    QVERIFY(QTest::qWaitForWindowActive(&list));
    seen = false;
    rows.reset();
    watch.start();
    scanWithProgress(jobs, request(), [&](ScanOutcome outcome) { rows = std::move(outcome.rows); });
    QTRY_VERIFY(rows);
    watch.stop();
    const QRect frame = list.frameGeometry();
    // Centred over the list's frame: a frame 700 wide would give an offset of (700 - 608) / 2 =
    // 46.
    QCOMPARE(geometry.topLeft(),
             frame.topLeft() + QPoint((frame.width() - 608) / 2, (frame.height() - 100) / 2));
}

// Builds a main() that creates the QApplication and runs every private slot in order.
QTEST_MAIN(CatalogueListTest)
#include "cataloguelist_test.moc"
