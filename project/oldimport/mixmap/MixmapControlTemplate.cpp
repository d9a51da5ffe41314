#include "project/oldimport/mixmap/MixmapControlTemplate.h"

#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMixmapValues.h"
#include "midi/devicemanager/MidiValue.h"

namespace lumetra {

namespace {

constexpr uint8_t kStatus = 0x80;
constexpr uint8_t kFirstSystemStatus = 0xF0;
constexpr uint8_t kRolandMaker = 0x41;
constexpr uint8_t kChannelMask = 0xF0;
constexpr uint8_t kWholeByte = 0xFF;
constexpr uint8_t kKindBits = 0x07;

bool isChannelStatus(uint8_t b) { return b >= kStatus && b < kFirstSystemStatus; }

} // namespace

MixmapControlTemplate::MixmapControlTemplate(const uint8_t (&bytes)[kTemplateBytes], int32_t valuePosition,
                                             uint8_t valueFlags)
    : valuePosition_(valuePosition), valueFlags_(valueFlags)
{
    if (bytes[0] == kEnd)
        return; // an empty template makes nothing
    checksum_ = bytes[0] == kFirstSystemStatus && (bytes[1] == kRolandMaker || (valueFlags & kChecksumFlag));
    split(bytes);
    if (messages_.empty())
        return;
    // The file keeps the position in a signed byte.
    if (valuePosition_ < 0 || valuePosition_ >= kTemplateBytes) {
        refusal_ = "the value position " + std::to_string(valuePosition_) + " lies outside the template";
        messages_.clear();
        return;
    }
    lengthen();
}

void MixmapControlTemplate::split(const uint8_t (&bytes)[kTemplateBytes])
{
    Message open;
    bool isOpen = false;
    const auto close = [&] {
        if (!isOpen)
            return;
        bool endsExclusive = false;
        for (const MidiPatternEntry& entry : open.entries)
            endsExclusive = endsExclusive || entry.value == kEndOfExclusive;
        open.channel = isChannelStatus(open.entries.front().value) && !endsExclusive;
        messages_.push_back(std::move(open));
        open = Message();
        isOpen = false;
    };
    // The 16th byte never belongs to a message.
    for (int32_t at = 0; at < kTemplateBytes - 1; ++at) {
        const uint8_t b = bytes[at];
        if (b == kEnd) {
            end_ = at;
            afterEndOfExclusive_ = at > 0 && bytes[at - 1] == kEndOfExclusive;
            break;
        }
        if (b >= kStatus && b != kEndOfExclusive) {
            close();
            open.start = at;
            isOpen = true;
        }
        if (isOpen)
            open.entries.push_back({b, isChannelStatus(b) ? kChannelMask : kWholeByte});
    }
    close();
}

void MixmapControlTemplate::lengthen()
{
    // System exclusive ended by the end byte gets room for the value and a new 0xF7.
    const int32_t spanned = mixmapvalues::bytesSpanned(getValueKind());
    const int32_t needed = valuePosition_ + spanned + 1;
    if (end_ < 0 || !afterEndOfExclusive_ || needed <= end_)
        return;
    // The placeholder is the entry at the value position, in whichever message holds it.
    // An end byte that ends the walk lies at position 14 at the latest, so a lengthened
    // message holds at most 13 + 4 + 1 = 18 positions, within the 20 one holds.
    const MidiPatternEntry* placeholder = nullptr;
    for (const Message& message : messages_)
        if (valuePosition_ >= message.start && valuePosition_ < message.start + int32_t(message.entries.size()))
            placeholder = &message.entries[size_t(valuePosition_ - message.start)];
    if (!placeholder) {
        refusal_ = "the value position " + std::to_string(valuePosition_) + " lies in no message";
        messages_.clear();
        return;
    }
    const MidiPatternEntry fill = *placeholder;
    Message& last = messages_.back();
    last.entries.resize(size_t(end_ - 1 - last.start));
    for (int32_t at = end_ - 1; at <= needed - 2; ++at)
        last.entries.push_back(fill);
    last.entries.push_back({kEndOfExclusive, kWholeByte});
}

int32_t MixmapControlTemplate::getValueKind() const { return endsWithChannelMessage() ? 0 : valueFlags_ & kKindBits; }

MidiMessageFilter* MixmapControlTemplate::createFilter() const
{
    if (messages_.empty())
        return nullptr;
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    MidiChecksum* checksum = checksum_ && registry ? registry->getChecksum() : nullptr;
    MidiMessageFilter* joined = nullptr;
    for (const Message& message : messages_) {
        auto* filter = new MidiSimpleMessageFilter(message.entries.data(), uint32_t(message.entries.size()), checksum);
        if (message.channel)
            filter->addValue(midi_catalogue::channelSlot());
        if (!joined) {
            joined = filter;
            continue;
        }
        // The earlier messages first: the pair so far, then the next.
        auto* pair = new MidiCombinedMessageFilter(MidiCombinedMessageFilter::kSecondAfterFirst, joined, filter);
        joined->release();
        filter->release();
        joined = pair;
    }
    auto* value = new MidiOffsetPositionValue(valuePosition_, mixmapvalues::valueOfKind(getValueKind()));
    joined->addValue(value);
    value->release();
    return joined;
}

} // namespace lumetra
