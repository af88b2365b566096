/*
 * Presents one catalogue list in a table view. Impl holds the list state, the model reads that
 * state, and core functions such as sortList, applyListFilter and putListRow change it and notify
 * the model. Header clicks sort through the state's sorter, and the filter header's edits filter
 * by a column text. Model resets, insertions, removals and data changes are forwarded as
 * rowsChanged. Changes from the folder watcher run inside keepingView so the row at the top of the
 * view stays put. Selection, column widths and column order go straight to the view and its
 * header, and Impl also serves the export as a CatalogueSource.
 */
#include "app/cataloguelist.h"

#include <algorithm>
#include <functional>

#include <QFile>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/cataloguemodel.h"
#include "app/filterbar.h"
#include "base/charset.h"
#include "base/language.h"
#include "base/paths.h"
#include "base/textutil.h"
#include "catalogue/scan.h"
#include "ui/uitext.h"

namespace {

// Entry 0 is left default-constructed; titles are looked up from column 1 on.
ColumnTitles columnTitles(const LanguageTable& texts) {
    ColumnTitles titles;
    for (int column = 1; column < kCatalogueColumns; ++column)
        titles[static_cast<size_t>(column)] = columnTitle(texts, column);
    return titles;
}

// The replays list keeps its selection as visible as ever when the focus
// leaves it; the favourites list shows it only while focused. The table paints
// a selected row's panel before the delegate paints the cell, so both take
// their colours from the options made here.
class CatalogueView : public QTableView {
public:
    CatalogueView(bool selectionAlwaysShown, QWidget* parent)
        : QTableView(parent)
        , m_selectionAlwaysShown(selectionAlwaysShown) {}

