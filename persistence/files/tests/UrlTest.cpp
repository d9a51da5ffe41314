#include "foundation/object/FInitializer.h"
#include "foundation/object/tests/MemoryByteStream.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FUrl.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace {

using testing::MemoryByteStream;

// The handler records the start-up hooks put in place, once per program, and a "test"
// protocol of this file's own.
class Url : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = [] {
            FInitializer::runAll();
            FUrl::registerHandler("http", 80, nullptr);
            FUrl::registerHandler("test", 0, [](FUrl*) -> FUrlHandler* { return nullptr; });
            FUrl::registerHandler("test", 0, &FUrlFileHandler::create);
            return true;
        }();
        (void)started;
    }
};

struct Parts {
    const char* protocol;
    const char* host;
    uint16_t port;
    const char* file;
    const char* user;
    const char* password;
};

void expectParts(const FUrl& url, const Parts& parts)
{
    EXPECT_STREQ(url.getProtocol().text(), parts.protocol);
    EXPECT_STREQ(url.getHost().text(), parts.host);
    EXPECT_EQ(url.getPort(), parts.port);
    EXPECT_STREQ(url.getFile().text(), parts.file);
    EXPECT_STREQ(url.getUser().text(), parts.user);
    EXPECT_STREQ(url.getPassword().text(), parts.password);
}

