// The application's commands: the Help and Upgrades tags and their addresses, the action
// table's answers, forwarding to the project window, Save as Template, cleanup and the
// about box's click.
#include "project/app/tests/AppFixture.h"
#include "ui/controls/UCheckBox.h"
#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/editors/PAutoFadeEditor.h"
#include "ui/windows/UKeyCode.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/Window.h"
#include "framework/GActionStackDialog.h"
#include "framework/GActionProcessor.h"
#include "platform/ui/LinkOpener.h"

#include "devices/core/PStudio.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "audio/clips/PAudioClip.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolWindow.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "model/MTempoTrackEvent.h"
#include "platform/ui/KeyCodes.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/TextPrompt.h"
#include "project/app/PAppMenus.h"
#include "project/app/PApplication.h"
#include "project/browser/PArrExplorer.h"
#include "project/cleanup/views/PCleanupDialog.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "editors/eventframework/MTimeEditController.h"
#include "project/trackpanels/MBeatCalculator.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowManager.h"

#include <gtest/gtest.h>

#include "ui/windows/UWindowManager.h"

#include <fstream>
#include <sstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Tests the application's commands by offering it menu tags and actions as messages and comparing
// the answers: 1 for handled or available, -1 for known but unavailable, 0 for not its own. Tests
// that need a project make the demo in a temporary folder, act inside a callback or a list of
// steps while the program runs, and keep what they saw in locals that are checked after the
// application is released. Modal dialogs block the command that opens them, so their input is
// queued beforehand or played from later steps.
int32_t sendTag(PApplication& application, int32_t tag, bool* handled = nullptr,
                uint32_t id = UController::kMenuCommandMessage)
{
    auto* message = new FMessage(id);
    message->setInt("Tag", tag);
    // The sender keeps its reference to the message during the call and gives it up below, so the
    // answer has to be held in a local.
    const int32_t answer = offerMessage(&application, message);
    if (handled)
        *handled = answer != 0;
    message->release();
    return answer;
}

// Offers one action to the application, either to perform it or just to ask whether it is
// available. The message and the action are released separately, since the sender holds a
// reference of its own to both.
int32_t sendAction(PApplication& application, const char* category, const char* name, bool perform)
{
    auto* message = new FMessage(perform ? kActionPerform : kActionQuery);
    auto* action = new GAction(category, name);
    message->setObject("Action", action, 0);
    const int32_t answer = offerMessage(&application, message);
    message->release();
    action->release();
    return answer;
}

// Reads the file in binary mode, so its bytes arrive unchanged. A file that is missing or cannot
// be opened gives an empty string, which no expectation here takes for a saved project.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Installs scripted text prompts for the length of a test, so a command that asks for a name gets
// a queued answer instead of waiting for a user.
class AppCommands : public AppTest {
protected:
    AppCommands() { dialogs::setTextPromptBackend(&prompts); }
    ~AppCommands() override
    {
        // The global backend points at a member of this fixture. The destructor's body runs before
        // members are destroyed, so the pointer is cleared while the prompts still exist.
        dialogs::setTextPromptBackend(nullptr);
        // Tests here switch the interface's language, which is shared state; the reset keeps it
        // from reaching the next test.
        UTranslator::instance().resetForTesting();
    }
    dialogs::ScriptedTextPrompts prompts;
};

// Sends the page tags in both languages, then with no browser to open them, and last the tags that
// open nothing. Language, opener and link log are shared by the whole process, so counts are taken
// relative to a value read just before.
TEST_F(AppCommands, HelpAndWebTagsOpenTheirAddressesInTheInterfacesLanguage)
{
    // The last two fields are the addresses expected under "us" and "de". The trade association's
    // page is the same in both.
    struct Case {
        int32_t tag;
        const char* english;
        const char* german;
    } cases[] = {
        {kTagHomePage, "https://lumetra.example.org/", "https://lumetra.example.org/de/"},
        {kTagProductUpdates, "https://lumetra.example.org/downloads/", "https://lumetra.example.org/de/downloads/"},
        {kTagProductNews, "https://lumetra.example.org/news/", "https://lumetra.example.org/de/news/"},
        {kTagService, "https://lumetra.example.org/support/", "https://lumetra.example.org/de/support/"},
        {kTagKnowledgeBase, "https://lumetra.example.org/support/kb/", "https://lumetra.example.org/de/support/kb/"},
        {kTagUsersForum, "https://lumetra.example.org/forum/", "https://lumetra.example.org/de/forum/"},
        {kTagTradeAssociation, "https://www.imsta.org/", "https://www.imsta.org/"},
        {kTagSpecialOffers, "https://lumetra.example.org/offers/", "https://lumetra.example.org/de/offers/"},
    };
    auto* application = new PApplication();
    for (const char* language : {"us", "de"}) {
        UTranslator::instance().resetForTesting(language);
        for (const Case& c : cases) {
            // The log of links is not cleared between cases. If it holds 3 entries before a tag,
            // it must hold 4 after it, and the new one is the last.
            const size_t before = PApplication::getOpenedLinks().size();
            EXPECT_EQ(sendTag(*application, c.tag), 1) << c.tag;
            // This has to be an assertion: if no link was added, the last entry would belong to an
            // earlier case, or the list would be empty.
            ASSERT_EQ(PApplication::getOpenedLinks().size(), before + 1) << c.tag;
            EXPECT_EQ(PApplication::getOpenedLinks().back(), std::string(language) == "de" ? c.german : c.english);
        }
    }
    // A desktop without a browser: each page says it could not be shown.
    ui::setHeadlessOpenerMissing(true);
    for (const Case& c : cases) {
        const size_t said = host.alerts().records().size();
        EXPECT_EQ(sendTag(*application, c.tag), 1) << c.tag;
        ASSERT_EQ(host.alerts().records().size(), said + 1) << c.tag;
        // The German address is expected because the loop above ended with "de" and the language
        // has not been changed since. Reordering the languages there would break this check.
        EXPECT_EQ(host.alerts().records().back().request.message,
                  std::string("No web browser could be started to show ") + c.german + ".");
    }
    // The switch outlives this test, so it is turned back before anything else is sent.
    ui::setHeadlessOpenerMissing(false);
    // The pages' items are enabled.
    for (const Case& c : cases)
        EXPECT_EQ(sendTag(*application, c.tag, nullptr, UController::kMenuEnableMessage), 1) << c.tag;
    // Help and the manuals do nothing (no help ships), but answer handled; their items
    // answer that they are not available.
    const size_t before = PApplication::getOpenedLinks().size();
    for (int32_t tag : {kTagHelp, kTagGettingStarted, kTagOperationManual}) {
        // The command is answered as handled while the enable query beside it gives -1, so both
        // message kinds are checked for the same tag.
        EXPECT_EQ(sendTag(*application, tag), 1) << tag;
        EXPECT_EQ(sendTag(*application, tag, nullptr, UController::kMenuEnableMessage), -1) << tag;
    }
    EXPECT_EQ(PApplication::getOpenedLinks().size(), before);
    // Tags between them are not the application's.
    for (int32_t tag : {1003, 1008, 1011, 1013, 1014, 1016}) {
        // Answer 0 leaves the tag to other handlers, unlike the -1 above, which claims the tag and
        // disables its item.
        EXPECT_EQ(sendTag(*application, tag), 0) << tag;
        EXPECT_EQ(sendTag(*application, tag, nullptr, UController::kMenuEnableMessage), 0) << tag;
    }
    application->release();
}

