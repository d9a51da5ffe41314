// The MIDI side of an inter-application device: one input and one output port per bus
// channel the device uses, and the records the device sends back (MIDI and its requests to
// the transport), handled on the transport's timer.

#include <algorithm>
#include <cstdio>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "platform/interapp/InterAppLibrary.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "zovhost/rewire/ZOVReWireDevice.h"
#include "zovhost/rewire/ZOVReWireInput.h"

namespace lumetra {

using namespace interapp;

namespace {

// The bus fills the upper 16 bits and the channel the lower ones: bus 2, channel 5 gives 2 * 65536
// + 5 = 131077. The inputs write the same number into the records they append, so a key read from
// a device record can be looked up as it stands.
constexpr uint32_t keyOf(int32_t bus, int32_t channel) { return uint32_t(bus) * 65536u + uint32_t(channel); }

// A device position in 1/15360 quarter note as ticks of 480 a quarter.
double ticksOfDevice(int32_t value) { return double(value) * 480.0 / 15360.0; }

} // namespace

std::vector<ZOVReWireDevice::PortPair>::iterator ZOVReWireDevice::findPair(uint32_t key)
{
    // The search only works while ports_ is sorted by key, which the insertion in rescanPorts
    // keeps up. It stops at the first key not below the wanted one, so the key must still be
    // compared for equality.
    auto at = std::lower_bound(ports_.begin(), ports_.end(), key, [](const PortPair& p, uint32_t k) { return p.key < k; });
    return at != ports_.end() && at->key == key ? at : ports_.end();
}

std::vector<ZOVReWireDevice::PortPair>::const_iterator ZOVReWireDevice::findPair(uint32_t key) const
{
    auto at = std::lower_bound(ports_.begin(), ports_.end(), key, [](const PortPair& p, uint32_t k) { return p.key < k; });
    return at != ports_.end() && at->key == key ? at : ports_.end();
}

ZOVReWireInput* ZOVReWireDevice::findInputPort(int32_t bus, int32_t channel) const
{
    auto at = findPair(keyOf(bus, channel));
    return at != ports_.end() ? at->input : nullptr;
}

PMidiOutput* ZOVReWireDevice::findOutputPort(int32_t bus, int32_t channel) const
{
    auto at = findPair(keyOf(bus, channel));
    return at != ports_.end() ? at->output : nullptr;
}

void ZOVReWireDevice::removePortPair(int32_t bus, int32_t channel)
{
    auto at = findPair(keyOf(bus, channel));
    // A missing pair is normal here: the rescan calls this for every bus channel the device does
    // not use.
    if (at == ports_.end())
        return;
    // Both pointers are copied out first, since erasing the entry ends the iterator's validity.
    // The pair leaves the table before its ports are taken down, so no lookup can find a
    // half-removed one.
    ZOVReWireInput* input = at->input;
    PMidiOutput* output = at->output;
    ports_.erase(at);
    input->disconnectAll();
    removeInput(input);
    output->disconnectAll();
    removeOutput(output);
}

void ZOVReWireDevice::rescanPorts()
{
    if (handle_ == 0 || !isConnectionOpen())
        return;
    const InterAppEntries& e = library().entries();
    uint8_t events[event_info::kSize] = {};
    // The record's first field carries its own size and is filled in before the library is asked.
    putI32(events, 0, int32_t(event_info::kSize));
    // The returns up to here come before the pause and the lock. A return added further down would
    // have to undo both, in the reverse order used at the end.
    if (e.getEventInfo(handle_, events) != 1)
        return;
    // The audio thread and the transport's timer both walk the ports: both are held.
    enginePauseProcessing(1);
    TGTransport& transport = TGTransport::instance();
    transport.lock();
    const std::string device = getDeviceName();
    for (int32_t bus = 0; bus < 256; ++bus) {
        // A bus out of use loses the pairs of all its 16 channels, without asking the library for
        // details.
        if (!getBit(events, event_info::kBuses, bus)) {
            for (int32_t c = 0; c < 16; ++c)
                removePortPair(bus, c);
            continue;
        }
        // Zeroed for each bus, so a channel whose bit the library does not set counts as unused
        // and loses its pair.
        uint8_t busInfo[bus_info::kSize] = {};
        putI32(busInfo, 0, int32_t(bus_info::kSize));
        e.getEventBusInfo(handle_, bus, busInfo);
        for (int32_t c = 0; c < 16; ++c) {
            if (!getBit(busInfo, bus_info::kChannels, c)) {
                removePortPair(bus, c);
                continue;
            }
            uint8_t key[4];
            putChannelKey(key, bus, c);
            uint8_t channelInfo[channel_info::kSize] = {};
            putI32(channelInfo, 0, int32_t(channel_info::kSize));
            e.getEventChannelInfo(handle_, key, channelInfo);
            const std::string display =
                device + " " + getText(channelInfo, channel_info::kName, channel_info::kNameWidth);
            char name[64];
            // The name is built from device, bus and channel, such as "Test Synth 0 1", while the
            // display text carries the device's own channel name. Names longer than 63 characters
            // are cut.
            std::snprintf(name, sizeof name, "%s %d %d", device.c_str(), bus, c);
            // A pair that exists stays the same objects and keeps its connections; only the
            // display text is renewed, as the device may have renamed the channel.
            if (auto at = findPair(keyOf(bus, c)); at != ports_.end()) {
                at->input->setPortName(display.c_str());
                at->output->setPortName(display.c_str());
                continue;
            }
            auto* input = new ZOVReWireInput(this, name, bus, c);
            auto* output = new PMidiOutput(this, name);
            input->setPortName(display.c_str());
            output->setPortName(display.c_str());
            addInput(input, true);
            addOutput(output, true);
            const uint32_t k = keyOf(bus, c);
            // Pairs may return in any order: if channel 1 comes back while channel 2 is still
            // there, its entry belongs in front. Appending would break the sorting that findPair
            // relies on.
            auto place = std::lower_bound(ports_.begin(), ports_.end(), k, [](const PortPair& p, uint32_t v) { return p.key < v; });
            ports_.insert(place, {k, input, output});
        }
    }
    transport.unlock();
    enginePauseProcessing(0);
}

void ZOVReWireDevice::onTimer(double time)
{
    // The latency is in samples and is turned into seconds: 4410 samples at 44100 Hz add 0.1, so
    // the limit lies 0.25 s after the given time. Events before it must reach the timed ring now;
    // later ones wait for another pass. The lower bound of 1 avoids dividing by zero.
    const double limit = time + double(outputLatency_) / std::max(1, sampleRate_) + 0.15;
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* input = dynamic_cast<ZOVReWireInput*>(getInput(i)))
            input->collectDueEvents(limit);
    processDeviceEvents();
}

