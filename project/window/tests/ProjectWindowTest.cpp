/*
 * Tests the project window: how factories find or open it and its tool windows, its layout, tool
 * bar, inspector, saved attributes, idle refresh and named switches. The first fixture makes two
 * documents and installs recording makers, so a test reads from gAsked what was requested and
 * decides through gToOpen what comes back. Tests open the first project's window around a time
 * edit controller, then drive its unit directly or by messages. A second fixture adds a hand-set
 * clock and a small transport. Much of the state is global, so the fixtures reset it and the
 * teardown order matters.
 */
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/PSnapper.h"
#include "model/MModelServices.h"
#include "model/automation/PAutomation.h"
#include "platform/ui/TickClock.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UScale.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UUpDownBox.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiSetup.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "editors/tracklist/rows/PTrackControlMemory.h"
#include "ui/draw/UColorSet.h"
#include "editors/timeview/PTimeOverview.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "foundation/messaging/FMessenger.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/USeparatorView.h"
#include "model/MTempoTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "persistence/attributes/FAttributes.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "audio/clips/PAudioClip.h"
#include "framework/GSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "model/MMarkerEvent.h"
#include "model/PPool.h"
#include "project/window/PProjectWindowFactories.h"
#include "editors/tracklist/PTrackViewList.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "project/model/PTrackList.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ServerWindow;

