// The list editor's controller and value bar on a part with a note, a controller, a program
// change, a poly pressure, a pitch bend and a system-exclusive message, without a window.
#include "project/browser/tests/BrowserTestSupport.h"

#include "editors/midieditors/list/ListEditorRegistration.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/list/PListEditController.h"
#include "editors/midieditors/list/PListFilterController.h"
#include "editors/midieditors/list/PListViewer.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "editors/midi/PMidiColorMenu.h"
#include "foundation/messaging/FDependencies.h"
#include "ui/controls/UValue.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTime.h"
#include "framework/GAction.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "ui/windows/USeparatorView.h"
#include "model/MContext.h"
#include "ui/draw/UColor.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include "framework/GSelection.h"
#include "persistence/attributes/FAttributes.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSnapper.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "editors/midi/MMidiInputSwitches.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "editors/timeview/PTimeEditController.h"
#include "midi/devices/tests/StubTransportDevice.h"
#include "midi/tracks/MMidiPlayer.h"
#include "model/MModelServices.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class ListEditorTest : public BrowserProject {
protected:
    void SetUp() override
    {
        BrowserProject::SetUp();
        rootContext = new MEditContext(root, root->getNode());
        partContext = new MEditContext(rootContext, keysPart);
        unit = new PListEditController(partContext);
        frame = unit->createView(URect(0, 0, 900, 400));
    }
    void TearDown() override
    {
        if (display)
            display->release();
        if (scale)
            scale->release();
        // The window's order: the unit goes before its views.
        unit->release();
        if (frame)
            frame->release();
        partContext->release();
        rootContext->release();
        BrowserProject::TearDown();
    }

    std::vector<int32_t> values() const
    {
        return {note->getValue(), controller->getValue(), program->getValue(),
                poly->getValue(), bend->getValue()};
    }
    // The middle of a row in the bar's own coordinates, at x.
    UPoint rowPoint(int32_t row, int32_t x) const
    {
        GFolderViewer* list = unit->getListViewer();
        return UPoint(x, (list->getRowTop(row) + list->getRowTop(row + 1)) / 2);
    }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    int32_t rowOf(const MEvent* event) const
    {
        GFolderViewer* list = unit->getListViewer();
        for (int32_t r = 0; r < list->getRowCount(); ++r) {
            RowPosition position;
            position.index = r;
            if (list->locateRow(position) && linkOf(position.entry)->getObject() == event)
                return r;
        }
        return -1;
    }

    // A display beside the unit's list on the part's context (or the one given), 1000 pixels
    // wide, a hundredth of a second a pixel.
    PListViewer* makeDisplay(MEditContext* context = nullptr)
    {
        scale = new PTimeScale();
        scale->setEnd(TTime(gSecondsDomain, 3600.0));
        scale->setResolution(0.01);
        display = new PListViewer(unit->getListViewer(), MEditContextHolder(context ? context : partContext));
        display->setFrame(URect(0, 0, 1000, 200), false);
        display->setTimeScale(scale);
        display->setViewKind(PArrInformer::kViewMidiPart);
        return display;
    }
    int32_t xOf(double seconds) const
    {
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    }
    // The display's selection, in no order.
    std::set<MEvent*> shownSelection() const
    {
        std::set<MEvent*> events;
        CmIterator* it = display->getSelection()->newIterator();
        while (CmObject* object = it->next())
            events.insert(static_cast<MEvent*>(object));
        delete it;
        return events;
    }
    // The events of the list's selected rows.
    std::set<MEvent*> listSelection() const
    {
        std::set<MEvent*> events;
        auto* selection = static_cast<GTreeSelection*>(unit->getListViewer()->getSelection());
        CmIterator* it = selection->getEntries().newIterator();
        while (CmObject* entry = it->next())
            events.insert(linkOf(static_cast<GTreeEntry*>(entry))->getEvent());
        delete it;
        return events;
    }
    GTreeEntry* entryOf(const MEvent* event) const { return display->findEntryForObject(event); }
    static void flush() { FDependencies::getTable().flushDeferred(nullptr); }

    MEditContext* rootContext = nullptr;
    MEditContext* partContext = nullptr;
    PListEditController* unit = nullptr;
    UView* frame = nullptr;
    PListViewer* display = nullptr;
    PTimeScale* scale = nullptr;
};

TEST_F(ListEditorTest, TheValueAtXFillsTheBarFromTheRightEdgeAndStaysInItsRange)
{
    constexpr int32_t kWidth = 75;
    struct Case {
        int32_t x;
        int32_t maximum;
        int32_t value;
    };
    const Case cases[] = {
        {-1, 127, 127},   {0, 127, 127},       {1, 127, 125},        {37, 127, 64},
        {kWidth - 1, 127, 1}, {kWidth, 127, 0}, {kWidth + 1, 127, 0}, {0, 16383, 16383},
        {kWidth, 16383, 0},   {1, 16383, 16164},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PListValueViewer::valueAt(c.x, kWidth, c.maximum), c.value) << "x " << c.x << " of " << c.maximum;
    EXPECT_EQ(PListValueViewer::valueAt(10, 0, 127), 0) << "a bar without width";
    // The bar's left edge for a value, the inverse: full at the left edge, none at the right.
    EXPECT_EQ(PListValueViewer::barLeft(1.0f, kWidth), 0);
    EXPECT_EQ(PListValueViewer::barLeft(0.0f, kWidth), kWidth);
    EXPECT_EQ(PListValueViewer::barLeft(0.5f, 80), 40);
}

TEST_F(ListEditorTest, TheTitleNamesTheEntryKindAndTheObject)
{
    ASSERT_NE(frame, nullptr);
    CmStr title;
    ASSERT_TRUE(unit->getTitle(title));
    EXPECT_STREQ(title.text(), "List Editor - [Midi Part] Keys Part");
    EXPECT_TRUE(unit->isListMode());

    root->setName("Song");
    makeInformer();
    GTreeEntry* project = tree->getRoot();
    GTreeEntry* track = entryFor(project, keys);
    GTreeEntry* part = track ? entryFor(track, keysPart) : nullptr;
    ASSERT_NE(part, nullptr);
    struct Case {
        GTreeEntry* entry;
        const char* title;
    };
    const Case cases[] = {
        {project, "List Editor - Song"},
        {track, "List Editor - [Midi Track] Keys"},
        {part, "List Editor - [Midi Part] Keys Part"},
        {nullptr, "List Editor - Song"},
    };
    for (const Case& c : cases) {
        unit->makeTitle(c.entry, title);
        EXPECT_STREQ(title.text(), c.title);
    }
    for (GTreeEntry* e = project->getFirstChild(); e; e = e->getNextSibling()) {
        PArrBrowseLink* link = linkOf(e);
        if (link && link->is(PArrBrowseLink::kTempoTrack)) {
            unit->makeTitle(e, title);
            EXPECT_STREQ(title.text(), "List Editor - Tempo Track");
        }
        if (link && link->is(PArrBrowseLink::kSignatureTrack)) {
            unit->makeTitle(e, title);
            EXPECT_STREQ(title.text(), "List Editor - Signature Track");
        }
    }
}

