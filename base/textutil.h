#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small text helpers shared by the readers, the lists and the tools. Texts are
// Windows-1251 bytes throughout; only the Latin letters A to Z are folded.

// The leading decimal integer of a text: blanks and tabs skipped, an optional
// sign, then digits; no digits gives 0. Kept to its low 32 bits.
int32_t leadingInteger(std::string_view text);

// A to Z become a to z; every other byte stays as it is.
char foldLatin(char c);
std::string foldLatin(std::string_view text);

// Whether `text` begins with `prefix`, comparing with A to Z folded.
bool startsWithFolded(std::string_view text, std::string_view prefix);

// The filter's own comparison of Windows-1251 texts: A to Z and the Cyrillic
// letters (А to Я, Ё) folded to small letters. Only the filter uses it: the
// sort and the key look-ups keep the Latin fold.
bool startsWithFilterFolded(std::string_view text, std::string_view prefix);

// Cell escaping of the command-line tool: backslash, TAB, LF and CR escaped.
std::string escapeCell(std::string_view text);
