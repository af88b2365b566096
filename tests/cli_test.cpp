/*
 * Runs the built vovudar-cli through the shell and checks its exit status, standard output and
 * standard error for the row, json, inspect, card, scan, export and demo commands. Each test works
 * in its own TempFolder, which runCli makes the working folder. Relative file names in the
 * arguments resolve there, and every run rewrites out.txt and err.txt. Language files are copied
 * in from the source tree, with an optional Settings.ini written before the run. Replays are
 * written with writeDemoReplay or writeDemoFolder, so the expected values can be taken from the
 * DemoBattle itself.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "base/charset.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/sorttypes.h"
#include "cli/demo.h"
#include "replay/replayfile.h"
#include "tests/tempfolder.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    // The exit code, or -1 when the process did not exit normally.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vovudar-cli in `folder` as its working folder; standard error goes to
// a file, so it is never a terminal. A run that would hang is ended after ten
// seconds (status 124).
CliRun runCli(const TempFolder& folder, const std::string& arguments,
              const std::string& input = "/dev/null", const std::string& output = "") {
    // Paths are wrapped in single quotes, but the arguments go in as written, so tests can use
    // shell features such as $(printf). Output goes to out.txt unless another target, such as
    // /dev/full, is named.
    const std::string command = "cd '" + folder.path() + "' && timeout 10 '" VV_CLI_PATH "' " +
                                arguments + " <'" + input + "' >'" +
                                (output.empty() ? folder.file("out.txt") : output) + "' 2>'" +
                                folder.file("err.txt") + "'";
    CliRun run;
    const int raw = std::system(command.c_str());
    // timeout ends a hung run with status 124, which arrives here as an ordinary exit code.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readBytes(folder.file("out.txt"));
    run.err = readBytes(folder.file("err.txt"));
    return run;
}

// getline drops an empty last part, which would lose an empty last cell of a row. For TAB a
// trailing separator adds it back, so "a\t" gives {"a", ""}, while "a\n" split on newlines gives
// {"a"}.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator && separator == '\t')
        parts.push_back("");
    return parts;
}

void useLanguage(const TempFolder& folder, const std::string& file, bool withSettings) {
    fs::copy_file(std::string(VV_SOURCE_DIR) + "/lang/" + file, folder.file(file));
    if (withSettings)
        writeBytes(folder.file("Settings.ini"), "[filepath]\r\nLang = " + file + "\r\n");
}

DemoBattle knownBattle(DemoKind kind) {
    // Battle 0 of seed 17, with map, date and result fixed so the expected texts can be spelled
    // out.
    DemoBattle battle = demoBattle(17, 0);
    battle.kind = kind;
    battle.mapName = "08_frostvale";
    battle.dateTime = "28.02.2024 21:05:09";
    battle.isWinner = 1;
    return battle;
}

TEST(Cli, RowPrintsOneLinePerFileInArgumentOrder) {
    TempFolder folder;
    useLanguage(folder, "eng.lng", true);
    ASSERT_TRUE(writeDemoReplay(folder.file("fin.krvreplay"), knownBattle(DemoKind::Finished)));
    ASSERT_TRUE(writeDemoReplay(folder.file("unf.krvreplay"), knownBattle(DemoKind::Unfinished)));
    writeBytes(folder.file("empty.krvreplay"), "");

    // A file that opens but holds no replay is a row; one that cannot be
    // opened still gets its line, and the command fails.
    const CliRun run = runCli(folder, "row fin.krvreplay unf.krvreplay empty.krvreplay missing");
    // Status 1 comes from the missing file alone. The empty file is a NotReplay row, and all four
    // lines are still printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: cannot open missing\n");
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_EQ(lines.size(), 4u) << run.out;

    const std::vector<std::string> finished = split(lines[0], '\t');
    // 35 cells: the kind first, then the 34 catalogue columns, so a column Col sits at 1 + Col.
    ASSERT_EQ(finished.size(), 35u);
    EXPECT_EQ(finished[0], "Finished");
    EXPECT_EQ(finished[1 + ColBlank], "");
    EXPECT_EQ(finished[1 + ColDateTime], "28.02.2024 21:05:09");
    EXPECT_EQ(finished[1 + ColMapTitle], "Frostvale"); // names from the language in force
    EXPECT_EQ(finished[1 + ColResultText], "Victory");
    EXPECT_EQ(finished[1 + ColFilePath], "fin.krvreplay");

    const std::vector<std::string> unfinished = split(lines[1], '\t');
    ASSERT_EQ(unfinished.size(), 35u);
    EXPECT_EQ(unfinished[0], "Unfinished");
    EXPECT_EQ(unfinished[1 + ColDuration], "Unfinished");
    EXPECT_EQ(unfinished[1 + ColMapTitle], "Frostvale");

    const std::vector<std::string> notReplay = split(lines[2], '\t');
    ASSERT_EQ(notReplay.size(), 35u);
    EXPECT_EQ(notReplay[0], "NotReplay");
    // A file that is no replay has the language's "Not a replay" text in its date column.
    EXPECT_EQ(notReplay[1 + ColDateTime], "Not a replay");

    // A file that cannot be opened gets the bare kind, with no cells.
    EXPECT_EQ(lines[3], "Unreadable");
}

TEST(Cli, OversizedSettingsAreSaidAndTheDefaultsApply) {
    TempFolder folder;
    useLanguage(folder, "eng.lng", false);
    useLanguage(folder, "rus.lng", false);
    // A comment of kMaxKeyFileBytes after the Lang line puts the file over the limit, so its Lang
    // entry is ignored.
    const std::string settings =
        "[filepath]\r\nLang = eng.lng\r\n;" + std::string(kMaxKeyFileBytes, 'x');
    writeBytes(folder.file("Settings.ini"), settings);
    ASSERT_TRUE(writeDemoReplay(folder.file("fin.krvreplay"), knownBattle(DemoKind::Finished)));

    const CliRun run = runCli(folder, "row fin.krvreplay");
    EXPECT_EQ(run.status, 0);
    // Standard error must begin with the rus.lng warning text converted to UTF-8. The output has
    // no English map name, and Settings.ini is left byte for byte as it was.
    EXPECT_EQ(run.err.rfind(cp1251ToUtf8(
                  loadLanguageTable(VV_SOURCE_DIR "/lang/rus.lng").text(Text::SettingsTooLarge))),
              0u)
        << run.err;
    EXPECT_EQ(run.out.find("Frostvale"), std::string::npos); // the default language
    EXPECT_EQ(readBytes(folder.file("Settings.ini")), settings);
}

TEST(Cli, RowUsesTheDefaultLanguageAndCreatesNoSettings) {
    TempFolder folder;
    useLanguage(folder, "rus.lng", false);
    writeBytes(folder.file("a\tb.krvreplay"), "x");

    // printf in the shell puts a real TAB into the argument. The row writes it as backslash-t, so
    // it still has 35 cells.
    const CliRun run = runCli(folder, "row \"$(printf 'a\\tb.krvreplay')\"");
    ASSERT_EQ(run.status, 0) << run.err;
    // The final newline is cut off so it does not end up in the last cell.
    const std::vector<std::string> cells = split(run.out.substr(0, run.out.size() - 1), '\t');
    ASSERT_EQ(cells.size(), 35u) << run.out;
    // Windows-1251 bytes, not converted on the way out.
    EXPECT_EQ(cells[1 + ColDateTime], utf8ToCp1251("Не реплей"));
    EXPECT_EQ(cells[1 + ColFilePath], "a\\tb.krvreplay"); // the TAB escaped
    // With no Settings.ini present, printing a row does not create one.
    EXPECT_FALSE(fs::exists(folder.file("Settings.ini")));
}

TEST(Cli, JsonPrintsEveryNodeInPreOrder) {
    TempFolder folder;
    writeBytes(folder.file("doc.json"), R"({"a.b": [7, "t\tx\\", {"c[d": -2.5}, 0.1]})");
    // Each node prints its path, a type number, an integer, a double and its text, parents before
    // children. Keys with '.' or '[' get a backslash, and an array gives its length (4 here) as
    // the integer. -2.5 gives the integer -2, and 0.1 prints its double with 17 significant digits
    // but its text as written. A TAB or backslash inside a string is escaped.
    const std::string expected = "$\t2\t0\t0\t\n"
                                 "$.a\\.b\t6\t4\t0\t\n"
                                 "$.a\\.b[0]\t7\t7\t7\t\n"
                                 "$.a\\.b[1]\t1\t0\t0\tt\\tx\\\\\n"
                                 "$.a\\.b[2]\t2\t0\t0\t\n"
                                 "$.a\\.b[2].c\\[d\t8\t-2\t-2.5\t-2.5\n"
                                 "$.a\\.b[3]\t8\t0\t0.10000000000000001\t0.1\n";
    CliRun run = runCli(folder, "json doc.json");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);

    // Standard input, and the text ends at its first 0 byte.
    writeBytes(folder.file("cut.json"), std::string("[1]\0{broken", 11));
    run = runCli(folder, "json", folder.file("cut.json"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "$\t6\t1\t0\t\n$[0]\t7\t1\t1\t\n");
}

TEST(Cli, JsonExitsOneOnTextThatIsNoDocumentAndSaysWhy) {
    TempFolder folder;
    // Each text must fail with the fixed prefix and a reason containing the word paired with it,
    // with nothing on standard output.
    const std::pair<const char*, const char*> cases[] = {
        {"Internal error", "starts with"},
        {"", "empty"},
        {"{\"a\": ", "malformed"},
    };
    for (const auto& [text, reason] : cases) {
        writeBytes(folder.file("bad.json"), text);
        const CliRun run = runCli(folder, "json", folder.file("bad.json"));
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_EQ(run.out, "") << text;
        EXPECT_EQ(run.err.rfind("error: no JSON document: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
}

TEST(Cli, OutputThatCannotBeWrittenFails) {
    TempFolder folder;
    ASSERT_TRUE(writeDemoFolder(folder.file("d"), 3, 1).ok);
    writeBytes(folder.file("doc.json"), "[1, 2]");
    // Each command, --help included, writes to /dev/full and must exit with status 1 and the
    // error.
    for (const char* command : {"scan d", "json doc.json", "--help"}) {
        const CliRun run = runCli(folder, command, "/dev/null", "/dev/full");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err.rfind("error: the output could not be written", 0), 0u)
            << command << ": " << run.err;
    }
}

TEST(Cli, SpecialFilesAreRefusedAndEndlessInputIsCut) {
    TempFolder folder;
    // A FIFO, and /dev/zero named as a file, are refused as not regular files, and the ten-second
    // timeout ends any run that waits on them. Standard input from /dev/zero is read only up to 16
    // MiB.
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    const struct {
        const char* command;
        const char* input;
        const char* message; // the start of standard error
    } cases[] = {
        {"row pipe", "/dev/null", "error: not a regular file"},
        {"card pipe", "/dev/null", "error: not a regular file"},
        {"inspect pipe", "/dev/null", "error: not a regular file"},
        {"json pipe", "/dev/null", "error: not a regular file"},
        {"json /dev/zero", "/dev/null", "error: not a regular file"},
        {"json", "/dev/zero", "error: standard input is longer than 16 MiB"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(folder, c.command, c.input);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.command << ": " << run.err;
        EXPECT_EQ(run.status, 1) << c.command;
        // row and card still print the Unreadable line for a refused file.
        if (c.command[0] == 'r' || c.command[0] == 'c') {
            EXPECT_EQ(run.out, "Unreadable\n") << c.command;
        }
    }
}

TEST(Cli, InspectShowsTheKindAndBothBlocks) {
    TempFolder folder;
    ASSERT_TRUE(writeDemoReplay(folder.file("fin.krvreplay"), knownBattle(DemoKind::Finished)));
    writeBytes(folder.file("other.krvreplay"), "\x11 other");

    // inspect prints the kind, "summary" and a JSON dump of that block, then "results" and its
    // dump. Here the results root is an array of three.
    CliRun run = runCli(folder, "inspect fin.krvreplay");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Finished");
    EXPECT_EQ(lines[1], "summary");
    EXPECT_EQ(lines[2].substr(0, 4), "$\t2\t");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "$.mapName\t1\t0\t0\t08_frostvale"),
              lines.end());
    const auto results = std::find(lines.begin(), lines.end(), "results");
    ASSERT_NE(results, lines.end());
    ASSERT_NE(results + 1, lines.end());
    EXPECT_EQ((results + 1)->substr(0, 6), "$\t6\t3\t");

    // A file that is no replay gives only its kind, with status 0.
    run = runCli(folder, "inspect other.krvreplay");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "NotReplay\n");
}

// "-" or rrggbb in lower-case hex, twice, joined by "/".
bool isColourPair(const std::string& text) {
    // Accepts "-" or six lower-case hex digits on each side of the first '/'. The card writes each
    // cell's foreground and background in this form.
    auto isColour = [](const std::string& part) {
        return part == "-" || (part.size() == 6 &&
                               part.find_first_not_of("0123456789abcdef") == std::string::npos);
    };
    const size_t slash = text.find('/');
    return slash != std::string::npos && isColour(text.substr(0, slash)) &&
           isColour(text.substr(slash + 1));
}

TEST(Cli, CardPrintsWhatTheCardShowsInOrder) {
    TempFolder folder;
    useLanguage(folder, "rus.lng", false);
    DemoBattle battle = knownBattle(DemoKind::Finished);
    battle.shots = 12;
    // The [cenasnaryda] section gives the vehicle code a price of 15, so with 12 shots the card
    // shows ammoCost 180.
    writeBytes(folder.file("Settings.ini"), "[filepath]\r\nLang = rus.lng\r\n[cenasnaryda]\r\n" +
                                                battle.playerVehicleCode + " = 15\r\n");
    ASSERT_TRUE(writeDemoReplay(folder.file("fin.krvreplay"), battle));
    DemoBattle unfinished = knownBattle(DemoKind::Unfinished);
    ASSERT_TRUE(writeDemoReplay(folder.file("unf.krvreplay"), unfinished));
    writeBytes(folder.file("other.krvreplay"), "\x11 other");
    const LanguageTable texts = loadLanguageTable(folder.file("rus.lng"));

    CliRun run = runCli(folder, "card fin.krvreplay");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split(run.out, '\n');
    // kind, 15 fields, priceKey, 30 roster rows, events, achievements, 30 links.
    ASSERT_GE(lines.size(), 1u + 15 + 1 + 30 + 30);
    EXPECT_EQ(lines[0], "kind\tFinished");
    const char* const names[] = {"player",         "map",        "result",     "frags",
                                 "nation",         "vehicle",    "experience", "credits",
                                 "shots",          "shellPrice", "ammoCost",   "repair",
                                 "damageReceived", "netCredits", "date"};
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(split(lines[1 + i], '\t')[1], names[i]) << lines[1 + i];
    // Values stay in Windows-1251, so the line is compared with the table's own text.
    EXPECT_EQ(lines[3], "field\tresult\t" + texts.text(Text::Victory)); // stays in cp1251
    EXPECT_EQ(lines[10], "field\tshellPrice\t15");
    EXPECT_EQ(lines[11], "field\tammoCost\t180");
    EXPECT_EQ(lines[15], "field\tdate\t28.02.2024 21:05:09");
    EXPECT_EQ(lines[16], "priceKey\t" + battle.playerVehicleCode);

    // Line kinds come in their order; rows have 13 fields, colours FG/BG.
    const std::vector<std::string> order = {"left",    "right",       "destroyed", "damaged",
                                            "spotted", "achievement", "link"};
    // at only moves forward through order, so a line of an earlier kind that follows a later one
    // fails the ASSERT.
    size_t at = 0, rosterRows = 0, links = 0;
    std::string previousLink;
    for (size_t i = 17; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i], '\t');
        while (at < order.size() && cells[0] != order[at])
            ++at;
        ASSERT_LT(at, order.size()) << "out of order: " << lines[i];
        // A roster line holds the kind, six texts and six colour pairs. The name is cell 3 on the
        // left and 4 on the right, and its colour pair, six cells further on, must start with the
        // foreground 0000ff.
        if (at <= 1) {
            ++rosterRows;
            ASSERT_EQ(cells.size(), 13u) << lines[i];
            for (size_t c = 7; c < 13; ++c)
                EXPECT_TRUE(isColourPair(cells[c])) << lines[i];
            const size_t name = at == 0 ? 3 : 4;
            EXPECT_EQ(cells[7 + name - 1].substr(0, 7), "0000ff/") << lines[i];
        } else if (at == 6) {
            ++links;
            const std::string key = cells[1] + "\t" + cells[2];
            EXPECT_LT(previousLink, key);
            previousLink = key;
            EXPECT_EQ(cells[3], texts.text(Text::PlayerLinkBase) + cells[2]);
        }
    }
    // 30 roster rows and 30 links, one link for each player listed.
    EXPECT_EQ(rosterRows, 30u);
    EXPECT_EQ(links, 30u);

    run = runCli(folder, "card unf.krvreplay");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(split(run.out, '\n')[0], "kind\tUnfinished");
    // An unfinished card shows shellPrice 0 and no destroyed lines.
    EXPECT_NE(run.out.find("field\tshellPrice\t0\n"), std::string::npos);
    EXPECT_EQ(run.out.find("destroyed\t"), std::string::npos);

    run = runCli(folder, "card other.krvreplay");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "NotReplay\n");
    // A missing file gives the Unreadable line, status 1, and one error line.
    run = runCli(folder, "card missing.krvreplay");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Unreadable\n");
    EXPECT_EQ(run.err, "error: cannot open missing.krvreplay\n");
}

TEST(Cli, ScanListsTheCatalogueNewestFirst) {
    TempFolder folder;
    useLanguage(folder, "eng.lng", true);
    const DemoFolderResult demo = writeDemoFolder(folder.file("demo"), 40, 9);
    ASSERT_TRUE(demo.ok);

    const CliRun run = runCli(folder, "scan demo");
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard error is a file here, so no progress is written.
    EXPECT_EQ(run.err, ""); // progress only goes to a terminal
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_EQ(lines.size(), demo.replays.size());

    std::vector<std::string> listed, written;
    std::string previousDate;
    for (const std::string& line : lines) {
        const std::vector<std::string> cells = split(line, '\t');
        ASSERT_EQ(cells.size(), 35u) << line;
        if (!previousDate.empty()) {
            // Dates must never get later from one line to the next.
            EXPECT_GE(compareDayFirstDate(previousDate, cells[1 + ColDateTime]), 0) << line;
        }
        previousDate = cells[1 + ColDateTime];
        // Paths are printed relative to the working folder, so the folder is put in front before
        // comparing them with the paths from writeDemoFolder.
        listed.push_back(folder.path() + "/" + cells[1 + ColFilePath]);
    }
    for (const DemoFile& file : demo.replays)
        written.push_back(file.path);
    // Sorting both lists shows that each replay, NotReplay files included, is listed exactly once,
    // in whatever order.
    std::sort(listed.begin(), listed.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listed, written);
}

TEST(Cli, BadArgumentsAndMissingFilesFail) {
    TempFolder folder;
    writeBytes(folder.file("plain.txt"), "text");
    const char* const commands[] = {
        "row",
        "scan",
        "scan missing",
        "scan plain.txt",
        "json a b",
        "json nope",
        "inspect",
        "inspect nope",
        "card",
        "card a b",
        "demo",
        "demo d --count -1",
        "demo d --count x",
        "demo d --seed",
        "demo d e",
        "demo d --count 5 --bogus",
    };
    // Each bad call must print exactly one "error: " line and nothing on standard output. No
    // failing demo call may create the folder d.
    for (const char* command : commands) {
        const CliRun run = runCli(folder, command);
        EXPECT_NE(run.status, 0) << command;
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << command << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << command;
        EXPECT_EQ(run.out, "") << command;
    }
    EXPECT_FALSE(fs::exists(folder.file("d")));
}

// Relative path -> content of every file under `root`.
std::map<std::string, std::string> treeOf(const std::string& root) {
    // Keys keep the '/' that follows root.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[entry.path().string().substr(root.size())] = readBytes(entry.path().string());
    }
    return files;
}

TEST(Demo, SameSeedGivesTheSameFiles) {
    TempFolder folder;
    // The same count and seed give identical trees whichever way round they are given, while seed
    // 5 gives different content.
    for (const char* command : {"demo a --count 12 --seed 4", "demo b --seed 4 --count 12",
                                "demo c --count 12 --seed 5"}) {
        const CliRun run = runCli(folder, command);
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
    }
    const auto a = treeOf(folder.file("a"));
    EXPECT_GT(a.size(), 12u); // the replays and the files a scan passes over
    EXPECT_TRUE(a == treeOf(folder.file("b")));
    EXPECT_FALSE(a == treeOf(folder.file("c")));
}

TEST(Demo, EveryReplayReadsAsTheKindItWasWrittenAs) {
    TempFolder folder;
    const uint64_t seed = 21;
    // 300 files from seed 21. demoBattle(seed, i) rebuilds battle i, so each file can be checked
    // against the battle that was written.
    const DemoFolderResult demo = writeDemoFolder(folder.file("demo"), 300, seed);
    ASSERT_TRUE(demo.ok);
    ASSERT_EQ(demo.written, 300);

    LanguageTable texts;
    KeyFileCache cache;
    ReplayContext context;
    context.texts = &texts;
    // The language path names no file, so ColVehicleTitle is expected to hold the vehicle code
    // itself.
    context.languagePath = folder.file("none.lng");
    context.settingsPath = folder.file("Settings.ini");
    context.cache = &cache;
    int short30 = 0, observers = 0;

    std::map<DemoKind, int> kinds;
    int upperCase = 0, nested = 0;
    for (size_t i = 0; i < demo.replays.size(); ++i) {
        const DemoFile& file = demo.replays[i];
        const DemoBattle battle = demoBattle(seed, static_cast<int>(i));
        ASSERT_EQ(file.kind, battle.kind);
        kinds[file.kind] += 1;
        upperCase += file.path.find(".KRVREPLAY") != std::string::npos;
        // A path with another '/' after "demo/" lies in a subfolder.
        nested += file.path.find('/', folder.file("demo/").size()) != std::string::npos;

        const ReplaySummary row = readReplaySummary(file.path, context);
        const auto& cells = row.record.columns;
        if (file.kind == DemoKind::NotReplay) {
            EXPECT_EQ(row.kind, ReplayKind::NotReplay) << file.path;
            continue;
        }
        struct stat info {};
        ASSERT_EQ(stat(file.path.c_str(), &info), 0);
        // Each replay file must be between 100 KiB and 1 MiB.
        EXPECT_GE(info.st_size, 100 * 1024);
        EXPECT_LE(info.st_size, 1024 * 1024);
        // Full teams of fifteen, now and then a team short and an observer of team 0.
        EXPECT_GE(battle.vehicles.size(), 24u);
        EXPECT_LE(battle.vehicles.size(), 31u);
        EXPECT_LE(std::count_if(battle.vehicles.begin(), battle.vehicles.end(),
                                [](const DemoVehicle& v) { return v.team == 1; }),
                  15);
        EXPECT_LE(std::count_if(battle.vehicles.begin(), battle.vehicles.end(),
                                [](const DemoVehicle& v) { return v.team == 0; }),
                  1);
        // short30 counts battles with fewer than 30 vehicles and observers those with more; each
        // must occur at least once in 300.
        short30 += battle.vehicles.size() < 30;
        observers += battle.vehicles.size() > 30;
        EXPECT_EQ(cells[ColDateTime], battle.dateTime);
        EXPECT_EQ(cells[ColPlayerName], battle.playerName);
        EXPECT_EQ(cells[ColVehicleTitle], battle.playerVehicleCode);
        if (file.kind == DemoKind::Unfinished) {
            EXPECT_EQ(row.kind, ReplayKind::Unfinished) << file.path;
            continue;
        }
        ASSERT_EQ(row.kind, ReplayKind::Finished) << file.path;
        const DemoVehicle* self = demoPlayerVehicle(battle);
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(cells[ColFrags], std::to_string(self->frags));
        EXPECT_EQ(cells[ColAliveMark], self->isAlive ? "+" : "-");
        EXPECT_EQ(cells[ColDamageDealt], std::to_string(battle.damageDealt));
        EXPECT_GE(battle.lifeTime, 30);
        EXPECT_LE(battle.lifeTime, 900);
        // The killer's name is empty exactly when killerID is 0.
        EXPECT_EQ(cells[ColKillerName].empty(), battle.killerID == 0);
    }
    // All three kinds must occur, with most battles finished.
    EXPECT_GT(kinds[DemoKind::Finished], 200);
    EXPECT_GT(kinds[DemoKind::Unfinished], 10);
    EXPECT_GT(kinds[DemoKind::NotReplay], 2);
    EXPECT_GT(upperCase, 0);
    EXPECT_GT(nested, 0);
    EXPECT_GT(short30, 0);
    EXPECT_GT(observers, 0);
}

} // namespace

TEST(Cli, ExportWritesPathsInTheSheetsCodePage) {
    TempFolder folder;
    useLanguage(folder, "eng.lng", true);
    const std::string replays =
        folder.file("\xd0\xa0\xd0\xb5\xd0\xbf\xd0\xbb\xd0\xb5\xd0\xb8"); // UTF-8
    fs::create_directory(replays);
    ASSERT_TRUE(writeDemoReplay(replays + "/one.krvreplay", knownBattle(DemoKind::Finished)));

    // The folder name goes in as UTF-8. The sheet must hold the replay path converted to
    // Windows-1251 and never the UTF-8 bytes.
    const CliRun run = runCli(folder, "export '" + replays + "' out.xls");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string sheet = readBytes(folder.file("out.xls"));
    EXPECT_NE(sheet.find(utf8ToCp1251(replays + "/one.krvreplay")), std::string::npos);
    EXPECT_EQ(sheet.find(replays), std::string::npos);
}
