/*
 * Answers each note-on with a series of new notes, shifted in pitch, velocity and time, while the
 * event itself goes on through the slot. processEvent sorts notes into a live and a held queue,
 * processRange empties one of them, and echo makes the repeats. onTimer serves the live queue; the
 * held one is read when processRange gets flag 0. The echo reads its settings from played_, an
 * atomic copy of the controls' values, so a new setting counts only once refreshPlayed or
 * setParameterFromEvent has stored it there.
 */
#include "midi/effects/builtin/MidiEcho.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/builtin/PEffectBlocks.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// getParameterTag looks a value up by skinName; nameOf answers with parameterName and the slot's
// suffix.
struct Named {
    const char* skinName;
    const char* parameterName;
};
// Row i describes values_[i], so the rows, kDefaults and values_ must keep one order.
constexpr Named kNames[PEchoGenerator::kValueCount] = {
    {"velocityDecay", "Velocity Decay"}, {"pitchDecay", "Pitch Decay"}, {"repeatRate", "Repeat Rate"},
    {"quantize", "Start Quantize"},      {"length", "Length"},          {"echo", "Echo Quantize"},
    {"echoDecay", "Echo Decay"},         {"lengthDecay", "Length Decay"}, {"channel", "Midi Channel"},
};

constexpr int32_t kDefaults[PEchoGenerator::kValueCount] = {-4, -1, 5, 1, 120, 120, 100, 100, 0};

void narrow(PTicksValue& value, int32_t min, int32_t max)
{
    value.setMin(0);
    value.setMax(PTicksValue::kMaxTicks);
    value.setWheelSteps(true);
    value.setMin(min);
    value.setMax(max);
}

} // namespace

PEchoGenerator::PEchoGenerator()
    : PMidiEffect(kComponent, nullptr, 0, true, false),
      values_{&velocityDecay_, &pitchDecay_, &repeatRate_, &quantize_, &length_,
              &echo_,          &echoDecay_,  &lengthDecay_, &channel_}
{
    narrow(quantize_, 1, 240);
    narrow(length_, 0, 1920);
    narrow(echo_, 12, 960);
    echoDecay_.setWheelSteps(true);
    // The tag is the index plus kFirstId; indexOf undoes this, and parameterChanged relies on it
    // to recognise its values.
    for (int32_t i = 0; i < kValueCount; ++i) {
        values_[size_t(i)]->setTag(kFirstId + i);
        values_[size_t(i)]->setValue(kDefaults[i]);
    }
    for (int32_t i = 0; i < kAutomated; ++i)
        addParameter(kFirstId + i);
    refreshPlayed();
}

PEchoGenerator::~PEchoGenerator()
{
    // Off the transport's thread before the members it reads go.
    deactivate();
    closeBuiltinEditors(*this);
}

// Copies the settings and the grid origin only; the copy starts without a host and with none of
// the queued notes.
CmObject* PEchoGenerator::clone() const
{
    auto* copy = new PEchoGenerator;
    copy->setName(getName().text());
    copy->quantizeOrigin_ = quantizeOrigin_;
    for (int32_t i = 0; i < kValueCount; ++i)
        copy->value(i).setValue(value(i).getValue());
    copy->refreshPlayed();
    return copy;
}

// Each store is relaxed and stands alone, so a note echoed during the loop may see some new
// settings and some old ones.
void PEchoGenerator::refreshPlayed()
{
    for (int32_t i = 0; i < kValueCount; ++i)
        played_[size_t(i)].store(values_[size_t(i)]->getValue(), std::memory_order_relaxed);
}

void PEchoGenerator::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    setPlayInStop(true);
    setTimerInterval(kLookahead);
    if (host)
        activatePorts();
}

bool PEchoGenerator::ignoresEvent(PEvent* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    return !midi || midi->getStatus() != 0x90;
}

// A parameter event goes to the base class and is never echoed. Bypass stops the echo alone: the
// event is still passed on.
bool PEchoGenerator::processEvent(PEvent* event)
{
    if (!event)
        return false;
    if (dynamic_cast<PParamEvent*>(event))
        return PMidiEffect::processEvent(event);
    const bool channelMessage = !event->hasFlag(kNoChannelMessageFlag);
    if (!isBypassed() && !ignoresEvent(event) && channelMessage) {
        if (event->hasFlag(PMidiEvent::kLiveInputFlag))
            takeInput(event);
        else
            holdInput(event);
    }
    return passOnThroughSlot(event, true);
}

