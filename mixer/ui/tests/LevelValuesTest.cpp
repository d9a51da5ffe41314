// Level values: meters, the channel volume, dB values and the 129 dB display texts.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/PDbValue.h"
#include "mixer/ui/ZOVMeterValue.h"
#include "mixer/ui/ZOVVolumeValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks how level values turn numbers into decibel texts and typed texts back into numbers.
// Tables of rows pin the edges of each range, where a text changes to silence or an entry is
// clamped, and a walk over the whole volume range checks that shown texts survive being typed
// again. Number reading is tested alone and then through the volume value, also under another
// locale. The last test makes the value classes by name and clones them. The constant here is the
// text shown for silence.
const std::string kMinusInfinity = "-\xB0";

std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

TEST(LevelValues, MeterStepsAndTexts)
{
    ZOVMeterValue meter;
    // Only the value divided by 256, without its remainder, counts, and 127 is full level. 16383
    // gives 63, so 20 * log10(63 / 127) = -6.09; 16384 gives 64 and -5.95. Below 256 the quotient
    // is 0, which is silence.
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {
        {0, "-\xB0"}, {255, "-\xB0"}, {256, "-42.08"}, {16383, "-6.09"}, {16384, "-5.95"},
        {32511, "-0.07"}, {32512, "0.00"}, {32767, "0.00"},
    };
    for (const auto& row : rows) {
        meter.setValue(row.value);
        EXPECT_EQ(textOf(meter), row.text) << row.value;
    }

    ZOVMeterFloatValue peak;
    // Here 1.0 is 0 dB and louder peaks are not cut off at it. The quietest peak with a number is
    // 5e-05, which is -86.0 dB; below that the text is silence.
    const struct {
        float value;
        const char* text;
    } peaks[] = {
        {1.0f, "0.0"}, {0.00004f, "-\xB0"}, {0.0f, "-\xB0"}, {4.9999e-05f, "-\xB0"}, {5e-05f, "-86.0"},
        {0.5f, "-6.0"}, {2.0f, "6.0"}, {1000.0f, "60.0"},
    };
    for (const auto& row : peaks) {
        peak.setFloatValue(row.value);
        EXPECT_EQ(textOf(peak), row.text) << row.value;
    }
}

TEST(LevelValues, VolumeTextsAndEntries)
{
    ZOVVolumeValue volume;
    const struct {
        int32_t value;
        const char* text;
    } shown[] = {{25856, "0.00"}, {32767, "6.02"}, {0, "-\xB0"}, {18688, "-6.02"}, {1, "-176.88"}};
    for (const auto& row : shown) {
        volume.setValue(row.value);
        EXPECT_EQ(textOf(volume), row.text) << row.value;
    }
    // Typing stops at +6 dB, number 32734, so the top number 32767 with its 6.02 cannot be typed.
    // Entries below -85 dB become 0, and text without a number counts as 0 dB, which is 25856.
    const struct {
        const char* text;
        int32_t value;
    } entered[] = {
        {"10", 32734},   {"6", 32734},     {"6.1", 32734}, {"5.9", 32576}, {"0", 25856}, {"0,0", 25856},
        {"-6.02", 18688}, {"-\xB0", 0},    {"-85.5", 0},   {"-200", 0},    {"", 25856},  {"junk", 25856},
    };
    for (const auto& row : entered) {
        // 12345 is none of the expected results, so an entry that left the value alone would be
        // noticed.
        volume.setValue(12345);
        volume.setString(row.text);
        EXPECT_EQ(volume.getValue(), row.value) << '"' << row.text << '"';
    }
    // -85 dB itself is the quietest level that is not silence.
    volume.setString("-85");
    EXPECT_GT(volume.getValue(), 0);
    EXPECT_EQ(volume.getMin(), 0);
    EXPECT_EQ(volume.getMax(), 32767);
}

// Every volume text a user sees, typed back, shows again: silence and every text from
// -85 dB to +6 dB (quieter texts are silence, and typing clamps to +6 dB, by design).
TEST(LevelValues, VolumeTextsRoundTrip)
{
    ZOVVolumeValue volume;
    for (int32_t v = 0; v <= 32767; ++v) {
        volume.setValue(v);
        const std::string shown = textOf(volume);
        // Silence has to be tested first: std::stod throws on a text that holds no number.
        if (shown != kMinusInfinity && (std::stod(shown) < -85.0 || std::stod(shown) > 6.0))
            continue;
        ZOVVolumeValue typed;
        typed.setValue(12345);
        typed.setString(shown.c_str());
        // Levels a hair under unity show as "-0.00": typed, that is unity itself.
        ASSERT_EQ(textOf(typed), shown == "-0.00" ? "0.00" : shown) << v;
    }
}

TEST(LevelValues, TypedNumbersReadAsFormattedInputDoes)
{
    // Reading stops at the first character that does not fit, so "12.5x" is 12.5 and "+-3" is 0.
    // In "1,5,5" the first comma is the decimal point and the second ends the number. 1e-50 is too
    // small for a float and becomes 0.
    const struct {
        const char* text;
        float number;
    } rows[] = {
        {"", 0.0f},           {"abc", 0.0f},        {"  12.5x", 12.5f},   {"+3", 3.0f},
        {"-3", -3.0f},        {"+-3", 0.0f},        {"1,5", 1.5f},        {"1,5,5", 1.5f},
        {".25", 0.25f},       {"-.25", -0.25f},     {"2e3", 2000.0f},     {"1e-50", 0.0f},
        {"3.4028235e38", 3.4028235e38f},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readTypedNumber(row.text), row.number) << '"' << row.text << '"';
    EXPECT_EQ(readTypedNumber(nullptr), 0.0f);
    EXPECT_TRUE(std::isinf(readTypedNumber("3.5e38"))) << "one past the largest float";
    EXPECT_TRUE(std::isinf(readTypedNumber("-inf")));
    EXPECT_TRUE(std::isnan(readTypedNumber("nan")));
}

