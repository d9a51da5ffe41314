/*
 * Builds the preset tree of one MIDI channel from the plug-in's answers and turns a chosen preset
 * into MIDI messages. A channel node owns the root bank and fills it when constructed; rebuild()
 * then sorts the programs into category nodes that are made on demand, with ask() carrying the
 * questions to the plug-in. The getters check for a change first, so merely reading the root can
 * replace the whole tree. Child nodes and name pointers obtained earlier must not be kept across
 * such a call.
 */
#include "zovhost/instruments/ZovSynthPrograms.h"

#include <cstdio>
#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

UTranslatedString tMidiChannel{"MIDI Channel"};
UTranslatedString tChannelPrograms{"Channel Programs"};

// Category records nest at most this deep: a plug-in whose parents form a loop ends here.
constexpr int32_t kMaxCategoryDepth = 32;

// The field may be filled to its last byte with no closing zero, so the length is bounded by the
// array: a full field gives 64 characters.
std::string programName(const char (&name)[64])
{
    return std::string(name, strnlen(name, sizeof name));
}

} // namespace

// ---------------------------------------------------------------- bank

ZovSynthChannelPresets::ZovSynthChannelPresets(ZovSynth* instrument, int32_t midiChannel)
    : PPresetBank(tChannelPrograms.getText()), instrument_(instrument), midiChannel_(midiChannel)
{
}

// (No flag of a plug-in's category changes how its bank is shown.)
ZovSynthChannelPresets::ZovSynthChannelPresets(ZovSynthChannelPresets& maker, int32_t index, const char* name,
                                               int32_t parent, int32_t /*flags*/)
    : PPresetBank(name), instrument_(maker.instrument_), midiChannel_(maker.midiChannel_), categoryIndex_(index),
      parentCategoryIndex_(parent)
{
    std::snprintf(categoryName_, sizeof categoryName_, "%s", name);
}

// The MIDI channel travels as the dispatcher's index argument. Without an instrument or plug-in
// the result is 0, the same as a question left unanswered.
intptr_t ZovSynthChannelPresets::ask(int32_t opcode, void* record) const
{
    ANEffect* effect = instrument_ ? instrument_->getInstrument() : nullptr;
    return effect ? effect->dispatch(opcode, midiChannel_, 0, record, 0.0f) : 0;
}

// The cast ends the climb at a parent of another class as well as at the top of the tree.
ZovSynthChannelPresets* ZovSynthChannelPresets::root()
{
    ZovSynthChannelPresets* node = this;
    while (auto* up = dynamic_cast<ZovSynthChannelPresets*>(node->getParent()))
        node = up;
    return node;
}

ZovSynthChannelPresets* ZovSynthChannelPresets::childBank(int32_t index) const
{
    return dynamic_cast<ZovSynthChannelPresets*>(FNode::getChild(index));
}

// Category nodes return early, since their root makes and drops them. The old tree is emptied
// before the plug-in is checked, so a bank that lost its plug-in ends up empty instead of showing
// old programs.
void ZovSynthChannelPresets::rebuild()
{
    if (getParent() && dynamic_cast<ZovSynthChannelPresets*>(getParent()))
        return;
    if (parentCategoryIndex_ != -1)
        return;
    programs_.clear();
    while (getChildCount() > 0) {
        FNode* child = getChild(0);
        removeChild(child);
        child->release();
    }
    if (!instrument_ || !instrument_->getInstrument())
        return;
    ZovMidiProgramName record{};
    // This first question is asked for its result, the number of programs. The loop then asks for
    // program 0 again along with the others.
    const intptr_t count = ask(effGetMidiProgramName, &record);
    for (intptr_t p = 0; p < count && p < ANEffect::kMaxPrograms; ++p) {
        record.thisProgramIndex = int32_t(p);
        // A program without an answer leaves no gap: if 1 of 0 to 2 is missing, program 2 sits at
        // position 1 and still has programIndex 2. Position and plug-in number must therefore not
        // be mixed.
        if (ask(effGetMidiProgramName, &record) <= 0)
            continue;
        // Parent -1 finds the root itself. When a category cannot be made, its programs go into
        // the root instead of being lost.
        ZovSynthChannelPresets* node = categoryNode(record.parentCategoryIndex);
        if (!node)
            node = this;
        ZovSynthChannelPreset preset;
        preset.bankMsb = record.midiBankMsb;
        preset.bankLsb = record.midiBankLsb;
        preset.program = record.midiProgram;
        preset.programIndex = record.thisProgramIndex;
        preset.name = programName(record.name);
        node->programs_.push_back(std::move(preset));
    }
}

