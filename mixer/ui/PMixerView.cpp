/*
 * Keeps a row of strips in step with the channels listed in shown_, driven by the change notices
 * that reach update(). addChannel and removeChannel change shown_, the dependency on the channel
 * and the strip together, so channels should come and go through them. PMixerView answers a device
 * notice by adding what is missing, while PMixerSetView empties the row and fills it again from
 * its set. The channels and the set are not counted, so pointers to them must go when they
 * announce their end.
 */
#include "mixer/ui/PMixerView.h"

#include <algorithm>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerSet.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

// A horizontal bar, the list-box frame, repainting instead of moving pixels.
constexpr int32_t kScrollStyle = UScrollView::kHorizontalBar | UScrollView::kListBoxFrame | UScrollView::kNoBackground;
constexpr int32_t kScrollHeader = 16;
constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kGone = 2;

} // namespace

PMixerView::PMixerView(const URect& frame, PDevice* device) : UBaseView(frame, 0, "PMixerView"), device_(device)
{
    if (device_)
        device_->addDependent(this);
    const int32_t w = frame.getWidth();
    const int32_t h = frame.getHeight();
    row_ = new URowColumn(URect(0, 0, std::max(w - 4, 0), std::max(h - 4, 0)), URowColumn::kRow);
    scroll_ = new UScrollView(URect(0, 0, w, h), kScrollStyle, row_, kScrollHeader);
    UScheme* scheme = getScheme();
    scroll_->setHScrollLimits(0, scheme ? scheme->getMetric(6) : 0);
    scroll_->setScrollUnits(40, 0);
    scroll_->setSizeMode(kFollowAllEdges);
    addChild(scroll_);
}

PMixerView::~PMixerView()
{
    if (device_) {
        // Covers the device's channels, shown or not; removeAllStrips below also reaches shown
        // ones the device no longer lists, and needs row_ still in place.
        for (int32_t i = 0; i < device_->getChannelCount(); ++i)
            if (PDeviceNode* channel = device_->getChannel(i))
                channel->removeDependent(this);
        device_->removeDependent(this);
    }
    removeAllStrips();
}

UView* PMixerView::findStrip(PDeviceNode* channel) const
{
    if (!row_ || !channel)
        return nullptr;
    std::vector<UView*> strips;
    row_->getChildren(strips);
    for (UView* strip : strips)
        if (auto* view = dynamic_cast<PChannelView*>(strip); view && view->getChannel() == channel)
            return strip;
    return nullptr;
}

void PMixerView::addChannel(PDeviceNode* channel, int32_t position)
{
    if (!row_ || !channel || std::find(shown_.begin(), shown_.end(), channel) != shown_.end())
        return;
    UView* strip = channel->createView(PChannelView::kStripType);
    if (!strip)
        return;
    channel->addDependent(this);
    const int32_t count = int32_t(shown_.size());
    // With three channels shown, 1 inserts before the second, while -1, 3 and 9 all become 3 and
    // append. The same index serves shown_ and the row.
    const int32_t at = position >= 0 && position < count ? position : count;
    shown_.insert(shown_.begin() + at, channel);
    if (auto* view = dynamic_cast<PChannelView*>(strip))
        view->setChannel(channel);
    if (!row_->insertChild(strip, at))
        strip->release();
}

void PMixerView::removeChannel(PDeviceNode* channel)
{
    if (!channel)
        return;
    channel->removeDependent(this);
    shown_.erase(std::remove(shown_.begin(), shown_.end(), channel), shown_.end());
    if (UView* strip = findStrip(channel)) {
        row_->removeChild(strip);
        if (auto* view = dynamic_cast<PChannelView*>(strip))
            view->setChannel(nullptr);
        strip->release();
    }
}

void PMixerView::removeAllStrips()
{
    // Walks a copy because removeChannel erases from shown_.
    for (PDeviceNode* channel : std::vector<PDeviceNode*>(shown_))
        removeChannel(channel);
}

