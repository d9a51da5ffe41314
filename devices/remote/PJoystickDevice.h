#pragma once
// A two-axis joystick with one button as a remote: its X and Y faders each drive a target
// value, the button a value of its own. While active it reads the first joystick SDL
// reports on the main thread's idle passes; without one it stays idle and says why in its
// status text.

#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "foundation/text/CmStr.h"
#include "platform/joystick/JoystickReader.h"

namespace lumetra {

class UValue;

class PJoystickDevice : public PRemote {
    LUMETRA_DECLARE_CLASS(PJoystickDevice, PRemote)
public:
    // The "Device Class" component that makes one; the class registry's factory makes one
    // with an empty name.
    static constexpr const char* kDeviceClass = "Joystick";
    static constexpr const char* kStatusNoSupport = "No joystick support";
    static constexpr const char* kStatusNoJoystick = "No joystick";

    PJoystickDevice() : PJoystickDevice("") {}
    explicit PJoystickDevice(const char* name);
    PJoystickDevice(const PJoystickDevice&) = delete;
    ~PJoystickDevice() override;
    // The name, and each control's name, target, range and position; inactive.
    CmObject* clone() const override;

    // The X fader drives x, the Y fader y; the targets they drove are released. The button
    // keeps its own.
    virtual void assignTargets(UValue* x, UValue* y);

    PRemoteFader& getXFader() { return xFader_; }
    PRemoteFader& getYFader() { return yFader_; }
    PRemoteButton& getButton() { return button_; }
    // The joystick read, or why none is: empty while the device is inactive.
    const char* getStatusText() const { return status_.text(); }

    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Message 1000 (the idle pass) reads the joystick.
    bool handleMessage(FMessage* message) override;

private:
    void poll();
    void setStatus(const char* text);

    PRemoteFader xFader_;
    PRemoteFader yFader_;
    PRemoteButton button_;
    joystick::JoystickReader reader_;
    // The position handed on last: only a change moves a fader, so a value moved by other
    // means (the mouse) is not pulled back on every pass.
    joystick::Reading last_;
    CmStr status_;
};

void registerJoystickDeviceClasses();
void registerJoystickDeviceHooks();

} // namespace lumetra
