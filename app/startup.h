#pragma once

#include <optional>
#include <string>

class QCoreApplication;

// What happens before the main window is built: the folder the program works
// in, Qt's own texts in the language in force and the fonts the window's
// pixel layout was drawn for.

// Name of the program's folder under the user's configuration folder.
inline constexpr char kConfigFolderName[] = "vovudar-eviriru";

struct WorkingFolderChoice {
    std::string folder; // ends with "/"
    bool usesConfigFolder = false;
    bool firstStart = false; // the configuration folder was just made
};

// A folder that holds a Settings.ini or a language file is a working folder
// already (a run from a source tree or a portable copy): it is kept. Otherwise
// the program works in $XDG_CONFIG_HOME/vovudar-eviriru ($HOME/.config when
// unset), made when missing; language files of `dataFolder` not yet there are
// copied into it. Nothing when no such folder can be made.
std::optional<WorkingFolderChoice> chooseWorkingFolder(const std::string& currentFolder,
                                                       const std::string& xdgConfigHome,
                                                       const std::string& home,
                                                       const std::string& dataFolder);

// Writes the first Settings.ini of a new configuration folder: the language
// file follows the user's locale ("ru..." gives rus.lng, any other eng.lng).
bool writeFirstSettings(const std::string& settingsPath, const std::string& localeName);

// Loads Qt's translation of its own dialogs and buttons for the language
// file in force; false when there is none (English needs none).
bool installQtTranslation(QCoreApplication& app, const std::string& languageFile);

// 8-point "Arial" for every window; fontconfig maps it to a metric-compatible
// face where Arial itself is not installed.
void useProgramFont();
