/*
 * Shows a MIDI channel's insert or send slots as a column of the skin. The list is its own slot
 * source: USlotColumn asks the MidiSlotSource base for rows, and that passes each question to the
 * channel. The list holds a reference to the channel for its whole life.
 */
#include "mixer/track/PMidiSlotList.h"

#include <cstring>

#include "foundation/messaging/FMessenger.h"
#include "midi/tracks/PMidiChannel.h"
#include "ui/skin/UIViewElement.h"

namespace lumetra {

namespace detail {

int32_t MidiSlotSource::countSlots(int32_t) { return channel_ ? channel_->getSlotCount(listKind_) : 0; }

bool MidiSlotSource::isSlotEmpty(int32_t row, int32_t)
{
    // Without a channel each row counts as empty, in line with a count of 0.
    return !channel_ || channel_->isSlotEmpty(row, listKind_);
}

UView* MidiSlotSource::createSlotView(int32_t row, int32_t)
{
    return channel_ ? channel_->createSlotView(row, listKind_) : nullptr;
}

} // namespace detail

namespace {

int32_t columnKindOf(int32_t listKind)
{
    return listKind == PMidiChannel::kInsertList ? USlotColumn::kInsertSlots : USlotColumn::kSendSlots;
}

// The column is built before the channel knows the list: retain first.
PMidiChannel* retained(PMidiChannel* channel)
{
    if (channel)
        channel->retain();
    return channel;
}

} // namespace

PMidiSlotList::PMidiSlotList(const URect& frame, PMidiChannel* channel, int32_t listKind)
    : detail::MidiSlotSource(retained(channel), listKind),
      USlotColumn(frame, columnKindOf(listKind), static_cast<detail::MidiSlotSource*>(this))
{
    setMargins(kMarginX, kMarginY, kSpacingX, kSpacingY);
    // Joins the channel only here, when both bases are complete and can be called.
    if (channel_)
        channel_->addSlotView(this, listKind_);
}

PMidiSlotList::~PMidiSlotList()
{
    // A message still posted to this list would otherwise reach it after its death.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (channel_) {
        // Leaves the channel before the release, which may drop the last reference to it.
        channel_->removeSlotView(this);
        channel_->release();
    }
}

UView* PMidiSlotList::createFor(PMidiChannel& channel, UIElement* element)
{
    auto* view = dynamic_cast<UIViewElement*>(element);
    if (!view)
        return nullptr;
    const char* name = view->getName().text();
    // Stays -1 for a name that is neither list, and the element then gets no view from here.
    int32_t kind = -1;
    if (std::strcmp(name, "insertSlots") == 0)
        kind = PMidiChannel::kInsertList;
    else if (std::strcmp(name, "sendSlots") == 0)
        kind = PMidiChannel::kSendList;
    if (kind < 0)
        return nullptr;
    return new PMidiSlotList(getSkinViewRect(view), &channel, kind);
}

} // namespace lumetra
