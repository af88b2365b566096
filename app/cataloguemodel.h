#pragma once

#include <array>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "catalogue/liststate.h"

using ColumnTitles = std::array<std::string, kCatalogueColumns>;

// Shows the rows of one catalogue list's state, and follows its changes as
// they are told (catalogue/liststate.h). Texts stay Windows-1251 bytes; data()
// converts them for display only.
class CatalogueModel : public QAbstractTableModel, public ListStateObserver {
    Q_OBJECT

public:
    CatalogueModel(ColumnTitles titles, const CatalogueListState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const ReplaySummary& summary(int row) const { return *m_state.rows[static_cast<size_t>(row)]; }
    const std::string& cell(int row, int column) const;
    const std::string& title(int column) const;

    void aboutToReset() override;
    void resetDone() override;
    void aboutToInsert(int first, int last) override;
    void inserted() override;
    void aboutToRemove(int first, int last) override;
    void removed() override;
    void replaced(int row) override;
    // Persistent indexes, and with them the view's selection and current
    // index, follow their rows.
    void aboutToReorder() override;
    void reordered(const std::vector<int>& newRowOf) override;

private:
    ColumnTitles m_titles;
    const CatalogueListState& m_state;
};
