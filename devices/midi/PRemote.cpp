/*
 * Carries MIDI from the delivering thread to the main thread for remote devices and ties their
 * command buttons to stored assignments. handleMidiEvent copies messages into one ring,
 * system-exclusive payloads into a second, and keeps one overflow message in an atomic slot. The
 * idle message runs drain, which rebuilds events and hands them to processMidiEvent; sending skips
 * the queues and goes straight to the output port. Activation starts the idle passes, connects the
 * stored ports and joins the transport; deactivation undoes this, and suspend and resume reuse
 * both through virtual calls.
 */
#include "devices/midi/PRemote.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/midi/PRemoteControl.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "transport/TGTransport.h"
#include "model/MModelServices.h"

#include <atomic>
#include <cstring>

namespace lumetra {

// --- PRemote -----------------------------------------------------------------------------

PRemote::PRemote(const char* name) : PDevice(name) {}

PRemote::~PRemote()
{
    for (PRemoteCommandButton* button : commandButtons_)
        button->release();
}

int32_t PRemote::addCommandButton(PRemoteCommandButton* button)
{
    if (button) {
        button->retain();
        commandButtons_.push_back(button);
    }
    return 0;
}

PRemoteCommandButton* PRemote::getCommandButton(int32_t index) const
{
    return index >= 0 && index < getCommandButtonCount() ? commandButtons_[size_t(index)] : nullptr;
}

namespace {
// One maker serves all remotes; setting another replaces it, and null turns the setup page off.
PRemote::PageMaker gPageMaker = nullptr;
} // namespace

void PRemote::setPageMaker(PageMaker maker) { gPageMaker = maker; }

PRemote::PageMaker PRemote::getPageMaker() { return gPageMaker; }

UView* PRemote::createView(int32_t kind)
{
    return kind == kSetupPageKind && gPageMaker ? gPageMaker(this) : nullptr;
}

namespace {
// Counts remotes with idle passes running. Relaxed order is enough because the count publishes no
// other data.
std::atomic<int32_t> gActive{0};
} // namespace

bool PRemote::anyActive() { return gActive.load(std::memory_order_relaxed) > 0; }

void PRemote::startIdlePasses()
{
    // The flag keeps registration and count paired: a second start adds nothing, and without a
    // hook neither changes, so a later stop has nothing to undo.
    if (idleReceiver_)
        return;
    if (MIdleHook* idle = MModelServices::instance().idle) {
        idle->addIdleReceiver(this);
        idleReceiver_ = true;
        gActive.fetch_add(1, std::memory_order_relaxed);
    }
}

void PRemote::stopIdlePasses()
{
    if (!idleReceiver_)
        return;
    // The hook may be gone by now; the flag and the count still go back, or anyActive would stay
    // true.
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->removeIdleReceiver(this);
    idleReceiver_ = false;
    gActive.fetch_sub(1, std::memory_order_relaxed);
}

bool PRemote::activatePorts()
{
    // Settings are read only on the step from inactive to active; a repeated call leaves the
    // buttons' assignments alone.
    if (active_)
        return true;
    active_ = true;
    PDevice::activatePorts();
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return true;
    // Assignments are keyed by device name and button name, so renaming either one looks up a
    // different entry.
    const char* section = getName().text();
    for (PRemoteCommandButton* button : commandButtons_) {
        if (auto* stored = dynamic_cast<PCommandDesc*>(studio->getDefaultObject(section, button->getName())))
            button->setCommand(stored->category.text(), stored->command.text());
        else
            studio->setDefaultObject(section, button->getName(),
                                     new PCommandDesc(button->getCategory(), button->getCommand()));
    }
    return true;
}

bool PRemote::deactivatePorts(bool flag)
{
    if (active_) {
        active_ = false;
        PDevice::deactivatePorts(flag);
    }
    return true;
}

bool PRemote::suspend(bool reason)
{
    if (reason != kSuspendDocument)
        return true; // the application in the background: the remote keeps working
    // Remembers the state so that resume brings back only a remote that was active before. The
    // calls are virtual, so a MIDI remote also drops and restores its connections and idle passes.
    wasActive_ = active_;
    if (wasActive_)
        deactivatePorts(false);
    return true;
}

bool PRemote::resume(bool reason)
{
    if (reason == kSuspendDocument && wasActive_)
        activatePorts();
    return true;
}

// --- PMidiRemote -------------------------------------------------------------------------

PMidiRemote::PMidiRemote(const char* name) : PRemote(name)
{
    const std::string base = getName().text();
    // Port names come from the device name: "Desk" gets "Desk Input" and "Desk Output". The remote
    // is itself the input's handler, so what arrives there reaches handleMidiEvent.
    input_ = new PMidiInput(this, (base + " Input").c_str(), this, 0);
    output_ = new PMidiOutput(this, (base + " Output").c_str());
    addInput(input_, false);
    addOutput(output_, false);
}

// Must happen here, while the MIDI part still exists: the base destructor neither stops the idle
// passes nor leaves the transport. Within a destructor the call reaches this class's version, not
// one from a derived remote.
PMidiRemote::~PMidiRemote() { deactivatePorts(false); }

void PMidiRemote::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event)
        return;
    QueuedMessage message{event->getRawStatus(), event->getData1(), event->getData2(), event->getData3()};
    if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
        // The payload first, so the main thread finds it when it meets the marker.
        QueuedSysex slot;
        const int32_t length = sysex->getDataLength();
        // Room for the marker is checked before the payload is pushed. A payload without its
        // marker would pair every later marker with the wrong payload. Only this thread adds to
        // the ring, so the room found here cannot vanish. While the slot is held nothing may enter
        // the ring, so the message is dropped and counted.
        if (length > kMaxSysexLength || latest_.load(std::memory_order_acquire) != 0
            || messages_.getCount() >= messages_.getCapacity()) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        slot.length = length;
        for (int32_t i = 0; i < length; ++i)
            slot.bytes[i] = sysex->getByte(i);
        if (!sysex_.push(slot)) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        message = QueuedMessage{0xF0, 0, 0, 0};
    }
    if (message.status == 0xF0) {
        if (!messages_.push(message))
            dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // A held slot closes the ring even if space has come free, since a newer message there would
    // be delivered before the older held one.
    if (latest_.load(std::memory_order_acquire) == 0 && messages_.push(message))
        return;
    // Status sits in the lowest byte and the data bytes above it: B0 07 64 with a zero fourth byte
    // packs to 0x1006407B0. The held bit keeps even an all-zero message distinct from an empty
    // slot.
    const uint64_t packed = kLatestHeld | uint64_t(message.status) | uint64_t(message.data1) << 8
        | uint64_t(message.data2) << 16 | uint64_t(message.data3) << 24;
    // A nonzero old value means an undelivered message was replaced, which counts as a drop. If
    // the main thread emptied the slot just before, zero comes back and nothing was lost.
    if (latest_.exchange(packed, std::memory_order_acq_rel) != 0)
        dropped_.fetch_add(1, std::memory_order_relaxed);
}