TEST_F(ListEditorTest, AStrokeOverEveryRowSetsTheValuesAlongItsLineAsOneUndoStepAndLeavesTheSysexAlone)
{
    ASSERT_NE(frame, nullptr);
    PListValueViewer* bar = unit->getValueBar();
    ASSERT_NE(bar, nullptr);
    GFolderViewer* list = unit->getListViewer();
    ASSERT_EQ(list->getRowCount(), 6);
    const int32_t last = rowOf(sysex);
    ASSERT_EQ(last, 5) << "the message is the part's last event";
    const int32_t width = bar->getFrame().getWidth();
    const std::vector<int32_t> before = values();
    const int32_t sysexValue = sysex->getValue();
    const PSysexChunk* sysexBytes = sysex->getChunk();
    const int32_t entries = undoCount();

    // From the first row at the left edge straight to the last row at the right edge.
    EXPECT_TRUE(bar->editValues(1, rowPoint(0, 0)));
    EXPECT_TRUE(bar->editValues(2, rowPoint(last, width)));
    EXPECT_TRUE(bar->editValues(3, rowPoint(last, width)));

    EXPECT_EQ(note->getValue(), 127) << "the press sets the first row";
    // The rows between take the line's x at their tops: each lower than the row above.
    const std::vector<MMidiEvent*> rows = {note, controller, program, poly, bend};
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_LT(rows[r]->getNormalizedValue(), rows[r - 1]->getNormalizedValue()) << "row " << r;
    EXPECT_GT(bend->getValue(), 127) << "a pitch bend scales to its 14 bits";
    EXPECT_EQ(sysex->getValue(), sysexValue);
    EXPECT_EQ(sysex->getChunk(), sysexBytes);
    EXPECT_EQ(undoCount(), entries + 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Edit Values");

    root->getActionProcessor()->undo();
    EXPECT_EQ(values(), before) << "one undo gives every row its value back";
}

TEST_F(ListEditorTest, AStrokeBackOverARowRecordsItsOldValueOnce)
{
    ASSERT_NE(frame, nullptr);
    PListValueViewer* bar = unit->getValueBar();
    const std::vector<int32_t> before = values();
    bar->editValues(1, rowPoint(0, 10));
    bar->editValues(2, rowPoint(1, 20));
    bar->editValues(2, rowPoint(0, 30));
    bar->editValues(2, rowPoint(1, 40));
    bar->editValues(3, rowPoint(1, 40));
    EXPECT_NE(values(), before);
    root->getActionProcessor()->undo();
    EXPECT_EQ(values(), before) << "the first recorded value of each row comes back";
}

TEST_F(ListEditorTest, AClickOnABarIsAnUndoStepEvenWithoutAChangeAndAClickOffTheBarsIsNone)
{
    ASSERT_NE(frame, nullptr);
    PListValueViewer* bar = unit->getValueBar();
    const int32_t width = bar->getFrame().getWidth();
    // The note's velocity is the one x = 10 stands for.
    const int32_t same = 10;
    note->setValue(PListValueViewer::valueAt(same, width, 127));
    struct Case {
        const char* what;
        int32_t row;
        int32_t x;
        int32_t steps;
    };
    const Case cases[] = {
        {"the note's bar at its own value", 0, same, 1},
        {"the system-exclusive row", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t entries = undoCount();
        const std::vector<int32_t> before = values();
        bar->editValues(1, rowPoint(c.row, c.x));
        bar->editValues(3, rowPoint(c.row, c.x));
        EXPECT_EQ(undoCount(), entries + c.steps);
        EXPECT_EQ(values(), before);
    }
}

TEST_F(ListEditorTest, TheValueBarShowsOnlyForAMidiPartAndAControllerWithoutAProjectBuildsNothing)
{
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(unit->getValueBar(), nullptr);
    EXPECT_NE(unit->getValueBar()->getParent(), nullptr) << "the part's list has its bar";
    auto* browser = new PListEditController();
    EXPECT_FALSE(browser->isListMode());
    EXPECT_EQ(browser->createView(URect(0, 0, 400, 300)), nullptr);
    CmStr title;
    browser->getTitle(title);
    EXPECT_STREQ(title.text(), "Browser");
    browser->release();
}

TEST_F(ListEditorTest, EachEventIsABarInItsRowAndEventsWithoutALengthAreFivePixelsWide)
{
    ASSERT_NE(frame, nullptr);
    GFolderViewer* list = unit->getListViewer();
    makeDisplay();
    const double partStart = keysPart->getStart();
    for (MEvent* event : std::vector<MEvent*>{note, controller, program, poly, bend, sysex}) {
        SCOPED_TRACE(event->getClassName());
        const int32_t row = rowOf(event);
        URect bar;
        ASSERT_TRUE(display->getEventRect(event, partContext, bar));
        EXPECT_EQ(bar.top, list->getRowTop(row));
        EXPECT_EQ(bar.bottom, list->getRowTop(row + 1));
        EXPECT_EQ(bar.left, xOf(partStart + event->getStart()));
        if (event == note)
            EXPECT_EQ(bar.right, xOf(partStart + partContext->eventLengthToGlobal(note)));
        else
            EXPECT_EQ(bar.getWidth(), PListViewer::kPointWidth);
    }
    EXPECT_GT(xOf(partStart + partContext->eventLengthToGlobal(note)) - xOf(partStart), PListViewer::kPointWidth);

    // A hit lies within the bar's edges, both included.
    URect bar;
    ASSERT_TRUE(display->getEventRect(controller, partContext, bar));
    const int32_t y = (bar.top + bar.bottom) / 2;
    struct Hit {
        int32_t x;
        bool hits;
    };
    for (const Hit& h : {Hit{bar.left - 1, false}, Hit{bar.left, true}, Hit{bar.right, true}, Hit{bar.right + 1, false}}) {
        MEvent* found = nullptr;
        MEditContext* context = nullptr;
        EXPECT_EQ(display->findEventAt(UPoint(h.x, y), found, context), h.hits) << "x " << h.x;
        EXPECT_EQ(found, h.hits ? static_cast<MEvent*>(controller) : nullptr);
    }

    // The list never numbered another part's event; the project's tracks have no bars.
    MEvent* other = bassPart->getNode()->getEvent(0);
    EXPECT_FALSE(display->getEventRect(other, partContext, bar));
    display->setViewKind(PListViewer::kProjectView);
    EXPECT_FALSE(display->getEventRect(note, partContext, bar));
}

TEST(ListFilter, EachCheckValueIsItsBitOfTheMaskBothWays)
{
    // Values announce their changes later, as the event loop delivers them.
    auto flush = [] { FDependencies::getTable().flushDeferred(nullptr); };
    auto* filter = new PListFilterController();
    UIntValue* mask = filter->getMask();
    EXPECT_EQ(mask->getMax(), PListFilterController::kMaskMaximum);
    EXPECT_EQ(filter->getValue("tempo"), nullptr);
    int32_t all = 0;
    for (const PListFilterController::Kind& kind : PListFilterController::kKinds) {
        SCOPED_TRACE(kind.name);
        UValue* check = filter->getValue(kind.name);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->getTag(), kind.bit);
        EXPECT_EQ(check->getValue(), 0);
        check->setValue(1);
        flush();
        EXPECT_EQ(mask->getValue(), kind.bit) << "checking sets only its bit";
        check->setValue(0);
        flush();
        EXPECT_EQ(mask->getValue(), 0);
        mask->setValue(kind.bit);
        flush();
        EXPECT_EQ(check->getValue(), 1) << "the mask's bit checks it";
        mask->setValue(0);
        flush();
        EXPECT_EQ(check->getValue(), 0);
        all |= kind.bit;
    }
    EXPECT_EQ(all, 127) << "the seven kinds are the bits 1 to 64";
    mask->setValue(1 | 32);
    flush();
    EXPECT_EQ(filter->getValue("note")->getValue(), 1);
    EXPECT_EQ(filter->getValue("sysEx")->getValue(), 1);
    EXPECT_EQ(filter->getValue("controller")->getValue(), 0);
    filter->release();
}

TEST_F(ListEditorTest, TheFilterMaskHidesItsKindsFromTheList)
{
    ASSERT_NE(frame, nullptr);
    GFolderViewer* list = unit->getListViewer();
    UValue* mask = unit->getValue("mask");
    ASSERT_NE(mask, nullptr);
    struct Case {
        int32_t mask;
        int32_t rows;
    };
    // Note, controller, program change, poly pressure, pitch bend, system-exclusive.
    const Case cases[] = {{0, 6}, {1, 5}, {4, 5}, {1 | 4 | 16, 3}, {32, 5}, {127, 0}, {0, 6}};
    for (const Case& c : cases) {
        mask->setValue(c.mask);
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(list->getRowCount(), c.rows) << "mask " << c.mask;
    }
}

TEST_F(ListEditorTest, TheWidthsAndTheFilterComeBackInTheNextEditor)
{
    ASSERT_NE(frame, nullptr);
    FDefaults* settings = FDefaultPool::getSection(PListEditController::kSection, 0, true);
    ASSERT_NE(settings, nullptr);
    // Fresh settings: the explorer 500 and the tree pane 170 wide, the tree hidden in list mode.
    PListEditController::fileDefaults();
    EXPECT_EQ(settings->getInt("Explorer Width"), PListEditController::kDefaultExplorerWidth);
    EXPECT_EQ(settings->getInt("Tree Width"), PListEditController::kDefaultTreeWidth);
    EXPECT_TRUE(unit->isTreeHidden());
    unit->getValue("mask")->setValue(1 | 32);
    unit->getValue("filterButton")->setValue(1);
    unit->writeUnitSettings();
    EXPECT_EQ(settings->getInt("Filter Setting"), 1 | 32);
    EXPECT_EQ(settings->getInt("Filter Button"), 1);
    EXPECT_EQ(settings->getInt("Tree Width"), 210) << "the pane this editor was built with (the fixture's fresh settings)";
    const int32_t explorer = settings->getInt("Explorer Width");
    EXPECT_EQ(explorer, 900 - PListValueViewer::kWidth + 210) << "the list's width and the hidden tree pane";

    settings->setInt("Tree Width", 170);
    settings->setInt("Explorer Width", 600);
    auto* next = new PListEditController(partContext);
    // Stored and read back unchanged: the widths do not creep from one editor to the next.
    {
        auto* same = new PListEditController(partContext);
        // As the window lays it out: the explorer left of the ruler (no ruler here).
        UView* built = same->createLaneContent(URect(0, 0, 900, 400), same->getLeftInset(), 900 - PListValueViewer::kWidth);
        same->writeUnitSettings();
        EXPECT_EQ(settings->getInt("Tree Width"), 170);
        EXPECT_EQ(settings->getInt("Explorer Width"), 600);
        same->release();
        if (built)
            built->release();
    }
    EXPECT_EQ(next->getLeftInset(), 600 - 170) << "the list keeps the explorer's width less the hidden tree";
    UView* view = next->createView(URect(0, 0, 900, 400));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(next->getValue("mask")->getValue(), 1 | 32);
    EXPECT_EQ(next->getValue("filterButton")->getValue(), 1);
    next->release();
    view->release();
}

// The tree switch (tag 78) puts the tree pane back beside the list and takes it out again:
// the explorer widens by the pane's width, the display beside it gives that width up, the
// value bar stays; hidden again, every view is where it was, and the stored widths are the
// same either way.
TEST_F(ListEditorTest, TheTreeSwitchShowsAndHidesTheTreePaneAndTheDisplayMakesRoom)
{
    auto* lane = new PListEditController(partContext);
    const int32_t left = lane->getLeftInset();
    UView* built = lane->createLaneContent(URect(0, 0, 900, 400), left, 900 - PListValueViewer::kWidth);
    ASSERT_NE(built, nullptr);
    UValue* tree = lane->getValue("treeButton");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getTag(), PListEditController::kTreeSwitchTag);
    EXPECT_EQ(tree->getValue(), 0) << "list mode opens with the tree hidden";
    ASSERT_TRUE(lane->isTreeHidden());
    std::vector<UView*> children;
    built->getChildren(children);
    auto frames = [&] {
        std::vector<URect> out;
        for (UView* child : children)
            out.push_back(child->getFrame());
        return out;
    };
    auto* explorer = dynamic_cast<GExplorerView*>(children.front());
    ASSERT_NE(explorer, nullptr);
    PListViewer* display = lane->getEventDisplay();
    ASSERT_NE(display, nullptr);
    UView* displayFrame = display->getParent() ? display->getParent()->getParent() : nullptr;
    ASSERT_NE(displayFrame, nullptr);
    UView* holder = explorer->getFolderView()->getParent();
    const std::vector<URect> hidden = frames();
    const URect displayHidden = displayFrame->getFrame();
    FDefaults* settings = FDefaultPool::getSection(PListEditController::kSection, 0, true);
    ASSERT_NE(settings, nullptr);
    lane->writeUnitSettings();
    const int32_t storedTree = settings->getInt("Tree Width"), storedExplorer = settings->getInt("Explorer Width");
    const int32_t pane = storedTree;

    for (int round = 0; round < 2; ++round) {
        tree->setValue(1);
        flush();
        EXPECT_FALSE(lane->isTreeHidden()) << "round " << round;
        EXPECT_EQ(explorer->getTreeView()->getParent(), explorer);
        USeparatorView* separator = explorer->getSeparator();
        EXPECT_EQ(separator->getParent(), explorer);
        const URect paneFrame = explorer->getTreeView()->getFrame(), bar = separator->getFrame();
        EXPECT_EQ(paneFrame.right, bar.left);
        EXPECT_EQ((bar.left + bar.right) / 2, pane) << "the pane ends where it was built to";
        EXPECT_EQ(paneFrame.getHeight(), 400);
        // The bar beside the explorer takes its width off the explorer.
        const int32_t thickness = USeparatorView::getThickness();
        EXPECT_EQ(explorer->getFrame().getWidth(), left + pane - thickness);
        EXPECT_EQ(holder->getFrame(), URect(bar.right, 0, left + pane - thickness, 400))
            << "the list right of the separator";
        EXPECT_EQ(displayFrame->getFrame().left, displayHidden.left + pane);
        EXPECT_EQ(displayFrame->getFrame().right, displayHidden.right) << "the display gives the width up";
        lane->writeUnitSettings();
        EXPECT_EQ(settings->getInt("Tree Width"), storedTree);
        EXPECT_EQ(settings->getInt("Explorer Width"), storedExplorer);
        tree->setValue(0);
        flush();
        EXPECT_TRUE(lane->isTreeHidden());
        EXPECT_EQ(explorer->getTreeView()->getParent(), nullptr);
        EXPECT_EQ(frames(), hidden) << "hidden again, every view where it was (round " << round << ")";
        lane->writeUnitSettings();
        EXPECT_EQ(settings->getInt("Tree Width"), storedTree);
        EXPECT_EQ(settings->getInt("Explorer Width"), storedExplorer);
    }
    // Already hidden: nothing moves.
    lane->showTree(false);
    EXPECT_EQ(frames(), hidden);
    lane->release();
    built->release();
}

