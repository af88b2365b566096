/*
 * Fills one session from Settings.ini: its language file and texts, its folders, and a reading
 * context that points back into the session's own texts and cache. Only the program gets an index.
 */
#include "catalogue/session.h"

void openSession(Session& session, SessionUse use) {
    session.settingsTooLarge = settingsTooLarge(kSettingsFile);
    session.languageFile = use == SessionUse::Program
                               ? readLanguageFileName(kSettingsFile)
                               : readLanguageFileName(session.cache, kSettingsFile);
    session.texts = loadLanguageTable(session.languageFile);
    session.folders = readFolders(kSettingsFile, session.texts);
    session.context.texts = &session.texts;
    session.context.languagePath = session.languageFile;
    session.context.settingsPath = kSettingsFile;
    session.context.cache = &session.cache;
    // A reopened session drops its old index first. When the open fails, the object stays with no
    // database, so every scan reads every file.
    session.index.reset();
    if (use == SessionUse::Program) {
        session.index = std::make_unique<ScanIndex>();
        openScanIndex(*session.index, kScanIndexFile);
    }
}
