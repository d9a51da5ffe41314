/*
 * Opens "https" URLs against a TLS server on this machine and checks which certificates are
 * accepted, what a proxy gets to see and how a failure is explained. Trust comes from a PEM file
 * in a temporary folder, named by the environment variable LUMETRA_TLS_CA_FILE; the fixture writes
 * it before a test and unsets the variable afterwards. The proxy tests put a scripted tunnel proxy
 * between handler and server through settings shared by the whole process, and they remove these
 * at the end of each case. Servers and proxies are made anew for each case, so their requests
 * count from zero.
 */
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"
#include "network/tests/TlsTestServer.h"
#include "network/tests/TunnelProxy.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {
namespace {

class Https : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        // The file is written before the variable names it, so a handler that follows the variable
        // finds a certificate there. The last argument of setenv replaces a value that is already
        // set.
        trusted.writePem(folder / "trust.pem");
        ::setenv("LUMETRA_TLS_CA_FILE", (folder / "trust.pem").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LUMETRA_TLS_CA_FILE"); }

    testing::TempFolder folder;
    // Made for the host name the test URLs use. The servers present it and the trust file holds
    // it, so a connection to "localhost" can be verified.
    testing::TestCertificate trusted{"localhost"};
};

const char* const kReply = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecure";

TEST_F(Https, AVerifiedServerGivesTheBody)
{
    testing::TlsTestServer server(trusted, {kReply});
    FUrl url(("https://localhost:" + std::to_string(server.port()) + "/private/a b").c_str());
    ASSERT_TRUE(url.findHandler());
    FUrlHandler& handler = *url.getHandler();
    ASSERT_TRUE(handler.isTypeOf("FUrlHttpsHandler"));
    ASSERT_TRUE(handler.open()) << handler.getErrorText();
    EXPECT_EQ(handler.getSize(), 6);
    // Zeroed and two bytes longer than the body: after 6 bytes are read a zero still follows,
    // which the string comparison below needs.
    char body[8] = {};
    EXPECT_EQ(handler.getStream()->read(body, 8), 6);
    EXPECT_STREQ(body, "secure");
    // Shows that the body came over the encrypted connection; its content alone would not tell.
    EXPECT_TRUE(static_cast<NStream*>(handler.getStream())->isSecure());
    handler.close();
    // The default port of the protocol.
    EXPECT_EQ(FUrl("https://example.org").getPort(), 443);
}

TEST_F(Https, AnotherHostNameOrAnUntrustedCertificateFails)
{
    testing::TestCertificate otherName("other.example");
    testing::TestCertificate untrusted("localhost");
    // Each round has a single cause of failure. In the first the certificate is trusted but made
    // for another host; in the second the host name is right but the trust file holds a different
    // certificate.
    for (const testing::TestCertificate* certificate : {&otherName, &untrusted}) {
        // The trust file is written again before the round's open, since the first round put the
        // other host's certificate there.
        if (certificate == &otherName)
            otherName.writePem(folder / "trust.pem");
        else
            trusted.writePem(folder / "trust.pem");
        testing::TlsTestServer server(*certificate, {kReply});
        FUrl url(("https://localhost:" + std::to_string(server.port()) + "/x").c_str());
        ASSERT_TRUE(url.findHandler());
        EXPECT_FALSE(url.getHandler()->open());
        EXPECT_EQ(url.getHandler()->getStream(), nullptr);
        // Both causes are reported as a failed secure connection, so the test looks for that part
        // of the text only.
        EXPECT_NE(std::string(url.getHandler()->getErrorText()).find("secure connection"), std::string::npos)
            << url.getHandler()->getErrorText();
    }
}

TEST_F(Https, ARedirectToPlainHttpIsNotFollowed)
{
    testing::TlsTestServer server(trusted, {"HTTP/1.0 302 Found\r\nLocation: http://localhost/x\r\n\r\n"});
    FUrl url(("https://localhost:" + std::to_string(server.port()) + "/x").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->open());
    EXPECT_NE(std::string(url.getHandler()->getErrorText()).find("\"http\""), std::string::npos);
}

// The proxy of the settings, with its name and password.
void useProxy(uint16_t port)
{
    // The fixture of this file does not touch this section, so a test that calls this removes it
    // again itself.
    FDefaults* section = FDefaultPool::getSection("HttpHandlerDefaults", 0, true);
    ASSERT_NE(section, nullptr);
    section->setString("Proxy Host", "127.0.0.1");
    section->setInt("Proxy Port", port);
    section->setInt("Use Proxy", 1);
    section->setString("Proxy User", "puser");
    section->setString("Proxy Passwd", "ppass");
}

const char* const kChallenge = "HTTP/1.0 407 Proxy\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n";

// Through the proxy the session runs in a tunnel: the proxy sees a CONNECT naming the
// server's host and port and nothing of the request; a challenge is answered once from
// the settings, and the proxy's name and password never reach the server.
TEST_F(Https, ThroughTheProxyTheSessionRunsInATunnelToTheServer)
{
    struct Case {
        std::vector<std::string> answers;
        size_t connects;
    };
    // The first case takes the tunnel at once. In the second the proxy asks for a name first, so a
    // second CONNECT follows with the name and password.
    const Case cases[] = {{{""}, 1}, {{kChallenge, ""}, 2}};
    for (const Case& c : cases) {
        testing::TlsTestServer server(trusted, {kReply});
        testing::TunnelProxy proxy(c.answers);
        useProxy(proxy.port());
        // The CONNECT and its Host line both carry the port, as the proxy must know where to
        // connect. The Host line of the request inside the tunnel leaves it out.
        const std::string target = "localhost:" + std::to_string(server.port());
        FUrl url(("https://" + target + "/private/x").c_str());
        ASSERT_TRUE(url.findHandler());
        FUrlHandler& handler = *url.getHandler();
        ASSERT_TRUE(handler.open()) << handler.getErrorText();
        char body[8] = {};
        EXPECT_EQ(handler.getStream()->read(body, 8), 6);
        EXPECT_STREQ(body, "secure");
        EXPECT_TRUE(static_cast<NStream*>(handler.getStream())->isSecure());
        handler.close();
        // The server's request was kept before its reply went out.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].rfind("GET /private/x HTTP/1.0\r\nHost: localhost\r\n", 0), 0u)
            << server.requests()[0];
        // The name and password belong to the proxy alone. Inside the tunnel the server would read
        // them, so the header may not appear in its request.
        EXPECT_EQ(server.requests()[0].find("Proxy-Authorization"), std::string::npos) << "only the proxy gets them";
        const std::vector<std::string> connects = proxy.requests();
        ASSERT_EQ(connects.size(), c.connects);
        for (size_t i = 0; i < connects.size(); ++i) {
            EXPECT_EQ(connects[i].rfind("CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n", 0), 0u)
                << connects[i];
            // A "GET" here would mean that the request went to the proxy in plain text instead of
            // through the encrypted session.
            EXPECT_EQ(connects[i].find("GET"), std::string::npos) << "the proxy sees no request";
            const bool answered = connects[i].find("\r\nProxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\n") !=
                                  std::string::npos;
            // The first CONNECT goes without the name and password although the settings hold
            // them. Only the one at index 1, sent after the challenge, may carry them.
            EXPECT_EQ(answered, i == 1) << i;
        }
        // Removed before the next case and the next test, whose connections would otherwise go to
        // a proxy that no longer exists.
        FDefaultPool::removeSection("HttpHandlerDefaults", 0);
    }
}

// A proxy that refuses the tunnel, one that cannot be reached, and a server whose
// certificate the tunnel does not make trusted: each fails saying why.
TEST_F(Https, ARefusedTunnelAnUnreachableProxyOrAnUntrustedServerFails)
{
    // Made for the same host name as the trusted one, so the missing trust is the only reason to
    // refuse it.
    testing::TestCertificate untrusted("localhost");
    // Builds a proxy answer whose header has count + 2 lines, with the status line and the empty
    // line: 98 fields make 100 lines, 99 make 101.
    const auto fields = [](int32_t count) {
        std::string text = "HTTP/1.0 200 Connection established\r\n";
        for (int32_t i = 0; i < count; ++i)
            text += "X-Field: " + std::to_string(i) + "\r\n";
        return text + "\r\n";
    };
    struct Case {
        const testing::TestCertificate* certificate;
        std::vector<std::string> answers;
        bool reachable;
        const char* said;
    };
    // The last member is a part of the error text that tells the causes apart: the proxy's status,
    // refused credentials, a failed connection to the proxy, a failed handshake or too long a
    // header. Two challenges are needed for the refused credentials, as the first is answered from
    // the settings.
    const Case cases[] = {
        {&trusted, {"HTTP/1.0 403 Forbidden\r\n\r\n"}, true, "(its answer: 403)"},
        {&trusted, {kChallenge, kChallenge}, true, "refuses the name and password"},
        {&trusted, {}, false, "Through the proxy"},
        {&untrusted, {""}, true, "secure connection"},
        // Only a Basic challenge is answered.
        {&trusted, {"HTTP/1.0 407 Proxy\r\nProxy-Authenticate: Digest realm=\"p\"\r\n\r\n"}, true,
         "(its answer: 407)"},
        // The proxy's answer is read up to 100 lines as a server's is: with 98 fields the
        // tunnel is taken (and fails at the handshake, the scripted proxy having closed it).
        {&trusted, {fields(98)}, true, "secure connection"},
        {&trusted, {fields(99)}, true, "The proxy's reply has more header lines than are read."},
    };
    for (const Case& c : cases) {
        testing::TlsTestServer server(*c.certificate, {kReply});
        testing::TunnelProxy proxy(c.answers);
        // Port 1 takes the place of a proxy that cannot be reached: nothing is expected to listen
        // there. The scripted proxy runs in that case too but is not asked.
        useProxy(c.reachable ? proxy.port() : 1);
        FUrl url(("https://localhost:" + std::to_string(server.port()) + "/x").c_str());
        ASSERT_TRUE(url.findHandler());
        EXPECT_FALSE(url.getHandler()->open()) << c.said;
        // Whatever step failed, no half-open connection may be left as a stream that a caller
        // could read from.
        EXPECT_EQ(url.getHandler()->getStream(), nullptr) << c.said;
        EXPECT_NE(std::string(url.getHandler()->getErrorText()).find(c.said), std::string::npos)
            << url.getHandler()->getErrorText();
        FDefaultPool::removeSection("HttpHandlerDefaults", 0);
    }
}

} // namespace
} // namespace lumetra
