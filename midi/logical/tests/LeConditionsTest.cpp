// Each condition target over a small real project, and on live MIDI events.
#include "devices/core/PMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/tests/LogicalProject.h"
#include "midi/setup/PMidiValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

// Takes ownership of a condition made with new, so it is deleted when the scope that tests it
// ends. T follows the pointer handed in: make() gives a holder of the base type, a direct new
// keeps its own.
template <class T>
std::unique_ptr<T> token(T* made)
{
    return std::unique_ptr<T>(made);
}

// Sets both operands in the order given, without sorting them, which the cases with reversed
// bounds depend on. It suits only conditions that have two operands, such as ranges.
void setNumbers(leConditionTarget& condition, int32_t first, int32_t second)
{
    condition.getOperand1()->setValue(first);
    condition.getOperand2()->setValue(second);
}

// Runs one condition over every event of the project and returns the names of those it matches.
// The names come in project order and the vectors are compared element by element, so an expected
// list needs the right order as well as the right names.
std::vector<std::string> matchesOf(leConditionTarget& condition, const test::LogicalProject& project, bool withFrame = true)
{
    std::vector<std::string> names;
    for (const auto& named : project.events()) {
        leApplyContext context;
        // The frame belongs to the part that holds the event, so the context is made anew for each
        // one. With a single frame for all, events of a later part would be placed at the wrong
        // position. Without withFrame the pointer is null, which the position test below uses.
        context.editContext = withFrame ? project.frame(named.part) : nullptr;
        condition.setContext(context);
        leEventRef ref = test::LogicalProject::refOf(named.event);
        if (condition.matches(ref))
            names.push_back(named.name);
    }
    return names;
}

using Names = std::vector<std::string>;
// All events in the order the project lists them. A case that matches everything compares equal
// only in this order, and the shorter lists below keep it too: n61m comes after n72 although its
// value is lower.
const Names kAll = {"n60", "n72", "c7", "n61m", "sx", "n48", "c10", "pc", "au", "smf", "par"};

} // namespace

