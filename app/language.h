#pragma once

#include <array>
#include <string>
#include <string_view>

struct KeyFileCache;

constexpr int kLanguageTextCount = 120;

// Text N of the language file in force; index 0 is not used.
struct LanguageTable {
    std::array<std::string, kLanguageTextCount + 1> texts;
    const std::string& text(int n) const;
};

// Reads group "text", keys txt1 to txt120, "n/a" for each one missing.
LanguageTable loadLanguageTable(const std::string& path);

// Display name of a code in one of the name groups (mapnames, gameplayIDs,
// nations, vehicles); the code itself when it has none.
std::string displayName(const std::string& languagePath, std::string_view group,
                        std::string_view code);
std::string displayName(KeyFileCache& cache, const std::string& languagePath,
                        std::string_view group, std::string_view code);
