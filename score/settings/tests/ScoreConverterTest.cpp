// Old-song score bytes into staff settings: the length table, each byte's mapping, the
// records stored on a track, and the start-up hook that offers the converter.

#include "foundation/object/FInitializer.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "score/data/StaffAttributeAccess.h"
#include "score/data/StaffSettings.h"
#include "score/settings/ScoreConverter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace lumetra::test {
namespace {

TEST(ScoreConverter, TheOldLengthsAreTripletPlainAndDottedFromTheShortestValue)
{
    // The rows hold triplet, plain and dotted, and each row doubles the plain length. The table is
    // spelled out because 21 does not follow the rule: one and a half times 15 is 22.5, while 30
    // gives 45 and so on.
    const int32_t expected[ScoreConverter::kOldLengthCount] = {10,  15,  21,  20,  30,  45,  40,   60,
                                                               90,  80,  120, 180, 160, 240, 360,  320,
                                                               480, 720, 640, 960, 1440, 1280, 1920, 2880};
    for (int32_t i = 0; i < ScoreConverter::kOldLengthCount; ++i)
        EXPECT_EQ(ScoreConverter::oldNoteLengthTable()[i], expected[i]) << i;
}

struct Converted {
    StaffQuantizeAttrib quantize;
    StaffKeyClefAttrib keyClef;
    Polyphonic polyphonic;
};

// convertBytes writes into records that already hold their defaults, so a field that no byte
// touches shows its default in the checks.
std::unique_ptr<Converted> convert(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6)
{
    auto out = std::make_unique<Converted>();
    ScoreConverter::convertBytes(b1, b2, b3, b4, b5, b6, out->quantize, out->keyClef, out->polyphonic);
    return out;
}

TEST(ScoreConverter, TheQuantizeByteNamesTheNoteAndRestValues)
{
    // The high half of the byte picks the notes and the low half the rests, each at table index
    // code + 1. For 0x9C, code 9 gives entry 10, which is 120, and code 12 gives entry 13, which
    // is 240.
    const struct {
        uint8_t b1;
        int16_t notes, rests;
    } cases[] = {
        {0x9C, 120, 240},
        // Codes 0 and 1 keep the default; 2 is the first one that counts, 15 the last.
        {0x00, 120, 120}, {0x11, 120, 120}, {0x22, 20, 20}, {0xF2, 480, 20}, {0x3E, 30, 320},
    };
    for (const auto& c : cases) {
        const auto r = convert(c.b1, 0, 0, 255, 0, 0);
        EXPECT_EQ(r->quantize.quantize.notes, c.notes) << int(c.b1);
        EXPECT_EQ(r->quantize.quantize.rests, c.rests) << int(c.b1);
    }
}

TEST(ScoreConverter, TheFlagBitsMapOntoTheStaffFlagsWithTheCleanLengthsBitInverted)
{
    // Every row starts from 0x400F. Bit 0 of b5, when clear, adds 0x400; b2 adds 0x800 for 0x80
    // and 0x1000 for 0x40; b5 adds 0x2000 for 0x02 and 0x80 for 0x20. The last row has them all:
    // 0x7C8F.
    const struct {
        uint8_t b2, b5;
        int32_t flags;
    } cases[] = {
        // Bit 0 of the options clear: CleanLengths on.
        {0x00, 0x00, 0x440F},
        {0x00, 0x01, 0x400F},
        {0x80, 0x01, 0x480F},
        {0x40, 0x01, 0x500F},
        {0x00, 0x03, 0x600F},
        {0x00, 0x21, 0x408F},
        {0xC0, 0x22, 0x7C8F},
    };
    for (const auto& c : cases) {
        const auto r = convert(0, c.b2, 0, 255, c.b5, 0);
        EXPECT_EQ(r->quantize.quantize.flags, c.flags) << int(c.b2) << " " << int(c.b5);
    }
}

TEST(ScoreConverter, KeysClefsAndTheSplitPointComeFromTheirBytes)
{
    // In b4 the high half is the lower key and the low half the lower clef: 0x52 gives 5 and 2.
    // Only 255 means no lower staff; 254 is ordinary data, 15 and 14. In b3 the top bit goes to
    // the flags and the rest is the split note, so 0xBC gives 1 and 60.
    const struct {
        uint8_t b2, b3, b4, b6;
        int16_t upperKey, lowerKey, upperClef, lowerClef, keyClefFlags, split;
    } cases[] = {
        // No lower staff (255): the lower clef is its default bass, the lower key the upper one.
        {0x03, 0x00, 255, 0x00, 3, 3, 0, 1, 0, 0},
        {0x13, 0x3C, 0x52, 0x00, 3, 5, 1, 2, 0, 60},
        {0x05, 0xBC, 254, 0x0C, 5, 15, 6, 14, 1, 60},
        {0x1F, 0x80, 0x00, 0xFF, 15, 0, 15, 0, 1, 0},
    };
    for (const auto& c : cases) {
        const auto r = convert(0, c.b2, c.b3, c.b4, 0, c.b6);
        SCOPED_TRACE(int(c.b2));
        EXPECT_EQ(r->keyClef.upperKey, c.upperKey);
        EXPECT_EQ(r->keyClef.lowerKey, c.lowerKey);
        EXPECT_EQ(r->keyClef.upperClef, c.upperClef);
        EXPECT_EQ(r->keyClef.lowerClef, c.lowerClef);
        EXPECT_EQ(r->keyClef.flags, c.keyClefFlags);
        EXPECT_EQ(r->polyphonic.splitNote, c.split);
        // A split note alone does not switch polyphony on.
        EXPECT_EQ(r->polyphonic.on, 0);
    }
}

TEST(ScoreConverter, TheStartUpHookOffersAConverterThatStoresTheRecordsOnTheTrack)
{
    const FInitializer* hook = nullptr;
    // The hook is looked up by name, since its place in the list depends on what else is linked
    // in.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (std::strcmp(FInitializer::getHook(i)->getName(), ScoreConverter::kHookName) == 0)
            hook = FInitializer::getHook(i);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->getPredecessor(), nullptr);
    // scoreConverterFactory is checked only after the hook has run, because running it is what
    // offers the converter.
    ASSERT_TRUE(hook->getFunction()());
    ASSERT_NE(scoreConverterFactory, nullptr);
    std::unique_ptr<ScoreConverter> converter(scoreConverterFactory());

