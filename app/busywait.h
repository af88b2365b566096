#pragma once

#include <functional>

#include <QObject>

class QWidget;

// While one exists, the user's clicks, keys, wheel turns and pointer moves to
// every window of the program are dropped, not queued: what they would act on
// may change meanwhile (a scan, a fade). With `alsoClose`, close requests are
// dropped too.
class UserInputDropper : public QObject {
public:
    explicit UserInputDropper(bool alsoClose = false, QObject* parent = nullptr);
    ~UserInputDropper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_alsoClose;
};

// Runs `work` on a thread of its own and serves the event loop until it has
// ended, so that every window stays painted meanwhile. `work` must not touch
// widgets.
void waitOffThread(const std::function<void()>& work);

// The same for a wait the user started from `window` (a network exchange):
// the window is disabled and cannot be closed, and the cursor shows that the
// program is busy, until `work` has ended.
void runWhileWindowWaits(QWidget* window, const std::function<void()>& work);
