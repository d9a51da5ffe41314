#pragma once
// Small devices and ports that record what reaches them, and a fixture with a fresh studio
// and a scripted alert backend.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "platform/dialogs/Alerts.h"

namespace lumetra::test {

// What reached the recording ports, in order: "<port>:<event address or message id>".
std::vector<std::string>& journal();

class RecordingInput : public PInput {
public:
    using PInput::PInput;
    intptr_t receiveEvent(CmObject* event) override;
    bool handleMessage(FMessage* message) override;
    bool acceptsEventClass(const char* name) const override;
    std::vector<CmObject*> events;
    std::vector<uint32_t> messages;
};

class RecordingMultiInput : public PMultiInput {
public:
    using PMultiInput::PMultiInput;
    intptr_t receiveEvent(CmObject* event) override;
    bool acceptsEventClass(const char* name) const override;
    std::vector<CmObject*> events;
};

class MidiOutput : public PMultiOutput {
public:
    using PMultiOutput::PMultiOutput;
    bool acceptsEventClass(const char* name) const override;
    bool handleMessage(FMessage* message) override;
    std::vector<uint32_t> messages;
};

// A device with three parameters (volume 0..127, pan 0..100, mute on/off) and a log of
// its life-cycle calls in journal().
class TestDevice : public PDevice {
public:
    explicit TestDevice(const char* name);
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool suspend(bool flag) override;
    bool resume(bool flag) override;

    UIntValue volume{0, 127};
    UIntValue pan{0, 100};
    UValue mute;
    int32_t suspends = 0;
    int32_t resumes = 0;
    // Run once from suspend, then cleared.
    std::function<void()> onSuspend;
};

// A drum-map device: its MIDI ports are never port candidates.
class PDrumMapDevice : public TestDevice {
public:
    static inline constinit FTypeNames typeNames{"PDrumMapDevice", &PDevice::typeNames};
    bool isA(const char* name) const override { return typeNames.isA(name); }
    using TestDevice::TestDevice;
};

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    PStudio* studio = nullptr;
    dialogs::ScriptedAlerts alerts;
};

} // namespace lumetra::test
