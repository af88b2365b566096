/*
 * Checks that moveReplayFiles moves each replay file into a destination folder without losing
 * data. checkMove writes the source files and any files already in the destination, all stamped
 * with a fixed old time. It then calls moveReplayFiles and compares each returned ReplayMove, by
 * index, with the expected target and renamed flag, the moved bytes and the kept time. At the end
 * it empties and recreates both folders, so the cases in checkAllCases can run one after another.
 * The same cases run once within one file system and once into /dev/shm when that is a separate
 * device.
 */
#include "catalogue/fileops.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// An hour back, to the nanosecond, so that a kept time cannot be "now".
constexpr timespec kOldTime{1700000000, 123456789};

// Creates the parent folders first, since sources may sit in subfolders such as "sub/". It then
// sets both access and modification times to kOldTime; the result of utimensat is not checked.
void writeOld(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    writeBytes(path, bytes);
    const timespec times[2] = {kOldTime, kOldTime};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// True only when stat succeeds and both the seconds and the nanoseconds of the modification time
// match, so a move that drops sub-second precision fails the check.
bool hasOldTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec == kOldTime.tv_sec &&
           st.st_mtim.tv_nsec == kOldTime.tv_nsec;
}

// The path is appended straight to a folder string, so every folder passed in must end with '/'.
struct Source {
    const char* path; // below the source folder
    const char* bytes;
};
// renamed is expected true only when the target name differs from the source's file name, as with
// "a (3).krvreplay".
struct Expected {
    const char* target; // below the destination; "" when it did not move
    bool renamed;
};

// What a move keeps: each replay once, its bytes and times; nothing already
// in the destination is destroyed.
void checkMove(const std::string& from, const std::string& to, const char* name,
               const std::vector<Source>& sources, const std::vector<Source>& present,
               const std::vector<Expected>& expected) {
    SCOPED_TRACE(name);
    std::vector<std::string> paths;
    for (const Source& source : sources) {
        paths.push_back(from + source.path);
        writeOld(paths.back(), source.bytes);
    }
    for (const Source& file : present)
        writeOld(to + file.path, file.bytes);

    // The test pairs the results with the inputs by index, so moveReplayFiles must return one move
    // per path, in input order.
    const std::vector<ReplayMove> moves = moveReplayFiles(paths, to);
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(moves[i].source, paths[i]);
        // The first character tests for "", which maps to an empty expected target: the file was
        // left in place.
        const std::string want = *expected[i].target ? to + expected[i].target : std::string();
        EXPECT_EQ(moves[i].target, want);
        EXPECT_EQ(moves[i].renamed, expected[i].renamed);
        if (want.empty()) {
            EXPECT_EQ(readBytes(paths[i]), sources[i].bytes); // stays where it was
            continue;
        }
        EXPECT_FALSE(fs::exists(paths[i]));
        EXPECT_EQ(readBytes(want), sources[i].bytes);
        EXPECT_TRUE(hasOldTime(want));
    }
    // A destination file is exempt only when some source had identical bytes, because a
    // same-battle move may overwrite it with equal content.
    for (const Source& file : present) {
        bool replacedBySameBytes = false;
        for (const Source& source : sources)
            replacedBySameBytes |= std::string(source.bytes) == file.bytes;
        if (!replacedBySameBytes) {
            EXPECT_EQ(readBytes(to + file.path), file.bytes) << file.path;
        }
    }
    // Resets both folders so the next case starts from empty folders.
    fs::remove_all(from);
    fs::remove_all(to);
    fs::create_directories(from);
    fs::create_directories(to);
}

// The destination is flattened: "sub/b.krvreplay" lands at "b.krvreplay". With "a" and "a (2)"
// already taken by other bytes, A goes to "a (3)". Of the two sources named a.krvreplay, the
// second becomes "a (2)". The extensionless "a" clashes with neither and keeps its name.
void checkAllCases(const std::string& from, const std::string& to) {
    checkMove(from, to, "a plain move", {{"a.krvreplay", "A"}, {"sub/b.krvreplay", "B"}}, {},
              {{"a.krvreplay", false}, {"b.krvreplay", false}});
    checkMove(from, to, "the same battle is already there", {{"a.krvreplay", "A"}},
              {{"a.krvreplay", "A"}}, {{"a.krvreplay", false}});
    checkMove(from, to, "another battle of the name is there", {{"a.krvreplay", "A"}},
              {{"a.krvreplay", "other"}, {"a (2).krvreplay", "other 2"}},
              {{"a (3).krvreplay", true}});
    checkMove(from, to, "two battles of one name in one move",
              {{"x/a.krvreplay", "A1"}, {"y/a.krvreplay", "A2"}, {"z/a", "A3"}}, {},
              {{"a.krvreplay", false}, {"a (2).krvreplay", true}, {"a", false}});
}

} // namespace

TEST(MoveReplays, KeepsEveryReplayWithItsBytesAndTimes) {
    TempFolder temp;
    const std::string from = temp.path() + "/from/";
    const std::string to = temp.path() + "/to/";
    fs::create_directories(from);
    fs::create_directories(to);
    checkAllCases(from, to);

    // A replay moved onto itself would lose its only copy: it stays.
    writeOld(from + "a.krvreplay", "A");
    // Here the target folder is the replay's own folder.
    const std::vector<ReplayMove> moves = moveReplayFiles({from + "a.krvreplay"}, from);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].target.empty());
    EXPECT_EQ(readBytes(from + "a.krvreplay"), "A");
}

// Between two file systems the bytes are copied, with the same promises.
TEST(MoveReplays, KeepsThemAcrossFileSystems) {
    TempFolder temp;
    struct stat here {
    }, shm{};
    // The test is skipped when /dev/shm cannot be read or shares a device with the temp folder,
    // since then no copy between file systems would happen.
    if (::stat(temp.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the created folder's path.
    std::string pattern = "/dev/shm/vv-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string to = pattern + "/";
    const std::string from = temp.path() + "/from/";
    fs::create_directories(from);
    checkAllCases(from, to);
    // This folder lies outside the temp folder, so it is removed here.
    fs::remove_all(pattern);
}
