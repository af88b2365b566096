/*
 * Checks that openSession reads the same language file, texts, folders and context for the program
 * and for the tool from the current working folder. Only the program use opens a scan index and
 * creates the settings and index files when they are missing. InFolder switches into the temporary
 * folder for one test and back afterwards, so relative names such as eng.lng resolve there.
 */
#include "catalogue/session.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/tempfolder.h"

namespace {

// The working folder is the current folder, as for the program.
class InFolder {
public:
    // A failing getcwd falls back to "/" as the folder to return to; chdir results are
    // expectations, so a failure is reported without stopping the test.
    explicit InFolder(const std::string& folder) {
        char buffer[4096];
        m_before = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(::chdir(m_before.c_str()), 0); }

private:
    std::string m_before;
};

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

TEST(Session, ProgramAndToolReadTheWorkingFolderAlike) {
    TempFolder folder;
    // Declared after the TempFolder, so the old folder is restored before the temporary one goes.
    InFolder here(folder.path());
    writeBytes("eng.lng", "[text]\r\ntxt1 = Choose replays\r\ntxt2 = Choose favourites\r\n");
    writeBytes(kSettingsFile, "[filepath]\r\nLang = eng.lng\r\npath_repl = /games/replays/\r\n");

    Session program;
    openSession(program, SessionUse::Program);
    Session tool;
    openSession(tool, SessionUse::Tool);
    for (const Session* session : {&program, &tool}) {
        EXPECT_EQ(session->languageFile, "eng.lng");
        EXPECT_EQ(session->texts.text(Text::ChooseReplaysFolder), "Choose replays");
        EXPECT_EQ(session->folders.replays, "/games/replays/");
        EXPECT_EQ(session->folders.favourites, "Choose favourites"); // unset: its text
        EXPECT_EQ(session->context.texts, &session->texts);
        EXPECT_EQ(session->context.cache, &session->cache);
        EXPECT_EQ(session->context.languagePath, "eng.lng");
        EXPECT_EQ(session->context.settingsPath, kSettingsFile);
        EXPECT_FALSE(session->settingsTooLarge);
    }
    // Only the program use gets an index with an open database.
    ASSERT_TRUE(program.index);
    EXPECT_NE(program.index->db, nullptr);
    EXPECT_FALSE(tool.index);
}

TEST(Session, OnlyTheProgramCreatesWhatIsMissing) {
    TempFolder folder;
    InFolder here(folder.path());
    Session tool;
    openSession(tool, SessionUse::Tool);
    // With no settings file the tool falls back to the default language file and the missing-text
    // value, and creates nothing.
    EXPECT_EQ(tool.languageFile, kDefaultLanguageFile);
    EXPECT_EQ(tool.texts.text(Text::ChooseReplaysFolder), "n/a");
    EXPECT_FALSE(exists(kSettingsFile));
    EXPECT_FALSE(exists(kScanIndexFile));

    Session program;
    openSession(program, SessionUse::Program);
    EXPECT_EQ(program.languageFile, kDefaultLanguageFile);
    EXPECT_TRUE(exists(kSettingsFile));
    EXPECT_TRUE(exists(kScanIndexFile));
}

} // namespace