    auto* root = new MRoot(nullptr, "Old Song");
    root->setFlag(MRoot::kUnattached, false);
    MMidiTrackEvent* track = MMidiTrackEvent::create(root);
    root->getNode()->addEvent(track);
    // The bytes combine cases from above: 0x82 gives key 2 and the flag 0x800, 0x01 keeps
    // CleanLengths off, and together that is 0x480F. With 255 the lower key repeats the upper one
    // and the lower clef stays 1.
    converter->convertTrack(track, 0x9C, 0x82, 0xBC, 255, 0x01, 0x00);
    const StaffAttributeAccess staff(track);
    EXPECT_EQ(staff.quantize().quantize.notes, 120);
    EXPECT_EQ(staff.quantize().quantize.rests, 240);
    EXPECT_EQ(staff.quantize().quantize.flags, 0x480F);
    EXPECT_EQ(staff.keyClef().upperKey, 2);
    EXPECT_EQ(staff.keyClef().lowerKey, 2);
    EXPECT_EQ(staff.keyClef().lowerClef, 1);
    EXPECT_EQ(staff.keyClef().flags, 1);
    EXPECT_EQ(staff.polyphonic().splitNote, 60);
    // convertPart has no result to give, while keepPart hands back the part it was passed.
    EXPECT_EQ(converter->convertPart(track, track), nullptr);
    EXPECT_EQ(converter->keepPart(track, track), track);
    MProject::resetForTesting();
    root->release();
}

} // namespace
} // namespace lumetra::test
