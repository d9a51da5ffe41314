// Presets made from script text, stored as preset data, made by default and from a set of
// events.
#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/tests/LogicalProject.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

// Holds the one reference a test has to a preset and gives it back at the end of the scope, also
// when an ASSERT leaves the test early. The pointer handed in is taken over without a retain, so
// the caller must not release it as well.
struct Preset {
    logicalPreset* p;
    explicit Preset(logicalPreset* made = new logicalPreset) : p(made) {}
    ~Preset()
    {
        // The pointer may be null, since leReadPresetData answers null for data it cannot read.
        if (p)
            p->release();
    }
    logicalPreset* operator->() const { return p; }
};

// Each condition token as "(" ")" "AND" "OR", or target:operator:operand.
std::vector<std::string> conditionsOf(logicalPreset& preset)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < preset.conditions().getCount(); ++i) {
        auto* token = static_cast<leToken*>(preset.conditions().at(i));
        // Brackets, AND and OR answer null here and are written as their word; a condition is
        // written as numbers.
        if (leConditionTarget* c = token->asCondition()) {
            // A type value reports a status byte through getValue, so its index is taken instead:
            // "Type is 144" becomes "4006:200:0", not "4006:200:144". An operand that is missing
            // shows as -99. Only the first operand appears, so "Value1 inside 10 20" gives
            // "4002:207:10".
            const auto* types = dynamic_cast<const LeTypeValue*>(c->getOperand1());
            const int32_t operand = types ? types->getIndex() : c->getOperand1() ? c->getOperand1()->getValue() : -99;
            out.push_back(std::to_string(c->getTargetCode()) + ":" + std::to_string(c->getOperator()) + ":" +
                          std::to_string(operand));
        } else {
            out.push_back(leCodeText(token->getKind(), true));
        }
    }
    return out;
}

// Each action as target:action:first operand, with -99 where there is no operand: "Value1 add 12"
// gives "4002:304:12". A second operand is not shown, so tests that care about it compare texts or
// use numbersOf.
std::vector<std::string> actionsOf(logicalPreset& preset)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < preset.actions().getCount(); ++i) {
        auto* a = static_cast<leActionBase*>(preset.actions().at(i));
        out.push_back(std::to_string(a->getTarget()) + ":" + std::to_string(a->getAction()) + ":" +
                      std::to_string(a->getOperand1() ? a->getOperand1()->getValue() : -99));
    }
    return out;
}

// Puts a scripted backend in place of the alert dialogs, so that a script error is recorded and
// can be checked instead of waiting for a user. Each test gets a new fixture and so starts with no
// records.
class AlertsFixture : public ::testing::Test {
protected:
    void SetUp() override { dialogs::setAlertBackend(&alerts); }
    // The backend points at a member of this fixture, so it has to be taken out before the fixture
    // is destroyed.
    void TearDown() override { dialogs::setAlertBackend(nullptr); }
    // The alert messages in the order they were raised since the test began; they add up and are
    // not cleared by reading.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const dialogs::AlertRecord& r : alerts.records())
            out.push_back(r.request.message);
        return out;
    }
    dialogs::ScriptedAlerts alerts;
};

using LePresetScript = AlertsFixture;

} // namespace