// Queries a table of actions with no project open. The three answers differ in meaning: 1 enables
// the item, -1 means the application knows the action but cannot run it now, and 0 means it does
// not answer for the action.
TEST_F(AppCommands, TheActionTableAnswersQueriesWithoutAProject)
{
    struct Case {
        const char* category;
        const char* name;
        int32_t answer;
    } cases[] = {
        {"File", "New", 1},
        {"File", "Save As Template", -1},   // no active document
        {"File", "Cleanup", 1},
        {"File", "Import MIDI File", 1},
        {"File", "Import Lumetra Song", 1},
        {"File", "Import Lumetra Arrangement", 1},
        {"File", "Import Lumetra Part", -1}, // no active project to import into
        {"File", "Import Lumetra Mixer Map", 1}, // maps become devices, no project needed
        {"Import", "Any Filter", -1},
        {"Project", "Beat Calculator", -1}, // no project open
        {"Project", "Open Pool", 0},        // no project window to forward to
        {"AddTrack", "Audio", 0},
        {"Transport", "Panel", 0},
        {"Devices", "Setup", 1},              // the studio's device setup dialog
        {"Devices", "Open Device Browser", 1}, // the device browser installs its opener
        {"Devices", "Mixer", 1},               // the studio, a command target, performs its panels
        {"Devices", "Show Panels", 1},
        {"Edit", "History", 0},           // no active project, so no history to show
        {"Zoom", "Zoom In", 0},
    };
    // No startup project is set and the program is not run, which is the state the table's answers
    // describe.
    auto* application = new PApplication();
    for (const Case& c : cases)
        EXPECT_EQ(sendAction(*application, c.category, c.name, false), c.answer) << c.category << "/" << c.name;
    application->release();
}

// A unit behind the project window's own: keeps the last action the window was offered that
// the project window left to the units after it ("Category/Name").
TEST_F(AppCommands, DeviceSetupRunsTheStudiosDialogOneAtATime)
{
    auto* application = new PApplication();
    // The global studio is dropped before a new one is made, so that the test controls when a
    // studio exists and can delete it below.
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    EXPECT_EQ(sendAction(*application, "Devices", "Setup", false), 1);
    // Escape is queued before the command because the dialog runs modally: the next call does not
    // return until the dialog has been closed.
    host.hold(100).key(ui::kKeyEscape);
    EXPECT_EQ(sendAction(*application, "Devices", "Setup", true), 1);
    // The call has returned, so the dialog must have closed and must no longer be recorded as the
    // open one.
    EXPECT_EQ(PStudioSetupDialog::getOpenDialog(), nullptr);
    // While one is open the item is disabled.
    auto* open = studio->createWindow(PStudio::kSetupWindowKind);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(sendAction(*application, "Devices", "Setup", false), -1);
    open->release();
    // Without a studio there is nothing to set up, and the query below must answer -1 where it
    // answered 1 at the start.
    delete studio;
    EXPECT_EQ(sendAction(*application, "Devices", "Setup", false), -1) << "no studio";
    application->release();
}

// A controller unit that notes the action it was last offered as "Category/Name" and then behaves
// like its base class. Added behind the project window's own unit, it shows which actions that
// unit passed on.
class OfferedActions : public GEditUnitController {
public:
    bool handleMessage(FMessage* message) override
    {
        // Queries are noted as well as performs, so a test can look at the forwarding without
        // running the command.
        if (message && (message->isID(kActionPerform) || message->isID(kActionQuery)))
            if (CmObject* object = message->getObject("Action"); object && object->isA("GAction")) {
                // The isA test above makes this cast valid; a message without an action leaves the
                // noted text alone.
                auto* action = static_cast<GAction*>(object);
                // A null text is replaced by an empty string, because a std::string must not be
                // built from null. Category "Transport" and name "Panel" give "Transport/Panel".
                last = std::string(action->getCategory().text() ? action->getCategory().text() : "") + "/" +
                       (action->getName().text() ? action->getName().text() : "");
            }
        // Noting does not consume the message; the base class still decides the answer.
        return GEditUnitController::handleMessage(message);
    }
    // Keeps the latest action alone, so it has to be read right after the command of interest. It
    // is empty until something is offered.
    std::string last;
};

