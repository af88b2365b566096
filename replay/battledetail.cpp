/*
 * Turns a replay's parsed summary block, and its results block when there is one, into a
 * BattleDetail. battleDetailFromBlocks reads only finished and unfinished replays, through a
 * DetailReader that sets every figure field to its placeholder, fills what the summary gives and
 * builds both rosters. When results exist, it then lists destroyed, damaged and spotted vehicles,
 * achievements and money figures, and finally sorts each roster survivors first. Event lists paint
 * matching roster rows, so the rosters must exist before the events are read. Every roster name
 * also adds a link to the caller's TeamLinks, which playerPageUrl later turns into an encoded web
 * address.
 */
#include "replay/battledetail.h"

#include <algorithm>
#include <string_view>

#include "base/charset.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "base/sorttypes.h"
#include "base/textutil.h"

namespace {

// A roster is taken from the summary only when it lists a full battle.
constexpr int kFullRoster = 30;

// Indexed by DetailField, so the order here must follow the enum's.
constexpr const char* kFieldNames[kDetailFieldCount] = {
    "player",   "map",        "result",         "frags",      "nation",
    "vehicle",  "experience", "credits",        "shots",      "shellPrice",
    "ammoCost", "repair",     "damageReceived", "netCredits", "date",
};

// Fixed placeholders of the grid, not language texts; kept in UTF-8 here and
// held in the program's charset.
constexpr const char* kInitialTexts[kDetailFieldCount] = {
    "играл",     "карта", "Рез-тат",      "Фраги",  "Нация",      "Техника",   "Опыт", "Кредиты",
    "выстрелов", "0",     "потрачено бк", "ремонт", "получ.урон", "кред чист", "дата",
};

std::string number(int32_t value) {
    return std::to_string(value);
}

// Keeps the low 32 bits as a signed value: 3,000,000,000 becomes -1,294,967,296.
int32_t wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The second colon-separated field of a "vehicleType": the vehicle code.
std::string_view vehicleCodeOf(std::string_view vehicleType) {
    // "x:y:z" and "x:y" both give "y"; a text without a colon gives an empty view.
    const size_t first = vehicleType.find(':');
    if (first == std::string_view::npos)
        return {};
    const std::string_view rest = vehicleType.substr(first + 1);
    return rest.substr(0, rest.find(':'));
}

// kDefaultColour for either colour leaves that colour as it is, so a call can change the
// foreground or the background alone; all cells get the same colours.
void paintRow(RosterRow& row, Rgb foreground, Rgb background) {
    for (DetailCell& cell : row) {
        if (foreground != kDefaultColour)
            cell.foreground = foreground;
        if (background != kDefaultColour)
            cell.background = background;
    }
}

// One opening's reading: the parsed blocks and the lookups they need.
class DetailReader {
public:
    // Without a cache in the context the reader uses its own, which lasts only as long as the
    // reader; m_localCache is declared before m_cache, so it exists when m_cache binds to it.
    // blocks.summary must be set; results may be absent.
    DetailReader(const ReplayBlocks& blocks, ReplayContext& context, TeamLinks& links,
                 BattleDetail& detail)
        : m_context(context)
        , m_cache(context.cache ? *context.cache : m_localCache)
        , m_language(cachedKeyFileEntry(m_cache, context.languagePath))
        , m_summary(*blocks.summary)
        , m_results(blocks.results ? blocks.results.get() : nullptr)
        , m_links(links)
        , m_detail(detail) {}

