/*
 * Tests the catalogue's list state: the rows shown, the filter snapshot they are taken from, the
 * folder count, and the sort order kept across changes. Every change goes through a free function
 * that takes the state and an observer. CheckingView is that observer, and it fails the test
 * whenever a notification disagrees with the rows before or after it, so each test also checks the
 * notification protocol a table model relies on. Rows are built by makeRow and mapRows, and their
 * file paths serve as row identity in every comparison.
 */
#include "catalogue/liststate.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/scan.h"

namespace {

// A row named by its path (column 32), with the given cells.
ReplaySummary makeRow(const std::string& path,
                      const std::vector<std::pair<int, std::string>>& cells = {},
                      ReplayKind kind = ReplayKind::Finished) {
    ReplaySummary row;
    row.kind = kind;
    row.record.columns[ColFilePath] = path;
    for (const auto& [column, text] : cells)
        row.record.columns[static_cast<size_t>(column)] = text;
    return row;
}

// Row i gets the path "/r/i" and the i-th map title, so expected results read as lists of indices.
std::vector<ReplaySummary> mapRows(const std::vector<std::string>& maps) {
    std::vector<ReplaySummary> rows;
    for (size_t i = 0; i < maps.size(); ++i)
        rows.push_back(makeRow("/r/" + std::to_string(i), {{ColMapTitle, maps[i]}}));
    return rows;
}

// Paths of the rows in their current order; the rows are shared pointers, hence the arrow.
std::vector<std::string> paths(const std::vector<CatalogueRow>& rows) {
    std::vector<std::string> result;
    result.reserve(rows.size());
    for (const CatalogueRow& row : rows)
        result.push_back(row->record.columns[ColFilePath]);
    return result;
}

// Checks that every change is told around it as a table model needs it, and
// counts what was told.
class CheckingView : public ListStateObserver {
public:
    // Holds a reference to the list, so it must not outlive it; each check reads the current size
    // of list.rows.
    explicit CheckingView(const CatalogueListState& list)
        : m_list(list) {}

    void aboutToReset() override { ++resets; }
    void aboutToInsert(int first, int last) override {
        EXPECT_EQ(first, size()); // rows come at the end; a re-sort places them
        // The size expected when inserted() comes: for example, 3 rows and an insert of rows 3 to
        // 4 give 5.
        m_expected = size() + last - first + 1;
    }
    void inserted() override {
        EXPECT_EQ(size(), m_expected);
        ++inserts;
    }
    void aboutToRemove(int first, int last) override {
        // The announced range must lie inside the rows still present before the removal.
        EXPECT_TRUE(first >= 0 && first <= last && last < size());
        m_expected = size() - (last - first + 1);
    }
    void removed() override {
        EXPECT_EQ(size(), m_expected);
        ++removals;
    }
    void replaced(int row) override {
        EXPECT_LT(row, size());
        ++replacements;
    }
    // Captures the order before a re-sort, for reordered() to compare against.
    void aboutToReorder() override { m_before = paths(m_list.rows); }
    // newRowOf[old] is the position, after the re-sort, of the row that was at old, so every old
    // path must be found at that position.
    void reordered(const std::vector<int>& newRowOf) override {
        ASSERT_EQ(newRowOf.size(), m_before.size());
        const std::vector<std::string> after = paths(m_list.rows);
        for (size_t old = 0; old < m_before.size(); ++old)
            EXPECT_EQ(after[static_cast<size_t>(newRowOf[old])], m_before[old]);
        ++reorders;
    }

    // Sum of all notifications, used to check that a call told nothing.
    int calls() const { return resets + inserts + removals + replacements + reorders; }
    int resets = 0, inserts = 0, removals = 0, replacements = 0, reorders = 0;

private:
    int size() const { return static_cast<int>(m_list.rows.size()); }

