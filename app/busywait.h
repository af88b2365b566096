#pragma once

#include <functional>

class QWidget;

// Runs `work` on a thread of its own and serves the event loop until it has
// ended, so that every window stays painted meanwhile. `work` must not touch
// widgets.
void waitOffThread(const std::function<void()>& work);

// The same for a wait the user started from `window` (a network exchange):
// the window is disabled and cannot be closed, and the cursor shows that the
// program is busy, until `work` has ended.
void runWhileWindowWaits(QWidget* window, const std::function<void()>& work);