// Compares what the project window is offered when it is in front with what it is offered when a
// dialog covers it. The noted action is copied after each stage because the next one overwrites
// it.
TEST_F(AppCommands, AProjectCommandReachesTheProjectWindowOnlyWhenAnotherWindowIsInFront)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::string inFront, behind, saveAsTemplate;
    int32_t markersBehind = 0;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        UWindow* window = desktop->getFrontDocumentWindow();
        PArrangeController* project = PProjectWindowFactory::arrangeControllerOf(window);
        // Inside the callback a failed assertion leaves the callback alone. The program still ends
        // and is released, and the checks at the bottom run on the locals' starting values.
        ASSERT_NE(project, nullptr);
        auto* offered = new OfferedActions();
        project->getController()->addUnit(offered);
        // The controller keeps a reference of its own from addUnit, so this one can go. The
        // pointer is still read below while the project window lives.
        offered->release();
        // In front: the window was asked before the application; nothing is forwarded.
        sendAction(*application, "Project", "Open Pool", true);
        // Still empty at this point: the application did not hand the action to the window a
        // second time.
        inFront = offered->last;
        // A second document window, put in front so that the project window is no longer the one
        // asked first.
        auto* other = new UDialog(URect(400, 300, 600, 400), UWindow::kStyleCloseBox, "Other");
        other->show();
        other->bringToFront();
        // Fixes the precondition of the rest: if the dialog were not in front, the forwarding
        // below would not be tested.
        ASSERT_EQ(desktop->getFrontDocumentWindow(), other);
        // The project window answers its own commands; the others go on to its units.
        markersBehind = sendAction(*application, "Project", "Open Markers", true);
        // A query is enough here, as the unit notes it just as it would note a perform.
        sendAction(*application, "Project", "Bring to front", false);
        behind = offered->last;
        sendAction(*application, "Transport", "Panel", false);
        saveAsTemplate = offered->last;
        // The application finds the active document although a dialog is in front; without a
        // project the same query answers -1.
        EXPECT_EQ(sendAction(*application, "File", "Save As Template", false), 1);
        other->close(); // the close releases the window's own reference
    });
    application->release();
    // The noted text goes from "" to "Project/Bring to front" to "Transport/Panel", and the three
    // locals hold it at these points.
    EXPECT_EQ(inFront, "");
    EXPECT_EQ(markersBehind, 1);
    EXPECT_EQ(behind, "Project/Bring to front");
    EXPECT_EQ(saveAsTemplate, "Transport/Panel");
}

// "Beat Calculator" over an open project: one panel, on the project window's editor, that
// the command brings forward instead of making another.
TEST_F(AppCommands, TheBeatCalculatorOpensOnceOnTheProjectWindowsEditor)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    int32_t query = 0;
    MBeatCalculator* first = nullptr;
    MBeatCalculator* second = nullptr;
    bool onEditor = false;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        PArrangeController* arrange = PProjectWindowFactory::arrangeControllerOf(desktop->getFrontDocumentWindow());
        ASSERT_NE(arrange, nullptr);
        // The query comes before any perform, so the check below shows that asking for
        // availability has no side effect.
        query = sendAction(*application, "Project", "Beat Calculator", false);
        EXPECT_EQ(MBeatCalculator::findOpen(), nullptr) << "a query opens nothing";
        sendAction(*application, "Project", "Beat Calculator", true);
        first = MBeatCalculator::findOpen();
        // Compares identities: the panel's controller must be the very editor of the project
        // window, not another one of the same type.
        onEditor = first && static_cast<GEditController*>(first->getController()) == arrange->getController();
        sendAction(*application, "Project", "Beat Calculator", true);
        // Looked up again after the second perform. The same address as before means that the open
        // panel was reused.
        second = MBeatCalculator::findOpen();
        if (first)
            first->close();
    });
    application->release();
    EXPECT_EQ(query, 1);
    ASSERT_NE(first, nullptr);
    // The panel is closed by now, so the two pointers are compared as addresses and not followed.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(onEditor);
}

// The project window's "Setup" and "Save Project to New Folder" reach the dialogs' library
// once the program is registered (project/window cannot see it).
TEST(AppRegistration, TheProjectWindowsSetupAndSaveToFolderReachTheDialogs)
{
    // This is a plain test without the fixture or a running application: the hooks must already be
    // in place through registration alone.
    EXPECT_EQ(PArrangeController::getSetupDialogRunner(), &runProjectSetupDialog);
    // Asserted, because the next line calls through the pointer.
    ASSERT_NE(PArrangeController::getSaveToNewFolder(), nullptr);
    EXPECT_FALSE(PArrangeController::getSaveToNewFolder()(nullptr)) << "no controller, nothing saved";
}

