#pragma once

#include <chrono>

#include <curl/curl.h>

#include "base/cancel.h"

// What the two transfers share: libcurl driven in short steps through a multi
// handle, so that a cancel flag set on another thread ends a transfer within
// kCancelCheckMs however slow the server, and one easy handle whose options
// say what to do (a download, or a connection the caller talks over itself).

inline constexpr int kCancelCheckMs = 50;

class CurlTransfer {
public:
    using Clock = std::chrono::steady_clock;

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Null when libcurl could not make its handles.
    CURL* easy() const { return m_easy; }

    // Runs what the easy handle's options describe to its end: libcurl's
    // result, or CURLE_ABORTED_BY_CALLBACK once `cancel` is set. A
    // connect-only transfer ends connected, and stays so until destruction.
    CURLcode perform(const CancelFlag* cancel);

    enum class Wait { Ready, TimedOut, Cancelled, Failed };
    // For a connect-only transfer: waits until the connection takes more
    // bytes (`forSending`) or has some to read, the deadline or the cancel.
    Wait waitForSocket(bool forSending, Clock::time_point deadline, const CancelFlag* cancel);

    // The system's error number of the last failed connect, send or receive.
    int osErrno() const;

private:
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    bool m_added = false;
};
