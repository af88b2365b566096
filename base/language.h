#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/columns.h"
#include "base/textid.h"

struct KeyFileCache;

constexpr int kLanguageTextCount = 171;

// The texts of the language file in force, by number; index 0 is not used.
struct LanguageTable {
    std::array<std::string, kLanguageTextCount + 1> texts;
    // How the windows write numbers: a locale name such as "ru_RU" (key
    // Locale in group "text"); empty when the file names none.
    std::string locale;
    const std::string& text(Text id) const;
};

// The header of catalogue column 0 to 33, as the lists, the export and the
// card show it: text 17 + column, and text 87 for the battle type column.
const std::string& columnTitle(const LanguageTable& texts, int column);

// Reads group "text", keys txt1 up to kLanguageTextCount, "n/a" for each one
// missing, and its Locale.
LanguageTable loadLanguageTable(const std::string& path);

// Display name of a code in one of the name groups (mapnames, gameplayIDs,
// nations, vehicles); the code itself when it has none.
std::string displayName(KeyFileCache& cache, const std::string& languagePath,
                        std::string_view group, std::string_view code);

// The names of the language files (*.lng, extension in any letter case) among
// the regular files of `folder`, sorted by their bytes.
std::vector<std::string> languageFileNames(const std::string& folder);
