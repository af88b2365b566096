#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/scan.h"
#include "replay/replayfile.h"

struct sqlite3;

// The file the windows keep their index in, in the working folder.
inline constexpr char kScanIndexFile[] = "Catalogue.idx";

// A disposable index of what replay files hold, in one SQLite file: for each
// path its size, modification time (ns) and ReplayFacts. The facts, not the
// finished rows, are kept, so rows are made afresh from the language file and
// the shell prices in force and always equal a full scan's. Whatever is wrong
// with the file (missing, damaged, locked, foreign, another version) makes
// the index empty or absent, never a failure: deleting it loses nothing.
struct ScanIndex {
    ScanIndex() = default;
    ScanIndex(const ScanIndex&) = delete;
    ScanIndex& operator=(const ScanIndex&) = delete;
    ~ScanIndex();

    std::string path;
    sqlite3* db = nullptr; // nullptr: no index, every file is read
};

// What one indexed scan did, for the tests and benchmarks.
struct ScanIndexStats {
    int fromIndex = 0;   // rows made from the index
    int read = 0;        // files read
    int removed = 0;     // entries of files no longer there
    bool stored = false; // the index took the changes
};

// Opens the index at `path`, creating it when missing and starting it anew
// when it is damaged, foreign or of another version. False when there is no
// usable index (the scans then read every file).
bool openScanIndex(ScanIndex& index, const std::string& path);
void closeScanIndex(ScanIndex& index);

// scanCatalogue through the index: a file whose size and modification time
// are those stored is not read. Entries of files gone from the folder's tree
// are dropped. The index is updated when it can be written; when another
// program holds it, the rows are the same and the index stays as it was.
// `progress` is called before every matching file, as in scanCatalogue.
std::vector<ReplaySummary> scanCatalogueIndexed(const std::string& folder, ScanIndex& index,
                                                ReplayContext& context,
                                                const ScanProgress& progress,
                                                ScanIndexStats* stats = nullptr);

// One file through the index (for a replay that just appeared or changed).
ReplaySummary readReplayIndexed(const std::string& path, ScanIndex& index, ReplayContext& context);
