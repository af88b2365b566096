#pragma once

#include <string>

#include <QWidget>

class Platform;
class QLineEdit;
struct ReplayContext;

// The battle card of one replay: the player's main figures and the shell
// price of the vehicle, which is stored when the window closes. A top-level
// window of its own (no parent), since the main window is disabled while it
// is open.
class CardWindow : public QWidget {
    Q_OBJECT

public:
    // Reads the replay and builds the window, not yet shown. When the file
    // cannot be read (text 71 and the path) or is not a replay (text 7) the
    // message is shown and the result is null.
    static CardWindow* create(const std::string& path, ReplayContext& context, Platform& platform,
                              QWidget* messageParent);

    const std::string& vehicleCode() const { return m_vehicleCode; }
    // The price field's text, in Windows-1251.
    std::string priceText() const;

signals:
    // Emitted once, when the window closes.
    void closed(const std::string& vehicleCode, const std::string& priceText);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CardWindow();

    std::string m_vehicleCode;
    QLineEdit* m_price = nullptr;
    bool m_closed = false;
};
