#include "app/statisticswindow.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractTableModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/cataloguelist.h"
#include "base/calendar.h"
#include "base/language.h"
#include "platform/platform.h"
#include "ui/uitext.h"
#include "xls/catalogueexport.h"

namespace {

// Columns of the per-vehicle table.
enum VehicleColumn : int {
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

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // "-0" reads oddly for an average that rounds to nothing.
    return std::string(buffer) == "-0" ? "0" : buffer;
}

std::string percentText(const std::optional<double>& rate) {
    return rate ? fixed(*rate, 1) + " %" : "-";
}

// The cell text (Windows-1251) and the sort key of one table cell.
std::string vehicleCell(const NamedTally& vehicle, int column) {
    const BattleTally& t = vehicle.tally;
    switch (column) {
    case VehicleName:
        return vehicle.name;
    case VehicleBattles:
        return std::to_string(t.battles);
    case VehicleWinRate:
        return percentText(t.winRate());
    case VehicleXp:
        return fixed(t.average(t.xp).value_or(0), 0);
    case VehicleCredits:
        return fixed(t.average(t.credits).value_or(0), 0);
    case VehicleNetCredits:
        return fixed(t.average(t.netCredits).value_or(0), 0);
    case VehicleDamage:
        return fixed(t.average(t.damage).value_or(0), 0);
    case VehicleFrags:
        return fixed(t.average(t.frags).value_or(0), 2);
    default:
        return {};
    }
}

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

// A whole number of the chart's time axis: noon of the day, local time, so
// the day shown is the battle's own in every time zone.
qreal dayMsecs(int32_t day) {
    const CivilDate date = civilDate(day);
    return static_cast<qreal>(
        QDateTime(QDate(date.year, date.month, date.day), QTime(12, 0)).toMSecsSinceEpoch());
}

QString weekLabel(int32_t monday) {
    return QString::fromStdString(dayText(monday));
}

} // namespace

// The per-vehicle rows; the proxy sorts by the raw values of Qt::UserRole.
class VehicleTableModel : public QAbstractTableModel {
public:
    VehicleTableModel(const LanguageTable& texts, QObject* parent)
        : QAbstractTableModel(parent)
        , m_texts(texts) {}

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
    std::string cellText(int row, int column) const {
        return vehicleCell(m_vehicles[static_cast<size_t>(row)], column);
    }
    std::string title(int column) const { return m_texts.text(kVehicleTitles[column]); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const NamedTally& vehicle = m_vehicles[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return uiText(vehicleCell(vehicle, index.column()));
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
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= kVehicleColumns)
            return QAbstractTableModel::headerData(section, orientation, role);
        return uiText(title(section));
    }

private:
    const LanguageTable& m_texts;
    std::vector<NamedTally> m_vehicles;
};

