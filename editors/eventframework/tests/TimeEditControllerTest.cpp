// The time edit controller and its edit units over a small project: the union of the
// units' contexts and the node attribute of plain events, titles and settings names, the
// named values, the filtered undo history, following the project tree, the messages, the
// "Solo" layout attribute, muting shown parts and the start-up preferences.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MLaneControlView.h"
#include "editors/eventframework/MLockValue.h"
#include "editors/eventframework/MTimeEditController.h"
#include "transport/values/TTimeValue.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeView.h"
#include "model/MModelServices.h"
#include "editors/eventframework/MTimeView.h"
#include "framework/GSelection.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/editors/GToolButton.h"
#include "framework/GActionProcessor.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "model/tests/ProjectFixture.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UToolBar.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowManager.h"
#include "persistence/files/tests/TempFolder.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::TestEvent;

// An event that, like every event other than parts and tracks, does not know its node.
class PlainEvent : public TestEvent {
public:
    using TestEvent::TestEvent;
    // The copy goes through the copy constructor, so whatever the base class copies comes along.
    // The first test relies on this to show that the node attribute is missing from a clone.
    CmObject* clone() const override { return new PlainEvent(*this); }
    // Returning null is what makes the controller leave a node attribute on this event. A part
    // event answers this question itself and gets no mark.
    MDataNode* getParentNode() const override { return nullptr; }
};

// A unit titled by the parts it shows.
class PartUnit : public MEditUnitController {
public:
    using MEditUnitController::MEditUnitController;
    // Builds the title from the unit's contexts. The text is emptied first because
    // appendContextNames adds to what is there. The result is false when no name was appended, so
    // a unit without contexts reports that it has no title.
    bool getTitle(CmStr& text) override
    {
        text.assign("");
        appendContextNames(text);
        return !text.isEmpty();
    }
    // The fixed name and version 3 differ from the controller's own answer, its class name with
    // version 0, so a test can tell which of the two replied.
    bool getSettingsName(CmStr& name, int32_t& version) override
    {
        name.assign("Key Editor");
        version = 3;
        return true;
    }
};

// Every case gets a root, a track and an editor without units. The two vectors hold one reference
// for each context and unit the helpers make, and TearDown gives them back. A case that releases
// one of them itself must also take it out of its vector, or it is released twice.
class TimeEditControllerTest : public test::ProjectFixture {
protected:
    // The contexts form a chain: the root context is the parent of the track context, which
    // becomes the parent of each part context. They are therefore made from the top down, after
    // the base fixture has created the project.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        rootContext = new MEditContext(root);
        track = addTrack("Piano");
        trackContext = new MEditContext(rootContext, track);
        editor = new MTimeEditController();
    }
    // Works from the users to the used. Units leave the editor before they are released, the
    // editor goes next, and the contexts follow from the parts up to the root. The project itself
    // goes last, since the contexts refer to its events.
    void TearDown() override
    {
        for (PartUnit* unit : units) {
            editor->removeUnit(unit);
            unit->release();
        }
        editor->release();
        for (MEditContext* context : parts)
            context->release();
        trackContext->release();
        rootContext->release();
        ProjectFixture::TearDown();
    }
    // Adds a part to the fixture's track and wraps it in a context. The returned pointer is
    // borrowed: the reference from new stays in the vector until TearDown, so callers must not
    // release it.
    MEditContext* partContext(const char* name, double start = 0.0)
    {
        MPartEvent* part = addPart(track, name, start, 4.0);
        auto* context = new MEditContext(trackContext, part);
        parts.push_back(context);
        return context;
    }
    // The unit already holds its contexts when it joins the editor, so addUnit is the step that
    // brings them into the editor's union. The first unit added becomes the active one, which the
    // title test depends on.
    PartUnit* unitFor(std::vector<MEditContext*> contexts)
    {
        CmLinkedList list;
        for (MEditContext* c : contexts)
            list.add(c);
        auto* unit = new PartUnit(list);
        units.push_back(unit);
        editor->addUnit(unit);
        return unit;
    }
    std::string title()
    {
        CmStr text;
        return editor->getTitle(text) ? std::string(text.text()) : std::string("<none>");
    }
    int32_t send(FMessage& message)
    {
        return offerMessage(editor, &message);
    }
    // Code 2001 asks whether the action is possible and 2000 performs it. The action is created
    // here and not released here, and it is attached with a last argument of 1. Messages that
    // carry objects still owned elsewhere pass 0 instead.
    int32_t sendAction(const char* category, const char* name, bool query)
    {
        FMessage message(query ? 2001 : 2000);
        auto* action = new GAction(category, name);
        message.setObject("Action", action, 1);
        return offerMessage(editor, &message);
    }

    MEditContext* rootContext = nullptr;
    MEditContext* trackContext = nullptr;
    MTrackEvent* track = nullptr;
    MTimeEditController* editor = nullptr;
    // Each entry is one reference, released in TearDown after the editor is gone.
    std::vector<MEditContext*> parts;
    // TearDown calls through every entry, so a null or an already released unit must not stay in
    // here.
    std::vector<PartUnit*> units;
};

TEST_F(TimeEditControllerTest, ContextsJoinAndLeaveWithTheirUnitsAndMarkPlainEvents)
{
    MEditContext* a = partContext("A");
    // Plain events first, then a part event (which knows its node): only the plain ones
    // before it are marked.
    MDataNode* node = a->getNode();
    auto* plain1 = new PlainEvent(0.0, 1.0);
    auto* plain2 = new PlainEvent(1.0, 1.0);
    auto* part = new MPartEvent;
    part->setStart(2.0);
    auto* after = new PlainEvent(3.0, 1.0);
    for (MEvent* event : std::vector<MEvent*>{plain1, plain2, part, after})
        ASSERT_TRUE(node->addEvent(event));
    // The editor has no root of its own. It answers with the root of its contexts, so without a
    // unit the answer is null.
    EXPECT_EQ(editor->getRoot(), nullptr);

    PartUnit* unit = unitFor({a});
    EXPECT_EQ(editor->countContexts(), 1);
    EXPECT_EQ(editor->getContext(0), a);
    EXPECT_EQ(editor->getRoot(), root);
    EXPECT_TRUE(editor->hasContextFor(a));
    EXPECT_FALSE(editor->hasContextFor(trackContext));
    EXPECT_EQ(unit->getRoot(), root);
    for (MEvent* event : {static_cast<MEvent*>(plain1), static_cast<MEvent*>(plain2)})
        EXPECT_EQ(event->getAttributes().getObject(MTimeEditController::kNodeAttribute), node);
    // The marking walk ends at the first event that knows its node. With starts 0, 1, 2 and 3 it
    // marks the events at 0 and 1, meets the part at 2 and never reaches this one at 3.
    EXPECT_EQ(after->getAttributes().getObject(MTimeEditController::kNodeAttribute), nullptr);

    // The mark is never stored nor cloned: a copy of the event keeps no node pointer.
    MEvent* copy = static_cast<MEvent*>(plain1->clone());
    EXPECT_EQ(copy->getAttributes().getObject(MTimeEditController::kNodeAttribute), nullptr);
    copy->release();

    // A context that is not in the union is refused with false and changes nothing, as the count
    // of 0 after removing the one unit confirms.
    EXPECT_FALSE(editor->removeContext(trackContext));
    editor->removeUnit(unit);
    EXPECT_EQ(editor->countContexts(), 0);
    EXPECT_EQ(editor->getRoot(), nullptr);
    // Taking the last context out also takes the marks off its events, so no event keeps a pointer
    // to a node that is no longer edited.
    EXPECT_EQ(plain1->getAttributes().getObject(MTimeEditController::kNodeAttribute), nullptr);
    // The unit kept its own context list while it was outside the editor, so adding it again
    // restores the union. It also leaves the unit attached, as TearDown expects.
    editor->addUnit(unit);
    EXPECT_EQ(editor->countContexts(), 1);
}

