// The actions: their arithmetic, and their work on live events (in place, allocation-free)
// and on project events (undoable commands of one run).
#include "devices/core/PMidiEvent.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/tests/LogicalProject.h"
#include "model/MEditTransaction.h"
#include "model/commands/MCommand.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace lumetra;

namespace {

// Releases the preset when the test ends, also when an assertion returns early. Declare it before
// the tokens that point to its preset: locals are destroyed in reverse order, so the preset then
// outlives them.
struct PresetHolder {
    logicalPreset* preset = new logicalPreset;
    ~PresetHolder() { preset->release(); }
};

// Builds an action ready for use on live events. The order counts: the preset and the code are set
// before the operands are fetched and filled, and the operands are cached last, because live
// events are changed by the cached numbers.
template <class T>
std::unique_ptr<T> action(logicalPreset* preset, int32_t code, double a, double b = 0.0)
{
    auto made = std::make_unique<T>();
    made->setPreset(preset);
    made->setAction(preset->kindHint, code);
    // A float operand keeps its fraction, while any other is cut to a whole number: 2.5 becomes 2.
    // The first operand must exist; the second may be null, in which case b is ignored.
    if (auto* f = dynamic_cast<UFloatValue*>(made->getOperand1()))
        f->setFloatValue(float(a));
    else
        made->getOperand1()->setValue(int32_t(a));
    if (auto* f = dynamic_cast<UFloatValue*>(made->getOperand2()))
        f->setFloatValue(float(b));
    else if (made->getOperand2())
        made->getOperand2()->setValue(int32_t(b));
    made->cacheOperands();
    return made;
}

} // namespace

