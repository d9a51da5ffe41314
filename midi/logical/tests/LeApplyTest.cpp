// A preset applied to the events of a project: each function's result, performed and
// undone as one step.
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/tests/LogicalProject.h"
#include "model/MAccessor.h"
#include "model/MEditTransaction.h"
#include "model/commands/MCommand.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace lumetra;

namespace {

// The node's events as class@start:data1[:selected], in node order.
std::string describe(MDataNode* node)
{
    std::string text;
    MAccessor* accessor = node->createAccessor(MAccessor::kRead);
    accessor->first();
    while (MEvent* e = accessor->next()) {
        auto* midi = dynamic_cast<MMidiEvent*>(e);
        char piece[96];
        std::snprintf(piece, sizeof piece, "%s%s@%g:%d%s", text.empty() ? "" : " ", e->getClassName() + 1, e->getStart(),
                      midi ? midi->getData1() : -1, e->isSelected() ? "*" : "");
        text += piece;
    }
    accessor->release();
    return text;
}

// Stops the list after itself and counts its calls.
class StopAction : public leActionBase {
public:
    int32_t apply(leEventRef&, const leApplyContext&) override
    {
        ++calls;
        return 2;
    }
    int32_t calls = 0;
};

struct Outcome {
    std::string part;        // part A after the run
    std::string others;      // the part of other events after the run
    std::string destination; // the destination node after the run
};

Outcome runPreset(test::LogicalProject& project, logicalPreset& preset, MDataNode* destination, bool undoToo = true)
{
    auto* macro = new MMacroCommand;
    const std::string before = describe(project.part(0)->getNode());
    const std::string othersBefore = describe(project.part(2)->getNode());
    {
        MEditTransaction transaction(project.root(), macro);
        for (int32_t part : {0, 2}) {
            preset.prepare(&transaction, project.part(part)->getNode(), project.frame(part), destination);
            for (const auto& named : project.events())
                if (named.part == part) {
                    leEventRef ref = test::LogicalProject::refOf(named.event);
                    preset.apply(ref);
                }
        }
        preset.transaction = nullptr;
    }
    macro->execute();
    Outcome run{describe(project.part(0)->getNode()), describe(project.part(2)->getNode()), describe(destination)};
    if (undoToo) {
        macro->undo();
        EXPECT_EQ(describe(project.part(0)->getNode()), before);
        EXPECT_EQ(describe(project.part(2)->getNode()), othersBefore);
        EXPECT_EQ(describe(destination), "");
    }
    macro->release();
    return run;
}

} // namespace

