/*
 * Checks the scan index against full catalogue scans over a generated demo replays folder. The
 * Library fixture builds a temporary working folder, copies the language file, writes demo
 * replays, dates everything an hour back and points a ReplayContext at its own text table and
 * key-file cache. Each indexedScan call opens a fresh ScanIndex, standing for one program start.
 * Between starts the tests change the folder, the language, the settings or the index file itself.
 * Each time, the indexed rows must equal a full scan, and ScanIndexStats shows how many files were
 * read, served from the index or removed, and whether the index was stored. A wrapping SQLite VFS
 * simulates a full disk, and a last test round-trips the encoded replay facts.
 */
#include "catalogue/scanindex.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "catalogue/factcodec.h"
#include "cli/demo.h"
#include "tests/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Files written by the test are dated an hour back: the index keeps no file
// changed in the last moments (it may still be being written).
void setAge(const std::string& path, int secondsAgo, long nanoseconds = 0) {
    // Access and modification time both get the same moment: now minus secondsAgo whole seconds,
    // with the nanosecond part replaced by the given value, so two calls with different
    // nanoseconds differ within one second.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    // Flags 0 follows a symlink at path and sets its target's times; the result is not checked.
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void ageTree(const std::string& folder) {
    // Recursive, so every file and folder under the root is dated an hour back, the replays and
    // the language file included; init calls it after everything is written.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        setAge(entry.path().string(), 3600);
}

// Runs statements on a connection of its own and returns sqlite3_exec's code, 0 being SQLITE_OK;
// the connection is closed before returning, so no lock outlives the call.
int sql(const std::string& database, const std::string& statement) {
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

void overwrite(const std::string& path, long offset, std::string_view bytes) {
    // Opening for both input and output keeps the existing content instead of truncating, so only
    // the bytes at offset change and the size stays the same unless the write runs past the end.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Directory order is unspecified, so this is whichever subfolder the iterator yields first; empty
// when the folder has none.
std::string firstSubfolder(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory())
            return entry.path().string();
    }
    return {};
}

// A working folder with a language file and a demo replays folder.
class Library {
public:
    // Order matters: the tree is written and aged before the texts load, and the context keeps
    // pointers to m_texts and m_cache, so a copied Library would still point at the original's
    // members.
    void init() {
        ASSERT_FALSE(m_temp.path().empty());
        m_root = m_temp.path() + "/";
        m_folder = m_root + "replays/";
        m_indexPath = m_root + kScanIndexFile;
        m_languagePath = m_root + "eng.lng";
        fs::copy_file(VV_SOURCE_DIR "/lang/eng.lng", m_languagePath);
        // The demo result lists the replays written and their count, used below as the expected
        // first read count and to find a finished replay.
        const DemoFolderResult demo = writeDemoFolder(m_folder, 40, 7);
        ASSERT_TRUE(demo.ok);
        m_demo = demo;
        ageTree(m_root);
        loadTexts();
        m_context.languagePath = m_languagePath;
        m_context.settingsPath = m_root + "Settings.ini";
        m_context.cache = &m_cache;
    }
    // Reloads the table in place and re-points the context at it; tests call it after editing the
    // language file, as a restart would.
    void loadTexts() {
        m_texts = loadLanguageTable(m_languagePath);
        m_context.texts = &m_texts;
    }

    // One start of the program: open the index, scan, close.
    std::vector<ReplaySummary> indexedScan(ScanIndexStats& stats) {
        // A new ScanIndex per call, so only the index file carries state between simulated starts;
        // the open result is not checked, and the scan still returns rows without an index.
        ScanIndex index;
        openScanIndex(index, m_indexPath);
        return scanCatalogueIndexed(m_folder, index, m_context, nullptr, &stats);
    }
    // Reference result: every replay read with the same context and no index.
    std::vector<ReplaySummary> fullScan() { return scanCatalogue(m_folder, m_context, nullptr); }

    // Compares kind and all columns position by position, so the indexed scan must also return
    // rows in the full scan's order.
    static void expectSameRows(const std::vector<ReplaySummary>& got,
                               const std::vector<ReplaySummary>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << i;
            EXPECT_EQ(got[i].record.columns, want[i].record.columns) << i;
        }
    }

    // First finished replay by its path at write time; empty if the demo wrote none.
    std::string finishedReplay() const {
        for (const DemoFile& file : m_demo.replays) {
            if (file.kind == DemoKind::Finished)
                return file.path;
        }
        return {};
    }

    TempFolder m_temp;
    std::string m_root;
    std::string m_folder;
    std::string m_indexPath;
    std::string m_languagePath;
    DemoFolderResult m_demo;
    LanguageTable m_texts;
    KeyFileCache m_cache;
    ReplayContext m_context;
};

