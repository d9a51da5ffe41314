#pragma once
// The studio's audio device as adding tracks sees it: a device that answers "PAudioDevice",
// and its recording state and free channels as a test sets them.

#include "devices/core/PDevice.h"
#include "project/document/PAddTracks.h"

#include <string>

namespace lumetra::test {

class FakeAudioDevice : public PDevice {
public:
    explicit FakeAudioDevice(const char* name = "Audio Device") : PDevice(name) {}
    bool isA(const char* name) const override { return std::string(name) == "PAudioDevice" || PDevice::isA(name); }
};

class FakeDeviceState : public PAddTracksDevice {
public:
    bool isRecording(PDevice*) override { return recording; }
    int32_t freeChannelCount(PDevice*, int32_t kind) override { return kind == 1 ? freeAudio : 4; }
    bool recording = false;
    int32_t freeAudio = 48;
};

} // namespace lumetra::test
