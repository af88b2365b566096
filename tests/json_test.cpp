/*
 * Checks parseJson, its lookup helpers, and JsonWriter, mostly through tables pairing an input
 * with its expected outcome. parseJson returns a JsonDocument that is null on failure and
 * otherwise owns the root JsonValue. Values are read through jsonMember, jsonItem and jsonMembers,
 * which return an Unset value instead of failing when a key, index or type does not fit, so
 * lookups can be chained. The tables pin down the lenient parsing rules and the integer, number
 * and text views a scalar exposes. Later tests cover depth and size limits, texts that outlive the
 * parsed source, and writer output that reads back.
 */
#include "replay/json.h"
#include "replay/jsonwriter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using std::string_literals::operator""s;

// Wraps a value text as the member "v" of an object and returns the document.
JsonDocument parseMember(const std::string& valueText) {
    // A bare scalar is refused as a root (the "1" case below), so scalars are tested as the value
    // of a member.
    return parseJson("{\"v\": " + valueText + "}");
}

// Builds depth opening brackets followed by as many closing ones; kJsonMaxDepth levels parse, and
// one more is refused.
std::string nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

struct DocumentCase {
    std::string text;
    bool parses;
};

TEST(JsonDocuments, ParseOrFail) {
    // Only spaces may come before the root; a leading tab or newline fails, while any whitespace
    // is fine inside and after. Bytes after a complete root are ignored, even a 0 byte. Arrays
    // accept missing, trailing or lone commas. Objects accept a missing comma between members but
    // refuse a trailing one.
    const std::vector<DocumentCase> cases = {
        {"{}", true},
        {"{ \t\r\n }", true},
        {"[]", true},
        {"[ \n ]", true},
        {"   {\"a\":1}   ", true},
        {"\t{}", false},
        {"\n{}", false},
        {"{}\t", true},
        {"", false},
        {"    ", false},
        {"1", false},
        {"\"a\"", false},
        {"{\"a\":1} trailing \x01 bytes ]]", true},
        {"{\"a\":1", false},
        {"{\"a\":1 ", false},
        {"{\"a\":", false},
        {"{", false},
        {"[1,2", false},
        {"{\"a\":1,}", false},
        {"{\"a\":1, }", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":\"abc}", false},
        {"{\"a\":\"\\u41", false},
        {"{\"a\":\"\\u41\"}", false}, // the escape takes 4 bytes: the quote and brace
        {"{\"a\":\"\\", false},
        {"{\"a\":NaN}", false},
        {"{\"a\":Infinity}", false},
        {"{\"a\":+1}", false},
        {"{\"a\":1x}", false},
        {"{\"a\":nullx}", false},
        {"{\"a\":1 ]", false},
        {"{\"a\":1 \"b\":2}", true},
        {"[1 2]", true},
        {"[1,]", true},
        {"[,]", true},
        {"{\"a\":1}\0garbage"s, true},
        {"{\"a\":\0 1}"s, false},
        // These would loop for ever if a closing brace were read as an
        // empty value in an array.
        {"[1,}", false},
        {"[}", false},
        {"[1 }]", false},
        {nested(kJsonMaxDepth), true},
        {nested(kJsonMaxDepth + 1), false},
        {std::string(100000, '{'), false},
    };
    for (const DocumentCase& c : cases) {
        JsonDocument root = parseJson(c.text);
        // Only the first 60 bytes are printed, because the last case is 100000 bytes long.
        EXPECT_EQ(root != nullptr, c.parses) << "text: " << c.text.substr(0, 60);
    }
}

TEST(JsonDocuments, EmptyContainers) {
    JsonDocument object = parseJson("{  }");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->type, JsonType::Object);
    int count = 0;
    jsonMembers(*object, [&](std::string_view, const JsonValue&) { ++count; });
    EXPECT_EQ(count, 0);

    JsonDocument array = parseJson("[\r\n]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->type, JsonType::Array);
    // For an array, the integer field holds the item count; here it is 0, and item 0 reads as
    // Unset.
    EXPECT_EQ(array->integer, 0);
    EXPECT_EQ(jsonItem(*array, 0).type, JsonType::Unset);
}

// One row per scalar: the type it parses to and the integer, number and text views it must expose.
struct ScalarCase {
    std::string source;
    JsonType type;
    int32_t integer;
    double number;
    std::string text;
};

