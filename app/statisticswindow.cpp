/*
 * Counts the battles of one catalogue list (replays or favourites) with computeStatistics and
 * shows them as a summary line above either tabs of charts (weeks, vehicles with a table and a
 * chart, maps, credits) or a page saying there are none. Each rowsChanged of the list restarts a
 * zero-interval single-shot timer whose timeout calls refresh, which rebuilds m_stats, the vehicle
 * model and all four charts, then replots them. VehicleTableModel holds the per-vehicle rows, a
 * QSortFilterProxyModel sorts them by their Qt::UserRole values, and VehicleTableSource reads
 * through that proxy so an export follows the order on screen. Saving a chart and exporting the
 * table both start from m_saveFolder.
 */
#include "app/statisticswindow.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QDate>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "app/cataloguelist.h"
#include "app/fileactions.h"
#include "app/statisticscharts.h"
#include "base/calendar.h"
#include "base/charset.h"
#include "base/language.h"
#include "platform/platform.h"
#include "ui/escape.h"
#include "ui/uitext.h"
#include "xls/catalogueexport.h"

namespace {

// Columns of the per-vehicle table.
enum VehicleColumn : int {
    // The values double as model column indexes and as indexes into kVehicleTitles;
    // kVehicleColumns counts them and must stay last.
    VehicleName,
    VehicleBattles,
    VehicleWinRate,
    VehicleXp,
    VehicleCredits,
    VehicleNetCredits,
    VehicleDamage,
    VehicleFrags,
    kVehicleColumns,
};

// Titles in column order; the name column's title is picked by textAfter from the catalogue's
// column titles.
const Text kVehicleTitles[kVehicleColumns] = {
    textAfter(Text::FirstColumnTitle, ColVehicleTitle - 1),
    Text::Battles,
    Text::WinRate,
    Text::AverageXp,
    Text::AverageCredits,
    Text::AverageNetCredits,
    Text::AverageDamage,
    Text::AverageFrags,
};

// The text of one table cell, as the window shows it.
QString vehicleCell(const NamedTally& vehicle, int column, const QLocale& numbers) {
    // A missing average (a vehicle without battles) shows as 0; frags keep two decimals, every
    // other number is whole.
    const BattleTally& t = vehicle.tally;
    switch (column) {
    case VehicleName:
        return uiText(vehicle.name);
    case VehicleBattles:
        return numberText(numbers, t.battles, 0);
    case VehicleWinRate:
        return percentText(numbers, t.winRate());
    case VehicleXp:
        return numberText(numbers, t.average(t.xp).value_or(0), 0);
    case VehicleCredits:
        return numberText(numbers, t.average(t.credits).value_or(0), 0);
    case VehicleNetCredits:
        return numberText(numbers, t.average(t.netCredits).value_or(0), 0);
    case VehicleDamage:
        return numberText(numbers, t.average(t.damage).value_or(0), 0);
    case VehicleFrags:
        return numberText(numbers, t.average(t.frags).value_or(0), 2);
    default:
        return {};
    }
}

// The numbers the proxy sorts by, so columns compare by value rather than by their formatted text;
// the name column is not handled here because data() gives its text for Qt::UserRole.
double vehicleSortKey(const NamedTally& vehicle, int column) {
    const BattleTally& t = vehicle.tally;
    switch (column) {
    case VehicleBattles:
        return t.battles;
    case VehicleWinRate:
        return t.winRate().value_or(0);
    case VehicleXp:
        return t.average(t.xp).value_or(0);
    case VehicleCredits:
        return t.average(t.credits).value_or(0);
    case VehicleNetCredits:
        return t.average(t.netCredits).value_or(0);
    case VehicleDamage:
        return t.average(t.damage).value_or(0);
    case VehicleFrags:
        return t.average(t.frags).value_or(0);
    default:
        return 0;
    }
}

// Days since 1 January 1970 of the clock's date, as battleDay() counts them.
int32_t clockToday() {
    // QDate::currentDate is the local date, so the day follows the user's clock and time zone.
    return static_cast<int32_t>(QDate(1970, 1, 1).daysTo(QDate::currentDate()));
}

} // namespace

// The per-vehicle rows; the proxy sorts by the raw values of Qt::UserRole.
class VehicleTableModel : public QAbstractTableModel {
public:
    // The language table is held by reference and must outlive the model; the locale is copied.
    VehicleTableModel(const LanguageTable& texts, const QLocale& numbers, QObject* parent)
        : QAbstractTableModel(parent)
        , m_texts(texts)
        , m_numbers(numbers) {}

