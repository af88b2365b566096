#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sorttypes.h"
#include "replay/replayfile.h"

// Replay files: any name with this extension, in any letter case.
inline constexpr char kReplayExtension[] = "krvreplay";
bool isReplayFileName(std::string_view fileName);

// Files of any kind in the folder and all its subfolders.
int countFiles(const std::string& folder);

// Whether a file name matches the scan's patterns: base name and extension
// folded to lower case, "*" matching anything.
bool scanNameMatches(std::string_view fileName, std::string_view namePattern,
                     std::string_view extensionPattern);

// Called before each matching file is read: replays read so far and its path.
using ScanProgress = std::function<void(int readSoFar, const std::string& path)>;

// Walks the tree depth first in enumeration order and reads every matching
// file; rows come in walk order (Unreadable files give none).
std::vector<ReplaySummary> scanFolder(const std::string& folder, std::string_view namePattern,
                                      std::string_view extensionPattern, ReplayContext& context,
                                      const ScanProgress& progress);

// A file's size and modification time as the walk found them (through a
// link: its target's); `known` is false when they could not be had.
struct ScanFileKey {
    bool known = false;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// Reads one matching file into its row (Unreadable: none). The plain scan
// reads the file; the indexed scan (catalogue/scanindex.h) may take it from its index.
using ScanReader = std::function<ReplaySummary(const std::string& path, const ScanFileKey& key)>;

// scanFolder with its own reader; `expectedRows` reserves room.
std::vector<ReplaySummary> scanFolderWith(const std::string& folder, std::string_view namePattern,
                                          std::string_view extensionPattern, const ScanReader& read,
                                          const ScanProgress& progress, size_t expectedRows = 0);

// Stable sort of rows by one column.
void sortRows(std::vector<ReplaySummary>& rows, int column, SortType type, bool descending);

// The order of a scan's rows: newest battle first, by this column.
inline constexpr int kNewestFirstColumn = ColDateTime;
void sortNewestFirst(std::vector<ReplaySummary>& rows);

// The catalogue scan: every replay file of the tree, newest battle first.
std::vector<ReplaySummary> scanCatalogue(const std::string& folder, ReplayContext& context,
                                         const ScanProgress& progress);
