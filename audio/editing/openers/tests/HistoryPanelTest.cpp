// The processing history window from the project window: one panel per clip opened by "Open
// Process History" and attached to it (an open one to front), the clip's entries as rows with
// their status as the clip answers it, a click on a row sending "Select" with the entry's
// range to every window, the entry buttons disabled with their reason, "No action selected!"
// without a row, a new process adding its row at once, and the panel closing when its clip
// leaves the pool.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "audio/editing/openers/PEditHistoryPanel.h"
#include "audio/editing/openers/tests/HistoryPanelScene.h"
#include "audio/editing/openers/tests/ProjectWindowFixture.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "project/window/PArrangeController.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A window that keeps the "Select" actions it is sent.
class SelectListener : public UDocWindow {
public:
    SelectListener() : UDocWindow(URect(500, 40, 600, 100), UWindow::kStyleCloseBox, "Listener") {}
    bool handleMessage(FMessage* message) override
    {
        if (message && message->isID(PEditHistoryPanel::kActionMessage))
            if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
                action && action->is("Edit", "Select"))
                heard.push_back({action->getIntAttribute("StartFrame"), action->getIntAttribute("NumFrames"),
                                 action->getAttribute("Clip")});
        return UDocWindow::handleMessage(message);
    }
    struct Heard {
        int32_t start, frames;
        CmObject* clip;
    };
    std::vector<Heard> heard;
};

class HistoryPanelTest : public ProjectWindowFixture {
protected:
    HistoryPanelTest()
    {
        // The layer's registration ran; the other tests take the maker away again.
        PAudioClip::installHistoryWindowMaker(&PEditHistoryPanel::openFor);
    }
    ~HistoryPanelTest() override
    {
        for (PEditHistoryPanel* panel : panels())
            panel->close();
        PAudioClip::installHistoryWindowMaker(nullptr);
    }
    PAudioClip* clip(const char* name)
    {
        PAudioClip* made = makeClip(name, kRate, int64_t(20 * kRate));
        root()->getPool()->addMedia(made);
        clips.push_back(made);
        return made;
    }
    static void addEntry(PAudioClip* clip, const char* name, int32_t start, int32_t frames, int32_t change)
    {
        testing::addHistoryEntry(clip, name, start, frames, change);
    }
    static std::vector<PEditHistoryPanel*> panels()
    {
        std::vector<UWindow*> open;
        UDesktop::getDesktop()->collectWindows("PEditHistoryPanel", open);
        std::vector<PEditHistoryPanel*> found;
        for (UWindow* each : open)
            found.push_back(dynamic_cast<PEditHistoryPanel*>(each));
        return found;
    }
};

// Events of two clips on two tracks: one panel each, titled for its clip, attached to the
// project window, its rows the clip's entries; asked again, the open panels are reused.
TEST_F(HistoryPanelTest, OpenProcessHistoryShowsOnePanelPerClip)
{
    PAudioClip* take = clip("Take");
    PAudioClip* loop = clip("Loop");
    addEntry(take, "Normalize", 0, 44100, 0);
    addEntry(take, "Gain", 1000, 500, 0);
    MAudioTrackEvent* vox = new MAudioTrackEvent(root(), PortReference(), "Vox");
    root()->getNode()->addEvent(vox);
    MAudioTrackEvent* drums = new MAudioTrackEvent(root(), PortReference(), "Drums");
    root()->getNode()->addEvent(drums);
    MAudioEvent* a = makeEvent(take, 0.0, 0.0, 2 * kRate);
    MAudioEvent* b = makeEvent(take, 3.0, 0.0, 2 * kRate);
    MAudioEvent* c = makeEvent(loop, 1.0, 0.0, 2 * kRate);
    vox->getNode()->addEvent(a);
    vox->getNode()->addEvent(b);
    drums->getNode()->addEvent(c);
    openWindow();
    select({a, b, c});
    EXPECT_EQ(send("Open Process History"), 1);
    ASSERT_EQ(panels().size(), 2u);
    PEditHistoryPanel* takePanel = PEditHistoryPanel::findOpen(take);
    PEditHistoryPanel* loopPanel = PEditHistoryPanel::findOpen(loop);
    ASSERT_NE(takePanel, nullptr);
    ASSERT_NE(loopPanel, nullptr);
    EXPECT_STREQ(takePanel->getName().text(), "Offline Process History for Take");
    EXPECT_EQ(takePanel->getParentWindow(), window);
    EXPECT_EQ(takePanel->getTable()->getRowCount(), 2);
    EXPECT_EQ(loopPanel->getTable()->getRowCount(), 0) << "a clip without history shows an empty table";

    select({b});
    EXPECT_EQ(send("Open Process History"), 1);
    EXPECT_EQ(panels().size(), 2u) << "the open panel comes to front";
    EXPECT_EQ(PEditHistoryPanel::findOpen(take), takePanel);
}

