/*
 * Quantizes played notes onto a grid counted from the start of their bar and hands on live input
 * unchanged. processEvent copies a note, quantizeNote converts its seconds to bar-relative ticks
 * with the clock and the player state stored by advance, and quantizePosition does the integer
 * grid arithmetic. Notes read four atomic copies of the settings; edits, loading and automation
 * write those copies, and automation leaves the shown values alone.
 */
#include "midi/effects/ReGroover.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "model/playback/PParamEvent.h"

#include <cmath>

namespace lumetra {

namespace {
// An index here is also the index into kGridTicks, so both tables must keep one order: "16" and
// 120 ticks are both entry 4. The nullptr ends the list.
constexpr const char* kGridTexts[] = {"32T", "32", "32.", "16T", "16", "16.", "8T", "8", "8.", "4T", "4", "4.", "Off",
                                      nullptr};
} // namespace

ReGroover::ReGroover()
    : PMidiEffectBase(kComponent, nullptr, 0, true, false), quantize_(kGridTexts), clock_(&PMidiEffectClock::transport())
{
    // "32T" is listed but cannot be chosen.
    quantize_.setMin(1);
    quantize_.setMax(kGridChoices - 1);
    quantize_.setValue(4);
    swing_.setValue(1);
    strength_.setValue(100);
    delay_.setValue(0);
    channel_.setValue(0);
    parameters_.add(kQuantizeId, "quantize", "Quantize", quantize_);
    parameters_.add(kSwingId, "swing", "Swing", swing_);
    parameters_.add(kStrengthId, "strength", "Strength", strength_);
    parameters_.add(kDelayId, "delay", "Delay in ms", delay_);
    parameters_.add(kChannelId, "channel", nullptr, channel_);
    // Relies on the four ids being consecutive. The channel value is in the table but is not added
    // as a parameter here.
    for (int32_t id = kQuantizeId; id <= kDelayId; ++id)
        addParameter(id);
    refreshCopies();
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

ReGroover::~ReGroover() { closeBuiltinEditors(*this); }

int32_t ReGroover::quantizePosition(int32_t pos, int32_t grid, int32_t strength, int32_t swing)
{
    // Nearest grid line, halves up.
    const int32_t s = pos + grid / 2;
    // With grid 120, position 130 gives s = 190 and q = 190 - 70 = 120. "Off" is a grid of 1,
    // where q equals pos and the steps below add nothing.
    int32_t q = s - s % grid;
    if (strength != 100) {
        // Puts back the part of the move that the strength leaves out: from 130 to 120 at strength
        // 50, d is 10 and q becomes 120 + 10 - 5 = 125.
        const int32_t d = pos - q;
        q += d - (d * strength) / 100;
    }
    // Swing delays the odd grid lines, by a third of the grid at its maximum: grid 120 and swing
    // 100 move 120 to 160. A swing of 1 is no swing.
    if (q % (2 * grid) >= grid && swing > 1)
        q += (grid * swing) / 300;
    return q;
}

bool ReGroover::processEvent(PEvent* event)
{
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Live input is not moved. If no copy can be had, the note goes on as it came.
    if (midi && midi->getStatus() == 0x90 && !midi->hasFlag(PMidiEvent::kLiveInputFlag))
        if (PMidiEvent* moved = copyForChange(*midi)) {
            quantizeNote(*moved);
            return sendOwn(*this, moved);
        }
    return passOn(event);
}

void ReGroover::quantizeNote(PMidiEvent& event)
{
    const PMidiPlayerState state = state_;
    const PMidiEffectClock& clock = *clock_;
    // Taking off the start offset and the passes puts a note on the same ticks in each cycle pass:
    // with offset 10 s, two passes and a 4 s cycle, base is 18 s.
    const double base = state.startOffset + state.passes * state.cycleLength;
    const double left = clock.getLeftLocatorTicks();
    const double right = clock.getRightLocatorTicks();
    double t = clock.secondsToTicks(event.getTime() - base);
    double wrap = 0.0;
    // A note past the right locator is placed by its position one cycle earlier; wrap adds the
    // distance back when the new start is computed. With locators at 0 and 1920, 1950 is quantized
    // as 30.
    if (state.cycleOn && t > right) {
        t -= right - left;
        wrap = right - left;
    }
    // Read before setTime, so that the end still belongs to the old start; adding shift to it
    // below keeps the note's length in seconds.
    const double te = clock.secondsToTicks(event.getEnd() - base);
    const int32_t choice = rtQuantize_.load(std::memory_order_relaxed);
    const int32_t grid = kGridTicks[choice >= 0 && choice < kGridChoices ? choice : kGridChoices - 1];
    const int32_t barStart = clock.getBarPosition(std::trunc(t)).barStart;
    const int32_t pos = int32_t(t - barStart);
    const int32_t q = quantizePosition(pos, grid, rtStrength_.load(std::memory_order_relaxed),
                                       rtSwing_.load(std::memory_order_relaxed));
    const double newStart = clock.ticksToSeconds(double(barStart) + q + wrap) +
                            rtDelay_.load(std::memory_order_relaxed) / 1000.0 + base;
    const double shift = newStart - event.getTime();
    event.setTime(newStart);
    event.setEnd(clock.ticksToSeconds(te) + base + shift);
}

UValue* ReGroover::queryParameterKind5(int32_t tag) { return parameters_.answer(*this, localIdForTag(tag)); }

bool ReGroover::parameterChanged(UValue* value, double)
{
    if (value)
        switch (localIdForTag(value->getTag())) {
        case kQuantizeId: rtQuantize_.store(value->getValue(), std::memory_order_relaxed); break;
        case kSwingId: rtSwing_.store(value->getValue(), std::memory_order_relaxed); break;
        case kStrengthId: rtStrength_.store(value->getValue(), std::memory_order_relaxed); break;
        case kDelayId: rtDelay_.store(value->getValue(), std::memory_order_relaxed); break;
        default: break;
        }
    return true;
}

bool ReGroover::setParameterFromEvent(const PParamEvent& event)
{
    // The tag gives a position in the parameter list, and the list gives the id; an event for no
    // listed parameter goes to the base class.
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0)
        return PMidiEffectBase::applyParamEvent(event);
    const int32_t id = getParameterIds()[size_t(position)];
    const PEffectParameterTable::Entry* entry = parameters_.byId(id);
    if (!entry)
        return false;
    // The shown value stays: automation plays into the copies only.
    const int32_t value = mapNormalized(event.getValue(), entry->value->getMin(), entry->value->getMax());
    switch (id) {
    case kQuantizeId: rtQuantize_.store(value, std::memory_order_relaxed); break;
    case kSwingId: rtSwing_.store(value, std::memory_order_relaxed); break;
    case kStrengthId: rtStrength_.store(value, std::memory_order_relaxed); break;
    case kDelayId: rtDelay_.store(value, std::memory_order_relaxed); break;
    default: break;
    }
    return true;
}

UView* ReGroover::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiQuantizeWindow", "MidiQuantizeView", mode, title);
}

