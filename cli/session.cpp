#include "cli/session.h"

#include <sys/stat.h>

#include "base/settings.h"

CliSession::CliSession()
    : languagePath(readLanguageFileName(cache, kSettingsFile))
    , texts(loadLanguageTable(languagePath)) {
    context.texts = &texts;
    context.languagePath = languagePath;
    context.settingsPath = kSettingsFile;
    context.cache = &cache;
}

bool isFolderPath(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
