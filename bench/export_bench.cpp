/*
 * Times exportCatalogueXls writing a generated list of 10,000 rows to an .xls file. BenchList is
 * the CatalogueSource the exporter reads: a negative row yields column titles, any other row
 * yields cells shaped like the catalogue's. exportRows builds the list once, rewrites the same
 * temporary file on each iteration, then reports the cell count and the file's size before
 * deleting it.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "xls/catalogueexport.h"

namespace {

// Rows shaped like the catalogue's: dates, Cyrillic names, figures and a
// full path, in Windows-1251 bytes.
class BenchList : public CatalogueSource {
public:
    // Column 0 stays empty in the titles and in every row; columns 1 to 33 are filled.
    explicit BenchList(int count) {
        const char* const maps[] = {"\xD1\xF2\xE0\xF0\xFB\xE9 \xEA\xE0\xED\xE0\xEB",
                                    "\xD1\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEF\xEE\xF0\xF2",
                                    "\xC4\xEE\xEB\xE8\xED\xE0"};
        for (int column = 1; column < 34; ++column)
            m_titles[column] = "\xCA\xEE\xEB\xEE\xED\xEA\xE0 " + std::to_string(column);
        m_rows.resize(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row) {
            std::array<std::string, 34>& cells = m_rows[static_cast<size_t>(row)];
            cells[1] = "0" + std::to_string(1 + row % 9) +
                       ".06.2024 19:" + std::to_string(10 + row % 50) + ":49";
            // Ten distinct values, "00.59" to "09.59", chosen by the row modulo 10.
            cells[2] = "0" + std::to_string(row % 10) + ".59";
            cells[3] = "Velmar_Thorn";
            cells[4] = maps[row % 3];
            cells[5] = "\xD2\xE0\xE6\xE8\xF0";
            cells[6] = "\xD2\xE0\xE7\xEC\xE8\xED";
            cells[7] =
                row % 2 ? "\xCF\xEE\xE1\xE5\xE4\xE0" : "\xCF\xEE\xF0\xE0\xE6\xE5\xED\xE8\xE5";
            // Figures below 40000 that vary by row and column, e.g. row 1, column 8: (7919 +
            // 837832) % 40000 = 5751; for 10,000 rows the sum stays within int.
            for (int column = 8; column < 31; ++column)
                cells[column] = std::to_string((row * 7919 + column * 104729) % 40000);
            cells[31] = "Orlen_" + std::to_string(row % 97);
            // Each row gets its own long path, so this column holds one distinct string per row.
            cells[32] = "/home/player/Games/Ironvale/replays/2024/" + std::to_string(row) +
                        "_tazhir-TZ08_Tazmeen_14_oldcanal.krvreplay";
            cells[33] = "\xD1\xEB\xF3\xF7\xE0\xE9\xED\xFB\xE9 \xE1\xEE\xE9";
        }
    }

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    std::string cellText(int row, int column) const override {
        return row < 0 ? m_titles[column] : m_rows[static_cast<size_t>(row)][column];
    }

private:
    std::array<std::string, 34> m_titles;
    std::vector<std::array<std::string, 34>> m_rows;
};

void exportRows(benchmark::State& state) {
    const BenchList list(static_cast<int>(state.range(0)));
    // The process id in the name keeps benchmark processes running at once from writing the same
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vv-export-bench-" + std::to_string(::getpid()) + ".xls"))
                                 .string();
    for (auto _ : state) {
        const ExportResult result = exportCatalogueXls(path, list);
        // A failed export ends the loop and marks the run as an error instead of timing failures.
        if (!result.written) {
            state.SkipWithError("the export was not written");
            break;
        }
    }
    // Counts the title row too: 10,000 rows give 10,001 times kExportColumns cells.
    state.counters["cells"] = static_cast<double>((state.range(0) + 1) * kExportColumns);
    std::error_code ignored;
    // The error_code form of file_size does not throw; the size is that of the file the last
    // iteration wrote.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
    std::remove(path.c_str());
}

BENCHMARK(exportRows)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
