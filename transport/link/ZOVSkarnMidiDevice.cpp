/*
 * Carries MIDI between the studio's ports and the link. Outgoing events go from an input port's
 * receiveEvent to sendOverLink, which turns seconds into sample times and sends four bytes, the
 * last being the port index. Incoming packets pass through linkMidiSink into a ring; takeIncoming
 * empties it under pendingLock_, and takeLocked plays an event or puts it into pending_. The
 * transport's start plays what is held, and locate thins it out. Time, rate and link state come
 * through gServices, which can be replaced as a whole.
 */
#include "transport/link/ZOVSkarnMidiDevice.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "transport/link/ZovSkarn.h"
#include "zovhost/deck/ZOVDeck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

std::atomic<ZOVSkarnMidiDevice*> gDevice{nullptr};

double deckRate()
{
    const ZOVDeck* deck = ZOVDeck::get();
    const double rate = deck ? deck->getSampleRate() : 0.0;
    // The rate is a divisor in takeLocked, start and locate, so a missing deck or a rate of zero
    // must not get through.
    return rate > 0 ? rate : 44100.0;
}

ZOVSkarnMidiDevice::Services defaultServices()
{
    ZOVSkarnMidiDevice::Services s;
    s.sampleRate = &deckRate;
    s.playTime = [] { return gTransport().getPlayTimeSeconds(); };
    s.currentTime = [] { return gTransport().getCurrentTimeSeconds(); };
    s.toClock = [](double seconds) { return gTransport().toClockSeconds(seconds); };
    s.running = [] { return gTransport().getPlayState() == TGTransport::kRunning; };
    s.linkActive = [] {
        const ZovSkarn* link = ZovSkarn::get();
        return link && link->isLinkActive();
    };
    s.sendMidi = [](double time, const uint8_t bytes[4], bool flag) {
        ZovSkarn* link = ZovSkarn::get();
        return link && link->sendMidi(time, bytes, flag);
    };
    return s;
}

ZOVSkarnMidiDevice::Services gServices = defaultServices();

// MIDI lets a note-on with velocity 0 stand for a note-off, so both forms count.
bool isNoteOff(const PMidiEvent& e) { return e.getStatus() == 0x80 || (e.getStatus() == 0x90 && e.getData2() == 0); }

// Numbers start at 1 here, while port indexes start at 0: index 0 is "Skarn 1".
void portName(char (&text)[24], int32_t number) { std::snprintf(text, sizeof text, ZOVSkarnMidiDevice::kPortFormat, int(number)); }

void linkMidiSink(double time, const uint8_t bytes[4], bool flag)
{
    if (ZOVSkarnMidiDevice* device = ZOVSkarnMidiDevice::get())
        device->receiveMidi(time, bytes, flag);
}

} // namespace

// --- Ports ------------------------------------------------------------------------------------

ZOVSkarnMidiInput::ZOVSkarnMidiInput(ZOVSkarnMidiDevice* owner, const char* name, int32_t portIndex)
    : PMultiInput(owner, name), portIndex_(portIndex)
{
}

bool ZOVSkarnMidiInput::acceptsEventClass(const char* className) const
{
    return className && std::strcmp(className, "PMidiEvent") == 0;
}

intptr_t ZOVSkarnMidiInput::receiveEvent(CmObject* event)
{
    auto* device = dynamic_cast<ZOVSkarnMidiDevice*>(getOwner());
    // The event is handed on with this port's index, which selects the output port on the
    // receiving side.
    return device && device->sendOverLink(event, portIndex_) ? 1 : 0;
}

bool ZOVSkarnMidiInput::handleMessage(FMessage* message)
{
    return message && (message->is("SoloOn") || message->is("SoloOff"));
}

bool ZOVSkarnMidiOutput::acceptsEventClass(const char* className) const
{
    return className && std::strcmp(className, "PMidiEvent") == 0;
}

// --- The device -------------------------------------------------------------------------------

ZOVSkarnMidiDevice::ZOVSkarnMidiDevice() : PDevice(kDeviceName)
{
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->addIdleReceiver(this);
}

