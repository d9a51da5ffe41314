#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"
#include "network/tests/TlsTestServer.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
        trusted.writePem(folder / "trust.pem");
        ::setenv("LUMETRA_TLS_CA_FILE", (folder / "trust.pem").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("LUMETRA_TLS_CA_FILE"); }

    testing::TempFolder folder;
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
    char body[8] = {};
    EXPECT_EQ(handler.getStream()->read(body, 8), 6);
    EXPECT_STREQ(body, "secure");
    EXPECT_TRUE(static_cast<NStream*>(handler.getStream())->isSecure());
    handler.close();
    // The default port of the protocol.
    EXPECT_EQ(FUrl("https://example.org").getPort(), 443);
}

TEST_F(Https, AnotherHostNameOrAnUntrustedCertificateFails)
{
    testing::TestCertificate otherName("other.example");
    testing::TestCertificate untrusted("localhost");
    for (const testing::TestCertificate* certificate : {&otherName, &untrusted}) {
        if (certificate == &otherName)
            otherName.writePem(folder / "trust.pem");
        else
            trusted.writePem(folder / "trust.pem");
        testing::TlsTestServer server(*certificate, {kReply});
        FUrl url(("https://localhost:" + std::to_string(server.port()) + "/x").c_str());
        ASSERT_TRUE(url.findHandler());
        EXPECT_FALSE(url.getHandler()->open());
        EXPECT_EQ(url.getHandler()->getStream(), nullptr);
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

TEST_F(Https, TheProxyOfTheSettingsIsNotUsedForASecureUrl)
{
    FDefaults* section = FDefaultPool::getSection("HttpHandlerDefaults", 0, true);
    ASSERT_NE(section, nullptr);
    section->setString("Proxy Host", "127.0.0.1");
    section->setInt("Proxy Port", 1);
    section->setInt("Use Proxy", 1);
    FUrl url("https://localhost/x");
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->open());
    EXPECT_NE(std::string(url.getHandler()->getErrorText()).find("through the proxy"), std::string::npos);
    FDefaultPool::removeSection("HttpHandlerDefaults", 0);
}

} // namespace
} // namespace lumetra
