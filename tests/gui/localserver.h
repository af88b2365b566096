/*
 * Runs a loopback HTTP server that serves exactly one connection on a port the kernel picks. The
 * constructor binds and listens, then starts a thread that accepts one client. The thread reads
 * until the headers, the Content-Length body and m_extra further bytes have arrived, sends m_reply
 * and closes. host() gives the address to put in settings, and served() tells when request() may
 * be read.
 */
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A one-connection HTTP server on 127.0.0.1 for the online actions: it reads
// the request (headers, Content-Length bytes and, for the upload, the closing
// text), answers with `reply` and closes.
class LocalServer {
public:
    explicit LocalServer(std::string reply, size_t extraAfterBody = 0)
        : m_reply(std::move(reply))
        , m_extra(extraAfterBody) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        // sin_port was left at 0, so bind took a free port; getsockname reads back which one.
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting the listener down ends a pending accept with an error, so serve returns and join
    // does not hang when no client ever came.
    ~LocalServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    bool served() const { return m_served; }
    const std::string& request() const { return m_request; } // read once served()

private:
    void serve() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        char buffer[65536];
        for (;;) {
            const size_t end = m_request.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t body = 0;
                const size_t at = m_request.find("Content-Length: ");
                if (at != std::string::npos && at < end)
                    body = std::stoul(m_request.substr(at + 16));
                // For example, with headers ending at offset 100, Content-Length 20 and 5 extra
                // bytes, reading stops once 100 + 4 + 20 + 5 = 129 bytes are in.
                if (m_request.size() >= end + 4 + body + m_extra)
                    break;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_request.append(buffer, static_cast<size_t>(n));
        }
        ::send(connection, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        ::close(connection);
        // Set last, after the connection is closed, so a true served() means m_request is
        // complete.
        m_served = true;
    }

    std::string m_reply;
    size_t m_extra;
    int m_listener = -1;
    int m_port = 0;
    std::string m_request;
    std::atomic<bool> m_served{false};
    std::thread m_thread;
};
