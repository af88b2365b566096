#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Folders are held with a trailing separator; a folder is valid when it is an
// absolute path of this platform.
bool isValidFolder(std::string_view folder);
std::string withTrailingSeparator(std::string folder);
// Whether `path` lies in the tree of `folder` (held with its trailing
// separator) or is the folder itself. Bytes are compared as they are, so
// "/a/bc" is not in "/a/b/", and "/A/" is another folder than "/a/".
bool isInFolder(std::string_view path, std::string_view folder);

// The file name: what follows the last "/". A "\" is an ordinary character
// of a file name here.
std::string fileNamePart(std::string_view path);

enum class FileReadResult { Ok, Missing, Failed, NotRegular, TooLarge };
// The whole content of a regular file; Missing when there is no such file,
// Failed when it is there but cannot be read, NotRegular for a folder, pipe
// or device (opened without blocking, never read), TooLarge past `maxBytes`.
FileReadResult readWholeFile(const std::string& path, std::string& bytes,
                             size_t maxBytes = SIZE_MAX);

enum class ReplaceResult { Replaced, ReadOnly, Failed };

// Replaces the content of `path` without leaving it half written: the bytes go
// to a temporary file in the same folder, which is flushed and then renamed
// over the old one. An existing file keeps its owner, group and mode; a new
// one gets `newFileMode`. A file without write permission is left alone
// (ReadOnly). Where the folder refuses a temporary file, or the owner could
// not be kept, an existing file is rewritten in place instead.
ReplaceResult replaceFile(const std::string& path, std::string_view bytes, unsigned newFileMode);
// replaceFile, true when the content was replaced.
bool replaceFileContent(const std::string& path, std::string_view bytes, unsigned newFileMode);

// For writers that stream a file: an empty temporary file beside `target`,
// open for writing; -1 when it cannot be made (errno tells why).
int createTempBeside(const std::string& target, std::string& tempPath);
// Moves a finished temporary file over `target`, giving it the owner, group
// and mode of the file it replaces (`newFileMode` when there is none). The
// temporary file is removed when this fails.
bool renameOverTarget(const std::string& tempPath, const std::string& target, unsigned newFileMode);

enum class MoveResult { Moved, TargetTaken, Failed };
// Moves a file to `target` unless a file of that name is there already, and
// never replaces one. A rename keeps everything and is atomic; across file
// systems (or where the file system cannot rename without replacing) the
// bytes are copied with their mode and times, then the source is deleted.
MoveResult moveFileNoReplace(const std::string& source, const std::string& target);
