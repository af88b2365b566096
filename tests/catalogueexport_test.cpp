/*
 * Compares the spreadsheet export byte for byte with records built by the xls_fixture helpers, and
 * checks what it reports when writing fails. TableList feeds the export through CatalogueSource,
 * with row -1 as the title row, and notes the widest column the export reads. This lets the tests
 * show that the 34th column is never read. expectedFile and expectedSize predict the file from a
 * list, and sampleList supplies empty, long and high-byte cells. The failure tests replace the
 * writer's openFile with special devices or a RefusingDevice, then check that written stays false
 * and the file is closed.
 */
#include "xls/catalogueexport.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/charset.h"
#include "base/textutil.h"
#include "tests/xls_fixture.h"
#include "xls/xlswriter.h"

using namespace xlstest;

namespace {

using Row = std::array<std::string, 34>;

// A list as the export sees it; remembers the widest column asked for.
class TableList : public CatalogueSource {
public:
    // cellText reads titles for row -1; rows holds the data rows in order.
    Row titles;
    std::vector<Row> rows;
    // Mutable so that the const cellText can record the largest column index it is asked for; it
    // stays -1 if no cell is read.
    mutable int widestColumn = -1;

    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::string cellText(int row, int column) const override {
        widestColumn = std::max(widestColumn, column);
        return row < 0 ? titles[column] : rows[static_cast<size_t>(row)][column];
    }
};

// `count` rows of empty cells, without holding them.
class BlankList : public CatalogueSource {
public:
    explicit BlankList(int count)
        : m_count(count) {}
    int rowCount() const override { return m_count; }
    std::string cellText(int, int) const override { return {}; }

private:
    int m_count;
};

// Three bytes given to every label record as its cell attributes; the export must write the same
// three for each cell.
const std::string kCellAttributes("\x00\x00\x01", 3);

// The bytes an export of `list` must give, built from the format's records.
std::string expectedFile(const TableList& list, int columns = 33) {
    // A fixed head, two short records and four font records, then one label for each of columns 0
    // to columns-1 of the title row and of each data row. A label's sheet row is the list row + 1,
    // so the titles land on row 0, and its text is cut to the first 255 bytes.
    std::string bytes = headBytes() + record(0x0042, u16(1251)) + record(0x002B, u16(0)) +
                        fontBytes("Microsoft Sans Serif", 200, 0) + fontBytes("Arial", 200, 1) +
                        fontBytes("Arial", 200, 5) + fontBytes("Arial", 360, 2);
    for (int row = -1; row < list.rowCount(); ++row) {
        const Row& cells = row < 0 ? list.titles : list.rows[static_cast<size_t>(row)];
        for (int column = 0; column < columns; ++column)
            bytes += labelBytes(static_cast<uint32_t>(row + 1), static_cast<uint32_t>(column),
                                kCellAttributes, cells[column].substr(0, 255));
    }
    return bytes + eofBytes();
}

// Counts the same file without building it: 479 bytes of fixed records, plus 12 bytes per label
// and its text capped at 255 bytes. For example, first[32] is 14 + 280 + 10 = 304 bytes long and
// counts as 255.
size_t expectedSize(const TableList& list) {
    size_t size = 479;
    for (int row = -1; row < list.rowCount(); ++row) {
        const Row& cells = row < 0 ? list.titles : list.rows[static_cast<size_t>(row)];
        for (int column = 0; column < 33; ++column)
            size += 12 + std::min<size_t>(cells[column].size(), 255);
    }
    return size;
}

TableList sampleList() {
    TableList list;
    // Column 0 stays empty in every row, titles included, so the file also holds empty labels.
    for (int column = 1; column < 34; ++column)
        list.titles[column] = "\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA " + std::to_string(column);
    Row first;
    Row second;
    for (int column = 1; column < 34; ++column) {
        first[column] = std::to_string(column * 7);
        // Every fifth column of the second row is empty. The other cells start with a byte above
        // 0x7F, and expectedFile copies them as bytes, without conversion.
        second[column] = column % 5 == 0 ? "" : "\xD2-" + std::to_string(column);
    }
    first[3] = "\xC8\xE3\xF0\xEE\xEA_1";
    first[32] = "/replays/2026/" + std::string(280, 'r') + ".krvreplay"; // over 255 bytes
    second[32] = "C:\\Games\\Ironvale\\replays\\b.krvreplay";
    // Column 33 lies past the 33 exported columns; a widestColumn of 32 shows it is never read.
    first[33] = "never written";
    second[33] = "never written";
    list.rows = {first, second};
    return list;
}

TEST(CatalogueExport, WritesTheListByteForByte) {
    TempFolder folder;
    const TableList list = sampleList();
    const ExportResult result = exportCatalogueXls(folder.file("list.xls"), list);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.path, folder.file("list.xls"));

