/*
 * Downloads a URL with libcurl through CurlTransfer and returns its body after a byte cleanup.
 * httpGet sets the easy handle's options, points the write callback at a Body that gathers bytes
 * up to a limit, then runs the transfer with the caller's cancel flag. A cancelled run or an
 * over-limit body yields the empty text. Whatever arrived otherwise passes through
 * cutPiecesAtZero, which keeps each 128-byte piece only up to its first 0 byte.
 */
#include "net/http.h"

#include "net/transfer.h"

namespace {

constexpr size_t kPieceSize = 128;

struct Body {
    std::string bytes;
    size_t maxBytes;
    bool tooLong = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    Body& body = *static_cast<Body*>(userData);
    // The room left is computed by subtraction, which cannot wrap because bytes.size() never
    // exceeds maxBytes. With the default SIZE_MAX limit, no body is ever too long. Returning a
    // count other than size*count makes libcurl stop the transfer.
    if (size * count > body.maxBytes - body.bytes.size()) {
        body.tooLong = true;
        return 0; // ends the transfer
    }
    body.bytes.append(data, size * count);
    return size * count;
}

} // namespace

std::string cutPiecesAtZero(std::string_view body) {
    // A body without any 0 byte is returned whole, skipping the piece walk.
    if (body.find('\0') == std::string_view::npos)
        return std::string(body);
    std::string result;
    result.reserve(body.size());
    // Example: 300 bytes with a 0 only at index 10 give pieces 0–127, 128–255 and 256–299. The
    // first keeps 10 bytes and the others stay whole, so 10 + 128 + 44 = 182 bytes remain.
    for (size_t start = 0; start < body.size(); start += kPieceSize) {
        const std::string_view piece = body.substr(start, kPieceSize);
        result.append(piece.substr(0, piece.find('\0')));
    }
    return result;
}

std::string httpGet(const std::string& url, int accessType, const HttpLimits& limits,
                    bool* tooLong) {
    CurlTransfer transfer;
    CURL* handle = transfer.easy();
    if (!handle)
        return {};
    Body body{{}, limits.maxBytes};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kHttpUserAgent);
    if (accessType == kHttpAccessDirect)
        curl_easy_setopt(handle, CURLOPT_PROXY, ""); // ignore any proxy of the environment
    // The platform client followed redirects by itself; do the same, within reason.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // Any status gives its body; a failure part way keeps what had arrived.
    if (transfer.perform(limits.cancel) == CURLE_ABORTED_BY_CALLBACK)
        return {};
    // The flag is written only when a pointer is given. A cancelled transfer returns before this
    // point, leaving the caller's flag untouched.
    if (tooLong)
        *tooLong = body.tooLong;
    if (body.tooLong)
        return {};
    return cutPiecesAtZero(body.bytes);
}
