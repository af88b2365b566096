#include "base/keyfile.h"

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "base/charset.h"
#include "base/paths.h"
#include "base/textutil.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Settings.ini holds the upload password.
constexpr unsigned kNewFileMode = 0600;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithFolded(a, b);
}

std::string asProgramText(const KeyFile& file, std::string_view bytes) {
    return file.hasBom ? utf8ToCp1251(bytes) : std::string(bytes);
}

std::string asFileBytes(const KeyFile& file, std::string_view text) {
    return file.hasBom ? cp1251ToUtf8(text) : std::string(text);
}

// What a line says in its own bytes; `bytes` is not blank.
KeyFileLine cutLine(std::string_view bytes) {
    KeyFileLine cut;
    std::string_view line = trimLeft(bytes);
    if (!line.empty() && line.front() == '[') {
        cut.kind = KeyFileLine::Kind::Group;
        line.remove_prefix(1);
        cut.name = line.substr(0, line.find(']'));
    } else if (!line.empty() && line.front() == ';') {
        cut.kind = KeyFileLine::Kind::Comment;
        line.remove_prefix(1);
        if (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        cut.name = line;
    } else {
        const size_t eq = line.find('=');
        cut.name = trimRight(line.substr(0, eq));
        if (eq == std::string_view::npos)
            cut.bare = true; // read as a key with an empty value
        else
            cut.value = trimLeft(line.substr(eq + 1));
    }
    return cut;
}

constexpr size_t kNone = SIZE_MAX;

// Whether line i is a header, told by its first byte without cutting the
// line up: a file may hold a million keys.
bool isHeader(const KeyFile& file, size_t i) {
    const std::string_view bytes = trimLeft(file.lines.bytes(i));
    return !bytes.empty() && bytes.front() == '[';
}

// Index of the first header of `group`, or lines.size().
size_t findGroup(const KeyFile& file, std::string_view group) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (isHeader(file, i) && equalsFolded(file.lines[i].name, group))
            return i;
    }
    return file.lines.size();
}

// Index of the first line of `key` in the first section of `group`, or kNone.
size_t findKey(const KeyFile& file, std::string_view group, std::string_view key) {
    for (size_t i = findGroup(file, group) + 1; i < file.lines.size(); ++i) {
        const KeyFileLine line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Group)
            break;
        if (line.kind == KeyFileLine::Kind::Key && equalsFolded(line.name, key))
            return i;
    }
    return kNone;
}

// Names that would read back as something else once written are refused:
// a key with "=", line breaks or surrounding blanks, or one that would start a
// header or a comment; a group name with "]" or line breaks.
bool isStorableKey(std::string_view key) {
    return !key.empty() && key.find_first_of("=\r\n") == std::string_view::npos &&
           !isBlank(key.front()) && !isBlank(key.back()) && key.front() != '[' &&
           key.front() != ';';
}

bool isStorableGroup(std::string_view group) {
    return group.find_first_of("]\r\n") == std::string_view::npos;
}

} // namespace

KeyFileLine KeyFileLines::operator[](size_t i) const {
    const Line& line = m_lines[i];
    KeyFileLine said = cutLine(view(line.bytes));
    if (line.texts != kNoTexts) {
        said.name = view(m_texts[line.texts].name);
        said.value = view(m_texts[line.texts].value);
    }
    return said;
}

std::string_view KeyFileLines::bytes(size_t i) const {
    return view(m_lines[i].bytes);
}

void KeyFileLines::assign(std::string fileBytes, size_t start) {
    m_file = std::move(fileBytes);
    m_added.clear();
    m_lines.clear();
    m_texts.clear();
    // A settings file may hold a million lines: reserved, they are held once.
    const auto count = [this](char c) { return std::count(m_file.begin(), m_file.end(), c); };
    m_lines.reserve(static_cast<size_t>(std::max(count('\r'), count('\n'))) + 1);
    const std::string_view text = m_file;
    size_t pos = start;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (!trimLeft(text.substr(pos, end - pos)).empty()) {
            m_lines.push_back(
                {{static_cast<uint32_t>(pos), static_cast<uint32_t>(end - pos)}, kNoTexts});
        }
        pos = end + 1;
    }
}

void KeyFileLines::replace(size_t i, std::string_view lineBytes) {
    m_lines[i] = {add(lineBytes), kNoTexts};
}

void KeyFileLines::insert(size_t i, std::string_view lineBytes) {
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(i), {add(lineBytes), kNoTexts});
}

void KeyFileLines::setTexts(size_t i, std::string_view name, std::string_view value) {
    const KeyFileLine said = cutLine(bytes(i));
    if (said.name == name && said.value == value) {
        m_lines[i].texts = kNoTexts;
        return;
    }
    m_lines[i].texts = static_cast<uint32_t>(m_texts.size());
    const Span nameSpan = add(name);
    m_texts.push_back({nameSpan, add(value)});
}

