#pragma once
// The base of studio devices that send or receive MIDI through ports of their own and
// whose first input and first output are wired to ports of other devices that the user
// picks. The wiring lives only in the settings store, in the section named after the
// device ("InputDevice", "InputPort", "OutputDevice", "OutputPort", each a text object,
// "Not Connected" for none); activation connects from there and deactivation undoes it.

#include "devices/core/PDevice.h"

namespace lumetra {

class PPort;

class PMidiDevice : public PDevice {
    LUMETRA_DECLARE_CLASS(PMidiDevice, PDevice)
public:
    static constexpr const char* kInputDeviceKey = "InputDevice";
    static constexpr const char* kInputPortKey = "InputPort";
    static constexpr const char* kOutputDeviceKey = "OutputDevice";
    static constexpr const char* kOutputPortKey = "OutputPort";
    static constexpr const char* kNotConnected = "Not Connected";
    // The view kinds it answers.
    static constexpr int32_t kWindowKind = 0;
    static constexpr int32_t kSetupViewKind = 101;

    // "MIDI Device".
    PMidiDevice();
    // No ports; subclasses add theirs.
    explicit PMidiDevice(const char* name);
    PMidiDevice(const PMidiDevice& other);
    CmObject* clone() const override { return new PMidiDevice(*this); }

    // Kind 101: a new setup view for this device; kind 0: its device window; each from the
    // maker the views' library installs (none without it). Any other kind: none.
    UView* createView(int32_t kind) override;
    using SetupViewMaker = UView* (*)(PMidiDevice* device);
    static void setSetupViewMaker(SetupViewMaker maker);
    static void setDeviceWindowMaker(SetupViewMaker maker);
    // The ports' own activation, then the stored wiring of input 0 and output 0.
    bool activatePorts() override;
    // The ports' own deactivation, then input 0 and output 0 lose every connection.
    bool deactivatePorts(bool flag) override;
    CmObject* getIcon() const override { return nullptr; }

    // Input 0 (output 0) loses its connections and is connected to the port; the caller
    // makes sure the device has it.
    void connectFirstInput(PPort* port);
    void connectFirstOutput(PPort* port);

    // The port the section's two keys name: an output of the named device when
    // wantOutput, else an input. Null when a key is missing or names nothing.
    static PPort* findStoredPort(const char* section, const char* deviceKey, const char* portKey, bool wantOutput);
};

void registerMidiDeviceClasses();

} // namespace lumetra
