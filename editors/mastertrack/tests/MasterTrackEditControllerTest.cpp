// The master track editor's unit: its values, the switch between the tempo track and the
// fixed tempo, the window it opens and recognises, and the undo history it filters.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editors/eventframework/MTimeEditController.h"
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/PTempoScale.h"
#include "ui/controls/UScrollView.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "ui/skin/UIViewElement.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MTempoCommand.h"
#include "framework/GFilteredActionProcessor.h"
#include "transport/TGTransport.h"
#include "transport/values/TTempoValue.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A unit of a class below the editor's own.
class DerivedMasterUnit : public PMasterTrackEditController {
    // The name declared here differs from the editor's own while the base stays the same. That
    // lets the tests below tell an exact class match from a derived one: a window on this unit is
    // not recognised, and its clone() gives null.
    LUMETRA_DECLARE_CLASS(DerivedMasterUnit, PMasterTrackEditController)
public:
    using PMasterTrackEditController::PMasterTrackEditController;
};

// The first view of the class in the subtree, depth first.
UView* findView(UView* view, const char* className)
{
    // A null view ends the search quietly, so a caller has to check only the result.
    if (!view)
        return nullptr;
    // The names are compared exactly, so a view of a derived class is passed over, unlike with
    // isA(). The view handed in is itself a candidate, before its children.
    if (std::strcmp(view->getClassName(), className) == 0)
        return view;
    std::vector<UView*> children;
    view->getChildren(children);
    // Each child's whole subtree is searched before its next sibling. The view found is not
    // retained for the caller, so it may be used only while its window lives.
    for (UView* child : children)
        if (UView* found = findView(child, className))
            return found;
    return nullptr;
}

// Gives each test a fresh root, a context on it and a unit on that context, with no parent editor
// and no window. The fixture holds one reference on each of the three and gives it up in TearDown;
// tests that open a window or make a second root clean those up themselves.
class MasterTrackEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The transport is shared by the whole process, so it is reset before the root is made;
        // otherwise a test could start from what an earlier one left there.
        TGTransport::resetForTesting();
        root = makeRoot("song");
        context = new MEditContext(root, root->getNode());
        unit = new PMasterTrackEditController(context);
    }
    void TearDown() override
    {
        // The unit goes before the context it works on, and the context before its root. The model
        // services are reset last, once the fixture's root has been dropped.
        unit->release();
        context->release();
        dropRoot(root);
        MModelServices::resetForTesting();
    }
    static MRoot* makeRoot(const char* name)
    {
        auto* node = new MListNode("root");
        auto* made = new MRoot(nullptr, name);
        made->setNode(node);
        // This gives up only the reference from new. The root holds the node since setNode, which
        // is why the node can still be used on the next line.
        node->release();
        node->setRoot(made);
        made->setLength(600.0);
        // As an open project's: node changes are announced through the updater.
        made->setFlag(MRoot::kUnattached, false);
        return made;
    }
    static void dropRoot(MRoot* dropped)
    {
        // The node points back at its root, so the link is cut before the release; a node that
        // outlived the root would otherwise point at a dead object.
        dropped->getNode()->setRoot(nullptr);
        dropped->release();
    }
    MTempoTrackEvent* tempoTrack() const { return root->getTempoTrack(); }
    // Delivers what the root's nodes announced.
    void deliver() const { root->getUpdater()->processUpdates(root, 1); }
    // Asks the unit whether it edits the given model and returns its answer, 1 for yes and 0 for
    // no. The message lives on the stack, so it is good for this one call only. A null model is a
    // permitted question.
    int32_t compare(CmObject* model)
    {
        FMessage message("ModelCompare");
        message.setObject("Model", model, 0);
        return offerMessage(unit, &message);
    }

    MRoot* root = nullptr;
    MEditContext* context = nullptr;
    PMasterTrackEditController* unit = nullptr;
};

