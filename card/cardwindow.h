#pragma once

#include <string>
#include <vector>

#include <QRect>
#include <QWidget>

#include "replay/battledetail.h"

class Platform;
class QLineEdit;
class QSplitter;
class QTableView;
class RosterModel;
struct LanguageTable;

// The battle card of one replay: the player's figures, both teams side by
// side, what the player destroyed, damaged and spotted, and the achievements.
// A top-level window of its own (no parent), since the main window is
// disabled while it is open. The data comes from readBattleDetail(); this
// class only lays it out and handles the pointer over the rosters.
class CardWindow : public QWidget {
    Q_OBJECT

public:
    // Reads the replay and builds the window, placed but not yet shown. When
    // the file cannot be read (text 71 and the path) or is not a replay
    // (text 7) the message is shown and the result is null. Each roster row
    // stores its player's link in `links`, which must outlive the window.
    static CardWindow* create(const std::string& path, ReplayContext& context, TeamLinks& links,
                              Platform& platform, QWidget* messageParent);
    // The window over data already read.
    static CardWindow* build(const BattleDetail& detail, const LanguageTable& texts,
                             const TeamLinks& links, Platform& platform);

    const std::string& vehicleCode() const { return m_vehicleCode; }
    // The price field's text, in Windows-1251.
    std::string priceText() const;
    RosterModel* roster(RosterSide side) const;
    QTableView* rosterView(RosterSide side) const;

    // Size of the client area the positions are laid out for.
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

signals:
    // Emitted once, when the window closes.
    void closed(const std::string& vehicleCode, const std::string& priceText);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardWindow(const TeamLinks& links, Platform& platform);

    // A widget that follows the window's size; `created` is its rectangle in
    // the 800x600 layout.
    struct Scaled {
        QWidget* widget;
        QRect created;
    };

    void buildRosters(const BattleDetail& detail, const LanguageTable& texts);
    void buildFigures(const BattleDetail& detail, const LanguageTable& texts);
    void buildEventLists(const BattleDetail& detail, const LanguageTable& texts);
    void placeOverActiveWindow();
    void openPlayerLink(RosterSide side, const QModelIndex& index);

    const TeamLinks& m_links;
    Platform& m_platform;
    std::string m_vehicleCode;
    QLineEdit* m_price = nullptr;
    QSplitter* m_splitter = nullptr;
    QTableView* m_rosterViews[2] = {nullptr, nullptr};
    RosterModel* m_rosters[2] = {nullptr, nullptr};
    QWidget* m_figuresBox = nullptr;
    std::vector<Scaled> m_lower; // the four lower group boxes and their lists
    bool m_closed = false;
};
