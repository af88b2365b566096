/*
 * Performs the replay upload as a raw HTTP exchange: libcurl only opens the TCP connection, and
 * the request bytes are built here and written with curl_easy_send. uploadReplay first reads the
 * replay, then builds the body part and a header block whose Content-Length counts the body part
 * plus the file. It then connects and sends the head with the body part, the file, and the closing
 * text. Finally it reads the reply until it looks complete or a limit ends it, and one deadline
 * taken from limits.total bounds the sends and that read. trimUploadReply shapes the received
 * bytes; readUploadReply parses that text separately.
 */
#include "net/upload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/paths.h"
#include "base/settings.h"
#include "net/md5.h"
#include "net/transfer.h"
#include "replay/json.h"
#include "replay/jsonwriter.h"

namespace {

using Clock = CurlTransfer::Clock;

// "http://host:port/" for the connection, or nothing for a host text that
// names no host (libcurl would read "@", "/" or "?" as parts of a URL).
std::string connectionUrl(const std::string& hostText) {
    const HostPort target = parseHostPort(hostText);
    if (target.host.empty())
        return {};
    const bool ipv6 = target.host.find(':') != std::string::npos;
    for (const char c : target.host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
                             (ipv6 && (c == ':' || c == '%'));
        if (!allowed)
            return {};
    }
    const std::string host = ipv6 ? "[" + target.host + "]" : target.host;
    return "http://" + host + ":" + std::to_string(target.port) + "/";
}

// Opens the connection that the request then goes over byte for byte: libcurl
// connects and hands it over, sending nothing of its own.
CURLcode connectTo(CurlTransfer& transfer, const std::string& url,
                   std::chrono::milliseconds timeout, const CancelFlag* cancel) {
    CURL* easy = transfer.easy();
    if (!easy)
        return CURLE_FAILED_INIT;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    // In connect-only mode, perform returns once the connection is open and the socket stays with
    // the handle for curl_easy_send and curl_easy_recv.
    curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // the service is reached directly
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, timeout.count())));
    return transfer.perform(cancel);
}

enum class Exchange { Done, Failed, Cancelled };

// Sends all of `data`; a partial send is completed while time is left. A
// failure leaves its errno in `error` (ETIMEDOUT for the time limit).
Exchange sendAll(CurlTransfer& transfer, std::string_view data, Clock::time_point deadline,
                 const CancelFlag* cancel, int& error) {
    while (!data.empty()) {
        size_t sent = 0;
        // curl_easy_send may take fewer bytes than offered; the rest is sent from the new start on
        // the next pass.
        const CURLcode result = curl_easy_send(transfer.easy(), data.data(), data.size(), &sent);
        if (result == CURLE_OK) {
            data.remove_prefix(sent);
            continue;
        }
        if (result != CURLE_AGAIN) {
            error = transfer.osErrno();
            return Exchange::Failed;
        }
        // CURLE_AGAIN means the socket cannot take more yet, so this waits for it to become
        // writable until the deadline.
        switch (transfer.waitForSocket(true, deadline, cancel)) {
        case CurlTransfer::Wait::Ready:
            continue;
        case CurlTransfer::Wait::Cancelled:
            return Exchange::Cancelled;
        case CurlTransfer::Wait::TimedOut:
        case CurlTransfer::Wait::Failed:
            // A failed wait is reported as ETIMEDOUT as well.
            error = ETIMEDOUT;
            return Exchange::Failed;
        }
    }
    return Exchange::Done;
}