TEST_F(MasterTrackEditorTest, EachNamedValueIsMadeOnceWithItsRangeAndState)
{
    // The same pointer on two calls shows that the value is kept and not made anew. The two kind
    // values offer the same choices but are separate objects, so setting one cannot set the other.
    EXPECT_EQ(unit->getValue("tempoKind"), unit->getValue("tempoKind"));
    EXPECT_NE(unit->getValue("tempoKind"), unit->getValue("newTempoKind"));
    for (const char* name : {"tempoKind", "newTempoKind"}) {
        auto* kinds = dynamic_cast<UStringListValue*>(unit->getValue(name));
        // The cast result is used at once below, so a wrong type has to end the test here and not
        // just be counted as a failure.
        ASSERT_NE(kinds, nullptr) << name;
        EXPECT_STREQ(kinds->getStringAt(0), "Jump");
        EXPECT_STREQ(kinds->getStringAt(1), "Ramp");
        EXPECT_EQ(kinds->countStrings(), 2);
    }
    auto* bpm = dynamic_cast<UIntValue*>(unit->getValue("mouseBPM"));
    ASSERT_NE(bpm, nullptr);
    EXPECT_EQ(bpm->getMin(), 1);
    EXPECT_EQ(bpm->getMax(), 300);
    auto* tempo = dynamic_cast<TTempoValue*>(unit->getValue("tempo"));
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->getPrecision(), 4);
    auto* bar = dynamic_cast<TSignatureValue*>(unit->getValue("selectedBar"));
    ASSERT_NE(bar, nullptr);
    // Nothing is selected yet, and this value is enabled only while exactly one signature is
    // selected.
    EXPECT_FALSE(bar->isEnabled());
    UValue* onOff = unit->getValue("masterOnOff");
    ASSERT_NE(onOff, nullptr);
    // The unit owns this value, and the tag marks it out among the values an owner may hear from.
    // The clone test further down checks that a copy's end leaves this owner in place.
    EXPECT_EQ(onOff->getOwner(), unit);
    EXPECT_EQ(onOff->getTag(), PMasterTrackEditController::kMasterOnOffTag);
    // The value is the inverse of the track's rehearsal flag: 1 means the flag is off, which is
    // how a new root's tempo track starts.
    EXPECT_EQ(onOff->getValue(), 1);
    // Names are matched with their case, so "Tempo" does not find "tempo". A null name gives null
    // as well.
    EXPECT_EQ(unit->getValue("Tempo"), nullptr);
    EXPECT_EQ(unit->getValue(nullptr), nullptr);
    // Without a parent editor the parent's values are not there.
    EXPECT_EQ(unit->getValue("snapOnOff"), nullptr);
    EXPECT_EQ(unit->getValue("autoScrollButton"), nullptr);
}

TEST_F(MasterTrackEditorTest, MasterOnOffStartsOffOnASwitchedOffTrack)
{
    // The flag is set before the value is first asked for, and no update is delivered, so the 0
    // has to be read from the track itself.
    tempoTrack()->setRehearsalMode(true);
    EXPECT_EQ(unit->getValue("masterOnOff")->getValue(), 0);
}

