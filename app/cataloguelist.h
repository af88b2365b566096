#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "base/settings.h"
#include "base/sorttypes.h"
#include "replay/replayfile.h"
#include "xls/catalogueexport.h"

class QTableView;
class QPoint;
struct LanguageTable;

// One catalogue list: 34 columns over a model of our own rows, click-to-sort
// headers with a sort type per column, and a filter bar under the headers.
// Row indexes are in the order the list shows them.
class CatalogueList : public QWidget {
    Q_OBJECT

public:
    CatalogueList(CatalogueKind kind, const LanguageTable& texts, QWidget* parent = nullptr);
    ~CatalogueList() override;

    CatalogueKind kind() const;

    // Rows.
    void setRows(std::vector<ReplaySummary> rows); // replaces all rows
    void clear();
    int rowCount() const;
    // The folder's rows: those filled in less those removed, also while a
    // filter shows only some of them.
    int folderRowCount() const;
    const ReplaySummary& row(int index) const;
    void removeRow(int index);

    // Changes seen by the folder watcher. Sort order, filter, selection and
    // the rows in view stay as they are; a row equal to the one shown for
    // its path changes nothing, so the program's own changes, seen again,
    // are not applied twice.
    void putRow(ReplaySummary row); // adds, or replaces the row of its path
    void removePath(const std::string& path);
    void removeFolder(const std::string& folder); // every row below it

    // Selection: the current row is the first selected row, -1 when none.
    int currentRow() const;
    std::vector<int> selectedRows() const; // ascending
    void selectRows(const std::vector<int>& rows);

    // Sorting as a header click would: direction +1 ascending, -1 descending.
    void sortNow(int column, int direction);
    // For rows that already come in that order (a scan's): the header and the
    // next click become what sortNow would make them, without sorting again.
    void markSorted(int column, int direction);

    // Column layout: widths (0 hides a column) and display order.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    ColumnOrder columnOrder() const;
    void setColumnOrder(const ColumnOrder& order);

    // The filter bar; switching off keeps the rows shown.
    void setFilterOn(bool on);
    bool isFilterOn() const;

    // What the export reads: rows in view order, row -1 the column titles.
    const CatalogueSource& exportSource() const;

    QTableView* view() const;

signals:
    void rowActivated(int row);                         // double-click on a row
    void contextMenuRequested(const QPoint& globalPos); // right-click
    // The rows shown changed: filled, emptied, filtered, removed, added. Not
    // for a sort, which only reorders them.
    void rowsChanged();

private:
    struct Impl;
    Impl* m_impl;
};
