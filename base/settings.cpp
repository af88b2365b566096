/*
 * Reads and writes the program's settings in a key file, mostly as one batch per call: open the
 * settings path, select a group, read or write, close. Readers close without rewriting; writers
 * rewrite the whole file in keyFileClose, so values written in one batch land in a single rewrite.
 * The cached readers take a KeyFileCache entry and its index instead of opening the file. It also
 * parses host and port text and keeps the column order in a binary file of its own.
 */
#include "base/settings.h"

#include <string>

#include <sys/stat.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "base/paths.h"

namespace {

// Group and key names as stored in the file: reads find values by these exact names, so changing
// one loses what was saved under the old name.
constexpr char kGroupFilePath[] = "filepath";
constexpr char kGroupWindow[] = "WndSett";
constexpr char kGroupAccount[] = "accaunts";
constexpr char kGroupShellPrices[] = "cenasnaryda";
constexpr char kGroupOnline[] = "online";

constexpr char kKeyLanguage[] = "Lang";
constexpr char kKeyLogin[] = "RVlog";
constexpr char kKeyPassword[] = "RVpass";

// The price read when a vehicle has no entry.
constexpr char kNoShellPrice[] = "0";

std::string columnKey(int n) {
    return "Col" + std::to_string(n);
}

enum class ValueForm { Text, Bytes };

// Opening is not checked: a missing file is still written. Bytes form is for file system paths,
// which must not be converted.
bool writeOne(const std::string& settingsPath, std::string_view group, std::string_view key,
              std::string_view value, ValueForm form = ValueForm::Text) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, group);
    if (form == ValueForm::Bytes)
        keyFileWriteBytes(file, key, value);
    else
        keyFileWriteText(file, key, value);
    // A key that could not be stored as a key line (see keyFileWriteText) is refused.
    const bool accepted = file.written;
    // The batch is closed even for a refused key, and both the close and the acceptance must hold
    // for true.
    return keyFileClose(file) && accepted;
}

void putAccount(KeyFile& file, const Account& account) {
    // Selects its group itself, so a caller can follow it with writes to another group in the same
    // batch.
    keyFileSelectGroup(file, kGroupAccount);
    keyFileWriteText(file, kKeyLogin, account.login);
    keyFileWriteText(file, kKeyPassword, account.password);
}

bool isDigits(std::string_view text) {
    // Empty is not digits, so "host:" leaves the port unset.
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

bool settingsTooLarge(const std::string& settingsPath) {
    struct stat st {};
    // Lets a caller tell an oversized file from an empty one, since the key file reads such a file
    // as empty.
    return ::stat(settingsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_size) > kMaxKeyFileBytes;
}

std::string readLanguageFileName(const std::string& settingsPath) {
    KeyFile file;
    // Creates the file only when opening failed because it is not there; a file that exists but
    // could not be read is left alone.
    if (!keyFileOpen(file, settingsPath) && !file.exists)
        keyFileCreate(file, settingsPath);
    keyFileSelectGroup(file, kGroupFilePath);
    std::string name = keyFileReadText(file, kKeyLanguage, kDefaultLanguageFile);
    keyFileClose(file);
    return name;
}

std::string readLanguageFileName(KeyFileCache& cache, const std::string& settingsPath) {
    // Unlike the other overload, this never creates the file; a missing file gives the default
    // name.
    return keyFileLookup(cachedKeyFile(cache, settingsPath), kGroupFilePath, kKeyLanguage,
                         kDefaultLanguageFile);
}

Folders readFolders(const std::string& settingsPath, const LanguageTable& texts) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, kGroupFilePath);
    // Folders are file system bytes, whatever form the file has.
    Folders folders;
    // When a key is missing, the folder reads as the language text given as fallback rather than
    // as a path.
    folders.replays = keyFileReadBytes(file, "path_repl", texts.text(Text::ChooseReplaysFolder));
    folders.favourites =
        keyFileReadBytes(file, "path_izbr", texts.text(Text::ChooseFavouritesFolder));
    keyFileClose(file);
    return folders;
}

bool writeReplaysFolder(const std::string& settingsPath, const std::string& folder) {
    return writeOne(settingsPath, kGroupFilePath, "path_repl", folder, ValueForm::Bytes);
}

bool writeFavouritesFolder(const std::string& settingsPath, const std::string& folder) {
    return writeOne(settingsPath, kGroupFilePath, "path_izbr", folder, ValueForm::Bytes);
}

WindowLayout readWindowLayout(const std::string& settingsPath) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, kGroupWindow);
    // The fallbacks are what a default WindowLayout holds.
    const WindowLayout defaults;
    WindowLayout layout;
    layout.height = keyFileReadInteger(file, "wndH", defaults.height);
    layout.width = keyFileReadInteger(file, "wndW", defaults.width);
    layout.y = keyFileReadInteger(file, "wndY", defaults.y);
    layout.x = keyFileReadInteger(file, "wndX", defaults.x);
    // Keys Col0 up to Col(kCatalogueColumns - 1), each falling back to kDefaultColumnWidth.
    for (int n = 0; n < kCatalogueColumns; ++n)
        layout.columnWidths[n] = keyFileReadInteger(file, columnKey(n), kDefaultColumnWidth);
    keyFileClose(file);
    return layout;
}