// Runs the Library setup before each TEST_F body, giving each test its own temporary folder.
class ScanIndexTest : public ::testing::Test, public Library {
protected:
    void SetUp() override { init(); }
};

// Marks a case whose read count is not checked exactly, only that reads and index hits together
// cover every row.
constexpr int kNotCounted = -2;

// After each change the indexed scan gives what a full scan gives, reading
// only the files it has to.
TEST(ScanIndex, IndexedScanEqualsFullScanAfterEachChange) {
    // One change made between two starts, and how many files the scan after it may read; -1 means
    // one read per row of the full scan, as when the index is thrown away.
    struct Case {
        const char* name;
        std::function<void(Library&)> change;
        int filesRead; // -1: every replay
    };
    const Case cases[] = {
        {"nothing changed", [](Library&) {}, 0},
        {"a new file",
         [](Library& t) {
             // Dated 600 seconds back so it is old enough to be kept; the scan after it reads only
             // this file.
             const std::string path = t.m_folder + "new/late.krvreplay";
             fs::create_directories(t.m_folder + "new");
             ASSERT_TRUE(writeDemoReplay(path, demoBattle(99, 1)));
             setAge(path, 600);
         },
         1},
        {"a changed file: same size, new time",
         [](Library& t) {
             const std::string path = t.finishedReplay();
             const std::string bytes = readBytes(path);
             // The search text is 13 characters long, so at + 13 is the first character of the
             // date value.
             const size_t at = bytes.find("\"dateTime\": \"");
             ASSERT_NE(at, std::string::npos);
             // The day's first digit: the row moves in the sort.
             overwrite(path, static_cast<long>(at + 13), bytes[at + 13] == '0' ? "1" : "0");
             // 1800 seconds and 123 nanoseconds differs from the hour-old time init set.
             setAge(path, 1800, 123);
         },
         1},
        {"a deleted file", [](Library& t) { fs::remove(t.finishedReplay()); }, 0},
        {"a renamed folder",
         [](Library& t) {
             const std::string from = firstSubfolder(t.m_folder);
             ASSERT_FALSE(from.empty());
             // Entries under the old path vanish and every file under the new path is new, so the
             // number read depends on how many replays that folder holds.
             fs::rename(from, from + "-renamed");
         },
         kNotCounted},
        {"a changed language file",
         [](Library& t) {
             // Prefixes four texts and the first value of the [mapnames] group; with no replay
             // read afterwards the rows must still match a full scan under the new texts, so
             // stored entries cannot carry text resolved with the old language.
             std::string text = readBytes(t.m_languagePath);
             for (const std::string key : {"txt3 = ", "txt4 = ", "txt6 = ", "txt7 = "})
                 text.replace(text.find(key), key.size(), key + "New ");
             const size_t group = text.find("[mapnames]");
             ASSERT_NE(group, std::string::npos);
             // Skips past the " = " separator of the first key after the group header to the start
             // of its value.
             const size_t value = text.find(" = ", group) + 3;
             text.insert(value, "Renamed ");
             writeBytes(t.m_languagePath, text);
             t.loadTexts(); // as the next start would
         },
         0},
        {"a changed shell price",
         [](Library& t) {
             const ReplayFacts facts = readReplayFacts(t.finishedReplay());
             // As with the language, a new price must reach the rows without the replay being read
             // again.
             ASSERT_TRUE(writeShellPrice(t.m_context.settingsPath, facts.vehicleCode, "250"));
         },
         0},
        {"a damaged index file",
         [](Library& t) {
             const std::string bytes = readBytes(t.m_indexPath);
             // Over 4096 bytes, so filling all but the first and last 100 bytes with one repeated
             // byte damages the database while the file keeps its size; every replay is then read
             // anew.
             ASSERT_GT(bytes.size(), 4096u);
             overwrite(t.m_indexPath, 100, std::string(bytes.size() - 200, '\xA5'));
         },
         -1},
        {"not a database at all", [](Library& t) { writeBytes(t.m_indexPath, "some text\n"); }, -1},
        {"a truncated index file", [](Library& t) { fs::resize_file(t.m_indexPath, 1500); }, -1},
        {"an index from another version",
         [](Library& t) { ASSERT_EQ(sql(t.m_indexPath, "PRAGMA user_version=7"), 0); }, -1},
        {"a foreign database",
         [](Library& t) {
             // Removing the file first lets sql create a brand-new database with only an unrelated
             // table, which the scan discards and replaces.
             fs::remove(t.m_indexPath);
             ASSERT_EQ(sql(t.m_indexPath, "CREATE TABLE other(a); INSERT INTO other VALUES(1)"), 0);
         },
         -1},
        {"a stored entry altered",
         [](Library& t) {
             // Replaces the 21st byte of every stored facts blob with 0x41; like the changed byte
             // in the coding test, such entries are refused and every replay is read again.
             ASSERT_EQ(sql(t.m_indexPath, "UPDATE replays SET facts = "
                                          "substr(facts, 1, 20) || x'41' || substr(facts, 22)"),
                       0);
         },
         -1},
    };
    // A fresh Library per case, so no change carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        t.init();
        ScanIndexStats first;
        // The first start has no index file: every written replay is read and the index is stored.
        Library::expectSameRows(t.indexedScan(first), t.fullScan());
        EXPECT_EQ(first.read, t.m_demo.written);
        EXPECT_TRUE(first.stored);

        c.change(t);
        // An ASSERT inside the lambda only leaves the lambda, so a fatal failure is checked here
        // to stop before comparing against a broken setup.
        if (::testing::Test::HasFatalFailure())
            return;
        // Taken from the changed folder before the indexed scan, as the result the index must
        // match.
        const std::vector<ReplaySummary> want = t.fullScan();
        ScanIndexStats stats;
        Library::expectSameRows(t.indexedScan(stats), want);
        if (c.filesRead == -1) {
            EXPECT_EQ(stats.read, static_cast<int>(want.size()));
        } else if (c.filesRead != kNotCounted) {
            EXPECT_EQ(stats.read, c.filesRead);
        }
        // The rows are split exactly between files read and entries taken from the index.
        EXPECT_EQ(stats.read + stats.fromIndex, static_cast<int>(want.size()));

        // The index the second scan left serves the next start whole.
        ScanIndexStats third;
        Library::expectSameRows(t.indexedScan(third), want);
        EXPECT_EQ(third.read, 0);
        // No removals shows the second scan already dropped entries of deleted or moved files.
        EXPECT_EQ(third.removed, 0);
    }
}

