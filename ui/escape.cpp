/*
 * Binds Escape to the caller's close action through a shortcut the window owns, active while any
 * of its widgets has focus.
 */
#include "ui/escape.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void closeOnEscape(QWidget* window, const std::function<void()>& close) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, close);
}
