/*
 * Opens the tool's session over the working folder and tells whether a path names a folder.
 */
#include "cli/session.h"

#include <cstdio>

#include <sys/stat.h>

#include "base/charset.h"

CliSession::CliSession() {
    openSession(*this, SessionUse::Tool);
    if (settingsTooLarge)
        std::fprintf(stderr, "%s%s\n", cp1251ToUtf8(texts.text(Text::SettingsTooLarge)).c_str(),
                     kSettingsFile);
}

bool isFolderPath(const std::string& path) {
    struct stat info {};
    // A path stat cannot read counts as not a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
