#pragma once
// The tempo map: the conversion between musical time (ticks, 480 per quarter note) and
// seconds that every musical time domain and the transport use, and the tempo at a
// position. It is an interface: the project's tempo track implements it, and the
// transport keeps a constant map of its own for when no tempo track class is registered.
// Conversions are called from any thread and never lock or allocate.

#include "foundation/misc/CmUnknown.h"

namespace lumetra {

class CmObject;

class TTempoMap : public CmInterfaceFace {
public:
    // The map's class identifier, which is also its interface id.
    static constexpr uint8_t iidBytes[16] = {0x4C, 0x54, 0x4D, 0x50, 0x54, 0x65, 0x6D, 0x70,
                                             0x6F, 0x49, 0x6E, 0x74, 0x65, 0x72, 0x66, 0x31};
    static constexpr double kTicksPerQuarter = 480.0;
    // What a map without tempo events answers.
    static constexpr float kDefaultTempo = 120.0f;

    // Beats per minute at a position, and at a time in seconds.
    virtual float getTempoAtTicks(double ticks) const = 0;
    virtual float getTempoAtSeconds(double seconds) const = 0;
    virtual double secondsToTicks(double seconds) const = 0;
    virtual double ticksToSeconds(double ticks) const = 0;
    // While rehearsal mode is on the whole map is the rehearsal tempo.
    virtual void setRehearsalTempo(float bpm) = 0;
    virtual float getRehearsalTempo() const = 0;
    virtual void setRehearsalMode(bool on) = 0;
    virtual bool getRehearsalMode() const = 0;
    // Changes not yet delivered to the map's dependents.
    virtual bool hasPendingChanges() const = 0;
    // More than one tempo: the tempo is not constant.
    virtual bool hasTempoChanges() const = 0;
    // The object behind the interface, through which archivers store the map.
    virtual CmObject* getMapObject() = 0;
    // The map's tempo events in position order, as a MIDI module reads them: a map that no
    // tempo track stands behind has none. Neither locks nor allocates.
    virtual int32_t countTempoEvents() const { return 0; }
    virtual bool getTempoEvent(int32_t index, double& ticks, float& bpm) const
    {
        (void)index;
        (void)ticks;
        (void)bpm;
        return false;
    }

    template <class T>
    static T* fromFace(void* face)
    {
        return static_cast<T*>(static_cast<CmInterfaceFace*>(face));
    }

protected:
    ~TTempoMap() = default;
};

} // namespace lumetra
