#pragma once
// The events a MIDI part holds: notes, poly pressure, controllers, program changes,
// aftertouch, pitch bends, system-exclusive messages and chord events. Editors, the
// player and the MIDI file layer reach every kind through MMidiEvent; only the status
// byte, the value mapping and the stored form differ by kind. Starts are in ticks (480
// per quarter) from the part's start.

#include "foundation/object/FSlabPool.h"
#include "model/MEvent.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace lumetra {

class PMidiEvent;
class PSysexChunk;

class MMidiEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MMidiEvent, MEvent)
public:
    static constexpr int16_t kClassVersion = 2;
    // The length of a point event that no later event of its kind ends.
    static constexpr double kOpenLength = 2147483647.0;

    MMidiEvent() = default;
    // The MEvent copy, then the start and the four bytes.
    MMidiEvent(const MMidiEvent& other);

    // A project holds them by the million: each kind's blocks come from the slab pool rather
    // than one heap allocation each (a kind's own size reaches the delete).
    static void* operator new(std::size_t size) { return FSlabPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { FSlabPool::free(block, size); }
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept
    {
        try {
            return FSlabPool::allocate(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    std::ostream& printOn(std::ostream& out) const override;
    // The object-stream form: start, channel, data1, data2, stored flags, attribute list;
    // what a kind adds follows.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    // Point events: the distance to the next event of the same kind, else kOpenLength.
    double getLength() const override;
    // Unlike the base, an event being recorded may be edited too.
    bool isEditable() const override { return true; }
    bool isPointEvent() const override { return true; }
    bool hasMidiData() const override { return true; }
    // Mode 0: unless the chase filter excludes the status; mode 1: program changes and
    // the bank, volume, pan and expression controllers the filter lets through; any
    // other mode: always.
    bool isChased(int32_t mode) const override;
    // The vertical value of the generic editing commands is the key.
    int32_t getVertical() const override { return getKey(); }
    void setVertical(int32_t value) override { setKey(value); }

    int32_t getKey() const override { return getData1(); }
    virtual void setKey(int32_t key) { setData1(key); }
    virtual uint8_t getChannel() const { return channel_; }
    // Values outside 0 ... 15 are ignored.
    virtual void setChannel(int32_t channel);
    // The message type without the channel.
    virtual uint8_t getStatus() const = 0;
    // The setters keep the low 8 bits as they are; whoever sends or writes the byte masks
    // it to a data byte.
    virtual uint8_t getData1() const { return data1_; }
    virtual void setData1(int32_t value) { data1_ = uint8_t(value); }
    virtual uint8_t getData2() const { return data2_; }
    virtual void setData2(int32_t value) { data2_ = uint8_t(value); }
    virtual uint8_t getData3() const { return data3_; }
    virtual void setData3(int32_t value) { data3_ = uint8_t(value); }
    // The main value of the kind (data2 unless the kind says otherwise).
    virtual int32_t getValue() const { return data2_; }
    virtual void setValue(int32_t value) { setData2(value); }
    virtual int32_t getMaxValue() const { return 127; }
    virtual float getNormalizedValue() const { return float(getValue()) / float(getMaxValue()); }
    // The nearest event of exactly this class after (before) this one in its list;
    // controllers and poly pressure also need the same data1.
    virtual MMidiEvent* nextOfSameKind() const;
    virtual MMidiEvent* previousOfSameKind() const;

protected:
    // Whether another event of the list counts as one of this kind.
    virtual bool isSameKind(const MEvent* other) const;
    // The part of the stored forms that follows the common fields.
    virtual bool writeOwn(FArchive&) { return true; }
    virtual bool readOwn(FArchive&) { return true; }
    virtual void saveOwn(FAttributes&) {}
    virtual void loadOwn(FAttributes&) {}

    double start_ = -1.0;
    uint8_t channel_ = 0;
    uint8_t data1_ = 0;
    uint8_t data2_ = 0;
    uint8_t data3_ = 0;
};

class MMidiNote : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiNote, MMidiEvent)
public:
    static constexpr int16_t kClassVersion = 1;
    static constexpr uint8_t kDefaultOffVelocity = 64;

    MMidiNote() : MMidiNote(0, 0) {}
    MMidiNote(int32_t pitch, int32_t velocity);
    MMidiNote(const MMidiNote& other) = default;
    CmObject* clone() const override { return new MMidiNote(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // Plain moves and sizes forget where a quantize found the note.
    void setStart(double start) override;
    void setLength(double length) override;
    double getLength() const override { return length_; }
    const char* getName() const override;
    bool isPointEvent() const override { return false; }
    // One new note (the caller owns it) from the earlier note's start to the later end of
    // the two; none when the other is not exactly a note. Neither note changes.
    MEvent* glue(const MContext& context, MEvent* other) override;
    uint8_t getStatus() const override { return 0x90; }

    // Quantizing moves and sizes through these, so that the initial offsets keep the
    // position and length the note had before.
    void setStartKeepingInitial(double start);
    void setLengthKeepingInitial(double length);
    double getInitialStartOffset() const { return initialStartOffset_; }
    double getInitialLengthOffset() const { return initialLengthOffset_; }
    void setInitialOffsets(double startOffset, double lengthOffset);

protected:
    bool isSameKind(const MEvent* other) const override;
    bool writeOwn(FArchive& archive) override;
    bool readOwn(FArchive& archive) override;
    void saveOwn(FAttributes& attributes) override;
    void loadOwn(FAttributes& attributes) override;

    double length_ = 0.0;
    double initialStartOffset_ = 0.0;
    double initialLengthOffset_ = 0.0;
};

class MMidiPolyPressure : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiPolyPressure, MMidiEvent)
public:
    MMidiPolyPressure(int32_t key = 0, int32_t pressure = 0);
    MMidiPolyPressure(const MMidiPolyPressure& other) = default;
    CmObject* clone() const override { return new MMidiPolyPressure(*this); }
    const char* getName() const override;
    uint8_t getStatus() const override { return 0xA0; }

protected:
    bool isSameKind(const MEvent* other) const override;
};

class MMidiController : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiController, MMidiEvent)
public:
    MMidiController(int32_t controller = 0, int32_t value = 0);
    MMidiController(const MMidiController& other) = default;
    CmObject* clone() const override { return new MMidiController(*this); }
    const char* getName() const override;
    uint8_t getStatus() const override { return 0xB0; }

