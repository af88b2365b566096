/*
 * Runs the test server's single exchange on a background thread started by the constructor, and
 * provides helpers for ports, request-completion checks and HTTP replies. The thread waits for one
 * connection, reads until Options::requestComplete accepts the bytes, plays the reply segments,
 * and closes the connection. request() and accepted() join that thread before reading what it
 * stored, so their values are final. Every wait is capped by kServerPatienceMs, so a silent client
 * ends the exchange instead of blocking the join.
 */
#include "tests/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/upload.h"

namespace {

// No test exchange lasts longer than this; a stuck client cannot hang the suite.
constexpr int kServerPatienceMs = 5000;

// Binds a TCP socket to loopback with port 0, so the system picks a free port, which getsockname
// then reads back into port.
int boundListener(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Port 0: the test's requests then fail rather than reach another listener.
        ::close(fd);
        port = 0;
        return -1;
    }
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// True once fd has data or a pending connection within timeoutMs; a timeout or a poll error gives
// false.
bool readable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

} // namespace

LocalServer::LocalServer(Options options)
    : m_options(std::move(options)) {
    // The port is known before the thread starts, so a test can connect at once.
    m_listener = boundListener(m_port);
    ::listen(m_listener, 4);
    m_thread = std::thread([this] { serve(); });
}

// Joins before closing the listener, since serve may still be waiting on it.
LocalServer::~LocalServer() {
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

std::string LocalServer::hostText() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LocalServer::request() {
    if (m_thread.joinable())
        m_thread.join();
    return m_request;
}

bool LocalServer::accepted() {
    if (m_thread.joinable())
        m_thread.join();
    return m_accepted;
}

void LocalServer::serve() {
    if (!readable(m_listener, kServerPatienceMs))
        return;
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    m_accepted = true;
    char buffer[4096];
    // Without a requestComplete check, reading goes on until the client closes or stays silent for
    // the patience time.
    while (!(m_options.requestComplete && m_options.requestComplete(m_request)) &&
           readable(client, kServerPatienceMs)) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        m_request.append(buffer, static_cast<size_t>(got));
    }
    // Set before the reply, so a test can see the request has arrived while delayed segments are
    // still pending; it is atomic because tests read it from their own thread.
    m_requestReceived = true;
    // Each segment waits its delay and is then sent; MSG_NOSIGNAL makes a send to a closed client
    // fail instead of raising SIGPIPE.
    for (const Segment& segment : m_options.reply) {
        if (segment.delayBefore.count() > 0)
            std::this_thread::sleep_for(segment.delayBefore);
        ::send(client, segment.bytes.data(), segment.bytes.size(), MSG_NOSIGNAL);
    }
    if (m_options.holdOpen) {
        // Until the client gives up and closes its end.
        while (readable(client, kServerPatienceMs) &&
               ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    }
    if (m_options.reset) {
        // A zero linger time makes the close below abort the connection with a reset.
        const linger abort{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(client);
}

// Binds a free port and closes it again, so nothing listens there; if binding fails, the port is
// 0.
int unusedPort() {
    int port = 0;
    const int fd = boundListener(port);
    ::close(fd);
    return port;
}

bool headersArrived(std::string_view request) {
    return request.find("\r\n\r\n") != std::string_view::npos;
}

// The request counts as complete only when its tail equals uploadClosingText.
bool uploadRequestSent(std::string_view request) {
    const std::string closing = uploadClosingText();
    return request.size() >= closing.size() &&
           request.substr(request.size() - closing.size()) == closing;
}

std::string httpReply(std::string_view status, std::string_view body,
                      std::string_view contentType) {
    std::string reply = "HTTP/1.1 ";
    reply += status;
    reply += "\r\nContent-Type: ";
    reply += contentType;
    reply += "\r\nContent-Length: " + std::to_string(body.size());
    reply += "\r\nConnection: close\r\n\r\n";
    reply += body;
    return reply;
}
