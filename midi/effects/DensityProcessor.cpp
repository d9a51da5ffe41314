/*
 * Thins or thickens a stream of MIDI notes by a percentage. processEvent() records the pitch of
 * each note-on it handles in a ring, then drops the note at random below 100 or lets thicken()
 * send more notes at remembered pitches before the note itself passes on. The density is held
 * twice, as the shown value and as an atomic copy, and playing reads only the copy. Edits,
 * automation and read() must therefore all store into it.
 */
#include "midi/effects/DensityProcessor.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/text/CmStr.h"
#include "model/playback/PParamEvent.h"

#include <algorithm>
#include <limits>

namespace lumetra {

DensityProcessor::DensityProcessor() : PMidiEffectBase(kComponent, nullptr, 0, true, false)
{
    // Equal to the 100 that rtDensity_ starts with, so the shown value and the playing copy agree
    // before any edit.
    density_.setValue(100);
    density_.setWheelSteps(true);
    channel_.setValue(0);
    parameters_.add(kChannelId, "channel", nullptr, channel_);
    parameters_.add(kDensityId, "density", "Density", density_);
    addParameter(kDensityId);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

DensityProcessor::~DensityProcessor() { closeBuiltinEditors(*this); }

bool DensityProcessor::processEvent(PEvent* event)
{
    // Whatever is not the effect's own ends here, and only automation is reported as true.
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (midi && midi->getStatus() == 0x90) {
        // The count modulo 64 makes a ring: the 65th note overwrites slot 0.
        pitchHistory_[size_t(noteCount_ % kHistory)] = int16_t(midi->getData1());
        // Past 2^31 - 1 the count stays above the history, which is all the draw needs.
        noteCount_ = noteCount_ == std::numeric_limits<int32_t>::max() ? kHistory : noteCount_ + 1;
        // Relaxed order is enough, since no other data is published along with the density.
        const int32_t density = rtDensity_.load(std::memory_order_relaxed);
        // A note-on of velocity 0 ends a note: dropped it would leave that note hanging, and
        // notes added beside it would end others.
        if (midi->getData2() == 0)
            return passOn(event);
        if (density < 100) {
            // At density 30 a draw of 31 drops the note and a draw of 30 keeps it.
            if (random_.draw(100) > density)
                return false;
        } else {
            thicken(*midi, density);
        }
    }
    return passOn(event);
}

void DensityProcessor::thicken(const PMidiEvent& note, int32_t density)
{
    std::array<bool, 256> inUse{};
    inUse[note.getData1()] = true;
    // Slots filled so far, at least one because processEvent() counts the note before calling.
    // With three notes seen, the cap below holds the index to 2, so an unwritten slot is not read.
    const int32_t seen = std::min(noteCount_, kHistory);
    const int32_t span = noteCount_ <= kHistory ? noteCount_ : kHistory - 1;
    // Each full step above 100 is one try: a draw of 230 gives two, at 230 and 130, and a draw of
    // 100 or less none.
    for (int32_t x = random_.draw(density); x > 100; x -= 100) {
        const int32_t index = std::min(random_.draw(span), seen - 1);
        const uint8_t pitch = uint8_t(pitchHistory_[size_t(index)] & 0xFF);
        // A pitch already taken uses up its try without a new draw, so the loop ends even when the
        // history holds a single pitch.
        if (inUse[pitch])
            continue;
        inUse[pitch] = true;
        if (PMidiEvent* added = makeAddedEvent(note)) {
            added->setData1(pitch);
            sendOwn(*this, added);
        }
    }
}

bool DensityProcessor::parameterChanged(UValue* value, double)
{
    if (value && localIdForTag(value->getTag()) == kDensityId)
        rtDensity_.store(value->getValue(), std::memory_order_relaxed);
    return true;
}

bool DensityProcessor::setParameterFromEvent(const PParamEvent& event)
{
    // A negative position means the tag is not among this effect's automated parameters, and the
    // base class gets the event.
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0)
        return PMidiEffectBase::applyParamEvent(event);
    // The copy, not the shown value: views of it belong to the main thread.
    if (getParameterIds()[size_t(position)] == kDensityId)
        rtDensity_.store(mapNormalized(event.getValue(), density_.getMin(), density_.getMax()),
                         std::memory_order_relaxed);
    return true;
}

UView* DensityProcessor::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiDensityWindow", "MidiDensityView", mode, title);
}

bool DensityProcessor::write(FArchive& archive) { return PMidiEffectBase::write(archive) && parameters_.write(archive); }

bool DensityProcessor::read(FArchive& archive)
{
    // Same order as write(), base first. A failure leaves the history and the playing copy as they
    // were.
    if (!PMidiEffectBase::read(archive) || !parameters_.read(archive))
        return false;
    noteCount_ = 0;
    rtDensity_.store(density_.getValue(), std::memory_order_relaxed);
    return true;
}

} // namespace lumetra
