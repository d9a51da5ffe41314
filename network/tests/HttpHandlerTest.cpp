/*
 * Drives FUrlHttpHandler through FUrl against scripted servers on the loopback address. A test
 * hands TestServer raw replies, which are used up in order, one for each request, then opens a URL
 * and checks the body, status, error text and the requests received. Redirects and challenges make
 * one open use several replies, so the length of a script also fixes how many requests are
 * expected. The proxy settings and the credentials prompt are shared by the whole process, and the
 * fixture therefore resets them around each test. Where the dialog is to be asked, open() runs on
 * a second thread while the test thread delivers messages.
 */
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"
#include "network/tests/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace {

using testing::TestServer;
using Reply = TestServer::Reply;

// The end of a request, with its empty line. A comparison that ends with it also shows that no
// further header line follows.
const char* const kAgent = "User-Agent: Brevant HTTP URL Handler\r\n\r\n";

// The file is given without its leading slash and may hold blanks or a fragment, which are left
// for the handler to deal with.
std::string local(uint16_t port, const std::string& file)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/" + file;
}

// Content-Length is taken from the text, so "hello" announces 5. Lines given in extra must each
// bring their own CR LF, as the empty line follows them directly.
std::string body(const std::string& text, const std::string& extra = "")
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n" + extra + "\r\n" + text;
}

// Needs a handler that opened, since the stream is null after a failure. The small buffer makes
// longer bodies take several reads.
std::string readAll(FUrlHandler& handler)
{
    std::string out;
    char buffer[256];
    for (int64_t n; (n = handler.getStream()->read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    return out;
}

// The answers the scripted dialog gives, in order; false entries cancel.
struct ScriptedDialog {
    struct Answer {
        bool confirmed;
        std::string name, password;
    };
    // The prompt is installed as a plain function pointer and can carry no object, so its script
    // and its record are statics that the tests reach through these functions.
    static std::vector<Answer>& answers()
    {
        static std::vector<Answer> list;
        return list;
    }
    static std::vector<std::string>& titles()
    {
        static std::vector<std::string> list;
        return list;
    }
    static bool prompt(const char* title, CmStr& name, CmStr& password)
    {
        // Recorded before the script is looked at, so titles() counts each time the dialog was
        // asked, even when no answer was left and it counts as cancelled.
        titles().push_back(title);
        if (answers().empty())
            return false;
        // A copy, because the erase on the next line would leave a reference to the front entry
        // dangling.
        const Answer answer = answers().front();
        answers().erase(answers().begin());
        name = answer.name.c_str();
        password = answer.password.c_str();
        return answer.confirmed;
    }
};

class Http : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The static keeps the start-up hooks to one run per process, even if the suite is set up
        // again.
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        // The section is removed before and after a test: a proxy left in it would receive the
        // requests meant for the next test's server.
        FDefaultPool::removeSection("HttpHandlerDefaults", 0);
        FUrlHttpHandler::setCredentialsPrompt(&ScriptedDialog::prompt);
        ScriptedDialog::answers().clear();
        ScriptedDialog::titles().clear();
    }
    void TearDown() override
    {
        FDefaultPool::removeSection("HttpHandlerDefaults", 0);
        // Takes the script out again, so that tests after this fixture do not reach its answers.
        FUrlHttpHandler::setCredentialsPrompt(nullptr);
    }
    static void useProxy(uint16_t port, const char* user = "puser", const char* password = "ppass")
    {
        // SetUp() has removed the section, so this call has to bring it back. The ASSERT leaves
        // only this helper, not the test that called it.
        FDefaults* section = FDefaultPool::getSection("HttpHandlerDefaults", 0, true);
        ASSERT_NE(section, nullptr);
        section->setString("Proxy Host", "127.0.0.1");
        section->setInt("Proxy Port", port);
        section->setInt("Use Proxy", 1);
        section->setString("Proxy User", user);
        section->setString("Proxy Passwd", password);
    }
    // Opens on another thread while this one delivers posted messages, as the main thread's
    // idle loop does, so that the dialog can be asked for.
    static bool openDelivering(FUrlHandler& handler)
    {
        // -1 means that open() is still running, 0 that it failed and 1 that it succeeded. The
        // value is atomic because the other thread writes it while this one polls. Were open()
        // called on this thread, nobody would deliver the message it waits for.
        std::atomic<int> result{-1};
        std::thread opener([&] { result = handler.open() ? 1 : 0; });
        while (result.load() < 0) {
            FMessenger::getMessenger()->dispatch();
            std::this_thread::yield();
        }
        opener.join();
        return result.load() == 1;
    }
};

