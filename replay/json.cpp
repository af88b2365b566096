#include "replay/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_map>

// A scan parses two documents of hundreds of nodes per replay. Allocating and
// releasing each node on the heap cost more than reading the file, so a
// parsed document takes its nodes from blocks of its own. Every node carries
// a header naming its arena (none for heap nodes); a released node goes on
// its arena's free list for reuse, and the last one frees the arena.
struct JsonArena {
    struct Block {
        Block* previous;
    };
    Block* blocks = nullptr;
    char* next = nullptr;
    size_t left = 0;
    size_t blockSize = size_t{16} << 10;
    size_t live = 0;
    void* freeSlots[3] = {nullptr, nullptr, nullptr}; // values, member nodes, tables
};

namespace {

// The header holds the arena pointer and keeps the node aligned.
constexpr size_t kSlotHeader = std::max(
    {sizeof(JsonArena*), alignof(JsonValue), alignof(JsonMemberNode), alignof(JsonMemberTable)});
constexpr size_t kMaxBlockSize = size_t{256} << 10;
enum SlotKind { ValueSlot = 0, MemberSlot = 1, TableSlot = 2 };

size_t roundToHeader(size_t size) {
    return (size + kSlotHeader - 1) / kSlotHeader * kSlotHeader;
}

JsonArena* arenaOf(void* slot) {
    JsonArena* arena = nullptr;
    std::memcpy(&arena, slot, sizeof arena);
    return arena;
}

void* nodeIn(void* slot, JsonArena* arena) {
    std::memcpy(slot, &arena, sizeof arena);
    return static_cast<char*>(slot) + kSlotHeader;
}

void* arenaAllocate(JsonArena& arena, size_t size, SlotKind kind) {
    void* slot = arena.freeSlots[kind];
    if (slot) {
        std::memcpy(&arena.freeSlots[kind], slot, sizeof(void*));
    } else {
        const size_t need = kSlotHeader + roundToHeader(size);
        if (arena.left < need) {
            const size_t blockSize = std::max(arena.blockSize, kSlotHeader + need);
            auto* block = static_cast<JsonArena::Block*>(::operator new(blockSize));
            block->previous = arena.blocks;
            arena.blocks = block;
            arena.next = reinterpret_cast<char*>(block) + kSlotHeader;
            arena.left = blockSize - kSlotHeader;
            arena.blockSize = std::min(arena.blockSize * 2, kMaxBlockSize);
        }
        slot = arena.next;
        arena.next += need;
        arena.left -= need;
    }
    ++arena.live;
    return nodeIn(slot, &arena);
}

void* heapAllocate(size_t size) {
    return nodeIn(::operator new(kSlotHeader + size), nullptr);
}

// Drops one node or the parse's own hold; the last one frees the arena.
void releaseHold(JsonArena* arena) {
    if (--arena->live != 0)
        return;
    for (JsonArena::Block* block = arena->blocks; block;) {
        JsonArena::Block* previous = block->previous;
        ::operator delete(block);
        block = previous;
    }
    delete arena;
}

void releaseNode(void* node, SlotKind kind) {
    if (!node)
        return;
    void* slot = static_cast<char*>(node) - kSlotHeader;
    JsonArena* arena = arenaOf(slot);
    if (!arena) {
        ::operator delete(slot);
        return;
    }
    std::memcpy(slot, &arena->freeSlots[kind], sizeof(void*));
    arena->freeSlots[kind] = slot;
    releaseHold(arena);
}

} // namespace

void* JsonValue::operator new(std::size_t size) {
    return heapAllocate(size);
}
void* JsonValue::operator new(std::size_t size, JsonArena& arena) {
    return arenaAllocate(arena, size, ValueSlot);
}
void JsonValue::operator delete(void* node) noexcept {
    releaseNode(node, ValueSlot);
}
void JsonValue::operator delete(void* node, JsonArena&) noexcept {
    releaseNode(node, ValueSlot);
}

