#pragma once
// A mixer channel as a track sees it: a device node with an input and an output port, a
// set number, settings it reads and writes through an object archive, its selection
// switch (the on/off value with tag 4000), its solo and mute state and the id that orders
// it in its mixer's channel list. The mixer's channel classes build on it.

#include "devices/core/PDeviceNode.h"
#include "devices/core/SoloMuteSwitch.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class FClassFilter;
class PPort;

class PChannel : public PDeviceNode, public SoloMuteSwitch {
    LUMETRA_DECLARE_CLASS(PChannel, PDeviceNode)
public:
    static constexpr int32_t kSelectionTag = 4000;
    static constexpr int32_t kLevelTag = 4001;
    static constexpr int16_t kSettingsVersion = 0;
    static constexpr int32_t kDefaultLevel = 100;

    // "Noname", without a device (for archives and the registry).
    PChannel();
    // A channel of `device` (not counted) with its two ports named after the channel.
    PChannel(const char* name, PDevice* device);
    ~PChannel() override;

    CmObject* clone() const override { return nullptr; }

    PDevice* getDevice() override { return device_; }
    // The selection switch for tag 4000, the level for its tag; the node's answer otherwise.
    UValue* queryParameterKind5(int32_t tag) override;

    // The channel stores the answer; classes that reach an engine override it.
    bool applyMute(bool on) override { return on; }

    virtual PPort* getChannelInput() const { return input_; }
    virtual PPort* getChannelOutput() const { return output_; }
    // The key of the mixer's channel order (unsigned, smaller first).
    virtual void setChannelId(uint32_t id) { channelId_ = id; }
    virtual uint32_t getChannelId() const { return channelId_; }

    virtual PPort* getInputPort() const { return input_; }
    virtual PPort* getOutputPort() const { return output_; }
    // The track the channel's ports serve (not counted; none clears).
    virtual void setServedTrack(CmObject* track) { servedTrack_ = track; }
    CmObject* getServedTrack() const { return servedTrack_; }
    virtual void setSetNumber(int32_t number) { setNumber_ = number; }
    int32_t getSetNumber() const { return setNumber_; }

    // int16 version, int32 level. Reading refuses an unknown version and a level outside
    // the value's range, and leaves the settings as they were.
    virtual bool writeSettings(FArchive& archive);
    virtual bool readSettings(FArchive& archive);
    virtual void resetSettings();
    // The classes stored settings may name (stored settings come from project files).
    static const FClassFilter& settingsClasses();

    UValue& getSelectionValue() { return selection_; }
    UIntValue& getLevelValue() { return level_; }

private:
    PDevice* device_ = nullptr; // not counted
    PPort* input_ = nullptr;    // owned
    PPort* output_ = nullptr;   // owned
    CmObject* servedTrack_ = nullptr;
    int32_t setNumber_ = 0;
    uint32_t channelId_ = 0;
    UValue selection_;
    UIntValue level_{0, 127};
};

void registerChannelClasses();

} // namespace lumetra