std::string_view KeyFileLines::view(Span span) const {
    const std::string_view file = m_file;
    if (span.offset < file.size())
        return file.substr(span.offset, span.size);
    return std::string_view(m_added).substr(span.offset - file.size(), span.size);
}

KeyFileLines::Span KeyFileLines::add(std::string_view text) {
    const Span span{static_cast<uint32_t>(m_file.size() + m_added.size()),
                    static_cast<uint32_t>(text.size())};
    m_added += text;
    return span;
}

namespace {

// Takes the bytes rather than a copy: a large file is held once.
void parseBytes(KeyFile& file, std::string bytes) {
    file.hasBom = std::string_view(bytes).substr(0, kBom.size()) == kBom;
    file.lines.assign(std::move(bytes), file.hasBom ? kBom.size() : 0);
    if (!file.hasBom)
        return;
    // Markers and separators are ASCII, which UTF-8 never uses inside a
    // longer character, so a line is cut up in its file bytes and each piece
    // converted.
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeyFileLine line = file.lines[i];
        file.lines.setTexts(i, utf8ToCp1251(line.name), utf8ToCp1251(line.value));
    }
}

} // namespace

void keyFileParse(KeyFile& file, std::string_view bytes) {
    parseBytes(file, std::string(bytes));
}

std::string keyFileSerialize(const KeyFile& file) {
    size_t size = file.hasBom ? kBom.size() : 0;
    for (size_t i = 0; i < file.lines.size(); ++i)
        size += file.lines.bytes(i).size() + 2;
    std::string out;
    out.reserve(size);
    if (file.hasBom)
        out += kBom;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        out += file.lines.bytes(i);
        out += "\r\n";
    }
    return out;
}

bool keyFileOpen(KeyFile& file, const std::string& path) {
    file = KeyFile{};
    file.path = path;
    std::string bytes;
    switch (readWholeFile(path, bytes, kMaxKeyFileBytes)) {
    case FileReadResult::Missing:
        return false;
    case FileReadResult::TooLarge:
        file.tooLarge = true;
        [[fallthrough]];
    case FileReadResult::Failed:
    case FileReadResult::NotRegular:
        // Rewriting a file we could not read would lose its content.
        file.exists = true;
        file.unreadable = true;
        return false;
    case FileReadResult::Ok:
        break;
    }
    file.exists = true;
    parseBytes(file, std::move(bytes));
    return true;
}

bool keyFileCreate(KeyFile& file, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && !replaceFileContent(path, {}, kNewFileMode))
        return false;
    return keyFileOpen(file, path);
}

bool keyFileSelectGroup(KeyFile& file, std::string_view group) {
    file.groupName = std::string(group);
    return findGroup(file, group) < file.lines.size();
}

std::string keyFileReadText(const KeyFile& file, std::string_view key, std::string_view fallback) {
    return keyFileLookup(file, file.groupName, key, fallback);
}

int32_t keyFileReadInteger(const KeyFile& file, std::string_view key, int32_t fallback) {
    const size_t i = findKey(file, file.groupName, key);
    return i != kNone ? leadingInteger(file.lines[i].value) : fallback;
}

namespace {

// `value` is a program text and `fileValue` its form in the file's bytes.
// The line's bytes read back as the key line they render: key and value were
// checked to be storable, and a conversion turns each character into itself,
// a longer UTF-8 character or "?", never into a blank, "=", "[" or ";".
void writeKeyLine(KeyFile& file, std::string_view key, const std::string& value,
                  const std::string& fileValue) {
    size_t i = findGroup(file, file.groupName);
    if (i == file.lines.size()) {
        file.lines.insert(i, "[" + asFileBytes(file, file.groupName) + "]");
        file.lines.setTexts(i, file.groupName, {});
    }
    bool found = false;
    for (++i; i < file.lines.size(); ++i) {
        const KeyFileLine line = file.lines[i];
        found = line.kind == KeyFileLine::Kind::Key && equalsFolded(line.name, key);
        if (found || line.kind == KeyFileLine::Kind::Group)
            break;
    }
    const std::string bytes = asFileBytes(file, key) + " = " + (file.hasBom ? fileValue : value);
    if (found)
        file.lines.replace(i, bytes);
    else
        file.lines.insert(i, bytes);
    file.lines.setTexts(i, key, value);
    file.written = true;
}

// A line break in a value would start a new line of the file when read back.
std::string storableValue(std::string_view value) {
    std::string held(value);
    for (char& c : held) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    held.erase(0, held.size() - trimLeft(held).size());
    return held;
}

} // namespace

void keyFileWriteText(KeyFile& file, std::string_view key, std::string_view value) {
    if (!isStorableKey(key) || !isStorableGroup(file.groupName))
        return;
    const std::string held = storableValue(value);
    writeKeyLine(file, key, held, asFileBytes(file, held));
}

void keyFileWriteBytes(KeyFile& file, std::string_view key, std::string_view bytes) {
    if (!isStorableKey(key) || !isStorableGroup(file.groupName))
        return;
    const std::string held = storableValue(bytes);
    writeKeyLine(file, key, asProgramText(file, held), held);
}