    // The replays list always shows its selection; the favourites list shows it only while
    // focused.
    bool showsSelection() const { return m_selectionAlwaysShown || hasFocus(); }

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override {
        QTableView::initViewItemOption(option);
        QPalette& palette = option->palette;
        // Copying the Active colours into Inactive makes an unfocused replays list paint its
        // selection like a focused one.
        if (m_selectionAlwaysShown) {
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        } else if (!hasFocus()) {
            // For an unfocused favourites list, a transparent highlight in both groups removes the
            // panel behind selected rows.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, QPalette::Highlight, Qt::transparent);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        // The colours above depend on focus, so the whole viewport is repainted on each focus
        // change.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }

private:
    bool m_selectionAlwaysShown;
};

// Paints the cells of a selected row as unselected while the view hides its
// selection, so that text colour and row background stay as they are.
class CatalogueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The option's widget is the view doing the painting. Views of any other type keep the
        // selected state.
        const auto* view = dynamic_cast<const CatalogueView*>(option->widget);
        // Clearing the flag makes the cell paint with its normal text colour and the row's own
        // background, such as an unfinished battle's.
        if (view != nullptr && !view->showsSelection())
            option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

// The list's state lives in the core (catalogue/liststate.h); the widget
// shows it through the model and keeps the view's place over its changes.
struct CatalogueList::Impl : CatalogueSource {
    CatalogueListState state;
    CatalogueModel* model = nullptr;
    QTableView* view = nullptr;
    FilterHeader* header = nullptr;

    int rowCount() const override { return static_cast<int>(state.rows.size()); }
    // Row -1 yields the column title. Rows and columns out of range yield an empty text.
    std::string cellText(int row, int column) const override {
        if (column < 0 || column >= kCatalogueColumns)
            return {};
        if (row < 0)
            return model->title(column);
        if (row >= rowCount())
            return {};
        // The sheet holds Windows-1251 texts; a path is the file system's UTF-8.
        if (column == ColFilePath)
            return utf8ToCp1251(model->cell(row, column));
        return model->cell(row, column);
    }

    void sort(int column, int direction) {
        sortList(state, column, direction, *model);
        showSortMark(column, direction);
    }
    void showSortMark(int column, int direction) {
        // Any negative direction shows descending; zero or a positive direction shows ascending.
        header->setSortIndicator(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }

    void applyFilter(int column, const QString& text);
    // After a filter's rebuild every hidden column is sized to fit its content.
    void showHiddenColumns();
    // Runs a change of rows and keeps the row at the top of the view there,
    // unless the view was at its top, where new rows are to be seen.
    void keepingView(const std::function<void()>& change);
};

void CatalogueList::Impl::keepingView(const std::function<void()>& change) {
    QScrollBar* scroll = view->verticalScrollBar();
    const bool atTop = scroll->value() == 0;
    const int topRow = view->rowAt(0);
    // The anchor is the row value at the top of the view, taken only when scrolled away from the
    // top. A default row means there is no anchor.
    CatalogueRow anchor =
        !atTop && topRow >= 0 ? state.rows[static_cast<size_t>(topRow)] : CatalogueRow();
    // The anchor's pixel offset is used for per-pixel scrolling; a partly hidden top row has a
    // negative offset.
    const int anchorY = topRow >= 0 ? view->rowViewportPosition(topRow) : 0;
    change();
    // At the top, or with an empty view, nothing is restored, so rows added above the view come
    // into sight.
    if (!anchor)
        return;
    // The anchor is found by value equality, so it survives changes that move or rebuild rows, but
    // not ones that remove or replace it.
    const auto found = std::find(state.rows.begin(), state.rows.end(), anchor);
    if (found == state.rows.end())
        return;
    const int row = static_cast<int>(found - state.rows.begin());
    // Per item, the scroll value counts rows. Example: the anchor was top row 20 and three rows
    // were added above it, so it is now row 23 while row 20 is on top; the value grows by 3. Per
    // pixel, the value moves by the anchor's new offset less its old one.
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        scroll->setValue(scroll->value() + row - view->rowAt(0));
    else
        scroll->setValue(scroll->value() + view->rowViewportPosition(row) - anchorY);
}

void CatalogueList::Impl::applyFilter(int column, const QString& text) {
    // The path column holds the file system's bytes, the others texts.
    std::string prefix =
        column == ColFilePath ? pathFromUi(text) : utf8ToCp1251(text.toStdString());
    // One repaint when the rebuild is complete.
    view->setUpdatesEnabled(false);
    // The returned flag decides whether hidden columns are brought back afterwards.
    if (applyListFilter(state, column, std::move(prefix), *model))
        showHiddenColumns();
    view->setUpdatesEnabled(true);
}

void CatalogueList::Impl::showHiddenColumns() {
    for (int c = 0; c < kCatalogueColumns; ++c) {
        // A zero-width section counts as hidden too; each such column is shown and sized to its
        // content.
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) {
            header->showSection(c);
            view->resizeColumnToContents(c);
        }
    }
}

CatalogueList::CatalogueList(CatalogueKind kind, const LanguageTable& texts, QWidget* parent)
    : QWidget(parent)
    , m_impl(new Impl) {
    m_impl->state.kind = kind;
    m_impl->model = new CatalogueModel(columnTitles(texts), m_impl->state, this);

    // Only the replays list keeps its selection visible while unfocused.
    auto* view = new CatalogueView(kind == CatalogueKind::Replays, this);
    view->setObjectName(kind == CatalogueKind::Replays ? QStringLiteral("replaysTableView")
                                                       : QStringLiteral("favouritesTableView"));
    m_impl->view = view;
    // The filter header replaces the view's own header before the model is set.
    auto* header = new FilterHeader(view);
    m_impl->header = header;
    view->setHorizontalHeader(header);
    view->setModel(m_impl->model);
    // Parented to the view, the delegate is deleted along with it.
    view->setItemDelegate(new CatalogueDelegate(view));

    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSortingEnabled(false); // the header click is ours, see Impl::sort()
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // With -1, no column carries a sort mark until the first sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultSectionSize(100);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // A fixed row height keeps 100,000 rows cheap: no per-row size hints.
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 4 pixels; a 16-pixel font gives 20.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // The sorter picks each click's direction from its last sort, so markSorted also shapes
        // the next click.
        m_impl->sort(column, m_impl->state.sorter.clickDirection(column));
    });
    connect(header, &FilterHeader::filterEdited, this,
            [this](int column, const QString& text) { m_impl->applyFilter(column, text); });
    // The filter editors follow their columns when the table scrolls sideways.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, header,
            &FilterHeader::placeEditors);
    CatalogueModel* model = m_impl->model;
    // layoutChanged is not forwarded, so a sort on its own emits no rowsChanged.
    connect(model, &QAbstractItemModel::modelReset, this, &CatalogueList::rowsChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CatalogueList::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CatalogueList::rowsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &CatalogueList::rowsChanged);
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowActivated(index.row()); });
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        emit contextMenuRequested(m_impl->view->viewport()->mapToGlobal(pos));
    });
}

CatalogueList::~CatalogueList() {
    // The model is a child of this widget and is deleted with it, not here.
    delete m_impl;
}

CatalogueKind CatalogueList::kind() const {
    return m_impl->state.kind;
}

void CatalogueList::setRows(std::vector<ReplaySummary> rows) {
    setListRows(m_impl->state, std::move(rows), *m_impl->model);
    // With a filter active on a column, columns hidden earlier are brought back after the refill.
    if (m_impl->state.filterOn && m_impl->state.filterColumn >= 0)
        m_impl->showHiddenColumns();
}

void CatalogueList::clear() {
    clearList(m_impl->state, *m_impl->model);
}

int CatalogueList::folderRowCount() const {
    return m_impl->state.folderRows;
}

int CatalogueList::rowCount() const {
    return m_impl->rowCount();
}

const ReplaySummary& CatalogueList::row(int index) const {
    // There is no bounds check: index must lie between 0 and rowCount() - 1.
    return *m_impl->state.rows[static_cast<size_t>(index)];
}

void CatalogueList::removeRow(int index) {
    removeListRow(m_impl->state, index, *m_impl->model);
}