void ZOVReWireDevice::processDeviceEvents()
{
    TGTransport& transport = TGTransport::instance();
    EventRecord record;
    // Runs until the ring is empty; pop copies each record out, so handling it does not touch the
    // ring's storage.
    while (deviceRing_.pop(record)) {
        const uint8_t* r = record.data();
        const int32_t value = getI32(r, event_record::kValue);
        switch (getU16(r, event_record::kType)) {
        case event_record::kMidi: {
            const uint32_t key = uint32_t(getI32(r, event_record::kKey));
            auto at = findPair(key);
            if (at == ports_.end())
                break; // no port for that bus channel
            auto* event = new PMidiEvent(uint8_t(getU16(r, event_record::kStatus)), uint8_t(getU16(r, event_record::kData1)),
                                         uint8_t(getU16(r, event_record::kData2)));
            // The value is a sample position read as unsigned, so positions from 2^31 up do not
            // turn negative. Divided by the sample rate it is play time, which the transport
            // converts to clock seconds.
            event->setTime(transport.toClockSeconds(double(uint32_t(value)) / std::max(1, sampleRate_)));
            at->output->sendEvent(event);
            // Gives up the reference held since the event was made.
            event->release();
            break;
        }
        case event_record::kReposition:
            // The transport is halted before it moves and restarts only if isStarted() holds for
            // the device. A value of 15360 is one quarter note, so it locates to tick 480.
            transport.stop();
            transport.locate(TTime(transport.getMusicalDomain(), ticksOfDevice(value)));
            if (isStarted())
                transport.start();
            break;
        case event_record::kSignature:
            // The value field is read here as two single bytes, not as one 32-bit number.
            if (TSignatureMap* map = transport.getSignatureMap())
                map->setSignature(0, int16_t(r[event_record::kValue]), int16_t(r[event_record::kValue + 1]));
            break;
        case event_record::kTempo:
            if (TTempoMap* map = transport.getTempoMap()) {
                // The tempo comes in thousandths: 120000 becomes 120.0. It is set before the mode
                // is switched on, so the mode never starts with the previous tempo.
                map->setRehearsalTempo(float(double(uint32_t(value)) / 1000.0));
                map->setRehearsalMode(true);
            }
            break;
        case event_record::kLoop:
            // The two value fields are the loop's start and end, and the first byte of the key
            // field is the on/off switch rather than part of a channel key. refreshLoop comes
            // last, after both have changed.
            transport.setLocators(TTime(transport.getMusicalDomain(), ticksOfDevice(value)),
                                  TTime(transport.getMusicalDomain(), ticksOfDevice(getI32(r, event_record::kValue2))));
            transport.setCycleOn(r[event_record::kKey] != 0);
            refreshLoop();
            break;
        case event_record::kPlay:
            transport.start();
            break;
        case event_record::kStop:
            transport.stop();
            break;
        case event_record::kRescan:
            // Posted instead of run on the spot, because a rescan adds and removes ports and
            // pauses the audio, which should not happen in the middle of this loop. Without a
            // messenger the request is dropped.
            if (FMessenger* messenger = FMessenger::getMessenger())
                messenger->post(this, new FMessage("Rescan"));
            break;
        // Records of an unknown type are used up without effect, so they cannot block those behind
        // them.
        default:
            break;
        }
    }
}

} // namespace lumetra