std::string keyFileReadBytes(const KeyFile& file, std::string_view key, std::string_view fallback) {
    const size_t i = findKey(file, file.groupName, key);
    if (i == kNone)
        return std::string(fallback);
    // The value as the line's bytes hold it, whatever texts the line has.
    return std::string(trimRight(cutLine(file.lines.bytes(i)).value));
}

void keyFileWriteInteger(KeyFile& file, std::string_view key, int32_t value) {
    keyFileWriteText(file, key, std::to_string(value));
}

bool keyFileClose(KeyFile& file) {
    bool ok = true;
    if (file.written) {
        ok =
            !file.unreadable && replaceFileContent(file.path, keyFileSerialize(file), kNewFileMode);
        if (ok)
            file.exists = true;
    }
    file.written = false;
    return ok;
}

std::string keyFileLookup(const KeyFile& file, std::string_view group, std::string_view key,
                          std::string_view fallback) {
    const size_t i = findKey(file, group, key);
    return std::string(i != kNone ? trimRight(file.lines[i].value) : fallback);
}

namespace {

// FNV-1a of the folded name: names that match fold to the same hash.
uint32_t foldedHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(foldLatin(c));
        hash *= 16777619u;
    }
    return hash;
}

uint64_t keyEntry(uint32_t hash, size_t line) {
    return uint64_t{hash} << 32 | line;
}

} // namespace

KeyFileIndex keyFileIndex(const KeyFile& file) {
    // Mirrors findGroup and findKey: a group's later sections and keys before
    // the first header are never found.
    KeyFileIndex index;
    size_t headers = 0;
    for (size_t i = 0; i < file.lines.size(); ++i)
        headers += isHeader(file, i) ? 1 : 0;
    index.sections.reserve(headers);
    index.keys.reserve(file.lines.size() - headers);
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeyFileLine line = file.lines[i];
        const auto keyCount = static_cast<uint32_t>(index.keys.size());
        if (line.kind == KeyFileLine::Kind::Group) {
            index.sections.push_back(
                {foldedHash(line.name), static_cast<uint32_t>(i), keyCount, keyCount});
        } else if (line.kind == KeyFileLine::Kind::Key && !index.sections.empty()) {
            index.keys.push_back(keyEntry(foldedHash(line.name), i));
            index.sections.back().keysEnd = keyCount + 1;
        }
    }
    for (const KeyFileIndex::Section& section : index.sections)
        std::sort(index.keys.begin() + section.keysBegin, index.keys.begin() + section.keysEnd);
    std::sort(index.sections.begin(), index.sections.end(),
              [](const KeyFileIndex::Section& a, const KeyFileIndex::Section& b) {
                  return a.hash != b.hash ? a.hash < b.hash : a.header < b.header;
              });
    return index;
}

std::string keyFileLookup(const KeyFile& file, const KeyFileIndex& index, std::string_view group,
                          std::string_view key, std::string_view fallback) {
    const uint32_t groupHash = foldedHash(group);
    auto section = std::lower_bound(
        index.sections.begin(), index.sections.end(), groupHash,
        [](const KeyFileIndex::Section& s, uint32_t hash) { return s.hash < hash; });
    for (; section != index.sections.end() && section->hash == groupHash; ++section) {
        if (section->header < file.lines.size() &&
            equalsFolded(file.lines[section->header].name, group))
            break;
    }
    if (section == index.sections.end() || section->hash != groupHash)
        return std::string(fallback);

    const uint32_t keyHash = foldedHash(key);
    const auto end = index.keys.begin() + section->keysEnd;
    for (auto at =
             std::lower_bound(index.keys.begin() + section->keysBegin, end, keyEntry(keyHash, 0));
         at != end && *at >> 32 == keyHash; ++at) {
        const size_t i = *at & UINT32_MAX;
        if (i < file.lines.size()) {
            const KeyFileLine line = file.lines[i];
            if (equalsFolded(line.name, key))
                return std::string(trimRight(line.value));
        }
    }
    return std::string(fallback);
}

const KeyFileCache::Entry& cachedKeyFileEntry(KeyFileCache& cache, const std::string& path) {
    KeyFileCache::Entry& entry = cache.entries[path];
    if (cache.frozen && !entry.file.path.empty())
        return entry;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const int64_t size = exists ? static_cast<int64_t>(st.st_size) : -1;
    const int64_t mtimeNs =
        exists ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
    // The path is empty only before the first read.
    if (entry.file.path.empty() || entry.exists != exists || entry.size != size ||
        entry.mtimeNs != mtimeNs) {
        entry.exists = exists;
        entry.size = size;
        entry.mtimeNs = mtimeNs;
        keyFileOpen(entry.file, path);
        entry.index = keyFileIndex(entry.file);
    }
    return entry;
}

const KeyFile& cachedKeyFile(KeyFileCache& cache, const std::string& path) {
    return cachedKeyFileEntry(cache, path).file;
}
