/*
 * Checks the network stream, its socket and the broadcast stream. Line and count reading run over
 * a socket pair whose far end has already sent its bytes and closed, so the end of the data is
 * certain and nothing blocks. Connecting and aborting use a scripted TCP server on the loopback
 * address. The network-ready flag is shared by all streams, so it is set back after each test.
 */
#include "foundation/object/FInitializer.h"
#include "network/NStream.h"
#include "network/tests/SentBytes.h"
#include "network/tests/TestServer.h"
#include "platform/net/NetSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lumetra {
namespace {

class NetStream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void TearDown() override { NStream::setNetworkReady(true); }
};

// Null when the pair could not be made or filled; otherwise the caller releases the stream.
NStream* streamOver(const std::string& bytes) { return testing::streamOfSentBytes(bytes.data(), bytes.size()); }

TEST_F(NetStream, ReadTextLineRemovesTheTerminator)
{
    // A length of 0 is an empty line and -1 is the end of the data, so a reader of headers can
    // tell the two apart. Strings with a zero byte are built with an explicit size, or they would
    // be cut there.
    struct Case {
        std::string bytes;
        std::vector<std::pair<int32_t, std::string>> lines; // length and text of each call
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", {{15, "HTTP/1.0 200 OK"}, {0, ""}, {-1, ""}}},
        {"abc", {{3, "abc"}, {-1, ""}}},
        {"a\nb\r\n", {{1, "a"}, {1, "b"}, {-1, ""}}},
        // A lone CR stays; a zero byte ends the line and is not part of it.
        {"a\rb\n", {{3, "a\rb"}}},
        {std::string("ab\0cd\n", 6), {{2, "ab"}, {2, "cd"}}},
        {std::string("\0", 1), {{0, ""}, {-1, ""}}},
        {"", {{-1, ""}}},
    };
    for (const Case& c : cases) {
        NStream* stream = streamOver(c.bytes);
        ASSERT_NE(stream, nullptr);
        for (const auto& [length, text] : c.lines) {
            // The old text shows that a call clears the line even when it returns -1.
            CmStr line("old");
            EXPECT_EQ(stream->readTextLine(line), length) << ::testing::PrintToString(c.bytes);
            EXPECT_STREQ(line.text(), text.c_str());
        }
        stream->release();
    }
}

TEST_F(NetStream, ALongLineIsCutAtTheLimit)
{
    // With kMaxLineLength - 1 characters the line feed is still read, so the next call finds the
    // end, -1. With exactly kMaxLineLength the feed is left over and reads as an empty line, 0.
    // One more character leaves that character as a line of length 1.
    for (const int32_t size : {NStream::kMaxLineLength - 1, NStream::kMaxLineLength, NStream::kMaxLineLength + 1}) {
        NStream* stream = streamOver(std::string(size_t(size), 'x') + "\n");
        CmStr line;
        EXPECT_EQ(stream->readTextLine(line), std::min(size, NStream::kMaxLineLength)) << size;
        // Past the limit the rest comes as the next line.
        const int32_t rest = size > NStream::kMaxLineLength ? size - NStream::kMaxLineLength : 0;
        EXPECT_EQ(stream->readTextLine(line), size >= NStream::kMaxLineLength ? rest : -1) << size;
        stream->release();
    }
}

TEST_F(NetStream, ReadsLoopUntilTheCountOrTheEnd)
{
    NStream* stream = streamOver("0123456789");
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, 4), 4);
    // Six bytes are left of the ten, and the closed far end stops the loop short of 16. The buffer
    // began as zeros, so the text is still terminated.
    EXPECT_EQ(stream->read(buffer, 16), 6);
    EXPECT_STREQ(buffer, "456789");
    // At the end a counted read gives 0, whereas readTextLine() gives -1.
    EXPECT_EQ(stream->read(buffer, 16), 0);
    EXPECT_EQ(stream->write(buffer, 0), 0);
    // A socket has no position: seek and tell both answer 0.
    EXPECT_EQ(stream->seek(5, 0), 0);
    EXPECT_EQ(stream->tell(), 0);
    stream->release();
}

