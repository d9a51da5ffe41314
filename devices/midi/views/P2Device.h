#pragma once
// The serial machine-control device: a registered class name with its setup view and
// nothing more. No factory makes it and its start-up hook does nothing; the setup view
// chooses the serial port by its place in the program's list of serial port names (which
// nothing fills yet) and stores it in the device's settings.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "ui/windows/UView.h"

namespace lumetra {

class P2Device : public PDevice {
    LUMETRA_DECLARE_CLASS(P2Device, PDevice)
public:
    explicit P2Device(const char* name = "P2Device") : PDevice(name) {}
    CmObject* clone() const override { return nullptr; }

    int32_t getSerialPortIndex() const { return serialPortIndex_; }
    void setSerialPortIndex(int32_t index) { serialPortIndex_ = index; }

    // The serial ports the setup view offers.
    static std::vector<std::string>& serialPortNames();

private:
    int32_t serialPortIndex_ = 0;
};

class P2DeviceSetupView : public UView {
    LUMETRA_DECLARE_CLASS(P2DeviceSetupView, UView)
public:
    static constexpr int32_t kMenuTag = 1000;
    static constexpr int32_t kTitleWidth = 120;
    // Without a device (made by class name) the view stays empty and ignores "Apply".
    explicit P2DeviceSetupView(P2Device* device = nullptr);
    CmObject* clone() const override { return nullptr; }

    // "Apply": the chosen port into "SerialPort", then the device resets.
    bool handleMessage(FMessage* message) override;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    int32_t getChosenIndex() const { return chosen_; }

private:
    P2Device* device_; // not retained
    int32_t chosen_ = 0;
};

void registerP2DeviceClasses();
void registerP2DeviceHooks();

} // namespace lumetra
