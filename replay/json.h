#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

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

struct JsonValue;
struct JsonMemberNode;
struct JsonArena; // the storage of one parsed document, see json.cpp

// The items of an array, in order.
struct JsonItems {
    JsonValue* const* data = nullptr;
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    JsonValue& operator[](size_t index) const { return *data[index]; }
};

// The members of an object: ten buckets, each a chain with the newest key first.
struct JsonMemberTable {
    std::array<JsonMemberNode*, 10> buckets{};
};

// Nodes of a parsed document live in its arena and point into it: keys and
// texts are views of bytes the document owns, valid as long as it lives.
struct JsonValue {
    JsonType type = JsonType::Unset;
    int32_t integer = 0;   // integer view; for an Array the item count
    double number = 0.0;   // floating view
    std::string_view text; // a String's value, a Float's source text
    // Objects only; most nodes are scalars or array items and carry none.
    JsonMemberTable* members = nullptr;
    JsonItems items;
};

struct JsonMemberNode {
    std::string_view key;
    uint32_t hash = 0; // of the key, see json.cpp; the bucket is hash % 10
    JsonValue value;
    JsonMemberNode* next = nullptr;
};

// Owns a parsed document: its root and every node, key and text under it,
// released together. Empty when the parse failed.
class JsonDocument {
public:
    JsonDocument() = default;
    JsonDocument(std::nullptr_t) {}
    JsonDocument(JsonDocument&& other) noexcept;
    JsonDocument& operator=(JsonDocument&& other) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument();

    JsonValue* get() const { return m_root; }
    JsonValue* operator->() const { return m_root; }
    JsonValue& operator*() const { return *m_root; }
    explicit operator bool() const { return m_root != nullptr; }
    void reset();

    friend bool operator==(const JsonDocument& document, std::nullptr_t) {
        return !document.m_root;
    }
    friend bool operator!=(const JsonDocument& document, std::nullptr_t) {
        return document.m_root != nullptr;
    }

private:
    friend JsonDocument parseJson(std::string_view text);
    JsonDocument(JsonArena* arena, JsonValue* root)
        : m_arena(arena)
        , m_root(root) {}

    JsonArena* m_arena = nullptr;
    JsonValue* m_root = nullptr;
};

// Objects and arrays nested deeper than this fail the parse.
constexpr int kJsonMaxDepth = 512;

// Nothing when the text is not a document, or when its nodes would take more
// than a small multiple of the text (see json.cpp). The text ends at its
// first 0 byte.
JsonDocument parseJson(std::string_view text);
void freeJson(JsonDocument& root);

// The member with exactly this key, or an empty value (type Unset).
const JsonValue& jsonMember(const JsonValue& object, std::string_view key);
// The item at `index`, or an empty value when there is none.
const JsonValue& jsonItem(const JsonValue& array, int32_t index);
// Members in table order: buckets 0 to 9, newest key first within a bucket.
void jsonMembers(const JsonValue& object,
                 const std::function<void(std::string_view key, const JsonValue& value)>& visit);
JsonType jsonKindOf(const JsonValue& value);
