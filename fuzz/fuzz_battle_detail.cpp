#include <cstddef>
#include <cstdint>
#include <string_view>

#include "replay/battledetail.h"

// The bytes after a replay's first byte read as the battle card reads them,
// without a language file or Settings.ini: every lookup falls back to its code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayContext context;
    context.languagePath = "/nonexistent/fuzz.lng";
    context.settingsPath = "/nonexistent/Settings.ini";
    TeamLinks links;
    const BattleDetail detail = battleDetailFromBlocks(replayBlocksFromText(text), context, links);
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        const size_t name = static_cast<size_t>(rosterNameColumn(side));
        for (const RosterRow& row : detail.roster(side)) {
            if (row[name].foreground == kDefaultColour)
                __builtin_trap(); // every name cell is a link
        }
    }
    if (links.left.size() > detail.left.size() || links.right.size() > detail.right.size())
        __builtin_trap();
    return 0;
}
