#pragma once
// The studio device "Midi Mixer": the mixer channel of every connected MIDI track, kept in
// channel-id order. It holds one reference to each listed channel (the track holds its
// own) and announces a change when its list changes. While its ports are active it is an
// idle receiver: a list marked unsorted is sorted on the next idle pass. Copy and paste
// carry the selected channel's stored settings; the solo and mute displays are the
// studio's (every MIDI track is one of the studio's switches).

#include "mixer/model/PMixerDevice.h"

#include <memory>

namespace lumetra {

class FMemoryStream;

class PMidiMixerDevice : public PMixerDevice {
    LUMETRA_DECLARE_CLASS(PMidiMixerDevice, PMixerDevice)
public:
    static constexpr uint32_t kStudioFlags = 7;

    PMidiMixerDevice();
    ~PMidiMixerDevice() override;

    // The process-wide device, made on first use; the start-up hook "Midi Mixer" adds it
    // to the program's studio, and its shut-down hook empties it at the program's end.
    static PMidiMixerDevice& instance();
    static bool startup();
    static void shutdown();
    // Tests: every channel leaves the list (the device stays).
    static void resetForTesting();

    // Listed once, in id order; false when it already is or there is none.
    bool addMidiChannel(PDeviceNode* channel);
    // False when it is not listed.
    bool removeMidiChannel(PDeviceNode* channel);
    bool containsChannel(const PDeviceNode* channel) const { return indexOfChannel(channel) >= 0; }

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Idle pass (1000): sorts a list marked unsorted. "Change Selection": the selection
    // value's channel becomes the selected one.
    bool handleMessage(FMessage* message) override;
    // After the mixer base: the device is marked changed; a new selection is applied again
    // from the idle loop; copy (on) keeps the selected channel's settings, or with none
    // selected forgets the copy; paste gives the copy to the selected channel, which
    // keeps its name. The paste switch shows whether a copy is kept.
    void update(CmObject* sender, int32_t hint) override;

    bool hasCopy() const { return copy_ != nullptr; }

private:
    void copySelected();
    void pasteSelected();

    std::unique_ptr<FMemoryStream> copy_;
    bool idleReceiver_ = false;
    bool pasting_ = false;
};

void registerMidiMixerDeviceClasses();

} // namespace lumetra