// The audio part editor hands the demo's clip over: the program's selector finds it in the
// project's pool window once that is open.
TEST_F(AppCommands, ThePartEditorsClipsAreSelectedInTheProjectsPoolWindow)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Starting values are the opposite of what is expected, so a callback that stops early cannot
    // pass. That is why "selected" alone starts as true.
    bool closedRefuses = false, found = false, selected = true, editorSelects = false, editorSelected = false;
    runApplication(*application, 3, [&] {
        UWindow* projectWindow = application->getController()->getDesktop()->getFrontDocumentWindow();
        PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindow);
        ASSERT_NE(controller, nullptr);
        MRoot* root = controller->getDocument()->getRoot();
        PPool* pool = root->getPool();
        // The selector is given the first audio clip of the demo's pool; without one the rest has
        // nothing to look for.
        auto* clip = dynamic_cast<PAudioClip*>(pool->getMediaAt(0, "PAudioClip"));
        ASSERT_NE(clip, nullptr);
        MAudioPartEditController::PoolSelector selector = MAudioPartEditController::getPoolSelector();
        ASSERT_NE(selector, nullptr);
        CmLinkedList clips;
        // The list borrows the clip, which belongs to the pool. With an owning list the clip would
        // be given up when the list goes out of scope.
        clips.setOwnershipMode(CmContainer::kModeNone);
        clips.add(clip);
        ASSERT_EQ(pool->findWindow(), nullptr);
        // Must run before the pool window is opened, since the refusal depends on there being no
        // window. The line above checks that.
        closedRefuses = !selector(root, clips);

        controller->openToolWindow(PArrangeController::kPoolWindow, true);
        UWindow* poolWindow = pool->findWindow();
        found = poolWindow != nullptr;
        ASSERT_NE(poolWindow, nullptr);
        GTreeViewer* viewer = PPoolWindow::getPoolController(poolWindow)->getTreeViewer();
        ASSERT_NE(viewer, nullptr);
        // The tree holds entries, not clips, so the clip's entry is looked up to ask the viewer
        // about it.
        GTreeEntry* entry = pool->getTree()->findEntry(clip);
        // Clears whatever the window selected on opening, so a selection found afterwards comes
        // from the selector.
        viewer->selectAll(false);
        selected = viewer->isSelected(entry);
        editorSelects = selector(root, clips);
        // The true result of the selector is not enough on its own; the viewer must also show the
        // clip's entry as selected.
        editorSelected = viewer->isSelected(entry);
        poolWindow->close();
    });
    application->release();
    EXPECT_TRUE(closedRefuses) << "no pool window: nothing to select in";
    EXPECT_TRUE(found) << "the pool window opened";
    EXPECT_FALSE(selected) << "nothing selected before";
    EXPECT_TRUE(editorSelects);
    EXPECT_TRUE(editorSelected);
}

// Opens the master track editor through the project window's tool window call, twice shown and
// once hidden. The editor is found by its model, the tempo track, which is how a second request
// can meet the first window.
TEST_F(AppCommands, TheProjectWindowOpensOneMasterTrackEditorAttachedToIt)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    bool isEditor = false, shown = false, attached = false, sameAgain = false, hidden = false;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        UWindow* projectWindow = desktop->getFrontDocumentWindow();
        PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindow);
        ASSERT_NE(controller, nullptr);
        MRoot* root = controller->getDocument()->getRoot();
        // No window may show the tempo track yet, otherwise the call below could return an old
        // window and prove nothing about opening one.
        ASSERT_EQ(desktop->findWindowForModel("UWindow", root->getTempoTrack()), nullptr);
        auto* editor = dynamic_cast<UWindow*>(controller->openToolWindow(PArrangeController::kMasterTrackWindow, true));
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(desktop->findWindowForModel("UWindow", root->getTempoTrack()), editor);
        isEditor = isMasterTrackEditorWindow(editor);
        shown = editor->isShown();
        // The editor's parent must be the project window it was opened from.
        attached = editor->getParentWindow() == projectWindow;
        // A second ask brings the same window back instead of making another.
        sameAgain = controller->openToolWindow(PArrangeController::kMasterTrackWindow, true) == editor;
        // Closed first, so that the hidden request below has no open editor to fall back on.
        editor->close();
        // Asked without showing, a new one stays hidden.
        auto* hiddenEditor = dynamic_cast<UWindow*>(controller->openToolWindow(PArrangeController::kMasterTrackWindow, false));
        ASSERT_NE(hiddenEditor, nullptr);
        hidden = hiddenEditor != editor && !hiddenEditor->isShown() && isMasterTrackEditorWindow(hiddenEditor);
        // A hidden window is closed like a shown one, so it does not stay behind when the program
        // ends.
        hiddenEditor->close();
    });
    application->release();
    EXPECT_TRUE(isEditor);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(sameAgain);
    EXPECT_TRUE(hidden);
}

// The same course as for the master track editor, with the marker device as the model. The device
// can open the window by itself too, so both routes must lead to one window.
TEST_F(AppCommands, TheProjectWindowOpensOneMarkerWindowAttachedToIt)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    bool isMarkers = false, shown = false, attached = false, sameAgain = false, fromDevice = false, hidden = false;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        UWindow* projectWindow = desktop->getFrontDocumentWindow();
        PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindow);
        ASSERT_NE(controller, nullptr);
        PMarkerDevice* markers = controller->getDocument()->getRoot()->getMarkerDevice();
        ASSERT_EQ(desktop->findWindowForModel("UWindow", markers), nullptr);
        auto* window = dynamic_cast<UWindow*>(controller->openToolWindow(PArrangeController::kMarkerWindow, true));
        ASSERT_NE(window, nullptr);
        // Two things must agree: the window is registered for the marker device, and its first
        // child is the marker view. An empty frame would pass the first test alone.
        isMarkers = desktop->findWindowForModel("UWindow", markers) == window &&
                    dynamic_cast<PMarkerWindow*>(window->getFirstChild()) != nullptr;
        shown = window->isShown();
        attached = window->getParentWindow() == projectWindow;
        // A second ask, from the project window or the device, brings the same window back.
        sameAgain = controller->openToolWindow(PArrangeController::kMarkerWindow, true) == window;
        // Asked while the window is still open, so the device has to return that one instead of
        // making its own.
        fromDevice = markers->openWindow() == window;
        window->close();
        auto* hiddenWindow = dynamic_cast<UWindow*>(controller->openToolWindow(PArrangeController::kMarkerWindow, false));
        ASSERT_NE(hiddenWindow, nullptr);
        hidden = !hiddenWindow->isShown();
        hiddenWindow->close();
    });
    application->release();
    EXPECT_TRUE(isMarkers);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(sameAgain);
    EXPECT_TRUE(fromDevice);
    EXPECT_TRUE(hidden);
}