TEST_F(MasterTrackEditorTest, MasterOnOffAndTheSwitchedOffFlagFollowEachOther)
{
    UValue* onOff = unit->getValue("masterOnOff");
    // changeValue acts as an edit and writes through to the track, with the sense turned round: 0
    // sets the rehearsal flag and 1 clears it.
    onOff->changeValue(0);
    EXPECT_TRUE(tempoTrack()->getRehearsalMode());
    // The edit's own announcement now comes back to the unit. The value must still be 0
    // afterwards, so the round trip may not flip it.
    deliver();
    EXPECT_EQ(onOff->getValue(), 0);
    onOff->changeValue(1);
    EXPECT_FALSE(tempoTrack()->getRehearsalMode());
    deliver();

    // Switched off elsewhere: the change flag comes with it, and the value follows.
    tempoTrack()->setRehearsalMode(true);
    deliver();
    EXPECT_EQ(onOff->getValue(), 0);
    tempoTrack()->setRehearsalMode(false);
    deliver();
    EXPECT_EQ(onOff->getValue(), 1);

    // A tempo track change without the flag leaves the value alone.
    MDataNode* node = tempoTrack()->getNode();
    // setValue, unlike changeValue, leaves the track as it is. The value now says 0 while the
    // track is on, so the test can see whether an update brings the two together again.
    onOff->setValue(0);
    // With every change flag cleared, the direct update call below carries no word of a rehearsal
    // change, and the value stays at its wrong 0.
    node->clearChangeFlags(~0u);
    unit->update(node, 1);
    EXPECT_EQ(onOff->getValue(), 0);
    // The same update call, now with the flag set, makes the unit read the track again and the
    // value goes to 1.
    node->setChangeFlags(MTempoTrackEvent::kChangedRehearsal);
    unit->update(node, 1);
    EXPECT_EQ(onOff->getValue(), 1);
    // The flag was set by hand, so it is taken back before the node is used any further.
    node->clearChangeFlags(~0u);
}

