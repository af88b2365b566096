#include <cstddef>
#include <cstdint>
#include <string_view>

#include "replay/json.h"

namespace {

// Touches every view of every node so that a bad tree shows up under the
// sanitizers, and checks the invariants callers rely on.
void walk(const JsonValue& value, int depth) {
    if (depth > kJsonMaxDepth + 1)
        __builtin_trap();
    volatile int32_t integer = value.integer;
    volatile double number = value.number;
    volatile size_t length = value.text.size();
    (void)integer;
    (void)number;
    (void)length;
    (void)jsonKindOf(value);
    if (value.type == JsonType::Array) {
        if (value.integer < 0 || static_cast<size_t>(value.integer) != value.items.size())
            __builtin_trap();
        for (int32_t i = 0; i < value.integer; ++i)
            walk(jsonItem(value, i), depth + 1);
    }
    jsonMembers(value, [&](std::string_view key, const JsonValue& member) {
        if (&jsonMember(value, key) != &member)
            __builtin_trap(); // a key enumerated twice, or not found again
        walk(member, depth + 1);
    });
    (void)jsonMember(jsonMember(value, "absent"), "deeper").integer;
    (void)jsonItem(value, -1);
    (void)jsonItem(value, value.integer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonDocument root = parseJson(text);
    if (root)
        walk(*root, 0);
    freeJson(root);
    return 0;
}
