#pragma once
// A playback event that carries one meta event of a Standard MIDI File (tempo, time
// signature, key signature, texts and the like) through a collection of MIDI, so that a
// file writer finds it in time order among the channel messages. Never sent to a port.

#include "model/playback/PEvent.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class PSmfEvent : public PEvent {
    LUMETRA_DECLARE_CLASS(PSmfEvent, PEvent)
public:
    // Marks a meta event among playback events.
    static constexpr uint16_t kMetaFlag = 0x40;
    static constexpr uint8_t kEndOfTrack = 0x2F;
    static constexpr uint8_t kTempo = 0x51;
    static constexpr uint8_t kTimeSignature = 0x58;

    // An end-of-track event.
    PSmfEvent();
    // The bytes are copied when both bytes and count are given. `count` is the number of
    // bytes; for a tempo the microseconds per quarter, for a time signature the numerator
    // plus the denominator × 65536 (no bytes then).
    PSmfEvent(uint8_t type, const uint8_t* bytes, int32_t count, int32_t value);
    // Type, count, value and a copy of the bytes.
    PSmfEvent(const PSmfEvent& other);
    CmObject* clone() const override { return new PSmfEvent(*this); }

    // A meta event has no duration.
    double getLength() const override { return 0.0; }

    uint8_t getType() const { return type_; }
    int32_t getCount() const { return count_; }
    int32_t getValue() const { return value_; }
    const uint8_t* getData() const { return data_.empty() ? nullptr : data_.data(); }
    int32_t getDataLength() const { return int32_t(data_.size()); }

private:
    uint8_t type_ = kEndOfTrack;
    int32_t count_ = 0;
    int32_t value_ = 0;
    std::vector<uint8_t> data_;
};

void registerSmfPlaybackEventClasses();

} // namespace lumetra
