#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "base/sorttypes.h"
#include "replay/replayfile.h"

// Rows are immutable once in a list; the list and its filter snapshot share them.
using CatalogueRow = std::shared_ptr<const ReplaySummary>;
using ColumnTitles = std::array<std::string, kCatalogueColumns>;

// The rows of one catalogue list. Texts stay Windows-1251 bytes; data() converts
// them for display only.
class CatalogueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CatalogueModel(ColumnTitles titles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    const ReplaySummary& summary(int row) const { return *m_rows[static_cast<size_t>(row)]; }
    const std::string& cell(int row, int column) const;
    const std::string& title(int column) const;
    const std::vector<CatalogueRow>& rows() const { return m_rows; }

    void setRows(std::vector<CatalogueRow> rows); // a model reset
    void appendRow(CatalogueRow row);
    void replaceRow(int row, CatalogueRow with);
    // Removes every row for which `remove` holds, in runs from the bottom up.
    void removeRowsWhere(const std::function<bool(const ReplaySummary&)>& remove);

    // Stable sort by one column with its sort type. Persistent indexes, and with
    // them the view's selection and current index, follow their rows.
    void sortByColumn(int column, SortType type, bool descending);

private:
    ColumnTitles m_titles;
    std::vector<CatalogueRow> m_rows;
};

// Row order of a stable sort of `rows` by one column: entry i is the old
// index of the row that goes to position i. Keys are computed once per row.
std::vector<int> stableSortOrder(const std::vector<CatalogueRow>& rows, int column, SortType type,
                                 bool descending);
