// MIDI timecode and machine-control input come from outside devices: any events reaching
// the timecode reader, quarter frames, full frames and machine-control messages of any
// length and content, must leave it in a valid state without reading past a message.
#include <cstdlib>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "midi/devices/MidiDevicesRegistration.h"
#include "midi/devices/TMtcReader.h"
#include "model/MModelServices.h"
#include "platform/posix/TMonotonicClock.h"
#include "transport/TGTransport.h"

namespace {

using namespace lumetra;

class QuietDevice final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TManualClock clock;
    static bool ready = [] {
        registerMidiDevices();
        TMonotonicClock::install(&clock);
        static QuietDevice device;
        MModelServices::instance().transportDevice = &device;
        return true;
    }();
    (void)ready;
    TGTransport transport;
    clock.setSeconds(10.0);
    transport.tick();
    auto* reader = new TMtcReader(&transport);
    reader->activatePorts();
    auto* on = new FMessage("SyncActivate");
    reader->handleMessage(on);
    on->release();

    // F1 and its data byte make a quarter frame; F0 up to F7 (or the end) one
    // system-exclusive message with whatever it holds; any other byte moves the clock.
    size_t i = 0;
    while (i < size) {
        const uint8_t byte = data[i++];
        PMidiEvent* event = nullptr;
        if (byte == 0xF1 && i < size) {
            event = new PMidiEvent(0xF1, data[i++], 0);
        } else if (byte == 0xF0) {
            std::vector<uint8_t> bytes{0xF0};
            while (i < size && data[i] != 0xF7)
                bytes.push_back(data[i++]);
            if (i < size)
                bytes.push_back(data[i++]);
            event = new PSysexEvent(bytes.data(), int32_t(bytes.size()));
        } else {
            clock.advanceSeconds(double(byte) * 0.001);
            transport.tick();
            continue;
        }
        event->setTime(double(clock.nanoseconds()) * 1e-9);
        reader->getInput()->receiveEvent(event);
        event->release();
        const int32_t state = reader->getState();
        if (state != TMtcReader::kIdle && state != TMtcReader::kLocking && state != TMtcReader::kLocked)
            std::abort();
    }
    reader->deactivatePorts(false);
    reader->release();
    return 0;
}
