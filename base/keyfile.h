#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The group-and-key text format shared by Settings.ini and the language files.
// A KeyFile holds one batch: open, select a group, read and write, close.

// Names and values are held as program texts (Windows-1251); a file with the
// UTF-8 byte order mark is converted line by line.
struct KeyFileLine {
    enum class Kind { Group, Comment, Key };
    Kind kind = Kind::Key;
    std::string name;  // group name, comment text or key
    std::string value; // key lines only
    bool bare = false; // a key line without "=", written back as it stood
    // The line as the file holds it, without its line end; written back as it
    // stands while the program leaves the line alone. Empty once rewritten.
    std::string original;
    // A key line's value in the file's own bytes (UTF-8 with the byte order
    // mark), where that differs from `value`; see keyFileReadBytes.
    std::string fileValue;
};

struct KeyFile {
    std::string path;
    bool exists = false; // the file was there when opened
    bool hasBom = false; // written back with the UTF-8 byte order mark
    std::vector<KeyFileLine> lines;
    std::string groupName;   // the selected group, also when it does not exist yet
    bool written = false;    // anything written in this batch
    bool unreadable = false; // there but could not be read: never rewritten
    bool tooLarge = false;   // larger than kMaxKeyFileBytes: read as empty, never rewritten
};

// A key file larger than this is not read (it reads as empty) and never
// rewritten: a settings file is a few kilobytes, and one that grew without
// bound would make every start slow and large.
inline constexpr size_t kMaxKeyFileBytes = size_t{16} << 20;

// Parses the bytes of a key file (byte order mark included) into `file`.
void keyFileParse(KeyFile& file, std::string_view bytes);
// Renders the lines as the file is written back.
std::string keyFileSerialize(const KeyFile& file);

// Opens a batch; false when the file does not exist (writes still allowed).
bool keyFileOpen(KeyFile& file, const std::string& path);
// Creates an empty file (owner-only) when there is none, then opens it.
bool keyFileCreate(KeyFile& file, const std::string& path);
// Whether the group exists; it is selected either way.
bool keyFileSelectGroup(KeyFile& file, std::string_view group);
std::string keyFileReadText(const KeyFile& file, std::string_view key, std::string_view fallback);
int32_t keyFileReadInteger(const KeyFile& file, std::string_view key, int32_t fallback);
// A key that would not read back as itself (empty, with "=" or a line break,
// with surrounding blanks, or starting with "[" or ";") is not written, and
// `written` stays as it was; line breaks in a value become blanks.
void keyFileWriteText(KeyFile& file, std::string_view key, std::string_view value);
void keyFileWriteInteger(KeyFile& file, std::string_view key, int32_t value);
// The value as the file's bytes, never converted: for file system paths,
// which are bytes in every form of the file.
std::string keyFileReadBytes(const KeyFile& file, std::string_view key, std::string_view fallback);
// Writes a value given as the file's bytes, as keyFileWriteText otherwise.
void keyFileWriteBytes(KeyFile& file, std::string_view key, std::string_view bytes);
// Ends the batch: rewrites the file when anything was written (see
// replaceFile). False when the rewrite failed or the file is read-only; the
// old file is then left as it was.
bool keyFileClose(KeyFile& file);

// A read without selecting: the value of `key` in `group`, or `fallback`.
std::string keyFileLookup(const KeyFile& file, std::string_view group, std::string_view key,
                          std::string_view fallback);

// Where keyFileLookup finds each key: folded group, then folded key, to the
// first key line of the group's first section. Built once per reading of a
// file, so that a look-up is two hash probes instead of a walk of the lines.
struct KeyFileIndex {
    std::unordered_map<std::string, std::unordered_map<std::string, size_t>> groups;
};

KeyFileIndex keyFileIndex(const KeyFile& file);
// keyFileLookup through an index built from `file` as it stands.
std::string keyFileLookup(const KeyFile& file, const KeyFileIndex& index, std::string_view group,
                          std::string_view key, std::string_view fallback);

// Parsed copies of files that are read for every replay (language file,
// Settings.ini), re-read only when their size or modification time changed.
struct KeyFileCache {
    struct Entry {
        bool exists = false;
        int64_t size = -1;
        int64_t mtimeNs = -1;
        KeyFile file;
        KeyFileIndex index;
    };
    std::map<std::string, Entry> entries;
    // While set, a file read once is taken as it is without a look at the
    // disk: one scan of many thousand rows checks each file once.
    bool frozen = false;
};

// The current content of `path` (empty when the file does not exist), with
// its index. Each call checks the file on disk once, unless the cache is frozen.
const KeyFileCache::Entry& cachedKeyFileEntry(KeyFileCache& cache, const std::string& path);
const KeyFile& cachedKeyFile(KeyFileCache& cache, const std::string& path);
