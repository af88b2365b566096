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

// The path column holds the file system's bytes, not Windows-1251 text:
// only its Latin letters are folded.
bool filterMatches(std::string_view cell, int column, std::string_view prefix) {
    return column == ColFilePath ? startsWithFolded(cell, prefix)
                                 : startsWithFilterFolded(cell, prefix);
}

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

    bool showsSelection() const { return m_selectionAlwaysShown || hasFocus(); }

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override {
        QTableView::initViewItemOption(option);
        QPalette& palette = option->palette;
        if (m_selectionAlwaysShown) {
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        } else if (!hasFocus()) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, QPalette::Highlight, Qt::transparent);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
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
        const auto* view = dynamic_cast<const CatalogueView*>(option->widget);
        if (view != nullptr && !view->showsSelection())
            option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

struct CatalogueList::Impl : CatalogueSource {
    CatalogueKind kind;
    CatalogueModel* model = nullptr;
    QTableView* view = nullptr;
    FilterHeader* header = nullptr;
    ColumnSorter sorter;
    bool filterOn = false;
    // The rows to filter: the list's rows in their order when the filter was
    // switched on or the list was filled, less the rows removed since.
    std::vector<CatalogueRow> snapshot;
    int filterColumn = -1; // the last filter applied, applied again to new rows
    QString filterText;
    std::string filterPrefix; // filterText as the cells hold it
    int folderRows = 0;       // rows filled in less rows removed, whatever a filter shows

    int rowCount() const override { return model->rowCount(); }
    std::string cellText(int row, int column) const override {
        if (column < 0 || column >= kCatalogueColumns)
            return {};
        if (row < 0)
            return model->title(column);
        if (row >= model->rowCount())
            return {};
        // The sheet holds Windows-1251 texts; a path is the file system's UTF-8.
        if (column == ColFilePath)
            return utf8ToCp1251(model->cell(row, column));
        return model->cell(row, column);
    }

    void sort(int column, int direction) {
        model->sortByColumn(column, catalogueSortType(kind, column), direction < 0);
        markSorted(column, direction);
    }
    void markSorted(int column, int direction) {
        sorter.sorted(column, direction);
        header->setSortIndicator(column, direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }

    void applyFilter(int column, const QString& text);
    bool passesFilter(const ReplaySummary& row) const {
        return !filterOn || filterColumn < 0 ||
               filterMatches(row.record.columns[static_cast<size_t>(filterColumn)], filterColumn,
                             filterPrefix);
    }
    // Runs a change of rows, then (with `resort`) sorts them again as they
    // were sorted, and keeps the row at the top of the view there, unless the
    // view was at its top, where new rows are to be seen.
    void keepingView(const std::function<void()>& change, bool resort);
    void removeWhere(const std::function<bool(const ReplaySummary&)>& gone);
};

void CatalogueList::Impl::keepingView(const std::function<void()>& change, bool resort) {
    QScrollBar* scroll = view->verticalScrollBar();
    const bool atTop = scroll->value() == 0;
    const int topRow = view->rowAt(0);
    CatalogueRow anchor =
        !atTop && topRow >= 0 ? model->rows()[static_cast<size_t>(topRow)] : CatalogueRow();
    const int anchorY = topRow >= 0 ? view->rowViewportPosition(topRow) : 0;
    change();
    if (resort) {
        // A list never sorted holds a scan's rows: newest first.
        const int column = sorter.lastColumn() >= 0 ? sorter.lastColumn() : kNewestFirstColumn;
        const bool descending = sorter.lastColumn() >= 0 ? sorter.clickDirection(column) > 0 : true;
        model->sortByColumn(column, catalogueSortType(kind, column), descending);
    }
    if (!anchor)
        return;
    const std::vector<CatalogueRow>& rows = model->rows();
    const auto found = std::find(rows.begin(), rows.end(), anchor);
    if (found == rows.end())
        return;
    const int row = static_cast<int>(found - rows.begin());
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        scroll->setValue(scroll->value() + row - view->rowAt(0));
    else
        scroll->setValue(scroll->value() + view->rowViewportPosition(row) - anchorY);
}

void CatalogueList::Impl::removeWhere(const std::function<bool(const ReplaySummary&)>& gone) {
    const size_t held = snapshot.size();
    snapshot.erase(std::remove_if(snapshot.begin(), snapshot.end(),
                                  [&](const CatalogueRow& row) { return gone(*row); }),
                   snapshot.end());
    const int shown = model->rowCount();
    keepingView([&] { model->removeRowsWhere(gone); }, false);
    // With the filter on the snapshot holds the folder's rows, else the model.
    folderRows -= filterOn ? static_cast<int>(held - snapshot.size()) : shown - model->rowCount();
}

void CatalogueList::Impl::applyFilter(int column, const QString& text) {
    if (!filterOn || column < 0 || column >= kCatalogueColumns)
        return;
    filterColumn = column;
    filterText = text;
    // The path column holds the file system's bytes, the others texts.
    const std::string prefix =
        column == ColFilePath ? pathFromUi(text) : utf8ToCp1251(text.toStdString());
    filterPrefix = prefix;
    std::vector<CatalogueRow> rows;
    rows.reserve(snapshot.size());
    for (const CatalogueRow& row : snapshot) {
        if (filterMatches(row->record.columns[static_cast<size_t>(column)], column, prefix))
            rows.push_back(row);
    }
    // One repaint when the rebuild is complete.
    view->setUpdatesEnabled(false);
    model->setRows(std::move(rows));
    for (int c = 0; c < kCatalogueColumns; ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) {
            header->showSection(c);
            view->resizeColumnToContents(c);
        }
    }
    view->setUpdatesEnabled(true);
}

