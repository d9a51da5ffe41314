// The event editors' window factory in a window layout: which windows are its own, the
// "ContextList" records it stores, reopening an editor from them (a deleted part skipped),
// and stored numbers it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MTimeView.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "editors/eventframework/MWindowFactory.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "model/MContext.h"
#include "model/MPartEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/commands/MReplaceCommand.h"
#include "model/tests/TestEvents.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Builds a small song model and drives the key editor's windows through it. The fixture makes a
// root with one track and registers a constructor that turns part contexts into KeyUnit editors,
// and the factory under test is given that same constructor. Tests open an editor through the
// registry or from a selection, save or hand-write its records, restore from them and compare the
// part names read back from the window. Windows taken into the fixture's list carry one reference,
// which either closeWindow or the destructor gives back. A window still open changes what a
// restore does, so tests close one before they expect a new one.
constexpr const char* kFactoryId = "Key Editor";

// Stands in for the key editor's unit. Its settings name is a static, so a test can have a window
// opened under another key without a second class.
class KeyUnit : public MEditUnitController {
public:
    using MEditUnitController::MEditUnitController;
    // Titled by the parts it shows.
    bool getTitle(CmStr& text) override
    {
        // Cleared first, so that the emptiness check below answers for the context names alone.
        text.assign("");
        appendContextNames(text);
        return !text.isEmpty();
    }
    bool getSettingsName(CmStr& name, int32_t& version) override
    {
        name.assign(settingsName);
        version = 1;
        return true;
    }
    // Shared by all key units and read when a unit is asked for its name. A test that changes it
    // has to put kFactoryId back before the next one runs.
    static const char* settingsName;
};
const char* KeyUnit::settingsName = kFactoryId;

// Matches the function pointer that MTimeEditorConstructor takes. It copies the entries into the
// list type the unit's constructor wants, in the same order, and that order later shows up in
// shownParts.
GEditUnitController* makeKeyUnit(const CmContainer& contexts)
{
    CmLinkedList list;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        list.add(contexts.at(i));
    return new KeyUnit(list);
}

// A time view that answers "Edit" / "Open" through its edit-context holder, as the
// project window's event viewer does.
class OpeningTimeView : public MTimeView {
public:
    using MTimeView::MTimeView;
    bool handleMessage(FMessage* message) override
    {
        // Message 2001 asks whether the action could be done and 2000 does it. The action object
        // is looked up for these two alone; a null message gives a null action.
        const bool query = message && message->isID(2001);
        auto* action = message && (query || message->isID(2000)) ? dynamic_cast<GAction*>(message->getObject("Action"))
                                                                  : nullptr;
        // Whatever is not "Edit" / "Open" goes to the base view, so its other actions keep
        // working.
        if (!action || !action->is("Edit", "Open"))
            return MTimeView::handleMessage(message);
        // One call serves both messages: with query set it is the question, otherwise the opening
        // itself. The number goes back inside the message, and a zero also reports the message as
        // unhandled.
        const int32_t answer = openObjects(action, query);
        setMessageAnswer(message, answer);
        return answer != 0;
    }
};

// The project window's one unit: a time view over the track's events.
class ProjectUnit : public GEditUnitController {
public:
    // With opens set, createView builds the view that answers "Open"; without it, a plain time
    // view.
    explicit ProjectUnit(MEditContext* context, bool opens = false) : context_(context), opens_(opens) {}
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        // The view fills the frame from the frame's own corner, so rect's position is dropped and
        // its size kept.
        const URect inside(0, 0, rect.getWidth(), rect.getHeight());
        view = opens_ ? new OpeningTimeView(inside, context_, nullptr) : new MTimeView(inside, context_, nullptr);
        frame->addChild(view);
        // The view is both a child of the frame and a sub-controller of this unit.
        addSubController(view);
        return frame;
    }
    // Borrowed, and null until createView has run. Tests reach the selection through it while the
    // window is open.
    MTimeView* view = nullptr;

private:
    MEditContext* context_;
    bool opens_;
};

