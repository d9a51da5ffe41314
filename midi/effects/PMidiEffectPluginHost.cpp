/*
 * Answers a MIDI module's calls by turning its opaque handles back into events and its
 * whole-number ticks into the wrapper's doubles. What happens to a sent event or a recorded
 * parameter change depends on isInStep: within a step events go straight to the wrapper and
 * changes wait in a ring, outside a step it is the other way round. The rings empty only through
 * drainEditorEvents and drainModuleChanges, so the wrapper has to keep calling both. References
 * follow one rule: sendEvent and sendToPlugPort use up the module's reference, sendEventNow leaves
 * it. The tempo, signature and position answers are read from the wrapper's clock at the moment of
 * the call.
 */
#include "midi/effects/PMidiEffectPluginHost.h"

#include "devices/core/PMidiEvent.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UPlugInterfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// Compares the 16 bytes of two interface ids; a null iid matches nothing.
bool same(const uint8_t* iid, const uint8_t* own) { return iid && std::memcmp(iid, own, 16) == 0; }

// Clamps first, because converting a double outside the int32 range is undefined, then drops the
// fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
int32_t cut(double value) { return int32_t(std::clamp(value, -2147483648.0, 2147483647.0)); }

constexpr int32_t kDone = kCmResultOk;
// The answer to a null handle in the calls that change, send or release an event; the getters
// answer a neutral value instead.
constexpr int32_t kNoEvent = kCmResultInvalidArgument;

} // namespace

PMidiEffectPluginHost::PMidiEffectPluginHost(PMidiEffectPlugin* wrapper) : wrapper_(wrapper) {}

PMidiEffectPluginHost::~PMidiEffectPluginHost()
{
    // Each event still waiting in a ring carries a reference that no later step will give back.
    // The parameter changes are plain numbers and need no such care.
    PMidiEvent* event = nullptr;
    while (editorScheduled_.pop(event))
        event->release();
    while (editorNow_.pop(event))
        event->release();
}

int32_t PMidiEffectPluginHost::queryInterface(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    void* face = nullptr;
    // The unknown interface is answered with the MIDI host face, the same pointer getMidiHost
    // hands out, so a module comparing identities sees one object whichever face it asks.
    if (same(iid, CmUnknownInterface::iidBytes) || same(iid, PMidiHostInterface::iidBytes) ||
        same(iid, PMidiHostInterface::iidBytes2))
        face = static_cast<PMidiHostInterface*>(this);
    else if (same(iid, PMidiTempoInterface::iidBytes))
        face = static_cast<PMidiTempoInterface*>(this);
    else if (same(iid, PMidiPositionInterface::iidBytes))
        face = static_cast<PMidiPositionInterface*>(this);
    else
        generic_.findFace(iid, &face);
    *object = face;
    // With no match the caller's pointer has already been set to null. No reference is added on
    // success, since addRef and release here count nothing.
    return face ? kCmResultOk : kCmResultNoInterface;
}

void PMidiEffectPluginHost::drainEditorEvents()
{
    PMidiEvent* event = nullptr;
    // Scheduled events go first, then those to send at once; within each ring they keep the order
    // the editor gave them in.
    while (editorScheduled_.pop(event))
        schedule(event);
    while (editorNow_.pop(event)) {
        sendNow(event);
        // sendNow leaves the reference alone, so the ring's own is dropped here; schedule above
        // already released the one it was given.
        event->release();
    }
}

// ---- Events

PMidiModuleEvent* PMidiEffectPluginHost::createEvent(int32_t status, int32_t data1, int32_t data2, int32_t length)
{
    // The masked test refuses the system messages 0xF0 to 0xFF whatever the higher bits hold, such
    // as 0x1F0. The second test refuses larger values such as 0x190, whose low byte alone would
    // pass as a note-on.
    if ((status & 0xFF) >= 0xF0 || status >= 0xF0)
        return nullptr;
    // From the pool's reserve: the module may ask on the MIDI thread.
    PMidiEvent* event = PMidiEvent::fromReserve();
    if (!event)
        return nullptr;
    PEventStore::setRawStatus(*event, uint8_t(status & 0xFF));
    event->setData1(uint8_t(data1 & 0xFF));
    event->setData2(uint8_t(data2 & 0xFF));
    event->setData3(0);
    // A negative time makes isLive answer 1 until setTime gives the event a tick of 0 or later.
    event->setTime(-1.0);
    event->setLength(double(length));
    event->setFlag(PEvent::kTransportTimeFlag, true);
    return toHandle(event);
}

