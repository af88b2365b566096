/*
 * Serves one side's roster rows to a QTableView. Each cell's text, colours and alignment come from
 * its DetailCell and the side. The window feeds pointer positions to setHoveredCell(), which
 * repaints only the name cells that gain or lose the hover colour. Header clicks reach
 * sortByHeader(), which asks m_sorter for a direction and rosterSortOrder() for the new order,
 * then rearranges the rows while keeping persistent indexes, and so the selection, on their rows.
 */
#include "card/rostermodel.h"

#include <QColor>

#include "ui/uitext.h"

namespace {

QVariant colour(Rgb rgb) {
    // An empty value lets the view use its own colour.
    if (rgb == kDefaultColour)
        return {};
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

RosterModel::RosterModel(RosterSide side, std::vector<RosterRow> rows,
                         const std::array<QString, kRosterColumns>& titles, QObject* parent)
    : QAbstractTableModel(parent)
    , m_side(side)
    , m_rows(std::move(rows))
    , m_titles(titles) {
    // The reader delivers the rows already sorted by the alive column, survivors first.
    m_sorter.sorted(rosterAliveColumn(side), -1);
}

int RosterModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RosterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kRosterColumns;
}

QVariant RosterModel::data(const QModelIndex& index, int role) const {
    // Only the row is checked here; columns come from the view, within 0 to kRosterColumns - 1.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DetailCell& cell =
        m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the columns are narrow for long names
        return uiText(cell.text);
    case Qt::ForegroundRole:
        // The hover colour applies only when the hovered cell is this name cell; everywhere else
        // the cell's own colour holds.
        if (index.row() == m_hoveredRow && index.column() == m_hoveredColumn &&
            index.column() == nameColumn())
            return colour(kHoverText);
        return colour(cell.foreground);
    case Qt::BackgroundRole:
        return colour(cell.background);
    case Qt::TextAlignmentRole: {
        // Names and vehicles lean towards the splitter bar on the left list;
        // frags are centred on both.
        const int c = index.column();
        // On the left, columns 2 and 4 are name and vehicle; frags are column 5 on the left and 0
        // on the right, following the mirrored titles.
        if (m_side == RosterSide::Left && (c == 2 || c == 4))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if ((m_side == RosterSide::Left && c == 5) || (m_side == RosterSide::Right && c == 0))
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant RosterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Gives only horizontal display titles; the card hides the vertical header.
    if (orientation != Qt::Horizontal || section < 0 || section >= kRosterColumns)
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[static_cast<size_t>(section)];
    return {};
}

const std::string* RosterModel::nameAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() != nameColumn())
        return nullptr;
    // Points into m_rows, so the pointer is valid only until the next sortByHeader(), which moves
    // the rows into a new vector.
    return &m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(nameColumn())].text;
}

void RosterModel::nameCellChanged(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex cell = index(row, nameColumn());
    // Only the foreground role is reported, so the view repaints just that cell's colour.
    emit dataChanged(cell, cell, {Qt::ForegroundRole});
}

void RosterModel::setHoveredCell(int row, int column) {
    // Repeated moves within one cell cost nothing.
    if (row == m_hoveredRow && column == m_hoveredColumn)
        return;
    const int left = m_hoveredRow;
    m_hoveredRow = row;
    m_hoveredColumn = column;
    // The old cell is always reported, and out-of-range rows such as -1 are ignored. The new cell
    // is reported only when it is a name cell, since no other cell changes colour.
    nameCellChanged(left);
    if (column == nameColumn())
        nameCellChanged(row);
}

void RosterModel::sortByHeader(int column) {
    if (column < 0 || column >= kRosterColumns)
        return;
    const int direction = m_sorter.clickDirection(column);
    const std::vector<size_t> order = rosterSortOrder(m_rows, m_side, column, direction < 0);
    // This signal must come before the rows move, and layoutChanged after, with the persistent
    // indexes updated in between.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<RosterRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    // order[to] is the old row placed at row to, and newRowOf inverts it. For order {2, 0, 1}, old
    // rows 2, 0 and 1 land at 0, 1 and 2, so newRowOf is {1, 2, 0}.
    for (size_t to = 0; to < order.size(); ++to) {
        sorted.push_back(std::move(m_rows[order[to]]));
        newRowOf[order[to]] = static_cast<int>(to);
    }
    m_rows = std::move(sorted);
    // The selection follows its row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    // The pointer is over another row now; the next move finds it again.
    m_hoveredRow = -1;
    m_hoveredColumn = -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Recorded only after the rows are in place, so the next clickDirection sees this column and
    // direction.
    m_sorter.sorted(column, direction);
}
