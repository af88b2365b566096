#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/version.h"
#include "net/http.h"

struct LanguageTable;

inline constexpr char kVersionDocumentPath[] = "/version.txt";
// The version document is a few hundred bytes; a longer answer is not one.
inline constexpr size_t kVersionDocumentLimit = size_t{64} << 10;

enum class VersionState {
    Newer,       // "lastversion" is above kProgramVersionNumber
    Current,     // a JSON document that announces nothing newer
    Unreachable, // the download gave the empty text
    Invalid,     // downloaded, but not a JSON document
};

// What the version document said, as far as the program needs it.
struct VersionCheck {
    VersionState state = VersionState::Unreachable;
    int32_t lastVersion = 0;
    // The four messages as stored in the document, "^" not yet replaced.
    std::string msj;    // newer, rus.lng
    std::string engMsj; // newer, other languages
    std::string msj2;   // not newer, rus.lng
    std::string msjEng; // not newer, other languages
};

// "http://" + host + "/version.txt"; `host` may carry ":port".
std::string versionDocumentUrl(std::string_view host);

// Decides from a downloaded text: empty gives Unreachable, not JSON Invalid.
VersionCheck readVersionDocument(std::string_view text);

// Downloads and decides; an answer over kVersionDocumentLimit is Invalid and
// not read further. Blocks for the download; run it on a worker thread when
// the caller must stay responsive.
VersionCheck checkForNewVersion(const std::string& host, const HttpLimits& limits = {});

// The About window's message: text 89 when the download was empty, the member
// chosen by newer and by whether `languageFileName` is exactly "rus.lng", with
// every "^" turned into CR LF. A document that is not JSON gives the empty text.
std::string aboutMessage(const VersionCheck& check, std::string_view languageFileName,
                         const LanguageTable& texts);

// Every "^" replaced by CR LF.
std::string expandLineBreaks(std::string_view text);
