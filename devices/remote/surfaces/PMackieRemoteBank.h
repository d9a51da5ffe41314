#pragma once
// The Mackie Control's banks. PMackieRemoteBank holds the transport, edit and navigation keys;
// PMackieRemoteMixerBank ("Mixer") adds the channel strips on the track mixer, the master
// fader, the automation and assignment keys and the page groups the V-pots and the LCD page
// through.

#include "devices/remote/PPageGroupRemoteBank.h"

#include <cstdint>

namespace lumetra {

class PKestraneChannelFilter;
class PMackieRemote;
class PTrackMixerAttributesSet;
class UValue;

class PMackieRemoteBank : public PPageGroupRemoteBank {
    LUMETRA_DECLARE_CLASS(PMackieRemoteBank, PPageGroupRemoteBank)
public:
    explicit PMackieRemoteBank(PUniRemote* remote = nullptr, PUniRemoteControlMap* map = nullptr);
};

class PMackieRemoteMixerBank : public PMackieRemoteBank {
    LUMETRA_DECLARE_CLASS(PMackieRemoteMixerBank, PMackieRemoteBank)
public:
    static constexpr int32_t kTransportDevice = 0;
    static constexpr int32_t kMixerDevice = 2;
    static constexpr int32_t kEffectsDevice = 3;
    static constexpr int32_t kZOVMixerDevice = 4;

    explicit PMackieRemoteMixerBank(PMackieRemote* remote = nullptr, PUniRemoteControlMap* map = nullptr);
    ~PMackieRemoteMixerBank() override;

    bool activate() override;
    bool deactivate() override;
    void update(CmObject* sender, int32_t hint) override;
    int32_t getChannelShiftRange() override;
    int32_t mapChannel(int32_t shiftedChannel, int32_t shift) override;
    const PLedEntry* getLedTable(int32_t& count) override;

    int32_t getChannelCount() const { return channelCount_; }
    const PKestraneChannelFilter* getFilter() const { return filter_; }
    // The track mixer's view-set selector while the bank is active; none without a track mixer.
    UValue* getSetSelector() const { return selector_; }

private:
    void build(PMackieRemote* remote);
    void countChannels();
    uint32_t readFilterFlags() const;

    PKestraneChannelFilter* filter_ = nullptr; // owned
    PTrackMixerAttributesSet* set_ = nullptr;  // retained, watched
    UValue* selector_ = nullptr;               // retained while active
    int32_t channelCount_ = 0;
};

void registerMackieRemoteBankClasses();

} // namespace lumetra
