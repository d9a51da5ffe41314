#pragma once
// Value slots: where a value of a MIDI message lives in its bits (a general list of bit
// positions, groups of low bits in up to four bytes, or a slot seen from a byte offset),
// values spread over or repeated in the two halves of a combined message, and conditions
// a filter puts on a slot.

#include <array>
#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class MidiMessage;

inline constexpr int32_t kMidiNoTag = 10000;
// The flag of a value an editor offers to the user.
inline constexpr int32_t kMidiMainValue = 0x100;

// (1 << bits) - 1 for any count: 64-bit, saturated at both ends.
int64_t midiBitMask(int32_t bits);

class MidiValue : public FShared {
    LUMETRA_DECLARE_CLASS(MidiValue, FShared)
public:
    MidiValue() = default;
    MidiValue(int32_t flags, int32_t tag) : flags_(flags), tag_(tag) {}

    virtual bool readFrom(const MidiMessage& message, int32_t& out) const = 0;
    virtual bool writeTo(MidiMessage& message, int32_t value) const = 0;
    // The base writes 0.
    virtual bool applyDefault(MidiMessage& message) const { return writeTo(message, 0); }
    virtual int64_t getMax() const { return midiBitMask(getBitCount()); }
    virtual int64_t getMin() const { return 0; }
    virtual int8_t getBitCount() const = 0;
    virtual int32_t getFlags() const { return flags_; }
    virtual int32_t getTag() const { return tag_; }

    static bool setMessageByte(MidiMessage& message, uint32_t index, uint8_t value);

protected:
    int32_t flags_ = 0;
    int32_t tag_ = kMidiNoTag;
};

// A slot in the bits of one message.
class MidiSimpleMessageValue : public MidiValue {
    LUMETRA_DECLARE_CLASS(MidiSimpleMessageValue, MidiValue)
public:
    using MidiValue::MidiValue;
    virtual bool hasSameBits(const MidiSimpleMessageValue& other) const;
    // Of value bit index (0 = least significant); -1 when there is none.
    virtual int32_t getBitPosition(int32_t index) const = 0;
    virtual bool isCompatible(const MidiSimpleMessageValue&) const { return true; }
};