// Sets up the model, editor registry and factory for each test and takes them down again. The
// model objects are built from the root downwards and released after the windows that show them.
class WindowFactoryTest : public WindowTest {
protected:
    WindowFactoryTest()
    {
        test::registerTestEvents();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        // Long enough for the latest part used here, which starts at 24 and ends at 28.
        root->setLength(600.0);
        rootContext = new MEditContext(root);
        auto* node = new MListNode("Piano");
        auto* trackObject = new MTrack(root, PortReference());
        track = new MTrackEvent(node, trackObject);
        // The track event has taken the node and the track object, so the references from new are
        // given up here.
        node->release();
        trackObject->release();
        EXPECT_TRUE(root->getTrackList()->addEvent(track));
        trackContext = new MEditContext(rootContext, track);
        // The registry is static. Emptying it before startup keeps constructors of an earlier test
        // from answering for this one's parts.
        MEditorConstructor::resetForTesting();
        MEditorConstructor::startup();
        constructor = new MTimeEditorConstructor("MPartEvent", &makeKeyUnit, nullptr);
        MEditorConstructor::addToRegistry(constructor);
        factory = new MTimeWindowFactory(kFactoryId);
        // Without a constructor the factory reopens nothing from a selection, as the bare factory
        // in a later test shows.
        factory->setConstructor(constructor);
    }
    // Order matters: the windows go first because their editors show contexts and parts of this
    // model, then the factory and the registry, then the contexts, and the root last.
    ~WindowFactoryTest() override
    {
        for (UWindow* window : windows) {
            // The application may be gone already; the reference held by the list is given back
            // either way.
            if (UController* application = UController::getController())
                application->removeWindow(window);
            window->release();
        }
        // A static flag that some tests switch on; left set, it would carry over into the next
        // test.
        UWindowManager::setLayoutInProgress(false);
        factory->release();
        MEditorConstructor::resetForTesting();
        MReplaceCommand::clearReplaced();
        trackContext->release();
        rootContext->release();
        MProject::resetForTesting();
        root->release();
    }
    // Adds a part of length 4 to the track and returns a borrowed pointer. Starts of 0, 8, 16 and
    // 24 leave gaps, the first part covering 0 to 4 and the second 8 to 12.
    MPartEvent* addPart(const char* name, double start)
    {
        auto* part = new MPartEvent;
        auto* node = new MPartNode(name);
        part->setNode(node);
        node->release();
        part->setStart(start);
        part->setLength(4.0);
        EXPECT_TRUE(track->getNode()->addEvent(part));
        return part;
    }
    // Opens one editor for the parts together, in the order given, through the registry rather
    // than the factory. Returns null when nothing opened.
    UWindow* openEditorFor(const std::vector<MPartEvent*>& parts)
    {
        CmLinkedList contexts;
        // The contexts are made for this call and released nowhere else here, so the list has to
        // own them.
        contexts.setOwnershipMode(CmContainer::kModeOwned);
        for (MPartEvent* part : parts)
            contexts.add(new MEditContext(trackContext, part));
        CmLinkedList opened;
        EXPECT_TRUE(MEditorConstructor::openEditors(contexts, opened, nullptr));
        if (opened.isEmpty())
            return nullptr;
        return keep(static_cast<UWindow*>(opened.at(0)));
    }
    // Puts a window on the list that the destructor releases and returns it, so that it can wrap a
    // call. Null passes through unrecorded, which suits restores expected to open nothing. A
    // window goes in once, since each entry costs one release.
    UWindow* keep(UWindow* window)
    {
        if (window)
            windows.push_back(window);
        return window;
    }
    // Gone from the desktop, as after the user closed it.
    void closeWindow(UWindow* window)
    {
        if (!window)
            return;
        // Off the list before the release, or the destructor would release the window a second
        // time.
        std::erase(windows, window);
        if (UController* application = UController::getController())
            application->removeWindow(window);
        window->release();
    }
    // Reads the names from the controller that owns the window, in context order, so comparing the
    // result checks the order as well. The window has to belong to an MTimeEditController.
    static std::vector<std::string> shownParts(UWindow* window)
    {
        std::vector<std::string> names;
        auto* editor = dynamic_cast<MTimeEditController*>(window->getOwner()->getOwnerObject());
        for (MEditContext* context : editor->getContexts())
            names.push_back(context->getEvent()->getName());
        return names;
    }

