#include "net/upload.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/paths.h"
#include "base/settings.h"
#include "net/md5.h"
#include "replay/json.h"
#include "replay/jsonwriter.h"

namespace {

using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd = -1)
        : m_fd(fd) {}
    Socket(Socket&& other) noexcept
        : m_fd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { reset(); }

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits for `events` on the socket; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

Socket connectOne(const addrinfo& address, Clock::time_point deadline) {
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address.ai_protocol));
    if (!socket.valid())
        return socket;
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) == 0)
        return socket;
    if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, millisecondsUntil(deadline)))
        return Socket();
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return Socket();
    return socket;
}

Socket connectTo(const std::string& hostText, Clock::time_point deadline) {
    const HostPort target = parseHostPort(hostText);
    if (target.host.empty() || target.port < 1 || target.port > 65535)
        return Socket();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    if (::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found) != 0)
        return Socket();
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        if (Clock::now() >= deadline)
            break;
        Socket socket = connectOne(*address, deadline);
        if (socket.valid())
            return socket;
    }
    return Socket();
}

// Sends all of `data`; a partial send is completed while time is left. A
// failure leaves its errno in `error` (ETIMEDOUT for the time limit).
bool sendAll(int fd, std::string_view data, Clock::time_point deadline, int& error) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(fd, POLLOUT, millisecondsUntil(deadline)))
            continue;
        error = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : ETIMEDOUT;
        return false;
    }
    return true;
}

// Reads until 800 bytes, the end of the connection, the time limit, or a
// "{" ... "}" followed by a quiet spell: a reply's JSON body often arrives in
// a later segment than its headers.
std::string receiveReply(int fd, Clock::time_point deadline, std::chrono::milliseconds quiet,
                         int& error) {
    std::string received;
    char buffer[kUploadReplyLimit];
    while (received.size() < static_cast<size_t>(kUploadReplyLimit)) {
        int waitMs = millisecondsUntil(deadline);
        if (uploadReplyLooksComplete(received))
            waitMs = std::min(waitMs, static_cast<int>(quiet.count()));
        if (waitMs <= 0 || !waitFor(fd, POLLIN, waitMs))
            break;
        const ssize_t got = ::recv(fd, buffer, kUploadReplyLimit - received.size(), 0);
        if (got > 0)
            received.append(buffer, static_cast<size_t>(got));
        else if (got == 0)
            break;
        else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            break;
        }
    }
    return received;
}

} // namespace

std::string uploadBodyPart(std::string_view accountName, std::string_view passwordMd5,
                           std::string_view fileName, std::string_view fileMd5) {
    std::string part = kUploadBoundary;
    part += "\r\nrequest=";
    JsonWriter json(part);
    json.beginObject();
    json.member("API", kUploadApiId);
    json.member("reelvaultUser", accountName);
    json.member("reelvaultPass", passwordMd5);
    json.member("filename", fileName);
    json.member("battlelifetime", kUploadBattleLifetime);
    json.member("md5", fileMd5);
    json.member("path", fileName);
    json.endObject();
    part += "\r\n";
    part += kUploadBoundary;
    part += "\r\n";
    return part;
}

std::string uploadHeaderBlock(std::string_view host, uint64_t contentLength) {
    std::string block = "POST ";
    block += kUploadPath;
    block += " HTTP/1.1\r\nHost: ";
    block += host;
    block += "\r\nReferer: ";
    block += kUploadPath;
    block += "\r\nContent-Type: multipart/mixed; boundary=";
    block += kUploadBoundary;
    block += "\r\nContent-Length: ";
    block += std::to_string(contentLength);
    block += "\r\n\r\n";
    return block;
}

std::string uploadClosingText() {
    std::string text = "\r\n";
    text += kUploadBoundary;
    text += "\r\n\r\n";
    return text;
}

bool uploadReplyLooksComplete(std::string_view received) {
    const size_t open = received.find('{');
    return open != std::string_view::npos && received.find('}', open + 1) != std::string_view::npos;
}

std::string trimUploadReply(std::string_view received) {
    std::string text(received.substr(0, kUploadReplyLimit));
    text.resize(kUploadReplyLimit, ' ');
    text.resize(std::min(text.size(), text.find('\0')));
    text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
    // 1-based positions, 0 when absent, as the service's replies were always cut.
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    const long long p = open == std::string::npos ? 0 : static_cast<long long>(open) + 1;
    const long long q = close == std::string::npos ? 0 : static_cast<long long>(close) + 1;
    const long long length = q - p + 2;
    if (length < 0)
        return {};
    const size_t start = static_cast<size_t>(std::max<long long>(p, 1) - 1);
    std::string result =
        start < text.size() ? text.substr(start, static_cast<size_t>(length)) : std::string();
    result.erase(result.find_last_not_of(' ') + 1);
    return result;
}

UploadReply readUploadReply(std::string_view replyText) {
    UploadReply reply;
    const JsonDocument root = parseJson(replyText);
    if (root) {
        reply.status = jsonMember(*root, "status").text;
        reply.detailCard = jsonMember(*root, "detailCard").text;
    }
    return reply;
}

UploadResult uploadReplay(const std::string& host, const std::string& accountName,
                          const std::string& password, const std::string& replayPath,
                          const UploadLimits& limits) {
    UploadResult result;
    // The replay is read before anything is connected: nothing is sent for a
    // file that cannot be read.
    std::string replay;
    const FileReadResult read = readWholeFile(replayPath, replay, kUploadMaxReplayBytes);
    if (read != FileReadResult::Ok) {
        result.failure = read == FileReadResult::TooLarge ? UploadFailure::ReplayTooLarge
                                                          : UploadFailure::CannotReadReplay;
        return result;
    }
    const std::string body =
        uploadBodyPart(accountName, md5Hex(password), fileNamePart(replayPath), md5Hex(replay));
    const std::string head = uploadHeaderBlock(host, body.size() + replay.size());

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + limits.total;
    Socket socket = connectTo(host, std::min(deadline, start + limits.connect));
    if (!socket.valid()) {
        result.failure = UploadFailure::CannotConnect;
        return result;
    }
    // Three sends, as the service has always received them; after a failed
    // one the reply may still say why.
    int sendError = 0;
    if (sendAll(socket.fd(), head + body, deadline, sendError) &&
        sendAll(socket.fd(), replay, deadline, sendError))
        sendAll(socket.fd(), uploadClosingText(), deadline, sendError);
    int receiveError = 0;
    const std::string received = receiveReply(socket.fd(), deadline, limits.quiet, receiveError);
    socket.reset();
    if (received.empty()) {
        result.failure = UploadFailure::NoReply;
        result.error = sendError != 0 ? sendError : receiveError;
        return result;
    }
    result.reply = trimUploadReply(received);
    return result;
}