// A tool window of a kind the factories tell apart by class name, showing one model.
#define TOOL_WINDOW(Kind)                                                                                            \
    class Kind : public ServerWindow {                                                                               \
        LUMETRA_DECLARE_CLASS(Kind, ServerWindow)                                                                    \
    public:                                                                                                          \
        Kind(CmObject* shown) : ServerWindow(URect(50, 50, 300, 300), kStyleCloseBox, #Kind, nullptr), model(shown) \
        {                                                                                                            \
        }                                                                                                            \
        bool handleMessage(FMessage* message) override                                                               \
        {                                                                                                            \
            if (message && message->is("ModelCompare"))                                                             \
                return model && message->getObject("Model") == model;                                                \
            return ServerWindow::handleMessage(message);                                                             \
        }                                                                                                            \
        CmObject* model;                                                                                             \
    };
// The class names matter: the marker and pool factories claim a window by them, while OtherWindow
// is claimed by none of the factories asked about it. "ModelCompare" is answered by pointer
// identity, and a window with a null model matches nothing, not even a message that carries no
// model.
TOOL_WINDOW(PMarkerWindow)
TOOL_WINDOW(PPoolWindow)
TOOL_WINDOW(OtherWindow)
#undef TOOL_WINDOW

struct Asked {
    // The slot the maker was installed under: 0 is asked for the pool window, 1 for the marker
    // window.
    int32_t kind;
    // False where a factory's createWindow asks, true where the "Find Selected in Pool" command
    // does.
    bool show;
    bool operator==(const Asked&) const = default;
};

// The tool window makers record what they were asked and answer the window put ready.
std::vector<Asked> gAsked;
// Handed back as it is, with no reference added. Null, the state at the start of a test, plays a
// maker that could open nothing.
UWindow* gToOpen = nullptr;

// A plain function has no state of its own, so the slot number is a template argument: each
// instantiation knows which slot it stands in and records it. The controller passed in is ignored.
template <int32_t Kind>
CmObject* recordingMaker(PArrangeController*, bool show)
{
    gAsked.push_back({Kind, show});
    return gToOpen;
}

// Holds two projects, so a test can check that a window or a selection of one is not taken for the
// other's. The constructor leaves the project window closed: some tests look at the closed state
// first, and tracks have to be added before the opening if the rows are to be built with them.
class ProjectWindowFactoriesTest : public testing::WindowTest {
protected:
    ProjectWindowFactoriesTest()
    {
        for (auto*& document : documents)
            document = new PArrangement(nullptr);
        gAsked.clear();
        gToOpen = nullptr;
        // These four slots are global to PArrangeController and are emptied again by the list in
        // the destructor. A kind added here has to be added there too, or its recording maker
        // stays in place for later tests.
        PArrangeController::setToolWindowMaker(0, &recordingMaker<0>);
        PArrangeController::setToolWindowMaker(1, &recordingMaker<1>);
        PArrangeController::setToolWindowMaker(2, &recordingMaker<2>);
        PArrangeController::setToolWindowMaker(5, &recordingMaker<5>);
        // The tool window factories are looked up by id through the window manager and have to be
        // registered for that. The project window's own factory is the member arrangeFactory,
        // which the tests call directly.
        registerProjectWindowFactories();
    }
    // The order counts: the window and its controllers go while the documents they show still
    // exist, then the makers are taken out, then the documents are released, and the global
    // project is reset at the end. A test that has closed the window itself can still pass through
    // here.
    ~ProjectWindowFactoriesTest() override
    {
        closeProjectWindow();
        for (int32_t kind : {0, 1, 2, 5})
            PArrangeController::setToolWindowMaker(kind, nullptr);
        for (PArrangement* document : documents)
            document->release();
        MProject::resetForTesting();
    }
    MRoot* root(int i) const { return documents[size_t(i)]->getRoot(); }
    // The first project's window: a time edit controller with the project window's unit.
    void openProjectWindow()
    {
        // The context, the controller and the unit each come with a reference that the fixture
        // keeps until closeProjectWindow. The context is added first because the unit is built on
        // it. openWindow may fail, so the tests assert projectWindow before they use the unit's
        // views.
        context = new MEditContext(root(0));
        editor = new MTimeEditController();
        editor->addContext(context);
        unit = new PArrangeController(context);
        editor->addUnit(unit);
        projectWindow = editor->openWindow(URect(10, 10, 600, 400), UWindow::kStyleCloseBox);
    }
    void closeProjectWindow()
    {
        // The editor pointer tells whether anything is open. Two tests close the window early and
        // the destructor calls this again; without the check that second call would release the
        // same objects twice.
        if (!editor)
            return;
        if (projectWindow) {
            if (UController* application = UController::getController())
                application->removeWindow(projectWindow);
            projectWindow->release();
            projectWindow = nullptr;
        }
        // Taken apart in the reverse order of openProjectWindow: the unit is detached before its
        // reference is dropped, then the context, whose own reference goes last because both the
        // unit and the editor worked on it.
        editor->removeUnit(unit);
        unit->release();
        editor->removeContext(context);
        editor->release();
        context->release();
        editor = nullptr;
    }
    template <class Kind>
    Kind* show(CmObject* model)
    {
        // The window joins the desktop, which is how a factory's createWindow can find it again as
        // an open window. The caller gets a plain pointer and does not release it.
        auto* window = new Kind(model);
        desktop->addWindow(window, UDesktop::kDocumentPlane);
        window->show();
        return window;
    }
    UWindowFactory* factory(const char* id) { return UWindowManager::getInstance()->findFactoryById(id); }
    // Bass, Drums and Vox in the first project, whose working folder is the test's.
    std::vector<MTrackEvent*> addThreeTracks()
    {
        // Plain pointers in the order of the names, so tracks[0] is Bass, tracks[1] Drums and
        // tracks[2] Vox. The root's node holds the tracks; the vector is good only as long as the
        // first document lives.
        std::vector<MTrackEvent*> tracks;
        for (const char* name : {"Bass", "Drums", "Vox"}) {
            auto* content = new MListNode(name);
            tracks.push_back(new MTrackEvent(content, nullptr));
            content->release();
            root(0)->getNode()->addEvent(tracks.back());
        }
        auto* folder = new FNPath(::testing::TempDir().c_str(), kPathFolder);
        root(0)->setWorkingDirectory(folder);
        folder->release();
        return tracks;
    }

    PArrangement* documents[2] = {};
    MEditContext* context = nullptr;
    // Null while nothing is open, which closeProjectWindow relies on. The context and the unit may
    // be used only while this is set.
    MTimeEditController* editor = nullptr;
    PArrangeController* unit = nullptr;
    UWindow* projectWindow = nullptr;
    MArrangeWindowFactory arrangeFactory;
};

// createWindow here only searches: it answers the window already open for the given root, or null.
// The steps go from closed to open, ask twice, then try the second project, an object that is no
// root, and a window of another class.
TEST_F(ProjectWindowFactoriesTest, TheProjectWindowIsFoundAgainAndNeverMade)
{
    // Closed: nothing is made, nothing opened.
    EXPECT_EQ(arrangeFactory.createWindow(root(0)), nullptr);
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    EXPECT_TRUE(arrangeFactory.isFactoryOf(projectWindow));
    // False even for the project's own open window. This factory claims the window by isFactoryOf
    // and finds it in createWindow, so a caller must not read the refusal as "not this project's".
    EXPECT_FALSE(arrangeFactory.acceptsWindow(projectWindow, root(0)));
    EXPECT_EQ(arrangeFactory.createWindow(root(0)), projectWindow);
    // Restoring the same layout again reuses the open window.
    EXPECT_EQ(arrangeFactory.createWindow(root(0)), projectWindow);
    EXPECT_EQ(arrangeFactory.createWindow(root(1)), nullptr);
    // Another object than a root names no project.
    EXPECT_EQ(arrangeFactory.createWindow(documents[0]), nullptr);
    EXPECT_EQ(PProjectWindowFactory::projectControllerOf(root(0)), unit);
    OtherWindow* other = show<OtherWindow>(nullptr);
    EXPECT_FALSE(arrangeFactory.isFactoryOf(other));
    EXPECT_TRUE(gAsked.empty());
}

// Shows the two stages of the pool factory's createWindow. With no project window for the root it
// stops at null before a maker is asked; with one it asks slot 0, not to be shown, and passes on
// the window the maker answers.
TEST_F(ProjectWindowFactoriesTest, AMissingPoolWindowIsOpenedHiddenThroughTheProjectController)
{
    UWindowFactory* pool = factory("PPoolWindow");
    ASSERT_NE(pool, nullptr);
    // Without a project window nothing can open it.
    EXPECT_EQ(pool->createWindow(root(0)), nullptr);
    EXPECT_TRUE(gAsked.empty());
    openProjectWindow();
    // This window is on the desktop before the factory is asked, yet it is not simply reused,
    // since acceptsWindow refuses it. The request therefore still reaches the maker and leaves the
    // entry {0, false}.
    PPoolWindow* made = show<PPoolWindow>(nullptr);
    made->hide();
    gToOpen = made;
    EXPECT_EQ(pool->createWindow(root(0)), made);
    EXPECT_EQ(gAsked, (std::vector<Asked>{{0, false}}));
    EXPECT_TRUE(pool->isFactoryOf(made));
    EXPECT_FALSE(pool->isFactoryOf(show<OtherWindow>(nullptr)));
    // A window without a pool controller is not this project's pool window.
    EXPECT_FALSE(pool->acceptsWindow(made, root(0)));
    FAttributes attributes;
    EXPECT_FALSE(pool->saveWindowAttributes(made, attributes, root(0)));
}

// The second project's marker window is open while both roots are asked about it. The class is
// enough for isFactoryOf, but acceptsWindow and saveWindowAttributes go by the marker device the
// window shows, so the same window is refused for root(0) and accepted for root(1).
TEST_F(ProjectWindowFactoriesTest, AnotherProjectsMarkerWindowIsNeitherRecordedNorSetAside)
{
    UWindowFactory* markers = factory("PMarkerWindow");
    ASSERT_NE(markers, nullptr);
    ASSERT_NE(root(1)->getMarkerDevice(), nullptr);
    PMarkerWindow* theirs = show<PMarkerWindow>(root(1)->getMarkerDevice());
    EXPECT_TRUE(markers->isFactoryOf(theirs));
    EXPECT_FALSE(markers->acceptsWindow(theirs, root(0)));
    FAttributes attributes;
    EXPECT_FALSE(markers->saveWindowAttributes(theirs, attributes, root(0)));
    EXPECT_TRUE(markers->acceptsWindow(theirs, root(1)));
    EXPECT_TRUE(markers->saveWindowAttributes(theirs, attributes, root(1)));
    // The open window of the project is reused; a missing one goes to the controller.
    EXPECT_EQ(markers->createWindow(root(1)), theirs);
    openProjectWindow();
    // No open window fits the first project, so the request goes to its controller. gToOpen is
    // null here and so is the answer. The single entry also shows that the reuse for root(1) just
    // before asked no maker.
    EXPECT_EQ(markers->createWindow(root(0)), nullptr);
    EXPECT_EQ(gAsked, (std::vector<Asked>{{1, false}}));
}

// Here the model decides and not the class: a plain OtherWindow showing the tempo track is
// accepted and returned by createWindow, though isFactoryOf refuses it. The tempo track belongs to
// one root, so the second project does not accept the window.
TEST_F(ProjectWindowFactoriesTest, TheMasterTrackWindowIsTheOneShowingTheTempoTrack)
{
    UWindowFactory* master = factory("PMasterTrackEditor");
    ASSERT_NE(master, nullptr);
    OtherWindow* tempo = show<OtherWindow>(root(0)->getTempoTrack());
    // Its owner is no master track editor.
    EXPECT_FALSE(master->isFactoryOf(tempo));
    EXPECT_TRUE(master->acceptsWindow(tempo, root(0)));
    EXPECT_FALSE(master->acceptsWindow(tempo, root(1)));
    EXPECT_EQ(master->createWindow(root(0)), tempo);
    openProjectWindow();
    EXPECT_FALSE(master->isFactoryOf(projectWindow));
    EXPECT_TRUE(gAsked.empty());
}

// One editor window stays open while the root's notepad attribute goes from absent to another
// buffer to the buffer the window shows. isFactoryOf is true from the start; acceptsWindow follows
// the attribute and turns true at the last step.
TEST_F(ProjectWindowFactoriesTest, AnyTextEditorIsClaimedButOnlyTheNotepadIsRecorded)
{
    UWindowFactory* notepad = factory("Notepad");
    ASSERT_NE(notepad, nullptr);
    auto* text = new UTextEditorBuffer();
    auto* window = new UTextEditorWindow(URect(100, 100, 300, 300), "Notes", text);
    registerWindow(window);
    EXPECT_TRUE(notepad->isFactoryOf(window));
    // No 'NPad' text yet: nothing to accept.
    EXPECT_FALSE(notepad->acceptsWindow(window, root(0)));
    FAttributes attributes;
    EXPECT_FALSE(notepad->saveWindowAttributes(window, attributes, root(0)));
    // Another text than the window's.
    auto* other = new UTextEditorBuffer();
    // The root owns the texts it holds.
    root(0)->getAttributes().setObject(PArrangement::kNotepadKey, other, 1);
    EXPECT_FALSE(notepad->acceptsWindow(window, root(0)));
    // Setting the same key replaces the first buffer. Both buffers are new and were given no text,
    // so what makes the window acceptable now is that the root holds the very object it shows, not
    // one with equal contents.
    root(0)->getAttributes().setObject(PArrangement::kNotepadKey, text, 1);
    EXPECT_TRUE(notepad->acceptsWindow(window, root(0)));
    EXPECT_EQ(notepad->createWindow(root(0)), window);
    EXPECT_FALSE(notepad->acceptsWindow(window, root(1)));
    // The window goes before the text it shows.
    desktop->removeWindow(window);
    window->release();
    // No notepad text in the second project: straight to its controller, which is closed.
    EXPECT_EQ(notepad->createWindow(root(1)), nullptr);
    EXPECT_TRUE(gAsked.empty());
}

// Starts at the parent, so a scroll view passed in is not its own answer, and the nearest one
// above wins. A null view, or one with no scroll view above it, gives null.
UScrollView* scrollViewAround(UView* view)
{
    for (UView* at = view ? view->getParent() : nullptr; at; at = at->getParent())
        if (at->isA("UScrollView"))
            return static_cast<UScrollView*>(at);
    return nullptr;
}

// The window's content: three tracks, their controls on the left over the record line,
// the ruler and the track views on the right.
TEST_F(ProjectWindowFactoriesTest, TheProjectWindowLaysOutControlsRecordLineRulerAndRows)
{
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    UView* left = unit->getLeftColumn();
    UView* right = unit->getRightPane();
    ASSERT_TRUE(left && right && unit->getControlList() && unit->getRecordLine() && unit->getTrackViewList());
    UView* frame = left->getParent();
    ASSERT_EQ(right->getParent(), frame);
    // Both panes lie in this one parent, so the rects expected below are in its coordinates: the
    // column from 0 to L, the separator from L, and the right pane from L plus the separator's
    // thickness to W. m6 comes from the scheme, or is 16 when no scheme is set.
    const int32_t H = frame->getHeight(), W = frame->getWidth();
    const int32_t m6 = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(SchemeMetric::kScrollBarWidth)
                                                   : 16;
    // The column is 194 wide, or as wide as the record line's widest text needs in its font.
    const UFont recordFont = unit->getRecordLine()->getEffectiveFont();
    const int32_t L = left->getWidth();
    // Large numbers make a long line, and the column has to hold it with 2 pixels to spare. A text
    // 200 wide gives a column of 202; up to a text width of 192 the fixed 194 applies.
    const std::string widest = PArrangeController::formatRecordLine(192000.0f, 32, 9999, 59);
    EXPECT_EQ(L, std::max(194, measureTextWidth(recordFont, widest.c_str()) + 2));
    EXPECT_EQ(PArrangeController::leftColumnWidth(recordFont), L);
    EXPECT_EQ(left->getFrame(), URect(0, 0, L, H));
    EXPECT_EQ(right->getFrame().left, L + USeparatorView::getThickness());
    EXPECT_EQ(unit->getSeparator()->getFrame().left, L);
    EXPECT_EQ(right->getFrame().right, W);
    EXPECT_EQ(unit->getControlList()->getWidth(), L - 4);
    UScrollView* controlsScroll = scrollViewAround(unit->getControlList());
    ASSERT_NE(controlsScroll, nullptr);
    // The controls start 20 below the top, level with the rows in the other pane, and end where
    // the record line begins. With H at 400 and m6 at 16 they run from 20 to 384 and the record
    // line from 384 to 400.
    EXPECT_EQ(controlsScroll->getFrame(), URect(0, 20, L, H - m6));
    EXPECT_EQ(unit->getRecordLine()->getFrame(), URect(0, H - m6, L, H));
    EXPECT_EQ(unit->getControlList()->countRows(), 3);
    EXPECT_EQ(unit->getTrackList()->getEntryCount(), 3);
    // The ruler lies across the top of the right pane, the rows below it.
    UScrollView* rows = scrollViewAround(unit->getTrackViewList());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getFrame().top, 20);
    EXPECT_EQ(rows->getFrame().bottom, right->getHeight() - m6);
    // The controls and the rows scroll together, on the track list's value.
    EXPECT_EQ(controlsScroll->getVScrollValue(), static_cast<UValue*>(unit->getTrackList()->getScrollValue()));
    EXPECT_EQ(rows->getVScrollValue(), static_cast<UValue*>(unit->getTrackList()->getScrollValue()));
    const std::string line = unit->getRecordInfo();
    // rfind from position 0 can match only at the very start, so this tests a prefix. What follows
    // "Max: " is not compared.
    EXPECT_EQ(line.rfind("Rec: 44100 Hz - 16 Bit - Max: ", 0), 0u) << line;
    EXPECT_NE(unit->getSeparator(), nullptr);
}

