#include "app/statisticscharts.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include <qcustomplot.h>

#include "base/calendar.h"
#include "base/language.h"
#include "ui/uitext.h"

namespace {

const QColor kBattlesColor(90, 140, 200);
const QColor kRateColor(200, 40, 30);
const QColor kWinRateBarColor(70, 150, 70);
const QColor kCreditsColor(30, 110, 190);

// A no-break space: the sign stays with its number in a wrapped line.
const QString kPercentSign = QChar(0x00A0) + QStringLiteral("%");
// A line's points are drawn large while they are few.
constexpr int kMostLargePoints = 60;
// About this many dates fit under a chart without touching.
constexpr int kMostDateLabels = 8;

// Whole numbers only: battles and credits have no fractions to show.
class WholeNumberTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, std::ceil(QCPAxisTicker::getTickStep(range)));
    }
};

QSharedPointer<QCPAxisTicker> wholeNumberTicker() {
    return QSharedPointer<QCPAxisTicker>(new WholeNumberTicker);
}

// 0 % to 100 % in fifths.
QSharedPointer<QCPAxisTicker> percentTicker(const QLocale& numbers) {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int percent = 0; percent <= 100; percent += 20)
        ticker->addTick(percent, numberText(numbers, percent, 0) + kPercentSign);
    return ticker;
}

// Dates under a time axis from `first` to `last` (day numbers): every day or
// every other one over a short span, else Mondays whole weeks apart. Never
// more than about kMostDateLabels of them, however long the span.
QSharedPointer<QCPAxisTicker> dateTicker(int32_t first, int32_t last) {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    const int32_t days = last - first + 1;
    if (days <= 2 * kMostDateLabels) {
        const int32_t step = days <= kMostDateLabels ? 1 : 2;
        for (int32_t day = first; day <= last; day += step)
            ticker->addTick(day, QString::fromStdString(dayText(day)));
        return ticker;
    }
    int32_t weeks = 1;
    for (int32_t nice : {1, 2, 4, 8, 13, 26, 52}) {
        weeks = nice;
        if (days / (7 * weeks) < kMostDateLabels)
            break;
    }
    if (days / (7 * weeks) >= kMostDateLabels)
        weeks = 52 * (days / (7 * 52 * kMostDateLabels) + 1);
    const int32_t firstMonday = mondayOf(first) < first ? mondayOf(first) + 7 : first;
    for (int32_t day = firstMonday; day <= last; day += 7 * weeks)
        ticker->addTick(day, QString::fromStdString(dayText(day)));
    return ticker;
}

QString text(const LanguageTable& texts, Text id) {
    return uiText(texts.text(id));
}

// Each point of a line as a dot: a week or a day between gaps has no line.
QCPScatterStyle dots(size_t points) {
    return QCPScatterStyle(QCPScatterStyle::ssDisc, points <= kMostLargePoints ? 5 : 3);
}

// The legend in a row of its own below the plot, where it hides no bar, and
// only as wide as its entries.
void showLegendBelow(QCustomPlot& chart) {
    chart.legend->setVisible(true);
    if (!chart.axisRect()->insetLayout()->take(chart.legend))
        return; // moved before
    auto* row = new QCPLayoutGrid;
    chart.plotLayout()->addElement(2, 0, row);
    chart.plotLayout()->setRowStretchFactor(2, 0.001);
    row->addElement(0, 0, new QCPLayoutElement(&chart));
    row->addElement(0, 1, chart.legend);
    row->addElement(0, 2, new QCPLayoutElement(&chart));
    row->setColumnStretchFactors({1, 0.001, 1});
    chart.legend->setFillOrder(QCPLegend::foColumnsFirst);
    chart.legend->setBorderPen(Qt::NoPen);
}

// Deletes what the chart showed: its bars, lines, their legend entries and labels.
void clearChart(QCustomPlot& chart) {
    chart.clearPlottables();
    chart.clearItems();
}

} // namespace

QString numberText(const QLocale& numbers, double value, int decimals) {
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return numbers.toString(value, 'f', decimals);
}

QString percentText(const QLocale& numbers, const std::optional<double>& rate) {
    if (!rate)
        return QStringLiteral("-");
    return numberText(numbers, *rate, 1) + kPercentSign;
}

QCustomPlot* newChart(const QString& objectName, const QString& title, const QLocale& numbers,
                      QWidget* parent) {
    auto* chart = new QCustomPlot(parent);
    chart->setObjectName(objectName);
    chart->setMinimumSize(300, 220);
    chart->setLocale(numbers);
    QFont font = chart->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0, new QCPTextElement(chart, title, font));
    // Room for the labels at the right end of the bottom axis: one cut by
    // the border is left out.
    chart->axisRect()->setMinimumMargins(QMargins(15, 15, 30, 15));
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis, chart->yAxis2}) {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(0);
        axis->setSubTicks(false);
    }
    return chart;
}

QString chartTitle(const QCustomPlot& chart) {
    const auto* title = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
    return title ? title->text() : QString();
}

