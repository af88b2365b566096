#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/language.h"
#include "catalogue/scan.h"
#include "catalogue/scanindex.h"
#include "replay/replayfile.h"

class JobRunner;

// What a folder scan reads with, handed to the scan's thread for the time of
// the scan; the index comes back with the rows.
struct ScanRequest {
    std::string folder;
    LanguageTable texts;
    std::string languagePath;
    std::string settingsPath;
    std::unique_ptr<ScanIndex> index; // none, or none open: every file is read
    // Called on the scan's thread before each replay is read (for tests).
    ScanProgress observer;
};

struct ScanOutcome {
    std::vector<ReplaySummary> rows; // newest first
    std::unique_ptr<ScanIndex> index;
};

// Scans a folder tree off the interface thread while a borderless progress
// window shows the file being read; the user's input is dropped until the
// rows are in. With an open index, rows come from it where they can and the
// window shows only once the scan has run for a moment. `done` gets the rows
// on the interface thread, unless `jobs` is cancelled or gone first.
void scanWithProgress(JobRunner& jobs, ScanRequest request, std::function<void(ScanOutcome)> done);
