#pragma once
// One channel of the audio mixer: an audio track's channel (numbers 0-95, the engine's
// playback channels) or a bus strip channel (96 and up, strip = number - 96: group, ZOV
// instrument and ReWire channels). It owns every parameter of the channel as a value and
// turns each change into engine calls. Volume, pan and mute reach the engine only through
// the channel gain table, which applies the mixer's pan law; everything else goes as engine
// mixer parameters to the channel and, while stereo, to its partner (number XOR 1).
//
// Main thread only, like every engine call it makes.

#include "devices/audio/AOpXYZ.h"
#include "foundation/presets/FPresetPointer.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVFreqValue.h"
#include "mixer/ui/ZOVGainValue.h"
#include "mixer/ui/ZOVMeterValue.h"
#include "mixer/ui/ZOVPanValue.h"
#include "mixer/ui/ZOVPanVolumeValue.h"
#include "mixer/ui/ZOVQValue.h"
#include "mixer/ui/ZOVVolumeValue.h"
#include "platform/ui/WindowServer.h"
#include "zovhost/mixer/ZOVChannelPorts.h"
#include "zovhost/mixer/ZOVEqPreset.h"
#include "zovhost/mixer/ZOVFxState.h"

#include <array>
#include <string>
#include <vector>

namespace lumetra {

class PMixerDevice;
class UPresetListValue;
class URect;
class ZOVMixerDevice;

// The position of a tag within a run of consecutive tags, -1 outside it.
constexpr int32_t tagIndexIn(int32_t tag, int32_t first, int32_t count)
{
    return tag >= first && tag < first + count ? tag - first : -1;
}

// A channel is also what the operator registry links to a panner: by its number, under its
// name.
class ZOVChannel : public PMixerChannel, public AMixerChannel {
    LUMETRA_DECLARE_CLASS(ZOVChannel, PMixerChannel)
public:
    // Channel kinds (bit words).
    enum : int32_t { kDisk = 1, kSubmixer = 2, kSynth = 4, kRewire = 8 };
    static constexpr int32_t kFirstBusStrip = 96;
    static constexpr int32_t kBands = ZOVEqPreset::kBands;
    static constexpr int32_t kSends = 4;
    static constexpr int32_t kInsertSlots = 2;
    static constexpr int32_t kParameterCount = 83;
    static constexpr int32_t kFirstPannerTag = 1066;
    static constexpr int32_t kLastPannerTag = 1097;
    static constexpr int32_t kFirstPlugInTag = 6000;
    static constexpr int32_t kLastPlugInTag = 10095;
    // The inter-application devices answer a ReWire channel's identity word and hear its
    // solo; they install these when they start.
    using RewireIdHook = bool (*)(const ZOVChannel* channel, uint32_t& id);
    using RewireSoloHook = bool (*)(ZOVChannel* channel, bool solo);
    static void setRewireHooks(RewireIdHook id, RewireSoloHook solo);
    static RewireIdHook rewireIdHook();
    static RewireSoloHook rewireSoloHook();

    // Engine mixer parameter ids.
    enum EngineId : int32_t {
        kEngineBandOn = 3,
        kEngineEqBypass = 4,
        kEngineBandGain = 5,
        kEngineBandFrequency = 6,
        kEngineBandQ = 7,
        kEngineSendLevel = 9,
        kEngineSendOn = 10,
        kEngineSendPre = 11,
        kEngineSendsBypass = 12,
        kEngineBandType = 20,
    };