    const CatalogueListState& m_list;
    int m_expected = 0;
    std::vector<std::string> m_before;
};

TEST(ListState, FilterKeepsTheRowsOfTheLastBoxFromTheSnapshot) {
    CatalogueListState list;
    CheckingView view(list);
    // "Марш" and "марш" in Windows-1251.
    setListRows(
        list,
        mapRows({"Mudhollow", "Rustcombe", "mIrefield", "\xCC\xE0\xF0\xF8", "\xEC\xE0\xF0\xF8"}),
        view);
    const struct {
        int column;
        std::string prefix;
        std::vector<std::string> shown;
    } cases[] = {
        {ColMapTitle, "m", {"/r/0", "/r/2"}},
        {ColMapTitle, "MU", {"/r/0"}},
        {ColMapTitle, "\xEC\xC0", {"/r/3", "/r/4"}}, // Cyrillic letters fold too
        {ColMapTitle, "", {"/r/0", "/r/1", "/r/2", "/r/3", "/r/4"}},
        // Only the box that changed filters: the map box's text is forgotten.
        {ColFilePath, "/R/1", {"/r/1"}},
        {ColPlayerName, "", {"/r/0", "/r/1", "/r/2", "/r/3", "/r/4"}},
    };
    EXPECT_FALSE(applyListFilter(list, ColMapTitle, "m", view)); // off: nothing
    // setListFilterOn returns true only when the setting changes, so the second identical call
    // gives false.
    EXPECT_TRUE(setListFilterOn(list, true));
    EXPECT_FALSE(setListFilterOn(list, true));
    // Each case filters the snapshot by a case-folded prefix of one column; folderRows stays at 5
    // because filtering hides rows without taking them out of the folder.
    for (const auto& c : cases) {
        EXPECT_TRUE(applyListFilter(list, c.column, c.prefix, view));
        EXPECT_EQ(paths(list.rows), c.shown) << c.prefix;
        EXPECT_EQ(list.folderRows, 5);
    }

    // Switched off, the rows shown stay and the snapshot goes.
    applyListFilter(list, ColMapTitle, "r", view);
    // Turning the filter off restores nothing: only Rustcombe, /r/1, starts with r, and it stays
    // the only row shown.
    EXPECT_TRUE(setListFilterOn(list, false));
    EXPECT_EQ(paths(list.rows), std::vector<std::string>{"/r/1"});
    EXPECT_TRUE(list.snapshot.empty());
    EXPECT_EQ(list.folderRows, 5); // until the next scan, the list shows less
}

TEST(ListState, ChangesUnderAFilterReachItsSnapshotAndTheCount) {
    CatalogueListState list;
    CheckingView view(list);
    setListRows(list, mapRows({"Mudhollow", "Rustcombe", "Mirefield", "Marshvale"}), view);
    setListFilterOn(list, true);
    // Only Mirefield, /r/2, starts with mi.
    applyListFilter(list, ColMapTitle, "mi", view);
    ASSERT_EQ(paths(list.rows), std::vector<std::string>{"/r/2"});

    // A deleted row does not come back at the next filter change.
    removeListRow(list, 0, view);
    // Removing shown row 0 drops /r/2 from the snapshot as well, so the folder count falls from 4
    // to 3.
    EXPECT_EQ(list.folderRows, 3);
    // A new replay the filter hides is counted and kept for later; one it
    // lets through is shown at once.
    EXPECT_TRUE(putListRow(list, makeRow("/r/new", {{ColMapTitle, "Rustcombe"}}), view));
    EXPECT_TRUE(list.rows.empty());
    EXPECT_TRUE(putListRow(list, makeRow("/r/mine", {{ColMapTitle, "Minewater"}}), view));
    EXPECT_EQ(paths(list.rows), std::vector<std::string>{"/r/mine"});
    // Both new rows count, hidden or shown: 3 + 2 = 5.
    EXPECT_EQ(list.folderRows, 5);
    // Gone from the folder, shown or not.
    removeListRowsWhere(
        list, [](const ReplaySummary& row) { return row.record.columns[ColFilePath] == "/r/1"; },
        view);
    // /r/1 was hidden, yet it still leaves the snapshot and the count.
    EXPECT_EQ(list.folderRows, 4);

    applyListFilter(list, ColMapTitle, "", view);
    // An empty prefix shows the whole snapshot: the surviving rows in their old order, then the
    // new rows in the order they arrived.
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/0", "/r/3", "/r/new", "/r/mine"}));

    // New rows while a filter is applied are filtered by it.
    applyListFilter(list, ColMapTitle, "r", view);
    // New rows replace the snapshot and the count; Rustcombe and Rockport start with r, Mudhollow
    // does not.
    setListRows(list, mapRows({"Rustcombe", "Mudhollow", "Rockport"}), view);
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/0", "/r/2"}));
    EXPECT_EQ(list.snapshot.size(), 3u);
    EXPECT_EQ(list.folderRows, 3);
    // Clearing empties the rows, the snapshot and the count alike.
    clearList(list, view);
    EXPECT_TRUE(list.rows.empty() && list.snapshot.empty());
    EXPECT_EQ(list.folderRows, 0);
}

TEST(ListState, APutRowReplacesAddsRemovesOrChangesNothing) {
    CatalogueListState list;
    CheckingView view(list);
    setListRows(list, mapRows({"Mudhollow", "Rustcombe"}), view);
    // Notifications so far, all from setListRows.
    const int told = view.calls();

    // The program's own change, seen again by the watcher: nothing.
    EXPECT_FALSE(putListRow(list, makeRow("/r/1", {{ColMapTitle, "Rustcombe"}}), view));
    EXPECT_EQ(view.calls(), told);
    // The same path with a different kind counts as a change and replaces the row in place.
    EXPECT_TRUE(putListRow(
        list, makeRow("/r/1", {{ColMapTitle, "Rustcombe"}}, ReplayKind::Unfinished), view));
    EXPECT_EQ(view.replacements, 1);
    // A new path is appended and counted.
    EXPECT_TRUE(putListRow(list, makeRow("/r/2", {{ColMapTitle, "Marshvale"}}), view));
    EXPECT_EQ(view.inserts, 1);
    EXPECT_EQ(list.folderRows, 3);

    // A changed row that the filter no longer lets through leaves the view only.
    setListFilterOn(list, true);
    // The prefix m lets Mudhollow and Marshvale through and hides Rustcombe.
    applyListFilter(list, ColMapTitle, "m", view);
    // Ashford does not start with m, so /r/0 leaves the shown rows, while its new version stays in
    // the snapshot and the count is unchanged.
    EXPECT_TRUE(putListRow(list, makeRow("/r/0", {{ColMapTitle, "Ashford"}}), view));
    EXPECT_EQ(paths(list.rows), std::vector<std::string>{"/r/2"});
    EXPECT_EQ(list.snapshot.size(), 3u);
    EXPECT_EQ(list.folderRows, 3);
}

TEST(ListState, RemovingRowsTellsEachRunOnce) {
    CatalogueListState list;
    CheckingView view(list);
    // The x rows form three runs, at 1 to 2, at 4 and at 6 to 7, so three removals are told rather
    // than five.
    setListRows(list, mapRows({"a", "x", "x", "b", "x", "c", "x", "x"}), view);
    removeListRowsWhere(
        list, [](const ReplaySummary& row) { return row.record.columns[ColMapTitle] == "x"; },
        view);
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/0", "/r/3", "/r/5"}));
    EXPECT_EQ(view.removals, 3);
    EXPECT_EQ(list.folderRows, 3);
    removeListRow(list, 7, view); // out of range: nothing
    EXPECT_EQ(list.folderRows, 3);
}

TEST(ListState, SortKeysAgreeWithTheScansSort) {
    // Odd cells of every kind; the list's keys must order them as the scan's
    // sort does, ties kept in their order.
    const std::vector<std::string> cells{"",
                                         "n/a",
                                         "NaN",
                                         "-Infinity",
                                         "+inf",
                                         "1e3",
                                         "0.5",
                                         "05.07",
                                         "10.30",
                                         "abc",
                                         "ABC",
                                         "\xC0\xE1",
                                         "\xE0",
                                         "1200(x2)",
                                         "45 %",
                                         "-30",
                                         "2147483648",
                                         "1.1.1",
                                         "x",
                                         "05.07",
                                         "31.01.2024 23:59:59",
                                         "01.02.2024 10:00:00",
                                         "01.02"};
    // The same rows twice: plain copies for the scan's sortRows, and shared pointers for the
    // list's stableSortOrder.
    std::vector<CatalogueRow> rows;
    std::vector<ReplaySummary> plain;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Each row's path is its index, which identifies it after either sort.
        plain.push_back(makeRow(std::to_string(i), {{ColMapTitle, cells[i]}}));
        rows.push_back(std::make_shared<const ReplaySummary>(plain.back()));
    }
    for (SortType type :
         {SortType::Text, SortType::Integer, SortType::Float, SortType::DayFirstDate}) {
        for (bool descending : {false, true}) {
            std::vector<ReplaySummary> expected = plain;
            sortRows(expected, ColMapTitle, type, descending);
            // order[i] is the index in rows of the row placed i-th, so it is compared with the
            // i-th row of the scan's sort.
            const std::vector<int> order = stableSortOrder(rows, ColMapTitle, type, descending);
            for (size_t i = 0; i < order.size(); ++i)
                EXPECT_EQ(plain[static_cast<size_t>(order[i])].record.columns[ColFilePath],
                          expected[i].record.columns[ColFilePath]);
        }
    }
}