TEST(LeApply, EachFunctionChangesTheMatchingEventsAsOneUndoableStep)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    // Part A: n60@0, n72@480 (selected), sx@960, c7@1920 (channel 1), n61m@1921.
    const std::string unchanged = "MidiNote@0:60 MidiNote@480:72* MidiSysex@960:0 MidiController@1920:7 MidiNote@1921:61";
    const std::string others = "AudioEvent@0:-1 SmfEvent@100:-1 ParamEvent@200:-1";
    struct Case {
        int32_t function;
        const char* conditions;
        const char* actions;
        Outcome expected;
    };
    const Case cases[] = {
        {0, "Type is 144", nullptr,
         {"MidiSysex@960:0 MidiController@1920:7", others, ""}},
        {1, "Value1 = 60", "Value1 add 12",
         {"MidiNote@0:72 MidiNote@480:72* MidiSysex@960:0 MidiController@1920:7 MidiNote@1921:61", others, ""}},
        // Everything off the first channel goes (a sysex has none); events that are no MIDI
        // events read as on it.
        {3, "Channel = 0", nullptr,
         {"MidiNote@0:60 MidiNote@480:72* MidiNote@1921:61", others, ""}},
        {3, "Type is 144", "Value1 add 1",
         {"MidiNote@0:61 MidiNote@480:73* MidiNote@1921:62", "", ""}},
        {2, "Value1 = 60", "Value1 add 12",
         {"MidiNote@0:72 MidiNote@0:60 MidiNote@480:72* MidiSysex@960:0 MidiController@1920:7 MidiNote@1921:61", others,
          ""}},
        // Without actions nothing is inserted; audio events are never duplicated.
        {2, "Value1 = 60", nullptr, {unchanged, others, ""}},
        {2, "Type is MAudioEvent", "Value1 add 12", {unchanged, others, ""}},
        {4, "Value1 = 60", "Value1 add 12", {unchanged, others, "MidiNote@0:72"}},
        {5, "Value1 = 72", nullptr, {"MidiNote@0:60 MidiSysex@960:0 MidiController@1920:7 MidiNote@1921:61", others,
                                     "MidiNote@480:72*"}},
        // Select touches MIDI events only: the selected note loses its mark.
        {6, "Value1 = 60", nullptr,
         {"MidiNote@0:60* MidiNote@480:72 MidiSysex@960:0 MidiController@1920:7 MidiNote@1921:61", others, ""}},
        // An empty condition list matches nothing.
        {3, "", nullptr, {"", "", ""}},
        // Unbalanced: nothing at all.
        {0, "( Type is 144", nullptr, {unchanged, others, ""}},
    };
    for (const Case& c : cases) {
        test::LogicalProject project;
        auto* destination = new MListNode("Destination");
        logicalPreset* preset = new logicalPreset(c.conditions, c.actions, c.function, 0);
        const Outcome run = runPreset(project, *preset, destination, c.function != 6);
        EXPECT_EQ(run.part, c.expected.part) << c.function << " " << c.conditions;
        EXPECT_EQ(run.others, c.expected.others) << c.function << " " << c.conditions;
        EXPECT_EQ(run.destination, c.expected.destination) << c.function << " " << c.conditions;
        preset->release();
        destination->release();
    }
    // Every script read: an unbalanced list is no script error.
    EXPECT_TRUE(alerts.records().empty());
    dialogs::setAlertBackend(nullptr);
}

TEST(LeApply, AStopEndsTheActionsOfAnEventButTheMoveStillHappens)
{
    test::LogicalProject project;
    auto* destination = new MListNode("Destination");
    logicalPreset* preset = new logicalPreset("Value1 = 60", nullptr, 5, 0);
    auto* stop = new StopAction;
    preset->addAction(stop);
    ASSERT_TRUE(preset->parseActions("Value1 add 12"));
    // parseActions replaced the list: the stop goes first again.
    stop = new StopAction;
    preset->actions().insertAt(0, stop);
    const Outcome run = runPreset(project, *preset, destination);
    EXPECT_EQ(stop->calls, 1);
    // The add after the stop never ran; the note moved at its old start.
    EXPECT_EQ(run.destination, "MidiNote@0:60");
    preset->release();
    destination->release();
}

TEST(LeApply, PrepareTakesTheLocatorsInTicksAndABusyPresetChangesNothing)
{
    test::LogicalProject project;
    gTransport().setLocators(TTime(gSecondsDomain, 0.5), TTime(gSecondsDomain, 2.0));
    logicalPreset* preset = new logicalPreset("Type is 144", nullptr, 0, 0);
    MEditTransaction transaction(project.root());
    preset->prepare(&transaction, project.part(0)->getNode(), project.frame(0), nullptr);
    const TTimeDomain musical = gTransport().getMusicalDomain();
    EXPECT_DOUBLE_EQ(preset->context.leftLocator, TTime(musical, gTransport().getLeftLocator()).getValue());
    EXPECT_DOUBLE_EQ(preset->context.rightLocator, TTime(musical, gTransport().getRightLocator()).getValue());
    EXPECT_GT(preset->context.rightLocator, preset->context.leftLocator);
    auto* condition = static_cast<leToken*>(preset->conditions().at(0))->asCondition();
    EXPECT_DOUBLE_EQ(condition->getContext().rightLocator, preset->context.rightLocator);
    EXPECT_EQ(condition->getContext().sourceNode, project.part(0)->getNode());
    preset->busy = true;
    leEventRef ref = test::LogicalProject::refOf(project.find("n60"));
    preset->apply(ref);
    EXPECT_TRUE(transaction.isEmpty());
    preset->busy = false;
    preset->apply(ref);
    EXPECT_FALSE(transaction.isEmpty());
    preset->transaction = nullptr;
    preset->release();
}
