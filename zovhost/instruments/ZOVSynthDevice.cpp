/*
 * Connects plug-in instruments to the MIDI world of the host: for an effect it makes an input port
 * that queues notes for the plug-in and an output port that sends on the plug-in's own events.
 * Notes pass the input's filter and transposition, get a sample or device frame in queueEvent, and
 * wait in the input's buffer until renderBlockAt delivers them. The port lists change under lock_,
 * while the block reads published_, an array of atomic pointers, and a time snapshot guarded by
 * sequence numbers. startup must come first, since the manager hooks answer through the one device
 * it creates; shutdown clears those hooks before it releases the device.
 */
#include "zovhost/instruments/ZOVSynthDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "engine/bus/BusEngine.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Set by startup and cleared by shutdown or by the device's own destructor. The hooks test it on
// each call, so that a call without a device gets a null, zero or false answer.
ZOVSynthDevice* gDevice = nullptr;

// Settings are kept by slot and not in the input, so that they outlive it: an input made later for
// the same slot starts with them. The table is allocated once and not destroyed at exit, so code
// that runs during static destruction can still read it.
std::array<ZOVSynthDevice::InputSettings, ZOVSynthDevice::kSettingsSlots>& settingsTable()
{
    static auto* table = new std::array<ZOVSynthDevice::InputSettings, ZOVSynthDevice::kSettingsSlots>();
    return *table;
}

// One record for the notifications to the listeners.
ZovEventsListenerRecord gNotification;

// Flags of a playback event that marks automation, and of a live one (a key played in).
constexpr uint16_t kAutomationMarks = 0x40 | 0x200;
// Without the live flag, this one marks a time in host clock seconds that engineHostTimeToSamples
// turns into samples, unless the song flag is set as well.
constexpr uint16_t kClockStampFlag = 0x10;
// The time is already in song seconds, so a multiplication by the rate gives the sample: 2.5 s at
// 48000 is sample 120000.
constexpr uint16_t kSongSecondsFlag = 0x20;
constexpr uint16_t kLiveFlag = 0x800;

// Until the engine reports a positive rate, the transport's rate stands in for it.
double deviceRate()
{
    const double rate = engineGetSampleRate();
    return rate > 0.0 ? rate : double(TGTransport::instance().getSampleRate());
}

// Expects the status without its channel bits, as getStatus gives it here; a raw status such as
// 0x93 would not match.
bool isNote(uint8_t status) { return status == 0x90 || status == 0x80; }

} // namespace

// ---------------------------------------------------------------- input

ZOVSynthInput::ZOVSynthInput() = default;

// An input without an effect, or with a slot outside the table, keeps the default filter and
// transposition. The range is tested here because inputSettings clamps a bad slot and would hand
// back the settings of another one.
ZOVSynthInput::ZOVSynthInput(ZOVSynthDevice* owner, ANEffect* effect) : PMultiInput(owner, ""), effect_(effect)
{
    buffer_->setInstance(effect);
    setName(buffer_->getInstanceName());
    const int32_t slot = effect ? effect->getSlot() : -1;
    if (slot < 0 || slot >= ZOVSynthDevice::kSettingsSlots)
        return;
    const ZOVSynthDevice::InputSettings& s = ZOVSynthDevice::inputSettings(slot);
    channelFilter = s.channelFilter;
    transpose = s.transpose;
    octave = s.octave;
    lowKey = s.lowKey;
    highKey = s.highKey;
}

// The buffer lets go of the effect before the members are destroyed.
ZOVSynthInput::~ZOVSynthInput() { buffer_->setInstance(nullptr); }

// The name must match exactly, so a class derived from PMidiEvent is refused here even though the
// cast in receiveEvent would take it.
bool ZOVSynthInput::acceptsEventClass(const char* className) const
{
    return className && std::strcmp(className, "PMidiEvent") == 0;
}

intptr_t ZOVSynthInput::receiveEvent(CmObject* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!midi)
        return 0;
    // The caller's event stays as it was: the note handling works on a copy.
    PMidiEvent copy(*midi);
    return receiveMidi(copy) ? 1 : 0;
}

// Changes the event it is given: the key is moved, and a note with a length ends up as its own
// note-off. Callers that still need the event must pass a copy. False means that a filter refused
// it; true does not promise that it was queued, since queueEvent may still drop it.
bool ZOVSynthInput::receiveMidi(PMidiEvent& event)
{
    if (event.getFlags() & kAutomationMarks)
        return false;
    const uint8_t status = event.getStatus();
    // A filter of -1 lets every channel through. Statuses from 0xF0 up carry no channel and skip
    // this test.
    if (status < 0xF0 && channelFilter != -1 && event.getChannel() != channelFilter)
        return false;
    if (isNote(status)) {
        const int32_t key = event.getData1();
        // The range is tested on the key as it came, before the transposition, so the limits refer
        // to the keys played and not to the notes that sound.
        if (key < lowKey || key > highKey)
            return false;
        int32_t note = key + transpose + 12 * octave;
        // A note outside 0 to 127 moves by whole octaves and so keeps its pitch name. Key 120 with
        // transpose 12 and octave 1 gives 144, then 132, then 120; key 5 with transpose -12 gives
        // -7, then 5.
        while (note < 0)
            note += 12;
        while (note > 127)
            note -= 12;
        event.setData1(uint8_t(note));
    }
    queueEvent(event);
    // A note that brings its length gets its note-off here, made from the same event after the
    // note-on is queued. It therefore carries the transposed key, and its third data byte becomes
    // the release velocity.
    if (status == 0x90 && event.getLength() > 0.0) {
        event.setStatus(0x80);
        event.setData2(event.getData3());
        const double time = event.getTime();
        const double arrival = event.getArrival();
        if (arrival > 0.0)
            event.setArrival(arrival + event.getLength());
        // The end is counted on the same time line as the start: time 10.0 with length 0.5 ends at
        // 10.5. A negative time means that none was given; then a live note counts from its
        // arrival and another from the transport's current time.
        if (time >= 0.0)
            event.setTime(time + event.getLength());
        else if ((event.getFlags() & kLiveFlag) && arrival > 0.0)
            event.setTime(arrival + event.getLength()); // clock seconds, as the arrival
        else
            event.setTime(TGTransport::instance().getCurrentTimeSeconds() + event.getLength());
        queueEvent(event);
    }
    return true;
}