TEST_F(Url, ParsesEveryPartAndComposesWithoutCredentials)
{
    struct Case {
        const char* text;
        Parts parts;
        const char* composed;
    } cases[] = {
        {"ftp://ada:secret@example.org:2121/pub/take.wav", {"ftp", "example.org", 2121, "pub/take.wav", "ada", "secret"},
         "ftp://example.org:2121/pub/take.wav"},
        {"http://example.org", {"http", "example.org", 80, "", "", ""}, "http://example.org:80/"},
        {"  http://example.org/a  ", {"http", "example.org", 80, "a", "", ""}, "http://example.org:80/a"},
        // The "@" of the file part is cut off with it; credentials without ":" set nothing.
        {"http://h/x@y:z", {"http", "h", 80, "x@y:z", "", ""}, "http://h:80/x@y:z"},
        {"http://ada@h/", {"http", "h", 80, "", "", ""}, "http://h:80/"},
        {"http://:pw@h:8/", {"http", "h", 8, "", "", "pw"}, "http://h:8/"},
        // Digits up to the first other character; none give port 0, which composes without ":".
        {"http://h:81x/f", {"http", "h", 81, "f", "", ""}, "http://h:81/f"},
        {"http://h:/f", {"http", "h", 0, "f", "", ""}, "http://h/f"},
        {"http://h:65535/", {"http", "h", 65535, "", "", ""}, "http://h:65535/"},
        // A protocol without a record keeps port 0; a record whose factory says no still gives its port.
        {"gopher://h/f", {"gopher", "h", 0, "f", "", ""}, "gopher://h/f"},
        {"test://h", {"test", "h", 0, "", "", ""}, "test://h/"},
        {"file:///tmp/a%20b", {"file", "", 0, "tmp/a%20b", "", ""}, "file:///tmp/a%20b"},
        {"file://", {"file", "", 0, "", "", ""}, "file://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FUrl url(c.text);
        expectParts(url, c.parts);
        // The name keeps the given text until getText composes it.
        EXPECT_STREQ(url.getName(), c.text);
        EXPECT_STREQ(url.getText(), c.composed);
        EXPECT_STREQ(url.getName(), c.composed);
        EXPECT_STREQ(url.fullPath().text(), c.composed);
    }
}

// Schemes in any case, fragments, IPv6 literals and the port's range as the URL standard
// has them; a text that is no usable URL says why.
TEST_F(Url, SchemeCaseFragmentsIpv6LiteralsAndThePortsRange)
{
    struct Case {
        const char* text;
        Parts parts;
        const char* composed;
        const char* fault;
    } cases[] = {
        {"HTTP://example.org/a", {"http", "example.org", 80, "a", "", ""}, "http://example.org:80/a", ""},
        {"HtTp://h:8/", {"http", "h", 8, "", "", ""}, "http://h:8/", ""},
        // The fragment is the reader's: neither file part nor host keeps it.
        {"http://h/page.html#part", {"http", "h", 80, "page.html", "", ""}, "http://h:80/page.html", ""},
        {"http://h#top", {"http", "h", 80, "", "", ""}, "http://h:80/", ""},
        {"http://[::1]:8080/x", {"http", "::1", 8080, "x", "", ""}, "http://[::1]:8080/x", ""},
        {"http://[2001:db8::7]/", {"http", "2001:db8::7", 80, "", "", ""}, "http://[2001:db8::7]:80/", ""},
        {"http://ada:pw@[::1]:21/f", {"http", "::1", 21, "f", "ada", "pw"}, "http://[::1]:21/f", ""},
        {"http://[::1/x", {"http", "[::1", 80, "x", "", ""}, nullptr, "its IPv6 address has no closing \"]\""},
        // The port at its limit, one above it and far above: never taken modulo 65536.
        {"http://h:65535/", {"http", "h", 65535, "", "", ""}, "http://h:65535/", ""},
        {"http://h:65536/", {"http", "h", 0, "", "", ""}, "http://h/", "its port is above 65535"},
        {"http://h:65616/", {"http", "h", 0, "", "", ""}, "http://h/", "its port is above 65535"},
        {"http://h:99999999999/", {"http", "h", 0, "", "", ""}, "http://h/", "its port is above 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FUrl url(c.text);
        expectParts(url, c.parts);
        EXPECT_STREQ(url.getFault(), c.fault);
        if (c.composed)
            EXPECT_STREQ(url.getText(), c.composed);
    }
    // A later text that is a URL clears the fault.
    FUrl url("http://h:70000/");
    url.setName("http://h:7000/");
    EXPECT_STREQ(url.getFault(), "");
    EXPECT_EQ(url.getPort(), 7000);
    // The handler of a scheme written in capitals is the scheme's own.
    FUrl file("FILE:///tmp/x");
    EXPECT_TRUE(file.findHandler());
}

TEST_F(Url, APartTheTextLacksKeepsItsValue)
{
    FUrl url("http://ada:pw@example.org:8080/dir/a.txt");
    url.setName("other.org:21/x");
    expectParts(url, {"http", "other.org", 21, "x", "ada", "pw"});
    // No ":" in the text: the default port of the protocol's first record.
    url.setName("third.org");
    expectParts(url, {"http", "third.org", 80, "x", "ada", "pw"});
    url.setName("gopher://g");
    expectParts(url, {"gopher", "g", 80, "x", "ada", "pw"});
    CmStr base("kept"), scheme;
    EXPECT_FALSE(url.getBaseName(base));
    EXPECT_TRUE(url.getScheme(scheme));
    EXPECT_STREQ(scheme.text(), "gopher");
    EXPECT_FALSE(FUrl("plain").getScheme(scheme));
}

TEST_F(Url, PartsConstructorTrimsHostAndFileOnly)
{
    FUrl url("http", " h ", 8080, " dir/a b ", " u ", " p ");
    expectParts(url, {"http", "h", 8080, "dir/a b", " u ", " p "});
    FUrl copy(url);
    expectParts(copy, {"http", "h", 8080, "dir/a b", " u ", " p "});
    EXPECT_EQ(copy.getHandler(), nullptr);
}

TEST_F(Url, EscapeKeepsItsSetAndWritesLowerCaseDigits)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b", "a%20b"},
        {"\t", "%09"},
        {"-./09azAZ&+=?_~", "-./09azAZ&+=?_~"},
        {"%:#@", "%25%3a%23%40"},
        {"\x7f\x80\xff", "%7f%80%ff"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CmStr text(c.in);
        FUrl::escape(text);
        EXPECT_STREQ(text.text(), c.out) << c.in;
    }
}

TEST_F(Url, UnescapeDecodesFromTheStartAgainAndAgain)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%41b", "aAb"},
        {"%2541", "A"},   // %25 gives "%", decoded again in the next pass
        {"x%00y", "xy"},  // a zero byte is removed with its escape
        {"x%zzy", "xy"},  // no digit: the three characters go
        {"%4", "\x04"},   // one digit at the end of the text
        {"%4g", "\x04"},  // reading stops at the first non-digit; the three characters are replaced
        {"%", ""},
        {"%7E%7e", "~~"},
        {"%ff", "\xff"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        CmStr text(c.in);
        FUrl::unescape(text);
        EXPECT_STREQ(text.text(), c.out) << c.in;
    }
}