TEST_F(TimeEditControllerTest, ACloneSharesContextsAndTheTwoValuesAndMakesItsOwnPositions)
{
    MEditContext* a = partContext("A");
    MEditContext* b = partContext("B", 8.0);
    unitFor({a, b});
    UValue* focus = editor->getPlayFocusValue();
    UValue* solo = editor->getSoloValue();
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(solo, nullptr);
    // The counts are taken after both getters have run, because the solo value does not exist
    // until it is first asked for. From here on, a difference can only come from the copies.
    const int32_t focusCount = focus->getRetainCount();
    const int32_t soloCount = solo->getRetainCount();
    // The source's switches and position are set before cloning, so the checks below compare
    // values that were chosen here.
    editor->getSnapValue()->setValue(1);
    editor->getInsertPositionValue()->setTime(TTime(gSecondsDomain, 3.5));
    editor->getAutoscrollValue()->setValue(0);

    auto* copy = dynamic_cast<MTimeEditController*>(editor->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "MTimeEditController");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getContexts(), editor->getContexts());
    EXPECT_EQ(copy->getRoot(), editor->getRoot());
    EXPECT_EQ(copy->getPlayFocusValue(), focus);
    EXPECT_EQ(copy->getSoloValue(), solo);
    // The copy adds exactly one reference to each shared value, and its release further down takes
    // exactly that one away again.
    EXPECT_EQ(focus->getRetainCount(), focusCount + 1);
    EXPECT_EQ(solo->getRetainCount(), soloCount + 1);
    // A unit kind without a copy of its own stays with the original.
    EXPECT_EQ(copy->countUnits(), 0);
    // Positions and switches are values of the copy's own, holding the same.
    EXPECT_NE(copy->getSnapValue(), editor->getSnapValue());
    EXPECT_EQ(copy->getSnapValue()->getValue(), 1);
    EXPECT_EQ(copy->getAutoscrollValue()->getValue(), 0);
    EXPECT_NE(copy->getInsertPositionValue(), editor->getInsertPositionValue());
    EXPECT_DOUBLE_EQ(copy->getInsertPositionValue()->getTime().convertInto(gSecondsDomain), 3.5);
    // A value that reports to the wrong controller would move the source when the copy is used, so
    // the copy must own its position just as it owns its time scale.
    EXPECT_EQ(copy->getInsertPositionValue()->getOwner(), copy);
    EXPECT_NE(copy->getTimeScale(), editor->getTimeScale());
    EXPECT_EQ(copy->getTimeScale()->getController(), copy);
    // Shows the separation in practice: the copy's snap goes to 0 while the source's stays at 1.
    copy->getSnapValue()->setValue(0);
    EXPECT_EQ(editor->getSnapValue()->getValue(), 1);

    // Either end first: the source's values outlive neither badly.
    copy->release();
    EXPECT_EQ(focus->getRetainCount(), focusCount);
    EXPECT_EQ(solo->getRetainCount(), soloCount);
    // The values stay owned by the controller that made them. A copy that goes away must not clear
    // that owner.
    EXPECT_EQ(focus->getOwner(), editor);
    auto* second = static_cast<MTimeEditController*>(editor->clone());
    ASSERT_NE(second, nullptr);
    // An extra reference keeps the value valid for the checks whatever the two controllers do with
    // theirs.
    focus->retain();
    // The units are taken out by hand because the source editor is about to go before TearDown
    // runs.
    for (PartUnit* unit : units) {
        editor->removeUnit(unit);
        unit->release();
    }
    // The references were given back just above, so TearDown must find no entries here.
    units.clear();
    editor->release();
    // The surviving copy takes the fixture's place and is released by TearDown like any other
    // editor.
    editor = second;
    EXPECT_EQ(focus->getOwner(), nullptr) << "no owner that is gone";
    EXPECT_EQ(editor->getPlayFocusValue(), focus);
    // Changing the value now would call into the released controller if the owner pointer had been
    // left in place.
    focus->setValue(1);
    focus->release();
}