TEST(JsonScalars, Views) {
    const int32_t maxInt = std::numeric_limits<int32_t>::max();
    const int32_t minInt = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    // Integers wrap modulo 2^32: 4294967297 gives 1, and -2147483649 gives the int32 maximum, with
    // the number view following the wrapped value. A float's integer view rounds half to even (2.5
    // gives 2, 3.5 gives 4) and is clamped to the int32 range. A float's text keeps the source but
    // with a lowercase e. Integers carry no text. An empty value or a lone "-" reads as the
    // integer 0. The keywords null, true and false match without regard to case.
    const std::vector<ScalarCase> cases = {
        {"-12", JsonType::Integer, -12, -12.0, ""},
        {"0", JsonType::Integer, 0, 0.0, ""},
        {"4294967297", JsonType::Integer, 1, 1.0, ""},
        {"-2147483649", JsonType::Integer, maxInt, 2147483647.0, ""},
        {"-", JsonType::Integer, 0, 0.0, ""},
        {"", JsonType::Integer, 0, 0.0, ""},
        {"2.5", JsonType::Float, 2, 2.5, "2.5"},
        {"3.5", JsonType::Float, 4, 3.5, "3.5"},
        {"-2.5", JsonType::Float, -2, -2.5, "-2.5"},
        {"-3.5", JsonType::Float, -4, -3.5, "-3.5"},
        {"0.5", JsonType::Float, 0, 0.5, "0.5"},
        {"2.6", JsonType::Float, 3, 2.6, "2.6"},
        {".5", JsonType::Float, 0, 0.5, ".5"},
        {"1.", JsonType::Float, 1, 1.0, "1."},
        {"1E3", JsonType::Float, 1000, 1000.0, "1e3"},
        {"1e-2", JsonType::Float, 0, 0.01, "1e-2"},
        {"2.5E+2", JsonType::Float, 250, 250.0, "2.5e+2"},
        {"1.2.3", JsonType::Float, 1, 1.2, "1.2.3"},
        {"5e", JsonType::Float, 5, 5.0, "5e"},
        {"1e10", JsonType::Float, maxInt, 1e10, "1e10"},
        {"-1e10", JsonType::Float, minInt, -1e10, "-1e10"},
        {"1e400", JsonType::Float, maxInt, inf, "1e400"},
        {"1.0e400", JsonType::Float, maxInt, inf, "1.0e400"},
        {"-1.0e400", JsonType::Float, minInt, -inf, "-1.0e400"},
        {"1.0e-400", JsonType::Float, 0, 0.0, "1.0e-400"},
        {"0e400", JsonType::Float, 0, 0.0, "0e400"},
        {"1e99999999999", JsonType::Float, maxInt, inf, "1e99999999999"},
        {"null", JsonType::Null, 0, 0.0, ""},
        {"NULL", JsonType::Null, 0, 0.0, ""},
        {"TRUE", JsonType::True, 1, 1.0, ""},
        {"true", JsonType::True, 1, 1.0, ""},
        {"False", JsonType::False, 0, 0.0, ""},
        {"\"x\"", JsonType::String, 0, 0.0, "x"},
    };
    for (const ScalarCase& c : cases) {
        JsonDocument root = parseMember(c.source);
        ASSERT_TRUE(root) << c.source;
        const JsonValue& v = jsonMember(*root, "v");
        EXPECT_EQ(v.type, c.type) << c.source;
        EXPECT_EQ(v.integer, c.integer) << c.source;
        EXPECT_EQ(v.number, c.number) << c.source;
        EXPECT_EQ(v.text, c.text) << c.source;
    }
}

TEST(JsonStrings, Escapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\u0041", "A"},
        {"\\u0141", "A"}, // low 8 bits only
        {"\\u00e9", "\xe9"},
        {"\\u0000x", "x"}, // a 0 byte adds nothing
        {"\\u4zzz", "\x04"},
        {"\\uzzzz", ""},
        {"\\q", "q"},
        {"\\\"\\\\\\/", "\"\\/"},
        {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
        {"\x01\x7f\xe9\xff", "\x01\x7f\xe9\xff"},
        {"a\nb", "a\nb"},
    };
    for (const auto& [source, decoded] : cases) {
        JsonDocument root = parseMember("\"" + source + "\"");
        ASSERT_TRUE(root) << source;
        EXPECT_EQ(jsonMember(*root, "v").text, decoded) << source;
        EXPECT_EQ(jsonMember(*root, "v").type, JsonType::String);
    }
}

