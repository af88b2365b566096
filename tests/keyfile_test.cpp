/*
 * Tests an INI-style key file. keyFileParse splits bytes into typed lines (group headers, comments
 * and keys), and keyFileSelectGroup chooses the group that later reads and writes use.
 * keyFileSerialize writes the lines back with CRLF endings, keeping the bytes of lines that were
 * not changed. keyFileOpen and keyFileClose do the same for a file on disk: when the file starts
 * with a byte order mark, they convert texts between UTF-8 and Windows-1251, and they replace the
 * file only after a write. keyFileIndex and KeyFileCache offer faster lookups that must agree with
 * the line walk.
 */
#include "base/keyfile.h"

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tempfolder.h"

namespace {

using Kind = KeyFileLine::Kind;

KeyFile parsed(std::string_view bytes) {
    KeyFile file;
    keyFileParse(file, bytes);
    return file;
}

// "Привет" in UTF-8 and in Windows-1251.
constexpr char kHelloUtf8[] = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
constexpr char kHello1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
constexpr char kBom[] = "\xEF\xBB\xBF";

TEST(KeyFileParse, LinesHeadersCommentsAndKeys) {
    // Leading blanks are skipped, and text after "]" is dropped; a lone CR ends a line just as LF
    // does. One space after ";" is removed. Blank lines produce no line. A key's name is trimmed,
    // and its value loses leading but not trailing blanks. The value starts after the first "=". A
    // line with no "=" becomes a bare key with an empty value, and "=orphan" becomes a key with an
    // empty name.
    const KeyFile file = parsed("  [Grp]junk\r"
                                "\t;  two blanks\n"
                                ";tight\r\n"
                                "\r\n\n"
                                "key \t= \t value  \r\n"
                                "[open header\n"
                                "a=b=c\n"
                                "bare line  \n"
                                "=orphan");
    ASSERT_EQ(file.lines.size(), 8u);
    const struct {
        Kind kind;
        const char* name;
        const char* value;
        bool bare;
    } expected[] = {
        {Kind::Group, "Grp", "", false},         {Kind::Comment, " two blanks", "", false},
        {Kind::Comment, "tight", "", false},     {Kind::Key, "key", "value  ", false},
        {Kind::Group, "open header", "", false}, {Kind::Key, "a", "b=c", false},
        {Kind::Key, "bare line", "", true},      {Kind::Key, "", "orphan", false},
    };
    for (size_t i = 0; i < file.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.lines[i].kind, expected[i].kind);
        EXPECT_EQ(file.lines[i].name, expected[i].name);
        EXPECT_EQ(file.lines[i].value, expected[i].value);
        EXPECT_EQ(file.lines[i].bare, expected[i].bare);
    }
    EXPECT_FALSE(file.hasBom);
}

TEST(KeyFileRead, GroupsAndKeysMatchWithoutCaseWithinTheirGroup) {
    // Group and key names match without regard to case, and the first matching key wins. The value
    // read here is trimmed at the end as well. Only the first matching header is searched, so
    // wndY=8 under the second [wndsett] is never found. The key before any header is not reachable
    // by selecting a group.
    KeyFile file = parsed("early=0\n"
                          "[WNDSETT]\n"
                          "WNDX=5\n"
                          "wndx=6\n"
                          "title = spaced out \t\n"
                          "bare\n"
                          "[other]\n"
                          "wndY=7\n"
                          "[wndsett]\n"
                          "wndY=8\n");
    EXPECT_TRUE(keyFileSelectGroup(file, "WndSett"));
    EXPECT_EQ(keyFileReadInteger(file, "wndX", 100), 5); // first match wins
    EXPECT_EQ(keyFileReadText(file, "title", "-"), "spaced out");
    EXPECT_EQ(keyFileReadText(file, "bare", "-"), "");
    EXPECT_EQ(keyFileReadInteger(file, "wndY", 80), 80); // only in other groups
    EXPECT_EQ(keyFileReadText(file, "early", "-"), "-"); // before any header
    EXPECT_EQ(keyFileLookup(file, "other", "WNDY", "-"), "7");

    // A failed select leaves no group in use, so the reads that follow return their fallbacks.
    EXPECT_FALSE(keyFileSelectGroup(file, "absent"));
    EXPECT_EQ(keyFileReadText(file, "wndX", "fallback"), "fallback");
    EXPECT_EQ(keyFileReadInteger(file, "wndX", -3), -3);

    // The index finds what the walk of the lines finds.
    const KeyFileIndex index = keyFileIndex(file);
    // The probes cover case differences, a bare key, the unnamed group before any header, a
    // missing group, and a key that exists only in another group.
    const std::vector<std::pair<std::string, std::string>> probes = {
        {"wndsett", "WNDX"}, {"WndSett", "title"}, {"wndsett", "bare"}, {"wndsett", "wndY"},
        {"", "early"},       {"OTHER", "wndy"},    {"absent", "wndX"},  {"other", "wndX"},
    };
    for (const auto& [group, key] : probes) {
        EXPECT_EQ(keyFileLookup(file, index, group, key, "-"), keyFileLookup(file, group, key, "-"))
            << group << "/" << key;
    }
}