PMidiModuleEvent* PMidiEffectPluginHost::createSysexEvent(const uint8_t* data, int32_t size)
{
    if (!data || size <= 0)
        return nullptr;
    return toHandle(new PSysexEvent(data, size));
}

PMidiModuleEvent* PMidiEffectPluginHost::copyEvent(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return nullptr;
    // Plain events are copied into one from the reserve, as in createEvent; others, such as sysex
    // with its data, are cloned. An empty reserve gives the module a null handle.
    if (PEventStore::isPlainMidi(event)) {
        PMidiEvent* copy = PMidiEvent::fromReserve();
        if (copy)
            PEventStore::copyPlain(*copy, *event);
        return toHandle(copy);
    }
    return toHandle(static_cast<PMidiEvent*>(event->clone()));
}

// Gives back a reference got from createEvent, createSysexEvent or copyEvent. After sendEvent or
// sendToPlugPort the module must not call it for that reference, as those have released it.
int32_t PMidiEffectPluginHost::releaseEvent(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->release();
    return kDone;
}

void PMidiEffectPluginHost::applySendChannel(PMidiEvent* event)
{
    PMidiEffectHost* host = wrapper_->getHost();
    if (!wrapper_->isSend() || !host)
        return;
    // A channel of -1 means the send has none of its own, and the event keeps the one it came
    // with.
    const int32_t channel = host->getSendChannel(wrapper_->getIndex());
    if (channel != -1)
        event->setChannel(uint8_t(channel));
}

// Takes over the caller's reference: once the wrapper has been handed the event, it is released
// here.
void PMidiEffectPluginHost::schedule(PMidiEvent* event)
{
    applySendChannel(event);
    wrapper_->scheduleFromModule(event);
    event->release();
}

// Uses up the module's reference on each path, so the handle is spent after the call. When the
// ring is full the event is counted as lost and released, yet the module still gets kDone.
int32_t PMidiEffectPluginHost::sendEvent(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    if (isInStep()) {
        schedule(event);
    } else if (!editorScheduled_.push(event)) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        event->release();
    }
    return kDone;
}

void PMidiEffectPluginHost::sendNow(PMidiEvent* event)
{
    const bool stopped = wrapper_->isStopped();
    // Start and end are both read in ticks before either is overwritten, so the end is converted
    // from the original value and not from a half-changed event.
    const double start = event->getTime();
    const double end = event->getEnd();
    if (stopped) {
        // The seconds are written into the module's own event, not a copy, so a module that sends
        // the same handle again has to set its ticks first.
        event->setTime(wrapper_->ticksToSeconds(start));
        event->setEnd(wrapper_->ticksToSeconds(end));
    } else {
        event->setTime(wrapper_->ticksToOutputSeconds(start));
        event->setEnd(wrapper_->ticksToOutputSeconds(end));
    }
    // Tells which conversion the times went through: set for output seconds while running, cleared
    // while stopped.
    event->setFlag(PEvent::kTransportTimeFlag, !stopped);
    applySendChannel(event);
    wrapper_->sendFromModule(event);
}

int32_t PMidiEffectPluginHost::sendEventNow(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    if (isInStep()) {
        sendNow(event);
        return kDone;
    }
    // The module keeps its reference; the ring holds one of its own.
    event->retain();
    // A full ring gives back just the reference taken above; the module's own stays valid, and it
    // gets kDone all the same.
    if (!editorNow_.push(event)) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        event->release();
    }
    return kDone;
}

int32_t PMidiEffectPluginHost::setTime(PMidiModuleEvent* handle, int32_t ticks)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    // The length is read before the move and put back after it, so moving an event never stretches
    // or shortens it.
    const double length = event->getLength();
    event->setTime(double(ticks));
    event->setLength(length);
    return kDone;
}

