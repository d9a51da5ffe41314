#pragma once
// The named MIDI programs of an instrument: one device node per MIDI channel of the
// instrument (one for an omni instrument, else sixteen), each with the tree of the plug-in's
// program categories as its preset bank. Choosing a preset sends bank select and program
// change to the instrument's input. The plug-in is asked again whenever it reports a change.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"

namespace lumetra {

class ZovSynth;

struct ZovSynthChannelPreset {
    int8_t bankMsb = -1;
    int8_t bankLsb = -1;
    int8_t program = -1;
    int32_t programIndex = 0; // the plug-in's number
    std::string name;
};

class ZovSynthChannelPresets : public PPresetBank {
    LUMETRA_DECLARE_CLASS(ZovSynthChannelPresets, PPresetBank)
public:
    // The root of a MIDI channel (category -1), named "Channel Programs".
    ZovSynthChannelPresets(ZovSynth* instrument = nullptr, int32_t midiChannel = 0);
    CmObject* clone() const override { return nullptr; }

    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override;
    // None for an index without a preset.
    const char* getPresetName(int32_t index) const override;
    bool selectPreset(int32_t index, PDeviceNode* target) override;
    int32_t findCurrentPreset(PDeviceNode* target) override { return getCurrentPreset(target); }
    int32_t lookupPreset(int8_t program, int16_t bank) override { return presetForProgram(program, bank); }
    int32_t getSubBankCount() const override;
    FNode* getSubBank(int32_t index) const override;

    int32_t getCurrentPreset(PDeviceNode* target);
    // Bank = MSB x 128 + LSB.
    int32_t presetForProgram(int32_t program, int32_t bank);
    // The root only: every node and preset again from the plug-in.
    void rebuild();
    // The root only, when the plug-in says its programs changed.
    void refreshIfChanged();
    // The node of a category (made, with its parents, when the plug-in describes it).
    ZovSynthChannelPresets* categoryNode(int32_t index);

    ZovSynthChannelPresets* root();
    int32_t getCategoryIndex() const { return categoryIndex_; }
    int32_t getParentCategoryIndex() const { return parentCategoryIndex_; }
    const std::vector<ZovSynthChannelPreset>& getPrograms() const { return programs_; }
    int32_t getMidiChannel() const { return midiChannel_; }
    ZovSynth* getInstrument() const { return instrument_; }

private:
    ZovSynthChannelPresets(ZovSynthChannelPresets& maker, int32_t index, const char* name, int32_t parent,
                           int32_t flags);
    ZovSynthChannelPresets* findCategory(int32_t index);
    // `depth` counts the parents asked for so far: a plug-in whose categories form a loop
    // gets none.
    ZovSynthChannelPresets* categoryNodeAt(int32_t index, int32_t depth);
    int32_t findProgramIndex(int32_t programIndex, int32_t category);
    intptr_t ask(int32_t opcode, void* record) const;
    ZovSynthChannelPresets* childBank(int32_t index) const;

    ZovSynth* instrument_ = nullptr;
    int32_t midiChannel_ = 0;
    int32_t categoryIndex_ = -1;
    char categoryName_[64] = {};
    int32_t parentCategoryIndex_ = -1;
    std::vector<ZovSynthChannelPreset> programs_;
};

class ZovSynthMidiChannel : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(ZovSynthMidiChannel, PDeviceNode)
public:
    // Named "MIDI Channel" and the channel counted from 1 (the text alone outside 0-15).
    ZovSynthMidiChannel(int32_t channel = -1, ZovSynth* instrument = nullptr);
    ~ZovSynthMidiChannel() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? programs_ : nullptr; }
    int32_t getChannel() const { return channel_; }
    ZovSynthChannelPresets* getPrograms() const { return programs_; }

private:
    int32_t channel_ = -1;
    ZovSynthChannelPresets* programs_ = nullptr; // owned
};

void registerZovSynthProgramClasses();

} // namespace lumetra
