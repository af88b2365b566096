#include <cstdio>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "catalogue/scan.h"
#include "cli/cli.h"
#include "cli/session.h"
#include "replay/replayfile.h"
#include "xls/catalogueexport.h"

namespace {

// Text numbers of the export: column titles start after text 17; the failure
// message is text 119 followed by the path.

// The scanned list as the desktop list shows it: column 0 has no title, the
// others are language texts 18 to 49.
class ScannedList : public CatalogueSource {
public:
    ScannedList(const std::vector<ReplaySummary>& rows, const LanguageTable& texts)
        : m_rows(rows)
        , m_texts(texts) {}

    int rowCount() const override { return static_cast<int>(m_rows.size()); }

    std::string cellText(int row, int column) const override {
        if (row < 0)
            return column == ColBlank ? std::string() : columnTitle(m_texts, column);
        const std::string& cell =
            m_rows[static_cast<size_t>(row)].record.columns[static_cast<size_t>(column)];
        // The sheet holds Windows-1251 texts; a path is the file system's UTF-8.
        return column == ColFilePath ? utf8ToCp1251(cell) : cell;
    }

private:
    const std::vector<ReplaySummary>& m_rows;
    const LanguageTable& m_texts;
};

} // namespace

int cmdExport(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0].empty() || args[1].empty())
        return cliFail("usage: vovudar-cli export FOLDER OUT", 2);
    const std::string& folder = args[0];
    if (!isFolderPath(folder))
        return cliFail("not a folder: " + folder);

    CliSession session;
    const LanguageTable& texts = session.texts;
    const std::vector<ReplaySummary> rows = scanCatalogue(folder, session.context, ScanProgress());

    const ExportResult result = exportCatalogueXls(args[1], ScannedList(rows, texts));
    if (!result.written)
        return cliFail(cp1251ToUtf8(texts.text(Text::ExportFailed)) + result.path);
    std::printf("%s\n", result.path.c_str());
    return 0;
}
