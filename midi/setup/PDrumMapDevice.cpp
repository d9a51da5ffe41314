/*
 * Turns a drum map into a routing table and sends MIDI events through it. A change of the map or
 * of its outputs ends in publish(), which builds a whole new table, swaps it in atomically and
 * frees replaced ones once their readers have left. The send paths open a read section, load the
 * table and work from that alone, without touching the map. Output i stands for the map's port i +
 * 1 and port 0 for the default output, so the output list and the map's port list must change in
 * step.
 */
#include "midi/setup/PDrumMapDevice.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "midi/setup/PDrumMap.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {
// One hook for the whole process, null until installed. The release store pairs with the acquire
// load in captureForMidiMerge().
std::atomic<MidiMergeCapture> gMergeCapture{nullptr};
// Holds the last number handed out. Relaxed order is enough because no other data is published
// through it.
std::atomic<int32_t> gDeviceCounter{0};

// The port layer's send sections: a snapshot replaced while a send may still read it is
// freed once every section that began before the swap has ended.
struct SendSection : PPort {
    using PPort::insideSection;
    using PPort::ReadSection;
    using PPort::waitForReaders;
};

CmStr formatNumbered(const char* base, int32_t number)
{
    char text[64];
    // Cut to 63 characters and a terminator, so an overlong base loses its tail, digits included,
    // rather than overrunning the buffer.
    std::snprintf(text, sizeof text, "%s%d", base, number);
    return CmStr(text);
}

// The number of the device being made; the base name is formatted before PDevice is.
thread_local int32_t tTakenNumber = 0;

CmStr takeDeviceName()
{
    // fetch_add answers the old value: a counter of 4 gives number 5 and the name
    // "DrumMapDevice5". This runs while the base class argument is evaluated, before number_ is
    // initialised, so the number waits in the thread local and devices made on two threads can't
    // swap numbers.
    tTakenNumber = gDeviceCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return formatNumbered("DrumMapDevice", tTakenNumber);
}
} // namespace

void setMidiMergeCapture(MidiMergeCapture capture) { gMergeCapture.store(capture, std::memory_order_release); }

bool captureForMidiMerge(PMidiEvent* event)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the hook in between.
    const MidiMergeCapture capture = gMergeCapture.load(std::memory_order_acquire);
    return capture && event && capture(event);
}

// Filled completely before it is published and const from then on, which is why senders can read
// it without a lock.
struct PDrumMapDevice::Routing {
    struct Sound {
        uint8_t onote = 0;
        // -1 keeps the channel the event arrived with.
        int8_t channel = -1;
        bool muted = false;
        // 0 is the default output; n above 0 is outputs[n - 1].
        int32_t port = 0;
    };
    std::array<Sound, 128> sounds{};
    // Used for thru: kNoPitch in a slot makes routeThru() drop that input note.
    std::array<uint8_t, 128> pitchForInputNote{};
    // Plain pointers that hold no reference, so an output must outlive each table that lists it.
    std::vector<PPort*> outputs; // the map outputs, by position
};

// --- PDrumMapDevice ----------------------------------------------------------------------

PDrumMapDevice::PDrumMapDevice() : PDevice(takeDeviceName().text()), number_(tTakenNumber) {}

// Does nothing more when a derived destructor has already retired the table.
PDrumMapDevice::~PDrumMapDevice() { retireRouting(); }

int32_t PDrumMapDevice::getDeviceCounter() { return gDeviceCounter.load(std::memory_order_relaxed); }

void PDrumMapDevice::resetDeviceCounter() { gDeviceCounter.store(0, std::memory_order_relaxed); }

CmStr PDrumMapDevice::numbered(const char* base) const { return formatNumbered(base, number_); }

const char* PDrumMapDevice::getMainInputName() const
{
    return mainInput_ ? mainInput_->getPortName().text() : "";
}

PMidiOutput* PDrumMapDevice::makeMapOutput()
{
    // The outputs of one device share a name, such as "DrumMapOutput3" for device 3; their
    // position tells them apart. The caller must add the output to the list or release it, and
    // must remove the dependency before letting it go.
    auto* output = new PMidiOutput(this, numbered("DrumMapOutput").text());
    output->addDependent(this);
    return output;
}

void PDrumMapDevice::takeMap(PDrumMap* map)
{
    // Overwrites the pointer without leaving a former map, so callers detach from that first. A
    // null map publishes no table, and both send paths then return early.
    map_ = map;
    if (map) {
        map->attachDevice(this);
        map->addDependent(this);
        connectMapOutputs();
    }
    publish();
}

