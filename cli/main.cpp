/*
 * Runs the command-line tool. main picks a command from a table by its first argument, runs it
 * with the remaining arguments, then passes its exit status through a check that standard output
 * really reached its destination. Every error goes to stderr through cliFail with an "error:"
 * prefix. Status 2 marks a usage mistake (no command or an unknown one), and 1 marks output that
 * could not be written.
 */
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"

namespace {

// Printed to stderr with status 2 when no command is given, and to stdout with status 0 for help.
const char kUsage[] =
    "usage: vovudar-cli COMMAND [ARGS]\n"
    "\n"
    "Runs in the current folder as the program's working folder: Settings.ini and\n"
    "the language files are read from here.\n"
    "\n"
    "  row FILE...                     the catalogue row of each file\n"
    "  scan FOLDER                     the catalogue list of a folder tree, newest first\n"
    "  json [FILE]                     the tree of a JSON text (standard input without FILE)\n"
    "  inspect FILE                    the kind and both JSON blocks of a replay\n"
    "  card FILE                       what the battle card of a replay shows\n"
    "  demo FOLDER [--count N] [--seed S]\n"
    "                                  writes N synthetic replays (default 200)\n"
    "  export FOLDER OUT               scans FOLDER and writes its list to the spreadsheet OUT\n"
    "  upload FILE                     uploads a replay with the account of Settings.ini\n"
    "  check-version                   asks the program's server for a newer version\n";

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>&);
};

// Names are matched exactly, in table order, against the first argument.
const Command kCommands[] = {
    {"row", cmdRow},         {"scan", cmdScan},     {"json", cmdJson},
    {"inspect", cmdInspect}, {"card", cmdCard},     {"demo", cmdDemo},
    {"export", cmdExport},   {"upload", cmdUpload}, {"check-version", cmdCheckVersion},
};

} // namespace

// Returns the status it is given, so a caller can write return cliFail(...) in one step.
int cliFail(const std::string& message, int status) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return status;
}

namespace {

// Output that never reached its file (a full disk, a closed pipe) makes the
// command fail, whatever it reported itself.
int withOutputWritten(int status) {
    // errno is cleared so that a zero afterwards means no system error was recorded, and the
    // message then carries no reason.
    errno = 0;
    bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    int error = errno;
    // stdout is closed even after a failed flush, but a close error only replaces the reported
    // error when the flush had succeeded, so the first cause is kept.
    if (std::fclose(stdout) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written)
        return status;
    cliFail(std::string("the output could not be written") +
                (error != 0 ? ": " + std::generic_category().message(error) : std::string()),
            1);
    // A command that already failed keeps its own status; a command that reported success becomes
    // 1.
    return status != 0 ? status : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(kUsage, stdout);
        return withOutputWritten(0);
    }
    // The program name and the command name are left out, so argument 0 of a command is its first
    // real argument.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (name == command.name)
            return withOutputWritten(command.run(args));
    }
    return cliFail("unknown command \"" + name + "\" (see vovudar-cli --help)", 2);
}
