#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QLocale>
#include <QWidget>

#include "catalogue/statistics.h"

class CatalogueList;
class Platform;
class QCustomPlot;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTimer;
class QSortFilterProxyModel;
class VehicleTableModel;
struct LanguageTable;

// The statistics of the rows one catalogue list shows, in charts: results per
// week, per vehicle (with a sortable table), per map, and the net credits over
// time. It follows its list while open: a rescan, a delete, a move or a filter
// change shows in it as soon as the list has changed.
class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    StatisticsWindow(const CatalogueList& list, const LanguageTable& texts, Platform& platform,
                     QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    const BattleStatistics& statistics() const { return m_stats; }
    // Counts the list's rows again and redraws every chart.
    void refresh();
    // The day the clock shows (see battleDay()) instead of today's, for
    // tests; counts again.
    void setToday(int32_t day);

    // Ask for a file name and write the current chart as a PNG image, or the
    // per-vehicle table (in its shown order) as a spreadsheet.
    void saveCurrentChart();
    void exportVehicleTable();

private:
    void buildWindow();
    void showSummary();
    QCustomPlot* currentChart() const;
    void rememberFolder(const std::string& chosen);

    const CatalogueList& m_list;
    const LanguageTable& m_texts;
    Platform& m_platform;
    const QLocale m_numbers;
    std::optional<int32_t> m_today; // set by tests; otherwise the clock's
    BattleStatistics m_stats;
    std::string m_saveFolder; // where the dialogs open; empty: the home folder

    QTimer* m_refreshTimer = nullptr;
    QLabel* m_summary = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_tabs = nullptr;
    QCustomPlot* m_weeksChart = nullptr;
    QCustomPlot* m_vehiclesChart = nullptr;
    QCustomPlot* m_mapsChart = nullptr;
    QCustomPlot* m_creditsChart = nullptr;
    QTableView* m_vehicleTable = nullptr;
    VehicleTableModel* m_vehicleModel = nullptr;
    QSortFilterProxyModel* m_vehicleProxy = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_exportButton = nullptr;
};