    // The size is checked against a count made without the record helpers.
    const std::string bytes = readBytes(result.path);
    EXPECT_EQ(bytes, expectedFile(list));
    EXPECT_EQ(bytes.size(), expectedSize(list));
    EXPECT_EQ(list.widestColumn, 32);
}

TEST(CatalogueExport, EmptyListGivesTheHeaderRowOnly) {
    TempFolder folder;
    TableList list = sampleList();
    list.rows.clear();
    const ExportResult result = exportCatalogueXls(folder.file("empty.xls"), list);
    EXPECT_TRUE(result.written);
    const std::string bytes = readBytes(result.path);
    EXPECT_EQ(bytes, expectedFile(list));
    // Titles 1 to 9 are 11 bytes long, 10 to 32 twelve.
    EXPECT_EQ(bytes.size(), 479u + 33u * 12u + 9u * 11u + 23u * 12u);
}

// Other tables of texts (the statistics' vehicle table) share the layout
// with a column count of their own.
TEST(CatalogueExport, WritesATableOfItsOwnWidth) {
    TempFolder folder;
    const TableList list = sampleList();
    // The name has no extension, so ".xls" is added. With 8 columns, only columns 0 to 7 are read.
    const ExportResult result = exportTextTableXls(folder.file("vehicles"), list, 8);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.path, folder.file("vehicles.xls"));
    EXPECT_EQ(readBytes(result.path), expectedFile(list, 8));
    EXPECT_EQ(list.widestColumn, 7);
}