    // Parameter tags.
    enum Tag : int32_t {
        kTagVolume = 1025,
        kTagPan = 1026,
        kTagMute = 1027,
        kTagSolo = 1028,
        kTagFxActive = 1029,
        kTagEqActive = 1030,
        kTagInsertActive = 1031,
        kTagPanVolume = 1032,
        kTagSendBus0 = 1050,
        kTagSendsBypass = 1054,
        kTagMonitor = 4001,
        kTagRecordEnable = 4002,
        kTagStereo = 4003,
        kTagMeter = 4009,
        kTagMeterMax = 4010,
        kTagMeterRight = 4011,
        kTagMeterRightMax = 4012,
        kTagClip = 4013,
        kTagPeak = 4014,
        kTagBypassAll = 4040,
        kTagEdit = 4041,
        kTagFxWindow = 4097,
        kTagEqReset = 4099,
        kTagEqStore = 4100,
        kTagEqRemove = 4101,
        kTagPanner = 4104,
        kTagMeterInput = 5026,
        kTagOutputBus = 5027,
        kTagInputBus = 5028,
        kTagInsertsBypass = 5029,
        kTagInsertOn0 = 5030,
        kTagInsertType0 = 5032,
        kTagInsertEdit0 = 5034,
        kTagBandType0 = 5036,
        kTagSendEdit0 = 5080,
        kTagSoloDefeat = 8202,
        kTagSynthEdit = 10097,
    };
    static constexpr int32_t kTagPanFrontRear = int32_t(ui::fourCharCode("PAN1"));
    static constexpr int32_t kTagEqBypass = int32_t(ui::fourCharCode("EQE0"));
    static constexpr int32_t kTagBandOn0 = int32_t(ui::fourCharCode("EQO0"));
    static constexpr int32_t kTagBandGain0 = int32_t(ui::fourCharCode("EQG0"));
    static constexpr int32_t kTagBandFreq0 = int32_t(ui::fourCharCode("EQF0"));
    static constexpr int32_t kTagBandQ0 = int32_t(ui::fourCharCode("EQQ0"));
    static constexpr int32_t kTagSendOn0 = int32_t(ui::fourCharCode("FXO0"));
    static constexpr int32_t kTagSendLevel0 = int32_t(ui::fourCharCode("FXG0"));
    static constexpr int32_t kTagSendPre0 = int32_t(ui::fourCharCode("FXP0"));

    // Band types.
    using BandType = ZOVEqPreset::BandType;
    using enum ZOVEqPreset::BandType;
    // Q positions beyond which bands 1 and 4 leave the peak type.
    static constexpr double kShelfQ = 300.3641666666667;
    static constexpr double kPassQ = 32466.635833333334;
    // A band's defaults, those of a new EQ preset.
    using BandDefaults = ZOVEqPreset::BandDefaults;
    static constexpr int32_t kDefaultBandGain = ZOVEqPreset::kDefaultGain;
    static constexpr std::array<BandDefaults, kBands> kBandDefaults = ZOVEqPreset::kBandDefaults;
    static constexpr int32_t kDefaultVolume = 25856; // the mixer device's unity
    static constexpr int32_t kCentrePan = 16383;

    // By class name: a bare channel that its archive then fills.
    ZOVChannel();
    // Kind 1 below channel 96, else 2; inactive until activated.
    ZOVChannel(const char* name, PMixerDevice* device, int32_t number, bool stereo);
    ~ZOVChannel() override;

    int32_t getNumber() const { return int32_t(getChannelFormat()); }
    int32_t getChannelIndex() const override { return getNumber(); }
    const char* getChannelName() const override { return getName().text(); }
    bool isBusStrip() const { return getNumber() >= kFirstBusStrip; }
    int32_t getKind() const { return kind_; }
    // A kind with the group bit also switches stereo on.
    void setKind(int32_t kind);
    bool isStereo() const { return stereo_.getValue() != 0; }
    bool isInactive() const { return inactive_; }

    // kind << 24 with the kind's word.
    uint32_t getChannelId() const override;
    void setChannelId(uint32_t id) override;
    void setChannelFormat(uint32_t format) override;

