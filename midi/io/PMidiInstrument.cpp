/*
 * Exposes an instrument's banks and presets as a tree of preset banks, one tree per MIDI channel,
 * and turns a chosen preset into MIDI events sent to the instrument's own input. The instrument
 * answers queries by channel, bank and preset number; channel nodes own the trees, and the tree
 * nodes pass their stored numbers back in those queries. Banks are read once, while a channel node
 * is built, whereas preset counts, names and events are asked for on each use. The tree keeps
 * plain pointers to instrument and channel node, so a channel node clears its pointer before it
 * goes.
 */
#include "midi/io/PMidiInstrument.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"

namespace lumetra {

namespace {
UTranslatedString channelText{"MIDI Channel"};

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kBankSelectMsb = 0;
constexpr uint8_t kBankSelectLsb = 32;

bool isChannel(int8_t channel) { return channel >= 0 && channel <= 15; }

void releaseString(PMidiString* events)
{
    if (events)
        events->release();
}
} // namespace

// --- PMidiInstrument ------------------------------------------------------------------------

int32_t PMidiInstrument::countBanks(int8_t) { return 0; }

// False means the bank has no name, and buildChildren then leaves it out of the tree.
bool PMidiInstrument::getBankName(int8_t, int32_t, CmStr&) { return false; }

// The caller releases the string. Null makes selectPreset fail, so an instrument that needs no
// bank change has to answer an empty string instead.
PMidiString* PMidiInstrument::getBankEvents(int8_t, int32_t) { return nullptr; }

int32_t PMidiInstrument::countPresets(int8_t, int32_t) { return 0; }

bool PMidiInstrument::getPresetName(int8_t, int32_t, int32_t, CmStr&) { return false; }

PMidiString* PMidiInstrument::getPresetEvents(int8_t, int32_t, int32_t) { return nullptr; }

// Each channel node asks for its banks as it is constructed, so the instrument's bank data must be
// ready before this call.
void PMidiInstrument::createChannels()
{
    for (int8_t channel = 0; channel < 16; ++channel) {
        auto* node = new PInstrumentChannel(channel, this);
        if (!addChild(node)) // the children take over the reference
            node->release();
    }
}

// Children of other classes are skipped; null when no child carries the channel.
PInstrumentChannel* PMidiInstrument::findChannel(int8_t channel) const
{
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* node = dynamic_cast<PInstrumentChannel*>(getChild(i)); node && node->getChannel() == channel)
            return node;
    return nullptr;
}

// --- PInstrumentChannel ---------------------------------------------------------------------

namespace {
// Channels count from 0 but are shown from 1: channel 0 gets the suffix " 1" and channel 15 " 16".
// A channel outside 0 to 15 gets the bare text.
CmStr channelNodeName(int8_t channel)
{
    CmStr name(channelText.getText());
    if (isChannel(channel)) {
        CmStr number;
        number.format(" %d", channel + 1);
        name += number;
    }
    return name;
}
} // namespace

PInstrumentChannel::PInstrumentChannel(int8_t channel, PMidiInstrument* instrument)
    : PDeviceNode(channelNodeName(channel).text(), nullptr), channel_(channel)
{
    // Without an instrument or a valid channel no tree is built; clone relies on this to get a
    // node it can give an existing tree.
    if (instrument && isChannel(channel))
        presets_ = new PInstrumentPresets(instrument, this, channel);
}

PInstrumentChannel::~PInstrumentChannel()
{
    if (presets_) {
        // A copy may still hold the tree: it must not point at this node any more.
        presets_->forgetChannelNode(this);
        presets_->release();
    }
}

// The copy shares the preset tree and counts a reference to it. The tree still names the original
// node, so selectPreset refuses the copy as a target.
CmObject* PInstrumentChannel::clone() const
{
    auto* copy = new PInstrumentChannel(channel_, nullptr);
    copy->setName(getName().text());
    copy->presets_ = presets_;
    if (presets_)
        presets_->retain();
    return copy;
}

PPresetBank* PInstrumentChannel::getPresetBank(int32_t index) { return index == 0 ? presets_ : nullptr; }

// --- PInstrumentPresets ---------------------------------------------------------------------

PInstrumentPresets::PInstrumentPresets() : PPresetBank(nullptr, nullptr) {}

PInstrumentPresets::PInstrumentPresets(PMidiInstrument* instrument, PInstrumentChannel* node, int8_t channel)
    : PPresetBank(kRootName, nullptr), instrument_(instrument), node_(node), channel_(channel)
{
    buildChildren();
}

// A bank node does not call buildChildren: with the same instrument, node and channel it would
// create bank nodes below itself without end.
PInstrumentPresets::PInstrumentPresets(PMidiInstrument* instrument, PInstrumentChannel* node, int8_t channel,
                                       int32_t bank, const char* name, FNode*)
    : PPresetBank(name, nullptr), instrument_(instrument), node_(node), bank_(bank), channel_(channel)
{
}

void PInstrumentPresets::buildChildren()
{
    if (!instrument_ || !node_ || !isChannel(channel_))
        return;
    // Banks without a name get no child, so the children keep the instrument's numbers.
    for (int32_t bank = 0; bank < instrument_->countBanks(channel_); ++bank) {
        CmStr name;
        if (!instrument_->getBankName(channel_, bank, name))
            continue;
        // The child stores the instrument's bank number, not its own position: if bank 1 of 0, 1,
        // 2 has no name, the child at index 1 carries bank 2.
        auto* child = new PInstrumentPresets(instrument_, node_, channel_, bank, name.text() ? name.text() : "", this);
        if (!addChild(child))
            child->release();
    }
}

