/*
 * Checks that block cutting holds for any input: Finished must carry both blocks, Unfinished only
 * the summary, and any other kind neither. It then reads the members a catalogue row reads, so
 * that any tree the parser builds is walked under the sanitizers.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "replay/replayfile.h"

// The bytes after a replay's first byte: cut out and parse both blocks, then
// read the members a catalogue row reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayBlocks blocks = replayBlocksFromText(text);
    const bool hasSummary = blocks.summary != nullptr;
    const bool hasResults = blocks.results != nullptr;
    switch (blocks.kind) {
    case ReplayKind::Finished:
        if (!hasSummary || !hasResults)
            __builtin_trap();
        break;
    case ReplayKind::Unfinished:
        if (!hasSummary || hasResults)
            __builtin_trap();
        break;
    // Every kind other than the two named ones falls here and must carry no block.
    default:
        if (hasSummary || hasResults)
            __builtin_trap();
        break;
    }
    if (hasSummary) {
        const JsonValue& summary = *blocks.summary;
        jsonMembers(jsonMember(summary, "vehicles"), [](std::string_view, const JsonValue& v) {
            (void)jsonMember(v, "name").text.size();
        });
        (void)jsonMember(summary, "dateTime").text.size();
    }
    if (hasResults) {
        // Items and members may be missing here; the chained lookups are read as they stand, so
        // absent paths are exercised too.
        const JsonValue& r0 = jsonItem(*blocks.results, 0);
        (void)jsonMember(jsonMember(r0, "factors"), "dailyXPFactor10").integer;
        (void)jsonMember(jsonMember(jsonItem(*blocks.results, 1), "1"), "isAlive").integer;
        (void)jsonMember(jsonMember(jsonItem(*blocks.results, 2), "1"), "frags").integer;
    }
    return 0;
}