void PDrumMapDevice::connectMapOutputs()
{
    PStudio* studio = PStudio::getStudio();
    const PortReference defaultPort = PDrumMap::defaultPortReference();
    const int32_t count = map_->getPortCount();
    for (int32_t i = 0; i < count; ++i) {
        const PortReference entry = map_->getPortEntry(i);
        // Sounds on the default entry use defaultOutput_, so it gets no output here. With entries
        // default, A, B, output 0 goes to A and output 1 to B, which sounds address as ports 1 and
        // 2.
        if (entry.isSameDevicePort(defaultPort))
            continue;
        PMidiOutput* output = makeMapOutput();
        addOutput(output, false);
        if (studio)
            studio->addConnection(output, entry);
    }
}

void PDrumMapDevice::dropMap()
{
    if (!map_)
        return;
    // Deaf to the outputs first: their disconnection here is no lost port for the map's sounds.
    const int32_t count = getNumOutputs();
    for (int32_t i = 0; i < count; ++i)
        getOutput(i)->removeDependent(this);
    PStudio* studio = PStudio::getStudio();
    for (int32_t i = 0; i < count; ++i)
        if (studio)
            studio->removeConnection(getOutput(i), map_->getPortReference(i + 1));
    // The map is left only now, because the loop above still needs it to name each connection's
    // target.
    map_->removeDependent(this);
    map_->detachDevice(this);
    map_ = nullptr;
    // No send may reach an output after it is gone.
    publish();
    // Taken from the end, so the remaining positions don't shift.
    while (getNumOutputs() > 0) {
        PPort* output = getOutput(getNumOutputs() - 1);
        output->disconnectAll();
        removeOutput(output);
    }
}

void PDrumMapDevice::setDrumMap(PDrumMap* map)
{
    // The old routing stays published until the new one replaces it, and its outputs stay
    // connected until then: a swap during playback loses no note.
    std::vector<PPort*> old;
    std::vector<PortReference> targets;
    for (int32_t i = 0; i < getNumOutputs(); ++i) {
        old.push_back(getOutput(i));
        // The published table still points at these outputs after removeOutput(), so a reference
        // is held until takeMap() has replaced that table.
        old.back()->retain();
        // Read while the old map is still attached; the connections are undone by these references
        // after the swap.
        targets.push_back(map_ ? map_->getPortReference(i + 1) : PortReference());
    }
    if (map_) {
        map_->removeDependent(this);
        map_->detachDevice(this);
        map_ = nullptr;
    }
    for (PPort* output : old) {
        output->removeDependent(this);
        removeOutput(output);
    }
    takeMap(map);
    PStudio* studio = PStudio::getStudio();
    for (size_t k = 0; k < old.size(); ++k) {
        if (studio)
            studio->removeConnection(old[k], targets[k]);
        old[k]->disconnectAll();
        old[k]->release();
    }
}

int32_t PDrumMapDevice::setDefaultDestination(PPort* port)
{
    return redirect(defaultOutput_, port, defaultDestination_);
}

// Answers 1 when the reference now names a port and 0 for a null port. The old connection is
// removed first, since it is found by the reference that is about to be overwritten.
int32_t PDrumMapDevice::redirect(PPort* own, PPort* port, PortReference& reference)
{
    PStudio* studio = PStudio::getStudio();
    if (studio && own)
        studio->removeConnection(own, reference);
    if (!port)
        return 0; // the reference keeps its names, unconnected
    reference.portName = port->getName();
    reference.deviceName = port->getOwner() ? port->getOwner()->getName().text() : "";
    if (studio && own)
        studio->addConnection(own, reference);
    return 1;
}

int32_t PDrumMapDevice::addMapPort(const PortReference& reference)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return 0;
    PMidiOutput* output = makeMapOutput();
    if (!studio->addConnection(output, reference)) {
        output->removeDependent(this);
        output->release();
        return 0;
    }
    // The new output goes last, so its entry must be the last one in the map's port list too.
    const int32_t added = addOutput(output, false) ? 1 : 0;
    publish();
    return added;
}

