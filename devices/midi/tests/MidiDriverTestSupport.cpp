/*
 * Puts each driver test into a known state and turns received events into text that a test can
 * compare. SetUp installs the manual clock, the virtual backend, the alert backend and the
 * activity display before it creates the studio. TearDown destroys the studio while these are
 * still installed, then removes them.
 */
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include <cstdio>
#include <cstring>

namespace lumetra::test {

std::string describe(const PMidiEvent& event)
{
    std::string text;
    char hex[8];
    if (const auto* sysex = dynamic_cast<const PSysexEvent*>(&event)) {
        text = "SX";
        for (int32_t i = 0; i < sysex->getDataLength(); ++i) {
            std::snprintf(hex, sizeof hex, " %02X", sysex->getByte(i));
            text += hex;
        }
    } else {
        // Both data bytes are printed even when the message uses fewer, so a clock reads "F8 00
        // 00".
        std::snprintf(hex, sizeof hex, "%02X", event.getRawStatus());
        text = hex;
        for (uint8_t b : {event.getData1(), event.getData2()}) {
            std::snprintf(hex, sizeof hex, " %02X", b);
            text += hex;
        }
    }
    char time[32];
    // %g drops trailing zeros: 1.5 gives "@1.5" and 2.0 gives "@2".
    std::snprintf(time, sizeof time, " @%g", event.getTime());
    return text + time;
}

void EventLog::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event->hasFlag(PMidiEvent::kLiveInputFlag))
        ++notLive;
    lines.push_back(describe(*event));
}

ListBytes makeList(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& packets)
{
    size_t size = midi::kListHeaderSize;
    for (const auto& [stamp, data] : packets)
        size += midi::kPacketHeaderSize + data.size();
    ListBytes out;
    // Sized in full before the builder takes the pointer, because a later resize could move the
    // buffer.
    out.bytes.resize(size);
    midi::PacketListBuilder builder(out.bytes.data(), out.bytes.size());
    // The length is narrowed to 16 bits, so an entry must not exceed 65535 bytes.
    for (const auto& [stamp, data] : packets)
        EXPECT_TRUE(builder.add(stamp, data.data(), uint16_t(data.size())));
    return out;
}

void MidiDriverTest::SetUp()
{
    TMonotonicClock::install(&clock);
    clock.setSeconds(10.0);
    TGTransport::resetForTesting();
    gTransport().tick();
    midi::installBackend(&backend);
    dialogs::setAlertBackend(&alerts);
    TransportActivity::setActivityDisplay(&activity);
    PStudio::resetGlobal();
    PPort::resetIdentifiers();
    studio = new PStudio();
}

void MidiDriverTest::TearDown()
{
    // The studio goes first, while its driver can still reach the backend.
    studio->deactivate();
    studio->clear();
    delete studio;
    backend.reset();
    midi::installBackend(nullptr);
    TransportActivity::setActivityDisplay(nullptr);
    dialogs::setAlertBackend(nullptr);
    TGTransport::resetForTesting();
    TMonotonicClock::install(nullptr);
}

POSXMidi* MidiDriverTest::connectDriver()
{
    auto* driver = new POSXMidi();
    studio->addDevice(driver, PDeviceDescription::kFixed);
    studio->activate();
    return driver;
}

void MidiDriverTest::tickAt(double seconds)
{
    clock.setSeconds(seconds);
    gTransport().tick();
}

} // namespace lumetra::test
