/*
 * Changes the velocity of note-ons with a curve of threshold, ratio and gain, and passes other
 * events on. The ratio is a choice from a list; its divisor is looked up once and kept in an
 * atomic, which processEvent reads for each note. Whatever sets the choice must therefore call
 * refreshFactor, as the constructor, parameterChanged and read do.
 */
#include "midi/effects/MidiCompressor.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"

#include <algorithm>

namespace lumetra {

namespace {
// The position in this list is the index into kRatioFactors, so both must keep the same order:
// "2:1" is index 5, factor 2.0. The null ends the list.
constexpr const char* kRatioTexts[] = {"1:4", "1:2", "2:3", "1:1", "3:2", "2:1", "3:1", "4:1", "6:1", "8:1", nullptr};
} // namespace

MidiCompressor::MidiCompressor() : PMidiEffectBase(kComponent, nullptr, 0, true, false), ratio_(kRatioTexts)
{
    ratio_.setMin(0);
    ratio_.setMax(kRatioChoices - 1);
    ratio_.setValue(3);
    threshold_.setValue(80);
    gain_.setValue(0);
    gain_.setWheelSteps(true);
    channel_.setValue(0);
    // The order of these calls is also the order of the stored values, so moving one changes how
    // saved records are read.
    parameters_.add(kChannelId, "channel", nullptr, channel_);
    parameters_.add(kThresholdId, "threshold", nullptr, threshold_);
    parameters_.add(kRatioId, "ratio", nullptr, ratio_);
    parameters_.add(kGainId, "gain", nullptr, gain_);
    refreshFactor();
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

MidiCompressor::~MidiCompressor() { closeBuiltinEditors(*this); }

// With threshold 80, factor 2 and gain 0, velocity 100 becomes 80 + 20 / 2 = 90, and 95 becomes
// 87, as 87.5 is truncated. Factor 0.25 turns 100 into 160, which is cut to 127.
int32_t MidiCompressor::compress(int32_t velocity, int32_t threshold, double factor, int32_t gain)
{
    int32_t v = velocity;
    if (v > threshold)
        v = int32_t(threshold + (v - threshold) / factor);
    // The lower limit is 1 because a note-on with velocity 0 means note-off in MIDI.
    return std::clamp(v + gain, 1, 127);
}

bool MidiCompressor::processEvent(PEvent* event)
{
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (midi && midi->getStatus() == 0x90 && midi->getData2() != 0) {
        // The incoming event is lent, so the velocity is set on a copy. If the reserve is empty,
        // the note goes on unchanged below.
        if (PMidiEvent* changed = copyForChange(*midi)) {
            changed->setData2(uint8_t(compress(midi->getData2(), threshold_.getValue(),
                                               ratioFactor_.load(std::memory_order_relaxed), gain_.getValue())));
            return sendOwn(*this, changed);
        }
    }
    return passOn(event);
}

bool MidiCompressor::parameterChanged(UValue* value, double)
{
    if (value && value->getTag() == kRatioId)
        refreshFactor();
    return true;
}

void MidiCompressor::refreshFactor()
{
    ratioFactor_.store(kRatioFactors[std::clamp(ratio_.getValue(), 0, kRatioChoices - 1)], std::memory_order_relaxed);
}

UView* MidiCompressor::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiCompressorWindow", "MidiCompressorView", mode, title);
}

bool MidiCompressor::write(FArchive& archive) { return PMidiEffectBase::write(archive) && parameters_.write(archive); }

bool MidiCompressor::read(FArchive& archive)
{
    if (!PMidiEffectBase::read(archive) || !parameters_.read(archive))
        return false;
    // Reading the table does not count as an edit, so parameterChanged cannot be relied on to
    // update the factor.
    refreshFactor();
    return true;
}

} // namespace lumetra
