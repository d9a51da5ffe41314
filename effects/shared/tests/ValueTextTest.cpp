/*
 * Checks number parsing and comma replacement, including text without a number, null pointers,
 * results beyond float range and a buffer too short for its text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "effects/shared/ValueText.h"

namespace { namespace LUMETRA_UNIT {

using namespace valuetext;

TEST(ValueText, ReadsLikePercentFWithoutTheLocale) {
    const struct { const char* text; float value; } rows[] = {
        {"2.5", 2.5f},   {"  -3.25dB", -3.25f}, {"+7", 7.0f},  {"1e3", 1000.0f}, {"abc", 0.0f},
        {"", 0.0f},      {"--1", 0.0f},         {".5", 0.5f},  {"nan", 0.0f},    {"1e99", HUGE_VALF},
        {"-1e99", -HUGE_VALF}, {"1e-99", 0.0f}, {"12 34", 12.0f}};
    // Exact comparison also covers the infinities, which a tolerance could not.
    for (const auto& r : rows) EXPECT_EQ(readNumber(r.text), r.value) << r.text;
    EXPECT_EQ(readNumber(nullptr), 0.0f);
    EXPECT_EQ(readNumberClamped("500", 0, 100), 100.0f);
    // The text overflows to minus infinity first, and the clamp then brings it to -100.
    EXPECT_EQ(readNumberClamped("-1e99", -100, 100), -100.0f);
}

TEST(ValueText, CommaBecomesPoint) {
    char buffer[8];
    commaToPoint("3,5", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "3.5");
    EXPECT_EQ(readNumber(buffer), 3.5f);
    // Eight bytes hold seven characters and the terminator, so "89" is cut.
    commaToPoint("123456789", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1234567");
    commaToPoint(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

}}  // namespace