TEST_F(LePresetScript, ConditionScriptsReadWordByWord)
{
    struct Case {
        const char* script;
        bool ok;
        std::vector<std::string> tokens; // also what a failure leaves
    };
    // A failure keeps the tokens finished before it. "( Value1" leaves just the bracket, as no
    // operator follows the target, while "Value1 =" leaves the condition with operand 0. Blanks
    // before the first word are skipped, and a script that is empty or all blanks succeeds with no
    // tokens. "Type allTypes" still needs an operand word, and with one the type index ends up at
    // 6.
    const Case cases[] = {
        {"( Type is 144 ) ", true, {"(", "4006:200:0", ")"}},
        {"  Value1 >= 60", true, {"4002:203:60"}},
        {"Value1 > 60", true, {"4002:202:60"}},
        {"Value1 noteEqual 60", true, {"4002:213:60"}},
        {"Value1 != 60", true, {"4002:201:60"}},
        // An operator word that is no keyword never matches; the next reads its own afresh.
        {"Value1 about 60 AND Value2 = 5", true, {"4002:-1:60", "AND", "4003:200:5"}},
        {"Channel = 2 OR Value1 inside 10 20", true, {"4005:200:2", "OR", "4002:207:10"}},
        {"Type allTypes", false, {"4006:214:0"}},
        {"Type allTypes 0", true, {"4006:214:6"}},
        {"None = 1", false, {}},
        {"Velocity = 1", false, {}},
        {"( Value1", false, {"("}},
        {"Value1 =", false, {"4002:200:0"}},
        {"", true, {}},
        {" \t\n", true, {}},
    };
    for (const Case& c : cases) {
        // A new preset for each script, so the tokens compared come from that script alone.
        Preset preset;
        EXPECT_EQ(preset->parseConditions(c.script), c.ok) << c.script;
        EXPECT_EQ(conditionsOf(*preset.p), c.tokens) << c.script;
    }
}