TEST_F(Http, OpensTheBodyAndSendsTheRequestLines)
{
    TestServer server({{body("hello")}});
    // The blank and the fragment are there for the check of the request line below: the one must
    // arrive as "%20", the other not at all.
    FUrl url(local(server.port(), "dir/a b.txt#section").c_str());
    ASSERT_TRUE(url.findHandler());
    FUrlHandler& handler = *url.getHandler();
    EXPECT_TRUE(handler.isTypeOf("FUrlHttpHandler"));
    ASSERT_TRUE(handler.open()) << handler.getErrorText();
    EXPECT_EQ(handler.getSize(), 5);
    EXPECT_EQ(static_cast<FUrlHttpHandler&>(handler).getStatus(), 200);
    EXPECT_EQ(readAll(handler), "hello");
    // The first close has something to close and gives true; the second finds nothing open and
    // gives false.
    EXPECT_TRUE(handler.close());
    EXPECT_FALSE(handler.close());
    // Waits until the server has gone through its script, so that the list of requests is complete
    // when it is read.
    ASSERT_TRUE(server.waitForDone());
    // The host without its port; the file part escaped, without the fragment.
    EXPECT_EQ(server.requests().at(0),
              std::string("GET /dir/a%20b.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n") + kAgent);
}

// Content-Length in 64 bits, as sizes are kept; a line that holds no length (or one past
// 2^63 - 1) announces none: -1.
TEST_F(Http, ContentLengthIsKeptIn64Bits)
{
    // The replies have no body, so getSize() shows what was announced, not what can be read:
    // 5000000000 is reported though no byte follows. 2147483648 is the first value that a signed
    // 32-bit number cannot hold. "12abc" gives 12, as the digits before the first other character
    // count.
    struct Case {
        const char* line;
        int64_t size;
    } cases[] = {
        {"Content-Length: 2147483647", 2147483647},
        {"Content-Length: 2147483648", 2147483648},
        {"Content-Length: 5000000000", 5000000000},
        {"Content-Length: 9223372036854775807", INT64_MAX},
        {"Content-Length: 9223372036854775808", -1},
        {"Content-Length: 0", 0},
        {"Content-Length: -1", -1},
        {"Content-Length: 12abc", 12},
        {"Content-Length:", -1},
        {"content-length: 7", -1}, // the header names are matched as written
    };
    // A server of its own for each line, so a failure in one case does not shift the replies of
    // the next.
    for (const Case& c : cases) {
        TestServer server({{std::string("HTTP/1.0 200 OK\r\n") + c.line + "\r\n\r\n"}});
        FUrl url(local(server.port(), "x").c_str());
        ASSERT_TRUE(url.findHandler());
        ASSERT_TRUE(url.getHandler()->open()) << c.line;
        EXPECT_EQ(url.getHandler()->getSize(), c.size) << c.line;
    }
}

// Interim replies come before the reply: 100 Continue (and 103) are passed over, up to the
// limit; a server that sends nothing else fails the open.
TEST_F(Http, InterimRepliesArePassedOver)
{
    // An interim reply is a header without a body: the next status line begins right after its
    // empty line.
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string early = "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n";
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody";
    std::string atLimit;
    // Exactly as many as are allowed. One more makes the open fail, although a proper reply stands
    // behind it in the same bytes.
    for (int32_t i = 0; i < FUrlHttpHandler::kMaxInterimReplies; ++i)
        atLimit += interim;
    struct Case {
        std::string bytes;
        bool opens;
    } cases[] = {
        {interim + reply, true},
        {interim + early + reply, true},
        {atLimit + reply, true},
        {atLimit + interim + reply, false},
    };
    for (const Case& c : cases) {
        // The interim replies and the reply go out as the answer to one request, so the handler
        // must find the borders between them in the stream instead of asking again.
        TestServer server({{c.bytes}});
        FUrl url(local(server.port(), "x").c_str());
        ASSERT_TRUE(url.findHandler());
        auto* handler = static_cast<FUrlHttpHandler*>(url.getHandler());
        ASSERT_EQ(handler->open(), c.opens) << c.bytes.size();
        if (!c.opens) {
            // A failed open has no body to read, so the checks below are left out for this case.
            EXPECT_STREQ(handler->getErrorText(), "The server sends interim replies and never the reply.");
            continue;
        }
        EXPECT_EQ(handler->getStatus(), 200);
        EXPECT_EQ(handler->getSize(), 4);
        EXPECT_EQ(readAll(*handler), "body");
    }
}

