#pragma once
// The drum map stage of a MIDI track: a studio device between the track's mixer channel
// and the port the track plays into. Playback arrives at its input and leaves through its
// main output, which the device connects to the track's output connection itself; its
// second output feeds the track's own input port, so that what the track records passes
// the same stage. The map it plays through belongs to the project's drum map pool, which
// the track finds under the root's 'DMAP' attribute.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class MMidiTrack;
class PDrumMap;

// What the track asks of the drum map pool stored under the root's 'DMAP' attribute.
class PDrumMapLookup {
public:
    static constexpr uint32_t kPoolKey = eventAttributeId("DMAP");

    virtual ~PDrumMapLookup() = default;
    // The map of that name, or none; the pool keeps it.
    virtual PDrumMap* findDrumMap(const char* name) const = 0;
};

class PDrumMapTrackDevice : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PDrumMapTrackDevice, PDevice)
public:
    static constexpr uint32_t kStudioCategory = 4;

    // Made by name: no map, no track.
    PDrumMapTrackDevice();
    // The ports "Input", "Output" and "Output 2", named after the track's connections.
    PDrumMapTrackDevice(PDrumMap* map, const PortReference& output, const PortReference& input, MMidiTrack* track);
    PDrumMapTrackDevice(const PDrumMapTrackDevice&) = delete;
    ~PDrumMapTrackDevice() override;
    CmObject* clone() const override { return nullptr; }

    PDrumMap* getMap() const { return map_; }
    void setMap(PDrumMap* map) { map_ = map; }
    MMidiTrack* getTrack() const { return track_; }
    void forgetTrack() { track_ = nullptr; }

    PMidiInput* getInputPort() const { return input_; }
    PMidiOutput* getMainOutput() const { return main_; }
    PMidiOutput* getSecondOutput() const { return second_; }

    // Where the main output goes: a port (its owner's name and the port's name) or none.
    // The studio connection follows while the device is in the studio.
    void setOutput(PPort* port);
    const PortReference& getOutputConnection() const { return output_; }
    // What the track's input comes from while the stage is in place.
    void setInput(PPort* port);
    const PortReference& getInputConnection() const { return inputConnection_; }

    // Joins the studio's devices and connects the main output; the reverse.
    bool addToStudio();
    void removeFromStudio();
    bool isInStudio() const { return inStudio_; }

    // Playback passes on through the main output.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

private:

    PDrumMap* map_ = nullptr;      // the pool's
    MMidiTrack* track_ = nullptr;  // not counted
    PMidiInput* input_ = nullptr;  // owned by the device
    PMidiOutput* main_ = nullptr;  // owned by the device
    PMidiOutput* second_ = nullptr; // owned by the device
    PortReference output_;
    PortReference inputConnection_;
    bool inStudio_ = false;
};

void registerDrumMapTrackDeviceClasses();

} // namespace lumetra
