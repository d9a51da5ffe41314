/*
 * Builds a small preset model, puts a preset box on it into an inspector window and opens the
 * box's panel, leaving both windows on the desktop for a test to inspect. Bank, device, track and
 * event form a chain in which each object is created from the one before. The header bitmap is
 * installed globally before the panel opens and withdrawn before it is released. A controller is
 * optional, but a desktop must exist. The destructor closes the windows first and then releases
 * the model from the event back to the bank.
 */
#include "devices/browser/tests/PresetPanelScene.h"

#include <string>

#include "devices/browser/PPresetChoice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UPopupWindow.h"

namespace lumetra::testing {

namespace {

class SceneBank : public PPresetBank {
public:
    // The names are stored as strings because getPresetName returns pointers into them; they stay
    // valid since nothing changes the array after construction. Indexes must be 0 to 39, as the
    // lookup has no range check.
    SceneBank() : PPresetBank("Bank")
    {
        for (int32_t i = 0; i < 40; ++i)
            names_[i] = "Preset " + std::to_string(i);
    }
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return 40; }
    const char* getPresetName(int32_t index) const override { return names_[index].c_str(); }
    int32_t findCurrentPreset(PDeviceNode*) override { return 2; }

private:
    std::string names_[40];
};

class SceneDevice : public PDeviceNode {
public:
    SceneDevice(PPresetBank* bank) : PDeviceNode("Synth", nullptr), bank_(bank) {}
    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank_ : nullptr; }

private:
    PPresetBank* bank_;
};

class SceneTrack : public MTrack {
public:
    explicit SceneTrack(PDeviceNode* device) : device_(device) {}
    int32_t getPresetTargetCount() const override { return 1; }
    PDeviceNode* getPresetTarget(int32_t index) const override { return index == 0 ? device_ : nullptr; }

private:
    PDeviceNode* device_;
};

// The desktop is asked about the pointer before the window is used, so a null panel or a window
// that has already left the desktop is skipped.
void close(UWindow* window)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (window && desktop && desktop->containsWindow(window)) {
        desktop->removeWindow(window);
        window->release();
    }
}

} // namespace

// Members are initialized in the order the header declares them, and each initializer uses the
// preceding member, so that order must be kept.
PresetPanelScene::PresetPanelScene()
    : bank_(new SceneBank()), device_(new SceneDevice(bank_)), track_(new SceneTrack(device_)),
      event_(new MTrackEvent(nullptr, track_)), header_(new UBitmap(UPoint(8, 18)))
{
    header_->fillColor(UColor(kPanelHeaderRgb));
    setPresetPanelHeaderBitmap(header_);
    const URect& desktop = UDesktop::getDesktopRect();
    inspector_ = new UDocWindow(URect(20, 40, 260, desktop.bottom - 10), 0, "Inspector");
    // The box is 16 high and ends 24 above the inspector's lower edge. With a desktop bottom of
    // 600, the inspector runs from 40 to 590, is 550 high, and holds the box at 510 to 526.
    auto* box = new PPresetChoice(URect(10, inspector_->getFrame().getHeight() - 40, 150,
                                        inspector_->getFrame().getHeight() - 24),
                                  0, event_);
    inspector_->addChild(box);
    if (UController* controller = UController::getController())
        controller->addDocumentWindow(inspector_);
    inspector_->show();
    anchor_ = UPoint(0, box->getFrame().getHeight());
    box->localToGlobal(anchor_);
    // A null result is kept, so window() can return null and callers have to check it.
    panel_ = box->openPanel();
    if (panel_) {
        if (UController* controller = UController::getController())
            controller->addPopupWindow(panel_);
        panel_->invalidateAll();
    }
}

PresetPanelScene::~PresetPanelScene()
{
    close(panel_);
    close(inspector_);
    setPresetPanelHeaderBitmap(nullptr);
    header_->release();
    event_->release();
    track_->release();
    device_->release();
    bank_->release();
}

} // namespace lumetra::testing