TEST_F(TimeEditControllerTest, TitlesNameTheActiveUnitAndItsParts)
{
    struct Case { int parts; const char* title; };
    // The first name stands alone and the others follow in brackets. Five names fit: with 5 parts
    // the bracket closes after P5. From the sixth part on, " ..." ends the text without a closing
    // bracket, so 6 and 7 parts give the same title.
    const Case cases[] = {
        {1, "P1"},
        {2, "P1 (P2)"},
        {3, "P1 (P2, P3)"},
        {5, "P1 (P2, P3, P4, P5)"},
        {6, "P1 (P2, P3, P4, P5 ..."},
        {7, "P1 (P2, P3, P4, P5 ..."},
    };
    for (const Case& c : cases) {
        std::vector<MEditContext*> contexts;
        for (int i = 1; i <= c.parts; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            contexts.push_back(partContext(("P" + std::to_string(i)).c_str(), i * 4.0));
#pragma GCC diagnostic pop
        // This unit lives on the stack and joins neither the editor nor the fixture's vector, so
        // appendContextNames is tested without the editor's title rules. Its contexts are borrowed
        // from the fixture and are taken out again before the unit goes out of scope.
        PartUnit unit(CmLinkedList{});
        for (MEditContext* context : contexts)
            unit.addContext(context);
        // A fresh text for each row, because the names are appended and would otherwise pile up.
        CmStr text;
        unit.appendContextNames(text);
        EXPECT_EQ(std::string(text.text()), c.title) << c.parts;
        for (MEditContext* context : contexts)
            unit.removeContext(context);
    }

    MEditContext* first = partContext("Verse");
    MEditContext* second = partContext("Chorus", 8.0);
    PartUnit* one = unitFor({first});
    EXPECT_EQ(title(), "Verse");
    CmStr name;
    int32_t version = 0;
    // With a single unit the editor passes on that unit's settings name and version unchanged.
    ASSERT_TRUE(editor->getSettingsName(name, version));
    EXPECT_EQ(std::string(name.text()), "Key Editor");
    EXPECT_EQ(version, 3);

    unitFor({second});
    // From two units on, the editor puts its own words before the title of the active unit. Adding
    // a second unit does not change which one is active.
    EXPECT_EQ(title(), "Multi Part Editor - Active: Verse");
    // Several units share no settings name, so the editor answers with its class name. The version
    // must be written too: the variable still holds 3 from the call above and has to come back as
    // 0.
    ASSERT_TRUE(editor->getSettingsName(name, version));
    EXPECT_EQ(std::string(name.text()), "MTimeEditController");
    EXPECT_EQ(version, 0);
    editor->activateUnit(units[1]);
    EXPECT_EQ(title(), "Multi Part Editor - Active: Chorus");
    (void)one;
}

TEST_F(TimeEditControllerTest, NamedValuesCarryTheirTags)
{
    UValue* focus = editor->getPlayFocusValue();
    UValue* solo = editor->getSoloValue();
    EXPECT_EQ(focus->getTag(), MTimeEditController::kPlayFocusTag);
    EXPECT_EQ(focus->getOwner(), editor);
    EXPECT_EQ(solo->getTag(), MTimeEditController::kSoloTag);
    EXPECT_EQ(solo->getValue(), 0);
    // Asking again gives the same object, so controls and clones that hold the value stay in step
    // with the controller.
    EXPECT_EQ(editor->getPlayFocusValue(), focus);
    // These names are the control names a skin uses. The tool bar test at the end builds buttons
    // with the same names and finds them bound to these values.
    EXPECT_EQ(editor->getValue("soloButton"), solo);
    EXPECT_EQ(editor->getValue("infoButton"), editor->getShowInfoValue());
    EXPECT_EQ(editor->getValue("autoScrollButton"), editor->getAutoscrollValue());
    EXPECT_EQ(editor->getValue("snapOnOff"), editor->getSnapValue());
    EXPECT_EQ(editor->getValue("snapModeMenu"), nullptr); // no snapper yet
    // A control without a name is a normal input for this lookup and gets no value.
    EXPECT_EQ(editor->getValue(nullptr), nullptr);
}

TEST_F(TimeEditControllerTest, TheFilteredHistoryKeepsTheActionsOfTheEditedParts)
{
    MEditContext* edited = partContext("Edited");
    MTrackEvent* other = addTrack("Bass");
    MPartEvent* elsewhere = addPart(other, "Elsewhere", 0.0, 4.0);
    unitFor({edited});

    // Builds an action that carries a mute command, either directly or one level down in a
    // sub-action. The command's own reference is released once the action has it as an attribute.
    // The caller owns the returned action.
    auto actionOn = [](MEvent* event, MDataNode* node, bool nested) {
        auto* action = new GAction("Edit", "Mute");
        GAction* holder = action;
        if (nested) {
            holder = new GAction("Edit", "Command");
            // In the nested form the outer action has no command of its own, so it passes the
            // filter only if the sub-actions are searched as well.
            action->addSubAction(holder);
        }
        auto* command = new MMuteCommand(event, node, true);
        holder->addAttribute("Command", command, true);
        command->release();
        return action;
    };
    // A command on the edited part's node, on the node of an event inside it, on the
    // track that holds it (not the edited node) and on another track.
    MPartEvent* inner = new MPartEvent;
    // The event takes its own reference to the node, so the creation reference is given up at
    // once. The pointer remains usable in the table because the event stays in the project.
    auto* innerNode = new MPartNode("Inner");
    inner->setNode(innerNode);
    innerNode->release();
    ASSERT_TRUE(edited->getNode()->addEvent(inner));
    struct Case { GAction* action; bool passes; };
    // The third row has no event at all, so the node alone must decide. The fourth has the edited
    // part as its event but the track's node as its node, and it fails: the node decides there
    // too. The last has no command to judge.
    const Case cases[] = {
        {actionOn(inner, edited->getNode(), false), true},
        {actionOn(inner, edited->getNode(), true), true},
        {actionOn(nullptr, innerNode, true), true},
        {actionOn(edited->getEvent(), track->getNode(), false), false},
        {actionOn(elsewhere, other->getNode(), false), false},
        {new GAction("Edit", "Nothing"), false},
    };
    for (const Case& c : cases) {
        // The pointer difference gives the row number in a failure report, for example 3 for the
        // command on the track's node.
        EXPECT_EQ(editor->touchesContexts(c.action), c.passes) << &c - cases;
        c.action->release();
    }
}

TEST_F(TimeEditControllerTest, ASplitReplacesItsContextAndADeletionClosesTheEditor)
{
    MEditContext* verse = partContext("Verse");
    MEditContext* chorus = partContext("Chorus", 8.0);
    PartUnit* unit = unitFor({verse, chorus});

    // Split: the verse gives way to two parts of the same class in the same track.
    auto* left = new MPartEvent;
    auto* right = new MPartEvent;
    // Both halves need a node of their own to be shown as parts. The event keeps the node, so the
    // local reference is dropped straight away.
    for (MPartEvent* half : {left, right}) {
        auto* node = new MPartNode(half == left ? "Verse L" : "Verse R");
        half->setNode(node);
        node->release();
    }
    // The constructor takes the event to remove and its first replacement. Further replacements
    // are added before the command is executed, which is how one part becomes two.
    auto* split = new MReplaceCommand(track->getNode(), verse->getEvent(), left);
    split->addNewEvent(right);
    split->executeNow();
    // A replaced event has lost its parent node. This is checked first because the contexts can
    // only be updated sensibly once the exchange has really happened.
    ASSERT_EQ(verse->getEvent()->getParentNode(), nullptr);
    EXPECT_TRUE(unit->updateContexts());
    // Two contexts, less the verse, plus the two halves make three. The chorus moves up to index
    // 0, and the new contexts are appended in the order in which the command received its events.
    ASSERT_EQ(editor->countContexts(), 3);
    EXPECT_EQ(editor->getContext(0), chorus);
    EXPECT_EQ(editor->getContext(1)->getEvent(), left);
    EXPECT_EQ(editor->getContext(2)->getEvent(), right);
    EXPECT_EQ(unit->getOwnContexts().getCount(), 3);
    split->release();
    // Drops the record of what was replaced, and the next line clears all change flags on the
    // track's node. Without both steps the next update could still find the split and would not
    // show the case where nothing has changed.
    MReplaceCommand::clearReplaced();
    track->getNode()->clearChangeFlags(~0u);

    // Nothing changed: nothing to do.
    EXPECT_FALSE(unit->updateContexts());

    // Every shown part deleted: the unit asks its window to close and keeps its contexts.
    std::vector<MReplaceCommand*> deletions;
    // A null replacement means deletion. The editor's contexts do not change until updateContexts
    // runs, so the loop's bound stays at 3 and each index still finds its event.
    for (int32_t i = 0; i < editor->countContexts(); ++i) {
        deletions.push_back(new MReplaceCommand(track->getNode(), editor->getContext(i)->getEvent(), nullptr));
        deletions.back()->executeNow();
    }
    // True here means that the change was dealt with, not that the contexts differ: the count is
    // still 3 afterwards.
    EXPECT_TRUE(unit->updateContexts());
    EXPECT_EQ(editor->countContexts(), 3);
    for (MReplaceCommand* deletion : deletions)
        deletion->release();
    MReplaceCommand::clearReplaced();
}

TEST_F(TimeEditControllerTest, LinkedEditorsFollowThePartSelectionOfAnotherView)
{
    MEditContext* a = partContext("A");
    MEditContext* b = partContext("B", 8.0);
    MEditContext* c = partContext("C", 16.0);
    PartUnit* unit = unitFor({a, b});
    MTimeView source(URect(0, 0, 200, 100), trackContext, nullptr);
    // The selection belongs to the other view. The unit reads it when followSelection is called,
    // so each step below changes the selection first and then calls.
    GSelection* selection = source.getSelection();
    ASSERT_NE(selection, nullptr);

    // Nothing of the class selected: the unit keeps what it shows.
    auto* plain = new PlainEvent(0.0, 1.0);
    selection->add(plain);
    // The class name filters the selection. A plain event is no part, so the filtered selection is
    // empty and the call reports false instead of leaving the unit without contexts.
    EXPECT_FALSE(unit->followSelection(&source, "MPartEvent", 0));
    EXPECT_EQ(unit->getOwnContexts().getCount(), 2);
    selection->removeAll();

    // B stays (its context kept), A goes, C comes.
    selection->add(b->getEvent());
    selection->add(c->getEvent());
    // The limit 0 stands for no limit, as C is new and is still taken in. Parts that are no longer
    // selected leave first, the kept ones hold their order, and new ones go to the end.
    EXPECT_TRUE(unit->followSelection(&source, "MPartEvent", 0));
    ASSERT_EQ(editor->countContexts(), 2);
    EXPECT_EQ(editor->getContext(0), b);
    EXPECT_EQ(editor->getContext(1)->getEvent(), c->getEvent());
    EXPECT_NE(editor->getContext(1), c); // a new context beside the source's
    // The new context hangs below the context of the source view, so the chain up to the root is
    // complete as it is for the contexts made by the fixture.
    EXPECT_EQ(editor->getContext(1)->getParent(), trackContext);
    EXPECT_EQ(title(), "B (C)");

    // A limit of one new part.
    selection->removeAll();
    selection->add(a->getEvent());
    selection->add(c->getEvent());
    selection->add(b->getEvent());
    // B and C are already shown and do not count against the limit, so A fits as the one new part.
    // The selection order A, C, B has no effect on the kept parts: the title lists B, C and then
    // A.
    EXPECT_TRUE(unit->followSelection(&source, "MPartEvent", 1));
    EXPECT_EQ(title(), "B (C, A)");
    // The selection is emptied before the last reference to the plain event held here is given up.
    selection->removeAll();
    plain->release();
}

TEST_F(TimeEditControllerTest, TheInfoLineIsASelectionInfoLineInTheDisplayFormat)
{
    PTimeScale* scale = editor->getTimeScale();
    scale->setDisplayFormat(3);
    // The time scale announces its changes with a delay. Flushing delivers them now, so that the
    // line is created in a settled state.
    FDependencies::getTable().flushDeferred(scale);
    UView* made = editor->createInfoView(URect(0, 0, 500, PTimeEditController::kInfoLineHeight));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isA("PSelectionInfoView"));
    auto* info = static_cast<PSelectionInfoView*>(made);
    EXPECT_EQ(info->getDomain().getId(), 3);
    ASSERT_NE(info->getContent(), nullptr);
    EXPECT_STREQ(info->getContent()->getName().text(), "No Object Selected");
    // The line follows later changes of the format because the controller knows it. Creating the
    // view does not by itself register it.
    editor->setInfoView(info);
    // A switch of the display format reaches the line.
    scale->setDisplayFormat(1);
    // Without this flush the line would still be in format 3 when it is checked.
    FDependencies::getTable().flushDeferred(scale);
    EXPECT_EQ(info->getDomain().getId(), 1);
    // The controller lets go of the line first, so that a later format change cannot reach a
    // released view.
    editor->setInfoView(nullptr);
    info->release();
}

