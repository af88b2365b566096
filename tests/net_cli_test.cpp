/*
 * Runs the command-line program as a child process and checks its exit status, standard output and
 * standard error. It talks either to a LocalServer or to a port where nothing listens. Each test
 * fills a TempFolder through writeSetup with Settings.ini, a language file and a small replay,
 * then calls runCli. runCli runs the program through a shell from that folder and reads both
 * redirected streams back from out.txt and err.txt. The server's first setup member decides when a
 * request is complete: requestSent for uploads, headersArrived for version checks.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/local_server.h"
#include "tests/tempfolder.h"

namespace {

// Outcome of one run. The status stays -1 when the child did not exit normally, for example when a
// signal ended it.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs vovudar-cli with `folder` as its working folder; a run that would hang
// ends after ten seconds (status 124).
CliRun runCli(const TempFolder& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder.path() + "' && timeout 10 '" VV_CLI_PATH "' " +
                                arguments + " >'" + folder.file("out.txt") + "' 2>'" +
                                folder.file("err.txt") + "'";
    CliRun run;
    // std::system returns the shell's wait status; WIFEXITED and WEXITSTATUS recover its exit
    // code, which is 124 when timeout had to stop the program.
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(folder.file("out.txt"));
    run.err = readText(folder.file("err.txt"));
    return run;
}

// The login is always "a" and the password is the caller's text, so an empty password leaves the
// program without a usable account. Both hosts get the same address, and the language file
// supplies every message the tests look for in standard error.
void writeSetup(const TempFolder& folder, const std::string& host, const std::string& password) {
    writeBytes(folder.file("Settings.ini"),
               "[filepath]\nLang=eng.lng\n[accaunts]\nRVlog=a\nRVpass=" + password +
                   "\n[online]\nUploadHost=" + host + "\nVersionHost=" + host + "\n");
    writeBytes(folder.file("eng.lng"), "[text]\ntxt89=No connection\ntxt115=Enter your login\n"
                                       "txt117= was refused\ntxt120=Cannot reach the service: \n"
                                       "txt71=Cannot read \ntxt124=Answer unreadable: \n");
    writeBytes(folder.file("r.krvreplay"), "replay bytes");
}

// True once the buffered request ends with an empty line (CR LF CR LF) and holds a request= field
// anywhere in it.
bool requestSent(std::string_view request) {
    return request.size() >= 4 && request.substr(request.size() - 4) == "\r\n\r\n" &&
           request.find("request=") != std::string_view::npos;
}

TEST(NetCli, UploadNeedsAnAccount) {
    TempFolder folder;
    // No one listens on this port, so status 2 rather than 1 shows that the missing account is
    // reported instead of a connection failure.
    writeSetup(folder, "127.0.0.1:" + std::to_string(unusedPort()), "");
    CliRun run = runCli(folder, "upload r.krvreplay");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Enter your login"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    // Without Settings.ini at all: no account, and no Settings.ini is created.
    TempFolder empty;
    run = runCli(empty, "upload r.krvreplay");
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(std::filesystem::exists(empty.file("Settings.ini")));
}

TEST(NetCli, UploadPrintsTheReplyAndTheCard) {
    TempFolder folder;
    {
        // The reply escapes its slashes; standard output must show the body with them unescaped,
        // then the detailCard link on a line of its own.
        LocalServer server({requestSent,
                            {{"HTTP/1.1 200 OK\r\n\r\n"
                              R"({"status":"ok","detailCard":"http:\/\/rv.example\/b\/7"})"}}});
        writeSetup(folder, server.hostText(), "secret");
        const CliRun run = runCli(folder, "upload r.krvreplay");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "{\"status\":\"ok\",\"detailCard\":\"http://rv.example/b/7\"}\n"
                           "http://rv.example/b/7\n");
        // The Host header must carry the configured host text, port included.
        EXPECT_NE(server.request().find("Host: " + server.hostText() + "\r\n"), std::string::npos);
    }
    {
        LocalServer server({requestSent, {{"HTTP/1.1 200 OK\r\n\r\n{\"status\":\"error\"}\r\n"}}});
        writeSetup(folder, server.hostText(), "secret");
        const CliRun run = runCli(folder, "upload r.krvreplay");
        EXPECT_EQ(run.status, 1);
        // The body's trailing CR reaches standard output as the two characters backslash and r.
        EXPECT_EQ(run.out, "{\"status\":\"error\"}\\r\n");
        // The language value's leading space is not kept, so the file name and the message run
        // together.
        EXPECT_NE(run.err.find("r.krvreplaywas refused"), std::string::npos) << run.err;
    }
    // Only the host changes; the folder and the replay stay from the blocks above.
    writeSetup(folder, "127.0.0.1:" + std::to_string(unusedPort()), "secret");
    const CliRun run = runCli(folder, "upload r.krvreplay");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Cannot reach the service:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("r.krvreplay"), std::string::npos) << run.err;
}

TEST(NetCli, UploadSaysWhyItFailed) {
    TempFolder folder;
    const struct {
        std::vector<LocalServer::Segment> reply;
        bool reset;
        const char* message;
    } answers[] = {
        {{}, true, "Answer unreadable:r.krvreplay (Connection reset by peer)"},
        {{{"HTTP/1.1 500 Internal Server Error\r\n\r\nInternal error"}},
         false,
         "Answer unreadable:r.krvreplay"},
    };
    for (const auto& c : answers) {
        // The fourth member makes the server reset the connection instead of answering, which the
        // first case expects as "Connection reset by peer".
        LocalServer server({requestSent, c.reply, false, c.reset});
        writeSetup(folder, server.hostText(), "secret");
        const CliRun run = runCli(folder, "upload r.krvreplay");
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Files that are no replay are refused before anything is connected.
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    writeSetup(folder, "127.0.0.1:" + std::to_string(unusedPort()), "secret");
    // A FIFO and /dev/zero both end with "Cannot read" followed directly by the file name, the
    // trailing space of the language value being dropped.
    for (const char* file : {"pipe", "/dev/zero"}) {
        const CliRun run = runCli(folder, std::string("upload ") + file);
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_NE(run.err.find(std::string("Cannot read") + file), std::string::npos) << run.err;
    }
}

TEST(NetCli, CheckVersionReportsStateAndMessage) {
    TempFolder folder;
    {
        LocalServer server(
            {headersArrived,
             {{httpReply("200 OK", R"({"lastversion":11,"EngMsj":"Get it^now"})")}}});
        writeSetup(folder, server.hostText(), "secret");
        const CliRun run = runCli(folder, "check-version");
        EXPECT_EQ(run.status, 0);
        // The state word comes first; the caret in EngMsj is printed as the literal text \r\n.
        EXPECT_EQ(run.out, "newer\nGet it\\r\\nnow\n");
    }
    {
        LocalServer server({headersArrived, {{httpReply("404 Not Found", "<html></html>")}}});
        writeSetup(folder, server.hostText(), "secret");
        // A non-200 reply gives the state invalid and an empty message line.
        EXPECT_EQ(runCli(folder, "check-version").out, "invalid\n\n");
    }
    writeSetup(folder, "127.0.0.1:" + std::to_string(unusedPort()), "secret");
    // An unreachable host gives the state unreachable and the language table's no-connection text.
    EXPECT_EQ(runCli(folder, "check-version").out, "unreachable\nNo connection\n");
}

} // namespace