TEST(LeActions, ComputedValuesFollowTheirCodesAndTheLimits)
{
    PresetHolder holder;
    PMidiEvent event(0x90, 60, 100);
    leEventRef ref;
    ref.liveEvent = &event;
    // Mirroring gives 2a - v and then moves by octaves of 12 until the result fits: 2 * 60 - 70 =
    // 50; 2 * 100 - 10 = 190, less six octaves, is 118; 2 * 30 - 70 = -10, plus one octave, is 2.
    // Rounding goes to the nearest multiple of a, halves upwards: 14 / 10 is 1.4 and gives 10, 15
    // / 10 is 1.5 and gives 20.
    const struct {
        const char* what;
        int32_t code;
        double v, a, b, min, max, expected;
    } cases[] = {
        {"mirror above", 313, 70, 60, 0, 0, 127, 50},
        {"mirror folded down by octaves", 313, 10, 100, 0, 0, 127, 118},
        {"mirror folded up from 0", 313, 70, 30, 0, 0, 127, 2},
        {"round 14 by 10", 309, 14, 10, 0, 0, 127, 10},
        {"round 15 by 10", 309, 15, 10, 0, 0, 127, 20},
        {"round by 0 counts as 1", 309, 15, 0, 0, 0, 127, 15},
        {"add", 304, 3, 20, 0, 0, 15, 15},
        {"add at the maximum", 304, 3, 12, 0, 0, 15, 15},
        {"add one below the maximum", 304, 3, 11, 0, 0, 15, 14},
        {"subtract below the minimum", 306, 3, 4, 0, 0, 15, 0},
        {"subtract to the minimum", 306, 3, 3, 0, 0, 15, 0},
        {"multiply", 307, 10, 2.5, 0, 0, 127, 25},
        {"shrink", 300, 10, 0.5, 0, 0, 127, 5},
        {"divide", 308, 10, 4, 0, 0, 127, 2.5},
        {"divide by 0 leaves the value", 308, 10, 0, 0, 0, 127, 10},
        {"set", 312, 10, 99, 0, 0, 127, 99},
        {"set above the maximum", 312, 10, 200, 0, 0, 127, 127},
        {"use value 1", 315, 0, 0, 0, 0, 127, 60},
        {"use value 2", 316, 0, 0, 0, 0, 127, 100},
        {"repeat leaves the value", 319, 42, 5, 0, 0, 127, 42},
        {"invert leaves the value", 320, 42, 5, 0, 0, 127, 42},
        {"thin leaves the value", 322, 42, 5, 0, 0, 127, 42},
        {"an unknown code is still limited", 399, 200, 5, 0, 0, 127, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true, so the check below proves that the call clears it, even for the codes
        // that leave the value as it was.
        bool noChange = true;
        EXPECT_DOUBLE_EQ(leComputeActionValue(holder.preset, c.v, c.min, c.max, ref, c.code, c.a, c.b, noChange), c.expected);
        EXPECT_FALSE(noChange);
    }
}

// Code 317 puts a + (b - a) * position in place of the value, where position runs from 0 at the
// left locator to 1 at the right one. Code 318 adds that amount to the value. At 960 of 1920 the
// position is 0.5, so 0 to 100 gives 50, and 10 with 0 to 20 gives 10 + 10 = 20.
TEST(LeActions, LoopRangeChangesStayBetweenTheLocators)
{
    PresetHolder holder;
    holder.preset->context.leftLocator = 0.0;
    holder.preset->context.rightLocator = 1920.0;
    const struct {
        const char* what;
        int32_t code;
        double at, v, a, b;
        bool noChange;
        double expected;
    } cases[] = {
        {"linear rise halfway", 317, 960, 10, 0, 100, false, 50},
        {"linear fall halfway", 317, 960, 10, 100, 0, false, 50},
        {"linear at the left locator", 317, 0, 10, 20, 100, false, 20},
        {"linear at the right locator", 317, 1920, 10, 20, 100, false, 100},
        {"beyond the right locator", 317, 1921, 10, 20, 100, true, 10},
        {"relative halfway", 318, 960, 10, 0, 20, false, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PMidiEvent event(0x90, 60, 100);
        event.setTime(c.at);
        leEventRef ref;
        ref.liveEvent = &event;
        // Starts as false, so the case at 1921 passes only if the call sets it. Both locators
        // themselves still belong to the range.
        bool noChange = false;
        EXPECT_DOUBLE_EQ(leComputeActionValue(holder.preset, c.v, 0, 127, ref, c.code, c.a, c.b, noChange), c.expected);
        EXPECT_EQ(noChange, c.noChange);
    }
    // Equal locators leave every event unchanged.
    holder.preset->context.rightLocator = 0.0;
    // The span between the locators is now zero, so no position can be worked out by dividing by
    // it; the value stays 10 and the call reports no change.
    PMidiEvent event(0x90, 60, 100);
    leEventRef ref;
    ref.liveEvent = &event;
    bool noChange = false;
    EXPECT_DOUBLE_EQ(leComputeActionValue(holder.preset, 10, 0, 127, ref, 317, 0, 100, noChange), 10);
    EXPECT_TRUE(noChange);
}

TEST(LeActions, RandomValuesComeFromThePresetsSeededGeneratorWithinTheirBounds)
{
    PresetHolder holder;
    PMidiEvent event(0x90, 60, 100);
    leEventRef ref;
    ref.liveEvent = &event;
    // Each map counts how often a result came up. As its keys are sorted, the first and last are
    // the lowest and highest results, and its size is the number of different ones.
    std::map<int32_t, int32_t> relative;
    std::map<int32_t, int32_t> absolute;
    holder.preset->seedRandom(7);
    // With 21 possible relative results, 20000 draws give each about 950 hits, so a gap points to
    // the generator or its bounds and not to chance. The fixed seed makes the run repeatable.
    for (int32_t i = 0; i < 20000; ++i) {
        bool noChange = false;
        // The bounds are given in falling order on purpose: 10 and -10 must still span 64 - 10 =
        // 54 to 64 + 10 = 74, which is 21 values.
        relative[int32_t(leComputeActionValue(holder.preset, 64, 0, 127, ref, 311, 10, -10, noChange))]++;
        absolute[int32_t(leComputeActionValue(holder.preset, 64, 0, 127, ref, 310, 20, 30, noChange))]++;
    }
    EXPECT_EQ(relative.begin()->first, 54);
    EXPECT_EQ(relative.rbegin()->first, 74) << "v + b at most: the bound holds";
    EXPECT_EQ(relative.size(), 21u);
    EXPECT_EQ(absolute.begin()->first, 20);
    EXPECT_EQ(absolute.rbegin()->first, 30);
    EXPECT_EQ(absolute.size(), 11u);
    // The same seed gives the same run; the clamp holds at the ends of the range.
    holder.preset->seedRandom(7);
    bool noChange = false;
    const double first = leComputeActionValue(holder.preset, 64, 0, 127, ref, 311, 10, -10, noChange);
    holder.preset->seedRandom(7);
    EXPECT_DOUBLE_EQ(leComputeActionValue(holder.preset, 64, 0, 127, ref, 311, 10, -10, noChange), first);
    // Both starting values lie near an end of the range: 2 - 10 would be -8 and 125 + 10 would be
    // 135, so unlimited results would soon leave 0 to 127.
    for (int32_t i = 0; i < 200; ++i) {
        const double low = leComputeActionValue(holder.preset, 2, 0, 127, ref, 311, -10, 10, noChange);
        EXPECT_GE(low, 0.0);
        const double high = leComputeActionValue(holder.preset, 125, 0, 127, ref, 311, -10, 10, noChange);
        EXPECT_LE(high, 127.0);
    }
}

TEST(LeActions, LiveEventsChangeInPlace)
{
    PresetHolder holder;
    logicalPreset* preset = holder.preset;
    const struct {
        const char* what;
        // A factory instead of a finished token, so that each action is built after the live input
        // setting of its case is in place.
        std::function<std::unique_ptr<leActionBase>()> make;
        bool liveInput;
        uint8_t status, data1, data2;
        uint8_t statusAfter, data1After, data2After;
        double timeAfter;
    } cases[] = {
        {"Value1 mirror", [&] { return action<leActionTargetValue1>(preset, 313, 60); }, true, 0x90, 70, 100, 0x90, 50, 100, 100},
        {"Value2 round", [&] { return action<leActionTargetValue2>(preset, 309, 10); }, true, 0x90, 70, 15, 0x90, 70, 20, 100},
        {"Channel add clamps to 16", [&] { return action<leActionTargetChannel>(preset, 304, 20); }, true, 0x93, 1, 2, 0x9F, 1, 2, 100},
        {"Channel set (shown 1-16)", [&] { return action<leActionTargetChannel>(preset, 312, 5); }, true, 0x93, 1, 2, 0x95, 1, 2, 100},
        {"Length leaves a live event", [&] { return action<leActionTargetLength>(preset, 312, 480); }, true, 0x90, 60, 100, 0x90, 60, 100, 100},
        {"Type to controller keeps the channel", [&] {
             // Type value 2 stands for a controller. Only the high half of the status byte
             // changes, 9 to B; the channel in the low half stays 3.
             return std::unique_ptr<leActionBase>(new leActionTargetTypes(preset, 312, 2));
         },
         true, 0x93, 60, 100, 0xB3, 60, 100, 100},
        {"Position does nothing on live input", [&] { return action<leActionTargetStart>(preset, 304, 50); }, true, 0x90, 60, 100, 0x90, 60, 100, 100},
        {"Position moves a transformer's event", [&] { return action<leActionTargetStart>(preset, 304, 50); }, false, 0x90, 60, 100, 0x90, 60, 100, 150},
        {"Flags leave a live event", [&] { return action<leActionTargetFlags>(preset, 323, 0); }, true, 0x90, 60, 100, 0x90, 60, 100, 100},
    };
    // The channel is the low half of the status byte and is limited to 0 to 15: 0x93 with 20 added
    // would be 23 and ends at 0x9F, while setting 5 gives 0x95.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preset->context.liveInput = c.liveInput ? 1 : 0;
        std::unique_ptr<leActionBase> token = c.make();
        PMidiEvent event(c.status, c.data1, c.data2);
        // A start time other than zero lets the Position cases show the difference between an
        // untouched 100 and a moved 150.
        event.setTime(100.0);
        leEventRef ref;
        ref.liveEvent = &event;
        // The result is 1 even where the event stays as it was, so it cannot be used to tell
        // whether something changed.
        EXPECT_EQ(token->apply(ref, preset->context), 1);
        EXPECT_EQ(event.getRawStatus(), c.statusAfter);
        EXPECT_EQ(event.getData1(), c.data1After);
        EXPECT_EQ(event.getData2(), c.data2After);
        EXPECT_DOUBLE_EQ(event.getTime(), c.timeAfter);
    }
}

TEST(LeActions, ProjectEventsChangeThroughOneUndoableRun)
{
    test::LogicalProject project;
    PresetHolder holder;
    logicalPreset* preset = holder.preset;
    preset->context.sourceNode = project.part(0)->getNode();
    preset->context.editContext = project.frame(0);
    // The transaction collects its commands in this macro. The test holds the macro through
    // execute and undo and releases it at the end.
    auto* macro = new MMacroCommand;
    auto* n60 = static_cast<MMidiNote*>(project.find("n60"));
    auto* n72 = static_cast<MMidiNote*>(project.find("n72"));
    {
        MEditTransaction transaction(project.root(), macro);
        // The preset only borrows the transaction, which lives on the stack of this block. The
        // pointer must be cleared before the block ends, or later actions would reach a destroyed
        // object.
        preset->transaction = &transaction;
        leEventRef ref = test::LogicalProject::refOf(n60);
        // A type change, then an action of the same list on the new event.
        leActionTargetTypes toController(preset, 312, 2);
        // A type change makes a new event and puts it into the reference. Later actions of the
        // list must go on with the same reference; one taken again from the old note would miss
        // the replacement.
        EXPECT_EQ(toController.apply(ref, preset->context), 1);
        ASSERT_NE(ref.midiEvent, n60);
        EXPECT_TRUE(ref.midiEvent->isA("MMidiController"));
        auto channel = action<leActionTargetChannel>(preset, 312, 4);
        channel->apply(ref, preset->context);
        leEventRef other = test::LogicalProject::refOf(n72);
        auto velocity = action<leActionTargetValue2>(preset, 304, 10);
        velocity->apply(other, preset->context);
        auto length = action<leActionTargetLength>(preset, 312, 100);
        length->apply(other, preset->context);
        // Nothing changes until the run is performed.
        EXPECT_EQ(n72->getData2(), 64);
        // Commands have been recorded although the note still shows 64; the sum 64 + 10 = 74
        // appears once the macro runs.
        EXPECT_FALSE(transaction.isEmpty());
        preset->transaction = nullptr;
    }
    MDataNode* node = project.part(0)->getNode();
    // Writes the whole part as one line of text, with class, start, data bytes, channel and length
    // for each event, so that a single comparison covers every event. Events that are not MIDI
    // events show -1 for the data bytes and the channel.
    auto describe = [node] {
        std::string text;
        MAccessor* accessor = node->createAccessor(MAccessor::kRead);
        accessor->first();
        while (MEvent* e = accessor->next()) {
            auto* midi = dynamic_cast<MMidiEvent*>(e);
            char piece[96];
            std::snprintf(piece, sizeof piece, "%s%s@%g:%d/%d/ch%d/len%g", text.empty() ? "" : " ", e->getClassName(), e->getStart(),
                          midi ? midi->getData1() : -1, midi ? midi->getData2() : -1, midi ? midi->getChannel() : -1,
                          e->getLength());
            text += piece;
        }
        accessor->release();
        return text;
    };
    // Taken after the transaction has closed and before the macro runs, so it is the state that
    // undo must bring back.
    const std::string before = describe();
    macro->execute();
    const std::string after = describe();
    EXPECT_NE(after.find("MMidiController@0:60/100/ch4/"), std::string::npos) << after;
    // The note at 0 must be gone, which shows that the controller replaced it and was not merely
    // added beside it.
    EXPECT_EQ(after.find("MMidiNote@0:"), std::string::npos) << after;
    EXPECT_NE(after.find("MMidiNote@480:72/74/ch0/len100"), std::string::npos) << after;
    // One step undoes the whole run.
    macro->undo();
    EXPECT_EQ(describe(), before);
    macro->release();
}

// An operand edited in place after the preset was published: project events are changed by
// the value as it stands, live events by the number published until the next publish.
TEST(LeActions, AnEditedOperandChangesProjectEventsAtOnceAndLiveEventsWhenPublished)
{
    test::LogicalProject project;
    PresetHolder holder;
    logicalPreset* preset = holder.preset;
    preset->context.sourceNode = project.part(0)->getNode();
    // The helper caches the operand 10, which makes it the number live events are changed by until
    // the next caching.
    auto velocity = action<leActionTargetValue2>(preset, 304, 10);
    // Changes the operand object but not the cached number, so the first live event below gets 64
    // + 10 = 74.
    velocity->getOperand1()->setString("20"); // as its text edit does
    PMidiEvent live(0x90, 60, 64);
    leEventRef liveRef;
    liveRef.liveEvent = &live;
    velocity->apply(liveRef, preset->context);
    EXPECT_EQ(live.getData2(), 74) << "the live path reads only the published number";
    velocity->cacheOperands();
    // The same event is changed again, so the sum starts from 74: with the newly cached 20 it
    // reaches 94.
    velocity->apply(liveRef, preset->context);
    EXPECT_EQ(live.getData2(), 94);

    // Left uncached on purpose. The project note must use 30 and reach 64 + 30 = 94; the cached 20
    // would give 84.
    velocity->getOperand1()->setString("30");
    auto* macro = new MMacroCommand;
    auto* n72 = static_cast<MMidiNote*>(project.find("n72"));
    {
        MEditTransaction transaction(project.root(), macro);
        preset->transaction = &transaction;
        leEventRef ref = test::LogicalProject::refOf(n72);
        velocity->apply(ref, preset->context);
        preset->transaction = nullptr;
    }
    macro->execute();
    EXPECT_EQ(n72->getData2(), 94) << "64 and the edited 30";
    macro->undo();
    EXPECT_EQ(n72->getData2(), 64);
    macro->release();
}

// A class named in a Type action makes a new event only when it is a MIDI event class; any
// other name keeps the old event (a change of type never loses one).
TEST(LeActions, TypeActionsMakeOnlyMidiEventClasses)
{
    test::LogicalProject project;
    PresetHolder holder;
    logicalPreset* preset = holder.preset;
    preset->context.sourceNode = project.part(0)->getNode();
    // The replaced column tells whether the action makes a new event, and made names its class. In
    // the last case the new event is again a note, so comparing class names alone would not show
    // the replacement.
    const struct {
        const char* className;
        bool replaced;
        const char* made;
    } cases[] = {
        {"MMidiController", true, "MMidiController"},
        {"MMidiPolyPressure", true, "MMidiPolyPressure"},
        {"MParamEvent", false, nullptr},    // registered, but no MIDI event
        {"logicalPreset", false, nullptr},  // registered, no event at all
        {"MMidiEvent", false, nullptr},     // abstract: no factory
        {"NoSuchClass", true, "MMidiNote"}, // no class: the type value (Note) decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        auto* macro = new MMacroCommand;
        // The macro of a case is released without being run, so the project never changes and each
        // case finds the same original note.
        auto* note = static_cast<MMidiEvent*>(project.find("n60"));
        leEventRef ref = test::LogicalProject::refOf(note);
        {
            MEditTransaction transaction(project.root(), macro);
            preset->transaction = &transaction;
            // The token starts with type value 0, a note, and then reads the class name. That
            // value is what remains to decide when the name belongs to no class.
            leActionTargetTypes token(preset, 312, 0);
            token.parseOperands(c.className);
            token.apply(ref, preset->context);
            // A refused class must leave no trace: no command in the transaction, and a reference
            // that still points to the old note.
            EXPECT_EQ(transaction.isEmpty(), !c.replaced);
            preset->transaction = nullptr;
        }
        EXPECT_EQ(ref.midiEvent != note, c.replaced);
        if (c.made) {
            EXPECT_STREQ(ref.midiEvent->getClassName(), c.made);
        }
        macro->release();
    }
}

TEST(LeActions, OfferedActionsFollowTheKindHintAndLiveInput)
{
    PresetHolder holder;
    logicalPreset* preset = holder.preset;
    // Collects the offered codes up to the end marker. The array has to hold the longest list and
    // its marker; the longest one checked here has 13 codes.
    auto list = [](const leActionBase& token) {
        int32_t codes[32] = {};
        token.getActions(codes);
        std::vector<int32_t> out;
        for (int32_t code : codes) {
            if (code == kLeActionEnd)
                break;
            out.push_back(code);
        }
        return out;
    };
    leActionTargetValue1 value1;
    value1.setPreset(preset);
    preset->kindHint = 1;
    EXPECT_EQ(list(value1), (std::vector<int32_t>{304, 306, 307, 308, 309, 310, 312, 311, 314, 316, 313, 317, 318}));
    // Kind hint and live input change together here. The first eight codes stay in their order,
    // and the five after them, from 314 to 318 in the list, are no longer offered.
    preset->kindHint = 2;
    preset->context.liveInput = 1;
    EXPECT_EQ(list(value1), (std::vector<int32_t>{304, 306, 307, 308, 309, 310, 312, 311}));
    leActionTargetLength length;
    length.setPreset(preset);
    EXPECT_EQ(list(length), std::vector<int32_t>{});
    // Live input is still on, so it is the kind hint alone that makes the length offer its codes
    // again.
    preset->kindHint = 128;
    EXPECT_EQ(list(length), (std::vector<int32_t>{304, 306, 307, 308, 309, 312, 310}));
    // The base class offers nothing, but it still writes the end marker, so a caller that reads up
    // to the marker stops at the first entry.
    leActionBase base;
    int32_t codes[2] = {};
    EXPECT_EQ(base.getActions(codes), 0);
    EXPECT_EQ(codes[0], kLeActionEnd);
}

TEST(LeActions, ParsingAndText)
{
    PresetHolder holder;
    const struct {
        const char* what;
        std::function<leActionBase*()> make;
        int32_t code;
        const char* text;
        bool parsed;
        const char* script;
    } cases[] = {
        {"Value1 add", [] { return new leActionTargetValue1; }, 304, "12", true, " Value1 add 12 "},
        {"Value2 randomize two numbers", [] { return new leActionTargetValue2; }, 310, "10 20", true, " Value2 randomize 10 20"},
        {"Value1 swap takes none", [] { return new leActionTargetValue1; }, 315, "", true, " Value1 swap1 0"},
        {"Channel set keeps the internal number", [] { return new leActionTargetChannel; }, 312, "3", true, " Channel is 3 "},
        {"Channel add is a plain number", [] { return new leActionTargetChannel; }, 304, "3", true, " Channel add 3 "},
        {"Length writes one operand", [] { return new leActionTargetLength; }, 312, "480.5", true, " Length is 480.5 "},
        {"Property by prefix", [] { return new leActionTargetFlags; }, 323, "selected", true, " Flag setFlag selected"},
        {"nothing to read", [] { return new leActionTargetValue1; }, 304, "x", false, " Value1 add 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes over the raw pointer at once, so the token is deleted at the end of each case.
        std::unique_ptr<leActionBase> token(c.make());
        token->setPreset(holder.preset);
        // The code has to be set before the text is read, because it decides what counts as
        // readable: the swap code 315 accepts an empty text, while 304 finds no number in "x" and
        // fails.
        token->setActionCode(c.code);
        EXPECT_EQ(token->parseOperands(c.text), c.parsed);
        CmStr text;
        // Text is written even after a failed parse; the operand then still holds 0, which gives
        // "add 0".
        EXPECT_TRUE(token->appendText(text, true));
        EXPECT_STREQ(text.text(), c.script);
    }
    // A null text is refused rather than read, and this token needs neither a preset nor a code
    // for that.
    leActionTargetValue1 none;
    EXPECT_FALSE(none.parseOperands(nullptr));
}
