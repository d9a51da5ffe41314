#include "foundation/object/FInitializer.h"
#include "network/NWebServer.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/net/NetSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace lumetra {
namespace {

class WebServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        std::filesystem::create_directories(root / "sub dir");
        std::ofstream(root / "song.mp3") << "ID3mp3";
        std::ofstream(root / "logo.gif") << "GIF89a....";
        std::ofstream(root / "notes.txt") << "plain";
        std::ofstream(root / "a<b>&.txt") << "odd";
        std::ofstream(outside / "secret.txt") << "secret";
        std::filesystem::create_symlink(outside / "secret.txt", root / "link.txt");
        server = new NWebServer(root.path().c_str());
    }
    void TearDown() override { server->release(); }

    NHttpReply reply(const char* path)
    {
        NHttpReply out;
        EXPECT_TRUE(server->buildReply(CmStr("GET"), CmStr(path), out));
        return out;
    }
    std::string body(NHttpReply& r)
    {
        std::string text(size_t(r.size), '\0');
        if (r.stream)
            text.resize(size_t(std::max<int64_t>(0, r.stream->read(text.data(), r.size))));
        server->finishReply(r);
        return text;
    }

    testing::TempFolder root;
    testing::TempFolder outside;
    NWebServer* server = nullptr;
};

const char* const kBad = "HTTP/1.1 400 Bad Request\n\n";

TEST_F(WebServer, AFolderGivesAnEscapedListingWithoutAStream)
{
    NHttpReply r = reply("/");
    EXPECT_EQ(r.stream, nullptr);
    EXPECT_EQ(r.size, 0);
    const std::string page = r.header.text();
    EXPECT_EQ(page.rfind("HTTP/1.1 200 here we go\nDate: today as always\nServer: Sorvane\nConnection: close\n"
                         "Content-Type: text/html; charset=iso-8859-1\n\n<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 "
                         "Final//EN\">\n<HTML><HEAD><TITLE>Index of /</TITLE>\n</HEAD><BODY><H1>Index of/</H1>\n<PRE>",
                         0),
              0u)
        << page;
    EXPECT_NE(page.find("<IMG SRC=\"/icons/folder.gif\" ALT=\"[DIR]\"> <A HREF=\"/sub%20dir\">sub dir/</A>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<IMG SRC=\"/icons/unknown.gif\" ALT=\"[   ]\"> <A HREF=\"/notes.txt\">notes.txt</A>\n"),
              std::string::npos);
    // Names cannot carry markup into the page.
    EXPECT_NE(page.find("<A HREF=\"/a%3cb%3e&amp;.txt\">a&lt;b&gt;&amp;.txt</A>"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 25), "</PRE><HR></BODY></HTML>\n");
    EXPECT_EQ(page.find('\r'), std::string::npos);

    NHttpReply sub = reply("/sub dir");
    EXPECT_NE(std::string(sub.header.text()).find("<TITLE>Index of /sub dir</TITLE>"), std::string::npos);
    NHttpReply markup = reply("/<script>");
    EXPECT_STREQ(markup.header.text(), kBad);
}

TEST_F(WebServer, FilesGetTheHeaderOfTheirKind)
{
    NHttpReply mp3 = reply("/song.mp3");
    EXPECT_STREQ(mp3.header.text(), "ICY 200 OK\nicy-notice1:<BR>This stream requires Winamp<BR>\n"
                                    "icy-genre:mixed, hardcore, hip hop, rock, punk, noise, electronic\n"
                                    "icy-name:ririzuv-a-zed\nicy-pub:1\nicy-br:128\n\n");
    EXPECT_STREQ(mp3.streamKind.text(), "FFileStream");
    EXPECT_STREQ(mp3.transferKind.text(), "block/char");
    EXPECT_EQ(body(mp3), "ID3mp3");

    NHttpReply gif = reply("/logo.gif");
    EXPECT_STREQ(gif.header.text(), "HTTP/1.1 200 OK\nDate: today as always\nServer: Sorvane\nAccept-Ranges: bytes\n"
                                    "Content-Length: 10\nKeep-Alive: timeout=15, max=100\nConnection: Keep-Alive\n"
                                    "Content-Type: image/gif\n\n");
    EXPECT_EQ(body(gif), "GIF89a....");

    NHttpReply txt = reply("/notes.txt");
    EXPECT_STREQ(txt.header.text(), "HTTP/1.1 200 here we go\nDate: today as always\nServer: Sorvane\n"
                                    "Connection: close\nContent-Type: text/html; charset=iso-8859-1\n\n");
    EXPECT_EQ(body(txt), "plain");
}

