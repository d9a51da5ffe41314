/*
 * Checks NFTP at three levels: as a plain record with status texts and counted stream references,
 * as a client in dialogue with a test server on the loopback address, and as a reader of raw reply
 * bytes with no server behind them. The dialogue tests compare both sides, the record's result and
 * status text against the commands and files the server has noted. A dialogue starts with connect,
 * which also logs in, and the record's release comes last.
 */
#include "foundation/object/FInitializer.h"
#include "network/NFTP.h"
#include "network/NStream.h"
#include "network/tests/FtpTestServer.h"
#include "network/tests/SentBytes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

TEST(FtpRecord, StatusTextsInOrder)
{
    // Status numbers start at 1 while this array starts at 0, so status i is expected[i - 1]:
    // status 4 is "Connected".
    const char* const expected[] = {
        "Resolving host ...", "Try to login ...", "Log out ...", "Connected", "Login incorrect !", "Need Account.",
        "Connection failed !", "Aborting ...", "Downloading ...", "Uploading ...", "Get Directory Listing ...",
        "Change Directory ...", "Error !", "File not found !", "Permission denied.", "Can not create Directory.",
        "Can not delete Directory.", "Can not delete File.",
    };
    // Must hold before the loop, which takes its bound from kStatusCount and would read past the
    // array if that were larger.
    ASSERT_EQ(int32_t(std::size(expected)), NFTP::kStatusCount);
    for (int32_t i = 1; i <= NFTP::kStatusCount; ++i)
        EXPECT_STREQ(NFTP::statusText(i), expected[i - 1]) << i;
    // Numbers just outside 1 .. kStatusCount give an empty text, not null.
    EXPECT_STREQ(NFTP::statusText(0), "");
    EXPECT_STREQ(NFTP::statusText(NFTP::kStatusCount + 1), "");
    EXPECT_STREQ(NFTP::statusText(NFTP::kCannotDeleteFile), "Can not delete File.");
}

TEST(FtpRecord, AClonesReferencesAreItsOwn)
{
    // Runs once with the record taking over a control stream reference and once with the reference
    // staying with the test.
    for (const bool owns : {true, false}) {
        auto* control = new NStream();
        auto* data = new NStream();
        control->retain(); // the test's own
        data->retain();
        auto* record = new NFTP();
        record->texts[2] = "host";
        record->values[1] = 7;
        record->port = 21;
        record->words[1] = 0xABCD;
        record->setControlStream(control, owns);
        record->setDataStream(data);
        auto* copy = static_cast<NFTP*>(record->clone());
        EXPECT_STREQ(copy->texts[2].text(), "host");
        // The texts are equal but lie in separate blocks, so a change to one record's text can't
        // show in the other.
        EXPECT_NE(copy->texts[2].block(), record->texts[2].block());
        EXPECT_EQ(copy->values[1], 7);
        EXPECT_EQ(copy->port, 21);
        EXPECT_EQ(copy->words[1], 0xABCDu);
        EXPECT_EQ(copy->getControlStream(), control);
        EXPECT_EQ(copy->getDataStream(), data);
        // Both records go; the streams live on with the test's references alone.
        record->release();
        copy->release();
        // The count starts at 1 and the test's retain makes it 2. With owns true the record takes
        // over one and gives it up on release, leaving 1; with owns false both stay with the test,
        // leaving 2. The clone must change neither sum. The data stream is always taken over, so
        // it ends at 1.
        EXPECT_EQ(control->getRetainCount(), owns ? 1 : 2) << owns;
        EXPECT_EQ(data->getRetainCount(), 1);
        control->release();
        if (!owns)
            control->release();
        data->release();
    }
    auto* command = new NFTPCmdString("RETR a");
    auto* copy = static_cast<NFTPCmdString*>(command->clone());
    EXPECT_STREQ(copy->text(), "RETR a");
    command->release();
    copy->release();
}

class FtpDialogue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static keeps the initializers to one run per process, even if the suite is set up
        // again.
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    // Gives a record the caller must release. A failed login is reported here but the record is
    // still returned, so the caller's later checks run and fail too.
    NFTP* loggedIn(const char* user = "alice")
    {
        auto* record = new NFTP("127.0.0.1", server.port(), user, "secret");
        EXPECT_TRUE(record->connect()) << record->status.text();
        return record;
    }
    static std::string bytesOf(FMemoryStream& stream)
    {
        return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
    }

    // The framework makes a new fixture for each test, so the commands, folders and files of one
    // test are not seen by the next.
    testing::FtpTestServer server;
};

