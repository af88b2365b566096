/*
 * Appends JSON text to the caller's string. Every key, scalar and opened container first calls
 * beforeValue, which writes the separator unless it is the first entry of its container or follows
 * a key.
 */
#include "replay/jsonwriter.h"

#include <charconv>

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0x0f];
            } else {
                out += c;
            }
        }
    }
}

} // namespace

JsonWriter::JsonWriter(std::string& out, Style style)
    : m_out(out)
    , m_style(style) {}

// key() already wrote any separator, so m_afterKey stops a comma between a key and its value.
void JsonWriter::beforeValue() {
    if (!m_first && !m_afterKey)
        m_out += m_style == Style::Spaced ? ", " : ",";
    m_first = false;
    m_afterKey = false;
}

void JsonWriter::beginObject() {
    beforeValue();
    m_out += '{';
    m_first = true;
}

// Clearing m_first here means the next sibling in the enclosing container gets a separator.
void JsonWriter::endObject() {
    m_out += '}';
    m_first = false;
    m_afterKey = false;
}

void JsonWriter::beginArray() {
    beforeValue();
    m_out += '[';
    m_first = true;
}

void JsonWriter::endArray() {
    m_out += ']';
    m_first = false;
    m_afterKey = false;
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    m_out += '"';
    appendEscaped(m_out, name);
    m_out += m_style == Style::Spaced ? "\": " : "\":";
    m_afterKey = true;
}

void JsonWriter::string(std::string_view text) {
    beforeValue();
    m_out += '"';
    appendEscaped(m_out, text);
    m_out += '"';
}

void JsonWriter::number(int64_t value) {
    beforeValue();
    // The longest int64, -9223372036854775808, is 20 characters, so 24 bytes always fit.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr);
}
