#pragma once
// What an external MIDI module sees of the program, and what the program expects of it. A
// module is a component in "Midi Module Class" whose instance answers the processing
// interface below; the program hands it a host context at initialize, through which the
// module makes, inspects and sends events and reads the clock, tempo and signature.
// Modules compile against this header and the unknown interface alone.
//
// Every operation answers an int32 status, 0 for success, unless it says otherwise. Times
// and lengths are ticks at 480 a quarter note. Events are opaque handles: a module reaches
// their bytes and times only through the host.

#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"

namespace lumetra {

struct PMidiModuleEvent; // opaque

// What getInfo fills; `size` is 8.
struct PMidiModuleInfo {
    enum : int32_t {
        kWindowEditor = 1,   // an "editor" view, shown in a window of its own
        kEmbeddedEditor = 2, // an "inspector" view the track inspector embeds
    };
    int32_t size;
    int32_t flags;
};

// The slot the module sits in (setSlotKind).
enum : int32_t { kMidiModuleInsert = 0, kMidiModuleSend = 1, kMidiModuleOther = 2 };

// The processing interface: the unknown interface, then these ten in this order.
class PMidiModuleInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x57, 0x3c, 0x8b, 0x06, 0x17, 0xbe, 0x48, 0x8e,
                                             0xb4, 0x58, 0x40, 0x0c, 0xd3, 0xee, 0x09, 0x9e};
    // `host` is the context's MIDI host interface; anything but 0 refuses it.
    virtual int32_t initialize(CmUnknownInterface* host) = 0;
    // Once, before the last release.
    virtual int32_t terminate() = 0;
    virtual int32_t getInfo(PMidiModuleInfo* info) = 0;
    // On every binding to a slot.
    virtual int32_t setSlotKind(int32_t kind) = 0;
    // One input event, lent for the call.
    virtual int32_t processEvent(PMidiModuleEvent* event) = 0;
    // Produce the events of [from, to); flag 0 from the player's step, 1 from the timer.
    virtual int32_t processRange(int32_t fromTick, int32_t toTick, int32_t flag) = 0;
    virtual int32_t locate(int32_t tick) = 0;
    virtual int32_t cycleJump(int32_t leftTick, int32_t lengthTicks) = 0;
    virtual int32_t stop(int32_t anchorTick) = 0;
    virtual int32_t start(int32_t anchorTick) = 0;

protected:
    ~PMidiModuleInterface() = default;
};

// The module's state as one block of bytes, asked of the module.
class PMidiModuleChunkInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x70, 0x41, 0xa8, 0x24, 0xfc, 0x9a, 0x48, 0x8a,
                                             0x8f, 0x07, 0xda, 0xc0, 0x50, 0x61, 0xe9, 0x33};
    // 16 bytes naming the chunk's format.
    virtual int32_t getId(uint8_t* identifier) = 0;
    virtual int32_t setChunk(const void* data, int32_t size) = 0;
    // With no buffer *size receives the size; otherwise at most *size bytes are written.
    virtual int32_t getChunk(void* buffer, int32_t* size) = 0;

protected:
    ~PMidiModuleChunkInterface() = default;
};

// What getTimeInfo fills.
struct PMidiModuleTimeInfo {
    int32_t tempo;     // quarter notes a minute at the tick, cut to an integer
    int32_t position;  // the wrapper's position
    int32_t stopTicks; // the stop clock in ticks
    int32_t reserved1;
    int32_t reserved2;
    int32_t cyclePass;
    int32_t barStart; // the signature in force at the tick
    int32_t bar;
    int32_t beat;
    int32_t tickInBeat;
    int16_t numerator;
    int16_t denominator;
};