// Turns the event's time into the position the buffer sorts out later: a device frame for live
// events, a song sample for the others. An inactive input and statuses from 0xF0 up queue nothing.
void ZOVSynthInput::queueEvent(const PMidiEvent& event)
{
    if (!isActive() || event.getRawStatus() >= 0xF0)
        return;
    ZovMessage message;
    message.status = event.getRawStatus();
    // Data bytes in MIDI have seven bits; the mask keeps a stray high bit from looking like a
    // status byte.
    message.data1 = uint8_t(event.getData1() & 0x7F);
    message.data2 = uint8_t(event.getData2() & 0x7F);
    message.extra = (event.getFlags() & PMidiEvent::kNoteExtraFlag) ? uint8_t(event.getNoteExtra()) : 0;
    const double time = event.getTime();
    const uint16_t flags = event.getFlags();
    if (flags & kLiveFlag) {
        // A key played in, or what a MIDI effect made of one, sounds on its own frame of the
        // device's line a period after it came: by its arrival (a key sent at once, an echo's
        // own moment without the MIDI port's latency in its time), else by its time.
        double seconds = event.getArrival();
        if (seconds <= 0.0 && time >= 0.0)
            seconds = (flags & kSongSecondsFlag) ? TGTransport::instance().toClockSeconds(time) : time;
        // Without a usable arrival or time the frame is 0. Otherwise it is cut to 32 bits and
        // wraps: frame 3000000000 becomes -1294967296. renderBlock cuts the block's frame in the
        // same way, so the two must change together.
        const double frame = seconds > 0.0 ? engineLiveDeviceFrame(seconds * 1e9) : 0.0;
        buffer_->add(message, int32_t(uint32_t(int64_t(std::llround(frame)))), ZovEventQueue::kLiveSource);
        return;
    }
    const double rate = deviceRate();
    int32_t sample = 0;
    // A negative time leaves sample 0. Without either flag the time is a clock time, which the
    // transport first converts to play time.
    if (time >= 0.0) {
        if (flags & kClockStampFlag)
            sample = (flags & kSongSecondsFlag) ? int32_t(rate * time)
                                                : int32_t(engineHostTimeToSamples(time * 1000000000.0));
        else
            sample = (flags & kSongSecondsFlag) ? int32_t(rate * time)
                                                : int32_t(rate * TGTransport::instance().clockToPlayTime(time));
    }
    buffer_->add(message, sample, 0);
}

// Returns true for the messages it knows, whether or not they changed anything.
bool ZOVSynthInput::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Reset MIDI")) {
        const int32_t given = message->getInt("Channel");
        // The message counts channels from 1, the status byte from 0: channel 3 resets only index
        // 2. A number outside 1 to 16 resets all sixteen.
        const int32_t first = given >= 1 && given <= 16 ? given - 1 : 0;
        const int32_t last = given >= 1 && given <= 16 ? given - 1 : 15;
        for (int32_t c = first; c <= last; ++c) {
            const uint8_t ch = uint8_t(c);
            // In order: all controllers reset, channel pressure to 0, pitch bend to its centre
            // (high byte 64, so 64 * 128 = 8192) and the sustain pedal up. They take the normal
            // path through receiveMidi, so an input filtered to one channel passes on only that
            // channel's reset.
            PMidiEvent events[] = {PMidiEvent(uint8_t(0xB0 | ch), 121, 0), PMidiEvent(uint8_t(0xD0 | ch), 0, 127),
                                   PMidiEvent(uint8_t(0xE0 | ch), 0, 64), PMidiEvent(uint8_t(0xB0 | ch), 64, 0)};
            for (PMidiEvent& e : events) {
                // A negative time stands for no time, which queueEvent places at sample 0.
                e.setTime(-1.0);
                receiveMidi(e);
            }
        }
        return true;
    }
    if (message->is("SoloOn")) {
        // Solo requests are counted, so with two of them on, the first SoloOff leaves the channels
        // soloed and the second one releases them. A surplus SoloOff keeps the count at 0.
        ++soloCount_;
        soloChannels(true);
        return true;
    }
    if (message->is("SoloOff")) {
        if (soloCount_ > 0)
            --soloCount_;
        if (soloCount_ == 0)
            soloChannels(false);
        return true;
    }
    return false;
}