TEST_F(TimeEditControllerTest, MessagesAnswerAsTheirRulesSay)
{
    MEditContext* a = partContext("A");
    MEditContext* b = partContext("B", 8.0);
    unitFor({a, b});

    // A single "Model" matches when any one context shows it, here the second of two.
    FMessage one("ModelCompare");
    one.setObject("Model", b->getEvent(), 0);
    EXPECT_EQ(send(one), 1);
    CmLinkedList both;
    both.add(a->getEvent());
    both.add(b->getEvent());
    FMessage all("ModelCompare");
    all.setObject("Models", &both, 0);
    EXPECT_EQ(send(all), 1);
    // The list now holds B alone. A "Models" list must name every shown part, so the answer is 0,
    // although B as a single "Model" gave 1.
    both.removeObject(a->getEvent());
    FMessage some("ModelCompare");
    some.setObject("Models", &both, 0);
    EXPECT_EQ(send(some), 0);

    EXPECT_EQ(sendAction("Edit", "Solo", true), 1);
    UValue* solo = editor->getSoloValue();
    // Each action flips the value: 0 to 1 here and back to 0 with the next one. It also shows that
    // the query before it changed nothing, since a flip at that point would make this one end at
    // 0.
    EXPECT_EQ(sendAction("Edit", "Solo", false), 1);
    EXPECT_EQ(solo->getValue(), 1);
    EXPECT_EQ(sendAction("Edit", "Solo", false), 1);
    EXPECT_EQ(solo->getValue(), 0);
    EXPECT_EQ(sendAction("Edit", "Open/Close Editor", true), 1);
    // A part editor without a window: nothing to close, still handled.
    EXPECT_EQ(sendAction("Edit", "Open/Close Editor", false), 1);

    // No selection: nothing to zoom to, for the query and for the action.
    EXPECT_EQ(sendAction("Zoom", "Zoom to Selection", true), -1);
    EXPECT_EQ(sendAction("Zoom", "Zoom to Selection", false), -1);

    // An action message without an "Action" object is answered with -1, the same answer as for an
    // action that cannot be carried out.
    FMessage bare(2000);
    EXPECT_EQ(send(bare), -1);

    UValue* focus = editor->getPlayFocusValue();
    FMessage take("TakePlayFocus");
    // The message takes effect but is answered with 0, so the sender cannot read success from the
    // result. The value is checked for that reason.
    EXPECT_EQ(send(take), 0);
    EXPECT_EQ(focus->getValue(), 1);
    FMessage loose("LoosePlayFocus");
    EXPECT_EQ(send(loose), 0);
    EXPECT_EQ(focus->getValue(), 0);
}