// After a folder rename and a deletion, more than one entry must be removed, and the table then
// holds one row per replay that scan returned.
TEST_F(ScanIndexTest, DeletedAndRenamedEntriesLeaveTheIndex) {
    ScanIndexStats stats;
    indexedScan(stats);
    const std::string sub = firstSubfolder(m_folder);
    fs::rename(sub, sub + "-renamed");
    fs::remove(finishedReplay());
    indexedScan(stats);
    EXPECT_GT(stats.removed, 1);
    // Counts the table through a separate connection, independent of the index code.
    sqlite3* db = nullptr;
    sqlite3_open(m_indexPath.c_str(), &db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM replays", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), stats.read + stats.fromIndex);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// Another program writing the index: this one reads from it, keeps its rows
// right, and leaves the index to the other.
TEST_F(ScanIndexTest, LockedIndexStillGivesTheFullScanRows) {
    ScanIndexStats stats;
    // The first start stores the index, so only the file written next is missing from it.
    indexedScan(stats);
    const std::string path = m_folder + "locked.krvreplay";
    ASSERT_TRUE(writeDemoReplay(path, demoBattle(5, 3)));
    setAge(path, 600);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_indexPath.c_str(), &other), SQLITE_OK);
    // The other connection holds the write lock until COMMIT, so this scan cannot store its new
    // entry but still serves the rest from the index.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::vector<ReplaySummary> want = fullScan();
    expectSameRows(indexedScan(stats), want);
    // Only the new replay is read; every other row comes from the locked index.
    EXPECT_EQ(stats.read, 1);
    EXPECT_FALSE(stats.stored);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    expectSameRows(indexedScan(stats), want);
    // The new file is read again, since the blocked scan stored nothing; this time the entry is
    // written.
    EXPECT_EQ(stats.read, 1);
    EXPECT_TRUE(stats.stored);
}