// The "midiColor" value's colour mode colours a MIDI part's bars (palette colour 7 without
// one); a stroke in the value bar redraws the display only while the colours follow the
// values (velocity mode).
TEST_F(ListEditorTest, TheColourModeColoursTheBarsAndAStrokeRedrawsThemWhenTheyFollowTheValues)
{
    auto* lane = new PListEditController(partContext);
    UView* built = lane->createLaneContent(URect(0, 0, 900, 400), lane->getLeftInset(), 900 - PListValueViewer::kWidth);
    ASSERT_NE(built, nullptr);
    PListViewer* shown = lane->getEventDisplay();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getColorSource(), nullptr);
    EXPECT_EQ(shown->getEventColor(note, partContext, 127), UColor(7));
    ASSERT_NE(lane->getValue("midiColor"), nullptr);
    PMidiColorMenu* source = shown->getColorSource();
    ASSERT_NE(source, nullptr) << "made with the value, given to the display";
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(lane->getValue("editFeedback"), settings->getEditFeedback());
    EXPECT_EQ(lane->getValue("lengthSnap"), settings->getLengthSnap());

    auto* window = new lumetra::testing::TestWindow(URect(0, 0, 900, 400));
    window->addChild(built);
    PListValueViewer* bar = lane->getValueBar();
    ASSERT_NE(bar->getParent(), nullptr);
    URect displayArea(0, 0, shown->getWidth(), shown->getHeight());
    UPoint corner(0, 0);
    shown->localToGlobal(corner);
    UPoint windowCorner(0, 0);
    window->localToGlobal(windowCorner);
    displayArea.offset(corner.x - windowCorner.x, corner.y - windowCorner.y);
    struct Case {
        const char* what;
        int32_t mode;
        bool redrawn;
    } cases[] = {{"velocity", PMidiColorMenu::kVelocity, true}, {"pitch", PMidiColorMenu::kPitch, false},
                 {"part", PMidiColorMenu::kPart, false}};
    int32_t x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings->getColorMode()->setValue(c.mode);
        EXPECT_EQ(shown->colorsFollowValues(), c.redrawn);
        EXPECT_EQ(shown->getEventColor(note, partContext, 127), source->getEventColor(note, partContext, 127));
        window->validate(URect(0, 0, 900, 400));
        ASSERT_TRUE(window->getInvalidArea().isEmpty());
        const int32_t value = note->getValue();
        bar->editValues(1, UPoint(x, (lane->getListViewer()->getRowTop(rowOf(note)) + 4)));
        bar->editValues(3, UPoint(x, (lane->getListViewer()->getRowTop(rowOf(note)) + 4)));
        ASSERT_NE(note->getValue(), value);
        URect invalid = window->getInvalidArea();
        invalid.intersect(displayArea);
        EXPECT_EQ(!invalid.isEmpty(), c.redrawn);
        x += 10;
    }
    window->removeChild(built);
    window->release();
    lane->release();
    built->release();
}

