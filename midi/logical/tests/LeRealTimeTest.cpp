// Conditions and actions on live MIDI events, under the real-time guard: evaluating a
// preset's list and applying its actions allocate nothing, take no lock and make no call.
#include <gtest/gtest.h>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PPort.h"
#include "engine/tests/support/RealTimeAllocationGuard.h"
#include "engine/tests/support/RealTimeInterposer.h"
#include "engine/tests/support/RealTimeExpectations.h"
#include "foundation/object/RealTimeGuard.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/PTransformEffect.h"
#include "midi/effects/tests/TimedEffectSupport.h"

#include <memory>
#include <vector>

using namespace lumetra;

namespace {

// Both operands are dereferenced unchecked, so the condition must already own two. It hands back
// the same pointer, which lets a call sit inside addCondition. With a one-operand operator such as
// kLeEqual, b stays at 0.
leConditionTarget* numeric(leConditionTarget* condition, int32_t a, int32_t b = 0)
{
    condition->getOperand1()->setValue(a);
    condition->getOperand2()->setValue(b);
    return condition;
}

} // namespace

TEST(LeRealTime, LiveConditionsAndActionsAllocateNothing)
{
    auto* preset = new logicalPreset;
    preset->context.liveInput = 1;
    // ( Type = Note AND Value1 inside 36 96 ) OR ( Type = Controller AND Value1 = 7 ) ...
    preset->addCondition(new leToken(kLeOpen));
    // The number is an index into the type table, not a MIDI status: 0 stands for Note and 2,
    // further down, for Controller.
    preset->addCondition(new leTypesTarget(kLeEqual, 0));
    preset->addCondition(new leToken(kLeAnd));
    preset->addCondition(numeric(new leValue1Target(kLeInside), 36, 96));
    preset->addCondition(new leToken(kLeClose));
    preset->addCondition(new leToken(kLeOr));
    preset->addCondition(new leToken(kLeOpen));
    preset->addCondition(new leTypesTarget(kLeEqual, 2));
    preset->addCondition(new leToken(kLeAnd));
    preset->addCondition(numeric(new leValue1Target(kLeEqual), 7));
    preset->addCondition(new leToken(kLeClose));
    preset->addCondition(new leToken(kLeOr));
    preset->addCondition(numeric(new leChannelTarget(kLeEqual), 9));
    preset->addCondition(new leToken(kLeAnd));
    // This condition and the position and flags conditions below keep the operands their
    // constructors gave them. They are here so that those kinds are evaluated too, not to select
    // particular events.
    preset->addCondition(new leLengthTarget(kLeEqual));
    preset->addCondition(new leToken(kLeAnd));
    // Passing a class name instead of an index puts the type condition into class mode, so the
    // list holds both forms of type test.
    preset->addCondition(new leTypesTarget(kLeEqual, "MMidiNote"));
    preset->addCondition(new leToken(kLeOr));
    preset->addCondition(new lePositionTarget(kLeBigger));
    preset->addCondition(new leToken(kLeOr));
    preset->addCondition(new leFlagsTarget(kLeFlagSet));
    // Runs once the list is complete and before the counters are reset, so whatever it costs stays
    // out of the measurement.
    preset->refreshContext();

    std::vector<leActionBase*> actions;
    // The order matters: operands are filled in first and cached last, so the cache is taken from
    // the final values. The vector keeps the raw pointers, and the test itself must release them.
    auto add = [&](leActionBase* token, int32_t code, int32_t a, int32_t b) {
        token->setPreset(preset);
        token->setAction(128, code);
        token->getOperand1()->setValue(a);
        token->getOperand2()->setValue(b);
        token->cacheOperands();
        actions.push_back(token);
    };
    // The codes are those of the action table: 313 mirrors around 60, 311 shifts by a random
    // amount from -10 to 10, 310 draws from 20 to 100, 304 adds and 312 sets a fixed value.
    add(new leActionTargetValue1, 313, 60, 0);
    add(new leActionTargetValue2, 311, -10, 10);
    add(new leActionTargetValue2, 310, 20, 100);
    add(new leActionTargetChannel, 304, 1, 0);
    add(new leActionTargetLength, 312, 10, 0);
    add(new leActionTargetStart, 304, 10, 0);
    // This action takes its preset and code in the constructor and so bypasses the lambda, but its
    // operands still have to be cached before use.
    actions.push_back(new leActionTargetTypes(preset, 312, 0));
    actions.back()->cacheOperands();

    // Value 1 is twice the index and stays within 0 to 126. Index 18, for example, gives status
    // 0x90 with value 36, which meets the first bracket at its lower limit.
    std::vector<std::unique_ptr<PMidiEvent>> events;
    for (int32_t i = 0; i < 64; ++i)
        events.push_back(std::make_unique<PMidiEvent>(uint8_t(i % 3 == 0 ? 0x90 : i % 3 == 1 ? 0xB0 : 0x99), uint8_t(i * 2),
                                                      uint8_t(i % 2 ? 0 : 90)));
    int32_t matched = 0;
    // Both sets of counters are cleared after all tokens and events exist, because building them
    // allocates.
    resetRealTimeCounts();
    resetInterposedCounts();
    {
        RealTimeSection section;
        for (int32_t pass = 0; pass < 20; ++pass)
            for (auto& event : events) {
                leEventRef ref;
                // The reference points at the stored event, not at a copy, and the same 64 events
                // come round in all 20 passes.
                ref.liveEvent = event.get();
                int32_t result = 0;
                leEvaluateConditions(*preset, ref, 0, result);
                if (!result)
                    continue;
                ++matched;
                for (leActionBase* token : actions)
                    token->apply(ref, preset->context);
            }
    }
    // Counts are copied once the section's scope has closed and before any expectation runs, since
    // a failing expectation allocates for its message.
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    // Without at least one match no action would have run, and the zero counts would prove nothing
    // about them.
    EXPECT_GT(matched, 0);
    expectNothingTakenInTheSection(counts, calls);
    // The actions were never added to the preset's own list, so they are released one by one, and
    // before the preset they were given.
    for (leActionBase* token : actions)
        token->release();
    preset->release();
}

