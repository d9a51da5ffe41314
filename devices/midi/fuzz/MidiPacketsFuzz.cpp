// MIDI input is outside bytes: any bytes handed to a source socket as a packet list must
// parse into well-formed events (bounded system-exclusive messages, data bytes below 0x80)
// and never crash or read past the list.
#include <cstdlib>
#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/midi/DevicesMidiRegistration.h"
#include "devices/midi/POSXMidi.h"

namespace {

using namespace lumetra;

struct Checker : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        if (!event->hasFlag(PMidiEvent::kLiveInputFlag))
            std::abort();
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
            const int32_t n = sysex->getDataLength();
            if (n < 2 || n > POSXMidiInSocket::kMaximumSysexLength || sysex->getByte(0) != 0xF0 ||
                sysex->getByte(n - 1) != 0xF7)
                std::abort();
            for (int32_t i = 1; i + 1 < n; ++i)
                if (sysex->getByte(i) >= 0x80)
                    std::abort();
            return;
        }
        if (event->getRawStatus() < 0x80 || event->getData1() >= 0x80 || event->getData2() >= 0x80)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = (registerDevicesMidi(), true);
    (void)registered;
    static POSXMidi* driver = new POSXMidi();
    static Checker checker;
    static PMidiInput* track = new PMidiInput(nullptr, "Track", &checker, 0);
    auto* socket = new POSXMidiInSocket(driver, "1", 0, "Fuzz");
    socket->connect(track);
    // The bytes as one list, then split in two lists so that messages span them.
    socket->receivePackets(midi::PacketList(data, size));
    const size_t half = size / 2;
    socket->receivePackets(midi::PacketList(data, half));
    socket->receivePackets(midi::PacketList(data + half, size - half));
    socket->disconnectAll();
    socket->release();
    return 0;
}