TEST(KeyFileRead, IntegersAreTheLeadingNumberOfTheText) {
    // The stored text is read as a leading signed number that wraps modulo 2^32. For example,
    // 4294967297 gives 1 and 2147483648 gives INT32_MIN. Text after the number is ignored, and
    // text with no digits reads as 0.
    const struct {
        const char* stored;
        int32_t expected;
    } cases[] = {
        {"42", 42},
        {"12px", 12},
        {"abc", 0},
        {"", 0},
        {"-17 ", -17},
        {"+3", 3},
        {"4294967297", 1},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        KeyFile file = parsed(std::string("[g]\nn = ") + c.stored + "\n");
        keyFileSelectGroup(file, "g");
        EXPECT_EQ(keyFileReadInteger(file, "n", 99), c.expected);
    }
}

TEST(KeyFileWrite, ReplacesInPlaceAppendsToGroupAndAddsMissingGroups) {
    // A changed key is rewritten as "name = value", spelled as the caller gave it. A new key goes
    // after the last line of its group, here after the comment. The blank line was never kept as a
    // line, so it disappears. A missing group is appended at the end with its header. Leading
    // blanks of a written value are dropped, so "  me" reads back as "me".
    KeyFile file = parsed("[WNDSETT]\r\n"
                          "WNDX=5\r\n"
                          ";note\r\n"
                          "\r\n"
                          "[filepath]\r\n"
                          "Lang=eng.lng\r\n");
    keyFileSelectGroup(file, "WndSett");
    keyFileWriteInteger(file, "wndX", 120);
    keyFileWriteInteger(file, "wndY", -4);
    keyFileSelectGroup(file, "accaunts");
    keyFileWriteText(file, "RVlog", "  me");
    EXPECT_TRUE(file.written);
    EXPECT_EQ(keyFileReadText(file, "rvlog", "-"), "me");
    // Lines the program did not change keep their bytes.
    EXPECT_EQ(keyFileSerialize(file), "[WNDSETT]\r\n"
                                      "wndX = 120\r\n"
                                      ";note\r\n"
                                      "wndY = -4\r\n"
                                      "[filepath]\r\n"
                                      "Lang=eng.lng\r\n"
                                      "[accaunts]\r\n"
                                      "RVlog = me\r\n");
}

TEST(KeyFileWrite, KeysAndValuesCannotStartNewLines) {
    // A key containing a line break or "=", starting with a blank, or starting with "[" is
    // refused, and written stays false. A value may contain CR and LF, but they are stored as
    // spaces. The value " \n 7" therefore reads back as "7", and the reread file has 4 lines with
    // no injected [accaunts] group.
    KeyFile file = parsed("[cenasnaryda]\nRVpass=secret\n");
    keyFileSelectGroup(file, "cenasnaryda");
    keyFileWriteText(file, "tank\r\n[accaunts]\r\nRVpass", "1");
    keyFileWriteText(file, "a=b", "1");
    keyFileWriteText(file, " padded", "1");
    keyFileWriteText(file, "[fake", "1");
    EXPECT_FALSE(file.written);
    keyFileWriteText(file, "MR-07", "15\r\n[accaunts]\r\nRVpass = 0");

    keyFileWriteText(file, "IS", " \n 7");
    EXPECT_EQ(keyFileReadText(file, "IS", "-"), "7");

    const KeyFile reread = parsed(keyFileSerialize(file));
    EXPECT_EQ(reread.lines.size(), 4u);
    EXPECT_EQ(keyFileLookup(reread, "cenasnaryda", "IS", "-"), "7");
    EXPECT_EQ(keyFileLookup(reread, "cenasnaryda", "MR-07", "-"), "15  [accaunts]  RVpass = 0");
    EXPECT_EQ(keyFileLookup(reread, "accaunts", "RVpass", "-"), "-");
}