// Two programs on one working folder: interleaved scans and reads through
// two connections keep the index whole and the rows right.
TEST_F(ScanIndexTest, TwoProgramsShareOneIndex) {
    ScanIndex first;
    ScanIndex second;
    // Two connections on one file stand for two programs sharing the working folder.
    ASSERT_TRUE(openScanIndex(first, m_indexPath));
    ASSERT_TRUE(openScanIndex(second, m_indexPath));
    ScanIndexStats stats;
    scanCatalogueIndexed(m_folder, first, m_context, nullptr, &stats);
    EXPECT_TRUE(stats.stored);

    const std::string path = m_folder + "second.krvreplay";
    ASSERT_TRUE(writeDemoReplay(path, demoBattle(6, 4)));
    setAge(path, 600);
    // Reading one replay through the second connection stores its entry in the shared index, as
    // the first connection's read count of 0 below shows.
    const ReplaySummary row = readReplayIndexed(path, second, m_context);
    EXPECT_EQ(row.record.columns, readReplaySummary(path, m_context).record.columns);

    expectSameRows(scanCatalogueIndexed(m_folder, first, m_context, nullptr, &stats), fullScan());
    EXPECT_EQ(stats.read, 0); // the second program's entry serves the first
    EXPECT_EQ(sql(m_indexPath, "PRAGMA integrity_check"), 0);
}

// A file changed a moment ago may still be written to within the same clock
// tick: it is read at every scan until it has settled.
TEST_F(ScanIndexTest, RecentlyChangedFileIsNotKept) {
    const std::string path = m_folder + "fresh.krvreplay";
    ASSERT_TRUE(writeDemoReplay(path, demoBattle(8, 2)));
    ScanIndexStats stats;
    // Not aged, so the file counts as just changed: the second scan reads it again, showing the
    // first did not keep it.
    indexedScan(stats);
    indexedScan(stats);
    EXPECT_EQ(stats.read, 1);
    // Sixty seconds back is old enough: the next scan reads and keeps it, and the one after reads
    // nothing.
    setAge(path, 60);
    indexedScan(stats);
    indexedScan(stats);
    EXPECT_EQ(stats.read, 0);
}

// A link in the place of the index or of a file SQLite keeps beside it is
// never followed: the scan goes without an index and the link and its
// target stay as they were.
TEST_F(ScanIndexTest, LinksInTheIndexPlaceAreLeftAlone) {
    const std::string target = m_root + "elsewhere";
    // Each place is tried alone; the link is removed at the end of each round so the next starts
    // clean.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(std::string("link at Catalogue.idx") + suffix);
        // The target is emptied every round, so a size of 0 afterwards shows nothing was written
        // through the link.
        writeBytes(target, "");
        const std::string link = m_indexPath + suffix;
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

        ScanIndex index;
        EXPECT_FALSE(openScanIndex(index, m_indexPath));
        ScanIndexStats stats;
        expectSameRows(scanCatalogueIndexed(m_folder, index, m_context, nullptr, &stats),
                       fullScan());
        EXPECT_FALSE(stats.stored);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::file_size(target), 0u);
        // None of the other two places was created beside the link.
        for (const char* other : {"", "-wal", "-shm"}) {
            if (std::string(other) != suffix) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(m_indexPath + other)));
            }
        }
        fs::remove(link);
    }
}

