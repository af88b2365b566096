/*
 * Checks uploadReplay against a LocalServer. The server is given uploadRequestSent as the test of
 * a complete request, the reply segments to send and whether to hold the connection open. The
 * tests check the exact multipart request, JSON escaping of names, how the reply is read and
 * trimmed, the failures and their time limits, and cancellation through a CancelFlag. The last
 * test checks how status and detailCard are read from a trimmed reply. Replay files live in a
 * TempFolder and are filled by replayBytes.
 */
#include "net/upload.h"

#include <gtest/gtest.h>

#include "net/md5.h"
#include "replay/json.h"
#include "tests/local_server.h"
#include "tests/tempfolder.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// The boundary line with its CRLF; in the expected request it opens the JSON part and closes it
// before the replay bytes.
const char kBoundaryLine[] = "-------------------------------2pu2y352di0ud43\r\n";

// (i * 7 + 3) % 256 cycles through all 256 byte values because 7 shares no factor with 256, so
// zero bytes, CR and LF all appear in the file.
std::string replayBytes(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

// The header block's Content-Length and the bytes after the block.
struct SplitRequest {
    std::string head;
    std::string rest;
    size_t contentLength = 0;
};
// Without a blank line the result stays empty. Otherwise head keeps the four-byte terminator, and
// the number after the 16 characters of Content-Length: is parsed.
SplitRequest splitRequest(const std::string& request) {
    SplitRequest split;
    const size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos)
        return split;
    split.head = request.substr(0, end + 4);
    split.rest = request.substr(end + 4);
    const size_t at = split.head.find("Content-Length: ");
    if (at != std::string::npos)
        split.contentLength = std::stoul(split.head.substr(at + 16));
    return split;
}

TEST(Upload, SendsTheRequestByteForByte) {
    TempFolder folder;
    // The name appears twice in the JSON, as filename and as path, so the byte count below depends
    // on its length.
    const std::string path = folder.file("x.krvreplay"); // 11 characters
    const std::string replay = replayBytes(1000);
    writeBytes(path, replay);
    LocalServer server({uploadRequestSent, {{"{\"status\":\"ok\"}"}}});

    const UploadResult result = uploadReplay(server.hostText(), "a", "secret", path);

    const std::string body =
        kBoundaryLine +
        R"(request={"API":"QXA","reelvaultUser":"a","reelvaultPass":"5ebe2294ecd0e0f08eab7690d2a6ee69",)"s
        R"("filename":"x.krvreplay","battlelifetime":"66","md5":"10046f077f2082ac19676b8079f1cb1a",)"
        R"("path":"x.krvreplay"})"
        "\r\n" +
        kBoundaryLine;
    // The JSON part comes to 276 + 1 + 22 = 299 bytes; with the 1000 replay bytes that makes the
    // Content-Length of 1299.
    ASSERT_EQ(body.size(), 276u + 1 + 22);
    const std::string expected = "POST /api.php HTTP/1.1\r\n"
                                 "Host: " +
                                 server.hostText() +
                                 "\r\n"
                                 "Referer: /api.php\r\n"
                                 "Content-Type: multipart/mixed; boundary="
                                 "-------------------------------2pu2y352di0ud43\r\n"
                                 "Content-Length: 1299\r\n"
                                 "\r\n" +
                                 body + replay +
                                 "\r\n-------------------------------2pu2y352di0ud43\r\n\r\n";
    const std::string request = server.request();
    EXPECT_EQ(request, expected);
    // After the headers come the 1299 counted bytes, then 52 closing bytes: CRLF, the 46-character
    // boundary and two CRLFs.
    EXPECT_EQ(splitRequest(request).rest.size(), 1299u + 52);
    EXPECT_EQ(result.failure, UploadFailure::None);
    EXPECT_EQ(result.reply, "{\"status\":\"ok\"}");
}