// Passes the solo state to the mixer channels that the rack lists for this effect.
void ZOVSynthInput::soloChannels(bool on)
{
    // The guard is shared through the rack. If setSoloLinked leads back here, for this input or
    // another, the nested call finds it set and returns, which stops the solo from going round in
    // circles. It has to be lowered again on the way out, or later solos would do nothing.
    int32_t& guard = ZovSynthRack::soloGuard();
    if (guard != 0)
        return;
    ++guard;
    std::vector<ZOVChannel*> channels;
    ZovSynthRack::collectChannels(effect_, channels);
    if (PStudio* studio = PStudio::getStudio())
        for (ZOVChannel* channel : channels)
            studio->setSoloLinked(channel, on);
    --guard;
}

// Notes the names of the source device and port for the slot before connecting, so that
// addEffectPorts can find the same source again. A null port leaves the remembered names as they
// are.
bool ZOVSynthInput::connect(PPort* port)
{
    if (effect_ && port) {
        const int32_t slot = effect_->getSlot();
        if (slot >= 0 && slot < ZOVSynthDevice::kSettingsSlots) {
            ZOVSynthDevice::InputSettings& s = ZOVSynthDevice::inputSettings(slot);
            s.sourcePortName = port->getName().text();
            if (PDevice* owner = port->getOwner())
                s.sourceDeviceName = owner->getName().text();
        }
    }
    return PMultiInput::connect(port);
}

bool ZOVSynthOutput::acceptsEventClass(const char* className) const
{
    return className && std::strcmp(className, "PMidiEvent") == 0;
}

// ---------------------------------------------------------------- device

ZOVSynthDevice::ZOVSynthDevice() : PDevice("ZOV Instruments") { publishTimeSnapshot(ZovTimeSnapshot()); }

ZOVSynthDevice::~ZOVSynthDevice()
{
    if (gDevice == this) {
        engineSetInstrumentHook(nullptr);
        gDevice = nullptr;
    }
    // Each pass must shorten inputs_, or the loop would not end. That holds because addEffectPorts
    // refuses a null effect, and removeEffectPorts erases the input of the effect it is given.
    while (!inputs_.empty())
        removeEffectPorts(inputs_.back()->getEffect());
}

ZOVSynthDevice* ZOVSynthDevice::get() { return gDevice; }

// Clamps the slot, so -1 lands on the settings of slot 0. Callers for which that would be wrong
// test the range first.
ZOVSynthDevice::InputSettings& ZOVSynthDevice::inputSettings(int32_t slot)
{
    return settingsTable()[size_t(std::clamp(slot, 0, kSettingsSlots - 1))];
}

// Inputs that exist already keep the values they copied when they were made; only later ones see
// the defaults.
void ZOVSynthDevice::resetInputSettings() { settingsTable().fill(InputSettings()); }

// Returns false and changes nothing when there is a device already. Without a studio the device
// still exists and serves the hooks, but is on no device list.
bool ZOVSynthDevice::startup()
{
    if (gDevice)
        return false;
    gDevice = new ZOVSynthDevice();
    if (PStudio* studio = PStudio::getStudio()) {
        // Taken before the studio gets the device, so that the reference which shutdown gives up
        // at its end is there besides the studio's.
        gDevice->retain();
        studio->addDevice(gDevice, 5);
    }
    AFxManagerHooks& hooks = fxManagerHooks();
    // The hooks capture nothing and look up gDevice on each call, so they do not hold on to a
    // device that is gone.
    hooks.addEffectPorts = [](ANEffect* e) { return gDevice && gDevice->addEffectPorts(e); };
    hooks.markWantsMidi = [](ANEffect* e) {
        if (gDevice)
            gDevice->markWantsMidi(e);
    };
    hooks.removeEffectPorts = [](ANEffect* e) {
        if (gDevice)
            gDevice->removeEffectPorts(e);
    };
    hooks.getTimeInfo = [](intptr_t) -> ZovTimeInfo* { return gDevice ? gDevice->getTimeInfo() : nullptr; };
    hooks.sendPlugInEvents = [](ANEffect* e, ZovEvents* events) {
        return gDevice && gDevice->sendPlugInEvents(e, events) != 0;
    };
    hooks.getTempoAt = [](int32_t position) { return gDevice ? gDevice->getTempoAt(double(position)) : 0.0; };
    hooks.handleListenerRequest = [](ANEffect* e, void* record) -> intptr_t {
        return gDevice ? gDevice->handleListenerRequest(e, static_cast<ZovEventsListenerRecord*>(record)) : 0;
    };
    gDevice->publishTimeSnapshot();
    return true;
}

// The order matters: the manager hooks go first so that no new request reaches the device, then
// the transport and the studio let go of it. gDevice is cleared before the release, so the
// destructor does not take the instrument hook away a second time.
void ZOVSynthDevice::shutdown()
{
    ZOVSynthDevice* device = gDevice;
    if (!device)
        return;
    AFxManagerHooks& hooks = fxManagerHooks();
    hooks.addEffectPorts = nullptr;
    hooks.markWantsMidi = nullptr;
    hooks.removeEffectPorts = nullptr;
    hooks.getTimeInfo = nullptr;
    hooks.sendPlugInEvents = nullptr;
    hooks.getTempoAt = nullptr;
    hooks.handleListenerRequest = nullptr;
    device->deactivatePorts(false);
    if (PStudio* studio = PStudio::getStudio())
        studio->removeDevice(device);
    engineSetInstrumentHook(nullptr);
    gDevice = nullptr;
    device->release();
}

