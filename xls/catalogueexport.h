#pragma once

#include <string>

struct XlsWriter;

// What the export reads from a list (or another table of texts): its rows in
// their current order, and the text of a cell; row -1 gives the column's title.
class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;
    virtual int rowCount() const = 0;
    virtual std::string cellText(int row, int column) const = 0;
};

struct ExportResult {
    std::string path;     // the path written, ".xls" appended when needed
    bool written = false; // the whole file was written
};

// List columns 0 to 32 are written; column 33 (battle type) is not.
constexpr int kExportColumns = 33;

ExportResult exportCatalogueXls(const std::string& path, const CatalogueSource& list);
// The same through a writer the caller set up (tests give it a failing file).
ExportResult exportCatalogueXls(const std::string& path, const CatalogueSource& list,
                                XlsWriter& writer);

// Any table of texts in the same sheet layout: row 0 the titles (row -1 of
// the source), then the rows, columns 0 to `columns` - 1, every cell a text.
ExportResult exportTextTableXls(const std::string& path, const CatalogueSource& table, int columns);
ExportResult exportTextTableXls(const std::string& path, const CatalogueSource& table, int columns,
                                XlsWriter& writer);

// The path the export writes: ".xls" appended unless the file name already
// ends in ".xls" in lower case.
std::string catalogueExportPath(const std::string& path);