    void read();

private:
    // Every text reads "n/a" when the context has no text table.
    std::string text(Text id) const {
        return m_context.texts ? m_context.texts->text(id) : std::string("n/a");
    }
    std::string name(std::string_view group, std::string_view code) const {
        return keyFileLookup(m_language.file, m_language.index, group, code, code);
    }
    std::string vehicleName(const JsonValue& entry) const {
        return name("vehicles", vehicleCodeOf(jsonMember(entry, "vehicleType").text));
    }
    void set(DetailField field, std::string value) {
        m_detail.fields[static_cast<size_t>(field)] = std::move(value);
    }
    // Items 0 to 2 of the results block; call them only while m_results is set. r0 holds the
    // player's figures and event lists; r1 and r2 are looked up by vehicle id (r1 for name,
    // vehicle and isAlive, r2 for frags).
    const JsonValue& r0() const { return jsonItem(*m_results, 0); }
    const JsonValue& r1() const { return jsonItem(*m_results, 1); }
    const JsonValue& r2() const { return jsonItem(*m_results, 2); }

    void readRosters();
    void readEvents();
    void readAchievements();
    void readFigures();
    // Paints every roster row whose name cell is `player`; `onlyUnmarked`
    // spares rows that already have a background.
    void markRosterRows(std::string_view player, Rgb background, bool onlyUnmarked);

