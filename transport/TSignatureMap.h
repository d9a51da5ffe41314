#pragma once
// The signature map: where a tick position lies in bars, beats and ticks, and back. A
// whole note is 1920 ticks, a beat 1920 / denominator ticks and a bar `numerator` beats.
// It is an interface: the project's signature track implements it, and the transport
// keeps a constant 4/4 map of its own for when no signature track class is registered.

#include "foundation/misc/CmUnknown.h"

#include <cstdint>

namespace lumetra {

class CmObject;

// Where a tick lies in the bars of the signature map.
struct TBarPosition {
    int32_t barStart = 0;           // first tick of the bar
    int32_t nextChange = INT32_MAX; // position of the next signature change; none: 2^31 - 1
    int32_t bar = 0;                // counted from 0
    int32_t beat = 0;               // counted from 0
    int32_t tick = 0;               // ticks into the beat
    int32_t signaturePosition = 0;  // position of the signature in force
    int16_t numerator = 4;
    int16_t denominator = 4;
};

// The lengths of a signature in ticks. One rule serves every computation: a numerator
// or denominator out of range (a numerator below 1, a denominator outside 1 .. 1920)
// counts as a bar of 1920 ticks, with beats of 480 when the denominator is the fault.
struct TSignatureLengths {
    int32_t beat;
    int32_t bar;
};
constexpr int32_t kTicksPerWholeNote = 1920;
constexpr TSignatureLengths signatureLengths(int32_t numerator, int32_t denominator)
{
    const bool denominatorOk = denominator >= 1 && denominator <= kTicksPerWholeNote;
    const int32_t beat = denominatorOk ? kTicksPerWholeNote / denominator : 480;
    if (!denominatorOk || numerator < 1)
        return {beat, kTicksPerWholeNote};
    const int64_t bar = int64_t{numerator} * beat;
    // A bar of no ticks (a denominator above the whole note's ticks cannot come here) or
    // one past the 32-bit range counts as a whole note as well.
    return {beat, bar > 0 && bar <= INT32_MAX ? static_cast<int32_t>(bar) : kTicksPerWholeNote};
}

class TSignatureMap : public CmInterfaceFace {
public:
    // The map's class identifier, which is also its interface id.
    static constexpr uint8_t iidBytes[16] = {0x4C, 0x54, 0x4D, 0x50, 0x53, 0x69, 0x67, 0x6E,
                                             0x49, 0x6E, 0x74, 0x65, 0x72, 0x66, 0x61, 0x31};

    // False, leaving the record alone, when the map holds no signature.
    virtual bool getBarPosition(int32_t ticks, TBarPosition& position) const = 0;
    // The tick of a bar position (all counted from 0); 2147483647 without a signature.
    virtual int32_t barToTicks(int32_t bar, int32_t beat, int32_t tick) const = 0;
    // The signature from a position on; false when the map cannot take it.
    virtual bool setSignature(int32_t position, int16_t numerator, int16_t denominator) = 0;
    virtual bool hasPendingChanges() const = 0;
    // The object behind the interface, through which archivers store the map.
    virtual CmObject* getMapObject() = 0;
    // The map's signatures in position order, as a MIDI module reads them: a map that no
    // signature track stands behind has none. Neither locks nor allocates.
    virtual int32_t countSignatureEvents() const { return 0; }
    virtual bool getSignatureEvent(int32_t index, int32_t& ticks, int16_t& numerator, int16_t& denominator) const
    {
        (void)index;
        (void)ticks;
        (void)numerator;
        (void)denominator;
        return false;
    }

    template <class T>
    static T* fromFace(void* face)
    {
        return static_cast<T*>(static_cast<CmInterfaceFace*>(face));
    }

protected:
    ~TSignatureMap() = default;
};

} // namespace lumetra