void ReGroover::refreshCopies()
{
    rtQuantize_.store(quantize_.getValue(), std::memory_order_relaxed);
    rtSwing_.store(swing_.getValue(), std::memory_order_relaxed);
    rtStrength_.store(strength_.getValue(), std::memory_order_relaxed);
    rtDelay_.store(delay_.getValue(), std::memory_order_relaxed);
}

bool ReGroover::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PMidiEffectBase::write(archive) || !stream)
        return false;
    // This order is the stored format and not the order of the ids; read takes the words in the
    // same sequence.
    for (UValue* value : {static_cast<UValue*>(&channel_), static_cast<UValue*>(&quantize_),
                          static_cast<UValue*>(&swing_), static_cast<UValue*>(&strength_),
                          static_cast<UValue*>(&delay_)})
        if (!stream->writeInt32(value->getValue()))
            return false;
    for (int32_t i = 0; i < kReservedWords; ++i)
        if (!stream->writeInt32(0))
            return false;
    return true;
}

bool ReGroover::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PMidiEffectBase::read(archive) || !stream)
        return false;
    for (UValue* value : {static_cast<UValue*>(&channel_), static_cast<UValue*>(&quantize_),
                          static_cast<UValue*>(&swing_), static_cast<UValue*>(&strength_),
                          static_cast<UValue*>(&delay_)}) {
        int32_t stored = 0;
        if (!stream->readInt32(stored))
            return false;
        value->setValue(stored);
    }
    for (int32_t i = 0; i < kReservedWords; ++i) {
        int32_t reserved = 0;
        if (!stream->readInt32(reserved))
            return false;
    }
    refreshCopies();
    return true;
}

} // namespace lumetra