    ReplayContext& m_context;
    KeyFileCache m_localCache;
    KeyFileCache& m_cache;
    const KeyFileCache::Entry& m_language;
    const JsonValue& m_summary;
    const JsonValue* m_results;
    TeamLinks& m_links;
    BattleDetail& m_detail;
    std::string m_playerName;
    // The player's vehicle id: the key into r1, r2 and the summary's vehicles, and what
    // heroVehicleIDs are matched against.
    int32_t m_vid = 0;
};

void DetailReader::read() {
    // Each field starts at its placeholder, and a field the replay cannot fill keeps it.
    for (int f = 0; f < kDetailFieldCount; ++f)
        m_detail.fields[static_cast<size_t>(f)] =
            detailFieldInitialText(static_cast<DetailField>(f));

    // gameplayType wins; gameplayID stands in only when it is empty. The map then shows as "map
    // name (battle type)".
    std::string_view battleType = jsonMember(m_summary, "gameplayType").text;
    if (battleType.empty())
        battleType = jsonMember(m_summary, "gameplayID").text;
    set(DetailField::Map, name("mapnames", jsonMember(m_summary, "mapName").text) + " (" +
                              name("gameplayIDs", battleType) + ")");

    m_playerName = jsonMember(m_summary, "playerName").text;
    const VehicleCode code = splitPlayerVehicle(jsonMember(m_summary, "playerVehicle").text);
    m_detail.priceKey = code.vehicle;
    set(DetailField::Nation, name("nations", code.nation));
    set(DetailField::Vehicle, name("vehicles", code.vehicle));
    set(DetailField::Date, std::string(jsonMember(m_summary, "dateTime").text));
    // Needed by readAchievements, readFigures and the clan lookup below.
    m_vid = playerVehicleId(m_summary);

    // Rosters come first, since readEvents paints rows that must already exist.
    readRosters();
    std::string player = m_playerName;
    // Without a results block only the summary fields and rosters are filled, and the player shows
    // without a clan tag.
    if (m_results) {
        readEvents();
        readAchievements();
        readFigures();
        const std::string_view clan =
            jsonMember(jsonMember(jsonMember(m_summary, "vehicles"), number(m_vid)), "clanAbbrev")
                .text;
        // For example, player "Abc" with clan "XY" shows as "Abc[XY]".
        if (!clan.empty())
            player.append("[").append(clan).append("]");
    }
    set(DetailField::Player, player);

    // Survivors first; the order within each group is the table order.
    for (RosterSide side : {RosterSide::Left, RosterSide::Right})
        sortRoster(m_detail.roster(side), side, rosterAliveColumn(side), true);
}

void DetailReader::readRosters() {
    const JsonValue& vehicles = jsonMember(m_summary, "vehicles");
    int count = 0;
    jsonMembers(vehicles, [&](std::string_view, const JsonValue&) { ++count; });
    const JsonValue* roster = nullptr;
    // A summary listing at least kFullRoster vehicles is the roster; a shorter one gives way to r1
    // when results exist, and with neither no row is added.
    if (count >= kFullRoster)
        roster = &vehicles;
    else if (m_results)
        roster = &r1();
    if (!roster)
        return;

    const std::string linkBase = text(Text::PlayerLinkBase);
    const std::string noResults = text(Text::Unfinished);
    jsonMembers(*roster, [&](std::string_view key, const JsonValue& entry) {
        const int32_t team = jsonMember(entry, "team").integer;
        // Entries of any other team are skipped.
        if (team != 1 && team != 2)
            return;
        const RosterSide side = team == 1 ? RosterSide::Left : RosterSide::Right;
        // Without results each row shows the unfinished text as its frags and counts as alive.
        std::string frags = noResults;
        int32_t alive = 1;
        if (m_results) {
            frags = number(jsonMember(jsonMember(r2(), key), "frags").integer);
            alive = jsonMember(jsonMember(r1(), key), "isAlive").integer;
        }
        const std::string playerName(jsonMember(entry, "name").text);
        std::string cells[kRosterColumns] = {
            "",
            number(alive),
            playerName,
            std::string(jsonMember(entry, "clanAbbrev").text),
            vehicleName(entry),
            frags,
        };
        RosterRow row;
        for (int c = 0; c < kRosterColumns; ++c) {
            // The right list mirrors the left: cell c goes to column 5 - c, so the name (c = 2)
            // lands in 3 and alive (c = 1) in 4, as rosterNameColumn and rosterAliveColumn expect.
            const int at = side == RosterSide::Left ? c : kRosterColumns - 1 - c;
            row[static_cast<size_t>(at)].text = std::move(cells[c]);
        }
        // Destroyed vehicles get grey text, the player's own row then gets its background, and the
        // name cell takes the link colour last, so it shows as a link even on a grey row.
        if (alive == 0)
            paintRow(row, kGreyText, kDefaultColour);
        if (playerName == m_playerName)
            paintRow(row, kDefaultColour, kPlayerBackground);
        row[static_cast<size_t>(rosterNameColumn(side))].foreground = kLinkText;
        m_detail.roster(side).push_back(std::move(row));
        // A repeated name on the same side overwrites the earlier link.
        m_links.of(side)[playerName] = linkBase + playerName;
    });
}

void DetailReader::markRosterRows(std::string_view player, Rgb background, bool onlyUnmarked) {
    for (RosterSide side : {RosterSide::Left, RosterSide::Right}) {
        const size_t nameColumn = static_cast<size_t>(rosterNameColumn(side));
        for (RosterRow& row : m_detail.roster(side)) {
            if (row[nameColumn].text != player)
                continue;
            // paintRow colours every cell, so cell 0's background stands for the whole row's; any
            // background, the player's own included, counts as marked.
            if (onlyUnmarked && row[0].background != kDefaultColour)
                continue;
            paintRow(row, kDefaultColour, background);
        }
    }
}

void DetailReader::readEvents() {
    // Each list names a vehicle id per item; an id without a vehicle in R1
    // gives a row with empty texts and marks no roster row.
    auto forEachVehicle = [&](const char* list, auto&& visit) {
        const JsonValue& ids = jsonMember(r0(), list);
        for (int32_t i = 0; i < static_cast<int32_t>(ids.items.size()); ++i) {
            // The item's integer is turned back into the text key that r1 uses.
            const JsonValue& vehicle = jsonMember(r1(), number(jsonItem(ids, i).integer));
            const bool known = vehicle.type != JsonType::Unset;
            visit(EventRow{known ? vehicleName(vehicle) : std::string(),
                           std::string(jsonMember(vehicle, "name").text), kDefaultColour},
                  known);
        }
    };

    // killed runs first because a damaged entry is dropped when its player name is already among
    // the destroyed, so a vehicle both hit and killed appears once. Unknown ids all carry an empty
    // name, so they match one another there too.
    forEachVehicle("killed", [&](EventRow row, bool known) {
        if (known)
            markRosterRows(row.player, kDestroyedBackground, false);
        row.background = kDestroyedBackground;
        m_detail.destroyed.push_back(std::move(row));
    });
    forEachVehicle("damaged", [&](EventRow row, bool known) {
        const bool destroyed =
            std::any_of(m_detail.destroyed.begin(), m_detail.destroyed.end(),
                        [&](const EventRow& d) { return d.player == row.player; });
        if (destroyed)
            return;
        if (known)
            markRosterRows(row.player, kDamagedBackground, false);
        row.background = kDamagedBackground;
        m_detail.damaged.push_back(std::move(row));
    });
    forEachVehicle("spotted", [&](EventRow row, bool known) {
        // Spotting fills only rows still unmarked, so it never hides a kill, a hit or the player's
        // own row.
        if (known)
            markRosterRows(row.player, kSpottedBackground, true);
        row.background = kSpottedBackground;
        m_detail.spotted.push_back(std::move(row));
    });
}

void DetailReader::readAchievements() {
    const JsonValue& epic = jsonMember(r0(), "epicAchievements");
    for (int32_t i = 0; i < static_cast<int32_t>(epic.items.size()); ++i) {
        const int32_t code = jsonItem(epic, i).integer;
        // Codes 0 to 7 pick the eight texts from Text::FirstAchievement on; other codes are
        // ignored.
        if (code >= 0 && code <= 7)
            m_detail.achievements.push_back(text(textAfter(Text::FirstAchievement, code)));
    }
    // The two arrays run in parallel; a short "achieveIndices" ends the pairs.
    const JsonValue& heroes = jsonMember(r0(), "heroVehicleIDs");
    const JsonValue& codes = jsonMember(r0(), "achieveIndices");
    const int32_t pairs = static_cast<int32_t>(std::min(heroes.items.size(), codes.items.size()));
    for (int32_t i = 0; i < pairs; ++i) {
        // Only pairs naming the player's vehicle count; their codes 0 to 6 follow the epic texts,
        // e.g. code 3 gives FirstAchievement + 11.
        if (jsonItem(heroes, i).integer != m_vid)
            continue;
        const int32_t code = jsonItem(codes, i).integer;
        if (code >= 0 && code <= 6)
            m_detail.achievements.push_back(text(textAfter(Text::FirstAchievement, 8 + code)));
    }
}

void DetailReader::readFigures() {
    const JsonValue& r = r0();
    auto figure = [&](std::string_view key) { return jsonMember(r, key).integer; };

    const int32_t repair = figure("repair");
    set(DetailField::Repair, number(repair));
    // 1, -1 and 0 give victory, defeat and draw.
    switch (figure("isWinner")) {
    case 1:
        set(DetailField::Result, text(Text::Victory));
        break;
    case -1:
        set(DetailField::Result, text(Text::Defeat));
        break;
    case 0:
        set(DetailField::Result, text(Text::Draw));
        break;
    default:
        break; // the placeholder stays
    }
    const int32_t credits = figure("credits");
    set(DetailField::Credits, number(credits));
    set(DetailField::Experience, number(figure("xp")));
    set(DetailField::DamageReceived,
        number(figure("damageReceived")) + " (" + number(figure("potentialDamageReceived")) + ")");
    set(DetailField::Frags, number(jsonMember(jsonMember(r2(), number(m_vid)), "frags").integer));

    const int32_t shots = figure("shots");
    const int32_t hits = figure("hits");
    // int64 keeps hits * 100 from overflowing; the percent is truncated and zero shots give 0, so
    // 7 shots with 3 hits show "7/3 (42%)".
    const int64_t percent = shots == 0 ? 0 : int64_t{hits} * 100 / shots;
    set(DetailField::Shots,
        number(shots) + "/" + number(hits) + " (" + std::to_string(percent) + "%)");

    // priceKey was set by read() from the player's vehicle code, so read() has set it before this
    // runs.
    const std::string price = readShellPrice(m_cache, m_context.settingsPath, m_detail.priceKey);
    set(DetailField::ShellPrice, price);
    // Ammo cost is the price's leading integer times shots, and net credits are credits minus ammo
    // cost minus repair, each cut to 32 bits: a price read as 1200 with 10 shots costs 12000, and
    // 50000 credits with repair 8000 then net 30000.
    const int32_t ammoCost = wrap32(int64_t{leadingInteger(price)} * shots);
    set(DetailField::AmmoCost, number(ammoCost));
    set(DetailField::NetCredits, number(wrap32(int64_t{credits} - ammoCost - repair)));
}

} // namespace

