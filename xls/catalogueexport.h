#pragma once

#include <string>

// What the export reads from a list: its rows in their current order, and
// the text of a cell; row -1 gives the column's title.
class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;
    virtual int rowCount() const = 0;
    virtual std::string cellText(int row, int column) const = 0;
};

struct ExportResult {
    std::string path; // the path written, ".xls" appended when needed
    bool written = false; // the whole file was written
};

ExportResult exportCatalogueXls(const std::string& path, const CatalogueSource& list);
