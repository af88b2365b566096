/*
 * Adds a row of line edits under the sections of a horizontal header. The edits are created the
 * first time the bar is shown and kept after that. sizeHint makes the header taller by one edit's
 * height, each section is painted in the upper part only, and placeEditors lays each edit over the
 * lower strip of its section after every resize, move or geometry update. Each edit has a
 * single-shot timer that restarts on every edit the user makes, and filterEdited fires when that
 * timer runs out.
 */
#include "app/filterbar.h"

#include <QLineEdit>
#include <QTimer>

FilterHeader::FilterHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
    // Resizing or moving a section shifts where the edits belong, so both place them again.
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeEditors);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeEditors);
}

int FilterHeader::barHeight() const {
    // The bar is as tall as the first edit's preferred height; it is zero while the bar is hidden
    // or before any edit exists.
    return m_barVisible && !m_edits.empty() ? m_edits.front()->sizeHint().height() : 0;
}

QSize FilterHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + barHeight());
    return size;
}

QLineEdit* FilterHeader::filterEdit(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_edits.size()))
        return nullptr;
    return m_edits[static_cast<size_t>(logicalIndex)];
}

void FilterHeader::createEditors() {
    // Starts from the number of edits already made, so showing the bar again after columns were
    // added creates edits only for the new columns.
    for (int column = static_cast<int>(m_edits.size()); column < count(); ++column) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("filter%1LineEdit").arg(column));
        edit->hide();
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // textEdited fires only for the user's own edits, not for clear(), so emptying the boxes
        // on hiding starts no report.
        connect(edit, &QLineEdit::textEdited, timer, [this, timer] { timer->start(m_delay); });
        connect(timer, &QTimer::timeout, this,
                [this, column, edit] { emit filterEdited(column, edit->text()); });
        m_edits.push_back(edit);
        m_timers.push_back(timer);
    }
}

void FilterHeader::setFilterBarVisible(bool visible) {
    if (visible == m_barVisible)
        return;
    if (visible)
        createEditors();
    m_barVisible = visible;
    if (!visible) {
        for (QTimer* timer : m_timers)
            timer->stop();
        for (QLineEdit* edit : m_edits) {
            edit->clear();
            edit->hide();
        }
    }
    // The owning view lays its header out again from sizeHint().
    emit geometriesChanged();
    placeEditors();
    viewport()->update();
}

void FilterHeader::placeEditors() {
    const int height = barHeight();
    for (int column = 0; column < static_cast<int>(m_edits.size()); ++column) {
        QLineEdit* edit = m_edits[static_cast<size_t>(column)];
        // An edit is shown only under a section that still exists, is not hidden and has some
        // width; edits past count() stay hidden.
        const bool shown =
            m_barVisible && column < count() && !isSectionHidden(column) && sectionSize(column) > 0;
        if (shown)
            edit->setGeometry(sectionViewportPosition(column), this->height() - height,
                              sectionSize(column), height);
        edit->setVisible(shown);
    }
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Leaves the strip at the bottom of the section for the edit.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -barHeight()), logicalIndex);
}

void FilterHeader::updateGeometries() {
    QHeaderView::updateGeometries();
    placeEditors();
}

void FilterHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    placeEditors();
}
