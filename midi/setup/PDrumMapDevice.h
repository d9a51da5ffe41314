#pragma once
// The studio devices that route MIDI through a drum map: each note leaves with its
// sound's O-note and channel through the default output or the map output of the sound's
// port. The map and its ports change on the main thread while events are routed on the
// Timer and MIDI threads, so routing reads a published snapshot of the map (its outputs
// and each sound's O-note, channel, port and mute) that the main thread replaces whole
// and frees only after every send that may still see it has ended.
//
// PDrumMapSetupDevice auditions the map being edited in the drum map setup; the track
// device (midi/tracks) sits between a MIDI track and its ports.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class FMessage;
class PDrumMap;
class PMidiEvent;

// Offered every event a drum map device is about to send on: while the MIDI merge
// function records, it takes a copy and answers true (the device then sends nothing).
// Without one installed it answers false.
using MidiMergeCapture = bool (*)(PMidiEvent* event);
void setMidiMergeCapture(MidiMergeCapture capture);
bool captureForMidiMerge(PMidiEvent* event);

class PDrumMapDevice : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PDrumMapDevice, PDevice)
public:
    static constexpr uint32_t kStudioFlags = 4;
    static constexpr int32_t kPlaybackInput = 0;
    static constexpr int32_t kThruInput = 1;

    PDrumMapDevice(const PDrumMapDevice&) = delete;
    ~PDrumMapDevice() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide number the next device takes is counter + 1; tests reset it.
    static int32_t getDeviceCounter();
    static void resetDeviceCounter();
    int32_t getNumber() const { return number_; }

    // The map is going: the device lets go of it, so nothing routes through a dead map.
    virtual void mapDeleted() { dropMap(); }
    virtual void receiveEvent(int32_t inputIndex, PMidiEvent* event);
    virtual PDrumMap* getDrumMap() const { return map_; }
    virtual void setDrumMap(PDrumMap* map);
    virtual PMidiOutput* getDefaultOutput() const { return defaultOutput_; }
    virtual int32_t setDefaultDestination(PPort* port);
    virtual const char* getMainInputName() const;
    virtual int32_t addMapPort(const PortReference& reference);
    virtual int32_t removeMapPort(int32_t position, const PortReference& reference);

    const PortReference& getDefaultDestination() const { return defaultDestination_; }
    PMidiInput* getMainInput() const { return mainInput_; }

    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override { receiveEvent(inputIndex, event); }
    // Renames of what a map output connects to follow into the map's port list.
    bool handleMessage(FMessage* message) override;
    // A change of the map (hint 1) publishes a new snapshot.
    void update(CmObject* sender, int32_t hint) override;

protected:
    // Takes the next number and names the device "DrumMapDevice" + number.
    PDrumMapDevice();
    // Names made of a base name and this device's number.
    CmStr numbered(const char* base) const;

    // Attaches to the map, watches it and makes its map outputs (one per port list entry
    // other than the default one); then publishes.
    void takeMap(PDrumMap* map);
    // Disconnects the map outputs, leaves the map and removes the outputs.
    void dropMap();
    // Moves the studio connection of `own` to `port`, naming the reference after it.
    int32_t redirect(PPort* own, PPort* port, PortReference& reference);
    // Playback: notes by pitch to the sound's O-note, channel and port.
    void routePlayback(PMidiEvent* event, bool honourMute, bool capture);
    // Thru: notes from I-note to pitch, a clone through `output`.
    void routeThru(PMidiEvent* event, PPort* output);
    // Builds and publishes the snapshot from the map and the map outputs.
    void publish();
    // Publishes none and frees every snapshot; the destructors' first step.
    void retireRouting();
    bool renameMapEntry(FMessage* message);

    PDrumMap* map_ = nullptr; // not counted: the device is attached to it
    int32_t number_ = 0;
    PMidiOutput* defaultOutput_ = nullptr; // owned; not in the output list
    PortReference defaultDestination_;
    PMidiInput* mainInput_ = nullptr; // in the input list

private:
    struct Routing;
    PMidiOutput* makeMapOutput();
    void connectMapOutputs();

    std::atomic<const Routing*> routing_{nullptr};
    std::vector<const Routing*> retired_; // replaced while a send on this thread could still see them
};

class PDrumMapSetupDevice : public PDrumMapDevice {
    LUMETRA_DECLARE_CLASS(PDrumMapSetupDevice, PDrumMapDevice)
public:
    PDrumMapSetupDevice() : PDrumMapSetupDevice(nullptr) {}
    explicit PDrumMapSetupDevice(PDrumMap* map);
    ~PDrumMapSetupDevice() override;

    // Playback only; muted sounds are dropped and nothing goes to the merge capture.
    void receiveEvent(int32_t inputIndex, PMidiEvent* event) override;
};

void registerDrumMapDeviceClasses();

} // namespace lumetra
