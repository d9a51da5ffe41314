// The transformer: a logical preset applied to each event that passes its slot, heard
// event by event at its output.
#include <gtest/gtest.h>

#include "devices/core/PMidiEvent.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/tests/BuiltinEffectSupport.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using builtin::Catcher;

// The status byte carries the channel, so comparing it checks the channel too; velocity is not
// compared.
struct Out {
    uint8_t status;
    uint8_t data1;
    bool operator==(const Out&) const = default;
};

// Keeps the order of arrival, so one comparison checks the number, the order and the bytes of the
// events that left.
std::vector<Out> heard(const Catcher& ear)
{
    std::vector<Out> out;
    for (const Catcher::Seen& seen : ear.seen)
        out.push_back({seen.status, seen.data1});
    return out;
}

// Each test gets a new effect that is bound first and then connected to the ear, so whatever
// leaves the effect is recorded there.
class TransformEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        effect = new PTransformEffect();
        effect->bind(&host, 1, true, false);
        effect->getEffectOutput()->connect(&ear);
    }
    void TearDown() override { builtin::dispose(effect, ear); }
    // The preset edited as its window edits it: the lists, then the preset's notice.
    void setPreset(int32_t function, const char* conditions, const char* actions)
    {
        logicalPreset* preset = effect->getPreset();
        preset->function->setValue(function);
        // A failed ASSERT leaves only this helper, not the test that called it; the preset's
        // notice is then never sent.
        ASSERT_TRUE(preset->parseConditions(conditions));
        ASSERT_TRUE(preset->parseActions(actions));
        // Must come before the notice, because a preset with unbalanced brackets publishes no copy
        // to play.
        preset->normalizeBrackets();
        preset->updateKindHint();
        // Comes last: the edits above reach the playing copy only through this notice.
        preset->changed(1);
    }
    // Hands the effect the event as its input does; what it answers.
    bool play(uint8_t status, uint8_t data1, uint8_t data2 = 100, uint16_t flags = 0)
    {
        PMidiEvent* event = builtin::note(status, data1, data2);
        if (flags)
            event->setFlag(flags, true);
        const bool answer = effect->processEvent(event);
        // The event it was lent stays as it came.
        EXPECT_EQ(event->getRawStatus(), status);
        EXPECT_EQ(event->getData1(), data1);
        // The reference made here is given back only after the bytes have been read back; the
        // answer was saved before that.
        event->release();
        return answer;
    }

    SwitchHost host;
    Catcher ear;
    PTransformEffect* effect = nullptr;
};

