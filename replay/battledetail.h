#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replayfile.h"

// Everything the battle card shows of one replay, as plain data: the grid of
// the player's figures, both teams with per-cell colours, what the player
// destroyed, damaged and spotted, and the achievements won. The window only
// lays it out; the command-line tool prints it.

// A colour as 0xRRGGBB; kDefaultColour leaves the list's own colour.
using Rgb = int32_t;
inline constexpr Rgb kDefaultColour = -1;
inline constexpr Rgb kGreyText = 0xA5A5A5;
inline constexpr Rgb kPlayerBackground = 0xB5FFD5;
inline constexpr Rgb kLinkText = 0x0000FF;
inline constexpr Rgb kHoverText = 0xFF0000;
inline constexpr Rgb kDestroyedBackground = 0xFFB7B5;
inline constexpr Rgb kDamagedBackground = 0xB5F0FF;
inline constexpr Rgb kSpottedBackground = 0xF6FFB5;

// The fifteen fields of the figures grid.
enum class DetailField : int {
    Player,
    Map,
    Result,
    Frags,
    Nation,
    Vehicle,
    Experience,
    Credits,
    Shots,
    ShellPrice,
    AmmoCost,
    Repair,
    DamageReceived,
    NetCredits,
    Date,
};
inline constexpr int kDetailFieldCount = 15;
const char* detailFieldName(DetailField field); // "player", "map", ...
// What a field shows when the replay gives it no content (Windows-1251).
const std::string& detailFieldInitialText(DetailField field);

struct DetailCell {
    std::string text;
    Rgb foreground = kDefaultColour;
    Rgb background = kDefaultColour;
};

// The six cells of a roster row in the list's own column order: the left list
// runs number, alive, name, clan, vehicle, frags; the right one mirrors it.
inline constexpr int kRosterColumns = 6;
using RosterRow = std::array<DetailCell, kRosterColumns>;
enum class RosterSide { Left, Right };
int rosterNameColumn(RosterSide side);  // 2 left, 3 right
int rosterAliveColumn(RosterSide side); // 1 left, 4 right

// A row of the destroyed, damaged or spotted list; the whole row has one background.
struct EventRow {
    std::string vehicle; // display name
    std::string player;
    Rgb background = kDefaultColour;
};

// The player links of the two roster lists, name to address, kept for the
// whole run of the program and never cleared.
struct TeamLinks {
    std::map<std::string, std::string> left;
    std::map<std::string, std::string> right;
    std::map<std::string, std::string>& of(RosterSide side) {
        return side == RosterSide::Left ? left : right;
    }
    const std::map<std::string, std::string>& of(RosterSide side) const {
        return side == RosterSide::Left ? left : right;
    }
};

struct BattleDetail {
    ReplayKind kind = ReplayKind::Unreadable; // nothing else is set for NotReplay, Unreadable
    std::array<std::string, kDetailFieldCount> fields;
    std::string priceKey;         // the vehicle code under which the shell price is stored
    std::vector<RosterRow> left;  // team 1, after the initial sort
    std::vector<RosterRow> right; // team 2, after the initial sort
    std::vector<EventRow> destroyed;
    std::vector<EventRow> damaged;
    std::vector<EventRow> spotted;
    std::vector<std::string> achievements;

    const std::string& field(DetailField f) const { return fields[static_cast<size_t>(f)]; }
    std::vector<RosterRow>& roster(RosterSide side) {
        return side == RosterSide::Left ? left : right;
    }
    const std::vector<RosterRow>& roster(RosterSide side) const {
        return side == RosterSide::Left ? left : right;
    }
};

// Reads the replay as the card does: its two blocks, the display names of the
// language file and the shell price of Settings.ini (both through the
// context). Every roster row stores its player's link in `links`.
BattleDetail readBattleDetail(const std::string& path, ReplayContext& context, TeamLinks& links);
// The same over blocks already read.
BattleDetail battleDetailFromBlocks(const ReplayBlocks& blocks, ReplayContext& context,
                                    TeamLinks& links);

// The web address a click on a roster name opens: its stored link, which is
// text 55 followed by the name, with the name percent-encoded as UTF-8. Only
// an http or https address is then opened (see Platform::openUrl).
std::string playerPageUrl(std::string_view link, std::string_view name);

// Stable sort of a roster by one of its columns: the alive column by integer
// value, every other one as text. The order's entry i is the index of the row
// that goes to position i.
std::vector<size_t> rosterSortOrder(const std::vector<RosterRow>& rows, RosterSide side, int column,
                                    bool descending);
void sortRoster(std::vector<RosterRow>& rows, RosterSide side, int column, bool descending);