// Copies the list into the fixed array that the block reads without taking lock_. Places past the
// end become null: with three inputs, indexes 0 to 2 are filled and the rest empty. It must follow
// every change of inputs_.
void ZOVSynthDevice::publishInputs()
{
    for (int32_t i = 0; i < kMaxInputs; ++i)
        published_[size_t(i)].store(size_t(i) < inputs_.size() ? inputs_[size_t(i)] : nullptr,
                                    std::memory_order_release);
}

// True means that the effect has its ports, whether new or from an earlier call; false means a
// null effect or no free place.
bool ZOVSynthDevice::addEffectPorts(ANEffect* effect)
{
    if (!effect)
        return false;
    std::lock_guard<FRecursiveLock> hold(lock_);
    if (ZOVSynthInput* found = findInputForSlot(effect)) {
        if (found->getEffect() == effect)
            return true;
        // Another effect held this place in the rack, so its ports go before the new ones come.
        // The call takes lock_ again, which works only because the lock is recursive.
        removeEffectPorts(found->getEffect());
    }
    if (int32_t(inputs_.size()) >= kMaxInputs)
        return false;
    auto* input = new ZOVSynthInput(this, effect);
    auto* output = new ZOVSynthOutput(this, input->getName().text(), effect);
    // Must be active before notes arrive, since queueEvent drops them for an inactive input.
    input->setActive(true);
    const std::string base = input->getName().text();
    std::string name = effect->getInstrumentName().empty() ? base : effect->getInstrumentName();
    // Port names are kept unique. The effect's instrument name is tried first, and then numbers
    // from 2 follow the input's own name: with "Lead" taken and a base of "Piano" the next try is
    // "Piano 2", not "Lead 2".
    for (int32_t n = 2; findInputByName(name.c_str()); ++n) {
        char numbered[128];
        std::snprintf(numbered, sizeof numbered, "%s %d", base.c_str(), n);
        name = numbered;
    }
    input->setName(name.c_str());
    output->setName(name.c_str());
    inputs_.push_back(input);
    outputs_.push_back(output);
    addInput(input, true);
    addOutput(output, true);
    publishInputs();
    // A connection the slot remembers comes back.
    const int32_t slot = effect->getSlot();
    if (slot >= 0 && slot < kSettingsSlots) {
        const InputSettings& s = inputSettings(slot);
        if (!s.sourceDeviceName.isEmpty() && !s.sourcePortName.isEmpty())
            if (PStudio* studio = PStudio::getStudio())
                if (PDevice* device = studio->findDeviceByName(s.sourceDeviceName.text()))
                    if (PPort* source = device->findOutput(s.sourcePortName.text()))
                        input->connect(source);
    }
    // The effect keeps the name finally chosen, so ports made for it again start from that one.
    effect->setInstrumentName(name.c_str());
    notifyListenersChanged();
    return true;
}

