#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cancel.h"

// The replay-hosting service's upload: a hand-built multipart POST over a
// plain TCP connection (opened by libcurl, which sends nothing of its own). The service expects
// these bytes exactly, odd as some of them look (no leading "--" on the boundary, multipart/mixed,
// a Content-Length without the closing text).

inline constexpr char kUploadPath[] = "/api.php";
inline constexpr char kUploadBoundary[] = "-------------------------------2pu2y352di0ud43";
inline constexpr char kUploadApiId[] = "QXA";
inline constexpr char kUploadBattleLifetime[] = "66";
inline constexpr int kUploadReplyLimit = 800;
// Replays are a few megabytes; anything far larger is no replay.
inline constexpr size_t kUploadMaxReplayBytes = size_t{64} << 20;

struct UploadLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{30000}; // connection, sends and reply together
    std::chrono::milliseconds quiet{200};   // after "{" ... "}", how long to wait for more
    const CancelFlag* cancel = nullptr;     // once set, the upload ends within a moment
};

enum class UploadFailure {
    None,
    CannotReadReplay, // missing, unreadable, or no regular file
    ReplayTooLarge,   // over kUploadMaxReplayBytes
    CannotConnect,
    NoReply, // connected, but not one byte came back (reset, closed, time limit)
    Cancelled,
};

struct UploadResult {
    std::string reply; // the trimmed reply text; empty on failure
    UploadFailure failure = UploadFailure::None;
    int error = 0; // with NoReply: the errno that ended the exchange, 0 when closed or timed out
};

// Sends the replay under the account and returns the service's reply text.
// `host` is "host" or "host:port" (port 80 when none) and goes as written
// into the Host header. The replay is read before anything is connected.
UploadResult uploadReplay(const std::string& host, const std::string& accountName,
                          const std::string& password, const std::string& replayPath,
                          const UploadLimits& limits = {});

// The pieces of the request, for the tests and the fuzzer.

// Body part B: boundary line, "request=" with the JSON object, boundary line.
std::string uploadBodyPart(std::string_view accountName, std::string_view passwordMd5,
                           std::string_view fileName, std::string_view fileMd5);

// Header block H, ending with the empty line.
std::string uploadHeaderBlock(std::string_view host, uint64_t contentLength);

// "\r\n" + boundary + "\r\n\r\n", sent after the file.
std::string uploadClosingText();

// Whether a reply received so far holds a "{" and a "}" after it.
bool uploadReplyLooksComplete(std::string_view received);

// The reply text from the bytes received (at most 800 are used): padded with
// blanks to 800, cut at a 0 byte, backslashes removed, from the first "{"
// through the first "}" and one byte more, trailing blanks removed.
std::string trimUploadReply(std::string_view received);

// What the upload action reads from the reply text: the members "status" and
// "detailCard" of its top object (empty when absent or not JSON).
struct UploadReply {
    std::string status;
    std::string detailCard;
};
UploadReply readUploadReply(std::string_view replyText);