ZovSynthChannelPresets* ZovSynthChannelPresets::findCategory(int32_t index)
{
    if (categoryIndex_ == index)
        return this;
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (ZovSynthChannelPresets* child = childBank(i))
            if (ZovSynthChannelPresets* found = child->findCategory(index))
                return found;
    return nullptr;
}

ZovSynthChannelPresets* ZovSynthChannelPresets::categoryNode(int32_t index) { return categoryNodeAt(index, 0); }

// An existing node is reused, so programs of one category share a node. For category 5 under 2
// under -1, node 5 is made first, the recursion makes 2 and hangs it on the root, and then 5 is
// added to 2.
ZovSynthChannelPresets* ZovSynthChannelPresets::categoryNodeAt(int32_t index, int32_t depth)
{
    if (!instrument_ || !instrument_->getInstrument() || depth > kMaxCategoryDepth)
        return nullptr;
    if (ZovSynthChannelPresets* found = root()->findCategory(index))
        return found;
    ZovMidiProgramCategory record{};
    record.thisCategoryIndex = index;
    if (ask(effGetMidiProgramCategory, &record) <= 0)
        return nullptr;
    auto* node = new ZovSynthChannelPresets(*this, index, programName(record.name).c_str(), record.parentCategoryIndex,
                                            record.flags);
    if (record.parentCategoryIndex == categoryIndex_) {
        addChild(node);
        return node;
    }
    // A category naming itself as parent is caught here at once; longer loops run until the depth
    // limit.
    ZovSynthChannelPresets* parent =
        record.parentCategoryIndex == index ? nullptr : categoryNodeAt(record.parentCategoryIndex, depth + 1);
    if (parent && parent != this) {
        parent->addChild(node);
        return node;
    }
    // The node was never attached, so this function still holds it and must release it.
    node->release();
    return nullptr;
}

// A category node never rebuilds from here, so a getter called on one cannot release the node it
// is running on.
void ZovSynthChannelPresets::refreshIfChanged()
{
    if (getParent() && dynamic_cast<ZovSynthChannelPresets*>(getParent()))
        return;
    if (categoryIndex_ != -1 || !instrument_ || !instrument_->getInstrument())
        return;
    if (ask(effHasMidiProgramsChanged, nullptr) == 1)
        rebuild();
}

int32_t ZovSynthChannelPresets::getPresetCount() const
{
    const_cast<ZovSynthChannelPresets*>(this)->refreshIfChanged();
    return int32_t(programs_.size());
}

// The pointer belongs to the stored preset and is good only until the list is next rebuilt.
const char* ZovSynthChannelPresets::getPresetName(int32_t index) const
{
    const_cast<ZovSynthChannelPresets*>(this)->refreshIfChanged();
    return index >= 0 && index < int32_t(programs_.size()) ? programs_[size_t(index)].name.c_str() : nullptr;
}

int32_t ZovSynthChannelPresets::getSubBankCount() const
{
    const_cast<ZovSynthChannelPresets*>(this)->refreshIfChanged();
    return getChildCount();
}

FNode* ZovSynthChannelPresets::getSubBank(int32_t index) const
{
    const_cast<ZovSynthChannelPresets*>(this)->refreshIfChanged();
    return getChild(index);
}