// A line in Gray 50 under each row of the list, the last one under the last row; none
// under the row after it.
TEST_F(ListEditorTest, TheDisplayDrawsALineUnderEachOfTheListsRows)
{
    GFolderViewer* list = unit->getListViewer();
    auto* display = new PListViewer(list, MEditContextHolder(partContext));
    display->setFrame(URect(0, 0, 100, 200), false);
    const int32_t rows = list->getRowCount(), height = list->getRowTop(1) - list->getRowTop(0);
    ASSERT_GT(rows, 2);
    ASSERT_LT((rows + 1) * height, 200);
    lumetra::testing::Canvas canvas(100, 200);
    display->drawRowLines(*canvas.device, URect(0, 0, 100, 200));
    const uint32_t line = UColor::getNamedRGB(PListViewer::kRowLineColour);
    auto lineAt = [&](int32_t y) { return canvas.at(10, y) == line && canvas.at(90, y) == line; };
    for (int32_t row = 1; row <= rows + 1; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lineAt(row * height), row <= rows);
        EXPECT_FALSE(lineAt(row * height - 1));
        EXPECT_FALSE(lineAt(row * height + 1));
    }
    // Only the area's rows and their neighbours: a line far below the area is not drawn.
    lumetra::testing::Canvas part(100, 200);
    display->drawRowLines(*part.device, URect(0, 0, 100, height));
    EXPECT_EQ(part.at(10, height), line);
    EXPECT_EQ(part.at(10, 2 * height), line) << "the next row's line may reach into the area";
    EXPECT_NE(part.at(10, 3 * height), line);
    display->release();
}

// A selected bar is framed in pen 12 with a white line inside it, so that it shows on a fill
// of the frame's own red; an unselected bar's edge is black and its inside the fill.
TEST_F(ListEditorTest, ASelectedBarHasAWhiteLineInsideItsFrame)
{
    makeDisplay();
    URect bar;
    ASSERT_TRUE(display->getEventRect(note, partContext, bar));
    const int32_t y = (bar.top + bar.bottom) / 2;
    auto drawn = [&] {
        auto canvas = std::make_unique<lumetra::testing::Canvas>(1000, 200);
        display->drawEvents(*canvas->device, URect(0, 0, 1000, 200));
        return canvas;
    };
    const auto plain = drawn();
    const uint32_t fill = plain->at(bar.left + 4, y);
    EXPECT_EQ(plain->at(bar.left, y), UColor::getNamedRGB(0));
    EXPECT_EQ(plain->at(bar.left + 1, y), fill);
    GSelection* selection = display->getSelection();
    selection->add(note);
    display->showSelection(selection);
    const auto chosen = drawn();
    EXPECT_EQ(chosen->at(bar.left, y), UColor::getNamedRGB(12));
    EXPECT_EQ(chosen->at(bar.left + 1, y), UColor::getNamedRGB(1));
    EXPECT_EQ(chosen->at(bar.left + 4, bar.top + 1), UColor::getNamedRGB(1));
    EXPECT_EQ(chosen->at(bar.left + 4, y), fill) << "the inside keeps its fill";
}