void PMidiRemote::drain()
{
    // What is there now; what arrives meanwhile waits for the next pass.
    for (int32_t count = messages_.getCount(); count > 0; --count) {
        QueuedMessage message;
        if (!messages_.pop(message))
            break;
        // The event is made here rather than on the delivering thread, which must not allocate. It
        // lives for the processMidiEvent call and is then released, so a remote that keeps it
        // needs its own reference.
        PMidiEvent* event;
        if (message.status == 0xF0) {
            QueuedSysex sysex;
            if (!sysex_.pop(sysex))
                continue;
            event = new PSysexEvent(sysex.bytes, sysex.length);
        } else {
            event = new PMidiEvent(message.status, message.data1, message.data2);
            event->setData3(message.data3);
        }
        processMidiEvent(event);
        event->release();
    }
    // The held newest comes after the whole ring; while it is held the ring takes nothing. The
    // slot is looked at before the ring: a ring found empty first could fill up and the slot
    // take a newer message before it is read, which would then overtake the ring.
    if (latest_.load(std::memory_order_acquire) == 0 || messages_.getCount() != 0)
        return;
    // Taking and clearing in one step means a message stored since the check above is the one
    // delivered, and the ring opens again. The casts to uint8_t cut the held bit and neighbouring
    // bytes away.
    const uint64_t held = latest_.exchange(0, std::memory_order_acq_rel);
    auto* event = new PMidiEvent(uint8_t(held), uint8_t(held >> 8), uint8_t(held >> 16));
    event->setData3(uint8_t(held >> 24));
    processMidiEvent(event);
    event->release();
}

