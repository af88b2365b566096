#pragma once

#include <string>
#include <string_view>

// Folders are held with a trailing separator; a folder is valid when it is an
// absolute path of this platform.
bool isValidFolder(std::string_view folder);
std::string withTrailingSeparator(std::string folder);

// The file name: what follows the last "/" or "\".
std::string fileNamePart(std::string_view path);

enum class FileReadResult { Ok, Missing, Failed };
// The whole content of a file; Missing when there is no such file, Failed when
// it is there but cannot be read.
FileReadResult readWholeFile(const std::string& path, std::string& bytes);

// Replaces the content of `path` without ever leaving it half written: the
// bytes go to a temporary file in the same folder, which is flushed and then
// renamed over the old one. An existing file keeps its permissions; a new one
// gets `newFileMode`. False when anything failed (the old file is then intact).
bool replaceFileContent(const std::string& path, std::string_view bytes, unsigned newFileMode);
