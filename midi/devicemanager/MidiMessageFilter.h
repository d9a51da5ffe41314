#pragma once
// Filters: one kind of MIDI message, which they create from a template and find in raw
// bytes, with the value slots through which its fields are read and written. Simple
// filters match a template of value and mask bytes; combined filters pair two messages;
// standard filters name a filter and are what the registry keeps; specific filters
// narrow a standard filter with conditions.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiValue.h"

namespace lumetra {

class MidiMessageFilter : public FShared {
    LUMETRA_DECLARE_CLASS(MidiMessageFilter, FShared)
public:
    // Takes a reference to the checksum (null for none).
    explicit MidiMessageFilter(MidiChecksum* checksum = nullptr);
    // The same slots and checksum, each with its own reference.
    MidiMessageFilter(const MidiMessageFilter& other);
    MidiMessageFilter& operator=(const MidiMessageFilter&) = delete;
    ~MidiMessageFilter() override;

    // The caller owns the message answered.
    virtual MidiKnownMessage* createMessage() const = 0;
    virtual MidiKnownMessage* findMessage(const MidiMessage& buffer, int32_t occurrence) const = 0;
    virtual int32_t getValueCount() const { return int32_t(values_.size()); }
    virtual bool addValue(MidiValue* slot);
    virtual bool removeValue(int32_t index);
    virtual MidiValue* getValue(int32_t index) const;
    virtual MidiValue* findValue(int32_t tag) const;
    // Whether the messages carry the catalogue's channel slot.
    virtual bool isChannelMessage() const;

    int32_t getMainValueCount() const;
    MidiValue* getMainValue(int32_t index) const;
    MidiChecksum* getChecksum() const { return checksum_; }

    // The base part that every kind writes last.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "ChecksumIdx" (0, only with a checksum) and the slots as "Values".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    void setChecksum(MidiChecksum* checksum);
    // Own slots, in order; each holds one reference.
    std::vector<MidiValue*> values_;

private:
    MidiChecksum* checksum_ = nullptr;
};

// One entry of a simple filter's template: a byte b matches when (b & mask) == (value & mask).
struct MidiPatternEntry {
    uint8_t value;
    uint8_t mask;
};

class MidiSimpleMessageFilter : public MidiMessageFilter {
    LUMETRA_DECLARE_CLASS(MidiSimpleMessageFilter, MidiMessageFilter)
public:
    MidiSimpleMessageFilter() = default;
    MidiSimpleMessageFilter(const MidiPatternEntry* entries, uint32_t count, MidiChecksum* checksum = nullptr);
    CmObject* clone() const override { return new MidiSimpleMessageFilter(*this); }

    MidiKnownMessage* createMessage() const override;
    MidiKnownMessage* findMessage(const MidiMessage& buffer, int32_t occurrence) const override;
    // Only slots in the bits of one message; their bits leave the template.
    bool addValue(MidiValue* slot) override;
    // Turns a slot into a fixed part of the template; false for a number out of its range.
    bool fixValue(MidiSimpleMessageValue* slot, int64_t number);
    bool isEqualTo(const MidiSimpleMessageFilter& other) const;

    uint32_t getCount() const { return uint32_t(pattern_.size()); }
    const MidiPatternEntry* getPattern() const { return pattern_.data(); }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The base keys and "Mask" (value and mask of every entry); reading needs an entry.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    bool matches(uint8_t byte, uint32_t entry) const
    {
        return (byte & pattern_[entry].mask) == (pattern_[entry].value & pattern_[entry].mask);
    }
    std::vector<MidiPatternEntry> pattern_;
};

class MidiCombinedMessageFilter : public MidiMessageFilter {
    LUMETRA_DECLARE_CLASS(MidiCombinedMessageFilter, MidiMessageFilter)
public:
    enum Type : int32_t {
        kSecondAfterFirst = 1, // message2 starts after message1
        kAdjacent = 2,         // in either order
        kNoStatusBetween = 4,  // no byte with bit 7 between them (without kAdjacent)
        kSpanning = 8,         // found as one simple message spanning both; never created
    };
    MidiCombinedMessageFilter() = default;
    // References both filters; a channel slot in both adds the slot that keeps them equal.
    MidiCombinedMessageFilter(int32_t type, MidiMessageFilter* filter1, MidiMessageFilter* filter2,
                              MidiChecksum* checksum = nullptr);
    MidiCombinedMessageFilter(const MidiCombinedMessageFilter& other);
    ~MidiCombinedMessageFilter() override;
    CmObject* clone() const override { return new MidiCombinedMessageFilter(*this); }

