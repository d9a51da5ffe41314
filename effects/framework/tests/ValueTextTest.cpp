// The value-to-text conversions of the effect base.

#include <limits>
#include <string>

#include "effects/framework/tests/TestSupport.h"

namespace {
struct Texts : ZovEffect {
    Texts() : ZovEffect(nullptr, 1, 1) {}
};

std::string convert(void (ZovEffect::*fn)(float, char*), float value)
{
    Texts t;
    char text[kZovMaxDisplayLen];
    (t.*fn)(value, text);
    return text;
}
}

TEST(ValueText, Float2String)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.500000"},     {1234.5f, "1234.500"},   {-0.25f, "-0.25000"},
        {0.0f, "0.000000"},     {12.25f, "12.25000"},    {-12.5f, "-12.5000"},
        {9999999.0f, "9999999."}, {123456789.0f, " Huge!  "}, {-10000000.0f, " Huge!  "},
        {-9999999.0f, "-999999."}, {std::numeric_limits<float>::quiet_NaN(), " Huge!  "},
        {std::numeric_limits<float>::infinity(), " Huge!  "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(&ZovEffect::float2string, c.value), c.text) << c.value;
}

TEST(ValueText, Long2StringAndDecibels)
{
    Texts t;
    char text[kZovMaxDisplayLen];
    const struct {
        int32_t value;
        const char* text;
    } longs[] = {{42, "     42"}, {-5, "     -5"}, {12345678, "12345678"}, {99999999, "99999999"},
                 {100000000, " Huge!  "}};
    for (const auto& c : longs) {
        t.long2string(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    const std::string minusInfinity = std::string("   -") + char(0xB0) + "   ";
    EXPECT_EQ(convert(&ZovEffect::dB2string, 0.0f), minusInfinity);
    EXPECT_EQ(convert(&ZovEffect::dB2string, -1.0f), minusInfinity);
    EXPECT_EQ(convert(&ZovEffect::dB2string, 1.0f), "0.000000");
    EXPECT_EQ(convert(&ZovEffect::dB2string, 10.0f), "20.00000");
    // 44100 Hz sample rate.
    EXPECT_EQ(convert(&ZovEffect::Hz2string, 0.0f), "0.000000");
    EXPECT_EQ(convert(&ZovEffect::Hz2string, 100.0f), "441.0000");
    EXPECT_EQ(convert(&ZovEffect::ms2string, 441.0f), "10.00000");
}
