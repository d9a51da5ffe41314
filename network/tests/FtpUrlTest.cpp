// "ftp" URLs through FUrl: the file a URL names arrives whole through the handler's stream,
// a folder URL gives the listing, and each failure says why.
#include "foundation/object/FInitializer.h"
#include "network/FUrlFtpHandler.h"
#include "network/tests/FtpTestServer.h"
#include "persistence/files/FUrl.h"
#include "persistence/streams/FStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace {

// The whole body of an opened handler.
std::string bodyOf(FUrlHandler& handler)
{
    // Call it only after a successful open, as a handler that failed has a null stream. A read
    // that gives 0 or less ends the loop.
    std::string body;
    std::vector<char> buffer(4096);
    for (int64_t n; (n = handler.getStream()->read(buffer.data(), int64_t(buffer.size()))) > 0;)
        body.append(buffer.data(), size_t(n));
    return body;
}

class FtpUrl : public ::testing::Test {
protected:
    // The start-up hooks register the protocols' handlers.
    FtpUrl()
    {
        // The fixture is built anew for each test, but the static runs the hooks once per process;
        // later tests check the stored result.
        static const bool started = FInitializer::runAll();
        EXPECT_TRUE(started);
    }
    // The authority is the user part with its "@", such as "alice:secret@", or empty for an
    // anonymous login. The path must begin with "/".
    std::string url(const std::string& authority, const std::string& path) const
    {
        return "ftp://" + authority + "127.0.0.1:" + std::to_string(server.port()) + path;
    }
    // A new server for each test, so neither files nor recorded commands carry over.
    testing::FtpTestServer server;
};

TEST_F(FtpUrl, TheNamedFileArrivesWholeAndEachFailureSaysWhy)
{
    // More than one buffer, with line ends and zero bytes that must pass unchanged.
    std::string song(150000, '\0');
    // The pattern repeats every six bytes. A conversion of line ends or a stop at the zero byte
    // would change the length or the content. 150000 bytes need at least 37 reads of 4096.
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = char("ab\r\n\0z"[i % 6]);
    server.folders.insert("/songs");
    server.files["/songs/demo.lpr"] = song;
    // The server knows the name with its blank, so the URL with "%20" finds it only if the handler
    // decodes the name before sending it.
    server.files["/songs/my song.lpr"] = "spaced";
    server.files["/top.txt"] = "top";
    struct Case {
        const char* what;
        std::string url;
        bool opens;
        std::string body;  // when it opens
        const char* error; // when it does not
        const char* user;  // the USER line the server got
    };
    // The error texts are the handler's own: the server says "530 Login incorrect." and "550 No
    // such file.", which the handler must turn into the wording given here.
    const Case cases[] = {
        {"a user and password", url("alice:secret@", "/songs/demo.lpr"), true, song, "", "USER alice"},
        {"anonymous", url("", "/top.txt"), true, "top", "", "USER anonymous"},
        {"an escaped name", url("", "/songs/my%20song.lpr"), true, "spaced", "", "USER anonymous"},
        {"a wrong password", url("alice:wrong@", "/top.txt"), false, "",
         "The FTP server answers \"Login incorrect !\".", "USER alice"},
        {"a missing file", url("", "/songs/none.lpr"), false, "", "The FTP server answers \"File not found !\".",
         "USER anonymous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one server whose list of commands keeps growing, so the count taken here
        // is the index of this case's first command.
        const size_t before = server.commands().size();
        FUrl parsed(c.url.c_str());
        ASSERT_TRUE(parsed.findHandler());
        FUrlHandler& handler = *parsed.getHandler();
        EXPECT_TRUE(handler.isA("FUrlFtpHandler"));
        ASSERT_EQ(handler.open(), c.opens);
        if (c.opens) {
            EXPECT_EQ(handler.getSize(), int64_t(c.body.size()));
            // Compared inside EXPECT_TRUE, so a mismatch does not print 150000 bytes.
            EXPECT_TRUE(bodyOf(handler) == c.body);
            EXPECT_STREQ(handler.getErrorText(), "");
        } else {
            EXPECT_EQ(handler.getStream(), nullptr);
            EXPECT_EQ(handler.getSize(), -1);
            EXPECT_STREQ(handler.getErrorText(), c.error);
        }
        // close() gives true after a failed open as well, and the stream is gone in both cases.
        EXPECT_TRUE(handler.close());
        EXPECT_EQ(handler.getStream(), nullptr);
        const std::vector<std::string> commands = server.commands();
        ASSERT_GT(commands.size(), before);
        EXPECT_EQ(commands[before], c.user);
    }
}

TEST_F(FtpUrl, AFolderUrlGivesItsListingAndAClosedPortNoConnection)
{
    server.folders.insert("/songs");
    server.files["/songs/demo.lpr"] = "12345";
    FUrl folder(url("", "/songs/").c_str());
    ASSERT_TRUE(folder.findHandler());
    ASSERT_TRUE(folder.getHandler()->open()) << folder.getHandler()->getErrorText();
    // The 5 is the size of "12345". The line must arrive just as the server wrote it, with its CR
    // LF.
    EXPECT_NE(bodyOf(*folder.getHandler()).find(" 5 Jan 01 00:00 demo.lpr\r\n"), std::string::npos);
    folder.getHandler()->close();

    uint16_t closedPort = 0;
    // Opening a listener on a port the system chose and closing it at once gives a port number on
    // which nothing listens.
    net::closeSocket(net::listenLoopback(0, 1, &closedPort));
    FUrl nobody(("ftp://127.0.0.1:" + std::to_string(closedPort) + "/a").c_str());
    ASSERT_TRUE(nobody.findHandler());
    EXPECT_FALSE(nobody.getHandler()->open());
    EXPECT_STREQ(nobody.getHandler()->getErrorText(), "No connection to the FTP server could be made.");
}

} // namespace
} // namespace lumetra
