#pragma once

#include <string>

struct XlsWriter;

// What the export reads from a list: its rows in their current order, and
// the text of a cell; row -1 gives the column's title.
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

// The path the export writes: ".xls" appended unless the file name already
// ends in ".xls" in lower case.
std::string catalogueExportPath(const std::string& path);
