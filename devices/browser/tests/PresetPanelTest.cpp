// The preset panel on the headless desktop: where it opens, its header row and tree, and
// the active preset made current.
#include <gtest/gtest.h>

#include <vector>

#include "devices/browser/PPresetChoice.h"
#include "devices/browser/PPresetChoiceInformer.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Every preset has the same name, so the test can tell entries apart only by index. Preset 7 is
// current for whatever device is asked about.
class PanelBank : public PPresetBank {
public:
    explicit PanelBank(int32_t count) : PPresetBank("Big"), count_(count) {}
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return count_; }
    const char* getPresetName(int32_t) const override { return "Preset"; }
    int32_t findCurrentPreset(PDeviceNode*) override { return 7; }

private:
    int32_t count_;
};

class Device : public PDeviceNode {
public:
    Device(const char* name, PPresetBank* bank) : PDeviceNode(name, nullptr), bank_(bank) {}
    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank_ : nullptr; }

private:
    PPresetBank* bank_;
};

// The device is null until the test assigns it, which must happen before a box uses the track.
class PanelTrack : public MTrack {
public:
    int32_t getPresetTargetCount() const override { return 1; }
    PDeviceNode* getPresetTarget(int32_t index) const override { return index == 0 ? device : nullptr; }
    PDeviceNode* device = nullptr;
};

class PresetPanelTest : public testing::WindowTest {
protected:
    // Removal is unconditional, so the window must still be on the desktop; that holds for the
    // panel only because the test cancels its posted close.
    void close(UWindow* window)
    {
        desktop->removeWindow(window);
        window->release();
    }
};

TEST_F(PresetPanelTest, ThePanelOpensWithItsHeaderAndTheActivePresetCurrent)
{
    PanelBank bank(40);
    Device device("Synth", &bank);
    auto* track = new PanelTrack();
    track->device = &device;
    auto* event = new MTrackEvent(nullptr, track);
    const URect& desktop = UDesktop::getDesktopRect();
    // The bitmap lives on the stack while the panel code is given its address, so it is withdrawn
    // at the end of the test, after the last panel is closed.
    UBitmap header(UPoint(8, 18));
    setPresetPanelHeaderBitmap(&header);
    struct Case {
        const char* where;
        int32_t boxTop; // in the window's content, which starts at the desktop's top
    };
    // Both placements share one device, so each pass has to leave its preset value at 7 for the
    // next. On a desktop 600 high the second box spans 540 to 556, leaving only 44 rows beneath
    // it.
    for (const Case& c : {Case{"near the top", 40}, Case{"near the bottom", desktop.getHeight() - 60}}) {
        SCOPED_TRACE(c.where);
        auto* window = new UDocWindow(URect(20, 0, 320, desktop.getHeight()), 0, "inspector");
        registerWindow(window);
        window->show();
        auto* box = new PPresetChoice(URect(10, c.boxTop, 110, c.boxTop + 16), 0, event);
        window->addChild(box);
        UPoint anchor(0, 16);
        box->localToGlobal(anchor);
        UPopupWindow* panel = box->openPanel();
        ASSERT_NE(panel, nullptr);
        const URect expected = PPresetChoice::panelRect(anchor, desktop);
        const URect& frame = panel->getFrame();
        EXPECT_EQ(frame.left, expected.left);
        EXPECT_EQ(frame.top, expected.top);
        EXPECT_EQ(frame.getWidth(), 230);
        EXPECT_EQ(frame.getHeight(), expected.getHeight());
        if (c.boxTop > 100) {
            EXPECT_LT(frame.top, anchor.y) << "opens upward";
        }
        std::vector<UView*> children;
        panel->getChildren(children);
        // The order is header bitmap, filter label, filter field, tree. The label's 70 columns and
        // the field's 160 fill the width of 230; the header takes rows 0 to 17, row 18 stays free,
        // and the tree runs from 19 to the panel's bottom.
        ASSERT_EQ(children.size(), 4u);
        EXPECT_EQ(children[0]->getFrame().getHeight(), 18);
        EXPECT_EQ(children[0]->getFrame().getWidth(), 230);
        EXPECT_EQ(children[1]->getFrame().getWidth(), 70);
        EXPECT_EQ(children[2]->getFrame().left, 70);
        EXPECT_EQ(children[2]->getFrame().right, 230);
        EXPECT_EQ(children[2]->getFrame().getHeight(), 18);
        EXPECT_EQ(children[3]->getFrame().top, 19);
        EXPECT_EQ(children[3]->getFrame().bottom, frame.getHeight());
        PPresetChoiceInformer* informer = box->getPanelInformer();
        ASSERT_NE(informer, nullptr);
        EXPECT_EQ(informer->getDevice(), &device);
        // The cast also checks that the last child really is the tree view, whose viewer the rest
        // of the test drives.
        auto* view = dynamic_cast<GTreeView*>(children[3]);
        ASSERT_NE(view, nullptr);
        GTreeEntry* current = view->getViewer()->getCurrentEntry();
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(informer->isActivePreset(current));
        // Clicking the active preset closes the panel and applies nothing.
        EXPECT_FALSE(FMessenger::getMessenger()->isPosted(panel));
        informer->entryClicked(current, UPoint(), 0, view->getViewer());
        EXPECT_TRUE(FMessenger::getMessenger()->isPosted(panel));
        EXPECT_EQ(device.getPresetChoiceValue()->getValue(), 7);
        // Left in place, the posted message would be handled during the ticks run below and close
        // the panel while it is still being tested.
        FMessenger::getMessenger()->cancelPosted(panel, nullptr);
        // Browsing with the keys: the selected preset is auditioned by the controller's idle
        // passes once the user has paused.
        GTreeEntry* other = current->getNextSibling();
        ASSERT_NE(other, nullptr);
        view->getViewer()->selectEntry(other, false, false);
        informer->selectionChanged(view->getViewer());
        host.runTicks(12);
        EXPECT_EQ(device.getPresetChoiceValue()->getValue(), 8);
        EXPECT_FALSE(informer->isIdlePending());
        // Puts the value back to 7, so that a later change is not mistaken for the result of the
        // browsing above.
        device.getPresetChoiceValue()->setValue(7);
        // A click on a preset's row selects it; after the pause it is applied, and the
        // panel stays open.
        if (c.boxTop < 100) {
            const int32_t row = 4; // the bank, then presets 0 to 3
            // The tree's offset and top margin lead to the first row, four row heights skip to row
            // 4, and half a row more hits its middle. Row 0 is the bank, so row 4 holds preset 3.
            const int32_t y = frame.top + PPresetChoice::kTreeTop + GTreeViewer::kTopMargin +
                              GTreeViewer::kRowHeight * row + GTreeViewer::kRowHeight / 2;
            host.click(raster::pt(frame.left + 90, y));
            run();
            host.runTicks(12);
            EXPECT_EQ(device.getPresetChoiceValue()->getValue(), 3);
            EXPECT_TRUE(UDesktop::getDesktop()->containsWindow(panel));
            device.getPresetChoiceValue()->setValue(7);
        }
        // The panel goes before the window whose box opened it, and both leave the desktop before
        // the next placement builds its own pair.
        close(panel);
        close(window);
    }
    setPresetPanelHeaderBitmap(nullptr);
    // The boxes built on this event are gone with their windows by now, so the event can be
    // released, and then the track it was created with.
    event->release();
    track->release();
}

}} // namespace
} // namespace lumetra
