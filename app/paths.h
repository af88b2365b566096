#pragma once

#include <string>
#include <string_view>

// Folders are held with a trailing separator; a folder is valid when it is an
// absolute path of this platform.
bool isValidFolder(std::string_view folder);
std::string withTrailingSeparator(std::string folder);

// The file name: what follows the last "/" or "\".
std::string fileNamePart(std::string_view path);
