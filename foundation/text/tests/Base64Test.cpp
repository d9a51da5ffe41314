/*
 * Checks encodeBase64, which turns the text of a CmStr into its Base64 form in place. Fixed pairs
 * pin the padding, refused inputs must come back untouched, and random texts are compared with
 * what the system's base64 command prints. That last comparison needs a writable /tmp and a shell,
 * since each text goes through a scratch file.
 */
#include "foundation/text/Base64.h"

#include "foundation/text/CmStr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(Base64, ShortTextsAndPadding)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many", "TWFueQ=="},
        // RFC 4648 section 10's vectors.
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // The last alphabet characters and the top 7-bit byte.
        {"\x7f\x7f\x7f", "f39/"}, {"~~~", "fn5+"}, {"\x01", "AQ=="},
    };
    for (const Case& c : cases) {
        CmStr text(c.in);
        EXPECT_TRUE(encodeBase64(text)) << c.in;
        EXPECT_STREQ(text.text(), c.out) << c.in;
        // The predicted length counts the padding: one input byte gives 4 characters, as three do,
        // and four bytes give 8.
        EXPECT_EQ(size_t(text.length()), base64Length(std::string(c.in).size()));
    }
}

TEST(Base64, RefusesEmptyAndEightBitTextsUnchanged)
{
    CmStr empty;
    EXPECT_FALSE(encodeBase64(empty));
    EXPECT_TRUE(empty.isEmpty());
    CmStr blank("");
    EXPECT_FALSE(encodeBase64(blank));
    EXPECT_TRUE(blank.isEmpty());
    // 127 is the last byte taken, 128 the first refused, wherever it stands.
    for (const char* in : {"caf\x8e", "\x80", "ab\xff" "cd", "\xe9t\xe9"}) {
        CmStr text(in);
        EXPECT_FALSE(encodeBase64(text)) << in;
        EXPECT_STREQ(text.text(), in);
    }
}

// coreutils' encoder is the peer: random 7-bit texts of every length from 1 to 300 bytes.
TEST(Base64, AgreesWithCoreutils)
{
    char folder[] = "/tmp/lumetra-base64-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string input = std::string(folder) + "/in";
    std::mt19937 random(4648);
    for (int length = 1; length <= 300; ++length) {
        std::string bytes(size_t(length), '\0');
        // The range is 1 to 127: a zero would end the C string early, and 128 or more would be
        // refused.
        for (char& c : bytes)
            c = char(1 + random() % 127);
        FILE* file = std::fopen(input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        // Closing flushes the buffered bytes; the command started next would otherwise read an
        // empty or short file.
        std::fclose(file);
        // Without -w0 the tool breaks its output into lines, and the longer texts would differ by
        // newlines.
        FILE* peer = popen(("base64 -w0 < " + input).c_str(), "r");
        ASSERT_NE(peer, nullptr);
        std::string expected;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, peer)) > 0)
            expected.append(buffer, n);
        ASSERT_EQ(pclose(peer), 0);
        CmStr text(bytes.c_str());
        ASSERT_TRUE(encodeBase64(text));
        ASSERT_EQ(std::string(text.text()), expected) << length;
    }
    // The file has to go first, because rmdir removes only an empty folder.
    std::remove(input.c_str());
    rmdir(folder);
}

}} // namespace
} // namespace lumetra