// Performs the menu's action itself, so the route through the windows is tested and not just the
// controller's call. The query and the perform use the same action object.
TEST_F(AppCommands, TheProjectMenuOpensTheMasterTrackEditorThroughTheProjectWindow)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    int32_t available = 0, performed = 0;
    bool opened = false;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        PArrangeController* controller =
            PProjectWindowFactory::arrangeControllerOf(desktop->getFrontDocumentWindow());
        ASSERT_NE(controller, nullptr);
        MRoot* root = controller->getDocument()->getRoot();
        // The menu's action on its whole way: the front window, its editor, the project unit.
        auto* action = new GAction("Project", "Open MasterTrack");
        available = action->query() ? 1 : 0;
        performed = action->perform();
        action->release();
        // Performing answers with a number and not with a window, so the editor is looked up by
        // its model, the tempo track.
        auto* editor = desktop->findWindowForModel("UWindow", root->getTempoTrack());
        opened = editor && isMasterTrackEditorWindow(editor);
        if (editor)
            editor->close();
    });
    application->release();
    EXPECT_EQ(available, 1);
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(opened);
}

// "Browser" of the Project menu opens one project browser, floating with the project window;
// asked again, the same browser comes to the front.
TEST_F(AppCommands, TheProjectMenuOpensOneBrowserAttachedToTheProjectWindow)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // The answers are kept as numbers, so a perform that answers something other than 1 fails too.
    int32_t available = 0, performed = 0;
    bool attached = false, shown = false, sameAgain = false;
    std::string title;
    runApplication(*application, 3, [&] {
        UDesktop* desktop = application->getController()->getDesktop();
        UWindow* projectWindow = desktop->getFrontDocumentWindow();
        PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindow);
        ASSERT_NE(controller, nullptr);
        MRoot* root = controller->getDocument()->getRoot();
        // The search by project root must find nothing at first, so the browser found below is the
        // one the action opened.
        ASSERT_EQ(PArrExplorer::findFor(root), nullptr);
        auto* action = new GAction("Project", "Open Browser");
        available = action->query() ? 1 : 0;
        performed = action->perform();
        PArrExplorer* browser = PArrExplorer::findFor(root);
        ASSERT_NE(browser, nullptr);
        attached = browser->getParentWindow() == projectWindow;
        shown = browser->isShown();
        // Copied while the browser is open, since it is closed before the title is compared.
        title = browser->getName().text();
        action->perform();
        action->release();
        // Two conditions: the search still gives the same browser, and the project window is not
        // the front one after the second perform.
        sameAgain = PArrExplorer::findFor(root) == browser && desktop->getFrontDocumentWindow() != projectWindow;
        browser->close();
    });
    application->release();
    EXPECT_EQ(available, 1);
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(sameAgain);
    // The title is made of a fixed part and the project's file name, here "Demo.lpr".
    EXPECT_EQ(title, "Browse Project - Demo.lpr");
}

// Checks the layouts' state before and during the run. The window manager is a single shared
// instance, so it is destroyed at both ends to keep other tests' state out and this test's state
// in.
TEST_F(AppCommands, TheWindowLayoutsAreEnabledWhileAProjectIsOpen)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    UWindowManager::destroyInstance();
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // The startup project has been named but not opened yet, as the application is not running, so
    // layouts are still disabled.
    EXPECT_FALSE(UWindowManager::getInstance()->areLayoutsEnabled());
    bool enabled = false;
    runApplication(*application, 3, [&] { enabled = UWindowManager::getInstance()->areLayoutsEnabled(); });
    application->release();
    EXPECT_TRUE(enabled);
    UWindowManager::destroyInstance();
}

