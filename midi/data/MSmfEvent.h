#pragma once
// A meta event of an imported MIDI file kept in a MIDI part (texts, markers, key
// signatures and the like), so that it survives until the part is written to a file
// again. It is never heard.

#include "model/MEvent.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MSmfEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MSmfEvent, MEvent)
public:
    static constexpr uint8_t kEndOfTrack = 0x2F;
    // How editors show the data.
    enum DataKind : int32_t { kText = 0, kRawBytes = 1, kChannelNumber = 2, kSequenceNumber = 3 };

    MSmfEvent() = default;
    // The bytes are copied when both bytes and count are given.
    MSmfEvent(uint8_t type, const uint8_t* bytes, int32_t count, int32_t value);
    MSmfEvent(const MSmfEvent& other);
    CmObject* clone() const override { return new MSmfEvent(*this); }

    // The MEvent fields, then type, int32 length, int32 value and the data bytes.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    bool isAudible() const override { return false; }
    bool isPointEvent() const override { return true; }
    const char* getName() const override;

    DataKind getDataKind() const;
    uint8_t getType() const { return type_; }
    // Another type drops the data.
    void setType(uint8_t type);
    // Replaces the data when both are given; an empty block changes nothing.
    void setData(const uint8_t* bytes, int32_t count);
    // The data becomes exactly the block, an empty one included (undo needs that).
    void replaceData(const uint8_t* bytes, int32_t count);
    const uint8_t* getData() const { return data_.empty() ? nullptr : data_.data(); }
    int32_t getDataLength() const { return int32_t(data_.size()); }
    int32_t getValue() const { return value_; }
    void setValue(int32_t value) { value_ = value; }

private:
    double start_ = -1.0;
    uint8_t type_ = kEndOfTrack;
    int32_t value_ = 0;
    std::vector<uint8_t> data_;
};

void registerSmfEventClasses();

} // namespace lumetra