TEST_F(ProjectWindowFactoriesTest, TheToolBarHoldsTheToolsInOrderAndTheNudgePalette)
{
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    GToolGroup* group = editor->getToolGroup();
    ASSERT_NE(group, nullptr);
    std::vector<std::string> tools;
    // A button without a tool is listed as "?", so a gap shows in the comparison below as a wrong
    // name at its place and is not dereferenced.
    for (int32_t i = 0; i < group->countToolButtons(); ++i)
        tools.push_back(group->getTool(i) ? group->getTool(i)->getClassName() : "?");
    EXPECT_EQ(tools, (std::vector<std::string>{"GSelectTool", "PRangeSelectTool", "PSplitTool", "PGlueTool",
                                               "PEraseTool", "PZoomTool", "PMuteTool", "GDrawTool", "PScrubTool"}));
    // The speaker tool shares the scrub tool's button, second on it.
    auto* both = dynamic_cast<GMultiToolButton*>(group->getToolButton(int32_t(tools.size()) - 1));
    // The list above holds nine names, so this is button 8. getTool gave only the first tool on
    // it, which is why the second has to be looked for on the button itself.
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->countTools(), 2);
    EXPECT_STREQ(both->getToolAt(0)->getClassName(), "PScrubTool");
    EXPECT_STREQ(both->getToolAt(1)->getClassName(), "PSpeakerTool");
    EXPECT_STREQ(both->getToolAt(1)->getIdentifier(), "Play Tool");
    // A click that comes without a view has to be answered with null, with no use made of the
    // missing view.
    EXPECT_EQ(both->getToolAt(1)->mouseDown(nullptr, UPoint(0, 0)), nullptr);
    const int32_t draw = int32_t(std::find(tools.begin(), tools.end(), "GDrawTool") - tools.begin());
    // Lists the tag and name of each option in button order; a button that takes no options gives
    // an empty list. Tags are not positions: on the draw button the second option, "Line", carries
    // tag 2, and tag 1 is not used.
    auto options = [&](int32_t index) {
        std::vector<std::pair<int32_t, std::string>> out;
        auto* button = dynamic_cast<GOptionToolButton*>(group->getToolButton(index));
        if (button)
            for (int32_t i = 0; i < button->countOptions(); ++i)
                out.emplace_back(button->getOption(i)->tag, button->getOption(i)->name.text());
        return out;
    };
    using Options = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(options(0), (Options{{0, "Normal Sizing"}, {1, "Sizing Moves Contents"},
                                   {2, "Sizing Applies Time Stretch"}}));
    EXPECT_EQ(options(draw), (Options{{0, "Draw"}, {2, "Line"}, {3, "Parabola"}, {4, "Sine"}, {5, "Triangle"},
                                      {6, "Square"}}));
    ASSERT_NE(dynamic_cast<GOptionToolButton*>(group->getToolButton(draw)), nullptr);
    // Zero means "Draw" whether it is read as a tag or as a position, so the button starts on
    // freehand drawing.
    EXPECT_EQ(dynamic_cast<GOptionToolButton*>(group->getToolButton(draw))->getCurrentOption(), 0);
    // The skin's named switches reach the editor's own values through the unit.
    EXPECT_EQ(editor->getValue("overviewButton"), editor->getShowOverviewValue());
    EXPECT_EQ(editor->getValue("scaleSnap"), static_cast<UValue*>(editor->getTimeScale()->getSnapValue()));
    EXPECT_EQ(editor->getValue("poolButton"), unit->getValue("poolButton"));
    // The overview strip: a frame around the project's miniature.
    UView* overview = editor->getOverviewView();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isA("UFrame"));
    // Views are collected by class name from anywhere below the frame, so the test does not depend
    // on how deep the strip lies. The list is emptied after the count and the views stay with the
    // window.
    CmLinkedList strips;
    overview->collectViews("PArrangeOverview", strips);
    EXPECT_EQ(strips.getCount(), 1);
    strips.removeAll();
    CmLinkedList palettes;
    projectWindow->collectViews("PNudgePalette", palettes);
    EXPECT_EQ(palettes.getCount(), 1);
    palettes.removeAll();
}