// The index counts within this node, while the base class is given the global one. The target must
// be a child of this bank's instrument.
bool ZovSynthChannelPresets::selectPreset(int32_t index, PDeviceNode* target)
{
    refreshIfChanged();
    ZOVSynthDevice* device = ZOVSynthDevice::get();
    if (!device || !instrument_ || !target || instrument_->indexOfChild(target) < 0)
        return false;
    ZOVSynthInput* input = device->findInputForEffect(instrument_->getInstrument());
    if (!input || index < 0 || index >= int32_t(programs_.size()))
        return false;
    const ZovSynthChannelPreset& preset = programs_[size_t(index)];
    const uint8_t channel = uint8_t(midiChannel_ & 0x0F);
    bool accepted = true;
    const auto send = [&](uint8_t status, int8_t data1, int8_t data2) {
        PMidiEvent event(status, uint8_t(data1), uint8_t(data2));
        event.setTime(-1.0);
        // The event is delivered before the earlier result is looked at, so one refused message
        // does not hold back the rest.
        accepted = input->receiveMidi(event) && accepted;
    };
    // Bank select must come before the program change, which is what makes a receiver apply it.
    // Channel 2 with MSB 0, LSB 5 and program 10 sends B2 00 00, B2 20 05, C2 0A; a value of -1
    // sends nothing.
    if (preset.bankMsb >= 0)
        send(uint8_t(0xB0 | channel), 0, preset.bankMsb);
    if (preset.bankLsb >= 0)
        send(uint8_t(0xB0 | channel), 32, preset.bankLsb);
    if (preset.program >= 0)
        send(uint8_t(0xC0 | channel), preset.program, 0);
    return accepted && PPresetBank::selectPreset(toGlobalIndex(index), target);
}

// Searches for the category first and for the plug-in's program number inside it, then converts
// the position to a global index.
int32_t ZovSynthChannelPresets::findProgramIndex(int32_t programIndex, int32_t category)
{
    if (categoryIndex_ != category) {
        for (int32_t i = 0; i < getChildCount(); ++i)
            if (ZovSynthChannelPresets* child = childBank(i))
                if (const int32_t found = child->findProgramIndex(programIndex, category); found >= 0)
                    return found;
        return -1;
    }
    for (size_t i = 0; i < programs_.size(); ++i)
        if (programs_[i].programIndex == programIndex)
            return toGlobalIndex(int32_t(i));
    return -1;
}

int32_t ZovSynthChannelPresets::getCurrentPreset(PDeviceNode* target)
{
    refreshIfChanged();
    if (!instrument_ || !instrument_->getInstrument() || !target || instrument_->indexOfChild(target) < 0)
        return 0;
    ZovMidiProgramName record{};
    // The plug-in must return the same number it wrote into the record; otherwise the answer is
    // not used and preset 0 is reported.
    if (ask(effGetCurrentMidiProgram, &record) != record.thisProgramIndex)
        return 0;
    return root()->findProgramIndex(record.thisProgramIndex, record.parentCategoryIndex);
}

int32_t ZovSynthChannelPresets::presetForProgram(int32_t program, int32_t bank)
{
    for (size_t i = 0; i < programs_.size(); ++i) {
        const ZovSynthChannelPreset& p = programs_[i];
        // MSB 1 and LSB 5 give 133. A preset with neither set gives -1, so it is matched by bank
        // -1 and not by bank 0.
        const int16_t presetBank = int16_t(int32_t(p.bankMsb) * 128 | int32_t(p.bankLsb));
        if (p.program == int8_t(program) && presetBank == int16_t(bank))
            return toGlobalIndex(int32_t(i));
    }
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (ZovSynthChannelPresets* child = childBank(i))
            if (const int32_t found = child->presetForProgram(program, bank); found >= 0)
                return found;
    return -1;
}

// ---------------------------------------------------------------- MIDI channel node

ZovSynthMidiChannel::ZovSynthMidiChannel(int32_t channel, ZovSynth* instrument) : channel_(channel)
{
    char name[128];
    // Channel 0 is shown as "MIDI Channel 1".
    if (channel >= 0 && channel <= 15)
        std::snprintf(name, sizeof name, "%s %d", tMidiChannel.getText(), int(channel + 1));
    else
        std::snprintf(name, sizeof name, "%s", tMidiChannel.getText());
    setName(name);
    if (instrument) {
        programs_ = new ZovSynthChannelPresets(instrument, channel);
        programs_->rebuild();
    }
}

ZovSynthMidiChannel::~ZovSynthMidiChannel()
{
    if (programs_)
        programs_->release();
}

void registerZovSynthProgramClasses()
{
    // The bank class is registered without a creation function, unlike the channel node.
    registerClass<ZovSynthChannelPresets>(PPresetBank::classRecord(), nullptr);
    registerClass<ZovSynthMidiChannel>(PDeviceNode::classRecord(), &createDefaultInstance<ZovSynthMidiChannel>);
}

} // namespace lumetra
