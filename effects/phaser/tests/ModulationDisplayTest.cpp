// The phaser editor's modulation shape and its note-value menu.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/framework/gui/COptionMenu.h"
#include "effects/phaser/ModulationDisplay.h"
#include "effects/phaser/SorvaneDelayOpcodes.h"
#include "effects/shared/TempoSync.h"

namespace { namespace LUMETRA_UNIT {

using namespace phaser;

TEST(ModulationDisplay, SpeedFollowsTheRateOrTheSyncLength) {
    // Free running, the speed is 0.1 + 0.2 * rate and the sync length is ignored: 1 Hz gives 0.3
    // and 5 Hz gives 1.1. Synced, it is 2 - log10(1 + length), so a longer length sweeps more
    // slowly: length 1 gives about 1.70 and length 60 about 0.21.
    EXPECT_FLOAT_EQ(ModulationDisplay::speed(false, 1.0f, 60.0f), 0.3f);
    EXPECT_FLOAT_EQ(ModulationDisplay::speed(false, 5.0f, 1.0f), 1.1f);
    EXPECT_NEAR(ModulationDisplay::speed(true, 5.0f, 1.0f), 2.0 - std::log10(2.0), 1e-6);
    EXPECT_NEAR(ModulationDisplay::speed(true, 5.0f, 60.0f), 2.0 - std::log10(61.0), 1e-6);
}

TEST(ModulationDisplay, CurvesAreTheEnvelopeAndTheRippledEnvelope) {
    SorvaneDelayOpcodes table;
    table.setParamValue(kFeedback, 80.0f);
    table.setParamValue(kRate, 2.0f);  // speed 0.5
    ModulationDisplay display(201);
    display.CreateDisplayBuffer(table);
    ASSERT_EQ(display.width(), 201);
    for (int i : {0, 1, 7, 31, 100, 200}) {
        // The 0.8 is the 80 % feedback as a factor. Index 31, for example, gives 0.8 * sin²(1.55),
        // just under 0.8. The second curve multiplies this by a faster squared sine, so it cannot
        // rise above the first.
        const double envelope = 0.8 * std::pow(std::sin(0.5 * i / 10.0), 2);
        const double ripple = std::pow(std::sin(70.0 * i / 150.0), 2);
        EXPECT_NEAR(display.curve0()[i], envelope, 1e-6) << i;
        EXPECT_NEAR(display.curve1()[i], envelope * ripple, 1e-6) << i;
    }
    // Synced, the sync length sets the speed and the rate does not matter.
    table.setParamValue(kSwitch, 1.0f);
    table.setParamValue(kSyncLength, 4.0f);
    display.CreateDisplayBuffer(table);
    const float s = 2.0f - std::log10(5.0f);
    EXPECT_NEAR(display.curve0()[50], 0.8 * std::pow(std::sin(s * 50 / 10.0), 2), 1e-6);
}

TEST(ModulationDisplay, NoFeedbackGivesFlatCurves) {
    SorvaneDelayOpcodes table;
    table.setParamValue(kFeedback, 0.0f);
    ModulationDisplay display(201);
    display.CreateDisplayBuffer(table);
    for (int i = 0; i < display.width(); ++i) {
        // Exact comparison works because the feedback multiplies the curve: a factor of 0 leaves
        // no rounding behind.
        EXPECT_EQ(display.curve0()[i], 0.0f) << i;
        EXPECT_EQ(display.curve1()[i], 0.0f) << i;
    }
    ModulationDisplay none(0);  // no display bitmap: nothing to compute
    none.CreateDisplayBuffer(table);
    EXPECT_EQ(none.width(), 0);
}

TEST(NoteMenu, IndexesWithoutSeparatorsAreTheBeatValues) {
    COptionMenu menu(CRect(0, 0, 31, 12), nullptr, 6);
    for (const char* entry : tempo::noteMenuTab) menu.addEntry(entry);
    ASSERT_EQ(menu.getNbEntries(), 20);
    char text[256];
    for (int beat = 0; beat < tempo::kBeatCount; ++beat) {
        // The flag picks the numbering: false skips the separators, true counts them. Without them
        // the index is the beat number itself.
        ASSERT_TRUE(menu.setCurrent(beat, false));
        EXPECT_EQ(menu.getCurrent(text, false), beat);
        EXPECT_STREQ(text, tempo::tempoTextTab[beat]);
    }
    // "1/8 T" is entry 10 counting the separator before the triplets, beat 9 without it.
    EXPECT_EQ(menu.getIndex("1/8 T"), 10);
    ASSERT_TRUE(menu.setCurrent(10, true));
    EXPECT_EQ(menu.getCurrent(nullptr, false), 9);
    // Both separators come before this entry: beat 12 plus 2 gives 14, just as 18 beats plus 2
    // separators make 20 entries.
    EXPECT_EQ(menu.getIndex("1/1 D"), 14);
    EXPECT_STREQ(tempo::noteMenuTab[6], "-");
    EXPECT_STREQ(tempo::noteMenuTab[13], "-");
}

}}  // namespace
