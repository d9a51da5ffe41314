// Pan values: position texts, the stereo gains of each pan law, text entry as their
// inverse, and the pan/volume stand-in.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mixer/ui/ZOVPanValue.h"
#include "mixer/ui/ZOVPanVolumeValue.h"
#include "mixer/ui/ZOVVolumeValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

std::string positionOf(const ZOVPanValue& value)
{
    CmStr text;
    value.getDisplayString(text);
    return text.text();
}

// The pan law is one static setting for all pan values, so a law left by one test would change the
// gains in the next. TearDown runs after a failed test too and puts law 1 back.
class PanValues : public ::testing::Test {
protected:
    void TearDown() override { ZOVPanValue::setPanLawSetting(1); }
};

TEST_F(PanValues, PositionTexts)
{
    ZOVPanValue pan;
    // The rows fit steps of 256: with s = value / 256, the left side shows 64 - s and the right
    // side s - 63. So 16127 has s 62 and shows "L 2", while 16640 has s 65 and shows "R 2". Steps
    // 63 and 64 both show the centre, so no row has the number 1. Mode 1 writes F for the low side
    // and ends its R texts with a blank.
    const struct {
        int32_t mode;
        int32_t value;
        const char* text;
    } rows[] = {
        {0, 16384, "<C>"},  {0, 0, "L 64"},      {0, 32767, "R 64"},   {0, 16128, "<C>"}, {0, 16127, "L 2"},
        {0, 16639, "<C>"},  {0, 16640, "R 2"},   {0, 255, "L 64"},    {0, 256, "L 63"},
        {1, 32767, "R 64 "}, {1, 0, "F 64"},     {1, 16384, "<C>"},    {1, 16640, "R 2 "}, {1, 16127, "F 2"},
    };
    for (const auto& row : rows) {
        pan.setMode(row.mode);
        pan.setValue(row.value);
        EXPECT_EQ(textOf(pan), row.text) << "mode " << row.mode << " value " << row.value;
        EXPECT_EQ(positionOf(pan), row.text);
    }
    // In mode 2 getString gives the two gains, so the position is read through getDisplayString
    // alone.
    pan.setMode(2);
    pan.setValue(0);
    EXPECT_EQ(positionOf(pan), "L 64") << "mode 2 shows the left/right position as its display text";
}

TEST_F(PanValues, StereoTextsPerLaw)
{
    ZOVPanValue pan; // mode 2 at creation
    EXPECT_EQ(pan.getMode(), 2);
    // The left gain comes first. Law 0 is linear: 29000 gives 20 × log10(29000 / 32767) = -1.1 on
    // the right and 20 × log10(3767 / 32767) = -18.8 on the left. Laws 7 and -1 show law 0's
    // centre. Values 255 and 32257 already show the texts of the two ends.
    const struct {
        int32_t law;
        int32_t value;
        const char* text;
    } rows[] = {
        {1, 16384, "-3.0  -3.0"}, {1, 0, "0.0  -\xB0"},   {1, 32767, "-\xB0  0.0"}, {1, 255, "0.0  -\xB0"},
        {1, 16128, "-3.0  -3.0"}, {1, 16640, "-3.0  -3.0"}, {1, 32257, "-\xB0  0.0"},
        {0, 16384, "-6.0  -6.0"}, {2, 16384, "0.0  0.0"},   {7, 16384, "-6.0  -6.0"}, {-1, 16384, "-6.0  -6.0"},
        // Once one side is at -10 dB or below the texts are one blank apart.
        {1, 3000, "-0.5 -17.7"}, {0, 29000, "-18.8 -1.1"},
    };
    for (const auto& row : rows) {
        ZOVPanValue::setPanLawSetting(row.law);
        pan.setValue(row.value);
        EXPECT_EQ(textOf(pan), row.text) << "law " << row.law << " value " << row.value;
    }
}

TEST_F(PanValues, StereoEntry)
{
    ZOVPanValue pan;
    // The letter, in either case, names the side whose gain is typed, and a gain above 0 counts as
    // 0. In law 0, -6.0206 dB is a factor of 0.5, and 0.5 × 32767 is cut to 16383. In law 2 the
    // right side is already at 0 dB in the centre, so "R 0" gives 16383 and not 32767.
    const struct {
        int32_t law;
        const char* text;
        int32_t value;
    } rows[] = {
        {1, "R -3", 16383}, {1, "L -3", 16383}, {1, "r -3", 16383}, {1, "-3", 16383},
        {1, "R 0", 32767},  {1, "R 1", 32767},  {1, "L 1", 0},      {1, "R -101", 0},
        {1, "L -101", 32767}, {1, "R -100", 0}, {1, "", 0},        {1, "L", 0},
        {0, "R -6.0206", 16383}, {2, "R 0", 16383},
    };
    for (const auto& row : rows) {
        ZOVPanValue::setPanLawSetting(row.law);
        // No row expects 12345, so a row passes only if setString itself moved the value.
        pan.setValue(12345);
        pan.setString(row.text);
        EXPECT_EQ(pan.getValue(), row.value) << "law " << row.law << " '" << row.text << "'";
    }
}

