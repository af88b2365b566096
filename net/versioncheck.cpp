/*
 * Fetches the version document over HTTP, turns it into a VersionCheck, and picks the About
 * message from it. checkForNewVersion caps the download at kVersionDocumentLimit, maps an
 * over-long answer to Invalid, and passes the text to readVersionDocument. That function leaves an
 * empty text as Unreachable and an unparsable one as Invalid. Otherwise it compares "lastversion"
 * with kProgramVersionNumber and keeps the four message members. aboutMessage then selects by
 * state and by the language file name, expanding '^' into CR LF.
 */
#include "net/versioncheck.h"

#include <algorithm>

#include "base/language.h"
#include "replay/json.h"

namespace {

constexpr char kRussianLanguageFile[] = "rus.lng";

} // namespace

std::string versionDocumentUrl(std::string_view host) {
    std::string url = "http://";
    url += host;
    url += kVersionDocumentPath;
    return url;
}

VersionCheck readVersionDocument(std::string_view text) {
    VersionCheck check;
    if (text.empty())
        return check; // Unreachable
    const JsonDocument root = parseJson(text);
    if (!root) {
        check.state = VersionState::Invalid;
        return check;
    }
    check.lastVersion = jsonMember(*root, "lastversion").integer;
    // The comparison is strict: an equal version gives Current.
    check.state =
        check.lastVersion > kProgramVersionNumber ? VersionState::Newer : VersionState::Current;
    check.msj = jsonMember(*root, "msj").text;
    check.engMsj = jsonMember(*root, "EngMsj").text;
    check.msj2 = jsonMember(*root, "msj2").text;
    check.msjEng = jsonMember(*root, "msjENG").text;
    return check;
}

VersionCheck checkForNewVersion(const std::string& host, const HttpLimits& limits) {
    HttpLimits bounded = limits;
    // The caller's limit is kept when it is smaller, so the cap can only tighten it.
    bounded.maxBytes = std::min(limits.maxBytes, kVersionDocumentLimit);
    bool tooLong = false;
    const std::string text =
        httpGet(versionDocumentUrl(host), kHttpAccessDirect, bounded, &tooLong);
    // Only the over-limit case is Invalid here; any other empty download goes on to
    // readVersionDocument and stays Unreachable.
    if (tooLong) {
        VersionCheck check;
        check.state = VersionState::Invalid;
        return check;
    }
    return readVersionDocument(text);
}

std::string expandLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Example: "a^b" becomes "a\r\nb", each '^' growing from one byte to two.
        if (c == '^')
            result += "\r\n";
        else
            result += c;
    }
    return result;
}

std::string aboutMessage(const VersionCheck& check, std::string_view languageFileName,
                         const LanguageTable& texts) {
    // The match is exact, so a different letter case or a name with a directory in front does not
    // select the msj members.
    const bool russian = languageFileName == kRussianLanguageFile;
    switch (check.state) {
    case VersionState::Unreachable:
        return texts.text(Text::UpdateServerUnreachable);
    case VersionState::Invalid:
        return {};
    case VersionState::Newer:
        return expandLineBreaks(russian ? check.msj : check.engMsj);
    case VersionState::Current:
        return expandLineBreaks(russian ? check.msj2 : check.msjEng);
    }
    return {};
}