// A click on a row sends "Select" with the entry's start and its length (never negative)
// and the clip to every window; a double click sends nothing.
TEST_F(HistoryPanelTest, ClickingARowSelectsTheEntrysRangeEverywhere)
{
    PAudioClip* take = clip("Take");
    addEntry(take, "Normalize", 100, 4410, 0);
    addEntry(take, "Cut", 2000, 1000, -1500); // shrinks more than it covers
    PEditHistoryPanel* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    auto* listener = new SelectListener;
    registerWindow(listener);
    listener->show();
    UMatrixDef* definition = panel->getTable()->getMatrixDef();
    ASSERT_TRUE(definition->editCell(URect(), 1, 0, false));
    ASSERT_TRUE(definition->editCell(URect(), 2, 1, false));
    EXPECT_FALSE(definition->editCell(URect(), 1, 2, false)) << "no such row";
    EXPECT_FALSE(definition->editCell(URect(), 1, -1, false));
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[0].start, 100);
    EXPECT_EQ(listener->heard[0].frames, 4410);
    EXPECT_EQ(listener->heard[0].clip, take);
    EXPECT_EQ(listener->heard[1].start, 2000);
    EXPECT_EQ(listener->heard[1].frames, 0);
    listener->close();
}

// The status follows the clip: a length-changing entry that is not the newest can neither be
// modified nor removed, the newest can; the entry buttons stay disabled whatever is selected,
// with a tip that says why, and a button pressed without a row gets the note.
TEST_F(HistoryPanelTest, TheEntryButtonsStayDisabledAndExplainWhy)
{
    PAudioClip* take = clip("Take");
    addEntry(take, "Gain", 0, 1000, 0);
    addEntry(take, "Stretch", 0, 1000, 500);
    addEntry(take, "Reverse", 0, 500, 0);
    PEditHistoryPanel* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    struct Row {
        int32_t row;
        bool modifiable, removable;
    };
    for (const Row& row : {Row{0, true, true}, Row{1, false, false}, Row{2, true, true}}) {
        SCOPED_TRACE(row.row);
        PAudioEditData* entry = panel->getEntry(row.row);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(take->canModifyEdit(entry), row.modifiable);
        EXPECT_EQ(take->canRemoveEdit(entry), row.removable);
        panel->getTable()->deselectAll();
        panel->getTable()->selectRow(row.row);
        for (UView* button : {panel->getModifyButton(), panel->getReplaceButton(), panel->getRemoveButton()}) {
            EXPECT_TRUE(button->getFlags() & UView::kDisabled);
            EXPECT_FALSE(button->getToolTip().isEmpty());
        }
    }
    panel->getTable()->deselectAll();
    auto* remove = dynamic_cast<UControl*>(panel->getRemoveButton());
    ASSERT_NE(remove, nullptr);
    panel->update(remove->getValue(), 0);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "No action selected!");
    EXPECT_EQ(take->getEditHistory().getCount(), 3) << "nothing is removed";
}

// A process applied while the panel is open adds its row at once; the panel closes when its
// clip leaves the pool.
TEST_F(HistoryPanelTest, ANewProcessAddsARowAndAClipLeavingThePoolClosesThePanel)
{
    PAudioClip* take = clip("Take");
    addEntry(take, "Gain", 0, 1000, 0);
    PEditHistoryPanel* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTable()->getRowCount(), 1);
    addEntry(take, "Normalize", 0, 2000, 0);
    take->audioChanged(0, 2000);
    // The clip announces the change to its dependents, as its node update does.
    FDependencies::getTable().notify(take, 1);
    EXPECT_EQ(panel->getTable()->getRowCount(), 2);

    root()->getPool()->removeMedia(take);
    run();
    EXPECT_EQ(PEditHistoryPanel::findOpen(take), nullptr);
}

