#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/replayfile.h"

// The form in which the index stores a replay's facts (checksummed with the path and file key), and
// back; decoding fails on any bytes it did not write. Public for the fuzzer.
std::string encodeReplayFacts(const ReplayFacts& facts, const std::string& path, int64_t size,
                              int64_t mtimeNs);
bool decodeReplayFacts(std::string_view blob, const std::string& path, int64_t size,
                       int64_t mtimeNs, ReplayFacts& facts);
