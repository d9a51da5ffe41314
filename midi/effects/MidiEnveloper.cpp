/*
 * Turns each note-on that is not live input into two controller events, one at the note's start
 * and one at its end. The controllers are pooled copies of the note, rewritten and sent before the
 * note itself. The envelope values are only set up, shown and stored through the parameter table.
 */
#include "midi/effects/MidiEnveloper.h"

#include "devices/core/PMidiEvent.h"

namespace lumetra {

MidiEnveloper::MidiEnveloper() : PMidiEffectBase(kComponent, nullptr, 0, true, false), controller_(7)
{
    attack_.setValue(127);
    decay_.setValue(127);
    sustain_.setValue(127);
    release_.setValue(127);
    attackX_.setValue(0);
    decayX_.setValue(25);
    sustainX_.setValue(50);
    releaseX_.setValue(75);
    channel_.setValue(0);
    // Values are stored in the order of these calls, not by id, so new parameters belong at the
    // end to keep existing records readable.
    parameters_.add(kChannelId, "channel", nullptr, channel_);
    parameters_.add(8193, "attack", nullptr, attack_);
    parameters_.add(8194, "decay", nullptr, decay_);
    parameters_.add(8195, "sustain", nullptr, sustain_);
    parameters_.add(8196, "release", nullptr, release_);
    parameters_.add(8197, "attackX", nullptr, attackX_);
    parameters_.add(8198, "decayX", nullptr, decayX_);
    parameters_.add(8199, "sustainX", nullptr, sustainX_);
    parameters_.add(8200, "releaseX", nullptr, releaseX_);
    parameters_.add(kControllerId, "controller", nullptr, controller_);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

MidiEnveloper::~MidiEnveloper() { closeBuiltinEditors(*this); }

// Starts from a copy of the note, then replaces status, data, time and length, so nothing of the
// note's duration remains. An empty reserve just means no controller is sent.
void MidiEnveloper::sendController(const PMidiEvent& note, uint8_t value, double time)
{
    PMidiEvent* controller = makeAddedEvent(note);
    if (!controller)
        return;
    // The raw status is the control change code plus the note's channel: channel 2 gives 0xB2. It
    // is set before sendOwn, which may still put a send's own channel in its place.
    PEventStore::setRawStatus(*controller, uint8_t(0xB0 | note.getChannel()));
    controller->setData1(uint8_t(controller_.getValue() & 0xFF));
    controller->setData2(value);
    controller->setTime(time);
    controller->setLength(0.0);
    sendOwn(*this, controller);
}

bool MidiEnveloper::processEvent(PEvent* event)
{
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Live input goes through before any controller is made, for sends as well as inserts.
    if (midi && midi->hasFlag(PMidiEvent::kLiveInputFlag))
        return passOn(event);
    if (midi && midi->getStatus() == 0x90) {
        // A note with velocity 100 sends 100 at its start and 0 at its end. Both times come from
        // the untouched original, whose length is still intact.
        sendController(*midi, uint8_t(midi->getData2() & 0x7F), midi->getTime());
        sendController(*midi, 0, midi->getEnd());
    }
    if (!isSend())
        passOn(event);
    return true;
}

UView* MidiEnveloper::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "MidiEnveloperWindow", "MidiEnveloperView", mode, title);
}

bool MidiEnveloper::write(FArchive& archive) { return PMidiEffectBase::write(archive) && parameters_.write(archive); }

bool MidiEnveloper::read(FArchive& archive) { return PMidiEffectBase::read(archive) && parameters_.read(archive); }

} // namespace lumetra