TEST_F(MasterTrackEditorTest, ModelCompareAnswersForTheTwoMasterTracksOfItsRootOnly)
{
    // The second root has master tracks of its own. They are of the same kind as the unit's, so
    // only a check of which root they belong to can turn them down.
    MRoot* other = makeRoot("other");
    auto* track = new MTrackEvent();
    struct Case {
        const char* what;
        CmObject* model;
        int32_t answer;
    } cases[] = {
        {"tempo track", static_cast<MEvent*>(root->getTempoTrack()), 1},
        {"signature track", static_cast<MEvent*>(root->getSignatureTrack()), 1},
        {"another track", static_cast<MEvent*>(track), 0},
        {"another project's tempo track", static_cast<MEvent*>(other->getTempoTrack()), 0},
        {"no model", nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare(c.model), c.answer) << c.what;
    // Both master tracks carry the master mark the editor is for.
    EXPECT_TRUE(root->getTempoTrack()->getTrackFlags() & MTrackEvent::kMasterTrack);
    EXPECT_TRUE(root->getSignatureTrack()->getTrackFlags() & MTrackEvent::kMasterTrack);
    track->release();
    dropRoot(other);
}

TEST_F(MasterTrackEditorTest, TheUnitNamesItsWindowAndItsSizes)
{
    // The height comes first in this call and the width second: 295 high by 355 wide.
    int32_t height = 0, width = 0;
    EXPECT_TRUE(unit->getMinimumSize(height, width));
    EXPECT_EQ(height, 295);
    EXPECT_EQ(width, 355);
    // One string serves both calls. Each call has to replace its content, as appending would make
    // the second comparison fail.
    CmStr text;
    EXPECT_TRUE(unit->getTitle(text));
    EXPECT_STREQ(text.text(), "Tempo Track");
    EXPECT_TRUE(unit->getEditorIdentifier(text));
    EXPECT_STREQ(text.text(), "tempotrackeditor");
    // The tempo ruler fills this margin, so its width in the window test below is the same 25.
    EXPECT_EQ(unit->getLeftInset(), 25);
    EXPECT_TRUE(unit->hasOption(PEditUnitController::kAllowsBarsBeatsRuler));
    EXPECT_TRUE(unit->hasOption(PEditUnitController::kStandardLayout));
    // Without a skin description there is no tool bar.
    EXPECT_EQ(unit->createToolBar(URect(0, 0, 400, 40)), nullptr);
    // The display is made for the caller, who releases it. It shows the unit's own mouseBPM object
    // and not a copy, so a change of that value reaches it.
    UTextDisplay* status = unit->createStatusDisplay(URect(0, 0, 80, 16));
    EXPECT_EQ(status->getValue(), unit->getValue("mouseBPM"));
    EXPECT_TRUE(status->getStyle() & UTextDisplay::kFramed);
    status->release();
}

TEST_F(MasterTrackEditorTest, TheToolGroupOffersSelectEraseZoomAndDraw)
{
    // Stands in for an entry of a skin description. The name decides which view is made:
    // "toolGroup" gives the tools, while the name used at the end of the test gives null.
    UIViewElement element;
    element.setName("toolGroup");
    element.position = UPoint(10, 4);
    element.width = 120;
    element.height = 30;
    auto* group = dynamic_cast<GToolGroup*>(unit->createCustomView(&element, nullptr));
    ASSERT_NE(group, nullptr);
    // The count is asserted, not just expected, because the loop below dereferences a tool for
    // each of the four places.
    ASSERT_EQ(group->countToolButtons(), 4);
    const char* expected[] = {"GSelectTool", "PEraseTool", "PZoomTool", "GDrawTool"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(group->getTool(i)->getClassName(), expected[i]) << i;
    // A custom view belongs to whoever asked for it, so the test releases the group.
    group->release();

    UIViewElement other;
    other.setName("standardControls");
    EXPECT_EQ(unit->createCustomView(&other, nullptr), nullptr);
    EXPECT_EQ(unit->createCustomView(nullptr, nullptr), nullptr);
}

TEST_F(MasterTrackEditorTest, TheWindowRectangleShrinksOnlyPastItsLimits)
{
    // Left and top stay at 80. The width is the desktop's, less 200 once that is above 300, and
    // the height is the desktop's, less 300 once that is above 400. So 1024 x 768 gives 824 x 468,
    // ending at 904 and 548, while 301 x 401 gives 101 x 101, ending at 181.
    struct Case {
        URect desktop;
        URect expected;
    } cases[] = {
        {URect(0, 0, 1024, 768), URect(80, 80, 904, 548)},
        {URect(0, 0, 300, 400), URect(80, 80, 380, 480)},
        // One past each limit shrinks; the limit itself does not.
        {URect(0, 0, 301, 401), URect(80, 80, 181, 181)},
        {URect(0, 0, 299, 399), URect(80, 80, 379, 479)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(masterTrackEditorRect(c.desktop), c.expected)
            << c.desktop.right << " x " << c.desktop.bottom;
}

TEST_F(MasterTrackEditorTest, TheOpenedWindowIsRecognisedAndADerivedUnitsIsNot)
{
    UWindow* window = openMasterTrackEditor(root, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isMasterTrackEditorWindow(window));
    EXPECT_STREQ(window->getName().text(), "Tempo Track");
    EXPECT_TRUE(window->getStyle() & UWindow::kStyleGrowBox);
    // The desktop finds the window by either master track, and by no other track.
    auto* stranger = new MTrackEvent();
    // The casts go by way of MEvent, which fixes the base pointer that is sent and later compared.
    // The third model is a track that belongs to no root, so the window has to answer no for it.
    for (CmObject* model : {static_cast<CmObject*>(static_cast<MEvent*>(root->getTempoTrack())),
                            static_cast<CmObject*>(static_cast<MEvent*>(root->getSignatureTrack())),
                            static_cast<CmObject*>(static_cast<MEvent*>(stranger))}) {
        FMessage message("ModelCompare");
        message.setObject("Model", model, 0);
        EXPECT_EQ(window->handleMessage(&message), model != static_cast<MEvent*>(stranger));
    }
    stranger->release();
    // The window's owner is the editor that holds the unit. Neither is retained here, so both
    // pointers are used only until the window's release.
    auto* editor = dynamic_cast<MTimeEditController*>(window->getOwner());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->getState() & PTimeEditController::kNoInfoLine);
    // The parent's switches reach the skin through the unit.
    auto* own = static_cast<PMasterTrackEditController*>(editor->getActiveUnit());
    // These are the parent's own value objects, found by name through the unit. The fixture's unit
    // has no parent editor and gives null for the same two names.
    EXPECT_EQ(own->getValue("snapOnOff"), editor->getSnapValue());
    EXPECT_EQ(own->getValue("autoScrollButton"), editor->getAutoscrollValue());
    // The ruler fills the left margin from the frame's top, its scale below the signature
    // row, and scrolls by the shared value.
    auto* ruler = static_cast<PTempoScaleView*>(findView(window, "PTempoScaleView"));
    ASSERT_NE(ruler, nullptr);
    UView* frame = ruler->getParent();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isA("PTimeEditFrame"));
    // The rectangle is relative to the frame, so it starts at 0, 0. The ruler takes the full
    // height, and only its inner scroll view starts lower, at 20, the height of the signature row.
    EXPECT_EQ(ruler->getFrame(), URect(0, 0, 25, frame->getFrame().getHeight()));
    EXPECT_EQ(ruler->getScrollView()->getFrame().top, 20);
    auto* scroll = dynamic_cast<UFloatValue*>(ruler->getScrollView()->getVScrollValue());
    ASSERT_NE(scroll, nullptr);
    // The scroll view ranges the value over what its content can scroll.
    EXPECT_EQ(scroll->getFloatMin(), 0.0f);
    EXPECT_EQ(scroll->getFloatValue(), 0.0f);
    window->release();

    // Builds by hand an editor like the opened one but with the derived unit. The editor and then
    // the window hold their own references, so the test gives up its unit after addUnit and its
    // editor after createWindow, and at the end has only the window to release.
    auto* derivedEditor = new MTimeEditController();
    auto* derived = new DerivedMasterUnit(context);
    derivedEditor->addUnit(derived);
    derived->release();
    UWindow* other = derivedEditor->createWindow(URect(0, 0, 400, 300), 0);
    derivedEditor->release();
    ASSERT_NE(other, nullptr);
    // The derived unit inherits everything from the editor's unit, so recognition has to go by the
    // exact class. An isA() test would accept this window.
    EXPECT_FALSE(isMasterTrackEditorWindow(other));
    other->release();
    EXPECT_FALSE(isMasterTrackEditorWindow(nullptr));
}

TEST_F(MasterTrackEditorTest, TheWindowsHistoryHoldsOnlyTempoAndSignatureChanges)
{
    MDataNode* tempoNode = tempoTrack()->getNode();
    MDataNode* signatureNode = root->getSignatureTrack()->getNode();
    // A new root's tempo and signature tracks each start with one event, and these give the
    // commands below something real to change.
    auto* firstTempo = static_cast<MTempoEvent*>(tempoNode->getEvent(0));
    auto* firstSignature = static_cast<MTimeSignatureEvent*>(signatureNode->getEvent(0));
    ASSERT_NE(firstTempo, nullptr);
    ASSERT_NE(firstSignature, nullptr);
    auto* track = new MTrackEvent();
    // Makes an action that carries the command itself or, when nested, in a sub-action. The lambda
    // gives up its own reference to the command once it is attached, and the caller owns the
    // action returned.
    auto action = [](const char* name, MCommand* command, bool nested) {
        auto* made = new GAction("Edit", name);
        GAction* holder = made;
        if (nested) {
            holder = new GAction("Edit", "Command");
            made->addSubAction(holder);
        }
        if (command) {
            holder->addAttribute("Command", command, true);
            command->release();
        }
        return made;
    };
    // What passes is decided by the node the command works on, at either depth. An action without
    // a command touches nothing and fails. The order counts: the history part below uses entries 0
    // and 3 by index.
    struct Case {
        const char* what;
        GAction* action;
        bool passes;
    } cases[] = {
        {"tempo", action("Set Tempo", new MSetTempoCommand(firstTempo, tempoNode, 90.0f), false), true},
        {"nested tempo", action("Set Tempo", new MSetTempoCommand(firstTempo, tempoNode, 90.0f), true), true},
        {"signature", action("Modify Signature", new MTimeSignatureCommand(firstSignature, signatureNode, 3, 4), true),
         true},
        {"another node", action("Mute", new MMuteCommand(track, root->getNode(), true), false), false},
        {"no command", action("Nothing", nullptr, false), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(touchesMasterTracks(c.action, root), c.passes) << c.what;
        // Without a root there are no master tracks to compare with, so even the tempo actions
        // fail.
        EXPECT_FALSE(touchesMasterTracks(c.action, nullptr)) << c.what;
    }

    // The opened window's history is the root's, seen through that filter.
    UWindow* window = openMasterTrackEditor(root, nullptr);
    ASSERT_NE(window, nullptr);
    auto* editor = dynamic_cast<MTimeEditController*>(window->getOwner());
    ASSERT_NE(editor, nullptr);
    auto* filtered = dynamic_cast<GFilteredActionProcessor*>(editor->getActionProcessor());
    ASSERT_NE(filtered, nullptr);
    // The filter keeps no separate history: its base is the root's processor, so steps recorded
    // anywhere in the project reach it.
    EXPECT_EQ(filtered->getBase(), root->getActionProcessor());
    // Both actions are made reversible, so when the mute is missing from the filtered history it
    // is the filter that left it out.
    cases[0].action->setReversible(true);
    cases[3].action->setReversible(true);
    // Both go straight into the root's history, the mute last. The newest step there is thus the
    // mute, and the filtered view must look past it to the tempo change.
    root->getActionProcessor()->add(cases[0].action);
    root->getActionProcessor()->add(cases[3].action);
    EXPECT_EQ(filtered->countUndoActions(), 1);
    EXPECT_EQ(filtered->getUndoAction(), cases[0].action);
    for (const Case& c : cases)
        c.action->release();
    window->release();
    track->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(MasterTrackEditorTest, AClonesSharesTheSixValuesAndItsContextsAndReleasesThemOnce)
{
    // The order matters below: index 0 is the switch whose owner is checked, and index 5 is the
    // tempo value.
    const char* const names[] = {"masterOnOff", "mouseBPM", "tempoKind", "newTempoKind", "selectedBar", "tempo"};
    std::vector<UValue*> values;
    for (const char* name : names) {
        // Asking for each value before the clone makes sure it exists, so the copy has all six to
        // share.
        values.push_back(unit->getValue(name));
        ASSERT_NE(values.back(), nullptr) << name;
    }
    // The counts are taken after all six values exist and before the copy is made, so each later
    // difference is the copy's doing.
    std::vector<int32_t> counts;
    for (UValue* value : values)
        counts.push_back(value->getRetainCount());
    const int32_t contextCount = context->getRetainCount();

    auto* copy = dynamic_cast<PMasterTrackEditController*>(unit->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "PMasterTrackEditController");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getContext(0), context);
    // The copy works on the same context and holds one reference of its own to it, so either unit
    // can go first.
    EXPECT_EQ(context->getRetainCount(), contextCount + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(copy->getValue(names[i]), values[i]);
        EXPECT_EQ(values[i]->getRetainCount(), counts[i] + 1);
    }
    // After this release each count must be back at its start. A higher one would mean a reference
    // was kept, a lower one that it was dropped twice.
    copy->release();
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(values[i]->getRetainCount(), counts[i]);
    }
    EXPECT_EQ(context->getRetainCount(), contextCount);
    // The source still owns its switch and works on.
    EXPECT_EQ(values[0]->getOwner(), unit);
    EXPECT_EQ(unit->getValue("tempo"), values[5]);

    // A kind below the editor's unit has no clone of its own, so it makes none.
    auto* derived = new DerivedMasterUnit(context);
    // Null is better than a copy of the base class, which would lack whatever the derived class
    // adds.
    EXPECT_EQ(derived->clone(), nullptr);
    derived->release();
}

}} // namespace
} // namespace lumetra::testing