    // The reset makes the proxy and the view drop the old rows and sort the new ones afresh.
    void setVehicles(std::vector<NamedTally> vehicles) {
        beginResetModel();
        m_vehicles = std::move(vehicles);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_vehicles.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : kVehicleColumns;
    }
    // As the program holds texts: Windows-1251.
    std::string cellText(int row, int column) const {
        // `row` is a model row, not a view row, and is not bounds-checked. The name is returned as
        // stored; other cells are formatted as shown, then converted from UTF-8.
        const NamedTally& vehicle = m_vehicles[static_cast<size_t>(row)];
        if (column == VehicleName)
            return vehicle.name;
        return utf8ToCp1251(vehicleCell(vehicle, column, m_numbers).toStdString());
    }
    // `column` must lie in 0..kVehicleColumns-1; kVehicleTitles is indexed directly.
    std::string title(int column) const { return m_texts.text(kVehicleTitles[column]); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Rejects invalid indexes and any with a valid parent, so only top-level cells reach the
        // vector.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const NamedTally& vehicle = m_vehicles[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return vehicleCell(vehicle, index.column(), m_numbers);
        // The name gives its text, which the proxy compares locale-aware; every other column gives
        // a double, so 9 sorts below 10.
        case Qt::UserRole:
            if (index.column() == VehicleName)
                return uiText(vehicle.name);
            return vehicleSortKey(vehicle, index.column());
        case Qt::TextAlignmentRole:
            if (index.column() == VehicleName)
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // Vertical headers, other roles and columns out of range fall back to the base class.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= kVehicleColumns)
            return QAbstractTableModel::headerData(section, orientation, role);
        return uiText(title(section));
    }

private:
    const LanguageTable& m_texts;
    const QLocale m_numbers;
    std::vector<NamedTally> m_vehicles;
};

