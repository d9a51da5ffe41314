/*
 * Keeps a row of channel strips matched to a mixer device and a filter, and carries out grouping
 * commands on that device. shown_ lists the channels on display and is sorted by number, and each
 * of them has this window as a dependent. A device notice sorts the existing strips into kept and
 * dropped, puts the kept ones back and lets addChannel make the new ones; a channel's end notice
 * removes just that one. After either, the window's size limits and the strip numbers are worked
 * out again from the row.
 */
#include "mixer/ui/PMixerWindow.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/ui/PChannelView.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

// The scroll view's style (a horizontal bar, repainting instead of moving pixels) and its
// header height.
constexpr int32_t kScrollStyle = UScrollView::kHorizontalBar | UScrollView::kNoBackground;
constexpr int32_t kScrollHeader = 16;
// Follows every edge of the window.
constexpr int16_t kFollowAllEdges = 0xF00;
// A change notice's hint for an object that goes away.
constexpr int32_t kHintGone = 2;

// The format value serves as the number that shown_ is sorted by.
int32_t channelNumber(const PMixerChannel* channel) { return int32_t(channel->getChannelFormat()); }

} // namespace

PMixerWindow::PMixerWindow(const URect& frame, uint32_t style, PMixerDevice* device)
    : UDocWindow(frame, style), device_(device)
{
    if (device_) {
        device_->addDependent(this);
        // A second window on the same device still follows it but leaves the first one's link
        // alone; the destructor likewise clears the link only if it points here.
        if (!device_->getMixerWindow())
            device_->setMixerWindow(this);
    }
    const URect content(0, 0, frame.getWidth(), frame.getHeight());
    row_ = new URowColumn(content, URowColumn::kRow);
    scroll_ = new UScrollView(content, kScrollStyle, row_, kScrollHeader);
    scroll_->setSizeMode(kFollowAllEdges);
    addChild(scroll_);
    viewMaster_.setOwner(this, 0);
}

PMixerWindow::~PMixerWindow()
{
    if (device_) {
        for (int32_t i = 0; i < device_->getChannelCount(); ++i)
            if (PDeviceNode* channel = device_->getChannel(i))
                channel->removeDependent(this);
        device_->removeDependent(this);
        if (device_->getMixerWindow() == this)
            device_->setMixerWindow(nullptr);
    }
    // The strips leave their channels before the views go.
    if (row_) {
        std::vector<UView*> strips;
        row_->getChildren(strips);
        for (UView* strip : strips)
            if (auto* view = dynamic_cast<PChannelView*>(strip))
                view->setChannel(nullptr);
    }
    // The value is a member and outlives this body, so it must stop naming the window as its owner
    // first.
    viewMaster_.setOwner(nullptr, 0);
}

UValue* PMixerWindow::getViewMasterValue()
{
    // Set again here because a window made by class name never ran the constructor that sets the
    // owner.
    viewMaster_.setOwner(this, 0);
    return &viewMaster_;
}

UView* PMixerWindow::createStrip(PMixerChannel* channel) { return channel ? channel->createView(PChannelView::kStripType) : nullptr; }

bool PMixerWindow::isShown(const PMixerChannel* channel) const
{
    return std::find(shown_.begin(), shown_.end(), channel) != shown_.end();
}

void PMixerWindow::dropShown(PMixerChannel* channel)
{
    // Changes the list only; the dependency and the strip are left to the caller. A channel that
    // is not listed changes nothing.
    shown_.erase(std::remove(shown_.begin(), shown_.end(), channel), shown_.end());
}

UView* PMixerWindow::findStrip(PMixerChannel* channel) const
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

void PMixerWindow::moveStripTo(UView* strip, int32_t position)
{
    if (strip->getParent() == row_)
        row_->removeChild(strip);
    if (!row_->insertChild(strip, position))
        strip->release();
}

UView* PMixerWindow::addChannel(PMixerChannel* channel)
{
    if (!row_ || !channel || !filter_ || !filter_->accepts(channel) || isShown(channel))
        return nullptr;
    UView* strip = createStrip(channel);
    if (!strip)
        return nullptr;
    channel->addDependent(this);
    // Finds the first channel with a higher number, so equal numbers keep their order of arrival.
    // With 0, 3 and 7 shown, 5 gets position 2. That index is also the place in the row, so the
    // row and shown_ need the same order.
    auto at = std::find_if(shown_.begin(), shown_.end(),
                           [&](const PMixerChannel* c) { return channelNumber(c) > channelNumber(channel); });
    // Worked out before the insert, which invalidates the iterator.
    const int32_t position = int32_t(at - shown_.begin());
    shown_.insert(at, channel);
    if (auto* view = dynamic_cast<PChannelView*>(strip))
        view->setChannel(channel);
    moveStripTo(strip, position);
    return strip;
}

void PMixerWindow::removeChannel(PMixerChannel* channel)
{
    if (!channel)
        return;
    channel->removeDependent(this);
    dropShown(channel);
    // The strip is found by the channel it holds, so the lookup has to come before
    // setChannel(nullptr).
    if (UView* strip = findStrip(channel)) {
        row_->removeChild(strip);
        if (auto* view = dynamic_cast<PChannelView*>(strip))
            view->setChannel(nullptr);
        strip->release();
    }
}

