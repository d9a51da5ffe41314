#pragma once
// The MIDI message of an older mixer map's control, built from the 16-byte template of its
// record: the template split into messages at their status bytes, system exclusive
// lengthened to hold the value, the messages joined, and the value placed at its position.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/devicemanager/MidiMessageFilter.h"

namespace lumetra {

class MixmapControlTemplate {
public:
    static constexpr int32_t kTemplateBytes = 16;
    static constexpr uint8_t kEnd = 0xFF;
    static constexpr uint8_t kEndOfExclusive = 0xF7;
    static constexpr uint8_t kChecksumFlag = 0x08;

    // One message of the template: its entries and where its first byte stood.
    struct Message {
        int32_t start = 0;
        std::vector<MidiPatternEntry> entries;
        bool channel = false; // a channel status first, no end of exclusive inside
    };

    // valuePosition is the record's signed byte; valueFlags its value-flags byte (the
    // value kind in the low three bits, the checksum flag 0x08).
    MixmapControlTemplate(const uint8_t (&bytes)[kTemplateBytes], int32_t valuePosition, uint8_t valueFlags);

    // The split messages, lengthened where the value needs it; empty when the template
    // makes no control.
    const std::vector<Message>& getMessages() const { return messages_; }
    // The last message is a channel message: the value is then a plain byte (kind 0).
    bool endsWithChannelMessage() const { return !messages_.empty() && messages_.back().channel; }
    bool usesChecksum() const { return checksum_; }
    int32_t getValueKind() const;
    // Why the record makes no control ("" when it makes one).
    const std::string& getRefusal() const { return refusal_; }

    // The joined message with its value slot (the caller's reference); null when the
    // record makes no control.
    MidiMessageFilter* createFilter() const;

private:
    void split(const uint8_t (&bytes)[kTemplateBytes]);
    void lengthen();

    std::vector<Message> messages_;
    // Where the walk ended on the end byte (-1: it ran to the 16th position).
    int32_t end_ = -1;
    bool afterEndOfExclusive_ = false;
    int32_t valuePosition_ = 0;
    uint8_t valueFlags_ = 0;
    bool checksum_ = false;
    std::string refusal_;
};

} // namespace lumetra
