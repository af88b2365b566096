/*
 * Checks the folder walk that turns replay files into catalogue rows, the name filter it applies,
 * file counting, and row sorting. ScanTest writes demo replays and plain files into a temporary
 * tree, then runs scanFolder, countFiles or scanCatalogue over it. It compares the rows' file
 * paths, taken relative to the root. The walk goes depth first, calls the progress callback before
 * each read, skips pipes, dangling links and links to folders, and must finish even with few file
 * descriptors free. sortRows is checked as a stable sort on one column, as integers or as text, in
 * either direction.
 */
#include "catalogue/scan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "cli/demo.h"
#include "tests/tempfolder.h"

namespace fs = std::filesystem;

namespace {

class ScanTest : public ::testing::Test {
protected:
    // The context points at a table that stays empty and at a language file that is never written;
    // these tests look only at paths, kinds and order.
    void SetUp() override {
        ASSERT_FALSE(m_temp.path().empty());
        m_root = m_temp.path() + "/";
        m_context.texts = &m_texts;
        m_context.languagePath = m_root + "none.lng";
        m_context.settingsPath = m_root + "Settings.ini";
        m_context.cache = &m_cache;
    }

    // A finished replay dated `dateTime` at root-relative `path`.
    void replay(const std::string& path, const std::string& dateTime = "01.01.2024 12:00:00") {
        // Passes a new index to demoBattle on every call.
        DemoBattle battle = demoBattle(3, static_cast<int>(m_written++));
        battle.kind = DemoKind::Finished;
        battle.dateTime = dateTime;
        fs::create_directories(fs::path(m_root + path).parent_path());
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(writeDemoReplay(m_root + path, battle));
    }
    void plainFile(const std::string& path) {
        fs::create_directories(fs::path(m_root + path).parent_path());
        std::ofstream(m_root + path) << "not a replay";
    }
    std::vector<std::string> paths(const std::vector<ReplaySummary>& rows) const {
        std::vector<std::string> out;
        out.reserve(rows.size());
        for (const ReplaySummary& row : rows)
            out.push_back(row.record.columns[ColFilePath].substr(m_root.size()));
        return out;
    }
    static std::vector<std::string> sorted(std::vector<std::string> items) {
        std::sort(items.begin(), items.end());
        return items;
    }