// Saves a template several times under scripted names and alert answers. Both are queued before
// the command, because the command asks for them while it runs. Answers are collected in order and
// compared as one list at the end.
TEST_F(AppCommands, SaveAsTemplateWritesIntoTheTemplatesFolderAndAsksBeforeReplacing)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    // The folder where the templates are expected, below the test's own data folder.
    const std::filesystem::path templates = folders.root() / "data" / "Lumetra" / "templates";
    const std::filesystem::path song = templates / "Song.lpr";
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<int32_t> answers;
    std::string first, kept;
    runApplication(*application, 3, [&] {
        prompts.type("Song");
        answers.push_back(sendAction(*application, "File", "Save As Template", true));
        // Read straight away, because the next lines overwrite the file.
        first = fileText(song);
        // The same name asks; Cancel writes nothing.
        std::ofstream(song, std::ios::binary | std::ios::trunc) << "the old template";
        // The file now holds known text: the temporary stream above closed at the end of its
        // statement. If Cancel wrote anything, that text would be gone.
        prompts.type("Song");
        host.answerNextAlert("Cancel");
        answers.push_back(sendAction(*application, "File", "Save As Template", true));
        // Taken before the Replace case, which is meant to change the file.
        kept = fileText(song);
        // Replace writes it.
        prompts.type("Song");
        host.answerNextAlert("Replace");
        answers.push_back(sendAction(*application, "File", "Save As Template", true));
        // A cancelled prompt, an empty name and names that leave the folder write nothing.
        prompts.cancel();
        // Nothing is typed here; a cancelled prompt must end the command with -1 and without an
        // alert.
        answers.push_back(sendAction(*application, "File", "Save As Template", true));
        // An empty name, the two dot names, and names with a separator. "../x" would land beside
        // the templates folder and "a/b" in a subfolder.
        for (const char* name : {"", "../x", ".", "..", "a/b"}) {
            prompts.type(name);
            answers.push_back(sendAction(*application, "File", "Save As Template", true));
        }
    });
    application->release();
    // In order: the first save 1, Cancel -1, Replace 1, the cancelled prompt -1, and five refused
    // names at -1, nine answers together.
    EXPECT_EQ(answers, (std::vector<int32_t>{1, -1, 1, -1, -1, -1, -1, -1, -1}));
    // A search limited to position 0 gives 0 exactly when the text starts with "RIFF", the mark of
    // a written project.
    EXPECT_EQ(first.rfind("RIFF", 0), 0u);
    EXPECT_EQ(kept, "the old template");
    EXPECT_EQ(fileText(song).rfind("RIFF", 0), 0u);
    // The question, exactly.
    bool asked = false;
    // Any matching record will do, as the question was asked twice and other alerts may be
    // present. The message and the buttons must match within the same record.
    for (const auto& record : host.alerts().records())
        asked |= record.request.message == "Do you want to replace Song.lpr?" &&
                 record.request.buttons == std::vector<std::string>{"Replace", "Cancel"};
    EXPECT_TRUE(asked);
    // Nothing but the template (and the pool's cache beside it) went anywhere.
    EXPECT_FALSE(std::filesystem::exists(templates.parent_path() / "x.lpr"));
    // An empty name with the extension added would have produced this file.
    EXPECT_FALSE(std::filesystem::exists(templates / ".lpr"));
    // The stem leaves out the extension, so Song.lpr and companions of the same name pass, while a
    // file from one of the refused names would fail.
    for (const auto& entry : std::filesystem::directory_iterator(templates))
        EXPECT_EQ(entry.path().stem(), "Song") << entry.path();
}

// Two separate behaviours in one run: clean-up with a project open raises an alert, and a mouse-up
// ends the about box. The helper object is driven by posted messages because the about box blocks
// its caller.
TEST_F(AppCommands, CleanupAsksForClosedProjectsAndAClickClosesTheAboutBox)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Hands the application a mouse-up once the about box runs (the message a click makes).
    class MouseUp : public CmObject {
    public:
        explicit MouseUp(PApplication& application) : application_(application) {}
        bool handleMessage(FMessage*) override
        {
            if (!application_.getAboutWindow()) {
                // If the box is not there yet, the object posts itself another message and looks
                // again. The counter allows 49 such repeats; the 50th look gives up, so a box that
                // never appears does not keep it going.
                if (++tries < 50)
                    FMessenger::getMessenger()->post(this, new FMessage("Look"));
                return true;
            }
            // Set before the message is handed over, so it records that the box was found,
            // whatever the application does next.
            sent = true;
            auto* up = new FMessage("MouseUp");
            // Handed to the application directly, without a window or a position in between.
            application_.handleMessage(up);
            up->release();
            return true;
        }
        PApplication& application_;
        int tries = 0;
        bool sent = false;
    } mouseUp(*application);
    bool aboutClosed = false;
    runApplication(*application, 3, [&] {
        // The answer must be waiting before the command runs, since the alert is raised inside it.
        host.answerNextAlert("Cancel");
        // Cancelling the alert still counts as handled, so the answer is 1.
        EXPECT_EQ(sendAction(*application, "File", "Cleanup", true), 1);
        // The about box runs modally until the mouse-up ends its run.
        FMessenger::getMessenger()->post(&mouseUp, new FMessage("Look"));
        // The helper's message was posted before this call, because the call does not return until
        // the box has closed.
        application->showAbout(false);
        aboutClosed = application->getAboutWindow() == nullptr;
    });
    EXPECT_TRUE(mouseUp.sent);
    application->release();
    // Asserted first, because the next lines read the front record of the list.
    ASSERT_FALSE(host.alerts().records().empty());
    EXPECT_EQ(host.alerts().records().front().request.message, "All projects must be closed before 'cleanup'!");
    EXPECT_EQ(host.alerts().records().front().request.buttons, (std::vector<std::string>{"Close", "Cancel"}));
    EXPECT_TRUE(aboutClosed);
}

// Without open projects "Cleanup..." runs the clean-up dialog modally over the home folder.
TEST_F(AppCommands, CleanupRunsTheCleanupDialog)
{
    // Looks at the modal dialog once it runs, then closes it.
    class Closer : public CmObject {
    public:
        bool handleMessage(FMessage*) override
        {
            // The dialog is looked up through the desktop, as the command that opened it has not
            // returned yet.
            UWindow* dialog = UController::getController()->getDesktop()->getModalDialog();
            // Looks at most 50 times: the counter is raised first, so looks 1 to 49 may post again
            // and the 50th goes on without a dialog.
            if (!dialog && ++tries < 50) {
                FMessenger::getMessenger()->post(this, new FMessage("Look"));
                return true;
            }
            // A missing dialog or one of another type casts to null, which leaves the text empty
            // and fails the expectation.
            if (auto* cleanup = dynamic_cast<PCleanupDialog*>(dialog)) {
                // Read before closing, while the dialog still has its fields.
                seen = cleanup->getSearchFolderText();
                cleanup->closeOrCancel();
            }
            return true;
        }
        int tries = 0;
        std::string seen;
    } closer;
    auto* application = new PApplication();
    runApplication(*application, 3, [&] {
        FMessenger::getMessenger()->post(&closer, new FMessage("Look"));
        // Returns after the posted helper has closed the dialog; the helper is declared outside
        // the run, so it outlives its messages.
        EXPECT_EQ(sendAction(*application, "File", "Cleanup", true), 1);
    });
    application->release();
    EXPECT_EQ(closer.seen, "Home");
}