// Takes one selected track through an open inspector, a change of the active project and a
// deselection. updateInspector is called directly after the changes, so the results do not hang on
// when the messenger delivers.
TEST_F(ProjectWindowFactoriesTest, TheInspectorShowsOnlyTheActiveProjectsSelectedTrack)
{
    auto* content = new MListNode("Bass");
    auto* bass = new MTrackEvent(content, nullptr);
    content->release();
    root(0)->getNode()->addEvent(bass);
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    unit->getTrackList()->setTrackSelected(bass, true);
    EXPECT_EQ(unit->getLeftColumn()->getFrame().left, 0);
    // Setting this value to 1 creates the inspector, and setting it to 0 further down removes it.
    // The pointer taken from getInspector is good only between the two.
    unit->getInspectorValue()->changeValue(1);
    PInspectorInfoView* inspector = unit->getInspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->getFrame().left, 0);
    EXPECT_EQ(inspector->getFrame().getWidth(), 160);
    // The rows moved right to make room.
    EXPECT_GE(unit->getLeftColumn()->getFrame().left, 160);
    // Another project active: this project's track is not shown.
    MProject::instance().addRoot(root(0));
    MProject::instance().addRoot(root(1));
    MProject::instance().activateRoot(root(1));
    unit->updateInspector();
    EXPECT_EQ(inspector->getObject(), nullptr);
    MProject::instance().activateRoot(root(0));
    unit->updateInspector();
    EXPECT_EQ(inspector->getObject(), bass);
    unit->getTrackList()->setTrackSelected(bass, false);
    unit->updateInspector();
    EXPECT_EQ(inspector->getObject(), nullptr);
    unit->getInspectorValue()->changeValue(0);
    EXPECT_EQ(unit->getInspector(), nullptr);
    EXPECT_EQ(unit->getLeftColumn()->getFrame().left, 0);
    // Both roots leave the global project here, before the fixture releases the documents they
    // came from, so that it is not left with a root that is gone.
    MProject::instance().removeRoot(root(1));
    MProject::instance().removeRoot(root(0));
}

// Sends hand-made "Selection Changed" messages so that one condition varies at a time: the model
// has to be this project's root and the initiator its own track list. While either is wrong the
// inspector keeps the old track, although the selection has already moved on.
TEST_F(ProjectWindowFactoriesTest, TheInspectorFollowsTheTrackListsSelectionAndTheDocument)
{
    std::vector<MTrackEvent*> tracks = addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    MProject::instance().addRoot(root(0));
    MProject::instance().activateRoot(root(0));
    unit->getInspectorValue()->changeValue(1);
    PInspectorInfoView* inspector = unit->getInspector();
    ASSERT_NE(inspector, nullptr);
    PTrackList* list = unit->getTrackList();
    // The last argument of 0 lends the objects to the message, which must not release them: the
    // roots, the list and the unit are all used again after it is gone.
    const auto changed = [&](CmObject* model, CmObject* initiator) {
        FMessage message("Selection Changed");
        message.setObject("Model", model, 0);
        message.setObject("Initiator", initiator, 0);
        unit->handleMessage(&message);
    };
    // The rows selected the first track as they were built, and the inspector shows it;
    // now the second alone is selected.
    CmObject* shown = inspector->getObject();
    EXPECT_EQ(shown, tracks[0]);
    // The list reports its changes through the messenger, which is not dispatched in this test.
    // The inspector therefore still shows the first track until one of the messages below is
    // delivered by hand.
    list->deselectAll();
    list->setTrackSelected(tracks[1], true);
    // Only the project's own track list's change is followed.
    changed(root(1), list);
    EXPECT_EQ(inspector->getObject(), shown);
    changed(root(0), unit);
    EXPECT_EQ(inspector->getObject(), shown);
    changed(root(0), list);
    EXPECT_EQ(inspector->getObject(), tracks[1]);
    // The document's deactivation clears it; its activation shows the selection again.
    FMessage deactivation("Document Deactivation");
    // The answer 1 says that the unit took the message. Deactivation changes what the inspector
    // shows and leaves the selection itself alone, which is why activation can bring back
    // tracks[1].
    EXPECT_EQ(offerMessage(unit, &deactivation), 1);
    EXPECT_EQ(inspector->getObject(), nullptr);
    FMessage activation("Document Activation");
    EXPECT_EQ(offerMessage(unit, &activation), 1);
    EXPECT_EQ(inspector->getObject(), tracks[1]);
    unit->getInspectorValue()->changeValue(0);
    MProject::instance().removeRoot(root(0));
}

// Two tracks with one lane each make sure that the lane shown is the selected one and not just the
// first, and that it is not replaced by the track above it.
TEST_F(ProjectWindowFactoriesTest, TheInspectorShowsASelectedLaneItself)
{
    // Bass with a shown lane, then Drums with one: each lane shows its own panel, not its
    // track's.
    std::vector<MTrackEvent*> tracks;
    std::vector<MAutomationTrackEvent*> lanes;
    for (const char* name : {"Bass", "Drums"}) {
        auto* content = new MListNode(name);
        auto* track = new MTrackEvent(content, nullptr);
        content->release();
        auto* automation = new MAutomationNode("Automation");
        track->setAutomation(automation);
        // The reference from new ends here although the node is used again below. That works
        // because the track holds it since setAutomation.
        automation->release();
        auto* lane = new MAutomationTrackEvent();
        // The lane is marked open here and its node expanded below so that the lane gets a row of
        // its own. The entry count of 4 asserted after the opening depends on this.
        lane->setTrackFlags(PTrackList::kTrackOpen);
        auto* points = new MListNode("Points");
        lane->setNode(points);
        points->release();
        automation->addEvent(lane);
        automation->setExpanded(true);
        root(0)->getNode()->addEvent(track);
        tracks.push_back(track);
        lanes.push_back(lane);
    }
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    PTrackList* list = unit->getTrackList();
    // The rows are Bass, its lane, Drums and its lane, so the lanes sit at entries 1 and 3.
    // Checking this first keeps a missing row from looking like a fault of the inspector.
    ASSERT_EQ(list->getEntryCount(), 4);
    ASSERT_EQ(list->getEntry(1)->getTrackEvent(), lanes[0]);
    ASSERT_EQ(list->getEntry(3)->getTrackEvent(), lanes[1]);
    MProject::instance().addRoot(root(0));
    MProject::instance().activateRoot(root(0));
    unit->getInspectorValue()->changeValue(1);
    PInspectorInfoView* inspector = unit->getInspector();
    ASSERT_NE(inspector, nullptr);
    for (size_t i = 0; i < lanes.size(); ++i) {
        // Puts the lane's index into a failure message: 0 is the one under Bass, 1 the one under
        // Drums.
        SCOPED_TRACE(i);
        list->deselectAll();
        list->setTrackSelected(lanes[i], true);
        unit->updateInspector();
        EXPECT_EQ(inspector->getObject(), lanes[i]);
    }
    // A plain track is shown as itself.
    list->deselectAll();
    list->setTrackSelected(tracks[1], true);
    unit->updateInspector();
    EXPECT_EQ(inspector->getObject(), tracks[1]);
    unit->getInspectorValue()->changeValue(0);
    MProject::instance().removeRoot(root(0));
}

