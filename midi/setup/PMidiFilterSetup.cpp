/*
 * Answers whether a MIDI status byte, channel or controller number is filtered, and stores those
 * choices. Both setups turn the status byte into a kind number, which is the bit position in their
 * state word; a set bit means filtered. The record and thru filter packs two such groups into one
 * word and adds a channel mask, a controller set and an input transformer that it owns. The
 * archive form is positional, so write and read must keep the same order, while attributes are
 * found by name and may be absent.
 */
#include "midi/setup/PMidiFilterSetup.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/setup/InputTransformer.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

int32_t midiEventKind(uint8_t status)
{
    switch (status >> 4) {
    case 0x8:
    case 0x9:
        return kMidiKindNote;
    case 0xA:
        return kMidiKindPolyPressure;
    case 0xB:
        return kMidiKindController;
    case 0xC:
        return kMidiKindProgramChange;
    case 0xD:
        return kMidiKindAftertouch;
    case 0xE:
        return kMidiKindPitchbend;
    case 0xF:
        return kMidiKindSysex;
    default:
        return -1;
    }
}

namespace {

// The kind is checked before the shift because a data byte gives -1: with the thru shift of 7 it
// would otherwise land on bit 6, the Sysex bit of the record group. For example, status 0x95 is
// kind 0, so recording tests bit 0 and thru tests bit 7.
bool kindBit(int32_t states, uint8_t status, int32_t shift)
{
    const int32_t kind = midiEventKind(status);
    return kind >= 0 && (states & (1 << (kind + shift))) != 0;
}

} // namespace

// --- PMidiFilterSetup ----------------------------------------------------------------

PMidiFilterSetup::PMidiFilterSetup() : controllers_(kControllerCount), transformer_(new InputTransformer)
{
    controllers_.set(kDefaultController);
}

// The destructor deletes the transformer, so a copy needs its own; sharing the pointer would
// delete it twice.
PMidiFilterSetup::PMidiFilterSetup(const PMidiFilterSetup& other)
    : CmObject(other), filterStates_(other.filterStates_), channelStates_(other.channelStates_),
      controllers_(other.controllers_), transformer_(new InputTransformer(*other.transformer_))
{
}

PMidiFilterSetup& PMidiFilterSetup::operator=(const PMidiFilterSetup& other)
{
    // The transformer's contents are assigned and its pointer stays, so a pointer obtained from
    // getInputTransformer remains valid after an assignment.
    if (this != &other) {
        filterStates_ = other.filterStates_;
        channelStates_ = other.channelStates_;
        controllers_ = other.controllers_;
        *transformer_ = *other.transformer_;
    }
    return *this;
}

PMidiFilterSetup::~PMidiFilterSetup() { delete transformer_; }

bool PMidiFilterSetup::isRecordFiltered(uint8_t status) const { return kindBit(filterStates_, status, 0); }
bool PMidiFilterSetup::isThruFiltered(uint8_t status) const { return kindBit(filterStates_, status, kThruShift); }

bool PMidiFilterSetup::isChannelFiltered(int32_t channel) const
{
    // Channels count from 0. The range test comes before the shift, and a number outside 0..15
    // counts as not filtered.
    return channel >= 0 && channel < 16 && (channelStates_ & (1 << channel)) != 0;
}

void PMidiFilterSetup::setChannelFiltered(int32_t channel, bool on)
{
    if (channel < 0 || channel >= 16)
        return;
    // Changes one bit and keeps the others: channel 9 switched on adds 0x200.
    channelStates_ = on ? (channelStates_ | (1 << channel)) : (channelStates_ & ~(1 << channel));
}

bool PMidiFilterSetup::isControllerFiltered(int32_t controller) const { return controllers_.test(controller); }

bool PMidiFilterSetup::operator==(const PMidiFilterSetup& other) const
{
    // The input transformer takes no part, so filters that differ only there compare equal.
    return filterStates_ == other.filterStates_ && channelStates_ == other.channelStates_ &&
           controllers_ == other.controllers_;
}

bool PMidiFilterSetup::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // The chain stops at the first failure, and what was written before it stays in the stream.
    return s->writeInt32(filterStates_) && s->writeInt32(channelStates_) && controllers_.write(archive) &&
           transformer_->write(archive);
}

bool PMidiFilterSetup::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // The four parts are read into locals, and the members change only after the last one has
    // succeeded. A failure in the transformer, for instance, must not leave new masks beside old
    // controllers.
    int32_t filterStates = 0, channelStates = 0;
    CmBitSet controllers;
    InputTransformer transformer;
    if (!s->readInt32(filterStates) || !s->readInt32(channelStates) || !controllers.read(archive) ||
        !transformer.read(archive))
        return false;
    filterStates_ = filterStates;
    channelStates_ = channelStates;
    controllers_ = controllers;
    *transformer_ = transformer;
    return true;
}

bool PMidiFilterSetup::saveAttributes(FAttributes& attributes)
{
    // The input transformer is not among the attributes; it is stored only by write.
    return attributes.setInt("filterStates", filterStates_) && attributes.setInt("channelStates", channelStates_) &&
           attributes.storeMember("Controllers", &controllers_);
}

bool PMidiFilterSetup::loadAttributes(FAttributes& attributes)
{
    int32_t value = 0;
    if (attributes.getInt32("filterStates", value))
        filterStates_ = value;
    if (attributes.getInt32("channelStates", value))
        channelStates_ = value;
    if (FAttributes* tree = attributes.getAttributes("Controllers")) {
        // A damaged sub-tree keeps the controllers that were set.
        CmBitSet controllers(controllers_);
        if (controllers.loadAttributes(*tree))
            controllers_ = controllers;
    }
    // An absent or damaged entry is no failure here, so the result is true in each case.
    return true;
}

// --- PMidiChaseFilterSetup -----------------------------------------------------------

bool PMidiChaseFilterSetup::isFiltered(uint8_t status) const { return kindBit(chaseStates_, status, 0); }

bool PMidiChaseFilterSetup::write(FArchive& archive) { return archive.getStream()->writeInt32(chaseStates_); }

bool PMidiChaseFilterSetup::read(FArchive& archive)
{
    // The local keeps the old mask in place when the stream fails.
    int32_t states = 0;
    if (!archive.getStream()->readInt32(states))
        return false;
    chaseStates_ = states;
    return true;
}

bool PMidiChaseFilterSetup::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("chaseStates", chaseStates_);
}

bool PMidiChaseFilterSetup::loadAttributes(FAttributes& attributes)
{
    int32_t value = 0;
    if (attributes.getInt32("chaseStates", value))
        chaseStates_ = value;
    return true;
}

void registerMidiFilterClasses()
{
    registerClass<InputTransformer>(CmObject::classRecord(), &createDefaultInstance<InputTransformer>);
    registerClass<PMidiFilterSetup>(CmObject::classRecord(), &createDefaultInstance<PMidiFilterSetup>);
    registerClass<PMidiChaseFilterSetup>(CmObject::classRecord(), &createDefaultInstance<PMidiChaseFilterSetup>);
}

} // namespace lumetra
