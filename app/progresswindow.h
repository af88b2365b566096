#pragma once

#include <string>
#include <vector>

#include "replay/replayfile.h"

struct LanguageTable;

// Scans a folder tree into rows (newest first) while a borderless progress
// window shows the file being read; the window system is served between
// replays, user input is not.
std::vector<ReplaySummary> scanWithProgress(const std::string& folder, ReplayContext& context,
                                            const LanguageTable& texts);
