#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A small lenient JSON reader. Texts are bytes; nothing is decoded.

enum class JsonType : int32_t {
    Unset = 0,
    String = 1,
    Object = 2,
    Null = 3,
    True = 4,
    False = 5,
    Array = 6,
    Integer = 7,
    Float = 8,
};

struct JsonMemberNode;
struct JsonMemberTable;
struct JsonArena; // the node storage of one parsed document, see json.cpp

struct JsonValue {
    JsonType type = JsonType::Unset;
    int32_t integer = 0; // integer view; for an Array the item count
    double number = 0.0; // floating view
    std::string text;    // a String's value, a Float's source text
    // Objects only; most nodes are scalars or array items and carry none.
    std::unique_ptr<JsonMemberTable> members;
    std::vector<std::unique_ptr<JsonValue>> items;

    // parseJson places a document's nodes in one arena; nodes made elsewhere
    // come from the heap. Either kind is released with plain delete.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, JsonArena& arena);
    static void operator delete(void* node) noexcept;
    static void operator delete(void* node, JsonArena& arena) noexcept;
};

struct JsonMemberNode {
    std::string key;
    JsonValue value;
    std::unique_ptr<JsonMemberNode> next;

    JsonMemberNode() = default;
    explicit JsonMemberNode(std::string_view name)
        : key(name) {}
    JsonMemberNode(const JsonMemberNode&) = delete;
    JsonMemberNode& operator=(const JsonMemberNode&) = delete;
    // Frees the rest of the chain in a loop: a bucket may hold many keys.
    ~JsonMemberNode();

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, JsonArena& arena);
    static void operator delete(void* node) noexcept;
    static void operator delete(void* node, JsonArena& arena) noexcept;
};

// The members of an object: ten buckets, each a chain with the newest key first.
struct JsonMemberTable {
    std::array<std::unique_ptr<JsonMemberNode>, 10> buckets;

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, JsonArena& arena);
    static void operator delete(void* node) noexcept;
    static void operator delete(void* node, JsonArena& arena) noexcept;
};

// The root owns the whole document; freeJson releases it early.
using JsonDocument = std::unique_ptr<JsonValue>;

// Objects and arrays nested deeper than this fail the parse.
constexpr int kJsonMaxDepth = 512;

// Nothing when the text is not a document. The text ends at its first 0 byte.
JsonDocument parseJson(std::string_view text);
void freeJson(JsonDocument& root);

// The member with exactly this key, or an empty value (type Unset).
const JsonValue& jsonMember(const JsonValue& object, std::string_view key);
// The item at `index`, or an empty value when there is none.
const JsonValue& jsonItem(const JsonValue& array, int32_t index);
// Members in table order: buckets 0 to 9, newest key first within a bucket.
void jsonMembers(const JsonValue& object,
                 const std::function<void(const std::string& key, const JsonValue& value)>& visit);
JsonType jsonKindOf(const JsonValue& value);
