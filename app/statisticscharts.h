#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "catalogue/statistics.h"

class QCustomPlot;
class QLocale;
class QWidget;
struct LanguageTable;

// The charts of the statistics window. Their numbers are written the way the
// chart's locale writes them (see uiNumbers()); the time charts run in day
// numbers (see battleDay()) and hold points for the days and weeks with
// battles only, so a gap of years costs nothing.

// An empty chart with its title above the plot.
QCustomPlot* newChart(const QString& objectName, const QString& title, const QLocale& numbers,
                      QWidget* parent);
QString chartTitle(const QCustomPlot& chart);

// Each replaces what the chart showed (deleting its old bars, lines and
// labels) and draws it anew; none of them replots.
// Bars of battles per week with the win rate over them.
void drawWeeksChart(QCustomPlot& chart, const BattleStatistics& stats, const LanguageTable& texts);
// Horizontal bars of the win rate of each group, the best at the top, each
// named with its battles.
void drawWinRateChart(QCustomPlot& chart, std::vector<NamedTally> groups,
                      const LanguageTable& texts);
// The net credits summed over time.
void drawCreditsChart(QCustomPlot& chart, const BattleStatistics& stats,
                      const LanguageTable& texts);

// `value` with `decimals` places; "-0" reads oddly for what rounds to nothing.
QString numberText(const QLocale& numbers, double value, int decimals);
// "56.1 %" (or "56,1 %"); "-" without battles.
QString percentText(const QLocale& numbers, const std::optional<double>& rate);