TEST(JsonArrays, ItemsAndLenientCommas) {
    JsonDocument trailing = parseJson("[1,]");
    ASSERT_TRUE(trailing);
    // "[1,]" has two items; the empty slot after the trailing comma becomes the integer 0.
    ASSERT_EQ(trailing->integer, 2);
    EXPECT_EQ(jsonItem(*trailing, 0).integer, 1);
    EXPECT_EQ(jsonItem(*trailing, 1).type, JsonType::Integer);
    EXPECT_EQ(jsonItem(*trailing, 1).integer, 0);

    JsonDocument replaced = parseJson("[1 \"two\"]");
    ASSERT_TRUE(replaced);
    // Without a comma, the next value overwrites the current slot instead of adding an item, so
    // only "two" remains.
    ASSERT_EQ(replaced->integer, 1);
    EXPECT_EQ(jsonItem(*replaced, 0).type, JsonType::String);
    EXPECT_EQ(jsonItem(*replaced, 0).text, "two");

    JsonDocument mixed = parseJson("[[1,2],{\"a\":3},\"s\",null, 4.5]");
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->integer, 5);
    EXPECT_EQ(jsonItem(*mixed, 0).type, JsonType::Array);
    EXPECT_EQ(jsonItem(jsonItem(*mixed, 0), 1).integer, 2);
    EXPECT_EQ(jsonMember(jsonItem(*mixed, 1), "a").integer, 3);
    EXPECT_EQ(jsonItem(*mixed, 2).text, "s");
    EXPECT_EQ(jsonItem(*mixed, 3).type, JsonType::Null);
    // Item 4 is 4.5, whose integer view rounds half to even and gives 4.
    EXPECT_EQ(jsonItem(*mixed, 4).integer, 4);

    // Out of range, negative, or not an array: the empty value.
    for (int32_t index : {5, -1, std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(jsonItem(*mixed, index).type, JsonType::Unset) << index;
    // An index into an object, or into the Unset value returned for item 9, is also Unset.
    EXPECT_EQ(jsonItem(jsonItem(*mixed, 1), 0).type, JsonType::Unset);
    EXPECT_EQ(jsonItem(jsonItem(*mixed, 9), 0).type, JsonType::Unset);
    // A member lookup on an array or a scalar item is empty as well.
    EXPECT_EQ(jsonMember(jsonItem(*mixed, 0), "a").type, JsonType::Unset);
    EXPECT_EQ(jsonMember(jsonItem(*mixed, 4), "a").type, JsonType::Unset);
}

TEST(JsonObjects, LookupsAndRepeatedKeys) {
    // The missing comma after "x" is accepted, and the empty value after "gap" becomes the integer
    // 0.
    JsonDocument root = parseJson("{\"name\": \"x\" \"n\": {\"deep\": 7}, \"gap\": }");
    ASSERT_TRUE(root);
    EXPECT_EQ(jsonMember(*root, "name").text, "x");
    EXPECT_EQ(jsonMember(jsonMember(*root, "n"), "deep").integer, 7);
    EXPECT_EQ(jsonMember(*root, "gap").type, JsonType::Integer);

    const JsonValue& absent = jsonMember(*root, "Name"); // case matters
    EXPECT_EQ(absent.type, JsonType::Unset);
    const JsonValue& deeper = jsonMember(jsonMember(absent, "a"), "b");
    EXPECT_EQ(deeper.type, JsonType::Unset);
    EXPECT_EQ(deeper.integer, 0);
    EXPECT_EQ(deeper.number, 0.0);
    EXPECT_EQ(deeper.text, "");
    EXPECT_EQ(jsonItem(deeper, 0).type, JsonType::Unset);

    // A repeated key keeps one member, which holds the later value whole.
    JsonDocument repeated = parseJson("{\"k\": {\"a\": 1}, \"z\": 0, \"k\": [5]}");
    ASSERT_TRUE(repeated);
    std::vector<std::string> keys;
    jsonMembers(*repeated, [&](std::string_view key, const JsonValue&) { keys.emplace_back(key); });
    EXPECT_EQ(keys.size(), 2u);
    const JsonValue& k = jsonMember(*repeated, "k");
    EXPECT_EQ(k.type, JsonType::Array);
    EXPECT_EQ(k.integer, 1);
    EXPECT_EQ(jsonMember(k, "a").type, JsonType::Unset);
}

TEST(JsonObjects, EnumerationFollowsTheBuckets) {
    // Buckets: d 0, "\xe9\xe9a" 1 (bytes taken as signed), damageDealt 3,
    // "\xff\xfe" 5, a and k 7 (newest first), b 8.
    JsonDocument root = parseJson("{\"a\":1,\"b\":2,\"k\":3,\"d\":4,\"\xe9\xe9\x61\":5,"
                                  "\"damageDealt\":6,\"\xff\xfe\":7, \"a\": 8}");
    ASSERT_TRUE(root);
    std::vector<std::string> keys;
    std::vector<int32_t> values;
    // Members are visited bucket by bucket, newest first within a bucket. The second "a" replaces
    // the value of the first in place, so it keeps its position behind the newer "k" and carries
    // 8.
    jsonMembers(*root, [&](std::string_view key, const JsonValue& value) {
        keys.emplace_back(key);
        values.push_back(value.integer);
    });
    const std::vector<std::string> expected = {
        "d", "\xe9\xe9\x61", "damageDealt", "\xff\xfe", "k", "a", "b"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(values, (std::vector<int32_t>{4, 5, 6, 7, 3, 8, 2}));
}

TEST(JsonObjects, ManyKeysInOneDocument) {
    // Long bucket chains are created and released without deep recursion.
    std::string text = "{";
    // With the closing member, this makes 300001 members in one object.
    const int count = 300000;
    for (int i = 0; i < count; ++i)
        text += "\"" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"last\":1}";
    JsonDocument root = parseJson(text);
    ASSERT_TRUE(root);
    EXPECT_EQ(jsonMember(*root, "123456").integer, 123456);
    // freeJson takes the document by reference and leaves it null afterwards.
    freeJson(root);
    EXPECT_FALSE(root);
}

TEST(JsonObjects, DocumentsOwnTheirTexts) {
    // Keys and texts are views into the document, not into the parsed text:
    // they stay valid after the source is gone, and a moved document keeps them.
    std::string source = "{\"name\": \"a long text that is not kept inline\", "
                         "\"esc\\u0041ped\": \"x\\ty\", \"f\": 1.5E2, \"list\": [\"p\", [\"q\"]]}";
    JsonDocument root = parseJson(source);
    // Overwriting every byte of the source ensures that any text still pointing into it would read
    // as '#' and fail the checks below.
    source.assign(source.size(), '#');
    ASSERT_TRUE(root);
    JsonDocument moved = std::move(root);
    EXPECT_FALSE(root); // NOLINT(bugprone-use-after-move): the moved-from state is checked
    ASSERT_TRUE(moved);
    EXPECT_EQ(jsonMember(*moved, "name").text, "a long text that is not kept inline");
    EXPECT_EQ(jsonMember(*moved, "escAped").text, "x\ty");
    // The text of a float is stored with a lowercase e, so the source spelling 1.5E2 reads back as
    // 1.5e2.
    EXPECT_EQ(jsonMember(*moved, "f").text, "1.5e2");
    EXPECT_EQ(jsonItem(jsonMember(*moved, "list"), 0).text, "p");
    EXPECT_EQ(jsonItem(jsonItem(jsonMember(*moved, "list"), 1), 0).text, "q");
    std::vector<std::string> keys;
    jsonMembers(*moved, [&](std::string_view key, const JsonValue&) { keys.emplace_back(key); });
    EXPECT_EQ(keys.size(), 4u);
    for (const std::string& key : keys)
        EXPECT_NE(jsonMember(*moved, key).type, JsonType::Unset) << key;

    // Assigning over a document releases the old one; reset leaves it empty.
    moved = parseJson("[3]");
    ASSERT_TRUE(moved);
    EXPECT_EQ(jsonItem(*moved, 0).integer, 3);
    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_TRUE(moved == nullptr);

    // A slot written again and again holds the last value only.
    std::string text = "[";
    // All 100000 values lack a separating comma, so each one rewrites slot 0. Only the final 7
    // remains, and the count stays 1.
    for (int i = 0; i < 100000; ++i)
        text += "[1] ";
    JsonDocument replaced = parseJson(text + "7]");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->integer, 1);
    EXPECT_EQ(jsonItem(*replaced, 0).integer, 7);
}

// Text of `size` bytes: one array of one-digit numbers, or one object of
// short members, the most nodes a text of that size can hold.
std::string numberArray(size_t size) {
    std::string text = "[";
    while (text.size() + 2 < size)
        text += "0,";
    return text + "0]";
}

std::string shortMembers(size_t size) {
    std::string text = "{";
    // Stops while 16 bytes of room remain, enough for the next member and the closing "z" member,
    // so the text never exceeds `size`.
    for (size_t n = 0; text.size() + 16 < size; ++n)
        text += "\"" + std::to_string(n) + "\":0,";
    return text + "\"z\":0}";
}

TEST(JsonDocuments, NodesStayWithinASmallMultipleOfTheText) {
    // A block of 16 MiB, the most a replay may hold, would take 38 times its
    // size as nodes; it is refused rather than read.
    EXPECT_EQ(parseJson(numberArray(size_t{16} << 20)), nullptr);
    EXPECT_EQ(parseJson(shortMembers(size_t{16} << 20)), nullptr);
    // Documents of a replay's size read as always, however dense.
    const JsonDocument array = parseJson(numberArray(size_t{1} << 20));
    ASSERT_NE(array, nullptr);
    // A 1 MiB text holds about 1048576 / 2, or roughly 524000, items, so more than 500000 proves
    // the dense document was read whole.
    EXPECT_GT(array->items.size(), size_t{500000});
    const JsonDocument members = parseJson(shortMembers(size_t{1} << 20));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(jsonMember(*members, "z").type, JsonType::Integer);
}

TEST(JsonKind, OfUnsetNodes) {
    // jsonKindOf gives a node with no type set a kind from its contents. It is Integer by default
    // and Float once number is nonzero. A non-empty text outranks the number and gives String. A
    // member table counts as Object only when one of its buckets is non-null. A type set
    // explicitly outranks all of these.
    JsonValue node;
    EXPECT_EQ(jsonKindOf(node), JsonType::Integer);
    node.number = 0.5;
    EXPECT_EQ(jsonKindOf(node), JsonType::Float);
    node.text = "t";
    EXPECT_EQ(jsonKindOf(node), JsonType::String);
    JsonMemberTable table;
    node.members = &table;
    EXPECT_EQ(jsonKindOf(node), JsonType::String); // a table without members
    JsonMemberNode member;
    table.buckets[4] = &member;
    EXPECT_EQ(jsonKindOf(node), JsonType::Object);
    node.type = JsonType::Null;
    EXPECT_EQ(jsonKindOf(node), JsonType::Null);
}

TEST(JsonWriter, SeparatesMembersAndItemsInBothStyles) {
    const std::pair<JsonWriter::Style, std::string> cases[] = {
        {JsonWriter::Style::Compact,
         R"(request={"a":"x","list":[1,-2,{},{"n":3}],"o":{"e":"","m":[]},"z":0})"},
        {JsonWriter::Style::Spaced,
         R"(request={"a": "x", "list": [1, -2, {}, {"n": 3}], "o": {"e": "", "m": []}, "z": 0})"},
    };
    for (const auto& [style, expected] : cases) {
        // The writer appends to the string, so the prefix stays in front, and substr(8) below cuts
        // it off before parsing.
        std::string out = "request="; // the writer appends
        JsonWriter json(out, style);
        // Commas between members and items are inserted by the writer itself. The Spaced style
        // also adds a space after each colon and comma.
        json.beginObject();
        json.member("a", "x");
        json.key("list");
        json.beginArray();
        json.number(1);
        json.number(-2);
        json.beginObject();
        json.endObject();
        json.beginObject();
        json.member("n", 3);
        json.endObject();
        json.endArray();
        json.key("o");
        json.beginObject();
        json.member("e", "");
        json.key("m");
        json.beginArray();
        json.endArray();
        json.endObject();
        json.member("z", 0);
        json.endObject();
        EXPECT_EQ(out, expected);
        const JsonDocument root = parseJson(out.substr(8));
        ASSERT_TRUE(root) << out;
        EXPECT_EQ(jsonItem(jsonMember(*root, "list"), 3).type, JsonType::Object);
        EXPECT_EQ(jsonMember(*root, "z").type, JsonType::Integer);
    }
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlBytes) {
    std::string out;
    JsonWriter(out).string("a\"b\\c\x01\x1f\t\n\r\b\f\0\x7f\xe9"s);
    EXPECT_EQ(out, R"("a\"b\\c\u0001\u001f\t\n\r\b\f\u0000)"
                   "\x7f\xe9\"");

    // Every byte but 0 (which the reader drops) reads back as itself, in a
    // key as in a value.
    std::string all;
    // All 255 non-zero byte values are used as one key and as its value, and both must read back
    // unchanged.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    std::string document;
    JsonWriter json(document);
    json.beginObject();
    json.member(all, all);
    json.endObject();
    const JsonDocument root = parseJson(document);
    ASSERT_TRUE(root) << document;
    EXPECT_EQ(jsonMember(*root, all).text, all);
}

} // namespace
