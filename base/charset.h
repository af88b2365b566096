#pragma once

#include <string>
#include <string_view>

// Texts stay Windows-1251 bytes inside the program; these convert at the edges
// (UTF-8 key files, display). Characters that have no Windows-1251 form become "?".
std::string utf8ToCp1251(std::string_view utf8);
std::string cp1251ToUtf8(std::string_view cp1251);
