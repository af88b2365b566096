/*
 * Implements the commands that read replays and JSON, plus demo, which writes a folder of
 * generated replays. row prints one summary line per named file and scan prints one per file found
 * in a folder. json and inspect print JSON values as a flat pre-order tree. Rows and tree lines
 * are tab-separated, with their text passed through escapeCell and written with fwrite. JSON
 * input, from a file or standard input, is capped at kMaxJsonInput and cut at its first zero byte
 * before parsing. unopenedFileStatus decides whether a file that gave no row counts as an error.
 */
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/textutil.h"
#include "catalogue/scan.h"
#include "cli/cli.h"
#include "cli/demo.h"
#include "cli/session.h"
#include "replay/json.h"
#include "replay/replayfile.h"

namespace {

// Used when --count is absent. cmdDemo refuses any count above kMaxDemoCount.
constexpr int kDefaultDemoCount = 200;
constexpr int kMaxDemoCount = 1000000;

// An Unreadable row prints only its kind name. Any other kind prints the kind followed by every
// record column, each after a tab, including empty ones.
void printRow(const ReplaySummary& row) {
    std::string line = replayKindName(row.kind);
    if (row.kind != ReplayKind::Unreadable) {
        for (const std::string& cell : row.record.columns) {
            line += '\t';
            line += escapeCell(cell);
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Keys in paths: a cell escape, and "." and "[" escaped so that a path splits
// back into its steps.
std::string escapeKey(std::string_view key) {
    std::string out;
    // The backslash is added after escapeCell has run, so the key "a.b" becomes "a\.b" and the
    // path "$.a\.b" still splits into a single step after "$".
    for (char c : escapeCell(key)) {
        if (c == '.' || c == '[')
            out += '\\';
        out += c;
    }
    return out;
}

// One line per node in pre-order. Iterative, so that a deeply nested document
// cannot exhaust the stack.
void printTree(const JsonValue& root) {
    // value borrows a node inside root, which outlives the loop; path is the full path from "$"
    // down to that node.
    struct Pending {
        const JsonValue* value;
        std::string path;
    };
    std::vector<Pending> stack;
    stack.push_back({&root, "$"});
    std::string line;
    char number[40];
    while (!stack.empty()) {
        Pending node = std::move(stack.back());
        stack.pop_back();
        const JsonValue& value = *node.value;
        // %.17g prints enough digits for a double to round-trip. The longest such text,
        // "-1.7976931348623157e+308", is 24 characters, well inside 40 bytes.
        std::snprintf(number, sizeof number, "%.17g", value.number);
        // Each line holds the path, the numeric type code, integer, number and escaped text. All
        // five fields are printed whatever the node's type.
        line = node.path;
        line += '\t';
        line += std::to_string(static_cast<int>(value.type));
        line += '\t';
        line += std::to_string(value.integer);
        line += '\t';
        line += number;
        line += '\t';
        line += escapeCell(value.text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);

        // Children are pushed last first so that they come out in order.
        if (value.type == JsonType::Object) {
            std::vector<Pending> members;
            // jsonMembers yields the members in order. Collecting them first lets the reversed
            // push leave the first member on top of the stack.
            jsonMembers(value, [&](std::string_view key, const JsonValue& member) {
                members.push_back({&member, node.path + "." + escapeKey(key)});
            });
            for (auto it = members.rbegin(); it != members.rend(); ++it)
                stack.push_back(std::move(*it));
        } else if (value.type == JsonType::Array) {
            // i-- > 0 counts down to 0 without wrapping size_t, so item 0 is pushed last and
            // printed first. Items a, b, c therefore print as [0], [1], [2] in that order.
            for (size_t i = value.items.size(); i-- > 0;)
                stack.push_back({&value.items[i], node.path + "[" + std::to_string(i) + "]"});
        }
    }
}

// The largest JSON text read, as large as a replay's blocks may be; an endless
// input (/dev/zero on standard input) is cut there.
constexpr size_t kMaxJsonInput = size_t{16} << 20;

enum class InputRead { Ok, Failed, TooLarge };

// Appends in 64 KiB reads until fread returns 0. The check before each append keeps out within
// maxBytes, and input of exactly maxBytes is accepted. Only ferror afterwards tells a read error
// apart from end of input.
InputRead readAll(std::FILE* file, std::string& out, size_t maxBytes) {
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (out.size() + n > maxBytes)
            return InputRead::TooLarge;
        out.append(buffer, n);
    }
    return std::ferror(file) ? InputRead::Failed : InputRead::Ok;
}

// Why a text is no document, as far as can be told from outside the parser.
std::string whyNoDocument(std::string_view text) {
    // Only leading spaces, tabs, CR and LF are skipped. "  7" gets the message about the opening
    // brace, while "\n" counts as empty input.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return "the input is empty";
    if (text[first] != '{' && text[first] != '[')
        return "a JSON document starts with \"{\" or \"[\"";
    return "the JSON text is malformed, nested deeper than " + std::to_string(kJsonMaxDepth) +
           " levels, or holds too many values for its size";
}

std::string notRegularReason(const std::string& path) {
    return "not a regular file (a folder, pipe or device): " + path;
}

// Succeeds only when from_chars consumes the whole text. "12" parses, while "12x", "" and " 12"
// fail. A value out of range for Number sets an error code and fails too, as does "-1" for an
// unsigned seed.
template <typename Number> bool parseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

// Ok and TooLarge both mean the file opened, so they return 0. NotRegular gets its own message.
// Missing and Failed leave the switch and reach the generic "cannot open" message.
int unopenedFileStatus(const std::string& path) {
    std::string nothing;
    // A limit of no bytes opens the file and reads none of it.
    switch (readWholeFile(path, nothing, 0)) {
    case FileReadResult::Ok:
    case FileReadResult::TooLarge:
        return 0;
    case FileReadResult::NotRegular:
        return cliFail(notRegularReason(path));
    case FileReadResult::Missing:
    case FileReadResult::Failed:
        break;
    }
    return cliFail("cannot open " + path);
}

// A row is printed for every path, even after an earlier failure. The status becomes 1 once any
// unreadable file also fails to open; a readable file that is no replay keeps 0.
int cmdRow(const std::vector<std::string>& args) {
    if (args.empty())
        return cliFail("usage: vovudar-cli row FILE...", 2);
    CliSession session;
    int status = 0;
    for (const std::string& path : args) {
        const ReplaySummary row = readReplaySummary(path, session.context);
        printRow(row);
        if (row.kind == ReplayKind::Unreadable && unopenedFileStatus(path) != 0)
            status = 1;
    }
    return status;
}

int cmdScan(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty())
        return cliFail("usage: vovudar-cli scan FOLDER", 2);
    const std::string& folder = args[0];
    if (!isFolderPath(folder))
        return cliFail("not a folder: " + folder);
    CliSession session;

    // Progress only for a person watching: never into a file or a pipe.
    ScanProgress progress;
    // countFiles walks the folder a second time, and only when standard error is a terminal.
    // readSoFar counts from zero, hence the +1. "\r\033[K" returns to the start of the line and
    // clears it, so each path overwrites the one before.
    int total = 0;
    if (isatty(STDERR_FILENO)) {
        total = countFiles(folder);
        progress = [total](int readSoFar, const std::string& path) {
            std::fprintf(stderr, "\r\033[K%d/%d %s", readSoFar + 1, total, path.c_str());
        };
    }
    const std::vector<ReplaySummary> rows = scanCatalogue(folder, session.context, progress);
    // The progress line is cleared before any row is printed, so the last path does not stay on
    // the terminal.
    if (progress)
        std::fputs("\r\033[K", stderr);
    for (const ReplaySummary& row : rows)
        printRow(row);
    return 0;
}

int cmdJson(const std::vector<std::string>& args) {
    if (args.size() > 1)
        return cliFail("usage: vovudar-cli json [FILE]", 2);
    // kMaxJsonInput >> 20 is 16, so the message reads " is longer than 16 MiB; not read".
    const std::string tooLarge =
        " is longer than " + std::to_string(kMaxJsonInput >> 20) + " MiB; not read";
    std::string text;
    if (args.empty()) {
        switch (readAll(stdin, text, kMaxJsonInput)) {
        case InputRead::Ok:
            break;
        case InputRead::Failed:
            return cliFail("cannot read standard input");
        case InputRead::TooLarge:
            return cliFail("standard input" + tooLarge);
        }
    } else {
        switch (readWholeFile(args[0], text, kMaxJsonInput)) {
        case FileReadResult::Ok:
            break;
        case FileReadResult::Missing:
        case FileReadResult::Failed:
            return cliFail("cannot read " + args[0]);
        case FileReadResult::NotRegular:
            return cliFail(notRegularReason(args[0]));
        case FileReadResult::TooLarge:
            return cliFail(args[0] + tooLarge);
        }
    }
    // Text after the first zero byte is dropped. whyNoDocument then judges the same shortened text
    // the parser saw.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    const JsonDocument root = parseJson(text);
    if (!root)
        return cliFail("no JSON document: " + whyNoDocument(text));
    printTree(*root);
    return 0;
}

int cmdInspect(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty())
        return cliFail("usage: vovudar-cli inspect FILE", 2);
    // readReplayBlocks reports only Unreadable, so stat tells a path that exists but is no regular
    // file from one that cannot be opened. A failing stat falls through to "cannot open".
    const ReplayBlocks blocks = readReplayBlocks(args[0]);
    if (blocks.kind == ReplayKind::Unreadable) {
        struct stat st {};
        if (::stat(args[0].c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return cliFail(notRegularReason(args[0]));
        return cliFail("cannot open " + args[0]);
    }
    std::printf("%s\n", replayKindName(blocks.kind));
    if (blocks.kind == ReplayKind::NotReplay)
        return 0;
    // Both headers are always printed, so a reader can tell which tree belongs to which block; an
    // empty section means that block is absent.
    std::fputs("summary\n", stdout);
    if (blocks.summary)
        printTree(*blocks.summary);
    std::fputs("results\n", stdout);
    if (blocks.results)
        printTree(*blocks.results);
    return 0;
}

int cmdDemo(const std::vector<std::string>& args) {
    const char usage[] = "usage: vovudar-cli demo FOLDER [--count N] [--seed S]";
    std::string folder;
    int count = kDefaultDemoCount;
    uint64_t seed = 1;
    // Options may come before or after the folder. Only one argument not starting with "-" is
    // taken as the folder; a second one, an empty one or an unknown option is a usage error. "out
    // --count 5" and "--count 5 out" both write 5 replays into out.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--count" || arg == "--seed") {
            if (i + 1 == args.size())
                return cliFail(arg + " needs a value", 2);
            const std::string& value = args[++i];
            // count is parsed as an int and then bounded to 0..kMaxDemoCount. A count of 0 still
            // creates the folders and the other files.
            const bool ok = arg == "--count"
                                ? parseNumber(value, count) && count >= 0 && count <= kMaxDemoCount
                                : parseNumber(value, seed);
            if (!ok)
                return cliFail("bad value for " + arg + ": " + value, 2);
        } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
            folder = arg;
        } else {
            return cliFail(usage, 2);
        }
    }
    if (folder.empty())
        return cliFail(usage, 2);
    const DemoFolderResult result = writeDemoFolder(folder, count, seed);
    if (!result.ok)
        return cliFail("could not write the demo replays into " + folder + " (" +
                       std::to_string(result.written) + " written)");
    std::printf("%d replays written to %s\n", result.written, folder.c_str());
    return 0;
}