    // The active project's window: one unit with a time view over the track; its view
    // answers "Open" when asked.
    void openProjectWindow(bool opens)
    {
        // The root joins the project before it is made the active one.
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
        project = new MTimeEditController();
        // The controller shows the root while its unit shows the track. The root context is what
        // lets the desktop find this window for the root.
        project->addContext(rootContext);
        projectUnit = new ProjectUnit(trackContext, opens);
        project->addUnit(projectUnit);
        projectWindow = keep(project->openWindow(URect(10, 10, 500, 300), UWindow::kStyleCloseBox));
    }
    // Undoes openProjectWindow in reverse. A test that opened the project window calls this before
    // it ends, as the destructor releases neither the controller nor the unit.
    void closeProjectWindow()
    {
        // Emptied while the view still exists, since the selection is reached through it.
        if (projectUnit->view)
            projectUnit->view->getSelection()->removeAll();
        closeWindow(projectWindow);
        // Taken out of the controller before the test's own reference is released.
        project->removeUnit(projectUnit);
        projectUnit->release();
        project->removeContext(rootContext);
        project->release();
        MProject::instance().removeRoot(root);
    }

    MRoot* root = nullptr;
    MEditContext* rootContext = nullptr;
    MTrackEvent* track = nullptr;
    MEditContext* trackContext = nullptr;
    // Handed to the registry and not released by the fixture, unlike the factory.
    MTimeEditorConstructor* constructor = nullptr;
    MTimeWindowFactory* factory = nullptr;
    // Windows the destructor still has to remove and release, one reference per entry.
    std::vector<UWindow*> windows;
    MTimeEditController* project = nullptr;
    ProjectUnit* projectUnit = nullptr;
    UWindow* projectWindow = nullptr;
};

// One saved state serves all four restores below, so reading the records must not use them up.
// What changes between the restores is which windows are open and which parts still exist.
TEST_F(WindowFactoryTest, ALayoutRoundTripReopensTheEditorWithBothParts)
{
    MPartEvent* verse = addPart("Verse", 0.0);
    MPartEvent* chorus = addPart("Chorus", 8.0);
    UWindow* window = openEditorFor({verse, chorus});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(factory->isFactoryOf(window));
    EXPECT_EQ(UWindowManager::getInstance()->findFactory(window), factory);
    EXPECT_EQ(UWindowManager::getInstance()->findFactoryById(kFactoryId), factory);
    EXPECT_TRUE(factory->acceptsWindow(window, root));

    UWindowManager::setLayoutInProgress(true);
    FAttributes state;
    EXPECT_FALSE(factory->saveWindowAttributes(window, state, rootContext)); // another model
    ASSERT_TRUE(factory->saveWindowAttributes(window, state, root));
    std::vector<int64_t> ids;
    while (FAttributes* record = state.getNextAttributes("ContextList")) {
        // Zero to begin with, so a record without an ID would put a 0 on the list and fail the
        // comparison below.
        int64_t id = 0, parent = 0;
        EXPECT_TRUE(record->getInt64("EventID", id));
        EXPECT_FALSE(record->getInt64("ParentID", parent)); // the parents are track events
        ids.push_back(id);
        // Each record fetched from the state comes with a reference that the loop gives back.
        record->release();
    }
    // The records follow the order in which the parts were opened, and the ID is the one the root
    // gives the event.
    EXPECT_EQ(ids, (std::vector<int64_t>{root->getEventID(verse), root->getEventID(chorus)}));

    // While the editor is open, restoring brings it to the front and opens no other.
    EXPECT_EQ(factory->restoreWindowFromAttributes(state, root), nullptr);
    // With the editor gone, the same call now has to build a new window.
    closeWindow(window);
    UWindow* reopened = keep(factory->restoreWindowFromAttributes(state, root));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(shownParts(reopened), (std::vector<std::string>{"Verse", "Chorus"}));
    EXPECT_TRUE(reopened->getState() & UWindow::kStateRestored);
    // Closed before the deletion, so that the next restore starts with no editor open.
    closeWindow(reopened);

    // A part deleted since is skipped; with none left no window opens.
    auto* deletion = new MReplaceCommand(track->getNode(), verse, nullptr);
    // Replacing a part by null takes it out of the track. The state still holds two records, of
    // which the first no longer leads to a part, so one name is left.
    deletion->executeNow();
    UWindow* partly = keep(factory->restoreWindowFromAttributes(state, root));
    ASSERT_NE(partly, nullptr);
    EXPECT_EQ(shownParts(partly), (std::vector<std::string>{"Chorus"}));
    auto* second = new MReplaceCommand(track->getNode(), chorus, nullptr);
    second->executeNow();
    EXPECT_EQ(factory->restoreWindowFromAttributes(state, root), nullptr);
    second->release();
    deletion->release();
}