// Value bit i at positions[i]; positions start at 1 (position 0 cannot be read or written).
class MidiGeneralValue : public MidiSimpleMessageValue {
    LUMETRA_DECLARE_CLASS(MidiGeneralValue, MidiSimpleMessageValue)
public:
    static constexpr int32_t kMaxBits = 64;
    MidiGeneralValue() = default;
    // A count outside 0..64 is taken as 0.
    MidiGeneralValue(const int32_t* positions, int32_t count, int32_t flags, int32_t tag);
    CmObject* clone() const override { return new MidiGeneralValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override { return count_; }
    int32_t getBitPosition(int32_t index) const override;

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int8_t count_ = 0;
    std::array<int32_t, kMaxBits> positions_{};
};

// bits bits spread over up to four bytes, bitsPerByte low bits of each, the first listed
// byte holding the lowest group; byte positions -1 mean none.
class MidiSimpleValue : public MidiSimpleMessageValue {
    LUMETRA_DECLARE_CLASS(MidiSimpleValue, MidiSimpleMessageValue)
public:
    MidiSimpleValue() = default;
    MidiSimpleValue(int8_t bits, int8_t bitsPerByte, int32_t flags, int32_t tag, int32_t byte0, int32_t byte1 = -1,
                    int32_t byte2 = -1, int32_t byte3 = -1);
    CmObject* clone() const override { return new MidiSimpleValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override { return bits_; }
    int32_t getBitPosition(int32_t index) const override;
    int8_t getBitsPerByte() const { return bitsPerByte_; }
    int32_t getBytePosition(int32_t k) const { return k >= 0 && k < 4 ? bytePositions_[size_t(k)] : -1; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Type" (the flags), "Tag", "Bits", "BitsPerByte" and "Pos" (four byte positions).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    // A width of bytes outside 1..8 reads and writes nothing.
    bool usable() const { return bits_ > 0 && bitsPerByte_ >= 1 && bitsPerByte_ <= 8; }
    int8_t bits_ = 0;
    int8_t bitsPerByte_ = 0;
    std::array<int32_t, 4> bytePositions_{-1, -1, -1, -1};
};

// An inner slot read and written on the message seen from a byte offset.
class MidiOffsetPositionValue : public MidiSimpleMessageValue {
    LUMETRA_DECLARE_CLASS(MidiOffsetPositionValue, MidiSimpleMessageValue)
public:
    MidiOffsetPositionValue() = default;
    MidiOffsetPositionValue(int32_t offset, MidiSimpleMessageValue* inner);
    MidiOffsetPositionValue(const MidiOffsetPositionValue& other);
    MidiOffsetPositionValue& operator=(const MidiOffsetPositionValue&) = delete;
    ~MidiOffsetPositionValue() override;
    CmObject* clone() const override { return new MidiOffsetPositionValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override { return inner_ ? inner_->getBitCount() : 0; }
    int32_t getFlags() const override { return inner_ ? inner_->getFlags() : 0; }
    int32_t getTag() const override { return inner_ ? inner_->getTag() : kMidiNoTag; }
    int32_t getBitPosition(int32_t index) const override;

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int32_t offset_ = 0;
    MidiSimpleMessageValue* inner_ = nullptr;
};

// Two slots of the halves of a combined message: value1 the high part, value2 the low.
// (A shared body, not a stored class of its own.)
class MidiPairValue : public MidiValue {
public:
    MidiPairValue() = default;
    MidiPairValue(int32_t flags, int32_t tag, MidiValue* value1, MidiValue* value2);
    MidiPairValue(const MidiPairValue& other);
    MidiPairValue& operator=(const MidiPairValue&) = delete;
    ~MidiPairValue() override;
    MidiValue* getValue1() const { return value1_; }
    MidiValue* getValue2() const { return value2_; }

protected:
    bool readPair(FArchive& archive);
    bool writePair(FArchive& archive);
    bool savePair(FAttributes& attributes) const;
    bool loadPair(FAttributes& attributes);
    MidiValue* value1_ = nullptr;
    MidiValue* value2_ = nullptr;
};

class MidiCombinedValue : public MidiPairValue {
    LUMETRA_DECLARE_CLASS(MidiCombinedValue, MidiValue)
public:
    MidiCombinedValue() = default;
    MidiCombinedValue(int32_t flags, int32_t tag, MidiValue* value1, MidiValue* value2)
        : MidiPairValue(flags, tag, value1, value2)
    {
    }
    CmObject* clone() const override { return new MidiCombinedValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override;

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Type", "Tag", "Value1", "Value2"; reading needs both values.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

// One value carried by both halves, equal in both (the channel of a controller pair).
class MidiMultiOccuranceValue : public MidiPairValue {
    LUMETRA_DECLARE_CLASS(MidiMultiOccuranceValue, MidiValue)
public:
    MidiMultiOccuranceValue() = default;
    MidiMultiOccuranceValue(int32_t flags, MidiValue* value1, MidiValue* value2)
        : MidiPairValue(flags, kMidiNoTag, value1, value2)
    {
    }
    CmObject* clone() const override { return new MidiMultiOccuranceValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override { return value1_ && value2_ ? value1_->getBitCount() : 0; }
    int32_t getTag() const override;

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Type", "Value1", "Value2"; reading needs both values.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

// A slot of one half of a combined message.
class MidiAliasValue : public MidiValue {
    LUMETRA_DECLARE_CLASS(MidiAliasValue, MidiValue)
public:
    MidiAliasValue() = default;
    MidiAliasValue(int32_t flags, MidiValue* value, bool first);
    MidiAliasValue(const MidiAliasValue& other);
    MidiAliasValue& operator=(const MidiAliasValue&) = delete;
    ~MidiAliasValue() override;
    CmObject* clone() const override { return new MidiAliasValue(*this); }

    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    int8_t getBitCount() const override { return value_ ? value_->getBitCount() : 0; }
    int32_t getTag() const override { return value_ ? value_->getTag() : kMidiNoTag; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    MidiValue* value_ = nullptr;
    int8_t first_ = 0;
};

class MidiValueCondition : public MidiValue {
    LUMETRA_DECLARE_CLASS(MidiValueCondition, MidiValue)
public:
    enum Operator : int32_t { kAny, kEqual, kNotEqual, kAtMost, kAtLeast, kInside, kOutside };
    MidiValueCondition() = default;
    MidiValueCondition(int32_t a, int32_t b, int32_t op, MidiValue* value);
    MidiValueCondition(const MidiValueCondition& other);
    MidiValueCondition& operator=(const MidiValueCondition&) = delete;
    ~MidiValueCondition() override;
    CmObject* clone() const override { return new MidiValueCondition(*this); }

    bool isMet(const MidiMessage& message) const;
    bool readFrom(const MidiMessage& message, int32_t& out) const override;
    bool writeTo(MidiMessage& message, int32_t value) const override;
    bool applyDefault(MidiMessage& message) const override;
    int64_t getMax() const override;
    int64_t getMin() const override;
    int8_t getBitCount() const override { return value_ ? value_->getBitCount() : 0; }
    int32_t getFlags() const override { return value_ ? value_->getFlags() : 0; }
    int32_t getTag() const override { return value_ ? value_->getTag() : kMidiNoTag; }
    MidiValue* getTested() const { return value_; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int32_t a_ = 0;
    int32_t b_ = 0;
    int32_t operator_ = 0;
    MidiValue* value_ = nullptr;
};

void registerMidiValueSlotClasses();

} // namespace lumetra
