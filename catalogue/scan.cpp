#include "catalogue/scan.h"

#include <algorithm>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/textutil.h"

namespace {

enum class EntryKind { File, Folder, Skip };

ScanFileKey keyOf(const struct stat& info) {
    ScanFileKey key;
    key.known = true;
    key.size = static_cast<int64_t>(info.st_size);
    key.mtimeNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return key;
}

// Regular files count and are read; folders are walked. A symbolic link to a
// file is read through the link, but a link to a folder is never followed, so
// the walk cannot run in circles. Devices, pipes and sockets are passed over:
// opening a pipe would block the scan. Files are looked at relative to their
// open folder, which spares the kernel a look-up of the whole path per file.
EntryKind kindOf(int folderFd, const dirent& entry, bool wantKey, ScanFileKey& key) {
    struct stat info {};
    switch (entry.d_type) {
    case DT_REG:
        if (wantKey && fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            key = keyOf(info);
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        break;
    case DT_UNKNOWN:
        if (fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Skip;
        if (S_ISDIR(info.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(info.st_mode)) {
            key = keyOf(info);
            return EntryKind::File;
        }
        if (!S_ISLNK(info.st_mode))
            return EntryKind::Skip;
        break;
    default:
        return EntryKind::Skip;
    }
    // A link: what it points to decides.
    if (fstatat(folderFd, entry.d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return EntryKind::Skip;
    key = keyOf(info);
    return EntryKind::File;
}

// Whether `text` folded is `folded`, without making the folded copy.
bool equalsFolded(std::string_view text, std::string_view folded) {
    if (text.size() != folded.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (foldLatin(text[i]) != folded[i])
            return false;
    }
    return true;
}

bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An empty text stays empty: it names no folder, and "/" would be the whole
// file system.
std::string asFolder(const std::string& folder) {
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + '/';
}

struct Entry {
    std::string path;
    size_t nameAt; // the name is the path's tail
    EntryKind kind;
    ScanFileKey key;
};

// Calls visit(fullPath, name, kind, key) for every entry in enumeration
// order; the key of a file is known only with `wantKeys`. Returns false when
// the folder cannot be enumerated. The entries are read and the folder
// closed before any visit, so a walk of a deep tree holds one descriptor at a
// time, not one per level.
template <typename Visit>
bool forEachEntry(const std::string& folder, bool wantKeys, Visit&& visit) {
    if (folder.empty())
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    const int folderFd = dirfd(dir);
    std::vector<Entry> entries;
    while (const dirent* entry = readdir(dir)) {
        if (isDotEntry(entry->d_name))
            continue;
        Entry met{folder + entry->d_name, folder.size(), EntryKind::Skip, {}};
        met.kind = kindOf(folderFd, *entry, wantKeys, met.key);
        entries.push_back(std::move(met));
    }
    closedir(dir);
    for (const Entry& entry : entries)
        visit(entry.path, std::string_view(entry.path).substr(entry.nameAt), entry.kind, entry.key);
    return true;
}

struct Walk {
    std::string_view namePattern;
    std::string_view extensionPattern;
    const ScanReader& read;
    const ScanProgress& progress;
    std::vector<ReplaySummary> rows;
    int readSoFar = 0;

    void run(const std::string& folder) {
        // A subfolder is walked as soon as it is met, before the entries
        // that follow it.
        forEachEntry(folder, true,
                     [this](const std::string& path, std::string_view name, EntryKind kind,
                            const ScanFileKey& key) {
                         if (kind == EntryKind::Folder) {
                             run(path + '/');
                         } else if (kind == EntryKind::File &&
                                    scanNameMatches(name, namePattern, extensionPattern)) {
                             if (progress)
                                 progress(readSoFar, path);
                             ReplaySummary row = read(path, key);
                             if (row.kind != ReplayKind::Unreadable)
                                 rows.push_back(std::move(row));
                             ++readSoFar;
                         }
                     });
    }
};

} // namespace

int countFiles(const std::string& folder) {
    int count = 0;
    forEachEntry(
        asFolder(folder), false,
        [&count](const std::string& path, std::string_view, EntryKind kind, const ScanFileKey&) {
            if (kind == EntryKind::File)
                ++count;
            else if (kind == EntryKind::Folder)
                count += countFiles(path + '/');
        });
    return count;
}

bool isReplayFileName(std::string_view fileName) {
    return scanNameMatches(fileName, "*", kReplayExtension);
}

bool scanNameMatches(std::string_view fileName, std::string_view namePattern,
                     std::string_view extensionPattern) {
    const size_t dot = fileName.rfind('.');
    const std::string_view base =
        dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    const bool extensionMatches =
        extensionPattern == "*" || equalsFolded(extension, extensionPattern);
    const bool nameMatches = namePattern == "*" || equalsFolded(base, namePattern);
    return extensionMatches && nameMatches;
}

std::vector<ReplaySummary> scanFolderWith(const std::string& folder, std::string_view namePattern,
                                          std::string_view extensionPattern, const ScanReader& read,
                                          const ScanProgress& progress, size_t expectedRows) {
    Walk walk{namePattern, extensionPattern, read, progress, {}, 0};
    // A row is a kilobyte: growing the vector would move them all again.
    walk.rows.reserve(expectedRows);
    walk.run(asFolder(folder));
    return std::move(walk.rows);
}

std::vector<ReplaySummary> scanFolder(const std::string& folder, std::string_view namePattern,
                                      std::string_view extensionPattern, ReplayContext& context,
                                      const ScanProgress& progress) {
    const ScanReader read = [&context](const std::string& path, const ScanFileKey&) {
        return readReplaySummary(path, context);
    };
    return scanFolderWith(folder, namePattern, extensionPattern, read, progress);
}

void sortRows(std::vector<ReplaySummary>& rows, int column, SortType type, bool descending) {
    if (column < 0 || column >= kCatalogueColumns)
        return;
    // Rows hold 34 texts each: the sort orders their numbers, then each row is
    // moved once, in place along its cycle of the order (a second vector of
    // 100,000 rows would be a hundred megabytes of fresh pages).
    std::vector<std::string_view> cells;
    cells.reserve(rows.size());
    for (const ReplaySummary& row : rows)
        cells.push_back(row.record.columns[static_cast<size_t>(column)]);
    std::vector<size_t> order = stableSortOrder(cells, type, descending);
    cells.clear();
    // order[at] is the row that belongs at `at`; a placed row is marked by
    // order[at] == at.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        ReplaySummary held = std::move(rows[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = at;
    }
}

void sortNewestFirst(std::vector<ReplaySummary>& rows) {
    sortRows(rows, kNewestFirstColumn, SortType::DayFirstDate, true);
}

std::vector<ReplaySummary> scanCatalogue(const std::string& folder, ReplayContext& context,
                                         const ScanProgress& progress) {
    std::vector<ReplaySummary> rows = scanFolder(folder, "*", kReplayExtension, context, progress);
    sortNewestFirst(rows);
    return rows;
}
