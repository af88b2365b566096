#pragma once

#include <functional>
#include <string>
#include <vector>

// Deletes a replay file. True when the file is gone afterwards, so a caller
// never drops the row of a replay that is still on disk.
bool deleteReplayFile(const std::string& path);

// Copies `source` over `target`. The bytes go to a temporary file beside the
// target first, so a copy that fails part way never destroys a replay of the
// same name that was already there. Copying a file onto itself fails: the
// caller would otherwise delete the only copy.
bool copyReplacing(const std::string& source, const std::string& target);

// Moves replays into a valid folder: each is copied over a file of its name
// there, and its source deleted after a good copy. Replays of the same name
// from different subfolders all land on one name; only the first of them
// moves, the others fail like any copy. `failed` is called for each replay
// that did not move, in order; the result holds the paths that moved.
std::vector<std::string> moveReplayFiles(const std::vector<std::string>& paths,
                                         const std::string& destinationFolder,
                                         const std::function<void(const std::string&)>& failed);