TEST_F(TimeEditControllerTest, SoloIsALayoutAttributeAndASetting)
{
    unitFor({partContext("A")});
    FAttributes attributes;
    // Saving before anyone has asked for the solo value must cope with its absence, and it writes
    // nothing.
    editor->saveAttributes(attributes);
    int32_t stored = 0;
    EXPECT_FALSE(attributes.getLong("Solo", stored)); // no value yet

    editor->getSoloValue()->setValue(1);
    FAttributes outside;
    editor->saveAttributes(outside);
    EXPECT_FALSE(outside.getLong("Solo", stored)); // not during a layout
    // The switch is static and applies to the whole program. It stays on for the three layout
    // steps and is turned off again below, so that later cases do not start inside a layout.
    UWindowManager::setLayoutInProgress(true);
    FAttributes layout;
    editor->saveAttributes(layout);
    EXPECT_TRUE(layout.getLong("Solo", stored));
    EXPECT_EQ(stored, 1);
    // Back to 0 first, so that the 1 found after loading can only have come from the attributes.
    editor->getSoloValue()->setValue(0);
    editor->loadAttributes(layout);
    EXPECT_EQ(editor->getSoloValue()->getValue(), 1);
    editor->getSoloValue()->setValue(0);
    FAttributes off;
    editor->saveAttributes(off);
    // A value of 0 leaves no entry, so a missing "Solo" in a stored layout cannot be told apart
    // from solo being off.
    EXPECT_FALSE(off.getLong("Solo", stored)); // only above 0
    UWindowManager::setLayoutInProgress(false);

    FDefaults section;
    editor->getSoloValue()->setValue(1);
    // The settings take another route than the layout: the key is "Solo Editor" and no layout
    // needs to be in progress. Setting the stored number to 0 while the value is 1 proves that
    // reading really overwrites it.
    editor->writeSettings(section);
    EXPECT_EQ(section.getInt("Solo Editor"), 1);
    section.setInt("Solo Editor", 0);
    editor->readSettings(section);
    EXPECT_EQ(editor->getSoloValue()->getValue(), 0);
}

TEST_F(TimeEditControllerTest, MutingShownPartsSkipsLockedTracksAndUnmutableParts)
{
    MEditContext* a = partContext("A");
    MEditContext* b = partContext("B", 8.0);
    MEditContext* c = partContext("C", 16.0);
    // The flag belongs to the part alone, so muting must skip C and still go on with the rest of
    // the unit.
    c->getEvent()->setFlag(MEvent::kNotMutable, true);
    PartUnit* unit = unitFor({a, b, c});
    editor->setPartsMuted(unit, true);
    EXPECT_TRUE(a->getEvent()->isMuted());
    EXPECT_TRUE(b->getEvent()->isMuted());
    EXPECT_FALSE(c->getEvent()->isMuted());
    // The lock sits on the track and not on the parts, so it holds back all parts in that track.
    // The unmute call below then leaves A muted.
    track->setFlag(MEvent::kPositionLocked, true);
    editor->setPartsMuted(unit, false);
    EXPECT_TRUE(a->getEvent()->isMuted());
    // The same call works once the lock is gone, which shows that the lock was the reason it had
    // no effect.
    track->setFlag(MEvent::kPositionLocked, false);
    editor->setPartsMuted(unit, false);
    EXPECT_FALSE(a->getEvent()->isMuted());
    EXPECT_FALSE(b->getEvent()->isMuted());
}

// A stopped transport in edit mode that notes where it was asked to go.
class EditModeTransport final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    // Locating moves the device's own position as well as noting it in seconds. Later calls
    // compare against that position, so this must stay different from the display call below.
    bool locate(const TTime& position) override
    {
        located.push_back(position.convertInto(gSecondsDomain));
        position_ = position;
        return true;
    }
    TTime getPositionTime() override { return position_; }
    // Display requests are noted and leave position_ alone. A drag therefore does not count as the
    // transport having arrived anywhere.
    void setDisplayedPosition(const TTime& position) override
    {
        shown.push_back(position.convertInto(gSecondsDomain));
    }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    bool isRunning() const override { return running; }
    bool isEditModeOn() const override { return editMode; }

    bool running = false;
    bool editMode = true;
    // Both lists keep the order of the calls, so a test can check the values as well as how often
    // each route was taken.
    std::vector<double> located, shown;
    TTime position_;
};