TEST_F(PanValues, PositionEntryRoundTripsEveryText)
{
    for (int32_t mode : {0, 1}) {
        ZOVPanValue pan;
        pan.setMode(mode);
        // Steps of 64 visit each 256-wide step four times. Texts are compared, not values, since
        // one text stands for a whole range of values.
        for (int32_t v = 0; v <= 32767; v += 64) {
            pan.setValue(v);
            const std::string shown = textOf(pan);
            ZOVPanValue typed;
            typed.setMode(mode);
            typed.setValue(v < 16384 ? 32767 : 0); // start far from it
            typed.setString(shown.c_str());
            EXPECT_EQ(textOf(typed), shown) << "mode " << mode << " value " << v;
        }
        // Numbers past 64 are clamped to it, on both sides.
        pan.setString("L 65");
        EXPECT_EQ(textOf(pan), mode == 1 ? "F 64" : "L 64");
        pan.setString("R 99");
        EXPECT_EQ(textOf(pan), mode == 1 ? "R 64 " : "R 64");
        pan.setString("R -5");
        EXPECT_EQ(textOf(pan), "<C>") << "negative numbers are 0";
    }
}

// Typing the gain one side shows gives the position that shows it again, for every law.
TEST_F(PanValues, StereoEntryRoundTripsEverySide)
{
    for (int32_t law : {0, 1, 2}) {
        ZOVPanValue::setPanLawSetting(law);
        ZOVPanValue pan;
        for (int32_t v = 0; v <= 32767; v += 97) {
            pan.setValue(v);
            const std::string shown = textOf(pan);
            // The gap is one or two blanks wide, so the right text starts at the first non-blank
            // after it.
            const size_t gap = shown.find(' ');
            const std::string left = shown.substr(0, gap);
            const std::string right = shown.substr(shown.find_first_not_of(' ', gap));
            for (const auto& [letter, side] : {std::pair{"L ", left}, std::pair{"R ", right}}) {
                if (side.find('\xB0') != std::string::npos)
                    continue; // silence on that side names no gain
                ZOVPanValue typed;
                // A new value is in mode 2, so the text is read as a gain. With law 2, "R 0.0"
                // gives 16383, which falls in the centre range skipped next.
                typed.setString((letter + side).c_str());
                // Positions this near the centre show the centre's gains: no text there
                // but the centre's own comes back.
                if (typed.getValue() >= 0x3F00 && typed.getValue() <= 0x4100)
                    continue;
                const std::string again = textOf(typed);
                const size_t g = again.find(' ');
                const std::string typedSide =
                    letter[0] == 'L' ? again.substr(0, g) : again.substr(again.find_first_not_of(' ', g));
                // "-0.0" and "0.0" are the same gain.
                EXPECT_EQ(std::stod(typedSide), std::stod(side)) << "law " << law << " value " << v << " " << letter << side;
            }
        }
    }
}

TEST_F(PanValues, PanVolumeStandIn)
{
    ZOVPanVolumeValue proxy;
    // The text starts filled, so a getString that left it untouched would fail.
    CmStr text("kept");
    proxy.getString(text);
    EXPECT_STREQ(text.text(), "") << "no targets";
    EXPECT_EQ(proxy.getValue(), 0);
    EXPECT_EQ(proxy.getMax(), 0);
    proxy.increment();
    proxy.setString("L 5");

    ZOVVolumeValue volume;
    volume.setValue(25856);
    proxy.setTargets(&volume, nullptr);
    proxy.getString(text);
    EXPECT_STREQ(text.text(), "0.00") << "the volume's own text";
    EXPECT_EQ(proxy.getMax(), 32767);
    proxy.increment();
    EXPECT_EQ(volume.getValue(), 25856 + 256);
    proxy.decrement();
    // The second step down goes from 25856 to 25600, one step below the start.
    proxy.decrement();
    EXPECT_EQ(volume.getValue(), 25856 - 256);
    proxy.setString("-\xB0");
    EXPECT_EQ(volume.getValue(), 0);
    proxy.beginEdit();
    EXPECT_TRUE(volume.isEditing());
    EXPECT_TRUE(proxy.isEditing());
    proxy.endEdit();
    EXPECT_FALSE(volume.isEditing());

    ZOVPanValue x;
    ZOVPanValue y;
    // The modes give x the letters L and R, and y the letters F and R. R occurs on both axes, so
    // its place in the text, first or second, tells which one is meant.
    x.setMode(0);
    y.setMode(1);
    proxy.setTargets(&x, &y);
    // 8000 is step 31, so x shows 64 - 31 = 33 on the left; 24000 is step 93, so y shows 93 - 63 =
    // 30 on the right, with mode 1's closing blank.
    const struct {
        int32_t x;
        int32_t y;
        const char* text;
    } rows[] = {
        {16384, 16384, "<C> <C>"}, {0, 32767, "L 64 R 64 "}, {32767, 0, "R 64 F 64"}, {8000, 24000, "L 33 R 30 "},
    };
    for (const auto& row : rows) {
        x.setValue(row.x);
        y.setValue(row.y);
        proxy.getString(text);
        EXPECT_STREQ(text.text(), row.text);
        // The text typed back gives the same positions on both axes.
        x.setValue(16384);
        y.setValue(16384);
        proxy.setString(row.text);
        proxy.getString(text);
        EXPECT_STREQ(text.text(), row.text) << "typed back";
    }
    proxy.setString("L 10 F 10");
    EXPECT_EQ(positionOf(x), "L 10");
    EXPECT_EQ(positionOf(y), "F 10");
    proxy.setString("l 3 f 3");
    EXPECT_EQ(positionOf(x), "L 3");
    EXPECT_EQ(positionOf(y), "F 3");
}

}} // namespace
} // namespace lumetra