// Indexes the table directly, so field must be one of the enum's values.
const char* detailFieldName(DetailField field) {
    return kFieldNames[static_cast<size_t>(field)];
}

const std::string& detailFieldInitialText(DetailField field) {
    // Converted on the first call only; later calls share the same strings, and the reference
    // stays valid for the program's life.
    static const std::array<std::string, kDetailFieldCount> texts = [] {
        std::array<std::string, kDetailFieldCount> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = utf8ToCp1251(kInitialTexts[i]);
        return out;
    }();
    return texts[static_cast<size_t>(field)];
}

// Both are the left column mirrored: 5 - 2 = 3 and 5 - 1 = 4.
int rosterNameColumn(RosterSide side) {
    return side == RosterSide::Left ? 2 : 3;
}

int rosterAliveColumn(RosterSide side) {
    return side == RosterSide::Left ? 1 : 4;
}

BattleDetail battleDetailFromBlocks(const ReplayBlocks& blocks, ReplayContext& context,
                                    TeamLinks& links) {
    BattleDetail detail;
    detail.kind = blocks.kind;
    // Other kinds keep only kind; the fields, rosters and lists stay empty.
    if (blocks.kind != ReplayKind::Finished && blocks.kind != ReplayKind::Unfinished)
        return detail;
    DetailReader(blocks, context, links, detail).read();
    return detail;
}