// A redraw of a strip reads only the rows it covers: each of their bars comes out as in a
// redraw of the whole display, and no other row's bar is drawn.
TEST_F(ListEditorTest, ARedrawDrawsTheBarsOfTheRowsItCoversAndNoOthers)
{
    GFolderViewer* list = unit->getListViewer();
    makeDisplay();
    const int32_t rows = list->getRowCount(), h = list->getRowTop(1) - list->getRowTop(0);
    ASSERT_GE(rows, 6);
    std::vector<MEvent*> events(size_t(rows), nullptr);
    for (MEvent* event : std::vector<MEvent*>{note, controller, program, poly, bend, sysex})
        events[size_t(rowOf(event))] = event;
    lumetra::testing::Canvas blank(1000, 200), whole(1000, 200);
    display->drawEvents(*whole.device, URect(0, 0, 1000, 200));
    // A pixel of the row's bar inside the strip (its middle when the strip holds it).
    auto sample = [&](int32_t row, int32_t top, int32_t bottom) {
        URect bar;
        EXPECT_TRUE(display->getEventRect(events[size_t(row)], partContext, bar));
        const int32_t y = std::clamp((bar.top + bar.bottom) / 2, std::max(top, bar.top), std::min(bottom, bar.bottom) - 1);
        return UPoint(bar.left + 2, y);
    };
    for (int32_t row = 0; row < rows; ++row) {
        ASSERT_NE(events[size_t(row)], nullptr) << "row " << row;
        const UPoint p = sample(row, 0, 200);
        EXPECT_NE(whole.at(p.x, p.y), blank.at(p.x, p.y)) << "row " << row << " has a bar";
    }
    struct Strip {
        int32_t top, bottom;
    } strips[] = {{h, h + 1},         {2 * h - 1, 2 * h},  {h + h / 2, 3 * h + h / 2}, {2 * h, 3 * h},
                  {-5, 1},            {2 * h, 2 * h},      {(rows - 1) * h, rows * h}, {rows * h - 1, rows * h + h},
                  {rows * h, 200},    {0, rows * h}};
    for (const Strip& s : strips) {
        SCOPED_TRACE("strip " + std::to_string(s.top) + ".." + std::to_string(s.bottom));
        lumetra::testing::Canvas canvas(1000, 200);
        display->drawEvents(*canvas.device, URect(0, s.top, 1000, s.bottom));
        for (int32_t row = 0; row < rows; ++row) {
            const bool covered = row * h < s.bottom && (row + 1) * h > s.top;
            const UPoint p = sample(row, covered ? s.top : 0, covered ? s.bottom : 200);
            EXPECT_EQ(canvas.at(p.x, p.y), covered ? whole.at(p.x, p.y) : blank.at(p.x, p.y)) << "row " << row;
        }
    }
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The note's bar made the given width by its length (the part counts in seconds, a pixel
// is a hundredth of one).
bool sizeNoteBar(PListViewer* display, MMidiNote* note, MEditContext* context, int32_t width, URect& bar)
{
    for (double length = 0.001; length < 2.0; length += 0.001) {
        note->setLength(length);
        if (display->getEventRect(note, context, bar) && bar.getWidth() == width)
            return true;
    }
    return false;
}

TEST_F(ListEditorTest, ABarsSizeZonesAreAQuarterOfItsWidthFromOneToFivePixels)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    auto* image = static_cast<MListEditEventImage*>(display->getEventImage());
    ASSERT_NE(image, nullptr);
    struct Case {
        int32_t width;
        int32_t zone; // 0: none
    };
    // Below 4 none; a quarter, at least 1 and at most 5.
    const Case cases[] = {{3, 0}, {4, 1}, {5, 1}, {7, 1}, {8, 2}, {19, 4}, {20, 5}, {23, 5}, {24, 5}, {40, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        URect bar;
        ASSERT_TRUE(sizeNoteBar(display, note, partContext, c.width, bar));
        const int32_t y = (bar.top + bar.bottom) / 2;
        auto hit = [&](int32_t x, int32_t atY) { return image->hitSizeHandle(partContext, note, UPoint(x, atY), nullptr); };
        if (c.zone == 0) {
            for (int32_t x = bar.left - 1; x <= bar.right + 1; ++x)
                EXPECT_EQ(hit(x, y), 0) << "x " << x;
            continue;
        }
        EXPECT_EQ(MListEditEventImage::zoneWidth(c.width), c.zone);
        EXPECT_EQ(hit(bar.left - 1, y), 0);
        EXPECT_EQ(hit(bar.left, y), 1);
        EXPECT_EQ(hit(bar.left + c.zone - 1, y), 1);
        EXPECT_EQ(hit(bar.left + c.zone, y), 0);
        EXPECT_EQ(hit(bar.right - c.zone, y), 0);
        EXPECT_EQ(hit(bar.right - c.zone + 1, y), 2);
        EXPECT_EQ(hit(bar.right, y), 2);
        EXPECT_EQ(hit(bar.right + 1, y), 0);
        // The zones span the row, no further.
        EXPECT_EQ(hit(bar.left, bar.top), 1);
        EXPECT_EQ(hit(bar.left, bar.top - 1), 0);
        EXPECT_EQ(hit(bar.left, bar.bottom - 1), 1);
        EXPECT_EQ(hit(bar.left, bar.bottom), 0);
    }
}

TEST_F(ListEditorTest, AnEndOutsideTheVisibleAreaIsSizedAtItsEdgeAndLocksTakeTheZonesAway)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    auto* image = static_cast<MListEditEventImage*>(display->getEventImage());
    URect bar;
    // From before the display's first second to past its right edge.
    scale->setStart(TTime(gSecondsDomain, keysPart->getStart() + 0.5));
    note->setLength(30.0);
    ASSERT_TRUE(display->getEventRect(note, partContext, bar));
    ASSERT_LT(bar.left, 0);
    ASSERT_GT(bar.right, 1000);
    const int32_t y = (bar.top + bar.bottom) / 2;
    auto hit = [&](int32_t x) { return image->hitSizeHandle(partContext, note, UPoint(x, y), nullptr); };
    EXPECT_EQ(hit(0), 5);
    EXPECT_EQ(hit(4), 5);
    EXPECT_EQ(hit(5), 0);
    EXPECT_EQ(hit(995), 0);
    EXPECT_EQ(hit(996), 6);
    EXPECT_EQ(hit(1000), 6);
    EXPECT_EQ(hit(1001), 0);
    scale->setStart(TTime(gSecondsDomain, 0.0));

    ASSERT_TRUE(sizeNoteBar(display, note, partContext, 20, bar));
    const UPoint start(bar.left, (bar.top + bar.bottom) / 2);
    struct Case {
        const char* what;
        MEvent* locked;
        uint32_t flag;
        int32_t zone;
    };
    const Case cases[] = {
        {"the note's size lock", note, MEvent::kSizeLocked, 0},
        {"the note's position lock, sizing in the plain mode", note, MEvent::kPositionLocked, 1},
        {"the part's position lock", keysPart, MEvent::kPositionLocked, 0},
        {"the part's size lock", keysPart, MEvent::kSizeLocked, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.locked->setFlag(c.flag, true);
        EXPECT_EQ(image->hitSizeHandle(partContext, note, start, nullptr), c.zone);
        c.locked->setFlag(c.flag, false);
    }
    EXPECT_EQ(image->hitSizeHandle(partContext, note, start, nullptr), 1) << "unlocked again";
    URect point;
    ASSERT_TRUE(display->getEventRect(controller, partContext, point));
    EXPECT_EQ(image->hitSizeHandle(partContext, controller, UPoint(point.left, point.top + 1), nullptr), 0)
        << "a controller has no length to size";
}

TEST_F(ListEditorTest, TheListsSelectedRowsAndTheDisplaysSelectionFollowEachOtherWithoutEcho)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    GFolderViewer* list = unit->getListViewer();

    // Two rows of the list: their two events in the display, nothing else.
    CmLinkedList rows;
    rows.add(entryOf(note));
    rows.add(entryOf(program));
    list->selectEntries(rows, false);
    flush();
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{note, program}));
    EXPECT_EQ(display->getState(), 0);

    // An event selected in the display: its row alone in the list, and the notification
    // that causes finds the display as it is.
    GSelection* selection = display->getSelection();
    display->hideSelection(selection);
    selection->removeAll();
    selection->add(bend);
    display->showSelection(selection);
    EXPECT_EQ(listSelection(), (std::set<MEvent*>{bend}));
    flush();
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{bend}));
    EXPECT_EQ(listSelection(), (std::set<MEvent*>{bend}));

    // One row, then none: the display empties too.
    list->selectEntry(entryOf(sysex), false, false);
    flush();
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{sysex}));
    CmLinkedList none;
    list->selectEntries(none, false);
    flush();
    EXPECT_TRUE(shownSelection().empty());

    // An event the list does not show (filtered) is not selected there.
    unit->getValue("mask")->setValue(1);
    flush();
    display->hideSelection(selection);
    selection->add(note);
    selection->add(controller);
    display->showSelection(selection);
    EXPECT_EQ(listSelection(), (std::set<MEvent*>{controller}));

    // The display emptying its selection without showing it again (a click on no item, the
    // start of a rubber band): no row stays selected, and a later click on that row selects
    // its event again.
    display->hideSelection(selection);
    selection->removeAll();
    EXPECT_TRUE(listSelection().empty());
    list->selectEntry(entryOf(controller), false, false);
    flush();
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{controller}));
}

TEST_F(ListEditorTest, TheDrawToolInsertsANoteIntoAnEmptyRowSelectedAloneAsOneStep)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    GFolderViewer* list = unit->getListViewer();
    const int32_t entries = undoCount();
    const int32_t events = keysPart->getNode()->getEventCount();
    GDrawTool draw;
    // The program change's row, well right of its bar: no item there.
    URect programBar;
    ASSERT_TRUE(display->getEventRect(program, partContext, programBar));
    const UPoint where(xOf(keysPart->getStart() + 3.0), (programBar.top + programBar.bottom) / 2);
    MEvent* hit = nullptr;
    MEditContext* context = nullptr;
    ASSERT_FALSE(display->findEventAt(where, hit, context));
    GManipulator* m = display->findObjectAt(&draw, where);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->apply());
    m->release();
    ASSERT_EQ(keysPart->getNode()->getEventCount(), events + 1);
    EXPECT_EQ(undoCount(), entries + 1);
    const std::set<MEvent*> selected = shownSelection();
    ASSERT_EQ(selected.size(), 1u);
    auto* made = dynamic_cast<MMidiNote*>(*selected.begin());
    ASSERT_NE(made, nullptr) << "the list inserts a note into a MIDI part";
    EXPECT_NEAR(partContext->localToGlobal(made->getStart()), keysPart->getStart() + 3.0, 0.01);
    EXPECT_GT(made->getLength(), 0.0) << "released without moving: the inserted length";
    EXPECT_EQ(list->getRowCount(), 7);
    EXPECT_EQ(listSelection(), (std::set<MEvent*>{made})) << "its row is the list's selection";
    URect bar;
    ASSERT_TRUE(display->getEventRect(made, partContext, bar));
    EXPECT_EQ(rowOf(made), 6) << "the latest event: the last row";

    // Over an existing note the draw tool sizes it: its end, its start with Command.
    URect noteBar;
    ASSERT_TRUE(display->getEventRect(note, partContext, noteBar));
    m = display->findObjectAt(&draw, UPoint(noteBar.left + 2, noteBar.top + 2));
    auto* sizing = dynamic_cast<PSizeEventManipulator*>(m);
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(sizing->getFlags(), PListViewer::kItemEndMode);
    m->release();
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{note})) << "the clicked item alone";
    EXPECT_EQ(keysPart->getNode()->getEventCount(), events + 1) << "nothing more inserted";

    root->getActionProcessor()->undo();
    EXPECT_EQ(keysPart->getNode()->getEventCount(), events);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Reading the display's events walks the list's shown rows; the arrow-key steps follow it,