    // A mixer parameter to the channel (or its bus strip) now (time 0 or below) or at a
    // sample time, and to the partner while stereo.
    void setEngineParameter(int32_t time, int32_t id, int32_t value, int32_t second, int32_t index);
    // Volume, pan and mute to the gain table at once.
    void sendChannelGains();
    // The switch, the input and send bus widths and the engine's pair link.
    void setStereo(bool on);
    // The whole state to the engine.
    void syncEngine();
    void activate();
    void deactivate();
    // The default state of every value, sent to the gain table.
    void resetChannel();
    void updateEqActive();
    void updateSends();
    void updateInsertActive();
    void setSendOn(int32_t send, bool on);
    // Routing through the host busses: the output (joining the followers of a group
    // channel it feeds), the input mapping and a send's destination.
    void routeOutput();
    void routeInput();
    void routeSend(int32_t send);
    // The group channel this channel's output feeds, none when it feeds none.
    ZOVChannel* getGroupChannel() const;
    // Monitoring of the channel (and its partner when the first request did not take).
    bool setMonitor(bool on);
    // Insert slots: the on switches from the mask (and, when asked, the engine's inserts);
    // the plug-ins reloaded from their saved states; the slots emptied.
    void updateInserts(bool switchEngine);
    void restoreInserts();
    void removeInserts();
    // The effect device's node of an insert effect hangs under "Insert Effects" (not owned).
    void addInsertNode(PDeviceNode* node);
    void removeInsertNode(PDeviceNode* node);
    PDeviceNode* getInsertNode() const { return insertNode_; }
    bool handleMessage(FMessage* message) override;
    static int32_t& applyDepth();
    // The mixer device the channel belongs to, else the process-wide one.
    ZOVMixerDevice* owningMixer() const;
    // The current EQ preset mirrors the bands (frequencies in whole Hz); a preset menu then
    // shows the stored preset equal to it, or none.
    void storeEqToPreset();
    // The bands take a preset's settings, each field inside an edit bracket where it differs.
    void applyEqPreset(const ZOVEqPreset& preset);
    // The current EQ preset: shared through a preset pointer, so choosing a stored preset in
    // the menu replaces it for the channel and the menu at once.
    const ZOVEqPreset& getEqPreset() const;
    ZOVChannelInput* getInputPort() const override { return input_; }
    ZOVChannelOutput* getOutputPort() const override { return output_; }
    // The deck feeds the engine from the port the track is connected to.
    PPort* getChannelInput() const override { return input_; }
    PPort* getChannelOutput() const override { return output_; }
    // A send effect slot changed: a send on a bus without its effect goes off (not on a
    // group channel while the mixer restores its state).
    void sendBusChanged(int32_t send);

    // A parameter change that reaches the engine; answers 1.
    int32_t applyParameter(UValue* value);
    bool applyValueChange(UValue* value, double time) override;
    void update(CmObject* sender, int32_t hint) override;
    // Automation playback: time in seconds (below 0: now), f the normalized value.
    void playAutomation(int32_t tag, double time, double normalized) override;

    // The switch part: engine mute through the gain table; a solo-defeated channel stays
    // unsoloed.
    bool applyMute(bool on) override;
    bool applySolo(bool on) override;

    // The parameter table.
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    UValue* queryParameterKind5(int32_t tag) override;
    // An instrument channel 5, a ReWire channel 7, a group channel 1, others 0.
    int32_t getDeviceTrackType() override;
    int32_t getParameterCount() override;
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override;
    bool isAutomatable(int32_t tag) override;
    // Plug-in parameter events go to the insert effect they name.
    void receiveAutomationEvent(CmObject* event) override;
    static bool isPlugInTag(int32_t tag) { return tag >= kFirstPlugInTag && tag <= kLastPlugInTag; }

    // The channel's archive body: a format marker, then every stored value; files
    // without the marker (older ones) lack the last fields.
    static constexpr int32_t kFormatMarker = 0x54320001;
    static constexpr int32_t kFormatBase = 0x54320000;
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The slots that hold a plug-in, each with its captured state; a failed capture
    // stores no inserts at all.
    bool writeInserts(FArchive& archive);
    // The slots as the channel's states hold them, without asking the plug-ins.
    bool writeHeldInserts(FArchive& archive);
    // At most two slots are held; the others are reported and dropped.
    bool readInserts(FArchive& archive);
    // The plug-in states of both slots from the running plug-ins.
    void captureInserts();
    // A track's stored channel: the archive body. Reading and resetting set the values
    // alone; the channel's activation pushes them and its plug-ins to the engine.
    bool writeSettings(FArchive& archive) override;
    bool readSettings(FArchive& archive) override;
    void resetSettings() override;
    // Load problems found while reading, for the mixer device to show.
    static std::vector<std::string>& loadMessages();
    const CmStr& getStoredGroupName() const { return storedGroupName_; }

