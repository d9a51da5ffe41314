#pragma once
// The run-time MIDI message: a playback event with a status byte and up to three data
// bytes. System-exclusive messages keep their bytes in a shared, reference-counted chunk;
// a MIDI string is one event that carries an ordered list of others. All three come from
// one pool of equal blocks, because the playback and input threads make and drop them at
// a high rate.

#include <cstdint>
#include <typeinfo>

#include "foundation/containers/CmBuffer.h"
#include "foundation/object/FShared.h"
#include "model/playback/PEvent.h"

namespace lumetra {

class CmLinkedList;
class FBlockPool;
class PSysexChunk;

class PMidiEvent : public PEvent {
    LUMETRA_DECLARE_CLASS(PMidiEvent, PEvent)
public:
    // Set on a note-on that carries a note extra.
    static constexpr uint16_t kNoteExtraFlag = 0x80;
    // Received from a live MIDI input.
    static constexpr uint16_t kLiveInputFlag = 0x800;

    PMidiEvent() = default;
    PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2) : status_(status), data1_(data1), data2_(data2) {}
    // The object as a MIDI event, or none: nearly every event a port hands on is of this
    // class itself, which one type comparison answers before the general cast.
    static PMidiEvent* cast(CmObject* object)
    {
        if (object && typeid(*object) == typeid(PMidiEvent))
            return static_cast<PMidiEvent*>(object);
        return dynamic_cast<PMidiEvent*>(object);
    }
    // Copies the event part, the four bytes, the note extra, the arrival and the chunk
    // pointer (without a reference: only a system-exclusive event counts its chunk).
    PMidiEvent(const PMidiEvent& other);
    CmObject* clone() const override { return new PMidiEvent(*this); }

    // The pool's block; a class too large for a block takes the heap.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    // The pool every MIDI event comes from (made on first use, never destroyed).
    static FBlockPool& pool();
    // At most this many free blocks are kept.
    static constexpr int32_t kPoolMaximumKept = 2000;
    // Blocks the pool can hold ready for threads that may neither lock nor allocate.
    static constexpr int32_t kPoolReserveCapacity = 1024;
    // Main thread: makes the pool's reserve ready (see FBlockPool::reserve).
    static void reserveBlocks(int32_t count);
    // Any thread, without a lock or the heap: an empty event in a reserved block; none when
    // the reserve is empty (the pool counts it).
    static PMidiEvent* fromReserve();
    // Any thread, without a lock or the heap: a copy as clone makes it (a system exclusive
    // message sharing its chunk) in a reserved block; none when the reserve is empty or for
    // a string of events, whose list a copy would allocate.
    static PMidiEvent* copyFromReserve(const PMidiEvent& event);

    // The status with the channel masked off for channel messages; whole for 0xF0 and up.
    uint8_t getStatus() const { return status_ >= 0xF0 ? status_ : uint8_t(status_ & 0xF0); }
    // 0xF0 and up replace the byte; a smaller value replaces the upper four bits and keeps
    // the channel.
    void setStatus(uint8_t status) { status_ = status >= 0xF0 ? status : uint8_t((status & 0xF0) | (status_ & 0x0F)); }
    uint8_t getRawStatus() const { return status_; }
    uint8_t getChannel() const { return uint8_t(status_ & 0x0F); }
    // Channel messages only; system messages keep their byte.
    void setChannel(uint8_t channel)
    {
        if (status_ < 0xF0)
            status_ = uint8_t((status_ & 0xF0) | (channel & 0x0F));
    }
    uint8_t getData1() const { return data1_; }
    void setData1(uint8_t value) { data1_ = value; }
    uint8_t getData2() const { return data2_; }
    void setData2(uint8_t value) { data2_ = value; }
    uint8_t getData3() const { return data3_; }
    void setData3(uint8_t value) { data3_ = value; }
    // data1 | data2 << 7 (pitch bend, song position).
    int32_t get14BitValue() const { return int32_t(data1_) | (int32_t(data2_) << 7); }

    // Only a note-on with velocity and a non-zero value keeps it: its low 8 bits.
    void setNoteExtra(int32_t value)
    {
        if (getStatus() != 0x90 || data2_ == 0 || value == 0)
            return;
        noteExtra_ = uint8_t(value & 0xFF);
        setFlag(kNoteExtraFlag, true);
    }
    int32_t getNoteExtra() const
    {
        return !hasFlag(kNoteExtraFlag) || getStatus() != 0x90 || data2_ == 0 ? 0 : noteExtra_;
    }

    PSysexChunk* getChunk() const { return chunk_; }