TEST_F(WindowFactoryTest, OnlyWindowsWithItsKeyAreItsOwn)
{
    // The window gets its key while it is being opened, so the other name is needed just for this
    // call. Setting it back before the first assertion keeps a failure from leaving it changed for
    // later tests.
    KeyUnit::settingsName = "List Editor";
    UWindow* window = openEditorFor({addPart("Verse", 0.0)});
    KeyUnit::settingsName = kFactoryId;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(factory->isFactoryOf(window));
    EXPECT_TRUE(factory->acceptsWindow(window, root)); // the root still matches
    EXPECT_FALSE(factory->acceptsWindow(window, rootContext));
}

TEST_F(WindowFactoryTest, StoredNumbersOutsideTheirRangeAreRefused)
{
    MPartEvent* verse = addPart("Verse", 0.0);
    const int64_t id = root->getEventID(verse);
    // A positive ID makes sure that -id in the cases below is a negative number and that 0 is not
    // the part's own.
    ASSERT_GT(id, 0);
    UWindowManager::setLayoutInProgress(true);
    // The IDs to store, one record each, and the number of parts expected in the window; 0 means
    // that no window opens.
    struct Case { std::vector<int64_t> ids; size_t shown; };
    // The large values fit the 64-bit record but not a 32-bit ID. With an ID of 5, the third case
    // stores 4294967301, whose low 32 bits are 5 again, so a plain cast would find the verse. The
    // last case shows that a refused record is skipped without spoiling the good one after it.
    const Case cases[] = {
        {{0}, 0},
        {{-1}, 0},
        {{id + (int64_t(1) << 32)}, 0},  // would wrap onto the part
        {{int64_t(INT32_MAX) + 1}, 0},
        {{id}, 1},
        {{-id, id}, 1},
    };
    for (const Case& c : cases) {
        FAttributes state;
        for (int64_t stored : c.ids) {
            auto* record = new FAttributes;
            record->setInt("EventID", stored);
            state.appendAttributes("ContextList", record);
        }
        UWindow* window = keep(factory->restoreWindowFromAttributes(state, root));
        // Null counts as no parts, as shownParts needs a window. The first stored ID is printed to
        // tell the cases apart.
        EXPECT_EQ(window ? shownParts(window).size() : 0u, c.shown) << c.ids.front();
        // An editor left open on the verse would be brought to the front by the next case, which
        // would then get null instead of a window.
        closeWindow(window);
    }

    // At most 1024 records of one window are read.
    FAttributes many;
    // Five records more than the limit, all naming the same part. Repeats are not merged, so the
    // number of parts shown equals the number of records read.
    for (int32_t i = 0; i < MWindowFactory::kMaxContextRecords + 5; ++i) {
        auto* record = new FAttributes;
        record->setInt("EventID", id);
        many.appendAttributes("ContextList", record);
    }
    UWindow* window = keep(factory->restoreWindowFromAttributes(many, root));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shownParts(window).size(), size_t(MWindowFactory::kMaxContextRecords));
}