int32_t PMidiEffectPluginHost::getTime(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? cut(event->getTime()) : 0;
}

int32_t PMidiEffectPluginHost::setLength(PMidiModuleEvent* handle, int32_t ticks)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->setLength(double(ticks));
    return kDone;
}

int32_t PMidiEffectPluginHost::getLength(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? cut(event->getLength()) : 0;
}

int32_t PMidiEffectPluginHost::setLive(PMidiModuleEvent* handle, int32_t live)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->setFlag(PMidiEvent::kLiveInputFlag, live != 0);
    return kDone;
}

int32_t PMidiEffectPluginHost::isLive(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    // Either the flag or a negative time makes an event live: a fresh one at -1 answers 1, and
    // after setTime to 480 it answers 0 unless setLive marked it.
    return event && (event->hasFlag(PMidiEvent::kLiveInputFlag) || event->getTime() < 0.0) ? 1 : 0;
}

int32_t PMidiEffectPluginHost::setChannel(PMidiModuleEvent* handle, int32_t channel)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    // Channels count from 0 and only the low four bits are kept, so 16 becomes 0 and 17 becomes 1.
    event->setChannel(uint8_t(channel & 0x0F));
    return kDone;
}

int32_t PMidiEffectPluginHost::getChannel(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? event->getChannel() : -1;
}

int32_t PMidiEffectPluginHost::getStatus(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    // A null handle answers 128, which is 0x80, the note-off status, so a module looking for
    // note-ons passes over it.
    return event ? event->getStatus() : 128;
}

int32_t PMidiEffectPluginHost::setStatus(PMidiModuleEvent* handle, int32_t status)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->setStatus(uint8_t(status & 0xFF));
    return kDone;
}

int32_t PMidiEffectPluginHost::getData1(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? event->getData1() : 0;
}

int32_t PMidiEffectPluginHost::setData1(PMidiModuleEvent* handle, int32_t value)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    // Keeps the low byte only: 300 is stored as 44. The other data setters do the same.
    event->setData1(uint8_t(value & 0xFF));
    return kDone;
}

int32_t PMidiEffectPluginHost::getData2(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? event->getData2() : 0;
}

int32_t PMidiEffectPluginHost::setData2(PMidiModuleEvent* handle, int32_t value)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->setData2(uint8_t(value & 0xFF));
    return kDone;
}

int32_t PMidiEffectPluginHost::getData3(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    return event ? event->getData3() : 0;
}

int32_t PMidiEffectPluginHost::setData3(PMidiModuleEvent* handle, int32_t value)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    event->setData3(uint8_t(value & 0xFF));
    return kDone;
}

int32_t PMidiEffectPluginHost::getNoteOffVelocity(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    // A note-on with velocity 0 is a note-off by MIDI convention and has no release velocity to
    // report.
    if (!event || event->getStatus() != 0x90 || event->getData2() == 0)
        return 0;
    return event->getNoteExtra();
}

int32_t PMidiEffectPluginHost::setNoteOffVelocity(PMidiModuleEvent* handle, int32_t velocity)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    // The event keeps it only for a note-on with velocity and a value of its own.
    if (event->getStatus() == 0x90 && event->getData2() > 0 && velocity != 0)
        event->setNoteExtra(velocity);
    // kDone also when nothing was stored; a velocity of 0 leaves an earlier value in place.
    return kDone;
}

// ---- The wrapper's channel and clock

int32_t PMidiEffectPluginHost::getMidiChannel() { return wrapper_->getMidiChannel(); }

// Answers milliseconds, while setTimerInterval takes ticks. At 120 beats a minute, 15 ticks of 480
// to the quarter last 0.015625 seconds, which is answered as 15.
int32_t PMidiEffectPluginHost::getTimerInterval() { return cut(wrapper_->getTimerIntervalSeconds() * 1000.0); }

int32_t PMidiEffectPluginHost::setTimerInterval(int32_t ticks)
{
    wrapper_->setTimerTicks(double(ticks));
    return kDone;
}