void drawWeeksChart(QCustomPlot& chart, const BattleStatistics& stats, const LanguageTable& texts) {
    clearChart(chart);
    auto* bars = new QCPBars(chart.xAxis, chart.yAxis);
    bars->setName(text(texts, Text::Battles));
    bars->setPen(Qt::NoPen);
    bars->setBrush(kBattlesColor);
    auto* rate = new QCPGraph(chart.xAxis, chart.yAxis2);
    rate->setName(text(texts, Text::WinRate));
    QPen ratePen(kRateColor);
    ratePen.setWidthF(1.5);
    rate->setPen(ratePen);

    QVector<double> mondays;
    QVector<double> battles;
    QVector<double> rateDays;
    QVector<double> rates;
    int most = 1;
    for (const WeekTally& week : stats.weeks) {
        mondays.push_back(week.monday);
        battles.push_back(week.tally.battles);
        most = std::max(most, week.tally.battles);
        // The line breaks over weeks without battles: a point of no value.
        if (!rateDays.empty() && week.monday - rateDays.back() > 7) {
            rateDays.push_back(rateDays.back() + 7);
            rates.push_back(std::nan(""));
        }
        rateDays.push_back(week.monday);
        rates.push_back(week.tally.winRate().value_or(0));
    }
    bars->setData(mondays, battles, true);
    rate->setData(rateDays, rates, true);
    rate->setScatterStyle(dots(stats.weeks.size()));

    const int32_t first = stats.weeks.empty() ? 0 : stats.weeks.front().monday;
    const int32_t last = stats.weeks.empty() ? 0 : stats.weeks.back().monday;
    chart.xAxis->setRange(first - 4.5, last + 4.5);
    // Days: a gap between neighbouring weeks, yet a bar stays visible
    // among years of weeks.
    bars->setWidth(std::max(5.5, (last - first) / 250.0));
    chart.xAxis->setTicker(dateTicker(first, last));
    chart.xAxis->setLabel(text(texts, Text::WeekFrom));
    chart.yAxis->setTicker(wholeNumberTicker());
    chart.yAxis->setLabel(text(texts, Text::Battles));
    chart.yAxis->setRange(0, most + std::max(1, most / 8)); // headroom over the busiest week
    chart.yAxis2->setVisible(true);
    chart.yAxis2->setTicker(percentTicker(chart.locale()));
    chart.yAxis2->setLabel(text(texts, Text::WinRate));
    chart.yAxis2->setRange(0, 100);
    showLegendBelow(chart);
}

void drawWinRateChart(QCustomPlot& chart, std::vector<NamedTally> groups,
                      const LanguageTable& texts) {
    clearChart(chart);
    std::stable_sort(groups.begin(), groups.end(), [](const NamedTally& a, const NamedTally& b) {
        return a.tally.winRate().value_or(0) < b.tally.winRate().value_or(0);
    });
    // The groups stand up the left axis, 1 at the bottom.
    auto* bars = new QCPBars(chart.yAxis, chart.xAxis);
    bars->setName(text(texts, Text::WinRate));
    bars->setWidth(0.7);
    bars->setPen(Qt::NoPen);
    bars->setBrush(kWinRateBarColor);
    auto names = QSharedPointer<QCPAxisTickerText>::create();
    QVector<double> keys;
    QVector<double> rates;
    const QLocale numbers = chart.locale();
    for (const NamedTally& group : groups) {
        const auto key = static_cast<double>(keys.size() + 1);
        const double rate = group.tally.winRate().value_or(0);
        keys.push_back(key);
        rates.push_back(rate);
        names->addTick(key, uiText(group.name) + QStringLiteral(" (") +
                                numberText(numbers, group.tally.battles, 0) + QLatin1Char(')'));
        // The rate at the end of its bar: inside a long one, after a short one.
        auto* label = new QCPItemText(&chart);
        label->position->setAxes(chart.xAxis, chart.yAxis);
        label->position->setCoords(rate, key);
        label->setText(percentText(numbers, rate));
        label->setPositionAlignment(Qt::AlignVCenter |
                                    (rate >= 20 ? Qt::AlignRight : Qt::AlignLeft));
        label->setPadding(QMargins(4, 0, 4, 0));
    }
    bars->setData(keys, rates, true);
    chart.yAxis->setTicker(names);
    chart.yAxis->setRange(0.4, static_cast<double>(keys.size()) + 0.6);
    chart.yAxis->setTickLength(0, 0);
    chart.yAxis->grid()->setVisible(false);
    chart.xAxis->setTicker(percentTicker(numbers));
    chart.xAxis->setLabel(text(texts, Text::WinRate));
    chart.xAxis->setRange(0, 100);
}

void drawCreditsChart(QCustomPlot& chart, const BattleStatistics& stats,
                      const LanguageTable& texts) {
    clearChart(chart);
    auto* total = new QCPGraph(chart.xAxis, chart.yAxis);
    total->setName(text(texts, Text::CreditsTab));
    QPen pen(kCreditsColor);
    pen.setWidthF(2.0);
    total->setPen(pen);
    // The sum holds from one day with battles to the next.
    total->setLineStyle(QCPGraph::lsStepLeft);
    QVector<double> days;
    QVector<double> sums;
    double low = 0;
    double high = 0;
    for (const DayCredits& day : stats.netCreditsByDay) {
        days.push_back(day.day);
        sums.push_back(static_cast<double>(day.total));
        low = std::min(low, sums.back());
        high = std::max(high, sums.back());
    }
    total->setData(days, sums, true);
    // The sum runs on between the days: marked only while they are few.
    if (stats.netCreditsByDay.size() <= kMostLargePoints)
        total->setScatterStyle(dots(stats.netCreditsByDay.size()));

    const int32_t first = days.empty() ? 0 : stats.netCreditsByDay.front().day;
    const int32_t last = days.empty() ? 0 : stats.netCreditsByDay.back().day;
    // One day alone still needs a span to be drawn over.
    chart.xAxis->setRange(first - 1, last + 1);
    chart.xAxis->setTicker(dateTicker(first - 1, last + 1));
    chart.xAxis->setLabel(text(texts, Text::DateLabel));
    chart.yAxis->setTicker(wholeNumberTicker());
    chart.yAxis->setLabel(text(texts, Text::CreditsTab));
    const double margin = std::max(1.0, (high - low) / 20);
    chart.yAxis->setRange(low < 0 ? low - margin : 0, high + margin);
}