TEST_F(WindowFactoryTest, OwnWindowOpensTheUnitsPartsInAWindowAttachedToTheEditor)
{
    UWindow* editorWindow = openEditorFor({addPart("Verse", 0.0), addPart("Chorus", 8.0)});
    ASSERT_NE(editorWindow, nullptr);
    auto* editor = static_cast<MTimeEditController*>(editorWindow->getOwner()->getOwnerObject());
    auto* unit = static_cast<MEditUnitController*>(editor->getUnit(0));
    // The editor already shows exactly these parts: it comes to the front, nothing opens.
    auto own = [&](bool query) {
        FMessage message(query ? 2001 : 2000);
        auto* action = new GAction("Edit", "OwnWindow");
        action->addAttribute("Controller", unit, false);
        message.setObject("Action", action, 1);
        return offerMessage(editor, &message);
    };
    EXPECT_EQ(own(true), 1);
    EXPECT_EQ(own(false), 1);
    EXPECT_EQ(windows.size(), 1u);

    // A lane of a multi-part editor: its parts open in their own window, attached.
    auto* lanes = new MTimeEditController();
    auto* lane = new KeyUnit(CmLinkedList{});
    lanes->addUnit(lane);
    MPartEvent* bridge = addPart("Bridge", 16.0);
    auto* bridgeContext = new MEditContext(trackContext, bridge);
    lane->addContext(bridgeContext);
    // The lane keeps the context it was given; the test's own reference ends here.
    bridgeContext->release();
    // A second lane, so that the multi-part window is no editor of the bridge alone.
    auto* other = new KeyUnit(CmLinkedList{});
    lanes->addUnit(other);
    auto* outroContext = new MEditContext(trackContext, addPart("Outro", 24.0));
    other->addContext(outroContext);
    outroContext->release();
    UWindow* lanesWindow = keep(lanes->createWindow(URect(10, 10, 400, 300), 0));
    unit = lane;
    editor = lanes;
    EXPECT_EQ(own(false), 1);
    CmLinkedList shown;
    shown.add(bridge);
    UWindow* opened = nullptr;
    std::vector<UWindow*> showing;
    // The message returns just an answer, so the new window has to be looked up. Both the lanes
    // window and the new one show the bridge, and the loop drops the first.
    desktop->collectWindowsForModels("UWindow", showing, &shown);
    for (UWindow* window : showing)
        if (window != lanesWindow)
            opened = window;
    ASSERT_NE(opened, nullptr);
    // Taken over by the fixture, so the destructor removes and releases it like the others.
    keep(opened);
    EXPECT_EQ(opened->getParentWindow(), lanesWindow);
    EXPECT_EQ(shownParts(opened), (std::vector<std::string>{"Bridge"}));
    // The lanes are detached from their controller before the references from new are released.
    lanes->removeUnit(lane);
    lanes->removeUnit(other);
    lane->release();
    other->release();
    lanes->release();
}

// Opens a plain window for each context it is given, all at one place, as an editor with
// a window per part would; it takes the test's own parts, not the key editor's.
class WindowPerContext : public MEditorConstructor {
public:
    // One place for all of them, so a window found elsewhere was moved by the code that asked for
    // it.
    static inline const URect kOpenedAt{100, 100, 300, 200};
    // Takes events of the test's own type that have a node. Parts made by addPart are thus left to
    // the key editor's constructor.
    bool acceptsEvent(MEvent* event) override { return event && event->isA("TestEvent") && event->getNode(); }
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override
    {
        for (int32_t i = 0; i < contexts.getCount(); ++i) {
            auto* window = new UDocWindow(kOpenedAt, 0, "part");
            // The caller gets the windows through this list; opened merely remembers the pointers
            // for the test.
            windows.add(window);
            opened.push_back(window);
        }
        return true;
    }
    // Static because the test hands its instance straight to the registry and keeps no pointer to
    // it. It has to be cleared before each round.
    static inline std::vector<UWindow*> opened;
};