int32_t PDrumMapDevice::removeMapPort(int32_t position, const PortReference& reference)
{
    if (PPort* output = getOutput(position)) {
        // Deaf to it first: its disconnection here is no lost port for the map's sounds.
        output->removeDependent(this);
        if (PStudio* studio = PStudio::getStudio())
            studio->removeConnection(output, reference);
        // Out of the snapshot before it goes.
        output->retain();
        // Later outputs move down one place: with A, B, C, removing position 0 makes B the target
        // of port 1.
        removeOutput(output);
        publish();
        output->disconnectAll();
        output->release();
    }
    return position;
}

// The base drops everything; a derived device decides which input takes which route.
void PDrumMapDevice::receiveEvent(int32_t, PMidiEvent*) {}

void PDrumMapDevice::routePlayback(PMidiEvent* event, bool honourMute, bool capture)
{
    if (!event || !mainInput_)
        return;
    // Opened before the table is loaded: a publish() that swaps after the load then waits for this
    // section. Loading first would leave a gap in which the table could be freed.
    SendSection::ReadSection section(*mainInput_);
    const Routing* routing = routing_.load(std::memory_order_acquire);
    if (!routing)
        return;
    const uint8_t status = event->getStatus();
    // Anything but note on and note off, a controller for instance, has no sound and goes
    // unchanged to the default output.
    if (status != 0x90 && status != 0x80) {
        if (capture && captureForMidiMerge(event))
            return;
        defaultOutput_->sendEvent(event);
        return;
    }
    const uint8_t pitch = event->getData1();
    if (pitch >= PDrumMap::kSoundCount)
        return;
    const Routing::Sound& sound = routing->sounds[pitch];
    if (honourMute && sound.muted)
        return;
    // With three outputs, port 2 picks outputs[1] and port 4 picks none, so the note is dropped. A
    // negative port turns into a huge size_t and is dropped as well.
    PPort* output = sound.port == 0 ? defaultOutput_
                    : size_t(sound.port) <= routing->outputs.size() ? routing->outputs[size_t(sound.port - 1)]
                                                                     : nullptr;
    if (!output)
        return;
    // Others may hold the same event (an output hands one object to every receiver):
    // they must not see it changed.
    PMidiEvent* routed = event;
    // A count of 1 means nobody else holds the event, so it is changed in place and the clone is
    // saved.
    if (event->getRetainCount() > 1)
        routed = static_cast<PMidiEvent*>(event->clone());
    routed->setData1(sound.onote);
    if (sound.channel >= 0)
        routed->setChannel(uint8_t(sound.channel));
    // The capture is offered the event with O-note and channel already applied. A clone is
    // released below whether it was captured or sent.
    if (!(capture && captureForMidiMerge(routed)))
        output->sendEvent(routed);
    if (routed != event)
        routed->release();
}

void PDrumMapDevice::routeThru(PMidiEvent* event, PPort* output)
{
    if (!event || !output || !mainInput_)
        return;
    SendSection::ReadSection section(*mainInput_);
    const Routing* routing = routing_.load(std::memory_order_acquire);
    if (!routing)
        return;
    // Cloned in every case, so the caller's event stays as it was. Notes change from input note to
    // pitch alone: no O-note, channel or mute is applied here.
    auto* clone = static_cast<PMidiEvent*>(event->clone());
    const uint8_t status = clone->getStatus();
    if (status == 0x90 || status == 0x80) {
        const uint8_t note = clone->getData1();
        const uint8_t pitch = note < PDrumMap::kSoundCount ? routing->pitchForInputNote[note] : PDrumMap::kNoPitch;
        if (pitch == PDrumMap::kNoPitch) {
            clone->release();
            return;
        }
        clone->setData1(pitch);
    }
    output->sendEvent(clone);
    clone->release();
}

void PDrumMapDevice::publish()
{
    Routing* next = nullptr;
    if (map_) {
        next = new Routing;
        for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch) {
            const PDrumMapEntry* entry = map_->getSoundForNote(pitch, PDrumMap::kModePitch);
            Routing::Sound& sound = next->sounds[size_t(pitch)];
            sound.onote = entry->onote;
            sound.channel = int8_t(entry->channel);
            sound.muted = entry->isMuted();
            sound.port = entry->portIndex;
            // Here the loop index is read as an input note, not as a pitch.
            next->pitchForInputNote[size_t(pitch)] = uint8_t(map_->findPitchForInputNote(pitch));
        }
        const int32_t count = getNumOutputs();
        for (int32_t i = 0; i < count; ++i)
            next->outputs.push_back(getOutput(i));
    }
    // The release half makes the finished table visible to any thread that loads the pointer.
    const Routing* old = routing_.exchange(next, std::memory_order_acq_rel);
    if (old)
        retired_.push_back(old);
    // A send of this thread further up the stack may still walk what it loaded.
    if (SendSection::insideSection())
        return;
    // Reached only outside a send section, since a thread waiting for its own section would wait
    // forever. Tables replaced inside one stay in retired_ until a later call from outside.
    SendSection::waitForReaders();
    for (const Routing* routing : retired_)
        delete routing;
    retired_.clear();
}

