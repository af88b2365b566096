#pragma once

#include <string>
#include <vector>

// Deletes a replay file. True when the file is gone afterwards, so a caller
// never drops the row of a replay that is still on disk.
bool deleteReplayFile(const std::string& path);

// What became of one replay of a move.
struct ReplayMove {
    std::string source;
    std::string target; // where it is now; empty when it did not move
    // A different replay already had its name there: this one took a free
    // name, "name (2).krvreplay", rather than destroy the other.
    bool renamed = false;
};

// Moves replays into a valid folder, keeping their bytes and times: a rename
// when both folders are on one file system, a copy that keeps the times
// otherwise. A replay is never moved onto another: when the folder already
// holds its name with the same bytes, the move completes by deleting the
// source; with other bytes (or when an earlier replay of this move took the
// name), it takes the first free name "name (N).ext". A replay that cannot be
// moved stays where it was, with an empty target.
std::vector<ReplayMove> moveReplayFiles(const std::vector<std::string>& paths,
                                        const std::string& destinationFolder);
