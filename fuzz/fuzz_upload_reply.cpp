// Bytes from the replay-hosting service: the reply trimming and the reading
// of its status and battle page address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/upload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    uploadReplyLooksComplete(received);
    const std::string reply = trimUploadReply(received);
    // The trimmed text comes from the first 800 bytes, holds no backslash and
    // ends in no blank.
    if (reply.size() > static_cast<size_t>(kUploadReplyLimit) ||
        reply.find('\\') != std::string::npos || (!reply.empty() && reply.back() == ' '))
        std::abort();
    readUploadReply(reply);
    return 0;
}