TEST(ListState, AChangedRowIsSortedInAsTheListWasSorted) {
    CatalogueListState list;
    CheckingView view(list);
    // Map titles b, c and a, with dates a day apart; the third row is the newest.
    std::vector<ReplaySummary> rows = mapRows({"b", "c", "a"});
    rows[0].record.columns[ColDateTime] = "02.01.2024 10:00:00";
    rows[1].record.columns[ColDateTime] = "01.01.2024 10:00:00";
    rows[2].record.columns[ColDateTime] = "03.01.2024 10:00:00";
    setListRows(list, rows, view);

    // Never sorted: a scan's rows, newest first.
    sortListAgain(list, view);
    // With no sort chosen, sortListAgain falls back to the scan's order, newest date first: 3, 2,
    // then 1 January.
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/2", "/r/0", "/r/1"}));
    EXPECT_EQ(list.sorter.lastColumn(), -1);

    sortList(list, ColMapTitle, +1, view);
    // After an ascending sort, the next click on the same column would sort descending.
    EXPECT_EQ(list.sorter.clickDirection(ColMapTitle), -1);
    // The new row arrives at the end, as CheckingView requires, and only sortListAgain moves it,
    // here between a and b.
    putListRow(list, makeRow("/r/new", {{ColMapTitle, "ab"}}), view);
    sortListAgain(list, view);
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/2", "/r/new", "/r/0", "/r/1"}));
    sortList(list, ColMapTitle, -1, view);
    sortListAgain(list, view);
    // Descending by title: c, b, ab, a.
    EXPECT_EQ(paths(list.rows), (std::vector<std::string>{"/r/1", "/r/0", "/r/new", "/r/2"}));
}

} // namespace
