#include "xls/catalogueexport.h"

#include <string_view>

#include "base/paths.h"
#include "xls/xlswriter.h"

namespace {

constexpr int32_t kCodePage1251 = 1251;
// Cells are left-aligned "General" text in font 0, unprotected.
constexpr int32_t kCellFormat = 0;
constexpr int32_t kCellAlignment = 1;
constexpr int32_t kCellProtection = 0;
constexpr int32_t kCellFontBits = 0x00;

// Cell rows are 16-bit in the format: the header plus this many list rows.
constexpr int kMaxListRows = 0xFFFF;

struct FontEntry {
    const char* name;
    int32_t sizePoints;
    int32_t flags;
};
const FontEntry kFonts[] = {
    {"Microsoft Sans Serif", 10, 0},
    {"Arial", 10, 1},
    {"Arial", 10, 5},
    {"Arial", 18, 2},
};

bool writeRow(XlsWriter& writer, const CatalogueSource& list, int listRow, int columns) {
    bool ok = true;
    for (int column = 0; column < columns; ++column) {
        const std::string text = list.cellText(listRow, column);
        // An empty text reports 0 although its record is complete.
        if (xlsWriteText(writer, text, listRow + 1, column, kCellFormat, kCellAlignment,
                         kCellProtection, kCellFontBits) == 0 &&
            !text.empty())
            ok = false;
    }
    return ok;
}

} // namespace

std::string catalogueExportPath(const std::string& path) {
    const std::string name = fileNamePart(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.substr(dot + 1) == "xls")
        return path;
    return path + ".xls";
}

ExportResult exportCatalogueXls(const std::string& path, const CatalogueSource& list) {
    XlsWriter writer;
    return exportCatalogueXls(path, list, writer);
}

ExportResult exportCatalogueXls(const std::string& path, const CatalogueSource& list,
                                XlsWriter& writer) {
    return exportTextTableXls(path, list, kExportColumns, writer);
}

ExportResult exportTextTableXls(const std::string& path, const CatalogueSource& table,
                                int columns) {
    XlsWriter writer;
    return exportTextTableXls(path, table, columns, writer);
}

ExportResult exportTextTableXls(const std::string& path, const CatalogueSource& table, int columns,
                                XlsWriter& writer) {
    ExportResult result;
    result.path = catalogueExportPath(path);
    if (xlsOpen(writer, result.path) != 0 || writer.file == nullptr)
        return result;

    bool ok = !writer.writeFailed;
    ok = xlsSetCodePage(writer, kCodePage1251) != 0 && ok;
    ok = xlsSetPrintGridlines(writer, 0) != 0 && ok;
    for (const FontEntry& font : kFonts)
        ok = xlsAddFont(writer, font.name, font.sizePoints, font.flags) != 0 && ok;

    // The row count is read again before every row: the list is the truth.
    for (int row = -1; row < table.rowCount(); ++row) {
        if (row >= kMaxListRows) {
            ok = false; // further rows would overwrite the first ones
            break;
        }
        ok = writeRow(writer, table, row, columns) && ok;
    }

    ok = xlsClose(writer) == 1 && ok;
    xlsRelease(writer); // a failed close may leave the file open
    result.written = ok;
    return result;
}