TEST(Upload, EscapesNamesAsJson) {
    TempFolder folder;
    const std::string name = "say \"hi\"\t.krvreplay";
    const std::string account = "a\"b\\c\x01\xe9";
    writeBytes(folder.file(name), replayBytes(10));
    LocalServer server({uploadRequestSent, {}});
    uploadReplay(server.hostText(), account, "p", folder.file(name));

    const SplitRequest split = splitRequest(server.request());
    // The Content-Length covers exactly the bytes before the closing text.
    EXPECT_EQ(split.contentLength, split.rest.size() - uploadClosingText().size());
    const size_t start = split.rest.find("request=") + 8;
    const std::string line = split.rest.substr(start, split.rest.find("\r\n", start) - start);
    EXPECT_NE(line.find(R"("reelvaultUser":"a\"b\\c\u0001)"
                        "\xe9\""),
              std::string::npos)
        << line;
    // Parsing the line back gives the original texts, so the escaping loses nothing.
    const JsonDocument request = parseJson(line);
    ASSERT_TRUE(request) << line;
    EXPECT_EQ(jsonMember(*request, "reelvaultUser").text, account);
    EXPECT_EQ(jsonMember(*request, "filename").text, name);
    EXPECT_EQ(jsonMember(*request, "path").text, name);
    EXPECT_EQ(jsonMember(*request, "md5").text, md5Hex(replayBytes(10)));
}

TEST(Upload, ReadsTheReplyAsItArrives) {
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
    const std::string card = R"({"status":"ok","detailCard":"http:\/\/rv.example\/b\/42"})";
    const std::string plainCard = R"({"status":"ok","detailCard":"http://rv.example/b/42"})";
    // The padding header fills most of the first 800 bytes of the reply, ahead of the JSON.
    const std::string padding = "X-Padding: " + std::string(760, 'p') + "\r\n";
    const struct {
        const char* name;
        std::vector<LocalServer::Segment> reply;
        bool holdOpen;
        std::string expected;
    } cases[] = {
        {"one segment", {{headers + card}}, false, plainCard},
        {"the byte after the brace", {{headers + card + "\r\n"}}, false, plainCard + "\r"},
        {"body in a later segment", {{headers}, {card, 150ms}}, true, plainCard},
        {"body in pieces",
         {{headers + "{\"status\":"}, {"\"ok\"}", 100ms}},
         false,
         R"({"status":"ok"})"},
        {"nested object",
         {{headers + R"({"status":"ok","x":{"a":1},"detailCard":"d"})"}},
         false,
         R"({"status":"ok","x":{"a":1},)"},
        {"only 800 bytes are read",
         {{"HTTP/1.1 200 OK\r\n" + padding + "\r\n" + card + std::string(2000, ' ')}},
         true,
         ""},
        {"more bytes after a whole reply",
         {{headers + card + std::string(2000, 'z')}},
         true,
         plainCard + "z"},
    };
    TempFolder folder;
    writeBytes(folder.file("r.krvreplay"), replayBytes(100));
    for (const auto& c : cases) {
        LocalServer server({uploadRequestSent, c.reply, c.holdOpen});
        const auto start = Clock::now();
        const UploadResult result =
            uploadReplay(server.hostText(), "a", "p", folder.file("r.krvreplay"));
        // Cases that hold the connection open must still end within 2 seconds, so the upload stops
        // reading without waiting for the service to close.
        EXPECT_LT(Clock::now() - start, 2s) << c.name;
        EXPECT_EQ(result.failure, UploadFailure::None) << c.name;
        EXPECT_EQ(result.reply, c.expected) << c.name;
    }
}

TEST(Upload, FailuresAreReportedAndTimeLimited) {
    TempFolder folder;
    const std::string path = folder.file("r.krvreplay");
    writeBytes(path, replayBytes(100));
    const std::string nobody = "127.0.0.1:" + std::to_string(unusedPort());

    // The replay is read first: nothing is connected for a file that cannot be read.
    UploadResult result = uploadReplay(nobody, "a", "p", folder.file("missing.krvreplay"));
    EXPECT_EQ(result.failure, UploadFailure::CannotReadReplay);
    EXPECT_EQ(result.reply, "");
    // A folder path cannot be read as a replay either.
    EXPECT_EQ(uploadReplay(nobody, "a", "p", folder.path()).failure,
              UploadFailure::CannotReadReplay);

    // An unused port, an empty host, a host with no name and an out-of-range port all fail as
    // CannotConnect, with no reply.
    for (const std::string& host : {nobody, ""s, ":80"s, "127.0.0.1:99999"s}) {
        result = uploadReplay(host, "a", "p", path);
        EXPECT_EQ(result.failure, UploadFailure::CannotConnect) << host;
        EXPECT_EQ(result.reply, "") << host;
    }

    // A service that takes the request and never answers.
    LocalServer silent({uploadRequestSent, {}, true});
    const auto start = Clock::now();
    // The service stays silent, so the upload waits at least 250 ms under these limits and gives
    // up well before 2 s. It reports NoReply with error 0, since no socket call failed.
    result = uploadReplay(silent.hostText(), "a", "p", path, {1000ms, 300ms, 200ms});
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 2s);
    EXPECT_EQ(result.failure, UploadFailure::NoReply);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.reply, "");
    // The whole request still reached the service before the wait began.
    EXPECT_TRUE(uploadRequestSent(silent.request()));

    // Connected, but the service closes or resets without a word.
    LocalServer closing({uploadRequestSent, {}, false});
    result = uploadReplay(closing.hostText(), "a", "p", path);
    EXPECT_EQ(result.failure, UploadFailure::NoReply);
    EXPECT_EQ(result.error, 0);
    // A reset, unlike a plain close, leaves ECONNRESET in error.
    LocalServer resetting({uploadRequestSent, {}, false, true});
    result = uploadReplay(resetting.hostText(), "a", "p", path);
    EXPECT_EQ(result.failure, UploadFailure::NoReply);
    EXPECT_EQ(result.error, ECONNRESET);
}

