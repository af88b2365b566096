#include "base/keyfile.h"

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

// Markers and separators are ASCII, which UTF-8 never uses inside a longer
// character, so a line is cut up in its file bytes and each piece converted.
void parseLine(KeyFile& file, std::string_view original) {
    std::string_view line = trimLeft(original);
    if (line.empty())
        return;
    KeyFileLine held;
    held.original = std::string(original);
    if (line.front() == '[') {
        held.kind = KeyFileLine::Kind::Group;
        line.remove_prefix(1);
        held.name = asProgramText(file, line.substr(0, line.find(']')));
    } else if (line.front() == ';') {
        held.kind = KeyFileLine::Kind::Comment;
        line.remove_prefix(1);
        if (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        held.name = asProgramText(file, line);
    } else {
        held.kind = KeyFileLine::Kind::Key;
        const size_t eq = line.find('=');
        held.name = asProgramText(file, trimRight(line.substr(0, eq)));
        if (eq == std::string_view::npos) {
            held.bare = true; // read as a key with an empty value
        } else {
            const std::string_view value = trimLeft(line.substr(eq + 1));
            held.value = asProgramText(file, value);
            if (file.hasBom)
                held.fileValue = std::string(value);
        }
    }
    file.lines.push_back(std::move(held));
}

// Index of the first header of `group`, or lines.size().
size_t findGroup(const KeyFile& file, std::string_view group) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeyFileLine& line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Group && equalsFolded(line.name, group))
            return i;
    }
    return file.lines.size();
}

const KeyFileLine* findKey(const KeyFile& file, std::string_view group, std::string_view key) {
    for (size_t i = findGroup(file, group) + 1; i < file.lines.size(); ++i) {
        const KeyFileLine& line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Group)
            break;
        if (line.kind == KeyFileLine::Kind::Key && equalsFolded(line.name, key))
            return &line;
    }
    return nullptr;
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

void keyFileParse(KeyFile& file, std::string_view bytes) {
    file.lines.clear();
    file.hasBom = bytes.substr(0, kBom.size()) == kBom;
    const std::string_view text = file.hasBom ? bytes.substr(kBom.size()) : bytes;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        parseLine(file, text.substr(pos, end - pos));
        pos = end + 1;
    }
}

std::string keyFileSerialize(const KeyFile& file) {
    std::string out;
    if (file.hasBom)
        out += kBom;
    for (const KeyFileLine& line : file.lines) {
        if (!line.original.empty()) {
            out += line.original;
        } else {
            switch (line.kind) {
            case KeyFileLine::Kind::Group:
                out += '[';
                out += asFileBytes(file, line.name);
                out += ']';
                break;
            case KeyFileLine::Kind::Comment:
                out += "; ";
                out += asFileBytes(file, line.name);
                break;
            case KeyFileLine::Kind::Key:
                out += asFileBytes(file, line.name);
                if (!line.bare) {
                    out += " = ";
                    out += file.hasBom ? line.fileValue : line.value;
                }
                break;
            }
        }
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
    keyFileParse(file, bytes);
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
    const KeyFileLine* line = findKey(file, file.groupName, key);
    return line ? leadingInteger(line->value) : fallback;
}

namespace {

// `value` is a program text and `fileValue` its form in the file's bytes;
// both are held as a parse of the written line would hold them.
void writeKeyLine(KeyFile& file, std::string_view key, std::string value, std::string fileValue) {
    size_t i = findGroup(file, file.groupName);
    if (i == file.lines.size()) {
        KeyFileLine header;
        header.kind = KeyFileLine::Kind::Group;
        header.name = file.groupName;
        file.lines.push_back(std::move(header));
    }
    if (!file.hasBom)
        fileValue.clear();
    for (++i; i < file.lines.size() && file.lines[i].kind != KeyFileLine::Kind::Group; ++i) {
        KeyFileLine& line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Key && equalsFolded(line.name, key)) {
            line.name = std::string(key);
            line.value = std::move(value);
            line.fileValue = std::move(fileValue);
            line.bare = false;
            line.original.clear();
            file.written = true;
            return;
        }
    }
    KeyFileLine added;
    added.name = std::string(key);
    added.value = std::move(value);
    added.fileValue = std::move(fileValue);
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(i), std::move(added));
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
    std::string held = storableValue(value);
    std::string bytes = asFileBytes(file, held);
    writeKeyLine(file, key, std::move(held), std::move(bytes));
}

void keyFileWriteBytes(KeyFile& file, std::string_view key, std::string_view bytes) {
    if (!isStorableKey(key) || !isStorableGroup(file.groupName))
        return;
    std::string held = storableValue(bytes);
    std::string text = asProgramText(file, held);
    writeKeyLine(file, key, std::move(text), std::move(held));
}

std::string keyFileReadBytes(const KeyFile& file, std::string_view key, std::string_view fallback) {
    const KeyFileLine* line = findKey(file, file.groupName, key);
    if (!line)
        return std::string(fallback);
    return std::string(trimRight(file.hasBom ? line->fileValue : line->value));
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
    const KeyFileLine* line = findKey(file, group, key);
    return std::string(line ? trimRight(line->value) : fallback);
}

KeyFileIndex keyFileIndex(const KeyFile& file) {
    // Mirrors findGroup and findKey: a group's later sections and keys before
    // the first header are never found.
    KeyFileIndex index;
    std::unordered_map<std::string, size_t>* section = nullptr;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeyFileLine& line = file.lines[i];
        if (line.kind == KeyFileLine::Kind::Group) {
            const auto [at, first] = index.groups.try_emplace(foldLatin(line.name));
            section = first ? &at->second : nullptr;
        } else if (line.kind == KeyFileLine::Kind::Key && section) {
            section->try_emplace(foldLatin(line.name), i);
        }
    }
    return index;
}

std::string keyFileLookup(const KeyFile& file, const KeyFileIndex& index, std::string_view group,
                          std::string_view key, std::string_view fallback) {
    const auto section = index.groups.find(foldLatin(group));
    if (section != index.groups.end()) {
        const auto at = section->second.find(foldLatin(key));
        if (at != section->second.end() && at->second < file.lines.size())
            return std::string(trimRight(file.lines[at->second].value));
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
