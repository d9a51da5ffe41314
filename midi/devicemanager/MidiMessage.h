#pragma once
// MIDI messages as bytes: plain buffers, and the known messages that a filter created or
// recognised (one message, two messages combined, or a view of a message from an offset),
// and the checksum applied to a message before its bytes are sent.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"

namespace lumetra {

class MidiMessageFilter;
class MidiValue;

// Bit position p addresses bit (7 - p mod 8) of byte p / 8; 0 is the top bit of byte 0.
class MidiMessage : public FShared {
    LUMETRA_DECLARE_CLASS(MidiMessage, FShared)
public:
    // 0 at or beyond the end.
    virtual uint8_t getByte(uint32_t index) const = 0;
    virtual uint32_t getLength() const = 0;
    // False, writing nothing, out of range.
    virtual bool setByte(uint32_t index, uint8_t value) = 0;
};

// Raw bytes that a search runs over; not stored.
class MidiBuffer : public MidiMessage {
    LUMETRA_DECLARE_CLASS(MidiBuffer, MidiMessage)
public:
    MidiBuffer() = default;
    MidiBuffer(const uint8_t* bytes, uint32_t count) { append(bytes, count); }
    CmObject* clone() const override { return new MidiBuffer(*this); }

    uint8_t getByte(uint32_t index) const override { return index < bytes_.size() ? bytes_[index] : 0; }
    uint32_t getLength() const override { return uint32_t(bytes_.size()); }
    bool setByte(uint32_t index, uint8_t value) override;
    // Adds count bytes (zeros without data); a count of 0 answers false.
    bool append(const uint8_t* data, uint32_t count);

private:
    std::vector<uint8_t> bytes_;
};

class MidiKnownMessage : public MidiMessage {
    LUMETRA_DECLARE_CLASS(MidiKnownMessage, MidiMessage)
public:
    MidiKnownMessage() = default;
    virtual int32_t getValueCount() const;
    virtual MidiValue* getValue(int32_t index) const;
    virtual MidiValue* findValue(int32_t tag) const;
    // Where the message was found in the bytes searched.
    virtual uint32_t getPosition() const = 0;

    // The creator's name when it is a standard or specific filter, else "-".
    const char* getCreatorName() const;
    // The creator's index-th slot among those flagged 0x100.
    MidiValue* getMainValue(int32_t index) const;

    // Not counted: creators are registered filters that outlive their messages.
    MidiMessageFilter* getCreator() const { return creator_; }
    void setCreator(MidiMessageFilter* creator) { creator_ = creator; }

protected:
    // The creator as a record of its standard filter, and reading one back through the
    // registry; the tail of every known message's record.
    bool writeCreator(FArchive& archive);
    bool readCreator(FArchive& archive);
    // The same as the attribute "Creator".
    bool saveCreator(FAttributes& attributes) const;
    bool loadCreator(FAttributes& attributes);

private:
    MidiMessageFilter* creator_ = nullptr;
};

class MidiSimpleKnownMessage : public MidiKnownMessage {
    LUMETRA_DECLARE_CLASS(MidiSimpleKnownMessage, MidiKnownMessage)
public:
    MidiSimpleKnownMessage() = default;
    MidiSimpleKnownMessage(const uint8_t* bytes, uint32_t length, uint32_t position = 0);
    // A clone has position 0.
    MidiSimpleKnownMessage(const MidiSimpleKnownMessage& other);
    CmObject* clone() const override { return new MidiSimpleKnownMessage(*this); }

    uint8_t getByte(uint32_t index) const override { return index < bytes_.size() ? bytes_[index] : 0; }
    uint32_t getLength() const override { return uint32_t(bytes_.size()); }
    bool setByte(uint32_t index, uint8_t value) override;
    uint32_t getPosition() const override { return position_; }
    const uint8_t* getBytes() const { return bytes_.data(); }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Creator" and "Message" (the bytes).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    std::vector<uint8_t> bytes_;
    uint32_t position_ = 0;
};

// message1's bytes followed by message2's.
class MidiCombinedKnownMessage : public MidiKnownMessage {
    LUMETRA_DECLARE_CLASS(MidiCombinedKnownMessage, MidiKnownMessage)
public:
    MidiCombinedKnownMessage() = default;
    // Takes over the caller's references.
    MidiCombinedKnownMessage(MidiKnownMessage* message1, MidiKnownMessage* message2);
    MidiCombinedKnownMessage(const MidiCombinedKnownMessage& other);
    MidiCombinedKnownMessage& operator=(const MidiCombinedKnownMessage&) = delete;
    ~MidiCombinedKnownMessage() override;
    CmObject* clone() const override { return new MidiCombinedKnownMessage(*this); }

    uint8_t getByte(uint32_t index) const override;
    uint32_t getLength() const override;
    bool setByte(uint32_t index, uint8_t value) override;
    uint32_t getPosition() const override;
    MidiKnownMessage* getMessage1() const { return message1_; }
    MidiKnownMessage* getMessage2() const { return message2_; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Creator", "Message1", "Message2".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    MidiKnownMessage* message1_ = nullptr;
    MidiKnownMessage* message2_ = nullptr;
};

// Another message seen from a byte offset on.
class MidiOffsetKnownMessage : public MidiKnownMessage {
    LUMETRA_DECLARE_CLASS(MidiOffsetKnownMessage, MidiKnownMessage)
public:
    MidiOffsetKnownMessage() = default;
    // Holds its own reference to the message.
    MidiOffsetKnownMessage(MidiMessage* message, uint32_t offset);
    MidiOffsetKnownMessage(const MidiOffsetKnownMessage& other);
    MidiOffsetKnownMessage& operator=(const MidiOffsetKnownMessage&) = delete;
    ~MidiOffsetKnownMessage() override;
    CmObject* clone() const override { return new MidiOffsetKnownMessage(*this); }

    uint8_t getByte(uint32_t index) const override;
    uint32_t getLength() const override;
    bool setByte(uint32_t index, uint8_t value) override;
    int32_t getValueCount() const override { return 0; }
    MidiValue* getValue(int32_t) const override { return nullptr; }
    uint32_t getPosition() const override { return 0; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Creator", "Offset", "Message"; reading needs both of the last two.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    MidiMessage* message_ = nullptr;
    uint32_t offset_ = 0;
};

class MidiChecksum : public FShared {
    LUMETRA_DECLARE_CLASS(MidiChecksum, FShared)
public:
    virtual void apply(MidiMessage& message) = 0;
    virtual bool verify(const MidiMessage& message) = 0;
};

// The checksum of system-exclusive messages of manufacturer 0x41: (-sum) & 0x7F over the
// address and data bytes, whose region the model byte decides.
class RolandChecksum : public MidiChecksum {
    LUMETRA_DECLARE_CLASS(RolandChecksum, MidiChecksum)
public:
    RolandChecksum() = default;
    CmObject* clone() const override { return new RolandChecksum(*this); }
    void apply(MidiMessage& message) override;
    bool verify(const MidiMessage& message) override;

    // The index of the checksum byte and its value; false when the message has no room
    // for one (the bytes end before a terminating status byte).
    static bool compute(const MidiMessage& message, uint32_t& index, uint8_t& checksum);
};

void registerMidiMessageClasses();

} // namespace lumetra
