#pragma once

#include <atomic>

// Set from one thread to ask work on another to stop. The work looks at it
// between its steps (a transfer: at least every kCancelCheckMs, see
// net/transfer.h) and ends early with what it has.
using CancelFlag = std::atomic<bool>;

inline bool isCancelled(const CancelFlag* flag) {
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}