protected:
    bool isSameKind(const MEvent* other) const override;
};

class MMidiProgramChange : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiProgramChange, MMidiEvent)
public:
    explicit MMidiProgramChange(int32_t program = 0);
    MMidiProgramChange(const MMidiProgramChange& other) = default;
    CmObject* clone() const override { return new MMidiProgramChange(*this); }
    const char* getName() const override;
    uint8_t getStatus() const override { return 0xC0; }
    int32_t getValue() const override { return data1_; }
    void setValue(int32_t value) override { setData1(value); }
};

class MMidiAfterTouch : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiAfterTouch, MMidiEvent)
public:
    explicit MMidiAfterTouch(int32_t pressure = 0);
    MMidiAfterTouch(const MMidiAfterTouch& other) = default;
    CmObject* clone() const override { return new MMidiAfterTouch(*this); }
    const char* getName() const override;
    uint8_t getStatus() const override { return 0xD0; }
    int32_t getValue() const override { return data1_; }
    void setValue(int32_t value) override { setData1(value); }
};

class MMidiPitchBend : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiPitchBend, MMidiEvent)
public:
    static constexpr int32_t kMaxValue = 16383;

    MMidiPitchBend(int32_t low = 0, int32_t high = 0);
    MMidiPitchBend(const MMidiPitchBend& other) = default;
    CmObject* clone() const override { return new MMidiPitchBend(*this); }
    const char* getName() const override;
    uint8_t getStatus() const override { return 0xE0; }
    // data2 * 128 + data1.
    int32_t getValue() const override { return int32_t(data2_) * 128 + data1_; }
    void setValue(int32_t value) override;
    int32_t getMaxValue() const override { return kMaxValue; }
};

// The bytes live in a shared chunk, from F0 to F7: copies of the event and the playback
// messages made from it hold the same chunk.
class MMidiSysex : public MMidiEvent {
    LUMETRA_DECLARE_CLASS(MMidiSysex, MMidiEvent)
public:
    static constexpr uint8_t kSysexChannel = 240;

    MMidiSysex();
    // A new chunk with the bytes.
    MMidiSysex(const uint8_t* bytes, int32_t count);
    // One more reference to the chunk.
    explicit MMidiSysex(PSysexChunk* chunk);
    MMidiSysex(const MMidiSysex& other);
    ~MMidiSysex() override;
    CmObject* clone() const override { return new MMidiSysex(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    const char* getName() const override;
    uint8_t getStatus() const override { return 0xF0; }

    // No reference is added for the caller.
    PSysexChunk* getChunk() const { return chunk_; }
    // Lets the old chunk go and holds the new one.
    void setChunk(PSysexChunk* chunk);

protected:
    bool writeOwn(FArchive& archive) override;
    bool readOwn(FArchive& archive) override;
    void loadOwn(FAttributes& attributes) override;

private:
    PSysexChunk* chunk_ = nullptr; // counted
};

// A chord symbol placed like a note; it is never heard.
class MChordEvent : public MMidiNote {
    LUMETRA_DECLARE_CLASS(MChordEvent, MMidiNote)
public:
    MChordEvent() = default;
    MChordEvent(int32_t pitch, int32_t velocity) : MMidiNote(pitch, velocity) {}
    MChordEvent(const MChordEvent& other) = default;
    CmObject* clone() const override { return new MChordEvent(*this); }

    bool isAudible() const override { return false; }
    uint8_t getStatus() const override { return 0x70; }
    int8_t getChordByte() const { return chordByte_; }
    void setChordByte(int8_t value) { chordByte_ = value; }

protected:
    bool writeOwn(FArchive& archive) override;
    bool readOwn(FArchive& archive) override;

private:
    int8_t chordByte_ = 0;
};

// A new empty event for a status without channel (0x80 and 0x90 a note, 0x70 a chord
// event); none for any other value.
MMidiEvent* createMidiEventForStatus(int32_t status);
// A new event from a playback message (a note-off is a note of velocity 0); none for a
// status that has no event kind.
MMidiEvent* createMidiEventForMessage(const PMidiEvent& message);
// The playback message of an event, from the event pool; a sysex message shares the
// event's chunk. Data bytes are masked to seven bits, as a cable or file needs them.
PMidiEvent* createMessageForEvent(const MMidiEvent& event);

void registerMidiEventKinds();

} // namespace lumetra
