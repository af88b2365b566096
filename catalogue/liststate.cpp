/*
 * Keeps one catalogue list's shown rows, filter snapshot and folder count in step, and brackets
 * every change with the observer's before and after calls. setListRows fills the list, putListRow
 * and the remove calls apply single changes, sortList and sortListAgain reorder the shown rows,
 * and the filter calls rebuild the shown rows from the snapshot. While the filter is on, the
 * snapshot rather than the shown rows holds the folder's rows.
 */
#include "catalogue/liststate.h"

#include <algorithm>

#include "base/textutil.h"
#include "catalogue/scan.h"

namespace {

// The path column holds the file system's bytes, not Windows-1251 text:
// only its Latin letters are folded.
bool filterMatches(std::string_view cell, int column, std::string_view prefix) {
    return column == ColFilePath ? startsWithFolded(cell, prefix)
                                 : startsWithFilterFolded(cell, prefix);
}

// A row passes while the filter is off, and also when it is on but no column has been applied yet
// (filterColumn -1 right after switching on).
bool passesFilter(const CatalogueListState& list, const ReplaySummary& row) {
    return !list.filterOn || list.filterColumn < 0 ||
           filterMatches(row.record.columns[static_cast<size_t>(list.filterColumn)],
                         list.filterColumn, list.filterPrefix);
}

// The reset brackets the swap so the view drops every index it held into the old rows.
void replaceRows(CatalogueListState& list, std::vector<CatalogueRow> rows,
                 ListStateObserver& view) {
    view.aboutToReset();
    list.rows = std::move(rows);
    view.resetDone();
}

// first and last are both included, hence the erase up to last + 1.
void removeShown(CatalogueListState& list, int first, int last, ListStateObserver& view) {
    view.aboutToRemove(first, last);
    list.rows.erase(list.rows.begin() + first, list.rows.begin() + last + 1);
    view.removed();
}

// newRowOf is the inverse of order: with order {2,0,1}, the sorted rows are old rows 2, 0, 1, and
// newRowOf becomes {1,2,0}.
void reorder(CatalogueListState& list, int column, bool descending, ListStateObserver& view) {
    view.aboutToReorder();
    const std::vector<int> order =
        stableSortOrder(list.rows, column, catalogueSortType(list.kind, column), descending);
    std::vector<CatalogueRow> sorted;
    sorted.reserve(list.rows.size());
    std::vector<int> newRowOf(list.rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto old = static_cast<size_t>(order[i]);
        sorted.push_back(std::move(list.rows[old]));
        newRowOf[old] = static_cast<int>(i);
    }
    list.rows = std::move(sorted);
    view.reordered(newRowOf);
}

} // namespace

// The views point into the rows' own cells, which stay alive for the call; the size_t order is
// narrowed to int for the list.
std::vector<int> stableSortOrder(const std::vector<CatalogueRow>& rows, int column, SortType type,
                                 bool descending) {
    std::vector<std::string_view> cells;
    cells.reserve(rows.size());
    for (const CatalogueRow& row : rows)
        cells.push_back(row->record.columns[static_cast<size_t>(column)]);
    const std::vector<size_t> order = stableSortOrder(cells, type, descending);
    return std::vector<int>(order.begin(), order.end());
}

void setListRows(CatalogueListState& list, std::vector<ReplaySummary> rows,
                 ListStateObserver& view) {
    // The rows stay where the scan put them: each row's pointer shares the
    // ownership of the whole vector, so 100,000 rows are neither moved nor
    // allocated one by one. The vector goes with the last of its rows, so
    // room it grew for and did not use is given back first.
    if (rows.capacity() - rows.size() > rows.size() / 8)
        rows.shrink_to_fit();
    // If size is 1000, a capacity of 1200 (200 spare, more than 125) is shrunk, and 1100 is kept.
    const auto held = std::make_shared<const std::vector<ReplaySummary>>(std::move(rows));
    std::vector<CatalogueRow> shared;
    shared.reserve(held->size());
    for (const ReplaySummary& row : *held)
        shared.emplace_back(held, &row);
    // Counted before any filter runs, so folderRows covers every row filled in.
    list.folderRows = static_cast<int>(shared.size());
    replaceRows(list, std::move(shared), view);
    // Filled while the filter is on: the new rows are filtered, not the old ones.
    if (list.filterOn) {
        // The snapshot takes every new row. If no column has been applied, all of them also stay
        // shown.
        list.snapshot = list.rows;
        if (list.filterColumn >= 0)
            applyListFilter(list, list.filterColumn, list.filterPrefix, view);
    }
}

// filterOn is left as it is, so a later fill is still filtered.
void clearList(CatalogueListState& list, ListStateObserver& view) {
    replaceRows(list, {}, view);
    list.snapshot.clear();
    list.folderRows = 0;
}

void removeListRow(CatalogueListState& list, int index, ListStateObserver& view) {
    if (index < 0 || index >= static_cast<int>(list.rows.size()))
        return;
    // The row is matched by pointer, so only this entry leaves the snapshot, even if another row
    // holds the same path.
    const auto held = std::find(list.snapshot.begin(), list.snapshot.end(),
                                list.rows[static_cast<size_t>(index)]);
    if (held != list.snapshot.end())
        list.snapshot.erase(held);
    removeShown(list, index, index, view);
    --list.folderRows;
}