    MidiKnownMessage* createMessage() const override;
    MidiKnownMessage* findMessage(const MidiMessage& buffer, int32_t occurrence) const override;
    bool isChannelMessage() const override;

    int32_t getType() const { return type_; }
    MidiMessageFilter* getFilter1() const { return filter1_; }
    MidiMessageFilter* getFilter2() const { return filter2_; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The base keys and "Type", "Filter1", "Filter2"; reading needs both filters.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    MidiKnownMessage* candidate(const MidiMessage& buffer, MidiKnownMessage* m1, MidiKnownMessage* m2) const;
    int32_t type_ = 0;
    MidiMessageFilter* filter1_ = nullptr;
    MidiMessageFilter* filter2_ = nullptr;
};

// Everything of the wrapped filter, but named: the messages it answers name it.
class MidiStandardMessageFilter : public MidiMessageFilter {
    LUMETRA_DECLARE_CLASS(MidiStandardMessageFilter, MidiMessageFilter)
public:
    MidiStandardMessageFilter() = default;
    // Both register the new filter when a registry exists.
    MidiStandardMessageFilter(MidiMessageFilter* filter, const char* name, int32_t tag);
    // Wraps a clone of the (simple) filter with the slot fixed to the number.
    MidiStandardMessageFilter(MidiSimpleMessageFilter* filter, const char* name, MidiSimpleMessageValue* slot,
                              int64_t number, int32_t tag);
    MidiStandardMessageFilter(const MidiStandardMessageFilter& other);
    ~MidiStandardMessageFilter() override;
    CmObject* clone() const override { return new MidiStandardMessageFilter(*this); }

    MidiKnownMessage* createMessage() const override;
    MidiKnownMessage* findMessage(const MidiMessage& buffer, int32_t occurrence) const override;
    int32_t getValueCount() const override;
    bool addValue(MidiValue* slot) override;
    bool removeValue(int32_t index) override;
    MidiValue* getValue(int32_t index) const override;
    MidiValue* findValue(int32_t tag) const override;
    bool isChannelMessage() const override;

    const CmStr& getName() const { return name_; }
    int32_t getTag() const { return tag_; }
    MidiMessageFilter* getFilter() const { return filter_; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Info" (the name), "Tag" and "Filter", without the base keys; reading needs the
    // filter.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void wrap(MidiMessageFilter* filter);
    CmStr name_;
    MidiMessageFilter* filter_ = nullptr;
    int32_t tag_ = -1;
};

class MidiSpecificMessageFilter : public MidiMessageFilter {
    LUMETRA_DECLARE_CLASS(MidiSpecificMessageFilter, MidiMessageFilter)
public:
    MidiSpecificMessageFilter() = default;
    MidiSpecificMessageFilter(MidiStandardMessageFilter* filter, const char* name, int32_t parameterId,
                              int32_t defaultValue, MidiChecksum* checksum = nullptr);
    MidiSpecificMessageFilter(const MidiSpecificMessageFilter& other);
    ~MidiSpecificMessageFilter() override;
    CmObject* clone() const override { return new MidiSpecificMessageFilter(*this); }

    MidiKnownMessage* createMessage() const override;
    MidiKnownMessage* findMessage(const MidiMessage& buffer, int32_t occurrence) const override;
    int32_t getValueCount() const override;
    // Only conditions on a slot of the wrapped filter.
    bool addValue(MidiValue* slot) override;
    bool removeValue(int32_t index) override;
    MidiValue* getValue(int32_t index) const override;
    MidiValue* findValue(int32_t tag) const override;
    bool isChannelMessage() const override;

    const CmStr& getName() const { return name_; }
    int32_t getParameterId() const { return parameterId_; }
    int32_t getDefaultValue() const { return defaultValue_; }
    MidiStandardMessageFilter* getFilter() const { return filter_; }

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Not kept in attribute trees.
    bool saveAttributes(FAttributes&) override { return false; }
    bool loadAttributes(FAttributes&) override { return false; }

private:
    MidiValue* conditionOn(const MidiValue* slot) const;
    CmStr name_;
    MidiStandardMessageFilter* filter_ = nullptr;
    int32_t parameterId_ = -1;
    int32_t defaultValue_ = 0;
};

void registerMidiMessageFilterClasses();

} // namespace lumetra