TEST(KeyFileWrite, BareLinesRoundTrip) {
    KeyFile file = parsed("[g]\nbare line\nk=v\n");
    keyFileSelectGroup(file, "g");
    keyFileWriteText(file, "k", "w");
    EXPECT_EQ(keyFileSerialize(file), "[g]\r\nbare line\r\nk = w\r\n");
    // Writing to the bare line under another letter case turns it into a key line spelled as the
    // writer gave it.
    keyFileWriteText(file, "BARE LINE", "now set");
    EXPECT_EQ(keyFileSerialize(file), "[g]\r\nBARE LINE = now set\r\nk = w\r\n");
}

TEST(KeyFileBom, ConvertsFromUtf8AndBackKeepingTheMark) {
    TempFolder folder;
    const std::string path = folder.file("rus.lng");
    writeBytes(path, std::string(kBom) + "[text]\ntxt1=" + kHelloUtf8 + "\n");

    KeyFile file;
    ASSERT_TRUE(keyFileOpen(file, path));
    EXPECT_TRUE(file.hasBom);
    keyFileSelectGroup(file, "text");
    // The UTF-8 text reads back in Windows-1251 because the file carries the mark. On close, the
    // line written in Windows-1251 is stored as UTF-8 and the mark is written again. The untouched
    // txt1 line keeps its original "txt1=" spelling.
    EXPECT_EQ(keyFileReadText(file, "txt1", ""), kHello1251);
    keyFileWriteText(file, "txt2", std::string(kHello1251) + "!");
    ASSERT_TRUE(keyFileClose(file));

    EXPECT_EQ(readBytes(path), std::string(kBom) + "[text]\r\ntxt1=" + kHelloUtf8 +
                                   "\r\ntxt2 = " + kHelloUtf8 + "!\r\n");
}

TEST(KeyFileBom, UntouchedLinesAndBytesValuesAreNeverConverted) {
    // "日本語" has no Windows-1251 form; "Игры" has one, "И" is D0 98 in UTF-8
    // and 0x98 is the byte Windows-1251 leaves unassigned.
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string games = "/home/u/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/";
    const std::string chosen = "/media/\xD0\x98/";
    const std::string untouched = "  note = " + japanese + "  \r\n" + ";" + japanese + "\r\n";
    TempFolder folder;
    const std::string path = folder.file("Settings.ini");
    writeBytes(path, std::string(kBom) + untouched + "[filepath]\r\npath_repl = " + games +
                         "\r\n[text]\r\ntxt1 = " + kHelloUtf8 + "\r\n");

    KeyFile file;
    ASSERT_TRUE(keyFileOpen(file, path));
    keyFileSelectGroup(file, "filepath");
    // keyFileReadBytes and keyFileWriteBytes skip the conversion, so a UTF-8 path holding the byte
    // pair that Windows-1251 cannot map round-trips unchanged.
    EXPECT_EQ(keyFileReadBytes(file, "path_repl", "-"), games);
    EXPECT_EQ(keyFileReadBytes(file, "path_izbr", "-"), "-");
    keyFileWriteBytes(file, "path_izbr", chosen);
    EXPECT_EQ(keyFileReadBytes(file, "path_izbr", "-"), chosen);
    keyFileSelectGroup(file, "text");
    EXPECT_EQ(keyFileReadText(file, "txt1", "-"), kHello1251);
    keyFileWriteText(file, "txt2", kHello1251);
    ASSERT_TRUE(keyFileClose(file));

    EXPECT_EQ(readBytes(path),
              std::string(kBom) + untouched + "[filepath]\r\npath_repl = " + games +
                  "\r\npath_izbr = " + chosen + "\r\n[text]\r\ntxt1 = " + kHelloUtf8 +
                  "\r\ntxt2 = " + kHelloUtf8 + "\r\n");

    // Without the mark, bytes and texts are the same thing.
    KeyFile plain = parsed("[g]\nk = " + games + "\n");
    keyFileSelectGroup(plain, "g");
    EXPECT_EQ(keyFileReadBytes(plain, "k", "-"), games);
    EXPECT_EQ(keyFileReadText(plain, "k", "-"), games);
}