void PInstrumentPresets::forgetChannelNode(const PInstrumentChannel* node)
{
    // Compared first because a copy sharing the tree also calls this when it goes, and that must
    // not cut off the original node.
    if (node_ == node)
        node_ = nullptr;
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PInstrumentPresets*>(getChild(i)))
            child->forgetChannelNode(node);
}

bool PInstrumentPresets::isUsable() const { return instrument_ && isChannel(channel_) && bank_ >= 0; }

int32_t PInstrumentPresets::getPresetCount() const
{
    return isUsable() ? instrument_->countPresets(channel_, bank_) : 0;
}

const char* PInstrumentPresets::getPresetName(int32_t preset) const
{
    // One buffer per thread serves all banks, so the returned pointer holds only until the next
    // call on the same thread; callers that keep the name must copy it.
    thread_local CmStr text;
    if (!isUsable())
        return nullptr;
    // Cleared so that a name left by an earlier call cannot show through when the instrument
    // answers true without writing one.
    text = "";
    if (!instrument_->getPresetName(channel_, bank_, preset, text))
        return nullptr;
    return text.text() ? text.text() : "";
}

// Works only for the channel node the tree was built for, and no longer once that node has been
// forgotten. Nothing is sent unless both event strings and the input exist.
bool PInstrumentPresets::selectPreset(int32_t preset, PDeviceNode* target)
{
    if (!isUsable() || !target || target != node_)
        return false;
    PMidiString* bankEvents = instrument_->getBankEvents(channel_, bank_);
    PMidiString* presetEvents = instrument_->getPresetEvents(channel_, bank_, preset);
    auto* input = dynamic_cast<PMidiInput*>(instrument_->getInput(0));
    bool sent = false;
    if (bankEvents && presetEvents && input) {
        // Bank events go first, since a MIDI program change takes effect in the bank selected
        // before it. The instrument's events are readdressed to this node's channel, whatever
        // channel they were made with.
        for (PMidiString* events : {bankEvents, presetEvents})
            while (PMidiEvent* event = events->removeFirst()) {
                event->setChannel(uint8_t(channel_));
                event->setTime(-1.0);
                event->setSource(instrument_);
                input->receiveEvent(event);
                event->release();
            }
        // The choice counts presets across banks, so the bank's own index is converted first.
        if (PPresetChoiceValue* choice = target->getPresetChoiceValue())
            choice->setValue(toGlobalIndex(preset));
        sent = true;
    }
    releaseString(bankEvents);
    releaseString(presetEvents);
    return sent;
}

// Finds a preset by the bank select and program change its events would send, as a global index or
// -1. This node's own presets are tried before its children, and the first match wins. The channel
// node is not needed, so lookup still works after it is forgotten.
int32_t PInstrumentPresets::lookupPreset(int8_t program, int16_t bank)
{
    if (!instrument_)
        return -1;
    if (bank_ >= 0 && isChannel(channel_)) {
        for (int32_t p = 0; p < instrument_->countPresets(channel_, bank_); ++p) {
            // Fetched again for every preset because the loop below empties the string.
            PMidiString* bankEvents = instrument_->getBankEvents(channel_, bank_);
            PMidiString* presetEvents = instrument_->getPresetEvents(channel_, bank_, p);
            int32_t foundBank = -1;
            int32_t foundProgram = -1;
            if (bankEvents && presetEvents) {
                while (PMidiEvent* event = bankEvents->removeFirst()) {
                    if (event->getStatus() == kControlChange) {
                        // Controller 0 supplies the upper seven bits and controller 32 the lower
                        // seven, in either order: values 1 and 3 give 128 | 3 = 131. Other
                        // controllers leave part at -1 and are ignored.
                        int32_t part = -1;
                        if (event->getData1() == kBankSelectMsb)
                            part = (int32_t(event->getData2()) << 7) & 0x7F80;
                        else if (event->getData1() == kBankSelectLsb)
                            part = event->getData2() & 0xFF;
                        if (part >= 0)
                            foundBank = foundBank == -1 ? part : (foundBank | part);
                    }
                    event->release();
                }
                while (PMidiEvent* event = presetEvents->removeFirst()) {
                    // With several program changes the last one counts.
                    if (event->getStatus() == kProgramChange)
                        foundProgram = int8_t(event->getData1());
                    event->release();
                }
            }
            releaseString(bankEvents);
            releaseString(presetEvents);
            // A bank string without bank select leaves foundBank at -1, so such presets are found
            // by asking for bank -1, not bank 0.
            if (int8_t(foundProgram) == program && int16_t(foundBank) == bank)
                return toGlobalIndex(p);
        }
    }
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PInstrumentPresets*>(getChild(i)))
            if (const int32_t found = child->lookupPreset(program, bank); found >= 0)
                return found;
    return -1;
}

void registerMidiInstrumentClasses()
{
    registerClass<PInstrumentPresets>(PPresetBank::classRecord(), &createDefaultInstance<PInstrumentPresets>);
    registerClass<PInstrumentChannel>(PDeviceNode::classRecord(), &createDefaultInstance<PInstrumentChannel>);
    // PMidiInstrument is itself created by default here, so its queries need bodies; making them
    // pure virtual would break this registration.
    registerClass<PMidiInstrument>(PDevice::classRecord(), &createDefaultInstance<PMidiInstrument>);
}

} // namespace lumetra