TEST_F(Http, ThroughTheProxyTheRequestCarriesTheWholeUrl)
{
    TestServer proxy({{body("via proxy")}});
    useProxy(proxy.port());
    // Names under "invalid" are reserved and never resolve, so this open can succeed only if the
    // handler connects to the proxy and leaves the host name to it.
    FUrl url("http://example.invalid:8080/dir/a b.txt");
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(url.getHandler()->open()) << url.getHandler()->getErrorText();
    EXPECT_EQ(readAll(*url.getHandler()), "via proxy");
    ASSERT_TRUE(proxy.waitForDone());
    EXPECT_EQ(proxy.requests().at(0),
              std::string("GET http://example.invalid:8080/dir/a b.txt HTTP/1.0\r\nHost: example.invalid\r\n") + kAgent);
}

TEST_F(Http, ARedirectFollowsToTheOtherServer)
{
    TestServer second({{body("moved here")}, {body("and here")}});
    // The first server answers both URLs of this test: "start" takes the 302, "again" the 301, and
    // the third reply answers the redirected path. That is why the last check looks at request 2.
    TestServer first({{"HTTP/1.0 302 Found\r\nLocation: " + local(second.port(), "next") + "\r\n\r\n"},
                      {"HTTP/1.0 301 Moved\r\nLocation: /same/server\r\n\r\n"}, {body("same")}});
    FUrl url(local(first.port(), "start").c_str());
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(url.getHandler()->open()) << url.getHandler()->getErrorText();
    EXPECT_EQ(readAll(*url.getHandler()), "moved here");
    // The redirect changes the FUrl itself: afterwards it names the port and file of the place
    // where the body came from.
    EXPECT_EQ(url.getPort(), second.port());
    EXPECT_STREQ(url.getFile().text(), "next");

    // A path alone stays on the server that sent it.
    FUrl relative(local(first.port(), "again").c_str());
    ASSERT_TRUE(relative.findHandler());
    ASSERT_TRUE(relative.getHandler()->open()) << relative.getHandler()->getErrorText();
    EXPECT_EQ(readAll(*relative.getHandler()), "same");
    ASSERT_TRUE(first.waitForDone());
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the request and leaves the rest open.
    EXPECT_EQ(first.requests().at(2).rfind("GET /same/server HTTP/1.0\r\nHost: 127.0.0.1\r\n", 0), 0u);
}

TEST_F(Http, ARedirectToAnotherProtocolFails)
{
    // An HTTP handler cannot go on with an "ftp" URL, so the open must fail without a stream and
    // with an error that names the protocol.
    TestServer server({{"HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/file\r\n\r\n"}});
    FUrl url(local(server.port(), "start").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->open());
    EXPECT_EQ(url.getHandler()->getStream(), nullptr);
    EXPECT_NE(std::string(url.getHandler()->getErrorText()).find("\"ftp\""), std::string::npos);
}

TEST_F(Http, RedirectsAreFollowedFiveTimesAtMost)
{
    // One below the limit, the limit itself and one above. With 6 hops the sixth redirect is
    // received but not followed, so the open fails before "arrived" is asked for.
    for (const int32_t hops : {4, 5, 6}) {
        std::vector<Reply> replies;
        // Each hop redirects to the next file of the same server; the last one answers.
        for (int32_t i = 0; i < hops; ++i)
            replies.push_back({"HTTP/1.0 307 Again\r\nLocation: /hop" + std::to_string(i + 1) + "\r\n\r\n"});
        replies.push_back({body("arrived")});
        TestServer server(replies);
        FUrl url(local(server.port(), "hop0").c_str());
        ASSERT_TRUE(url.findHandler());
        const bool opened = url.getHandler()->open();
        EXPECT_EQ(opened, hops <= FUrlHttpHandler::kMaxRedirects) << hops;
        if (opened) {
            EXPECT_EQ(readAll(*url.getHandler()), "arrived");
        }
        server.release();
    }
}

