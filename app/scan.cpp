#include "app/scan.h"

#include <algorithm>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "base/textutil.h"

namespace {

enum class EntryKind { File, Folder, Skip };

// Regular files count and are read; folders are walked. A symbolic link to a
// file is read through the link, but a link to a folder is never followed, so
// the walk cannot run in circles. Devices, pipes and sockets are passed over:
// opening a pipe would block the scan.
EntryKind kindOf(const std::string& path, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK: {
        struct stat target {};
        return stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) ? EntryKind::File
                                                                           : EntryKind::Skip;
    }
    case DT_UNKNOWN: {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0)
            return EntryKind::Skip;
        if (S_ISDIR(info.st_mode))
            return EntryKind::Folder;
        if (S_ISREG(info.st_mode))
            return EntryKind::File;
        if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return EntryKind::File;
        return EntryKind::Skip;
    }
    default:
        return EntryKind::Skip;
    }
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
    std::string name;
    EntryKind kind;
};

// Calls visit(fullPath, name, kind) for every entry in enumeration order;
// returns false when the folder cannot be enumerated. The entries are read
// and the folder closed before any visit, so a walk of a deep tree holds one
// descriptor at a time, not one per level.
template <typename Visit> bool forEachEntry(const std::string& folder, Visit&& visit) {
    if (folder.empty())
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<Entry> entries;
    while (const dirent* entry = readdir(dir)) {
        if (isDotEntry(entry->d_name))
            continue;
        std::string path = folder + entry->d_name;
        const EntryKind kind = kindOf(path, *entry);
        entries.push_back({std::move(path), entry->d_name, kind});
    }
    closedir(dir);
    for (const Entry& entry : entries)
        visit(entry.path, std::string_view(entry.name), entry.kind);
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
        forEachEntry(folder,
                     [this](const std::string& path, std::string_view name, EntryKind kind) {
                         if (kind == EntryKind::Folder) {
                             run(path + '/');
                         } else if (kind == EntryKind::File &&
                                    scanNameMatches(name, namePattern, extensionPattern)) {
                             if (progress)
                                 progress(readSoFar, path);
                             ReplaySummary row = read(path);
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
    forEachEntry(asFolder(folder),
                 [&count](const std::string& path, std::string_view, EntryKind kind) {
                     if (kind == EntryKind::File)
                         ++count;
                     else if (kind == EntryKind::Folder)
                         count += countFiles(path + '/');
                 });
    return count;
}

bool scanNameMatches(std::string_view fileName, std::string_view namePattern,
                     std::string_view extensionPattern) {
    const size_t dot = fileName.rfind('.');
    const std::string_view base =
        dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    const bool extensionMatches =
        extensionPattern == "*" || foldLatin(extension) == extensionPattern;
    const bool nameMatches = namePattern == "*" || foldLatin(base) == namePattern;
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
    const ScanReader read = [&context](const std::string& path) {
        return readReplaySummary(path, context);
    };
    return scanFolderWith(folder, namePattern, extensionPattern, read, progress);
}

void sortRows(std::vector<ReplaySummary>& rows, int column, SortType type, bool descending) {
    if (column < 0 || column >= kCatalogueColumns)
        return;
    // Rows hold 34 texts each: the sort orders their numbers, and each row is
    // moved once at the end.
    std::vector<std::string_view> cells;
    cells.reserve(rows.size());
    for (const ReplaySummary& row : rows)
        cells.push_back(row.record.columns[static_cast<size_t>(column)]);
    const std::vector<size_t> order = stableSortOrder(cells, type, descending);
    std::vector<ReplaySummary> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

std::vector<ReplaySummary> scanCatalogue(const std::string& folder, ReplayContext& context,
                                         const ScanProgress& progress) {
    std::vector<ReplaySummary> rows = scanFolder(folder, "*", "krvreplay", context, progress);
    sortRows(rows, ColDateTime, SortType::DayFirstDate, true);
    return rows;
}
