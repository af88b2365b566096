#pragma once

#include <string>

#include "base/keyfile.h"
#include "base/language.h"
#include "replay/replayfile.h"

// The working folder as the desktop program reads it at start (Settings.ini,
// the language file it names), except that a missing Settings.ini is not
// created: the tool only reads.
struct CliSession {
    KeyFileCache cache;
    std::string languagePath;
    LanguageTable texts;
    ReplayContext context;

    CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;
};

bool isFolderPath(const std::string& path);
