/*
 * Loads a language file's numbered texts and Locale into a LanguageTable, maps catalogue columns
 * to their header texts, finds display names through a KeyFileCache, and lists the .lng files of a
 * folder. loadLanguageTable reads the file in one batch of its own on each call. displayName goes
 * through the cache's index, so many look-ups check the file on disk once each rather than
 * rereading it.
 */
#include "base/language.h"

#include <algorithm>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "base/keyfile.h"
#include "base/textutil.h"

namespace {

constexpr char kMissingText[] = "n/a";

} // namespace

const std::string& LanguageTable::text(Text id) const {
    // Numbers outside 1 to kLanguageTextCount come from no language file; they read like a missing
    // text.
    static const std::string missing = kMissingText;
    const int n = textNumber(id);
    if (n < 1 || n > kLanguageTextCount)
        return missing;
    return texts[static_cast<size_t>(n)];
}

const std::string& columnTitle(const LanguageTable& texts, int column) {
    if (column == ColBattleType)
        return texts.text(Text::BattleTypeColumnTitle);
    return texts.text(textAfter(Text::Hint, column));
}

LanguageTable loadLanguageTable(const std::string& path) {
    KeyFile file;
    // The result is not checked: a file that is not there gives every txt key its "n/a" fallback
    // and Locale an empty text.
    keyFileOpen(file, path);
    keyFileSelectGroup(file, "text");
    LanguageTable table;
    for (int n = 1; n <= kLanguageTextCount; ++n)
        table.texts[static_cast<size_t>(n)] =
            keyFileReadText(file, "txt" + std::to_string(n), kMissingText);
    table.locale = keyFileReadText(file, "Locale", "");
    // Nothing was written in this batch, so closing leaves the file as it was.
    keyFileClose(file);
    return table;
}

std::string displayName(KeyFileCache& cache, const std::string& languagePath,
                        std::string_view group, std::string_view code) {
    const KeyFileCache::Entry& language = cachedKeyFileEntry(cache, languagePath);
    // The code is also the fallback, so a code without a display name shows as itself.
    return keyFileLookup(language.file, language.index, group, code, code);
}

std::vector<std::string> languageFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    // Adds the separator only when missing, so "/x" and "/x/" both give "/x/name".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // A name of four bytes or fewer, such as ".lng" itself, has nothing before the extension.
        if (name.size() <= 4)
            continue;
        struct stat info;
        // stat follows links, so a link to a regular .lng file is listed, while a folder named
        // "x.lng" is not.
        if (foldLatin(std::string_view(name).substr(name.size() - 4)) == ".lng" &&
            stat((prefix + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no set order; sorting makes the list the same on each call.
    std::sort(names.begin(), names.end());
    return names;
}
