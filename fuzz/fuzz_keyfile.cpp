// Key files come from the user's folder and from language files passed
// around by hand; parsing, look-ups and rewriting must hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/keyfile.h"

namespace {

bool sameLines(const KeyFile& a, const KeyFile& b) {
    if (a.hasBom != b.hasBom || a.lines.size() != b.lines.size())
        return false;
    for (size_t i = 0; i < a.lines.size(); ++i) {
        const KeyFileLine x = a.lines[i];
        const KeyFileLine y = b.lines[i];
        if (x.kind != y.kind || x.name != y.name || x.value != y.value || x.bare != y.bare)
            return false;
    }
    return true;
}

KeyFile reparsed(const KeyFile& file) {
    KeyFile again;
    keyFileParse(again, keyFileSerialize(file));
    return again;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

void exercise(std::string_view bytes, std::string_view group, std::string_view key,
              std::string_view value) {
    KeyFile file;
    keyFileParse(file, bytes);

    // Look up every name the file holds, as a group and as a key of the
    // section it stands in; the index finds what the walk of the lines finds.
    const KeyFileIndex index = keyFileIndex(file);
    std::string section;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeyFileLine line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Group)
            section = line.name;
        check(keyFileLookup(file, index, section, line.name, "-") ==
              keyFileLookup(file, section, line.name, "-"));
        keyFileSelectGroup(file, line.name);
        keyFileReadText(file, line.name, "-");
        keyFileReadInteger(file, line.name, -1);
    }

    // Once written, a file reads back as it was held; a file with the byte
    // order mark may first lose characters Windows-1251 cannot hold.
    const std::string serialized = keyFileSerialize(file);
    if (file.hasBom) {
        const KeyFile once = reparsed(file);
        check(sameLines(once, reparsed(once)));
    } else if (serialized.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        check(sameLines(file, reparsed(file)));
    }

    keyFileSelectGroup(file, group);
    keyFileWriteText(file, key, value);
    if (!file.written)
        return;
    std::string expected(value);
    for (char& c : expected) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    check(keyFileReadText(file, key, "-") == trimmed(expected));
    if (!file.hasBom && keyFileSerialize(file).compare(0, 3, "\xEF\xBB\xBF") != 0) {
        const KeyFile again = reparsed(file);
        check(keyFileLookup(again, group, key, "-") == trimmed(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The last bytes choose a group, a key and a value to write: "\0"-separated.
    std::string_view rest = input;
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const size_t cut = rest.rfind('\0');
        if (cut == std::string_view::npos)
            break;
        part = rest.substr(cut + 1);
        rest = rest.substr(0, cut);
    }
    exercise(rest, parts[2], parts[1], parts[0]);
    exercise("\xEF\xBB\xBF" + std::string(rest), parts[2], parts[1], parts[0]);
    return 0;
}
