/*
 * Drives the XlsWriter functions through open, record calls and close, and compares each file with
 * the fixture's separately built bytes. In these tests xlsOpen returns 0 whether or not a file was
 * made, so writer.file shows the outcome. Record calls return nonzero on success, and xlsClose
 * returns 1 only for a whole file. Other cases swap openFile for a refusing device or /dev/full,
 * or limit the file size, to show that failed writes set writeFailed, keep the old file and leave
 * no temporary file behind.
 */
#include "xls/xlswriter.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/xls_fixture.h"

using namespace xlstest;

namespace {

// The lambda holds the device by reference and ignores the path, so the device must stay alive
// while the writer may open it.
XlsFileOpener deviceOpener(RefusingDevice& device) {
    return [&device](const std::string&) { return device.open(); };
}

TEST(XlsWriter, OpenThenCloseWritesTheHeadAndEof) {
    TempFolder folder;
    const std::string path = folder.file("empty.xls");
    XlsWriter writer;
    EXPECT_EQ(xlsOpen(writer, path), 0);
    EXPECT_EQ(xlsClose(writer), 1);

    const std::string bytes = readBytes(path);
    // 396 bytes: the 392-byte head plus the 4-byte EOF record.
    EXPECT_EQ(bytes.size(), 396u);
    EXPECT_EQ(bytes, headBytes() + eofBytes());
    // The 32 bytes are BOF (8), FORMATCOUNT (6), the General format (4 + 1 + 7 = 12) and the 0
    // format (6). The length is given because the literal holds zero bytes.
    const std::string start("\x09\x00\x04\x00\x02\x00\x0A\x00\x1F\x00\x02\x00\x17\x00"
                            "\x1E\x00\x08\x00\x07General\x1E\x00\x02\x00\x01"
                            "0",
                            32);
    EXPECT_EQ(bytes.substr(0, start.size()), start);
}

struct RecordCase {
    const char* name;
    std::function<int32_t(XlsWriter&)> operation;
    int32_t result; // -1: any nonzero result
    std::string bytes;
};

TEST(XlsWriter, RecordsAreWrittenByteForByte) {
    const std::string text255(255, 'p');
    const std::string text300 = text255 + std::string(45, 'q');
    // Each case runs on a fresh file between the head and EOF. Font sizes go in as points and come
    // out times 20. In the label cases, 3 and 0x80 join as 0x83, while 0x1FF and 0x1FA keep only
    // their low bytes.
    const RecordCase cases[] = {
        {"code page", [](XlsWriter& w) { return xlsSetCodePage(w, 1251); }, -1,
         record(0x0042, u16(1251))},
        {"grid lines off", [](XlsWriter& w) { return xlsSetPrintGridlines(w, 0); }, -1,
         record(0x002B, u16(0))},
        {"grid lines any nonzero", [](XlsWriter& w) { return xlsSetPrintGridlines(w, -7); }, -1,
         record(0x002B, u16(1))},
        {"font 10 pt bold", [](XlsWriter& w) { return xlsAddFont(w, "Arial", 10, 1); }, -1,
         fontBytes("Arial", 200, 1)},
        {"font 18 pt, flags low byte only",
         [](XlsWriter& w) { return xlsAddFont(w, "Arial", 18, 0x302); }, -1,
         fontBytes("Arial", 360, 2)},
        {"font without a name", [](XlsWriter& w) { return xlsAddFont(w, "", 10, 0); }, 0,
         fontBytes("", 200, 0)},
        {"label attributes",
         [](XlsWriter& w) { return xlsWriteText(w, "abc", 2, 5, 3, 1, 0x40, 0x80); }, 1,
         labelBytes(2, 5, "\x40\x83\x01", "abc")},
        {"label row and column keep 16 bits",
         [](XlsWriter& w) { return xlsWriteText(w, "x", 0x10002, 0x10021, 0, 0x1FA, 0x1FF, 0); }, 1,
         labelBytes(2, 0x21, std::string("\xFF\x00\xFA", 3), "x")},
        {"label with empty text",
         [](XlsWriter& w) { return xlsWriteText(w, "", 0, 0, 0, 1, 0, 0); }, 0,
         labelBytes(0, 0, std::string("\x00\x00\x01", 3), "")},
        {"label bytes unchanged",
         [](XlsWriter& w) {
             // The text holds a zero byte, so its length is given; the expected record carries all
             // five bytes unchanged.
             return xlsWriteText(w, std::string("\xCF\xF0\xE8\0\xFF", 5), 1, 1, 0, 1, 0, 0);
         },
         1, labelBytes(1, 1, std::string("\x00\x00\x01", 3), std::string("\xCF\xF0\xE8\0\xFF", 5))},
        {"label of 255 bytes",
         [&](XlsWriter& w) { return xlsWriteText(w, text255, 1, 0, 0, 1, 0, 0); }, 1,
         labelBytes(1, 0, std::string("\x00\x00\x01", 3), text255)},
        {"label of 300 bytes is cut to 255",
         [&](XlsWriter& w) { return xlsWriteText(w, text300, 1, 0, 0, 1, 0, 0); }, 1,
         labelBytes(1, 0, std::string("\x00\x00\x01", 3), text255)},
        {"font name of 300 bytes is cut to 255",
         [&](XlsWriter& w) { return xlsAddFont(w, text300, 10, 0); }, -1,
         fontBytes(text255, 200, 0)},
    };
    TempFolder folder;
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("record.xls");
        XlsWriter writer;
        ASSERT_EQ(xlsOpen(writer, path), 0);
        const int32_t result = c.operation(writer);
        // A font with no name and an empty label still write their records though they return 0,
        // so the result and the bytes are checked apart.
        if (c.result < 0)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, c.result);
        ASSERT_EQ(xlsClose(writer), 1);
        EXPECT_EQ(readBytes(path), headBytes() + c.bytes + eofBytes());
    }
    // The header takes 4 bytes; the row, column, three attribute bytes and the length byte take 8;
    // the text takes 255.
    EXPECT_EQ(labelBytes(1, 0, "abc", text255).size(), 4u + 8u + 255u);
}

