// The settings dialogs of "Transpose", "Velocity" and "Delete Notes": their first values,
// the couplings between their fields, and the functions that read what OK wrote.
#include "editors/eventframework/PBarRange.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "editors/midieditors/functions/MMidiFunctionScope.h"
#include "editors/midieditors/functions/MMidiFunctionSettings.h"
#include "editors/midieditors/functions/MMidiMerge.h"
#include "editors/midieditors/functions/MMidiNoteFunctions.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "platform/ui/KeyCodes.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra::testing {
namespace {

// Carries the part's context into performAction. Unlike ProjectHolder below, it does not override
// getView, so the functions reached through send get no viewer or selection from this class.
class PartHolder : public CmObject, public MEditContextHolder {};

// Fixture with one MIDI track holding one part, and the three settings sections back at their
// defaults before each test. Notes go in through note; a function then runs either directly
// through apply or by way of its dialog through send.
class MidiFunctionDialogs : public EditorWindowTest {
protected:
    void SetUp() override
    {
        resetMidiSetupAndSchemes();
        // The sections outlive a test, and fillSettingsDefaults fills a section when it is empty.
        // Without the removal, values that one test stored would be the starting values of the
        // next.
        for (const char* name : {kTransposeSection, kVelocitySection, kRemoveNotesSection})
            FDefaultPool::removeSection(name, 0);
        PTransposeSetupDialog::fillSettingsDefaults();
        PVelocitySetupDialog::fillSettingsDefaults();
        PRemoveNotesSetupDialog::fillSettingsDefaults();
        openProject();
        track = new MMidiTrackEvent(root, PortReference(), "Keys");
        rootNode->addEvent(track);
        // The contexts form a chain, project to track to part, so the track's context has to exist
        // before the part's can be made from it.
        trackContext = new MEditContext(context, track);
        part = new MMidiPartEvent("Part", TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
        // Four bars of 1920 ticks, long enough for the notes the tests place.
        part->setLength(7680.0);
        track->getNode()->addEvent(part);
        partContext = new MEditContext(trackContext, part);
    }
    void TearDown() override
    {
        // Released from the innermost outwards and before closeProject, since these contexts were
        // built on the project's own context and events.
        partContext->release();
        trackContext->release();
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    // The node takes over the reference of the new note. A test that removes the note again with
    // removeEvent gets that reference back and has to release it.
    MMidiNote* note(double start, double length, int32_t key, int32_t velocity = 100)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(length);
        part->getNode()->addEvent(made);
        return made;
    }
    // Writes straight into the settings section, in place of a dialog's OK. The functions read
    // their parameters from there, so they can be tested without showing a dialog.
    static void set(const char* section, std::initializer_list<std::pair<const char*, int32_t>> values)
    {
        for (const auto& [key, value] : values)
            FDefaultPool::getSection(section, 0, true)->setInt(key, value);
    }
    // The function over the part, committed as one action.
    void apply(void (*function)(MidiFunctionScope&))
    {
        // The transaction has to outlive the scope, which refers to it, and the commit comes after
        // the function so that its commands end up in one action.
        MEditTransaction transaction(root);
        MidiFunctionScope scope(transaction, *partContext, *part, false, nullptr);
        function(scope);
        transaction.commit("Test");
    }
    // Takes the same route as a menu command: the part's operations receive the action, show the
    // dialog and run the function. The answer is 1 when handled and -1 when the user cancels.
    int32_t send(const char* name)
    {
        PartHolder holder;
        holder.addContext(partContext);
        auto* action = new GAction("MIDI", name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = part->getOperations()->performAction(&holder, action, &message);
        // The message refers to the action without any visible reference of its own, so the action
        // is released after performAction has returned.
        action->release();
        return answer;
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }

    MMidiTrackEvent* track = nullptr;
    MEditContext* trackContext = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* partContext = nullptr;
};

TEST_F(MidiFunctionDialogs, TransposeShowsItsDefaultsFirstAndKeepsTheBarriersInOrder)
{
    // Constructed but not run, so nothing modal happens and the couplings can be tested by
    // changing the values directly.
    auto* dialog = new PTransposeSetupDialog;
    EXPECT_EQ(dialog->getAmount()->getValue(), 0);
    EXPECT_EQ(dialog->getTop()->getValue(), 127);
    EXPECT_EQ(dialog->getBottom()->getValue(), 0);
    EXPECT_EQ(dialog->getUseRange()->getValue(), 0);
    EXPECT_FALSE(dialog->getTop()->isEnabled());
    EXPECT_FALSE(dialog->getBottom()->isEnabled());
    // As the user changes them.
    dialog->getUseRange()->changeValue(1);
    // The barriers follow the Use Range switch: disabled while it is 0, enabled as soon as it
    // becomes 1.
    EXPECT_TRUE(dialog->getTop()->isEnabled());
    dialog->getBottom()->changeValue(60);
    dialog->getTop()->changeValue(50); // below the lower barrier: the lower follows
    EXPECT_EQ(dialog->getBottom()->getValue(), 50);
    dialog->getBottom()->changeValue(70); // above the upper: the upper follows
    EXPECT_EQ(dialog->getTop()->getValue(), 70);
    dialog->release();
    // Nothing was written without OK.
    EXPECT_EQ(FDefaultPool::getSection(kTransposeSection, 0, true)->getInt("Top Note"), 127);
}

TEST_F(MidiFunctionDialogs, TransposeRunsWhatTheDialogConfirmsAndCancelEndsWithoutAnEntry)
{
    MMidiNote* played = note(0, 100, 60);
    const int32_t count = undoCount();
    // The key has to be supplied before send, because send does not return until the modal dialog
    // has been closed.
    host.hold(400).key(ui::kKeyEscape);
    EXPECT_EQ(send("Transpose"), -1);
    EXPECT_EQ(undoCount(), count);
    // Amount 0 without a range changes nothing: handled, no entry.
    host.hold(400).key(ui::kKeyReturn);
    EXPECT_EQ(send("Transpose"), 1);
    EXPECT_EQ(undoCount(), count);
    // The typed digits land in the amount without a click or a tab, so 60 + 12 gives key 72. The
    // stored Amount checked at the end shows that OK wrote the section before the function read
    // it.
    host.hold(400).type("12").key(ui::kKeyReturn);
    EXPECT_EQ(send("Transpose"), 1);
    EXPECT_EQ(played->getKey(), 72);
    EXPECT_EQ(undoCount(), count + 1);
    EXPECT_EQ(FDefaultPool::getSection(kTransposeSection, 0, true)->getInt("Amount"), 12);
}

// With a range, a pitch outside it moves by whole octaves towards it: 60 + 13 = 73 lies above 72
// and becomes 61, while 70 - 30 = 40 climbs over 52 to 64. Both barriers belong to the range, so
// 52 + 13 = 65 stays with a top of 65. Without a range nothing folds: 120 + 12 = 132 is cut to 127
// and 5 - 12 = -7 to 0.
TEST_F(MidiFunctionDialogs, TransposeFoldsIntoTheRangeByOctavesThenClamps)
{
    struct Case {
        int32_t amount, top, bottom, useRange, pitch, expected;
    } cases[] = {
        {13, 72, 60, 1, 60, 61}, // 73 folds to 61
        {13, 65, 60, 1, 64, 65}, // 77 folds to 65
        {13, 65, 60, 1, 52, 65}, // 65 stays
        {-30, 72, 60, 1, 70, 64}, // 40 folds up to 64
        {12, 127, 0, 0, 120, 127}, // without a range only 0 .. 127
        {-12, 127, 0, 0, 5, 0},
        {1, 127, 0, 0, 126, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        set(kTransposeSection, {{"Amount", c.amount}, {"Top Note", c.top}, {"Bottom Note", c.bottom},
                                {"Use Range", c.useRange}});
        MMidiNote* played = note(0, 10, c.pitch);
        apply(&transposeNotes);
        EXPECT_EQ(played->getKey(), c.expected);
        // The node must be empty again before the next case, or the function would also transpose
        // the notes of earlier ones. The release drops the reference that removeEvent handed back.
        part->getNode()->removeEvent(played);
        played->release();
    }
}

// Type 0 adds value 1, type 1 scales by value 1 in percent, and type 2 limits to value 1 above and
// value 2 below. Results stay within 0 to 127, as 120 + 10 = 130 gives 127, and scaling drops the
// fraction, as 50 % of 99 is 49.5 and gives 49. An unknown type such as 7 leaves the velocity
// alone, even where the limits of type 2 would have raised 10 to 20.
TEST_F(MidiFunctionDialogs, VelocityTypesAddScaleAndLimit)
{
    struct Case {
        int32_t type, value1, value2, velocity, expected;
    } cases[] = {
        {0, 10, 0, 120, 127}, {0, -10, 0, 5, 0}, {0, 5, 0, 100, 105},
        {1, 150, 0, 100, 127}, {1, 150, 0, 40, 60}, {1, 50, 0, 99, 49},
        {2, 100, 20, 110, 100}, {2, 100, 20, 10, 20}, {2, 100, 20, 50, 50},
        {7, 100, 20, 10, 10},
    };
    for (const Case& c : cases) {
        // Names the type and the velocity in a failure, since the cases share the same expectation
        // line.
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " from " << c.velocity);
        set(kVelocitySection, {{"Type", c.type}, {"Value 1", c.value1}, {"Value 2", c.value2}});
        MMidiNote* played = note(0, 10, 60, c.velocity);
        apply(&changeVelocity);
        EXPECT_EQ(played->getValue(), c.expected);
        part->getNode()->removeEvent(played);
        played->release();
    }
}

TEST_F(MidiFunctionDialogs, VelocityDialogSetsRangesAndLabelsByType)
{
    // The same two values serve all types, so a change of type has to reset their ranges, enabled
    // states and labels together.
    auto* dialog = new PVelocitySetupDialog;
    dialog->getType()->changeValue(1);
    EXPECT_EQ(dialog->getValue1()->getMin(), 0);
    EXPECT_EQ(dialog->getValue1()->getMax(), 300);
    // A ratio needs one number, so the second value is disabled and its label emptied instead of
    // keeping the text of another type.
    EXPECT_FALSE(dialog->getValue2()->isEnabled());
    EXPECT_STREQ(dialog->getBox1()->getName().text(), "Ratio");
    EXPECT_STREQ(dialog->getBox1()->getUnit().text(), "%");
    EXPECT_STREQ(dialog->getBox2()->getName().text(), "");
    dialog->getType()->changeValue(2);
    EXPECT_TRUE(dialog->getValue2()->isEnabled());
    EXPECT_STREQ(dialog->getBox1()->getName().text(), "Upper");
    EXPECT_STREQ(dialog->getBox2()->getName().text(), "Lower");
    // Sets the upper limit to 80 first, so that the lower limit of 90 crosses it in the next step.
    dialog->getValue1()->changeValue(80);
    dialog->getValue2()->changeValue(90); // above the upper limit: the upper follows
    EXPECT_EQ(dialog->getValue1()->getValue(), 90);
    dialog->release();
}

// The dialog keeps at least one of the two criteria on. A combination has a meaning with both on,
// so its list is disabled as soon as one of them goes off.
TEST_F(MidiFunctionDialogs, DeleteNotesKeepsOneCriterionOnAndOffersTheCombinationOnlyWithBoth)
{
    auto* dialog = new PRemoveNotesSetupDialog;
    EXPECT_EQ(dialog->getMinTicks()->getValue(), 120);
    EXPECT_EQ(dialog->getMinVelocity()->getValue(), 20);
    EXPECT_TRUE(dialog->getCombination()->isEnabled());
    dialog->getUseVelocity()->changeValue(0);
    EXPECT_FALSE(dialog->getCombination()->isEnabled());
    EXPECT_FALSE(dialog->getMinVelocity()->isEnabled());
    // Velocity is already off here, so switching the length off as well would leave no criterion.
    // The dialog answers by switching the other one on again, not by refusing the change.
    dialog->getUseTicks()->changeValue(0); // both off: the velocity criterion comes back
    EXPECT_EQ(dialog->getUseVelocity()->getValue(), 1);
    // There is still a single criterion, now the velocity, so the combination stays disabled
    // although the criteria have swapped.
    EXPECT_FALSE(dialog->getCombination()->isEnabled());
    EXPECT_FALSE(dialog->getBarTicks()->isEnabled()) << "the bar goes with the length";
    dialog->release();
}

// A change notice to a settings dialog goes to its dependents, as any object's does: it is not
// taken for the change of one of the dialog's values, whose tags it may share.
TEST_F(MidiFunctionDialogs, AChangeNoticeReachesTheDialogsDependentsAndLeavesItsValues)
{
    // Records the hints in the order they arrive, so the test can tell that both notices came
    // through, once each and unchanged.
    struct Notices : CmObject {
        std::vector<int32_t> hints;
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    } notices;
    auto* dialog = new PRemoveNotesSetupDialog;
    dialog->addDependent(&notices);
    // Puts the dialog into a state that differs from its defaults, which makes an unwanted reset
    // of the values or enabled states visible afterwards.
    dialog->getUseVelocity()->changeValue(0);
    ASSERT_FALSE(dialog->getCombination()->isEnabled());
    // The call goes through the base type so that CmObject::changed is the function looked up. A
    // dialog method of the same name and signature could override it and swallow the notice, which
    // is why the dialog's own hook is called valueChanged.
    CmObject& object = *dialog; // as the dependency table and the framework call it
    // Both hints have a meaning inside the dialog as well: this one is the tag of the Use Ticks
    // value and 1 is the tag of the OK button.
    object.changed(PRemoveNotesSetupDialog::kUseTicksTag);
    object.changed(1);
    EXPECT_EQ(notices.hints, (std::vector<int32_t>{PRemoveNotesSetupDialog::kUseTicksTag, 1}));
    EXPECT_EQ(dialog->getUseVelocity()->getValue(), 0);
    EXPECT_FALSE(dialog->getCombination()->isEnabled());
    // The dependent lives on the stack and is taken off the list before the dialog goes, so
    // neither is left pointing to the other.
    dialog->removeDependent(&notices);
    dialog->release();
}

TEST_F(MidiFunctionDialogs, DeleteNotesBarShowsTheMinimumLengthAndSetsIt)
{
    // A stored minimum longer than the bar is kept; the bar shows it full.
    set(kRemoveNotesSection, {{"Minimum Ticks", 5000}});
    // Created after the section was changed, because the dialog takes over the stored values when
    // it is constructed.
    auto* dialog = new PRemoveNotesSetupDialog;
    ASSERT_NE(dialog->getBarRange(), nullptr);
    // The bar displays the very value object that getBarTicks returns, so changing that value is
    // the same as dragging the bar.
    EXPECT_EQ(dialog->getBarRange()->getValue(), dialog->getBarTicks());
    EXPECT_EQ(dialog->getBarRange()->getRangeTicks(), 1920);
    // The minimum and the bar are two separate values. The bar's ends at 1920, one bar, and
    // cutting it there must not write 1920 back over the stored 5000.
    EXPECT_EQ(dialog->getMinTicks()->getValue(), 5000);
    EXPECT_EQ(dialog->getBarTicks()->getValue(), 1920);
    struct Case {
        int32_t typed, bar;
    };
    // Typed into the box: the bar follows within its range (one bar).
    for (const Case& c : {Case{1, 1}, Case{480, 480}, Case{1919, 1919}, Case{1920, 1920}, Case{1921, 1920},
                          Case{10000, 1920}}) {
        // The cases go through both ends of the bar and one tick to either side of its upper end:
        // 1919 is shown as it is, while 1921 already shows as 1920.
        dialog->getMinTicks()->changeValue(c.typed);
        EXPECT_EQ(dialog->getBarTicks()->getValue(), c.bar) << c.typed;
    }
    // Set on the bar: the box takes it.
    dialog->getBarTicks()->changeValue(240);
    // The coupling works in both directions, and here the box moves from 10000 down to the 240 set
    // on the bar.
    EXPECT_EQ(dialog->getMinTicks()->getValue(), 240);
    dialog->release();
}

// A value equal to the minimum does not count as below it: length 119 goes and 120 stays, velocity
// 19 goes and 20 stays. Combination 0 needs both criteria to hold and 1 needs either, so a note of
// length 100 and velocity 30 stays with 0 and goes with 1. The unknown combination 2 removes
// nothing, and neither does a setting with both criteria off.
TEST_F(MidiFunctionDialogs, DeleteNotesTestsStrictlyAndCombinesAsSet)
{
    struct Case {
        int32_t useTicks, useVelocity, combination;
        double length;
        int32_t velocity;
        bool removed;
    } cases[] = {
        {1, 1, 0, 100, 30, false}, {1, 1, 1, 100, 30, true}, {1, 1, 0, 100, 10, true},
        {1, 1, 2, 100, 10, false}, {1, 0, 0, 119, 100, true}, {1, 0, 0, 120, 100, false},
        {0, 1, 0, 10, 19, true},   {0, 1, 0, 10, 20, false}, {0, 0, 1, 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useTicks << c.useVelocity << c.combination << " " << c.length << "/"
                                        << c.velocity);
        set(kRemoveNotesSection, {{"Minimum Ticks", 120}, {"Minimum Velocity", 20}, {"Use Ticks", c.useTicks},
                                  {"Use Velocity", c.useVelocity}, {"Combination", c.combination}});
        MMidiNote* played = note(0, c.length, 60, c.velocity);
        // An extra reference for the test, which keeps the pointer valid whether or not the
        // function removes the note.
        played->retain();
        apply(&deleteNotes);
        EXPECT_EQ(part->getNode()->getEventCount() == 0, c.removed);
        // A removed note belongs to its remove command; a kept one to the node.
        if (part->getNode()->getEventCount() > 0) {
            part->getNode()->removeEvent(played);
            played->release();
        }
        // Gives back the reference retained above, in both outcomes.
        played->release();
    }
}

// The O-note conversion through a drum map whose output notes are set per sound (a new
// map sends every pitch as itself).
class ONoteConversion : public MidiFunctionDialogs {
protected:
    // Makes the sound of a pitch send another output note. The entry is copied, changed and stored
    // again, so its other fields stay as they were. This overload hides the fixture's send for
    // action names within this class.
    void send(int32_t pitch, int32_t outputNote)
    {
        PDrumMapEntry entry = *map.getSoundForNote(pitch, PDrumMap::kModePitch);
        entry.onote = uint8_t(outputNote);
        map.setSound(pitch, entry);
    }
    bool convert()
    {
        MEditTransaction transaction(root);
        MidiFunctionScope scope(transaction, *partContext, *part, false, nullptr);
        // False means the user declined the question about shared output notes. The commit follows
        // in either case, and the tests check the keys to see that a declined conversion changed
        // nothing.
        const bool done = convertONotes(scope, map);
        transaction.commit("O-Note Conversion");
        return done;
    }
    // The percent signs in the name have to appear unchanged in the question that the conversion
    // asks.
    PDrumMap map{"Kit %s%n"};
};

TEST_F(ONoteConversion, OutputNotesGoBackToTheirSoundsPitch)
{
    // The two sounds swap their output notes. Each note must be converted once from its original
    // key: 38 becomes 36 because sound 36 sends 38, and a second lookup would turn it back into
    // 38.
    send(36, 38);
    send(38, 36);
    MMidiNote* a = note(0, 10, 38);
    MMidiNote* b = note(10, 10, 36);
    MMidiNote* c = note(20, 10, 60);
    EXPECT_TRUE(convert());
    EXPECT_EQ(a->getKey(), 36);
    EXPECT_EQ(b->getKey(), 38);
    EXPECT_EQ(c->getKey(), 60);
    EXPECT_TRUE(host.alerts().records().empty()) << "a unique assignment asks nothing";
}

TEST_F(ONoteConversion, ASharedOutputNoteAsksAndMapsToTheLowestSound)
{
    send(38, 36);
    send(40, 36); // 36 itself now sends 36 too: three sounds share it
    MMidiNote* played = note(0, 10, 36);
    // The answer is set up beforehand, since the alert appears and is answered inside convert.
    host.answerNextAlert("Cancel");
    EXPECT_FALSE(convert());
    EXPECT_EQ(played->getKey(), 36);
    ASSERT_EQ(host.alerts().records().size(), 1u);
    // The map's name is text in the question, never a format.
    EXPECT_NE(host.alerts().records()[0].request.message.find("\"Kit %s%n\""), std::string::npos);
    host.answerNextAlert("Yes");
    // Sound 36 now sends 50, which leaves 38 and 40 sharing output note 36. The lowest of them is
    // 38, so the note visibly moves; with 36 still among them it would have stayed at 36.
    send(36, 50);
    EXPECT_TRUE(convert());
    EXPECT_EQ(played->getKey(), 38);
}

TEST_F(ONoteConversion, OutputNotesBeyondTheMidiRangeAreSkipped)
{
    // The value 200 fits into the entry's uint8_t, so it reaches the conversion as it is and is
    // not cut on the way.
    send(36, 200); // no output note 200 to convert back
    send(37, 127); // shares 127 with the sound of 127
    MMidiNote* kick = note(0, 10, 36);
    MMidiNote* high = note(10, 10, 127);
    host.answerNextAlert("Yes");
    EXPECT_TRUE(convert());
    // Since sound 36 sends 200, no sound sends 36 any more, and a note without a matching sound
    // keeps its key.
    EXPECT_EQ(kick->getKey(), 36);
    // Sounds 37 and 127 both send 127, and the lower one wins.
    EXPECT_EQ(high->getKey(), 37);
}

// The project window's holder: its contexts are the tracks, its viewer holds the selection.
class ProjectHolder : public CmObject, public MEditContextHolder {
public:
    // The holder owns its viewer and releases it in the destructor; contexts added to the holder
    // are released by the fixture.
    ProjectHolder() : viewer(new GViewer(URect(0, 0, 100, 100), "Tracks")) {}
    ~ProjectHolder() override { viewer->release(); }
    GViewer* getView() const override { return viewer; }
    GViewer* viewer;
};

class DissolvePart : public MidiFunctionDialogs {
protected:
    // Accepts notes and controllers alike and sets the channel, which the note helper leaves at
    // its default. The node takes over the new event.
    MMidiEvent* place(MMidiEvent* event, double start, int32_t channel)
    {
        event->setStart(start);
        event->setChannel(channel);
        part->getNode()->addEvent(event);
        return event;
    }
    // With query set it asks whether the command is possible, 1 for yes and -1 for no, and shows
    // no dialog. Otherwise it performs the command, so keys for the dialog have to be supplied
    // first. The message goes to the track's operations, not to the part's.
    int32_t dissolve(ProjectHolder& holder, bool query = false)
    {
        auto* action = new GAction("MIDI", "Dissolve Part");
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = track->getOperations()->performAction(&holder, action, &message);
        action->release();
        return answer;
    }
    // Lists the tracks in the order of the root node, where the source track comes first and the
    // new ones follow.
    std::vector<MMidiTrackEvent*> tracks() const
    {
        std::vector<MMidiTrackEvent*> found;
        for (int32_t i = 0; i < rootNode->getEventCount(); ++i)
            if (auto* t = dynamic_cast<MMidiTrackEvent*>(rootNode->getEvent(i)))
                found.push_back(t);
        return found;
    }
    // Null unless the track holds exactly one event and that event is a MIDI part, so a surplus
    // part is noticed as well as a missing one.
    static MMidiPartEvent* partOf(MMidiTrackEvent* t)
    {
        return t->getNode()->getEventCount() == 1 ? dynamic_cast<MMidiPartEvent*>(t->getNode()->getEvent(0)) : nullptr;
    }
    // Describes events as "note 60/0", the first data byte and then the channel. A null part gives
    // an empty list, so a failed partOf shows up as a mismatch and not as a crash.
    static std::vector<std::string> contents(MMidiPartEvent* p)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; p && i < p->getNode()->getEventCount(); ++i) {
            auto* e = static_cast<MMidiEvent*>(p->getNode()->getEvent(i));
            out.push_back(std::string(e->isA("MMidiNote") ? "note " : "cc ") + std::to_string(e->getData1()) + "/" +
                          std::to_string(e->getChannel()));
        }
        return out;
    }
};

TEST_F(DissolvePart, ChannelsBecomeTracksOfTheirOwnAndTheSourceIsMuted)
{
    // A start other than 0 shows that the new parts take over the source's position; at 0 a
    // forgotten start would go unnoticed.
    part->setStart(480.0);
    place(new MMidiNote(60, 100), 0, 0);
    place(new MMidiNote(62, 100), 100, 9);
    place(new MMidiNote(64, 100), 200, 0);
    ProjectHolder holder;
    holder.addContext(trackContext);
    holder.viewer->getSelection()->add(part);
    EXPECT_EQ(dissolve(holder, true), 1);
    host.hold(400).key(ui::kKeyReturn); // "Separate Channels" comes chosen
    EXPECT_EQ(dissolve(holder), 1);
    std::vector<MMidiTrackEvent*> all = tracks();
    // The source track plus one for each of the channels 0 and 9.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], track);
    EXPECT_TRUE(part->isMuted());
    EXPECT_EQ(all[1]->getMidiChannel(), 0);
    EXPECT_EQ(all[2]->getMidiChannel(), 9);
    EXPECT_STREQ(all[1]->getName(), track->getName());
    ASSERT_NE(partOf(all[1]), nullptr);
    ASSERT_NE(partOf(all[2]), nullptr);
    EXPECT_DOUBLE_EQ(partOf(all[1])->getStart(), 480.0);
    EXPECT_DOUBLE_EQ(partOf(all[2])->getLength(), part->getLength());
    EXPECT_EQ(contents(partOf(all[1])), (std::vector<std::string>{"note 60/0", "note 64/0"}));
    EXPECT_EQ(contents(partOf(all[2])), (std::vector<std::string>{"note 62/9"}));
    // The source is muted, not emptied: the new parts hold copies and its three events stay.
    EXPECT_EQ(part->getNode()->getEventCount(), 3);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Dissolve Part");
    // A single undo takes back both the new tracks and the muting, so they have to belong to one
    // action.
    root->getActionProcessor()->undo();
    EXPECT_EQ(tracks().size(), 1u);
    EXPECT_FALSE(part->isMuted());
}

TEST_F(DissolvePart, PitchesBecomePartsThatEachKeepTheControllers)
{
    place(new MMidiNote(36, 100), 0, 0);
    place(new MMidiController(7, 90), 5, 0);
    place(new MMidiNote(38, 100), 10, 0);
    place(new MMidiNote(42, 100), 20, 0);
    place(new MMidiNote(36, 100), 30, 0);
    ProjectHolder holder;
    holder.addContext(trackContext);
    holder.viewer->getSelection()->add(part);
    // One channel: only "Separate Pitches" is possible, and comes chosen.
    host.hold(400).key(ui::kKeyReturn);
    EXPECT_EQ(dissolve(holder), 1);
    std::vector<MMidiTrackEvent*> all = tracks();
    // Three different pitches, 36, 38 and 42, give three tracks beside the source; the two notes
    // on 36 share one.
    ASSERT_EQ(all.size(), 4u);
    // In start order: the controller at 5 between the notes.
    EXPECT_EQ(contents(partOf(all[1])), (std::vector<std::string>{"note 36/0", "cc 7/0", "note 36/0"}));
    EXPECT_EQ(contents(partOf(all[2])), (std::vector<std::string>{"cc 7/0", "note 38/0"}));
    EXPECT_EQ(contents(partOf(all[3])), (std::vector<std::string>{"cc 7/0", "note 42/0"}));
}

TEST_F(DissolvePart, IsPossibleOnlyForOneSelectedPartWithSomethingToSplit)
{
    place(new MMidiNote(60, 100), 0, 0);
    place(new MMidiNote(60, 100), 10, 0);
    ProjectHolder holder;
    holder.addContext(trackContext);
    EXPECT_EQ(dissolve(holder, true), -1) << "nothing selected";
    holder.viewer->getSelection()->add(part);
    EXPECT_EQ(dissolve(holder, true), -1) << "one channel and one pitch";
    // No key was supplied for a dialog: with nothing to split, the command counts as handled
    // before it asks anything.
    EXPECT_EQ(dissolve(holder), 1) << "nothing to do";
    EXPECT_EQ(tracks().size(), 1u);
    auto* other = static_cast<MMidiPartEvent*>(part->copy(0));
    track->getNode()->addEvent(other);
    // Gives the first part a second pitch. From here on it can be split, so the refusal below is
    // due to the two selected parts alone.
    place(new MMidiNote(62, 100), 20, 0);
    holder.viewer->getSelection()->add(other);
    EXPECT_EQ(dissolve(holder, true), -1) << "two parts selected";
    holder.viewer->getSelection()->remove(other);
    EXPECT_EQ(dissolve(holder, true), 1);
    // Cancelled: nothing changes.
    host.hold(400).key(ui::kKeyEscape);
    EXPECT_EQ(dissolve(holder), -1);
    EXPECT_EQ(tracks().size(), 1u);
    EXPECT_FALSE(part->isMuted());
}

class MergeMidi : public DissolvePart {
protected:
    // Calls the interpreter directly, without the operations of a track or part. It answers 1 when
    // the merge was done and 0 when it was cancelled; a query for an impossible merge gives -1.
    int32_t merge(ProjectHolder& holder, bool query = false)
    {
        auto* action = new GAction("MIDI", "Merge Midi");
        MMidiActionInterpreter interpreter;
        const int32_t answer = interpreter.interpret(&holder, action, query);
        if (!query && answer == 1) {
            // After a merge the interpreter has given the action a description that differs from
            // the command's own name.
            EXPECT_STREQ(action->getDescription().text(), "Merge Midi in Loop");
        }
        action->release();
        return answer;
    }
    // Takes ticks for readability, while the transport is given its locators in seconds, so the
    // project's context converts them.
    void locators(double leftTicks, double rightTicks)
    {
        gTransport().setLocators(TTime(gSecondsDomain, context->ppqToSeconds(leftTicks)),
                                 TTime(gSecondsDomain, context->ppqToSeconds(rightTicks)));
    }
    // Starts are relative to the merged part, not to the project. A null part gives an empty list.
    std::vector<double> startsIn(MMidiPartEvent* merged)
    {
        std::vector<double> starts;
        for (int32_t i = 0; merged && i < merged->getNode()->getEventCount(); ++i)
            starts.push_back(merged->getNode()->getEvent(i)->getStart());
        return starts;
    }
    // Looks for the part by its node's name, because a selected track keeps its source part beside
    // the merged one.
    MMidiPartEvent* mergedOn(MMidiTrackEvent* t)
    {
        for (int32_t i = 0; i < t->getNode()->getEventCount(); ++i)
            if (auto* p = dynamic_cast<MMidiPartEvent*>(t->getNode()->getEvent(i));
                p && std::strcmp(p->getNode()->getName().text(), "Merged") == 0)
                return p;
        return nullptr;
    }
};

TEST_F(MergeMidi, TheLoopGoesIntoANewPartOnTheSelectedTrackOrANewOne)
{
    place(new MMidiNote(60, 100), 0, 0);
    place(new MMidiNote(62, 100), 960, 0);
    place(new MMidiNote(64, 100), 2000, 0);
    // The range leaves out the notes at 0 and 2000 and keeps the one at 960, which lies at 960 -
    // 480 = 480 within the merged part.
    locators(480, 1920);
    ProjectHolder holder;
    holder.addContext(trackContext);
    EXPECT_EQ(merge(holder, true), 1);
    // No track selected: a new MIDI track receives the part.
    host.hold(400).key(ui::kKeyReturn);
    EXPECT_EQ(merge(holder), 1);
    std::vector<MMidiTrackEvent*> all = tracks();
    ASSERT_EQ(all.size(), 2u);
    MMidiPartEvent* merged = mergedOn(all[1]);
    ASSERT_NE(merged, nullptr);
    // Compared with a tolerance, as the positions were converted from ticks to seconds and back.
    EXPECT_NEAR(merged->getStart(), 480.0, 1e-6);
    EXPECT_NEAR(merged->getLength(), 1440.0, 1e-6);
    EXPECT_EQ(merged->getZOrder(), 1000) << "in front of the parts it overlaps";
    ASSERT_EQ(startsIn(merged).size(), 1u) << "only the note inside the locators";
    EXPECT_NEAR(startsIn(merged)[0], 480.0, 1e-6);
    // Removes the new track as well, so the second half begins with the source track alone.
    root->getActionProcessor()->undo();
    EXPECT_EQ(tracks().size(), 1u);
    // With the track selected, the part goes there.
    track->setSelected(true);
    host.hold(400).key(ui::kKeyReturn);
    EXPECT_EQ(merge(holder), 1);
    EXPECT_EQ(tracks().size(), 1u);
    EXPECT_NE(mergedOn(track), nullptr);
}

TEST_F(MergeMidi, ReversedLocatorsOrNoMidiTrackOrACancelDoNothing)
{
    ProjectHolder holder;
    holder.addContext(trackContext);
    locators(3840, 1920);
    EXPECT_EQ(merge(holder, true), -1);
    // The locators are in order again, so the 0 below comes from the cancel and not from the
    // range.
    locators(0, 1920);
    host.hold(400).key(ui::kKeyEscape);
    const int32_t count = undoCount();
    // A cancelled merge answers 0, unlike Dissolve Part, which answers -1.
    EXPECT_EQ(merge(holder), 0);
    EXPECT_EQ(undoCount(), count);
    EXPECT_EQ(tracks().size(), 1u);
    // The argument selects the constructor that builds the dialog; the one without arguments makes
    // the empty object for the class factory.
    auto* dialog = new PMidiMergeOptionsDialog(true);
    // Every option is the user's to choose; inserts and sends start off.
    for (UValue* option : {dialog->getIncludeInserts(), dialog->getIncludeSends(), dialog->getEraseDestination()})
        EXPECT_TRUE(option->isEnabled());
    EXPECT_EQ(dialog->getIncludeInserts()->getValue(), 0);
    EXPECT_EQ(dialog->getIncludeSends()->getValue(), 0);
    dialog->release();
    // Other actions are not the interpreter's.
    auto* other = new GAction("MIDI", "Quantize");
    MMidiActionInterpreter interpreter;
    EXPECT_EQ(interpreter.interpret(&holder, other, true), 0);
    other->release();
}

} // namespace
} // namespace lumetra::testing