int32_t PMidiEffectPluginHost::getTimeInfo(int32_t tick, PMidiModuleTimeInfo* info)
{
    if (!info)
        return kDone;
    const PMidiEffectClock& clock = wrapper_->getClock();
    *info = {};
    // Tempo and the bar fields below describe the tick asked for; position, stop time and cycle
    // pass are the wrapper's current ones, whatever the tick.
    info->tempo = cut(clock.getTempoAtTicks(double(tick)));
    info->position = cut(wrapper_->getPosition());
    info->stopTicks = cut(wrapper_->secondsToTicks(wrapper_->getStopClock()));
    info->cyclePass = wrapper_->getCyclePass();
    const TBarPosition bar = clock.getBarPosition(double(tick));
    info->barStart = bar.barStart;
    info->bar = bar.bar;
    info->beat = bar.beat;
    info->tickInBeat = bar.tick;
    info->numerator = bar.numerator;
    info->denominator = bar.denominator;
    return kDone;
}

int32_t PMidiEffectPluginHost::setPlayInStop(int32_t on)
{
    wrapper_->setPlayInStop(on != 0);
    return kDone;
}

int32_t PMidiEffectPluginHost::sendToPlugPort(PMidiModuleEvent* handle)
{
    PMidiEvent* event = toEvent(handle);
    if (!event)
        return kNoEvent;
    // The event goes to the port as it is, without the tick conversion or the send channel that
    // sendNow applies. With no shared device it is only released.
    if (PMidiPlugDevice* device = PMidiPlugDevice::getShared(); device && device->getPlugPort())
        device->getPlugPort()->sendEvent(event);
    event->release();
    return kDone;
}

int32_t PMidiEffectPluginHost::getSysexLength(PMidiModuleEvent* handle)
{
    // A null handle and an event of another kind both fail the cast, so the module gets 0 here and
    // null from getSysexData.
    auto* sysex = dynamic_cast<PSysexEvent*>(toEvent(handle));
    return sysex ? sysex->getDataLength() : 0;
}

const uint8_t* PMidiEffectPluginHost::getSysexData(PMidiModuleEvent* handle)
{
    auto* sysex = dynamic_cast<PSysexEvent*>(toEvent(handle));
    return sysex ? sysex->getData() : nullptr;
}

int32_t PMidiEffectPluginHost::recordParameterChange(CmUnknownInterface* object, int32_t tag)
{
    if (!object)
        return kCmResultFalse;
    void* face = nullptr;
    if (object->queryInterface(kPlugValueIID, &face) != kCmResultOk || !face)
        return kCmResultFalse;
    auto* value = static_cast<UPlugValueInterface*>(face);
    const int32_t minimum = value->getMin();
    const int32_t maximum = value->getMax();
    // Maps the value's range onto 0 to 1: with a range of -12 to 12, a value of 6 gives 18 / 24 =
    // 0.75. An empty range would divide by zero, so it gives 0.
    const float normalized =
        maximum == minimum ? 0.0F : float(value->getValue() - minimum) / float(maximum - minimum);
    value->release();
    // Taken now, not when the ring is drained, so a change that waits for the idle pass keeps the
    // moment it was made.
    const double time = TGTransport::instance().getPlayTimeSeconds();
    if (!isInStep()) {
        recordChange(tag, normalized, time);
        return kDone;
    }
    // Only numbers enter the ring: the module's value object was read and released above, so no
    // reference crosses threads.
    if (!changes_.push({tag, normalized, time}))
        lostChanges_.fetch_add(1, std::memory_order_relaxed);
    return kDone;
}

void PMidiEffectPluginHost::recordChange(int32_t tag, float normalized, double time)
{
    // A temporary control stands in for the module's parameter, carrying its tag and the wrapper
    // as owner, the form in which recordModuleChange takes an edit. The reference made here is
    // dropped at the end.
    auto* edit = new UFloatValue(0.0F, 1.0F);
    edit->setWantsEditBrackets(true);
    edit->setFloatValue(normalized);
    edit->setOwner(wrapper_, tag);
    wrapper_->recordModuleChange(edit, time);
    edit->release();
}

void PMidiEffectPluginHost::drainModuleChanges()
{
    ModuleChange change;
    while (changes_.pop(change))
        recordChange(change.tag, change.normalized, change.time);
}

// ---- Tempo and signature