void CatalogueList::putRow(ReplaySummary row) {
    m_impl->keepingView([&] {
        // The list is resorted only when putListRow reports a change, so an unchanged row moves
        // nothing.
        if (putListRow(m_impl->state, std::move(row), *m_impl->model))
            sortListAgain(m_impl->state, *m_impl->model);
    });
}

void CatalogueList::removePath(const std::string& path) {
    m_impl->keepingView([&] {
        // A row matches only when its path column equals the path byte for byte.
        removeListRowsWhere(
            m_impl->state,
            [&path](const ReplaySummary& row) { return row.record.columns[ColFilePath] == path; },
            *m_impl->model);
    });
}

void CatalogueList::removeFolder(const std::string& folder) {
    m_impl->keepingView([&] {
        removeListRowsWhere(
            m_impl->state,
            [&folder](const ReplaySummary& row) {
                // isInFolder decides which rows lie below the folder.
                return isInFolder(row.record.columns[ColFilePath], folder);
            },
            *m_impl->model);
    });
}

int CatalogueList::currentRow() const {
    const std::vector<int> rows = selectedRows();
    // Returns the lowest selected row, not Qt's current index.
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> CatalogueList::selectedRows() const {
    std::vector<int> rows;
    const QItemSelection selection = m_impl->view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Ranges can overlap in rows when they cover different columns, so duplicates are removed.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CatalogueList::selectRows(const std::vector<int>& rows) {
    std::vector<int> sorted;
    for (int row : rows) {
        // Rows out of range are dropped without notice.
        if (row >= 0 && row < rowCount())
            sorted.push_back(row);
    }
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // Runs of adjacent rows become one range each.
    QItemSelection selection;
    const int lastColumn = kCatalogueColumns - 1;
    // Example: {7, 3, 4, 5, 9, 4} becomes {3, 4, 5, 7, 9}, which is selected as the ranges 3 to 5,
    // 7 and 9, each across all columns.
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        selection.select(m_impl->model->index(sorted[i], 0),
                         m_impl->model->index(sorted[j], lastColumn));
        i = j + 1;
    }
    QItemSelectionModel* selectionModel = m_impl->view->selectionModel();
    // ClearAndSelect replaces any existing selection, so an empty list of rows clears it.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!sorted.empty())
        selectionModel->setCurrentIndex(m_impl->model->index(sorted.front(), 0),
                                        QItemSelectionModel::NoUpdate);
}

void CatalogueList::sortNow(int column, int direction) {
    // An empty list, or an invalid column, keeps the current sort mark.
    if (rowCount() == 0 || column < 0 || column >= kCatalogueColumns)
        return;
    m_impl->sort(column, direction);
}

void CatalogueList::markSorted(int column, int direction) {
    if (rowCount() == 0 || column < 0 || column >= kCatalogueColumns)
        return;
    // Recording the sort in the sorter lets clickDirection continue from it.
    m_impl->state.sorter.sorted(column, direction);
    m_impl->showSortMark(column, direction);
}

int CatalogueList::columnWidth(int column) const {
    // A hidden column reports 0, the same value setColumnWidth takes to hide one.
    if (m_impl->header->isSectionHidden(column))
        return 0;
    return m_impl->header->sectionSize(column);
}

void CatalogueList::setColumnWidth(int column, int width) {
    if (column < 0 || column >= kCatalogueColumns)
        return;
    if (width <= 0) {
        m_impl->header->hideSection(column);
        return;
    }
    // The column is shown before it is sized, so a previously hidden one comes back.
    m_impl->header->showSection(column);
    m_impl->header->resizeSection(column, width);
}

ColumnOrder CatalogueList::columnOrder() const {
    ColumnOrder order{};
    for (int position = 0; position < kCatalogueColumns; ++position)
        order[static_cast<size_t>(position)] = m_impl->header->logicalIndex(position);
    return order;
}

void CatalogueList::setColumnOrder(const ColumnOrder& order) {
    // A damaged ColumnOrder.Dat (short, repeated or out-of-range entries) would
    // scramble the header; only a true permutation of the columns is applied.
    if (!isColumnPermutation(order))
        return;
    QHeaderView* header = m_impl->header;
    for (int position = 0; position < kCatalogueColumns; ++position) {
        // Positions before this one are already set, and moving a section from further right into
        // this position leaves them in place. Example: an order starting 2, 0, 1 moves column 2
        // from position 2 to 0, after which columns 0 and 1 already stand at positions 1 and 2.
        const int from = header->visualIndex(order[static_cast<size_t>(position)]);
        if (from != position)
            header->moveSection(from, position);
    }
}

void CatalogueList::setFilterOn(bool on) {
    // The bar is shown or hidden only when the state reports a change.
    if (setListFilterOn(m_impl->state, on))
        m_impl->header->setFilterBarVisible(on);
}

bool CatalogueList::isFilterOn() const {
    return m_impl->state.filterOn;
}

const CatalogueSource& CatalogueList::exportSource() const {
    // The reference stays valid for as long as this list exists.
    return *m_impl;
}

QTableView* CatalogueList::view() const {
    return m_impl->view;
}