    // The host time (monotonic seconds) at which a live event's key came in, kept when its
    // time is cleared for sending at once: an instrument inside the program places the key
    // on its own frame by it. 0: not known.
    double getArrival() const { return arrival_; }
    void setArrival(double seconds) { arrival_ = seconds; }

protected:
    // Held by PSysexEvent, which counts it.
    PSysexChunk* chunk_ = nullptr;

private:
    uint8_t status_ = 0;
    uint8_t data1_ = 0;
    uint8_t data2_ = 0;
    uint8_t data3_ = 0;
    uint8_t noteExtra_ = 0;
    double arrival_ = 0.0;
};

// System-exclusive bytes, shared by the events that carry them. A message may span a chain
// of chunks (the next chunk is not owned); length, byte access and the archive walk the
// chain, appends go to its last chunk.
class PSysexChunk : public FThreadShared {
    LUMETRA_DECLARE_CLASS(PSysexChunk, FThreadShared)
public:
    static constexpr uint32_t kGrowthStep = 32;

    PSysexChunk() { bytes_.setGrowthStep(kGrowthStep); }
    // The bytes and the next-chunk pointer.
    PSysexChunk(const PSysexChunk& other);
    CmObject* clone() const override { return new PSysexChunk(*this); }

    // For an empty chunk: a length below 1 means up to and including the first F7 (none
    // within `limit` bytes: refused). The capacity becomes the length.
    bool setData(const uint8_t* bytes, int32_t length, int32_t limit = 0x7FFFFFFF);
    bool appendByte(uint8_t byte);
    bool append(const uint8_t* bytes, int32_t length);
    // This chunk's bytes replaced in place, for a thread that may not allocate: false (the
    // bytes as they were) when they would not fit its capacity.
    bool overwrite(const uint8_t* bytes, int32_t length);
    // Over the whole chain.
    int32_t getLength() const;
    // 0 beyond the end.
    uint8_t getByte(int32_t index) const;
    // This chunk's own bytes.
    const uint8_t* getData() const { return bytes_.getData(); }
    int32_t getOwnLength() const { return int32_t(bytes_.getLength()); }
    uint32_t getCapacity() const { return bytes_.getCapacity(); }

    PSysexChunk* getNextChunk() const { return next_; }
    void setNextChunk(PSysexChunk* next) { next_ = next; }

    // int32 length over the chain, the same again, then the bytes of every chunk.
    bool write(FArchive& archive) override;
    // Into this one chunk; false when the stored length is negative or the bytes run out.
    bool read(FArchive& archive) override;

private:
    PSysexChunk* last();

    CmBuffer bytes_;
    PSysexChunk* next_ = nullptr; // not owned
};

// A system-exclusive message: status F0 and its bytes in a chunk (none until the first
// byte is stored).
class PSysexEvent : public PMidiEvent {
    LUMETRA_DECLARE_CLASS(PSysexEvent, PMidiEvent)
public:
    PSysexEvent() : PMidiEvent(0xF0, 0, 0) {}
    PSysexEvent(const uint8_t* bytes, int32_t length);
    // Takes a reference to the chunk.
    explicit PSysexEvent(PSysexChunk* chunk);
    // Shares the chunk.
    PSysexEvent(const PSysexEvent& other);
    ~PSysexEvent() override;
    CmObject* clone() const override { return new PSysexEvent(*this); }

    bool setData(const uint8_t* bytes, int32_t length);
    bool appendByte(uint8_t byte);
    bool append(const uint8_t* bytes, int32_t length);
    // The bytes of a message set before, replaced in place (PSysexChunk::overwrite).
    bool overwrite(const uint8_t* bytes, int32_t length) { return chunk_ && chunk_->overwrite(bytes, length); }
    // The bytes over the chain (getLength is the event's length in time).
    int32_t getDataLength() const { return chunk_ ? chunk_->getLength() : 0; }
    // The first chunk's bytes, or F0 F7 (an empty message) without a chunk.
    const uint8_t* getData() const;
    uint8_t getByte(int32_t index) const { return chunk_ ? chunk_->getByte(index) : 0; }

private:
    bool ensureChunk();
};

// One event that carries an ordered list of others and owns them.
class PMidiString : public PMidiEvent {
    LUMETRA_DECLARE_CLASS(PMidiString, PMidiEvent)
public:
    PMidiString();
    // Clones of the other's events, in order.
    PMidiString(const PMidiString& other);
    ~PMidiString() override;
    CmObject* clone() const override { return new PMidiString(*this); }

    int32_t getCount() const;
    PMidiEvent* getEvent(int32_t index) const;
    // Takes over the caller's reference.
    bool addEvent(PMidiEvent* event);
    // Unlinked, not released; null when empty.
    PMidiEvent* removeFirst();

private:
    CmLinkedList* events_;
};

void registerMidiEventClasses();

} // namespace lumetra
