#pragma once
// The eight-fader surface: eight channel faders and a master, four encoders, a data wheel,
// channel, mode, transport and locator keys and three function keys, all sending
// controllers on channel 16; its lights are switched by system-exclusive messages. The map
// and the banks are built in code: one bank per eight "ZOV Mixer" channels, and banks for
// the mixing card's channels when the studio has one. Beside the generic remote it keeps
// what each light shows, a fader compare mode that lights where a fader must go to meet its
// value, the mode keys' lights and six assignable function commands.

#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdint>

namespace lumetra {

class PRemoteCommandButton;

// Its class record names FShared as its base, as the surface's bank class always has.
class PUS428RemoteBank : public PUniRemoteBank {
    LUMETRA_DECLARE_CLASS(PUS428RemoteBank, FShared)
public:
    using PUniRemoteBank::PUniRemoteBank;
};

class PUS428RemoteZOVBank : public PUS428RemoteBank {
    LUMETRA_DECLARE_CLASS(PUS428RemoteZOVBank, PUS428RemoteBank)
public:
    explicit PUS428RemoteZOVBank(PUniRemoteControlMap* map = nullptr, const char* name = nullptr,
                                 int32_t firstChannel = 0)
        : PUS428RemoteBank(map, name), firstChannel(firstChannel)
    {
    }
    CmObject* clone() const override;

    int32_t firstChannel = 0; // the "ZOV Mixer" channel of fader 1
};

class PUS428Remote : public PUniRemote {
    LUMETRA_DECLARE_CLASS(PUS428Remote, PUniRemote)
public:
    static constexpr const char* kDeviceClass = "Tascam US-428";
    static constexpr const char* kCategory = "US-428";
    static constexpr const char* kCardDevice = "Yamaha DS2416";
    static constexpr int32_t kControlCount = 100;
    static constexpr int32_t kFaderCount = 8;
    static constexpr int32_t kMasterFader = 8;
    static constexpr int32_t kFunctionCount = 6;
    // A card of this many channels or more gets six banks, else three.
    static constexpr int32_t kLargeCardChannels = 50;
    static constexpr int32_t kCompareTag = 0;
    static constexpr int32_t kFirstBelowTag = 1;
    static constexpr int32_t kFirstAboveTag = 9;
    static constexpr int32_t kFirstMemoryTag = 17;

    PUS428Remote();
    ~PUS428Remote() override;

    // The row of the fixed table for a control index.
    static const PUniRemoteControlEntry& tableRow(int32_t index);
    // The light message of one light: F0 4E 00 12 g [l] v F7.
    void sendLight(int32_t address, bool on);
    // What the surface shows for a light control, as this remote last sent it.
    bool isLightOn(int32_t index) const;

    UIntValue& getCompareValue() { return compare_; }
    bool isCompareActive() const { return compareActive_; }
    UIntValue& getFaderBelow(int32_t i) { return below_[size_t(i)]; }
    UIntValue& getFaderAbove(int32_t i) { return above_[size_t(i)]; }
    UIntValue& getFaderMemory(int32_t i) { return memory_[size_t(i)]; }
    PRemoteCommandButton* getFunctionCommand(int32_t index) const; // 0: "F1" .. 5: "F3+Set"
    const CmStr& getEqMode() const { return eqMode_; }
    const CmStr& getAuxMode() const { return auxMode_; }
    const CmStr& getMuteMode() const { return muteMode_; }

    UValue* queryParameterKind5(int32_t tag) override;
    // Its page in "Device Setup" is the MIDI remote's: ports and the six function commands.
    UView* createView(int32_t kind) override;
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    void update(CmObject* sender, int32_t hint) override;
    void sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value) override;
    void handleControl(int32_t index, uint32_t value) override;
    void selectBank(int32_t index) override;
    bool selectLayer(const char* name) override;

private:
    void setLight(const char* control, bool on);
    void buildBanks();

    CmStr eqMode_{"EQ Lo"};
    CmStr auxMode_{"Shuttle"};
    CmStr muteMode_{"Mute"};
    UIntValue compare_{0, 1};
    bool compareActive_ = false;
    std::array<UIntValue, kFaderCount> below_;
    std::array<UIntValue, kFaderCount> above_;
    std::array<UIntValue, kFaderCount> memory_;
    std::array<PRemoteCommandButton*, kFunctionCount> functions_{}; // retained
    // Per light control: what the surface shows. Each remote keeps its own: two surfaces
    // may show different things.
    std::array<bool, kControlCount> lights_{};
};

void registerUS428RemoteClasses();
void registerUS428RemoteHooks();

} // namespace lumetra
