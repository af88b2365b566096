/*
 * Exposes the rows of a CatalogueListState, which it reads but does not own, as a flat table: one
 * row per summary and one column per catalogue field. Path cells are shown as file-system paths
 * and all other cells as text, with unfinished battles given a coloured row. The model changes no
 * rows itself. Its aboutTo… and done methods wrap Qt's begin and end notifications, so the code
 * that edits the state can bracket each reset, insertion, removal, replacement or reorder, and
 * views and persistent indexes follow the change.
 */
#include "app/cataloguemodel.h"

#include <QColor>
#include <QFile>

#include "base/charset.h"
#include "base/textutil.h"
#include "ui/uitext.h"

namespace {

// The background for every cell of an unfinished replay's row.
const QColor kUnfinishedBackground(250, 216, 222);

} // namespace

CatalogueModel::CatalogueModel(ColumnTitles titles, const CatalogueListState& state,
                               QObject* parent)
    : QAbstractTableModel(parent)
    , m_titles(std::move(titles))
    , m_state(state) {}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    // This is a flat table: only the invalid root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_state.rows.size());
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
    // Indexes from other models, or ones with a parent, get an empty value.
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

void CatalogueModel::aboutToReset() {
    beginResetModel();
}

void CatalogueModel::resetDone() {
    endResetModel();
}

void CatalogueModel::aboutToInsert(int first, int last) {
    // first and last are inclusive row numbers, in the order the list shows.
    beginInsertRows({}, first, last);
}

void CatalogueModel::inserted() {
    endInsertRows();
}

void CatalogueModel::aboutToRemove(int first, int last) {
    beginRemoveRows({}, first, last);
}

void CatalogueModel::removed() {
    endRemoveRows();
}

void CatalogueModel::replaced(int row) {
    // Covers all columns of the row; the list forwards this signal as rowsChanged.
    emit dataChanged(index(row, 0), index(row, kCatalogueColumns - 1));
}

void CatalogueModel::aboutToReorder() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

// newRowOf maps each old row to its new one and must cover every row a persistent index can hold.
// Example: with {2, 0, 1}, a persistent index on row 0, such as a selected cell, moves to row 2
// and keeps its column.
void CatalogueModel::reordered(const std::vector<int>& newRowOf) {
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