// A VFS over the default one whose writes answer "disk full" while `full`
// is set: the disk-full path through SQLite's own error.
struct FullDisk {
    // Read by the write method on every call; the test sets it after opening, so creating the
    // index succeeds.
    static inline bool full = false;
    // The default VFS found at construction; every call passes through to it.
    static inline sqlite3_vfs* real = nullptr;
    // A copy of the real VFS with only its name, file size and open replaced; static because
    // SQLite keeps the registered pointer.
    static inline sqlite3_vfs vfs{};
    // One method table shared by all wrapped files, filled from the first file opened.
    static inline sqlite3_io_methods methods{};

    // SQLite allocates szOsFile bytes per open file, set to sizeof(File), so base comes first and
    // the pointer to the separately allocated real file follows.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* wrapped = reinterpret_cast<File*>(file);
        // The real VFS's file object has its own size and lives in SQLite memory until xClose or a
        // failed open frees it.
        wrapped->real = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
        std::memset(wrapped->real, 0, static_cast<size_t>(real->szOsFile));
        const int rc = real->xOpen(real, name, wrapped->real, flags, outFlags);
        // On failure the inner object is freed and base.pMethods cleared, which tells SQLite not
        // to call xClose on this file.
        if (rc != SQLITE_OK || !wrapped->real->pMethods) {
            sqlite3_free(wrapped->real);
            wrapped->base.pMethods = nullptr;
            return rc;
        }
        // Each method passes through but for writes and growth.
        if (methods.iVersion == 0) {
            // An iVersion of 0 means the table is still unfilled; copying the first real table
            // brings its version and every member not overridden, and each override forwards to
            // the inner file.
            methods = *wrapped->real->pMethods;
            // Closes the inner file, then frees its allocation, pairing the sqlite3_malloc in
            // open.
            methods.xClose = [](sqlite3_file* f) {
                const int closed = inner(f)->pMethods->xClose(inner(f));
                sqlite3_free(inner(f));
                return closed;
            };
            methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
                return inner(f)->pMethods->xRead(inner(f), b, n, at);
            };
            methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
                // The only changed behaviour: while full is set every write fails with SQLITE_FULL
                // before reaching the file.
                return full ? SQLITE_FULL : inner(f)->pMethods->xWrite(inner(f), b, n, at);
            };
            methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return inner(f)->pMethods->xTruncate(inner(f), size);
            };
            methods.xSync = [](sqlite3_file* f, int flags) {
                return inner(f)->pMethods->xSync(inner(f), flags);
            };
            methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return inner(f)->pMethods->xFileSize(inner(f), size);
            };
            methods.xLock = [](sqlite3_file* f, int l) {
                return inner(f)->pMethods->xLock(inner(f), l);
            };
            methods.xUnlock = [](sqlite3_file* f, int l) {
                return inner(f)->pMethods->xUnlock(inner(f), l);
            };
            methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
            };
            methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return inner(f)->pMethods->xFileControl(inner(f), op, arg);
            };
            methods.xSectorSize = [](sqlite3_file* f) {
                return inner(f)->pMethods->xSectorSize(inner(f));
            };
            methods.xDeviceCharacteristics = [](sqlite3_file* f) {
                return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
            };
            methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend,
                                 void volatile** out) {
                return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
            };
            methods.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
                return inner(f)->pMethods->xShmLock(inner(f), at, n, flags);
            };
            methods.xShmBarrier = [](sqlite3_file* f) {
                inner(f)->pMethods->xShmBarrier(inner(f));
            };
            methods.xShmUnmap = [](sqlite3_file* f, int drop) {
                return inner(f)->pMethods->xShmUnmap(inner(f), drop);
            };
            methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return inner(f)->pMethods->xFetch(inner(f), at, n, out);
            };
            methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return inner(f)->pMethods->xUnfetch(inner(f), at, p);
            };
        }
        wrapped->base.pMethods = &methods;
        return rc;
    }

    // Made the default for the scope of one test.
    FullDisk() {
        // Wraps whatever is the default at construction; makeDflt 1 makes the copy the default, so
        // connections opened afterwards go through it.
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "full-disk";
        vfs.szOsFile = sizeof(File);
        vfs.xOpen = &FullDisk::open;
        sqlite3_vfs_register(&vfs, 1);
    }
    // Clears the flag and unregisters; all state is static, so only one FullDisk may exist at a
    // time, hence copying is deleted.
    ~FullDisk() {
        full = false;
        sqlite3_vfs_unregister(&vfs);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

// An index the disk cannot take goes, with the files SQLite made beside it,
// instead of holding the room; the rows are right all the same.
TEST_F(ScanIndexTest, FullDiskLeavesNoIndexFilesBehind) {
    // Declared before index, so index is destroyed first, while the VFS it was opened through is
    // still registered.
    FullDisk disk;
    ScanIndex index;
    ASSERT_TRUE(openScanIndex(index, m_indexPath));
    // Set after opening, so only the scan's writes fail.
    FullDisk::full = true;
    ScanIndexStats stats;
    expectSameRows(scanCatalogueIndexed(m_folder, index, m_context, nullptr, &stats), fullScan());
    EXPECT_FALSE(stats.stored);
    // A failed store leaves the index without a connection, and neither the index file nor any of
    // SQLite's side files remains.
    EXPECT_EQ(index.db, nullptr);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(m_indexPath + suffix)) << suffix;

    // Room again: the next start makes the index anew.
    FullDisk::full = false;
    // A new ScanIndex through the same VFS, now with room, stores a fresh index.
    indexedScan(stats);
    EXPECT_TRUE(stats.stored);
}