// Each login the server asks for: a password, an account, or none; each failure says which.
TEST_F(FtpDialogue, TheLoginGivesWhatTheServerAsksFor)
{
    // Opening a listener and closing it at once gives a port number that nothing listens on, for
    // the refused connection at the end.
    uint16_t closedPort = 0;
    net::closeSocket(net::listenLoopback(0, 1, &closedPort));
    struct Case {
        const char* user;
        const char* password;
        const char* account;
        bool connected;
        const char* status;
        std::vector<std::string> commands;
    };
    // An empty user logs in as "anonymous" and needs no password. For bob the password alone is
    // not enough: without an account no ACCT goes out and the status is "Need Account.", while a
    // wrong account is sent and ends as "Login incorrect !".
    const Case cases[] = {
        {"", "", "", true, "Connected", {"USER anonymous"}},
        {"alice", "secret", "", true, "Connected", {"USER alice", "PASS secret"}},
        {"alice", "wrong", "", false, "Login incorrect !", {"USER alice", "PASS wrong"}},
        {"bob", "secret", "acct", true, "Connected", {"USER bob", "PASS secret", "ACCT acct"}},
        {"bob", "secret", "", false, "Need Account.", {"USER bob", "PASS secret"}},
        {"bob", "secret", "other", false, "Login incorrect !", {"USER bob", "PASS secret", "ACCT other"}},
        // A line break in a text would start a command of its own: nothing is sent.
        {"alice\r\nDELE /x", "secret", "", false, "Login incorrect !", {}},
    };
    // The server's command list grows over all cases; this marks where the current case's commands
    // begin.
    size_t seen = 0;
    for (const Case& c : cases) {
        auto* record = new NFTP("127.0.0.1", server.port(), c.user, c.password, c.account);
        EXPECT_EQ(record->connect(), c.connected) << c.user;
        EXPECT_STREQ(record->status.text(), c.status) << c.user;
        EXPECT_EQ(record->flags[NFTP::kLoggedIn], c.connected);
        const std::vector<std::string> all = server.commands();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(seen), all.end()), c.commands) << c.user;
        record->logout();
        // Counted after logout, so that what logout sends is not taken for the next case's first
        // command.
        seen = server.commands().size();
        record->release();
    }
    auto* nobody = new NFTP("127.0.0.1", closedPort, "alice", "secret");
    EXPECT_FALSE(nobody->connect());
    EXPECT_EQ(nobody->getStatus(), NFTP::kConnectionFailed);
    EXPECT_STREQ(nobody->status.text(), "Connection failed !");
    EXPECT_FALSE(nobody->changeDirectory("/")) << "no connection";
    nobody->release();
}

// Folders made, changed into, listed and removed; a file uploaded, listed, downloaded
// whole and deleted; each refusal with its own status.
TEST_F(FtpDialogue, FilesAndFoldersGoBothWaysAndEachRefusalSaysWhy)
{
    server.folders.insert("/locked");
    NFTP* record = loggedIn();
    EXPECT_TRUE(record->makeDirectory("songs"));
    EXPECT_FALSE(record->makeDirectory("songs"));
    EXPECT_STREQ(record->status.text(), "Can not create Directory.");
    EXPECT_TRUE(record->changeDirectory("/songs"));
    EXPECT_STREQ(record->texts[NFTP::kDirectory].text(), "/songs");
    EXPECT_FALSE(record->changeDirectory("/missing"));
    EXPECT_STREQ(record->status.text(), "File not found !");

    // More than one buffer of bytes, with line ends and zero bytes that must pass unchanged.
    std::string song(150000, '\0');
    // Repeats six bytes, 25000 times in all. A transfer that converted line ends would change the
    // CR and LF, and one that treated the data as text would stop at the zero.
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = char("ab\r\n\0z"[i % 6]);
    auto* upload = new FMemoryStream();
    upload->write(song.data(), int64_t(song.size()));
    // Writing leaves the position at the end, and the upload reads from the current position; the
    // rewind before the second upload is there for the same reason.
    upload->rewind();
    EXPECT_TRUE(record->upload(*upload, "demo.lpr")) << record->status.text();
    EXPECT_EQ(record->values[NFTP::kBytesMoved], int32_t(song.size()));
    // The name was given without a folder, so the file lands in the one changed into above.
    // Comparing inside EXPECT_TRUE keeps a failure from printing all 150000 bytes.
    EXPECT_TRUE(server.files["/songs/demo.lpr"] == song);
    upload->rewind();
    EXPECT_FALSE(record->upload(*upload, "/locked/demo.lpr"));
    EXPECT_STREQ(record->status.text(), "Permission denied.");
    upload->release();

    auto* listing = new FMemoryStream();
    EXPECT_TRUE(record->listDirectory(*listing));
    EXPECT_NE(bytesOf(*listing).find(" 150000 Jan 01 00:00 demo.lpr\r\n"), std::string::npos) << bytesOf(*listing);
    listing->release();
    auto* download = new FMemoryStream();
    EXPECT_TRUE(record->download("demo.lpr", *download)) << record->status.text();
    EXPECT_TRUE(bytesOf(*download) == song);
    // A finished transfer puts the status back to "Connected", so "Downloading ..." does not
    // linger.
    EXPECT_STREQ(record->status.text(), "Connected");
    download->release();
    auto* missing = new FMemoryStream();
    EXPECT_FALSE(record->download("none.lpr", *missing));
    EXPECT_STREQ(record->status.text(), "File not found !");
    // A refused download must leave the target stream empty.
    EXPECT_EQ(missing->getSize(), 0);
    missing->release();

    EXPECT_TRUE(record->deleteFile("demo.lpr"));
    EXPECT_FALSE(record->deleteFile("demo.lpr"));
    EXPECT_STREQ(record->status.text(), "Can not delete File.");
    EXPECT_TRUE(record->removeDirectory("/songs"));
    EXPECT_FALSE(record->removeDirectory("/songs"));
    EXPECT_STREQ(record->status.text(), "Can not delete Directory.");
    // Binary mode is asked for once, before the first transfer that needs it.
    const std::vector<std::string> commands = server.commands();
    // Two uploads and two downloads ran on this connection, so the record has to remember that the
    // mode is already set.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "TYPE I"), 1);
    EXPECT_TRUE(record->logout());
    EXPECT_STREQ(record->status.text(), "Log out ...");
    EXPECT_EQ(server.commands().back(), "QUIT");
    // Logout also drops the control stream; the record itself stays valid until its release.
    EXPECT_EQ(record->getControlStream(), nullptr);
    record->release();
}