TEST_F(WindowFactoryTest, OwnWindowCascadesTheWindowsOnlyWhenMoreThanThreeOpen)
{
    MEditorConstructor::addToRegistry(new WindowPerContext);
    auto* lanes = new MTimeEditController();
    auto* lane = new KeyUnit(CmLinkedList{});
    lanes->addUnit(lane);
    UWindow* lanesWindow = keep(lanes->createWindow(URect(10, 10, 400, 300), 0));
    ASSERT_NE(lanesWindow, nullptr);
    std::vector<MEditContext*> shown;
    const UPoint origin = desktop->getPosition();
    // Two and three are below the limit and must leave the windows where they opened; four is the
    // first count that cascades.
    for (int32_t count : {2, 3, 4}) {
        SCOPED_TRACE(count);
        // Tops up the same lane instead of starting over: two parts in the first round, then one
        // more in each of the next two.
        while (int32_t(shown.size()) < count) {
            auto* part = new test::TestEvent(8.0 * double(shown.size()), 4.0);
            auto* node = new MListNode("Own");
            part->setNode(node);
            node->release();
            ASSERT_TRUE(track->getNode()->addEvent(part));
            auto* context = new MEditContext(trackContext, part);
            lane->addContext(context);
            // The test's reference to the context is kept here and released at the end, after the
            // lane is gone.
            shown.push_back(context);
        }
        // Otherwise the windows of the previous round would be counted again.
        WindowPerContext::opened.clear();
        FMessage message(2000);
        auto* action = new GAction("Edit", "OwnWindow");
        action->addAttribute("Controller", lane, false);
        message.setObject("Action", action, 1);
        EXPECT_EQ(offerMessage(lanes, &message), 1);
        const std::vector<UWindow*> opened = WindowPerContext::opened;
        ASSERT_EQ(opened.size(), size_t(count));
        for (size_t i = 0; i < opened.size(); ++i) {
            UWindow* window = opened[i];
            EXPECT_EQ(window->getParentWindow(), lanesWindow);
            EXPECT_TRUE(window->isShown());
            URect expected = WindowPerContext::kOpenedAt;
            // With four windows, the first lies 48 right and 96 down of the desktop's origin and
            // the last 12 right and 24 down. The cascade starts from the desktop, so the place
            // they opened at no longer counts.
            if (count > 3) // from the last one up, each 12 right and 24 down of the one before
                expected.moveTo(UPoint(origin.x + 12 * int32_t(opened.size() - i), origin.y + 24 * int32_t(opened.size() - i)));
            EXPECT_EQ(window->getFrame(), expected) << "window " << i;
        }
        for (UWindow* window : opened) {
            // Detached from its parent first; keep then lends the window to the list just so that
            // closeWindow can remove and release it.
            lanesWindow->detachWindow(window);
            closeWindow(keep(window));
        }
    }
    lanes->removeUnit(lane);
    lane->release();
    lanes->release();
    for (MEditContext* context : shown)
        context->release();
}

// The title is made of the part names through KeyUnit's getTitle, so a rename has to travel from
// the part's node to the open window.
TEST_F(WindowFactoryTest, RenamingTheFirstShownPartRenewsTheTitle)
{
    MPartEvent* verse = addPart("Verse", 0.0);
    UWindow* window = openEditorFor({verse, addPart("Chorus", 8.0)});
    ASSERT_NE(window, nullptr);
    // Copied into a string, so the old title can still be read after the window is renamed.
    const std::string before = window->getName().text();
    EXPECT_NE(before.find("Verse"), std::string::npos);
    verse->getNode()->setName("Intro");
    // The root's update pass hands the queued change on when deferred changes go out.
    FDependencies::getTable().flushDeferred(nullptr);
    run();
    const std::string after = window->getName().text();
    EXPECT_NE(after.find("Intro"), std::string::npos) << after;
    // The old name must be gone as well: the title is made anew, not added to.
    EXPECT_EQ(after.find("Verse"), std::string::npos) << after;
}