// Encodes extreme values, then requires the same key to decode them, and refuses any other key, a
// cut or changed blob, or an empty one.
TEST(ReplayFactsCoding, RoundTripsAndRefusesOtherBytes) {
    ReplayFacts facts;
    facts.kind = ReplayKind::Finished;
    facts.isWinner = -1;
    facts.shots = 2147483647;
    // Written as -2147483647 - 1 because 2147483648 is not an int literal; this is the smallest
    // int.
    facts.credits = -2147483647 - 1;
    // The length constructor keeps the embedded NUL and 0xFF bytes that a C string would cut.
    facts.mapCode = std::string("m\0\xff", 3);
    facts.record.columns[ColKillerName] = std::string(300, 'k');
    facts.record.columns[ColFilePath] = "/r/a.krvreplay";
    // The blob is bound to the path and both numbers, as the refused decodes with one of them
    // changed show.
    const std::string blob = encodeReplayFacts(facts, "/r/a.krvreplay", 10, 20);

    ReplayFacts back;
    ASSERT_TRUE(decodeReplayFacts(blob, "/r/a.krvreplay", 10, 20, back));
    EXPECT_EQ(back.kind, facts.kind);
    EXPECT_EQ(back.isWinner, -1);
    EXPECT_EQ(back.shots, facts.shots);
    EXPECT_EQ(back.credits, facts.credits);
    EXPECT_EQ(back.mapCode, facts.mapCode);
    EXPECT_EQ(back.record.columns, facts.record.columns);

    // Another key, a cut or a changed byte: not these facts.
    EXPECT_FALSE(decodeReplayFacts(blob, "/r/b.krvreplay", 10, 20, back));
    EXPECT_FALSE(decodeReplayFacts(blob, "/r/a.krvreplay", 11, 20, back));
    EXPECT_FALSE(decodeReplayFacts(blob, "/r/a.krvreplay", 10, 21, back));
    EXPECT_FALSE(
        decodeReplayFacts(blob.substr(0, blob.size() - 1), "/r/a.krvreplay", 10, 20, back));
    std::string changed = blob;
    // Flips the low bit of one byte inside the blob.
    changed[5] ^= 1;
    EXPECT_FALSE(decodeReplayFacts(changed, "/r/a.krvreplay", 10, 20, back));
    EXPECT_FALSE(decodeReplayFacts("", "/r/a.krvreplay", 10, 20, back));
}

} // namespace
