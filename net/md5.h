#pragma once

#include <optional>
#include <string>
#include <string_view>

// MD5 digests as 32 lower-case hexadecimal digits. The upload sends them for
// the password and for the replay file.

std::string md5Hex(std::string_view bytes);

// Nothing when the file cannot be opened or read to its end.
std::optional<std::string> md5File(const std::string& path);