// so a row the filter hides is stepped over although its event lies between in time.
TEST_F(ListEditorTest, StepsAndTheReadingWalkFollowTheListsRows)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    MAccessor* rows = display->newEventAccessor(MAccessor::kRead);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->isA("MListEditAccessor"));
    std::vector<MEvent*> walked;
    rows->first();
    while (MEvent* event = rows->next())
        walked.push_back(event);
    EXPECT_EQ(walked, (std::vector<MEvent*>{note, controller, program, poly, bend, sysex}));
    // Backwards from the last row, and to a row by its event.
    rows->last();
    EXPECT_EQ(rows->previous(), sysex);
    EXPECT_EQ(rows->current(), bend);
    rows->setCurrent(program);
    EXPECT_EQ(rows->next(), program);
    EXPECT_EQ(rows->current(), poly);
    rows->setCurrent(bassPart->getNode()->getEvent(0));
    EXPECT_TRUE(rows->isDone()) << "an event the list does not show";
    EXPECT_EQ(rows->at(-1), nullptr);
    EXPECT_EQ(rows->at(5), sysex);
    EXPECT_EQ(rows->at(6), nullptr);
    EXPECT_FALSE(rows->insert(note)) << "read only";
    rows->release();
    // Writing goes to the part itself.
    MAccessor* writing = display->newEventAccessor(MAccessor::kWrite);
    ASSERT_NE(writing, nullptr);
    EXPECT_FALSE(writing->isA("MListEditAccessor"));
    writing->release();

    // Filtered rows are not stepped to: with controllers hidden, the note's next is the
    // program change.
    unit->getValue("mask")->setValue(4);
    flush();
    GSelection* selection = display->getSelection();
    selection->add(note);
    display->stepSelection(true, false);
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{program}));
    display->stepSelection(false, false);
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{note}));
    display->stepSelection(true, true);
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{note, program})) << "extended";
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A window layout keeps the filter switch and the mask; the next editor it opens takes
// them, a mask out of its range kept within it.
TEST_F(ListEditorTest, AWindowLayoutKeepsTheFilterSwitchAndTheMask)
{
    ASSERT_NE(frame, nullptr);
    unit->getValue("mask")->setValue(1 | 32);
    unit->getValue("filterButton")->setValue(1);
    FAttributes attributes;
    EXPECT_TRUE(unit->saveAttributes(attributes));
    int64_t shown = -1, mask = -1;
    EXPECT_TRUE(attributes.getInt64("FilterView", shown));
    EXPECT_TRUE(attributes.getInt64("FilterSetting", mask));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(mask, 1 | 32);

    auto* next = new PListEditController(partContext);
    UView* view = next->createView(URect(0, 0, 900, 400));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(next->loadAttributes(attributes));
    flush();
    EXPECT_EQ(next->getValue("filterButton")->getValue(), 1);
    EXPECT_EQ(next->getValue("mask")->getValue(), 1 | 32);
    EXPECT_EQ(next->getListViewer()->getRowCount(), 4) << "the notes and the message hidden";
    struct Case {
        int64_t stored;
        int32_t mask;
    };
    for (const Case& c : {Case{0, 0}, Case{1024, 1024}, Case{1025, 1024}, Case{-1, 0}}) {
        FAttributes layout;
        layout.setInt("FilterSetting", c.stored);
        next->loadAttributes(layout);
        EXPECT_EQ(next->getValue("mask")->getValue(), c.mask) << c.stored;
    }
    FAttributes off;
    off.setInt("FilterView", 0);
    next->loadAttributes(off);
    EXPECT_EQ(next->getValue("filterButton")->getValue(), 0);
    next->release();
    view->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The status and key of every event sent to a port it listens to.
class HeardNotes : public PMidiInputHandler {
public:
    HeardNotes() : port(new PMidiInput(nullptr, "Heard", this)) {}
    ~HeardNotes() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override { notes.emplace_back(event->getRawStatus() & 0xF0, event->getData1()); }
    PMidiInput* port;
    std::vector<std::pair<int32_t, int32_t>> notes;
};

// The row at the song position: the events start 1.0, 1.5, ... 3.5 s in the project (the
// part starts at 1 s), one a row.
TEST_F(ListEditorTest, TheSongPositionsRowIsTheLastRowStartingAtOrBeforeIt)
{
    ASSERT_NE(frame, nullptr);
    GFolderViewer* list = unit->getListViewer();
    ASSERT_EQ(list->getRowCount(), 6);
    struct Case {
        double seconds;
        int32_t row;
    } cases[] = {
        {0.0, -1},    {0.9999, -1}, {1.0, 0}, {1.0001, 0}, {1.4999, 0}, {1.5, 1},
        {1.5001, 1},  {3.4999, 4},  {3.5, 5}, {3.5001, 5}, {600.0, 5},
    };
    for (const Case& c : cases) {
        GTreeEntry* entry = nullptr;
        EXPECT_EQ(unit->findEntryAtTime(c.seconds, -1, &entry), c.row) << c.seconds;
        EXPECT_EQ(entry ? linkOf(entry)->getEvent() : nullptr,
                  c.row >= 0 ? static_cast<MEvent*>(std::vector<MEvent*>{note, controller, program, poly, bend, sysex}[size_t(c.row)])
                             : nullptr)
            << c.seconds;
    }
    // The previous row's entry is handed out, also when it lies past the answer.
    for (int32_t previous : {-1, 0, 4, 5, 6}) {
        GTreeEntry* entry = nullptr;
        GTreeEntry* before = nullptr;
        EXPECT_EQ(unit->findEntryAtTime(1.0, previous, &entry, &before), 0);
        MEvent* expected = previous >= 0 && previous < 6
                               ? std::vector<MEvent*>{note, controller, program, poly, bend, sysex}[size_t(previous)]
                               : nullptr;
        EXPECT_EQ(before ? linkOf(before)->getEvent() : nullptr, expected) << previous;
    }
    // Rows the filter hides are not counted: without the controller the program change is
    // row 1.
    unit->getValue("mask")->setValue(4);
    flush();
    EXPECT_EQ(unit->findEntryAtTime(2.0, -1), 1);
    EXPECT_EQ(unit->findEntryAtTime(1.6, -1), 0);
    // Every kind hidden: no rows.
    unit->getValue("mask")->setValue(127);
    flush();
    EXPECT_EQ(list->getRowCount(), 0);
    EXPECT_EQ(unit->findEntryAtTime(2.0, -1), -1);
    // Without a list (a controller without a project builds none).
    auto* empty = new PListEditController();
    EXPECT_EQ(empty->findEntryAtTime(2.0, -1), PListEditController::kNoList);
    empty->release();
}

// The transport's "Locate" marks the row at the position in the list (its arrow column).
TEST_F(ListEditorTest, ALocateMarksTheRowAtTheSongPosition)
{
    ASSERT_NE(frame, nullptr);
    PArrInformer* rows = unit->getInformer();
    auto locate = [&](double seconds) {
        FMessage message("Locate");
        message.setObject("Time", new TTime(gSecondsDomain, seconds), 1);
        unit->handleMessage(&message);
        return rows->getCurrentRow();
    };
    EXPECT_EQ(locate(2.2), 2);
    EXPECT_EQ(locate(3.5), 5);
    EXPECT_EQ(locate(0.5), -1);
    EXPECT_EQ(locate(1.0), 0);
    // A message without a time changes nothing.
    FMessage timeless("Locate");
    unit->handleMessage(&timeless);
    EXPECT_EQ(rows->getCurrentRow(), 0);
}

// A drawn or sized item's length by the project's length snap; with the snap switched off
// a positive length stays as drawn, and no length at all takes one snap length.
TEST_F(ListEditorTest, ANewItemsLengthFollowsTheLengthSnap)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    ASSERT_NE(settings, nullptr);
    settings->getLengthSnap()->setValue(3); // a quarter: 480 ticks, 0.5 s at 120 BPM
    ASSERT_FALSE(display->isSnapOn()) << "no time editor: snapping off";
    struct Case {
        double length;
        double snapped;
    } cases[] = {{0.3, 0.3}, {0.75, 0.75}, {0.0, 0.5}, {-1.0, 0.5}};
    for (const Case& c : cases)
        EXPECT_NEAR(display->snapNewLength(0.0, c.length), c.snapped, 1e-9) << c.length;
    EXPECT_NEAR(display->snapLength(0.0, 0.0, 0), 0.5, 1e-9) << "the viewer's own length snapping is the same";
}