// Each case plays one matching note and one controller that does not match. 144 is 0x90, so note
// 60 matches and becomes 72 where the action applies. Function 2, for example, sends 60, then 72,
// then the untouched controller, while function 3 lets only the 72 out.
TEST_F(TransformEffectTest, EachFunctionDropsChangesCopiesOrFiltersTheMatchingNotes)
{
    struct Case {
        int32_t function;
        bool noteAnswer;
        bool controllerAnswer;
        std::vector<Out> out;
    };
    const Case cases[] = {
        {0, false, true, {{0xB0, 7}}},
        {1, true, true, {{0x90, 72}, {0xB0, 7}}},
        {2, true, true, {{0x90, 60}, {0x90, 72}, {0xB0, 7}}},
        // Non-matching events are dropped silently: the answer stays true.
        {3, true, true, {{0x90, 72}}},
        {4, true, true, {{0x90, 60}, {0xB0, 7}}},
        {5, true, true, {{0x90, 60}, {0xB0, 7}}},
        {6, true, true, {{0x90, 60}, {0xB0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The effect and ear serve all the cases, so the events of the case before must go first.
        ear.seen.clear();
        setPreset(c.function, "Type is 144", "Value1 add 12");
        EXPECT_EQ(play(0x90, 60), c.noteAnswer);
        EXPECT_EQ(play(0xB0, 7), c.controllerAnswer);
        EXPECT_EQ(heard(ear), c.out);
    }
}

// 0x80 is 128, not 144, yet the note-off has to match as well. If it stayed at 60 while its
// note-on left as 72, note 72 would never be ended.
TEST_F(TransformEffectTest, ANoteOffIsTheNoteOfItsConditionAndIsTransposedWithIt)
{
    setPreset(1, "Type is 144", "Value1 add 12");
    play(0x90, 60);
    play(0x80, 60, 64);
    EXPECT_EQ(heard(ear), (std::vector<Out>{{0x90, 72}, {0x80, 72}}));
}

// Only a published copy plays: a busy or unbalanced preset publishes none, and then every
// event but those marked to pass over is dropped.
TEST_F(TransformEffectTest, WhileThePresetIsBusyOrUnbalancedOnlyPassOverEventsLeave)
{
    setPreset(1, "Type is 144", "Value1 add 12");
    logicalPreset* preset = effect->getPreset();
    preset->busy = true;
    // The notice makes the effect look at the preset again; as the preset is busy, the copy
    // published by setPreset is withdrawn.
    preset->changed(1);
    EXPECT_FALSE(effect->isPublished());
    EXPECT_FALSE(play(0x90, 60));
    EXPECT_FALSE(play(0xB0, 7));
    // Key 61 tells this event from the dropped 60. It leaves as 61 and not as 73, so the flag
    // skips the action as well as the drop.
    EXPECT_TRUE(play(0x90, 61, 100, PTransformEffect::kPassOverFlag));
    EXPECT_EQ(heard(ear), (std::vector<Out>{{0x90, 61}}));
    preset->busy = false;
    ear.seen.clear();
    // The busy mark is off by now, so the open bracket alone must keep the preset from being
    // published.
    ASSERT_TRUE(preset->parseConditions("( Type is 144"));
    EXPECT_FALSE(preset->normalizeBrackets());
    preset->changed(1);
    EXPECT_FALSE(play(0x90, 60));
    EXPECT_TRUE(heard(ear).empty());
    // Parsing replaces the old lists instead of adding to them: the bracket is gone, and 60
    // becomes 72 with a single add of 12.
    setPreset(1, "Type is 144", "Value1 add 12");
    EXPECT_TRUE(effect->isPublished());
    EXPECT_TRUE(play(0x90, 60));
    EXPECT_EQ(heard(ear), (std::vector<Out>{{0x90, 72}}));
}

TEST_F(TransformEffectTest, AnEditReachesThePlayingCopyOnlyWithThePresetsNotice)
{
    setPreset(1, "Type is 144", "Value1 add 12");
    ASSERT_TRUE(effect->getPreset()->parseActions("Value1 add 1"));
    // The preset already says add 1, but the published copy still adds 12, so this note leaves as
    // 72; after the notice the same note leaves as 61.
    play(0x90, 60);
    effect->getPreset()->changed(1);
    play(0x90, 60);
    EXPECT_EQ(heard(ear), (std::vector<Out>{{0x90, 72}, {0x90, 61}}));
}

// The event comes in as 0x95, which still matches 144 because the type is compared without the
// channel. Function 2 sends both the original and the changed note, and both must carry the same
// channel.
TEST(TransformEffect, InASendBothTheCopyAndTheChangedNoteGoOutOnTheSendsChannel)
{
    SwitchHost host;
    Catcher ear;
    for (const int32_t channel : {-1, 2}) {
        SCOPED_TRACE(channel);
        // Set before the effect is bound, so a fresh effect is tried for each channel.
        host.channels[0] = channel;
        auto* effect = builtin::bound<PTransformEffect>(host, ear, 0, true);
        logicalPreset* preset = effect->getPreset();
        preset->function->setValue(2);
        ASSERT_TRUE(preset->parseConditions("Type is 144"));
        ASSERT_TRUE(preset->parseActions("Value1 add 12"));
        preset->changed(1);
        ear.seen.clear();
        PMidiEvent* event = builtin::note(0x95, 60, 100);
        EXPECT_TRUE(effect->processEvent(event));
        event->release();
        // A channel of -1 keeps the event's own status, 0x95; channel 2 gives 0x90 | 2 = 0x92.
        const uint8_t status = channel < 0 ? 0x95 : uint8_t(0x90 | channel);
        EXPECT_EQ(heard(ear), (std::vector<Out>{{status, 60}, {status, 72}}));
        builtin::dispose(effect, ear);
    }
}

TEST(TransformEffect, WithoutAConnectedOutputNothingIsTaken)
{
    auto* effect = new PTransformEffect();
    SwitchHost host;
    effect->bind(&host, 1, true, false);
    PMidiEvent* event = builtin::note(0x90, 60, 100);
    EXPECT_FALSE(effect->processEvent(event));
    event->release();
    // No ear was connected, so the effect is released directly and not through builtin::dispose.
    effect->release();
}

TEST_F(TransformEffectTest, TheStoredAndAttributeFormsKeepThePresetThatPlays)
{
    setPreset(2, "Type is 144", "Value1 add 12");
    const std::vector<uint8_t> own = builtin::ownBytes(*effect);
    EXPECT_FALSE(own.empty());
    auto* copy = builtin::reread<PTransformEffect>(*effect);
    EXPECT_EQ(copy->getPreset()->function->getValue(), 2);
    EXPECT_TRUE(copy->isPublished());
    // Writing the reread copy again must give the same bytes, which catches a field that is
    // written but not read back.
    EXPECT_EQ(builtin::ownBytes(*copy), own);
    copy->release();

    FAttributes attributes;
    ASSERT_TRUE(effect->saveAttributes(attributes));
    auto* restored = new PTransformEffect();
    ASSERT_TRUE(restored->loadAttributes(attributes));
    // The attributes are loaded before the bind here, so a restored preset must play without any
    // further edit or notice.
    restored->bind(&host, 1, true, false);
    Catcher other;
    restored->getEffectOutput()->connect(&other);
    PMidiEvent* event = builtin::note(0x90, 60, 100);
    EXPECT_TRUE(restored->processEvent(event));
    event->release();
    // Function 2 and the add of 12 both survived: the original 60 comes first, then 72.
    EXPECT_EQ(heard(other), (std::vector<Out>{{0x90, 60}, {0x90, 72}}));
    builtin::dispose(restored, other);

    // Attributes without the preset restore nothing and say so.
    FAttributes empty;
    auto* bare = new PTransformEffect();
    EXPECT_FALSE(bare->loadAttributes(empty));
    bare->release();
}

TEST(TransformEffect, TheSlotMenusOfferItAfterTheComponentsAndMakeItByItsClass)
{
    PEffectListValue list;
    const int32_t count = list.countStrings();
    ASSERT_GT(count, 0);
    // The menu's last entry is the transformer and its first is the choice of no effect, wherever
    // the components between them end.
    EXPECT_STREQ(list.getStringAt(count - 1), PTransformEffect::kMenuName);
    EXPECT_EQ(std::string(list.getStringAt(0)), PMidiEffectBase::kNoEffect);
    PMidiEffectBase* made = PMidiEffectBase::create(PTransformEffect::kMenuName);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("PTransformEffect"));
    EXPECT_STREQ(made->getName().text(), PTransformEffect::kMenuName);
    EXPECT_TRUE(made->hasInspector());
    EXPECT_FALSE(made->hasEditor());
    // No window layer: opening answers none and opens nothing.
    EXPECT_EQ(made->openEditor(0, "x"), nullptr);
    made->release();
    // The name must match in full: one that merely begins like the menu name makes nothing.
    EXPECT_EQ(PMidiEffectBase::create("Transformer2"), nullptr);
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::test