TEST_F(Http, AProxyChallengeIsAnsweredOnceFromTheSettings)
{
    // The first URL uses up two replies, the challenge and the body. The second URL gets a
    // challenge twice.
    TestServer proxy({{"HTTP/1.0 407 Proxy\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n"}, {body("through")},
                      {"HTTP/1.0 407 Proxy\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n"},
                      {"HTTP/1.0 407 Proxy\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n"}});
    useProxy(proxy.port());
    FUrl url("http://example.invalid/f");
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(url.getHandler()->open()) << url.getHandler()->getErrorText();
    EXPECT_EQ(readAll(*url.getHandler()), "through");
    // Request 1 is the repeat after the challenge and carries the name and password from the
    // settings. Request 0 must go without them: they are sent only when the proxy asks.
    const std::string second = proxy.requests().at(1);
    // "puser:ppass"
    EXPECT_NE(second.find("\r\nProxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\nUser-Agent:"), std::string::npos)
        << second;
    EXPECT_EQ(proxy.requests().at(0).find("Proxy-Authorization"), std::string::npos);

    // A proxy that refuses them too ends the open after the one answer.
    FUrl again("http://example.invalid/g");
    ASSERT_TRUE(again.findHandler());
    // The first 407 is answered from the settings and the second ends the open, which brings the
    // proxy to four requests, the length of its script.
    EXPECT_FALSE(again.getHandler()->open());
    ASSERT_TRUE(proxy.waitForDone());
}

TEST_F(Http, AServerChallengeAsksTheDialogAndSendsItsAnswer)
{
    TestServer server({{"HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n"}, {body("secret body")}});
    ScriptedDialog::answers() = {{true, "ada", "pw1"}};
    FUrl url(local(server.port(), "private").c_str());
    ASSERT_TRUE(url.findHandler());
    // The handler asks for the dialog through a posted message, so the open needs a thread that
    // delivers messages.
    ASSERT_TRUE(openDelivering(*url.getHandler())) << url.getHandler()->getErrorText();
    EXPECT_EQ(readAll(*url.getHandler()), "secret body");
    // One title means that the dialog was asked once and its answer used for the repeated request.
    ASSERT_EQ(ScriptedDialog::titles().size(), 1u);
    EXPECT_EQ(ScriptedDialog::titles()[0], "Authentication needed");
    ASSERT_TRUE(server.waitForDone());
    // The dialog's name and password must arrive in the Basic form: joined by a colon and written
    // in Base64.
    EXPECT_NE(server.requests().at(1).find("\r\nAuthorization: Basic YWRhOnB3MQ==\r\n"), std::string::npos);
}

TEST_F(Http, ADialogThatIsCancelledOrAWrongAnswerFails)
{
    const std::string challenge = "HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n";
    // The cancelled open takes one challenge and sends no second request; the refused one takes
    // two. Together they use up the script, which waitForDone() confirms.
    TestServer server({{challenge}, {challenge}, {challenge}});
    ScriptedDialog::answers() = {{false, "", ""}};
    FUrl cancelled(local(server.port(), "a").c_str());
    ASSERT_TRUE(cancelled.findHandler());
    EXPECT_FALSE(openDelivering(*cancelled.getHandler()));

    // A name the server refuses again is not asked for a second time in the same open.
    ScriptedDialog::answers() = {{true, "ada", "wrong"}, {true, "ada", "never asked"}};
    FUrl refused(local(server.port(), "b").c_str());
    ASSERT_TRUE(refused.findHandler());
    EXPECT_FALSE(openDelivering(*refused.getHandler()));
    // The second answer is still in the list, so the dialog was not asked again after the refusal.
    EXPECT_EQ(ScriptedDialog::answers().size(), 1u);
    ASSERT_TRUE(server.waitForDone());
}

