#include "replay/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

// A scan parses two documents of hundreds of nodes per replay; allocating and
// releasing each node, key and text on the heap cost more than reading the
// file. A document therefore copies its text into blocks of its own once,
// reads keys and texts as views of that copy (escapes are decoded in place:
// the decoded bytes are never longer than their source), takes every node
// from the same blocks and releases them all at once. The arena itself lives
// at the start of its first block.
struct JsonArena {
    struct Block {
        Block* previous;
    };
    Block* blocks = nullptr;
    char* next = nullptr;
    size_t left = 0;
    size_t nextBlockSize = 0;
    size_t used = 0; // bytes handed out, the copy of the text included
};

namespace {

// Every node holds pointers and doubles at most: eight bytes align them all.
constexpr size_t kAlign = 8;
static_assert(alignof(JsonValue) <= kAlign && alignof(JsonMemberNode) <= kAlign &&
                  alignof(JsonMemberTable) <= kAlign && alignof(JsonArena) <= kAlign,
              "arena slots keep every node aligned");
// Nodes are released with their blocks; none may need a destructor.
static_assert(std::is_trivially_destructible_v<JsonValue> &&
                  std::is_trivially_destructible_v<JsonMemberNode> &&
                  std::is_trivially_destructible_v<JsonMemberTable>,
              "arena nodes are never destroyed one by one");

constexpr size_t kMinBlockSize = size_t{4} << 10;
constexpr size_t kMaxBlockSize = size_t{1} << 20;
// Node bytes per text byte a replay block needs, with some room: a member of
// a dozen bytes of text takes one member node of about 90 bytes.
constexpr size_t kNodeBytesPerTextByte = 4;
// What one parse may take, text copy included: a small multiple of its text,
// and never less than the floor, which holds close to a million nodes, far
// more than any replay's blocks. A text of tiny values ("[0,0,0,...]") would
// otherwise take about 38 bytes per text byte.
constexpr size_t kBudgetPerTextByte = 11;
constexpr size_t kBudgetFloor = size_t{64} << 20;
// What a member in an object's look-up index costs besides its node.
constexpr size_t kIndexEntryBytes = 64;

size_t roundUp(size_t size) {
    return (size + kAlign - 1) / kAlign * kAlign;
}

constexpr size_t kBlockHeader = (sizeof(JsonArena::Block) + kAlign - 1) / kAlign * kAlign;

JsonArena::Block* newBlock(size_t size) {
    return static_cast<JsonArena::Block*>(::operator new(size));
}

// An arena whose first block holds the arena, `firstBytes` and some room.
JsonArena* newArena(size_t firstBytes) {
    const size_t arenaBytes = roundUp(sizeof(JsonArena));
    const size_t size = std::max(kMinBlockSize, kBlockHeader + arenaBytes + roundUp(firstBytes));
    JsonArena::Block* block = newBlock(size);
    block->previous = nullptr;
    char* base = reinterpret_cast<char*>(block) + kBlockHeader;
    auto* arena = new (base) JsonArena;
    arena->blocks = block;
    arena->next = base + arenaBytes;
    arena->left = size - kBlockHeader - arenaBytes;
    arena->nextBlockSize = std::min(std::max(kMinBlockSize, size), kMaxBlockSize);
    return arena;
}

void deleteArena(JsonArena* arena) {
    // The arena is inside its first block: take the chain before freeing.
    JsonArena::Block* block = arena->blocks;
    while (block) {
        JsonArena::Block* previous = block->previous;
        ::operator delete(block);
        block = previous;
    }
}

void* allocate(JsonArena& arena, size_t size) {
    size = roundUp(size);
    if (arena.left < size) {
        const size_t blockSize = std::max(arena.nextBlockSize, kBlockHeader + size);
        JsonArena::Block* block = newBlock(blockSize);
        block->previous = arena.blocks;
        arena.blocks = block;
        arena.next = reinterpret_cast<char*>(block) + kBlockHeader;
        arena.left = blockSize - kBlockHeader;
        arena.nextBlockSize = std::min(arena.nextBlockSize * 2, kMaxBlockSize);
    }
    void* slot = arena.next;
    arena.next += size;
    arena.left -= size;
    arena.used += size;
    return slot;
}

template <typename T> T* make(JsonArena& arena) {
    return new (allocate(arena, sizeof(T))) T();
}

} // namespace

JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : m_arena(other.m_arena)
    , m_root(other.m_root) {
    other.m_arena = nullptr;
    other.m_root = nullptr;
}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        reset();
        m_arena = other.m_arena;
        m_root = other.m_root;
        other.m_arena = nullptr;
        other.m_root = nullptr;
    }
    return *this;
}