TEST_F(TimeEditControllerTest, ARangeChangeInEditModeMovesTheTransport)
{
    EditModeTransport device;
    // The device is a local object that a global service points to. The pointer is taken out at
    // the end of the case, before the object goes.
    MModelServices::instance().transportDevice = &device;
    PartUnit* unit = unitFor({partContext("P1")});
    auto* view = new PTimeView(URect(0, 0, 400, 100), "range");
    unit->addSubController(view);
    view->setController(unit);
    auto* tool = new PRangeSelectTool;
    unit->setTool(tool);
    // Setting the same tool again must not link the unit to the range a second time, as each extra
    // link would move the transport once more for every change.
    unit->setTool(tool);
    tool->release();
    // The tool has given the view a selection of kind 2. The cast on the next line depends on
    // that.
    ASSERT_EQ(view->getSelection()->getKind(), 2);
    auto* range = static_cast<PRangeSelection*>(view->getSelection());
    EXPECT_EQ(PRangeSelection::countLinks(range), 1) << "one link however often the tool is set";

    // While a drag runs (not notifying) the displayed position follows the moving edge;
    // taken over, the transport locates to the start.
    range->setNotifying(false);
    // The anchored end is the one that stays put. With the anchor at the start, the end is the
    // moving edge, so 2.0 to 5.0 shows 5.0.
    range->setFlag(PRangeSelection::kAnchorAtStart, true);
    range->setRange(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 5.0));
    EXPECT_EQ(device.shown, (std::vector<double>{5.0}));
    // Now the start counts as the moving edge. Setting the end to 6.0 changes the range, yet the
    // position shown is the start, 2.0.
    range->setFlag(PRangeSelection::kAnchorAtStart, false);
    range->setEnd(TTime(gSecondsDomain, 6.0));
    EXPECT_EQ(device.shown, (std::vector<double>{5.0, 2.0}));
    // Turning notification back on delivers the change that was held back, and this is what makes
    // the transport locate.
    range->setNotifying(true);
    EXPECT_EQ(device.located, (std::vector<double>{2.0}));
    // At the position already, a drag shows nothing more; a notifying change still locates.
    range->setNotifying(false);
    // The moving edge is still the start at 2.0, and the transport has been at 2.0 since the
    // locate above. The display call is left out, so the list stays at two entries.
    range->setEnd(TTime(gSecondsDomain, 7.0));
    EXPECT_EQ(device.shown.size(), 2u);
    range->setNotifying(true);
    EXPECT_EQ(device.located.size(), 2u);

    // Running, or outside edit mode, nothing moves.
    device.running = true;
    range->setStart(TTime(gSecondsDomain, 1.0));
    // The two conditions are tried one at a time: first running in edit mode, then stopped outside
    // it. Either one alone must keep the transport still.
    device.running = false;
    device.editMode = false;
    range->setStart(TTime(gSecondsDomain, 1.5));
    EXPECT_EQ(device.located.size(), 2u);

    unit->removeSubController(view);
    view->setController(nullptr);
    // An extra reference keeps the view alive through the unit's removal. The two releases at the
    // end match this one and the one from new.
    view->retain();
    PRangeSelection* kept = range;
    // The range must outlive the unit, because its links are counted after the unit has gone.
    kept->retain();
    // The loop variable is a reference to the pointer, so the entry itself can be set to null. The
    // erase afterwards removes it, as TearDown calls through every entry.
    for (PartUnit*& u : units)
        if (u == unit) {
            editor->removeUnit(unit);
            unit->release();
            u = nullptr;
        }
    std::erase(units, nullptr);
    EXPECT_EQ(PRangeSelection::countLinks(kept), 0) << "a unit that goes unlinks itself";
    kept->release();
    view->release();
    view->release();
    MModelServices::instance().transportDevice = nullptr;
}

class TimeEditStartupTest : public ::testing::Test {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    // The environment variable is set before the pool is reset, so that the settings used from
    // here on belong to the temporary folder. The preference manager comes last because the
    // preferences sit on top of the pool.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        FDefaultPool::resetForTesting();
        manager = GPreferenceManager::createInstance();
    }
    // The manager, the controller's static state and the pool all outlast a single case, so each
    // is reset here. The environment variable goes last, after everything that reads settings.
    void TearDown() override
    {
        manager->release();
        GPreferenceManager::resetForTesting();
        MTimeEditController::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    GPreferenceManager* manager = nullptr;
};

TEST_F(TimeEditStartupTest, FilesTheEditingPreferencesAndTheOverlapSwitch)
{
    // Everything below depends on this call, since it files the preferences with the manager made
    // in SetUp.
    ASSERT_TRUE(MTimeEditController::startup());
    EXPECT_NE(FDefaultPool::getSection("MTimeEditController", 0, false), nullptr);
    EXPECT_EQ(MTimeEditController::getStandardLock(), MLockValue::kAll);
    struct Case { const char* name; const char* key; };
    // The name is the place in the preference tree and the key is the entry in the settings. They
    // are the same for the first two and differ for the lock, which is stored as "Standard Lock".
    const Case cases[] = {
        {"Delete Overlaps", "Delete Overlaps"},
        {"Link Editors", "Link Editors"},
        {"Lock Event Attributes", "Standard Lock"},
    };
    for (const Case& c : cases) {
        // A path runs from group to name and ends with a null pointer, which marks its length.
        const char* path[] = {"Editing", c.name, nullptr};
        GPreference* preference = manager->getPreference(path);
        ASSERT_NE(preference, nullptr) << c.name;
        EXPECT_STREQ(preference->getSection().text(), "PEventEdit");
        EXPECT_STREQ(preference->getKey().text(), c.key);
        EXPECT_STREQ(preference->getDescription().text(), "General");
    }
    const char* lockPath[] = {"Editing", "Lock Event Attributes", nullptr};
    UValue* lock = static_cast<GPreferenceValue*>(manager->getPreference(lockPath))->getValue();
    // The lock is kept in a value class of its own rather than a plain switch, and it starts at
    // the same setting that getStandardLock reports.
    ASSERT_TRUE(lock->isA("MLockValue"));
    EXPECT_EQ(lock->getValue(), MLockValue::kAll);

    // The model's overlap switch reads the preference's flag.
    EXPECT_FALSE(MEventOperations::getDefault().deletesOverlaps());
    const char* overlapsPath[] = {"Editing", "Delete Overlaps", nullptr};
    auto* overlaps = static_cast<GPrefBoolValue*>(manager->getPreference(overlapsPath));
    // The number is written into the section behind the preference's back. The preference does not
    // notice until load() reads it, and then the controller and the model both see the new flag.
    FDefaultPool::getSection("PEventEdit", 0, false)->setInt("Delete Overlaps", 1);
    overlaps->load();
    EXPECT_TRUE(MTimeEditController::isDeleteOverlaps());
    EXPECT_TRUE(MEventOperations::getDefault().deletesOverlaps());
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class LaneControlTest : public TimeEditControllerTest {
protected:
    // Lane headers take fonts and spacing from the current scheme, so one must be in place before
    // anything is built. The same scheme fills all three slots, and the local reference is then
    // dropped.
    void SetUp() override
    {
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        TimeEditControllerTest::SetUp();
    }
    // The scheme goes after the editor and its units, in the reverse order of SetUp.
    void TearDown() override
    {
        TimeEditControllerTest::TearDown();
        UScheme::resetSchemes();
    }
};

// All pointers are borrowed from the view that was searched and are valid as long as that view
// lives.
struct LaneParts {
    ULabel* label = nullptr;
    std::vector<USwitch*> switches;
};

// Looks at the direct children only and sorts them by class. The switches keep their child order,
// which the tests use: index 0 is solo and index 1 is mute. If no label is found, the pointer
// stays null.
LaneParts partsOf(UView* view)
{
    LaneParts parts;
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children) {
        if (child->isA("ULabel"))
            parts.label = static_cast<ULabel*>(child);
        else if (child->isA("USwitch"))
            parts.switches.push_back(static_cast<USwitch*>(child));
    }
    return parts;
}