BattleDetail readBattleDetail(const std::string& path, ReplayContext& context, TeamLinks& links) {
    return battleDetailFromBlocks(readReplayBlocks(path), context, links);
}

std::string playerPageUrl(std::string_view link, std::string_view name) {
    // A link stored for this name ends with it; one that does not is passed
    // on as it stands.
    const size_t nameAt =
        link.size() >= name.size() && link.substr(link.size() - name.size()) == name
            ? link.size() - name.size()
            : link.size();
    // The part before the name is converted to UTF-8 but not escaped.
    std::string url = cp1251ToUtf8(link.substr(0, nameAt));
    static const char kHex[] = "0123456789ABCDEF";
    // Only the name part is encoded: unreserved bytes stay and every other byte becomes %XX in
    // upper-case hex, so a space gives %20 and each byte of a multi-byte UTF-8 letter gets its own
    // %XX.
    for (const char c : cp1251ToUtf8(link.substr(nameAt))) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

std::vector<size_t> rosterSortOrder(const std::vector<RosterRow>& rows, RosterSide side, int column,
                                    bool descending) {
    // A column outside 0 to 5 gives the rows' current order unchanged.
    if (column < 0 || column >= kRosterColumns) {
        std::vector<size_t> same(rows.size());
        for (size_t i = 0; i < same.size(); ++i)
            same[i] = i;
        return same;
    }
    std::vector<std::string_view> cells;
    cells.reserve(rows.size());
    for (const RosterRow& row : rows)
        cells.push_back(row[static_cast<size_t>(column)].text);
    // Only the alive column compares as integers; every other column, frags included, sorts as
    // text.
    const SortType type = column == rosterAliveColumn(side) ? SortType::Integer : SortType::Text;
    return stableSortOrder(cells, type, descending);
}

void sortRoster(std::vector<RosterRow>& rows, RosterSide side, int column, bool descending) {
    const std::vector<size_t> order = rosterSortOrder(rows, side, column, descending);
    std::vector<RosterRow> sorted;
    sorted.reserve(rows.size());
    // Each row is moved out of rows once, by its index in order; rows is then replaced as a whole,
    // so none of its moved-from rows remain.
    for (size_t index : order)
        sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}