TEST(Upload, EndsSoonAfterItIsCancelled) {
    TempFolder folder;
    const std::string path = folder.file("r.krvreplay");
    writeBytes(path, replayBytes(100));
    // The flag starts set, so the first call below returns Cancelled.
    CancelFlag cancel{true};
    UploadLimits limits; // 30 seconds, were it not cancelled
    limits.cancel = &cancel;

    // Cancelled before it began: not even a connection is tried.
    const std::string nobody = "127.0.0.1:" + std::to_string(unusedPort());
    EXPECT_EQ(uploadReplay(nobody, "a", "p", path, limits).failure, UploadFailure::Cancelled);

    // Cancelled while the service, which never answers, keeps it waiting.
    cancel = false;
    // The service sets the flag once the whole request has arrived, so cancellation comes while
    // the upload waits for a reply. It must end within 1 s, though the default limits would wait
    // far longer.
    LocalServer silent({[&cancel](std::string_view request) {
                            const bool complete = uploadRequestSent(request);
                            if (complete)
                                cancel = true;
                            return complete;
                        },
                        {},
                        true});
    const auto start = Clock::now();
    const UploadResult result = uploadReplay(silent.hostText(), "a", "p", path, limits);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(result.failure, UploadFailure::Cancelled);
    EXPECT_EQ(result.reply, "");
    EXPECT_TRUE(uploadRequestSent(silent.request()));
}

// Checks trimUploadReply directly. A reply without braces keeps its first two bytes, \/ becomes /
// and \" a bare quote, and input is cut at a zero byte. Only the first 800 bytes count: an
// 800-byte object is kept whole, while an 801-byte one loses its closing brace and leaves {.
TEST(Upload, TrimsTheReplyText) {
    const std::string fill799 = "{" + std::string(798, 'a');
    const struct {
        std::string received;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"HTTP/1.1 500 Internal Server Error", "HT"}, // no braces: the first two bytes
        {"a}b", "a}b"},
        {"ab}cd{", ""},
        {"{x", "{"},
        {"x{", ""},
        {R"({"a":"x\/y"} tail)", R"({"a":"x/y"})"},
        {R"({"status":"ok","detailCard":"say \"hi\""})",
         R"({"status":"ok","detailCard":"say "hi""})"},
        {"{\"a\":1\0}"s, "{"},
        {fill799 + "}", fill799 + "}"},
        {fill799 + "a}", "{"},
        {"{}\0"s + std::string(900, 'x'), "{}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimUploadReply(c.received), c.expected) << c.received.substr(0, 40);

    // A reply looks complete once a closing brace follows an opening one.
    EXPECT_TRUE(uploadReplyLooksComplete("x{y}"));
    EXPECT_FALSE(uploadReplyLooksComplete("}{"));
    EXPECT_FALSE(uploadReplyLooksComplete("{"));
}

TEST(Upload, ReadsStatusAndDetailCard) {
    const struct {
        const char* reply;
        const char* status;
        const char* detailCard;
    } cases[] = {
        {R"({"status":"ok","detailCard":"http://rv.example/b/42"})", "ok",
         "http://rv.example/b/42"},
        {R"({"status":"error"})", "error", ""},
        {R"({"status":"ok","detailCard":"say "hi""})", "", ""}, // not JSON any more
        {"HT", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // When the reply does not parse as a JSON object, such as HT or an empty text, both fields
        // stay empty.
        const UploadReply reply = readUploadReply(c.reply);
        EXPECT_EQ(reply.status, c.status) << c.reply;
        EXPECT_EQ(reply.detailCard, c.detailCard) << c.reply;
    }
}

} // namespace