// The unit gives its time editor a snapper of its own. It takes over from the length snap
// and the quantize grid only while snapping is on and its mode snaps by more than the grid:
// in grid mode (the grid is the fallback anyway) and shuffle mode (nothing snaps) a MIDI
// part's length snap and quantize still apply.
TEST_F(ListEditorTest, TheUnitsSnapperTakesOverOnlyWhileSnapIsOnAndItsModeSnapsBeyondTheGrid)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    auto* editor = new PTimeEditController();
    unit->setController(editor);
    display->setController(unit);
    auto* snapper = dynamic_cast<PSnapper*>(editor->getSnapper());
    ASSERT_NE(snapper, nullptr);
    EXPECT_EQ(snapper->getUnit(), unit);
    EXPECT_TRUE(snapper->searchesChildViews());
    EXPECT_EQ(snapper->getMode(), PSnapper::kGrid);
    PTimeScale* ruler = display->getTimeScale();
    ASSERT_NE(ruler, nullptr);
    ruler->setMaps(root->getTempoMap(), root->getSignatureMap());
    ruler->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
    ruler->setOrigin(TTime(ruler->getDomain(), 0.0));
    ruler->setResolution(0.001); // 1000 px a second: the catch range is 20 ms
    getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes())->getLengthSnap()->setValue(3); // 0.5 s
    // The end of a 0.3 s item drawn at the part's start: the length snap makes it 0.5 s;
    // the snapper finds no event or cursor within its catch range and leaves it.
    struct Case {
        bool snap;
        int32_t mode;
        bool bars;
        double length;
    } cases[] = {
        {false, PSnapper::kGrid, true, 0.3},           {false, PSnapper::kEvents, true, 0.3},
        {true, PSnapper::kGrid, true, 0.5},            {true, PSnapper::kShuffle, true, 0.5},
        {true, PSnapper::kEvents, true, 0.3},          {true, PSnapper::kMagneticCursor, true, 0.3},
        {true, PSnapper::kEventsCursor, false, 0.3},   {false, PSnapper::kEventsCursor, false, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "snap " << c.snap << " mode " << c.mode << " bars " << c.bars);
        editor->getSnapValue()->setValue(c.snap ? 1 : 0);
        snapper->setMode(c.mode);
        ruler->setDisplayFormat(c.bars ? kDomainMusical : kDomainSeconds);
        EXPECT_NEAR(display->snapNewLength(0.0, 0.3), c.length, 1e-6);
        // Sizing the item's end snaps its length the same way.
        TTime end(gSecondsDomain, partContext->localToGlobal(0.3));
        PSizeEventManipulator sizer(display, UPoint(0, 0), GSizeManipulator::kRightEdge, URect(), URect(), note, 0);
        const bool snapped = display->snapTime(end, 0, &sizer, 0);
        EXPECT_EQ(snapped, c.snap);
        if (c.snap) {
            EXPECT_NEAR(partContext->globalToLocal(end.convertInto(gSecondsDomain)), c.length, 1e-6);
        }
    }
    // Detached, the editor keeps no snapper pointing at the unit.
    unit->setController(nullptr);
    EXPECT_EQ(editor->getSnapper(), nullptr);
    editor->release();
}