    TempFolder m_temp;
    std::string m_root;
    LanguageTable m_texts;
    KeyFileCache m_cache;
    ReplayContext m_context;
    unsigned m_written = 0;
};

TEST(ScanNameMatches, ExtensionAndBaseNameFoldedToLowerCase) {
    struct Case {
        const char* file;
        const char* name;
        const char* extension;
        bool matches;
    };
    // The text after the last dot, folded to lower case, must equal the extension pattern unless
    // that pattern is "*". The base name before that dot is folded and compared in the same way. A
    // name with no dot, and "trailing.", both have an empty extension.
    const Case cases[] = {
        {"a.krvreplay", "*", "krvreplay", true},
        {"BATTLE.KRVREPLAY", "*", "krvreplay", true},
        {"krvreplay", "*", "krvreplay", false}, // no dot: the extension is empty
        {"x.krvreplay.bak", "*", "krvreplay", false},
        {"x.tar.krvreplay", "*", "krvreplay", true},
        {".krvreplay", "*", "krvreplay", true},
        {"Name.krvreplay", "name", "krvreplay", true},
        {"other.krvreplay", "name", "krvreplay", false},
        {"anything", "*", "*", true},
        {"trailing.", "*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanNameMatches(c.file, c.name, c.extension), c.matches) << c.file;
}

TEST_F(ScanTest, WalksSubfoldersAndReadsOnlyMatchingFiles) {
    replay("a.krvreplay");
    replay("upper.KRVREPLAY");
    replay("krvreplay"); // a replay, but its name has no extension
    replay("sub/b.krvreplay");
    replay("sub/deeper/c.Krvreplay");
    plainFile("notes.txt");
    plainFile("sub/readme.TXT");

    std::vector<int> counts;
    std::vector<std::string> seen;
    // The root is passed without its trailing slash, yet paths come back as root plus relative
    // part, so the scan adds the separator itself.
    const std::vector<ReplaySummary> rows =
        scanFolder(m_root.substr(0, m_root.size() - 1), "*", "krvreplay", m_context,
                   [&](int readSoFar, const std::string& path) {
                       counts.push_back(readSoFar);
                       seen.push_back(path.substr(m_root.size()));
                   });

    const std::vector<std::string> expected = {"a.krvreplay", "sub/b.krvreplay",
                                               "sub/deeper/c.Krvreplay", "upper.KRVREPLAY"};
    EXPECT_EQ(sorted(paths(rows)), expected);
    // The callback comes before each read, in walk order, with the count so far.
    EXPECT_EQ(seen, paths(rows));
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
    for (const ReplaySummary& row : rows)
        EXPECT_EQ(row.kind, ReplayKind::Finished);
    // countFiles counts regular files whatever their names: seven in the tree, and three (b, c,
    // readme) under sub.
    EXPECT_EQ(countFiles(m_root), 7);
    EXPECT_EQ(countFiles(m_root + "sub"), 3);
}

TEST_F(ScanTest, SubfolderIsWalkedWhenMet) {
    for (const char* name : {"r1.krvreplay", "r2.krvreplay", "r3.krvreplay", "r4.krvreplay"})
        replay(name);
    replay("sub/s1.krvreplay");
    replay("sub/s2.krvreplay");
    replay("sub/inner/s3.krvreplay");
    const std::vector<std::string> order =
        paths(scanFolder(m_root, "*", "krvreplay", m_context, {}));
    ASSERT_EQ(order.size(), 7u);
    // Wherever the subfolder comes in the enumeration, its whole tree comes together.
    const auto first = std::find_if(order.begin(), order.end(),
                                    [](const std::string& p) { return p.rfind("sub/", 0) == 0; });
    ASSERT_NE(first, order.end());
    EXPECT_TRUE(std::all_of(first, first + 3,
                            [](const std::string& p) { return p.rfind("sub/", 0) == 0; }));
}

TEST_F(ScanTest, FolderThatCannotBeEnumeratedYieldsNothing) {
    replay("a.krvreplay");
    // A missing folder and a path that names a file both give no rows.
    EXPECT_TRUE(scanFolder(m_root + "missing/", "*", "krvreplay", m_context, {}).empty());
    EXPECT_TRUE(scanFolder(m_root + "a.krvreplay", "*", "krvreplay", m_context, {}).empty());
    EXPECT_EQ(countFiles(m_root + "missing/"), 0);
    // An empty folder text is no folder, not the file system's root.
    EXPECT_TRUE(scanFolder("", "*", "*", m_context, {}).empty());
    EXPECT_EQ(countFiles(""), 0);
}

TEST_F(ScanTest, LinksToFoldersAreNotFollowedAndPipesNotOpened) {
    replay("a.krvreplay");
    replay("sub/b.krvreplay");
    // A link back to the root would loop for ever if followed; a pipe would
    // block the read.
    ASSERT_EQ(symlink(m_root.c_str(), (m_root + "sub/loop").c_str()), 0);
    ASSERT_EQ(symlink((m_root + "a.krvreplay").c_str(), (m_root + "linked.krvreplay").c_str()), 0);
    ASSERT_EQ(symlink((m_root + "gone").c_str(), (m_root + "dangling.krvreplay").c_str()), 0);
    ASSERT_EQ(mkfifo((m_root + "pipe.krvreplay").c_str(), 0600), 0);

    // linked.krvreplay names a regular file and is read. dangling.krvreplay, pipe.krvreplay and
    // anything under sub/loop give no rows, and countFiles agrees with 3.
    const std::vector<std::string> expected = {"a.krvreplay", "linked.krvreplay",
                                               "sub/b.krvreplay"};
    EXPECT_EQ(sorted(paths(scanFolder(m_root, "*", "krvreplay", m_context, {}))), expected);
    EXPECT_EQ(countFiles(m_root), 3);
}

TEST_F(ScanTest, TreeDeeperThanTheDescriptorLimitIsWalkedWhole) {
    // Nested deeper than the process may hold open descriptors.
    std::string deep;
    for (int level = 0; level < 64; ++level)
        deep += "d/";
    replay(deep + "deep.krvreplay");
    replay("top.krvreplay");

    // Counts the descriptors open now through /proc/self/fd, then allows only 16 more, far fewer
    // than the 64 nested levels.
    int open = 0;
    for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd"))
        ++open;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(open) + 16;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const std::vector<std::string> found =
        sorted(paths(scanFolder(m_root, "*", "krvreplay", m_context, {})));
    const int counted = countFiles(m_root);
    // The limit is restored before the checks, so a failed check does not leave the process with
    // the tight limit.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(found, (std::vector<std::string>{deep + "deep.krvreplay", "top.krvreplay"}));
    EXPECT_EQ(counted, 2);
}

// Dates are written day first, so newest-first order must compare years before months and days. A
// January replay of the later year comes before a late-December one, although its text sorts
// lower. skip.txt yields no row.
TEST_F(ScanTest, CatalogueIsNewestFirstAcrossYears) {
    replay("old.krvreplay", "15.06.2023 10:00:00");
    replay("sub/newest.krvreplay", "02.01.2024 08:00:00");
    replay("eve.krvreplay", "31.12.2023 23:59:59");
    replay("sub/morning.krvreplay", "02.01.2024 07:59:59");
    plainFile("skip.txt");

    const std::vector<std::string> expected = {"sub/newest.krvreplay", "sub/morning.krvreplay",
                                               "eve.krvreplay", "old.krvreplay"};
    EXPECT_EQ(paths(scanCatalogue(m_root, m_context, {})), expected);
}

TEST(SortRows, StableInBothDirections) {
    std::vector<ReplaySummary> rows(4);
    const char* const values[] = {"2", "10", "2", "1"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].record.columns[ColFrags] = values[i];
        rows[i].record.columns[ColFilePath] = std::to_string(i);
    }
    auto order = [&rows] {
        std::string out;
        for (const ReplaySummary& row : rows)
            out += row.record.columns[ColFilePath];
        return out;
    };
    // false sorts ascending. The values 2, 10, 2, 1 in rows 0 to 3 give rows 3, 0, 2, 1, and true
    // gives 1, 0, 2, 3. Rows 0 and 2, both 2, keep their order in both directions.
    sortRows(rows, ColFrags, SortType::Integer, false);
    EXPECT_EQ(order(), "3021");
    sortRows(rows, ColFrags, SortType::Integer, true);
    EXPECT_EQ(order(), "1023");
    // As text "10" comes before "2".
    sortRows(rows, ColFrags, SortType::Text, false);
    EXPECT_EQ(order(), "3102");
}

// Rows are moved into place cycle by cycle: many cycles of many lengths, and
// equal keys that must keep their order.
TEST(SortRows, PlacesEveryRowOfALongPermutation) {
    std::vector<ReplaySummary> rows(500);
    std::vector<std::pair<int, size_t>> expected;
    uint32_t seed = 7;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A linear congruential step. (seed >> 16) % 60 keeps frags in 0 to 59, so the 500 rows
        // share keys heavily.
        seed = seed * 1103515245u + 12345u;
        const int frags = static_cast<int>((seed >> 16) % 60);
        rows[i].record.columns[ColFrags] = std::to_string(frags);
        rows[i].record.columns[ColFilePath] = std::to_string(i);
        expected.push_back({frags, i});
    }
    // Sorting (frags, index) pairs stably by frags alone gives the order sortRows must reproduce.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sortRows(rows, ColFrags, SortType::Integer, false);
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].record.columns[ColFilePath], std::to_string(expected[i].second)) << i;
}

} // namespace