// Saves once outside a layout and once during one, then changes two of the saved values and loads
// them back. The first save must leave the column width out, which is why a fresh FAttributes is
// used for the second.
TEST_F(ProjectWindowFactoriesTest, ALayoutKeepsScrollControlsWidthAndTheInspector)
{
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    FAttributes outside;
    unit->saveAttributes(outside);
    int32_t value = -1;
    EXPECT_FALSE(outside.getInt32("TrackControlsWidth", value));

    // The flag is static and would reach into later tests if it stayed set. Only EXPECT checks
    // stand between here and the line that clears it, so a failed check cannot skip the clearing.
    UWindowManager::setLayoutInProgress(true);
    FAttributes saved;
    EXPECT_TRUE(unit->saveAttributes(saved));
    EXPECT_TRUE(saved.getInt32("TrackControlsWidth", value));
    EXPECT_EQ(value, unit->getLeftColumn()->getWidth());
    EXPECT_TRUE(saved.getInt32("VerticalScroll", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(saved.getInt32("Show Inspector", value));
    EXPECT_EQ(value, 0);
    double zoom = 0.0;
    EXPECT_TRUE(saved.getDouble("DataZoom", zoom));
    EXPECT_GT(zoom, 0.0);
    EXPECT_NE(saved.getAttributes("InspectorState"), nullptr);

    // Both values are moved away from what was just saved, so loading has to change something to
    // pass: the inspector goes from 0 to 1, and the column from the width it was laid out with to
    // 230.
    saved.setInt("TrackControlsWidth", 230);
    saved.setInt("Show Inspector", 1);
    EXPECT_TRUE(unit->loadAttributes(saved));
    EXPECT_EQ(unit->getLeftColumn()->getWidth(), 230);
    EXPECT_NE(unit->getInspector(), nullptr);
    UWindowManager::setLayoutInProgress(false);
    unit->getInspectorValue()->changeValue(0);
}

// Opens the window through createProjectWindow instead of the fixture's helper. The fixture's
// editor stays null, so closeProjectWindow does nothing and the test has to remove and release
// this window itself. A null document gives a null window.
TEST_F(ProjectWindowFactoriesTest, ADocumentsProjectWindowIsFoundByItsFactory)
{
    EXPECT_EQ(PArrangeController::createProjectWindow(nullptr), nullptr);
    UWindow* window = PArrangeController::createProjectWindow(documents[1]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(arrangeFactory.createWindow(root(1)), window);
    EXPECT_TRUE(arrangeFactory.isFactoryOf(window));
    PArrangeController* controller = PProjectWindowFactory::projectControllerOf(root(1));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getDocument(), documents[1]);
    const std::string title = window->getName().text();
    EXPECT_NE(title.find(" Project - "), std::string::npos) << title;
    EXPECT_NE(title.find(root(1)->getName()), std::string::npos) << title;
    if (UController* application = UController::getController())
        application->removeWindow(window);
    window->release();
    // Once the window is released the root has no project window to be found by, so no pointer to
    // the closed one may remain in the search.
    EXPECT_EQ(arrangeFactory.createWindow(root(1)), nullptr);
}

// The window as the headless server shows it, against a map painted from the geometry:
// the tool bar, the left column (controls over the record line), the separator and the
// right pane (ruler over the rows), each drawn alone at the rect the layout gives it.
TEST_F(ProjectWindowFactoriesTest, SeenThreeTrackWindowMatchesItsPiecesDrawnAlone)
{
    // The expected map is drawn from the same views, and their sizes depend on the font: the left
    // column is measured from a text. The fixed test font keeps the picture the same on different
    // machines.
    ASSERT_TRUE(raster::testFontMode());
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    // Lets the window be painted before its content is captured; what is compared is what the
    // server shows and not what is still waiting to be drawn.
    run();
    const raster::PixelMap shown = testing::windowContentOf(host, projectWindow);

    // Where a view sits in the window.
    auto inWindow = [](UView* view) {
        // Converts the view's own origin, so a view whose content is inset comes out moved by the
        // inset. The info line is such a view, which is why it goes through frameInWindow instead.
        UPoint origin(0, 0);
        view->localToWindow(origin);
        return URect(origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight());
    };
    CmLinkedList bars;
    projectWindow->collectViews("UToolBar", bars);
    ASSERT_EQ(bars.getCount(), 1);
    auto* toolBar = static_cast<UView*>(bars.at(0));
    // The same list is used for the next search, and the tool bar left in it would add to the one
    // view expected there.
    bars.removeAll();
    // The editor's info line sits between the tool bar and the columns.
    projectWindow->collectViews("PSelectionInfoView", bars);
    ASSERT_EQ(bars.getCount(), 1);
    auto* infoLine = static_cast<UView*>(bars.at(0));
    bars.removeAll();
    // Its frame, which its inset content does not cover.
    auto frameInWindow = [](UView* view) {
        // The frame is in the parent's coordinates, so the parent has to do the conversion.
        // Converting it through the view itself would count its position twice.
        const URect frame = view->getFrame();
        UPoint origin(frame.left, frame.top);
        view->getParent()->localToWindow(origin);
        return URect(origin.x, origin.y, origin.x + frame.getWidth(), origin.y + frame.getHeight());
    };
    EXPECT_EQ(frameInWindow(infoLine).top, inWindow(toolBar).bottom);
    UView* frame = unit->getLeftColumn()->getParent();
    const URect area = inWindow(frame);
    const int32_t H = area.getHeight(), W = area.getWidth();
    // The rules: the left column as wide as the record line needs, the separator's width,
    // then the right pane.
    const int32_t L = PArrangeController::leftColumnWidth(unit->getRecordLine()->getEffectiveFont());
    const std::vector<testing::Piece> pieces = {
        {toolBar, inWindow(toolBar)},
        {infoLine, frameInWindow(infoLine)},
        {unit->getLeftColumn(), URect(area.left, area.top, area.left + L, area.top + H)},
        {unit->getSeparator(), URect(area.left + L, area.top, area.left + L + USeparatorView::getThickness(),
                                     area.top + H)},
        {unit->getRightPane(),
         URect(area.left + L + USeparatorView::getThickness(), area.top, area.left + W, area.top + H)},
    };
    // Compares each expected rect with where the view really lies before anything is painted. A
    // layout error then shows as two rects and a class name, not just as a picture that differs.
    for (const testing::Piece& piece : pieces) {
        ASSERT_NE(piece.view, nullptr);
        EXPECT_EQ(piece.view == infoLine ? frameInWindow(piece.view) : inWindow(piece.view), piece.rect)
            << piece.view->getClassName();
    }
    // The scratch window has the frame and style of the real one, so its content area has the same
    // size and the pieces land on the same coordinates.
    auto* scratch = open<testing::UDocWindow>(projectWindow->getFrame(), "alone", projectWindow->getStyle());
    // The size of 1 by 1 is only a start: paintPiecesAlone gets the address to put the empty
    // window's picture here. More than 5000 pixels have to differ from it, so two windows that
    // both stayed empty cannot pass as equal.
    raster::PixelMap blank(1, 1, 32);
    const raster::PixelMap expected = testing::paintPiecesAlone(host, scratch, [this] { run(); }, pieces, &blank);
    EXPECT_GT(testing::compareImages(shown, blank, 0).count, 5000) << "the parts show";
    testing::expectGolden(shown, expected, "project-window-seen");
}

// A window that counts the "Selection Changed" broadcasts it hears.
class ListeningWindow : public ServerWindow {
public:
    ListeningWindow() : ServerWindow(URect(40, 40, 200, 200), kStyleCloseBox, "Listener", nullptr) {}
    bool handleMessage(FMessage* message) override
    {
        // The message is noted and then still passed to the base class. The model is kept as a
        // plain pointer from the latest broadcast; a second one would overwrite it and raise the
        // count to 2.
        if (message && message->is("Selection Changed")) {
            ++heard;
            model = message->getObject("Model");
        }
        return ServerWindow::handleMessage(message);
    }
    int heard = 0;
    CmObject* model = nullptr;
};

TEST_F(ProjectWindowFactoriesTest, TheTrackListReachesTheWindowsThroughItsHooks)
{
    const std::vector<MTrackEvent*> tracks = addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    auto* listener = new ListeningWindow();
    desktop->addWindow(listener, UDesktop::kDocumentPlane);
    PTrackList* list = unit->getTrackList();
    PTrackListHooks& hooks = PTrackList::hooks();

    // The row area is the track views' scroll view; a view outside one has none.
    int32_t top = -1, height = -1;
    // The two -1 values cannot pass the checks that follow, so getRowArea has to write both. The
    // height is that of the scroll view's client area, which the zoom below has to fill.
    ASSERT_TRUE(hooks.getRowArea(unit->getTrackViewList(), top, height));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(height, scrollViewAround(unit->getTrackViewList())->getClientRect().getHeight());
    CmObject stray;
    EXPECT_FALSE(hooks.getRowArea(&stray, top, height));
    EXPECT_EQ(hooks.getWindow(unit->getTrackViewList()), projectWindow);

    // "Zoom Tracks Full" through the real window: the rows share the visible height.
    FMessage zoom(2000u);
    auto* action = new GAction("Zoom", "Zoom Tracks Full");
    action->addAttribute("View", unit->getTrackViewList(), false);
    // The message owns the action through the last argument of 1, so the test has nothing to
    // release.
    zoom.setObject("Action", action, 1);
    EXPECT_EQ(offerMessage(list, &zoom), 1);
    int32_t sum = 0;
    for (int32_t i = 0; i < list->getEntryCount(); ++i)
        sum += list->getEntry(i)->getHeight();
    // The rows have to fill the visible height to the pixel. Three rows in 301 pixels, for
    // example, cannot all be 100 high; the pixel left over has to go to one of them.
    EXPECT_EQ(sum, height);
    // An update deferral left on after the zoom would hold back the window's later drawing.
    EXPECT_FALSE(projectWindow->isUpdateDeferred());

    // A selection change reaches every window once, with the project's root.
    list->setTrackSelected(tracks[0], true);
    // Two changes come before the first dispatch and have to be heard as one. The first pass lets
    // the list report, which queues the broadcast the second pass delivers; after a single pass
    // the listener would not have heard it yet.
    list->setTrackSelected(tracks[1], true);
    FMessenger::getMessenger()->dispatch(); // the list's pass
    FMessenger::getMessenger()->dispatch(); // the desktop's broadcast
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(listener->model, root(0));
}

// A transport that answers one named switch and can be recording.
class NamedSwitchTransport final : public MTransportDeviceHook, public UDescriptionClient {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    // A test sets this and the next answer through the two flags below. Recording counts when both
    // are true: running alone or record on alone does not start the record line's refresh.
    bool isRunning() const override { return running; }
    bool isRecordOn() const override { return recordOn; }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
    // The name is compared by content, not by pointer, and must not be null since a std::string is
    // made from it. Names other than "cycleButton" give null, so an unknown switch can be told
    // from a known one.
    UValue* getValue(const char* name) override { return std::string(name) == "cycleButton" ? &cycle : nullptr; }

    bool running = false;
    bool recordOn = false;
    UValue cycle;
};

// Outlive the window, which the base closes last.
struct IdleClockAndTransport {
    // These sit in a base of their own because C++ builds bases in the order they are listed and
    // destroys them in reverse. As members of ProjectWindowIdleTest they would be gone before the
    // base fixture closes the window; as its first base they are still there.
    ui::VirtualTickClock clock;
    NamedSwitchTransport transport;
};

// Turns waiting into plain calls: the tick is set by hand and the idle message is given straight
// to the unit. The refresh state is static in PArrangeController, so it is reset both before and
// after a test, or one test's due time would carry into the next.
class ProjectWindowIdleTest : protected IdleClockAndTransport, public ProjectWindowFactoriesTest {
protected:
    ProjectWindowIdleTest()
    {
        ui::setTickClock(&clock);
        PArrangeController::resetRecordInfoRefreshForTesting();
        MModelServices::instance().transportDevice = &transport;
    }
    ~ProjectWindowIdleTest() override
    {
        // The global pointers are cleared here, ahead of the base fixture's destructor and of the
        // clock and transport themselves. The window is then closed with neither of them in place,
        // and nothing global points to them once they are gone.
        MModelServices::instance().transportDevice = nullptr;
        PArrangeController::resetRecordInfoRefreshForTesting();
        TGTransport::resetForTesting();
        ui::setTickClock(nullptr);
    }
    // One idle pass at a tick (sixtieths of a second): the line it leaves.
    std::string idleAt(uint32_t ticks)
    {
        // The clock is set before the message goes out, because the unit compares the current tick
        // with its due time while it handles the idle message. The line read afterwards is the one
        // this pass left.
        clock.set(ticks);
        FMessage idle(UController::kIdleMessage);
        unit->handleMessage(&idle);
        return unit->getRecordInfo();
    }
    // The setup's rate shows which refresh the line last had; the transport runs at it, or
    // the idle pass would take the transport's rate into the setup.
    void setRate(float rate)
    {
        documents[0]->getSetup()->sampleRate = rate;
        gTransport().setSampleRate(rate);
    }
};

// The rate changes before a pass, so the number in the line tells whether that pass wrote it anew.
// The ticks sit closely around the due time, where a comparison with "not earlier" in place of
// "later" would already refresh at 960.
TEST_F(ProjectWindowIdleTest, TheRecordLineIsRefreshedOnIdleAtMostEveryFifteenSeconds)
{
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    unit->update(root(0), 0); // the project changed: the refresh starts
    ASSERT_TRUE(unit->isRecordInfoRunning());
    setRate(22050.0f);
    EXPECT_EQ(idleAt(60).rfind("Rec: 22050 Hz", 0), 0u); // 1000 ms: the first refresh
    setRate(48000.0f);
    // Due again after 1000 + 15000 ms: 15983 and 16000 ms are not later, 16016 is.
    EXPECT_EQ(idleAt(959).rfind("Rec: 22050 Hz", 0), 0u);
    EXPECT_EQ(idleAt(960).rfind("Rec: 22050 Hz", 0), 0u);
    EXPECT_EQ(idleAt(961).rfind("Rec: 48000 Hz", 0), 0u);
    setRate(96000.0f);
    // The refresh at 961 set a new due time fifteen seconds on, so one tick later the line still
    // shows 48000 although the setup already says 96000.
    EXPECT_EQ(idleAt(962).rfind("Rec: 48000 Hz", 0), 0u);
}

TEST_F(ProjectWindowIdleTest, TheRefreshStartsOnlyOnceTheProjectChangedOrRecordingRan)
{
    addThreeTracks();
    // A controller without a window, so that no opening or project change has started the refresh
    // beforehand. It holds the context itself; the reference from new is dropped through
    // getContext, as no other pointer to it was kept.
    auto* idleUnit = new PArrangeController(new MEditContext(root(0)));
    idleUnit->getContext(0)->release();
    ASSERT_FALSE(idleUnit->isRecordInfoRunning());
    FMessage idle(UController::kIdleMessage);
    const std::string before = idleUnit->getRecordInfo();
    clock.set(600);
    // Ten seconds are on the clock, more than the one second at which the test above got its first
    // refresh. What holds it back is that nothing has started it, not that it is too early.
    idleUnit->handleMessage(&idle);
    EXPECT_EQ(idleUnit->getRecordInfo(), before); // nothing ran: no refresh
    // Running without recording does not start it either; punched in does.
    struct Case {
        bool running, recordOn, refreshes;
    };
    // The state is reset for each case, because a refresh once started would run on and make the
    // next case look as if it had started it. The case that does start it comes last, since the
    // part after the loop needs it running.
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        PArrangeController::resetRecordInfoRefreshForTesting();
        transport.running = c.running;
        transport.recordOn = c.recordOn;
        idleUnit->handleMessage(&idle);
        EXPECT_EQ(idleUnit->isRecordInfoRunning(), c.refreshes) << c.running << c.recordOn;
        // Before this controller's first refresh its line does not begin with "Rec: ", so the
        // prefix alone tells whether one has taken place.
        EXPECT_EQ(std::string(idleUnit->getRecordInfo()).rfind("Rec: ", 0) == 0, c.refreshes);
    }
    // Once started it continues after recording stopped.
    transport.running = transport.recordOn = false;
    setRate(32000.0f);
    // The last case refreshed at tick 600, and fifteen seconds are 900 ticks. At 1500 it would not
    // yet be due, so 1501 is the first tick that refreshes.
    clock.set(600 + 15 * 60 + 1);
    idleUnit->handleMessage(&idle);
    EXPECT_EQ(std::string(idleUnit->getRecordInfo()).rfind("Rec: 32000 Hz", 0), 0u);
    idleUnit->release();
}

// The unit is asked for switches by name and passes on the value object of whoever owns it: the
// editor, the snapper, the automation, the transport, or a menu it makes itself. Pointer equality
// matters here, as a button bound to a copy would change nothing in the owner.
TEST_F(ProjectWindowIdleTest, TheSkinsSwitchesReachTheirOwners)
{
    addThreeTracks();
    auto* colors = new UColorSet("Event Colors");
    colors->setColor("Red", UColor(0xff0000), 0);
    // The colours have to be in the root before "eventColor" is asked for, since a project without
    // them gets null for that name.
    root(0)->getAttributes().setObject(MEventImage::kEventColorsAttribute, colors, 1, true);
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    EXPECT_EQ(unit->getValue("activateButton"), editor->getPlayFocusValue());
    EXPECT_EQ(unit->getValue("audioSnapButton"), PSnapper::getZeroCrossingValue());
    EXPECT_EQ(unit->getValue("automationMode"), static_cast<UValue*>(MAutomation::getModeValue()));
    UValue* menu = unit->getValue("eventColor");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isA("UMenuValue"));
    EXPECT_EQ(unit->getValue("eventColor"), menu); // made once
    // The skin's other names are the transport's.
    EXPECT_EQ(unit->getValue("cycleButton"), &transport.cycle);
    EXPECT_EQ(editor->getValue("cycleButton"), &transport.cycle);
    EXPECT_EQ(unit->getValue("noSuchButton"), nullptr);
    // The editor's own names stay the editor's.
    EXPECT_EQ(editor->getValue("infoButton"), editor->getShowInfoValue());
    // The transport is looked up at the time of the call and not remembered, so taking it away
    // turns the same name into null at once.
    MModelServices::instance().transportDevice = nullptr;
    EXPECT_EQ(unit->getValue("cycleButton"), nullptr);
}