void* JsonMemberNode::operator new(std::size_t size) {
    return heapAllocate(size);
}
void* JsonMemberNode::operator new(std::size_t size, JsonArena& arena) {
    return arenaAllocate(arena, size, MemberSlot);
}
void JsonMemberNode::operator delete(void* node) noexcept {
    releaseNode(node, MemberSlot);
}
void JsonMemberNode::operator delete(void* node, JsonArena&) noexcept {
    releaseNode(node, MemberSlot);
}

void* JsonMemberTable::operator new(std::size_t size) {
    return heapAllocate(size);
}
void* JsonMemberTable::operator new(std::size_t size, JsonArena& arena) {
    return arenaAllocate(arena, size, TableSlot);
}
void JsonMemberTable::operator delete(void* node) noexcept {
    releaseNode(node, TableSlot);
}
void JsonMemberTable::operator delete(void* node, JsonArena&) noexcept {
    releaseNode(node, TableSlot);
}

JsonMemberNode::~JsonMemberNode() {
    std::unique_ptr<JsonMemberNode> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

namespace {

const JsonValue& emptyValue() {
    static const JsonValue empty;
    return empty;
}

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// The first quote or backslash at or after `p`, or `end`. Eight bytes at a
// time: keys and texts are runs of plain bytes.
const char* findQuoteOrEscape(const char* p, const char* end) {
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    // Marks the 0 bytes of v; a false mark only ever follows a true one.
    auto zeroBytes = [](uint64_t v) { return (v - ones) & ~v & highs; };
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        const uint64_t marks = zeroBytes(word ^ (ones * '"')) | zeroBytes(word ^ (ones * '\\'));
        if (marks != 0) {
            // The lowest mark is a true one; bytes load little-endian.
            if (isLittleEndian())
                return p + (__builtin_ctzll(marks) >> 3);
            break;
        }
    }
    while (p != end && *p != '"' && *p != '\\')
        ++p;
    return p;
}
char lowerLatin(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bucket order is visible to callers through jsonMembers, so the hash is
// fixed: h * 65599 + c over the key's bytes as signed chars, mod 2^32.
size_t bucketOf(std::string_view key) {
    constexpr uint32_t p1 = 65599u;
    constexpr uint32_t p2 = p1 * p1;
    constexpr uint32_t p3 = p2 * p1;
    constexpr uint32_t p4 = p3 * p1;
    auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
    };
    uint32_t h = 0;
    size_t i = 0;
    // Four bytes per step keep the multiply chain short; the sum is the same.
    for (; i + 4 <= key.size(); i += 4)
        h = h * p4 + byte(i) * p3 + byte(i + 1) * p2 + byte(i + 2) * p1 + byte(i + 3);
    for (; i < key.size(); ++i)
        h = h * p1 + byte(i);
    return h % 10u;
}

bool matchesFolded(const char* p, const char* end, std::string_view word) {
    if (static_cast<size_t>(end - p) < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lowerLatin(p[i]) != word[i])
            return false;
    }
    return true;
}

// A decimal text as a double: sign, digits, point, digits, exponent; reading
// stops at the first byte that does not fit and no digits at all give 0.
double readDecimal(std::string_view text) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc())
        return value;
    if (result.ec != std::errc::result_out_of_range)
        return 0.0;
    // Out of range: decide between overflow and underflow from the decimal
    // exponent of the leading significant digit.
    const bool negative = !text.empty() && text.front() == '-';
    const char* p = first + (negative ? 1 : 0);
    int64_t magnitude = 0;
    bool significant = false;
    bool afterPoint = false;
    for (; p != last; ++p) {
        if (*p == '.') {
            if (afterPoint)
                break;
            afterPoint = true;
        } else if (isDigit(*p)) {
            if (!significant && *p != '0')
                significant = true;
            if (!afterPoint && significant)
                ++magnitude;
            if (afterPoint && !significant)
                --magnitude;
        } else {
            break;
        }
    }
    if (p != last && *p == 'e') {
        ++p;
        bool expNegative = false;
        if (p != last && (*p == '+' || *p == '-'))
            expNegative = *p++ == '-';
        int64_t exponent = 0;
        for (; p != last && isDigit(*p); ++p) {
            if (exponent < 1000000)
                exponent = exponent * 10 + (*p - '0');
        }
        magnitude += expNegative ? -exponent : exponent;
    }
    const double limit = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -limit : limit;
}