// Returns the number of notes echoed, not of repeats made. Each event taken from the queue is
// released here, echoed or not.
int32_t PEchoGenerator::processRange(double fromTicks, double toTicks, int32_t flag)
{
    const bool live = flag != 0;
    PEventQueue& queue = live ? getInputQueue() : getHeldInput();
    int32_t made = 0;
    while (PEvent* event = nextInputEvent(fromTicks, toTicks, queue)) {
        if (auto* note = dynamic_cast<PMidiEvent*>(event); note && !ignoresEvent(note)) {
            echo(*note, live);
            ++made;
        }
        event->release();
    }
    return made;
}

void PEchoGenerator::echo(PMidiEvent& note, bool live)
{
    const int32_t repeats = playedValue(kRepeatRate);
    const int32_t quantize = std::max(1, playedValue(kQuantize));
    const double echoTicks = playedValue(kEcho);
    const int32_t sendChannel = isSend() && getHost() ? getHost()->getSendChannel(getIndex()) : -1;
    const double start = note.getTime();
    double decay = 1.0;
    for (int32_t k = 1; k <= repeats; ++k) {
        double length = playedValue(kLength);
        // A key played while the transport stands is echoed from its own moment: a whole
        // tick would put the first repeat up to a tick before the key.
        double at = start;
        // With a quantize of 120 and the origin at 0, a start at 130 has remainder 10 and moves to
        // 240; a start at exactly 120 has remainder 0 and also moves to 240. The 0.001 keeps a
        // start that rounding left just below a whole tick from falling to the tick before.
        if (!isStopped() || !live) {
            // On the grid from the origin; a start on the grid moves a whole grid later.
            at = std::floor(start + 0.001);
            const auto n = int64_t(at);
            const auto origin = int64_t(quantizeOrigin_);
            at = at + quantize - double((n - origin) % quantize);
        }
        // The shift grows with k: with a pitch decay of -1, key 60 repeats as 59, 58, 57. A repeat
        // outside 1..127 is skipped, not clamped.
        const int32_t pitch = note.getData1() + k * playedValue(kPitchDecay);
        if (pitch <= 0 || pitch >= 128)
            continue;
        PMidiEvent* repeat = makeMidiEvent(note.getRawStatus(), uint8_t(pitch), 0);
        if (!repeat)
            continue;
        // A copy of the note: its note-off velocity and note extra too.
        PEventStore::copyPlain(*repeat, note);
        // Must follow copyPlain, which brings over the played note's data and so its original
        // pitch.
        repeat->setData1(uint8_t(pitch));
        // The first repeat lands on the start itself, as k - 1 is 0. With an echo of 120 and an
        // echo decay of 90, the second comes 0.9 * 1 * 120 = 108 ticks later and the third 0.81 *
        // 2 * 120 = 194.4 ticks after the start.
        repeat->setTime(at + decay * double(k - 1) * echoTicks);
        repeat->setEnd(repeat->getTime() + note.getLength());
        length = length * playedValue(kLengthDecay) / 100.0;
        // Kept at 1 or more because a note-on with velocity 0 means note-off in MIDI. Velocity 10
        // with a decay of -4 gives 6, 2, 1, 1.
        repeat->setData2(uint8_t(std::clamp(note.getData2() + k * playedValue(kVelocityDecay), 1, 127)));
        decay = decay * playedValue(kEchoDecay) / 100.0;
        // A length of 0 leaves the repeat the played note's own length, set above; a live note
        // gets the quantize step instead.
        if (length == 0.0 && note.hasFlag(PMidiEvent::kLiveInputFlag))
            length = quantize;
        if (length != 0.0)
            repeat->setEnd(repeat->getTime() + length);
        if (!repeat->hasFlag(PMidiEvent::kLiveInputFlag))
            repeat->setFlag(PEvent::kTransportTimeFlag, true);
        if (sendChannel >= 0)
            repeat->setChannel(uint8_t(sendChannel));
        emitInput(repeat);
        repeat->release();
    }
}

// Each range starts at 0, so a live note that an earlier call missed is still taken. Output is
// sent one lookahead further than input is read.
void PEchoGenerator::onTimer(int32_t)
{
    if (isBypassed())
        return;
    const double ahead = getLookahead();
    if (isStopped()) {
        // The lookahead is in ticks, but the clock used in stop runs in seconds: at tempo 120 a
        // quarter lasts half a second.
        const double aheadSeconds = ahead * 60.0 / getTempo() / kTicksPerQuarter;
        const double until = getClock().getClockTime() + aheadSeconds;
        processRange(0.0, secondsToTicks(until), 1);
        sendDueOutput(until + aheadSeconds);
    } else {
        const double until = getClock().getPositionTicks() + ahead;
        processRange(0.0, until, 1);
        sendDueOutput(ticksToOutputSeconds(until + ahead));
    }
}