// With edit feedback on, a note drawn with the draw tool sounds from the click until the
// button goes up, and a note's row chosen alone in the list plays the note once.
TEST_F(ListEditorTest, EditFeedbackSoundsADrawnNoteAndANoteRowChosenInTheList)
{
    ASSERT_NE(frame, nullptr);
    MMidiPlayer player;
    MMidiTrack::setPlayer(&player);
    MMidiTrack* track = keys->getMidiTrack();
    ASSERT_NE(track, nullptr);
    HeardNotes heard;
    heard.port->connect(track->getOutputPort());
    auto* trackContext = new MEditContext(rootContext, keys);
    auto* context = new MEditContext(trackContext, keysPart);
    makeDisplay(context);
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    GFolderViewer* list = unit->getListViewer();
    auto chooseRow = [&](const MEvent* event) {
        CmLinkedList rows;
        rows.add(display->findEntryForObject(event));
        list->selectEntries(rows, true);
        flush();
    };

    for (int32_t on : {0, 1}) {
        SCOPED_TRACE(on ? "feedback on" : "feedback off");
        settings->getEditFeedback()->setValue(on);
        heard.notes.clear();
        chooseRow(note);
        chooseRow(controller);
        EXPECT_EQ(heard.notes.size(), size_t(on)) << "the note once, the controller not";
        if (on && !heard.notes.empty()) {
            EXPECT_EQ(heard.notes[0], (std::pair<int32_t, int32_t>{0x90, 60}));
        }
    }

    heard.notes.clear();
    URect programBar;
    ASSERT_TRUE(display->getEventRect(program, context, programBar));
    GDrawTool draw;
    GManipulator* m = display->findObjectAt(&draw, UPoint(xOf(4.0), (programBar.top + programBar.bottom) / 2));
    ASSERT_NE(m, nullptr);
    m->release();
    ASSERT_EQ(heard.notes.size(), 2u) << "sounding while drawn, ended at the release";
    EXPECT_EQ(heard.notes[0].first, 0x90);
    EXPECT_EQ(heard.notes[1].first, 0x80);
    EXPECT_EQ(heard.notes[0].second, heard.notes[1].second);

    display->release();
    display = nullptr;
    heard.port->disconnectAll();
    track->flushQueue();
    context->release();
    trackContext->release();
    MMidiTrack::setPlayer(nullptr);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A transport device that plays when told and keeps its listeners.
class PlayingTransport final : public StubTransportDevice {
public:
    bool isRunning() const override { return running; }
    void addListener(CmObject* listener) override { listeners.push_back(listener); }
    void removeListener(CmObject* listener) override { std::erase(listeners, listener); }
    bool running = false;
    std::vector<CmObject*> listeners;
};

// The editor listens to the transport from its opening to its end; the user scrolling the
// list while the song plays switches auto-scroll off, while it is stopped leaves it on.
TEST_F(ListEditorTest, ScrollingTheListWhilePlayingSwitchesAutoScrollOff)
{
    PlayingTransport transport;
    MTransportDeviceHook* before = MModelServices::instance().transportDevice;
    MModelServices::instance().transportDevice = &transport;
    auto* listening = new PListEditController(partContext);
    EXPECT_EQ(transport.listeners, std::vector<CmObject*>{listening});
    auto* editor = new PTimeEditController();
    listening->setController(editor);
    UValue* autoscroll = editor->getAutoscrollValue();
    ASSERT_NE(autoscroll, nullptr);
    autoscroll->setValue(1);
    FMessage scroll("VerticalScroll");
    listening->handleMessage(&scroll);
    EXPECT_EQ(autoscroll->getValue(), 1) << "stopped";
    transport.running = true;
    listening->handleMessage(&scroll);
    EXPECT_EQ(autoscroll->getValue(), 0) << "playing";
    EXPECT_TRUE(editor->getState() & PTimeEditController::kAutoscrollStopped);
    listening->setController(nullptr);
    listening->release();
    EXPECT_TRUE(transport.listeners.empty());
    editor->release();
    MModelServices::instance().transportDevice = before;
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Another editor of the same part that changed the events' selection tells every window;
// the list's rows follow it. Its own message, and one about another part, change nothing.
TEST_F(ListEditorTest, AnotherEditorsSelectionOfThePartIsTheListsSelectedRows)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    auto* bassContext = new MEditContext(rootContext, bassPart);
    auto tell = [&](CmObject* initiator, MEditContext* context) {
        auto* model = new CmLinkedList();
        model->setOwnershipMode(CmContainer::kModeShared);
        model->add(context);
        FMessage message("Selection Changed");
        message.setObject("Initiator", initiator, 0);
        message.setObject("Model", model, 1);
        display->handleMessage(&message);
        flush();
    };
    // The other editor selects the bend: the events keep the selection themselves.
    bend->setSelected(true);
    tell(frame, partContext);
    EXPECT_EQ(listSelection(), (std::set<MEvent*>{bend}));
    EXPECT_EQ(shownSelection(), (std::set<MEvent*>{bend}));
    struct Case {
        const char* what;
        bool fromDisplay;
        MEditContext* context;
    } cases[] = {{"the display's own message", true, partContext}, {"another part's editor", false, bassContext}};
    for (const Case& c : cases) {
        bend->setSelected(false);
        controller->setSelected(true);
        tell(c.fromDisplay ? static_cast<CmObject*>(display) : frame, c.context);
        EXPECT_EQ(listSelection(), (std::set<MEvent*>{bend})) << c.what;
        controller->setSelected(false);
        bend->setSelected(true);
    }
    bassContext->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// With snapping on over a MIDI part on a ruler in bars and beats, the display draws the
// setup's quantize (a straight sixteenth): each bar's start in Gray 70, the sixteenths in
// palette colour 5, one less than 5 pixels right of the last drawn left out.
TEST_F(ListEditorTest, SnappingOnAMusicalRulerDrawsTheQuantizeGrid)
{
    ASSERT_NE(frame, nullptr);
    makeDisplay();
    auto* editor = new PTimeEditController();
    unit->setController(editor);
    display->setController(unit);
    // The display draws on its editor's ruler.
    PTimeScale* ruler = display->getTimeScale();
    ASSERT_NE(ruler, nullptr);
    ruler->setMaps(root->getTempoMap(), root->getSignatureMap());
    ruler->setBarsBeatsLinear(root->getTempoMap(), root->getSignatureMap());
    ruler->setDisplayFormat(kDomainMusical);
    ASSERT_TRUE(ruler->getDomain().isMusical());
    ruler->setOrigin(TTime(ruler->getDomain(), 0.0));
    const uint32_t bar = UColor::getNamedRGB(PListViewer::kGroupPen);
    const uint32_t point = UColor::getNamedRGB(PListViewer::kPointPen);
    struct Case {
        double sixteenthPixels;
        std::vector<int32_t> bars, points; // x of each, within 0..49
    } cases[] = {
        // 3 px: every second sixteenth (3 is less than 5 past the bar line, 6 is not).
        {3.0, {0, 48}, {6, 12, 18, 24, 30, 36, 42}},
        // 5 px: each one, exactly 5 apart.
        {5.0, {0}, {5, 10, 15, 20, 25, 30, 35, 40, 45}},
        // 1 px: every fifth; the next bar's line 1 px after the last.
        {1.0, {0, 16, 32, 48}, {5, 10, 15, 21, 26, 31, 37, 42, 47}},
    };
    editor->getSnapValue()->setValue(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sixteenthPixels);
        ruler->setResolution(120.0 / c.sixteenthPixels);
        lumetra::testing::Canvas canvas(50, 20);
        ASSERT_TRUE(display->drawQuantizeGrid(*canvas.device, URect(0, 0, 49, 20)));
        std::vector<int32_t> bars, points;
        for (int32_t x = 0; x < 50; ++x) {
            if (canvas.at(x, 10) == bar)
                bars.push_back(x);
            else if (canvas.at(x, 10) == point)
                points.push_back(x);
        }
        EXPECT_EQ(bars, c.bars);
        EXPECT_EQ(points, c.points);
    }
    // An area starting inside a bar draws from it, nothing left of the area.
    ruler->setResolution(120.0 / 3.0);
    lumetra::testing::Canvas inside(50, 20);
    ASSERT_TRUE(display->drawQuantizeGrid(*inside.device, URect(20, 0, 49, 20)));
    EXPECT_EQ(inside.setInRow(10), (std::vector<int>{24, 30, 36, 42, 48}));
    // Snapping off, another kind of list or a ruler in seconds: the ruler's own grid.
    lumetra::testing::Canvas unused(50, 20);
    editor->getSnapValue()->setValue(0);
    EXPECT_FALSE(display->drawQuantizeGrid(*unused.device, URect(0, 0, 49, 20)));
    editor->getSnapValue()->setValue(1);
    display->setViewKind(PArrInformer::kViewSignatureTrack);
    EXPECT_FALSE(display->drawQuantizeGrid(*unused.device, URect(0, 0, 49, 20)));
    display->setViewKind(PArrInformer::kViewMidiPart);
    ruler->setTimeLinear();
    ruler->setDisplayFormat(kDomainSeconds);
    EXPECT_FALSE(display->drawQuantizeGrid(*unused.device, URect(0, 0, 49, 20)));
    EXPECT_TRUE(unused.setInRow(10).empty());
    display->setController(nullptr);
    unit->setController(nullptr);
    editor->release();
}

// The MIDI part bar's "Step Input" and "MIDI Input": their toggles answer -1 until the bar
// asked for them, and their states go to "StepInput" as the editor closes. (What the two do
// is the key editor's; the program test plays into the list editor.)
TEST_F(ListEditorTest, TheInputSwitchesAnswerTheirTogglesOnceMadeAndStoreTheirStatesAsTheEditorCloses)
{
    auto perform = [&](PListEditController* on, const char* name) {
        FMessage message(kActionPerform);
        message.setObject("Action", new GAction("Edit", name), 1);
        return offerMessage(on, &message);
    };
    EXPECT_EQ(perform(unit, "Toggle Step Input"), -1);
    EXPECT_EQ(perform(unit, "Toggle MIDI Input"), -1);
    UValue* step = unit->getValue("stepInput");
    UValue* changer = unit->getValue("selChanger");
    ASSERT_TRUE(step && changer);
    EXPECT_EQ(unit->getValue("stepInput"), step) << "made once";
    EXPECT_EQ(unit->getCurrentContext(), partContext) << "the part the editor was opened on";

    FDefaults* section = FDefaultPool::getSection(MMidiInputSwitches::kSection, 0, true);
    ASSERT_NE(section, nullptr);
    section->setInt(MMidiInputSwitches::kStepInputStatusKey, 1);
    section->setInt(MMidiInputSwitches::kSelChangerStatusKey, 1);
    unit->writeUnitSettings();
    EXPECT_EQ(section->getInt(MMidiInputSwitches::kStepInputStatusKey), 0) << "neither runs";
    EXPECT_EQ(section->getInt(MMidiInputSwitches::kSelChangerStatusKey), 0);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
