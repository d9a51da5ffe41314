/*
 * Keeps three bit sets per channel (armed, stereo, monitoring) in step with the engine and with
 * the driver inputs that the host bus model assigns. Arming a channel first disarms the armed
 * channels whose input would clash with its own, then tells the engine, and the bits follow. When
 * assignments or active inputs change, refresh drops armed channels that have lost their input and
 * takes clashing channels out of a running recording. The single instance is created on first use.
 */
#include "zovhost/busses/AChannelActivation.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/RecordChannelSet.h"
#include "zovhost/busses/AHostBusses.h"

namespace lumetra {

namespace {

constexpr uint8_t kInterfaceId[16] = {0x50, 0x25, 0x43, 0x78, 0x81, 0x86, 0x45, 0xC0,
                                      0x8A, 0xA2, 0x7D, 0x9C, 0x37, 0xF4, 0xAB, 0xFB};

AChannelActivation* gActivation = nullptr;

// Dereferences the engine pointer unchecked, so an engine must be installed before anything here
// is armed, disarmed or monitored.
AEngineInterface& engine() { return *AEngineInterface::instance(); }

} // namespace

AChannelActivation::AChannelActivation() {
    armed_.setCount(kChannels);
    stereo_.setCount(kChannels);
    monitoring_.setCount(kChannels);
}

AChannelActivation& AChannelActivation::instance() {
    if (gActivation == nullptr)
        gActivation = new AChannelActivation;
    return *gActivation;
}

// References obtained from instance() earlier are dead after this; the next call to instance()
// builds an object with empty sets.
void AChannelActivation::resetInstance() {
    delete gActivation;
    gActivation = nullptr;
}

const uint8_t* AChannelActivation::interfaceId() { return kInterfaceId; }

int32_t AChannelActivation::inputOf(int32_t channel) {
    AHostBusses* busses = AHostBusses::get();
    // Two lookups: the channel maps to an ordinal among the active inputs, and the ordinal gives
    // the driver input. Clashes are judged on driver inputs, not on ordinals.
    return busses != nullptr ? busses->getActiveInput(busses->getChannelMapping(channel)) : -1;
}

bool AChannelActivation::isInputActive(int32_t input) {
    AHostBusses* busses = AHostBusses::get();
    return busses != nullptr && busses->isInputActive(input);
}

int32_t AChannelActivation::channelCount() {
    AHostBusses* busses = AHostBusses::get();
    return busses != nullptr ? busses->getChannelCount() : 0;
}

void AChannelActivation::disarm(int32_t channel) {
    engine().engineSetChannelRecordArmed(0, channel);
    armed_.clear(channel);
    if (channel < kChannels) {
        monitoring_.clear(channel);
        engine().engineSetChannelMonitor(channel, false);
    }
}

void AChannelActivation::setMonitor(int32_t channel, bool on) {
    if (channel < 0 || channel >= kChannels)
        return;
    monitoring_.assign(channel, on);
    engine().engineSetChannelMonitor(channel, on);
}

bool AChannelActivation::isMonitoring(int32_t channel) const {
    return channel >= 0 && channel < kChannels && monitoring_.test(channel);
}

// With `force` the engine is told even when the bit already has the wanted value. False means a
// channel out of range or a refusal by the engine for `c` itself; the engine's answer for a stereo
// partner is not looked at.
bool AChannelActivation::setArmed(int32_t c, bool on, bool force) {
    if (c < 0 || c >= kChannels)
        return false;
    const int32_t channels = channelCount();
    if (on) {
        const int32_t i = inputOf(c);
        for (int32_t d = 0; d < channels; ++d) {
            if (d == c || !armed_.test(d))
                continue;
            const int32_t input = inputOf(d);
            // Two armed channels never share an input; a stereo channel also takes the
            // input after its own.
            bool keeps = isInputActive(input) && input != i;
            // Checks the neighbouring input in both directions. If d is stereo on input 2 it also
            // uses 3, so c on 3 clashes. If c is stereo on 2, a mono d on 3 clashes. Two mono
            // channels on 2 and 3 both stay armed.
            if (keeps)
                keeps = stereo_.test(d) ? input + 1 != i : (!stereo_.test(c) || input != i + 1);
            if (keeps)
                continue;
            disarm(d);
            // Flipping the lowest bit gives the partner in the pair: 4 and 5 lead to each other.
            if (stereo_.test(d))
                disarm(d ^ 1);
        }
        // Arming on an inactive input turns into a disarm. The call can therefore return true with
        // the channel unarmed, so isArmed tells the real outcome.
        if (!isInputActive(i))
            on = false;
    }
    if (on == armed_.test(c) && !force)
        return true;
    if (!engine().engineSetChannelRecordArmed(on ? 1 : 0, c))
        return false;
    armed_.assign(c, on);
    if (stereo_.test(c)) {
        armed_.assign(c ^ 1, on);
        engine().engineSetChannelRecordArmed(on ? 1 : 0, c ^ 1);
    }
    return true;
}

bool AChannelActivation::inputChanged(int32_t c, int32_t ordinal) {
    AHostBusses* busses = AHostBusses::get();
    // The ordinal is checked against the active inputs because it indexes them below. During a
    // recording nothing is changed at all.
    if (RecordChannelSet::instance().isRecording() || ordinal < 0 || busses == nullptr ||
        ordinal >= busses->getActiveInputCount() || c < 0 || c >= kChannels)
        return false;
    bool failed = false;
    if (armed_.test(c)) {
        const int32_t i = busses->getActiveInput(ordinal);
        const int32_t channels = channelCount();
        for (int32_t d = 0; d < channels; ++d) {
            if (d == c || !armed_.test(d))
                continue;
            const int32_t input = inputOf(d);
            if (isInputActive(input) && input != i)
                continue;
            // Here the engine's refusal counts: the channel keeps its armed bit and the call ends
            // up returning false, but the remaining channels and the refresh are still handled.
            if (!engine().engineSetChannelRecordArmed(0, d)) {
                failed = true;
                continue;
            }
            armed_.clear(d);
            monitoring_.clear(d);
            engine().engineSetChannelMonitor(d, false);
        }
    }
    // Sends the unchanged monitoring bit again, now that the channel has another input.
    engine().engineSetChannelMonitor(c, monitoring_.test(c));
    refresh();
    return !failed;
}

bool AChannelActivation::setStereo(int32_t c, bool on) {
    AHostBusses* busses = AHostBusses::get();
    if (c < 0 || c >= channelCount() || busses == nullptr)
        return false;
    if (stereo_.test(c) == on)
        return true;
    stereo_.assign(c, on);
    if (on) {
        const bool wasArmed = armed_.test(c);
        const int32_t p = c & ~1;
        const int32_t n = busses->getChannelMapping(p);
        if (p + 1 < kChannels && n >= 0 && busses->getChannelMapping(p + 1) == n) {
            // The pair's second channel takes the input after the first one's.
            const bool moved = (n & 1) == 0 ? busses->setChannelInput(p + 1, n + 1) : busses->setChannelInput(p, n + 1);
            if (!moved)
                return false;
        }
        setArmed(p, wasArmed, false);
        setArmed(p + 1, wasArmed, false);
    }
    refresh();
    return true;
}

// Works on a copy of the recording set and stops channels in one call at the end. An unchanged set
// causes no call to stopRecording.
void AChannelActivation::refresh() {
    RecordChannelSet& record = RecordChannelSet::instance();
    ChannelMask working(record.recording());
    const ChannelMask before(working);
    const int32_t channels = channelCount();
    for (int32_t c = 0; c < channels; ++c) {
        const int32_t input = inputOf(c);
        if (armed_.test(c) && !isInputActive(input))
            disarm(c);
        if (!working.test(c))
            continue;
        if (isInputActive(input)) {
            // The lowest channel keeps a shared input: if 2 and 5 both record input 0, the pass at
            // 2 clears 5, and 5 is then skipped by the test above.
            for (int32_t d = 0; d < channels; ++d)
                if (d != c && inputOf(d) == input)
                    working.clear(d);
        } else {
            working.clear(c);
        }
    }
    if (working == before)
        return;
    // Only channels leave the set: they stop recording.
    ChannelMask stopped(before);
    // Leaves what was recording before and no longer is: from 2 and 5 before and 2 kept, 5 remains
    // to be stopped.
    for (int32_t c = 0; c < channels; ++c)
        if (working.test(c))
            stopped.clear(c);
    record.stopRecording(stopped);
}

void AChannelActivation::disarmAllInEngine() {
    const int32_t channels = channelCount();
    for (int32_t c = 0; c < channels; ++c)
        engine().engineSetChannelRecordArmed(0, c);
}

void AChannelActivation::reapplyArming() {
    const int32_t channels = channelCount();
    // Forced, because after disarmAllInEngine the bits still say armed and an unforced call would
    // return before reaching the engine.
    for (int32_t c = 0; c < channels; ++c)
        setArmed(c, armed_.test(c), true);
}

} // namespace lumetra
