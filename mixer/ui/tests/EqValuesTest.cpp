// EQ band values: gain in tenths of a dB, the frequency on its cubic or linear scale, and
// the quality with its filter-type texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mixer/ui/ZOVFreqValue.h"
#include "mixer/ui/ZOVGainValue.h"
#include "mixer/ui/ZOVQValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Pins the stored number, the shown text and the typed entry of three equalizer values against one
// another. A test sets a number or types a text, then reads back the number, or the text through
// textOf. The round-trip tests walk the whole number range and compare texts, not numbers, because
// many numbers share one text. The frequency scale is static state, so its tests run in a fixture
// that sets it before and after.
std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

TEST(EqValues, GainTextsEntriesAndSteps)
{
    ZOVGainValue gain(7);
    EXPECT_EQ(gain.getOwnerNumber(), 7);
    EXPECT_EQ(gain.getMax(), 32766);
    // The middle, 16383, is 0 dB, and 24 dB spans 16383 numbers either way. 16349 is -0.0498 dB
    // and shows as 0.0 without a minus sign; 16348 is -0.051 dB and shows as -0.1.
    const struct {
        int32_t value;
        const char* text;
    } shown[] = {{16383, "0.0"}, {0, "-24.0"}, {32766, "24.0"}, {16041, "-0.5"}, {16724, "0.5"}, {1, "-24.0"},
                 {32765, "24.0"}, {16349, "0.0"}, {16348, "-0.1"}};
    for (const auto& row : shown) {
        gain.setValue(row.value);
        EXPECT_EQ(textOf(gain), row.text) << row.value;
    }
    // Text without a number counts as 0 dB, the middle. The comma is a decimal point: -0.5 dB is
    // 16383 - 341.3 = 16041.7, stored as 16041.
    const struct {
        const char* text;
        int32_t value;
    } entered[] = {{"-24", 0}, {"24", 32766}, {"0", 16383}, {"-25", 0}, {"25", 32766}, {"1e30", 32766},
                   {"-1e30", 0}, {"nan", 0}, {"-0,5", 16041}, {"x", 16383}};
    for (const auto& row : entered) {
        gain.setValue(5000);
        gain.setString(row.text);
        EXPECT_EQ(gain.getValue(), row.value) << '"' << row.text << '"';
    }
    gain.setValue(16383);
    gain.increment();
    // One step of 68 is close to a tenth of a dB: 68 * 24 / 16383 = 0.0996.
    EXPECT_EQ(gain.getValue(), 16383 + 68);
    gain.decrement();
    gain.decrement();
    EXPECT_EQ(gain.getValue(), 16383 - 68);
    gain.setValue(32700);
    gain.increment();
    EXPECT_EQ(gain.getValue(), 32766) << "a step past the end stops at it";
    gain.setValue(67);
    gain.decrement();
    EXPECT_EQ(gain.getValue(), 0);
}

TEST(EqValues, GainTextsRoundTrip)
{
    ZOVGainValue gain;
    for (int32_t v = 0; v <= 32766; ++v) {
        gain.setValue(v);
        const std::string shown = textOf(gain);
        ZOVGainValue typed;
        typed.setString(shown.c_str());
        // About 68 numbers share each tenth, so the typed number may differ from v; the text may
        // not.
        ASSERT_EQ(textOf(typed), shown) << v;
    }
}

class FrequencyValues : public ::testing::Test {
protected:
    // The scale outlives a test: 0 selects the cubic one here, and TearDown leaves 1, the linear
    // one, for whatever runs next.
    void SetUp() override { ZOVFreqValue::setLinearScale(0); }
    void TearDown() override { ZOVFreqValue::setLinearScale(1); }
};

