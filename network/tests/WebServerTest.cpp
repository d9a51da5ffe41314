#include "foundation/object/FInitializer.h"
#include "network/NWebServer.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace lumetra