// The exponent after an "e": optional sign and digits, held far from overflow
// (beyond a few hundred the power is infinite or zero anyway).
int readExponent(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (value < 100000)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Nearest integer, ties to even; values beyond 32 bits saturate, NaN gives 0.
int32_t roundTiesToEven(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    return static_cast<int32_t>(rounded);
}

// Optional "-" and decimal digits, kept to the low 32 bits.
int32_t leadingInteger32(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    uint32_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

// Repeated keys are looked for while an object is parsed. Short objects walk
// their chains; from this many members on, a side index keeps a long object
// (or a hostile one with thousands of keys) from parsing in quadratic time.
constexpr size_t kIndexedMembers = 64;

struct MemberIndex {
    size_t count = 0;
    std::unordered_map<std::string_view, JsonMemberNode*> nodes;
};

JsonMemberNode* findMember(const JsonValue& object, std::string_view key, size_t bucket) {
    if (!object.members)
        return nullptr;
    for (JsonMemberNode* node = object.members->buckets[bucket].get(); node;
         node = node->next.get()) {
        if (node->key == key)
            return node;
    }
    return nullptr;
}

JsonValue& findOrAddMember(JsonValue& object, std::string_view key, MemberIndex& index,
                           JsonArena& arena) {
    const size_t bucket = bucketOf(key);
    JsonMemberNode* found = nullptr;
    if (index.count < kIndexedMembers) {
        found = findMember(object, key, bucket);
    } else {
        const auto at = index.nodes.find(key);
        found = at == index.nodes.end() ? nullptr : at->second;
    }
    if (found) {
        // A repeated key keeps its place in the chain; the later value
        // replaces the earlier one as a whole.
        found->value = JsonValue();
        return found->value;
    }
    if (!object.members)
        object.members.reset(new (arena) JsonMemberTable);
    std::unique_ptr<JsonMemberNode>& head = object.members->buckets[bucket];
    std::unique_ptr<JsonMemberNode> node(new (arena) JsonMemberNode(key));
    node->next = std::move(head);
    head = std::move(node);
    if (++index.count == kIndexedMembers) {
        index.nodes.reserve(kIndexedMembers * 4);
        for (const auto& chain : object.members->buckets) {
            for (JsonMemberNode* n = chain.get(); n; n = n->next.get())
                index.nodes.emplace(n->key, n);
        }
    } else if (index.count > kIndexedMembers) {
        index.nodes.emplace(head->key, head.get());
    }
    return head->value;
}

// One forward pass over the text; every parse function takes the position
// after its opening byte and returns the position after what it read, or null
// when the document fails.
struct Parser {
    const char* end = nullptr;
    JsonArena* arena = nullptr;
    int depth = 0;

    const char* skipWhitespace(const char* p) const {
        // Most positions hold no blank or a single one.
        if (p != end && static_cast<unsigned char>(*p) > ' ')
            return p;
        while (p != end && isWhitespace(*p))
            ++p;
        return p;
    }

    const char* value(JsonValue& node, const char* p) {
        switch (*p) {
        case '{':
            return object(node, p + 1);
        case '[':
            return array(node, p + 1);
        case '"': {
            node.type = JsonType::String;
            // A text without escapes is taken in one piece.
            const char* run = findQuoteOrEscape(p + 1, end);
            if (run != end && *run == '"') {
                node.text = std::string(p + 1, run);
                return run + 1;
            }
            return string(node.text, p + 1);
        }
        default:
            return scalar(node, p);
        }
    }

    // A key without escapes is read in place; `scratch` holds one with them.
    const char* key(std::string_view& key, std::string& scratch, const char* p) const {
        const char* run = findQuoteOrEscape(p, end);
        if (run != end && *run == '"') {
            key = std::string_view(p, static_cast<size_t>(run - p));
            return run + 1;
        }
        scratch.clear();
        p = string(scratch, p);
        key = scratch;
        return p;
    }

    const char* string(std::string& out, const char* p) const {
        for (;;) {
            const char* run = findQuoteOrEscape(p, end);
            out.append(p, static_cast<size_t>(run - p));
            if (run == end)
                return nullptr;
            if (*run == '"')
                return run + 1;
            p = run + 1; // the byte after the backslash
            if (p == end)
                return nullptr;
            switch (*p) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (end - (p + 1) < 4)
                    return nullptr;
                unsigned code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = hexDigit(p[i]);
                    if (digit < 0)
                        break;
                    code = code * 16u + static_cast<unsigned>(digit);
                }
                if ((code & 0xFFu) != 0)
                    out += static_cast<char>(code & 0xFFu);
                p += 4;
                break;
            }
            default:
                out += *p; // quote, backslash, "/" and any unknown escape
                break;
            }
            ++p;
        }
    }

    const char* scalar(JsonValue& node, const char* p) const {
        // The words start with letters; numbers go straight to the digits.
        const bool numeric = isDigit(*p) || *p == '-';
        if (!numeric && matchesFolded(p, end, "null")) {
            node.type = JsonType::Null;
            return p + 4;
        }
        if (!numeric && matchesFolded(p, end, "false")) {
            node.type = JsonType::False;
            return p + 5;
        }
        if (!numeric && matchesFolded(p, end, "true")) {
            node.type = JsonType::True;
            node.integer = 1;
            node.number = 1.0;
            return p + 4;
        }
        const char* start = p;
        if (p != end && *p == '-')
            ++p;
        bool point = false;
        bool exponent = false;
        while (p != end) {
            const char c = *p;
            if (isDigit(c)) {
                ++p;
            } else if (c == '.') {
                point = true;
                ++p;
            } else if (c == 'e' || c == 'E') {
                exponent = true;
                ++p;
                if (p != end && (*p == '+' || *p == '-'))
                    ++p;
            } else if (isWhitespace(c) || c == ',' || c == ']' || c == '}') {
                break;
            } else {
                return nullptr;
            }
        }
        if (p == end)
            return nullptr;

        const std::string_view source(start, static_cast<size_t>(p - start));
        if (!point && !exponent) {
            node.type = JsonType::Integer;
            node.integer = leadingInteger32(source);
            node.number = node.integer;
            return p;
        }
        node.type = JsonType::Float;
        node.text.assign(source);
        for (char& c : node.text) {
            if (c == 'E')
                c = 'e';
        }
        const std::string_view text = node.text;
        if (point) {
            node.number = readDecimal(text);
        } else {
            const size_t e = text.find('e');
            const double mantissa = readDecimal(text.substr(0, e));
            // A zero mantissa stays zero; 0 times an infinite power is no number.
            node.number = mantissa == 0.0
                              ? mantissa
                              : mantissa * std::pow(10.0, readExponent(text.substr(e + 1)));
        }
        node.integer = roundTiesToEven(node.number);
        return p;
    }

    const char* object(JsonValue& node, const char* p) {
        if (++depth > kJsonMaxDepth)
            return nullptr;
        node.type = JsonType::Object;
        p = skipWhitespace(p);
        if (p == end)
            return nullptr;
        if (*p == '}') {
            --depth;
            return p + 1;
        }
        MemberIndex index;
        std::string scratch;
        for (;;) {
            if (*p != '"')
                return nullptr;
            std::string_view key;
            p = this->key(key, scratch, p + 1);
            if (!p)
                return nullptr;
            p = skipWhitespace(p);
            if (p == end || *p != ':')
                return nullptr;
            p = skipWhitespace(p + 1);
            if (p == end)
                return nullptr;
            JsonValue& member = findOrAddMember(node, key, index, *arena);
            p = value(member, p);
            if (!p)
                return nullptr;
            p = skipWhitespace(p);
            if (p == end)
                return nullptr;
            if (*p == ',') {
                p = skipWhitespace(p + 1);
                if (p == end || *p == '}')
                    return nullptr;
            } else if (*p == '}') {
                --depth;
                return p + 1;
            }
            // Any other byte starts the next member: a missing comma is accepted.
        }
    }

    const char* array(JsonValue& node, const char* p) {
        if (++depth > kJsonMaxDepth)
            return nullptr;
        node.type = JsonType::Array;
        p = skipWhitespace(p);
        if (p == end)
            return nullptr;
        if (*p == ']') {
            --depth;
            return p + 1;
        }
        size_t slot = 0;
        for (;;) {
            // A closing brace here would be read as an empty value that
            // consumes nothing, over and over.
            if (*p == '}')
                return nullptr;
            // A value that replaces the one before it reuses its node.
            if (slot == node.items.size())
                node.items.emplace_back(new (*arena) JsonValue);
            else
                *node.items[slot] = JsonValue();
            p = value(*node.items[slot], p);
            if (!p)
                return nullptr;
            p = skipWhitespace(p);
            if (p == end)
                return nullptr;
            if (*p == ',') {
                ++slot;
                p = skipWhitespace(p + 1);
                if (p == end)
                    return nullptr;
            } else if (*p == ']') {
                node.items.resize(slot + 1);
                if (node.items.capacity() - node.items.size() > 16)
                    node.items.shrink_to_fit();
                node.integer = static_cast<int32_t>(slot + 1);
                --depth;
                return p + 1;
            }
            // Any other byte: the next value takes this slot again.
        }
    }
};

} // namespace

