#pragma once

#include <vector>

#include <QHeaderView>

class QLineEdit;
class QTimer;

// A horizontal header with an edit box under every section (the filter bar).
// A box reports its text once typing in it has paused for the filter delay;
// each box has its own timer, so only the box that changed reports.
class FilterHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    // Hiding the bar also empties its boxes and drops reports still pending.
    void setFilterBarVisible(bool visible);
    bool isFilterBarVisible() const { return m_barVisible; }
    void setFilterDelay(int milliseconds) { m_delay = milliseconds; }

    QLineEdit* filterEdit(int logicalIndex) const; // nullptr before the bar was first shown

    // Puts each box under its section: after resizes, moves, hides and scrolling.
    void placeEditors();

    QSize sizeHint() const override;

signals:
    void filterEdited(int logicalIndex, const QString& text);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createEditors();
    int barHeight() const;

    std::vector<QLineEdit*> m_edits;
    std::vector<QTimer*> m_timers;
    bool m_barVisible = false;
    int m_delay = 200;
};