namespace {

// The table as the export reads it: in the order the view shows it.
class VehicleTableSource : public CatalogueSource {
public:
    VehicleTableSource(const VehicleTableModel& model, const QSortFilterProxyModel& proxy)
        : m_model(model)
        , m_proxy(proxy) {}
    int rowCount() const override { return m_proxy.rowCount(); }
    std::string cellText(int row, int column) const override {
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

QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Thousands grouped (12,000,000) and a decimal point, as the summary writes them.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    chart->setLocale(numbers);
    chart->setLocalizeNumbers(true);
    return chart;
}

QValueAxis* percentAxis() {
    auto* axis = new QValueAxis;
    axis->setRange(0, 100);
    axis->setTickCount(6);
    // Localized labels take the text after the number as it stands: no "%%".
    axis->setLabelFormat(QStringLiteral("%.0f %"));
    return axis;
}

// Bars of battles per week and the win rate over them. A label for every
// week would overlap; every n-th week is labelled by its Monday.
QChart* weeksChart(const BattleStatistics& stats, const LanguageTable& texts) {
    QChart* chart = newChart(uiText(texts.text(Text::WeeksChartTitle)));
    auto* battles = new QBarSet(uiText(texts.text(Text::Battles)));
    auto* rate = new QLineSeries;
    rate->setName(uiText(texts.text(Text::WinRate)));
    int most = 1;
    const int weeks = static_cast<int>(stats.weeks.size());
    for (int i = 0; i < weeks; ++i) {
        const BattleTally& week = stats.weeks[static_cast<size_t>(i)].tally;
        battles->append(week.battles);
        most = std::max(most, week.battles);
        if (const std::optional<double> winRate = week.winRate())
            rate->append(i, *winRate);
    }
    rate->setPointsVisible(weeks <= 60);
    QPen ratePen(QColor(200, 40, 30));
    ratePen.setWidthF(1.5);
    rate->setPen(ratePen);
    auto* bars = new QBarSeries;
    bars->append(battles);
    bars->setBarWidth(0.8);
    chart->addSeries(bars);
    chart->addSeries(rate);

    auto* time = new QCategoryAxis;
    time->setTitleText(uiText(texts.text(Text::WeekFrom)));
    time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time->setStartValue(-0.5);
    const int step = std::max(1, (weeks + 7) / 8);
    for (int i = 0; i < weeks; i += step)
        time->append(weekLabel(stats.weeks[static_cast<size_t>(i)].monday), i);
    time->setRange(-0.5, weeks - 0.5);
    chart->addAxis(time, Qt::AlignBottom);
    bars->attachAxis(time);
    rate->attachAxis(time);

    auto* count = new QValueAxis;
    count->setTitleText(uiText(texts.text(Text::Battles)));
    count->setLabelFormat(QStringLiteral("%.0f"));
    // Headroom over the busiest week.
    count->setRange(0, most + std::max(1, most / 8));
    count->applyNiceNumbers();
    chart->addAxis(count, Qt::AlignLeft);
    bars->attachAxis(count);

    QValueAxis* percent = percentAxis();
    percent->setTitleText(uiText(texts.text(Text::WinRate)));
    percent->setGridLineVisible(false);
    chart->addAxis(percent, Qt::AlignRight);
    rate->attachAxis(percent);
    return chart;
}

// Horizontal bars of the win rate, the best at the top, each group labelled
// with its battles.
QChart* winRateChart(const QString& title, std::vector<NamedTally> groups,
                     const LanguageTable& texts) {
    QChart* chart = newChart(title);
    std::stable_sort(groups.begin(), groups.end(), [](const NamedTally& a, const NamedTally& b) {
        return a.tally.winRate().value_or(0) < b.tally.winRate().value_or(0);
    });
    auto* rates = new QBarSet(uiText(texts.text(Text::WinRate)));
    rates->setColor(QColor(70, 150, 70));
    rates->setLabelColor(Qt::black);
    QStringList names;
    for (const NamedTally& group : groups) {
        rates->append(group.tally.winRate().value_or(0));
        names << uiText(group.name) + QStringLiteral(" (%1)").arg(group.tally.battles);
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(rates);
    bars->setLabelsVisible(true);
    bars->setLabelsFormat(QStringLiteral("@value %"));
    bars->setLabelsPrecision(3);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(bars);
    chart->legend()->hide();

    auto* categories = new QBarCategoryAxis;
    categories->append(names);
    chart->addAxis(categories, Qt::AlignLeft);
    bars->attachAxis(categories);
    QValueAxis* percent = percentAxis();
    percent->setTitleText(uiText(texts.text(Text::WinRate)));
    chart->addAxis(percent, Qt::AlignBottom);
    bars->attachAxis(percent);
    return chart;
}

QChart* creditsChart(const BattleStatistics& stats, const LanguageTable& texts) {
    QChart* chart = newChart(uiText(texts.text(Text::CreditsChartTitle)));
    auto* total = new QLineSeries;
    total->setName(uiText(texts.text(Text::CreditsTab)));
    qreal low = 0;
    qreal high = 0;
    for (const DayCredits& day : stats.netCreditsByDay) {
        total->append(dayMsecs(day.day), static_cast<qreal>(day.total));
        low = std::min(low, static_cast<qreal>(day.total));
        high = std::max(high, static_cast<qreal>(day.total));
    }
    total->setPointsVisible(stats.netCreditsByDay.size() <= 60);
    QPen pen(QColor(30, 110, 190));
    pen.setWidthF(2.0);
    total->setPen(pen);
    chart->addSeries(total);
    chart->legend()->hide();

    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("dd.MM.yyyy"));
    time->setTitleText(uiText(texts.text(Text::DateLabel)));
    if (!stats.netCreditsByDay.empty()) {
        const int32_t first = stats.netCreditsByDay.front().day;
        const int32_t last = stats.netCreditsByDay.back().day;
        // One day alone still needs a span to be drawn over.
        time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(dayMsecs(first - 1))),
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(dayMsecs(last + 1))));
        time->setTickCount(std::min(7, static_cast<int>(last - first) + 3));
    }
    chart->addAxis(time, Qt::AlignBottom);
    total->attachAxis(time);

    auto* amount = new QValueAxis;
    amount->setTitleText(uiText(texts.text(Text::CreditsTab)));
    amount->setLabelFormat(QStringLiteral("%.0f"));
    amount->setRange(low, high > low ? high : low + 1);
    amount->applyNiceNumbers();
    chart->addAxis(amount, Qt::AlignLeft);
    total->attachAxis(amount);
    return chart;
}