TEST_F(ProjectWindowIdleTest, AProjectWithoutEventColoursHasNoColourMenuYet)
{
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    EXPECT_EQ(unit->getValue("eventColor"), nullptr);
}

TEST_F(ProjectWindowIdleTest, TheZoomSliderZoomsTheRows)
{
    // The program's scheme, which makes the scroll bars the sliders sit beside.
    auto* scheme = new UScheme;
    // One scheme serves for all three arguments, and the release that follows gives up only the
    // reference from new. It has to be in place before the window opens, because the scroll bars
    // and sliders are placed while the window is built.
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    UScrollView* rows = scrollViewAround(unit->getTrackViewList());
    ASSERT_NE(rows, nullptr);
    std::vector<UView*> children;
    rows->getChildren(children);
    UIntValue* zoom = unit->getTrackList()->getScale()->getZoomValue();
    // Found by the value it drives and not by class alone, because the height slider is a USlider
    // among the same children.
    USlider* slider = nullptr;
    for (UView* child : children)
        if (child->isA("USlider") && static_cast<USlider*>(child)->getValue() == static_cast<UValue*>(zoom))
            slider = static_cast<USlider*>(child);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getHeight(), 60);
    EXPECT_EQ(slider->getFrame().bottom, rows->getVScrollBar()->getFrame().top);
    UScale* scale = unit->getTrackList()->getScale();
    // The two ends and their neighbours have to come back unchanged. A value that was turned into
    // a zoom and rounded on the way back could become 0 in place of 1, or 10000 in place of 9999.
    for (int32_t v : {0, 1, 9999, 10000}) {
        zoom->changeValue(v);
        EXPECT_EQ(zoom->getValue(), v);
    }
    zoom->changeValue(0);
    EXPECT_DOUBLE_EQ(scale->getZoom(), scale->getMinZoom());
    zoom->changeValue(10000);
    EXPECT_DOUBLE_EQ(scale->getZoom(), scale->getMaxZoom());
    // One past the end must not zoom further than the maximum. Only the scale is checked; what the
    // value itself reads afterwards is left open.
    zoom->changeValue(10001);
    EXPECT_DOUBLE_EQ(scale->getZoom(), scale->getMaxZoom());
    // Closed here and not left to the destructor, because the window was built with the scheme
    // that the next line takes away. The destructor's own call then finds nothing open.
    closeProjectWindow();
    UScheme::setSchemes(nullptr, nullptr, nullptr);
}

