#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A small JSON writer beside the reader (replay/json.h): appends a document to
// a text, putting the separator before every member and item but the first of
// its object or array. The caller keeps the nesting right.
class JsonWriter {
public:
    // Compact: {"a":1,"b":[1,2]}; Spaced: {"a": 1, "b": [1, 2]}.
    enum class Style { Compact, Spaced };

    explicit JsonWriter(std::string& out, Style style = Style::Compact);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member's key; its value follows.
    void key(std::string_view name);
    // Texts are bytes, as in the reader: quote, backslash and control bytes
    // are escaped, every other byte goes as it is.
    void string(std::string_view text);
    void number(int64_t value);

    void member(std::string_view name, std::string_view text) {
        key(name);
        string(text);
    }
    void member(std::string_view name, int64_t value) {
        key(name);
        number(value);
    }

private:
    void beforeValue();

    std::string& m_out;
    Style m_style;
    bool m_first = true; // nothing written yet in the open object or array
    bool m_afterKey = false;
};
