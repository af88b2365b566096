#include "catalogue/fileops.h"

#include <set>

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

} // namespace

bool deleteReplayFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || !fileExists(path);
}

bool copyReplacing(const std::string& source, const std::string& target) {
    if (sameFile(source, target))
        return false;
    std::string bytes;
    if (readWholeFile(source, bytes) != FileReadResult::Ok)
        return false;
    return replaceFileContent(target, bytes, 0644);
}

std::vector<std::string> moveReplayFiles(const std::vector<std::string>& paths,
                                         const std::string& destinationFolder,
                                         const std::function<void(const std::string&)>& failed) {
    std::vector<std::string> moved;
    std::set<std::string> written;
    for (const std::string& path : paths) {
        const std::string target = withTrailingSeparator(destinationFolder) + fileNamePart(path);
        if (written.count(target) == 0 && copyReplacing(path, target)) {
            written.insert(target);
            ::unlink(path.c_str());
            moved.push_back(path);
        } else if (failed) {
            failed(path);
        }
    }
    return moved;
}