// Imports a MIDI file twice through scripted file dialogs, first cancelled and then completed. The
// single window found at the end shows that the cancelled attempt opened no project.
TEST_F(AppCommands, ImportMidiFileOpensTheFileAsANewProjectNamedAfterIt)
{
    const std::string demo = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(demo.empty());
    const fs::path midi = folders.root() / "demo" / "bar.mid";
    const fs::path projectFolder = folders.root() / "Imported";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    std::vector<std::string> titles;
    std::vector<std::string> lines;
    runApplication(*application, 3, [&] {
        files.cancel(); // a cancelled file dialog imports nothing
        EXPECT_EQ(sendAction(*application, "File", "Import MIDI File", true), 1);
        // Two dialogs follow each other: the first gets the MIDI file, the second the folder for
        // the new project. The queue is used up in that order.
        files.choose({midi.string()});
        files.choose({projectFolder.string()});
        EXPECT_EQ(sendAction(*application, "File", "Import MIDI File", true), 1);
        // Titles are collected from visible windows, so a hidden one does not disturb the exact
        // comparison below.
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible)
                titles.push_back(info.title);
        if (auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument()))
            lines = projectWindowRows(document);
    });
    application->release();
    // The backend is a local object, so the global pointer to it is cleared before the test ends.
    dialogs::setBackend(nullptr);
    // Two requests must have been recorded before the first one is read by index.
    ASSERT_GE(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].title, "Import MIDI File");
    // The title takes the file's name without its extension: "bar.mid" gives "bar".
    EXPECT_EQ(titles, std::vector<std::string>{"Lumetra Kiv Project - bar"});
    EXPECT_EQ(lines, std::vector<std::string>{"Track 1: MIDI \"Notes\""});
}

// Drives the auto-save with a clock the test sets by hand, so the interval is tested at its exact
// edge without waiting.
TEST_F(AppCommands, TheAutoSaveTickWritesTheBackupOfAModifiedProject)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    // The backup lies beside the project with the extension replaced: "Demo.lpr" becomes
    // "Demo.bak".
    const fs::path backup = fs::path(project).replace_extension("bak");
    auto* application = new PApplication();
    application->setStartupProjects({project});
    int64_t now = 0;
    // The clock reads the local by reference, so assigning to it moves the time for the next tick.
    PProjectFiles::instance().setClock([&now] { return now; });
    std::vector<bool> handled;
    std::vector<bool> written;
    runApplication(*application, 3, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        // The project is marked as modified first, since the backup is expected for changed
        // projects.
        document->setModified();
        application->setAutoSaveInterval(60000);
        application->setAutoSave(true);
        // Sends one auto-save message and notes whether it was handled and whether the backup
        // exists right after it. Both lists grow by one entry per tick, so their positions
        // correspond.
        auto tick = [&] {
            auto* message = new FMessage(PProjectFiles::kAutoSaveMessage);
            handled.push_back(application->handleMessage(message));
            message->release();
            written.push_back(fs::exists(backup));
        };
        now = 60000; // not more than the interval since the start
        tick();
        // One past the interval: 60001 - 0 is more than 60000, while 60000 - 0 in the tick before
        // was not.
        now = 60001;
        tick();
        application->setAutoSave(false);
    });
    application->release();
    EXPECT_EQ(handled, (std::vector<bool>{false, true}));
    // The first false also shows that no backup was lying there before the second tick wrote it.
    EXPECT_EQ(written, (std::vector<bool>{false, true}));
}

// Edit > History... is enabled once the project has something to undo, and opens the
// project's history, whose line moved down a row undoes the move at once.
TEST_F(AppCommands, HistoryOpensTheProjectsHistoryOnceThereIsSomethingToUndo)
{
    // The steps follow the history through real input: look at the disabled item, move an event,
    // open the dialog, undo from inside it, and close it. Most steps first wait until the queued
    // input has played.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    GActionProcessor* history = nullptr;
    // "enabledBefore" starts as true because false is the expected result; the others start as
    // false for the same reason the other way round.
    bool enabledBefore = true, enabledAfter = false, undone = false, redoable = false, closed = false;
    int32_t rows = 0;
    raster::PixelMap picture;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || !projectWindowOf(document))
                      return false;
                  // Kept for the later steps, which ask it directly whether there is something to
                  // undo or redo.
                  history = document->getRoot()->getActionProcessor();
                  // The Edit menu opened, which brings its items up to date, and closed.
                  host.click(host.menuPoints({"Edit", "History..."}).front()).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // With this query an empty list of points counts as the item being disabled.
                  enabledBefore = !host.menuPoints({"Edit", "History..."}, true).empty();
                  // Closes the menu opened in the step before; otherwise it would still be open
                  // when the key commands arrive.
                  host.key(ui::kKeyEscape).hold(100);
                  // Select All, Move to Cursor.
                  host.key(keyOf('a'), UKeyCode::kCommand).hold(100).key(keyOf('l'), UKeyCode::kCommand).hold(100);
                  return true;
              },
              [&] {
                  // Waiting for the input alone is not enough: the step also needs the move to
                  // have arrived in the history.
                  if (!scriptPlayed(host) || !history->getUndoAction())
                      return false;
                  // The menu opened brings the item up to date before it is clicked.
                  const std::vector<raster::Point> points = host.menuPoints({"Edit", "History..."});
                  // One point for the menu's title and one for the item. With any other number the
                  // item cannot be clicked yet.
                  if (points.size() != 2)
                      return false;
                  // The pause between the clicks gives the menu time to open before its item is
                  // hit.
                  host.click(points[0]).hold(150).click(points[1]).hold(100);
                  return true;
              },
              [&] {
                  auto* dialog = dynamic_cast<GActionStackDialog*>(UDesktop::getDesktop()->getModalDialog());
                  if (!dialog || !dialog->isShown())
                      return false;
                  // The dialog was reached by clicking the item, so its being open shows that the
                  // item was enabled.
                  enabledAfter = true;
                  rows = dialog->getStackView()->getStackDef()->getRowCount();
                  // Taken before the Down key, so the golden shows the history with the move still
                  // in place.
                  picture = host.server().captureWindow(static_cast<ui::Window*>(dialog->getWindowRef()));
                  host.key(ui::kKeyDown).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Checked while the dialog is still open, because the undo is meant to happen as
                  // the line moves and not on closing.
                  undone = history->getUndoAction() == nullptr;
                  redoable = history->getRedoAction() != nullptr;
                  host.key(ui::kKeyEscape).hold(100);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  closed = UDesktop::getDesktop()->getModalDialog() == nullptr;
                  return true;
              }});
    application->release();
    EXPECT_FALSE(enabledBefore) << "nothing to undo, yet History... was enabled";
    EXPECT_TRUE(enabledAfter);
    // Two commands were typed but one line is expected: selecting leaves nothing to undo, the move
    // does.
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(undone);
    EXPECT_TRUE(redoable);
    EXPECT_TRUE(closed);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "history-dialog");
}