// With a null model and an empty state, the factory has to find the project window and take the
// parts from its selection.
TEST_F(WindowFactoryTest, WithoutAModelTheProjectWindowsSelectionReopensTheEditor)
{
    MPartEvent* verse = addPart("Verse", 0.0);
    MPartEvent* chorus = addPart("Chorus", 8.0);
    openProjectWindow(false);
    ASSERT_NE(projectWindow, nullptr);
    ASSERT_NE(projectUnit->view, nullptr);
    // The active root has to lead to the project window, or the cases below would prove nothing
    // about its selection.
    ASSERT_EQ(desktop->findWindowForModel("UWindow", root), projectWindow);
    GSelection* selection = projectUnit->view->getSelection();
    ASSERT_NE(selection, nullptr);

    struct Case {
        const char* what;
        std::vector<MPartEvent*> selected;
        // Locks the whole track, not the part. The verse is selected in that case, yet no window
        // may open.
        bool trackLocked;
        std::vector<std::string> shown;
    } cases[] = {
        {"one part", {chorus}, false, {"Chorus"}},
        {"two parts", {verse, chorus}, false, {"Verse", "Chorus"}},
        {"a locked track", {verse}, true, {}},
        {"nothing selected", {}, false, {}},
    };
    FAttributes state; // no stored contexts: only the selection counts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection->removeAll();
        for (MPartEvent* part : c.selected)
            selection->add(part);
        // Set for each case, so the lock of the third is lifted again before the fourth.
        track->setFlag(MEvent::kPositionLocked, c.trackLocked);
        UWindow* reopened = keep(factory->restoreWindowFromAttributes(state, nullptr));
        EXPECT_EQ(reopened ? shownParts(reopened) : std::vector<std::string>{}, c.shown);
        if (reopened) {
            // The reopened editor hangs on the window whose selection it came from.
            EXPECT_EQ(reopened->getParentWindow(), projectWindow);
            EXPECT_TRUE(reopened->getState() & UWindow::kStateRestored);
        }
        closeWindow(reopened);
    }
    track->setFlag(MEvent::kPositionLocked, false);

    // A factory without its editor's constructor reopens nothing from a selection.
    selection->removeAll();
    // The verse on its unlocked track would open with the full factory, so the null below comes
    // from the missing constructor alone.
    selection->add(verse);
    MTimeWindowFactory bare(kFactoryId);
    EXPECT_EQ(bare.restoreWindowFromAttributes(state, nullptr), nullptr);
    closeProjectWindow();
}

// The application's route for performed actions: the desktop's front document window.
class FrontWindowHooks : public GApplicationHooks {
public:
    CmObject* getFrontDocumentWindow() const override
    {
        UDesktop* desktop = UDesktop::getDesktop();
        return desktop ? desktop->getFrontDocumentWindow() : nullptr;
    }
};

TEST_F(WindowFactoryTest, ReturnInTheProjectWindowOpensTheSelectedPartsAndReturnInTheEditorClosesIt)
{
    // The command manager is shared between tests, so it is reset here before startup and again at
    // the end.
    GCommandManager::reset();
    ASSERT_TRUE(MTimeEditController::startup());
    FrontWindowHooks hooks;
    GApplicationHooks::install(&hooks);
    MPartEvent* verse = addPart("Verse", 0.0);
    MPartEvent* chorus = addPart("Chorus", 8.0);
    // Not selected, so it must be missing from the editor that opens.
    addPart("Bridge", 16.0);
    // This time the view has to answer "Open" itself, as the key press is meant to reach it.
    openProjectWindow(true);
    ASSERT_NE(projectWindow, nullptr);
    run();
    ASSERT_EQ(desktop->getFrontDocumentWindow(), projectWindow);
    projectUnit->view->getSelection()->add(verse);
    projectUnit->view->getSelection()->add(chorus);
    const UKeyCode returnKey(0, UKeyCode::kReturn, 0);

    ASSERT_TRUE(GCommandManager::instance().handleKey(returnKey));
    run();
    UWindow* editor = desktop->getFrontDocumentWindow();
    ASSERT_NE(editor, projectWindow);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(shownParts(editor), (std::vector<std::string>{"Verse", "Chorus"}));
    EXPECT_EQ(editor->getParentWindow(), projectWindow);
    std::vector<UWindow*> all;
    desktop->collectWindows("UWindow", all);
    // The project window and one editor: two selected parts share a window instead of opening one
    // each.
    EXPECT_EQ(all.size(), 2u);

    // In the part editor the same key closes it; the project window stays.
    editor->retain();
    ASSERT_TRUE(GCommandManager::instance().handleKey(returnKey));
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(editor)); // the close waits for the idle pass
    controller->idle();
    run();
    all.clear();
    desktop->collectWindows("UWindow", all);
    EXPECT_EQ(all, std::vector<UWindow*>{projectWindow});
    // Closing also cuts the tie to the project window.
    EXPECT_EQ(editor->getParentWindow(), nullptr);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), projectWindow);
    editor->release();

    // The hooks object lives on this function's stack, so it is uninstalled before the test
    // returns.
    GApplicationHooks::install(nullptr);
    closeProjectWindow();
    GCommandManager::reset();
    MTimeEditController::resetForTesting();
}

}} // namespace
} // namespace lumetra::testing
