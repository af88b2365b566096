/*
 * Drops user input in every window by filtering all events at the application level. The filter is
 * installed by the constructor and removed by the destructor, so the object's lifetime alone
 * decides when input is dropped.
 */
#include "app/inputdropper.h"

#include <QApplication>
#include <QEvent>

UserInputDropper::UserInputDropper(bool alsoClose, QObject* parent)
    : QObject(parent)
    , m_alsoClose(alsoClose) {
    qApp->installEventFilter(this);
}

UserInputDropper::~UserInputDropper() {
    qApp->removeEventFilter(this);
}

bool UserInputDropper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Returning true stops the event before any widget receives it.
        return true;
    case QEvent::Close:
        return m_alsoClose;
    default:
        // Every other event type passes on to its receiver.
        return QObject::eventFilter(watched, event);
    }
}
