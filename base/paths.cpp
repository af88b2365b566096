/*
 * Path helpers and POSIX file work: reading a whole regular file under a size limit, replacing a
 * file's content without a half-written state, and moving a file without replacing one.
 * replaceFile resolves a link, checks type and write permission, makes a temporary file with
 * createTempBeside, keeps owner and mode, writes and flushes it, renames it over the target, then
 * flushes the folder through syncFolderOf. When no temporary file can be made or the owner cannot
 * be kept, rewriteInPlace writes over the old bytes instead. moveFileNoReplace tries an atomic
 * no-replace rename first and falls back to copying through a temporary file and a hard link.
 */
#include "base/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isValidFolder(std::string_view folder) {
    return !folder.empty() && folder.front() == '/';
}

std::string withTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool isInFolder(std::string_view path, std::string_view folder) {
    // substr clamps at the end, so a path shorter than the folder compares unequal instead of
    // throwing.
    return path.substr(0, folder.size()) == folder;
}

std::string fileNamePart(std::string_view path) {
    const size_t cut = path.rfind('/');
    // "/a/b" gives "b", "b" gives "b", and "/a/" gives an empty name.
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered, so the rest is written in further rounds; EINTR is
    // retried.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return ".";
    // "/a/b" gives "/a", "/x" gives "/", and a bare "x" gives ".".
    return cut == 0 ? "/" : path.substr(0, cut);
}

} // namespace

FileReadResult readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    // Cleared first and again on each failure, so a caller never sees part of a file.
    bytes.clear();
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? FileReadResult::Missing
                                                     : FileReadResult::Failed;
    struct stat st {};
    // fstat on the open descriptor checks the file that was opened, not a name that may have
    // changed since.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileReadResult::NotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return FileReadResult::TooLarge;
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A file that grows while it is read.
        if (n > 0 && bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            return FileReadResult::TooLarge;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            bytes.clear();
            return FileReadResult::Failed;
        }
        // Appends only within maxBytes; the check above stops a file that grew past the limit
        // after fstat.
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return FileReadResult::Ok;
}

namespace {

// A file the user took write permission from; root is bound by no permission
// but still sees the missing bits.
bool isReadOnly(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void syncFolderOf(const std::string& path) {
    // Flushing the folder makes a rename in it survive a crash; failures are ignored because the
    // data is already flushed.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

ReplaceResult rewriteInPlace(const std::string& path, std::string_view bytes) {
    // O_NOFOLLOW refuses a link as the last part of the path. Without O_TRUNC the new bytes
    // overwrite the old, and ftruncate then cuts the tail left when the new content is shorter.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return ReplaceResult::Failed;
    bool ok = writeAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
              ::fsync(fd) == 0;
    // close always runs, so the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    return ok ? ReplaceResult::Replaced : ReplaceResult::Failed;
}

} // namespace

int createTempBeside(const std::string& target, std::string& tempPath) {
    // The temporary file sits in the target's folder, so the later rename stays within one file
    // system.
    tempPath = target + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0)
        tempPath.clear();
    return fd;
}

bool renameOverTarget(const std::string& tempPath, const std::string& target,
                      unsigned newFileMode) {
    struct stat st {};
    bool ok = true;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Root may give the file back to its owner; others keep their own.
        [[maybe_unused]] const int owned = ::chown(tempPath.c_str(), st.st_uid, st.st_gid);
        ok = ::chmod(tempPath.c_str(), st.st_mode & 07777) == 0;
    } else {
        ok = ::chmod(tempPath.c_str(), static_cast<mode_t>(newFileMode)) == 0;
    }
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolderOf(target);
    return true;
}

ReplaceResult replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    if (path.empty())
        return ReplaceResult::Failed;
    // Rename would replace a symbolic link by a plain file; write where it points.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    // stat follows links; anything but a regular file, such as a folder, is refused.
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return ReplaceResult::Failed;
    if (existed && isReadOnly(target, st))
        return ReplaceResult::ReadOnly;
    // The mode is taken before the temporary file exists; a new file gets newFileMode.
    const mode_t mode = existed ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode);

    std::string temp;
    const int fd = createTempBeside(target, temp);
    if (fd < 0) {
        // A folder that is not writable may still hold a writable file.
        if (existed && (errno == EACCES || errno == EPERM))
            return rewriteInPlace(target, bytes);
        return ReplaceResult::Failed;
    }
    struct stat made {};
    // A new file has no owner to keep; a temporary file already owned like the target needs
    // nothing; otherwise fchown is tried, which works for root. A user writing another user's file
    // in a shared folder gets the in-place rewrite.
    const bool ownerKept =
        !existed ||
        (::fstat(fd, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid) ||
        ::fchown(fd, st.st_uid, st.st_gid) == 0;
    if (!ownerKept) {
        // Renaming ours over it would take the file from its owner.
        ::close(fd);
        ::unlink(temp.c_str());
        return rewriteInPlace(target, bytes);
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // The rename comes only after the data is flushed, so the target holds either the old or the
    // whole new content.
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return ReplaceResult::Failed;
    }
    // Make the rename itself durable; failing here no longer endangers the data.
    syncFolderOf(target);
    return ReplaceResult::Replaced;
}

bool replaceFileContent(const std::string& path, std::string_view bytes, unsigned newFileMode) {
    return replaceFile(path, bytes, newFileMode) == ReplaceResult::Replaced;
}

MoveResult moveFileNoReplace(const std::string& source, const std::string& target) {
    // RENAME_NOREPLACE makes the check for a taken name and the move one atomic step.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolderOf(target);
        return MoveResult::Moved;
    }
    if (errno == EEXIST)
        return MoveResult::TargetTaken;
    // EXDEV means another file system; EINVAL and ENOSYS mean the flag is not supported. Only
    // these fall back to copying.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return MoveResult::Failed;

    struct stat st {};
    std::string bytes;
    if (::stat(source.c_str(), &st) != 0 || readWholeFile(source, bytes) != FileReadResult::Ok)
        return MoveResult::Failed;
    std::string tempPath;
    const int fd = createTempBeside(target, tempPath);
    if (fd < 0)
        return MoveResult::Failed;
    // The copy gets the source's access and modification times.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Each step runs even when an earlier one failed, so close is always reached.
    ok = ::futimens(fd, times) == 0 && ok;
    ok = ::fchmod(fd, st.st_mode & 07777) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // A link, unlike a rename, fails when the name was taken meanwhile.
    const bool linked = ok && ::link(tempPath.c_str(), target.c_str()) == 0;
    const bool taken = ok && !linked && errno == EEXIST;
    ::unlink(tempPath.c_str());
    if (!linked)
        return taken ? MoveResult::TargetTaken : MoveResult::Failed;
    syncFolderOf(target);
    ::unlink(source.c_str());
    return MoveResult::Moved;
}
