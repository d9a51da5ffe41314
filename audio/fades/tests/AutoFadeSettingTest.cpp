/*
 * Checks that an automatic fade setting owns its four curves correctly, compares by value and
 * survives being stored. The two helpers build the inputs: one makes a curve whose single
 * reference a setter adopts, the other fills a whole setting from such curves. The tests then
 * follow a setting through replacement and copying, equality, the binary archive, the attribute
 * tree and the default pool. The pool is shared by the whole process, so the test that uses it
 * resets it before and after.
 */
#include <gtest/gtest.h>

#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/tests/CurveTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

template <class Kind>
MInterpolator* curve(const std::vector<MPoint>& points)
{
    test::Curve held = test::makeCurve<Kind>(points);
    // The holder drops its reference on return, so this extra one is what the caller receives. It
    // must be handed to a setter or released.
    held->retain();
    return held.get();
}

// The caller owns the returned setting and must release it. Each call makes new curves, so two
// full settings are equal without sharing an object, and changing a point in one leaves the other
// alone.
MAutoFadeSetting* fullSetting()
{
    auto* setting = new MAutoFadeSetting;
    setting->setFlags(MAutoFadeSetting::kAutoFadeIn | MAutoFadeSetting::kAutoCrossfades);
    setting->setFadeLength(0.125);
    setting->setFadeInCurve(curve<MLinearInterpolator>({{0, 0}, {1, 1}}));
    setting->setFadeOutCurve(curve<MSpline>({{0, 1}, {0.4, 0.7}, {1, 0}}));
    setting->setCrossFadeInCurve(curve<MEqualPowerInterpolator>({{0, 0}, {0.5, 0.5}, {1, 1}}));
    setting->setCrossFadeOutCurve(curve<MEqualPowerInterpolator>({{0, 1}, {0.5, 0.5}, {1, 0}}));
    return setting;
}

TEST(AutoFadeSetting, StartsWithTheDefaultsAndAdoptsCurves)
{
    MAutoFadeSetting setting;
    EXPECT_EQ(setting.getFlags(), 0);
    EXPECT_EQ(setting.getFadeLength(), 0.03);
    EXPECT_EQ(setting.getFadeInCurve(), nullptr);
    EXPECT_EQ(setting.getCrossFadeOutCurve(), nullptr);

    MInterpolator* fadeIn = curve<MLinearInterpolator>({{0, 0}, {1, 1}});
    setting.setFadeInCurve(fadeIn);
    EXPECT_EQ(fadeIn->getRetainCount(), 1); // adopted, no reference added
    setting.setFadeInCurve(fadeIn);         // the same curve again: still held once
    EXPECT_EQ(setting.getFadeInCurve(), fadeIn);
    EXPECT_EQ(fadeIn->getRetainCount(), 1);

    // This second reference keeps the old curve alive after it is replaced, so that its count can
    // still be read: 2 before the set, 1 after it.
    fadeIn->retain();
    setting.setFadeInCurve(curve<MStepInterpolator>({}));
    EXPECT_EQ(fadeIn->getRetainCount(), 1); // the old one was released
    fadeIn->release();

    // Copying clones the curves: another object of the same class, while an empty slot stays null.
    MAutoFadeSetting copy(setting);
    ASSERT_NE(copy.getFadeInCurve(), nullptr);
    EXPECT_NE(copy.getFadeInCurve(), setting.getFadeInCurve());
    EXPECT_STREQ(copy.getFadeInCurve()->getClassName(), "MStepInterpolator");
    EXPECT_EQ(copy.getFadeOutCurve(), nullptr);
}

TEST(AutoFadeSetting, EqualityComparesFlagsLengthAndEachCurve)
{
    using Change = std::function<void(MAutoFadeSetting&)>;
    struct Case {
        const char* name;
        Change change;
        bool equal;
    };
    // Each change is applied to one of two equal settings. The length is compared exactly, so even
    // the next double after 0.125 counts as different, and a curve's class counts as well as its
    // points.
    const std::vector<Case> cases = {
        {"unchanged", [](MAutoFadeSetting&) {}, true},
        {"another flag", [](MAutoFadeSetting& s) { s.setFlags(s.getFlags() | MAutoFadeSetting::kAutoFadeOut); }, false},
        {"a length one step longer", [](MAutoFadeSetting& s) { s.setFadeLength(std::nextafter(0.125, 1.0)); }, false},
        {"a curve on one side only", [](MAutoFadeSetting& s) { s.setFadeOutCurve(nullptr); }, false},
        {"the same points in another kind",
         [](MAutoFadeSetting& s) { s.setFadeInCurve(curve<MStepInterpolator>({{0, 0}, {1, 1}})); }, false},
        {"an equal copy of a curve",
         [](MAutoFadeSetting& s) { s.setFadeInCurve(curve<MLinearInterpolator>({{0, 0}, {1, 1}})); }, true},
        {"a moved crossfade point",
         [](MAutoFadeSetting& s) { s.getCrossFadeOutCurve()->getPoint(1)->x = 0.25; }, false},
    };
    for (const Case& c : cases) {
        MAutoFadeSetting* a = fullSetting();
        MAutoFadeSetting* b = fullSetting();
        c.change(*b);
        // Asked from both sides, because a curve missing on one side must be noticed whichever
        // setting does the comparing.
        EXPECT_EQ(a->isEqual(b), c.equal) << c.name;
        EXPECT_EQ(b->isEqual(a), c.equal) << c.name;
        a->release();
        b->release();
    }
    MAutoFadeSetting empty1, empty2;
    EXPECT_TRUE(empty1.isEqual(&empty2));
    // An object of another class and a null pointer are unequal, not errors.
    MPoint notASetting;
    EXPECT_FALSE(empty1.isEqual(&notASetting));
    EXPECT_FALSE(empty1.isEqual(nullptr));
}