// Reads until 800 bytes, the end of the connection, the time limit, or a
// "{" ... "}" followed by a quiet spell: a reply's JSON body often arrives in
// a later segment than its headers.
Exchange receiveReply(CurlTransfer& transfer, Clock::time_point deadline,
                      std::chrono::milliseconds quiet, const CancelFlag* cancel,
                      std::string& received, int& error) {
    char buffer[kUploadReplyLimit];
    while (received.size() < static_cast<size_t>(kUploadReplyLimit)) {
        size_t got = 0;
        const CURLcode result =
            curl_easy_recv(transfer.easy(), buffer, kUploadReplyLimit - received.size(), &got);
        if (result == CURLE_OK) {
            if (got == 0)
                break; // closed by the service
            received.append(buffer, got);
            continue;
        }
        if (result != CURLE_AGAIN) {
            error = transfer.osErrno();
            break;
        }
        // Once a '{' and a later '}' are seen, the wait shrinks to the quiet spell. With 200 ms
        // quiet and 5 s left, a 200 ms pause ends the read.
        const Clock::time_point until = uploadReplyLooksComplete(received)
                                            ? std::min(deadline, Clock::now() + quiet)
                                            : deadline;
        const CurlTransfer::Wait wait = transfer.waitForSocket(false, until, cancel);
        if (wait == CurlTransfer::Wait::Cancelled)
            return Exchange::Cancelled;
        // A timeout or failed wait, like a receive error above, ends the read as Done and keeps
        // what arrived; only a cancel is reported.
        if (wait != CurlTransfer::Wait::Ready)
            break;
    }
    return Exchange::Done;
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
    // The caller supplies the length; uploadReplay passes the body part plus the file size,
    // without the closing text.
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
    // The '}' must come after the first '{': "}{" does not count, while "{x}" does.
    return open != std::string_view::npos && received.find('}', open + 1) != std::string_view::npos;
}

std::string trimUploadReply(std::string_view received) {
    std::string text(received.substr(0, kUploadReplyLimit));
    text.resize(kUploadReplyLimit, ' ');
    // The cut at the first 0 comes after the padding, so a 0 at index 5 leaves 5 bytes and no
    // blanks. Without a 0, npos keeps all 800 bytes.
    text.resize(std::min(text.size(), text.find('\0')));
    // Backslashes go before the braces are located, so the positions refer to the text without
    // them.
    text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
    // 1-based positions, 0 when absent, as the service's replies were always cut.
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    const long long p = open == std::string::npos ? 0 : static_cast<long long>(open) + 1;
    const long long q = close == std::string::npos ? 0 : static_cast<long long>(close) + 1;
    // Example: for "ab{x}" plus padding, p is 3 and q is 5, so length is 4 and start is 2. That
    // gives "{x} ", and trimming the blank leaves "{x}".
    const long long length = q - p + 2;
    // A '}' lying more than one place before the '{', or no '}' with the '{' past the first byte,
    // makes length negative, and the result is empty.
    if (length < 0)
        return {};
    // With no '{', p is 0 and the cut starts at the first byte: no braces at all keeps the first 2
    // bytes.
    const size_t start = static_cast<size_t>(std::max<long long>(p, 1) - 1);
    std::string result =
        start < text.size() ? text.substr(start, static_cast<size_t>(length)) : std::string();
    // On an all-blank result, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
    // is erased.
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

    // The deadline is fixed before connecting, so the connection, all three sends and the reply
    // read share limits.total.
    const Clock::time_point deadline = Clock::now() + limits.total;
    CurlTransfer transfer;
    const std::string url = connectionUrl(host);
    const CURLcode connected =
        url.empty()
            ? CURLE_URL_MALFORMAT
            : connectTo(transfer, url, std::min(limits.connect, limits.total), limits.cancel);
    if (connected == CURLE_ABORTED_BY_CALLBACK) {
        result.failure = UploadFailure::Cancelled;
        return result;
    }
    if (connected != CURLE_OK) {
        result.failure = UploadFailure::CannotConnect;
        return result;
    }
    // Three sends, as the service has always received them; after a failed
    // one the reply may still say why.
    int sendError = 0;
    // Each later send runs only if the one before completed. After a failed send the reply is
    // still read; after a cancel it is not.
    Exchange sending = sendAll(transfer, head + body, deadline, limits.cancel, sendError);
    if (sending == Exchange::Done)
        sending = sendAll(transfer, replay, deadline, limits.cancel, sendError);
    if (sending == Exchange::Done)
        sending = sendAll(transfer, uploadClosingText(), deadline, limits.cancel, sendError);
    int receiveError = 0;
    std::string received;
    if (sending == Exchange::Cancelled ||
        receiveReply(transfer, deadline, limits.quiet, limits.cancel, received, receiveError) ==
            Exchange::Cancelled) {
        result.failure = UploadFailure::Cancelled;
        return result;
    }
    if (received.empty()) {
        result.failure = UploadFailure::NoReply;
        // A send error takes precedence over a receive error; both 0 means the service closed the
        // connection or time ran out.
        result.error = sendError != 0 ? sendError : receiveError;
        return result;
    }
    result.reply = trimUploadReply(received);
    return result;
}
