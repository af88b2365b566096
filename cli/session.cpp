#include "cli/session.h"

#include <cstdio>

#include <sys/stat.h>

#include "base/charset.h"
#include "base/settings.h"

CliSession::CliSession()
    : languagePath(readLanguageFileName(cache, kSettingsFile))
    , texts(loadLanguageTable(languagePath)) {
    context.texts = &texts;
    context.languagePath = languagePath;
    context.settingsPath = kSettingsFile;
    context.cache = &cache;
    if (settingsTooLarge(kSettingsFile))
        std::fprintf(stderr, "%s%s\n", cp1251ToUtf8(texts.text(Text::SettingsTooLarge)).c_str(),
                     kSettingsFile);
}

bool isFolderPath(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