TEST_F(NetStream, ConnectsToADottedAddressAndRecordsTheLocalEnd)
{
    testing::TestServer server({{"pong"}});
    auto* stream = new NStream();
    ASSERT_TRUE(stream->connect("127.0.0.1", server.port(), 6)) << stream->getErrorText();
    EXPECT_NE(stream->getLocalPort(), 0);
    EXPECT_STREQ(stream->getLocalAddress().text(), "127.0.0.1");
    const char request[] = "ping\r\n\r\n";
    // The 8 bytes leave out the literal's closing zero. The empty line at the end is what makes
    // the server reply.
    EXPECT_EQ(stream->write(request, 8), 8);
    char reply[8] = {};
    // Eight bytes are asked for, but the server closes after four, and that ends the read.
    EXPECT_EQ(stream->read(reply, 8), 4);
    EXPECT_STREQ(reply, "pong");
    EXPECT_TRUE(stream->disconnect());
    stream->release();
    ASSERT_TRUE(server.waitForDone());
    EXPECT_EQ(server.requests().at(0), "ping\r\n\r\n");
}

TEST_F(NetStream, ConnectFailures)
{
    auto* stream = new NStream();
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network the test runs in.
    EXPECT_FALSE(stream->connect("name.that.does.not.resolve.invalid", 80, 6));
    EXPECT_NE(std::string(stream->getErrorText()).find("does not resolve"), std::string::npos);
    EXPECT_EQ(stream->getSocket(), nullptr);

    // Before the start-up hook every operation fails at once.
    NStream::setNetworkReady(false);
    // A live server rules out a refused connection: only the flag can make this connect fail.
    testing::TestServer server({{""}});
    EXPECT_FALSE(stream->connect("127.0.0.1", server.port(), 6));
    CmStr line;
    EXPECT_EQ(stream->readTextLine(line), -1);
    NStream::setNetworkReady(true);
    stream->release();
}

TEST_F(NetStream, AbortEndsABlockedReadOnce)
{
    // The server holds the connection without replying, so the read can end only by the abort or
    // by a time limit.
    testing::TestServer server({{"never read", false, true}});
    auto* stream = new NStream();
    ASSERT_TRUE(stream->connect("127.0.0.1", server.port(), 6));
    ASSERT_EQ(stream->write("x\r\n\r\n", 5), 5);
    // -2 is no result of a read, so it would show that the reader never stored one.
    std::atomic<int32_t> result{-2};
    std::thread reader([&] {
        CmStr line;
        result = stream->readTextLine(line);
    });
    // This proves the connection, not that the read has begun; the abort must give -1 whichever
    // comes first.
    ASSERT_TRUE(server.waitForAccepted(1));
    stream->abort();
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_TRUE(stream->isAborted());
    stream->abort();
    // The socket is shut down, not closed: its owner closes it.
    ASSERT_NE(stream->getSocket(), nullptr);
    EXPECT_FALSE(stream->getSocket()->isClosed());
    stream->disconnect();
    // Disconnecting closes the socket but keeps the object, so its state can still be asked.
    EXPECT_TRUE(stream->getSocket()->isClosed());
    stream->release();
    server.release();
}

TEST_F(NetStream, SocketCodesAndClosing)
{
    auto* socket = new NSocket();
    EXPECT_FALSE(socket->isValid());
    EXPECT_EQ(socket->setNonBlocking(true), -1);
    // The port starts at 1 to show that a failed call sets it to 0.
    uint32_t address = 1;
    uint16_t port = 1;
    EXPECT_EQ(socket->getLocalAddress(address, port), kSocketAddressFailed);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(socket->create(-1, SOCK_STREAM, 0), kSocketCreateFailed);
    // The failed create leaves the object usable for another try.
    ASSERT_EQ(socket->create(AF_INET, SOCK_STREAM, 6), 0);
    EXPECT_TRUE(socket->isValid());
    EXPECT_EQ(socket->setNonBlocking(true), 0);
    socket->close();
    EXPECT_TRUE(socket->isClosed());
    EXPECT_FALSE(socket->isValid());
    EXPECT_FALSE(socket->waitReady(0));
    socket->markClosed();
    socket->release();
}

TEST_F(NetStream, BroadcastModesRefuseTheOtherDirection)
{
    auto* sending = new NBroadcastStream();
    ASSERT_TRUE(sending->open(0, NBroadcastStream::kSending));
    char buffer[4] = {};
    // The wrong direction gives 0 bytes rather than an error code, for read, line read and write
    // alike.
    EXPECT_EQ(sending->read(buffer, 4), 0);
    EXPECT_FALSE(sending->connect("127.0.0.1", 1, 6));
    EXPECT_TRUE(sending->disconnect());
    CmStr line;
    EXPECT_EQ(sending->readTextLine(line, 10), 0);
    sending->release();

    auto* receiving = new NBroadcastStream();
    ASSERT_TRUE(receiving->open(0, NBroadcastStream::kReceiving));
    EXPECT_EQ(receiving->write("x", 1), 0);
    receiving->release();
}

} // namespace
} // namespace lumetra
