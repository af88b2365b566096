#include "catalogue/scanindex.h"

#include <ctime>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/keyfile.h"
#include "base/version.h"
#include "catalogue/factcodec.h"

namespace {

// "VVix": tells our index from any other SQLite file of the same name.
constexpr int32_t kApplicationId = 0x56566978;
// The stored facts change with the way replays are read, so an index made by
// another version is started anew.
constexpr int32_t kIndexFormat = 2;
constexpr int32_t kUserVersion = kIndexFormat * 1000000 + kProgramVersionNumber;
// Another program writing the index makes us wait at most this long.
constexpr int kBusyMs = 250;
// A file changed this recently may still be being written within the same
// clock tick, which its size and time would not show: it is read, not kept.
constexpr int64_t kSettleNs = int64_t{2} * 1000000000;

constexpr char kSchema[] = "CREATE TABLE IF NOT EXISTS replays("
                           " path BLOB PRIMARY KEY,"
                           " size INTEGER NOT NULL,"
                           " mtime INTEGER NOT NULL,"
                           " facts BLOB NOT NULL) WITHOUT ROWID";

enum class Opened { Ready, Busy, Damaged };

using FileKey = ScanFileKey;

FileKey fileKey(const std::string& path) {
    FileKey key;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return key;
    key.known = true;
    key.size = static_cast<int64_t>(st.st_size);
    key.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return key;
}

bool settled(const FileKey& key) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return key.known && nowNs - key.mtimeNs >= kSettleNs;
}

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One statement, finalized on every path out.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bindBytes(int at, std::string_view bytes) {
        sqlite3_bind_blob(stmt, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    }
    std::string bytes(int column) const {
        const void* data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return data && size > 0 ? std::string(static_cast<const char*>(data), size) : std::string();
    }
};