JsonDocument parseJson(std::string_view text) {
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return nullptr;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);

    // The parse holds the arena while it runs (a replaced value may release
    // every node made so far); afterwards it lives as long as any node of the
    // document. The root comes from the heap.
    Parser parser;
    parser.end = text.data() + text.size();
    parser.arena = new JsonArena;
    parser.arena->live = 1;
    JsonDocument root(new JsonValue);
    const char* done = nullptr;
    if (text.front() == '{')
        done = parser.object(*root, text.data() + 1);
    else if (text.front() == '[')
        done = parser.array(*root, text.data() + 1);
    if (!done)
        root.reset();
    releaseHold(parser.arena);
    return root;
}

void freeJson(JsonDocument& root) {
    root.reset();
}

const JsonValue& jsonMember(const JsonValue& object, std::string_view key) {
    const JsonMemberNode* node = findMember(object, key, bucketOf(key));
    return node ? node->value : emptyValue();
}

const JsonValue& jsonItem(const JsonValue& array, int32_t index) {
    if (array.type != JsonType::Array || index < 0 || index >= array.integer ||
        static_cast<size_t>(index) >= array.items.size() || !array.items[index])
        return emptyValue();
    return *array.items[index];
}

void jsonMembers(const JsonValue& object,
                 const std::function<void(const std::string& key, const JsonValue& value)>& visit) {
    if (!object.members)
        return;
    for (const auto& head : object.members->buckets) {
        for (const JsonMemberNode* node = head.get(); node; node = node->next.get())
            visit(node->key, node->value);
    }
}

JsonType jsonKindOf(const JsonValue& value) {
    if (value.type != JsonType::Unset)
        return value.type;
    if (value.members) {
        for (const auto& head : value.members->buckets) {
            if (head)
                return JsonType::Object;
        }
    }
    if (!value.text.empty())
        return JsonType::String;
    if (value.number != 0.0)
        return JsonType::Float;
    return JsonType::Integer;
}