bool writeWindowLayout(const std::string& settingsPath, const WindowLayout& layout) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, kGroupWindow);
    keyFileWriteInteger(file, "wndX", layout.x);
    keyFileWriteInteger(file, "wndY", layout.y);
    keyFileWriteInteger(file, "wndW", layout.width);
    keyFileWriteInteger(file, "wndH", layout.height);
    for (int n = 0; n < kCatalogueColumns; ++n)
        keyFileWriteInteger(file, columnKey(n), layout.columnWidths[n]);
    // True only when the single rewrite of all positions and widths succeeded.
    return keyFileClose(file);
}

Account readAccount(const std::string& settingsPath) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, kGroupAccount);
    Account account;
    account.login = keyFileReadText(file, kKeyLogin, "");
    account.password = keyFileReadText(file, kKeyPassword, "");
    keyFileClose(file);
    return account;
}

bool writeAccount(const std::string& settingsPath, const Account& account) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    putAccount(file, account);
    return keyFileClose(file);
}

bool writeAccountAndLanguage(const std::string& settingsPath, const Account& account,
                             const std::string& languageFile) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    // Account and language go in one batch, so both groups change in one rewrite or neither does.
    putAccount(file, account);
    keyFileSelectGroup(file, kGroupFilePath);
    keyFileWriteText(file, kKeyLanguage, languageFile);
    return keyFileClose(file);
}

std::string readShellPrice(KeyFileCache& cache, const std::string& settingsPath,
                           std::string_view vehicleKey) {
    const KeyFileCache::Entry& settings = cachedKeyFileEntry(cache, settingsPath);
    // vehicleKey is the key within the price group; the cache's index makes repeated look-ups
    // binary searches.
    return keyFileLookup(settings.file, settings.index, kGroupShellPrices, vehicleKey,
                         kNoShellPrice);
}

bool writeShellPrice(const std::string& settingsPath, std::string_view vehicleKey,
                     std::string_view price) {
    // Text form; a vehicle key that cannot be a key line makes this return false.
    return writeOne(settingsPath, kGroupShellPrices, vehicleKey, price);
}

OnlineHosts readOnlineHosts(const std::string& settingsPath) {
    KeyFile file;
    keyFileOpen(file, settingsPath);
    keyFileSelectGroup(file, kGroupOnline);
    OnlineHosts hosts;
    hosts.versionHost = keyFileReadText(file, "VersionHost", kDefaultVersionHost);
    hosts.uploadHost = keyFileReadText(file, "UploadHost", kDefaultUploadHost);
    keyFileClose(file);
    // An empty entry names no host at all.
    if (hosts.versionHost.empty())
        hosts.versionHost = kDefaultVersionHost;
    if (hosts.uploadHost.empty())
        hosts.uploadHost = kDefaultUploadHost;
    return hosts;
}

HostPort parseHostPort(std::string_view text) {
    // "a.org:8080" gives host "a.org" and port 8080; "[::1]:443" gives "::1" and 443; "::1" has
    // two colons and becomes the host with no port; "[::1" without "]" stays whole as the host.
    // Ports "0" and "70000" are rejected and the port stays as HostPort holds it.
    HostPort result;
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        // A bracketed IPv6 address: the port follows the "]".
        const size_t close = text.find(']');
        if (close != std::string_view::npos) {
            host = text.substr(1, close - 1);
            const std::string_view rest = text.substr(close + 1);
            if (!rest.empty() && rest.front() == ':')
                port = rest.substr(1);
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string_view::npos &&
               text.find(':', colon + 1) == std::string_view::npos) {
        // A single ":" separates the port; more than one is a bare IPv6 address.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    result.host = std::string(host);
    // At most five digits keeps std::stoi from going out of range, as "9999999999" would.
    if (isDigits(port) && port.size() <= 5) {
        const int value = std::stoi(std::string(port));
        if (value >= 1 && value <= 65535)
            result.port = value;
    }
    return result;
}

std::optional<ColumnOrder> readColumnOrder(const std::string& path) {
    std::string bytes;
    if (readWholeFile(path, bytes) != FileReadResult::Ok)
        return std::nullopt;
    ColumnOrder order{};
    // Each entry is four bytes, low byte first: bytes 03 00 00 00 give 3. A short file leaves the
    // remaining entries 0, extra bytes are ignored, and nothing is checked here.
    for (size_t i = 0; i < order.size() && (i + 1) * 4 <= bytes.size(); ++i) {
        uint32_t value = 0;
        for (size_t b = 0; b < 4; ++b)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
        order[i] = static_cast<int32_t>(value);
    }
    return order;
}

// Rejects any entry outside 0 to kCatalogueColumns - 1 and any entry seen twice.
bool isColumnPermutation(const ColumnOrder& order) {
    std::array<bool, kCatalogueColumns> seen{};
    for (int32_t column : order) {
        if (column < 0 || column >= kCatalogueColumns || seen[static_cast<size_t>(column)])
            return false;
        seen[static_cast<size_t>(column)] = true;
    }
    return true;
}

bool writeColumnOrder(const std::string& path, const ColumnOrder& order) {
    std::string bytes;
    bytes.reserve(order.size() * 4);
    for (int32_t entry : order) {
        // Written in the layout readColumnOrder reads: four bytes each, low byte first, so -1
        // becomes FF FF FF FF; 0644 applies only to a new file.
        const auto value = static_cast<uint32_t>(entry);
        for (size_t b = 0; b < 4; ++b)
            bytes += static_cast<char>((value >> (8 * b)) & 0xFFu);
    }
    return replaceFileContent(path, bytes, 0644);
}
