#pragma once

#include <functional>

class QWidget;

// Escape runs `close` whichever widget of `window` has the focus, as it closes
// the battle card.
void closeOnEscape(QWidget* window, const std::function<void()>& close);