// Like the zoom slider, the memory and the height slider are there only beside real scroll bars,
// so a scheme is set before the window opens and taken away after it has closed.
TEST_F(ProjectWindowIdleTest, TheTrackControlsMemorySitsBetweenTheBarAndTheHeightSlider)
{
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    UScrollView* rows = scrollViewAround(unit->getTrackViewList());
    ASSERT_NE(rows, nullptr);
    std::vector<UView*> children;
    rows->getChildren(children);
    PTrackControlMemory* memory = nullptr;
    USlider* height = nullptr;
    for (UView* child : children) {
        if (auto* found = dynamic_cast<PTrackControlMemory*>(child))
            memory = found;
        if (child->isA("USlider") &&
            static_cast<USlider*>(child)->getValue() == static_cast<UValue*>(unit->getTrackList()->getHeightValue()))
            height = static_cast<USlider*>(child);
    }
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(height, nullptr);
    const URect bar = rows->getVScrollBar()->getFrame();
    // The parts below the bar follow one another without a gap. With the bar ending at 300 the
    // memory runs from 300 to 325 and the height slider from 325 to 405.
    EXPECT_EQ(memory->getFrame(), URect(bar.left, bar.bottom, bar.right, bar.bottom + 25));
    EXPECT_EQ(memory->getSizeMode(), 0xc00u);
    EXPECT_EQ(memory->getTrackList(), unit->getTrackList());
    EXPECT_EQ(height->getFrame().top, bar.bottom + 25);
    EXPECT_EQ(height->getHeight(), 80);
    // The memory and the slider fill the 105 pixels below the bar.
    EXPECT_EQ(height->getFrame().bottom, bar.bottom + 105);
    UUpDownBox* button = memory->getButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getStyle(), 0x8u);
    // A square of the bar's width at the memory's bottom.
    EXPECT_EQ(button->getFrame(), URect(0, 25 - bar.getWidth(), bar.getWidth(), 25));
    closeProjectWindow();
    UScheme::setSchemes(nullptr, nullptr, nullptr);
}