namespace {

// The table as the export reads it: in the order the view shows it.
class VehicleTableSource : public CatalogueSource {
public:
    // Both are held by reference; exportVehicleTable keeps the source on its stack only for the
    // export.
    VehicleTableSource(const VehicleTableModel& model, const QSortFilterProxyModel& proxy)
        : m_model(model)
        , m_proxy(proxy) {}
    int rowCount() const override { return m_proxy.rowCount(); }
    std::string cellText(int row, int column) const override {
        // Row -1 (any negative row) asks for the column title; a view row is mapped through the
        // proxy to its model row, so the export keeps the sorting shown.
        if (column < 0 || column >= kVehicleColumns)
            return {};
        if (row < 0)
            return m_model.title(column);
        if (row >= m_proxy.rowCount())
            return {};
        return m_model.cellText(m_proxy.mapToSource(m_proxy.index(row, column)).row(), column);
    }

private:
    const VehicleTableModel& m_model;
    const QSortFilterProxyModel& m_proxy;
};

bool endsWithFolded(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

// buildWindow must run before refresh, which writes to the widgets it makes.
StatisticsWindow::StatisticsWindow(const CatalogueList& list, const LanguageTable& texts,
                                   Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_list(list)
    , m_texts(texts)
    , m_platform(platform)
    , m_numbers(uiNumbers(texts)) {
    setObjectName(QStringLiteral("statisticsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    closeOnEscape(this, [this] { close(); });
    buildWindow();
    // Changes come in bursts (a delete removes its rows one by one): they are
    // counted once, when the list has settled.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    // Interval 0 fires once control is back in the event loop, after the burst has been handled.
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &StatisticsWindow::refresh);
    // start() on a running single-shot timer restarts it, so five rowsChanged in one burst give
    // one refresh.
    connect(&list, &CatalogueList::rowsChanged, m_refreshTimer, qOverload<>(&QTimer::start));
    // The window holds the list by reference, so it closes when the list is gone.
    connect(&list, &QObject::destroyed, this, &QWidget::close);
    refresh();
}

StatisticsWindow::~StatisticsWindow() = default;

void StatisticsWindow::buildWindow() {
    const bool replays = m_list.kind() == CatalogueKind::Replays;
    setWindowTitle(uiText(m_texts.text(Text::StatisticsTitle)) + QStringLiteral(" - ") +
                   uiText(m_texts.text(replays ? Text::ReplaysTab : Text::FavouritesTab)));
    resize(960, 660);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary->setToolTip(uiText(m_texts.text(Text::UndatedTip)));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("chartsTabWidget"));
    m_weeksChart = newChart(QStringLiteral("weeksChart"),
                            uiText(m_texts.text(Text::WeeksChartTitle)), m_numbers, m_tabs);
    m_tabs->addTab(m_weeksChart, uiText(m_texts.text(Text::WeeksTab)));

    auto* vehiclesPage = new QSplitter(Qt::Vertical);
    vehiclesPage->setObjectName(QStringLiteral("vehiclesSplitter"));
    // The model and proxy are children of the window and are deleted with it.
    m_vehicleModel = new VehicleTableModel(m_texts, m_numbers, this);
    m_vehicleProxy = new QSortFilterProxyModel(this);
    m_vehicleProxy->setSourceModel(m_vehicleModel);
    m_vehicleProxy->setSortRole(Qt::UserRole);
    m_vehicleProxy->setSortLocaleAware(true);
    m_vehicleTable = new QTableView(vehiclesPage);
    m_vehicleTable->setObjectName(QStringLiteral("vehiclesTableView"));
    m_vehicleTable->setModel(m_vehicleProxy);
    m_vehicleTable->setSortingEnabled(true);
    // Opens sorted by battles, most first.
    m_vehicleTable->sortByColumn(VehicleBattles, Qt::DescendingOrder);
    m_vehicleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vehicleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vehicleTable->verticalHeader()->hide();
    m_vehicleTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_vehicleTable->horizontalHeader()->setStretchLastSection(true);
    m_vehiclesChart =
        newChart(QStringLiteral("vehiclesChart"), uiText(m_texts.text(Text::VehiclesChartTitle)),
                 m_numbers, vehiclesPage);
    vehiclesPage->addWidget(m_vehicleTable);
    vehiclesPage->addWidget(m_vehiclesChart);
    vehiclesPage->setStretchFactor(0, 2);
    vehiclesPage->setStretchFactor(1, 3);
    m_tabs->addTab(vehiclesPage, uiText(m_texts.text(Text::VehiclesTab)));

    m_mapsChart = newChart(QStringLiteral("mapsChart"), uiText(m_texts.text(Text::MapsChartTitle)),
                           m_numbers, m_tabs);
    m_tabs->addTab(m_mapsChart, uiText(m_texts.text(Text::MapsTab)));
    m_creditsChart = newChart(QStringLiteral("creditsChart"),
                              uiText(m_texts.text(Text::CreditsChartTitle)), m_numbers, m_tabs);
    m_tabs->addTab(m_creditsChart, uiText(m_texts.text(Text::CreditsTab)));

    auto* empty = new QLabel(uiText(m_texts.text(Text::NoBattles)));
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);

    // Page 0 is the tabs and page 1 the empty label; refresh picks between them by these indexes.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("statisticsStackedWidget"));
    m_pages->addWidget(m_tabs);
    m_pages->addWidget(empty);

    m_saveButton = new QPushButton(uiText(m_texts.text(Text::SaveChart)), this);
    m_saveButton->setObjectName(QStringLiteral("saveChartButton"));
    m_exportButton = new QPushButton(uiText(m_texts.text(Text::ExportVehicles)), this);
    m_exportButton->setObjectName(QStringLiteral("exportVehiclesButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_saveButton, &QPushButton::clicked, this, &StatisticsWindow::saveCurrentChart);
    connect(m_exportButton, &QPushButton::clicked, this, &StatisticsWindow::exportVehicleTable);
}

void StatisticsWindow::refresh() {
    // Pointers into the list's rows, gathered afresh on every refresh.
    std::vector<const ReplaySummary*> rows;
    const int count = m_list.rowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(&m_list.row(row));
    // A day given by setToday takes the place of the clock's date.
    m_stats = computeStatistics(rows, m_today.value_or(clockToday()), &m_texts);

    showSummary();
    // Without battles the empty page shows and both buttons are disabled, which saveCurrentChart
    // and exportVehicleTable check again.
    const bool any = m_stats.total.battles > 0;
    m_pages->setCurrentIndex(any ? 0 : 1);
    m_saveButton->setEnabled(any);
    m_exportButton->setEnabled(any);

    m_vehicleModel->setVehicles(m_stats.vehicles);
    // At most the first ten vehicles in the order computeStatistics gives them: 25 vehicles give
    // 10, 4 give 4.
    const auto top = static_cast<std::ptrdiff_t>(std::min<size_t>(10, m_stats.vehicles.size()));
    drawWeeksChart(*m_weeksChart, m_stats, m_texts);
    // drawWinRateChart takes its groups by value, so the braces build a copy of that range and
    // m_stats stays unsorted.
    drawWinRateChart(*m_vehiclesChart, {m_stats.vehicles.begin(), m_stats.vehicles.begin() + top},
                     m_texts);
    drawWinRateChart(*m_mapsChart, m_stats.maps, m_texts);
    drawCreditsChart(*m_creditsChart, m_stats, m_texts);
    // The draw functions do not replot, so each chart is redrawn here once its data is set.
    for (QCustomPlot* chart : {m_weeksChart, m_vehiclesChart, m_mapsChart, m_creditsChart})
        chart->replot();
}

// Recounts at once with the new day.
void StatisticsWindow::setToday(int32_t day) {
    m_today = day;
    refresh();
}

void StatisticsWindow::showSummary() {
    const BattleTally& total = m_stats.total;
    auto item = [this](Text label, const QString& value) -> QString {
        return uiText(m_texts.text(label)) + QStringLiteral(": ") + value;
    };
    auto count = [this](int value) { return numberText(m_numbers, value, 0); };
    const QString separator = QStringLiteral("    ");
    // One line, items four spaces apart, ending with the counts of undated and left-out replays.
    m_summary->setText(item(Text::Battles, count(total.battles)) + separator +
                       item(Text::Victories, count(total.victories)) + separator +
                       item(Text::Defeats, count(total.defeats)) + separator +
                       item(Text::Draws, count(total.draws)) + separator +
                       item(Text::WinRate, percentText(m_numbers, total.winRate())) + separator +
                       item(Text::Undated, count(m_stats.undated)) + separator +
                       item(Text::LeftOut, count(m_stats.leftOut)));
}

// The vehicles tab is the splitter holding the table, so its chart is returned by name; any other
// page is a chart itself, and qobject_cast gives null otherwise.
QCustomPlot* StatisticsWindow::currentChart() const {
    QWidget* page = m_tabs->currentWidget();
    if (page == m_vehicleTable->parentWidget())
        return m_vehiclesChart;
    return qobject_cast<QCustomPlot*>(page);
}

// Keeps the path up to and including its last slash: "/home/u/shots/a.png" gives "/home/u/shots/".
// A path without a slash leaves m_saveFolder unchanged.
void StatisticsWindow::rememberFolder(const std::string& chosen) {
    // The next dialog of this window opens where the last file went.
    const size_t slash = chosen.rfind('/');
    if (slash != std::string::npos)
        m_saveFolder = chosen.substr(0, slash + 1);
}

void StatisticsWindow::saveCurrentChart() {
    QCustomPlot* chart = currentChart();
    // Nothing is saved without battles, as the disabled button also ensures.
    if (chart == nullptr || m_stats.total.battles == 0)
        return;
    const std::optional<std::string> chosen =
        m_platform.chooseSaveFile(this, uiText(m_texts.text(Text::SaveChart)),
                                  QStringLiteral("PNG image (*.png)"), m_saveFolder);
    // A cancelled dialog or an empty path does nothing.
    if (!chosen || chosen->empty())
        return;
    rememberFolder(*chosen);
    QString path = QFile::decodeName(QByteArray::fromStdString(*chosen));
    // The check ignores case: "Weeks.PNG" is kept as it is, "weeks" becomes "weeks.png".
    if (!endsWithFolded(path, QStringLiteral(".png")))
        path += QStringLiteral(".png");
    // On failure the message names the path that was tried.
    if (!chart->savePng(path))
        m_platform.showMessage(this, Platform::Icon::Error, uiText(m_texts.text(Text::Attention)),
                               uiText(m_texts.text(Text::ImageFailed)) + path);
}

void StatisticsWindow::exportVehicleTable() {
    // Nothing to export without vehicles.
    if (m_stats.vehicles.empty())
        return;
    // The source lives until exportThenOffer returns, since the lambda captures it by reference.
    const VehicleTableSource source(*m_vehicleModel, *m_vehicleProxy);
    exportThenOffer(ActionContext{m_platform, m_texts, this, kSettingsFile, &m_saveFolder},
                    Text::ExportVehicles, [&source](const std::string& path) {
                        return exportTextTableXls(path, source, kVehicleColumns);
                    });
}
