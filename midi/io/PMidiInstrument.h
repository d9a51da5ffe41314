#pragma once
// An external MIDI instrument in the studio: a channel node per MIDI channel, each offering
// the instrument's presets for that channel as a tree of preset banks (a root whose
// children are the instrument's banks on the channel). Choosing a preset sends the messages
// that select it (the bank's, then the preset's) into the instrument's first input at
// once; the reverse lookup finds the preset that a program and bank number select.
//
// What an instrument knows of its presets comes from its hooks, which this class answers
// with nothing; a subclass supplies the lists.

#include <cstdint>

#include "devices/core/PDevice.h"
#include "devices/core/PPresetBank.h"

namespace lumetra {

class CmStr;
class PInstrumentChannel;
class PInstrumentPresets;
class PMidiString;

class PMidiInstrument : public PDevice {
    LUMETRA_DECLARE_CLASS(PMidiInstrument, PDevice)
public:
    static constexpr const char* kDefaultName = "Instrument";

    PMidiInstrument() : PMidiInstrument(kDefaultName) {}
    // No ports and no channel nodes.
    explicit PMidiInstrument(const char* name) : PDevice(name) {}
    CmObject* clone() const override { return nullptr; }

    // The hooks; the event strings are the caller's to empty and release.
    virtual int32_t countBanks(int8_t channel);
    virtual bool getBankName(int8_t channel, int32_t bank, CmStr& name);
    virtual PMidiString* getBankEvents(int8_t channel, int32_t bank);
    virtual int32_t countPresets(int8_t channel, int32_t bank);
    virtual bool getPresetName(int8_t channel, int32_t bank, int32_t preset, CmStr& name);
    virtual PMidiString* getPresetEvents(int8_t channel, int32_t bank, int32_t preset);
    // Appends sixteen channel nodes, channels 0 … 15.
    virtual void createChannels();
    // The first channel node of that channel, or null.
    virtual PInstrumentChannel* findChannel(int8_t channel) const;
};

class PInstrumentChannel : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(PInstrumentChannel, PDeviceNode)
public:
    // "MIDI Channel 1" … "MIDI Channel 16"; with an instrument and a channel 0 … 15 the
    // preset tree is built here, once.
    explicit PInstrumentChannel(int8_t channel = -1, PMidiInstrument* instrument = nullptr);
    // Releases its reference on the preset tree.
    ~PInstrumentChannel() override;
    // A copy shares the preset tree, with a reference of its own.
    CmObject* clone() const override;

    int8_t getChannel() const { return channel_; }
    PInstrumentPresets* getPresets() const { return presets_; }
    // One bank, the root (also when there is none).
    int32_t getPresetBankCount() override { return 1; }
    int32_t countPresetBanks() { return getPresetBankCount(); }
    PPresetBank* getPresetBank(int32_t index) override;

private:
    int8_t channel_;
    PInstrumentPresets* presets_ = nullptr; // counted
};

class PInstrumentPresets : public PPresetBank {
    LUMETRA_DECLARE_CLASS(PInstrumentPresets, PPresetBank)
public:
    static constexpr const char* kRootName = "Midi Instrument Presets";

    // Made by name: no instrument, node or channel.
    PInstrumentPresets();
    // The root of a channel, with a child for every bank that has a name.
    PInstrumentPresets(PMidiInstrument* instrument, PInstrumentChannel* node, int8_t channel);
    // A child bank.
    PInstrumentPresets(PMidiInstrument* instrument, PInstrumentChannel* node, int8_t channel, int32_t bank,
                       const char* name, FNode* parent);

    PMidiInstrument* getInstrument() const { return instrument_; }
    PInstrumentChannel* getChannelNode() const { return node_; }
    int32_t getBankIndex() const { return bank_; }
    int8_t getChannel() const { return channel_; }
    // This bank and its children no longer belong to a node (it went).
    void forgetChannelNode(const PInstrumentChannel* node);

    int32_t getBankKind() const override { return 0; }
    const char* getTitle() const override { return kRootName; }
    int32_t getPresetCount() const override;
    int32_t countPresets() const { return getPresetCount(); }
    // Valid until the next call on the same thread.
    const char* getPresetName(int32_t preset) const override;
    // True (1) when the preset's messages were sent to the instrument.
    bool selectPreset(int32_t preset, PDeviceNode* target) override;
    // A channel's preset choice starts at the first preset.
    int32_t findCurrentPreset(PDeviceNode*) override { return 0; }
    int32_t getCurrentPreset(PDeviceNode* target) { return findCurrentPreset(target); }
    int32_t lookupPreset(int8_t program, int16_t bank) override;

private:
    bool isUsable() const;
    void buildChildren();

    PMidiInstrument* instrument_ = nullptr;
    PInstrumentChannel* node_ = nullptr;
    int32_t bank_ = -1;
    int8_t channel_ = -1;
};

void registerMidiInstrumentClasses();

} // namespace lumetra
