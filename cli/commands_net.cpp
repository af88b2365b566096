/*
 * Implements the two networked commands. cmdUpload reads the account and hosts from the settings
 * file and sends one replay with uploadReplay. Each UploadFailure becomes a language text on
 * standard error with status 1. A reply that does arrive is printed raw and then parsed, and only
 * status "ok" gives exit 0 along with its detail card. cmdCheckVersion asks the version host and
 * prints a state word, then the about message. Both build a CliSession first for its language
 * texts, which are converted from Windows-1251 to UTF-8 only on their way to standard error.
 */
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "base/charset.h"
#include "base/keyfile.h"
#include "base/language.h"
#include "base/settings.h"
#include "base/textutil.h"
#include "cli/cli.h"
#include "cli/session.h"
#include "net/upload.h"
#include "net/versioncheck.h"

namespace {

// Data lines go out as the program holds them (Windows-1251 bytes), like the
// rows of the other commands; messages on standard error are for the terminal.
void printLine(const std::string& text) {
    const std::string line = escapeCell(text) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void printError(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

// Maps each VersionState to its word. A value outside the enum falls past the switch and gets
// "invalid".
const char* stateWord(VersionState state) {
    switch (state) {
    case VersionState::Newer:
        return "newer";
    case VersionState::Current:
        return "current";
    case VersionState::Unreachable:
        return "unreachable";
    case VersionState::Invalid:
        return "invalid";
    }
    return "invalid";
}

} // namespace

int cmdUpload(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return cliFail("usage: vovudar-cli upload FILE", 2);
    const std::string& path = args[0];
    const CliSession session;
    const LanguageTable& texts = session.texts;
    const Account account = readAccount(kSettingsFile);
    // Login and password must both be set before any connection is tried. A missing account gives
    // status 2, not the status 1 of a failed upload.
    if (account.login.empty() || account.password.empty()) {
        printError(cp1251ToUtf8(texts.text(Text::AccountMissing)));
        return 2;
    }
    const OnlineHosts hosts = readOnlineHosts(kSettingsFile);
    const UploadResult result =
        uploadReplay(hosts.uploadHost, account.login, account.password, path);
    if (result.failure == UploadFailure::CannotReadReplay) {
        printError(cp1251ToUtf8(texts.text(Text::ReplayUnreadable)) + path);
        return 1;
    }
    if (result.failure == UploadFailure::ReplayTooLarge) {
        // kUploadMaxReplayBytes >> 20 is whole MiB, rounded down; a limit of 20971520 bytes prints
        // 20.
        printError(cp1251ToUtf8(texts.text(Text::ReplayUnreadable)) + path + " (larger than " +
                   std::to_string(kUploadMaxReplayBytes >> 20) + " MiB)");
        return 1;
    }
    if (result.failure == UploadFailure::CannotConnect) {
        printError(cp1251ToUtf8(texts.text(Text::ServiceUnreachable)) + path);
        return 1;
    }
    if (result.failure == UploadFailure::NoReply) {
        // A non-zero error is an errno-style code turned into its system message. Zero means the
        // connection ended without giving one.
        const std::string reason = result.error != 0 ? std::generic_category().message(result.error)
                                                     : "closed or timed out without a reply";
        printError(cp1251ToUtf8(texts.text(Text::UploadReplyUnreadable)) + path + " (" + reason +
                   ")");
        return 1;
    }
    // The raw reply is printed before it is parsed, so it reaches standard output even when the
    // status turns out not to be ok.
    printLine(result.reply);
    const UploadReply reply = readUploadReply(result.reply);
    if (reply.status == "ok") {
        printLine(reply.detailCard);
        return 0;
    }
    if (reply.status == "error")
        printError(path + cp1251ToUtf8(texts.text(Text::UploadFailed)));
    else
        printError(cp1251ToUtf8(texts.text(Text::UploadReplyUnreadable)) + path);
    // Any other reply leaves the upload's fate unknown: not a success.
    return 1;
}

int cmdCheckVersion(const std::vector<std::string>& args) {
    if (!args.empty())
        return cliFail("usage: vovudar-cli check-version", 2);
    const CliSession session;
    const OnlineHosts hosts = readOnlineHosts(kSettingsFile);
    const VersionCheck check = checkForNewVersion(hosts.versionHost);
    // The state word goes out unescaped with printf, since it is one of four fixed words; the
    // about message goes through printLine.
    std::printf("%s\n", stateWord(check.state));
    printLine(aboutMessage(check, session.languageFile, session.texts));
    // The status is 0 here whatever the check found: unreachable or invalid is reported by the
    // state word, not by the exit status.
    return 0;
}