TEST(AutoFadeSetting, ComesBackEqualThroughTheArchiveAndAttributes)
{
    // The second pass keeps the default flags and length and sets a single curve, so null curves
    // are stored and read back as well.
    for (bool full : {true, false}) {
        MAutoFadeSetting* setting = full ? fullSetting() : new MAutoFadeSetting;
        if (!full)
            setting->setCrossFadeInCurve(curve<MFramedSpline>({{0, 0}, {1, 1}}));

        auto* stream = new FMemoryStream;
        {
            // The writing archive ends with this block, before the stream is rewound and read by a
            // second one.
            FBinaryArchive archive(stream, true);
            ASSERT_TRUE(archive.writeObject(setting, true));
        }
        // The body starts with the flags and the length, after the record's header.
        stream->rewind();
        CmObject* read = nullptr;
        {
            FBinaryArchive archive(stream, false);
            read = archive.readObject("MAutoFadeSetting", true);
            EXPECT_EQ(archive.getError(), kArchiveNoError);
        }
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->isEqual(setting));
        EXPECT_TRUE(setting->isEqual(read));
        read->release();
        stream->release();

        auto* tree = new FAttributes;
        ASSERT_TRUE(setting->saveAttributes(*tree));
        // Starts at a value no pass stores: the second pass has flags 0, so a start of 0 would
        // hide a read that left the variable untouched.
        int64_t flags = -1;
        EXPECT_TRUE(tree->getInt64("Flags", flags));
        EXPECT_EQ(flags, setting->getFlags());
        double length = 0;
        EXPECT_TRUE(tree->getDouble("Fade Length", length));
        EXPECT_EQ(length, setting->getFadeLength());
        // A null curve leaves no entry in the tree, so these three names are there only in the
        // full pass.
        for (const char* name : {"FadeIn Curve", "FadeOut Curve", "Crossfade Out Curve"})
            EXPECT_EQ(tree->contains(name), full) << name;
        EXPECT_TRUE(tree->contains("Crossfade In Curve"));
        auto* loaded = new MAutoFadeSetting;
        ASSERT_TRUE(loaded->loadAttributes(*tree));
        EXPECT_TRUE(loaded->isEqual(setting));
        loaded->release();
        tree->release();
        setting->release();
    }
}

TEST(AutoFadeSetting, TheBodyIsFlagsLengthAndFourCurveRecords)
{
    MAutoFadeSetting setting;
    setting.setFlags(0x7);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(setting.write(archive));
    }
    const uint8_t* bytes = stream->getBuffer();
    // Two bytes of flags and eight of length, each with the high byte first: flags 0x7 give 00 07.
    ASSERT_GE(stream->getSize(), 10);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x07);
    const uint8_t length[8] = {0x3F, 0x9E, 0xB8, 0x51, 0xEB, 0x85, 0x1E, 0xB8}; // 0.03
    EXPECT_TRUE(std::equal(length, length + 8, bytes + 2));
    // Four null tags (int32 0) follow.
    ASSERT_EQ(stream->getSize(), 10 + 4 * 4);
    // Four tags of 4 bytes fill bytes 10 to 25, and the body ends there.
    EXPECT_TRUE(std::all_of(bytes + 10, bytes + 26, [](uint8_t b) { return b == 0; }));
    stream->release();
}

TEST(AutoFadeSetting, StoresAsDefaultOnlyWithAllFourCurves)
{
    FDefaultPool::resetForTesting();
    MAutoFadeSetting* setting = fullSetting();
    // The clone has its own curves, so emptying one slot here leaves the full setting complete for
    // the second half of the test.
    auto* partial = static_cast<MAutoFadeSetting*>(setting->clone());
    partial->setCrossFadeOutCurve(nullptr);
    // A refused store must leave the pool without an entry, not with an incomplete one.
    EXPECT_FALSE(partial->storeAsDefault());
    EXPECT_EQ(FDefaultPool::getObject("Auto Fade Settings", "Set", "MAutoFadeSetting", 0), nullptr);

    EXPECT_TRUE(setting->storeAsDefault());
    // The pointer belongs to the pool and is not released here.
    CmObject* stored = FDefaultPool::getObject("Auto Fade Settings", "Set", "MAutoFadeSetting", 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, setting); // a copy
    EXPECT_TRUE(stored->isEqual(setting));
    partial->release();
    setting->release();
    FDefaultPool::resetForTesting();
}

}} // namespace
} // namespace lumetra