// Every type condition the editor can make reads back as itself from the text it writes: the
// type's name is the type (not a class of that name), for each type and both comparisons; the
// MIDI types match their own status and no other.
TEST_F(LePresetScript, TypeConditionsReadBackFromTheTextTheyWrite)
{
    const int32_t statuses[] = {0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
    for (int32_t i = 0; i < kLeTypeCount; ++i) {
        const LeTypeStatus& type = leTypeStatus(i);
        for (const char* op : {"is", "="}) {
            for (const char* negation : {"", "!"}) {
                // A negated round replaces the operator word by "!=", so that form is tried once
                // under "is" and once under "=".
                const std::string script = std::string("Type ") + (*negation ? "!=" : op) + " " + type.name;
                SCOPED_TRACE(script);
                Preset first;
                ASSERT_TRUE(first->parseConditions(script.c_str()));
                CmStr written;
                // The true asks for the script form, the one the parser reads back.
                first->getText(written, true);
                Preset again;
                ASSERT_TRUE(again->parseConditions(written.text())) << written.text();
                EXPECT_EQ(conditionsOf(*again.p), conditionsOf(*first.p)) << written.text();
                CmStr rewritten;
                again->getText(rewritten, true);
                EXPECT_STREQ(rewritten.text(), written.text());
                // Types that carry a class name stop at the round trip; the others are also run
                // against a live event of each status.
                if (type.className)
                    continue;
                for (int32_t status : statuses) {
                    PMidiEvent event(uint8_t(status), 60, 100);
                    leEventRef ref;
                    ref.liveEvent = &event;
                    // Starting from -1, which is neither answer, shows up an evaluation that never
                    // writes its result.
                    int32_t result = -1;
                    leEvaluateConditions(*again.p, ref, 0, result);
                    const bool same = status == type.code;
                    // For the type whose code is 0x90, "is" must give 1 on status 0x90 and 0 on
                    // 0xB0; with "!=" the two answers swap.
                    EXPECT_EQ(result, (*negation ? !same : same) ? 1 : 0) << "status " << status;
                }
            }
        }
    }
}

TEST_F(LePresetScript, ActionScriptsBeginWithTheirFirstWord)
{
    struct Case {
        const char* script;
        bool ok;
        std::vector<std::string> tokens;
    };
    // Action scripts are stricter than condition scripts: a blank before the first word is
    // refused, and a connective is not accepted. An action without its operand leaves no token,
    // where a condition in that state leaves one. Actions completed earlier stay, so "Value1 add 1
    // OR" fails but keeps "4002:304:1". The property word "selected" is read as operand 1.
    const Case cases[] = {
        {"Value1 add 0.0", true, {"4002:304:0"}},
        {"Value1 add 12 Value2 subtract 3", true, {"4002:304:12", "4003:306:3"}},
        {"Length addLength 0", true, {"4001:325:0"}},
        {"Flag addProperty selected", true, {"4008:305:1"}},
        {"Channel is 3", true, {"4005:312:3"}},
        {"Value1 add", false, {}},
        {" Value1 add 1", false, {}},
        {"AND Value1 add 1", false, {}},
        {"Value1 add 1 OR", false, {"4002:304:1"}},
        {"Pitch add 1", false, {}},
        {"None add 1", false, {}},
    };
    for (const Case& c : cases) {
        Preset preset;
        EXPECT_EQ(preset->parseActions(c.script), c.ok) << c.script;
        EXPECT_EQ(actionsOf(*preset.p), c.tokens) << c.script;
        // An action needs the way back to its preset, also when the script failed after that
        // action was read.
        for (int32_t i = 0; i < preset->actions().getCount(); ++i)
            EXPECT_EQ(static_cast<leActionBase*>(preset->actions().at(i))->getPreset(), preset.p);
    }
}

TEST_F(LePresetScript, ScriptsAreBoundedInLength)
{
    const std::string condition = "Value1 = 60";
    const std::string action = "Value1 add 1";
    // One below the limit, the limit itself and one above; the limit itself is still accepted.
    for (int32_t length : {logicalPreset::kMaxScript - 1, logicalPreset::kMaxScript, logicalPreset::kMaxScript + 1}) {
        Preset preset;
        // Blanks pad a script that is valid by itself, so length is the only thing that can make
        // it fail. The condition has 11 characters, so it gets length - 11 blanks; the action has
        // 12 and gets length - 12.
        const std::string c = condition + std::string(size_t(length) - condition.size(), ' ');
        const std::string a = action + std::string(size_t(length) - action.size(), ' ');
        EXPECT_EQ(preset->parseConditions(c.c_str()), length <= logicalPreset::kMaxScript) << length;
        EXPECT_EQ(preset->parseActions(a.c_str()), length <= logicalPreset::kMaxScript) << length;
    }
}

TEST_F(LePresetScript, AFailedScriptIsReportedOnceAndThePresetKeepsWhatItRead)
{
    // The arguments are the condition script, the action script, the function and the flag; a good
    // pair raises no alert.
    Preset good(new logicalPreset("Value1 = 60", "Value1 add 1", 3, 7));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(good->function->getValue(), 3);
    EXPECT_EQ(good->flag, 7);
    // The condition script breaks off inside a bracket, which leaves the preset unbalanced, yet
    // the action script is still read.
    Preset badCondition(new logicalPreset("( Value1", "Value1 add 1", 1, 0));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Script Error Select"}));
    EXPECT_FALSE(badCondition->balanced);
    EXPECT_EQ(actionsOf(*badCondition.p), (std::vector<std::string>{"4002:304:1"}));
    // A null condition script counts as none and raises no alert of its own. The list still holds
    // the message of the preset before, so exactly one new entry is expected.
    Preset badAction(new logicalPreset(nullptr, "Value1 add", 1, 0));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Script Error Select", "Script Error Action"}));
    // Headless, nobody answers: the alerts took their safe answer.
    EXPECT_EQ(alerts.unscripted().size(), 2u);
}

TEST_F(LePresetScript, TheDefaultPresetAddsNothingToNotes)
{
    logicalPreset* slot = new logicalPreset;
    leMakeDefaultPreset(slot);
    ASSERT_NE(slot, nullptr);
    // Type index 0 is the note type, so the default applies to notes.
    EXPECT_EQ(conditionsOf(*slot), (std::vector<std::string>{"(", "4006:200:0", ")"}));
    // Adding 0 leaves Value1 as it was, which makes the default preset a valid one that changes
    // nothing.
    EXPECT_EQ(actionsOf(*slot), (std::vector<std::string>{"4002:304:0"}));
    EXPECT_EQ(slot->function->getValue(), 1);
    EXPECT_EQ(slot->kindHint, 0x01);
    // The brackets around the condition must pair up, and building the default must not raise a
    // script error.
    EXPECT_TRUE(slot->balanced);
    EXPECT_TRUE(messages().empty());
    slot->release();
}

TEST_F(LePresetScript, PresetDataIsLittleEndianAndReadsBackTheSame)
{
    // The script mixes a bracket, both connectives and two actions, so the data has to carry every
    // kind of token.
    Preset preset(new logicalPreset("( Type is 144 AND Value1 >= 60 ) OR Channel = 2", "Value1 add 12 Length addLength 0", 4, 0));
    preset->text1 = "kept";
    preset->text2 = "a comment";
    // Set by hand so that the value read back has to come from the data.
    preset->switchValue->setValue(0);
    auto* stream = new FMemoryStream;
    ASSERT_TRUE(leWritePresetData(*preset.p, *stream));
    ASSERT_GE(stream->getSize(), 8);
    const uint8_t* bytes = stream->getBuffer();
    // The function, 4, comes first with its low byte leading: 4 0 0 0. High byte first would give
    // 0 0 0 4.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));
    // Copied out because the stream is released before the shortened versions are tried.
    const std::vector<uint8_t> data(bytes, bytes + stream->getSize());
    // Writing left the position at the end; without the rewind the reader would find nothing.
    stream->rewind();
    // The byte order is set on the stream only after writing, and the preset must come back the
    // same with it.
    stream->byteOrder = 1;
    Preset read(leReadPresetData(*stream));
    ASSERT_NE(read.p, nullptr);
    EXPECT_EQ(read->function->getValue(), 4);
    EXPECT_EQ(read->switchValue->getValue(), 0);
    EXPECT_STREQ(read->text1.text(), "kept");
    EXPECT_STREQ(read->text2.text(), "a comment");
    EXPECT_EQ(conditionsOf(*read.p), conditionsOf(*preset.p));
    EXPECT_EQ(actionsOf(*read.p), actionsOf(*preset.p));
    EXPECT_EQ(read->kindHint, preset->kindHint);
    // The actions read must point at the new preset, not at the one they were written from.
    for (int32_t i = 0; i < read->actions().getCount(); ++i)
        EXPECT_EQ(static_cast<leActionBase*>(read->actions().at(i))->getPreset(), read.p);
    CmStr a;
    CmStr b;
    // The texts also cover the second operands, which conditionsOf and actionsOf leave out.
    preset->getText(a, true);
    read->getText(b, true);
    EXPECT_STREQ(a.text(), b.text());
    stream->release();
    // Every cut short of the whole fails cleanly.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        // Cuts run from 0 bytes, an empty stream, to one byte less than the whole.
        std::vector<uint8_t> part(data.begin(), data.begin() + std::ptrdiff_t(cut));
        auto* shortStream = new FMemoryStream(part.data(), int64_t(part.size()));
        logicalPreset* none = leReadPresetData(*shortStream);
        // A failed read must answer null, not a partly filled preset. The check does not stop the
        // loop, so a preset returned against expectation is released below.
        EXPECT_EQ(none, nullptr) << cut;
        if (none)
            none->release();
        shortStream->release();
    }
    // Only memory streams are read.
    FStreamCounter counter;
    // A stream of another class is turned down with null.
    EXPECT_EQ(leReadPresetData(counter), nullptr);
}