// Removes the ports and also any listener entry of the effect. The effect must still be alive,
// since the notification at the end reads its record and name.
void ZOVSynthDevice::removeEffectPorts(ANEffect* effect)
{
    if (!effect)
        return;
    std::lock_guard<FRecursiveLock> hold(lock_);
    ZOVSynthInput* input = findInputForEffect(effect);
    ZOVSynthOutput* output = findOutputForEffect(effect);
    if (!input && !output) {
        // A listener without ports still leaves the list when its effect closes.
        dropListener(effect);
        return;
    }
    if (input) {
        input->disconnectAll();
        input->setActive(false);
        inputs_.erase(std::find(inputs_.begin(), inputs_.end(), input));
        // The empty place is published before the wait. The other way round, a block that began
        // after the wait could still pick up the input. The wait must not run inside a block on
        // the same thread, because the count would then not reach 0.
        publishInputs();
        // A block that already loaded it finishes before the input goes.
        while (rendering_.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        removeInput(input); // releases it
    }
    if (output) {
        output->disconnectAll();
        outputs_.erase(std::find(outputs_.begin(), outputs_.end(), output));
        removeOutput(output);
    }
    notifyListenerRemoved(effect);
}

bool ZOVSynthDevice::renameEffectPorts(ANEffect* effect, const char* name)
{
    if (!effect || !name)
        return false;
    std::lock_guard<FRecursiveLock> hold(lock_);
    ZOVSynthInput* input = findInputForEffect(effect);
    if (!input)
        return false;
    input->setName(name);
    if (ZOVSynthOutput* output = findOutputForEffect(effect))
        output->setName(name);
    return true;
}

// Does nothing for an effect without an input, so the ports have to be added first.
void ZOVSynthDevice::markWantsMidi(ANEffect* effect)
{
    if (ZOVSynthInput* input = findInputForEffect(effect))
        input->wantsMidi = true;
}

// The null test sits inside the match, so a null effect does not find an input that has no effect.
ZOVSynthInput* ZOVSynthDevice::findInputForEffect(const ANEffect* effect) const
{
    for (ZOVSynthInput* input : inputs_)
        if (effect && input->getEffect() == effect)
            return input;
    return nullptr;
}

ZOVSynthOutput* ZOVSynthDevice::findOutputForEffect(const ANEffect* effect) const
{
    for (ZOVSynthOutput* output : outputs_)
        if (effect && output->getEffect() == effect)
            return output;
    return nullptr;
}

ZOVSynthInput* ZOVSynthDevice::findInputByName(const char* name) const
{
    for (ZOVSynthInput* input : inputs_)
        if (name && std::strcmp(input->getName().text(), name) == 0)
            return input;
    return nullptr;
}

// Looks for the effect itself first and then for whatever occupies the same place in the rack. For
// an insert the place includes the channel: slot 3 on channel 1 and slot 3 on channel 2 are
// different places. Effects of other kinds match only themselves.
ZOVSynthInput* ZOVSynthDevice::findInputForSlot(const ANEffect* effect) const
{
    if (!effect)
        return nullptr;
    if (ZOVSynthInput* own = findInputForEffect(effect))
        return own;
    auto* e = const_cast<ANEffect*>(effect);
    const int32_t kind = e->getKind();
    if (kind != kSendEffectKind && kind != kMasterEffectKind && kind != kInsertEffectKind)
        return nullptr;
    for (ZOVSynthInput* input : inputs_) {
        ANEffect* other = input->getEffect();
        if (other && other->getKind() == kind && other->getSlot() == e->getSlot() &&
            (kind != kInsertEffectKind || other->getChannel() == e->getChannel()))
            return input;
    }
    return nullptr;
}

// ---------------------------------------------------------------- time

void ZOVSynthDevice::publishTimeSnapshot()
{
    TGTransport& t = TGTransport::instance();
    ZovTimeSnapshot s;
    s.hasTempoMap = t.getTempoMap() != nullptr;
    s.external = state.load(std::memory_order_acquire) == 1;
    s.playing = t.getPlayState() != 0 || running_.load();
    s.cycleOn = t.isCycleOn();
    const double rate = engineGetSampleRate();
    s.sampleRate = rate > 0.0 ? rate : double(t.getSampleRate());
    s.positionSeconds = t.getPositionSeconds();
    s.leftSeconds = t.getLeftLocator().getValue();
    s.rightSeconds = t.getRightLocator().getValue();
    if (s.hasTempoMap) {
        // The anchor pairs one moment in seconds with the same moment in ticks, and the tempo is
        // the one in force there.
        s.anchorSeconds = s.positionSeconds;
        s.anchorTicks = t.secondsToTicks(s.positionSeconds);
        s.tempo = t.getTempoAtTicks(s.anchorTicks);
        // Written as a negation so that a NaN also falls back to 120.
        if (!(s.tempo > 0.0))
            s.tempo = 120.0;
    }
    if (TSignatureMap* map = t.getSignatureMap()) {
        TBarPosition bar;
        if (map->getBarPosition(int32_t(s.anchorTicks), bar)) {
            s.hasSignature = true;
            s.numerator = bar.numerator;
            s.denominator = bar.denominator;
            s.barTicks = signatureLengths(bar.numerator, bar.denominator).bar;
            s.barAnchorTicks = bar.barStart;
        }
    }
    s.frameRateCode = t.getTimecodeDomain() - 2;
    s.startSeconds = t.getStartTime().getValue();
    s.automationRead = ZOVFXDevice::isAutomationReadOn();
    s.automationWrite = ZOVFXDevice::isAutomationWriteOn();
    publishTimeSnapshot(s);
}

// Writes into the slot that readers are not directed to and then switches current_. A reader still
// copying the old slot is disturbed only if a second publish comes round to it.
void ZOVSynthDevice::publishTimeSnapshot(const ZovTimeSnapshot& snapshot)
{
    // One writer at a time (the lock); the reader checks the sequence around its copy.
    std::lock_guard<FRecursiveLock> hold(lock_);
    static_assert(std::is_trivially_copyable_v<ZovTimeSnapshot>);
    const int32_t next = 1 - current_.load(std::memory_order_relaxed);
    SnapshotSlot& slot = snapshotSlots_[next];
    uint64_t words[kSnapshotWords] = {};
    std::memcpy(words, &snapshot, sizeof snapshot);
    // Odd while written. The words are release stores, so a reader that sees any of them
    // also sees the odd sequence (no fences: the thread sanitizer does not know them).
    const uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
    // Goes from even to odd and back to even, for example 4, 5, 6. A reader that meets an odd
    // number, or two different ones around its copy, tries again.
    slot.sequence.store(sequence + 1, std::memory_order_relaxed);
    for (size_t i = 0; i < kSnapshotWords; ++i)
        slot.words[i].store(words[i], std::memory_order_release);
    slot.sequence.store(sequence + 2, std::memory_order_release);
    current_.store(next, std::memory_order_release);
}

// Works only from its arguments, so the same snapshot, position and lastFlags give the same
// result. lastFlags carries the flags of the previous call and is updated here.
void ZOVSynthDevice::fillTimeInfo(const ZovTimeSnapshot& s, double samplePos, double nanoSeconds, ZovTimeInfo& info,
                                  uint32_t& lastFlags)
{
    // Starts from an empty record, so that a signature from the last call does not linger when the
    // snapshot has none.
    info = ZovTimeInfo{};
    const double rate = s.sampleRate;
    info.sampleRate = rate;
    uint32_t flags = 0;
    if (s.external || s.playing)
        flags |= kZovTransportPlaying;
    if (s.cycleOn)
        flags |= kZovTransportCycleActive;
    info.nanoSeconds = nanoSeconds;
    if (!s.external && s.cycleOn && s.positionSeconds >= s.leftSeconds && s.positionSeconds < s.rightSeconds) {
        // Inside the cycle the position folds back by the cycle's length.
        const double leftS = rate * s.leftSeconds;
        const double rightS = rate * s.rightSeconds;
        // The second condition leaves the position alone when both ends fall on the same sample,
        // as they do with a rate of 0.
        while (samplePos > rightS && rightS > leftS)
            samplePos -= rightS - leftS + 1.0;
    }
    info.samplePos = samplePos;
    const double ticks = s.secondsToTicks(rate > 0.0 ? samplePos / rate : 0.0);
    // A quarter note has 480 ticks: tick 960 is position 2.0.
    info.ppqPos = ticks / 480.0;
    info.tempo = s.tempo;
    info.cycleStartPos = s.secondsToTicks(s.leftSeconds) / 480.0;
    info.cycleEndPos = s.secondsToTicks(s.rightSeconds) / 480.0;
    flags += 0x1700;
    if (s.hasSignature) {
        const int64_t whole = int64_t(ticks);
        // The floor matters for positions before the anchor. With bars of 1920 ticks and an anchor
        // at 3840, tick 3000 gives -840 / 1920, floored to -1, so the bar starts at 1920, or 4.0
        // quarters. Cutting towards 0 would put the start at 3840, after the position itself.
        const int64_t bar = s.barTicks > 0 ? int64_t(std::floor(double(whole - s.barAnchorTicks) / s.barTicks)) : 0;
        info.barStartPos = double(s.barAnchorTicks + bar * s.barTicks) / 480.0;
        info.timeSigNumerator = s.numerator;
        info.timeSigDenominator = s.denominator;
        flags += 0x2800;
    }
    static constexpr double kFrameRates[] = {24.0, 25.0, 29.97, 30.0, 29.97, 30.0};
    info.smpteFrameRate = s.frameRateCode;
    // Only the index into the rates is clamped; the record gets the code as it is.
    const int32_t code = std::clamp(s.frameRateCode, 0, 5);
    // The offset counts 80 subframes to a frame. At 29.97 the factor 80.08 makes up for the slower
    // frames: a start of 10 s gives 10 * 29.97 * 80.08, rounded to 24000, the same as at 30
    // frames.
    const double subframes = (code == 2 || code == 4) ? 80.08 : 80.0;
    info.smpteOffset = int32_t(std::lround(s.startSeconds * kFrameRates[code] * subframes));
    const double clockTick = std::floor(ticks / 20.0) * 20.0;
    info.samplesToNextClock = int32_t(rate * s.ticksToSeconds(clockTick) - samplePos);
    flags += 0xC000;
    // The comparison comes before the automation flags are added, so switching automation does not
    // count as a change of the transport. The changed flag itself is not stored either, so it
    // shows once for each change.
    if (flags != lastFlags) {
        lastFlags = flags;
        flags += kZovTransportChanged;
    }
    if (s.automationWrite)
        flags += kZovAutomationWriting;
    if (s.automationRead)
        flags += kZovAutomationReading;
    info.flags = int32_t(flags);
}

// Takes no lock, so the block does not wait for a writer; it repeats the copy until the sequence
// was even and the same before and after.
ZovTimeSnapshot ZOVSynthDevice::readSnapshot() const
{
    uint64_t words[kSnapshotWords] = {};
    for (;;) {
        const SnapshotSlot& slot = snapshotSlots_[current_.load(std::memory_order_acquire)];
        const uint32_t before = slot.sequence.load(std::memory_order_acquire);
        for (size_t i = 0; i < kSnapshotWords; ++i)
            words[i] = slot.words[i].load(std::memory_order_acquire);
        if ((before & 1) == 0 && slot.sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    ZovTimeSnapshot s;
    std::memcpy(&s, words, sizeof s);
    return s;
}

// The first call in a block fills timeInfo_, and later calls get the same record until the next
// block clears timeInfoValid_. The pointer leads to the device's own record, whose contents change
// with a later block. Null means that there is no tempo map.
ZovTimeInfo* ZOVSynthDevice::getTimeInfo()
{
    if (timeInfoValid_.load(std::memory_order_acquire))
        return &timeInfo_;
    ZovTimeSnapshot s = readSnapshot();
    if (!s.hasTempoMap)
        return nullptr;
    // What the transport keeps in atomics is read now; the maps' part is the snapshot's.
    TGTransport& t = TGTransport::instance();
    s.positionSeconds = t.getPositionSeconds();
    s.playing = s.playing || running_.load(std::memory_order_acquire);
    s.cycleOn = t.isCycleOn();
    fillTimeInfo(s, double(engineGetSongPosition()), engineGetHostTime(), timeInfo_, lastTransportFlags_);
    timeInfoValid_.store(true, std::memory_order_release);
    return &timeInfo_;
}

// Asks the transport's map directly and not the snapshot, since the position may lie anywhere in
// the song: sample 96000 at 48000 looks up the tempo at 2 s. Without a map or a rate the answer is
// 0.
double ZOVSynthDevice::getTempoAt(double samplePosition) const
{
    TGTransport& t = TGTransport::instance();
    const double rate = t.getSampleRate();
    if (!t.getTempoMap() || !(rate > 0.0))
        return 0.0;
    return t.getTempoAtTicks(t.secondsToTicks(samplePosition / rate));
}

// ---------------------------------------------------------------- plug-in MIDI out

int32_t ZOVSynthDevice::sendPlugInEvents(ANEffect* effect, const ZovEvents* events)
{
    if (!effect || !events)
        return 0;
    ZOVSynthOutput* output = findOutputForEffect(effect);
    if (!output)
        return 0;
    const double base = double(engineGetSongPosition());
    const double rate = TGTransport::instance().getSampleRate();
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const ZovEvent* entry = zovEventList(events)[i];
        if (!entry || entry->type != kZovMidiType)
            continue;
        const auto* midi = reinterpret_cast<const ZovMidiEvent*>(entry);
        uint8_t status = uint8_t(midi->midiData[0]);
        // In MIDI a note-on with velocity 0 means note-off. It is rewritten before the event is
        // made, so the release velocity is then set below as for any other note-off.
        if ((status & 0xF0) == 0x90 && midi->midiData[2] == 0)
            status = uint8_t(0x80 | (status & 0x0F));
        auto* event = new PMidiEvent(status, uint8_t(midi->midiData[1]), uint8_t(midi->midiData[2]));
        // The plug-in counts frames from the start of the block, the event needs song seconds: a
        // base of 96000 and a delta of 240 at 48000 give 2.005 s. The flag 0x20 marks the time as
        // such for queueEvent.
        event->setTime(rate > 0.0 ? (base + midi->deltaFrames) / rate : 0.0);
        event->setFlags(uint16_t(event->getFlags() | 0x20 | 0x400));
        if ((status & 0xF0) == 0x90 && midi->noteLength > 0 && rate > 0.0)
            event->setLength(midi->noteLength / rate);
        if ((status & 0xF0) == 0x80)
            event->setData2(uint8_t(midi->noteOffVelocity));
        output->sendEvent(event);
        // Gives up the reference from new; whoever keeps the event must hold its own.
        event->release();
    }
    return 1;
}

// ---------------------------------------------------------------- listeners

intptr_t ZOVSynthDevice::handleListenerRequest(ANEffect* effect, ZovEventsListenerRecord* record)
{
    if (!effect || !record || record->tag != ZovEventsListenerRecord::kTag)
        return 0;
    // The length is bounded by the array, so a command that fills it without a closing zero is
    // still read within its limits.
    const std::string command(record->command, strnlen(record->command, sizeof record->command));
    if (command == "signInForZovEventListeners") {
        if (listenerCount_ >= kMaxListeners)
            return 0;
        // Signing in twice takes two places and brings each notification twice. A sign-out frees
        // one of them, while dropListener frees all.
        listeners_[size_t(listenerCount_++)] = effect;
        return 1;
    }
    if (command == "signOutForZovEventListeners") {
        for (int32_t i = 0; i < listenerCount_; ++i)
            if (listeners_[size_t(i)] == effect) {
                // Closes the gap and keeps the order: signing B out of A, B, C leaves A, C and an
                // empty last place.
                std::copy(listeners_.begin() + i + 1, listeners_.begin() + listenerCount_, listeners_.begin() + i);
                listeners_[size_t(--listenerCount_)] = nullptr;
                return 1;
            }
        return 0;
    }
    if (command == "countZovEventListeners")
        return intptr_t(inputs_.size());
    if (command == "getZovEventsListener" || command == "openEditor") {
        int32_t counted = 0;
        for (ZOVSynthInput* input : inputs_) {
            ANEffect* e = input->getEffect();
            if (!e)
                continue;
            // The index counts from 0 and passes over inputs without an effect.
            if (counted++ != record->index)
                continue;
            if (command == "openEditor")
                return e->openEditor("Editor", nullptr) ? 1 : 0;
            std::snprintf(record->name, sizeof record->name, "%s", e->getPluginName());
            record->effect = e->getRecord();
            record->kind = e->getKind();
            record->slot = e->getSlot();
            return 1;
        }
        return 0;
    }
    return 0;
}

// The listeners are called one after another on the caller's thread, while addEffectPorts still
// holds lock_. They share one record that the next notification overwrites, so a listener has to
// take what it needs during the call.
void ZOVSynthDevice::notifyListenersChanged()
{
    if (listenerCount_ == 0)
        return;
    gNotification.tag = ZovEventsListenerRecord::kTag;
    gNotification.effect = nullptr;
    gNotification.index = -1;
    std::snprintf(gNotification.command, sizeof gNotification.command, "%s", "zovEventsListenersChanged");
    for (int32_t i = 0; i < listenerCount_; ++i)
        listeners_[size_t(i)]->dispatch(effVendorSpecific, 127, 0, &gNotification, 0.0f);
}

// Moves the remaining entries together and clears the freed tail, so the places from
// listenerCount_ on stay null.
void ZOVSynthDevice::dropListener(const ANEffect* effect)
{
    auto end = std::remove(listeners_.begin(), listeners_.begin() + listenerCount_, effect);
    std::fill(end, listeners_.begin() + listenerCount_, nullptr);
    listenerCount_ = int32_t(end - listeners_.begin());
}

void ZOVSynthDevice::notifyListenerRemoved(ANEffect* effect)
{
    if (listenerCount_ == 0)
        return;
    // Dropped first, so that the effect being removed is not told of its own removal.
    dropListener(effect);
    gNotification.tag = ZovEventsListenerRecord::kTag;
    gNotification.effect = effect->getRecord();
    std::snprintf(gNotification.name, sizeof gNotification.name, "%s", effect->getPluginName());
    gNotification.index = -1;
    std::snprintf(gNotification.command, sizeof gNotification.command, "%s", "zovEventsListenerRemoved");
    for (int32_t i = 0; i < listenerCount_; ++i)
        listeners_[size_t(i)]->dispatch(effVendorSpecific, 127, 0, &gNotification, 0.0f);
}

// ---------------------------------------------------------------- blocks

void ZOVSynthDevice::renderHook(BusEngine* engine)
{
    // An offline render is the mixdown export: it plays the instruments also while the
    // transport is driven from outside.
    const bool exporting = engine && engine->offlineRender.load(std::memory_order_acquire) != 0;
    // Without a device the block passes with nothing to deliver.
    if (ZOVSynthDevice* device = gDevice)
        device->renderBlock(exporting);
}

void ZOVSynthDevice::installRenderHook() { engineSetInstrumentHook(&ZOVSynthDevice::renderHook); }

// The cached time info is cleared before the early return, so a plug-in that asks for the time
// also gets a fresh answer in a block that delivers no notes.
void ZOVSynthDevice::renderBlock(bool exporting)
{
    timeInfoValid_.store(false, std::memory_order_release);
    if (running_.load(std::memory_order_acquire) && state.load(std::memory_order_acquire) == 1 && !exporting)
        return;
    // While running, the notes follow the song position; when stopped, the engine's play position
    // takes its place.
    const int32_t position = running_.load(std::memory_order_acquire) ? engineGetSongPosition()
                                                                       : engineGetPlayPosition();
    const auto frame = int32_t(uint32_t(int64_t(std::llround(engineGetBlockDeviceFrame()))));
    renderBlockAt(position, engineGetBlockSize(), frame);
}

// Feeds each published input's waiting events for this block to its effect. The count in
// rendering_ is raised before the first pointer is loaded and lowered after the last one is used,
// because removeEffectPorts waits on it; an early return between the two would leave that wait
// hanging.
void ZOVSynthDevice::renderBlockAt(int32_t position, int32_t blockSize, int32_t deviceFrame)
{
    timeInfoValid_.store(false, std::memory_order_release);
    rendering_.fetch_add(1, std::memory_order_acq_rel);
    for (auto& slot : published_) {
        ZOVSynthInput* input = slot.load(std::memory_order_acquire);
        if (!input)
            continue;
        ANEffect* effect = input->getEffect();
        const ZovEffectRecord* record = effect ? effect->getRecord() : nullptr;
        // An instrument that reports a delay is fed its notes that much early, so that it
        // sounds on their frames; a negative claim counts as none.
        const int32_t delay = record ? std::max(record->initialDelay, 0) : 0;
        // With a delay of 64, a block at position 1000 asks for the notes from 1064. The song
        // position stops at the largest 32-bit value, while the device frame wraps, as the frames
        // stored by queueEvent do. An inactive effect is not fed.
        if (effect && effect->isActive())
            input->eventBuffer().deliver(int32_t(std::min<int64_t>(int64_t(position) + delay, INT32_MAX)), blockSize,
                                         int32_t(uint32_t(int64_t(deviceFrame) + delay)));
    }
    rendering_.fetch_sub(1, std::memory_order_acq_rel);
}

bool ZOVSynthDevice::activatePorts()
{
    installRenderHook();
    TGTransport::instance().addClient(this);
    publishTimeSnapshot();
    return true;
}

// Only leaves the transport; the instrument hook stays installed until shutdown or the destructor
// removes it.
bool ZOVSynthDevice::deactivatePorts(bool)
{
    TGTransport::instance().removeClient(this);
    return true;
}

bool ZOVSynthDevice::start()
{
    // Set before the snapshot is published, since the snapshot reads running_ for its playing
    // state.
    running_.store(true, std::memory_order_release);
    publishTimeSnapshot();
    return true;
}

bool ZOVSynthDevice::stop()
{
    // Held for the walk through inputs_, which adding or removing ports would otherwise change
    // underneath it. The active inputs' buffers are flushed after running_ is cleared.
    std::lock_guard<FRecursiveLock> hold(lock_);
    running_.store(false, std::memory_order_release);
    for (ZOVSynthInput* input : inputs_)
        if (input->isActive())
            input->eventBuffer().flush();
    publishTimeSnapshot();
    return true;
}

bool ZOVSynthDevice::locate(const TTime&)
{
    publishTimeSnapshot();
    return true;
}

void ZOVSynthDevice::setLocators(const TTime&, const TTime&) { publishTimeSnapshot(); }

// ---------------------------------------------------------------- registration

namespace {

// Reports success even when startup found a device already there and returned false.
bool startupHook()
{
    ZOVSynthDevice::startup();
    return true;
}

// The program's device goes with it: its inputs hold the effects of the program's projects.
bool shutdownHook()
{
    ZOVSynthDevice::shutdown();
    return true;
}

} // namespace

void registerZovSynthDeviceClasses()
{
    // One made by class name never becomes the process-wide device.
    registerClass<ZOVSynthDevice>(PDevice::classRecord(), &createDefaultInstance<ZOVSynthDevice>);
    registerClass<ZOVSynthInput>(PMultiInput::classRecord(), &createDefaultInstance<ZOVSynthInput>);
    registerClass<ZOVSynthOutput>(PMidiOutput::classRecord(), &createDefaultInstance<ZOVSynthOutput>);
    // As function statics these two are constructed once, however often the registration is
    // called.
    static FInitializer startup(&startupHook, "ZOVSynthDevice", "ZOVMixerDevice", FHookScope::kProgram);
    static FTerminator shutdown(&shutdownHook, "ZOVSynthDevice", FHookScope::kProgram);
}

} // namespace lumetra
