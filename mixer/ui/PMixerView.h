#pragma once
// A pane with a scrolling row of a mixer device's channel strips. PMixerView shows every
// channel of its device in the device's order; PMixerSetView shows the channels a mixer
// set marks shown and rebuilds whenever the set changes.

#include <cstdint>
#include <vector>

#include "ui/controls/UBaseView.h"

namespace lumetra {

class PDevice;
class PDeviceNode;
class PMixerSet;
class URowColumn;
class UScrollView;

class PMixerView : public UBaseView {
    LUMETRA_DECLARE_CLASS(PMixerView, UBaseView)
public:
    // By class name: no device, shows nothing.
    PMixerView() = default;
    // Follows the device (not counted).
    PMixerView(const URect& frame, PDevice* device);
    ~PMixerView() override;

    // Any position from 0 below the count inserts there; others append. The channel's
    // strip (its view of type 1000) stands at the channel's place in the row; a channel
    // without one is not shown.
    void addChannel(PDeviceNode* channel, int32_t position);
    void removeChannel(PDeviceNode* channel);
    virtual void fitToContent() {}

    void update(CmObject* sender, int32_t hint) override;

    PDevice* getMixerDevice() const { return device_; }
    const std::vector<PDeviceNode*>& getShownChannels() const { return shown_; }
    URowColumn* getStripRow() const { return row_; }
    UView* findStrip(PDeviceNode* channel) const;

protected:
    void removeAllStrips();

    PDevice* device_ = nullptr;      // not counted
    UScrollView* scroll_ = nullptr;  // a child
    URowColumn* row_ = nullptr;      // the scroll view's content
    std::vector<PDeviceNode*> shown_; // not counted
};

class PMixerSetView : public PMixerView {
    LUMETRA_DECLARE_CLASS(PMixerSetView, PMixerView)
public:
    PMixerSetView() = default;
    PMixerSetView(const URect& frame, PDevice* device) : PMixerView(frame, device) {}
    ~PMixerSetView() override;

    // Follows the set (not counted) and shows it.
    void setMixerSet(PMixerSet* set);
    PMixerSet* getMixerSet() const { return set_; }
    void update(CmObject* sender, int32_t hint) override;
    // The device channel at the set's position of the folder's channel; no more after it.
    virtual PDeviceNode* getChannelFor(int32_t folder, int32_t channel, int32_t k, int32_t& position, bool& more);

private:
    void rebuild();

    PMixerSet* set_ = nullptr;
};

void registerMixerViewClasses();

} // namespace lumetra
