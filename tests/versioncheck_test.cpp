/*
 * Checks the version lookup in three layers: readVersionDocument turns a reply's text into a state
 * and a last version number, aboutMessage picks the text for that state and the language file's
 * name, and checkForNewVersion fetches the document from a local server over HTTP. The cases cover
 * whole, chunked, failing, oversized and unanswered replies. Messages mark a line break with '^',
 * which comes out as CRLF.
 */
#include "net/versioncheck.h"

#include <gtest/gtest.h>

#include "base/language.h"
#include "tests/local_server.h"

namespace {

// The two message pairs serve the two states: msj and EngMsj when a newer version exists, msj2 and
// msjENG when the running one is current.
const char kDocument[] = R"({"lastversion":11,"msj":"New^version","EngMsj":"Update^now",)"
                         R"("msj2":"Up to date","msjENG":"Latest"})";

LanguageTable textsWithUnreachable() {
    LanguageTable texts;
    // Every entry reads n/a, so a passing test shows that aboutMessage used entry 89 and no other
    // for an unreachable host.
    for (std::string& text : texts.texts)
        text = "n/a";
    texts.texts[89] = "No connection";
    return texts;
}

TEST(VersionCheck, DecidesFromTheDocument) {
    // By these cases 10 is not newer and 11 is. A missing or non-integer lastversion reads as
    // Current with 0, empty text reads as Unreachable, and non-JSON text reads as Invalid.
    const struct {
        const char* text;
        VersionState state;
        int32_t lastVersion;
    } cases[] = {
        {R"({"lastversion":10})", VersionState::Current, 10},
        {R"({"lastversion":11})", VersionState::Newer, 11},
        {R"({"lastversion":10.6})", VersionState::Newer, 11},  // integer view rounds
        {R"({"lastversion":"12"})", VersionState::Current, 0}, // a string has no integer view
        {R"({"msj":"x"})", VersionState::Current, 0},
        {"", VersionState::Unreachable, 0},
        {"<html>404</html>", VersionState::Invalid, 0},
    };
    for (const auto& c : cases) {
        const VersionCheck check = readVersionDocument(c.text);
        EXPECT_EQ(check.state, c.state) << c.text;
        EXPECT_EQ(check.lastVersion, c.lastVersion) << c.text;
    }
}

TEST(VersionCheck, AboutMessageByVersionAndLanguage) {
    const LanguageTable texts = textsWithUnreachable();
    const VersionCheck newer = readVersionDocument(kDocument);
    // A copy with only the state changed shows that the Current messages come from msj2 and
    // msjENG.
    VersionCheck current = newer;
    current.state = VersionState::Current;

    const struct {
        const VersionCheck& check;
        const char* language;
        const char* message;
    } cases[] = {
        {newer, "rus.lng", "New\r\nversion"}, {newer, "eng.lng", "Update\r\nnow"},
        {newer, "RUS.lng", "Update\r\nnow"}, // compared exactly
        {current, "rus.lng", "Up to date"},   {current, "eng.lng", "Latest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aboutMessage(c.check, c.language, texts), c.message) << c.language;

    // An unreachable check gives the table's text and an invalid one gives nothing. A newer
    // version with no messages also gives an empty text.
    EXPECT_EQ(aboutMessage(readVersionDocument(""), "rus.lng", texts), "No connection");
    EXPECT_EQ(aboutMessage(readVersionDocument("not json"), "rus.lng", texts), "");
    EXPECT_EQ(aboutMessage(readVersionDocument(R"({"lastversion":11})"), "rus.lng", texts), "");
    EXPECT_EQ(expandLineBreaks("^a^^b^"), "\r\na\r\n\r\nb\r\n");
}

TEST(VersionCheck, DownloadsFromTheVersionHost) {
    // Long messages: the document spans several 128-byte pieces.
    const std::string longMessage(300, 'm');
    const std::string longDocument =
        R"({"lastversion":11,"msj":")" + longMessage + R"(","EngMsj":"tail^end"})";
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each piece is framed by its size in hex, so a 50-byte piece starts with 32 and CRLF. The
    // last piece is shorter, and the zero-size chunk ends the body.
    for (size_t at = 0; at < longDocument.size(); at += 50) {
        const std::string part = longDocument.substr(at, 50);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        chunked += size + part + "\r\n";
    }
    chunked += "0\r\n\r\n";

    const LanguageTable texts = textsWithUnreachable();
    {
        LocalServer server({headersArrived, {{httpReply("200 OK", longDocument)}}});
        const VersionCheck check = checkForNewVersion(server.hostText());
        EXPECT_EQ(check.state, VersionState::Newer);
        EXPECT_EQ(aboutMessage(check, "rus.lng", texts), longMessage);
        EXPECT_EQ(aboutMessage(check, "eng.lng", texts), "tail\r\nend");
        // rfind at position 0 matches only at the start, so this checks that the request opens
        // with this line.
        EXPECT_EQ(server.request().rfind("GET /version.txt HTTP/1.1\r\n", 0), 0u);
    }
    {
        LocalServer server({headersArrived, {{chunked}}});
        EXPECT_EQ(aboutMessage(checkForNewVersion(server.hostText()), "rus.lng", texts),
                  longMessage);
    }
    {
        LocalServer server({headersArrived, {{httpReply("404 Not Found", "<html>gone</html>")}}});
        // An error status with an HTML body counts as Invalid, not Unreachable.
        EXPECT_EQ(checkForNewVersion(server.hostText()).state, VersionState::Invalid);
    }
    {
        // Over the limit: not a version document, however it goes on. The
        // server holds the connection open, as an endless answer would.
        const std::string huge =
            R"({"lastversion":11,"msj":")" + std::string(kVersionDocumentLimit, 'm') + R"("})";
        LocalServer server({headersArrived, {{httpReply("200 OK", huge)}}, true});
        EXPECT_EQ(checkForNewVersion(server.hostText()).state, VersionState::Invalid);
        // The prefix is 25 bytes and the closing quote and brace 2, so this document is the limit
        // less 73 bytes, while the one above exceeds it by 27.
        const std::string fits = R"({"lastversion":11,"msj":")" +
                                 std::string(kVersionDocumentLimit - 100, 'm') + R"("})";
        LocalServer fitting({headersArrived, {{httpReply("200 OK", fits)}}});
        EXPECT_EQ(checkForNewVersion(fitting.hostText()).state, VersionState::Newer);
    }
    // Nothing listens on this port, so the connection fails.
    const VersionCheck none = checkForNewVersion("127.0.0.1:" + std::to_string(unusedPort()));
    EXPECT_EQ(none.state, VersionState::Unreachable);
    EXPECT_EQ(aboutMessage(none, "eng.lng", texts), "No connection");
}

} // namespace
