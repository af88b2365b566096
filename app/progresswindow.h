#pragma once

#include <string>
#include <vector>

#include "replay/replayfile.h"

struct LanguageTable;
struct ScanIndex;

// Scans a folder tree into rows (newest first) while a borderless progress
// window shows the file being read; the window system is served between
// replays, user input is not. With an index, rows come from it where they can
// and the window shows only once the scan has run for a moment.
std::vector<ReplaySummary> scanWithProgress(const std::string& folder, ReplayContext& context,
                                            const LanguageTable& texts, ScanIndex* index = nullptr);