// The host context's MIDI face: the unknown interface, then these 33 in this order.
// Operations on an event answer 2 for none; getters answer the default given.
class PMidiHostInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xa2, 0xbb, 0xc8, 0x53, 0x1e, 0x35, 0x48, 0xc3,
                                             0xb6, 0x39, 0x6f, 0x98, 0x52, 0x1e, 0x97, 0x83};
    static constexpr uint8_t iidBytes2[16] = {0x17, 0xc9, 0x1d, 0x3f, 0x86, 0x06, 0x4d, 0x84,
                                              0xa6, 0xcc, 0x12, 0xab, 0x2c, 0x09, 0x96, 0xe7};
    // None for a status of 0xF0 and up; otherwise an event for the present moment (time -1)
    // that the module owns one reference of.
    virtual PMidiModuleEvent* createEvent(int32_t status, int32_t data1, int32_t data2, int32_t length) = 0;
    virtual PMidiModuleEvent* createSysexEvent(const uint8_t* data, int32_t size) = 0;
    virtual PMidiModuleEvent* copyEvent(PMidiModuleEvent* event) = 0;
    virtual int32_t releaseEvent(PMidiModuleEvent* event) = 0;
    // Scheduled at its time; takes over the module's reference.
    virtual int32_t sendEvent(PMidiModuleEvent* event) = 0;
    // Sent at once; the module keeps its reference.
    virtual int32_t sendEventNow(PMidiModuleEvent* event) = 0;
    virtual int32_t setTime(PMidiModuleEvent* event, int32_t ticks) = 0;
    virtual int32_t getTime(PMidiModuleEvent* event) = 0;
    virtual int32_t setLength(PMidiModuleEvent* event, int32_t ticks) = 0;
    virtual int32_t getLength(PMidiModuleEvent* event) = 0;
    virtual int32_t setLive(PMidiModuleEvent* event, int32_t live) = 0;
    virtual int32_t isLive(PMidiModuleEvent* event) = 0;
    virtual int32_t setChannel(PMidiModuleEvent* event, int32_t channel) = 0;
    virtual int32_t getChannel(PMidiModuleEvent* event) = 0;      // -1 for none
    virtual int32_t getStatus(PMidiModuleEvent* event) = 0;       // 128 for none
    virtual int32_t setStatus(PMidiModuleEvent* event, int32_t status) = 0;
    virtual int32_t getData1(PMidiModuleEvent* event) = 0;
    virtual int32_t setData1(PMidiModuleEvent* event, int32_t value) = 0;
    virtual int32_t getData2(PMidiModuleEvent* event) = 0;
    virtual int32_t setData2(PMidiModuleEvent* event, int32_t value) = 0;
    virtual int32_t getData3(PMidiModuleEvent* event) = 0;
    virtual int32_t setData3(PMidiModuleEvent* event, int32_t value) = 0;
    virtual int32_t getNoteOffVelocity(PMidiModuleEvent* event) = 0;
    virtual int32_t setNoteOffVelocity(PMidiModuleEvent* event, int32_t velocity) = 0;
    virtual int32_t getMidiChannel() = 0;
    // Milliseconds.
    virtual int32_t getTimerInterval() = 0;
    virtual int32_t setTimerInterval(int32_t ticks) = 0;
    virtual int32_t getTimeInfo(int32_t tick, PMidiModuleTimeInfo* info) = 0;
    virtual int32_t setPlayInStop(int32_t on) = 0;
    // Through the plug-in device's port; takes over the module's reference.
    virtual int32_t sendToPlugPort(PMidiModuleEvent* event) = 0;
    virtual int32_t getSysexLength(PMidiModuleEvent* event) = 0;
    virtual const uint8_t* getSysexData(PMidiModuleEvent* event) = 0;
    // `value` is a parameter value of the module's (its plug-in value interface); the change
    // is recorded for automation. 1 for none.
    virtual int32_t recordParameterChange(CmUnknownInterface* value, int32_t tag) = 0;

protected:
    ~PMidiHostInterface() = default;
};

// The active project's tempo and signature tracks.
class PMidiTempoInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x80, 0x00, 0xbf, 0x71, 0xa8, 0xf2, 0x49, 0xcf,
                                             0x85, 0x74, 0x74, 0x4b, 0xee, 0xf4, 0x21, 0x1c};
    virtual int32_t ticksPerQuarter() = 0;
    virtual int32_t secondsToTicks(int32_t seconds) = 0;
    virtual int32_t ticksToSeconds(int32_t ticks) = 0;
    virtual int32_t tempoEventCount() = 0;
    // Tempo in hundredths of a quarter note a minute; 1 when there is no such event.
    virtual int32_t getTempoEvent(int32_t index, int32_t* tick, int32_t* tempo) = 0;
    // The last tempo event at or before the tick; -1 when none is.
    virtual int32_t tempoEventIndexAt(int32_t tick) = 0;
    virtual int32_t barBeatTick(int32_t tick, int32_t* bar, int32_t* beat, int32_t* tickInBeat) = 0;
    virtual int32_t ticksForBarBeatTick(int32_t bar, int32_t beat, int32_t tick) = 0;
    virtual int32_t signatureEventCount() = 0;
    virtual int32_t getSignatureEvent(int32_t index, int32_t* numerator, int32_t* denominator) = 0;
    virtual int32_t signatureEventIndexAt(int32_t tick) = 0;

protected:
    ~PMidiTempoInterface() = default;
};

class PMidiPositionInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xd3, 0x35, 0x04, 0x1a, 0x76, 0x21, 0x42, 0xc6,
                                             0x92, 0x6a, 0x6f, 0x39, 0xed, 0xcc, 0xbb, 0x7b};
    // The transport's clock time in ticks, cut to an integer.
    virtual int32_t currentTick() = 0;

protected:
    ~PMidiPositionInterface() = default;
};

} // namespace lumetra
