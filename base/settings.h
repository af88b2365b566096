#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/columns.h"

struct KeyFileCache;
struct LanguageTable;

// The program's own files, in the working directory.
inline constexpr char kSettingsFile[] = "Settings.ini";
inline constexpr char kColumnOrderFile[] = "ColumnOrder.Dat";
inline constexpr char kDefaultLanguageFile[] = "rus.lng";

// Group filepath, key Lang. Creates an empty Settings.ini when there is none.
std::string readLanguageFileName(const std::string& settingsPath);
// The same through a parsed copy, creating nothing: for a reader that leaves
// the working folder as it is (the command-line tool).
std::string readLanguageFileName(KeyFileCache& cache, const std::string& settingsPath);

// Whether Settings.ini is larger than a key file may be (kMaxKeyFileBytes):
// it is then read as empty, so the defaults apply, and never written.
bool settingsTooLarge(const std::string& settingsPath);

struct Folders {
    std::string replays;    // path_repl, default text 1
    std::string favourites; // path_izbr, default text 2
};
Folders readFolders(const std::string& settingsPath, const LanguageTable& texts);
bool writeReplaysFolder(const std::string& settingsPath, const std::string& folder);
bool writeFavouritesFolder(const std::string& settingsPath, const std::string& folder);

constexpr int32_t kDefaultColumnWidth = 100;

constexpr std::array<int32_t, kCatalogueColumns> defaultColumnWidths() {
    std::array<int32_t, kCatalogueColumns> widths{};
    for (int32_t& width : widths)
        width = kDefaultColumnWidth;
    return widths;
}

// Group WndSett.
struct WindowLayout {
    int32_t x = 100;
    int32_t y = 80;
    int32_t width = 880;  // client area
    int32_t height = 625; // client area
    std::array<int32_t, kCatalogueColumns> columnWidths = defaultColumnWidths();
};
WindowLayout readWindowLayout(const std::string& settingsPath);
bool writeWindowLayout(const std::string& settingsPath, const WindowLayout& layout);

// Group accaunts: login and password of the replay-hosting service.
struct Account {
    std::string login;    // RVlog
    std::string password; // RVpass
};
Account readAccount(const std::string& settingsPath);
bool writeAccount(const std::string& settingsPath, const Account& account);
// The settings window's Save: the account and filepath/Lang in one batch, so
// that both are stored or neither is.
bool writeAccountAndLanguage(const std::string& settingsPath, const Account& account,
                             const std::string& languageFile);

// Group cenasnaryda: shell price of a vehicle, "0" when none was stored. Read
// through a parsed copy: a scan asks for every replay.
std::string readShellPrice(KeyFileCache& cache, const std::string& settingsPath,
                           std::string_view vehicleKey);
bool writeShellPrice(const std::string& settingsPath, std::string_view vehicleKey,
                     std::string_view price);

// Group online: hosts of the version document and the upload service,
// "host" or "host:port". The defaults live here and nowhere else.
inline constexpr char kDefaultVersionHost[] = "vovudar-eviriru.example.net";
inline constexpr char kDefaultUploadHost[] = "reelvault.example.net";
struct OnlineHosts {
    std::string versionHost;
    std::string uploadHost;
};
OnlineHosts readOnlineHosts(const std::string& settingsPath);

struct HostPort {
    std::string host;
    int port = 80;
};
// "host" or "host:port" ("[v6address]:port" too); port 80 when none or when
// the port is not a number from 1 to 65535.
HostPort parseHostPort(std::string_view text);

// ColumnOrder.Dat: entry i is the column shown at display position i.
using ColumnOrder = std::array<int32_t, kCatalogueColumns>;
// Nothing when the file cannot be opened; entries past the end of a short file are 0.
std::optional<ColumnOrder> readColumnOrder(const std::string& path);
bool writeColumnOrder(const std::string& path, const ColumnOrder& order);
// Whether every column 0 to 33 appears exactly once; a damaged file's order is not.
bool isColumnPermutation(const ColumnOrder& order);