    // --- Views of the channel ----------------------------------------------------------
    // The view layer builds them; headless none is made. Strips (kinds 1000, 1001, 4096,
    // 4097) come from the strip maker, the settings window (kind 0) from its maker.
    struct ViewMakers {
        // The named skin layout built with the client and no parent.
        UView* (*layout)(const char* name, UDescriptionClient* client) = nullptr;
        // A new EQ window of the channel (kind 1007).
        UView* (*eqWindow)(ZOVChannel& channel) = nullptr;
        // "ZOVEqDisplay", "eqPresetOptionMenu" and "ZOVChannelStripNormal".
        UView* (*namedView)(ZOVChannel& channel, UIElement* element, UIDescription* description) = nullptr;
    };
    using StripMaker = UView* (*)(ZOVChannel& channel, const char* layout);
    // Brings the channel's window to front, or makes, shows and keeps a new one.
    using SettingsWindowMaker = UView* (*)(ZOVChannel& channel);
    static void setViewMakers(const ViewMakers& makers);
    static void setStripMaker(StripMaker maker);
    static StripMaker getStripMaker();
    static void setSettingsWindowMaker(SettingsWindowMaker maker);
    // The caller owns what it gets; an unknown kind, or a layout the skin lacks, gives none.
    UView* createView(int32_t kind) override;
    // The skin's questions by exact name: "stereo", "surround", "pan", "disk", "synth",
    // "rewire", "submixer".
    virtual bool hasProperty(const char* name);
    bool testCondition(const char* name) override { return hasProperty(name); }
    UView* createCustomView(UIElement* element, UIDescription* description) override
    {
        return createNamedView(element, description);
    }
    UView* createNamedView(UIElement* element, UIDescription* description);
    // Kind 0: "Narrow", "Wide"; kind 1 adds the inserts, EQ and sends strips; else none.
    UValue* createChoiceValue(int32_t kind) override;
    // The EQ display last made for the skin: the channel holds a reference and follows
    // it; a new one replaces (and releases) the one before.
    void keepEqDisplay(UView* display);
    UView* getEqDisplay() const { return eqDisplay_; }
    // The EQ preset menu ("eqPresetOptionMenu") in the frame: a new current preset with the
    // channel's bands, over the preset pool's in-memory list "ZOVEqPreset". The channel
    // holds a reference to the menu it made last and releases the one before.
    UView* createEqPresetMenu(const URect& frame);
    UView* getEqPresetMenu() const { return eqPresetMenu_; }
    // "Store EQ": a copy of the current preset appended, unnamed, to the menu's list and
    // selected. "Remove EQ": the selected stored preset removed. Without a menu neither acts.
    void storeEq();
    void removeEq();

    // Engine sample rate for automation times (the deck's, once it exists).
    static void setSampleRate(double rate) { sampleRate_ = rate; }

    struct Band {
        UIntValue type{0, 5};
        UIntValue on{0, 1};
        ZOVGainValue gain;
        ZOVFreqValue frequency;
        ZOVQValue q;
        ZOVFreqValue lowerBound;
        ZOVFreqValue upperBound;
    };
    struct Send {
        UIntValue on{0, 1};
        UIntValue level{0, 32767};
        UIntValue pre{0, 1};
        ZOVBusValue bus{ZOVBusValue::kSend};
    };

