/*
 * Tests the settings file and the column order file. It covers defaults for a missing file or key,
 * and a size cap past which the file is neither read nor written. It also covers key matching that
 * ignores case and spacing, write-back that keeps the file's other bytes, and round trips of
 * folders, account, language, shell prices and online hosts. Reads through a KeyFileCache must
 * create nothing and must see later writes. Host parsing falls back to port 80 on anything
 * unusable, and the column order file holds four-byte little-endian entries.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "tests/tempfolder.h"

namespace {

TEST(Settings, MissingFileIsCreatedEmptyAndDefaultsApply) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    KeyFileCache cache;
    EXPECT_EQ(readLanguageFileName(cache, path), "rus.lng");
    EXPECT_FALSE(std::filesystem::exists(path)); // the cached read creates nothing
    // The uncached read creates the missing file, empty and readable and writable by its owner
    // only.
    EXPECT_EQ(readLanguageFileName(path), "rus.lng");
    EXPECT_EQ(readBytes(path), "");
    EXPECT_EQ(fileMode(path), 0600u);

    LanguageTable texts;
    // Unset folders take texts 1 and 2 of the table.
    texts.texts[1] = "choose replays";
    texts.texts[2] = "choose favourites";
    const Folders folders = readFolders(path, texts);
    EXPECT_EQ(folders.replays, "choose replays");
    EXPECT_EQ(folders.favourites, "choose favourites");

    const WindowLayout layout = readWindowLayout(path);
    EXPECT_EQ(layout.x, 100);
    EXPECT_EQ(layout.y, 80);
    EXPECT_EQ(layout.width, 880);
    EXPECT_EQ(layout.height, 625);
    for (int32_t width : layout.columnWidths)
        EXPECT_EQ(width, 100);

    const Account account = readAccount(path);
    EXPECT_EQ(account.login, "");
    EXPECT_EQ(account.password, "");
    // A vehicle code with no price reads as "0".
    EXPECT_EQ(readShellPrice(cache, path, "MR-07"), "0");
    const OnlineHosts hosts = readOnlineHosts(path);
    EXPECT_EQ(hosts.versionHost, kDefaultVersionHost);
    EXPECT_EQ(hosts.uploadHost, kDefaultUploadHost);
    EXPECT_EQ(readBytes(path), ""); // reading writes nothing
}

// A settings file past the cap is neither read nor ever written; at the cap
// it is an ordinary file.
TEST(Settings, OversizedFileIsLeftAloneAndDefaultsApply) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    const std::string head = "[filepath]\r\nLang = eng.lng\r\n[WndSett]\r\nwndX = 7\r\n;";
    // First a file exactly at the cap, then one byte over.
    for (const size_t size : {kMaxKeyFileBytes, kMaxKeyFileBytes + 1}) {
        SCOPED_TRACE(size);
        // The filler after the closing ';' pads the file to exactly size bytes.
        const std::string bytes = head + std::string(size - head.size(), 'x');
        writeBytes(path, bytes);
        const bool over = size > kMaxKeyFileBytes;
        EXPECT_EQ(settingsTooLarge(path), over);
        EXPECT_EQ(readLanguageFileName(path), over ? "rus.lng" : "eng.lng");
        EXPECT_EQ(readWindowLayout(path).x, over ? 100 : 7);
        // Writes succeed only at the cap; over it they are refused and the bytes stay as they
        // were.
        EXPECT_EQ(writeShellPrice(path, "MR-07", "500"), !over);
        if (over) {
            EXPECT_FALSE(writeWindowLayout(path, WindowLayout()));
            EXPECT_EQ(readBytes(path), bytes);
        }
    }
    EXPECT_FALSE(settingsTooLarge(folder.file("missing.ini")));
}

TEST(Settings, HandWrittenLayoutIsReadAndWrittenBackInOurSpelling) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    // Uppercase names, no spaces around '=', trailing spaces and a value that is no number.
    writeBytes(path, "[WNDSETT]\r\nWNDX=250\r\nwndW = 1024   \r\nCol3=0\r\nCol4=wide\r\n");

    WindowLayout layout = readWindowLayout(path);
    EXPECT_EQ(layout.x, 250);
    EXPECT_EQ(layout.y, 80);
    EXPECT_EQ(layout.width, 1024);
    EXPECT_EQ(layout.columnWidths[3], 0); // a hidden column stays hidden
    EXPECT_EQ(layout.columnWidths[4], 0); // text that is no number
    EXPECT_EQ(layout.columnWidths[5], 100);

    layout.x = 7;
    ASSERT_TRUE(writeWindowLayout(path, layout));
    const std::string written = readBytes(path);
    // A starts-with check: the section keeps its spelling, existing keys are rewritten in place as
    // "key = value" in the code's own case, and keys the file lacked follow after them.
    EXPECT_EQ(written.rfind("[WNDSETT]\r\nwndX = 7\r\nwndW = 1024\r\nCol3 = 0\r\nCol4 = 0\r\n"
                            "wndY = 80\r\nwndH = 625\r\nCol0 = 100\r\n",
                            0),
              0u)
        << written;
    const WindowLayout reread = readWindowLayout(path);
    EXPECT_EQ(reread.x, 7);
    EXPECT_EQ(reread.columnWidths, layout.columnWidths);
}

TEST(Settings, UserChoicesRoundTrip) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    ASSERT_TRUE(writeReplaysFolder(path, "/games/replays/"));
    ASSERT_TRUE(writeFavouritesFolder(path, "/games/best/"));
    ASSERT_TRUE(writeAccount(path, {"pilot", "p=a ss"}));
    ASSERT_TRUE(writeShellPrice(path, "MR-07", "1500"));
    // A key containing '=' is refused.
    EXPECT_FALSE(writeShellPrice(path, "bad=key", "1"));
    EXPECT_EQ(fileMode(path), 0600u);

    const Folders folders = readFolders(path, LanguageTable{});
    EXPECT_EQ(folders.replays, "/games/replays/");
    EXPECT_EQ(folders.favourites, "/games/best/");
    const Account account = readAccount(path);
    EXPECT_EQ(account.login, "pilot");
    EXPECT_EQ(account.password, "p=a ss");
    KeyFileCache cache;
    // Price keys match regardless of case, and an unknown key gives "0".
    EXPECT_EQ(readShellPrice(cache, path, "mr-07"), "1500");
    EXPECT_EQ(readShellPrice(cache, path, "IS"), "0");
    ASSERT_TRUE(writeShellPrice(path, "MR-07", "125000"));
    // The cached read after a write returns the new value, not the one cached earlier.
    EXPECT_EQ(readShellPrice(cache, path, "MR-07"), "125000");
}

TEST(Settings, FoldersAreFileSystemBytesWithOrWithoutTheByteOrderMark) {
    // "Игры" in UTF-8: an UTF-8 system's folder name. "И" is D0 98, and 0x98
    // has no Windows-1251 character.
    const std::string games = "/home/u/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/";
    const std::string chosen = "/media/\xD0\x98/";
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(mark.size());
        TempFolder folder;
        const std::string path = folder.file(kSettingsFile);
        writeBytes(path, mark + "[filepath]\r\npath_repl = " + games + "\r\n");
        EXPECT_EQ(readFolders(path, LanguageTable{}).replays, games);
        ASSERT_TRUE(writeFavouritesFolder(path, chosen));
        // The mark stays at the start and the new key is appended to the same group after the
        // existing line.
        EXPECT_EQ(readBytes(path), mark + "[filepath]\r\npath_repl = " + games +
                                       "\r\npath_izbr = " + chosen + "\r\n");
        EXPECT_EQ(readFolders(path, LanguageTable{}).favourites, chosen);
    }
}

TEST(Settings, AccountAndLanguageAreStoredTogether) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    ASSERT_TRUE(writeAccountAndLanguage(path, {"pilot", "secret"}, "eng.lng"));
    EXPECT_EQ(readAccount(path).login, "pilot");
    EXPECT_EQ(readAccount(path).password, "secret");
    EXPECT_EQ(readLanguageFileName(path), "eng.lng");
    KeyFileCache cache;
    EXPECT_EQ(readLanguageFileName(cache, path), "eng.lng");
    ASSERT_TRUE(writeAccountAndLanguage(path, {"", ""}, ""));
    // An empty language name is stored and read back as empty, not replaced by the default.
    EXPECT_EQ(readLanguageFileName(path), "");

    // A Settings.ini that cannot be replaced (here a folder of that name) is reported.
    const std::string blocked = folder.file("blocked");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    // The path is a folder, so the write fails and returns false.
    EXPECT_FALSE(writeAccountAndLanguage(blocked, {"pilot", "secret"}, "eng.lng"));
}

TEST(Settings, OnlineHostsFromTheFile) {
    TempFolder folder;
    const std::string path = folder.file(kSettingsFile);
    // Bare LF line endings and no spaces; an empty UploadHost counts as unset.
    writeBytes(path, "[online]\nVersionHost=127.0.0.1:8080\nUploadHost=\n");
    const OnlineHosts hosts = readOnlineHosts(path);
    EXPECT_EQ(hosts.versionHost, "127.0.0.1:8080");
    EXPECT_EQ(hosts.uploadHost, kDefaultUploadHost);
}

TEST(Settings, ParseHostPort) {
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"example.net", "example.net", 80},
        {"example.net:8080", "example.net", 8080},
        {"example.net:", "example.net", 80},
        {"example.net:0", "example.net", 80},
        {"example.net:65535", "example.net", 65535},
        {"example.net:65536", "example.net", 80},
        {"example.net:99999999999", "example.net", 80},
        {"example.net:-1", "example.net", 80},
        {"example.net:80x", "example.net", 80},
        {"[::1]:8080", "::1", 8080},
        {"[::1]", "::1", 80},
        {"::1", "::1", 80},
        {"", "", 80},
    };
    // Port 80 whenever the port is missing, empty, 0, beyond 65535, negative or followed by other
    // text; brackets mark an IPv6 host and are stripped, and an unbracketed "::1" is taken whole
    // as the host.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HostPort parsed = parseHostPort(c.text);
        EXPECT_EQ(parsed.host, c.host);
        EXPECT_EQ(parsed.port, c.port);
    }
}

TEST(ColumnOrderFile, WritesLittleEndianAndReadsShortFilesWithZeros) {
    TempFolder folder;
    const std::string path = folder.file(kColumnOrderFile);
    // A missing file gives no order at all, unlike a short one.
    EXPECT_FALSE(readColumnOrder(path).has_value());

    ColumnOrder order{};
    for (int i = 0; i < kCatalogueColumns; ++i)
        order[i] = i;
    order[1] = -2;
    order[2] = 0x01020304;
    ASSERT_TRUE(writeColumnOrder(path, order));
    const std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 136u);
    // Four bytes per entry, least significant first: 0, then -2 in two's complement, then
    // 0x01020304 reversed.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 12));
    EXPECT_EQ(readColumnOrder(path), order);

    // Two whole entries and half of the third.
    writeBytes(path, bytes.substr(0, 10));
    const std::optional<ColumnOrder> shortOrder = readColumnOrder(path);
    ASSERT_TRUE(shortOrder.has_value());
    EXPECT_EQ((*shortOrder)[1], -2);
    for (int i = 2; i < kCatalogueColumns; ++i)
        EXPECT_EQ((*shortOrder)[i], 0) << i;

    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(writeColumnOrder(folder.file("missing/ColumnOrder.Dat"), order));
}

} // namespace