QChartView* newChartView(const QString& name, QWidget* parent) {
    auto* view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 220);
    return view;
}

bool endsWithFolded(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

StatisticsWindow::StatisticsWindow(const CatalogueList& list, const LanguageTable& texts,
                                   Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_list(list)
    , m_texts(texts)
    , m_platform(platform) {
    setObjectName(QStringLiteral("statisticsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // Changes come in bursts (a delete removes its rows one by one): they are
    // counted once, when the list has settled.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &StatisticsWindow::refresh);
    connect(&list, &CatalogueList::rowsChanged, m_refreshTimer, qOverload<>(&QTimer::start));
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

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("chartsTabWidget"));
    m_weeksView = newChartView(QStringLiteral("weeksChartView"), m_tabs);
    m_tabs->addTab(m_weeksView, uiText(m_texts.text(Text::WeeksTab)));

    auto* vehiclesPage = new QSplitter(Qt::Vertical);
    vehiclesPage->setObjectName(QStringLiteral("vehiclesSplitter"));
    m_vehicleModel = new VehicleTableModel(m_texts, this);
    m_vehicleProxy = new QSortFilterProxyModel(this);
    m_vehicleProxy->setSourceModel(m_vehicleModel);
    m_vehicleProxy->setSortRole(Qt::UserRole);
    m_vehicleProxy->setSortLocaleAware(true);
    m_vehicleTable = new QTableView(vehiclesPage);
    m_vehicleTable->setObjectName(QStringLiteral("vehiclesTableView"));
    m_vehicleTable->setModel(m_vehicleProxy);
    m_vehicleTable->setSortingEnabled(true);
    m_vehicleTable->sortByColumn(VehicleBattles, Qt::DescendingOrder);
    m_vehicleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vehicleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vehicleTable->verticalHeader()->hide();
    m_vehicleTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_vehicleTable->horizontalHeader()->setStretchLastSection(true);
    m_vehiclesView = newChartView(QStringLiteral("vehiclesChartView"), vehiclesPage);
    vehiclesPage->addWidget(m_vehicleTable);
    vehiclesPage->addWidget(m_vehiclesView);
    vehiclesPage->setStretchFactor(0, 2);
    vehiclesPage->setStretchFactor(1, 3);
    m_tabs->addTab(vehiclesPage, uiText(m_texts.text(Text::VehiclesTab)));

    m_mapsView = newChartView(QStringLiteral("mapsChartView"), m_tabs);
    m_tabs->addTab(m_mapsView, uiText(m_texts.text(Text::MapsTab)));
    m_creditsView = newChartView(QStringLiteral("creditsChartView"), m_tabs);
    m_tabs->addTab(m_creditsView, uiText(m_texts.text(Text::CreditsTab)));

    auto* empty = new QLabel(uiText(m_texts.text(Text::NoBattles)));
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);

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
    std::vector<const ReplaySummary*> rows;
    const int count = m_list.rowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(&m_list.row(row));
    m_stats = computeStatistics(rows, &m_texts);

    showSummary();
    const bool any = m_stats.total.battles > 0;
    m_pages->setCurrentIndex(any ? 0 : 1);
    m_saveButton->setEnabled(any);
    m_exportButton->setEnabled(any);

    m_vehicleModel->setVehicles(m_stats.vehicles);
    const auto top = static_cast<std::ptrdiff_t>(std::min<size_t>(10, m_stats.vehicles.size()));
    setChart(m_weeksView, weeksChart(m_stats, m_texts));
    setChart(m_vehiclesView,
             winRateChart(uiText(m_texts.text(Text::VehiclesChartTitle)),
                          {m_stats.vehicles.begin(), m_stats.vehicles.begin() + top}, m_texts));
    setChart(m_mapsView,
             winRateChart(uiText(m_texts.text(Text::MapsChartTitle)), m_stats.maps, m_texts));
    setChart(m_creditsView, creditsChart(m_stats, m_texts));
}

void StatisticsWindow::showSummary() {
    const BattleTally& total = m_stats.total;
    auto item = [this](Text label, const std::string& value) -> QString {
        return uiText(m_texts.text(label)) + QStringLiteral(": ") + uiText(value);
    };
    const QString separator = QStringLiteral("    ");
    m_summary->setText(item(Text::Battles, std::to_string(total.battles)) + separator +
                       item(Text::Victories, std::to_string(total.victories)) + separator +
                       item(Text::Defeats, std::to_string(total.defeats)) + separator +
                       item(Text::Draws, std::to_string(total.draws)) + separator +
                       item(Text::WinRate, percentText(total.winRate())) + separator +
                       item(Text::LeftOut, std::to_string(m_stats.leftOut)));
}

void StatisticsWindow::setChart(QChartView* view, QChart* chart) {
    // The view gives up its old chart without deleting it.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

QChartView* StatisticsWindow::currentChartView() const {
    QWidget* page = m_tabs->currentWidget();
    if (page == m_vehicleTable->parentWidget())
        return m_vehiclesView;
    return qobject_cast<QChartView*>(page);
}

void StatisticsWindow::rememberFolder(const std::string& chosen) {
    // The next dialog of this window opens where the last file went.
    const size_t slash = chosen.rfind('/');
    if (slash != std::string::npos)
        m_saveFolder = chosen.substr(0, slash + 1);
}

void StatisticsWindow::saveCurrentChart() {
    QChartView* view = currentChartView();
    if (view == nullptr || m_stats.total.battles == 0)
        return;
    const std::optional<std::string> chosen =
        m_platform.chooseSaveFile(this, uiText(m_texts.text(Text::SaveChart)),
                                  QStringLiteral("PNG image (*.png)"), m_saveFolder);
    if (!chosen || chosen->empty())
        return;
    rememberFolder(*chosen);
    QString path = QFile::decodeName(QByteArray::fromStdString(*chosen));
    if (!endsWithFolded(path, QStringLiteral(".png")))
        path += QStringLiteral(".png");
    if (!view->grab().save(path, "PNG"))
        m_platform.showMessage(this, Platform::Icon::Error, uiText(m_texts.text(Text::Attention)),
                               uiText(m_texts.text(Text::ImageFailed)) + path);
}

void StatisticsWindow::exportVehicleTable() {
    if (m_stats.vehicles.empty())
        return;
    const std::optional<std::string> chosen =
        m_platform.chooseSaveFile(this, uiText(m_texts.text(Text::ExportVehicles)),
                                  QStringLiteral("Excel file (*.xls)"), m_saveFolder);
    if (!chosen || chosen->empty())
        return;
    rememberFolder(*chosen);
    const VehicleTableSource source(*m_vehicleModel, *m_vehicleProxy);
    const ExportResult result = exportTextTableXls(*chosen, source, kVehicleColumns);
    if (!result.written) {
        m_platform.showMessage(this, Platform::Icon::Error, uiText(m_texts.text(Text::Attention)),
                               uiText(m_texts.text(Text::ExportFailed)) + uiPath(result.path));
        return;
    }
    const QString question = uiText(m_texts.text(Text::OpenSpreadsheet)) + uiPath(result.path) +
                             uiText(m_texts.text(Text::OpenSpreadsheet));
    if (m_platform.askYesNo(this, Platform::Icon::None, QStringLiteral("Excel Writer"), question))
        m_platform.openFile(result.path);
}