TEST_F(ProjectWindowIdleTest, TheQuantizeMenuIsMadeOnceAndHandsTheTimeScaleTheSetupsQuantize)
{
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    PTimeScale* scale = editor->getTimeScale();
    ASSERT_NE(scale, nullptr);
    // The time scale starts without a quantizer. Asking the unit for "quantMenu" makes the menu
    // and, in the same step, gives the scale the setup's quantizer, so this check has to come
    // before the first request.
    EXPECT_EQ(scale->getQuantizer(), nullptr);
    auto* menu = dynamic_cast<MQuantizePresetValue*>(unit->getValue("quantMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getQuantize(), PMidiSetup::get().getQuantize());
    EXPECT_TRUE(menu->showsSetup());
    EXPECT_EQ(unit->getValue("quantMenu"), menu);
    // The editor passes the name on to the unit and gets the menu already made, not a second one
    // with a state of its own.
    EXPECT_EQ(editor->getValue("quantMenu"), menu);
    PTimeQuantizer* quantizer = scale->getQuantizer();
    ASSERT_EQ(quantizer, PArrangeController::setupQuantizer());
    // The setup's 1/16 grid: 120 ticks, rounded by the direction (0 nearest, half way
    // down; 1 down; 2 up, a grid point to the next one, as the MIDI quantize does); no
    // signatures leave the position.
    TSignatureMap* signatures = root(0)->getSignatureMap();
    ASSERT_NE(signatures, nullptr);
    struct Case {
        double ticks;
        int32_t direction;
        double expected;
    };
    // With direction 0, 60 lies half way between 0 and 120 and goes down to 0, while 61 goes up to
    // 120. With direction 2, 240 lies on the grid and still moves on to 360. A negative position
    // such as -5 goes to the nearest grid point, 0.
    const Case cases[] = {
        {240, 0, 240}, {240, 1, 240}, {240, 2, 360}, {239, 0, 240}, {241, 0, 240}, {239, 1, 120},
        {241, 2, 360}, {59, 0, 0},    {60, 0, 0},    {61, 0, 120},  {121, 2, 240}, {-5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(quantizer->quantize(c.ticks, signatures, c.direction), c.expected)
            << c.ticks << " " << c.direction;
    EXPECT_DOUBLE_EQ(quantizer->quantize(239, nullptr, 0), 239);
}

// The cases follow one rule: the button is as wide as the view and its top is the height less the
// width, but not below 0. For 16 by 25 the top is 9; for 26 by 25 it would be -1 and becomes 0, so
// the button is no longer square. Negative sizes count as 0, which puts the button for -3 by 25 at
// 25 with no height.
TEST(TrackControlMemoryTest, TheButtonIsASquareAtTheBottomOfTheView)
{
    struct Case {
        int32_t width, height;
        URect button;
    };
    // About the width equal to the height, a negative top and negative sizes.
    const Case cases[] = {
        {16, 25, URect(0, 9, 16, 25)}, {24, 25, URect(0, 1, 24, 25)}, {25, 25, URect(0, 0, 25, 25)},
        {26, 25, URect(0, 0, 26, 25)}, {0, 25, URect(0, 25, 0, 25)},  {16, 0, URect(0, 0, 16, 0)},
        {-3, 25, URect(0, 25, 0, 25)}, {16, -4, URect(0, 0, 16, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(PTrackControlMemory::buttonFrame(c.width, c.height), c.button);
    }
    // The real view has to place its button by the same rule as the static function, and has to do
    // so without a track list.
    auto* memory = new PTrackControlMemory(URect(0, 0, 16, 25), nullptr);
    EXPECT_EQ(memory->getButton()->getFrame(), URect(0, 9, 16, 25));
    EXPECT_EQ(memory->getButton()->getSizeMode(), 3584);
    memory->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Moves the strip's scale away from the fitted resolution and expects a document change to bring
// it back. The first update, sent before the overview is switched on, only has to pass without
// harm.
TEST_F(ProjectWindowIdleTest, TheOverviewStripRefitsWhenTheDocumentChanges)
{
    addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    // Hidden, the strip is left alone.
    unit->update(documents[0], 0);
    editor->getShowOverviewValue()->changeValue(1);
    ASSERT_NE(editor->getOverviewView(), nullptr);
    auto* strip = dynamic_cast<PTimeOverview*>(editor->getOverviewView()->getFirstChild());
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->getWidth(), 0);
    PTimeScale* scale = strip->getTimeScale();
    ASSERT_NE(scale, nullptr);
    const double fitted = scale->getResolution();
    // Three times the value plus one differs from any fitted resolution of zero or more: 0.5
    // becomes 2.5. The last check can therefore pass only if the strip was really fitted again.
    scale->setResolution(fitted * 3.0 + 1.0);
    // No messenger pass follows, so the change has to reach the strip within this call.
    documents[0]->changed(0);
    EXPECT_DOUBLE_EQ(scale->getResolution(), fitted);
}

// What the pool was asked to select, and in which window.
struct PoolSelection {
    UWindow* window = nullptr;
    std::vector<CmObject*> items;
    // Counted apart from the items, so that a call with an empty list can be told from no call.
    int32_t calls = 0;
};
PoolSelection gPoolSelection;

// Used as the pool's selectInWindow hook; it has no state of its own, so it writes to the global
// record. The pointers are copied out because the container belongs to the caller and may be gone
// when the test looks. A later call replaces the window and items and raises the count.
bool recordPoolSelection(PPool*, UWindow* window, const CmContainer& items)
{
    ++gPoolSelection.calls;
    gPoolSelection.window = window;
    gPoolSelection.items.clear();
    for (int32_t i = 0; i < items.getCount(); ++i)
        gPoolSelection.items.push_back(items.at(i));
    return true;
}

// Sends the command for several selections, first as a query and then to be carried out. Both have
// to give the same answer: 1 when the selection holds at least one clip, -1 when it holds none.
// Only the second may open the pool window and select in it.
TEST_F(ProjectWindowFactoriesTest, FindSelectedInPoolOpensThePoolAndSelectsEachClipOnce)
{
    const std::vector<MTrackEvent*> tracks = addThreeTracks();
    openProjectWindow();
    ASSERT_NE(projectWindow, nullptr);
    PPool* pool = root(0)->getPool();
    ASSERT_NE(pool, nullptr);
    // The path is released once the clip has it, and the clip comes back with the reference from
    // new, which the end of the test gives up. The test itself writes no such files.
    auto clipAt = [](const char* name) {
        auto* path = new FNPath((::testing::TempDir() + name).c_str(), kPathFile);
        auto* clip = new PAudioClip(path);
        path->release();
        return clip;
    };
    PAudioClip* drums = clipAt("find-drums.wav");
    PAudioClip* vox = clipAt("find-vox.wav");
    // The pool's window is open (a view shows its tree).
    GTreeInformer* informer = new GTreeInformer(pool->getTree());
    PPoolWindow* poolWindow = show<PPoolWindow>(pool);
    gToOpen = poolWindow;
    PPoolHooks saved = PPool::getHooks();
    // The hooks are global to PPool. The copy changes one of them and keeps the rest as they were,
    // and the saved set goes back at the end so that later tests do not land in this recorder.
    PPoolHooks recording = saved;
    recording.selectInWindow = &recordPoolSelection;
    PPool::setHooks(recording);
    gPoolSelection = {};

    // Two events of the drums' clip on "Drums", a marker on "Bass", the vocal on "Vox": the
    // selection lists them in row order.
    auto* first = new MAudioEvent(drums);
    auto* again = new MAudioEvent(drums);
    auto* second = new MAudioEvent(vox);
    auto* plain = new MMarkerEvent();
    tracks[0]->getNode()->addEvent(plain);
    tracks[1]->getNode()->addEvent(first);
    tracks[1]->getNode()->addEvent(again);
    tracks[2]->getNode()->addEvent(second);
    // The window was open before the events were added, so its rows have to be told. The flag says
    // what kind of change it was while the list updates, and is cleared right after so that a
    // later update does not take it for a new one.
    root(0)->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    unit->getTrackList()->update(root(0), 1);
    root(0)->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    ASSERT_EQ(unit->getTrackViewList()->countTrackViews(), 3);
    GSelection* selection = unit->getTrackViewList()->getSelection();
    ASSERT_NE(selection, nullptr);
    // Makes a message and an action anew for each call; the message owns the action, so there is
    // nothing to clean up. The result is the unit's answer to the command, for a query as well as
    // for the real run.
    auto send = [&](bool query) {
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", new GAction("Audio", "Find Selected in Pool"), 1);
        return offerMessage(unit, &message);
    };
    struct Case {
        const char* what;
        std::vector<CmObject*> selected;
        std::vector<CmObject*> clips;
    };
    // The last case covers the filtering: the marker event has no clip, the second event on the
    // drums' clip repeats one already collected, and the result is {drums, vox} in the order of
    // the rows. The second case shows that a selection without any audio event counts the same as
    // an empty one.
    const std::vector<Case> cases = {
        {"nothing selected", {}, {}},
        {"no audio event", {plain}, {}},
        {"one audio event", {second}, {vox}},
        {"two events of one clip, a plain one and another clip", {first, plain, again, second}, {drums, vox}},
    };
    for (const Case& c : cases) {
        selection->removeAll();
        for (CmObject* object : c.selected)
            selection->add(object);
        CmLinkedList clips;
        // The list only borrows the clips. With ownership it would release them when it goes out
        // of scope at the end of the case, while the events and the test still use them.
        clips.setOwnershipMode(CmContainer::kModeNone);
        unit->collectSelectedClips(clips);
        std::vector<CmObject*> collected;
        for (int32_t i = 0; i < clips.getCount(); ++i)
            collected.push_back(clips.at(i));
        EXPECT_EQ(collected, c.clips) << c.what;
        // Both records are global and still hold the last case's entries, which would otherwise be
        // counted for this one.
        gAsked.clear();
        gPoolSelection = {};
        const int32_t expected = c.clips.empty() ? -1 : 1;
        EXPECT_EQ(send(true), expected) << c.what;
        EXPECT_TRUE(gAsked.empty()) << c.what << ": a query opens nothing";
        EXPECT_EQ(send(false), expected) << c.what;
        if (c.clips.empty()) {
            EXPECT_TRUE(gAsked.empty()) << c.what;
            EXPECT_EQ(gPoolSelection.calls, 0) << c.what;
            continue;
        }
        // Slot 0 with show set: the command wants the pool window in view, where a factory's
        // createWindow asks for the same window hidden.
        EXPECT_EQ(gAsked, (std::vector<Asked>{{0, true}})) << c.what;
        // Counted after both the query and the real run, so a total of 1 also shows that the query
        // selected nothing.
        EXPECT_EQ(gPoolSelection.calls, 1) << c.what;
        EXPECT_EQ(gPoolSelection.window, poolWindow) << c.what;
        EXPECT_EQ(gPoolSelection.items, c.clips) << c.what;
    }
    selection->removeAll();
    PPool::setHooks(saved);
    drums->release();
    vox->release();
    informer->release();
}

}} // namespace
} // namespace lumetra
