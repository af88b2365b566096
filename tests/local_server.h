#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A one-connection TCP server on 127.0.0.1 for the online services' tests. It
// accepts one client, reads until the request is complete, then plays its
// reply script and closes (or, with `holdOpen`, waits until the client closes).
class LocalServer {
public:
    struct Segment {
        std::string bytes;
        std::chrono::milliseconds delayBefore{0};
    };
    struct Options {
        std::function<bool(std::string_view)> requestComplete;
        std::vector<Segment> reply;
        bool holdOpen = false;
        bool reset = false; // ends the connection with a reset instead of a close
    };

    explicit LocalServer(Options options);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:port"
    std::string hostText() const;
    // Waits for the exchange to end; the bytes the client sent.
    std::string request();
    // Whether a client connected at all (after the exchange ended).
    bool accepted();
    // Whether the whole request has arrived, while the exchange goes on.
    bool requestReceived() const { return m_requestReceived; }

private:
    void serve();

    Options m_options;
    int m_listener = -1;
    int m_port = 0;
    std::string m_request;
    bool m_accepted = false;
    std::atomic<bool> m_requestReceived{false};
    std::thread m_thread;
};

// A port on 127.0.0.1 on which nothing listens.
int unusedPort();

// Request is complete once the header block has arrived (a GET has no body).
bool headersArrived(std::string_view request);

// An upload's request is complete once its closing text has arrived.
bool uploadRequestSent(std::string_view request);

// An HTTP reply with a Content-Length.
std::string httpReply(std::string_view status, std::string_view body,
                      std::string_view contentType = "text/plain");
