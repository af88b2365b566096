#include "catalogue/scanindex.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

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
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void ageTree(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        setAge(entry.path().string(), 3600);
}

int sql(const std::string& database, const std::string& statement) {
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

void overwrite(const std::string& path, long offset, std::string_view bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
    void init() {
        ASSERT_FALSE(m_temp.path().empty());
        m_root = m_temp.path() + "/";
        m_folder = m_root + "replays/";
        m_indexPath = m_root + kScanIndexFile;
        m_languagePath = m_root + "eng.lng";
        fs::copy_file(VV_SOURCE_DIR "/lang/eng.lng", m_languagePath);
        const DemoFolderResult demo = writeDemoFolder(m_folder, 40, 7);
        ASSERT_TRUE(demo.ok);
        m_demo = demo;
        ageTree(m_root);
        loadTexts();
        m_context.languagePath = m_languagePath;
        m_context.settingsPath = m_root + "Settings.ini";
        m_context.cache = &m_cache;
    }
    void loadTexts() {
        m_texts = loadLanguageTable(m_languagePath);
        m_context.texts = &m_texts;
    }

    // One start of the program: open the index, scan, close.
    std::vector<ReplaySummary> indexedScan(ScanIndexStats& stats) {
        ScanIndex index;
        openScanIndex(index, m_indexPath);
        return scanCatalogueIndexed(m_folder, index, m_context, nullptr, &stats);
    }
    std::vector<ReplaySummary> fullScan() { return scanCatalogue(m_folder, m_context, nullptr); }

    static void expectSameRows(const std::vector<ReplaySummary>& got,
                               const std::vector<ReplaySummary>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << i;
            EXPECT_EQ(got[i].record.columns, want[i].record.columns) << i;
        }
    }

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

class ScanIndexTest : public ::testing::Test, public Library {
protected:
    void SetUp() override { init(); }
};

constexpr int kNotCounted = -2;

// After each change the indexed scan gives what a full scan gives, reading
// only the files it has to.
TEST(ScanIndex, IndexedScanEqualsFullScanAfterEachChange) {
    struct Case {
        const char* name;
        std::function<void(Library&)> change;
        int filesRead; // -1: every replay
    };
    const Case cases[] = {
        {"nothing changed", [](Library&) {}, 0},
        {"a new file",
         [](Library& t) {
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
             const size_t at = bytes.find("\"dateTime\": \"");
             ASSERT_NE(at, std::string::npos);
             // The day's first digit: the row moves in the sort.
             overwrite(path, static_cast<long>(at + 13), bytes[at + 13] == '0' ? "1" : "0");
             setAge(path, 1800, 123);
         },
         1},
        {"a deleted file", [](Library& t) { fs::remove(t.finishedReplay()); }, 0},
        {"a renamed folder",
         [](Library& t) {
             const std::string from = firstSubfolder(t.m_folder);
             ASSERT_FALSE(from.empty());
             fs::rename(from, from + "-renamed");
         },
         kNotCounted},
        {"a changed language file",
         [](Library& t) {
             std::string text = readBytes(t.m_languagePath);
             for (const std::string key : {"txt3 = ", "txt4 = ", "txt6 = ", "txt7 = "})
                 text.replace(text.find(key), key.size(), key + "New ");
             const size_t group = text.find("[mapnames]");
             ASSERT_NE(group, std::string::npos);
             const size_t value = text.find(" = ", group) + 3;
             text.insert(value, "Renamed ");
             writeBytes(t.m_languagePath, text);
             t.loadTexts(); // as the next start would
         },
         0},
        {"a changed shell price",
         [](Library& t) {
             const ReplayFacts facts = readReplayFacts(t.finishedReplay());
             ASSERT_TRUE(writeShellPrice(t.m_context.settingsPath, facts.vehicleCode, "250"));
         },
         0},
        {"a damaged index file",
         [](Library& t) {
             const std::string bytes = readBytes(t.m_indexPath);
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
             fs::remove(t.m_indexPath);
             ASSERT_EQ(sql(t.m_indexPath, "CREATE TABLE other(a); INSERT INTO other VALUES(1)"), 0);
         },
         -1},
        {"a stored entry altered",
         [](Library& t) {
             ASSERT_EQ(sql(t.m_indexPath, "UPDATE replays SET facts = "
                                          "substr(facts, 1, 20) || x'41' || substr(facts, 22)"),
                       0);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        t.init();
        ScanIndexStats first;
        Library::expectSameRows(t.indexedScan(first), t.fullScan());
        EXPECT_EQ(first.read, t.m_demo.written);
        EXPECT_TRUE(first.stored);

        c.change(t);
        if (::testing::Test::HasFatalFailure())
            return;
        const std::vector<ReplaySummary> want = t.fullScan();
        ScanIndexStats stats;
        Library::expectSameRows(t.indexedScan(stats), want);
        if (c.filesRead == -1) {
            EXPECT_EQ(stats.read, static_cast<int>(want.size()));
        } else if (c.filesRead != kNotCounted) {
            EXPECT_EQ(stats.read, c.filesRead);
        }
        EXPECT_EQ(stats.read + stats.fromIndex, static_cast<int>(want.size()));

        // The index the second scan left serves the next start whole.
        ScanIndexStats third;
        Library::expectSameRows(t.indexedScan(third), want);
        EXPECT_EQ(third.read, 0);
        EXPECT_EQ(third.removed, 0);
    }
}

TEST_F(ScanIndexTest, DeletedAndRenamedEntriesLeaveTheIndex) {
    ScanIndexStats stats;
    indexedScan(stats);
    const std::string sub = firstSubfolder(m_folder);
    fs::rename(sub, sub + "-renamed");
    fs::remove(finishedReplay());
    indexedScan(stats);
    EXPECT_GT(stats.removed, 1);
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
    indexedScan(stats);
    const std::string path = m_folder + "locked.krvreplay";
    ASSERT_TRUE(writeDemoReplay(path, demoBattle(5, 3)));
    setAge(path, 600);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_indexPath.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::vector<ReplaySummary> want = fullScan();
    expectSameRows(indexedScan(stats), want);
    EXPECT_EQ(stats.read, 1);
    EXPECT_FALSE(stats.stored);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    expectSameRows(indexedScan(stats), want);
    EXPECT_EQ(stats.read, 1);
    EXPECT_TRUE(stats.stored);
}

// Two programs on one working folder: interleaved scans and reads through
// two connections keep the index whole and the rows right.
TEST_F(ScanIndexTest, TwoProgramsShareOneIndex) {
    ScanIndex first;
    ScanIndex second;
    ASSERT_TRUE(openScanIndex(first, m_indexPath));
    ASSERT_TRUE(openScanIndex(second, m_indexPath));
    ScanIndexStats stats;
    scanCatalogueIndexed(m_folder, first, m_context, nullptr, &stats);
    EXPECT_TRUE(stats.stored);

    const std::string path = m_folder + "second.krvreplay";
    ASSERT_TRUE(writeDemoReplay(path, demoBattle(6, 4)));
    setAge(path, 600);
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
    indexedScan(stats);
    indexedScan(stats);
    EXPECT_EQ(stats.read, 1);
    setAge(path, 60);
    indexedScan(stats);
    indexedScan(stats);
    EXPECT_EQ(stats.read, 0);
}

TEST(ReplayFactsCoding, RoundTripsAndRefusesOtherBytes) {
    ReplayFacts facts;
    facts.kind = ReplayKind::Finished;
    facts.isWinner = -1;
    facts.shots = 2147483647;
    facts.credits = -2147483647 - 1;
    facts.mapCode = std::string("m\0\xff", 3);
    facts.record.columns[ColKillerName] = std::string(300, 'k');
    facts.record.columns[ColFilePath] = "/r/a.krvreplay";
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
    changed[5] ^= 1;
    EXPECT_FALSE(decodeReplayFacts(changed, "/r/a.krvreplay", 10, 20, back));
    EXPECT_FALSE(decodeReplayFacts("", "/r/a.krvreplay", 10, 20, back));
}

} // namespace