TEST(KeyFileWrite, ManyRewritesInOneBatchReadBackAsLastWritten) {
    // Rewritten lines and converted texts pile up beside the file's bytes;
    // each line still reads as last written, in a copy and once written out.
    for (const std::string& mark : {std::string(), std::string(kBom)}) {
        SCOPED_TRACE(mark.empty() ? "plain" : "byte order mark");
        KeyFile file = parsed(mark + "[g]\nk0 = " + kHelloUtf8 + "\n[h]\nk0 = x\n");
        keyFileSelectGroup(file, "g");
        for (int round = 0; round < 3; ++round) {
            for (int n = 0; n < 100; ++n) {
                keyFileWriteText(file, "k" + std::to_string(n),
                                 kHello1251 + std::to_string(n * round));
            }
        }
        // A copy must read the same values as the original.
        const KeyFile copy = file;
        const KeyFile reread = parsed(keyFileSerialize(file));
        const KeyFileIndex index = keyFileIndex(reread);
        for (int n = 0; n < 100; ++n) {
            const std::string key = "K" + std::to_string(n);
            const std::string expected = kHello1251 + std::to_string(n * 2);
            EXPECT_EQ(keyFileLookup(copy, "g", key, "-"), expected);
            EXPECT_EQ(keyFileLookup(reread, index, "g", key, "-"), expected);
        }
        EXPECT_EQ(keyFileLookup(reread, index, "h", "k0", "-"), "x");
        // 100 keys in g, plus the two headers and k0 under h. Rewrites change lines in place, so
        // the count does not grow across the three rounds.
        EXPECT_EQ(reread.lines.size(), 103u);
    }
}

TEST(KeyFileClose, NothingWrittenLeavesTheFileAsItWas) {
    TempFolder folder;
    const std::string path = folder.file("Settings.ini");
    // Leading blanks, a blank line and LF endings would all change if the file were rewritten, so
    // comparing bytes proves it was not.
    const std::string original = "  [WndSett]\n\n wndX=5   \n;x\n";
    writeBytes(path, original);
    KeyFile file;
    ASSERT_TRUE(keyFileOpen(file, path));
    keyFileSelectGroup(file, "WndSett");
    EXPECT_EQ(keyFileReadInteger(file, "wndX", 0), 5);
    EXPECT_TRUE(keyFileClose(file));
    EXPECT_EQ(readBytes(path), original);
}