void PMixerView::update(CmObject* sender, int32_t hint)
{
    if (!device_ || !row_) {
        UBaseView::update(sender, hint);
        return;
    }
    // A channel's end is announced by its device node's destructor, where it no longer
    // casts to a channel: it is found among the shown ones by its address.
    PDeviceNode* ended = nullptr;
    if (hint == kGone)
        for (PDeviceNode* shown : shown_)
            if (static_cast<CmObject*>(shown) == sender)
                ended = shown;
    // A device notice only fills gaps; a channel leaves through its own end notice. With A and C
    // shown and B new at device index 1, B lands between them.
    if (ended)
        removeChannel(ended);
    else if (sender == device_)
        for (int32_t i = 0; i < device_->getChannelCount(); ++i)
            if (PDeviceNode* channel = device_->getChannel(i))
                if (std::find(shown_.begin(), shown_.end(), channel) == shown_.end())
                    addChannel(channel, i);
    fitToContent();
}

PMixerSetView::~PMixerSetView() { setMixerSet(nullptr); }

// With null it only lets go of the old set: the strips stay until the next rebuild. set_ changes
// before rebuild() because rebuild() reads it.
void PMixerSetView::setMixerSet(PMixerSet* set)
{
    if (set == set_)
        return;
    if (set_)
        set_->removeDependent(this);
    set_ = set;
    if (set_) {
        set_->addDependent(this);
        rebuild();
    }
}

// Adds up the folders before this one: after folders of 8 and 4 channels, channel 1 of folder 2 is
// position 8 + 4 + 1 = 13. An override may leave more true to be called again with the next k,
// giving several device channels for one entry of the set.
PDeviceNode* PMixerSetView::getChannelFor(int32_t folder, int32_t channel, int32_t, int32_t& position, bool& more)
{
    more = false;
    position = channel;
    for (int32_t f = 0; f < folder && set_; ++f)
        position += set_->getFolderChannelCount(f);
    return device_ ? device_->getChannel(position) : nullptr;
}

void PMixerSetView::rebuild()
{
    if (!row_)
        return;
    row_->setLayoutSuspended(true);
    removeAllStrips();
    int32_t next = 0;
    if (set_ && device_)
        for (int32_t folder = 0; folder < set_->getFolderCount(); ++folder)
            for (int32_t channel = 0; channel < set_->getFolderChannelCount(folder); ++channel) {
                if (!set_->isChannelShown(folder, channel))
                    continue;
                bool more = true;
                for (int32_t k = 0; more; ++k) {
                    int32_t position = 0;
                    if (PDeviceNode* node = getChannelFor(folder, channel, k, position, more)) {
                        addChannel(node, next);
                        // Taken from the size, not counted up, since addChannel adds nothing for a
                        // channel already shown or without a strip.
                        next = int32_t(shown_.size());
                    }
                }
            }
    row_->setLayoutSuspended(false);
    row_->layout();
    fitToContent();
}

void PMixerSetView::update(CmObject* sender, int32_t hint)
{
    // With set_ null, rebuild() empties the row, which setMixerSet(nullptr) would not do.
    if (sender && sender == set_ && hint == kGone) {
        set_->removeDependent(this);
        set_ = nullptr;
        rebuild();
        return;
    }
    if (auto* channel = dynamic_cast<PChannel*>(sender)) {
        if (hint == kGone)
            removeChannel(channel);
        return;
    }
    // A notice from a different set makes the view switch to it; one from the current set goes on
    // to the rebuild below.
    if (auto* set = dynamic_cast<PMixerSet*>(sender)) {
        if (set != set_) {
            setMixerSet(set);
            return;
        }
    }
    rebuild();
}

void registerMixerViewClasses()
{
    registerClass<PMixerView>(UBaseView::classRecord(), &createDefaultInstance<PMixerView>);
    registerClass<PMixerSetView>(PMixerView::classRecord(), &createDefaultInstance<PMixerSetView>);
}

} // namespace lumetra