void PDrumMapDevice::retireRouting()
{
    if (const Routing* old = routing_.exchange(nullptr, std::memory_order_acq_rel))
        retired_.push_back(old);
    if (retired_.empty())
        return;
    // Waits without asking insideSection(), so this must not be called from within a send.
    SendSection::waitForReaders();
    for (const Routing* routing : retired_)
        delete routing;
    retired_.clear();
}

void PDrumMapDevice::update(CmObject* sender, int32_t hint)
{
    if (map_ && sender == map_ && hint == 1)
        publish();
}

// Answers true even when the port is not one of the map outputs: the message counts as handled.
// Needs map_ to be set, which handleMessage() checks.
bool PDrumMapDevice::renameMapEntry(FMessage* message)
{
    const bool deviceRenamed = message->is("DeviceWasRenamed");
    auto* port = dynamic_cast<PPort*>(message->getObject("OutputPort"));
    auto* text = dynamic_cast<CmString*>(message->getObject(deviceRenamed ? "DeviceName" : "PortName"));
    if (!port || !text)
        return true;
    const int32_t count = getNumOutputs();
    for (int32_t k = 0; k < count; ++k) {
        if (getOutput(k) != port)
            continue;
        const PortReference entry = map_->getPortEntry(k + 1);
        const CmStr& old = deviceRenamed ? entry.deviceName : entry.portName;
        if (std::strcmp(old.text(), text->text()) != 0) {
            // Null marks the part of the entry that keeps its name.
            map_->renamePortEntry(k + 1, deviceRenamed ? text->text() : nullptr, deviceRenamed ? nullptr : text->text());
        }
        map_->changed(1);
        return true;
    }
    return true;
}

bool PDrumMapDevice::handleMessage(FMessage* message)
{
    if (!message || !map_)
        return false;
    if (!message->is("DeviceWasRenamed") && !message->is("PortWasRenamed"))
        return false;
    return renameMapEntry(message);
}

// --- PDrumMapSetupDevice -----------------------------------------------------------------

PDrumMapSetupDevice::PDrumMapSetupDevice(PDrumMap* map)
{
    defaultDestination_.initDevicePort("", "");
    // Kept out of the output list, so list positions count map outputs alone.
    defaultOutput_ = new PMidiOutput(this, "DrumMapDefaultOutput");
    if (PStudio* studio = PStudio::getStudio())
        studio->addConnection(defaultOutput_, defaultDestination_);
    mainInput_ = new PMidiInput(this, numbered("DrumMapTrackInput").text(), this, kPlaybackInput);
    addInput(mainInput_, false);
    // Comes last because publishing opens the routes, and those use the default output and the
    // main input.
    takeMap(map);
}

PDrumMapSetupDevice::~PDrumMapSetupDevice()
{
    // First, so that no send can still reach the default output when it is released below.
    retireRouting();
    PStudio* studio = PStudio::getStudio();
    if (defaultOutput_) {
        if (studio) {
            studio->removeConnection(defaultOutput_, defaultDestination_);
        }
        defaultOutput_->disconnectAll();
        if (studio)
            studio->unregisterPort(defaultOutput_);
        defaultOutput_->release();
        defaultOutput_ = nullptr;
    }
    dropMap();
}

void PDrumMapSetupDevice::receiveEvent(int32_t inputIndex, PMidiEvent* event)
{
    // Events on any other input are ignored.
    if (inputIndex == kPlaybackInput)
        routePlayback(event, true, false);
}

void registerDrumMapDeviceClasses()
{
    // Registered without a factory, as its constructor is protected; the derived class needs this
    // record as its base.
    const FClass& base = registerClass<PDrumMapDevice>(PDevice::classRecord(), nullptr);
    registerClass<PDrumMapSetupDevice>(&base, &createDefaultInstance<PDrumMapSetupDevice>);
}

} // namespace lumetra
