#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cancel.h"

// The User-Agent every download announces.
inline constexpr char kHttpUserAgent[] =
    "Opera/9.80 (Windows NT 5.1; U; ru) Presto/2.2.15 Version/10.00";

// Access types of httpGet: a direct connection, or the system's configured
// proxy (from the environment here).
inline constexpr int kHttpAccessPreconfig = 0;
inline constexpr int kHttpAccessDirect = 1;

struct HttpLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{30000};
    size_t maxBytes = SIZE_MAX;         // a longer body is not read to its end
    const CancelFlag* cancel = nullptr; // once set, the download ends with nothing
};

// The body of `url`, whatever the status (an error page's body too); the
// empty text when nothing could be read. Bytes are taken in pieces of 128,
// each cut at its first 0 byte. A download that stops part way (time limit,
// broken connection) returns what had arrived. A body longer than
// `limits.maxBytes` stops the download: the empty text, with `tooLong` set.
// A cancelled download gives the empty text. Safe to call from any thread.
std::string httpGet(const std::string& url, int accessType, const HttpLimits& limits = {},
                    bool* tooLong = nullptr);

// The piece cutting of httpGet over a whole body: the body is split into
// pieces of 128 bytes and each piece is kept up to its first 0 byte.
std::string cutPiecesAtZero(std::string_view body);
