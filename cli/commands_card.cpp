/*
 * Prints the full battle card of one replay as tab-separated lines, each led by a tag word: kind,
 * field, priceKey, left or right roster rows, destroyed, damaged and spotted events, achievement
 * and link. cmdCard reads the detail once through readBattleDetail, using a CliSession's context;
 * the same call fills a TeamLinks table. It then walks the detail in a fixed order, so the lines
 * for each tag stay together. A replay that is neither finished nor unfinished prints only its
 * kind name. Text cells pass through escapeCell before they are joined.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "base/textutil.h"
#include "cli/cli.h"
#include "cli/session.h"
#include "replay/battledetail.h"

namespace {

// Joins the fields with tabs and ends the line with a newline. fwrite writes the buffer by its
// size, so a zero byte inside a field does not cut the line short, as %s would.
void printLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\t';
        line += fields[i];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// kDefaultColour prints as "-". Any other colour prints as six lowercase hex digits of its low 24
// bits, so 0x1A2B3C gives "1a2b3c". The 8-byte buffer holds the six digits plus the terminator.
std::string colourText(Rgb colour) {
    if (colour == kDefaultColour)
        return "-";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%06x", static_cast<unsigned>(colour) & 0xFFFFFFu);
    return buffer;
}

} // namespace

int cmdCard(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty())
        return cliFail("usage: vovudar-cli card FILE", 2);
    CliSession session;
    TeamLinks links;
    const BattleDetail detail = readBattleDetail(args[0], session.context, links);
    if (detail.kind != ReplayKind::Finished && detail.kind != ReplayKind::Unfinished) {
        printLine({replayKindName(detail.kind)});
        // Unreadable goes through unopenedFileStatus, so a missing or non-regular file exits 1. A
        // file that opens but is no replay exits 0, like the other kinds.
        return detail.kind == ReplayKind::Unreadable ? unopenedFileStatus(args[0]) : 0;
    }
    printLine({"kind", replayKindName(detail.kind)});
    for (int f = 0; f < kDetailFieldCount; ++f) {
        const auto field = static_cast<DetailField>(f);
        printLine({"field", detailFieldName(field), escapeCell(detail.field(field))});
    }
    printLine({"priceKey", escapeCell(detail.priceKey)});
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        for (const RosterRow& row : detail.roster(side)) {
            // A roster line is the side, then every cell's text, then every cell's
            // foreground/background pair in the same order. A row of n cells therefore gives 1 +
            // 2n fields.
            std::vector<std::string> fields{side == RosterSide::Left ? "left" : "right"};
            for (const DetailCell& cell : row)
                fields.push_back(escapeCell(cell.text));
            for (const DetailCell& cell : row)
                fields.push_back(colourText(cell.foreground) + "/" + colourText(cell.background));
            printLine(fields);
        }
    }
    // Pointers into detail let one loop print the three event lists in this fixed order; detail
    // outlives the array.
    const std::pair<const char*, const std::vector<EventRow>*> events[] = {
        {"destroyed", &detail.destroyed},
        {"damaged", &detail.damaged},
        {"spotted", &detail.spotted},
    };
    for (const auto& [name, rows] : events) {
        for (const EventRow& row : *rows)
            printLine({name, escapeCell(row.vehicle), escapeCell(row.player),
                       colourText(row.background)});
    }
    for (const std::string& achievement : detail.achievements)
        printLine({"achievement", escapeCell(achievement)});
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        for (const auto& [name, link] : links.of(side))
            printLine({"link", side == RosterSide::Left ? "left" : "right", escapeCell(name),
                       escapeCell(link)});
    }
    return 0;
}
