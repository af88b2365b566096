#pragma once

#include <string>
#include <string_view>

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

// The single-precision reading of a cell used by compareFloat. NaN compares
// equal to NaN and above every number, so sorting stays a strict weak order.
float floatKey(std::string_view text);
// dd.mm.yyyy hh:mm:ss rearranged as yyyymmdd hh:mm:ss, as compareDayFirstDate uses it.
std::string dayFirstDateKey(std::string_view text);

enum class CatalogueKind { Replays, Favourites };
SortType catalogueSortType(CatalogueKind list, int column);