TEST_F(LePresetScript, StoredTextsAreBounded)
{
    // The same three lengths around the limit as for scripts, here for each of the two stored
    // texts.
    for (int32_t length : {logicalPreset::kMaxText - 1, logicalPreset::kMaxText, logicalPreset::kMaxText + 1}) {
        for (bool comment : {false, true}) {
            Preset preset;
            (comment ? preset->text2 : preset->text1) = std::string(size_t(length), 'x').c_str();
            auto* stream = new FMemoryStream;
            // Writing succeeds even for a text one character too long; it is the reader that
            // refuses it.
            ASSERT_TRUE(leWritePresetData(*preset.p, *stream));
            stream->rewind();
            logicalPreset* read = leReadPresetData(*stream);
            EXPECT_EQ(read != nullptr, length <= logicalPreset::kMaxText) << length << comment;
            if (read)
                read->release();
            stream->release();
        }
    }
}

TEST_F(LePresetScript, TheSelectionFilterMatchesEventsLikeTheChosenOnes)
{
    test::LogicalProject project;
    MEvent* note = project.find("n60");        // channel 0
    MEvent* controller = project.find("c7");   // channel 1
    MEvent* sysex = project.find("sx");
    // typesOnly drops the value term and keeps the type; byChannel asks for the channel in place
    // of the type.
    struct Case {
        bool typesOnly;
        bool byChannel;
        const char* script;
    };
    // The controller of number 7 gives "Type is MMidiController AND Value1 = 7", while a note is
    // matched by type alone, whatever its pitch. By channel, the note on 0 and the controller on 1
    // become channel terms, and the sysex keeps its type term. The strings are compared exactly,
    // including the two blanks before OR and the one at the end.
    const Case cases[] = {
        {false, false, "( Type is MMidiNote )  OR ( Type is MMidiController AND Value1 = 7 )  OR ( Type is MMidiSysex ) "},
        {true, false, "( Type is MMidiNote )  OR ( Type is MMidiController )  OR ( Type is MMidiSysex ) "},
        {false, true, "( Channel = 0 )  OR ( Channel = 1 )  OR ( Type is MMidiSysex ) "},
    };
    for (const Case& c : cases) {
        // The terms of the script follow the order of this list.
        const std::vector<MEvent*> events{note, controller, sysex};
        EXPECT_STREQ(leSelectionFilterScript(events, c.typesOnly, c.byChannel).text(), c.script);
        // The builder hands over a reference, which the wrapper releases.
        Preset filter(leBuildSelectionFilter(events, c.typesOnly, c.byChannel));
        EXPECT_EQ(filter->function->getValue(), 1);
        EXPECT_TRUE(filter->actions().isEmpty());
        // All the events of the project are tried, not just the three chosen, so a filter that
        // lets too much through fails as well.
        for (const auto& named : project.events()) {
            leEventRef ref = test::LogicalProject::refOf(named.event);
            int32_t result = 0;
            leEvaluateConditions(*filter.p, ref, 0, result);
            const auto* midi = dynamic_cast<MMidiEvent*>(named.event);
            // Any note or sysex matches, and a controller does if its number is 7 or if types
            // alone count. midi is null for an event that is no MMidiEvent, so it is read only
            // after the class test.
            bool expected = named.event->isA("MMidiNote") || named.event->isA("MMidiSysex") ||
                            (named.event->isA("MMidiController") && (c.typesOnly || midi->getData1() == 7));
            // A channel term reads channel 0 of an event that has none; the browser's own
            // filter asks for MIDI events as well, so only they are looked at here.
            if (c.byChannel && !midi)
                continue;
            // The chosen events sit on channels 0 and 1, so an event on either matches whatever
            // its type, and a sysex matches through its own term.
            if (c.byChannel)
                expected = named.event->isA("MMidiSysex") || midi->getChannel() <= 1;
            EXPECT_EQ(result != 0, expected) << c.script << " " << named.name;
        }
    }
    // With nothing selected the script is empty, not a pair of empty brackets.
    EXPECT_STREQ(leSelectionFilterScript({}, false, false).text(), "");
    EXPECT_TRUE(messages().empty());
}