TEST_F(Url, EqualityComparesFiveTextsAndThePort)
{
    const FUrl base("http", "h", 80, "f", "u", "p");
    FUrl same(base);
    EXPECT_TRUE(base.isEqual(&same));
    const FUrl differing[] = {
        {"https", "h", 80, "f", "u", "p"}, {"http", "H", 80, "f", "u", "p"}, {"http", "h", 81, "f", "u", "p"},
        {"http", "h", 80, "F", "u", "p"},  {"http", "h", 80, "f", "U", "p"}, {"http", "h", 80, "f", "u", "P"},
    };
    for (const FUrl& other : differing)
        EXPECT_FALSE(base.isEqual(&other)) << other.composeText().text();
    FPath path("f", "h");
    EXPECT_FALSE(base.isEqual(&path));
    EXPECT_FALSE(base.isEqual(nullptr));
}

// Reads with the class version a stored record names.
class VersionedArchive : public testing::StreamOnlyArchive {
public:
    VersionedArchive(FByteStream* stream, int32_t version) : StreamOnlyArchive(stream, false)
    {
        classVersion_ = version;
    }
};

std::vector<unsigned char> cString(const char* text)
{
    const auto n = static_cast<uint32_t>(std::strlen(text));
    std::vector<unsigned char> out;
    if (n == 0)
        return {0, 0, 0, 0};
    const uint32_t length = n + 1;
    out = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), text, text + n + 1);
    return out;
}