TEST_F(LaneControlTest, ShowsThePartAndMutesItsUnitsPartsAtOnce)
{
    MEditContext* a = partContext("A rather long part name");
    MEditContext* b = partContext("B", 8.0);
    // The part is muted before the header exists, so the mute value of 1 below shows that the
    // header reads the part's state when it is created.
    a->getEvent()->setMuted(true);
    PartUnit* unit = unitFor({a, b});
    GActionProcessor* history = root->getActionProcessor();
    // The project may have no action processor, in which case both counts are taken as 0 and the
    // comparison still holds.
    const int32_t undoBefore = history ? history->countUndoActions() : 0;

    UView* header = unit->createLaneHeader(URect(0, 0, 200, PLaneControlView::kHeight));
    ASSERT_TRUE(header->isA("MLaneControlView"));
    auto* lane = static_cast<MLaneControlView*>(header);
    EXPECT_EQ(lane->getMuteValue()->getTag(), MLaneControlView::kMuteTag);
    EXPECT_EQ(lane->getSoloValue()->getTag(), MLaneControlView::kSoloTag);
    EXPECT_EQ(lane->getMuteValue()->getValue(), 1);
    EXPECT_EQ(lane->getSoloValue()->getValue(), 0);

    const LaneParts parts = partsOf(lane);
    ASSERT_NE(parts.label, nullptr);
    EXPECT_STREQ(parts.label->getName().text(), "A rather long part name");
    const URect label = parts.label->getFrame();
    EXPECT_EQ(label.left, MLaneControlView::kLabelLeft);
    // The label is as wide as its text plus 2, whatever the width of the header, so a long name is
    // not cut to a fixed size.
    EXPECT_EQ(label.getWidth(), measureTextWidth(parts.label->getFont(), "A rather long part name") + 2);
    EXPECT_EQ(label.top, (PLaneControlView::kHeight - label.getHeight()) / 2);
    const int32_t m = UScheme::getCurrentScheme()->getMetric(0);
    ASSERT_EQ(parts.switches.size(), 2u);
    // Each switch is 29 wide and 16 high, with the gap m before it. With m = 8, for example, solo
    // runs from 8 to 37 and mute from 45 to 74.
    EXPECT_EQ(parts.switches[0]->getFrame(), URect(m, 4, m + 29, 20));
    EXPECT_EQ(parts.switches[0]->getValue(), lane->getSoloValue());
    EXPECT_EQ(parts.switches[1]->getFrame(), URect(2 * m + 29, 4, 2 * m + 58, 20));
    EXPECT_EQ(parts.switches[1]->getValue(), lane->getMuteValue());

    lane->getMuteValue()->changeValue(0);
    EXPECT_FALSE(a->getEvent()->isMuted());
    lane->getMuteValue()->changeValue(1);
    EXPECT_TRUE(a->getEvent()->isMuted());
    // B was not muted at the start and has no header of its own, yet one switch mutes every part
    // of the unit.
    EXPECT_TRUE(b->getEvent()->isMuted());
    lane->getSoloValue()->changeValue(1); // only read
    // The parts are muted directly and not through a command, so neither mute nor solo leaves a
    // step to undo.
    EXPECT_EQ(history ? history->countUndoActions() : 0, undoBefore);
    header->release();
}

TEST_F(LaneControlTest, AClonesSharesMuteAndSoloAndTheSourceKeepsThem)
{
    MEditContext* a = partContext("A");
    PartUnit* unit = unitFor({a});
    UView* header = unit->createLaneHeader(URect(0, 0, 200, PLaneControlView::kHeight));
    ASSERT_TRUE(header->isA("MLaneControlView"));
    auto* lane = static_cast<MLaneControlView*>(header);
    UValue* mute = lane->getMuteValue();
    UValue* solo = lane->getSoloValue();
    // The counts are taken once the header holds its values, so the copy accounts for the whole
    // difference that follows.
    const int32_t muteCount = mute->getRetainCount(), soloCount = solo->getRetainCount();

    auto* copy = dynamic_cast<MLaneControlView*>(lane->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getMuteValue(), mute);
    EXPECT_EQ(copy->getSoloValue(), solo);
    EXPECT_EQ(copy->getFrame(), lane->getFrame());
    EXPECT_EQ(mute->getRetainCount(), muteCount + 1);
    EXPECT_EQ(solo->getRetainCount(), soloCount + 1);
    copy->release();
    EXPECT_EQ(mute->getRetainCount(), muteCount);
    EXPECT_EQ(solo->getRetainCount(), soloCount);
    // The source is still the values' owner: its mute still reaches the part.
    EXPECT_EQ(mute->getOwner(), lane);
    // Works through the source after the copy has gone. If the copy had taken over the values or
    // cleared their owner, this change would no longer reach the part.
    mute->changeValue(1);
    EXPECT_TRUE(a->getEvent()->isMuted());
    header->release();
}