// The result code of a one-value query, the value in `value`.
int queryInteger(sqlite3* db, const char* sql, int64_t& value) {
    Statement query(db, sql);
    if (!query.stmt)
        return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
    const int rc = sqlite3_step(query.stmt);
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int64(query.stmt, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Empties the index for this version, unless another program did so meanwhile.
Opened startAnew(sqlite3* db) {
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return isBusy(rc) ? Opened::Busy : Opened::Damaged;
    int64_t version = 0;
    rc = queryInteger(db, "PRAGMA user_version", version);
    if (rc == SQLITE_OK && version != kUserVersion) {
        rc = exec(db, "DROP TABLE IF EXISTS replays");
        if (rc == SQLITE_OK)
            rc = exec(db, kSchema);
        if (rc == SQLITE_OK)
            rc = exec(db, "PRAGMA application_id=" + std::to_string(kApplicationId));
        if (rc == SQLITE_OK)
            rc = exec(db, "PRAGMA user_version=" + std::to_string(kUserVersion));
    }
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(db, "ROLLBACK");
        return isBusy(rc) ? Opened::Busy : Opened::Damaged;
    }
    return Opened::Ready;
}

Opened tryOpen(const std::string& path, sqlite3*& db) {
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return Opened::Damaged;
    sqlite3_busy_timeout(db, kBusyMs);
    // Checks page sizes as pages are read, so a damaged page reads as damage.
    exec(db, "PRAGMA cell_size_check=ON");

    int64_t applicationId = 0;
    int64_t version = 0;
    int rc = queryInteger(db, "PRAGMA application_id", applicationId);
    if (rc == SQLITE_OK)
        rc = queryInteger(db, "PRAGMA user_version", version);
    if (rc != SQLITE_OK)
        return isBusy(rc) ? Opened::Busy : Opened::Damaged;
    if (applicationId == 0 && version == 0) {
        int64_t objects = 0;
        rc = queryInteger(db, "SELECT count(*) FROM sqlite_master", objects);
        if (rc != SQLITE_OK)
            return isBusy(rc) ? Opened::Busy : Opened::Damaged;
        if (objects != 0)
            return Opened::Damaged; // someone else's database
    } else if (applicationId != kApplicationId) {
        return Opened::Damaged;
    }

    // One file for many readers and one writer at a time; a commit survives
    // a crash of the program, which is all a disposable index needs.
    int64_t ignored = 0;
    rc = queryInteger(db, "PRAGMA journal_mode=WAL", ignored);
    if (rc != SQLITE_OK && !isBusy(rc))
        return Opened::Damaged;
    exec(db, "PRAGMA synchronous=NORMAL");
    if (version != kUserVersion)
        return startAnew(db);
    return Opened::Ready;
}

constexpr const char* kIndexSuffixes[] = {"", "-wal", "-shm", "-journal"};

void removeIndexFiles(const std::string& path) {
    for (const char* suffix : kIndexSuffixes)
        ::unlink((path + suffix).c_str());
}

// The index and the files SQLite keeps beside it are ours only as plain
// files: a link would put the index, or its writes, wherever it points.
bool onlyPlainIndexFiles(const std::string& path) {
    for (const char* suffix : kIndexSuffixes) {
        struct stat st {};
        if (::lstat((path + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// The disk refused a write (full, or failing): the index goes, with what it
// left beside it, so it holds no room there; this run goes without one.
void abandonIndex(ScanIndex& index) {
    const std::string path = index.path;
    closeScanIndex(index);
    removeIndexFiles(path);
}

bool isStorageFailure(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// A damaged index found while using it: the next use starts with a new one.
void discardDamaged(ScanIndex& index) {
    const std::string path = index.path;
    closeScanIndex(index);
    removeIndexFiles(path);
    openScanIndex(index, path);
}

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

} // namespace

// --- Public ------------------------------------------------------------------

ScanIndex::~ScanIndex() {
    closeScanIndex(*this);
}

void closeScanIndex(ScanIndex& index) {
    if (index.db)
        sqlite3_close_v2(index.db);
    index.db = nullptr;
}

bool openScanIndex(ScanIndex& index, const std::string& path) {
    closeScanIndex(index);
    index.path = path;
    // A link, a folder or a device in the index's place is left as it is.
    if (!onlyPlainIndexFiles(path))
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Opened opened = tryOpen(path, index.db);
        if (opened == Opened::Ready)
            return true;
        closeScanIndex(index);
        if (opened == Opened::Busy)
            return false; // another program is busy with it: this run goes without
        removeIndexFiles(path);
    }
    return false;
}

namespace {

struct StoredEntry {
    int64_t size = 0;
    int64_t mtimeNs = 0;
    size_t pathAt = 0; // offsets into StoredEntries::bytes
    size_t pathSize = 0;
    size_t blobAt = 0;
    size_t blobSize = 0;
    bool seen = false;
};

// The index's entries of one folder tree, their paths and facts in one
// buffer: 100,000 entries are two allocations, not 200,000.
struct StoredEntries {
    std::string bytes;
    std::vector<StoredEntry> entries;
    std::unordered_map<std::string_view, size_t> byPath;

    std::string_view path(const StoredEntry& entry) const {
        return std::string_view(bytes).substr(entry.pathAt, entry.pathSize);
    }
    std::string_view blob(const StoredEntry& entry) const {
        return std::string_view(bytes).substr(entry.blobAt, entry.blobSize);
    }
    StoredEntry* find(const std::string& path) {
        const auto found = byPath.find(path);
        return found == byPath.end() ? nullptr : &entries[found->second];
    }
};

struct NewEntry {
    std::string path;
    FileKey key;
    std::string blob;
};

std::string_view columnBytes(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data && size > 0 ? std::string_view(static_cast<const char*>(data), size)
                            : std::string_view();
}

// Entries whose path lies in the folder's tree. False when the index turned
// out damaged (it is then started anew and `stored` is empty).
bool loadFolder(ScanIndex& index, const std::string& folder, StoredEntries& stored) {
    if (!index.db || folder.empty() || folder.back() != '/')
        return true;
    // Every path of the tree starts with the folder, "/" included; the byte
    // after "/" ends the range.
    std::string end = folder;
    end.back() = '/' + 1;
    Statement query(index.db,
                    "SELECT path, size, mtime, facts FROM replays WHERE path >= ?1 AND path < ?2");
    if (!query.stmt) {
        if (isDamage(sqlite3_errcode(index.db)))
            discardDamaged(index);
        return false;
    }
    query.bindBytes(1, folder);
    query.bindBytes(2, end);
    int rc;
    while ((rc = sqlite3_step(query.stmt)) == SQLITE_ROW) {
        StoredEntry entry;
        const std::string_view path = columnBytes(query.stmt, 0);
        const std::string_view blob = columnBytes(query.stmt, 3);
        entry.size = sqlite3_column_int64(query.stmt, 1);
        entry.mtimeNs = sqlite3_column_int64(query.stmt, 2);
        entry.pathAt = stored.bytes.size();
        entry.pathSize = path.size();
        stored.bytes.append(path);
        entry.blobAt = stored.bytes.size();
        entry.blobSize = blob.size();
        stored.bytes.append(blob);
        stored.entries.push_back(entry);
    }
    if (rc != SQLITE_DONE) {
        stored = StoredEntries();
        if (isDamage(rc)) {
            sqlite3_finalize(query.stmt);
            query.stmt = nullptr;
            discardDamaged(index);
        }
        return false;
    }
    // The buffer no longer moves: the views can be made.
    stored.byPath.reserve(stored.entries.size());
    for (size_t i = 0; i < stored.entries.size(); ++i)
        stored.byPath.emplace(stored.path(stored.entries[i]), i);
    return true;
}

// Writes new entries and drops gone ones in one transaction; false when the
// index could not take them (the rows are right either way).
bool store(ScanIndex& index, const std::vector<NewEntry>& added,
           const std::vector<std::string_view>& gone) {
    if (!index.db)
        return false;
    if (added.empty() && gone.empty())
        return true;
    int rc = exec(index.db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return false;
    {
        Statement insert(index.db, "INSERT OR REPLACE INTO replays(path, size, mtime, facts) "
                                   "VALUES(?1, ?2, ?3, ?4)");
        Statement remove(index.db, "DELETE FROM replays WHERE path = ?1");
        rc = insert.stmt && remove.stmt ? SQLITE_OK : SQLITE_ERROR;
        for (size_t i = 0; rc == SQLITE_OK && i < added.size(); ++i) {
            const NewEntry& entry = added[i];
            insert.bindBytes(1, entry.path);
            sqlite3_bind_int64(insert.stmt, 2, entry.key.size);
            sqlite3_bind_int64(insert.stmt, 3, entry.key.mtimeNs);
            insert.bindBytes(4, entry.blob);
            rc = sqlite3_step(insert.stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(index.db);
            sqlite3_reset(insert.stmt);
        }
        for (size_t i = 0; rc == SQLITE_OK && i < gone.size(); ++i) {
            remove.bindBytes(1, gone[i]);
            rc = sqlite3_step(remove.stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(index.db);
            sqlite3_reset(remove.stmt);
        }
    }
    if (rc == SQLITE_OK)
        rc = exec(index.db, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(index.db, "ROLLBACK");
        if (isDamage(rc))
            discardDamaged(index);
        else if (isStorageFailure(rc))
            abandonIndex(index);
        return false;
    }
    return true;
}

} // namespace

std::vector<ReplaySummary> scanCatalogueIndexed(const std::string& folder, ScanIndex& index,
                                                ReplayContext& context,
                                                const ScanProgress& progress,
                                                ScanIndexStats* stats) {
    ScanIndexStats local;
    ScanIndexStats& counts = stats ? *stats : local;
    counts = ScanIndexStats();
    const std::string root = folder.empty() || folder.back() == '/' ? folder : folder + '/';

    StoredEntries stored;
    loadFolder(index, root, stored);
    std::vector<NewEntry> added;

    // Names and prices come from the language file and Settings.ini as they
    // are at the start of the scan, each looked at once, not once a row.
    KeyFileCache localCache;
    KeyFileCache& cache = context.cache ? *context.cache : localCache;
    ReplayContext frozen = context;
    frozen.cache = &cache;
    const bool wasFrozen = cache.frozen;
    cache.frozen = false;
    cachedKeyFileEntry(cache, context.languagePath);
    cachedKeyFileEntry(cache, context.settingsPath);
    cache.frozen = true;

    const ScanReader read = [&](const std::string& path, const FileKey& key) {
        StoredEntry* found = stored.find(path);
        if (found && key.known && found->size == key.size && found->mtimeNs == key.mtimeNs) {
            ReplayFacts facts;
            if (decodeReplayFacts(stored.blob(*found), path, key.size, key.mtimeNs, facts)) {
                found->seen = true;
                ++counts.fromIndex;
                return replaySummaryFromFacts(std::move(facts), frozen);
            }
        }
        ReplayFacts facts = readReplayFacts(path);
        ++counts.read;
        if (index.db && facts.kind != ReplayKind::Unreadable && settled(key)) {
            if (found)
                found->seen = true; // replaced below
            added.push_back({path, key, encodeReplayFacts(facts, path, key.size, key.mtimeNs)});
        }
        return replaySummaryFromFacts(std::move(facts), frozen);
    };
    const size_t known = stored.entries.size();
    std::vector<ReplaySummary> rows =
        scanFolderWith(root, "*", kReplayExtension, read, progress, known + known / 8);
    cache.frozen = wasFrozen;
    sortNewestFirst(rows);

    std::vector<std::string_view> gone;
    for (const StoredEntry& entry : stored.entries) {
        if (!entry.seen)
            gone.push_back(stored.path(entry));
    }
    counts.removed = static_cast<int>(gone.size());
    counts.stored = store(index, added, gone);
    return rows;
}

ReplaySummary readReplayIndexed(const std::string& path, ScanIndex& index, ReplayContext& context) {
    const FileKey key = fileKey(path);
    if (index.db && key.known) {
        Statement query(index.db, "SELECT size, mtime, facts FROM replays WHERE path = ?1");
        if (query.stmt) {
            query.bindBytes(1, path);
            if (sqlite3_step(query.stmt) == SQLITE_ROW &&
                sqlite3_column_int64(query.stmt, 0) == key.size &&
                sqlite3_column_int64(query.stmt, 1) == key.mtimeNs) {
                ReplayFacts facts;
                if (decodeReplayFacts(query.bytes(2), path, key.size, key.mtimeNs, facts))
                    return replaySummaryFromFacts(std::move(facts), context);
            }
        }
    }
    ReplayFacts facts = readReplayFacts(path);
    if (facts.kind != ReplayKind::Unreadable && settled(key))
        store(index, {{path, key, encodeReplayFacts(facts, path, key.size, key.mtimeNs)}}, {});
    return replaySummaryFromFacts(std::move(facts), context);
}
