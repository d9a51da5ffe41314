#pragma once
// The drum map stage of a MIDI track: a studio device between the track and its MIDI
// ports. What the track plays enters its main input and leaves with each sound's O-note
// and channel through its default output (to the track's MIDI output) or the map output
// of the sound's port; what the track's MIDI input brings enters its thru input, goes
// from I-note to pitch and reaches the track through its thru output, so that the track
// records and echoes drum sounds by pitch. The map it plays through belongs to the
// project's drum map pool, which the track finds under the root's 'DMAP' attribute.

#include "midi/setup/PDrumMapDevice.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class MMidiTrack;

// What tracks and editors ask of the drum map pool stored under the root's 'DMAP'
// attribute. Positions are 1-based.
class PDrumMapLookup {
public:
    static constexpr uint32_t kPoolKey = eventAttributeId("DMAP");

    virtual ~PDrumMapLookup() = default;
    // The map of that name, or none; the pool keeps it.
    virtual PDrumMap* findDrumMap(const char* name) const = 0;
    virtual int32_t countDrumMaps() const = 0;
    // None outside 1 to count.
    virtual PDrumMap* getDrumMapAt(int32_t position) const = 0;
    // The map's own position; 0 when the pool does not hold it.
    virtual int32_t positionOfDrumMap(const PDrumMap* map) const = 0;
    // Runs the drum map setup over the pool for the track (none: nothing to assign to).
    virtual void openDrumMapSetup(MMidiTrack* track) = 0;
};

class PDrumMapTrackDevice : public PDrumMapDevice {
    LUMETRA_DECLARE_CLASS(PDrumMapTrackDevice, PDrumMapDevice)
public:
    // Made by name: number and name, no map, no track, no ports.
    PDrumMapTrackDevice();
    // Without a map or a studio the device has no ports.
    PDrumMapTrackDevice(PDrumMap* map, const PortReference& destination, const PortReference& source,
                        MMidiTrack* track);
    ~PDrumMapTrackDevice() override;

    MMidiTrack* getTrack() const { return track_; }
    void forgetTrack() { track_ = nullptr; }
    PMidiOutput* getThruOutput() const { return thruOutput_; }
    PMidiInput* getThruInput() const { return thruInput_; }
    const PortReference& getSource() const { return source_; }

    // Where the thru input is connected: the track's MIDI input.
    int32_t setSourcePort(PPort* port);

    // Joins the studio's devices (not listed in its setup) and leaves them again.
    bool addToStudio();
    void removeFromStudio();
    bool isInStudio() const { return inStudio_; }

    void mapDeleted() override;
    // Playback ignores the mute word and offers each event to the merge capture; thru
    // sends a translated clone.
    void receiveEvent(int32_t inputIndex, PMidiEvent* event) override;
    PPort* findOutput(const char* name) const override;
    // Renames the map first.
    void setName(const char* name) override;
    bool handleMessage(FMessage* message) override;
    // A map output that lost or regained its connection moves its sounds.
    void update(CmObject* sender, int32_t hint) override;

private:
    PMidiOutput* thruOutput_ = nullptr; // owned; registered, not in the output list
    PMidiInput* thruInput_ = nullptr;   // in the input list
    PortReference source_;
    MMidiTrack* track_ = nullptr; // not counted
    bool inStudio_ = false;
    bool joining_ = false;
};

void registerDrumMapTrackDeviceClasses();

} // namespace lumetra
