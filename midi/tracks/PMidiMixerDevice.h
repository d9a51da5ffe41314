#pragma once
// The studio device "Midi Mixer": the mixer channel of every connected MIDI track, kept in
// channel-id order. It holds one reference to each listed channel (the track holds its
// own) and announces a change when its list changes.

#include "mixer/model/PMixerDevice.h"

namespace lumetra {

class PMidiMixerDevice : public PMixerDevice {
    LUMETRA_DECLARE_CLASS(PMidiMixerDevice, PMixerDevice)
public:
    static constexpr uint32_t kStudioFlags = 7;

    PMidiMixerDevice();
    ~PMidiMixerDevice() override;

    // The process-wide device, made on first use; the start-up hook "Midi Mixer" adds it
    // to the studio.
    static PMidiMixerDevice& instance();
    static bool startup();
    // Tests: every channel leaves the list (the device stays).
    static void resetForTesting();

    // Listed once, in id order; false when it already is or there is none.
    bool addMidiChannel(PDeviceNode* channel);
    // False when it is not listed.
    bool removeMidiChannel(PDeviceNode* channel);
    bool containsChannel(const PDeviceNode* channel) const { return indexOfChannel(channel) >= 0; }
};

void registerMidiMixerDeviceClasses();

} // namespace lumetra