CatalogueList::CatalogueList(CatalogueKind kind, const LanguageTable& texts, QWidget* parent)
    : QWidget(parent)
    , m_impl(new Impl) {
    m_impl->kind = kind;
    m_impl->model = new CatalogueModel(columnTitles(texts), this);

    auto* view = new CatalogueView(kind == CatalogueKind::Replays, this);
    view->setObjectName(kind == CatalogueKind::Replays ? QStringLiteral("replaysTableView")
                                                       : QStringLiteral("favouritesTableView"));
    m_impl->view = view;
    auto* header = new FilterHeader(view);
    m_impl->header = header;
    view->setHorizontalHeader(header);
    view->setModel(m_impl->model);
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
    rows->setDefaultSectionSize(view->fontMetrics().height() + 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { m_impl->sort(column, m_impl->sorter.clickDirection(column)); });
    connect(header, &FilterHeader::filterEdited, this,
            [this](int column, const QString& text) { m_impl->applyFilter(column, text); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, header,
            &FilterHeader::placeEditors);
    CatalogueModel* model = m_impl->model;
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
    delete m_impl;
}

CatalogueKind CatalogueList::kind() const {
    return m_impl->kind;
}

void CatalogueList::setRows(std::vector<ReplaySummary> rows) {
    // The rows stay where the scan put them: each row's pointer shares the
    // ownership of the whole vector, so 100,000 rows are neither moved nor
    // allocated one by one. The vector goes with the last of its rows, so
    // room it grew for and did not use is given back first.
    if (rows.capacity() - rows.size() > rows.size() / 8)
        rows.shrink_to_fit();
    const auto held = std::make_shared<const std::vector<ReplaySummary>>(std::move(rows));
    std::vector<CatalogueRow> shared;
    shared.reserve(held->size());
    for (const ReplaySummary& row : *held)
        shared.emplace_back(held, &row);
    m_impl->folderRows = static_cast<int>(shared.size());
    m_impl->model->setRows(std::move(shared));
    // A rescan while the filter is on filters the new rows, not the old ones.
    if (m_impl->filterOn) {
        m_impl->snapshot = m_impl->model->rows();
        if (m_impl->filterColumn >= 0)
            m_impl->applyFilter(m_impl->filterColumn, m_impl->filterText);
    }
}

void CatalogueList::clear() {
    m_impl->model->setRows({});
    m_impl->snapshot.clear();
    m_impl->folderRows = 0;
}

int CatalogueList::folderRowCount() const {
    return m_impl->folderRows;
}

int CatalogueList::rowCount() const {
    return m_impl->model->rowCount();
}

const ReplaySummary& CatalogueList::row(int index) const {
    return m_impl->model->summary(index);
}

void CatalogueList::removeRow(int index) {
    if (index < 0 || index >= rowCount())
        return;
    // A deleted or moved replay must not come back at the next filter change.
    std::vector<CatalogueRow>& snapshot = m_impl->snapshot;
    const auto held = std::find(snapshot.begin(), snapshot.end(), m_impl->model->rows()[index]);
    if (held != snapshot.end())
        snapshot.erase(held);
    m_impl->model->removeRows(index, 1);
    --m_impl->folderRows;
}

void CatalogueList::putRow(ReplaySummary row) {
    const std::string& path = row.record.columns[ColFilePath];
    const std::vector<CatalogueRow>& rows = m_impl->model->rows();
    auto samePath = [&path](const CatalogueRow& shown) {
        return shown->record.columns[ColFilePath] == path;
    };
    const auto shown = std::find_if(rows.begin(), rows.end(), samePath);
    // With the filter on the folder's rows are the snapshot, else the model's.
    std::vector<CatalogueRow>& snapshot = m_impl->snapshot;
    const auto kept = m_impl->filterOn ? std::find_if(snapshot.begin(), snapshot.end(), samePath)
                                       : snapshot.end();
    const CatalogueRow* known = m_impl->filterOn ? (kept != snapshot.end() ? &*kept : nullptr)
                                                 : (shown != rows.end() ? &*shown : nullptr);
    if (known && (**known).kind == row.kind && (**known).record.columns == row.record.columns)
        return;
    if (!known)
        ++m_impl->folderRows;
    const auto fresh = std::make_shared<const ReplaySummary>(std::move(row));
    if (m_impl->filterOn) {
        if (kept != snapshot.end())
            *kept = fresh;
        else
            snapshot.push_back(fresh);
    }
    const int at = shown == rows.end() ? -1 : static_cast<int>(shown - rows.begin());
    m_impl->keepingView(
        [&] {
            if (at >= 0 && m_impl->passesFilter(*fresh))
                m_impl->model->replaceRow(at, fresh);
            else if (at >= 0)
                m_impl->model->removeRows(at, 1);
            else if (m_impl->passesFilter(*fresh))
                m_impl->model->appendRow(fresh);
        },
        true);
}

void CatalogueList::removePath(const std::string& path) {
    m_impl->removeWhere(
        [&path](const ReplaySummary& row) { return row.record.columns[ColFilePath] == path; });
}

void CatalogueList::removeFolder(const std::string& folder) {
    m_impl->removeWhere([&folder](const ReplaySummary& row) {
        return isInFolder(row.record.columns[ColFilePath], folder);
    });
}

int CatalogueList::currentRow() const {
    const std::vector<int> rows = selectedRows();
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
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CatalogueList::selectRows(const std::vector<int>& rows) {
    std::vector<int> sorted;
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            sorted.push_back(row);
    }
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // Runs of adjacent rows become one range each.
    QItemSelection selection;
    const int lastColumn = kCatalogueColumns - 1;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        selection.select(m_impl->model->index(sorted[i], 0),
                         m_impl->model->index(sorted[j], lastColumn));
        i = j + 1;
    }
    QItemSelectionModel* selectionModel = m_impl->view->selectionModel();
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!sorted.empty())
        selectionModel->setCurrentIndex(m_impl->model->index(sorted.front(), 0),
                                        QItemSelectionModel::NoUpdate);
}

void CatalogueList::sortNow(int column, int direction) {
    if (rowCount() == 0 || column < 0 || column >= kCatalogueColumns)
        return;
    m_impl->sort(column, direction);
}

void CatalogueList::markSorted(int column, int direction) {
    if (rowCount() == 0 || column < 0 || column >= kCatalogueColumns)
        return;
    m_impl->markSorted(column, direction);
}

int CatalogueList::columnWidth(int column) const {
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
        const int from = header->visualIndex(order[static_cast<size_t>(position)]);
        if (from != position)
            header->moveSection(from, position);
    }
}

void CatalogueList::setFilterOn(bool on) {
    if (on == m_impl->filterOn)
        return;
    m_impl->filterOn = on;
    m_impl->filterColumn = -1;
    m_impl->filterText.clear();
    if (on)
        m_impl->snapshot = m_impl->model->rows();
    else
        std::vector<CatalogueRow>().swap(m_impl->snapshot);
    m_impl->header->setFilterBarVisible(on);
}

bool CatalogueList::isFilterOn() const {
    return m_impl->filterOn;
}

const CatalogueSource& CatalogueList::exportSource() const {
    return *m_impl;
}

QTableView* CatalogueList::view() const {
    return m_impl->view;
}