TEST_F(WebServer, PathsOutsideTheRootAndMissingFilesAreRefused)
{
    for (const char* path : {"/missing.txt", "/../x", "/..", "/sub dir/../notes.txt", "/link.txt"}) {
        NHttpReply r = reply(path);
        EXPECT_STREQ(r.header.text(), kBad) << path;
        EXPECT_EQ(r.stream, nullptr) << path;
        EXPECT_EQ(r.size, 0) << path;
    }
    // ".." inside a name is no segment.
    std::ofstream(root / "a..b") << "dots";
    NHttpReply dots = reply("/a..b");
    EXPECT_EQ(body(dots), "dots");

    auto* none = new NWebServer();
    NHttpReply r;
    EXPECT_TRUE(none->buildReply(CmStr("GET"), CmStr("/"), r));
    EXPECT_STREQ(r.header.text(), kBad);
    none->release();
}

TEST_F(WebServer, ServesRequestsOnTheLoopbackAddress)
{
    auto* socket = new NServer(0, 6, 0);
    ASSERT_TRUE(socket->listen());
    ASSERT_NE(socket->getPort(), 0);
    std::thread serving([&] { EXPECT_TRUE(server->serve(*socket, 2)); });
    const auto fetch = [&](const std::string& request) {
        auto* client = new NStream();
        EXPECT_TRUE(client->connect("127.0.0.1", socket->getPort(), 6));
        client->write(request.data(), int64_t(request.size()));
        std::string answer;
        char buffer[512];
        for (int64_t n; (n = client->read(buffer, sizeof buffer)) > 0;)
            answer.append(buffer, size_t(n));
        client->release();
        return answer;
    };
    EXPECT_EQ(fetch("GET /notes%2etxt?x=1 HTTP/1.0\r\nHost: h\r\n\r\n"),
              "HTTP/1.1 200 here we go\nDate: today as always\nServer: Sorvane\nConnection: close\n"
              "Content-Type: text/html; charset=iso-8859-1\n\nplain");
    // An escaped ".." is decoded before the check.
    EXPECT_EQ(fetch("GET /%2e%2e/x HTTP/1.0\r\n\r\n"), kBad);
    serving.join();
    socket->close();
    EXPECT_EQ(socket->getState(), NServer::kClosed);
    EXPECT_EQ(socket->accept(10), nullptr);
    socket->release();
}

// The connection table is the process's: a server made while another holds it keeps the
// first one's limit, and a connection of one server holds a slot the other must wait for.
TEST_F(WebServer, TheServersOfTheProcessShareOneConnectionLimit)
{
    server->release();
    server = nullptr;
    auto* first = new NWebServer(root.path().c_str(), 1);
    auto* second = new NWebServer(root.path().c_str(), 3);
    EXPECT_EQ(first->getMaxConnections(), 1);
    EXPECT_EQ(second->getMaxConnections(), 1);

    auto* socketA = new NServer(0, 6, 0);
    auto* socketB = new NServer(0, 6, 0);
    ASSERT_TRUE(socketA->listen());
    ASSERT_TRUE(socketB->listen());
    std::thread servingA([&] { EXPECT_TRUE(first->serve(*socketA, 1)); });
    std::thread servingB([&] { EXPECT_TRUE(second->serve(*socketB, 1)); });
    const std::string request = "GET /notes.txt HTTP/1.0\r\n\r\n";
    const auto answerOf = [](NStream& client) {
        std::string answer;
        char buffer[512];
        for (int64_t n; (n = client.read(buffer, sizeof buffer)) > 0;)
            answer.append(buffer, size_t(n));
        return answer;
    };

    // A silent client of the first server holds the one slot.
    auto* silent = new NStream();
    ASSERT_TRUE(silent->connect("127.0.0.1", socketA->getPort(), 6));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (NHttpServer::getServingCount() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(NHttpServer::getServingCount(), 1);
    auto* waiting = new NStream();
    ASSERT_TRUE(waiting->connect("127.0.0.1", socketB->getPort(), 6));
    waiting->write(request.data(), int64_t(request.size()));
    EXPECT_EQ(net::waitReady(waiting->getSocket()->getDescriptor(), net::WaitMode::readable, 300), 0)
        << "the second server served past the process's limit";
    EXPECT_EQ(NHttpServer::getServingCount(), 1);

    // Once the first connection is served, the second server takes the slot.
    silent->write(request.data(), int64_t(request.size()));
    EXPECT_NE(answerOf(*silent).find("plain"), std::string::npos);
    EXPECT_NE(answerOf(*waiting).find("plain"), std::string::npos);
    servingA.join();
    servingB.join();
    EXPECT_EQ(NHttpServer::getServingCount(), 0);
    for (CmObject* object : std::initializer_list<CmObject*>{silent, waiting, socketA, socketB, first, second})
        object->release();

    // With every server gone the next one makes a table with its own limit.
    server = new NWebServer(root.path().c_str(), 2);
    EXPECT_EQ(server->getMaxConnections(), 2);
}

} // namespace
} // namespace lumetra