namespace {

// A condition or action as its numbers: target, operator or action, and the operands it uses.
std::string numbersOf(int32_t target, int32_t op, const UValue* first, const UValue* second, int32_t used = 2)
{
    // Operands the text does not carry are written as "-", so a leftover value in them cannot make
    // a comparison fail. With one operand used, Value1 = 60 becomes "4002:200:60:-".
    if (used < 2)
        second = nullptr;
    if (used < 1)
        first = nullptr;
    const auto operand = [](const UValue* value) {
        if (!value)
            return std::string("-");
        // Types go by index here too, marked with the word "type", so a type operand never
        // compares equal to a plain number.
        if (const auto* types = dynamic_cast<const LeTypeValue*>(value))
            return "type " + std::to_string(types->getIndex());
        return std::to_string(value->getValue());
    };
    return std::to_string(target) + ":" + std::to_string(op) + ":" + operand(first) + ":" + operand(second);
}

// The values an operand is tried with: its bounds and one inside each.
std::vector<int32_t> triedValues(const UValue* value)
{
    // One dummy value keeps the nested loops running once for a missing operand; the callers test
    // the operand before setting it, so the 0 is never stored.
    if (!value)
        return {0};
    const int32_t low = value->getMin(), high = value->getMax();
    std::vector<int32_t> values{low, high};
    // A range of 0 to 127 gives 0, 1, 126, 127. A range of 0 to 1 has nothing inside and stays 0,
    // 1; for 0 to 2 the middle value is tried twice, which does no harm.
    if (high - low >= 2)
        values.insert(values.begin() + 1, {low + 1, high - 1});
    return values;
}

// Creates a token by its registered class name. The caller gets the reference and must release it
// or hand it on; an object of another class is released here and null is returned.
template <class Token> Token* made(const char* className)
{
    CmObject* object = FClassRegistry::getRegistry().createObject(className);
    auto* token = dynamic_cast<Token*>(object);
    if (!token && object)
        object->release();
    return token;
}

} // namespace

