#pragma once
// The maker's controller's banks: each starts with the standard transport, edit, keypad and
// system entries; a mixer builder then adds the strips, the channel-function keys and the
// page groups of one mixer view. The mixer banks walk the channels a kind filter passes.

#include "devices/remote/PPageGroupRemoteBank.h"

#include <cstdint>

namespace lumetra {

class PDevice;
class PKestraneChannelFilter;
class PKestraneRemote;
class PTrackMixerAttributesSet;
class UIntValue;
class UValue;

// A bank over the channels of device 2 that its filter passes (none: every channel).
class PKestraneZOVMixerBank : public PKestraneRemoteBank {
    LUMETRA_DECLARE_CLASS(PKestraneZOVMixerBank, PKestraneRemoteBank)
public:
    static constexpr const char* kMixerDevice = "Mixer";

    // The filter is taken over; `pageSet` is the remote's page-value set the groups use.
    PKestraneZOVMixerBank(PKestraneRemote* remote = nullptr, const char* name = nullptr, int32_t pageSet = 0,
                          PKestraneChannelFilter* filter = nullptr);
    ~PKestraneZOVMixerBank() override;

    bool activate() override;
    bool deactivate() override;
    int32_t getChannelShiftRange() override;
    int32_t mapChannel(int32_t shiftedChannel, int32_t shift) override;
    const PLedEntry* getLedTable(int32_t& count) override;

    int32_t getChannelCount() const { return channelCount_; }
    const PKestraneChannelFilter* getFilter() const { return filter_; }
    int32_t getPageSet() const { return pageSet_; }

protected:
    // The device whose channels the strips walk.
    virtual PDevice* channelDevice() const;
    void countChannels();

    PKestraneChannelFilter* filter_ = nullptr; // owned
    int32_t channelCount_ = 0;
    int32_t pageSet_ = 0;
};

// "Fader Set": the filter follows the track mixer's current view set.
class PKestraneZOVMixerSetBank : public PKestraneZOVMixerBank {
    LUMETRA_DECLARE_CLASS(PKestraneZOVMixerSetBank, PKestraneZOVMixerBank)
public:
    explicit PKestraneZOVMixerSetBank(PKestraneRemote* remote = nullptr);
    ~PKestraneZOVMixerSetBank() override;
    bool activate() override;
    bool deactivate() override;
    void update(CmObject* sender, int32_t hint) override;
    // Without a track mixer no channel passes.
    int32_t mapChannel(int32_t shiftedChannel, int32_t shift) override;
    // The view-set choice while the bank is active; none without a track mixer.
    UValue* getSetSelector() const { return selector_; }

private:
    uint32_t readMask() const;
    PTrackMixerAttributesSet* set_ = nullptr; // retained, watched
    UValue* selector_ = nullptr;              // retained while active
};

class PKestraneZOVGroupBank : public PKestraneZOVMixerBank {
    LUMETRA_DECLARE_CLASS(PKestraneZOVGroupBank, PKestraneZOVMixerBank)
public:
    using PKestraneZOVMixerBank::PKestraneZOVMixerBank;
};

class PKestraneZOVInstrBank : public PKestraneZOVMixerBank {
    LUMETRA_DECLARE_CLASS(PKestraneZOVInstrBank, PKestraneZOVMixerBank)
public:
    using PKestraneZOVMixerBank::PKestraneZOVMixerBank;
};

// The output busses: one page, no value row.
class PKestraneZOVBussesBank : public PKestraneRemoteBank {
    LUMETRA_DECLARE_CLASS(PKestraneZOVBussesBank, PKestraneRemoteBank)
public:
    explicit PKestraneZOVBussesBank(PKestraneRemote* remote = nullptr);
    int32_t allowsValueRow(int32_t) override { return 0; }
};

// The MIDI mixer's channels.
class PKestraneMidiMixerBank : public PKestraneZOVMixerBank {
    LUMETRA_DECLARE_CLASS(PKestraneMidiMixerBank, PKestraneRemoteBank)
public:
    static constexpr const char* kMidiMixerDevice = "Midi Mixer";
    explicit PKestraneMidiMixerBank(PKestraneRemote* remote = nullptr);

protected:
    PDevice* channelDevice() const override;
};

// The mixing card's input mixer: 24 strips, or 48 on a card of more than 50 channels.
class PKestraneDS2416Bank : public PKestraneRemoteBank {
    LUMETRA_DECLARE_CLASS(PKestraneDS2416Bank, PKestraneRemoteBank)
public:
    PKestraneDS2416Bank(PKestraneRemote* remote = nullptr, int32_t channelCount = 24);
    int32_t getChannelShiftRange() override { return channelCount - 8; }
    int32_t mapChannel(int32_t shiftedChannel, int32_t shift) override;
    const PLedEntry* getLedTable(int32_t& count) override;

    int32_t channelCount = 24;
};

// The channel-function keys' lights (29 rows).
const PLedEntry* kestraneChannelLeds(int32_t& count);
// The remote's banks in their order; the card's when there is one.
void addKestraneBanks(PKestraneRemote* remote, PDevice* card);
void registerKestraneBankClasses();

} // namespace lumetra