TEST(LevelValues, TypedNumbersIgnoreTheLocale)
{
    const auto typed = [](const char* text) {
        ZOVVolumeValue volume;
        volume.setString(text);
        return volume.getValue();
    };
    EXPECT_EQ(typed("-6.02"), 18688);
    EXPECT_EQ(typed("-6,02"), 18688) << "the first comma is the decimal point";
    EXPECT_EQ(typed(" -6.02dB"), 18688);
    // Under a locale whose decimal point is ',' (where one is installed) nothing changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // The old locale name was copied into a string because later setlocale calls may overwrite the
    // returned one. The first installed locale is enough, and the checks inside do not leave the
    // test, so the locale is restored below.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(typed("-6.02"), 18688) << name;
        EXPECT_EQ(typed("-6,02"), 18688) << name;
        break;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LevelValues, DbValue)
{
    PDbValue db(-60.0f, 6.0f);
    EXPECT_EQ(db.getPrecision(), 2);
    db.setFloatValue(-60.0f);
    // The lower limit itself shows as silence, whatever its number of dB; a hundredth above it the
    // number appears.
    EXPECT_EQ(textOf(db), "-\xB0");
    db.setFloatValue(-59.99f);
    EXPECT_EQ(textOf(db), "-59.99");
    db.setFloatValue(0.0f);
    EXPECT_EQ(textOf(db), "0.00");
    // Normalized is the distance from the lower limit over the whole span: (0 + 60) / (6 + 60).
    EXPECT_FLOAT_EQ(db.getNormalized(), 60.0f / 66.0f);
    EXPECT_FLOAT_EQ(db.getGain(), 1.0f);
    db.setNormalized(1.0f);
    EXPECT_FLOAT_EQ(db.getFloatValue(), 6.0f);
    db.setNormalized(0.0f);
    EXPECT_FLOAT_EQ(db.getFloatValue(), -60.0f);
    db.setGain(0.5f);
    EXPECT_NEAR(db.getFloatValue(), -6.0206f, 1e-4);
    db.setGain(0.0f);
    EXPECT_FLOAT_EQ(db.getFloatValue(), -60.0f) << "no gain is -1000 dB, clamped";
    // A gain of 100 is 40 dB, held to the upper limit of 6.
    db.setGain(100.0f);
    EXPECT_FLOAT_EQ(db.getFloatValue(), 6.0f);
    EXPECT_DOUBLE_EQ(gainToDb(0.0), -1000.0);
    EXPECT_DOUBLE_EQ(gainToDb(-1.0), -1000.0);
    EXPECT_DOUBLE_EQ(dbToGain(-20.0), 0.1);
}

TEST(LevelValues, DbDisplayTexts)
{
    // The texts are made when first asked for, with no start-up hook of their own.
    PDbDisplayValue display;
    // 128 is 0 dB, so 64 is 20 * log10(64 / 128) = -6.0. The pairs 12 and 13, and 40 and 41, stand
    // where the form of the text changes: 12 has no decimal and 13 has one, while -10.5 is
    // followed by -9.9.
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {
        {0, "-\xB0"}, {1, "-42"},   {12, "-20"},  {13, "-20.0"}, {14, "-19.5"}, {40, "-10.5"},
        {41, "-9.9"}, {64, "-6.0"}, {127, "-0.1"}, {128, "0"},
    };
    for (const auto& row : rows) {
        display.setValue(row.value);
        EXPECT_EQ(textOf(display), row.text) << row.value;
    }
    display.setValue(129);
    EXPECT_EQ(display.getValue(), 128) << "one past the table is clamped";
    display.setValue(-1);
    EXPECT_EQ(display.getValue(), 0);
    // The value clamps an index outside 0 to 128, but the table lookup answers it with an empty
    // text.
    EXPECT_STREQ(PDbDisplayValue::textAt(129), "");
    EXPECT_STREQ(PDbDisplayValue::textAt(-1), "");
    for (int32_t i = 0; i <= 128; ++i)
        EXPECT_LT(std::string(PDbDisplayValue::textAt(i)).size(), 8u) << i;
}

TEST(LevelValues, MadeByClassNameAndCloned)
{
    for (const char* name : {"ZOVMeterValue", "ZOVMeterFloatValue", "ZOVVolumeValue", "ZOVPanValue", "ZOVGainValue",
                             "ZOVFreqValue", "ZOVQValue", "ZOVBusValue", "ZOVEffectTypeValue", "ZOVMasterBusValue",
                             "ZOVFxOutputBusValue", "PDbValue", "PDbDisplayValue", "ZOVPanVolumeValue"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        CmObject* copy = made->clone();
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_STREQ(copy->getClassName(), name);
        EXPECT_EQ(static_cast<UValue*>(copy)->getValue(), static_cast<UValue*>(made)->getValue()) << name;
        // Both the made object and its clone belong to the caller, and each needs its own release.
        copy->release();
        made->release();
    }
    ZOVVolumeValue volume;
    volume.setValue(20000);
    // The ratio is kept apart from the number, so a clone has to carry both.
    volume.setRatio(-0.3);
    CmObject* copy = volume.clone();
    EXPECT_EQ(static_cast<ZOVVolumeValue*>(copy)->getValue(), 20000);
    EXPECT_DOUBLE_EQ(static_cast<ZOVVolumeValue*>(copy)->getRatio(), -0.3);
    copy->release();
}

}} // namespace
} // namespace lumetra