// A download the server holds is ended by an abort from another thread.
TEST_F(FtpDialogue, AnAbortEndsADownloadThatWaits)
{
    server.files["/held.lpr"] = "never sent";
    server.holdData = true;
    NFTP* record = loggedIn();
    auto* out = new FMemoryStream();
    // Starts as true, so the false checked below can only come from the download call. The other
    // thread writes it, and it is read only after the join.
    bool downloaded = true;
    std::thread downloading([&] { downloaded = record->download("held.lpr", *out); });
    ASSERT_TRUE(server.waitForHeldData());
    // Sent only once the server is holding the data connection, so the abort meets a transfer
    // under way and not one still to start.
    record->abort();
    downloading.join();
    // Let go only after the join: the download has to end through the abort, not because the
    // server gave way.
    server.letGo();
    EXPECT_FALSE(downloaded);
    EXPECT_EQ(record->getStatus(), NFTP::kAborting);
    EXPECT_STREQ(record->status.text(), "Aborting ...");
    out->release();
    record->release();
}

// Replies as any server may send them: one line, several lines, a line that is no reply,
// and the 227 line's numbers at and past their bounds.
TEST(FtpReplies, RepliesAndPassivePortsAreReadWithinTheirBounds)
{
    struct Case {
        std::string bytes;
        std::vector<int32_t> codes;
    };
    std::string longReply = "211-first\r\n";
    for (int32_t i = 0; i < NFTP::kMaxReplyLines - 2; ++i)
        longReply += " line\r\n";
    // A reply that opens with "220-" ends only at a line starting with "220 ". In the second case
    // the indented " 220 not yet" is therefore still inside the reply, and the following 200 is
    // read as a reply of its own. A code outside 100 .. 599, a line without a code and an empty
    // stream all give 0.
    const Case cases[] = {
        {"220 Ready.\r\n331 Password.\n", {220, 331}},
        {"220-one\r\n220-two\r\n 220 not yet\r\n220 done\r\n200 next\r\n", {220, 200}},
        {"hello\r\n", {0}},
        {"99 short\r\n", {0}},
        {"600 out of range\r\n", {0}},
        // The first line, 98 more and the last: 100 lines are read, 101 are not.
        {longReply + "211 end\r\n", {211}},
        {longReply + " one more\r\n211 end\r\n", {0}},
        {"", {0}},
    };
    for (const Case& c : cases) {
        NStream* stream = testing::streamOfSentBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_NE(stream, nullptr);
        auto* record = new NFTP();
        // The record takes over the stream's reference, so releasing the record is enough to free
        // both.
        record->setControlStream(stream, true);
        std::vector<int32_t> codes;
        // Reads one reply for each expected code, so a reader that took too many or too few lines
        // for the first reply gives a wrong second code.
        for (size_t i = 0; i < c.codes.size(); ++i)
            codes.push_back(record->readReply());
        EXPECT_EQ(codes, c.codes) << c.bytes.substr(0, 40);
        record->release();
    }
    // The port is the fifth number times 256 plus the sixth: 4 * 256 + 1 = 1025 and 255 * 256 +
    // 255 = 65535. A number above 255, a missing one or a letter gives 0, which stands for no
    // port. The parentheses are not required: "=127,0,0,1,0,21" gives 0 * 256 + 21 = 21.
    const struct {
        const char* line;
        uint16_t port;
    } ports[] = {
        {"227 Entering Passive Mode (127,0,0,1,4,1).", 1025},
        {"227 Entering Passive Mode (127,0,0,1,255,255).", 65535},
        {"227 Entering Passive Mode (127,0,0,1,256,0).", 0},
        {"227 Entering Passive Mode (127,0,0,1,0,256).", 0},
        {"227 Entering Passive Mode (127,0,0,1,4).", 0},
        {"227 =127,0,0,1,0,21", 21},
        {"227 (1,2,3,4,5,x)", 0},
        {"227", 0},
    };
    for (const auto& p : ports)
        EXPECT_EQ(NFTP::passivePort(CmStr(p.line)), p.port) << p.line;
}

} // namespace
} // namespace lumetra
