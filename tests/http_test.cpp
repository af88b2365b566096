/*
 * Exercises httpGet against a LocalServer in the test process. Each server gets a predicate that
 * decides when the request has fully arrived, plus scripted replies. httpGet is pointed at the
 * server's /version.txt, and the test checks the returned body and the request the server
 * recorded. Other cases cover a proxy set in the environment, several reply framings, URLs that
 * fail, stalled and silent servers bounded by HttpLimits or a cancel flag, and cutPiecesAtZero on
 * its own.
 */
#include "net/http.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/local_server.h"

namespace {

using namespace std::chrono_literals;

// Every test asks for the same path, so the request-line check in the first test can match it
// exactly.
std::string urlOf(const LocalServer& server) {
    return "http://" + server.hostText() + "/version.txt";
}

// The letters cycle 'a' to 'z', so a slice taken from the wrong offset shows up as wrong letters.
// For example, a size of 28 gives the alphabet followed by "ab".
std::string repeated(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(HttpGet, SendsAPlainDirectRequest) {
    LocalServer server({headersArrived, {{httpReply("200 OK", "{\"lastversion\":11}")}}});
    // A proxy in the environment must not be used for a direct connection.
    // NOLINTBEGIN(concurrency-mt-unsafe): the server's thread reads no environment.
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(unusedPort())).c_str(), 1);
    const std::string body = httpGet(urlOf(server), kHttpAccessDirect);
    ::unsetenv("http_proxy");
    // NOLINTEND(concurrency-mt-unsafe)

    EXPECT_EQ(body, "{\"lastversion\":11}");
    const std::string request = server.request();
    // rfind with a start position of 0 can only match at offset 0, so this checks that the request
    // begins with this line.
    EXPECT_EQ(request.rfind("GET /version.txt HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: Opera/9.80 (Windows NT 5.1; U; ru) Presto/2.2.15 "
                           "Version/10.00\r\n"),
              std::string::npos)
        << request;
}

TEST(HttpGet, ReturnsTheBodyWhateverItsFraming) {
    const std::string large = repeated(1000);
    // Chunk sizes are hexadecimal: 5 covers "hello" and c8 is 200 bytes. The 0 chunk ends the
    // body, so the expected body is both chunks joined without their size lines.
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\nhello\r\n"
                          "c8\r\n" +
                          large.substr(0, 200) + "\r\n0\r\n\r\n";
    const std::string notFound = "<html><body>404 Not Found</body></html>";
    // Pieces of 128 bytes are cut at their first 0 byte: the rest of that
    // piece is lost, the next piece is kept.
    std::string withZero = large.substr(0, 300);
    // Tracing 300 bytes in 128-byte pieces: the first piece (bytes 0–127) is cut at byte 10 and
    // keeps 10 bytes. The second piece (128–255) is cut at 200 and keeps bytes 128–199, which is
    // 72 bytes. The third piece (256–299) has no 0 byte and keeps all 44 bytes.
    withZero[10] = '\0';
    withZero[200] = '\0';
    const std::string cut = large.substr(0, 10) + large.substr(128, 72) + large.substr(256, 44);

    const struct {
        const char* name;
        std::string reply;
        std::string body;
    } cases[] = {
        {"larger than a piece", httpReply("200 OK", large), large},
        {"chunked", chunked, "hello" + large.substr(0, 200)},
        {"error page", httpReply("404 Not Found", notFound, "text/html"), notFound},
        {"0 bytes", httpReply("200 OK", withZero), cut},
        {"empty body", httpReply("200 OK", ""), ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh server holding just that reply.
        LocalServer server({headersArrived, {{c.reply}}});
        EXPECT_EQ(httpGet(urlOf(server), kHttpAccessDirect), c.body) << c.name;
    }
}

TEST(HttpGet, GivesUpWithinItsLimits) {
    // unusedPort gives a port nothing listens on, so the connection is refused and the result is
    // an empty string.
    EXPECT_EQ(httpGet("http://127.0.0.1:" + std::to_string(unusedPort()) + "/version.txt",
                      kHttpAccessDirect),
              "");
    EXPECT_EQ(httpGet("not a url", kHttpAccessDirect), "");
    EXPECT_EQ(httpGet("file:///etc/passwd", kHttpAccessDirect), "");

    // A server that stops part way: what had arrived is kept, and the call ends on time.
    LocalServer stalled({headersArrived,
                         {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"lastversion\":"}},
                         true});
    const auto start = std::chrono::steady_clock::now();
    // The reply promises 100 bytes but sends 15 and then nothing. The 2 s bound shows that these
    // short limits, not the 30 s default, end the wait.
    const std::string body = httpGet(urlOf(stalled), kHttpAccessDirect, {1000ms, 300ms});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(body, "{\"lastversion\":");
}

TEST(HttpGet, EndsSoonAfterItIsCancelled) {
    // The server never answers; the flag is set once it has the request.
    CancelFlag cancel{false};
    // The flag is raised from the server side only once the whole request is in, so the cancel
    // lands while httpGet is waiting for a reply rather than before it connects.
    LocalServer silent({[&cancel](std::string_view request) {
                            const bool complete = headersArrived(request);
                            if (complete)
                                cancel = true;
                            return complete;
                        },
                        {},
                        true});
    HttpLimits limits; // 30 seconds, were it not cancelled
    limits.cancel = &cancel;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(httpGet(urlOf(silent), kHttpAccessDirect, limits), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // This confirms the request was sent in full, so the fast return came from the cancel and not
    // from an early failure.
    EXPECT_TRUE(headersArrived(silent.request()));
}

TEST(HttpGet, CutsEachPieceAtItsFirstZeroByte) {
    using namespace std::string_literals;
    // One piece is exactly 128 bytes, the size at which httpGet cuts its input.
    const std::string piece(128, 'x');
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"ab\0cd"s, "ab"},
        {"\0"s + piece + "y", "xy"}, // the cut piece ends at byte 128
        {piece.substr(0, 127) + "\0"s + "next", piece.substr(0, 127) + "next"},
        {"a\0b\0c"s + piece, "a" + std::string(5, 'x')},
    };
    // In the case "a\0b\0c" + piece (133 bytes), the first piece is cut at byte 1 and keeps "a".
    // The second piece holds the last 5 bytes of the run of x, so the result is "a" followed by
    // five x.
    for (const auto& c : cases)
        EXPECT_EQ(cutPiecesAtZero(c.body), c.expected) << c.body.size();
}

} // namespace