// Every condition the editor can make (each target with each operator it offers, each operand
// at its bounds and one inside them) reads back from the text it writes as itself, and writes
// that text again.
TEST_F(LePresetScript, EveryConditionTheEditorMakesReadsBackFromItsText)
{
    const char* targets[] = {"lePositionTarget", "leLengthTarget", "leValue1Target", "leValue2Target",
                             "leValue3Target",   "leChannelTarget", "leFlagsTarget", "leTypesTarget"};
    // Counts the conditions really checked, so the test cannot pass with loops that never ran.
    int32_t tried = 0;
    for (const char* className : targets) {
        // A throwaway token, asked only which operators its target offers.
        leConditionTarget* probe = made<leConditionTarget>(className);
        ASSERT_NE(probe, nullptr) << className;
        int32_t operators[12];
        probe->getOperators(operators);
        probe->release();
        // The list ends at kLeOperatorEnd; the bound of 11 keeps the index inside the array of 12.
        for (int32_t i = 0; i < 11 && operators[i] != kLeOperatorEnd; ++i) {
            // The operands and their ranges can depend on the operator, so they are read from a
            // token that already has it set.
            leConditionTarget* shape = made<leConditionTarget>(className);
            shape->setOperator(0, operators[i]);
            const std::vector<int32_t> firsts = triedValues(shape->getOperand1());
            const int32_t used = leOperatorOperandCount(operators[i]);
            // An operator with fewer than two operands gets a single pass for the second, as
            // varying it would not change the text.
            const std::vector<int32_t> seconds = used > 1 ? triedValues(shape->getOperand2()) : std::vector<int32_t>{0};
            shape->release();
            for (int32_t a : firsts)
                for (int32_t b : seconds) {
                    Preset first;
                    // A new token for every pair of values, since the preset it is added to keeps
                    // it.
                    leConditionTarget* condition = made<leConditionTarget>(className);
                    condition->setOperator(0, operators[i]);
                    if (condition->getOperand1())
                        condition->getOperand1()->setValue(a);
                    if (condition->getOperand2())
                        condition->getOperand2()->setValue(b);
                    // Taken from the token after its operands are set, not from a and b, so it
                    // holds what the operands really store.
                    const std::string wanted = numbersOf(condition->getTargetCode(), condition->getOperator(),
                                                         condition->getOperand1(), condition->getOperand2(), used);
                    // The preset's list takes the token over; there is no release here.
                    first->conditions().add(condition);
                    CmStr written;
                    first->getText(written, true);
                    SCOPED_TRACE(std::string(className) + " \"" + written.text() + "\"");
                    Preset again;
                    ASSERT_TRUE(again->parseConditions(written.text()));
                    // More than one token would mean that part of the text was read as something
                    // else.
                    ASSERT_EQ(again->conditions().getCount(), 1);
                    leConditionTarget* read = static_cast<leToken*>(again->conditions().at(0))->asCondition();
                    ASSERT_NE(read, nullptr);
                    // The class is compared as well as the numbers, so the text must lead back to
                    // the same kind of target.
                    EXPECT_STREQ(read->getClassInfo()->getName(), className);
                    EXPECT_EQ(numbersOf(read->getTargetCode(), read->getOperator(), read->getOperand1(),
                                        read->getOperand2(), used),
                              wanted);
                    // Writing the token that was read must give the same text, so a saved script
                    // does not drift when it is loaded and saved again.
                    CmStr rewritten;
                    again->getText(rewritten, true);
                    EXPECT_STREQ(rewritten.text(), written.text());
                    ++tried;
                }
        }
    }
    EXPECT_GT(tried, 0);
}

