/*
 * Keeps the program painted but inert while work runs. UserInputDropper filters user input out of
 * the whole application for as long as it exists. waitOffThread runs the work on a separate thread
 * while a local event loop serves events. runWhileWindowWaits adds a disabled, unclosable
 * top-level window and a busy cursor around that same wait, and restores both afterwards.
 */
#include "app/busywait.h"

#include <thread>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace {

// The window's close box during a wait: what the wait's result acts on must
// still be there when it comes.
class CloseBlocker : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Ignoring and consuming the close keeps the window open; every other event passes
        // through.
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

UserInputDropper::UserInputDropper(bool alsoClose, QObject* parent)
    : QObject(parent)
    , m_alsoClose(alsoClose) {
    // Installed on the application, it sees events for every object before their targets do; the
    // destructor removes it again.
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
        return true;
    // Close events pass through unless the dropper was constructed with alsoClose.
    case QEvent::Close:
        return m_alsoClose;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void waitOffThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued: a quit posted before exec() starts is taken up by it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // exec() returns once the posted quit runs in this thread; join() then only waits for the
    // worker's final return.
    loop.exec();
    worker.join();
}

void runWhileWindowWaits(QWidget* window, const std::function<void()>& work) {
    QWidget* top = window ? window->window() : nullptr;
    // The window is re-enabled later only if it was enabled now, so a window its caller had
    // already disabled stays disabled.
    const bool wasEnabled = top && top->isEnabled();
    CloseBlocker blocker;
    if (top) {
        top->installEventFilter(&blocker);
        top->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitOffThread(work);
    QApplication::restoreOverrideCursor();
    if (top) {
        if (wasEnabled)
            top->setEnabled(true);
        top->removeEventFilter(&blocker);
    }
}
