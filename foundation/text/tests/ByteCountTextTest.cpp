#include "foundation/text/ByteCountText.h"

#include "foundation/text/UTranslator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

void addTranslation(const char* english, const char* french)
{
    const std::string document = "<LanguageTable><language key=\"fr\">Fran\xe7" "ais</language></LanguageTable>"
                                 "<StringTable><String Key=\"" +
                                 std::string(english) + "\"><fr>" + french + "</fr></String></StringTable>";
    ASSERT_TRUE(UTranslator::instance().addTranslations(document.c_str(), 0));
}

// The unit names are translated once per run, so the whole table runs with a translation
// loaded before the first use (each test runs in a process of its own under ctest).
TEST(ByteCountText, UnitStepsAndTranslatedNames)
{
    UTranslator::instance().resetForTesting("fr");
    addTranslation("Bytes", "Octets");
    addTranslation("KB", "Ko");
    addTranslation("MB", "Mo");

    struct Case {
        double count;
        const char* text;
    } cases[] = {
        {0.7, "0 Octets"},
        {0, "0 Octets"},
        {1023, "1023 Octets"},
        {1024, "1024 Octets"}, // the step needs more than 1024
        {1025, "1.00 Ko"},
        {1536, "1.50 Ko"},
        {1024.0 * 1024, "1024.00 Ko"},
        {1024.0 * 1024 + 1, "1.00 Mo"},
        {3.0 * 1024 * 1024 * 1024, "3.00 GB"}, // no translation for GB: the English name
        {3.0 * 1024 * 1024 * 1024 * 1024, "3072.00 GB"},
        {-5, "-5 Octets"},
    };
    for (const Case& c : cases) {
        char text[64];
        EXPECT_EQ(formatByteCount(text, sizeof text, c.count), text);
        EXPECT_STREQ(text, c.text) << c.count;
    }
    UTranslator::instance().resetForTesting();
}

// The tests below do not depend on the unit names, which the first use fixes for the run.
TEST(ByteCountText, CutsAtTheBufferSize)
{
    // "1.50 KB" is 7 characters: 8 bytes hold it, 7 cut the last one, 1 only the zero.
    struct Case {
        size_t size;
        size_t length;
    } cases[] = {{9, 7}, {8, 7}, {7, 6}, {1, 0}};
    for (const Case& c : cases) {
        char text[16];
        std::memset(text, 'x', sizeof text);
        formatByteCount(text, c.size, 1536);
        EXPECT_EQ(std::strlen(text), c.length) << c.size;
        EXPECT_EQ(std::string(text).substr(0, 6), std::string("1.50 K").substr(0, c.length)) << c.size;
    }
    // A count so large that "%.2f" runs to hundreds of digits stays inside the buffer.
    char small[8];
    std::memset(small, 'x', sizeof small);
    formatByteCount(small, sizeof small, 1e300);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    // No buffer: nothing written, no failure.
    EXPECT_EQ(formatByteCount(nullptr, 8, 1), nullptr);
    char untouched[4] = "abc";
    formatByteCount(untouched, 0, 1);
    EXPECT_STREQ(untouched, "abc");
}

TEST(ByteCountText, CountsOutsideTheIntegerRangeStayDefined)
{
    char text[64];
    // A huge negative count never steps (it is not above 1024) and is bounded before the
    // integer conversion; not-a-number gives 0.
    formatByteCount(text, sizeof text, -1e30);
    EXPECT_EQ(std::string(text).substr(0, 12), "-2147483648 ");
    formatByteCount(text, sizeof text, std::nan(""));
    EXPECT_EQ(std::string(text).substr(0, 2), "0 ");
}

}} // namespace
} // namespace lumetra
