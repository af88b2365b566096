#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The group-and-key text format shared by Settings.ini and the language files.
// A KeyFile holds one batch: open, select a group, read and write, close.

// What one line of a key file says. Names and values are program texts
// (Windows-1251); in a file with the UTF-8 byte order mark they are converted
// line by line. The views point into the KeyFileLines the line came from and
// hold until those lines change.
struct KeyFileLine {
    enum class Kind { Group, Comment, Key };
    Kind kind = Kind::Key;
    std::string_view name;  // group name, comment text or key
    std::string_view value; // key lines only
    bool bare = false;      // a key line without "=", written back as it stood
};

// The lines of a key file (blank ones are dropped). The file's bytes are held
// once and each line is a range of them, read anew on each access, so that a
// large file costs little more than its size. A line the program rewrites
// gets bytes of its own, and a line that conversion changed keeps its
// converted texts beside its bytes.
class KeyFileLines {
public:
    size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    KeyFileLine operator[](size_t i) const;
    // The line as it is written back, without its line end.
    std::string_view bytes(size_t i) const;

    // Takes the bytes of a file and holds its lines from `start` on.
    void assign(std::string fileBytes, size_t start);
    // Line i becomes `lineBytes`, or a new line is put before line i.
    void replace(size_t i, std::string_view lineBytes);
    void insert(size_t i, std::string_view lineBytes);
    // Line i says `name` and `value`, held beside its bytes where these say
    // otherwise (as a converted line's do).
    void setTexts(size_t i, std::string_view name, std::string_view value);

private:
    // Offsets run through m_file, then on through m_added. A key file is at
    // most kMaxKeyFileBytes, so 32 bits hold them with room for what a
    // program adds.
    struct Span {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    static constexpr uint32_t kNoTexts = UINT32_MAX;
    struct Line {
        Span bytes;
        uint32_t texts = kNoTexts; // index into m_texts
    };
    struct Texts {
        Span name;
        Span value;
    };

    std::string_view view(Span span) const;
    Span add(std::string_view text);

    std::string m_file;  // the bytes the file held when read
    std::string m_added; // line bytes and texts of the program's own
    std::vector<Line> m_lines;
    std::vector<Texts> m_texts;
};

struct KeyFile {
    std::string path;
    bool exists = false; // the file was there when opened
    bool hasBom = false; // written back with the UTF-8 byte order mark
    KeyFileLines lines;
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

// Where keyFileLookup finds each key, built once per reading of a file so
// that a look-up is two binary searches instead of a walk of the lines. Names
// are found by a hash of their folded form; the lines settle which of the
// names with that hash is the one asked for.
struct KeyFileIndex {
    struct Section {
        uint32_t hash;      // of the folded group name
        uint32_t header;    // the line of its header
        uint32_t keysBegin; // its key lines in `keys`
        uint32_t keysEnd;
    };
    // Every section, by hash and then by line: of the sections of one group,
    // the first comes first.
    std::vector<Section> sections;
    // The key lines of each section as the hash of the folded key in the high
    // half and the line in the low half, in order: of the lines of one key,
    // the first comes first.
    std::vector<uint64_t> keys;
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
