#include "catalogue/fileops.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A replay is a file (or a link to one); a folder that took its name is not.
bool isReplayFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameBytes(const std::string& a, const std::string& b) {
    std::string bytesA;
    std::string bytesB;
    return readWholeFile(a, bytesA) == FileReadResult::Ok &&
           readWholeFile(b, bytesB) == FileReadResult::Ok && bytesA == bytesB;
}

// "name (n).ext" for "name.ext" (the extension is what follows the last dot
// of the file name).
std::string numberedName(const std::string& name, int n) {
    const size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

bool deleteReplayFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || !fileExists(path);
}

std::vector<ReplayMove> moveReplayFiles(const std::vector<std::string>& paths,
                                        const std::string& destinationFolder) {
    std::vector<ReplayMove> moves;
    moves.reserve(paths.size());
    const std::string folder = withTrailingSeparator(destinationFolder);
    for (const std::string& path : paths) {
        ReplayMove move;
        move.source = path;
        const std::string name = fileNamePart(path);
        for (int n = 1; isReplayFile(path) && n < 10000; ++n) {
            const std::string target = folder + (n == 1 ? name : numberedName(name, n));
            // Moving a file onto itself would delete the only copy.
            if (sameFile(path, target))
                break;
            if (fileExists(target)) {
                // The same battle is already there: nothing is lost.
                if (n == 1 && sameBytes(path, target) && deleteReplayFile(path)) {
                    move.target = target;
                    break;
                }
                continue;
            }
            const MoveResult result = moveFileNoReplace(path, target);
            if (result == MoveResult::TargetTaken)
                continue;
            if (result == MoveResult::Moved) {
                move.target = target;
                move.renamed = n > 1;
            }
            break;
        }
        moves.push_back(std::move(move));
    }
    return moves;
}
