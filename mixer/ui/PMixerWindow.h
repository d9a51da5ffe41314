#pragma once
// The document window that shows a mixer device's channels side by side, one strip (the
// channel's view of type 1000) per channel in a horizontally scrolling row ordered by
// channel number. It follows the device: a device change keeps the strips of channels
// still wanted in the device's order, drops the others and adds strips for new channels;
// a channel that ends loses its strip. A filter of the concrete window decides which
// channels are wanted. The window performs the "Edit" actions "Group" and "Ungroup".

#include <cstdint>
#include <vector>

#include "mixer/model/PMixerDevice.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class PChannelStrip;
class PMixerChannel;
class URowColumn;
class UScrollView;
class UView;

class PMixerChannelFilter {
public:
    virtual bool accepts(PMixerChannel* channel) = 0;

protected:
    ~PMixerChannelFilter() = default;
};

class PMixerWindow : public UDocWindow, public PMixerWindowLink {
    LUMETRA_DECLARE_CLASS(PMixerWindow, UDocWindow)
public:
    static constexpr int32_t kPerformAction = 2000;
    static constexpr int32_t kQueryAction = 2001;

    // By class name: no device, row or filter; shows nothing.
    PMixerWindow() = default;
    // Follows the device (not counted) and becomes its mixer window when it has none.
    PMixerWindow(const URect& frame, uint32_t style, PMixerDevice* device);
    ~PMixerWindow() override;

    // The filter stays the caller's; null wants no channel.
    void setFilter(PMixerChannelFilter* filter) { filter_ = filter; }
    // The channel's new strip, or null when the filter rejects it or it makes none.
    UView* addChannel(PMixerChannel* channel);
    void removeChannel(PMixerChannel* channel);

    virtual UView* createStrip(PMixerChannel* channel);
    // The zoom state and size limits from the row's width.
    virtual void fitToContent();
    // Positions 0, 1, ... from left to right.
    virtual void renumberStrips();

    // PMixerWindowLink: the window owns the value with the tag 0.
    UValue* getViewMasterValue() override;
    CmObject* getWindowObject() override { return this; }

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    PMixerDevice* getMixerDevice() const { return device_; }
    URowColumn* getStripRow() const { return row_; }
    UScrollView* getScrollView() const { return scroll_; }
    const std::vector<PMixerChannel*>& getShownChannels() const { return shown_; }
    // The strip showing the channel, or null.
    UView* findStrip(PMixerChannel* channel) const;

private:
    bool isShown(const PMixerChannel* channel) const;
    void dropShown(PMixerChannel* channel);
    void moveStripTo(UView* strip, int32_t position);

    PMixerDevice* device_ = nullptr; // not counted
    UScrollView* scroll_ = nullptr;  // a child
    URowColumn* row_ = nullptr;      // the scroll view's content
    PMixerChannelFilter* filter_ = nullptr;
    UIntValue viewMaster_{0, 1};
    std::vector<PMixerChannel*> shown_; // by channel number, not counted
};

void registerMixerWindowClass();

} // namespace lumetra