// Every operation but xlsOpen does nothing while the writer is closed.
void expectClosed(XlsWriter& writer) {
    EXPECT_EQ(writer.file, nullptr);
    EXPECT_EQ(xlsSetCodePage(writer, 1251), 0);
    EXPECT_EQ(xlsSetPrintGridlines(writer, 1), 0);
    EXPECT_EQ(xlsAddFont(writer, "Arial", 10, 0), 0);
    EXPECT_EQ(xlsWriteText(writer, "abc", 0, 0, 0, 1, 0, 0), 0);
    // A second xlsClose returns 0, so only the close that finishes a file reports 1.
    EXPECT_EQ(xlsClose(writer), 0);
}

TEST(XlsWriter, ClosedWriterWritesNothing) {
    TempFolder folder;
    XlsWriter writer;
    {
        SCOPED_TRACE("before the first open");
        expectClosed(writer);
    }
    const std::string path = folder.file("closed.xls");
    ASSERT_EQ(xlsOpen(writer, path), 0);
    ASSERT_EQ(xlsClose(writer), 1);
    {
        SCOPED_TRACE("after a close");
        expectClosed(writer);
        EXPECT_EQ(readBytes(path), headBytes() + eofBytes());
    }
    {
        SCOPED_TRACE("after a failed creation");
        const std::string missing = folder.file("no-such-folder/out.xls");
        // The open returns 0 just as on success; only the null file and the missing path show that
        // nothing was made.
        EXPECT_EQ(xlsOpen(writer, missing), 0);
        expectClosed(writer);
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

TEST(XlsWriter, OpenReplacesAFileButNotAFolder) {
    TempFolder folder;
    const std::string path = folder.file("old.xls");
    // The old file is longer than the new one, so a match shows the old bytes were replaced, not
    // overwritten in place.
    writeBytes(path, std::string(5000, 'z'));
    XlsWriter writer;
    ASSERT_EQ(xlsOpen(writer, path), 0);
    ASSERT_EQ(xlsClose(writer), 1);
    EXPECT_EQ(readBytes(path), headBytes() + eofBytes());

    const std::string dir = folder.file("dir.xls");
    std::filesystem::create_directory(dir);
    EXPECT_EQ(xlsOpen(writer, dir), 0);
    EXPECT_EQ(writer.file, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(XlsWriter, OpenFailsWhereNoFileCanBeMadeBesideTheOldOne) {
    // Nothing can be created in /proc, not even by root.
    XlsWriter writer;
    EXPECT_EQ(xlsOpen(writer, "/proc/version"), 0);
    EXPECT_EQ(writer.file, nullptr);
    // Nothing was opened, so there is nothing to close.
    EXPECT_EQ(xlsClose(writer), 0);
}

TEST(XlsWriter, OpenFailsInAReadOnlyFolder) {
    TempFolder folder;
    FileModesBindRoot modes;
    ASSERT_TRUE(modes.lowered());
    const std::string path = folder.file("kept.xls");
    writeBytes(path, "old");
    ::chmod(folder.path().c_str(), 0555);
    XlsWriter writer;
    EXPECT_EQ(xlsOpen(writer, path), 0);
    EXPECT_EQ(writer.file, nullptr);
    EXPECT_EQ(readBytes(path), "old");
}

TEST(XlsWriter, FailedWriteLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("old.xls");
    writeBytes(path, "the old sheet");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // A file size limit fails the writes as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored so that crossing the limit fails the write instead of ending the process.
    // The old limit is saved so it can be put back.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // 300 bytes is less than the 392-byte head, so the writes already fail during xlsOpen.
    tight.rlim_cur = 300;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    XlsWriter writer;
    xlsOpen(writer, path);
    for (int row = 0; row < 40; ++row)
        xlsWriteText(writer, "a cell text of some length", row, 0, 0, 0, 0, 0);
    const int32_t closed = xlsClose(writer);
    // Ends whatever the failed close left open.
    xlsRelease(writer);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(closed, 0);
    EXPECT_EQ(readBytes(path), "the old sheet");
    // No temporary file is left behind; a whole file takes the old one's place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    ASSERT_EQ(xlsOpen(writer, path), 0);
    ASSERT_EQ(xlsClose(writer), 1);
    EXPECT_EQ(readBytes(path), headBytes() + eofBytes());
    // A later whole write replaces the file but keeps the old file's mode, 0640.
    EXPECT_EQ(fileMode(path), 0640u);
}

TEST(XlsWriter, WriteFailuresAreReported) {
    const std::string head = headBytes();
    {
        SCOPED_TRACE("nothing can be written");
        RefusingDevice device;
        // With a limit of 0 the head's first write fails, and after that every call returns 0.
        device.limit = 0;
        XlsWriter writer;
        writer.openFile = deviceOpener(device);
        EXPECT_EQ(xlsOpen(writer, ""), 0);
        EXPECT_TRUE(writer.writeFailed);
        EXPECT_EQ(device.writes, 1); // the head stops at its first failure
        EXPECT_EQ(xlsSetCodePage(writer, 1251), 0);
        EXPECT_EQ(xlsWriteText(writer, "abc", 1, 1, 0, 1, 0, 0), 0);
        EXPECT_EQ(xlsClose(writer), 0);
        EXPECT_NE(writer.file, nullptr); // a failed EOF leaves the file open
        xlsRelease(writer);
        // Release closes the device even after the failed close.
        EXPECT_TRUE(device.closed);
    }
    {
        SCOPED_TRACE("a label's text is refused: half a record");
        RefusingDevice device;
        // The abc label is 15 bytes. Its 12 bytes of header and fixed part fit under the limit,
        // but the 3 text bytes would cross it.
        device.limit = head.size() + 12;
        XlsWriter writer;
        writer.openFile = deviceOpener(device);
        ASSERT_EQ(xlsOpen(writer, ""), 0);
        EXPECT_FALSE(writer.writeFailed);
        EXPECT_EQ(xlsWriteText(writer, "abc", 1, 1, 0, 1, 0, 0), 0);
        EXPECT_EQ(device.accepted,
                  head + labelBytes(1, 1, std::string("\0\0\1", 3), "abc").substr(0, 12));
        EXPECT_EQ(xlsClose(writer), 0);
    }
    {
        SCOPED_TRACE("a label's fixed part is refused: its text is not written");
        RefusingDevice device;
        device.refusedWrite = 50; // BOF, FORMATCOUNT and 24 formats in two writes each
        XlsWriter writer;
        writer.openFile = deviceOpener(device);
        ASSERT_EQ(xlsOpen(writer, ""), 0);
        // The head takes writes 0 to 49 (1 + 1 + 24 × 2), so write 50 is this label's fixed part.
        // This label returns 0, but the next one still goes through.
        EXPECT_EQ(xlsWriteText(writer, "abc", 1, 1, 0, 1, 0, 0), 0);
        EXPECT_EQ(xlsWriteText(writer, "d", 1, 2, 0, 1, 0, 0), 1);
        EXPECT_EQ(xlsClose(writer), 0); // EOF is written, but the file is not whole
        EXPECT_EQ(writer.file, nullptr);
        EXPECT_EQ(device.accepted,
                  head + labelBytes(1, 2, std::string("\0\0\1", 3), "d") + eofBytes());
    }
    {
        SCOPED_TRACE("the close fails");
        RefusingDevice device;
        // Every byte is accepted and only the close callback fails, yet xlsClose reports 0 and
        // drops the file.
        device.failClose = true;
        XlsWriter writer;
        writer.openFile = deviceOpener(device);
        ASSERT_EQ(xlsOpen(writer, ""), 0);
        EXPECT_EQ(xlsClose(writer), 0);
        EXPECT_EQ(writer.file, nullptr);
        EXPECT_EQ(device.accepted, head + eofBytes());
    }
    {
        SCOPED_TRACE("a full disk behind a buffer shows at the close");
        XlsWriter writer;
        writer.openFile = [](const std::string&) { return std::fopen("/dev/full", "w"); };
        TempFolder folder;
        ASSERT_EQ(xlsOpen(writer, folder.file("full.xls")), 0);
        // The write only fills the stream's buffer, so it succeeds; /dev/full refuses the bytes
        // when the close flushes them.
        EXPECT_EQ(xlsWriteText(writer, "abc", 1, 1, 0, 1, 0, 0), 1);
        EXPECT_EQ(xlsClose(writer), 0);
        EXPECT_EQ(writer.file, nullptr);
    }
}

TEST(XlsWriter, OpenReleasesAFileLeftOpen) {
    TempFolder folder;
    XlsWriter writer;
    ASSERT_EQ(xlsOpen(writer, folder.file("a.xls")), 0);
    ASSERT_EQ(xlsWriteText(writer, "abc", 1, 1, 0, 1, 0, 0), 1);
    // Opening again while a.xls is still open releases it unfinished.
    ASSERT_EQ(xlsOpen(writer, folder.file("b.xls")), 0);
    ASSERT_EQ(xlsClose(writer), 1);
    // The released file was never finished, so it never took a.xls's place.
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.xls")));
    EXPECT_EQ(readBytes(folder.file("b.xls")), headBytes() + eofBytes());
    // Only b.xls remains, so the released output left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