ZOVSkarnMidiDevice::~ZOVSkarnMidiDevice()
{
    // A device made by the class factory is not the one in gDevice and must leave the sink alone.
    // The sink goes first, so that no new packet is directed here while the pointer is being
    // cleared.
    if (gDevice.load() == this) {
        ZovSkarn::setMidiSink(nullptr);
        gDevice.store(nullptr);
    }
    if (clientOfTransport_)
        gTransport().removeClient(this);
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->removeIdleReceiver(this);
    std::lock_guard<std::mutex> hold(pendingLock_);
    // The list owns a reference to each event it holds.
    for (PMidiEvent* e : pending_)
        e->release();
    pending_.clear();
}

ZOVSkarnMidiDevice* ZOVSkarnMidiDevice::get() { return gDevice.load(std::memory_order_acquire); }

int32_t ZOVSkarnMidiDevice::startup()
{
    if (get())
        return 1;
    auto* device = new ZOVSkarnMidiDevice();
    // Stored before the sink is set, because linkMidiSink finds the device through this pointer
    // and drops the packet if it is null.
    gDevice.store(device, std::memory_order_release);
    ZovSkarn::setMidiSink(&linkMidiSink);
    if (PStudio* studio = PStudio::getStudio()) {
        // This reference is for the studio; the release below gives up the one startup itself
        // held.
        device->retain();
        studio->addDevice(device, kStudioFlags);
    }
    device->release();
    return 1;
}

void ZOVSkarnMidiDevice::setServices(const Services& services) { gServices = services; }
void ZOVSkarnMidiDevice::resetServices() { gServices = defaultServices(); }

bool ZOVSkarnMidiDevice::activatePorts()
{
    int32_t inputs = 2, outputs = 2;
    // Without a settings section there are two ports each way. With one, the counts start from
    // zero before the lookups.
    if (FDefaultPool::getSection(kSettingsSection, 0, true)) {
        inputs = outputs = 0;
        FDefaultPool::lookupInt(kSettingsSection, "visibleInputs", inputs);
        FDefaultPool::lookupInt(kSettingsSection, "visibleOutputs", outputs);
    }
    setVisibleInputs(inputs);
    setVisibleOutputs(outputs);
    // The flag keeps a second activation from adding the client twice, and tells the destructor
    // whether there is one to remove.
    if (!clientOfTransport_) {
        gTransport().addClient(this);
        clientOfTransport_ = true;
    }
    return true;
}

bool ZOVSkarnMidiDevice::deactivatePorts(bool)
{
    if (clientOfTransport_) {
        gTransport().removeClient(this);
        clientOfTransport_ = false;
    }
    return true;
}

void ZOVSkarnMidiDevice::saveSettings()
{
    FDefaultPool::setInt(kSettingsSection, "visibleInputs", visibleInputs_);
    FDefaultPool::setInt(kSettingsSection, "visibleOutputs", visibleOutputs_);
}

bool ZOVSkarnMidiDevice::handleMessage(FMessage* message)
{
    if (message && message->isID(ZovSkarn::kIdleMessage)) {
        takeIncoming();
        return false;
    }
    return PDevice::handleMessage(message);
}

// Ports numbered above the count go, missing ones up to it are made.
int32_t ZOVSkarnMidiDevice::resizePorts(bool inputs, int32_t from, int32_t count)
{
    count = std::clamp(count, 0, kMaxPorts);
    PStudio* studio = PStudio::getStudio();
    // Counts down from the maximum, whatever the former count was. With a count of 1, "Skarn 16"
    // down to "Skarn 2" are looked up and removed if found.
    for (int32_t number = kMaxPorts; number > count; --number) {
        char name[24];
        portName(name, number);
        if (PPort* port = inputs ? findInput(name) : findOutput(name)) {
            // Connections and the studio's entry must go while the port still exists, since the
            // removal below releases it.
            port->disconnectAll();
            if (studio)
                studio->unregisterPort(port);
            if (inputs) // releases it
                removeInput(port);
            else
                removeOutput(port);
        }
    }
    // Going from 2 to 5 ports, k runs from 2 to 4 and makes "Skarn 3" to "Skarn 5". A name that is
    // already there is not made again.
    for (int32_t k = from; k < count; ++k) {
        char name[24];
        portName(name, k + 1);
        if (inputs && !findInput(name))
            addInput(new ZOVSkarnMidiInput(this, name, k), true);
        else if (!inputs && !findOutput(name))
            addOutput(new ZOVSkarnMidiOutput(this, name), true);
    }
    return count;
}

