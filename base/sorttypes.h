#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Sort types of the catalogue columns; codes as stored.
enum class SortType : int {
    Text = 0,
    Integer = 2,
    Float = 3,
    DayFirstDate = 8,
};

// Each returns <0, 0 or >0.
int compareText(std::string_view a, std::string_view b);
int compareInteger(std::string_view a, std::string_view b);
int compareFloat(std::string_view a, std::string_view b);
int compareDayFirstDate(std::string_view a, std::string_view b);
int compareCells(SortType type, std::string_view a, std::string_view b);

// The order of a stable sort of cells by a sort type, agreeing with
// compareCells: entry i is the index of the cell that goes to position i.
// Each cell's key is made once, not on every comparison; equal cells keep
// their order in both directions.
std::vector<size_t> stableSortOrder(const std::vector<std::string_view>& cells, SortType type,
                                    bool descending);

// The single-precision reading of a cell used by compareFloat. NaN compares
// equal to NaN and above every number, so sorting stays a strict weak order.
float floatKey(std::string_view text);
// dd.mm.yyyy hh:mm:ss rearranged as yyyymmdd hh:mm:ss, as compareDayFirstDate uses it.
std::string dayFirstDateKey(std::string_view text);

// The header-click rule of a list (the catalogue lists, the card's rosters):
// a click on a new column sorts ascending, each further click on it the other
// way than the sort before.
class ColumnSorter {
public:
    int clickDirection(int column) const { return column == m_lastColumn ? m_nextDirection : 1; }
    void sorted(int column, int direction) {
        m_lastColumn = column;
        m_nextDirection = direction < 0 ? 1 : -1;
    }
    int lastColumn() const { return m_lastColumn; }

private:
    int m_lastColumn = -1;
    int m_nextDirection = 1;
};

enum class CatalogueKind { Replays, Favourites };
SortType catalogueSortType(CatalogueKind list, int column);
