#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "base/sorttypes.h"
#include "replay/battledetail.h"

// One roster list of the battle card: six columns over the reader's rows,
// each cell with its own text and background colour. The name cell under
// the pointer is drawn red (see setHoveredCell); everything else is the
// rows' own data.
class RosterModel : public QAbstractTableModel {
    Q_OBJECT

public:
    RosterModel(RosterSide side, std::vector<RosterRow> rows,
                const std::array<QString, kRosterColumns>& titles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    RosterSide side() const { return m_side; }
    int nameColumn() const { return rosterNameColumn(m_side); }
    const RosterRow& row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    // The player's name when the index is a name cell of a row, else null.
    const std::string* nameAt(const QModelIndex& index) const;

    // The cell under the pointer, row -1 when it is over no row. A change
    // gives the name cell of the row left behind its link colour again and
    // the new cell, when it is a name cell, the hover colour.
    void setHoveredCell(int row, int column);
    int hoveredRow() const { return m_hoveredRow; }
    int hoveredColumn() const { return m_hoveredColumn; }

    // A header click: sorts by the column in the direction the sorter gives.
    void sortByHeader(int column);

private:
    void nameCellChanged(int row);

    RosterSide m_side;
    std::vector<RosterRow> m_rows;
    std::array<QString, kRosterColumns> m_titles;
    ColumnSorter m_sorter;
    int m_hoveredRow = -1;
    int m_hoveredColumn = -1;
};