TEST(KeyFileClose, MissingFileIsCreatedOwnerOnlyAndExistingKeepsItsMode) {
    TempFolder folder;
    const std::string path = folder.file("Settings.ini");
    KeyFile file;
    EXPECT_FALSE(keyFileOpen(file, path));
    keyFileSelectGroup(file, "filepath");
    keyFileWriteText(file, "Lang", "rus.lng");
    ASSERT_TRUE(keyFileClose(file));
    EXPECT_EQ(readBytes(path), "[filepath]\r\nLang = rus.lng\r\n");
    // A file that did not exist is created with mode 0600; an existing file keeps its mode, here
    // 0644.
    EXPECT_EQ(fileMode(path), 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(keyFileOpen(file, path));
    keyFileSelectGroup(file, "filepath");
    keyFileWriteText(file, "Lang", "eng.lng");
    ASSERT_TRUE(keyFileClose(file));
    EXPECT_EQ(fileMode(path), 0644u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(KeyFileClose, WritesThroughASymbolicLink) {
    TempFolder folder;
    const std::string target = folder.file("real.ini");
    const std::string link = folder.file("Settings.ini");
    writeBytes(target, "[g]\nk=1\n");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    KeyFile file;
    ASSERT_TRUE(keyFileOpen(file, link));
    keyFileSelectGroup(file, "g");
    keyFileWriteInteger(file, "k", 2);
    ASSERT_TRUE(keyFileClose(file));
    // The link itself survives, and the new contents land in its target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target), "[g]\r\nk = 2\r\n");
}

TEST(KeyFileClose, FailedRewriteReportsFalseAndKeepsTheOldFile) {
    TempFolder folder;
    {
        KeyFile file;
        // The folder does not exist, so both open and close fail.
        EXPECT_FALSE(keyFileOpen(file, folder.file("no-such-folder/Settings.ini")));
        keyFileSelectGroup(file, "g");
        keyFileWriteInteger(file, "k", 1);
        EXPECT_FALSE(keyFileClose(file));
    }
    {
        // A path that is there but cannot be read is never overwritten.
        const std::string dir = folder.file("Settings.ini");
        // A directory stands at the file's path: open fails, and close must fail without replacing
        // the directory.
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        KeyFile file;
        EXPECT_FALSE(keyFileOpen(file, dir));
        keyFileSelectGroup(file, "g");
        keyFileWriteInteger(file, "k", 1);
        EXPECT_FALSE(keyFileClose(file));
        EXPECT_TRUE(std::filesystem::is_directory(dir));
    }
}

// Runs `check` where file permissions bind: as an ordinary user when the tests
// run as root.
bool asOrdinaryUser(const std::function<bool()>& check) {
    // Permission bits do not stop root, so when running as root the check runs in a forked child
    // that switches to gid and then uid 65534. The gid must change first, because the process can
    // no longer change it once the uid is dropped. _exit ends the child without running the
    // parent's exit handlers. A failed fork, a failed switch, or a failed check all give false.
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool rewriteKey(const std::string& path) {
    KeyFile file;
    // The result of open is ignored, so this also works on a file that is missing.
    keyFileOpen(file, path);
    keyFileSelectGroup(file, "g");
    keyFileWriteInteger(file, "k", 2);
    return keyFileClose(file);
}

TEST(KeyFileClose, ReadOnlyFileIsLeftAloneAndALockedFolderIsWrittenInPlace) {
    TempFolder folder;
    // Mode 0777 lets the child running as uid 65534 create the locked folder inside.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::string readOnly = folder.file("read-only.ini");
    writeBytes(readOnly, "[g]\nk=1\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // A file with mode 0444 is not rewritten: close reports false, and the bytes are left as they
    // were.
    EXPECT_FALSE(rewriteKey(readOnly));
    EXPECT_EQ(readBytes(readOnly), "[g]\nk=1\n");

    // The folder refuses a temporary file but the file itself may be written.
    const std::string locked = folder.file("locked");
    const bool rewritten = asOrdinaryUser([&locked] {
        const std::string path = locked + "/Settings.ini";
        if (::mkdir(locked.c_str(), 0755) != 0)
            return false;
        writeBytes(path, "[g]\nk=1\n");
        struct stat before {};
        struct stat after {};
        // Mode 0555 on the folder blocks creating a temporary file. An unchanged inode shows the
        // file was rewritten in place rather than replaced. The mode is restored afterwards so the
        // folder can be removed.
        const bool ok = ::stat(path.c_str(), &before) == 0 && ::chmod(locked.c_str(), 0555) == 0 &&
                        rewriteKey(path) && ::stat(path.c_str(), &after) == 0 &&
                        before.st_ino == after.st_ino && readBytes(path) == "[g]\r\nk = 2\r\n";
        ::chmod(locked.c_str(), 0755);
        return ok;
    });
    EXPECT_TRUE(rewritten);
}

TEST(KeyFileClose, RewriteKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempFolder folder;
    const std::string path = folder.file("Settings.ini");
    writeBytes(path, "[g]\nk=1\n");
    // The owner, group and mode set here must survive a rewrite.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(rewriteKey(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(path), "[g]\r\nk = 2\r\n");
}

void setMtime(const std::string& path, time_t seconds) {
    // Sets both access and modification time to a whole second, so two writes can be given the
    // same time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(KeyFileCache, RereadsOnlyWhenSizeTimeOrExistenceChanges) {
    TempFolder folder;
    const std::string path = folder.file("rus.lng");
    KeyFileCache cache;
    // A missing file gives an empty KeyFile rather than an error.
    EXPECT_TRUE(cachedKeyFile(cache, path).lines.empty());

    writeBytes(path, "[g]\nk=1\n");
    setMtime(path, 1000000);
    EXPECT_EQ(keyFileLookup(cachedKeyFile(cache, path), "g", "k", "-"), "1");

    // Same size and time: the parsed copy is kept.
    writeBytes(path, "[g]\nk=2\n");
    setMtime(path, 1000000);
    EXPECT_EQ(keyFileLookup(cachedKeyFile(cache, path), "g", "k", "-"), "1");

    setMtime(path, 1000001);
    EXPECT_EQ(keyFileLookup(cachedKeyFile(cache, path), "g", "k", "-"), "2");

    // "k=333" is 2 bytes longer, so a change of size alone, with the same time, forces a reread.
    writeBytes(path, "[g]\nk=333\n");
    setMtime(path, 1000001);
    EXPECT_EQ(keyFileLookup(cachedKeyFile(cache, path), "g", "k", "-"), "333");

    // The index is rebuilt with the copy.
    const KeyFileCache::Entry& entry = cachedKeyFileEntry(cache, path);
    EXPECT_EQ(keyFileLookup(entry.file, entry.index, "G", "K", "-"), "333");

    std::filesystem::remove(path);
    EXPECT_EQ(keyFileLookup(cachedKeyFile(cache, path), "g", "k", "-"), "-");
    // The entry obtained earlier sees the removal too, so the cache updates that entry in place
    // rather than handing out a new one.
    EXPECT_EQ(keyFileLookup(entry.file, entry.index, "g", "k", "-"), "-");
}

} // namespace