TEST_F(FrequencyValues, CubicScale)
{
    ZOVFreqValue frequency;
    frequency.setFloatValue(20.0f);
    EXPECT_EQ(textOf(frequency), "20 Hz");
    frequency.setFloatValue(20000.0f);
    EXPECT_EQ(textOf(frequency), "20000 Hz");
    EXPECT_FLOAT_EQ(frequency.getNormalizedFrequency(), 1.0f);

    frequency.setString("1000");
    // The float value is a position, not the frequency: the share of the range above 20 Hz goes
    // through a cube root. For 1000 Hz, 980 / 19980 = 0.049, its root is 0.366 and the position
    // about 7334.
    const float expected = 20.0f + 19980.0f * std::pow(980.0f / 19980.0f, 0.3333333433f);
    EXPECT_FLOAT_EQ(frequency.getFloatValue(), expected);
    EXPECT_EQ(textOf(frequency), "1000 Hz");
    EXPECT_NEAR(frequency.getFrequency(), 1000.0f, 0.05f);

    // A trailing operator applies the number to the current frequency, so the order of these
    // entries matters: 1000 * 2 = 2000, 2000 / 4 = 500, 500 + 100 = 600, 600 - 100 = 500, and 500
    // - 1000 ends at 20.
    frequency.setString("2*");
    EXPECT_EQ(textOf(frequency), "2000 Hz");
    frequency.setString("0/");
    EXPECT_EQ(textOf(frequency), "2000 Hz") << "dividing by 0 leaves it";
    frequency.setString("4/");
    EXPECT_EQ(textOf(frequency), "500 Hz");
    frequency.setString("100+");
    EXPECT_EQ(textOf(frequency), "600 Hz");
    frequency.setString("100-");
    EXPECT_EQ(textOf(frequency), "500 Hz");
    frequency.setString("1000-");
    EXPECT_EQ(textOf(frequency), "20 Hz") << "below the range is clamped";
    frequency.setString("30000");
    EXPECT_EQ(textOf(frequency), "20000 Hz");
    frequency.setString("1,5e3");
    EXPECT_EQ(textOf(frequency), "1500 Hz");

    frequency.setFrequency(440.0f);
    EXPECT_EQ(textOf(frequency), "440 Hz");
    frequency.increment();
    EXPECT_EQ(textOf(frequency), "441 Hz");
    frequency.decrement();
    frequency.decrement();
    EXPECT_EQ(textOf(frequency), "439 Hz");

    CmStr text;
    // Width 9 and the negative width keep the unit, 0 and 8 drop it, although "439 Hz" has only
    // six characters.
    for (const auto& [width, shown] : {std::pair{0, "439"}, std::pair{8, "439"}, std::pair{9, "439 Hz"},
                                       std::pair{-1, "439 Hz"}}) {
        frequency.getDisplayString(text, width);
        EXPECT_STREQ(text.text(), shown) << width;
    }
}

TEST_F(FrequencyValues, LinearScaleStoresTheFrequency)
{
    ZOVFreqValue::setLinearScale(1);
    ZOVFreqValue frequency;
    frequency.setString("1000");
    EXPECT_FLOAT_EQ(frequency.getFloatValue(), 1000.0f);
    EXPECT_FLOAT_EQ(frequency.getFrequency(), 1000.0f);
    EXPECT_FLOAT_EQ(frequency.frequencyToPosition(1234.0f), 1234.0f);
    frequency.setString("30000");
    EXPECT_FLOAT_EQ(frequency.getFloatValue(), 20000.0f) << "the value's own limits still hold";
}

TEST(EqValues, QualityTextsAndTypes)
{
    ZOVQValue q;
    // Types 2 to 5 show a filter name here, types 0, 1 and 6 the number value * 12 / 32767 to one
    // decimal: 272 gives 0.0996 and shows 0.1, 136 gives 0.0498 and shows 0.0.
    const struct {
        int32_t type;
        int32_t value;
        const char* text;
    } rows[] = {{0, 32767, "12.0"}, {5, 32767, "Low P."}, {4, 0, "High P."}, {3, 0, "Low S."}, {2, 0, "High S."},
                {1, 16384, "6.0"},  {6, 0, "0.0"},       {0, 273, "0.1"},   {0, 272, "0.1"},  {0, 136, "0.0"}};
    for (const auto& row : rows) {
        q.setType(row.type);
        q.setValue(row.value);
        EXPECT_EQ(textOf(q), row.text) << row.type << "/" << row.value;
    }
    EXPECT_EQ(q.getType(), UValue::kTypeNumber) << "the filter type is not the value type";
    q.setType(0);
    q.setValue(1000);
    q.increment();
    EXPECT_EQ(q.getValue(), 1091);
    q.decrement();
    q.decrement();
    EXPECT_EQ(q.getValue(), 909);
    // 6 is half the range, 16383.5, and the fraction is dropped.
    for (const auto& [text, value] : {std::pair{"12", 32767}, std::pair{"13", 32767}, std::pair{"0", 0},
                                      std::pair{"-1", 0}, std::pair{"6", 16383}}) {
        q.setString(text);
        EXPECT_EQ(q.getValue(), value) << text;
    }
}

TEST(EqValues, QualityTextsRoundTrip)
{
    ZOVQValue q;
    for (int32_t v = 0; v <= 32767; ++v) {
        q.setValue(v);
        const std::string shown = textOf(q);
        ZOVQValue typed;
        typed.setString(shown.c_str());
        ASSERT_EQ(textOf(typed), shown) << v;
    }
}

}} // namespace
} // namespace lumetra
