#pragma once
// A studio with a mixer of value channels, a generic remote and a capture of what the
// remote sends, for the remote's tests.

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/remote/PUniRemote.h"
#include "persistence/files/tests/TempFolder.h"
#include "ui/controls/UValue.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {

// A channel whose parameters are plain values: tag -> value, each 0..127 unless given.
class ValueChannel : public PChannel {
public:
    explicit ValueChannel(const char* name);
    ~ValueChannel() override;
    UValue* queryParameterKind5(int32_t tag) override;
    UIntValue* add(int32_t tag, int32_t min, int32_t max);
    // Names by tag; the display text is the name cut to the length asked for.
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override;
    std::map<int32_t, UIntValue*> values;
    std::map<int32_t, std::string> names;
};

// "ZOV Mixer" stand-in: channels with fader (1025), pan (1026) and mute (1027, 0..1).
class ValueMixer : public PDevice {
public:
    ValueMixer(const char* name, int32_t channels);
    ValueChannel* channel(int32_t index) const;
    UValue* queryParameterKind5(int32_t tag) override;
    UIntValue selected{0, 63}; // tag 4000
};

class Capture : public PMidiInputHandler {
public:
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        sent.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
    }
    std::vector<std::vector<int32_t>> sent;
};

class RemoteTest : public StudioTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A remote activated and reset: the standard map and banks, bank 0 bound.
    PUniRemote* makeRemote();
    // Delivers on the remote's input and runs one idle pass.
    void play(std::initializer_list<std::vector<int>> messages);
    void idle();
    // Dependents' deferred notices.
    static void flush();

    testing::TempFolder dir;
    ValueMixer* mixer = nullptr; // in the studio
    PUniRemote* remote = nullptr;
    Capture capture;
    PMidiInput* captureInput = nullptr;
};

} // namespace lumetra::test
