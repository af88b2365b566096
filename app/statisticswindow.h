#pragma once

#include <string>

#include <QWidget>

#include "catalogue/statistics.h"

class CatalogueList;
class Platform;
class QChart;
class QChartView;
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

    // Ask for a file name and write the current chart as a PNG image, or the
    // per-vehicle table (in its shown order) as a spreadsheet.
    void saveCurrentChart();
    void exportVehicleTable();

private:
    void buildWindow();
    void showSummary();
    void setChart(QChartView* view, QChart* chart);
    QChartView* currentChartView() const;
    void rememberFolder(const std::string& chosen);

    const CatalogueList& m_list;
    const LanguageTable& m_texts;
    Platform& m_platform;
    BattleStatistics m_stats;
    std::string m_saveFolder; // where the dialogs open; empty: the home folder

    QTimer* m_refreshTimer = nullptr;
    QLabel* m_summary = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_tabs = nullptr;
    QChartView* m_weeksView = nullptr;
    QChartView* m_vehiclesView = nullptr;
    QChartView* m_mapsView = nullptr;
    QChartView* m_creditsView = nullptr;
    QTableView* m_vehicleTable = nullptr;
    VehicleTableModel* m_vehicleModel = nullptr;
    QSortFilterProxyModel* m_vehicleProxy = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_exportButton = nullptr;
};