// Each case builds its own condition, often sets operands, and names the events that must match. A
// target built with kLeOperatorEnd starts on its default operator, which is "equal" for Channel
// and Type but "bigger" for Length. An operand no case sets stays at 0.
TEST(LeConditions, EachConditionMatchesWhatItsPropertySays)
{
    // One project serves every case, so a condition that altered a stored event while matching
    // would spoil the cases after it.
    test::LogicalProject project;
    struct Case {
        const char* what;
        std::function<leConditionTarget*()> make;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"Position > 1920: local 1921 of a part at 0, not 1920; the part at bar 3",
         [] {
             auto* c = new lePositionTarget(kLeBigger);
             c->getOperand1()->setValue(1920);
             return c;
         },
         {"n61m", "n48", "c10", "pc"}},
        {"Position >= 1920", [] {
             auto* c = new lePositionTarget(kLeBiggerOrEqual);
             c->getOperand1()->setValue(1920);
             return c;
         },
         {"c7", "n61m", "n48", "c10", "pc"}},
        {"Position insideBarrange 0 479: the first beat of every bar", [] {
             // The bar range compares the place within the bar, not the absolute position. n61m at
             // 1921 is one tick into its bar and lies in 0 to 479, while n72 at 480 is one tick
             // past the upper bound and falls out.
             auto* c = new lePositionTarget(kLeOperatorEnd);
             c->setOperator(128, kLeInsideBarRange);
             setNumbers(*c, 0, 479);
             return c;
         },
         {"n60", "c7", "n61m", "n48", "au", "smf", "par"}},
        {"Position outsideBarrange 0 479", [] {
             // The complement of the case above: between them the two lists name all eleven
             // events, each exactly once.
             auto* c = new lePositionTarget(kLeOperatorEnd);
             c->setOperator(128, kLeOutsideBarRange);
             setNumbers(*c, 0, 479);
             return c;
         },
         {"n72", "sx", "c10", "pc"}},
        {"Value1 noteEqual 0: every octave of C (a sysex and other events read 0)", [] {
             // The operand stays at 0, so a value matches when it is a multiple of 12: 48, 60 and
             // 72 leave no remainder, 61 leaves 1 and the controller's 7 leaves 7.
             auto* c = new leValue1Target(kLeNoteEqual);
             return c;
         },
         {"n60", "n72", "sx", "n48", "au", "smf", "par"}},
        {"Value1 inside 72 60: reversed bounds match nothing", [] {
             // No number is both at least 72 and at most 60. The bounds are not swapped into
             // order, and LeEvaluationTest builds its false condition on this.
             auto* c = new leValue1Target(kLeInside);
             setNumbers(*c, 72, 60);
             return c;
         },
         {}},
        {"Value1 outside 72 60: reversed bounds match everything", [] {
             // Every number is below 72 or above 60, so even the events that read 0 match.
             auto* c = new leValue1Target(kLeOutside);
             setNumbers(*c, 72, 60);
             return c;
         },
         kAll},
        {"Value1 inside 60 72", [] {
             // Both bounds belong to the range: n60 and n72 sit exactly on them and match.
             auto* c = new leValue1Target(kLeInside);
             setNumbers(*c, 60, 72);
             return c;
         },
         {"n60", "n72", "n61m"}},
        {"Value2 < 64: below the bound, not at it", [] {
             auto* c = new leValue2Target(kLeLess);
             c->getOperand1()->setValue(64);
             return c;
         },
         {"sx", "n48", "c10", "pc", "au", "smf", "par"}},
        {"Value2 <= 64", [] {
             // The result differs from the case before by n72 alone, so its second value is
             // exactly 64 and shows which of the two operators includes the bound.
             auto* c = new leValue2Target(kLeLessOrEqual);
             c->getOperand1()->setValue(64);
             return c;
         },
         {"n72", "sx", "n48", "c10", "pc", "au", "smf", "par"}},
        // A sysex has no channel (it reports its status), other events read 0.
        {"Channel = 0 (shown as 1)", [] { return new leChannelTarget(kLeOperatorEnd); },
         {"n60", "n72", "n61m", "au", "smf", "par"}},
        {"Channel != 0", [] { return new leChannelTarget(kLeUnequal); }, {"c7", "sx", "n48", "c10", "pc"}},
        // A point event's length reaches the next of its kind (open for the last).
        {"Length > 0 (the default operator)", [] { return new leLengthTarget(kLeOperatorEnd); },
         {"n60", "n72", "c7", "n61m", "sx", "n48", "c10", "pc", "par"}},
        {"Length > 239: at the bound and above", [] {
             // Compared with the case before only n48 drops out, so its length is above 0 but not
             // above 239. The audio and SMF events are in neither list.
             auto* c = new leLengthTarget(kLeBigger);
             c->getOperand1()->setValue(239);
             return c;
         },
         {"n60", "n72", "c7", "n61m", "sx", "c10", "pc", "par"}},
        {"Flag flagSet selected", [] {
             // Operand 1 stands for selected; the default 0, used by the next two cases, stands
             // for muted.
             auto* c = new leFlagsTarget(kLeFlagSet);
             c->getOperand1()->setValue(1);
             return c;
         },
         {"n72"}},
        {"Flag flagSet muted", [] { return new leFlagsTarget(kLeFlagSet); }, {"n61m"}},
        {"Flag flagNotSet muted: project MIDI events only", [] { return new leFlagsTarget(kLeFlagNotSet); },
         {"n60", "n72", "c7", "sx", "n48", "c10", "pc"}},
        {"Flag with a numeric operator matches nothing", [] { return new leFlagsTarget(kLeEqual); }, {}},
        {"Type is Note: note-on and note-off", [] { return new leTypesTarget(kLeOperatorEnd, 0); },
         {"n60", "n72", "n61m", "n48"}},
        {"Type is Controller", [] { return new leTypesTarget(kLeEqual, 2); }, {"c7", "c10"}},
        {"Type is MMidiNote by class", [] { return new leTypesTarget(kLeEqual, "MMidiNote"); },
         {"n60", "n72", "n61m", "n48"}},
        {"Type not MMidiNote: every other class", [] { return new leTypesTarget(kLeUnequal, "MMidiNote"); },
         {"c7", "sx", "c10", "pc", "au", "smf", "par"}},
        // A class name read from a script leaves the type value at Sysex: the class alone decides.
        {"Type is MMidiController as parsed", [] {
             auto* c = new leTypesTarget(kLeOperatorEnd, 0);
             c->parseOperands("MMidiController");
             return c;
         },
         {"c7", "c10"}},
        {"Type not MMidiNote as parsed", [] {
             // The sysex event must stay in this list. If the type value left at Sysex also took
             // part in the comparison, "not" would shut it out.
             auto* c = new leTypesTarget(kLeUnequal, 0);
             c->parseOperands("MMidiNote");
             return c;
         },
         {"c7", "sx", "c10", "pc", "au", "smf", "par"}},
        {"Type is MMidiEvent: the class and what derives from it", [] { return new leTypesTarget(kLeEqual, "MMidiEvent"); },
         {"n60", "n72", "c7", "n61m", "sx", "n48", "c10", "pc"}},
        {"Type allTypes: also events without a status", [] { return new leTypesTarget(kLeAllTypes, 0); }, kAll},
        {"Type is AudioEvent", [] {
             auto* c = new leTypesTarget(kLeEqual, 0);
             // The maximum is raised before the value is set. Operands keep to their range, as the
             // 300 read for a Value1 ends up as 127, so a 7 set first could be cut down to another
             // type.
             c->getOperand1()->setMax(9);
             c->getOperand1()->setValue(7);
             return c;
         },
         {"au"}},
        {"Type is SMFEvent", [] {
             auto* c = new leTypesTarget(kLeEqual, 0);
             c->getOperand1()->setMax(9);
             c->getOperand1()->setValue(8);
             return c;
         },
         {"smf"}},
        {"Type is AutomationEvent", [] {
             auto* c = new leTypesTarget(kLeEqual, 0);
             c->getOperand1()->setMax(9);
             c->getOperand1()->setValue(9);
             return c;
         },
         {"par"}},
        {"Type is Sysex", [] { return new leTypesTarget(kLeEqual, 6); }, {"sx"}},
        {"an unknown operator (-1) is false", [] {
             auto* c = new leValue1Target(kLeEqual);
             // With the operator equal and the operand 0 this condition would match sx, au, smf
             // and par, so the empty result comes from the code -1 alone.
             c->setOperatorCode(-1);
             return c;
         },
         {}},
        {"contains on a numeric target is false", [] { return new leValue1Target(kLeContains); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto condition = token(c.make());
        EXPECT_EQ(matchesOf(*condition, project), c.expected);
    }
}

// A position needs the part's frame to be worked out, and a live event has no place in the
// project. Both situations must give a plain false.
TEST(LeConditions, PositionNeedsAnEditContextAndNoLiveInput)
{
    test::LogicalProject project;
    auto barRange = token(new lePositionTarget(kLeOperatorEnd));
    barRange->setOperator(128, kLeInsideBarRange);
    setNumbers(*barRange, 0, 479);
    // The same range matched seven events above; the missing frame is the only difference.
    EXPECT_EQ(matchesOf(*barRange, project, false), Names{});

    // n60 starts at 0 and the operand is left at its default, so the comparison itself holds. Only
    // liveInput changes between the two checks, which makes it the cause of the first false even
    // though a frame is there.
    auto any = token(new lePositionTarget(kLeBiggerOrEqual));
    leApplyContext live;
    live.liveInput = 1;
    live.editContext = project.frame(0);
    any->setContext(live);
    leEventRef ref = test::LogicalProject::refOf(project.find("n60"));
    EXPECT_FALSE(any->matches(ref));
    live.liveInput = 0;
    // The context is handed over again after the change, so the check does not depend on whether
    // the condition keeps a copy or a pointer.
    any->setContext(live);
    EXPECT_TRUE(any->matches(ref));
}

// Matching a live event can rewrite it. A Note type condition turns 0x93 with velocity 0 into
// 0x83: the upper half of the status becomes note-off, the lower half keeps the channel. The
// Controller condition on a note with velocity 0 leaves 0x90 alone, so the rewrite belongs to the
// search for notes.
TEST(LeConditions, LiveEventsReadTheirBytesAndNoteOnZeroLeavesAsNoteOff)
{
    const struct {
        const char* what;
        std::function<leConditionTarget*()> make;
        uint8_t status, data1, data2;
        bool expected;
        // The raw status byte expected after matching; it differs from status only in the velocity
        // 0 case.
        uint8_t statusAfter;
    } cases[] = {
        {"Type is Note on a note-on", [] { return new leTypesTarget(kLeEqual, 0); }, 0x93, 60, 100, true, 0x93},
        {"Type is Note: velocity 0 leaves as a note-off on the same channel", [] { return new leTypesTarget(kLeEqual, 0); },
         0x93, 60, 0, true, 0x83},
        {"Type is Note on a note-off", [] { return new leTypesTarget(kLeEqual, 0); }, 0x85, 60, 0, true, 0x85},
        {"Type is Controller on a note", [] { return new leTypesTarget(kLeEqual, 2); }, 0x90, 60, 0, false, 0x90},
        {"Type not Controller on a controller", [] { return new leTypesTarget(kLeUnequal, 2); }, 0xB1, 7, 0, false, 0xB1},
        {"Type allTypes", [] { return new leTypesTarget(kLeAllTypes, 0); }, 0xF8, 0, 0, true, 0xF8},
        // A live event has no class: the type value's code (Note) decides.
        {"Type MMidiNote by class on a live note", [] { return new leTypesTarget(kLeEqual, "MMidiNote"); },
         0x90, 60, 100, true, 0x90},
        {"Type MMidiNote by class on a live controller", [] { return new leTypesTarget(kLeEqual, "MMidiNote"); },
         0xB0, 7, 100, false, 0xB0},
        {"Length > 0 never matches live events", [] { return new leLengthTarget(kLeOperatorEnd); }, 0x90, 60, 100, false, 0x90},
        {"Length = 0", [] { return new leLengthTarget(kLeEqual); }, 0x90, 60, 100, true, 0x90},
        {"Flag flagNotSet never matches a live event", [] { return new leFlagsTarget(kLeFlagNotSet); }, 0x90, 60, 100, false, 0x90},
        {"Channel = 3 on channel 4 (index 3)", [] {
             auto* c = new leChannelTarget(kLeEqual);
             c->getOperand1()->setValue(3);
             return c;
         },
         0x93, 1, 2, true, 0x93},
        {"Value2 = 100", [] {
             auto* c = new leValue2Target(kLeEqual);
             c->getOperand1()->setValue(100);
             return c;
         },
         0x90, 60, 100, true, 0x90},
        {"Value1 noteEqual with a note-name value", [] {
             auto* c = new leValue1Target(kLeOperatorEnd);
             c->setOperator(1, kLeNoteEqual);
             // 84 is seven octaves of 12 with nothing left over, so it equals the operand 0 in any
             // octave.
             c->getOperand1()->setValue(0);
             return c;
         },
         0x90, 84, 100, true, 0x90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto condition = token(c.make());
        // A new event for each case, because matches() may change its status byte.
        PMidiEvent event(c.status, c.data1, c.data2);
        leApplyContext context;
        context.liveInput = 1;
        condition->setContext(context);
        leEventRef ref;
        ref.liveEvent = &event;
        EXPECT_EQ(condition->matches(ref), c.expected);
        EXPECT_EQ(event.getRawStatus(), c.statusAfter);
    }
}

// Checks what a list view needs from each target: the operators on offer, the one it starts with
// and its name for the kind of event being filtered.
TEST(LeConditions, OperatorListsEndIn215AndNamesFollowTheKindHint)
{
    const struct {
        const char* name;
        std::function<leConditionTarget*()> make;
        std::vector<int32_t> operators;
        // The operator the target holds after being built with kLeOperatorEnd. Flags does not
        // replace that code, so it reports 215, the end mark itself.
        int32_t defaultOperator;
        const char* names[3]; // hint 1, 2, 128
    } cases[] = {
        {"Position", [] { return new lePositionTarget(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 206, 207, 208, 209}, 200,
         {"Position", "Position", "Position"}},
        {"Value1", [] { return new leValue1Target(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 207, 209, 213}, 200,
         {"Pitch", "MIDI Controller No.", "Value 1"}},
        {"Value2", [] { return new leValue2Target(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 207, 209}, 200,
         {"Velocity", "MIDI Controller Value", "Value 2"}},
        {"Value3", [] { return new leValue3Target(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 207, 209}, 200,
         {"Off Velocity", "Value 3", "Value 3"}},
        {"Channel", [] { return new leChannelTarget(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 207, 209}, 200,
         {"Channel", "MIDI Controller Channel", "Channel"}},
        {"Length", [] { return new leLengthTarget(kLeOperatorEnd); }, {200, 201, 202, 203, 204, 205, 207, 209}, 202,
         {"Length", "Not Valid", "Not Valid"}},
        {"Flags keeps the operator given", [] { return new leFlagsTarget(kLeOperatorEnd); }, {211, 212}, 215,
         {"Property", "Property", "Property"}},
        {"Types", [] { return new leTypesTarget(kLeOperatorEnd, 0); }, {200, 201, 214}, 200, {"Type Is", "Type Is", "Type Is"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto condition = token(c.make());
        // Room for the longest list: Position has ten operators and the end mark takes the
        // eleventh place. A target with more needs a larger array here. The zeros are no end mark,
        // so a list that lacks one shows up as extra entries.
        int32_t codes[11] = {};
        condition->getOperators(codes);
        std::vector<int32_t> list;
        for (int32_t code : codes) {
            if (code == kLeOperatorEnd)
                break;
            list.push_back(code);
        }
        EXPECT_EQ(list, c.operators);
        // The loop above also stops when the array runs out, so the end mark is checked at its own
        // place, right after the last operator.
        EXPECT_EQ(codes[c.operators.size()], kLeOperatorEnd);
        EXPECT_EQ(condition->getOperator(), c.defaultOperator);
        EXPECT_FALSE(condition->isAction());
        CmStr name;
        // The same order as the columns of names. These are the values updateKindHint works out: 1
        // for notes, 2 for controllers, 128 for a mixed or open list; Value1 is thus "Pitch",
        // "MIDI Controller No." or "Value 1".
        const int32_t hints[3] = {1, 2, 128};
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(condition->getTargetName(hints[i], name));
            EXPECT_STREQ(name.text(), c.names[i]);
        }
    }
}

// Each case parses an operand text and then writes the condition out in both forms. "000000123"
// gives 12 because reading stops after the eighth character, before the 3. A type may be given as
// a status byte: 176 is 0xB0, a controller, and 144 is 0x90, a note.
TEST(LeConditions, TextsAndOperandParsing)
{
    const struct {
        const char* what;
        std::function<leConditionTarget*()> make;
        const char* operands;
        bool parsed;
        // Compared character by character, spaces included: one numeric operand is followed by a
        // space, while a second operand or a name ends the text without one.
        const char* script;
        const char* display;
    } cases[] = {
        {"Value1 inside 60 72", [] { return new leValue1Target(kLeInside); }, "60 72", true, " Value1 inside 60 72",
         " Value 1 Inside Range 60 72"},
        {"Value1 = 60.9 truncates", [] { return new leValue1Target(kLeEqual); }, "60.9", true, " Value1 = 60 ", " Value 1 Equal 60 "},
        {"Value1 clamps to 127", [] { return new leValue1Target(kLeEqual); }, "300", true, " Value1 = 127 ", " Value 1 Equal 127 "},
        {"Value2 reads at most eight characters a number", [] { return new leValue2Target(kLeEqual); }, "000000123", true,
         " Value2 = 12 ", " Value 2 Equal 12 "},
        // The script keeps the number it reads back; the display shows the channel's 1-16.
        {"Channel takes the internal number and shows it plus one", [] { return new leChannelTarget(kLeEqual); }, "3", true,
         " Channel = 3 ", " Channel Equal 4 "},
        {"nothing to read", [] { return new leValue1Target(kLeEqual); }, "x", false, " Value1 = 0 ", " Value 1 Equal 0 "},
        {"Flags by prefix", [] { return new leFlagsTarget(kLeFlagSet); }, "selectedOnes", true, " Flag flagSet selected",
         " Property Property is set Event is selected"},
        {"Types by name", [] { return new leTypesTarget(kLeEqual, 0); }, "Controller", true, " Type = Controller",
         " Type Equal Controller"},
        {"Types by status", [] { return new leTypesTarget(kLeEqual, 0); }, "176", true, " Type = Controller", " Type Equal Controller"},
        {"Types by class", [] { return new leTypesTarget(kLeEqual, 0); }, "MMidiController", true, " Type = MMidiController",
         " Type Equal MMidiController"},
        {"Types all", [] { return new leTypesTarget(kLeAllTypes, 0); }, "144", true, " Type allTypes Note", " Type All Types Note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto condition = token(c.make());
        // The texts are checked after a failed parse too: "x" returns false and leaves the operand
        // at 0, so the condition can still be written out.
        EXPECT_EQ(condition->parseOperands(c.operands), c.parsed);
        CmStr script;
        EXPECT_TRUE(condition->appendText(script, true));
        EXPECT_STREQ(script.text(), c.script);
        // A second string, since appendText adds to what is already there.
        CmStr display;
        condition->appendText(display, false);
        EXPECT_STREQ(display.text(), c.display);
    }
    auto missing = token(new leValue1Target(kLeEqual));
    EXPECT_FALSE(missing->parseOperands(nullptr));
}
