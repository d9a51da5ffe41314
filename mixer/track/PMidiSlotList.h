#pragma once
// A column of a MIDI channel's insert or send slots. The column asks with its own kinds
// (USlotColumn::kSendSlots, kInsertSlots); the channel counts with its list kinds (0
// inserts, 1 sends), so the list translates between them. It keeps the channel alive and
// stands in the channel's slot views, which "Update Slot" reaches, while it exists.

#include <cstdint>

#include "ui/controls/URowColumn.h"

namespace lumetra {

class PMidiChannel;
class UIElement;

namespace detail {
// Made before the column, whose construction already asks for the slots.
class MidiSlotSource : public USlotProvider {
public:
    MidiSlotSource(PMidiChannel* channel, int32_t listKind) : channel_(channel), listKind_(listKind) {}
    int32_t countSlots(int32_t columnKind) override;
    bool isSlotEmpty(int32_t row, int32_t columnKind) override;
    UView* createSlotView(int32_t row, int32_t columnKind) override;

protected:
    PMidiChannel* channel_; // counted by the list
    int32_t listKind_;
};
} // namespace detail

class PMidiSlotList : private detail::MidiSlotSource, public USlotColumn {
public:
    // The margins of both lists: 6, 6 around, none between columns, 3 between rows.
    static constexpr int32_t kMarginX = 6;
    static constexpr int32_t kMarginY = 6;
    static constexpr int32_t kSpacingX = 0;
    static constexpr int32_t kSpacingY = 3;

    // listKind is PMidiChannel::kInsertList or kSendList.
    PMidiSlotList(const URect& frame, PMidiChannel* channel, int32_t listKind);
    ~PMidiSlotList() override;

    int32_t getListKind() const { return listKind_; }
    PMidiChannel* getChannel() const { return channel_; }

    // "insertSlots" and "sendSlots" of a skin element, for the channel; none for other names.
    static UView* createFor(PMidiChannel& channel, UIElement* element);
};

} // namespace lumetra