void PEchoGenerator::onLocated(const TBarPosition& signature) { quantizeOrigin_ = signature.barStart; }

// Drops pending output by the cycle's right edge in seconds, along with held notes, then counts
// the start grid from the left edge, where the next pass begins.
void PEchoGenerator::onCycleJump(double leftTicks, double lengthTicks, const TBarPosition&)
{
    const double end = getClock().ticksToSeconds(leftTicks + lengthTicks) + getCycleOffset();
    dropPending(false, end);
    dropHeld(0);
    quantizeOrigin_ = leftTicks;
}

bool PEchoGenerator::onStopped()
{
    dropHeld(kMaximumWraps);
    return true;
}

// The channel exists only for a send. For an insert it gives -1, so it can't be queried, named or
// automated there.
int32_t PEchoGenerator::indexOf(int32_t localId) const
{
    const int32_t index = localId - kFirstId;
    if (index < 0 || index >= kValueCount || (index == kChannel && !isSend()))
        return -1;
    return index;
}

UValue* PEchoGenerator::queryParameterKind5(int32_t tag)
{
    const int32_t index = indexOf(localIdForTag(tag));
    if (index < 0)
        return nullptr;
    UValue* answer = values_[size_t(index)];
    answer->setOwner(this, kFirstId + index);
    return answer;
}

// The channel's name on an insert is found here and answers null; it does not fall through to the
// base class.
UValue* PEchoGenerator::getParameterTag(const char* name)
{
    if (name)
        for (int32_t i = 0; i < kValueCount; ++i)
            if (std::strcmp(name, kNames[i].skinName) == 0)
                return queryParameterKind5(kFirstId + i);
    return PMidiEffect::getParameterTag(name);
}

bool PEchoGenerator::nameOf(int32_t tag, CmStr& text) const
{
    const int32_t index = indexOf(localIdForTag(tag));
    if (index < 0)
        return false;
    text = kNames[index].parameterName;
    appendSlotSuffix(text);
    return true;
}

bool PEchoGenerator::parameterChanged(UValue* value, double)
{
    if (value && indexOf(value->getTag()) >= 0)
        refreshPlayed();
    return true;
}

// An event that matches no automated parameter goes to the base class. The automated value lasts
// until the next refreshPlayed, which overwrites every played value with the shown one.
bool PEchoGenerator::setParameterFromEvent(const PParamEvent& event)
{
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0)
        return PMidiEffect::applyParamEvent(event);
    const int32_t index = indexOf(getParameterIds()[size_t(position)]);
    if (index < 0)
        return false;
    // The playing copy only: the shown value belongs to the main thread.
    const UIntValue& shown = value(index);
    played_[size_t(index)].store(mapNormalized(event.getValue(), shown.getMin(), shown.getMax()),
                                 std::memory_order_relaxed);
    return true;
}

UView* PEchoGenerator::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiEchoEffectView", "MidiEchoEffectInspectorView", mode, title);
}

UView* PEchoGenerator::createCustomView(UIElement* element, UIDescription*) { return preset_.makeView(element); }

// Stops writing at the first failure. The values follow kStoredOrder, which readBlock shares, so
// changing that order changes the stored format.
bool PEchoGenerator::writeBlock(FByteStream& stream) const
{
    bool ok = effectblocks::writeHead(stream, kTag, kVersion);
    for (int32_t index : kStoredOrder)
        ok = ok && stream.writeInt32(value(index).getValue());
    return ok;
}

bool PEchoGenerator::readBlock(FByteStream& stream, FArchive* archive)
{
    // The caller's byte order is put back at the end, whatever reading the head did to it. A
    // refused head leaves the settings alone, and the answer is still true.
    const int16_t order = stream.byteOrder;
    if (effectblocks::readHead(stream, archive, kTag, kVersion, true)) {
        // A short block reads as zeros, within each value's range.
        for (int32_t index : kStoredOrder)
            value(index).setValue(effectblocks::readValue(stream));
        refreshPlayed();
    }
    stream.byteOrder = order;
    return true;
}

bool PEchoGenerator::write(FArchive& archive) { return effectblocks::write(*this, archive); }

bool PEchoGenerator::read(FArchive& archive) { return effectblocks::read(*this, archive); }

FMemoryStream* PEchoGenerator::createPresetData() const { return effectblocks::makePreset(*this); }

bool PEchoGenerator::applyPresetData(CmObject* object) { return effectblocks::applyPreset(*this, object); }

void registerMidiEchoClass() { registerBuiltinClass<PEchoGenerator>(PMidiEffect::classRecord()); }

} // namespace lumetra