int32_t PMidiEffectPluginHost::secondsToTicks(int32_t seconds)
{
    return cut(wrapper_->getClock().secondsToTicks(double(seconds)));
}

int32_t PMidiEffectPluginHost::ticksToSeconds(int32_t ticks)
{
    // Whole seconds only: at 120 beats a minute, 1440 ticks are 1.5 seconds and answer 1.
    return cut(wrapper_->getClock().ticksToSeconds(double(ticks)));
}

int32_t PMidiEffectPluginHost::tempoEventCount() { return wrapper_->getClock().countTempoEvents(); }

int32_t PMidiEffectPluginHost::getTempoEvent(int32_t index, int32_t* tick, int32_t* tempo)
{
    double ticks = 0.0;
    double bpm = 0.0;
    // An index the clock refuses leaves both outputs untouched; a module may pass null for either
    // one it does not need.
    if (!wrapper_->getClock().getTempoEvent(index, ticks, bpm))
        return kCmResultFalse;
    if (tick)
        *tick = cut(ticks);
    if (tempo)
        *tempo = cut(std::round(bpm * 100.0));
    return kDone;
}

int32_t PMidiEffectPluginHost::tempoEventIndexAt(int32_t tick)
{
    const PMidiEffectClock& clock = wrapper_->getClock();
    int32_t found = -1;
    double ticks = 0.0;
    double bpm = 0.0;
    // Finds the last tempo event at or before the tick, relying on the clock listing them in
    // rising order. With events at 0, 1920 and 3840, tick 1919 gives 0 and tick 1920 gives 1; a
    // tick before the first event gives -1.
    for (int32_t i = 0, n = clock.countTempoEvents(); i < n && clock.getTempoEvent(i, ticks, bpm); ++i) {
        if (ticks > double(tick))
            break;
        found = i;
    }
    return found;
}

int32_t PMidiEffectPluginHost::barBeatTick(int32_t tick, int32_t* bar, int32_t* beat, int32_t* tickInBeat)
{
    const TBarPosition position = wrapper_->getClock().getBarPosition(double(tick));
    if (bar)
        *bar = position.bar;
    if (beat)
        *beat = position.beat;
    if (tickInBeat)
        *tickInBeat = position.tick;
    return kDone;
}

int32_t PMidiEffectPluginHost::ticksForBarBeatTick(int32_t bar, int32_t beat, int32_t tick)
{
    return wrapper_->getClock().barToTicks(bar, beat, tick);
}

int32_t PMidiEffectPluginHost::signatureEventCount() { return wrapper_->getClock().countSignatureEvents(); }

int32_t PMidiEffectPluginHost::getSignatureEvent(int32_t index, int32_t* numerator, int32_t* denominator)
{
    int32_t ticks = 0;
    int16_t top = 0;
    int16_t bottom = 0;
    // The clock also reports the event's tick, but this call has no output for it;
    // signatureEventIndexAt is how a module relates signatures to ticks.
    if (!wrapper_->getClock().getSignatureEvent(index, ticks, top, bottom))
        return kCmResultFalse;
    if (numerator)
        *numerator = top;
    if (denominator)
        *denominator = bottom;
    return kDone;
}

int32_t PMidiEffectPluginHost::signatureEventIndexAt(int32_t tick)
{
    const PMidiEffectClock& clock = wrapper_->getClock();
    int32_t found = -1;
    int32_t ticks = 0;
    int16_t top = 0;
    int16_t bottom = 0;
    for (int32_t i = 0, n = clock.countSignatureEvents(); i < n && clock.getSignatureEvent(i, ticks, top, bottom);
         ++i) {
        // The same rule as tempoEventIndexAt: an event exactly on the tick already counts, and -1
        // means none has begun.
        if (ticks > tick)
            break;
        found = i;
    }
    return found;
}

// ---- Position

int32_t PMidiEffectPluginHost::currentTick()
{
    const PMidiEffectClock& clock = wrapper_->getClock();
    // Converts the clock's own time through the tempo track, unlike the position in getTimeInfo,
    // which is the wrapper's.
    return cut(clock.secondsToTicks(clock.getClockTime()));
}

} // namespace lumetra
