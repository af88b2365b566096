#include "app/cataloguemodel.h"

#include <QColor>
#include <QFile>

#include "base/charset.h"
#include "base/textutil.h"
#include "ui/uitext.h"

namespace {

const QColor kUnfinishedBackground(250, 216, 222);

} // namespace

std::vector<int> stableSortOrder(const std::vector<CatalogueRow>& rows, int column, SortType type,
                                 bool descending) {
    std::vector<std::string_view> cells;
    cells.reserve(rows.size());
    for (const CatalogueRow& row : rows)
        cells.push_back(row->record.columns[static_cast<size_t>(column)]);
    const std::vector<size_t> order = stableSortOrder(cells, type, descending);
    return std::vector<int>(order.begin(), order.end());
}

CatalogueModel::CatalogueModel(ColumnTitles titles, QObject* parent)
    : QAbstractTableModel(parent)
    , m_titles(std::move(titles)) {}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CatalogueModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCatalogueColumns;
}

const std::string& CatalogueModel::cell(int row, int column) const {
    return summary(row).record.columns[static_cast<size_t>(column)];
}

const std::string& CatalogueModel::title(int column) const {
    return m_titles[static_cast<size_t>(column)];
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The path is the file system's bytes; every other cell is a text.
        if (index.column() == ColFilePath)
            return uiPath(cell(index.row(), ColFilePath));
        return uiText(cell(index.row(), index.column()));
    case Qt::BackgroundRole:
        // The whole row of a battle without results.
        if (summary(index.row()).kind == ReplayKind::Unfinished)
            return kUnfinishedBackground;
        return {};
    default:
        return {};
    }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kCatalogueColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    return uiText(title(section));
}

bool CatalogueModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    return true;
}

void CatalogueModel::setRows(std::vector<CatalogueRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CatalogueModel::appendRow(CatalogueRow row) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void CatalogueModel::replaceRow(int row, CatalogueRow with) {
    if (row < 0 || row >= rowCount())
        return;
    m_rows[static_cast<size_t>(row)] = std::move(with);
    emit dataChanged(index(row, 0), index(row, kCatalogueColumns - 1));
}

void CatalogueModel::removeRowsWhere(const std::function<bool(const ReplaySummary&)>& remove) {
    for (int last = rowCount() - 1; last >= 0; --last) {
        if (!remove(*m_rows[static_cast<size_t>(last)]))
            continue;
        int first = last;
        while (first > 0 && remove(*m_rows[static_cast<size_t>(first - 1)]))
            --first;
        removeRows(first, last - first + 1);
        last = first;
    }
}

void CatalogueModel::sortByColumn(int column, SortType type, bool descending) {
    if (column < 0 || column >= kCatalogueColumns)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = stableSortOrder(m_rows, column, type, descending);

    std::vector<CatalogueRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto old = static_cast<size_t>(order[i]);
        sorted.push_back(std::move(m_rows[old]));
        newRowOf[old] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid()
                      ? createIndex(newRowOf[static_cast<size_t>(index.row())], index.column())
                      : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