// The project ends while the panel is open: the panel forgets the pool that went instead of
// reading it when it closes (under the address sanitizer a freed pool is a failure here).
TEST_F(HistoryPanelTest, APanelOpenAsTheProjectEndsOutlivesItsPool)
{
    PAudioClip* take = clip("Take");
    addEntry(take, "Gain", 0, 1000, 0);
    PEditHistoryPanel* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    PPool* pool = root()->getPool();
    ASSERT_EQ(take->getOwner(), pool);
    root()->getActionProcessor()->clear();
    document->release();
    document = nullptr;
    run();
    ASSERT_EQ(PEditHistoryPanel::findOpen(take), panel);
    EXPECT_EQ(panel->getTable()->getRowCount(), 1);
    panel->close();
    run();
    EXPECT_EQ(PEditHistoryPanel::findOpen(take), nullptr);
}

// A drawing pass walks the history through one iterator: each step answers the entry it
// passes, in order; without an iterator a step answers none and ending a pass does nothing;
// a list that goes mid-pass frees its iterator (a leak fails under the sanitizer).
TEST_F(HistoryPanelTest, TheListWalksItsRowsThroughOneIteratorPerPass)
{
    PAudioClip* take = clip("Take");
    for (const char* name : {"Gain", "Normalize", "Reverse"})
        addEntry(take, name, 0, 1000, 0);
    auto* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    auto* list = dynamic_cast<PEditHistoryListDef*>(panel->getTable()->getMatrixDef());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isA("UMatrixDef"));
    EXPECT_FALSE(list->holdsIterator());
    EXPECT_EQ(list->stepRow(), nullptr);
    list->endDrawing();
    EXPECT_FALSE(list->holdsIterator());

    list->beginDrawing();
    ASSERT_TRUE(list->holdsIterator());
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(list->stepRow(), panel->getEntry(row)) << row;
    EXPECT_EQ(list->stepRow(), nullptr) << "past the last entry";
    list->endDrawing();
    EXPECT_FALSE(list->holdsIterator());

    // A full redraw runs a pass of its own and leaves no iterator behind.
    panel->getTable()->redraw();
    run();
    EXPECT_FALSE(list->holdsIterator());

    list->beginDrawing();
    panel->getTable()->setMatrixDef(new PEditHistoryListDef(panel));
    EXPECT_NE(panel->getTable()->getMatrixDef(), list);
}

// A process item's tag is the index of its entry in the panel's process list.
TEST_F(HistoryPanelTest, AProcessEntrysTagIsItsIndex)
{
    PAudioClip* take = clip("Take");
    auto* panel = dynamic_cast<PEditHistoryPanel*>(take->createWindow(2));
    ASSERT_NE(panel, nullptr);
    const int32_t before = panel->getProcessList().getCount();
    EXPECT_EQ(panel->addProcessEntry("Process", "PNoiseGate"), before);
    EXPECT_EQ(panel->addProcessEntry("Plug-in", "Echo \x8E"), before + 1);
    ASSERT_EQ(panel->getProcessList().getCount(), before + 2);
    auto* last = dynamic_cast<PProcessingCommand*>(panel->getProcessList().at(before + 1));
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->getCategory().text(), "Plug-in");
    EXPECT_STREQ(last->getName().text(), "Echo \x8E");
    auto* copy = static_cast<PProcessingCommand*>(last->clone());
    EXPECT_STREQ(copy->getName().text(), "Echo \x8E");
    EXPECT_NE(copy->getName().text(), last->getName().text()) << "a text of its own";
    copy->release();
}

// The panel's and its menu entries' records.
TEST_F(HistoryPanelTest, ThePanelsClassRecords)
{
    expectClassServices({"PProcessingCommand", {"CmObject"}});
    expectClassServices({"PEditHistoryPanel", {"UDocWindow", "UWindow", "UView", "FShared", "CmObject"}});
}

}} // namespace
} // namespace lumetra::test