JsonDocument::~JsonDocument() {
    reset();
}

void JsonDocument::reset() {
    if (m_arena)
        deleteArena(m_arena);
    m_arena = nullptr;
    m_root = nullptr;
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
char* findQuoteOrEscape(char* p, char* end) {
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
// fixed: h * 65599 + c over the key's bytes as signed chars, mod 2^32. The
// bucket is the hash mod 10.
uint32_t keyHash(std::string_view key) {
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
    return h;
}

constexpr uint32_t kBuckets = 10;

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

JsonMemberNode* findMember(const JsonValue& object, std::string_view key, uint32_t hash) {
    if (!object.members)
        return nullptr;
    for (JsonMemberNode* node = object.members->buckets[hash % kBuckets]; node; node = node->next) {
        if (node->hash == hash && node->key == key)
            return node;
    }
    return nullptr;
}

// One forward pass over the document's own copy of the text; every parse
// function takes the position after its opening byte and returns the
// position after what it read, or null when the document fails.
struct Parser {
    char* end = nullptr;
    JsonArena* arena = nullptr;
    int depth = 0;
    // The items of the arrays being read, innermost last.
    std::vector<JsonValue*> items;
    size_t budget = 0;     // see kBudgetPerTextByte
    size_t indexBytes = 0; // held by the look-up indexes of large objects

    // Checked once per value read: a document that needs more fails.
    bool overBudget() const {
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the bytes of an array of pointers.
        return arena->used + items.capacity() * sizeof(JsonValue*) + indexBytes > budget;
    }

    char* skipWhitespace(char* p) const {
        // Most positions hold no blank or a single space.
        if (p != end && *p == ' ')
            ++p;
        if (p != end && static_cast<unsigned char>(*p) > ' ')
            return p;
        while (p != end && isWhitespace(*p))
            ++p;
        return p;
    }

    char* value(JsonValue& node, char* p) {
        switch (*p) {
        case '{':
            return object(node, p + 1);
        case '[':
            return array(node, p + 1);
        case '"':
            node.type = JsonType::String;
            return string(node.text, p + 1);
        default:
            return scalar(node, p);
        }
    }

    // The text up to the closing quote, escapes decoded where they stand.
    char* string(std::string_view& out, char* p) const {
        char* run = findQuoteOrEscape(p, end);
        if (run == end)
            return nullptr;
        if (*run == '"') {
            // Most texts have no escapes and are taken as they are.
            out = std::string_view(p, static_cast<size_t>(run - p));
            return run + 1;
        }
        char* const start = p;
        char* write = run;
        p = run;
        for (;;) {
            ++p; // the byte after the backslash
            if (p == end)
                return nullptr;
            switch (*p) {
            case 'b':
                *write++ = '\b';
                break;
            case 'f':
                *write++ = '\f';
                break;
            case 'n':
                *write++ = '\n';
                break;
            case 'r':
                *write++ = '\r';
                break;
            case 't':
                *write++ = '\t';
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
                    *write++ = static_cast<char>(code & 0xFFu);
                p += 4;
                break;
            }
            default:
                *write++ = *p; // quote, backslash, "/" and any unknown escape
                break;
            }
            ++p;
            // Every escape is at least one byte longer than what it gives,
            // so the bytes written never reach the ones still to be read.
            run = findQuoteOrEscape(p, end);
            std::memmove(write, p, static_cast<size_t>(run - p));
            write += run - p;
            if (run == end)
                return nullptr;
            if (*run == '"') {
                out = std::string_view(start, static_cast<size_t>(write - start));
                return run + 1;
            }
            p = run;
        }
    }

    char* scalar(JsonValue& node, char* p) const {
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
        char* const start = p;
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
                *p++ = 'e'; // a Float's text spells its exponent with a small e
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
        node.text = source;
        if (point) {
            node.number = readDecimal(source);
        } else {
            const size_t e = source.find('e');
            const double mantissa = readDecimal(source.substr(0, e));
            // A zero mantissa stays zero; 0 times an infinite power is no number.
            node.number = mantissa == 0.0
                              ? mantissa
                              : mantissa * std::pow(10.0, readExponent(source.substr(e + 1)));
        }
        node.integer = roundTiesToEven(node.number);
        return p;
    }

    JsonValue& findOrAddMember(JsonValue& object, std::string_view key, uint32_t hash,
                               MemberIndex& index) {
        JsonMemberNode* found = nullptr;
        if (index.count < kIndexedMembers) {
            found = findMember(object, key, hash);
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
            object.members = make<JsonMemberTable>(*arena);
        JsonMemberNode*& head = object.members->buckets[hash % kBuckets];
        // Filled field by field: zeroing the whole node first cost more than
        // the rest of its setup.
        auto* node = static_cast<JsonMemberNode*>(allocate(*arena, sizeof(JsonMemberNode)));
        new (node) JsonMemberNode{key, hash, JsonValue{}, head};
        head = node;
        if (++index.count == kIndexedMembers) {
            index.nodes.reserve(kIndexedMembers * 4);
            for (JsonMemberNode* chain : object.members->buckets) {
                for (JsonMemberNode* n = chain; n; n = n->next)
                    index.nodes.emplace(n->key, n);
            }
            indexBytes += kIndexedMembers * kIndexEntryBytes;
        } else if (index.count > kIndexedMembers) {
            index.nodes.emplace(node->key, node);
            indexBytes += kIndexEntryBytes;
        }
        return node->value;
    }

    char* object(JsonValue& node, char* p) {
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
        for (;;) {
            if (*p != '"')
                return nullptr;
            std::string_view key;
            p = string(key, p + 1);
            if (!p)
                return nullptr;
            const uint32_t hash = keyHash(key);
            p = skipWhitespace(p);
            if (p == end || *p != ':')
                return nullptr;
            p = skipWhitespace(p + 1);
            if (p == end)
                return nullptr;
            JsonValue& member = findOrAddMember(node, key, hash, index);
            p = value(member, p);
            if (!p || overBudget())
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

    char* array(JsonValue& node, char* p) {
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
        // This array's items sit on the stack from `base` until it closes.
        const size_t base = items.size();
        size_t slot = 0;
        for (;;) {
            // A closing brace here would be read as an empty value that
            // consumes nothing, over and over.
            if (*p == '}')
                return nullptr;
            // A value that replaces the one before it reuses its node.
            JsonValue* item = nullptr;
            if (base + slot == items.size()) {
                item = make<JsonValue>(*arena);
                items.push_back(item);
            } else {
                item = items[base + slot];
                *item = JsonValue();
            }
            p = value(*item, p);
            if (!p || overBudget())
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
                const size_t count = slot + 1;
                auto** list =
                    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers.
                    static_cast<JsonValue**>(allocate(*arena, count * sizeof(JsonValue*)));
                std::copy(items.begin() + static_cast<std::ptrdiff_t>(base), items.end(), list);
                items.resize(base);
                node.items = JsonItems{list, count};
                node.integer = static_cast<int32_t>(count);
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
    if (text.front() != '{' && text.front() != '[')
        return nullptr;

    // The parse reads (and decodes in place) the document's own copy.
    JsonArena* arena = newArena(text.size() * (1 + kNodeBytesPerTextByte) + 2 * sizeof(JsonValue));
    auto* copy = static_cast<char*>(allocate(*arena, text.size()));
    std::memcpy(copy, text.data(), text.size());
    JsonValue* root = make<JsonValue>(*arena);

    Parser parser;
    parser.end = copy + text.size();
    parser.arena = arena;
    parser.budget = std::max(kBudgetFloor, text.size() * kBudgetPerTextByte);
    const char* done =
        copy[0] == '{' ? parser.object(*root, copy + 1) : parser.array(*root, copy + 1);
    if (!done) {
        deleteArena(arena);
        return nullptr;
    }
    return JsonDocument(arena, root);
}

void freeJson(JsonDocument& root) {
    root.reset();
}

const JsonValue& jsonMember(const JsonValue& object, std::string_view key) {
    const JsonMemberNode* node = findMember(object, key, keyHash(key));
    return node ? node->value : emptyValue();
}

const JsonValue& jsonItem(const JsonValue& array, int32_t index) {
    if (array.type != JsonType::Array || index < 0 || index >= array.integer ||
        static_cast<size_t>(index) >= array.items.size())
        return emptyValue();
    return array.items[static_cast<size_t>(index)];
}

void jsonMembers(const JsonValue& object,
                 const std::function<void(std::string_view key, const JsonValue& value)>& visit) {
    if (!object.members)
        return;
    for (const JsonMemberNode* head : object.members->buckets) {
        for (const JsonMemberNode* node = head; node; node = node->next)
            visit(node->key, node->value);
    }
}

JsonType jsonKindOf(const JsonValue& value) {
    if (value.type != JsonType::Unset)
        return value.type;
    if (value.members) {
        for (const JsonMemberNode* head : value.members->buckets) {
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