TEST_F(LaneControlTest, OutsideAnEventEditorTheLaneIsNamelessAndItsMuteDoesNothing)
{
    MEditContext* a = partContext("Loose");
    // This unit is never added to the editor, so the lane finds no controller that could name the
    // part or mute it. The header must still be created and take a change without effect.
    PartUnit loose(a);
    UView* header = loose.createLaneHeader(URect(0, 0, 200, PLaneControlView::kHeight));
    auto* lane = static_cast<MLaneControlView*>(header);
    EXPECT_TRUE(partsOf(lane).label->getName().isEmpty());
    lane->getMuteValue()->changeValue(1);
    EXPECT_FALSE(a->getEvent()->isMuted());
    // The header is released while the unit is still alive, as the unit goes out of scope right
    // after.
    header->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(TimeEditToolBar, ThreeRowsAfterTheStandardControls)
{
    const int32_t s = 8;
    auto* skin = new UView(URect(0, 0, 200, 30), nullptr);
    auto add = [&](UView* view) {
        skin->addChild(view);
        return view;
    };
    // Controls before the tool group keep their place. The arrangement begins behind the group.
    UView* before = add(new UView(URect(2, 2, 12, 22), nullptr));
    UView* tools = add(new GToolGroup(20));
    // The group's right edge, 120, is where the running edge starts.
    tools->setFrame(URect(20, 2, 120, 28), false);
    // The left edges given to the controls are ignored, while their widths, tops and bottoms are
    // kept. With s = 8: 120 + 24 = 144 for this one, which ends at 174 and moves the edge to 198.
    // The next one starts at 198 + 24 = 222.
    UView* first = add(new UView(URect(0, 4, 30, 24), nullptr));
    UView* second = add(new UView(URect(0, 4, 40, 24), nullptr));
    UView* standard = add(new UView(URect(0, 0, 50, 30), nullptr));
    // The arrangement recognises the end of the standard controls by this name. Whatever follows
    // counts as extra.
    standard->setName("standardControls");
    UView* extra1 = add(new UView(URect(3, 5, 23, 25), nullptr));
    UView* extra2 = add(new UView(URect(7, 5, 37, 25), nullptr));
    UView* extra3 = add(new UView(URect(0, 5, 60, 25), nullptr));

    const int32_t bottom = MTimeEditController::arrangeToolBar(skin, s);
    EXPECT_EQ(before->getFrame(), URect(2, 2, 12, 22));
    EXPECT_EQ(tools->getFrame(), URect(20, 2, 120, 28));
    // The main row: each control 3·s past the running edge, which itself moves 3·s past
    // each control's right edge.
    EXPECT_EQ(first->getFrame(), URect(144, 4, 174, 24));
    EXPECT_EQ(second->getFrame(), URect(222, 4, 262, 24));
    EXPECT_EQ(standard->getFrame(), URect(310, 0, 360, 30));
    // The first extra control follows in the same row, the next two start rows 2 and 3.
    EXPECT_EQ(extra1->getFrame(), URect(384, 5, 404, 25));
    EXPECT_EQ(extra2->getFrame(), URect(0, 5 + 38, 30, 25 + 38));
    EXPECT_EQ(extra3->getFrame(), URect(0, 5 + 76, 60, 25 + 76));
    // The width ends at the right edge of the first extra control, 404. A row is the bar's old
    // height plus s, 30 + 8 = 38, and three of them give the height of 114 that is also returned.
    EXPECT_EQ(skin->getFrame(), URect(0, 0, 404, 3 * 38));
    EXPECT_EQ(bottom, 3 * 38);
    skin->release();

    // Without controls after "standardControls" the bar keeps one row.
    auto* plain = new UView(URect(0, 0, 100, 30), nullptr);
    auto* group = new GToolGroup(0);
    group->setFrame(URect(0, 0, 40, 30), false);
    plain->addChild(group);
    // The result 0 means that nothing was added and the bar's frame was left as it was, so it must
    // not be read as a height.
    EXPECT_EQ(MTimeEditController::arrangeToolBar(plain, s), 0);
    EXPECT_EQ(plain->getFrame(), URect(0, 0, 100, 30));
    plain->release();
}

// A unit that hands the tool group its tools and notes the group it was given.
class ToolUnit : public PartUnit {
public:
    using PartUnit::PartUnit;
    // Notes the pointer without taking a reference, so it is valid only while the tool bar that
    // contains the group exists.
    void addTools(GToolGroup* group) override { given = group; }
    GToolGroup* given = nullptr;
};

class TimeEditSkinToolBar : public TimeEditControllerTest {
protected:
    void TearDown() override
    {
        // Templates added to the wizard outlive the case. They are dropped so that the next case
        // again starts without a "MultiEditToolbar".
        UIWizard::resetForTests();
        TimeEditControllerTest::TearDown();
    }
};

TEST_F(TimeEditSkinToolBar, TheSkinsMultiEditToolbarIsBuiltArrangedAndBound)
{
    MEditContext* a = partContext("A");
    auto* unit = new ToolUnit(a);
    // The unit is entered by hand because unitFor creates plain part units. From here on TearDown
    // treats it like the others.
    units.push_back(unit);
    editor->addUnit(unit);

    // Without the skin's view the bar is empty.
    UView* empty = editor->createToolBar(URect(0, 0, 500, 300));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isA("UToolBar"));
    EXPECT_STREQ(empty->getName().text(), "Tools");
    EXPECT_EQ(empty->getChildCount(), 0);
    EXPECT_EQ(empty->getFrame(), URect());
    empty->release();

    // The sizes are left, top, width and height, so the group's 20,2,100,26 becomes a frame from
    // 20 to 120. Four buttons carry names the controller knows, while "unknown" has no value and
    // takes part in the arrangement alone.
    UIWizard::instance().addDescriptionText(
        "<skin><templates><template name='MultiEditToolbar' size='0,0,200,30'>"
        "<view name='toolGroup' size='20,2,100,26'/>"
        "<button name='infoButton' title='i' size='0,4,30,20'/>"
        "<button name='soloButton' title='s' size='0,4,40,20'/>"
        "<view name='standardControls' size='0,0,50,30'/>"
        "<button name='snapOnOff' title='a' size='3,5,20,20'/>"
        "<button name='autoScrollButton' title='b' size='7,5,30,20'/>"
        "<button name='unknown' title='c' size='0,5,60,20'/>"
        "</template></templates></skin>");
    const int32_t s = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(0) : 8;
    UView* bar = editor->createToolBar(URect(0, 0, 500, 300));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getChildCount(), 1);
    std::vector<UView*> top;
    bar->getChildren(top);
    std::vector<UView*> children;
    top[0]->getChildren(children);
    ASSERT_EQ(children.size(), 7u);
    // The plain view named "toolGroup" has been exchanged for a real tool group in the same place
    // and order, and the unit was handed that very group.
    ASSERT_TRUE(children[0]->isA("GToolGroup"));
    EXPECT_EQ(unit->given, children[0]);
    EXPECT_EQ(children[0]->getFrame(), URect(20, 2, 120, 28));
    EXPECT_STREQ(children[3]->getName().text(), "standardControls");
    EXPECT_EQ(children[3]->getChildCount(), 0);
    // The main row: each control 3·s past the running edge, which moves 3·s past each
    // control's right edge; then the first extra control beside it and one row each for
    // the others, rows of s + 30.
    const int32_t row = s + 30;
    // (The builder may widen a button to its title; only the arrangement is checked.)
    int32_t x = 120;
    // Runs over the info button, the solo button and the standard controls. The next edge is taken
    // from each control's actual right side, so a widened button moves all those behind it.
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(children[size_t(i)]->getFrame().left, x + 3 * s) << i;
        x = children[size_t(i)]->getFrame().right + 3 * s;
    }
    // Reports the index of the control in a failure, as the same two checks serve all three extra
    // controls.
    auto placed = [&](size_t i, int32_t left, int32_t top) {
        const URect& f = children[i]->getFrame();
        EXPECT_EQ(f.left, left) << i;
        EXPECT_EQ(f.top, top) << i;
    };
    placed(4, x, 5);
    placed(5, 0, 5 + row);
    placed(6, 0, 5 + 2 * row);
    // Only the first extra control decides the width, although the lower rows may hold wide
    // buttons as well.
    EXPECT_EQ(top[0]->getFrame(), URect(0, 0, children[4]->getFrame().right, 3 * row));
    EXPECT_EQ(bar->getFrame().bottom, 3 * row);
    // The controls bind to the controller's named values.
    EXPECT_EQ(static_cast<UControl*>(children[1])->getValue(), editor->getShowInfoValue());
    // The controls are found by name through getValue, so a click in the bar and a change made
    // elsewhere act on the same value.
    EXPECT_EQ(static_cast<UControl*>(children[2])->getValue(), editor->getSoloValue());
    EXPECT_EQ(static_cast<UControl*>(children[4])->getValue(), editor->getSnapValue());
    EXPECT_EQ(static_cast<UControl*>(children[5])->getValue(), editor->getAutoscrollValue());
    bar->release();
}

}} // namespace
} // namespace lumetra