TEST_F(Http, ANonAsciiPasswordIsNotSent)
{
    const std::string challenge = "HTTP/1.0 401 Who\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n";
    // Two challenges, because the request is repeated even though the password cannot be sent.
    TestServer server({{challenge}, {challenge}});
    ScriptedDialog::answers() = {{true, "ada", "p\xE9"}};
    FUrl url(local(server.port(), "a").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(openDelivering(*url.getHandler()));
    ASSERT_TRUE(server.waitForDone());
    // The repeated request goes out without the header, the server challenges again and the open
    // fails. The password must not appear in some altered form either.
    EXPECT_EQ(server.requests().at(1).find("Authorization"), std::string::npos);
}

// open() says whether a reply was received, not whether the server agreed: a 401 with a scheme
// other than Basic, or a 404, still gives its body, and the caller learns the outcome from
// getStatus().
TEST_F(Http, OtherSchemesAndStatusesOpenTheBody)
{
    TestServer server({{"HTTP/1.0 401 Who\r\nWWW-Authenticate: Digest realm=\"r\"\r\nContent-Length: 6\r\n\r\ndenied"},
                       {"HTTP/1.0 404 Missing\r\n\r\nnone"}, {""}});
    FUrl digest(local(server.port(), "a").c_str());
    ASSERT_TRUE(digest.findHandler());
    ASSERT_TRUE(digest.getHandler()->open());
    EXPECT_EQ(readAll(*digest.getHandler()), "denied");
    EXPECT_EQ(static_cast<FUrlHttpHandler*>(digest.getHandler())->getStatus(), 401);
    // The dialog is for Basic challenges, so the Digest one must not have asked for a name.
    EXPECT_TRUE(ScriptedDialog::titles().empty());

    FUrl missing(local(server.port(), "b").c_str());
    ASSERT_TRUE(missing.findHandler());
    ASSERT_TRUE(missing.getHandler()->open());
    EXPECT_EQ(static_cast<FUrlHttpHandler*>(missing.getHandler())->getStatus(), 404);
    // This reply has no Content-Length, so the body runs until the server closes the connection.
    EXPECT_EQ(readAll(*missing.getHandler()), "none");

    // A server that closes at once: an empty first line ends the header.
    FUrl closed(local(server.port(), "c").c_str());
    ASSERT_TRUE(closed.findHandler());
    ASSERT_TRUE(closed.getHandler()->open());
    // With no status line and no length read, the open still succeeds: the size stays -1 and the
    // status 0.
    EXPECT_EQ(closed.getHandler()->getSize(), -1);
    EXPECT_EQ(static_cast<FUrlHttpHandler*>(closed.getHandler())->getStatus(), 0);
}

TEST_F(Http, TheHeaderIsReadUpToItsLineLimit)
{
    // Makes a reply with a chosen number of header fields. With 98 of them the header has 1 + 98 +
    // 1 = 100 lines, the most that is read; the body is not part of the count.
    const auto reply = [](int32_t fields) {
        std::string text = "HTTP/1.0 200 OK\r\n";
        for (int32_t i = 0; i < fields; ++i)
            text += "X-Field: " + std::to_string(i) + "\r\n";
        return text + "\r\nbody";
    };
    // The status line, the fields and the empty line: 100 lines are read, 101 are not.
    for (const auto& [fields, opens] : {std::pair{97, true}, std::pair{98, true}, std::pair{99, false}}) {
        TestServer server({{reply(fields)}});
        FUrl url(local(server.port(), "x").c_str());
        ASSERT_TRUE(url.findHandler());
        EXPECT_EQ(url.getHandler()->open(), opens) << fields;
    }
    // A line longer than the limit is cut: its rest is read as a line of its own.
    TestServer server({{"HTTP/1.0 200 OK\r\nX-Long: " + std::string(FUrlHttpHandler::kMaxHeaderLine, 'a') +
                        "Content-Length: 3\r\n\r\nabc"}});
    FUrl url(local(server.port(), "x").c_str());
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(url.getHandler()->open());
    // The cut line must not shift the end of the header: the body starts right after the empty
    // line, so exactly "abc" is left to read.
    EXPECT_EQ(readAll(*url.getHandler()), "abc");
}

TEST_F(Http, AbortEndsAnOpenThatWaitsForTheReply)
{
    // The last value makes the server hold its reply back until release(), so open() has nothing
    // to read and must wait.
    TestServer server({{body("late"), false, true}});
    FUrl url(local(server.port(), "slow").c_str());
    ASSERT_TRUE(url.findHandler());
    FUrlHandler& handler = *url.getHandler();
    std::atomic<int> result{-1};
    std::thread opener([&] { result = handler.open() ? 1 : 0; });
    // Makes sure that the connection exists before abort() is called; the call then meets an open
    // under way and not one that has yet to begin.
    ASSERT_TRUE(server.waitForAccepted(1));
    handler.abort();
    opener.join();
    EXPECT_EQ(result.load(), 0);
    // The error must name the abort as the cause, so that a user who stopped the open is not told
    // of a network failure.
    EXPECT_NE(std::string(handler.getErrorText()).find("broken off"), std::string::npos) << handler.getErrorText();
    server.release();
}

TEST_F(Http, NothingListeningFailsWithTheReason)
{
    uint16_t port = 0;
    // The system picks a free port, and closing the listener leaves its number with nothing behind
    // it, so the connection is refused.
    const int32_t fd = net::listenLoopback(0, 1, &port);
    net::closeSocket(fd);
    FUrl url(local(port, "x").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->open());
    EXPECT_NE(std::string(url.getHandler()->getErrorText()).find("failed"), std::string::npos)
        << url.getHandler()->getErrorText();
}

} // namespace
} // namespace lumetra
