/*
 * Wraps a libcurl easy handle inside its own multi handle, so a transfer advances in steps no
 * longer than kCancelCheckMs and can notice a cancel flag between them. The constructor
 * initialises libcurl globally once per process, then keeps both handles or neither, and every
 * method checks m_easy first. perform adds the easy handle once, tracked by m_added, and drives it
 * until nothing is running, then reads its completion result. For connect-only use, waitForSocket
 * later polls the connection's socket through the same multi handle. The destructor removes the
 * handle from the multi handle before cleaning up both.
 */
#include "net/transfer.h"

#include <algorithm>
#include <mutex>

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // call_once keeps the global init to a single run even when transfers start on several threads
    // at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int stepMs(CurlTransfer::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CurlTransfer::Clock::now())
            .count();
    // Each wait is capped at kCancelCheckMs and never negative. With 120 ms left the step is 50;
    // with -5 ms left it is 0, which waitForSocket treats as timed out.
    return static_cast<int>(std::clamp<long long>(left, 0, kCancelCheckMs));
}

} // namespace

CurlTransfer::CurlTransfer() {
    initCurlOnce();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        // libcurl's cleanup calls accept null handles, so whichever handle was made is released
        // and both members end null.
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
        m_easy = nullptr;
        m_multi = nullptr;
        return;
    }
    // Time limits without signals: the transfers run on worker threads.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
}

CurlTransfer::~CurlTransfer() {
    if (m_added)
        curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

CURLcode CurlTransfer::perform(const CancelFlag* cancel) {
    if (!m_easy)
        return CURLE_FAILED_INIT;
    // The handle stays in the multi handle to the end: taking it out would
    // close a connect-only connection.
    if (!m_added) {
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return CURLE_FAILED_INIT;
        m_added = true;
    }
    for (;;) {
        // The flag is checked before every step, so a set flag ends the transfer within about one
        // poll interval.
        if (isCancelled(cancel))
            return CURLE_ABORTED_BY_CALLBACK;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            return CURLE_FAILED_INIT;
        if (running == 0)
            break;
        // Sleeps at most kCancelCheckMs waiting for activity before the next step.
        if (curl_multi_poll(m_multi, nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
    int left = 0;
    // Only a done message for this easy handle gives the result; if none is found, nothing running
    // is taken as success.
    while (const CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
            return message->data.result;
    }
    return CURLE_OK;
}

CurlTransfer::Wait CurlTransfer::waitForSocket(bool forSending, Clock::time_point deadline,
                                               const CancelFlag* cancel) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (!m_easy || curl_easy_getinfo(m_easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        return Wait::Failed;
    for (;;) {
        if (isCancelled(cancel))
            return Wait::Cancelled;
        const int waitMs = stepMs(deadline);
        if (waitMs <= 0)
            return Wait::TimedOut;
        curl_waitfd entry{socket,
                          static_cast<short>(forSending ? CURL_WAIT_POLLOUT : CURL_WAIT_POLLIN), 0};
        int ready = 0;
        if (curl_multi_poll(m_multi, &entry, 1, waitMs, &ready) != CURLM_OK)
            return Wait::Failed;
        // A reset or hang-up is "ready" too: the send or receive tells what.
        if (entry.revents != 0)
            return Wait::Ready;
    }
}

// Reads the OS error libcurl stored on the handle; 0 when there is no handle.
int CurlTransfer::osErrno() const {
    long error = 0;
    if (m_easy)
        curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &error);
    return static_cast<int>(error);
}