void PMixerWindow::update(CmObject* sender, int32_t hint)
{
    if (!device_ || !row_) {
        UDocWindow::update(sender, hint);
        return;
    }
    if (sender != device_) {
        // A channel's end is announced by its device node's destructor, where it no longer
        // casts to a mixer channel: it is found among the shown ones by its address.
        PMixerChannel* channel = nullptr;
        for (PMixerChannel* shown : shown_)
            if (static_cast<CmObject*>(shown) == sender)
                channel = shown;
        // Done after the loop, as removeChannel erases from shown_. Other notices from a channel
        // change nothing here.
        if (hint == kHintGone && channel) {
            removeChannel(channel);
            fitToContent();
            renumberStrips();
        }
        return;
    }
    // Noted before anything moves: if there was nothing to show and nothing is added, the layout
    // and resizing at the end are skipped.
    const bool hadStrips = row_->getChildCount() > 0 || !shown_.empty();
    row_->setLayoutSuspended(true);
    // The strips of wanted channels, in the device's order.
    std::vector<UView*> kept;
    std::vector<PMixerChannel*> keptChannels;
    // Wanted strips are lifted out first, so what remains in the row is what has to go. Say the
    // row shows A, B and X, the device now has A, B and C, and the filter rejects B: A is kept, B
    // and X are dropped, A returns at 0 and C gets a new strip.
    const int32_t count = device_->getChannelCount();
    if (filter_)
        for (int32_t i = 0; i < count; ++i) {
            auto* channel = dynamic_cast<PMixerChannel*>(device_->getChannel(i));
            if (!channel || !filter_->accepts(channel))
                continue;
            if (UView* strip = findStrip(channel)) {
                row_->removeChild(strip);
                kept.push_back(strip);
                keptChannels.push_back(channel);
            }
        }
    std::vector<UView*> rest;
    row_->getChildren(rest);
    for (UView* strip : rest) {
        auto* view = dynamic_cast<PChannelView*>(strip);
        auto* channel = view ? dynamic_cast<PMixerChannel*>(view->getChannel()) : nullptr;
        if (channel)
            removeChannel(channel);
        else {
            row_->removeChild(strip);
            strip->release();
        }
    }
    // Channels that left the device without a strip of their own.
    for (PMixerChannel* channel : std::vector<PMixerChannel*>(shown_))
        if (std::find(keptChannels.begin(), keptChannels.end(), channel) == keptChannels.end()) {
            channel->removeDependent(this);
            dropShown(channel);
        }
    // The row is empty by now, so the index in kept is the place in the row.
    for (size_t i = 0; i < kept.size(); ++i)
        if (!row_->insertChild(kept[i], int32_t(i)))
            kept[i]->release();
    bool added = false;
    if (filter_)
        for (int32_t i = 0; i < count; ++i) {
            auto* channel = dynamic_cast<PMixerChannel*>(device_->getChannel(i));
            if (channel && !isShown(channel) && addChannel(channel))
                added = true;
        }
    row_->setLayoutSuspended(false);
    if (!hadStrips && !added)
        return;
    // The order matters: fitToContent reads the row's width and renumberStrips the strips' left
    // edges, and both come from the layout.
    row_->layout();
    fitToContent();
    renumberStrips();
    handleUpdateEvent();
}

void PMixerWindow::fitToContent()
{
    if (!scroll_ || !row_)
        return;
    // What lies left of the scroll view counts towards the width. With left 60 and a row of 500,
    // the window may grow to 560; on a desktop 480 wide the standard state stops at 480 while the
    // limit stays 560. The limits use one height twice, so only the width can change.
    const int32_t left = scroll_->getFrame().left;
    const int32_t width = left + row_->getWidth();
    const int32_t height = getBounds().getHeight();
    setStandardState(URect(0, 0, std::min(width, UDesktop::getDesktopRect().getWidth()), height));
    setSizeLimits(URect(left, height, width, height));
}

void PMixerWindow::renumberStrips()
{
    if (!row_)
        return;
    std::vector<UView*> strips;
    row_->getChildren(strips);
    // Sorted by position on screen, so the numbers do not depend on the order of the children. A
    // child that is not a PChannelStrip takes no number and leaves no gap.
    std::sort(strips.begin(), strips.end(),
              [](const UView* a, const UView* b) { return a->getFrame().left < b->getFrame().left; });
    int32_t index = 0;
    for (UView* strip : strips)
        if (auto* channelStrip = dynamic_cast<PChannelStrip*>(strip))
            channelStrip->setIndex(index++);
}

bool PMixerWindow::handleMessage(FMessage* message)
{
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (action && device_ && std::strcmp(action->getCategory().text(), "Edit") == 0) {
            const bool group = std::strcmp(action->getName().text(), "Group") == 0;
            const bool ungroup = std::strcmp(action->getName().text(), "Ungroup") == 0;
            if (group || ungroup) {
                // A query changes nothing but gets the same answer of 1, whether or not channels
                // are selected.
                if (message->isID(kActionPerform)) {
                    if (group)
                        device_->groupSelectedChannels();
                    else
                        device_->ungroupSelectedChannels();
                }
                setMessageAnswer(message, 1);
                return true;
            }
        }
        // Other actions end here unhandled and are not passed to UDocWindow.
        return false;
    }
    return UDocWindow::handleMessage(message);
}

void registerMixerWindowClass()
{
    registerClass<PMixerWindow>(UDocWindow::classRecord(), &createDefaultInstance<PMixerWindow>);
}

} // namespace lumetra
