#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/sorttypes.h"
#include "replay/replayfile.h"

// Rows are immutable once in a list; the list and its filter snapshot share them.
using CatalogueRow = std::shared_ptr<const ReplaySummary>;

// What one catalogue list holds, whatever shows it: its rows in view order,
// the sort last made, the filter (whether it is on, the folder's rows it
// filters, the column and prefix last applied) and the count of the folder's
// rows, which a filter does not change.
struct CatalogueListState {
    CatalogueKind kind = CatalogueKind::Replays;
    std::vector<CatalogueRow> rows; // shown, in view order
    ColumnSorter sorter;
    bool filterOn = false;
    // With the filter on: the list's rows in their order when it was
    // switched on or the list was filled, with later changes. Else empty.
    std::vector<CatalogueRow> snapshot;
    int filterColumn = -1;    // the filter last applied, applied again to new rows
    std::string filterPrefix; // as the cells hold it
    int folderRows = 0;       // rows filled in less rows removed, whatever a filter shows
};

// How whatever shows a list follows its rows: each change is told before it
// is made and after (as a table model's begin and end), so that a view keeps
// its selection and its place. Every call does nothing unless overridden.
class ListStateObserver {
public:
    virtual ~ListStateObserver() = default;
    virtual void aboutToReset() {}
    virtual void resetDone() {}
    virtual void aboutToInsert(int /*first*/, int /*last*/) {}
    virtual void inserted() {}
    virtual void aboutToRemove(int /*first*/, int /*last*/) {}
    virtual void removed() {}
    virtual void replaced(int /*row*/) {}
    virtual void aboutToReorder() {}
    // newRowOf[old] is where the row that was at `old` went.
    virtual void reordered(const std::vector<int>& /*newRowOf*/) {}
};

// Replaces every row (the rows are kept where they are, not copied). With
// the filter on, they become its snapshot and the filter last applied is
// applied again.
void setListRows(CatalogueListState& list, std::vector<ReplaySummary> rows,
                 ListStateObserver& view);
void clearList(CatalogueListState& list, ListStateObserver& view);
// A row deleted or moved away: gone from the snapshot too, so that a filter
// change does not bring it back.
void removeListRow(CatalogueListState& list, int index, ListStateObserver& view);

// Changes seen by the folder watcher; the sort and the filter stay as they
// are, and a row equal to the one held for its path changes nothing (the
// program's own changes, seen again, are not applied twice). False when
// nothing changed.
bool putListRow(CatalogueListState& list, ReplaySummary row, ListStateObserver& view);
void removeListRowsWhere(CatalogueListState& list,
                         const std::function<bool(const ReplaySummary&)>& gone,
                         ListStateObserver& view);

// A stable sort by one column with the list's sort type for it; direction +1
// ascending, -1 descending. The next click on that column sorts the other way.
void sortList(CatalogueListState& list, int column, int direction, ListStateObserver& view);
// The sort last made, or the order of newly filled rows if none was: what
// a changed row is sorted into.
void sortListAgain(CatalogueListState& list, ListStateObserver& view);

// Switching on takes the rows shown as the snapshot; switching off keeps the
// rows shown and drops the snapshot. False when it was so already.
bool setListFilterOn(CatalogueListState& list, bool on);
// Rebuilds the rows from the snapshot: those whose cell of `column` begins
// with `prefix`, Latin letters A to Z in either case (every row when the
// prefix is empty). Only the filter last applied counts. False, and nothing
// done, while the filter is off.
bool applyListFilter(CatalogueListState& list, int column, std::string prefix,
                     ListStateObserver& view);

// Row order of a stable sort of `rows` by one column: entry i is the old
// index of the row that goes to position i. Keys are computed once per row.
std::vector<int> stableSortOrder(const std::vector<CatalogueRow>& rows, int column, SortType type,
                                 bool descending);
