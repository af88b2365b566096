#pragma once

#include <memory>
#include <string>

#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "catalogue/scanindex.h"
#include "replay/replayfile.h"

// What one run takes from its working folder at start, read the same way by
// the program and the command-line tool: Settings.ini, the language file it
// names and that file's texts, the two folders, what reading a replay needs,
// and the index of earlier scans.
struct Session {
    Session() = default;
    Session(const Session&) = delete; // `context` points into the session
    Session& operator=(const Session&) = delete;

    bool settingsTooLarge = false; // read as empty, never written (see base/settings.h)
    std::string languageFile;
    LanguageTable texts;
    Folders folders;
    KeyFileCache cache;
    ReplayContext context; // reads through `cache`, names from `texts`
    // Rows of earlier scans; none open: every scan reads every file. Lent to
    // each scan while it runs.
    std::unique_ptr<ScanIndex> index;
};

enum class SessionUse {
    Program, // creates a missing Settings.ini and opens (or makes) the index
    Tool,    // reads only: creates nothing and keeps no index
};

void openSession(Session& session, SessionUse use);