bool PMidiRemote::handleMessage(FMessage* message)
{
    if (message && message->isID(kIdleMessage)) {
        drain();
        return true;
    }
    return PRemote::handleMessage(message);
}

// Called as a transport client: held controls are let go when the transport stops, through the
// device-specific override.
bool PMidiRemote::stop()
{
    releaseTouchedValues();
    return true;
}

namespace {
// Takes over the caller's reference to the event and gives it up after sending, so callers can
// pass a new event directly.
void sendThrough(PMidiOutput* output, PMidiEvent* event)
{
    if (output)
        output->sendEvent(event);
    event->release();
}

CmStr storedString(PStudio* studio, const char* section, const char* key)
{
    auto* text = dynamic_cast<CmString*>(studio->getDefaultObject(section, key));
    return CmStr(text ? text->text() : "");
}
} // namespace

void PMidiRemote::sendControlChange(int32_t channel, int32_t controller, int32_t value)
{
    // The zero-based channel is merged into the status byte: channel 2 gives 0xB2.
    if (output_)
        sendThrough(output_, new PMidiEvent(uint8_t((0xB0 | channel) & 0xFF), uint8_t(controller & 0xFF),
                                            uint8_t(value & 0xFF)));
}

void PMidiRemote::sendShortMessage(int32_t status, int32_t data1, int32_t data2)
{
    if (output_)
        sendThrough(output_, new PMidiEvent(uint8_t(status & 0xFF), uint8_t(data1 & 0xFF), uint8_t(data2 & 0xFF)));
}

void PMidiRemote::sendSysex(const uint8_t* bytes, int32_t length)
{
    if (!output_ || !bytes || length <= 0)
        return;
    // Anything after the first end byte is cut: F0 01 F7 00 sends three bytes. Without an end byte
    // the whole length goes out.
    const void* end = std::memchr(bytes, 0xF7, size_t(length));
    const int32_t count = end ? int32_t(static_cast<const uint8_t*>(end) - bytes) + 1 : length;
    sendThrough(output_, new PSysexEvent(bytes, count));
}

void PMidiRemote::connectFromSettings()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    const char* section = getName().text();
    const CmStr inDevice = storedString(studio, section, "InputDevice");
    const CmStr inPort = storedString(studio, section, "InputPort");
    const CmStr outDevice = storedString(studio, section, "OutputDevice");
    const CmStr outPort = storedString(studio, section, "OutputPort");
    // The old connection is dropped only once both device and port are found, so a missing device
    // leaves it as it is. The remote's input connects to the other device's output, and the
    // reverse below.
    if (PDevice* device = studio->findDeviceByName(inDevice.text()))
        if (PPort* port = device->findOutput(inPort.text())) {
            input_->disconnectAll();
            input_->connect(port);
        }
    if (PDevice* device = studio->findDeviceByName(outDevice.text()))
        if (PPort* port = device->findInput(outPort.text())) {
            output_->disconnectAll();
            output_->connect(port);
        }
}

bool PMidiRemote::activatePorts()
{
    // The base returns early when already active, but the stored ports are connected again on each
    // call. The flag below prevents a second transport registration.
    PRemote::activatePorts();
    startIdlePasses();
    connectFromSettings();
    if (!transportClient_)
        transportClient_ = gTransport().addClient(this);
    return true;
}

bool PMidiRemote::deactivatePorts(bool flag)
{
    PRemote::deactivatePorts(flag);
    stopIdlePasses();
    if (transportClient_) {
        gTransport().removeClient(this);
        transportClient_ = false;
    }
    input_->disconnectAll();
    output_->disconnectAll();
    return true;
}

void registerRemoteClasses()
{
    // The base class is registered first because its record is the parent of the next. PMidiRemote
    // has a pure virtual method and cannot be instantiated, hence no factory.
    const FClass& remote = registerClass<PRemote>(PDevice::classRecord(), &createDefaultInstance<PRemote>);
    registerClass<PMidiRemote>(&remote, nullptr);
}

} // namespace lumetra