std::vector<unsigned char> record(std::initializer_list<std::vector<unsigned char>> pieces)
{
    std::vector<unsigned char> out;
    for (const auto& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST_F(Url, ArchiveNeverHoldsThePassword)
{
    FUrl url("http", "h", 0x1F90, "a b", "ada", "secret");
    MemoryByteStream stream;
    testing::StreamOnlyArchive out(&stream, true);
    ASSERT_TRUE(url.write(out));
    const auto golden =
        record({cString("http"), cString("h"), {0x1F, 0x90}, cString("a b"), cString("ada"), cString("")});
    EXPECT_EQ(stream.bytes, golden);

    // A medium that fills up fails the write at the part it cuts.
    for (int64_t limit : {int64_t(0), int64_t(golden.size() - 1)}) {
        MemoryByteStream full;
        full.writeLimit = limit;
        testing::StreamOnlyArchive cut(&full, true);
        EXPECT_FALSE(url.write(cut)) << limit;
    }
}

TEST_F(Url, ArchiveVersionsOneAndZero)
{
    const auto version1 =
        record({cString("brmp"), cString("10.0.0.2"), {0x1B, 0x4F}, cString("f"), cString("ada"), cString("pw")});
    MemoryByteStream stream1(version1);
    VersionedArchive in1(&stream1, 1);
    FUrl read1;
    ASSERT_TRUE(read1.read(in1));
    expectParts(read1, {"brmp", "10.0.0.2", 6991, "f", "ada", "pw"});
    EXPECT_EQ(stream1.position, int64_t(version1.size()));

    // Version 0 stores no user and password: what follows the file part is not read.
    const auto version0 = record({cString("http"), cString("h"), {0, 80}, cString("x"), cString("next")});
    MemoryByteStream stream0(version0);
    VersionedArchive in0(&stream0, 0);
    FUrl read0;
    ASSERT_TRUE(read0.read(in0));
    expectParts(read0, {"http", "h", 80, "x", "", ""});
    EXPECT_EQ(stream0.position, int64_t(version0.size() - cString("next").size()));

    // A record cut anywhere fails.
    for (size_t cut = 0; cut < version1.size(); cut += 3) {
        MemoryByteStream shortStream(std::vector<unsigned char>(version1.begin(), version1.begin() + long(cut)));
        VersionedArchive in(&shortStream, 1);
        FUrl url;
        EXPECT_FALSE(url.read(in)) << cut;
    }
}

TEST_F(Url, AttributesLeaveOutEmptyPartsAndThePassword)
{
    auto* attributes = new FAttributes();
    FUrl url("http", "h", 8080, "", "", "secret");
    ASSERT_TRUE(url.saveAttributes(*attributes));
    EXPECT_STREQ(attributes->getCString("Protocol"), "http");
    EXPECT_STREQ(attributes->getCString("Host"), "h");
    EXPECT_EQ(attributes->getInt("Port"), 8080);
    EXPECT_EQ(attributes->getCString("File"), nullptr);
    EXPECT_EQ(attributes->getCString("User"), nullptr);
    EXPECT_EQ(attributes->getCString("Password"), nullptr);

    FUrl full("ftp", "g", 21, "f", "ada", "pw");
    auto* more = new FAttributes();
    full.saveAttributes(*more);
    EXPECT_STREQ(more->getCString("File"), "f");
    EXPECT_STREQ(more->getCString("User"), "ada");
    EXPECT_EQ(more->getCString("Password"), nullptr);
    more->setCString("Password", "stored");
    more->setCString("Host", "loaded");

    // Loading reads all six keys; a missing "Port" leaves the port, missing texts empty.
    FUrl loaded("x", "old", 99, "old", "old", "old");
    ASSERT_TRUE(loaded.loadAttributes(*more));
    expectParts(loaded, {"ftp", "loaded", 21, "f", "ada", "stored"});
    auto* bare = new FAttributes();
    ASSERT_TRUE(loaded.loadAttributes(*bare));
    expectParts(loaded, {"", "", 21, "", "", ""});
    attributes->release();
    more->release();
    bare->release();
}

TEST_F(Url, HandlerComesFromTheFirstFactoryThatMakesOne)
{
    // The first "test" record answers null; the second makes a file handler.
    FUrl url("test://h/x");
    ASSERT_TRUE(url.findHandler());
    FUrlHandler* handler = url.getHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isTypeOf("FUrlFileHandler"));
    EXPECT_EQ(handler->getUrl(), &url);
    EXPECT_TRUE(url.findHandler());
    EXPECT_EQ(url.getHandler(), handler);

    FUrl none("gopher://h/x");
    EXPECT_FALSE(none.findHandler());
    // "http" here has a record without a factory.
    FUrl noFactory("http://h/");
    EXPECT_FALSE(noFactory.findHandler());
}

TEST_F(Url, FileHandlerOpensTheUnescapedPath)
{
    testing::TempFolder folder;
    std::ofstream(folder / "a b.txt") << "twelve bytes";
    CmStr file((folder / "a b.txt").c_str() + 1);
    FUrl::escape(file);
    FUrl url("file", "", 0, file.text(), "", "");
    ASSERT_TRUE(url.findHandler());
    FUrlHandler& handler = *url.getHandler();
    EXPECT_FALSE(handler.close());
    EXPECT_EQ(handler.getStream(), nullptr);
    ASSERT_TRUE(handler.open());
    EXPECT_EQ(handler.getSize(), 12);
    char buffer[16] = {};
    ASSERT_NE(handler.getStream(), nullptr);
    EXPECT_EQ(handler.getStream()->read(buffer, 16), 12);
    EXPECT_STREQ(buffer, "twelve bytes");
    EXPECT_TRUE(handler.close());
    EXPECT_EQ(handler.getStream(), nullptr);
    EXPECT_FALSE(handler.close());

    FUrl missing(("file://" + (folder / "missing.txt")).c_str());
    ASSERT_TRUE(missing.findHandler());
    EXPECT_FALSE(missing.getHandler()->open());
    EXPECT_EQ(missing.getHandler()->getStream(), nullptr);
    EXPECT_NE(std::string(missing.getHandler()->getErrorText()).find("missing.txt"), std::string::npos);
}

} // namespace
} // namespace lumetra