// The clamped count is what is kept, so a request for 20 is stored, and later saved, as 16.
void ZOVSkarnMidiDevice::setVisibleInputs(int32_t count) { visibleInputs_ = resizePorts(true, visibleInputs_, count); }

void ZOVSkarnMidiDevice::setVisibleOutputs(int32_t count) { visibleOutputs_ = resizePorts(false, visibleOutputs_, count); }

bool ZOVSkarnMidiDevice::sendOverLink(CmObject* object, int32_t portIndex)
{
    if (!gServices.linkActive || !gServices.linkActive())
        return false;
    auto* event = dynamic_cast<PMidiEvent*>(object);
    // Raw status 0x80 to 0xEF passes. Anything else is swallowed with true, since false would mean
    // that the link is off.
    if (!event || event->getRawStatus() < 0x80 || event->getRawStatus() >= 0xF0)
        return true; // only channel messages travel
    const double rate = gServices.sampleRate();
    const bool timed = event->getTime() > 0.0 && !event->hasFlag(kNoTimeFlag);
    // The link carries sample times: 0.5 s at 44100 becomes 22050. The value -1 marks an untimed
    // message, which takeLocked recognizes by its sign.
    const double time = timed ? std::trunc(rate * event->getTime()) : -1.0;
    const bool flag = gServices.running && gServices.running();
    const uint8_t bytes[4] = {event->getRawStatus(), event->getData1(), event->getData2(), uint8_t(portIndex)};
    gServices.sendMidi(time, bytes, flag);
    // A note that carries its own length needs a separate note-off on the wire. With the note at
    // 22050 and a length of 0.25 s at 44100, the off goes out for 22050 + 11025 = 33075. An
    // untimed note has no start to count from and gets none.
    if (event->getStatus() == 0x90 && event->getData2() != 0 && event->getLength() > 0.0 && timed) {
        const uint8_t off[4] = {uint8_t(0x80 | event->getChannel()), event->getData1(), event->getData3(),
                                uint8_t(portIndex)};
        gServices.sendMidi(time + std::trunc(rate * event->getLength()), off, flag);
    }
    return true;
}

void ZOVSkarnMidiDevice::receiveMidi(double time, const uint8_t bytes[4], bool flag)
{
    incoming_.push([&](Incoming& in) {
        in.time = time;
        std::memcpy(in.bytes, bytes, 4);
        in.flag = flag;
    });
}

PPort* ZOVSkarnMidiDevice::outputFor(uint8_t port) const
{
    // The index comes from another computer and may exceed the ports made here; null then means
    // that the message has no destination.
    return port < uint8_t(getNumOutputs()) ? getOutput(port) : nullptr;
}

void ZOVSkarnMidiDevice::play(PMidiEvent* event, uint8_t port)
{
    if (PPort* out = outputFor(port))
        out->sendEvent(event);
    // Takes over the caller's reference whether or not a port was found, so callers must not touch
    // the event afterwards.
    event->release();
}

// The receiving rules, with the lock held.
void ZOVSkarnMidiDevice::takeLocked(const Incoming& in)
{
    PPort* out = outputFor(in.bytes[3]);
    if (!out)
        return; // no such port here
    auto* event = new PMidiEvent(in.bytes[0], in.bytes[1], in.bytes[2]);
    // Data 3 keeps the port index while the event waits; start and locate read it back from there.
    event->setData3(in.bytes[3]);
    if (in.time < 0) {
        event->setFlag(kNoTimeFlag, true);
        event->setFlag(kWithTimeFlag, false);
        event->setTime(gServices.currentTime());
        play(event, in.bytes[3]);
        return;
    }
    event->setFlag(kWithTimeFlag, true);
    event->setFlag(kNoTimeFlag, false);
    const double rate = gServices.sampleRate();
    const double t = in.time / rate;
    const bool running = transportRunning_.load();
    // Two cases wait: the transport stands here and the sender did not set its flag, or it runs
    // and the event lies more than 0.75 s behind. At a play time of 10.0 s, an event for 9.2 s is
    // held and one for 9.3 s is played.
    if ((!running && !in.flag) || (running && t < gServices.playTime() - kLateSeconds)) {
        // Events in pending_ therefore carry samples, not seconds, and must be divided by the rate
        // before use.
        event->setTime(in.time); // the sender's sample time, until the transport starts
        pending_.push_back(event);
        return;
    }
    event->setTime(t);
    event->setFlag(PEvent::kTransportTimeFlag, true);
    play(event, in.bytes[3]);
}

