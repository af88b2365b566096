/*
 * Checks loading of language files: numbered texts of the TEXT group, with "n/a" for every absent
 * or out-of-range number, the locale of that group, the listing of a folder's .lng files, and
 * display names looked up by group and key with the key itself as the fallback. Each test writes
 * its files into a TempFolder, and one also reads the lang folder under VV_SOURCE_DIR.
 */
#include "base/language.h"

#include <gtest/gtest.h>

#include "base/keyfile.h"
#include "tests/tempfolder.h"

namespace {

TEST(LanguageTable, MissingTextsReadAsNotAvailable) {
    TempFolder folder;
    const std::string path = folder.file("eng.lng");
    const int beyond = kLanguageTextCount + 1;
    // Only the TEXT group counts: txt1 under [vehicles] is ignored, the spaces around Favourites
    // are trimmed, and txt0 and the number one past kLanguageTextCount are dropped, so valid
    // numbers run from 1 to kLanguageTextCount.
    writeBytes(path, "[vehicles]\ntxt1=wrong group\n[TEXT]\nTXT11=Replays\ntxt50 = Favourites \n"
                     "txt0=zero\ntxt" +
                         std::to_string(beyond) + "=beyond\n");
    const LanguageTable table = loadLanguageTable(path);
    EXPECT_EQ(table.text(Text::ReplaysTab), "Replays");
    EXPECT_EQ(table.text(Text::FavouritesTab), "Favourites");
    // Numbers next to the two texts set above, both ends of the range, and casts far outside it
    // all read as n/a.
    for (int n : {-1, 0, 1, 2, 49, 51, kLanguageTextCount, beyond, 100000})
        EXPECT_EQ(table.text(static_cast<Text>(n)), "n/a") << n;

    // A file that cannot be opened still gives a table, one in which every text is n/a.
    const LanguageTable none = loadLanguageTable(folder.file("missing.lng"));
    for (int n = 1; n <= kLanguageTextCount; ++n)
        EXPECT_EQ(none.text(static_cast<Text>(n)), "n/a") << n;
}

TEST(LanguageTable, LocaleOfTheTextGroup) {
    TempFolder folder;
    const std::string path = folder.file("eng.lng");
    // The locale is read only from the TEXT group, with spaces trimmed; a Locale key in another
    // group is not used, so the second file gives an empty locale.
    writeBytes(path, "[vehicles]\nLocale=de_DE\n[TEXT]\nlocale = ru_RU\n");
    EXPECT_EQ(loadLanguageTable(path).locale, "ru_RU");
    writeBytes(path, "[vehicles]\nLocale=de_DE\n[text]\ntxt1=Choose\n");
    EXPECT_EQ(loadLanguageTable(path).locale, "");
    EXPECT_EQ(loadLanguageTable(VV_SOURCE_DIR "/lang/eng.lng").locale, "en_US");
    EXPECT_EQ(loadLanguageTable(VV_SOURCE_DIR "/lang/rus.lng").locale, "ru_RU");
}

TEST(LanguageTable, LanguageFilesOfTheFolderSortedByBytes) {
    TempFolder folder;
    EXPECT_TRUE(languageFileNames(folder.path()).empty());
    // Only regular files whose names end in .lng, in any case, are listed: the bare "lng",
    // ".lngx", the .txt file and the dir.lng folder are left out.
    for (const char* name : {"rus.lng", "ENG.LNG", "\xE9x.lng", "notes.txt", "lng", ".lngx"})
        writeBytes(folder.file(name), "");
    ASSERT_EQ(::mkdir(folder.file("dir.lng").c_str(), 0700), 0);
    // Byte order, not case-folded order: uppercase E sorts before r, and the high byte 0xE9 after
    // it, so bytes compare as unsigned.
    const std::vector<std::string> expected = {"ENG.LNG", "rus.lng", "\xE9x.lng"};
    EXPECT_EQ(languageFileNames(folder.path()), expected);
    EXPECT_EQ(languageFileNames(folder.path() + "/"), expected);
    EXPECT_TRUE(languageFileNames(folder.file("missing")).empty());
}

TEST(LanguageTable, DisplayNamesFallBackToTheCode) {
    TempFolder folder;
    const std::string path = folder.file("rus.lng");
    // A language file with the byte order mark: "Прохоровка" as UTF-8.
    writeBytes(path,
               "\xEF\xBB\xBF[mapnames]\r\n05_prohorovka = "
               "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x85\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0"
               "\r\n[nations]\r\nmerova=Merova\r\n");
    const std::string prohorovka1251 = "\xCF\xF0\xEE\xF5\xEE\xF0\xEE\xE2\xEA\xE0";
    KeyFileCache cache;
    // The byte order mark and the CRLF endings are skipped, the key matches despite its capital P,
    // and the UTF-8 value comes back as the single-byte text held in prohorovka1251.
    EXPECT_EQ(displayName(cache, path, "mapnames", "05_Prohorovka"), prohorovka1251);
    EXPECT_EQ(displayName(cache, path, "nations", "merova"), "Merova");
    // An unknown key, a group without the key and a missing file all give the key back unchanged.
    EXPECT_EQ(displayName(cache, path, "nations", "germany"), "germany");
    EXPECT_EQ(displayName(cache, path, "vehicles", "merova"), "merova");
    EXPECT_EQ(displayName(cache, folder.file("missing.lng"), "nations", "merova"), "merova");
}

} // namespace