// Project > Auto Fades Settings... edits the project's automatic fades: the fade-in switch
// ticked by a click and OK leave the project's setting with automatic fade-ins.
TEST_F(AppCommands, AutoFadesSettingsEditsTheProjectsAutomaticFades)
{
    // The dialog is worked with clicks as a user would, and the result is read from the project's
    // setting rather than from the dialog.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MRoot* root = nullptr;
    std::string title;
    int16_t flagsBefore = -1, flagsAfter = -1;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || !projectWindowOf(document))
                      return false;
                  root = document->getRoot();
                  // The flags are read before the menu is used, to show that the fade-in bit was
                  // not set already.
                  flagsBefore = root->getAutoFadeSetting()->getFlags();
                  return host.scriptMenuChoice({"Project", "Auto Fades Settings..."});
              },
              [&] {
                  auto* dialog = dynamic_cast<PAutoFadeEditor*>(UDesktop::getDesktop()->getModalDialog());
                  // The panel is needed for the switch and the button below, so the step waits for
                  // it as well as for the window.
                  if (!dialog || !dialog->isShown() || !dialog->getPanel())
                      return false;
                  title = dialog->getName().text();
                  UCheckBox* fadeIn = dialog->getPanel()->getSwitch(PAutoFadeView::kFadeInFlag);
                  UView* ok = nullptr;
                  std::vector<UView*> children;
                  dialog->getPanel()->getChildren(children);
                  // The OK button is found by its name among the panel's children. A child's name
                  // may be null, so that is tested before a string is built from it.
                  for (UView* child : children)
                      if (child->getName().text() && std::string(child->getName().text()) == "OK")
                          ok = child;
                  if (!fadeIn || !ok)
                      return false;
                  // The order counts: the switch is ticked first, and OK then takes the change
                  // over and closes the dialog.
                  host.click(boxOf(*fadeIn)).hold(150).click(centreOf(*ok)).hold(100);
                  return true;
              },
              [&] {
                  // Waits for the dialog to be gone too, since the setting is final after OK has
                  // been handled.
                  if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog())
                      return false;
                  flagsAfter = root->getAutoFadeSetting()->getFlags();
                  return true;
              }});
    application->release();
    EXPECT_EQ(title.rfind("Auto Fades - Project: ", 0), 0u) << title;
    // Masking looks at the fade-in bit alone, so other flags of the setting may have any value.
    EXPECT_EQ(flagsBefore & PAutoFadeView::kFadeInFlag, 0);
    EXPECT_EQ(flagsAfter & PAutoFadeView::kFadeInFlag, PAutoFadeView::kFadeInFlag);
}

// Devices > Thread Performance opens the threads panel, titled "Performance"; chosen again it
// brings that panel to the front rather than opening a second.
TEST_F(AppCommands, ThreadPerformanceOpensOneThreadsPanel)
{
    // Chooses the same menu item twice and counts the panels after both choices.
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    // Searches the floating windows anew at each call, keeping shown threads panels. A hidden one
    // is not counted.
    const auto panels = [] {
        std::vector<UWindow*> out;
        for (UWindow* window : UDesktop::getDesktop()->getWindows(UDesktop::kFloatingPlane))
            if (window->isA("UThreadsPanel") && window->isShown())
                out.push_back(window);
        return out;
    };
    std::string title;
    size_t afterSecond = 0;
    runSteps(*application, {[&] { return host.scriptMenuChoice({"Devices", "Thread Performance"}); },
                            [&] {
                                // Waits for the first panel; the title and the second choice
                                // depend on it.
                                if (panels().size() != 1)
                                    return false;
                                title = panels().front()->getName().text();
                                return host.scriptMenuChoice({"Devices", "Thread Performance"});
                            },
                            [&] {
                                // The count is already 1 before the second choice takes effect, so
                                // it would prove nothing until the input has played.
                                if (!scriptPlayed(host))
                                    return false;
                                afterSecond = panels().size();
                                return true;
                            }});
    application->release();
    EXPECT_EQ(title, "Performance");
    // A second panel would make this 2, and a run that stopped early leaves it at 0.
    EXPECT_EQ(afterSecond, 1u);
}

}} // namespace
} // namespace lumetra::testing