TEST(CatalogueExport, OnlyALowerCaseXlsExtensionIsKept) {
    // The extension is kept only when the last path part ends in ".xls" in lower case. Any other
    // case, ".xlsx", ".xls" in a folder name, or a bare "xls" gets ".xls" added.
    const std::pair<const char*, const char*> cases[] = {
        {"list.xls", "list.xls"},
        {"/home/u/list.xls", "/home/u/list.xls"},
        {"C:\\Users\\u\\list.xls", "C:\\Users\\u\\list.xls"},
        {"list.XLS", "list.XLS.xls"},
        {"list.Xls", "list.Xls.xls"},
        {"list", "list.xls"},
        {"list.txt", "list.txt.xls"},
        {"list.xlsx", "list.xlsx.xls"},
        {"list.xls.bak", "list.xls.bak.xls"},
        {"/home/u.xls/list", "/home/u.xls/list.xls"},
        {"C:\\a.xls\\list", "C:\\a.xls\\list.xls"},
        {"xls", "xls.xls"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(catalogueExportPath(chosen), written) << chosen;

    TempFolder folder;
    // The upper-case name is written under the longer name, and no file with the chosen name
    // appears.
    const ExportResult result = exportCatalogueXls(folder.file("list.XLS"), sampleList());
    EXPECT_EQ(result.path, folder.file("list.XLS.xls"));
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(std::filesystem::exists(result.path));
    EXPECT_FALSE(std::filesystem::exists(folder.file("list.XLS")));
}

TEST(CatalogueExport, ReplacesAnExistingFile) {
    TempFolder folder;
    const std::string path = folder.file("old.xls");
    // A larger file already in place is replaced, and the result holds exactly the export, with
    // nothing left of the old 100000 bytes.
    writeBytes(path, std::string(100000, 'z'));
    const TableList list = sampleList();
    EXPECT_TRUE(exportCatalogueXls(path, list).written);
    EXPECT_EQ(readBytes(path), expectedFile(list));
}

TEST(CatalogueExport, FailuresAreNotReportedAsWritten) {
    TempFolder folder;
    const TableList list = sampleList();
    {
        SCOPED_TRACE("folder does not exist");
        // A missing folder fails but still reports the path that was asked for, and leaves nothing
        // behind.
        const std::string path = folder.file("missing/list.xls");
        const ExportResult result = exportCatalogueXls(path, list);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.path, path);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("a folder has the name");
        std::filesystem::create_directory(folder.file("taken.xls"));
        EXPECT_FALSE(exportCatalogueXls(folder.file("taken.xls"), list).written);
    }
    {
        SCOPED_TRACE("full disk");
        XlsWriter writer;
        // /dev/full accepts the open but refuses the data. After the failure the writer's file is
        // set back to nullptr.
        writer.openFile = [](const std::string&) { return std::fopen("/dev/full", "w"); };
        EXPECT_FALSE(exportCatalogueXls(folder.file("full.xls"), list, writer).written);
        EXPECT_EQ(writer.file, nullptr);
    }
    const size_t fileSize = expectedSize(list);
    // The device refuses data after limit bytes: at once, part way through, 20 bytes short of the
    // end and 4 short. Each time the export reports failure, drops its file, and the device has
    // been closed.
    for (const size_t limit : {size_t{0}, size_t{600}, fileSize - 20, fileSize - 4}) {
        SCOPED_TRACE("the device stops after " + std::to_string(limit) + " bytes");
        RefusingDevice device;
        device.limit = limit;
        XlsWriter writer;
        writer.openFile = [&device](const std::string&) { return device.open(); };
        EXPECT_FALSE(exportCatalogueXls(folder.file("short.xls"), list, writer).written);
        EXPECT_EQ(writer.file, nullptr);
        EXPECT_TRUE(device.closed);
    }
    {
        SCOPED_TRACE("the close fails");
        RefusingDevice device;
        // accepted equals the whole expected file, so every byte got through, yet a failing close
        // still counts as not written.
        device.failClose = true;
        XlsWriter writer;
        writer.openFile = [&device](const std::string&) { return device.open(); };
        EXPECT_FALSE(exportCatalogueXls(folder.file("close.xls"), list, writer).written);
        EXPECT_EQ(device.accepted, expectedFile(list));
    }
}

TEST(CatalogueExport, ReadOnlyTargetIsNotReportedAsWritten) {
    TempFolder folder;
    // The test needs lowered() to hold before it relies on file permissions.
    FileModesBindRoot modes;
    ASSERT_TRUE(modes.lowered());
    const std::string path = folder.file("kept.xls");
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0444);
    ::chmod(folder.path().c_str(), 0555);
    EXPECT_FALSE(exportCatalogueXls(path, sampleList()).written);
    EXPECT_EQ(readBytes(path), "old");
}

TEST(CatalogueExport, StopsAtTheLastRowTheFormatCanNumber) {
    TempFolder folder;
    XlsWriter writer;
    // /dev/null takes all the data, so the row count alone decides the outcome.
    writer.openFile = [](const std::string&) { return std::fopen("/dev/null", "w"); };
    // With the titles on sheet row 0, 65535 list rows end on row 65535. 65536 rows would need a
    // row number beyond that, and the export fails instead.
    EXPECT_TRUE(exportCatalogueXls(folder.file("a.xls"), BlankList(65535), writer).written);
    EXPECT_FALSE(exportCatalogueXls(folder.file("b.xls"), BlankList(65536), writer).written);
}

// A real reader opens what the export wrote and finds every cell of the list.
TEST(CatalogueExport, ReadBackByXlrd) {
    TempFolder folder;
    const TableList list = sampleList();
    const ExportResult result = exportCatalogueXls(folder.file("read.xls"), list);
    ASSERT_TRUE(result.written);

    // The expected sheet is written as UTF-8 TSV from the same cells, each cut to 255 bytes before
    // the conversion from Windows-1251 and then passed through escapeCell.
    std::ofstream expected(folder.file("expected.tsv"), std::ios::binary);
    for (int row = -1; row < list.rowCount(); ++row) {
        const Row& cells = row < 0 ? list.titles : list.rows[static_cast<size_t>(row)];
        for (int column = 0; column < 33; ++column)
            expected << (column ? "\t" : "")
                     << escapeCell(cp1251ToUtf8(cells[column].substr(0, 255)));
        expected << "\n";
    }
    expected.close();

    // The script compares what xlrd reads from the file with the TSV. Exit status 77 means the
    // check could not run, and the test is skipped.
    const std::string command = "python3 " VV_SOURCE_DIR "/tests/xls_readback.py check '" +
                                result.path + "' '" + folder.file("expected.tsv") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/test installs it)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