void ZOVSkarnMidiDevice::takeIncoming()
{
    std::lock_guard<std::mutex> hold(pendingLock_);
    size_t ticket = 0;
    while (Incoming* in = incoming_.take(&ticket)) {
        // Copied out so that the slot is given back to the ring before the event is played, which
        // may take a while.
        const Incoming copy = *in;
        incoming_.release(ticket);
        takeLocked(copy);
    }
}

int32_t ZOVSkarnMidiDevice::getPendingCount()
{
    std::lock_guard<std::mutex> hold(pendingLock_);
    return int32_t(pending_.size());
}

bool ZOVSkarnMidiDevice::start()
{
    // Comes before the flag changes, so that packets which arrived before the start are judged as
    // such. It also takes pendingLock_ itself, so it must not be called with the lock held.
    takeIncoming();
    transportRunning_.store(true);
    std::lock_guard<std::mutex> hold(pendingLock_);
    const double rate = gServices.sampleRate();
    for (PMidiEvent* event : pending_) {
        // Samples become seconds, then the transport's clock time. Since play releases the event,
        // the list is left with dead pointers until it is cleared below.
        event->setTime(gServices.toClock(event->getTime() / rate));
        play(event, event->getData3());
    }
    pending_.clear();
    return true;
}

bool ZOVSkarnMidiDevice::stop()
{
    transportRunning_.store(false);
    return true;
}

bool ZOVSkarnMidiDevice::locate(const TTime& position)
{
    takeIncoming();
    transportRunning_.store(false);
    const double from = position.convertInto(gSecondsDomain);
    {
        std::lock_guard<std::mutex> hold(pendingLock_);
        const double rate = gServices.sampleRate();
        std::vector<PMidiEvent*> kept;
        for (PMidiEvent* event : pending_) {
            const double t = event->getTime() / rate;
            // Events up to two seconds after the new position stay. After a locate to 10 s at
            // 44100, sample 485100 (11 s) is kept and 551250 (12.5 s) is not.
            if (t >= from && t <= from + kLocateWindow) {
                kept.push_back(event);
                continue;
            }
            // A note-off is played at once, so that no note hangs; the rest is dropped.
            if (isNoteOff(*event) && outputFor(event->getData3())) {
                event->setFlag(kNoTimeFlag, true);
                event->setTime(gServices.currentTime());
                play(event, event->getData3());
            } else {
                // Each event leaves the old list in one of three ways: moved to kept, released by
                // play, or released here.
                event->release();
            }
        }
        pending_.swap(kept);
    }
    // While the transport stands, the tracks sent to the link end the notes they hold open,
    // so that none hangs on the other station.
    if (!gServices.running())
        for (int32_t i = 0; i < getNumInputs(); ++i)
            if (auto* source = dynamic_cast<PDuplicator*>(getInput(i)->getConnection(0)))
                if (PMidiEffectBase* owner = source->getOwnerEffect())
                    if (auto* channel = dynamic_cast<PMidiChannel*>(owner->getHost()))
                        if (MMidiTrack* track = channel->getTrack())
                            track->sendPendingNoteOffs();
    return true;
}

void registerSkarnMidiClasses()
{
    registerClass<ZOVSkarnMidiDevice>(PDevice::classRecord(), &createDefaultInstance<ZOVSkarnMidiDevice>);
    registerClass<ZOVSkarnMidiInput>(PMultiInput::classRecord(), &createDefaultInstance<ZOVSkarnMidiInput>);
    registerClass<ZOVSkarnMidiOutput>(PMultiOutput::classRecord(), &createDefaultInstance<ZOVSkarnMidiOutput>);
    // Static, so that registering the classes again does not make a second initializer.
    static FInitializer startup([] { return ZOVSkarnMidiDevice::startup() == 1; }, "ZOVSkarnMidiDevice", "ZovSkarn", FHookScope::kProgram);
}

} // namespace lumetra