// Every action the editor can make reads back from the text it writes, as the conditions do.
TEST_F(LePresetScript, EveryActionTheEditorMakesReadsBackFromItsText)
{
    const char* targets[] = {"leActionTargetStart",  "leActionTargetLength",  "leActionTargetValue1",
                             "leActionTargetValue2", "leActionTargetValue3",  "leActionTargetChannel",
                             "leActionTargetFlags",  "leActionTargetTypes"};
    for (const char* className : targets) {
        // As with the conditions, this token only lists its actions and is then dropped.
        leActionBase* probe = made<leActionBase>(className);
        ASSERT_NE(probe, nullptr) << className;
        int32_t actions[32];
        probe->getActions(actions);
        probe->release();
        // Each target must offer at least one action; otherwise the loop below would check nothing
        // for it and still pass.
        ASSERT_NE(actions[0], kLeActionEnd) << className;
        for (int32_t i = 0; i < 32 && actions[i] != kLeActionEnd; ++i) {
            leActionBase* shape = made<leActionBase>(className);
            // The action is set before the ranges are read, because it can decide which operands
            // there are.
            shape->setAction(0, actions[i]);
            // A property action's operand is the property its word names.
            const std::vector<int32_t> firsts = className == std::string("leActionTargetFlags")
                                                    ? std::vector<int32_t>{0, 1, 2}
                                                    : triedValues(shape->getOperand1());
            // What the text says: a length's one number, a flag's property word.
            const int32_t used = className == std::string("leActionTargetFlags") ? 1
                                 : className == std::string("leActionTargetLength")
                                     ? std::min<int32_t>(1, leActionOperandCount(actions[i]))
                                     : leActionOperandCount(actions[i]);
            // A length's text carries one number and a flag's one word, so their second operand is
            // neither varied nor compared, even if the action has two.
            const std::vector<int32_t> seconds = used > 1 ? triedValues(shape->getOperand2()) : std::vector<int32_t>{0};
            shape->release();
            for (int32_t a : firsts)
                for (int32_t b : seconds) {
                    Preset first;
                    leActionBase* action = made<leActionBase>(className);
                    action->setAction(0, actions[i]);
                    // Some actions have no operand object, so each is tested before it is set.
                    if (action->getOperand1())
                        action->getOperand1()->setValue(a);
                    if (action->getOperand2())
                        action->getOperand2()->setValue(b);
                    // Read back from the token for the same reason as with the conditions: it is
                    // the stored value that has to survive.
                    const std::string wanted = numbersOf(action->getTarget(), action->getAction(),
                                                         action->getOperand1(), action->getOperand2(), used);
                    // The list keeps the token, as the condition list does.
                    first->actions().add(action);
                    CmStr written;
                    first->getActionText(written, true);
                    SCOPED_TRACE(std::string(className) + " \"" + written.text() + "\"");
                    Preset again;
                    // The text must also begin with its first word, since parseActions refuses a
                    // leading blank.
                    ASSERT_TRUE(again->parseActions(written.text()));
                    ASSERT_EQ(again->actions().getCount(), 1);
                    auto* read = static_cast<leActionBase*>(again->actions().at(0));
                    EXPECT_STREQ(read->getClassInfo()->getName(), className);
                    EXPECT_EQ(numbersOf(read->getTarget(), read->getAction(), read->getOperand1(),
                                        read->getOperand2(), used),
                              wanted);
                    // The second writing has to match the first to the character, blanks included.
                    CmStr rewritten;
                    again->getActionText(rewritten, true);
                    EXPECT_STREQ(rewritten.text(), written.text());
                }
        }
    }
}