// The input transformer with four active modules on the MIDI input path: no allocation,
// lock, wait or system call.
TEST(LeRealTime, TheInputTransformerProcessesLiveEventsWithoutAllocatingOrLocking)
{
    InputTransformer owner;
    auto* transformer = dynamic_cast<LeInputTransformer*>(owner.getEngine());
    ASSERT_NE(transformer, nullptr);
    // Conditions and actions pair up by index, one pair for each module.
    const char* const conditions[4] = {"Type = 144", "Type = 176 AND Value1 = 7", "Channel = 9", "Value2 < 10"};
    const char* const actions[4] = {"Value1 add 12", "Value2 mult 50", "Channel is 0", "Value2 add 10"};
    for (int32_t i = 0; i < 4; ++i) {
        transformer->getValue(LeInputTransformer::kSelectedTag + i)->changeValue(1);
        logicalPreset* module = transformer->getModule(i);
        ASSERT_TRUE(module->parseConditions(conditions[i]));
        ASSERT_TRUE(module->parseActions(actions[i]));
        module->updateKindHint();
        module->normalizeBrackets();
        // Module 1 gets mode 0 and the others mode 1. Unlike the selected and active tags, the
        // mode tag carries no module offset.
        transformer->getValue(LeInputTransformer::kModeTag)->changeValue(i == 1 ? 0 : 1);
        // A module is switched on last, when its rules and mode are already in place.
        transformer->getValue(LeInputTransformer::kActiveTag + i)->changeValue(1);
    }
    // Index 1 gives status 0xB0 (176) with value 7 and so meets module 1's condition; index 0
    // gives 0x90 (144) for module 0.
    std::vector<std::unique_ptr<PMidiEvent>> events;
    for (int32_t i = 0; i < 64; ++i)
        events.push_back(std::make_unique<PMidiEvent>(uint8_t(i % 3 == 0 ? 0x90 : i % 3 == 1 ? 0xB0 : 0x89),
                                                      uint8_t(i % 2 ? 7 : i), uint8_t(i % 4 ? 0 : 90)));
    int32_t dropped = 0;
    resetRealTimeCounts();
    resetInterposedCounts();
    {
        RealTimeSection section;
        for (int32_t pass = 0; pass < 20; ++pass)
            for (auto& event : events)
                dropped += owner.processEvent(*event) == 2 ? 1 : 0;
    }
    const RealTimeCounts counts = realTimeCounts();
    const InterposedCounts calls = interposedCounts();
    // A return of 2 is tallied as a drop; at least one shows that the dropping path ran under the
    // guard.
    EXPECT_GT(dropped, 0);
    expectNothingTakenInTheSection(counts, calls);
}

// The transformer in an insert slot: matching, changing, copying and dropping events on the
// playing thread takes no heap, no lock and no wait; edits between the passes publish anew.
TEST(LeRealTime, TheTransformerPlaysItsPresetWithoutAllocatingOrLocking)
{
    // A playing thread holds its port reader's slot from its start.
    PPort::enrolCallingThread();
    lumetra::test::SwitchHost host;
    lumetra::test::Listener ear;
    auto* effect = new PTransformEffect();
    effect->bind(&host, 1, true, false);
    effect->getEffectOutput()->connect(&ear);
    // Only 0x90 events with velocity 100 meet the condition used below, which are the indices
    // divisible by 6. The rest exercise the path for events that do not match.
    std::vector<std::unique_ptr<PMidiEvent>> events;
    for (int32_t i = 0; i < 64; ++i)
        events.push_back(std::make_unique<PMidiEvent>(uint8_t(i % 3 == 0 ? 0x90 : i % 3 == 1 ? 0xB0 : 0x80),
                                                      uint8_t(40 + i), uint8_t(i % 2 ? 64 : 100)));
    size_t sent = 0;
    for (const int32_t function : {0, 1, 2, 3}) {
        logicalPreset* preset = effect->getPreset();
        preset->function->setValue(function);
        ASSERT_TRUE(preset->parseConditions("Type = 144 AND Value2 > 80"));
        ASSERT_TRUE(preset->parseActions("Value1 add 12"));
        preset->changed(1);
        // Publishing has to be finished here, outside the section, so that the playing passes find
        // the new preset ready.
        ASSERT_TRUE(effect->isPublished());
        // Emptied for each function, so that the size read afterwards counts this function's
        // output alone.
        ear.heard.clear();
        resetRealTimeCounts();
        resetInterposedCounts();
        {
            RealTimeSection section;
            for (int32_t pass = 0; pass < 20; ++pass)
                for (auto& event : events)
                    effect->processEvent(event.get());
        }
        const RealTimeCounts counts = realTimeCounts();
        const InterposedCounts calls = interposedCounts();
        // The trace builds a message and may allocate, so it is set only after the counts are
        // taken.
        SCOPED_TRACE(function);
        sent += ear.heard.size();
        expectNothingTakenInTheSection(counts, calls);
    }
    // The sum over all four functions is checked, so a single function may send nothing.
    EXPECT_GT(sent, 0u);
    // The listener is detached while the effect and its output still exist; the release comes
    // after.
    ear.disconnectAll();
    effect->release();
}