bool putListRow(CatalogueListState& list, ReplaySummary row, ListStateObserver& view) {
    const std::string& path = row.record.columns[ColFilePath];
    auto samePath = [&path](const CatalogueRow& held) {
        return held->record.columns[ColFilePath] == path;
    };
    const auto shown = std::find_if(list.rows.begin(), list.rows.end(), samePath);
    // With the filter on the folder's rows are the snapshot, else the rows shown.
    const auto kept = list.filterOn
                          ? std::find_if(list.snapshot.begin(), list.snapshot.end(), samePath)
                          : list.snapshot.end();
    const CatalogueRow* known = list.filterOn ? (kept != list.snapshot.end() ? &*kept : nullptr)
                                              : (shown != list.rows.end() ? &*shown : nullptr);
    // A row equal in kind and every column to the one held returns false without telling the view.
    if (known && (**known).kind == row.kind && (**known).record.columns == row.record.columns)
        return false;
    if (!known)
        ++list.folderRows;
    const auto fresh = std::make_shared<const ReplaySummary>(std::move(row));
    if (list.filterOn) {
        if (kept != list.snapshot.end())
            *kept = fresh;
        else
            list.snapshot.push_back(fresh);
    }
    const int at = shown == list.rows.end() ? -1 : static_cast<int>(shown - list.rows.begin());
    const bool passes = passesFilter(list, *fresh);
    // Three cases. A shown row that still passes is replaced in place, and one that no longer
    // passes is removed. A new row that passes is appended at the end, not sorted in. A row
    // neither shown nor passing changes only the snapshot.
    if (at >= 0 && passes) {
        list.rows[static_cast<size_t>(at)] = fresh;
        view.replaced(at);
    } else if (at >= 0) {
        removeShown(list, at, at, view);
    } else if (passes) {
        const int end = static_cast<int>(list.rows.size());
        view.aboutToInsert(end, end);
        list.rows.push_back(fresh);
        view.inserted();
    }
    return true;
}

void removeListRowsWhere(CatalogueListState& list,
                         const std::function<bool(const ReplaySummary&)>& gone,
                         ListStateObserver& view) {
    const size_t held = list.snapshot.size();
    list.snapshot.erase(std::remove_if(list.snapshot.begin(), list.snapshot.end(),
                                       [&](const CatalogueRow& row) { return gone(*row); }),
                        list.snapshot.end());
    const int shown = static_cast<int>(list.rows.size());
    // In runs from the bottom up, so the indexes above stay put.
    for (int last = shown - 1; last >= 0; --last) {
        if (!gone(*list.rows[static_cast<size_t>(last)]))
            continue;
        int first = last;
        while (first > 0 && gone(*list.rows[static_cast<size_t>(first - 1)]))
            --first;
        removeShown(list, first, last, view);
        last = first;
    }
    // With the filter on the snapshot holds the folder's rows, else the rows shown.
    list.folderRows -= list.filterOn ? static_cast<int>(held - list.snapshot.size())
                                     : shown - static_cast<int>(list.rows.size());
}

void sortList(CatalogueListState& list, int column, int direction, ListStateObserver& view) {
    if (column < 0 || column >= kCatalogueColumns)
        return;
    // A negative direction sorts descending. Only the shown rows are reordered; the snapshot keeps
    // its order.
    reorder(list, column, direction < 0, view);
    list.sorter.sorted(column, direction);
}

void sortListAgain(CatalogueListState& list, ListStateObserver& view) {
    const int last = list.sorter.lastColumn();
    // A list never sorted holds a scan's rows: newest first.
    if (last < 0)
        reorder(list, kNewestFirstColumn, true, view);
    else
        reorder(list, last, list.sorter.clickDirection(last) > 0, view);
}

bool setListFilterOn(CatalogueListState& list, bool on) {
    if (on == list.filterOn)
        return false;
    // Column and prefix are reset, so switching on leaves every row shown until applyListFilter.
    // Switching off swaps in an empty vector, which gives the snapshot's memory back.
    list.filterOn = on;
    list.filterColumn = -1;
    list.filterPrefix.clear();
    if (on)
        list.snapshot = list.rows;
    else
        std::vector<CatalogueRow>().swap(list.snapshot);
    return true;
}

bool applyListFilter(CatalogueListState& list, int column, std::string prefix,
                     ListStateObserver& view) {
    if (!list.filterOn || column < 0 || column >= kCatalogueColumns)
        return false;
    list.filterColumn = column;
    list.filterPrefix = std::move(prefix);
    std::vector<CatalogueRow> rows;
    rows.reserve(list.snapshot.size());
    // Matches keep snapshot order, so a sort made since the snapshot was taken is not carried
    // over.
    for (const CatalogueRow& row : list.snapshot) {
        if (filterMatches(row->record.columns[static_cast<size_t>(column)], column,
                          list.filterPrefix))
            rows.push_back(row);
    }
    replaceRows(list, std::move(rows), view);
    return true;
}