    // Values, public for the parameter table and the strips.
    UIntValue recordEnable_{0, 1};
    UIntValue monitor_{0, 1};
    UIntValue mute_{0, 1};
    UIntValue solo_{0, 1};
    UIntValue soloDefeat_{0, 1};
    UIntValue stereo_{0, 1};
    UIntValue edit_{0, 1};
    UIntValue synthEdit_{0, 1};
    ZOVVolumeValue volume_;
    ZOVPanValue pan_;
    ZOVPanValue panFrontRear_;
    ZOVPanVolumeValue panVolume_;
    ZOVBusValue outputBus_{ZOVBusValue::kOutputPair};
    ZOVBusValue inputBus_{ZOVBusValue::kMonoInput};
    UIntValue panner_{0, 2};
    std::array<ZOVMeterValue, 4> meters_; // meter, its max, right, its max
    ZOVMeterFloatValue peak_;
    UIntValue clip_{0, 1};
    UIntValue meterInput_{0, 1};
    UIntValue bypassAll_{0, 1};
    UIntValue eqActive_{0, 1};
    UIntValue eqBypass_{0, 1};
    std::array<Band, kBands> bands_;
    UIntValue eqReset_{0, 1};
    UIntValue eqStore_{0, 1};
    UIntValue eqRemove_{0, 1};
    UIntValue insertActive_{0, 1};
    UIntValue insertsBypass_{0, 1};
    UIntValue fxActive_{0, 1};
    UIntValue sendsBypass_{0, 1};
    UIntValue fxWindow_{0, 1};
    std::array<Send, kSends> sends_;
    std::array<ZOVFxState, kInsertSlots> inserts_;
    int16_t insertOnMask_ = 0;
    int16_t sendOnMask_ = 0;
    std::vector<uint8_t> reserved_; // held as read, written empty
    PDeviceNode* insertNode_ = nullptr; // a child

private:
    void init(bool stereo);
    // The insert effect nodes leave, quietly.
    void hideInsertNodes();
    bool stereoAllowed(bool on);
    void nameChanged();
    void nameBusStrips();
    void recordEnableChanged(int32_t x);
    void inputBusChanged();
    // The panner value's change: the surround panner links the channel to the program's
    // surround panner, the others take any link away.
    void followPanner();
    void followSendEffect(int32_t send);
    void insertTypeChanged(int32_t slot, int32_t x);
    void insertEditChanged(int32_t slot, int32_t x);
    void leaveGroupChannel();
    // Lets a nested change through the re-entry guard of applyParameter.
    struct NestedChange {
        NestedChange() { --applyDepth(); }
        ~NestedChange() { ++applyDepth(); }
    };
    // Command-click: the value to every channel of the device (with shift, the selected
    // ones); true when it was spread.
    bool applyToAllChannels(UValue& value);
    void changeSolo(int32_t x);
    void changeInsertOn(int32_t slot, int32_t x);
    // Bands 1 and 4 follow their Q position with their type.
    void followQ(int32_t band, int32_t q);
    // Reset of the EQ to its defaults, field by field where a field differs.
    void resetEq();
    // `value` := `to` inside an edit bracket, when it differs.
    static void bracketChange(UValue& value, int32_t to);
    // A band's frequency := `hz` inside an edit bracket, when its whole Hz differ.
    static void bracketFrequency(ZOVFreqValue& frequency, int32_t hz);
    void sendBand(int32_t band);
    int32_t engineTarget() const { return isBusStrip() ? getNumber() - kFirstBusStrip : getNumber(); }

    // The menu's preset list value; null without a menu.
    UPresetListValue* eqPresetValue() const;
    void keepEqPresetMenu(UView* menu);
    // The menu shows the stored preset equal to the current one, or none.
    void showEqPresetSelection();
    ZOVEqPreset* currentEqPreset() const;

    CmStr storedGroupName_;
    FPresetPointer eqPreset_;            // always a ZOVEqPreset, owner this
    UView* eqPresetMenu_ = nullptr;      // counted
    bool applyingEqPreset_ = false;
    ZOVChannelInput* input_ = nullptr;   // owned
    ZOVChannelOutput* output_ = nullptr; // owned
    UView* eqDisplay_ = nullptr;         // counted
    int32_t kind_ = kDisk;
    bool inactive_ = true;
    static double sampleRate_;
};

void registerZovChannelClasses();

} // namespace lumetra
