// fetch and web-serve of the built lumetra-cli, against servers of this test on 127.0.0.1.
#include "network/tests/FtpTestServer.h"
#include "network/tests/TestServer.h"
#include "project/cli/tests/CliFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

namespace lumetra::test {
namespace {

using lumetra::testing::TestServer;
using lumetra::testing::readFile;

// Adds nothing to CliFixture, which brings the folder and the cli call; the type gives the network
// tests a suite name of their own.
class CliNetwork : public CliFixture {};

TEST_F(CliNetwork, FetchCopiesTheResourceOrExitsFiveWithTheCause)
{
    // The length 5 is passed because the text holds a zero byte: built from the literal alone, the
    // string would end after "a". The temporary stream closes at the end of this statement, so the
    // bytes are on disk before fetch opens the file.
    std::ofstream(folder / "in.bin", std::ios::binary) << std::string("a\0b c", 5);
    const CliRun file = cli({"fetch", "file://" + (folder / "in.bin"), folder / "out.bin"});
    ASSERT_EQ(file.code, 0) << file.err;
    EXPECT_EQ(readFile(folder / "out.bin"), std::string("a\0b c", 5));
    EXPECT_EQ(file.out, "Fetched 5 bytes into " + (folder / "out.bin") + "\n");

    // Without a length only the server's orderly close ends the body; the scheme in capitals
    // and a 100 Continue before the reply.
    const std::string thousand(1000, 'x');
    // Replies are matched to requests by their order, not by path. The first three serve the
    // fetches of a, unsized and c just below, the other four serve the cases b, c, d and e in the
    // table. A fetch added or moved between them shifts what the later ones receive.
    TestServer server({{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody"},
                       {"HTTP/1.0 200 OK\r\n\r\n" + thousand},
                       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"},
                       {"HTTP/1.0 404 Not Found\r\n\r\nmissing page"},
                       {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
                       {"HTTP/1.0 200 OK\r\n\r\n" + thousand, false, false, true},
                       {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody and more"}});
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const CliRun http = cli({"fetch", base + "a", folder / "http.txt"});
    ASSERT_EQ(http.code, 0) << http.err;
    EXPECT_EQ(readFile(folder / "http.txt"), "body");
    const CliRun closed = cli({"fetch", base + "unsized", folder / "unsized.txt"});
    ASSERT_EQ(closed.code, 0) << closed.err;
    EXPECT_EQ(readFile(folder / "unsized.txt"), thousand);
    const CliRun capitals = cli({"fetch", "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/c#frag",
                                 folder / "continued.txt"});
    ASSERT_EQ(capitals.code, 0) << capitals.err;
    EXPECT_EQ(readFile(folder / "continued.txt"), "ok");

    // A failed transfer leaves what OUT held.
    std::ofstream(folder / "kept.txt") << "kept";
    // Code 2 stands for a URL that is refused as such, code 5 for a transfer that was tried and
    // failed. Ports 65536 and 65537 would wrap to 0 and 1 in 16 bits; the second would then look
    // like the port 1 case further down, which ends with 5 instead of 2, so a missing range check
    // shows up.
    struct Case {
        std::vector<std::string> line;
        int code;
        std::string message;
    } cases[] = {
        {{"fetch", base + "b", folder / "kept.txt"}, 5, "the server answers 404"},
        {{"fetch", base + "c", folder / "kept.txt"}, 5, "ended after 5 of 10 bytes"},
        // Broken off without a length: never a success, whatever came.
        {{"fetch", base + "d", folder / "kept.txt"}, 5, "broke off after 1000 bytes"},
        {{"fetch", base + "e", folder / "kept.txt"}, 5, "the server sent more than the 4 bytes it announced"},
        {{"fetch", "http://127.0.0.1:65536/x", folder / "kept.txt"}, 2, "its port is above 65535"},
        {{"fetch", "http://127.0.0.1:65537/x", folder / "kept.txt"}, 2, "its port is above 65535"},
        {{"fetch", "file://" + (folder / "none.txt"), folder / "kept.txt"}, 5, "none.txt\" cannot be opened"},
        {{"fetch", "http://127.0.0.1:1/x", folder / "kept.txt"}, 5, "the connection to 127.0.0.1:1 failed"},
        {{"fetch", "gopher://h/x", folder / "kept.txt"}, 2, "\"gopher\" cannot be fetched"},
        {{"fetch", "plain", folder / "kept.txt"}, 2, "is no URL"},
    };
    // The cases share one kept.txt that is written once before the loop, so its content is
    // compared after each run: a case that damages it is named by its own command line, though the
    // cases after it will then fail too.
    for (const Case& c : cases) {
        const CliRun run = cli(c.line);
        EXPECT_EQ(run.code, c.code) << joined(c.line) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readFile(folder / "kept.txt"), "kept") << joined(c.line);
    }
}

// An "ftp" URL: the file arrives whole, as the URL's user or anonymously; a refusal exits
// five with the server's words and leaves OUT as it was.
TEST_F(CliNetwork, FetchTakesAFileFromAnFtpServer)
{
    lumetra::testing::FtpTestServer server;
    // 70000 is above 65535: a size held in 16 bits would come out as 4464 and fail both the
    // content check and the byte count in the message.
    const std::string song(70000, 's');
    server.folders.insert("/songs");
    server.files["/songs/demo.lpr"] = song;
    server.files["/songs/a b.txt"] = "spaced";
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    const CliRun user = cli({"fetch", "ftp://alice:secret@" + host + "/songs/demo.lpr", folder / "demo.lpr"});
    ASSERT_EQ(user.code, 0) << user.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 70000
    // characters, as EXPECT_EQ would.
    EXPECT_TRUE(readFile(folder / "demo.lpr") == song);
    EXPECT_EQ(user.out, "Fetched 70000 bytes into " + (folder / "demo.lpr") + "\n");
    // The server holds this file under a name with a real space, so the fetch succeeds if %20 is
    // decoded before the path is sent.
    const CliRun anonymous = cli({"fetch", "FTP://" + host + "/songs/a%20b.txt", folder / "ab.txt"});
    ASSERT_EQ(anonymous.code, 0) << anonymous.err;
    EXPECT_EQ(readFile(folder / "ab.txt"), "spaced");

    std::ofstream(folder / "kept.txt") << "kept";
    // The first case is turned away at the login, the second gets past an anonymous login and
    // fails on the file, so both stages are seen to pass on the server's words.
    struct Case {
        std::string url;
        std::string message;
    } cases[] = {
        {"ftp://alice:wrong@" + host + "/songs/demo.lpr", "the FTP server answers \"Login incorrect !\""},
        {"ftp://" + host + "/songs/none.lpr", "the FTP server answers \"File not found !\""},
    };
    for (const Case& c : cases) {
        const CliRun run = cli({"fetch", c.url, folder / "kept.txt"});
        EXPECT_EQ(run.code, 5) << c.url << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(readFile(folder / "kept.txt"), "kept") << c.url;
    }
}

TEST_F(CliNetwork, AServedProjectFetchedAgainHasTheSameTracks)
{
    stepsInOneSession({{"new", folder / "Demo"},
                       {"add-track", folder / "Demo/Demo.lpr", "--kind", "Audio"},
                       {"add-track", folder / "Demo/Demo.lpr", "--kind", "MIDI"},
                       {"add-track", folder / "Demo/Demo.lpr", "--kind", "Marker"}});
    // A failed ASSERT inside a helper returns from the helper alone; this check ends the test too
    // when the project could not be built.
    ASSERT_FALSE(HasFailure());
    std::mutex lock;
    std::condition_variable found;
    std::string url;
    CliRun served;
    // cli returns once the child has ended, and the child ends after serving its two requests, so
    // it runs on a thread of its own while this one makes the fetches.
    std::thread server([&] {
        served = cli({"web-serve", folder / "Demo", "--requests", "2"},
                     [&](pid_t, const std::string& out) {
                         std::smatch match;
                         // The pattern asks for the slash and the word after the address, so a
                         // port whose digits have not all arrived yet is not taken; until then
                         // false is returned.
                         if (!std::regex_search(out, match, std::regex("at (http://127\\.0\\.0\\.1:[0-9]+/) for")))
                             return false;
                         std::lock_guard<std::mutex> hold(lock);
                         url = match[1];
                         found.notify_all();
                         return true;
                     },
                     nullptr, true);
        std::lock_guard<std::mutex> hold(lock);
        found.notify_all();
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        // The condition is tested before sleeping, so an address found before this point is not
        // missed. The limit keeps a server that prints nothing from hanging the test here.
        found.wait_for(hold, std::chrono::seconds(60), [&] { return !url.empty() || served.code >= 0; });
    }
    ASSERT_FALSE(url.empty()) << served.err;
    const CliRun listing = cli({"fetch", url, folder / "listing.html"});
    // The captured address ends in a slash, so the file name is appended directly.
    const CliRun fetched = cli({"fetch", url + "Demo.lpr", folder / "Fetched.lpr"});
    // The two fetches above use up the two requests allowed, which lets the server end by itself;
    // after the join its exit code can be compared.
    server.join();
    ASSERT_EQ(listing.code, 0) << listing.err;
    ASSERT_EQ(fetched.code, 0) << fetched.err;
    EXPECT_EQ(served.code, 0) << served.err;
    EXPECT_NE(readFile(folder / "listing.html").find("<A HREF=\"/Demo.lpr\">Demo.lpr</A>"), std::string::npos);
    EXPECT_EQ(readFile(folder / "Fetched.lpr"), readFile(folder / "Demo/Demo.lpr"));

    const CliRun original = cli({"info", folder / "Demo/Demo.lpr", "--json"});
    // Its new folder is not the one it was saved in: the alert is answered to go on.
    const CliRun copy = cli({"--answer", "1", "info", folder / "Fetched.lpr", "--json"});
    ASSERT_EQ(copy.code, 0) << copy.err;
    // Cuts the JSON from the "tracks" key to its end, leaving out what stands before it, where the
    // two projects may differ. Without that key find gives npos and substr throws
    // std::out_of_range, which fails the test.
    const auto tracks = [](const std::string& json) { return json.substr(json.find("\"tracks\"")); };
    EXPECT_EQ(tracks(copy.out), tracks(original.out));
    // Two outputs without tracks would also be equal, so one of the added kinds must be present.
    EXPECT_NE(copy.out.find("MIDI"), std::string::npos) << copy.out;
}

TEST_F(CliNetwork, WebServeChecksItsOperands)
{
    std::ofstream(folder / "file.txt") << "x";
    // An operand that is no folder gives 2, an option value out of range gives 1. The ports lie
    // just outside 0 to 65535 on either side.
    struct Case {
        std::vector<std::string> line;
        int code;
        std::string message;
    } cases[] = {
        {{"web-serve", folder / "missing"}, 2, "is not a folder"},
        {{"web-serve", folder / "file.txt"}, 2, "is not a folder"},
        {{"web-serve", folder.path(), "--port", "65536"}, 1, "--port takes a port number"},
        {{"web-serve", folder.path(), "--port", "-1"}, 1, "--port takes a port number"},
        {{"web-serve", folder.path(), "--requests", "0"}, 1, "--requests takes a number"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.line);
        EXPECT_EQ(run.code, c.code) << joined(c.line) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// Ctrl-C and SIGTERM end web-serve while it waits for a request, with the signal's code.
TEST_F(CliNetwork, WebServeEndsOnAnInterruptWhileItWaits)
{
    // The expected codes are 128 plus the signal's number: 128 + 15 = 143 for SIGTERM, 128 + 2 =
    // 130 for SIGINT.
    for (const auto& [signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        SCOPED_TRACE(signal);
        // Five requests are allowed and none is made, so the signal is what ends the run. The
        // capture is written as signal = signal because C++17 does not let a lambda capture a
        // structured binding by its plain name.
        const CliRun run = cli({"web-serve", folder.path(), "--requests", "5"},
                               [signal = signal](pid_t child, const std::string& out) {
                                   // The signal is held back until the child reports that it
                                   // serves; sent earlier, it could hit the start of the program
                                   // instead of the wait under test.
                                   if (out.find("Serving ") == std::string::npos)
                                       return false;
                                   ::kill(child, signal);
                                   return true;
                               },
                               nullptr, true);
        EXPECT_EQ(run.code, code) << run.err;
    }
}

TEST_F(CliNetwork, PeerHelloGreetsThePeer)
{
    TestServer peer({{"", true}});
    const std::string where = "127.0.0.1:" + std::to_string(peer.port());
    const CliRun run = cli({"peer-hello", where});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Greeted the peer at " + where + "\n");
    // The child may exit before the peer has finished recording, so its requests are read after
    // this wait.
    ASSERT_TRUE(peer.waitForDone());
    ASSERT_EQ(peer.requests().size(), 1u);
    // The receiver name with its zero counted, then the greeting's ID.
    EXPECT_EQ(peer.requests()[0].substr(0, 22), std::string("\0\0\0\x12kNetMessengerName\0", 22));

    uint16_t closed = 0;
    // Opens a listener just to learn a port number and closes it at once, so that nothing answers
    // there when peer-hello connects.
    net::closeSocket(net::listenLoopback(0, 1, &closed));
    const std::string nobody = "127.0.0.1:" + std::to_string(closed);
    const CliRun unreachable = cli({"peer-hello", nobody});
    EXPECT_EQ(unreachable.code, 5);
    EXPECT_NE(unreachable.err.find("the peer at " + nobody + " cannot be reached"), std::string::npos) << unreachable.err;
    // No port, port 0, a port one above the range and an empty host: malformed operands end with
    // 1, unlike the 5 of a well-formed address that does not answer.
    for (const char* bad : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:65536", ":80"}) {
        const CliRun refused = cli({"peer-hello", bad});
        EXPECT_EQ(refused.code, 1) << bad;
        EXPECT_NE(refused.err.find("peer-hello takes HOST:PORT"), std::string::npos) << refused.err;
    }
}

} // namespace
} // namespace lumetra::test
